#pragma once
// Rasters of art kept on disk between runs: a start draws its first screen from the pixels the
// last run made instead of rasterising the art again. A file holds the art's own text beside its
// pixels and a checksum of them; one that does not match the art and size asked for, is cut short
// or damaged is not used (and is written again once the art is rasterised).
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine::media {

class RasterStore {
public:
    explicit RasterStore(std::string folder) : folder_(std::move(folder)) {}

    // Art this small rasterises faster than its file is read, and art this large (a zoom) is
    // seldom drawn at that size again: neither is stored.
    static constexpr int kMinPixels = 16 * 16;
    static constexpr int kMaxPixels = 2048 * 2048;
    static constexpr int kMaxSide = 8192;
    // A folder holding more than this loses its oldest files when a raster is added.
    static constexpr std::size_t kMaxFiles = 256;
    static constexpr std::uintmax_t kMaxBytes = std::uintmax_t{96} << 20;

    // The stored raster of `svg` at exactly w x h, or null when there is none fit: in `format` when
    // that is SDL_PIXELFORMAT_BGRA32, in RGBA32 otherwise.
    SDL_Surface* Load(const std::string& svg, int w, int h, Uint32 format) const;
    // The file's bytes for a raster of `svg` (an RGBA surface); empty when it is not stored.
    static std::string Encode(const std::string& svg, const SDL_Surface* s);
    // Writes the bytes made by Encode in place of the file for that art and size.
    bool Save(const std::string& svg, int w, int h, const std::string& bytes) const;
    std::string PathFor(const std::string& svg, int w, int h) const;

private:
    static std::uint64_t PixelSum(const void* pixels, std::size_t n);
    std::string folder_;
};

}  // namespace engine::media
