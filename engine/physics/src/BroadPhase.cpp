/*
 * Sorts item slots into a uniform grid by counting. Build fits the grid to the union of the boxes,
 * counts the items covering each cell, turns the counts into run starts and writes each slot into
 * the cells its box covers. Query in the header walks those runs, using the stamps that Build
 * resets.
 */
#include "BroadPhase.h"

#include <algorithm>
#include <cmath>

namespace engine::physics {

namespace {
constexpr int kMaxCells = 128 * 128;
}

void BroadPhase::Build(const std::vector<Item>& items, float cellSize, std::uint32_t slotCount) {
    // marks_ is indexed by slot, so slotCount must exceed every item's slot.
    marks_.assign(slotCount, 0u);
    stamp_ = 0;
    cells_.clear();
    entries_.clear();
    cols_ = rows_ = 0;
    if (items.empty()) return;

    Aabb all = items[0].box;
    float smallSide = 0;
    for (const Item& it : items) {
        all.lo = {std::min(all.lo.x, it.box.lo.x), std::min(all.lo.y, it.box.lo.y)};
        all.hi = {std::max(all.hi.x, it.box.hi.x), std::max(all.hi.y, it.box.hi.y)};
        smallSide += std::min(it.box.hi.x - it.box.lo.x, it.box.hi.y - it.box.lo.y);
    }
    if (cellSize <= 0) cellSize = std::max(smallSide / items.size(), 1e-3f) * 1.5f;
    const Vec2 extent = all.hi - all.lo;
    for (;;) {
        cols_ = std::max(1, static_cast<int>(std::ceil(extent.x / cellSize)));
        rows_ = std::max(1, static_cast<int>(std::ceil(extent.y / cellSize)));
        if (static_cast<long long>(cols_) * rows_ <= kMaxCells) break;
        // A 300 x 300 extent with cells of 1 needs 90000 cells, so the size doubles twice, ending
        // at 75 x 75.
        cellSize *= 2;
    }
    origin_ = all.lo;
    inv_ = 1 / cellSize;

    const int cellCount = cols_ * rows_;
    cells_.assign(cellCount + 1, 0u);
    ranges_.resize(items.size() * 4);
    for (std::size_t i = 0; i < items.size(); ++i) {
        int* r = &ranges_[i * 4];
        CellRange(items[i].box, r[0], r[1], r[2], r[3]);
        // Counts go one index up, so the running sum leaves the start of cell c in cells_[c]:
        // counts 2, 0, 3 become 0, 2, 2, 5.
        for (int y = r[1]; y <= r[3]; ++y)
            for (int x = r[0]; x <= r[2]; ++x) ++cells_[y * cols_ + x + 1];
    }
    for (int c = 0; c < cellCount; ++c) cells_[c + 1] += cells_[c];
    entries_.resize(cells_[cellCount]);
    // The write cursors are a copy, because cells_ must keep the starts for Query.
    std::vector<std::uint32_t> fill(cells_.begin(), cells_.end() - 1);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int* r = &ranges_[i * 4];
        for (int y = r[1]; y <= r[3]; ++y)
            for (int x = r[0]; x <= r[2]; ++x) entries_[fill[y * cols_ + x]++] = items[i].slot;
    }
}

}  // namespace engine::physics
