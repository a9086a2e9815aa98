#pragma once
// A picture in memory: 8-bit RGBA rows, top row first. What screenshots and pixel read-backs return.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace engine {

struct Rgba8 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    constexpr bool operator==(const Rgba8&) const = default;
};

class Image {
public:
    Image() = default;
    Image(int width, int height) : width_(width), height_(height), pixels_(std::size_t(width) * height) {}

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return pixels_.empty(); }
    // (x, y) from the top-left corner; outside the picture gives transparent black.
    Rgba8 At(int x, int y) const;
    void Set(int x, int y, Rgba8 c);
    const std::vector<Rgba8>& Pixels() const { return pixels_; }
    std::vector<Rgba8>& Pixels() { return pixels_; }

    // PNG file; false (and a log line) when it cannot be written.
    bool SavePng(const std::string& path) const;

private:
    int width_ = 0, height_ = 0;
    std::vector<Rgba8> pixels_;
};

}  // namespace engine
