#pragma once
// Shared between the media sources: SDL objects behind the public types.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "RasterStore.h"
#include "engine/Math.h"
#include "engine/media/Image.h"
#include "engine/media/Text.h"

namespace engine::media {

// A small least-recently-used cache of textures. An evicted texture may still be named by a
// command of the frame being recorded: it goes to `retired` and is destroyed after the frame. One
// not drawn in this frame goes to `idle` when given, for the owner to destroy at once (a frame
// that makes many textures does not hold all those it replaces until its end).
class TextureCache {
public:
    struct Entry {
        std::string key;
        SDL_Texture* texture;
        int w, h;
        bool opaque;  // every pixel fully covers what is under it
        long long usedFrame = 0;
        SDL_Rect core{0, 0, 0, 0};  // an opaque rectangle inside art that is not opaque all over
    };
    TextureCache(std::size_t capacity, std::size_t byteBudget, std::vector<SDL_Texture*>* retired,
                 std::vector<SDL_Texture*>* idle = nullptr)
        : capacity_(capacity), byteBudget_(byteBudget), retired_(retired), idle_(idle) {}
    ~TextureCache();
    const Entry* Find(const std::string& key);
    const Entry* Put(const std::string& key, SDL_Texture* texture, int w, int h, bool opaque = false,
                     SDL_Rect core = {0, 0, 0, 0});
    void Clear();
    std::size_t Count() const { return entries_.size(); }
    std::size_t Bytes() const { return bytes_; }
    bool Holds(const std::string& key) const { return index_.count(key) != 0; }
    long long frame = 0;  // the frame being recorded: entries drawn in it or the last are kept

private:
    void Retire(SDL_Texture* t, bool drawnThisFrame = true);
    static std::size_t EntryBytes(const Entry& e) {
        return static_cast<std::size_t>(e.w) * static_cast<std::size_t>(e.h) * 4;
    }
    std::size_t capacity_;
    std::size_t byteBudget_;
    std::size_t bytes_ = 0;
    std::vector<SDL_Texture*>* retired_;
    std::vector<SDL_Texture*>* idle_;
    std::list<Entry> entries_;  // most recent first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

// One recorded drawing step. The frame is recorded and run at its end, from the last step that
// covers the whole view with opaque pixels: nothing under such a step is ever seen.
struct DrawCommand {
    enum class Op : std::uint8_t { Fill, Copy, CopyF, CopyEx, Geometry, Clip };
    Op op = Op::Fill;
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_Color color{255, 255, 255, 255};  // fill colour, or the texture's colour and alpha mod
    SDL_Texture* texture = nullptr;
    SDL_Rect rect{};    // Copy: the place on screen, one texture pixel per screen pixel; Clip: the clip
    SDL_Rect src{};     // Copy: the part of the texture (all of it when empty)
    SDL_FRect frect{};  // Fill, CopyF, CopyEx
    double angle = 0;
    int flip = 0;
    bool clipOn = false;
    bool covers = false;   // opaque over the whole view, with no clip in the way
    bool hidden = false;   // under later opaque steps: not drawn
    bool clipFull = true;  // recorded with no clip, or one that leaves the whole view
    int pending = -1;      // the raster it waits for (GraphicsData::pending), or none
    SDL_Rect core{};       // Copy: an opaque part of the texture, copied without blending
    SDL_Vertex vertices[4]{};
};

// Art rasterised on worker threads while the frame is recorded; the textures are made on the
// drawing thread when the frame is drawn.
class RasterPool {
public:
    struct Result {
        SDL_Surface* surface = nullptr;  // in the texture's format, tinted and mirrored; none on failure
        bool opaque = false;
        SDL_Rect core{0, 0, 0, 0};  // the largest opaque rectangle, when it is worth copying apart
        bool fromDisk = false;      // read from the raster store, not rasterised
        std::string storeBytes;     // a fresh raster's file for the store, when it is kept
        std::string error;
    };
    ~RasterPool();
    std::future<Result> Run(std::function<Result()> job);

private:
    void Work();
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<Result()>> jobs_;
    std::vector<std::thread> workers_;
    bool stopping_ = false;
};

struct PendingRaster {
    std::string key;
    std::string spriteName;
    std::string svg;  // the art, for the raster store
    int w = 0, h = 0;
    std::size_t workBytes = 0;  // what making it holds at most (GraphicsData::pendingBytes)
    std::future<RasterPool::Result> result;
    // Taken from the pool and made a texture (none when it failed) as soon as the drawing thread
    // sees it finished: its surface is freed then, not at the frame's end.
    bool collected = false;
    SDL_Texture* texture = nullptr;
    bool opaque = false;
    SDL_Rect core{0, 0, 0, 0};
};

struct GraphicsData {
    SDL_Renderer* renderer = nullptr;
    SDL_Rect view{0, 0, 0, 0};  // the game view inside the drawable, in drawable pixels
    // The pixel format of art and texts, opaque or not: the software renderer blends it into its
    // 32-bit targets and copies it with stores that keep the pixels in the cache for the blends
    // drawn over them next (a texture of the target's own format is copied past the cache).
    Uint32 artFormat = SDL_PIXELFORMAT_ARGB8888;
    // The still layer's format: the target's own, so that showing it is one plain copy of rows.
    Uint32 layerFormat = SDL_PIXELFORMAT_ARGB8888;
    std::vector<SDL_Texture*> retired;
    std::vector<SDL_Texture*> idle;  // evicted and not drawn in this frame: destroyed as they come
    // About 16 MB of textures in all: art 12 MB, texts 4 MB.
    TextureCache sprites{1024, std::size_t{12} << 20, &retired, &idle};
    TextureCache texts{1024, std::size_t{4} << 20, &retired, &idle};
    // The pixel size each text was last rendered at (font, colour and text as the key).
    std::unordered_map<std::string, int> textSizes;
    // Layouts of the texts drawn lately: a text drawn again in the same box at the same scale
    // (every frame of a still label) is not measured again. Emptied when it grows past its size.
    std::unordered_map<std::string, TextLayout> layouts;
    static constexpr std::size_t kLayoutCapacity = 512;
    // Rasters asked for lately and the frame they were last asked for: a sprite drawn at the
    // same size and colour two frames running is still, and gets a raster of its own.
    std::unordered_map<std::string, long long> wanted;
    std::unordered_map<std::uint64_t, int> rastered;  // rasters made per sprite
    long long frame = 0;
    // The frame being recorded, and the rasters it waits for.
    std::vector<DrawCommand> commands;
    std::vector<PendingRaster> pending;
    std::unordered_map<std::string, int> pendingByKey;
    // Bytes the rasters asked for and not yet collected hold while they are made (with the larger
    // rasters some are drawn from first). Past the bound the drawing thread waits for the oldest
    // before it asks for more, so that a screen of fresh art never holds all of its surfaces at once.
    std::size_t pendingBytes = 0;
    static constexpr std::size_t kPendingBytes = std::size_t{6} << 20;
    RasterPool pool;
    // Large rasters kept between runs (none unless a folder is given).
    std::shared_ptr<const RasterStore> store;
    int rastersFromDisk = 0;
    // Fresh rasters written to the store this run: the first screens' art matters for a start,
    // and a long session does not keep the disk busy with every size a tween passes through.
    int storeWrites = 0;
    static constexpr int kStoreWritesPerRun = 128;
    Color letterbox{0, 0, 0, 1};
    bool clearLetterbox = false;
    bool clipCoversView = true;  // the clip last recorded leaves the whole view drawable
    int drawCalls = 0;
    bool clipped = false;
    // A shown window skips a frame whose drawing is the same as the last one drawn: the same steps
    // over the same textures (textures never change once made, so a count of those made and
    // destroyed tells when an address may stand for other pixels), view and letterbox.
    bool skipUnchanged = false;
    // The target keeps its pixels from one frame to the next (the software renderer's window
    // surface): a frame that changed in a part is drawn again only there.
    bool keepsPixels = false;
    // The software renderer cuts a float rectangle to whole pixels as it queues it: two copies that
    // cut to the same pixels paint the same.
    bool cutsToWholePixels = false;
    std::optional<SDL_Rect> redrawOnly;
    bool redraw = true;  // the window's pixels were lost (exposed) or a frame was read back
    long long textureChanges = 0;
    long long drawnTextureChanges = -1;
    std::vector<DrawCommand> lastDrawn;
    SDL_Rect lastView{0, 0, 0, 0};
    Color lastLetterbox{0, 0, 0, 0};
    // A run of steps at the start of the frame (from its cover) that held still over the last
    // frames, kept as one picture of the view: the page under a popup, the board under moving balls.
    // While the frame starts with the same steps the picture is copied in their place.
    struct StillLayer {
        SDL_Texture* texture = nullptr;  // a target of the view's size, opaque
        std::vector<DrawCommand> steps;  // the steps it shows, as recorded
        SDL_Rect startClip{0, 0, 0, 0};  // the clip the first of them was drawn with
        bool startClipOn = false;
        std::optional<SDL_Color> under;  // the colour under steps that do not cover the view
        int w = 0, h = 0;
        long long madeAt = 0;  // the frame it was last drawn in
        // Where our own loops draw on the window (software renderer), the picture is kept as a copy
        // of the view's rows instead of a texture; `drawn` while its steps were drawn this frame.
        std::vector<Uint32> pixels;
        bool drawn = false;
        // Where the steps after it painted when it was last shown (view pixels), on which surface.
        std::vector<SDL_Rect> dirty;
        bool dirtyKnown = false;
        const SDL_Surface* surface = nullptr;
        const void* surfacePixels = nullptr;
        long long shownAt = -2;
    };
    bool software = false;  // SDL's software renderer draws (into the window's surface)
    // Blended copies onto the window go through our own row loop (software renderer only), once
    // it is seen to give SDL's bytes for the window's format.
    bool ownBlend = true;
    Uint32 blendCheckedFormat = SDL_PIXELFORMAT_UNKNOWN;
    bool blendMatches = false;
    bool stillLayers = false;  // the renderer is one where a picture costs less than its steps
    long long submits = 0;     // frames drawn
    bool wiped = false;        // this frame began with a clear of the whole window
    StillLayer layer;
    std::vector<DrawCommand> previous;  // the last frame's steps from its cover, as recorded
    std::vector<int> previousAge;       // for how many frames each of them had been as it was
    // The last frames each place changed in, the latest first.
    using Changes = std::array<long long, 4>;
    std::vector<Changes> changes;
};

// SDL_image, opened when art is first rasterised or a picture saved (a start that finds its
// rasters stored never needs it); null when it cannot be loaded.
struct ImageApi {
    decltype(&IMG_LoadSizedSVG_RW) LoadSizedSVG_RW;
    decltype(&IMG_SavePNG) SavePNG;
};
const ImageApi* ImageLibrary();

// Fonts are shared by layout (no renderer needed) and drawing.
TTF_Font* OpenFont(const std::string& name, int pixelSize);
bool EnsureTtf();

inline SDL_Color ToSdl(Color c) {
    auto b = [](float v) { return static_cast<Uint8>(math::ClampUnit(v) * 255.0f + 0.5f); };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

Image SurfaceToImage(SDL_Surface* surface);

}  // namespace engine::media
