#pragma once
// Uniform grid over the world boxes of the non-moving-by-velocity colliders, stored as one
// compressed array (cell -> run of collider slots). Rebuilt whole when anything in it changed:
// boards hold some hundred shapes, and a rebuild is cheaper than tracking per-cell edits.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "Collide.h"

namespace engine::physics {

class BroadPhase {
public:
    struct Item {
        std::uint32_t slot;
        Aabb box;
    };

    // cellSize <= 0 picks one from the items' sizes.
    void Build(const std::vector<Item>& items, float cellSize, std::uint32_t slotCount);

    // Calls f(slot) once per item whose cell range meets `box`, in a fixed order.
    template <class F>
    void Query(const Aabb& box, F&& f) {
        if (cells_.empty()) return;
        int x0, y0, x1, y1;
        if (!CellRange(box, x0, y0, x1, y1)) return;
        if (++stamp_ == 0) {
            std::fill(marks_.begin(), marks_.end(), 0u);
            stamp_ = 1;
        }
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const int cell = y * cols_ + x;
                for (std::uint32_t k = cells_[cell]; k < cells_[cell + 1]; ++k) {
                    const std::uint32_t slot = entries_[k];
                    if (marks_[slot] == stamp_) continue;
                    marks_[slot] = stamp_;
                    f(slot);
                }
            }
        }
    }

private:
    // Here rather than in the .cpp: every query of every ball segment goes through it.
    bool CellRange(const Aabb& box, int& x0, int& y0, int& x1, int& y1) const {
        const float fx0 = (box.lo.x - origin_.x) * inv_, fy0 = (box.lo.y - origin_.y) * inv_;
        const float fx1 = (box.hi.x - origin_.x) * inv_, fy1 = (box.hi.y - origin_.y) * inv_;
        if (!(fx0 <= fx1) || !(fy0 <= fy1)) return false;  // also NaN
        if (fx1 < 0 || fy1 < 0 || fx0 > cols_ || fy0 > rows_) return false;
        // Clamped as floats first: a box reaching to infinity must not overflow the int cast.
        // The clamped values are not negative, so truncation is the floor.
        auto cell = [](float f, int n) { return static_cast<int>(std::clamp(f, 0.0f, n - 1.0f)); };
        x0 = cell(fx0, cols_);
        y0 = cell(fy0, rows_);
        x1 = cell(fx1, cols_);
        y1 = cell(fy1, rows_);
        return true;
    }

    Vec2 origin_{};
    float inv_ = 1;
    int cols_ = 0, rows_ = 0;
    std::vector<std::uint32_t> cells_;    // cols*rows + 1 starts into entries_
    std::vector<std::uint32_t> entries_;  // collider slots
    std::vector<std::uint32_t> marks_;    // per slot: last query that visited it
    std::uint32_t stamp_ = 0;
    std::vector<int> ranges_;  // scratch: per item x0,y0,x1,y1
};

}  // namespace engine::physics
