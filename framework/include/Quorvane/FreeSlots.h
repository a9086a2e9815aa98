#pragma once
// A set of small indices that finds its lowest member in a few steps: a bit per index, and above
// it one bit per non-empty word of the level below, up to a single word. Set, Reset and Lowest
// each walk the levels once (three levels hold 262,144 indices), whatever the set holds.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Quorvane {

class FreeSlots {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    void Set(std::size_t i) {
        Reserve(i + 1);
        for (auto& level : levels_) {
            std::uint64_t& word = level[i / 64];
            const bool wasEmpty = word == 0;
            word |= Bit(i);
            if (!wasEmpty) return;  // the levels above already know this word
            i /= 64;
        }
    }

    void Reset(std::size_t i) {
        for (auto& level : levels_) {
            if (i / 64 >= level.size()) return;
            std::uint64_t& word = level[i / 64];
            word &= ~Bit(i);
            if (word != 0) return;  // still not empty: the levels above stay
            i /= 64;
        }
    }

    bool Has(std::size_t i) const {
        return !levels_.empty() && i / 64 < levels_[0].size() && (levels_[0][i / 64] & Bit(i)) != 0;
    }

    // The lowest index in the set, npos when it is empty.
    std::size_t Lowest() const {
        if (levels_.empty() || levels_.back()[0] == 0) return npos;
        std::size_t i = 0;
        for (std::size_t l = levels_.size(); l-- > 0;)
            i = i * 64 + static_cast<std::size_t>(std::countr_zero(levels_[l][i]));
        return i;
    }

private:
    static std::uint64_t Bit(std::size_t i) { return std::uint64_t{1} << (i % 64); }

    // Room for indices below n. Each level has one bit per word of the level below and the top
    // has a single word; new words are empty, and a new top level marks the old top's word.
    void Reserve(std::size_t n) {
        std::size_t words = (n + 63) / 64;
        if (words == 0 || (!levels_.empty() && levels_[0].size() >= words)) return;
        for (std::size_t l = 0;; ++l, words = (words + 63) / 64) {
            if (l == levels_.size()) {
                levels_.emplace_back(words, 0);
                if (l > 0 && levels_[l - 1][0] != 0) levels_[l][0] |= 1;
            } else if (levels_[l].size() < words) {
                levels_[l].resize(words, 0);
            }
            if (words == 1) return;
        }
    }

    std::vector<std::vector<std::uint64_t>> levels_;  // [0] holds a bit per index
};

}  // namespace Quorvane
