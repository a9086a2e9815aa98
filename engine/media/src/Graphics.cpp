#include "engine/media/Graphics.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "Blend.h"
#include "MediaInternal.h"
#include "engine/Log.h"
#include "engine/media/Text.h"

namespace engine {
namespace media {

TextureCache::~TextureCache() {
    for (auto& e : entries_) SDL_DestroyTexture(e.texture);
}

void TextureCache::Retire(SDL_Texture* t, bool drawnThisFrame) {
    if (idle_ && !drawnThisFrame)
        idle_->push_back(t);
    else if (retired_)
        retired_->push_back(t);
    else
        SDL_DestroyTexture(t);
}

const TextureCache::Entry* TextureCache::Find(const std::string& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    entries_.splice(entries_.begin(), entries_, it->second);
    it->second->usedFrame = frame;
    return &*it->second;
}

const TextureCache::Entry* TextureCache::Put(const std::string& key, SDL_Texture* texture, int w, int h,
                                             bool opaque, SDL_Rect core) {
    if (auto it = index_.find(key); it != index_.end()) {
        Retire(it->second->texture);
        bytes_ -= EntryBytes(*it->second);
        entries_.erase(it->second);
        index_.erase(it);
    }
    entries_.push_front({key, texture, w, h, opaque, frame, core});
    index_[key] = entries_.begin();
    bytes_ += EntryBytes(entries_.front());
    // Over the byte budget the least recent go, but never one drawn this frame (that would make a
    // texture per frame for a screen larger than the budget), nor one drawn in the last while the
    // overrun is within a second budget (art shown every other frame is not made again each time;
    // the passing sizes of art that grows are not all kept).
    const auto evictable = [this](const Entry& e) {
        return e.usedFrame < frame - 1 || (e.usedFrame < frame && bytes_ > 2 * byteBudget_);
    };
    while (entries_.size() > capacity_ ||
           (bytes_ > byteBudget_ && entries_.size() > 1 && evictable(entries_.back()))) {
        bytes_ -= EntryBytes(entries_.back());
        Retire(entries_.back().texture, entries_.back().usedFrame >= frame);
        index_.erase(entries_.back().key);
        entries_.pop_back();
    }
    return &entries_.front();
}

void TextureCache::Clear() {
    for (auto& e : entries_) Retire(e.texture);
    entries_.clear();
    index_.clear();
    bytes_ = 0;
}

RasterPool::~RasterPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : workers_) t.join();
}

std::future<RasterPool::Result> RasterPool::Run(std::function<Result()> job) {
    std::packaged_task<Result()> task(std::move(job));
    auto future = task.get_future();
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(task));
        // Workers start with the first job; a few are plenty next to the drawing thread. (The count
        // of cores is read from the system on every ask: once is enough.)
        static const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
        if (workers_.size() < std::min(4u, cores - 1) && workers_.size() < jobs_.size())
            workers_.emplace_back([this] { Work(); });
    }
    wake_.notify_one();
    return future;
}

void RasterPool::Work() {
    for (;;) {
        std::packaged_task<Result()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            task = std::move(jobs_.front());
            jobs_.pop_front();
        }
        task();
    }
}

}  // namespace media

namespace {

// Raster scales are quantised (3 % steps above 64 px) so that a pulsing or tweened sprite reuses a
// few textures instead of making one per frame; the small remainder is scaled when drawn.
float QuantiseScale(float scale, float largestSide) {
    float px = scale * largestSide;
    if (px <= 64) return std::ceil(px) / largestSide;
    float k = std::round(std::log2(px) * 24.0f);
    return std::ceil(std::exp2(k / 24.0f)) / largestSide;
}

struct Quad {
    // The texture's corners on screen in drawable coordinates (y down): top-left, top-right,
    // bottom-right, bottom-left.
    SDL_FPoint p[4];
};

Quad MapRect(const Rect& local, const Affine& m, float viewHeight) {
    auto map = [&](float x, float y) {
        Vec2 s = m.Apply({x, y});
        return SDL_FPoint{s.x, viewHeight - s.y};
    };
    return {{map(local.x, local.yMax()), map(local.xMax(), local.yMax()), map(local.xMax(), local.y),
             map(local.x, local.y)}};
}

// Everything a layout depends on, as bytes.
std::string LayoutKey(const TextSettings& s, std::string_view text, float pixelScale) {
    std::string key = s.font;
    key += '\0';
    auto add = [&key](const auto& v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
    add(s.fontSize);
    add(s.color);
    add(s.alignment);
    add(s.lineSpacing);
    add(s.richText);
    add(s.wrap);
    add(s.boxSize);
    add(s.shrinkToFit);
    add(s.minSize);
    add(s.maxSize);
    add(pixelScale);
    key += text;
    return key;
}

const TextLayout& CachedLayout(media::GraphicsData& d, const TextSettings& settings, std::string_view text,
                               float pixelScale) {
    std::string key = LayoutKey(settings, text, pixelScale);
    if (auto it = d.layouts.find(key); it != d.layouts.end()) return it->second;
    if (d.layouts.size() >= media::GraphicsData::kLayoutCapacity) d.layouts.clear();
    return d.layouts.emplace(std::move(key), TextEngine::Layout(settings, text, pixelScale)).first->second;
}

}  // namespace

namespace {

using media::DrawCommand;
using media::GraphicsData;

// The root tag of an SVG document rewritten to draw its whole view box into exactly w x h
// pixels, stretched when the proportions differ (slices of a sliced image).
std::string SvgAtSize(const std::string& svg, Vec2 pixelSize, int w, int h) {
    std::size_t open = svg.find("<svg");
    std::size_t close = open == std::string::npos ? open : svg.find('>', open);
    if (close == std::string::npos) return svg;
    std::string tag = svg.substr(open, close - open);
    std::string viewBox;
    // Takes attribute `name` out of the tag, returning its value.
    auto take = [&tag](const std::string& name) {
        for (std::size_t pos = tag.find(name); pos != std::string::npos; pos = tag.find(name, pos + 1)) {
            if (pos == 0 || !std::isspace(static_cast<unsigned char>(tag[pos - 1]))) continue;
            std::size_t p = pos + name.size();
            while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p]))) ++p;
            if (p >= tag.size() || tag[p] != '=') continue;
            ++p;
            while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p]))) ++p;
            if (p >= tag.size() || (tag[p] != '"' && tag[p] != '\'')) continue;
            std::size_t end = tag.find(tag[p], p + 1);
            if (end == std::string::npos) return std::string();
            std::string value = tag.substr(p + 1, end - p - 1);
            tag.erase(pos - 1, end + 1 - (pos - 1));
            return value;
        }
        return std::string();
    };
    take("width");
    take("height");
    take("preserveAspectRatio");
    viewBox = take("viewBox");
    if (viewBox.empty()) viewBox = "0 0 " + std::to_string(pixelSize.x) + " " + std::to_string(pixelSize.y);
    tag += " width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" viewBox=\"" + viewBox +
           "\" preserveAspectRatio=\"none\"";
    return svg.substr(0, open) + tag + svg.substr(close);
}

SDL_Surface* LoadSvg(const std::string& svg, int w, int h) {
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    const media::ImageApi* img = media::ImageLibrary();
    if (!img) SDL_SetError("the image library libSDL2_image-2.0.so.0 cannot be loaded");
    SDL_Surface* s = rw && img ? img->LoadSizedSVG_RW(rw, w, h) : nullptr;
    if (rw) SDL_RWclose(rw);
    if (s && s->format->format != SDL_PIXELFORMAT_RGBA32) {
        SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(s);
        s = c;
    }
    return s;
}

// Art stretched far out of its proportions is drawn to scale at its larger side, and that raster
// stretched into its place: the size of that first raster, or false when the art is drawn directly.
bool ToScaleFirst(Vec2 px, int w, int h, int& uw, int& uh) {
    float sx = w / px.x, sy = h / px.y;
    if (std::fabs(sx / sy - 1) < 0.05f) return false;
    float scale = std::min(std::max(sx, sy), 4096.0f / std::max(px.x, px.y));
    uw = std::max(1, static_cast<int>(std::lround(px.x * scale)));
    uh = std::max(1, static_cast<int>(std::lround(px.y * scale)));
    return true;
}

// Rasterises the sprite into exactly w x h pixels (RGBA bytes).
SDL_Surface* Rasterise(const std::string& svg, Vec2 px, int w, int h) {
    int uw = 0, uh = 0;
    if (!ToScaleFirst(px, w, h, uw, uh)) {
        // Near the art's own proportions (a pixel of rounding): the view box stretches to fit,
        // which leaves strokes as they are.
        // The loader keeps the art's proportions and cuts the size it answers down to whole pixels:
        // where that would miss a pixel, the art is set to the size first rather than drawn twice.
        const float fit = std::min(w / px.x, h / px.y);
        const bool exact = static_cast<int>(px.x * fit) == w && static_cast<int>(px.y * fit) == h;
        if (!exact) return LoadSvg(SvgAtSize(svg, px, w, h), w, h);
        SDL_Surface* s = LoadSvg(svg, w, h);
        if (!s || (s->w == w && s->h == h)) return s;
        SDL_FreeSurface(s);
        return LoadSvg(SvgAtSize(svg, px, w, h), w, h);
    }
    // Stretched far out of shape (the middle of a sliced panel): a stretched view box would
    // widen strokes with the mean of both scales, so the art is drawn to scale at the larger
    // side and that raster stretched once into its place.
    SDL_Surface* full = LoadSvg(svg, uw, uh);
    if (!full) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (s) {
        SDL_Rect from{0, 0, full->w, full->h}, to{0, 0, w, h};
        if (SDL_SoftStretchLinear(full, &from, s, &to) != 0) {
            SDL_FreeSurface(s);
            s = nullptr;
        }
    }
    SDL_FreeSurface(full);
    return s;
}

// Multiplies the colour into the pixels (RGBA or BGRA bytes) and mirrors them; true when every pixel
// is opaque after.
bool Bake(SDL_Surface* s, SDL_Color c, bool flipX, bool flipY) {
    if (s->format->format == SDL_PIXELFORMAT_BGRA32) std::swap(c.r, c.b);
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    auto* base = static_cast<Uint8*>(s->pixels);
    const bool tint = c.r != 255 || c.g != 255 || c.b != 255 || c.a != 255;
    bool opaque = true;
    if (!tint && !flipX) {
        // Nothing to change in the rows: only whether every alpha byte is full, a word at a time.
        Uint32 all = 0xFFFFFFFFu;
        for (int y = 0; y < s->h; ++y) {
            const Uint8* row = base + static_cast<std::ptrdiff_t>(y) * s->pitch;
            for (int x = 0; x < s->w; ++x) {
                Uint32 v;
                std::memcpy(&v, row + 4 * x, 4);
                all &= v;
            }
        }
        opaque = ((SDL_BYTEORDER == SDL_LIL_ENDIAN ? all >> 24 : all) & 0xFFu) == 0xFFu;  // the fourth byte
    }
    for (int y = 0; (tint || flipX) && y < s->h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(base + static_cast<std::ptrdiff_t>(y) * s->pitch);
        if (flipX) std::reverse(row, row + s->w);
        Uint8* p = reinterpret_cast<Uint8*>(row);
        for (int x = 0; x < s->w; ++x, p += 4) {
            if (tint) {
                p[0] = static_cast<Uint8>(p[0] * c.r / 255);
                p[1] = static_cast<Uint8>(p[1] * c.g / 255);
                p[2] = static_cast<Uint8>(p[2] * c.b / 255);
                p[3] = static_cast<Uint8>(p[3] * c.a / 255);
            }
            opaque = opaque && p[3] == 255;
        }
    }
    if (flipY)
        for (int y = 0; y < s->h / 2; ++y) {
            auto* a = base + static_cast<std::ptrdiff_t>(y) * s->pitch;
            auto* b = base + static_cast<std::ptrdiff_t>(s->h - 1 - y) * s->pitch;
            std::swap_ranges(a, a + s->w * 4, b);
        }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    return opaque;
}

// The largest rectangle of opaque pixels (RGBA bytes), when it holds enough of them that copying it
// apart from the blended rest pays for the extra steps; empty otherwise.
SDL_Rect OpaqueCore(const SDL_Surface* s) {
    const auto* base = static_cast<const Uint8*>(s->pixels);
    std::vector<int> height(static_cast<std::size_t>(s->w) + 1, 0);  // opaque pixels above, per column
    std::vector<int> stack;
    long long bestArea = 0;
    SDL_Rect best{0, 0, 0, 0};
    for (int y = 0; y < s->h; ++y) {
        const Uint8* p = base + static_cast<std::ptrdiff_t>(y) * s->pitch;
        for (int x = 0; x < s->w; ++x)
            height[static_cast<std::size_t>(x)] =
                p[4 * x + 3] == 255 ? height[static_cast<std::size_t>(x)] + 1 : 0;
        // The largest rectangle under this row's histogram; the last column stays 0 to empty the stack.
        stack.clear();
        for (int x = 0; x <= s->w; ++x) {
            const int h = height[static_cast<std::size_t>(x)];
            while (!stack.empty() && height[static_cast<std::size_t>(stack.back())] >= h) {
                const int top = height[static_cast<std::size_t>(stack.back())];
                stack.pop_back();
                const int left = stack.empty() ? 0 : stack.back() + 1;
                const long long area = 1LL * top * (x - left);
                if (area > bestArea) {
                    bestArea = area;
                    best = {left, y - top + 1, x - left, top};
                }
            }
            stack.push_back(x);
        }
    }
    // Small art (a ball) costs more in steps than its blend.
    return bestArea >= 1024 && bestArea * 3 >= 1LL * s->w * s->h ? best : SDL_Rect{0, 0, 0, 0};
}

// A texture of the surface in the art's format; the surface is freed.
SDL_Texture* MakeTexture(GraphicsData& d, SDL_Surface* s, bool opaque) {
    const Uint32 format = d.artFormat;
    if (s->format->format != format) {
        SDL_Surface* c = SDL_ConvertSurfaceFormat(s, format, 0);
        SDL_FreeSurface(s);
        s = c;
        if (!s) return nullptr;
    }
    SDL_Texture* tex = nullptr;
    if (d.software) {
        // A streaming texture: our own blend reads its pixels where the renderer keeps them.
        tex = SDL_CreateTexture(d.renderer, format, SDL_TEXTUREACCESS_STREAMING, s->w, s->h);
        if (tex && SDL_UpdateTexture(tex, nullptr, s->pixels, s->pitch) != 0) {
            SDL_DestroyTexture(tex);
            tex = nullptr;
        }
    } else {
        tex = SDL_CreateTextureFromSurface(d.renderer, s);
    }
    SDL_FreeSurface(s);
    if (!tex) return nullptr;
    ++d.textureChanges;
    SDL_SetTextureBlendMode(tex, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    return tex;
}

void AppendKey(std::string& key, const auto& v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); }

void Record(GraphicsData& d, DrawCommand c);
void ResolveRasters(GraphicsData& d);

// The texture's own pixels placed one to one at a whole-pixel spot: the blitter's plain path.
void RecordCopy(GraphicsData& d, SDL_Texture* tex, bool opaque, SDL_Rect dst, int pending = -1,
                SDL_Rect core = {0, 0, 0, 0}) {
    if (dst.x >= d.view.w || dst.y >= d.view.h || dst.x + dst.w <= 0 || dst.y + dst.h <= 0) return;
    DrawCommand c;
    c.op = DrawCommand::Op::Copy;
    c.texture = tex;
    c.blend = opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    c.rect = dst;
    c.pending = pending;
    c.core = core;
    Record(d, c);
}

bool Covers(const GraphicsData& d, const DrawCommand& c) {
    if (!c.clipFull || c.hidden) return false;
    switch (c.op) {
        case DrawCommand::Op::Copy:
            return c.blend == SDL_BLENDMODE_NONE && c.rect.x <= 0 && c.rect.y <= 0 &&
                   c.rect.x + c.rect.w >= d.view.w && c.rect.y + c.rect.h >= d.view.h;
        case DrawCommand::Op::Fill:
            return (c.blend == SDL_BLENDMODE_NONE || c.color.a == 255) && c.frect.x <= 0 && c.frect.y <= 0 &&
                   c.frect.x + c.frect.w >= d.view.w && c.frect.y + c.frect.h >= d.view.h;
        default: return false;
    }
}

// Sets the renderer's clip, kept inside the part of the view being redrawn (if only a part is).
void SetClipWithin(GraphicsData& d, const SDL_Rect* clip) {
    if (!d.redrawOnly) {
        SDL_RenderSetClipRect(d.renderer, clip);
        return;
    }
    SDL_Rect within = *d.redrawOnly;
    if (clip && !SDL_IntersectRect(clip, &within, &within)) within = {0, 0, 0, 0};
    // An empty clip would mean "none" to the renderer: a rectangle off the view stands for it.
    if (within.w <= 0 || within.h <= 0) within = {-2, -2, 1, 1};
    SDL_RenderSetClipRect(d.renderer, &within);
}

// Blends the texture's `part` (all of it when null) onto the window at `to` (view coordinates)
// with our own row loop, as SDL's blitter would; false, with nothing drawn, where SDL must draw it:
// another target (a still layer being built), a scaled copy, a format or SDL build we do not match.
// The window's surface, when the software renderer draws straight into it one pixel for one (no
// texture target, no scale) and our own loops may write there; null otherwise.
SDL_Surface* WindowTarget(GraphicsData& d) {
    if (!d.ownBlend || !d.software) return nullptr;
    SDL_Renderer* r = d.renderer;
    if (SDL_GetRenderTarget(r)) return nullptr;
    SDL_Surface* target = SDL_GetWindowSurface(SDL_RenderGetWindow(r));
    if (!target || SDL_MUSTLOCK(target) || target->format->BytesPerPixel != 4) return nullptr;
    int ow = 0, oh = 0;
    float sx = 0, sy = 0;
    SDL_RenderGetScale(r, &sx, &sy);
    if (SDL_GetRendererOutputSize(r, &ow, &oh) != 0 || ow != target->w || oh != target->h || sx != 1 ||
        sy != 1)
        return nullptr;
    return target;
}

bool BlendOwn(GraphicsData& d, SDL_Texture* tex, const SDL_Rect* part, const SDL_Rect& to) {
    SDL_Renderer* r = d.renderer;
    SDL_Surface* target = WindowTarget(d);
    Uint32 format = 0;
    int access = 0, tw = 0, th = 0;
    if (!target || SDL_QueryTexture(tex, &format, &access, &tw, &th) != 0 ||
        format != SDL_PIXELFORMAT_ARGB8888 || access != SDL_TEXTUREACCESS_STREAMING)
        return false;
    const SDL_Rect src = part ? *part : SDL_Rect{0, 0, tw, th};
    if (src.w != to.w || src.h != to.h || src.w <= 0 || src.h <= 0 || src.x < 0 || src.y < 0 ||
        src.x + src.w > tw || src.y + src.h > th)
        return false;
    if (target->format->format != d.blendCheckedFormat) {
        d.blendCheckedFormat = target->format->format;
        d.blendMatches = media::BlendMatchesSdl(target->format->format);
    }
    if (!d.blendMatches) return false;
    // Clipped as the renderer clips: to its viewport, within its clip rectangle when one is on.
    SDL_Rect view, clip;
    SDL_RenderGetViewport(r, &view);
    clip = view;
    if (SDL_RenderIsClipEnabled(r)) {
        SDL_Rect c;
        SDL_RenderGetClipRect(r, &c);
        c.x += view.x;
        c.y += view.y;
        if (!SDL_IntersectRect(&c, &view, &clip)) return true;
    }
    const SDL_Rect bounds{0, 0, target->w, target->h};
    const SDL_Rect placed{view.x + to.x, view.y + to.y, to.w, to.h};
    SDL_Rect drawn;
    if (!SDL_IntersectRect(&clip, &bounds, &clip) || !SDL_IntersectRect(&placed, &clip, &drawn)) return true;
    SDL_RenderFlush(r);  // what is queued lies under these pixels
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(tex, nullptr, &pixels, &pitch) != 0) return false;
    const auto* from = static_cast<const Uint8*>(pixels) +
                       static_cast<std::ptrdiff_t>(src.y + drawn.y - placed.y) * pitch +
                       static_cast<std::ptrdiff_t>(src.x + drawn.x - placed.x) * 4;
    auto* into = static_cast<Uint8*>(target->pixels) + static_cast<std::ptrdiff_t>(drawn.y) * target->pitch +
                 static_cast<std::ptrdiff_t>(drawn.x) * 4;
    for (int y = 0; y < drawn.h; ++y)
        media::BlendRow(
            reinterpret_cast<const std::uint32_t*>(from + static_cast<std::ptrdiff_t>(y) * pitch),
            reinterpret_cast<std::uint32_t*>(into + static_cast<std::ptrdiff_t>(y) * target->pitch), drawn.w);
    SDL_UnlockTexture(tex);
    return true;
}

// A blended copy of art with an opaque core: the core is copied plainly (blending an opaque pixel
// gives the pixel itself, at many times the cost), the rim around it blended.
void RunCopyAroundCore(GraphicsData& d, const DrawCommand& c) {
    const SDL_Rect src = c.src.w > 0 ? c.src : SDL_Rect{0, 0, c.rect.w, c.rect.h};
    SDL_Rect core;
    SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
    if (!SDL_IntersectRect(&c.core, &src, &core)) {
        if (!BlendOwn(d, c.texture, &src, c.rect)) SDL_RenderCopy(d.renderer, c.texture, &src, &c.rect);
        return;
    }
    auto draw = [&](SDL_Rect part, bool blended = true) {
        if (part.w <= 0 || part.h <= 0) return;
        const SDL_Rect to{c.rect.x + part.x - src.x, c.rect.y + part.y - src.y, part.w, part.h};
        if (!blended || !BlendOwn(d, c.texture, &part, to)) SDL_RenderCopy(d.renderer, c.texture, &part, &to);
    };
    const int coreBottom = core.y + core.h, srcBottom = src.y + src.h;
    draw({src.x, src.y, src.w, core.y - src.y});
    draw({src.x, coreBottom, src.w, srcBottom - coreBottom});
    draw({src.x, core.y, core.x - src.x, core.h});
    draw({core.x + core.w, core.y, src.x + src.w - (core.x + core.w), core.h});
    SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_NONE);
    draw(core, false);
    SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
}

void Run(GraphicsData& d, const DrawCommand& c) {
    SDL_Renderer* r = d.renderer;
    if (c.op != DrawCommand::Op::Clip && c.op != DrawCommand::Op::Fill && !c.texture) return;
    switch (c.op) {
        case DrawCommand::Op::Clip: SetClipWithin(d, c.clipOn ? &c.rect : nullptr); return;
        case DrawCommand::Op::Fill:
            SDL_SetRenderDrawBlendMode(r, c.blend);
            SDL_SetRenderDrawColor(r, c.color.r, c.color.g, c.color.b, c.color.a);
            SDL_RenderFillRectF(r, &c.frect);
            break;
        case DrawCommand::Op::Copy:
            SDL_SetTextureColorMod(c.texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(c.texture, 255);
            if (c.blend == SDL_BLENDMODE_BLEND && c.core.w > 0) {
                RunCopyAroundCore(d, c);
                break;
            }
            if (c.blend == SDL_BLENDMODE_BLEND &&
                BlendOwn(d, c.texture, c.src.w > 0 ? &c.src : nullptr, c.rect))
                break;
            SDL_SetTextureBlendMode(c.texture, c.blend);
            SDL_RenderCopy(r, c.texture, c.src.w > 0 ? &c.src : nullptr, &c.rect);
            break;
        case DrawCommand::Op::CopyF:
        case DrawCommand::Op::CopyEx:
            SDL_SetTextureColorMod(c.texture, c.color.r, c.color.g, c.color.b);
            SDL_SetTextureAlphaMod(c.texture, c.color.a);
            SDL_SetTextureBlendMode(c.texture, c.blend);
            if (c.op == DrawCommand::Op::CopyF)
                SDL_RenderCopyF(r, c.texture, nullptr, &c.frect);
            else
                SDL_RenderCopyExF(r, c.texture, nullptr, &c.frect, c.angle, nullptr,
                                  static_cast<SDL_RendererFlip>(c.flip));
            break;
        case DrawCommand::Op::Geometry: {
            SDL_SetTextureColorMod(c.texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(c.texture, 255);
            SDL_SetTextureBlendMode(c.texture, c.blend);
            const int idx[6] = {0, 1, 2, 0, 2, 3};
            SDL_RenderGeometry(r, c.texture, c.vertices, 4, idx, 6);
            break;
        }
    }
    ++d.drawCalls;
}

bool Contains(const SDL_Rect& outer, const SDL_Rect& inner) {
    return outer.x <= inner.x && outer.y <= inner.y && outer.x + outer.w >= inner.x + inner.w &&
           outer.y + outer.h >= inner.y + inner.h;
}

// The pixels a step paints, as the renderer cuts float rectangles; false when it may paint
// outside any rectangle we can name (rotated and sheared art).
bool Painted(const DrawCommand& c, SDL_Rect& out) {
    switch (c.op) {
        case DrawCommand::Op::Copy: out = c.rect; return true;
        case DrawCommand::Op::Fill:
        case DrawCommand::Op::CopyF:
            out = {static_cast<int>(c.frect.x), static_cast<int>(c.frect.y), static_cast<int>(c.frect.w),
                   static_cast<int>(c.frect.h)};
            if (c.op == DrawCommand::Op::CopyF) out = {out.x - 1, out.y - 1, out.w + 2, out.h + 2};
            return true;
        default: return false;
    }
}

bool IsOpaque(const DrawCommand& c) {
    return (c.op == DrawCommand::Op::Copy && c.blend == SDL_BLENDMODE_NONE) ||
           (c.op == DrawCommand::Op::Fill && (c.blend == SDL_BLENDMODE_NONE || c.color.a == 255));
}

// Hides the steps that later opaque steps cover whole, and trims plain copies and fills to the
// part no later opaque step covers (a shadow under its panel keeps its rim).
void Occlude(GraphicsData& d, std::size_t from, std::size_t n, const SDL_Rect* startClip) {
    // The clip each step is drawn with.
    std::vector<const SDL_Rect*> clips(n, nullptr);
    const SDL_Rect* current = startClip;
    for (std::size_t i = from; i < n; ++i) {
        DrawCommand& c = d.commands[i];
        if (c.op == DrawCommand::Op::Clip) current = c.clipOn ? &c.rect : nullptr;
        clips[i] = current;
    }
    std::vector<SDL_Rect> covers;  // what the later opaque steps paint
    for (std::size_t i = n; i-- > from;) {
        DrawCommand& c = d.commands[i];
        if (c.op == DrawCommand::Op::Clip || c.hidden) continue;
        SDL_Rect painted;
        if (!Painted(c, painted)) continue;
        SDL_Rect vis = painted;
        if (clips[i] && !SDL_IntersectRect(&vis, clips[i], &vis)) {
            c.hidden = true;
            continue;
        }
        const bool trimmable = c.op == DrawCommand::Op::Copy || c.op == DrawCommand::Op::Fill;
        SDL_Rect keep = vis;
        for (const SDL_Rect& o : covers) {
            if (Contains(o, keep)) {
                c.hidden = true;
                break;
            }
            if (!trimmable) continue;
            // A cover across the whole width takes a band off the top or the bottom; one across
            // the whole height, off a side.
            if (o.x <= keep.x && o.x + o.w >= keep.x + keep.w) {
                if (o.y <= keep.y && o.y + o.h > keep.y) {
                    int bottom = keep.y + keep.h;
                    keep.y = o.y + o.h;
                    keep.h = bottom - keep.y;
                } else if (o.y < keep.y + keep.h && o.y + o.h >= keep.y + keep.h) {
                    keep.h = o.y - keep.y;
                }
            } else if (o.y <= keep.y && o.y + o.h >= keep.y + keep.h) {
                if (o.x <= keep.x && o.x + o.w > keep.x) {
                    int right = keep.x + keep.w;
                    keep.x = o.x + o.w;
                    keep.w = right - keep.x;
                } else if (o.x < keep.x + keep.w && o.x + o.w >= keep.x + keep.w) {
                    keep.w = o.x - keep.x;
                }
            }
        }
        // Large opaque steps hide what came before; a few dozen of them are plenty to look at.
        if (!c.hidden && vis.w * vis.h >= 1024 && covers.size() < 64) {
            if (IsOpaque(c)) {
                covers.push_back(vis);
            } else if (c.op == DrawCommand::Op::Copy && c.core.w > 0) {
                // Blended art hides what lies under its opaque core.
                const SDL_Rect src = c.src.w > 0 ? c.src : SDL_Rect{0, 0, c.rect.w, c.rect.h};
                SDL_Rect core;
                if (SDL_IntersectRect(&c.core, &src, &core)) {
                    core.x += c.rect.x - src.x;
                    core.y += c.rect.y - src.y;
                    if (SDL_IntersectRect(&core, &vis, &core) && core.w * core.h >= 1024)
                        covers.push_back(core);
                }
            }
        }
        if (c.hidden || !trimmable ||
            (keep.x == painted.x && keep.y == painted.y && keep.w == painted.w && keep.h == painted.h))
            continue;
        if (keep.w <= 0 || keep.h <= 0) {
            c.hidden = true;
            continue;
        }
        if (c.op == DrawCommand::Op::Copy) {
            SDL_Rect src = c.src.w > 0 ? c.src : SDL_Rect{0, 0, c.rect.w, c.rect.h};
            c.src = {src.x + keep.x - c.rect.x, src.y + keep.y - c.rect.y, keep.w, keep.h};
            c.rect = keep;
        } else {
            c.frect = {static_cast<float>(keep.x), static_cast<float>(keep.y), static_cast<float>(keep.w),
                       static_cast<float>(keep.h)};
        }
    }
}

void DropLayer(GraphicsData& d) {
    if (d.layer.texture) SDL_DestroyTexture(d.layer.texture);
    d.layer = {};
}

// Copies the view's rows (within `only` when given) between the window and the layer's own pixels.
void CopyLayerRows(GraphicsData& d, SDL_Surface* target, bool intoLayer,
                   const std::optional<SDL_Rect>& only) {
    media::GraphicsData::StillLayer& layer = d.layer;
    SDL_Rect part{0, 0, layer.w, layer.h};
    if (only && !SDL_IntersectRect(&*only, &part, &part)) return;
    const SDL_Rect bounds{0, 0, target->w, target->h};
    SDL_Rect placed{d.view.x + part.x, d.view.y + part.y, part.w, part.h};
    if (!SDL_IntersectRect(&placed, &bounds, &placed)) return;
    const int x = placed.x - d.view.x, y = placed.y - d.view.y;
    for (int row = 0; row < placed.h; ++row) {
        Uint32* kept = layer.pixels.data() + static_cast<std::ptrdiff_t>(y + row) * layer.w + x;
        // Short rows far apart (the boxes of balls): the next rows are asked for ahead.
        if (row + 4 < placed.h) __builtin_prefetch(kept + 4 * layer.w);
        auto* shown = reinterpret_cast<Uint32*>(static_cast<Uint8*>(target->pixels) +
                                                static_cast<std::ptrdiff_t>(placed.y + row) * target->pitch +
                                                static_cast<std::ptrdiff_t>(placed.x) * 4);
        if (intoLayer)
            media::CopyRow(shown, kept, placed.w);
        else
            media::CopyRow(kept, shown, placed.w);
    }
}

void DestroyTextures(GraphicsData& d, std::vector<SDL_Texture*>& textures) {
    if (textures.empty()) return;
    // A new texture may come at a destroyed one's address: a picture of steps naming it goes too.
    for (const DrawCommand& c : d.layer.steps)
        if (c.texture && std::find(textures.begin(), textures.end(), c.texture) != textures.end()) {
            DropLayer(d);
            break;
        }
    for (SDL_Texture* t : textures) SDL_DestroyTexture(t);
    textures.clear();
    ++d.textureChanges;
}

void DestroyRetired(GraphicsData& d) { DestroyTextures(d, d.retired); }

bool SameStep(const DrawCommand& a, const DrawCommand& b);
bool Reach(const DrawCommand& c, SDL_Rect& out);

// The clip in force where step `at` is drawn, or none.
const SDL_Rect* ClipAt(const GraphicsData& d, std::size_t at) {
    const DrawCommand* clip = nullptr;
    for (std::size_t i = 0; i < at; ++i)
        if (d.commands[i].op == DrawCommand::Op::Clip) clip = &d.commands[i];
    return clip && clip->clipOn ? &clip->rect : nullptr;
}

// A picture of the steps pays when drawing them costs well over the one copy that shows it:
// blending costs about ten copies a pixel.
bool WorthALayer(const GraphicsData& d, std::size_t from, std::size_t count) {
    const SDL_Rect viewRect{0, 0, d.view.w, d.view.h};
    long long cost = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        const DrawCommand& c = d.commands[i];
        SDL_Rect box;
        if (c.hidden || !Reach(c, box) || !SDL_IntersectRect(&box, &viewRect, &box)) continue;
        const bool opaque =
            (c.op == DrawCommand::Op::Copy || c.op == DrawCommand::Op::Fill) &&
            (c.blend == SDL_BLENDMODE_NONE || (c.op == DrawCommand::Op::Fill && c.color.a == 255));
        cost += 1LL * box.w * box.h * (opaque ? 1 : 10);
    }
    return cost > 2LL * d.view.w * d.view.h;
}

void RunSteps(GraphicsData& d, std::size_t from, std::size_t to, const SDL_Rect* startClip);

// What the layer's picture is made of, to tell later frames whether it still shows them.
void NoteLayerSteps(GraphicsData& d, std::size_t from, std::size_t count, const SDL_Rect* startClip,
                    const std::optional<SDL_Color>& under) {
    media::GraphicsData::StillLayer& layer = d.layer;
    layer.madeAt = d.frame;
    layer.steps.assign(d.commands.begin() + static_cast<std::ptrdiff_t>(from),
                       d.commands.begin() + static_cast<std::ptrdiff_t>(from + count));
    layer.startClipOn = startClip != nullptr;
    layer.startClip = startClip ? *startClip : SDL_Rect{0, 0, 0, 0};
    layer.under = under;
}

// Draws steps [from, from + count) into the layer's picture; `under` is the colour they are drawn
// over when they do not cover the view themselves.
bool BuildLayer(GraphicsData& d, std::size_t from, std::size_t count, const SDL_Rect* startClip,
                const std::optional<SDL_Color>& under) {
    media::GraphicsData::StillLayer& layer = d.layer;
    if (SDL_Surface* target = WindowTarget(d)) {
        // Drawn where they show, on the window (over the letterbox's colour when `under`: the frame
        // began with it), and kept as a copy of the view's rows: showing the copy is a plain copy of
        // rows that leaves them in the cache for the blends drawn over them next. (The rows' memory
        // is kept from the last picture: a fresh block would be faulted in page by page.)
        std::vector<Uint32> rows = std::move(layer.pixels);
        DropLayer(d);
        layer.pixels = std::move(rows);
        layer.w = d.view.w;
        layer.h = d.view.h;
        NoteLayerSteps(d, from, count, startClip, under);
        RunSteps(d, from, from + count, startClip);
        SDL_RenderFlush(d.renderer);
        layer.pixels.resize(static_cast<std::size_t>(layer.w) * static_cast<std::size_t>(layer.h));
        CopyLayerRows(d, target, true, std::nullopt);
        layer.drawn = true;
        return true;
    }
    if (!layer.texture || layer.w != d.view.w || layer.h != d.view.h) {
        DropLayer(d);
        layer.texture =
            SDL_CreateTexture(d.renderer, d.layerFormat, SDL_TEXTUREACCESS_TARGET, d.view.w, d.view.h);
        if (!layer.texture) {
            d.stillLayers = false;  // the renderer cannot draw into a texture: frames draw every step
            return false;
        }
        SDL_SetTextureBlendMode(layer.texture, SDL_BLENDMODE_NONE);
        layer.w = d.view.w;
        layer.h = d.view.h;
    }
    NoteLayerSteps(d, from, count, startClip, under);
    if (SDL_SetRenderTarget(d.renderer, layer.texture) != 0) {
        DropLayer(d);
        d.stillLayers = false;
        return false;
    }
    const SDL_Rect whole{0, 0, d.view.w, d.view.h};
    SDL_RenderSetViewport(d.renderer, &whole);
    if (under) {
        SDL_SetRenderDrawColor(d.renderer, under->r, under->g, under->b, 255);
        SDL_RenderClear(d.renderer);
    }
    const std::optional<SDL_Rect> only = d.redrawOnly;
    d.redrawOnly.reset();
    RunSteps(d, from, from + count, startClip);
    d.redrawOnly = only;
    SDL_SetRenderTarget(d.renderer, nullptr);
    SDL_RenderSetViewport(d.renderer, &d.view);
    return true;
}

// Hides what later steps of the run cover, then draws the rest of it.
void RunSteps(GraphicsData& d, std::size_t from, std::size_t to, const SDL_Rect* startClip) {
    SetClipWithin(d, startClip);
    Occlude(d, from, to, startClip);
    for (std::size_t i = from; i < to; ++i)
        if (!d.commands[i].hidden) Run(d, d.commands[i]);
}

// Walks the steps from `from` on, taking in each that `still(i)` names (i counts from `from`) while
// it paints apart from every step passed over before it: drawing the taken steps first and the
// passed ones after them then paints what the recorded order paints (a block's changing number
// over its own block, among blocks that hold still). Stops at a clip change, at a taken step
// that a passed one reaches (passed over too when `demote`), when `done()`, or when too many were
// passed; `kept` marks the steps up to the last one taken. Returns false when it stopped at a step
// it could not take.
template <class Still, class Done>
bool StillSteps(const GraphicsData& d, std::size_t from, std::vector<char>& kept, bool demote, Still still,
                Done done) {
    constexpr std::size_t kMostPassed = 512;
    std::vector<SDL_Rect> passed;
    SDL_Rect around{0, 0, 0, 0};  // the box around every passed step
    auto overlap = [](const SDL_Rect& a, const SDL_Rect& b) {
        return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    };
    kept.clear();
    std::size_t span = 0;
    for (std::size_t i = 0; from + i < d.commands.size(); ++i) {
        const DrawCommand& c = d.commands[from + i];
        SDL_Rect box;
        if (c.op == DrawCommand::Op::Clip || !Reach(c, box)) break;
        bool apart = true;
        if (!passed.empty() && overlap(around, box))
            for (const SDL_Rect& p : passed)
                if (overlap(p, box)) {
                    apart = false;
                    break;
                }
        if (still(i) && (apart || !demote)) {
            if (!apart) return false;
            kept.resize(i + 1, 0);
            kept[i] = 1;
            span = i + 1;
            if (done()) break;
        } else {
            if (passed.size() >= kMostPassed) break;
            if (box.w <= 0 || box.h <= 0) continue;
            if (passed.empty())
                around = box;
            else
                SDL_UnionRect(&around, &box, &around);
            passed.push_back(box);
        }
    }
    kept.resize(span);
    return true;
}

// Moves the steps `kept` marks (from `from` on) to the front of their span, the others after them
// in their order.
std::size_t KeptFirst(GraphicsData& d, std::size_t from, const std::vector<char>& kept) {
    std::vector<DrawCommand> passed;
    std::size_t to = from;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const DrawCommand& c = d.commands[from + i];
        if (kept[i])
            d.commands[to++] = c;
        else
            passed.push_back(c);
    }
    std::copy(passed.begin(), passed.end(), d.commands.begin() + static_cast<std::ptrdiff_t>(to));
    return to - from;
}

// Draws the steps from `from` on, those it shows from the layer's picture when the frame has them
// all (drawn first, the steps among them that changed after the picture), or from a new picture of
// the steps that held still for three frames when they cost enough; `under` as for BuildLayer.
// Returns the first step still to draw.
std::size_t DrawStillLayer(GraphicsData& d, std::size_t from, const std::optional<SDL_Color>& under) {
    const SDL_Rect* startClip = ClipAt(d, from);
    // For how many frames each step has been as it is, and the last frames it changed in: each
    // step is matched with the last frame's at its place counted from the start, or from the end
    // (steps come and go among the moving ones: a ball leaving the view, a number's second run).
    const std::size_t n = d.commands.size() - from, m = d.previous.size();
    std::vector<int> age(n, 0);
    media::GraphicsData::Changes never;
    never.fill(-(1LL << 40));
    std::vector<media::GraphicsData::Changes> changes(n, never);
    for (std::size_t i = 0; i < n; ++i) {
        const DrawCommand& c = d.commands[from + i];
        const std::size_t fromEnd = n - i;  // the place counted from the end, 1 for the last
        std::size_t was = m;
        if (i < m && SameStep(c, d.previous[i]))
            was = i;
        else if (fromEnd <= m && SameStep(c, d.previous[m - fromEnd]))
            was = m - fromEnd;
        if (was < m) {
            age[i] = 1 + std::min(d.previousAge[was], 1 << 20);
            changes[i] = d.changes[was];
            continue;
        }
        if (m == 0) continue;  // nothing to have changed from
        if (i < m) changes[i] = d.changes[i];
        std::rotate(changes[i].begin(), changes[i].end() - 1, changes[i].end());
        changes[i][0] = d.frame;
    }
    d.previousAge = age;
    d.changes = changes;
    d.previous.assign(d.commands.begin() + static_cast<std::ptrdiff_t>(from), d.commands.end());
    // A step that changed four times in the last second (a block's number) is kept out of
    // pictures until it has held still for a while: each change would cost a new picture.
    auto still = [&](std::size_t i) { return age[i] >= (d.frame - changes[i].back() < 64 ? 32 : 2); };
    media::GraphicsData::StillLayer& layer = d.layer;
    auto sameColour = [](const std::optional<SDL_Color>& a, const std::optional<SDL_Color>& b) {
        return a.has_value() == b.has_value() && (!a || (a->r == b->r && a->g == b->g && a->b == b->b));
    };
    bool shows = (layer.texture || !layer.pixels.empty()) && layer.w == d.view.w && layer.h == d.view.h &&
                 !layer.steps.empty() && layer.startClipOn == (startClip != nullptr) &&
                 (!startClip || (layer.startClip.x == startClip->x && layer.startClip.y == startClip->y &&
                                 layer.startClip.w == startClip->w && layer.startClip.h == startClip->h)) &&
                 sameColour(layer.under, under);
    std::vector<char> kept;
    if (shows) {
        std::size_t j = 0;
        const std::vector<DrawCommand>& shown = layer.steps;
        shows = StillSteps(
                    d, from, kept, false,
                    [&](std::size_t i) {
                        if (j >= shown.size() || !SameStep(d.commands[from + i], shown[j])) return false;
                        ++j;
                        return true;
                    },
                    [&] { return j == shown.size(); }) &&
                j == shown.size();
    }
    // A picture is made when none shows, and made again when more of the frame has come to hold
    // still since it was (the panels over a board that the balls left); built only when the whole
    // view is drawn: a part redrawn costs less than a whole picture.
    const bool remake = !shows || (d.frame - layer.madeAt >= 32 && d.frame % 16 == 0);
    std::vector<char> candidate;
    std::size_t stable = 0;
    if (remake && !d.redrawOnly) {
        StillSteps(d, from, candidate, true, still, [] { return false; });
        stable = static_cast<std::size_t>(std::count(candidate.begin(), candidate.end(), 1));
    }
    if (stable > 1 && (!shows || stable > layer.steps.size() + 2)) {
        KeptFirst(d, from, candidate);
        shows = WorthALayer(d, from, stable) && BuildLayer(d, from, stable, startClip, under);
    } else if (shows) {
        KeptFirst(d, from, kept);
    }
    if (!shows) return from;
    if (layer.drawn) {
        layer.drawn = false;  // built on the window this frame
    } else if (!layer.pixels.empty()) {
        SDL_Surface* target = WindowTarget(d);
        if (!target) {
            DropLayer(d);
            return from;
        }
        SDL_RenderFlush(d.renderer);  // the letterbox's clear
        // The window keeps the last frame, drawn over this picture: only where that frame's steps
        // after the picture painted is it laid again.
        if (!d.redrawOnly && !d.wiped && layer.dirtyKnown && layer.shownAt == d.submits - 1 &&
            layer.surface == target && layer.surfacePixels == target->pixels) {
            for (const SDL_Rect& r : layer.dirty) CopyLayerRows(d, target, false, r);
        } else {
            CopyLayerRows(d, target, false, d.redrawOnly);
        }
    } else {
        SetClipWithin(d, nullptr);
        const SDL_Rect whole{0, 0, d.view.w, d.view.h};
        SDL_RenderCopy(d.renderer, layer.texture, nullptr, &whole);
    }
    ++d.drawCalls;
    return from + layer.steps.size();
}

// Runs the recorded frame from its last opaque cover of the whole view.
void SubmitFrame(GraphicsData& d) {
    if (d.commands.empty() && !d.clearLetterbox) return;
    ResolveRasters(d);
    std::size_t from = d.commands.size();
    bool covered = false;
    while (from > 0) {
        --from;
        if (d.commands[from].op != DrawCommand::Op::Clip && Covers(d, d.commands[from])) {
            covered = true;
            break;
        }
    }
    if (!covered) from = 0;
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(d.renderer, &ow, &oh);
    bool viewFillsOutput = d.view.x == 0 && d.view.y == 0 && d.view.w >= ow && d.view.h >= oh;
    const bool cleared = d.clearLetterbox && !(covered && viewFillsOutput);
    SDL_Color letterbox = media::ToSdl(d.letterbox);
    if (cleared) {
        SDL_RenderSetViewport(d.renderer, nullptr);
        SDL_RenderSetClipRect(d.renderer, nullptr);
        SDL_SetRenderDrawColor(d.renderer, letterbox.r, letterbox.g, letterbox.b, 255);
        SDL_RenderClear(d.renderer);
    }
    d.clearLetterbox = false;
    SDL_RenderSetViewport(d.renderer, &d.view);
    // Steps that do not cover the view are drawn over the letterbox's colour, or over what the
    // target kept from the last frame; a picture can stand for them only in the first case.
    if (d.stillLayers && (covered || cleared)) {
        letterbox.a = 255;
        d.wiped = cleared;
        const std::size_t start = from;
        from = DrawStillLayer(d, from, covered ? std::nullopt : std::optional<SDL_Color>(letterbox));
        media::GraphicsData::StillLayer& layer = d.layer;
        layer.dirtyKnown = false;
        if (from > start && !layer.pixels.empty() && !d.redrawOnly) {
            // Where the steps drawn over the picture may paint, for the next frame.
            layer.dirty.clear();
            const SDL_Rect viewRect{0, 0, d.view.w, d.view.h};
            for (std::size_t i = from; i < d.commands.size(); ++i) {
                SDL_Rect box;
                if (Reach(d.commands[i], box) && SDL_IntersectRect(&box, &viewRect, &box))
                    layer.dirty.push_back(box);
            }
            SDL_Surface* target = WindowTarget(d);
            layer.dirtyKnown = target && layer.dirty.size() <= 1024;
            layer.surface = target;
            layer.surfacePixels = target ? target->pixels : nullptr;
            layer.shownAt = d.submits;
        }
    }
    ++d.submits;
    RunSteps(d, from, d.commands.size(), ClipAt(d, from));
    d.commands.clear();
    DestroyRetired(d);
}

bool SameStep(const DrawCommand& a, const DrawCommand& b) {
    auto sameRect = [](const SDL_Rect& x, const SDL_Rect& y) {
        return x.x == y.x && x.y == y.y && x.w == y.w && x.h == y.h;
    };
    auto sameFRect = [](const SDL_FRect& x, const SDL_FRect& y) {
        return x.x == y.x && x.y == y.y && x.w == y.w && x.h == y.h;
    };
    if (a.op != b.op || a.blend != b.blend || a.texture != b.texture || a.hidden != b.hidden ||
        a.clipOn != b.clipOn || a.flip != b.flip || a.angle != b.angle || a.pending != b.pending ||
        a.clipFull != b.clipFull)
        return false;
    if (a.color.r != b.color.r || a.color.g != b.color.g || a.color.b != b.color.b || a.color.a != b.color.a)
        return false;
    if (!sameRect(a.rect, b.rect) || !sameRect(a.src, b.src) || !sameFRect(a.frect, b.frect)) return false;
    if (a.op == DrawCommand::Op::Geometry) return std::memcmp(a.vertices, b.vertices, sizeof a.vertices) == 0;
    return true;
}

// A scaled copy or a fill placed a fraction of a pixel away from the last one paints the same
// pixels where the renderer cuts its rectangle to whole pixels (a breathing button between two
// pixel steps).
bool SamePixels(const GraphicsData& d, const DrawCommand& a, const DrawCommand& b) {
    if (!d.cutsToWholePixels || a.op != b.op ||
        (a.op != DrawCommand::Op::CopyF && a.op != DrawCommand::Op::Fill))
        return false;
    DrawCommand ca = a, cb = b;
    auto cut = [&d](SDL_FRect& r) {
        r = {static_cast<float>(static_cast<int>(static_cast<float>(d.view.x) + r.x)),
             static_cast<float>(static_cast<int>(static_cast<float>(d.view.y) + r.y)),
             static_cast<float>(static_cast<int>(r.w)), static_cast<float>(static_cast<int>(r.h))};
    };
    cut(ca.frect);
    cut(cb.frect);
    return SameStep(ca, cb);
}

// The pixels a step may touch, with a margin for the renderer's rounding; false for a clip change.
bool Reach(const DrawCommand& c, SDL_Rect& out) {
    auto box = [&out](float x0, float y0, float x1, float y1) {
        out = {static_cast<int>(std::floor(x0)) - 2, static_cast<int>(std::floor(y0)) - 2,
               static_cast<int>(std::ceil(x1 - x0)) + 4, static_cast<int>(std::ceil(y1 - y0)) + 4};
        return true;
    };
    switch (c.op) {
        case DrawCommand::Op::Clip: return false;
        case DrawCommand::Op::Copy: out = c.rect; return true;
        case DrawCommand::Op::Fill:
        case DrawCommand::Op::CopyF:
            return box(c.frect.x, c.frect.y, c.frect.x + c.frect.w, c.frect.y + c.frect.h);
        case DrawCommand::Op::CopyEx: {
            // Turned about its centre: within the circle through its corners.
            const float cx = c.frect.x + c.frect.w / 2, cy = c.frect.y + c.frect.h / 2;
            const float r = std::sqrt(c.frect.w * c.frect.w + c.frect.h * c.frect.h) / 2;
            return box(cx - r, cy - r, cx + r, cy + r);
        }
        case DrawCommand::Op::Geometry: {
            float x0 = c.vertices[0].position.x, x1 = x0, y0 = c.vertices[0].position.y, y1 = y0;
            for (const SDL_Vertex& v : c.vertices) {
                x0 = std::min(x0, v.position.x);
                x1 = std::max(x1, v.position.x);
                y0 = std::min(y0, v.position.y);
                y1 = std::max(y1, v.position.y);
            }
            return box(x0, y0, x1, y1);
        }
    }
    return false;
}

// Where this frame differs from the last one drawn: nothing (the frame is the same), a part of the
// view, or the whole view (nullopt with `whole` set).
std::optional<SDL_Rect> Changed(const GraphicsData& d, bool& whole) {
    whole = true;
    if (d.redraw || d.drawnTextureChanges != d.textureChanges || !d.retired.empty() ||
        d.commands.size() != d.lastDrawn.size() || d.view.x != d.lastView.x || d.view.y != d.lastView.y ||
        d.view.w != d.lastView.w || d.view.h != d.lastView.h || d.letterbox.r != d.lastLetterbox.r ||
        d.letterbox.g != d.lastLetterbox.g || d.letterbox.b != d.lastLetterbox.b ||
        d.letterbox.a != d.lastLetterbox.a)
        return std::nullopt;
    std::optional<SDL_Rect> area;
    for (std::size_t i = 0; i < d.commands.size(); ++i) {
        if (SameStep(d.commands[i], d.lastDrawn[i]) || SamePixels(d, d.commands[i], d.lastDrawn[i])) continue;
        SDL_Rect now, before;
        if (!Reach(d.commands[i], now) || !Reach(d.lastDrawn[i], before)) return std::nullopt;
        SDL_UnionRect(&now, &before, &now);
        if (area)
            SDL_UnionRect(&*area, &now, &*area);
        else
            area = now;
    }
    whole = false;
    if (!area) return std::nullopt;
    const SDL_Rect viewRect{0, 0, d.view.w, d.view.h};
    if (!SDL_IntersectRect(&*area, &viewRect, &*area)) return std::nullopt;
    return area;
}

// Draws the frame, only where it changed when the target keeps its pixels between frames; false
// when it is the frame last drawn again (nothing is drawn).
bool SubmitFrameIfChanged(GraphicsData& d) {
    ResolveRasters(d);
    bool whole = true;
    const std::optional<SDL_Rect> area = Changed(d, whole);
    if (!whole && !area) {
        d.commands.clear();
        d.clearLetterbox = false;
        return false;
    }
    d.lastDrawn = d.commands;
    d.lastView = d.view;
    d.lastLetterbox = d.letterbox;
    if (d.redraw) d.layer.dirtyKnown = false;  // the window's pixels are not trusted
    d.redraw = false;
    // A part larger than half the view costs about what the whole does.
    if (!whole && d.keepsPixels && 2LL * area->w * area->h < 1LL * d.view.w * d.view.h) {
        d.redrawOnly = area;
        d.clearLetterbox = false;  // the letterbox did not change
    }
    SubmitFrame(d);
    d.redrawOnly.reset();
    d.drawnTextureChanges = d.textureChanges;
    return true;
}

void Record(GraphicsData& d, DrawCommand c) {
    c.clipFull = d.clipCoversView;
    d.commands.push_back(c);
}

std::size_t RasterBytes(int w, int h) {
    return static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
}

// The memory a raster of the art holds while it is made: the raster and a copy (the tint and the
// texture's format are applied to a copy), or the raster and the larger one drawn to scale first
// (an edge of a sliced panel may be drawn many times its size before it is stretched).
std::size_t RasterWorkBytes(Vec2 px, int w, int h) {
    int uw = 0, uh = 0;
    const std::size_t first = ToScaleFirst(px, w, h, uw, uh) ? RasterBytes(uw, uh) : 0;
    return RasterBytes(w, h) + std::max(first, RasterBytes(w, h));
}

// Takes a raster from the pool (waiting for it) and makes its texture, once.
void Collect(GraphicsData& d, media::PendingRaster& p) {
    if (p.collected) return;
    p.collected = true;
    d.pendingBytes -= p.workBytes;
    media::RasterPool::Result r = p.result.get();
    if (!r.surface) {
        Log::Error("Sprite '" + p.spriteName + "' cannot be drawn: " + r.error);
        return;
    }
    if (r.fromDisk) ++d.rastersFromDisk;
    if (!r.storeBytes.empty() && d.store && d.storeWrites++ < GraphicsData::kStoreWritesPerRun)
        // Written on a worker: a start with no stored rasters does not wait for the disk.
        d.pool.Run(
            [store = d.store, svg = std::move(p.svg), w = p.w, h = p.h, bytes = std::move(r.storeBytes)] {
                store->Save(svg, w, h, bytes);
                return media::RasterPool::Result{};
            });
    if (SDL_Texture* tex = MakeTexture(d, r.surface, r.opaque)) {
        d.sprites.Put(p.key, tex, p.w, p.h, r.opaque, r.core);
        DestroyTextures(d, d.idle);
        p.texture = tex;
        p.opaque = r.opaque;
        p.core = r.core;
    }
}

// Collects the rasters already finished, then waits for the oldest while those asked for and not
// collected pass the bound (one larger than the bound alone is never held back).
void CollectFinished(GraphicsData& d, std::size_t more) {
    for (media::PendingRaster& p : d.pending)
        if (!p.collected && p.result.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            Collect(d, p);
    for (media::PendingRaster& p : d.pending) {
        if (d.pendingBytes == 0 || d.pendingBytes + more <= GraphicsData::kPendingBytes) break;
        Collect(d, p);
    }
}

// Starts rasterising a sprite on the pool, once per key and frame; returns its index in pending.
int StartRaster(GraphicsData& d, const std::string& key, const Sprite& sprite, int w, int h, SDL_Color tint,
                bool flipX, bool flipY) {
    if (auto it = d.pendingByKey.find(key); it != d.pendingByKey.end()) return it->second;
    const std::size_t work = RasterWorkBytes(sprite.PixelSize(), w, h);
    CollectFinished(d, work);
    media::PendingRaster p;
    p.workBytes = work;
    p.key = key;
    p.spriteName = sprite.Name();
    if (d.store) p.svg = sprite.Svg();
    p.w = w;
    p.h = h;
    p.result =
        d.pool.Run([svg = sprite.Svg(), px = sprite.PixelSize(), w, h, tint, flipX, flipY, store = d.store,
                    keep = d.storeWrites < GraphicsData::kStoreWritesPerRun, format = d.artFormat] {
            media::RasterPool::Result r;
            // Read straight into the texture's byte order when it has one the store writes.
            if (store) r.surface = store->Load(svg, w, h, format);
            r.fromDisk = r.surface != nullptr;
            if (!r.surface) {
                r.surface = Rasterise(svg, px, w, h);
                if (!r.surface) {
                    r.error = IMG_GetError();
                    return r;
                }
                // Kept untinted: the same art at the same size serves every colour and mirroring.
                if (store && keep) r.storeBytes = media::RasterStore::Encode(svg, r.surface);
            }
            r.opaque = Bake(r.surface, tint, flipX, flipY);
            if (!r.opaque) r.core = OpaqueCore(r.surface);
            // Into the texture's format here rather than on the drawing thread.
            if (SDL_Surface* c = r.surface->format->format == format
                                     ? nullptr
                                     : SDL_ConvertSurfaceFormat(r.surface, format, 0)) {
                SDL_FreeSurface(r.surface);
                r.surface = c;
            }
            return r;
        });
    d.pendingBytes += work;
    d.pending.push_back(std::move(p));
    const int index = static_cast<int>(d.pending.size()) - 1;
    d.pendingByKey[key] = index;
    ++d.rastered[sprite.Id()];
    return index;
}

// Turns the finished rasters into textures and hands them to the steps that wait for them.
void ResolveRasters(GraphicsData& d) {
    if (d.pending.empty()) return;
    for (media::PendingRaster& p : d.pending) Collect(d, p);
    for (DrawCommand& c : d.commands) {
        if (c.pending < 0) continue;
        const media::PendingRaster& p = d.pending[static_cast<std::size_t>(c.pending)];
        c.pending = -1;
        c.texture = p.texture;
        c.hidden = !p.texture;
        if (c.op == DrawCommand::Op::Copy) {
            c.blend = p.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
            c.core = p.core;
        }
    }
    d.pending.clear();
    d.pendingByKey.clear();
}

}  // namespace

Graphics::Graphics(std::unique_ptr<media::GraphicsData> data) : d_(std::move(data)) {}
Graphics::~Graphics() {
    for (auto& p : d_->pending)
        if (!p.collected)
            if (SDL_Surface* s = p.result.get().surface) SDL_FreeSurface(s);
    d_->pending.clear();
    d_->commands.clear();
    for (SDL_Texture* t : d_->retired) SDL_DestroyTexture(t);
    d_->retired.clear();
    for (SDL_Texture* t : d_->idle) SDL_DestroyTexture(t);
    d_->idle.clear();
    DropLayer(*d_);
}

int Graphics::Width() const { return d_->view.w; }
int Graphics::Height() const { return d_->view.h; }
int Graphics::DrawCalls() const { return d_->drawCalls; }
void Graphics::KeepRastersIn(const std::string& folder) {
    d_->store = folder.empty() ? nullptr : std::make_shared<const media::RasterStore>(folder);
}

int Graphics::RastersFromDisk() const { return d_->rastersFromDisk; }

int Graphics::CachedTextures() const { return static_cast<int>(d_->sprites.Count() + d_->texts.Count()); }

void Graphics::ClearCaches() {
    DropLayer(*d_);
    d_->sprites.Clear();
    d_->texts.Clear();
    d_->layouts.clear();
    d_->wanted.clear();
    d_->rastered.clear();
}

void Graphics::SetOwnBlend(bool on) { d_->ownBlend = on; }
void Graphics::SetStillLayers(bool on) { d_->stillLayers = on && SDL_RenderTargetSupported(d_->renderer); }

void Graphics::BeginFrame(Color letterbox) {
    ResolveRasters(*d_);  // a frame recorded and never drawn still keeps its rasters
    d_->commands.clear();
    d_->drawCalls = 0;
    d_->letterbox = letterbox;
    d_->clearLetterbox = true;
    d_->clipCoversView = true;
    d_->clipped = false;
    ++d_->frame;
    d_->sprites.frame = d_->texts.frame = d_->frame;
    if (d_->wanted.size() > 4096) d_->wanted.clear();
}

void Graphics::Clear(Color color) {
    DrawCommand c;
    c.op = DrawCommand::Op::Fill;
    c.blend = SDL_BLENDMODE_NONE;
    c.color = media::ToSdl(color);
    c.frect = {0, 0, static_cast<float>(d_->view.w), static_cast<float>(d_->view.h)};
    Record(*d_, c);
}

void Graphics::FillRect(const Rect& r, Color color) {
    if (color.a <= 0) return;
    DrawCommand c;
    c.op = DrawCommand::Op::Fill;
    c.blend = SDL_BLENDMODE_BLEND;
    c.color = media::ToSdl(color);
    c.frect = {r.x, d_->view.h - r.yMax(), r.width, r.height};
    Record(*d_, c);
}

void Graphics::SetClip(const std::optional<Rect>& r) {
    DrawCommand c;
    c.op = DrawCommand::Op::Clip;
    if (!r) {
        d_->clipped = false;
        d_->clipCoversView = true;
        Record(*d_, c);
        return;
    }
    c.clipOn = true;
    c.rect = {static_cast<int>(std::floor(r->x)), static_cast<int>(std::floor(d_->view.h - r->yMax())),
              static_cast<int>(std::ceil(r->width)), static_cast<int>(std::ceil(r->height))};
    d_->clipped = true;
    d_->clipCoversView = c.rect.x <= 0 && c.rect.y <= 0 && c.rect.x + c.rect.w >= d_->view.w &&
                         c.rect.y + c.rect.h >= d_->view.h;
    Record(*d_, c);
}

// Draws a texture over a mapped quad: a plain copy when axis-aligned, a rotated copy when the
// map is a rotation with scale (and mirror), triangles when it shears.
static void DrawQuad(media::GraphicsData& d, SDL_Texture* tex, const Quad& q, Color color, bool flipX,
                     bool flipY, int pending = -1) {
    SDL_Color c = media::ToSdl(color);
    if (c.a == 0) return;
    float minX = std::min({q.p[0].x, q.p[1].x, q.p[2].x, q.p[3].x});
    float maxX = std::max({q.p[0].x, q.p[1].x, q.p[2].x, q.p[3].x});
    float minY = std::min({q.p[0].y, q.p[1].y, q.p[2].y, q.p[3].y});
    float maxY = std::max({q.p[0].y, q.p[1].y, q.p[2].y, q.p[3].y});
    if (maxX < 0 || maxY < 0 || minX > d.view.w || minY > d.view.h) return;
    if (maxX - minX < 0.25f || maxY - minY < 0.25f) return;
    DrawCommand cmd;
    cmd.texture = tex;
    cmd.pending = pending;
    cmd.color = c;
    cmd.blend = SDL_BLENDMODE_BLEND;

    SDL_FPoint u{q.p[1].x - q.p[0].x, q.p[1].y - q.p[0].y};  // along the texture's x
    SDL_FPoint v{q.p[3].x - q.p[0].x, q.p[3].y - q.p[0].y};  // along the texture's y (down)
    float lu = std::sqrt(u.x * u.x + u.y * u.y), lv = std::sqrt(v.x * v.x + v.y * v.y);
    float dot = (u.x * v.x + u.y * v.y) / std::max(1e-6f, lu * lv);
    if (std::fabs(dot) < 1e-3f) {
        float cross = u.x * v.y - u.y * v.x;
        if (cross < 0) flipY = !flipY;  // mirrored: draw upright and flip the rows
        float angle = std::atan2(u.y, u.x) * math::kRad2Deg;
        SDL_FPoint centre{(q.p[0].x + q.p[2].x) / 2, (q.p[0].y + q.p[2].y) / 2};
        cmd.frect = {centre.x - lu / 2, centre.y - lv / 2, lu, lv};
        int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
        if (flip == 0 && std::fabs(angle) < 0.01f) {
            cmd.op = DrawCommand::Op::CopyF;
        } else {
            cmd.op = DrawCommand::Op::CopyEx;
            cmd.angle = angle;
            cmd.flip = flip;
        }
        Record(d, cmd);
        return;
    }
    float u0 = flipX ? 1.f : 0.f, u1 = 1.f - u0, v0 = flipY ? 1.f : 0.f, v1 = 1.f - v0;
    cmd.op = DrawCommand::Op::Geometry;
    cmd.vertices[0] = {q.p[0], c, {u0, v0}};
    cmd.vertices[1] = {q.p[1], c, {u1, v0}};
    cmd.vertices[2] = {q.p[2], c, {u1, v1}};
    cmd.vertices[3] = {q.p[3], c, {u0, v1}};
    Record(d, cmd);
}

// The whole-pixel box of an upright, unmirrored quad, when it is one.
static bool UprightBox(const Quad& q, SDL_Rect& box) {
    const float eps = 1e-3f;
    if (std::fabs(q.p[0].y - q.p[1].y) > eps || std::fabs(q.p[0].x - q.p[3].x) > eps) return false;
    if (!(q.p[1].x > q.p[0].x) || !(q.p[3].y > q.p[0].y)) return false;
    // Placed as the renderer places a float rectangle: corner and size cut to whole pixels.
    box = {static_cast<int>(q.p[0].x), static_cast<int>(q.p[0].y), static_cast<int>(q.p[1].x - q.p[0].x),
           static_cast<int>(q.p[3].y - q.p[0].y)};
    return box.w > 0 && box.h > 0 && box.w <= 4096 && box.h <= 4096;
}

void Graphics::DrawSprite(const Sprite& sprite, const Affine& m, Color color, bool flipX, bool flipY) {
    if (color.a <= 0) return;
    Rect local = sprite.LocalBounds();
    if (flipX) {
        local.x = -(local.x + local.width);
    }
    if (flipY) {
        local.y = -(local.y + local.height);
    }
    Quad q = MapRect(local, m, static_cast<float>(d_->view.h));
    SDL_Color sc = media::ToSdl(color);
    if (sc.a == 0) return;

    // Still art drawn upright: rasterised at the very pixels it covers, tinted and mirrored in
    // the raster, so that drawing it is a plain copy (without blending when it is opaque).
    SDL_Rect box;
    if (UprightBox(q, box)) {
        std::string key;
        key.reserve(24);
        AppendKey(key, sprite.Id());
        AppendKey(key, box.w);
        AppendKey(key, box.h);
        AppendKey(key, sc);
        key += static_cast<char>((flipX ? 1 : 0) | (flipY ? 2 : 0));
        const media::TextureCache::Entry* e = d_->sprites.Find(key);
        if (!e) {
            // Art that changes size or colour every frame (a pop, a fade) would make a raster per
            // frame: it is drawn from the shared raster below until it holds still.
            auto seen = d_->wanted.find(key);
            bool still = (seen != d_->wanted.end() && seen->second >= d_->frame - 1) ||
                         !d_->rastered.count(sprite.Id());
            if (still) {
                RecordCopy(*d_, nullptr, false, box,
                           StartRaster(*d_, key, sprite, box.w, box.h, sc, flipX, flipY));
                return;
            }
            d_->wanted[key] = d_->frame;
        }
        if (e) {
            RecordCopy(*d_, e->texture, e->opaque, box, -1, e->core);
            return;
        }
    }

    // On-screen pixels per source pixel, the larger of the two axes.
    float sx = std::hypot(q.p[1].x - q.p[0].x, q.p[1].y - q.p[0].y) / sprite.PixelSize().x;
    float sy = std::hypot(q.p[3].x - q.p[0].x, q.p[3].y - q.p[0].y) / sprite.PixelSize().y;
    float side = std::max(sprite.PixelSize().x, sprite.PixelSize().y);
    float scale = QuantiseScale(std::max(sx, sy), side);
    if (scale * side < 1) return;
    scale = std::min(scale, 4096.0f / side);
    int w = std::max(1, static_cast<int>(std::lround(sprite.PixelSize().x * scale)));
    int h = std::max(1, static_cast<int>(std::lround(sprite.PixelSize().y * scale)));
    std::string key = std::to_string(sprite.Id()) + '@' + std::to_string(w) + 'x' + std::to_string(h);
    const media::TextureCache::Entry* e = d_->sprites.Find(key);
    if (!e && std::fabs(sx - sy) > 1e-3f * std::max(sx, sy)) {
        // Art stretched out of its proportions (a slice of a panel) while it changes size is
        // rasterised at each axis's own scale: at the larger for both, a long edge piece makes a
        // raster many times the pixels it covers. Once it holds still it gets the raster above.
        auto seen = d_->wanted.find(key);
        const bool still =
            (seen != d_->wanted.end() && seen->second >= d_->frame - 1) || !d_->rastered.count(sprite.Id());
        d_->wanted[key] = d_->frame;
        if (!still) {
            w = std::max(1, static_cast<int>(std::lround(sprite.PixelSize().x *
                                                         std::min(QuantiseScale(sx, side), 4096.0f / side))));
            h = std::max(1, static_cast<int>(std::lround(sprite.PixelSize().y *
                                                         std::min(QuantiseScale(sy, side), 4096.0f / side))));
            key = std::to_string(sprite.Id()) + '~' + std::to_string(w) + 'x' + std::to_string(h);
            e = d_->sprites.Find(key);
        }
    }
    // flip was applied to the quad's placement; the texture flip mirrors the art in place
    if (!e) {
        const int pending = StartRaster(*d_, key, sprite, w, h, SDL_Color{255, 255, 255, 255}, false, false);
        DrawQuad(*d_, nullptr, q, color, flipX, flipY, pending);
        return;
    }
    DrawQuad(*d_, e->texture, q, color, flipX, flipY);
}

void Graphics::DrawSprite(const Sprite& sprite, const Rect& r, Color color) {
    Rect local = sprite.LocalBounds();
    Affine m{r.width / local.width, 0, 0, r.height / local.height, 0, 0};
    m.tx = r.x - local.x * m.a;
    m.ty = r.y - local.y * m.d;
    DrawSprite(sprite, m, color);
}

void Graphics::DrawText(const TextSettings& settings, std::string_view text, const Affine& m, Color tint) {
    if (text.empty()) return;
    float det = std::fabs(m.a * m.d - m.b * m.c);
    float pixelScale = std::sqrt(det);
    if (pixelScale <= 1e-4f) return;
    const TextLayout& layout = CachedLayout(*d_, settings, text, pixelScale);
    float left = -layout.box.x / 2, top = layout.box.y / 2;
    for (const TextRun& run : layout.runs) {
        if (run.text.empty()) continue;
        Color color{run.color.r * tint.r, run.color.g * tint.g, run.color.b * tint.b, run.color.a * tint.a};
        SDL_Color sc = media::ToSdl(color);
        if (sc.a == 0) continue;
        int px = std::max(1, static_cast<int>(std::lround(run.size * pixelScale)));
        // Glyphs are rendered in their final colour: drawing them is the blitter's plain blend.
        std::string base = settings.font + '|';
        AppendKey(base, sc);
        base += run.text;
        std::string key = std::to_string(px) + '|' + base;
        const media::TextureCache::Entry* e = d_->texts.Find(key);
        float k = 1;  // on-screen size over the texture's own when drawn from another size
        if (!e) {
            // A text that changes size every frame (a popup scaling in) is drawn scaled from the
            // size last rendered until it holds still, instead of a texture per frame.
            auto seen = d_->wanted.find(key);
            const bool still = seen != d_->wanted.end() && seen->second >= d_->frame - 1;
            d_->wanted[key] = d_->frame;
            if (auto last = d_->textSizes.find(base); !still && last != d_->textSizes.end()) {
                e = d_->texts.Find(std::to_string(last->second) + '|' + base);
                if (e) k = static_cast<float>(px) / static_cast<float>(last->second);
            }
        }
        if (!e) {
            TTF_Font* font = media::OpenFont(settings.font, px);
            if (!font) return;
            SDL_Surface* s = TTF_RenderUTF8_Blended(font, run.text.c_str(), sc);
            if (!s) continue;
            int tw = s->w, th = s->h;
            SDL_Texture* tex = MakeTexture(*d_, s, false);
            if (!tex) continue;
            e = d_->texts.Put(key, tex, tw, th);
            DestroyTextures(*d_, d_->idle);
            if (d_->textSizes.size() > 4096) d_->textSizes.clear();
            d_->textSizes[base] = px;
        }
        const float tw = static_cast<float>(e->w) * k, th = static_cast<float>(e->h) * k;
        Rect local{left + run.x, top - run.y - th / pixelScale, tw / pixelScale, th / pixelScale};
        Quad q = MapRect(local, m, static_cast<float>(d_->view.h));
        SDL_Rect box;
        if (k == 1 && UprightBox(q, box) && std::abs(box.w - e->w) <= 1 && std::abs(box.h - e->h) <= 1) {
            RecordCopy(*d_, e->texture, false, {box.x, box.y, e->w, e->h});
            continue;
        }
        DrawQuad(*d_, e->texture, q, Color::White(), false, false);
    }
}

void Graphics::Submit() { SubmitFrame(*d_); }
bool Graphics::SubmitIfChanged() {
    if (!d_->skipUnchanged) {
        SubmitFrame(*d_);
        return true;
    }
    return SubmitFrameIfChanged(*d_);
}

void Graphics::Flush() {
    SubmitFrame(*d_);
    d_->redraw = true;
    SDL_RenderFlush(d_->renderer);
}

Image Graphics::ReadBack() const {
    SubmitFrame(*d_);
    d_->redraw = true;
    return ReadShown();
}

Image Graphics::ReadShown() const {
    Image img(d_->view.w, d_->view.h);
    if (img.Empty()) return img;
    if (SDL_RenderReadPixels(d_->renderer, nullptr, SDL_PIXELFORMAT_RGBA32, img.Pixels().data(),
                             d_->view.w * 4) != 0) {
        Log::Error(std::string("Reading the frame failed: ") + SDL_GetError());
        return {};
    }
    return img;
}

}  // namespace engine
