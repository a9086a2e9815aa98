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
constexpr std::uint32_t kVersion = 1;

// A 64-bit hash of bytes, eight at a time (a few milliseconds for the largest screen raster
// would be more than reading it costs).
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

}  // namespace

std::string RasterStore::PathFor(const std::string& svg, int w, int h) const {
    const std::uint64_t size = (static_cast<std::uint64_t>(w) << 32) | static_cast<std::uint32_t>(h);
    const std::uint64_t key = Hash(svg.data(), svg.size(), Hash(&size, sizeof size, 0));
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.raster", static_cast<unsigned long long>(key));
    return (fs::path(folder_) / name).string();
}

SDL_Surface* RasterStore::Load(const std::string& svg, int w, int h) const {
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
    // The pixels go straight into the surface (its rows are packed: four bytes a pixel).
    SDL_Surface* s = fits ? SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32) : nullptr;
    if (s && (s->pitch != w * 4 || !ReadExactly(file.fd, static_cast<char*>(s->pixels), pixels) ||
              head.pixelSum != Hash(s->pixels, pixels, kVersion))) {
        SDL_FreeSurface(s);
        s = nullptr;
        fits = false;
    }
    if (!fits) Log::Info("Raster cache: " + path + " is not this art's raster; drawn again");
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
    head.pixelSum = Hash(data, PixelBytes(s->w, s->h), kVersion);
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
