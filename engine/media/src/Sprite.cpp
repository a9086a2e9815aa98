/*
 * Turns SVG files and documents into immutable, shareable sprites and caches them by name. A
 * lookup takes the library's lock, tries registered sprites, then brings the cache in line with
 * the current resource folder, and only then reads the file. The size comes from the root svg tag,
 * pivot and density from Sprites/sprites.txt. Registered sprites live apart from the loaded ones,
 * so they survive a change of folder, while clearing the library drops both.
 */
#include "engine/media/Sprite.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Resources.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

std::atomic<std::uint64_t> g_nextSpriteId{1};

// Value of attribute `name` inside the root <svg ...> tag, or empty.
std::string Attribute(const std::string& tag, const std::string& name) {
    std::size_t pos = 0;
    while ((pos = tag.find(name, pos)) != std::string::npos) {
        // The character before must be a space, so looking for "width" passes over "stroke-width".
        bool boundary = pos == 0 || std::isspace(static_cast<unsigned char>(tag[pos - 1]));
        std::size_t p = pos + name.size();
        while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p]))) ++p;
        if (boundary && p < tag.size() && tag[p] == '=') {
            ++p;
            while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p]))) ++p;
            if (p < tag.size() && (tag[p] == '"' || tag[p] == '\'')) {
                char q = tag[p];
                std::size_t end = tag.find(q, p + 1);
                if (end != std::string::npos) return tag.substr(p + 1, end - p - 1);
            }
        }
        // Resumes after the failed match, so the search always moves forward.
        pos = p;
    }
    return {};
}

// A length in pixels ("62", "62px"); 0 for units we cannot place.
float Length(const std::string& v) {
    if (v.empty()) return 0;
    char* end = nullptr;
    float f = std::strtof(v.c_str(), &end);
    std::string unit = end ? std::string(end) : std::string();
    // "62px" gives 62, while "100%" leaves the unit "%" and gives 0, which sends SvgSize on to the
    // viewBox. Negative lengths and NaN also become 0.
    if (unit.empty() || unit == "px") return f > 0 ? f : 0;
    return 0;
}

Vec2 SvgSize(const std::string& svg) {
    std::size_t start = svg.find("<svg");
    if (start == std::string::npos) return {};
    std::size_t end = svg.find('>', start);
    if (end == std::string::npos) return {};
    std::string tag = svg.substr(start, end - start);
    Vec2 size{Length(Attribute(tag, "width")), Length(Attribute(tag, "height"))};
    // Both lengths must be usable; with only one of them the viewBox decides both, so "0 0 24 16"
    // gives 24 by 16.
    if (size.x > 0 && size.y > 0) return size;
    std::istringstream vb(Attribute(tag, "viewBox"));
    float x = 0, y = 0, w = 0, h = 0;
    if (vb >> x >> y >> w >> h && w > 0 && h > 0) return {w, h};
    return {};
}

// The mutex guards all the other fields. The std::less<> maps can be searched with a string_view
// without building a string.
struct Library {
    std::mutex mutex;
    std::string folder;  // the resource folder the cache was filled from
    bool infoLoaded = false;
    std::map<std::string, SpriteInfo, std::less<>> info;
    std::map<std::string, SpritePtr, std::less<>> loaded;  // null = known to be absent
    std::map<std::string, SpritePtr, std::less<>> registered;
};

// Constant-initialised storage; the library itself is built on first use under no other lock.
Library& Lib() {
    static Library lib;  // touches nothing else while constructed
    return lib;
}

void LoadInfo(Library& lib) {
    // Set before the file is opened: a missing sprites.txt leaves the table empty and is not tried
    // again until Clear or a change of folder.
    lib.infoLoaded = true;
    lib.info.clear();
    std::ifstream in(lib.folder + "/Sprites/sprites.txt");
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream ls(line);
        std::string name;
        if (!(ls >> name)) continue;
        SpriteInfo si;
        if (!(ls >> si.pivot.x >> si.pivot.y)) {
            Log::Warning("Sprites/sprites.txt:" + std::to_string(lineNo) +
                         ": expected name pivotX pivotY [pixelDensity]");
            continue;
        }
        float ppu = 0;
        // The third number is optional; if absent or not positive, the SpriteInfo default stays.
        if (ls >> ppu && ppu > 0) si.pixelDensity = ppu;
        // With a repeated name the later line wins.
        lib.info[name] = si;
    }
}

// The caller must hold lib.mutex.
void SyncFolder(Library& lib) {
    std::string folder = Paths::ResourceDir();
    if (folder != lib.folder) {
        lib.folder = folder;
        lib.loaded.clear();
        lib.infoLoaded = false;
    }
    if (!lib.infoLoaded) LoadInfo(lib);
}

}  // namespace

Sprite::Sprite(std::string name, std::string svg, Vec2 pixelSize, SpriteInfo info)
    : name_(std::move(name)),
      svg_(std::move(svg)),
      pixelSize_(pixelSize),
      info_(info),
      id_(g_nextSpriteId.fetch_add(1)) {
    // Written as a negated comparison so that NaN is replaced too, not just zero and negative
    // values.
    if (!(info_.pixelDensity > 0)) info_.pixelDensity = 100;
}

std::shared_ptr<const Sprite> Sprite::FromSvg(std::string name, std::string svg, SpriteInfo info) {
    Vec2 size = SvgSize(svg);
    if (size.x <= 0 || size.y <= 0) {
        Log::Warning("Sprite '" + name + "': not an SVG document with a width and height");
        return nullptr;
    }
    return std::make_shared<const Sprite>(std::move(name), std::move(svg), size, info);
}

Rect Sprite::LocalBounds() const {
    Vec2 s = WorldSize();
    // Places the pivot at the local origin: a pivot of (0.5, 0.5) on a 2 by 1 sprite gives a
    // corner at (-1, -0.5).
    return {-info_.pivot.x * s.x, -info_.pivot.y * s.y, s.x, s.y};
}

SpritePtr Sprites::Get(std::string_view name) {
    if (name.empty()) return nullptr;
    Library& lib = Lib();
    std::lock_guard lock(lib.mutex);
    // Checked before the folder is synced, so a registered sprite hides a file of the same name.
    if (auto it = lib.registered.find(name); it != lib.registered.end()) return it->second;
    SyncFolder(lib);
    if (auto it = lib.loaded.find(name); it != lib.loaded.end()) return it->second;
    std::string key(name);
    SpritePtr sprite;
    std::string rel = "Sprites/" + key + ".svg";
    if (Resources::IsSafeName(rel)) {
        // Opened at the end so that tellg gives the size; a failed tellg (-1) is clamped to 0, and
        // the empty text is then refused by FromSvg.
        std::ifstream in(lib.folder + "/" + rel, std::ios::binary | std::ios::ate);
        if (in) {
            std::string svg(static_cast<std::size_t>(std::max<std::streamoff>(0, in.tellg())), '\0');
            in.seekg(0);
            in.read(svg.data(), static_cast<std::streamsize>(svg.size()));
            SpriteInfo si;
            if (auto it = lib.info.find(key); it != lib.info.end()) si = it->second;
            sprite = Sprite::FromSvg(key, std::move(svg), si);
        }
    }
    // Failures are stored as null as well, so a missing or unusable file is not read again on the
    // next call.
    lib.loaded[key] = sprite;
    return sprite;
}

void Sprites::Register(SpritePtr sprite) {
    if (!sprite) return;
    Library& lib = Lib();
    std::lock_guard lock(lib.mutex);
    // std::move is only a cast here; the name is read for the key before the assignment empties
    // the pointer.
    lib.registered[sprite->Name()] = std::move(sprite);
}

void Sprites::Clear() {
    Library& lib = Lib();
    std::lock_guard lock(lib.mutex);
    lib.registered.clear();
    lib.loaded.clear();
    lib.infoLoaded = false;
}

std::vector<std::string> Sprites::Available() {
    std::vector<std::string> out;
    std::error_code ec;
    // With the error code a missing folder gives an empty list instead of an exception. Directory
    // order is unspecified, hence the sort below.
    for (auto& e : fs::directory_iterator(Paths::ResourceDir() + "/Sprites", ec))
        if (e.path().extension() == ".svg") out.push_back(e.path().stem().string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace engine
