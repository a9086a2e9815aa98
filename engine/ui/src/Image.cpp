/*
 * Draws a UI image as a whole, partly filled or nine-piece sliced sprite, or as flat colour when
 * there is no sprite. DrawShape fits the rectangle and picks the way to draw; DrawSliced cuts the
 * sprite along its borders, which come from the image or from a table keyed by sprite name. Each
 * piece becomes a sprite of its own through a rewritten SVG view box and is then kept in a cache.
 * The table and caches are shared by all images and have no locks.
 */
#include "engine/ui/Image.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <tuple>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Resources.h"
#include "engine/media/Graphics.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

namespace {

// ---------------------------------------------------------------- slice borders by name

struct SliceTable {
    bool loaded = false;
    std::map<std::string, SpriteBorder, std::less<>> borders;
    void Load() {
        if (loaded) return;
        // Set before the file is read, so a missing or unreadable table is not tried again until
        // Clear.
        loaded = true;
        std::error_code ec;  // the table is optional: no file, no line in the log
        if (!std::filesystem::exists(Paths::ResourceDir() + "/Sprites/slices.txt", ec)) return;
        auto text = Resources::LoadText("Sprites/slices.txt");
        if (!text) return;
        std::istringstream in(*text);
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream ls(line);
            std::string name;
            SpriteBorder b;
            // The order is name, left, bottom, right, top, parted by blanks, so a name cannot
            // contain a space. A line with fewer than four numbers is ignored, and a repeated name
            // replaces the earlier entry.
            if (ls >> name >> b.left >> b.bottom >> b.right >> b.top) borders[name] = b;
        }
    }
};
SliceTable g_slices;

// ---------------------------------------------------------------- pieces of a sprite

// Part of a sprite as a sprite of its own: the same SVG with its view box narrowed to the part.
// Pixel rect is from the sprite's bottom-left corner, y up.
using PartKey = std::tuple<std::uint64_t, int, int, int, int>;
std::map<PartKey, SpritePtr> g_parts;  // drawing happens on the main thread
SpritePtr g_white;
// Compiled when a sprite is first sliced, not while the program starts (about a millisecond).
const std::regex& ViewBoxRe() {
    static const std::regex re(
        R"re(viewBox\s*=\s*["']\s*([-\d.eE+]+)[\s,]+([-\d.eE+]+)[\s,]+([-\d.eE+]+)[\s,]+([-\d.eE+]+)\s*["'])re");
    return re;
}
const std::regex& AttrRe() {
    static const std::regex re(R"re(\s(width|height|viewBox|preserveAspectRatio)\s*=\s*("[^"]*"|'[^']*'))re");
    return re;
}

SpritePtr SpritePart(const Sprite& sprite, Rect px) {
    // Rectangles are compared in whole eighths of a pixel: 2.5 becomes 20. This gives exact
    // integer keys in place of floats.
    PartKey key{sprite.Id(), int(px.x * 8), int(px.y * 8), int(px.width * 8), int(px.height * 8)};
    // A stored null counts as found, so a sprite that cannot be sliced is parsed and logged once
    // per part, not on every draw.
    if (auto it = g_parts.find(key); it != g_parts.end()) return it->second;

    const std::string& svg = sprite.Svg();
    SpritePtr part;
    std::size_t open = svg.find("<svg");
    std::size_t close = open == std::string::npos ? open : svg.find('>', open);
    if (close != std::string::npos) {
        std::string tag = svg.substr(open, close - open);
        Vec2 size = sprite.PixelSize();
        // Without a view box, one SVG unit is taken as one pixel.
        float vx = 0, vy = 0, vw = size.x, vh = size.y;
        std::smatch m;
        if (std::regex_search(tag, m, ViewBoxRe())) {
            vx = std::stof(m[1]);
            vy = std::stof(m[2]);
            vw = std::stof(m[3]);
            vh = std::stof(m[4]);
        }
        // The old attributes must go, since an XML tag may not carry the same attribute twice.
        tag = std::regex_replace(tag, AttrRe(), "");
        // SVG units per sprite pixel. A 30 pixel sprite with a view box 60 wide has sx = 2, so a
        // part at x 10 with width 10 becomes 20 and 20.
        float sx = size.x > 0 ? vw / size.x : 1, sy = size.y > 0 ? vh / size.y : 1;
        // In a sprite 30 high, a part at y 20 with height 10 touches the top edge: 30 - (20 + 10)
        // = 0.
        float top = size.y - (px.y + px.height);  // SVG counts down from the top
        std::ostringstream attrs;
        attrs << " width=\"" << px.width << "\" height=\"" << px.height << "\" viewBox=\"" << vx + px.x * sx
              << ' ' << vy + top * sy << ' ' << px.width * sx << ' ' << px.height * sy
              << "\" preserveAspectRatio=\"none\"";
        // Position 4 is just behind the four characters of "<svg".
        tag.insert(4, attrs.str());
        std::string out = svg.substr(0, open) + tag + svg.substr(close);
        SpriteInfo info;
        // With the pivot in the corner and a density of 1, the part's own box runs from (0, 0) to
        // its pixel size, which DrawSliced relies on when mapping it.
        info.pivot = {0, 0};
        info.pixelDensity = 1;
        part = Sprite::FromSvg(sprite.Name() + "#part", out, info);
    }
    if (!part) Log::Warning("Image: cannot slice sprite '" + sprite.Name() + "'");
    g_parts[key] = part;
    return part;
}

// Made on first use and then shared. Callers map it from the box {0, 0, 8, 8}, so its size, pivot
// and density must stay in step with them.
SpritePtr WhiteSprite() {
    if (!g_white)
        g_white = Sprite::FromSvg("__ui_white",
                                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"><rect "
                                  "width=\"8\" height=\"8\" fill=\"#fff\"/></svg>",
                                  SpriteInfo{{0, 0}, 1});
    return g_white;
}

// Maps the box `from` onto the box `to`.
Affine MapRect(const Rect& from, const Rect& to) {
    // From {0, 0, 8, 8} to {10, 20, 16, 4} this gives scales 2 and 0.5 and offset (10, 20). A
    // source side of zero keeps scale 1 instead of dividing by zero.
    float a = from.width != 0 ? to.width / from.width : 1;
    float d = from.height != 0 ? to.height / from.height : 1;
    return {a, 0, 0, d, to.x - from.x * a, to.y - from.y * d};
}

// False for turned, skewed and mirrored matrices, whose result cannot be drawn as a plain upright
// rectangle.
bool AxisAligned(const Affine& m) { return m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0; }

// All four corners are mapped because a rotation or flip can make any of them the outermost.
Rect ScreenBox(const Affine& m, const Rect& r) {
    Vec2 p[4] = {m.Apply({r.x, r.y}), m.Apply({r.xMax(), r.y}), m.Apply({r.x, r.yMax()}),
                 m.Apply({r.xMax(), r.yMax()})};
    Vec2 mn = p[0], mx = p[0];
    for (auto& q : p) {
        mn = {std::min(mn.x, q.x), std::min(mn.y, q.y)};
        mx = {std::max(mx.x, q.x), std::max(mx.y, q.y)};
    }
    return {mn.x, mn.y, mx.x - mn.x, mx.y - mn.y};
}

std::optional<Rect> Intersect(const std::optional<Rect>& a, const Rect& b) {
    // No clip means no limit, so the other box is the whole answer.
    if (!a) return b;
    float x0 = std::max(a->x, b.x), y0 = std::max(a->y, b.y);
    float x1 = std::min(a->xMax(), b.xMax()), y1 = std::min(a->yMax(), b.yMax());
    // Boxes that do not meet give an empty rectangle and not nullopt, which would mean unclipped.
    return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

}  // namespace

void SpriteSlices::Set(const std::string& name, SpriteBorder border) {
    // The file is read first; loading it later would overwrite the border set here.
    g_slices.Load();
    g_slices.borders[name] = border;
}

SpriteBorder SpriteSlices::Get(const std::string& name) {
    g_slices.Load();
    auto it = g_slices.borders.find(name);
    return it == g_slices.borders.end() ? SpriteBorder{} : it->second;
}

// Also forgets that the file was read, so the next Get or Set loads it again.
void SpriteSlices::Clear() {
    g_slices.borders.clear();
    g_slices.loaded = false;
}

// ---------------------------------------------------------------- Image

void Image::SetSprite(SpritePtr sprite) {
    if (sprite == sprite_) return;
    sprite_ = std::move(sprite);
    SetLayoutDirty();
}

bool Image::SetSprite(std::string_view name) {
    SpritePtr s = Sprites::Get(name);
    if (!s) Log::Warning("Image: no sprite '" + std::string(name) + "'");
    // An unknown name still replaces the sprite, with null: the old picture goes and flat colour
    // is drawn.
    SetSprite(s);
    return static_cast<bool>(s);
}

// A border set on the image wins over the table entry for its sprite.
SpriteBorder Image::border() const {
    if (hasBorder_ || !sprite_) return border_;
    return SpriteSlices::Get(sprite_->Name());
}

Vec2 Image::SpriteSize() const {
    if (!sprite_) return {};
    // At 100 pixels per unit, one pixel is one canvas unit. At density 200, 64 pixels become 32
    // units, and a sliceScale of 2 halves that to 16.
    float k = 100.0f / (sprite_->PixelDensity() > 0 ? sprite_->PixelDensity() : 100.0f);
    float mul = sliceScale > 0 ? sliceScale : 1;
    return sprite_->PixelSize() * (k / mul);
}

void Image::SizeToSprite() {
    auto* rt = rectTransform();
    if (!rt || !sprite_) return;
    rt->SetAnchorHigh(rt->anchorLow());
    rt->SetExtraSize(SpriteSize());
}

Rect Image::DrawRect() const {
    Rect r = rectTransform() ? rectTransform()->rect() : Rect{};
    // Sliced images are meant to stretch in the middle, so keepAspect does not apply to them.
    if (!keepAspect || !sprite_ || type_ == Type::Sliced) return r;
    Vec2 s = SpriteSize();
    if (s.x <= 0 || s.y <= 0 || r.width <= 0 || r.height <= 0) return r;
    Vec2 pivot = rectTransform()->pivot();
    // A square sprite in a 200 by 100 rectangle has ratio 1 against 2, so the width shrinks to
    // 100. The spare 100 is shared out by the pivot: at 0.5, x moves by 50.
    float spriteRatio = s.x / s.y, rectRatio = r.width / r.height;
    if (spriteRatio > rectRatio) {
        float h = r.width / spriteRatio;
        r.y += (r.height - h) * pivot.y;
        r.height = h;
    } else {
        float w = r.height * spriteRatio;
        r.x += (r.width - w) * pivot.x;
        r.width = w;
    }
    return r;
}

void Image::DrawShape(const DrawContext& ctx, Color color, Vec2 offset) {
    Graphics& g = *ctx.graphics;
    Affine m = LocalToScreen(ctx, offset);
    Rect r = DrawRect();
    if (r.width <= 0 || r.height <= 0) return;

    if (type_ == Type::Filled) {
        float f = fillAmount_;
        if (f <= 0) return;
        Rect part = r;
        if (fillStyle == FillStyle::Horizontal) {
            part.width = r.width * f;
            // A fillStart of 1 fills from the far end: a quarter of a 200 wide rectangle is 50
            // wide and begins at 150.
            if (fillStart == 1) part.x = r.xMax() - part.width;
        } else {
            part.height = r.height * f;
            if (fillStart == 1) part.y = r.yMax() - part.height;
        }
        if (!sprite_) {
            if (AxisAligned(m))
                g.FillRect(ScreenBox(m, part), color);
            else
                g.DrawSprite(*WhiteSprite(), m * MapRect({0, 0, 8, 8}, part), color);
            return;
        }
        // The sprite keeps its place; the clip shows the filled part.
        g.SetClip(Intersect(ctx.clip, ScreenBox(m, part)));
        g.DrawSprite(*sprite_, m * MapRect(sprite_->LocalBounds(), r), color);
        // The clip is graphics state that outlasts this call, so the context's own clip is put
        // back for whatever is drawn next.
        g.SetClip(ctx.clip);
        return;
    }
    if (!sprite_) {
        if (AxisAligned(m))
            g.FillRect(ScreenBox(m, r), color);
        else
            g.DrawSprite(*WhiteSprite(), m * MapRect({0, 0, 8, 8}, r), color);
        return;
    }
    // With zero borders there is nothing to cut, and the sprite is drawn whole below.
    if (type_ == Type::Sliced && !border().IsZero()) {
        DrawSliced(ctx, m, r, color);
        return;
    }
    g.DrawSprite(*sprite_, m * MapRect(sprite_->LocalBounds(), r), color);
}

void Image::DrawSliced(const DrawContext& ctx, const Affine& m, const Rect& r, Color color) {
    SpriteBorder b = border();
    Vec2 px = sprite_->PixelSize();
    float k = SpriteSize().x / (px.x > 0 ? px.x : 1);  // canvas units per sprite pixel
    float L = b.left * k, R = b.right * k, B = b.bottom * k, T = b.top * k;
    // A rectangle smaller than its borders shrinks them in proportion.
    if (L + R > r.width && L + R > 0) {
        // Borders of 30 and 10 in a width of 20 get the factor 0.5 and become 15 and 5, so they
        // meet exactly and never overlap.
        float s = r.width / (L + R);
        L *= s, R *= s;
    }
    if (B + T > r.height && B + T > 0) {
        float s = r.height / (B + T);
        B *= s, T *= s;
    }
    // Four edges per axis bound three columns and three rows. xs and ys are in canvas units, sx
    // and sy in sprite pixels from the bottom left, and equal indexes belong together.
    float xs[4] = {r.x, r.x + L, r.xMax() - R, r.xMax()};
    float ys[4] = {r.y, r.y + B, r.yMax() - T, r.yMax()};
    float sx[4] = {0, b.left, px.x - b.right, px.x};
    float sy[4] = {0, b.bottom, px.y - b.top, px.y};
    // Upright, the pieces meet on whole pixels so no seam shows between them.
    bool upright = AxisAligned(m);
    float sxs[4], sys[4];
    // Each edge is rounded once and used by both neighbours: an edge at 10.4 ends one piece and
    // starts the next at 10.
    for (int n = 0; n < 4; ++n) {
        sxs[n] = std::round(m.a * xs[n] + m.tx);
        sys[n] = std::round(m.d * ys[n] + m.ty);
    }
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && j == 1 && !fillCenter) continue;
            Rect dst{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
            Rect src{sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]};
            // A border of zero leaves an empty row or column, which is skipped here before a
            // sprite is made for it.
            if (dst.width <= 0.01f || dst.height <= 0.01f || src.width <= 0 || src.height <= 0) continue;
            SpritePtr part = SpritePart(*sprite_, src);
            if (!part) return;
            if (upright) {
                Rect screen{sxs[i], sys[j], sxs[i + 1] - sxs[i], sys[j + 1] - sys[j]};
                // Rounding can bring both edges of a thin piece onto the same pixel, and then
                // nothing is left to draw.
                if (screen.width > 0 && screen.height > 0) ctx.graphics->DrawSprite(*part, screen, color);
                continue;
            }
            ctx.graphics->DrawSprite(*part, m * MapRect({0, 0, src.width, src.height}, dst), color);
        }
}

}  // namespace engine::ui
