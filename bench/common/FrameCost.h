#pragma once
// A frame's cost in units of one plain copy of a 640 x 1136 screen of 32-bit pixels, timed in the
// same run: the figure then reads the same on a fast desktop and a slow, shared one. Benchmarks
// note their medians while they run; the main prints them once, after every benchmark has run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace benchcost {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The median time of one memcpy of a whole screen.
inline double ScreenCopyMs() {
    constexpr std::size_t kPixels = 640 * 1136;
    std::vector<std::uint32_t> from(kPixels, 0x80402010u), to(kPixels, 0);
    std::vector<double> times;
    for (int i = 0; i < 201; ++i) {
        from[static_cast<std::size_t>(i) % kPixels] = static_cast<std::uint32_t>(i);
        const auto t0 = Clock::now();
        std::memcpy(to.data(), from.data(), kPixels * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        times.push_back(Ms(t0, Clock::now()));
    }
    return Median(std::move(times));
}

// Median frame times by name; a later run of the same benchmark (the one with more iterations)
// replaces an earlier one.
inline std::map<std::string, double>& Frames() {
    static std::map<std::string, double> frames;
    return frames;
}

inline void NoteFrame(const std::string& name, const std::vector<double>& frameMs) {
    if (!frameMs.empty()) Frames()[name] = Median(frameMs);
}

inline void PrintFrameCosts() {
    if (Frames().empty()) return;
    const double copy = ScreenCopyMs();
    for (const auto& [name, ms] : Frames())
        std::printf("frame cost: %s %.3f ms = %.1f screen copies\n", name.c_str(), ms,
                    copy > 0 ? ms / copy : 0.0);
    std::fflush(stdout);
}

}  // namespace benchcost
