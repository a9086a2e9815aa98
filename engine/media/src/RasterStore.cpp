#include "RasterStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/Files.h"
#include "engine/Log.h"

namespace engine::media {

namespace {

namespace fs = std::filesystem;

// The layout of a file: this header, the art's text, then the pixels row after row.
struct Header {
    char magic[8];
    std::uint32_t version;
    std::uint32_t w, h;
    std::uint32_t reserved;
    std::uint64_t svgBytes;
    std::uint64_t pixelSum;
};
constexpr char kMagic[8] = {'T', 'W', 'R', 'A', 'S', 'T', 'E', 'R'};
// Files of another version are refused (and written again).
constexpr std::uint32_t kVersion = 2;

// A 64-bit hash of bytes, eight at a time (names a file by its art; short input).
std::uint64_t Hash(const void* data, std::size_t n, std::uint64_t seed) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint64_t h = seed ^ (n * 0x9E3779B97F4A7C15ull);
    auto mix = [&h](std::uint64_t v) {
        v *= 0x87C37B91114253D5ull;
        v = (v << 31) | (v >> 33);
        h ^= v * 0x4CF5AD432745937Full;
        h = ((h << 27) | (h >> 37)) * 5 + 0x52DCE729;
    };
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t v;
        std::memcpy(&v, p + i, 8);
        mix(v);
    }
    std::uint64_t tail = 0;
    for (std::size_t k = 0; i + k < n; ++k) tail |= std::uint64_t{p[i + k]} << (8 * k);
    mix(tail);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return h;
}

constexpr std::uint64_t Rotl(std::uint64_t v, int r) { return (v << r) | (v >> (64 - r)); }

// The pixels' checksum: four independent lanes of eight bytes, so that a step does not wait for
// the one before it (the largest screen raster hashes in a fraction of its read). Fed in pieces;
// every piece but the last a whole number of blocks.
class PixelHash {
public:
    static constexpr std::size_t kBlock = 32;
    explicit PixelHash(std::uint64_t seed) : lane_{seed + kP1 + kP2, seed + kP2, seed, seed - kP1} {}

    void Add(const unsigned char* p, std::size_t n) {
        for (; n >= kBlock; p += kBlock, n -= kBlock, total_ += kBlock)
            for (int k = 0; k < 4; ++k) {
                std::uint64_t v;
                std::memcpy(&v, p + 8 * k, 8);
                lane_[k] = Rotl(lane_[k] + v * kP2, 31) * kP1;
            }
        for (; n > 0; ++p, --n, ++total_) {
            tail_ |= std::uint64_t{*p} << (8 * (tailBytes_ % 8));
            if (++tailBytes_ % 8 == 0) Fold();
        }
    }
    std::uint64_t Finish() {
        if (tailBytes_ % 8 != 0) Fold();
        std::uint64_t h = Rotl(lane_[0], 1) + Rotl(lane_[1], 7) + Rotl(lane_[2], 12) + Rotl(lane_[3], 18);
        for (std::uint64_t v : lane_) h = (h ^ (Rotl(v * kP2, 31) * kP1)) * kP1 + kP4;
        h = (h ^ extra_) * kP1 + kP4;
        h ^= total_ * kP5;
        h ^= h >> 33;
        h *= kP2;
        h ^= h >> 29;
        h *= kP3;
        h ^= h >> 32;
        return h;
    }

private:
    static constexpr std::uint64_t kP1 = 0x9E3779B185EBCA87ull, kP2 = 0xC2B2AE3D27D4EB4Full,
                                   kP3 = 0x165667B19E3779F9ull, kP4 = 0x85EBCA77C2B2AE63ull,
                                   kP5 = 0x27D4EB2F165667C5ull;
    void Fold() {
        extra_ = Rotl(extra_ ^ (tail_ * kP2), 27) * kP1 + kP4;
        tail_ = 0;
    }
    std::uint64_t lane_[4];
    std::uint64_t extra_ = 0, tail_ = 0, total_ = 0;
    std::size_t tailBytes_ = 0;
};

std::size_t PixelBytes(int w, int h) { return static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4; }

bool Storable(int w, int h) {
    return w > 0 && h > 0 && w <= RasterStore::kMaxSide && h <= RasterStore::kMaxSide &&
           static_cast<long long>(w) * h >= RasterStore::kMinPixels &&
           static_cast<long long>(w) * h <= RasterStore::kMaxPixels;
}

// Reads exactly `n` bytes at the file's position, or fails.
bool ReadExactly(int fd, char* out, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd, out + got, n - got);
        if (r <= 0) return false;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

// An open file, closed when it goes.
struct File {
    int fd;
    ~File() {
        if (fd >= 0) ::close(fd);
    }
};

// Removes the oldest files when the folder has grown past its bound.
// Past either bound, the oldest go until a quarter of both is free again.
void Prune(const fs::path& folder) {
    struct Entry {
        fs::file_time_type written;
        std::uintmax_t bytes;
        fs::path path;
    };
    std::error_code ec;
    std::vector<Entry> files;
    std::uintmax_t bytes = 0;
    std::size_t seen = 0;
    // Bounded even when something else fills the folder.
    for (fs::directory_iterator it(folder, ec), end;
         !ec && it != end && ++seen <= 16 * RasterStore::kMaxFiles; it.increment(ec)) {
        if (it->path().extension() != ".raster") continue;
        std::error_code tec, sec;
        const fs::file_time_type written = fs::last_write_time(it->path(), tec);
        const std::uintmax_t size = fs::file_size(it->path(), sec);
        files.push_back({written, sec ? 0 : size, it->path()});
        bytes += files.back().bytes;
    }
    if (files.size() <= RasterStore::kMaxFiles && bytes <= RasterStore::kMaxBytes) return;
    std::sort(files.begin(), files.end(),
              [](const Entry& a, const Entry& b) { return a.written < b.written; });
    std::size_t count = files.size();
    for (const Entry& e : files) {
        if (count <= RasterStore::kMaxFiles * 3 / 4 && bytes <= RasterStore::kMaxBytes * 3 / 4) break;
        if (fs::remove(e.path, ec)) {
            --count;
            bytes -= e.bytes;
        }
    }
}

// A surface of packed rows whose pixels are left as they come (every one is written next): SDL
// clears a surface it makes, a pass over fresh memory that costs about what reading the file does.
// Its pixels are its own, freed with it.
SDL_Surface* UnclearedSurface(int w, int h, Uint32 format) {
    void* pixels = SDL_malloc(PixelBytes(w, h));
    if (!pixels) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, w * 4, format);
    if (!s) {
        SDL_free(pixels);
        return nullptr;
    }
    s->flags &= ~static_cast<Uint32>(SDL_PREALLOC);
    return s;
}

}  // namespace

std::string RasterStore::PathFor(const std::string& svg, int w, int h) const {
    const std::uint64_t size = (static_cast<std::uint64_t>(w) << 32) | static_cast<std::uint32_t>(h);
    const std::uint64_t key = Hash(svg.data(), svg.size(), Hash(&size, sizeof size, 0));
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.raster", static_cast<unsigned long long>(key));
    return (fs::path(folder_) / name).string();
}

std::uint64_t RasterStore::PixelSum(const void* pixels, std::size_t n) {
    PixelHash sum(kVersion);
    sum.Add(static_cast<const unsigned char*>(pixels), n);
    return sum.Finish();
}

SDL_Surface* RasterStore::Load(const std::string& svg, int w, int h, Uint32 format) const {
    if (folder_.empty() || !Storable(w, h)) return nullptr;
    const std::string path = PathFor(svg, w, h);
    const std::size_t pixels = PixelBytes(w, h);
    // Non-blocking: a pipe planted under the name must not hold the raster worker.
    const File file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK)};
    if (file.fd < 0) return nullptr;  // not stored yet
    // A file of another size is not ours: nothing of it is read.
    struct stat st {};
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) != sizeof(Header) + svg.size() + pixels) {
        Log::Info("Raster cache: " + path + " has the wrong size; drawn again");
        return nullptr;
    }
    std::string front(sizeof(Header) + svg.size(), '\0');
    Header head;
    bool fits = ReadExactly(file.fd, front.data(), front.size());
    std::memcpy(&head, front.data(), sizeof head);
    fits = fits && std::memcmp(head.magic, kMagic, sizeof kMagic) == 0 && head.version == kVersion &&
           head.w == static_cast<std::uint32_t>(w) && head.h == static_cast<std::uint32_t>(h) &&
           head.svgBytes == svg.size() &&
           std::memcmp(front.data() + sizeof head, svg.data(), svg.size()) == 0;
    const bool bgra = format == SDL_PIXELFORMAT_BGRA32;
    SDL_Surface* s =
        fits ? UnclearedSurface(w, h, bgra ? SDL_PIXELFORMAT_BGRA32 : SDL_PIXELFORMAT_RGBA32) : nullptr;
    // Read a piece at a time into a buffer small enough to stay in the processor cache, summed there
    // and written once into the surface in its final byte order (rows packed, four bytes a pixel).
    if (s && s->pitch == w * 4) {
        constexpr std::size_t kPiece = 64 * 1024;  // a multiple of the hash's block and of two pixels
        alignas(32) unsigned char piece[kPiece];
        PixelHash sum(kVersion);
        auto* out = static_cast<unsigned char*>(s->pixels);
        for (std::size_t done = 0; fits && done < pixels;) {
            const std::size_t n = std::min(kPiece, pixels - done);
            if (!ReadExactly(file.fd, reinterpret_cast<char*>(piece), n)) {
                fits = false;
                break;
            }
            sum.Add(piece, n);
            if (bgra) {
                // Red and blue change places, two pixels a step; green and alpha stay.
                std::size_t i = 0;
                for (; i + 8 <= n; i += 8) {
                    std::uint64_t v;
                    std::memcpy(&v, piece + i, 8);
                    constexpr std::uint64_t kFirst = 0x000000FF000000FFull;
                    v = (v & 0xFF00FF00FF00FF00ull) | ((v >> 16) & kFirst) | ((v & kFirst) << 16);
                    std::memcpy(out + done + i, &v, 8);
                }
                if (i < n) {  // an odd pixel count's last pixel
                    out[done + i] = piece[i + 2];
                    out[done + i + 1] = piece[i + 1];
                    out[done + i + 2] = piece[i];
                    out[done + i + 3] = piece[i + 3];
                }
            } else {
                std::memcpy(out + done, piece, n);
            }
            done += n;
        }
        fits = fits && sum.Finish() == head.pixelSum;
    } else {
        fits = false;
    }
    if (!fits) {
        if (s) SDL_FreeSurface(s);
        s = nullptr;
        Log::Info("Raster cache: " + path + " is not this art's raster; drawn again");
    }
    return s;
}

std::string RasterStore::Encode(const std::string& svg, const SDL_Surface* s) {
    if (!s || s->format->format != SDL_PIXELFORMAT_RGBA32 || !Storable(s->w, s->h)) return {};
    const std::size_t row = static_cast<std::size_t>(s->w) * 4;
    std::string bytes(sizeof(Header) + svg.size() + PixelBytes(s->w, s->h), '\0');
    char* data = bytes.data() + sizeof(Header) + svg.size();
    for (int y = 0; y < s->h; ++y)
        std::memcpy(data + static_cast<std::size_t>(y) * row,
                    static_cast<const Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch, row);
    Header head{};
    std::memcpy(head.magic, kMagic, sizeof kMagic);
    head.version = kVersion;
    head.w = static_cast<std::uint32_t>(s->w);
    head.h = static_cast<std::uint32_t>(s->h);
    head.svgBytes = svg.size();
    head.pixelSum = PixelSum(data, PixelBytes(s->w, s->h));
    std::memcpy(bytes.data(), &head, sizeof head);
    std::memcpy(bytes.data() + sizeof head, svg.data(), svg.size());
    return bytes;
}

bool RasterStore::Save(const std::string& svg, int w, int h, const std::string& bytes) const {
    if (folder_.empty() || bytes.empty()) return false;
    std::error_code ec;
    fs::create_directories(folder_, ec);
    Prune(folder_);
    std::string error;
    if (WriteFileAtomically(PathFor(svg, w, h), bytes, error, 0600)) return true;
    Log::Warning("Raster cache: " + error);
    return false;
}

}  // namespace engine::media
