#pragma once
// The level generator's random numbers, written out in full so that one seed gives the same
// levels with every compiler and standard library (the std:: distributions differ between them).
#include <cstdint>
#include <utility>
#include <vector>

namespace levelgen {

class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t seed) {
        // SplitMix64 spreads a small seed over the whole state; the state is never zero.
        std::uint64_t z = seed + 0x9E3779B97F4A7C15ULL;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        state_ = (z ^ (z >> 31)) | 1;
    }

    // xorshift64*: 64 well-mixed bits.
    std::uint64_t Next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1DULL;
    }

    // lo..hi inclusive, each value equally likely (draws again rather than favour the low ones).
    int Int(int lo, int hi) {
        if (hi <= lo) return lo;
        const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo) + 1;
        const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
        std::uint64_t v;
        do v = Next();
        while (v >= limit);
        return static_cast<int>(lo + static_cast<std::int64_t>(v % span));
    }

    // [0, 1) from the top 53 bits.
    double Chance() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }

    // Fisher-Yates from the back.
    template <class T>
    void Shuffle(std::vector<T>& items) {
        for (std::size_t i = items.size(); i > 1; --i) {
            const auto j = static_cast<std::size_t>(Int(0, static_cast<int>(i - 1)));
            std::swap(items[i - 1], items[j]);
        }
    }

private:
    std::uint64_t state_;
};

}  // namespace levelgen
