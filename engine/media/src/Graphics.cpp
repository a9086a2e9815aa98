#include "engine/media/Graphics.h"

#include <cmath>
#include <cstring>

#include "MediaInternal.h"
#include "engine/Log.h"
#include "engine/media/Text.h"

namespace engine {
namespace media {

SDL_Texture* TextureCache::Find(const std::string& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    entries_.splice(entries_.begin(), entries_, it->second);
    return it->second->texture;
}

bool TextureCache::Size(const std::string& key, int& w, int& h) const {
    auto it = index_.find(key);
    if (it == index_.end()) return false;
    w = it->second->w;
    h = it->second->h;
    return true;
}

void TextureCache::Put(const std::string& key, SDL_Texture* texture, int w, int h) {
    if (auto it = index_.find(key); it != index_.end()) {
        SDL_DestroyTexture(it->second->texture);
        entries_.erase(it->second);
        index_.erase(it);
    }
    entries_.push_front({key, texture, w, h});
    index_[key] = entries_.begin();
    while (entries_.size() > capacity_) {
        SDL_DestroyTexture(entries_.back().texture);
        index_.erase(entries_.back().key);
        entries_.pop_back();
    }
}

void TextureCache::Clear() {
    for (auto& e : entries_) SDL_DestroyTexture(e.texture);
    entries_.clear();
    index_.clear();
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

Graphics::Graphics(std::unique_ptr<media::GraphicsData> data) : d_(std::move(data)) {}
Graphics::~Graphics() = default;

int Graphics::Width() const { return d_->view.w; }
int Graphics::Height() const { return d_->view.h; }
int Graphics::DrawCalls() const { return d_->drawCalls; }
int Graphics::CachedTextures() const { return static_cast<int>(d_->sprites.Count() + d_->texts.Count()); }

void Graphics::ClearCaches() {
    d_->sprites.Clear();
    d_->texts.Clear();
    d_->layouts.clear();
}

void Graphics::Clear(Color color) {
    SDL_Color c = media::ToSdl(color);
    SDL_SetRenderDrawBlendMode(d_->renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(d_->renderer, c.r, c.g, c.b, c.a);
    SDL_Rect all{0, 0, d_->view.w, d_->view.h};
    SDL_RenderFillRect(d_->renderer, &all);
    ++d_->drawCalls;
}

void Graphics::FillRect(const Rect& r, Color color) {
    if (color.a <= 0) return;
    SDL_Color c = media::ToSdl(color);
    SDL_SetRenderDrawBlendMode(d_->renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(d_->renderer, c.r, c.g, c.b, c.a);
    SDL_FRect fr{r.x, d_->view.h - r.yMax(), r.width, r.height};
    SDL_RenderFillRectF(d_->renderer, &fr);
    ++d_->drawCalls;
}

void Graphics::SetClip(const std::optional<Rect>& r) {
    if (!r) {
        SDL_RenderSetClipRect(d_->renderer, nullptr);
        d_->clipped = false;
        return;
    }
    SDL_Rect c{static_cast<int>(std::floor(r->x)), static_cast<int>(std::floor(d_->view.h - r->yMax())),
               static_cast<int>(std::ceil(r->width)), static_cast<int>(std::ceil(r->height))};
    SDL_RenderSetClipRect(d_->renderer, &c);
    d_->clipped = true;
}

// Draws a texture over a mapped quad: a plain copy when axis-aligned, a rotated copy when the
// map is a rotation with scale (and mirror), triangles when it shears.
static void DrawQuad(media::GraphicsData& d, SDL_Texture* tex, const Quad& q, Color color, bool flipX, bool flipY) {
    SDL_Color c = media::ToSdl(color);
    if (c.a == 0) return;
    float minX = std::min({q.p[0].x, q.p[1].x, q.p[2].x, q.p[3].x});
    float maxX = std::max({q.p[0].x, q.p[1].x, q.p[2].x, q.p[3].x});
    float minY = std::min({q.p[0].y, q.p[1].y, q.p[2].y, q.p[3].y});
    float maxY = std::max({q.p[0].y, q.p[1].y, q.p[2].y, q.p[3].y});
    if (maxX < 0 || maxY < 0 || minX > d.view.w || minY > d.view.h) return;
    if (maxX - minX < 0.25f || maxY - minY < 0.25f) return;
    SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(tex, c.a);
    ++d.drawCalls;

    SDL_FPoint u{q.p[1].x - q.p[0].x, q.p[1].y - q.p[0].y};  // along the texture's x
    SDL_FPoint v{q.p[3].x - q.p[0].x, q.p[3].y - q.p[0].y};  // along the texture's y (down)
    float lu = std::sqrt(u.x * u.x + u.y * u.y), lv = std::sqrt(v.x * v.x + v.y * v.y);
    float dot = (u.x * v.x + u.y * v.y) / std::max(1e-6f, lu * lv);
    if (std::fabs(dot) < 1e-3f) {
        float cross = u.x * v.y - u.y * v.x;
        if (cross < 0) flipY = !flipY;  // mirrored: draw upright and flip the rows
        float angle = std::atan2(u.y, u.x) * math::kRad2Deg;
        SDL_FPoint centre{(q.p[0].x + q.p[2].x) / 2, (q.p[0].y + q.p[2].y) / 2};
        SDL_FRect dst{centre.x - lu / 2, centre.y - lv / 2, lu, lv};
        int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
        if (flip == 0 && std::fabs(angle) < 0.01f) {
            SDL_RenderCopyF(d.renderer, tex, nullptr, &dst);
        } else {
            SDL_RenderCopyExF(d.renderer, tex, nullptr, &dst, angle, nullptr, static_cast<SDL_RendererFlip>(flip));
        }
        return;
    }
    float u0 = flipX ? 1.f : 0.f, u1 = 1.f - u0, v0 = flipY ? 1.f : 0.f, v1 = 1.f - v0;
    SDL_Vertex vx[4] = {{q.p[0], c, {u0, v0}}, {q.p[1], c, {u1, v0}}, {q.p[2], c, {u1, v1}}, {q.p[3], c, {u0, v1}}};
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(d.renderer, tex, vx, 4, idx, 6);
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
    SDL_Texture* tex = d_->sprites.Find(key);
    if (!tex) {
        SDL_RWops* rw = SDL_RWFromConstMem(sprite.Svg().data(), static_cast<int>(sprite.Svg().size()));
        SDL_Surface* s = rw ? IMG_LoadSizedSVG_RW(rw, w, h) : nullptr;
        if (rw) SDL_RWclose(rw);
        if (!s) {
            Log::Error("Sprite '" + sprite.Name() + "' cannot be drawn: " + IMG_GetError());
            return;
        }
        tex = SDL_CreateTextureFromSurface(d_->renderer, s);
        SDL_FreeSurface(s);
        if (!tex) return;
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
        d_->sprites.Put(key, tex, w, h);
    }
    // flip was applied to the quad's placement; the texture flip mirrors the art in place
    DrawQuad(*d_, tex, q, color, flipX, flipY);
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
        int px = std::max(1, static_cast<int>(std::lround(run.size * pixelScale)));
        std::string key = settings.font + '|' + std::to_string(px) + '|' + run.text;
        SDL_Texture* tex = d_->texts.Find(key);
        int tw = 0, th = 0;
        if (!tex) {
            TTF_Font* font = media::OpenFont(settings.font, px);
            if (!font) return;
            SDL_Surface* s = TTF_RenderUTF8_Blended(font, run.text.c_str(), SDL_Color{255, 255, 255, 255});
            if (!s) continue;
            tex = SDL_CreateTextureFromSurface(d_->renderer, s);
            tw = s->w;
            th = s->h;
            SDL_FreeSurface(s);
            if (!tex) continue;
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
            d_->texts.Put(key, tex, tw, th);
        } else {
            d_->texts.Size(key, tw, th);
        }
        Rect local{left + run.x, top - run.y - th / pixelScale, tw / pixelScale, th / pixelScale};
        Color c{run.color.r * tint.r, run.color.g * tint.g, run.color.b * tint.b, run.color.a * tint.a};
        DrawQuad(*d_, tex, MapRect(local, m, static_cast<float>(d_->view.h)), c, false, false);
    }
}

void Graphics::Flush() { SDL_RenderFlush(d_->renderer); }

Image Graphics::ReadBack() const {
    Image img(d_->view.w, d_->view.h);
    if (img.Empty()) return img;
    if (SDL_RenderReadPixels(d_->renderer, nullptr, SDL_PIXELFORMAT_RGBA32, img.Pixels().data(), d_->view.w * 4) != 0) {
        Log::Error(std::string("Reading the frame failed: ") + SDL_GetError());
        return {};
    }
    return img;
}

}  // namespace engine
