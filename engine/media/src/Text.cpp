#include "engine/media/Text.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>

#include "MediaInternal.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/media/Camera.h"
#include "engine/media/Graphics.h"
#include "engine/SceneObject.h"

namespace engine {
namespace media {
namespace {

struct FontCache {
    std::mutex mutex;
    bool ttfReady = false;
    std::map<std::pair<std::string, int>, TTF_Font*> fonts;
    std::map<std::string, std::string> paths;  // "" = not found (logged once)
    ~FontCache() {
        for (auto& [k, f] : fonts) TTF_CloseFont(f);
    }
};

FontCache& Fonts() {
    static FontCache cache;  // constructed on first use; calls nothing else
    return cache;
}

bool EnsureTtfLocked(FontCache& c) {
    if (c.ttfReady) return true;
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
        Log::Error(std::string("Text: SDL_ttf did not start: ") + TTF_GetError());
        return false;
    }
    c.ttfReady = true;
    return true;
}

void TrimFonts() {
    FontCache& c = Fonts();
    std::lock_guard lock(c.mutex);
    if (c.fonts.size() <= 96) return;
    for (auto& [k, f] : c.fonts) TTF_CloseFont(f);
    c.fonts.clear();
}

}  // namespace

bool EnsureTtf() {
    FontCache& c = Fonts();
    std::lock_guard lock(c.mutex);
    return EnsureTtfLocked(c);
}

TTF_Font* OpenFont(const std::string& name, int px) {
    FontCache& c = Fonts();
    std::lock_guard lock(c.mutex);
    if (!EnsureTtfLocked(c)) return nullptr;
    px = std::clamp(px, 1, 1000);
    if (auto it = c.fonts.find({name, px}); it != c.fonts.end()) return it->second;
    auto p = c.paths.find(name);
    if (p == c.paths.end()) {
        auto found = Resources::Find("Fonts/" + name, {".ttf", ".ttc", ".otf"});
        p = c.paths.emplace(name, found.value_or("")).first;
    }
    if (p->second.empty()) return nullptr;
    TTF_Font* f = TTF_OpenFont(p->second.c_str(), px);
    if (!f) {
        Log::Error("Font " + name + ": " + TTF_GetError());
        p->second.clear();
        return nullptr;
    }
    c.fonts[{name, px}] = f;
    return f;
}

}  // namespace media

namespace {

// Decodes one UTF-8 sequence at s[i]; returns its length (1 for a stray byte).
int Utf8Next(std::string_view s, std::size_t i, char32_t& cp) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 1;
    if (i + len > s.size()) len = 1;
    cp = len == 1 ? c : c & (0xff >> (len + 1));
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
    return len;
}

bool IsCjk(char32_t cp) {
    return (cp >= 0x2e80 && cp <= 0x9fff) || (cp >= 0xac00 && cp <= 0xd7af) || (cp >= 0xf900 && cp <= 0xfaff) ||
           (cp >= 0xff00 && cp <= 0xffef) || (cp >= 0x20000 && cp <= 0x2fa1f);
}

bool ParseHexColor(std::string_view v, Color& out) {
    if (!v.empty() && v.front() == '"' && v.back() == '"' && v.size() >= 2) v = v.substr(1, v.size() - 2);
    if (v.empty() || v[0] != '#' || (v.size() != 7 && v.size() != 9)) return false;
    unsigned vals[4] = {0, 0, 0, 255};
    for (std::size_t k = 0; k < (v.size() - 1) / 2; ++k) {
        unsigned n = 0;
        for (int j = 0; j < 2; ++j) {
            char ch = v[1 + k * 2 + j];
            int d = (ch >= '0' && ch <= '9') ? ch - '0' : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10
                    : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10 : -1;
            if (d < 0) return false;
            n = n * 16 + d;
        }
        vals[k] = n;
    }
    out = Color::FromBytes(vals[0], vals[1], vals[2], vals[3]);
    return true;
}

bool ParseSize(std::string_view v, float& out) {
    std::string s(v);
    if (s.size() > 2 && s.substr(s.size() - 2) == "px") s.resize(s.size() - 2);
    if (s.empty()) return false;
    char* end = nullptr;
    float f = std::strtof(s.c_str(), &end);
    if (!end || *end != '\0' || !(f > 0) || f > 1000) return false;
    out = f;
    return true;
}

struct Piece {
    std::string text;
    int span;
    enum Kind { Word, Space, Break } kind;
};

// Break opportunities: after spaces, around CJK characters, at '\n'.
std::vector<Piece> Split(const std::vector<TextSpan>& spans) {
    std::vector<Piece> out;
    for (int si = 0; si < static_cast<int>(spans.size()); ++si) {
        std::string_view s = spans[si].text;
        std::size_t i = 0;
        while (i < s.size()) {
            char32_t cp;
            int len = Utf8Next(s, i, cp);
            std::string ch(s.substr(i, len));
            i += len;
            if (cp == '\n') {
                out.push_back({"", si, Piece::Break});
            } else if (cp == ' ' || cp == '\t') {
                if (!out.empty() && out.back().kind == Piece::Space && out.back().span == si)
                    out.back().text += ' ';
                else
                    out.push_back({" ", si, Piece::Space});
            } else if (cp == '\r') {
            } else if (IsCjk(cp)) {
                out.push_back({ch, si, Piece::Word});
            } else {
                bool join = !out.empty() && out.back().kind == Piece::Word && out.back().span == si;
                if (join) {
                    char32_t last;
                    std::string_view lt = out.back().text;
                    std::size_t j = lt.size() - 1;
                    while (j > 0 && (static_cast<unsigned char>(lt[j]) & 0xc0) == 0x80) --j;
                    Utf8Next(lt, j, last);
                    join = !IsCjk(last);
                }
                if (join)
                    out.back().text += ch;
                else
                    out.push_back({ch, si, Piece::Word});
            }
        }
    }
    return out;
}

struct Measurer {
    const TextSettings& settings;
    float pixelScale;
    TTF_Font* Font(float size) const {
        return media::OpenFont(settings.font, std::max(1, static_cast<int>(std::lround(size * pixelScale))));
    }
    float Width(const std::string& s, float size) const {
        if (s.empty()) return 0;
        TTF_Font* f = Font(size);
        int w = 0, h = 0;
        if (!f || TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
        return w / pixelScale;
    }
    void Metrics(float size, float& height, float& ascent, float& skip) const {
        TTF_Font* f = Font(size);
        if (!f) {
            height = skip = size * 1.2f;
            ascent = size;
            return;
        }
        height = TTF_FontHeight(f) / pixelScale;
        ascent = TTF_FontAscent(f) / pixelScale;
        skip = TTF_FontLineSkip(f) / pixelScale;
    }
};

TextLayout LayoutAt(const TextSettings& settings, const std::vector<TextSpan>& spans, float pixelScale) {
    Measurer m{settings, pixelScale};
    std::vector<Piece> pieces = Split(spans);
    const float boxW = settings.boxSize.x;
    const bool wrap = settings.wrap && boxW > 0;

    struct Line {
        std::vector<Piece> pieces;
        float width = 0;
    };
    std::vector<Line> lines(1);
    auto widthOf = [&](const Piece& p) { return m.Width(p.text, spans[p.span].size); };
    auto trimTrailing = [&](Line& l) {
        while (!l.pieces.empty() && l.pieces.back().kind == Piece::Space) {
            l.width -= widthOf(l.pieces.back());
            l.pieces.pop_back();
        }
    };
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        Piece& p = pieces[k];
        if (p.kind == Piece::Break) {
            trimTrailing(lines.back());
            lines.emplace_back();
            continue;
        }
        float w = widthOf(p);
        Line& line = lines.back();
        if (wrap && p.kind == Piece::Word && line.width + w > boxW + 0.01f) {
            bool lineHasWord = false;
            for (auto& q : line.pieces) lineHasWord |= q.kind == Piece::Word;
            if (lineHasWord) {
                trimTrailing(line);
                lines.emplace_back();
            }
            // A word wider than the whole box is cut between characters.
            if (w > boxW + 0.01f) {
                std::string rest = p.text;
                while (!rest.empty()) {
                    std::size_t take = 0, i = 0;
                    while (i < rest.size()) {
                        char32_t cp;
                        int len = Utf8Next(rest, i, cp);
                        if (take > 0 && lines.back().width + m.Width(rest.substr(0, i + len), spans[p.span].size) > boxW + 0.01f)
                            break;
                        i += len;
                        take = i;
                    }
                    Piece part{rest.substr(0, take), p.span, Piece::Word};
                    float pw = widthOf(part);
                    lines.back().pieces.push_back(part);
                    lines.back().width += pw;
                    rest.erase(0, take);
                    if (!rest.empty()) lines.emplace_back();
                }
                continue;
            }
        }
        if (p.kind == Piece::Space && wrap && lines.back().pieces.empty() && lines.size() > 1 &&
            pieces[k - 1].kind != Piece::Break)
            continue;  // a wrapped line does not start with the space it broke at
        lines.back().pieces.push_back(p);
        lines.back().width += w;
    }
    trimTrailing(lines.back());

    TextLayout out;
    float baseHeight, baseAscent, baseSkip;
    float baseSize = spans.empty() ? settings.fontSize : spans.front().size;
    m.Metrics(settings.fontSize > 0 ? settings.fontSize : baseSize, baseHeight, baseAscent, baseSkip);

    struct PlacedLine {
        std::vector<TextRun> runs;
        float width = 0, ascent = 0, height = 0, skip = 0;
    };
    std::vector<PlacedLine> placed;
    for (Line& line : lines) {
        PlacedLine pl;
        pl.ascent = baseAscent;
        pl.height = baseHeight;
        pl.skip = baseSkip;
        bool first = true;
        for (Piece& p : line.pieces) {
            if (!first && pl.runs.back().size == spans[p.span].size && pl.runs.back().color == spans[p.span].color &&
                pl.runs.back().text.size() < 200) {
                pl.runs.back().text += p.text;
            } else {
                TextRun r;
                r.text = p.text;
                r.size = spans[p.span].size;
                r.color = spans[p.span].color;
                pl.runs.push_back(r);
            }
            first = false;
        }
        if (!pl.runs.empty()) {
            pl.ascent = pl.height = pl.skip = 0;
        }
        float x = 0;
        for (TextRun& r : pl.runs) {
            float h, a, s;
            m.Metrics(r.size, h, a, s);
            r.width = m.Width(r.text, r.size);
            r.height = h;
            r.ascent = a;
            r.x = x;
            x += r.width;
            pl.ascent = std::max(pl.ascent, a);
            pl.height = std::max(pl.height, h);
            pl.skip = std::max(pl.skip, s);
        }
        pl.width = x;
        placed.push_back(std::move(pl));
    }

    float totalH = 0, maxW = 0;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        totalH += i + 1 < placed.size() ? placed[i].skip * settings.lineSpacing : placed[i].height;
        maxW = std::max(maxW, placed[i].width);
    }
    out.size = {maxW, totalH};
    out.box = {settings.boxSize.x > 0 ? settings.boxSize.x : maxW, settings.boxSize.y > 0 ? settings.boxSize.y : totalH};
    out.lineCount = static_cast<int>(placed.size());
    out.fontSize = settings.fontSize;

    int col = static_cast<int>(settings.alignment) % 3, row = static_cast<int>(settings.alignment) / 3;
    float y = row == 0 ? 0 : row == 1 ? (out.box.y - totalH) / 2 : out.box.y - totalH;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        PlacedLine& pl = placed[i];
        float x0 = col == 0 ? 0 : col == 1 ? (out.box.x - pl.width) / 2 : out.box.x - pl.width;
        for (TextRun& r : pl.runs) {
            r.x += x0;
            r.y = y + pl.ascent - r.ascent;
            out.runs.push_back(std::move(r));
        }
        y += pl.skip * settings.lineSpacing;
    }
    return out;
}

bool Fits(const TextLayout& l, const TextSettings& s) {
    return (s.boxSize.x <= 0 || l.size.x <= s.boxSize.x + 0.01f) && (s.boxSize.y <= 0 || l.size.y <= s.boxSize.y + 0.01f);
}

}  // namespace

std::vector<TextSpan> TextEngine::ParseRichText(std::string_view text, float baseSize, Color baseColor, bool rich) {
    std::vector<TextSpan> spans;
    std::vector<Color> colors{baseColor};
    std::vector<float> sizes{baseSize};
    std::string current;
    auto flush = [&] {
        if (current.empty()) return;
        if (!spans.empty() && spans.back().size == sizes.back() && spans.back().color == colors.back())
            spans.back().text += current;
        else
            spans.push_back({current, sizes.back(), colors.back()});
        current.clear();
    };
    std::size_t i = 0;
    while (i < text.size()) {
        if (rich && text[i] == '<') {
            std::size_t close = text.find('>', i);
            if (close != std::string_view::npos) {
                std::string_view tag = text.substr(i + 1, close - i - 1);
                bool handled = false;
                Color c;
                float sz;
                if (tag.starts_with("color=") && ParseHexColor(tag.substr(6), c)) {
                    flush();
                    colors.push_back(c);
                    handled = true;
                } else if (tag == "/color" && colors.size() > 1) {
                    flush();
                    colors.pop_back();
                    handled = true;
                } else if (tag.starts_with("size=") && ParseSize(tag.substr(5), sz)) {
                    flush();
                    sizes.push_back(sz);
                    handled = true;
                } else if (tag == "/size" && sizes.size() > 1) {
                    flush();
                    sizes.pop_back();
                    handled = true;
                }
                if (handled) {
                    i = close + 1;
                    continue;
                }
            }
        }
        current += text[i++];
    }
    flush();
    return spans;
}

std::string TextEngine::StripTags(std::string_view text) {
    std::string out;
    for (auto& s : ParseRichText(text, 1, Color::White(), true)) out += s.text;
    return out;
}

TextLayout TextEngine::Layout(const TextSettings& settings, std::string_view text, float pixelScale) {
    media::TrimFonts();
    if (!(pixelScale > 0)) pixelScale = 1;
    auto spansAt = [&](float size) {
        auto spans = ParseRichText(text, size, settings.color, settings.richText);
        if (size != settings.fontSize && settings.fontSize > 0)
            for (auto& s : spans)
                if (s.size != size) s.size *= size / settings.fontSize;
        return spans;
    };
    bool bounded = settings.boxSize.x > 0 || settings.boxSize.y > 0;
    if (!settings.shrinkToFit || !bounded) {
        return LayoutAt(settings, spansAt(settings.fontSize), pixelScale);
    }
    // The largest whole size in [minSize, maxSize] whose layout fits the box.
    int lo = std::max(1, static_cast<int>(std::ceil(settings.minSize)));
    int hi = std::max(lo, static_cast<int>(std::floor(settings.maxSize)));
    TextSettings s = settings;
    auto at = [&](int size) {
        s.fontSize = static_cast<float>(size);
        TextLayout l = LayoutAt(s, spansAt(static_cast<float>(size)), pixelScale);
        l.fontSize = static_cast<float>(size);
        return l;
    };
    TextLayout best = at(hi);
    if (Fits(best, settings)) return best;
    TextLayout low = at(lo);
    if (!Fits(low, settings)) {
        low.fits = false;
        return low;
    }
    best = low;
    while (hi - lo > 1) {
        int mid = (lo + hi) / 2;
        TextLayout l = at(mid);
        if (Fits(l, settings)) {
            lo = mid;
            best = std::move(l);
        } else {
            hi = mid;
        }
    }
    return best;
}

Vec2 TextEngine::Measure(const TextSettings& settings, std::string_view text) {
    TextSettings s = settings;
    s.shrinkToFit = false;
    return Layout(s, text).size;
}

bool TextEngine::HasFont(const std::string& font) { return media::OpenFont(font, 16) != nullptr; }

void WorldText::Render(Graphics& graphics, const Camera& camera) {
    if (text_.empty()) return;
    constexpr float k = 1.0f / kUnitsPerWorldUnit;
    Affine toWorld = GetObject()->WorldMatrix() * Affine{k, 0, 0, k, 0, 0};
    graphics.DrawText(settings_, text_, camera.WorldToScreenMatrix() * toWorld);
}

}  // namespace engine
