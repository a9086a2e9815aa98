/*
 * Lays out styled text for drawing, measured with SDL_ttf. Tags are parsed into spans of one size
 * and colour, the spans are cut into pieces at the allowed line breaks, and the pieces are wrapped
 * into lines, joined into runs and aligned in the box. Shrinking to fit repeats that whole path at
 * several sizes. Measuring goes through one shared, locked cache of open fonts keyed by name and
 * pixel size, which is trimmed only at the start of a layout, before that layout asks for a font.
 */
#include "engine/media/Text.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include <linebreak.h>
#include <utf8.h>

#include "MediaInternal.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/SceneObject.h"
#include "engine/media/Camera.h"
#include "engine/media/Graphics.h"

namespace engine {
namespace media {
namespace {

// A font file mapped read-only: the pages of the glyphs a run draws are read, not the whole file
// (a CJK font is megabytes).
struct MappedFile {
    // Null means nothing is mapped; data and size are set together, and the destructor unmaps only
    // when data is set.
    void* data = nullptr;
    std::size_t size = 0;
    MappedFile() = default;
    explicit MappedFile(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        struct stat st {};
        // An empty file cannot be mapped, and the upper limit keeps the size within the int that
        // SDL_RWFromConstMem takes.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= INT32_MAX) {
            // The mapping stays valid after the descriptor is closed below.
            void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (p != MAP_FAILED) {
                data = p;
                size = static_cast<std::size_t>(st.st_size);
            }
        }
        ::close(fd);
    }
    // Empties the source, so that only one object unmaps the pages when the map takes over a
    // temporary.
    MappedFile(MappedFile&& o) noexcept
        : data(std::exchange(o.data, nullptr)), size(std::exchange(o.size, 0)) {}
    MappedFile& operator=(MappedFile&&) = delete;
    ~MappedFile() {
        if (data) ::munmap(data, size);
    }
};

// The mutex guards all members. Open fonts read from the mappings in `files`, so a mapping must
// stay for as long as a font made from it is open.
struct FontCache {
    std::mutex mutex;
    bool ttfReady = false;
    struct OpenSize {
        TTF_Font* font = nullptr;
        std::uint64_t used = 0;  // when it was last asked for
    };
    std::map<std::pair<std::string, int>, OpenSize> fonts;
    // Goes up by one with each request served, so no two entries share a `used` value and
    // TrimFonts can order them without ties.
    std::uint64_t uses = 0;
    std::map<std::string, std::string> paths;  // "" = not found (logged once)
    // Each font file read once: every size opens from these bytes (a CJK font is megabytes, and
    // opening it from the file again per size read it a glyph at a time).
    std::map<std::string, MappedFile> files;
    // The body runs before the members are destroyed, so the fonts close while their mapped bytes
    // still exist.
    ~FontCache() {
        for (auto& [k, f] : fonts) TTF_CloseFont(f.font);
    }
};

FontCache& Fonts() {
    static FontCache cache;  // constructed on first use; calls nothing else
    return cache;
}

// Expects c.mutex to be held: OpenFont calls it under its own lock, and std::mutex cannot be
// locked twice by one thread. A failed start is not remembered, so the next call tries again.
bool EnsureTtfLocked(FontCache& c) {
    if (c.ttfReady) return true;
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
        Log::Error(std::string("Text: SDL_ttf did not start: ") + TTF_GetError());
        return false;
    }
    c.ttfReady = true;
    return true;
}

// Each size open holds a face of its own (a large font's glyph index among it, some 200 kB): a
// screen's few sizes stay open, and a text scaling through sizes does not keep every one it met.
// The sizes asked for last stay (a screen's own), the others close; trimmed well below the limit,
// so that a screen using a few sizes more than it does not close and open one at every layout.
void TrimFonts() {
    // Up to 8 open sizes nothing closes. With 9, last used at 1 to 9, the sixth value from the end
    // is 4, so 4 to 9 stay and the three older ones close.
    constexpr std::size_t kMostOpen = 8, kKept = 6;
    FontCache& c = Fonts();
    std::lock_guard lock(c.mutex);
    if (c.fonts.size() <= kMostOpen) return;
    std::vector<std::uint64_t> uses;
    uses.reserve(c.fonts.size());
    for (const auto& [k, f] : c.fonts) uses.push_back(f.used);
    std::nth_element(uses.begin(), uses.end() - kKept, uses.end());
    const std::uint64_t oldestKept = *(uses.end() - kKept);
    // The font is closed here because erasing the entry only drops the raw pointer.
    std::erase_if(c.fonts, [&](const auto& entry) {
        if (entry.second.used >= oldestKept) return false;
        TTF_CloseFont(entry.second.font);
        return true;
    });
}

}  // namespace

bool EnsureTtf() {
    FontCache& c = Fonts();
    std::lock_guard lock(c.mutex);
    return EnsureTtfLocked(c);
}

// The cache keeps ownership: callers must not close the font, nor hold the pointer across a later
// TrimFonts, which may close it. Returns null if SDL_ttf does not start or the font cannot be
// found or opened.
TTF_Font* OpenFont(const std::string& name, int px) {
    FontCache& c = Fonts();
    std::lock_guard lock(c.mutex);
    if (!EnsureTtfLocked(c)) return nullptr;
    // Clamped before the lookup, so sizes out of range share the entry of the nearest limit.
    px = std::clamp(px, 1, 1000);
    if (auto it = c.fonts.find({name, px}); it != c.fonts.end()) {
        it->second.used = ++c.uses;
        return it->second.font;
    }
    auto p = c.paths.find(name);
    // The resource search runs once per name, and an empty path records a miss.
    if (p == c.paths.end()) {
        auto found = Resources::Find("Fonts/" + name, {".ttf", ".ttc", ".otf"});
        p = c.paths.emplace(name, found.value_or("")).first;
    }
    if (p->second.empty()) return nullptr;
    auto file = c.files.find(name);
    if (file == c.files.end()) {
        file = c.files.emplace(name, MappedFile(p->second)).first;
    }
    TTF_Font* f = nullptr;
    // SDL reads the mapped bytes in place without copying them. The 1 passed to TTF_OpenFontRW
    // hands over the stream, not the bytes, which stay with `files`.
    if (file->second.data)
        if (SDL_RWops* rw = SDL_RWFromConstMem(file->second.data, static_cast<int>(file->second.size)))
            f = TTF_OpenFontRW(rw, 1, px);
    if (!f) {
        Log::Error("Font " + name + ": " + TTF_GetError());
        // Marks the name as not found, so later requests return null without logging again; sizes
        // already open are still served from `fonts`.
        p->second.clear();
        return nullptr;
    }
    c.fonts[{name, px}] = {f, ++c.uses};
    return f;
}

}  // namespace media

namespace {

// The length of the character at s[i] of a well-formed text.
std::size_t CharLength(std::string_view s, std::size_t i) {
    auto it = s.begin() + static_cast<std::ptrdiff_t>(i);
    // The unchecked step trusts the lead byte and would run past the end of a cut sequence. Split
    // replaces malformed input before making pieces, and LayoutAt cuts them only between
    // characters.
    utf8::unchecked::next(it);
    return static_cast<std::size_t>(it - s.begin()) - i;
}

// Takes #RRGGBB or #RRGGBBAA in either case, with or without double quotes: "#ff8000" gives 255,
// 128, 0 and alpha 255. On failure `out` is left untouched.
bool ParseHexColor(std::string_view v, Color& out) {
    // The size test matters for a lone quote, which is both the first and the last character.
    if (!v.empty() && v.front() == '"' && v.back() == '"' && v.size() >= 2) v = v.substr(1, v.size() - 2);
    if (v.empty() || v[0] != '#' || (v.size() != 7 && v.size() != 9)) return false;
    unsigned vals[4] = {0, 0, 0, 255};
    for (std::size_t k = 0; k < (v.size() - 1) / 2; ++k) {
        unsigned n = 0;
        for (int j = 0; j < 2; ++j) {
            char ch = v[1 + k * 2 + j];
            int d = (ch >= '0' && ch <= '9')   ? ch - '0'
                    : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10
                    : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10
                                               : -1;
            if (d < 0) return false;
            n = n * 16 + d;
        }
        vals[k] = n;
    }
    out = Color::FromBytes(vals[0], vals[1], vals[2], vals[3]);
    return true;
}

// "24" and "24px" both give 24. Trailing characters, NaN, values not above zero and values above
// 1000 are refused, and `out` then keeps its value.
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

// `span` indexes the vector given to Split. A piece never covers two spans, so a word whose colour
// changes halfway becomes two Words, the second of them glued.
struct Piece {
    std::string text;
    int span;
    enum Kind { Word, Space, Break } kind;
    bool glued = false;  // a Word the line may not break before (it follows without a break opportunity)
};

// Pieces between the break opportunities of the Unicode line-breaking rules (libunibreak): after
// spaces, between most CJK characters, never before closing punctuation such as "。", "、" or "！"
// and never after an opening one. The spans are joined first, so a coloured word is still one word.
std::vector<Piece> Split(const std::vector<TextSpan>& spans) {
    // The line-breaking tables are shared by the process and must be ready before the first use,
    // whichever thread comes first.
    static std::once_flag tablesReady;
    std::call_once(tablesReady, init_linebreak);
    std::string all;
    std::vector<int> spanAt;  // per byte of `all`
    for (int si = 0; si < static_cast<int>(spans.size()); ++si) {
        const std::string& t = spans[si].text;
        // A malformed sequence shows as one U+FFFD; what follows it is kept.
        const std::string clean = utf8::is_valid(t.begin(), t.end()) ? t : utf8::replace_invalid(t);
        all += clean;
        // Repeats the span index for each byte, keeping spanAt in step with `all` after
        // replacements have changed the length.
        spanAt.insert(spanAt.end(), clean.size(), si);
    }
    std::vector<char> breaks(all.size());
    if (!all.empty())
        set_linebreaks_utf8(reinterpret_cast<const utf8_t*>(all.data()), all.size(), "zh", breaks.data());

    std::vector<Piece> out;
    bool breakBefore = true;  // whether the rules allow a break before the next character
    for (std::size_t i = 0; i < all.size();) {
        const int si = spanAt[i];
        const std::size_t len = CharLength(all, i);
        const std::string_view ch(all.data() + i, len);
        // The verdict for a character sits on its last byte. Any value but NOBREAK counts as
        // permission only; forced breaks come from "\n" alone.
        const bool mayBreakAfter = breaks[i + len - 1] != LINEBREAK_NOBREAK;
        i += len;
        if (ch == "\n") {
            out.push_back({"", si, Piece::Break});
        } else if (ch == " " || ch == "\t") {
            // A tab counts as one space. Neighbouring spaces of the same span are joined into one
            // piece.
            if (!out.empty() && out.back().kind == Piece::Space && out.back().span == si)
                out.back().text += ' ';
            else
                out.push_back({" ", si, Piece::Space});
        } else if (ch == "\r") {
            continue;  // keeps the break state of the character before it
        } else if (!breakBefore && !out.empty() && out.back().kind == Piece::Word && out.back().span == si) {
            out.back().text += ch;
        } else {
            // Reached by a new word, or by one going on in another span. With "wo" in red and "rd"
            // in blue, "rd" starts a piece but is glued to "wo". A word after a space can be glued
            // too, where the rules forbid a break there.
            const bool glued = !breakBefore && !out.empty() && out.back().kind != Piece::Break;
            out.push_back({std::string(ch), si, Piece::Word, glued});
        }
        breakBefore = mayBreakAfter;
    }
    return out;
}

// Opens fonts in device pixels and returns layout units: size 20 at scale 1.5 opens at 30 px, and
// a measured width of 45 px comes back as 30.
struct Measurer {
    const TextSettings& settings;
    float pixelScale;
    TTF_Font* Font(float size) const {
        return media::OpenFont(settings.font, std::max(1, static_cast<int>(std::lround(size * pixelScale))));
    }
    float Width(const std::string& s, float size) const {
        if (s.empty()) return 0;
        // An unavailable font or a failed measurement gives width 0 rather than an error, so the
        // layout still completes.
        TTF_Font* f = Font(size);
        int w = 0, h = 0;
        if (!f || TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
        return w / pixelScale;
    }
    void Metrics(float size, float& height, float& ascent, float& skip) const {
        TTF_Font* f = Font(size);
        if (!f) {
            // Without a font, lines keep a plausible height: size 20 gives height and skip 24 and
            // ascent 20.
            height = skip = size * 1.2f;
            ascent = size;
            return;
        }
        height = TTF_FontHeight(f) / pixelScale;
        ascent = TTF_FontAscent(f) / pixelScale;
        skip = TTF_FontLineSkip(f) / pixelScale;
    }
};

// Works in two passes: the first distributes pieces over lines by width, the second joins them
// into runs, measures those and places them in the box. `spans` must be the vector the pieces
// index into.
TextLayout LayoutAt(const TextSettings& settings, const std::vector<TextSpan>& spans, float pixelScale) {
    Measurer m{settings, pixelScale};
    std::vector<Piece> pieces = Split(spans);
    const float boxW = settings.boxSize.x;
    const bool wrap = settings.wrap && boxW > 0;

    struct Line {
        std::vector<Piece> pieces;
        float width = 0;
    };
    // Starts with one line, so an empty text still has a line count of 1 and the height of the
    // base font.
    std::vector<Line> lines(1);
    auto widthOf = [&](const Piece& p) { return m.Width(p.text, spans[p.span].size); };
    // Spaces at the end of a line must not count towards its width, or centred and right-aligned
    // lines would shift to the left.
    auto trimTrailing = [&](Line& l) {
        while (!l.pieces.empty() && l.pieces.back().kind == Piece::Space) {
            l.width -= widthOf(l.pieces.back());
            l.pieces.pop_back();
        }
    };
    // Measured once up front, since the run sums below read the same widths again.
    std::vector<float> widths(pieces.size(), 0.0f);
    for (std::size_t k = 0; k < pieces.size(); ++k)
        if (pieces[k].kind != Piece::Break) widths[k] = widthOf(pieces[k]);
    // One past the last piece of the run that starts at `k` and has no break opportunity inside:
    // the glued words after it, with the spaces before a glued word.
    auto runEnd = [&](std::size_t k) {
        // For "a", space, glued "!", space, "b", starting at "a", the first space is crossed
        // because "!" is glued, and the result is 3. The second space stays out because "b" is not
        // glued.
        std::size_t j = k + 1;
        while (j < pieces.size()) {
            std::size_t next = j;
            while (next < pieces.size() && pieces[next].kind == Piece::Space) ++next;
            if (next == pieces.size() || pieces[next].kind != Piece::Word || !pieces[next].glued) break;
            j = next + 1;
        }
        return j;
    };
    std::size_t gluedLeft = 0;  // pieces of a run already known to fit, placed as they come
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        Piece& p = pieces[k];
        if (p.kind == Piece::Break) {
            trimTrailing(lines.back());
            lines.emplace_back();
            gluedLeft = 0;
            continue;
        }
        const float w = widths[k];
        // The run was checked as a whole at its first piece, so its remaining pieces are placed
        // without another width test.
        if (gluedLeft > 0) {
            --gluedLeft;
            lines.back().pieces.push_back(p);
            lines.back().width += w;
            continue;
        }
        Line& line = lines.back();
        if (wrap && p.kind == Piece::Word) {
            // A run moves to the next line as a whole; only a run wider than the box is split.
            const std::size_t end = runEnd(k);
            float runW = 0;
            for (std::size_t j = k; j < end; ++j) runW += widths[j];
            const bool runFitsABox = runW <= boxW + 0.01f;
            // The 0.01 absorbs rounding. In a box of 100 with 70 used, a run of 40 moves down. A
            // run of 120 fits no line, so it stays if its first piece is 20 wide (90 in all) and
            // breaks later, at one of its glued pieces.
            if (line.width + runW > boxW + 0.01f && (runFitsABox || line.width + w > boxW + 0.01f)) {
                bool lineHasWord = false;
                for (auto& q : line.pieces) lineHasWord |= q.kind == Piece::Word;
                // A line holding only spaces is not left behind, which would add a blank line
                // above the word.
                if (lineHasWord) {
                    trimTrailing(line);
                    // Growing the vector may move the lines, so `line` must not be used from here
                    // on; the code below goes through lines.back().
                    lines.emplace_back();
                }
            }
            // The current piece is placed below, so a run of three pieces leaves two to follow.
            if (runFitsABox) gluedLeft = end - k - 1;
            // A word wider than the whole box is cut between characters.
            if (w > boxW + 0.01f) {
                std::string rest = p.text;
                while (!rest.empty()) {
                    std::size_t take = 0, i = 0;
                    while (i < rest.size()) {
                        const std::size_t len = CharLength(rest, i);
                        // At least one character is taken before the width is tested, so the loop
                        // ends even when the box is narrower than a character. Whole prefixes are
                        // measured, because the width of a text need not be the sum of its
                        // characters.
                        if (take > 0 &&
                            lines.back().width + m.Width(rest.substr(0, i + len), spans[p.span].size) >
                                boxW + 0.01f)
                            break;
                        i += len;
                        take = i;
                    }
                    Piece part{rest.substr(0, take), p.span, Piece::Word};
                    float pw = widthOf(part);
                    lines.back().pieces.push_back(part);
                    lines.back().width += pw;
                    rest.erase(0, take);
                    // No line is opened after the last part, so the text that follows can continue
                    // beside it.
                    if (!rest.empty()) lines.emplace_back();
                }
                continue;
            }
        }
        if (p.kind == Piece::Space && wrap && lines.back().pieces.empty() && lines.size() > 1 &&
            pieces[k - 1].kind != Piece::Break)
            continue;  // a wrapped line does not start with the space it broke at
        // Spaces are added without a width test and may pass the edge of the box; if the next word
        // wraps, trimTrailing removes them.
        lines.back().pieces.push_back(p);
        lines.back().width += w;
    }
    trimTrailing(lines.back());

    TextLayout out;
    float baseHeight, baseAscent, baseSkip;
    float baseSize = spans.empty() ? settings.fontSize : spans.front().size;
    // Metrics for lines without runs, such as the blank line between two newlines.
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
            // `first` guards back() on an empty vector. The 200-byte test comes before the append,
            // so a run can end up longer than that; it only stops further joining.
            if (!first && pl.runs.back().size == spans[p.span].size &&
                pl.runs.back().color == spans[p.span].color && pl.runs.back().text.size() < 200) {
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
            // A line with text takes its height from its own runs alone, so one set entirely in a
            // small size is not kept at the base height.
            pl.ascent = pl.height = pl.skip = 0;
        }
        float x = 0;
        for (TextRun& r : pl.runs) {
            float h, a, s;
            m.Metrics(r.size, h, a, s);
            // Measured again on the joined text, whose width can differ from the sum of its
            // pieces.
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
        // The last line counts its height instead of its skip: three lines with skip 24, height 22
        // and spacing 1 make 24 + 24 + 22 = 70.
        totalH += i + 1 < placed.size() ? placed[i].skip * settings.lineSpacing : placed[i].height;
        maxW = std::max(maxW, placed[i].width);
    }
    out.size = {maxW, totalH};
    // A side without a limit takes the size of the text, which leaves no slack to align in that
    // direction.
    out.box = {settings.boxSize.x > 0 ? settings.boxSize.x : maxW,
               settings.boxSize.y > 0 ? settings.boxSize.y : totalH};
    out.lineCount = static_cast<int>(placed.size());
    out.fontSize = settings.fontSize;

    // The alignment value counts row by row, three to a row: 5 gives column 2 and row 1, the right
    // edge at middle height.
    int col = static_cast<int>(settings.alignment) % 3, row = static_cast<int>(settings.alignment) / 3;
    // Text taller than the box makes y negative in the middle and bottom rows, so it overhangs the
    // top.
    float y = row == 0 ? 0 : row == 1 ? (out.box.y - totalH) / 2 : out.box.y - totalH;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        PlacedLine& pl = placed[i];
        float x0 = col == 0 ? 0 : col == 1 ? (out.box.x - pl.width) / 2 : out.box.x - pl.width;
        for (TextRun& r : pl.runs) {
            r.x += x0;
            // Puts the runs of a line on one baseline: beside a run with ascent 20, one with
            // ascent 12 starts 8 lower.
            r.y = y + pl.ascent - r.ascent;
            out.runs.push_back(std::move(r));
        }
        y += pl.skip * settings.lineSpacing;
    }
    return out;
}

// A side of zero or less is unlimited. The tolerance matches the one used for wrapping, so a line
// accepted there is not rejected here.
bool Fits(const TextLayout& l, const TextSettings& s) {
    return (s.boxSize.x <= 0 || l.size.x <= s.boxSize.x + 0.01f) &&
           (s.boxSize.y <= 0 || l.size.y <= s.boxSize.y + 0.01f);
}

}  // namespace

// Keeps separate stacks for colour and size, so their tags may overlap without nesting. The base
// entries are never popped, which keeps back() valid; a closing tag with nothing to close stays in
// the text, as do unknown or malformed tags.
std::vector<TextSpan> TextEngine::ParseRichText(std::string_view text, float baseSize, Color baseColor,
                                                bool rich) {
    std::vector<TextSpan> spans;
    std::vector<Color> colors{baseColor};
    std::vector<float> sizes{baseSize};
    std::string current;
    // Must run before either stack changes, since it gives the collected text the style now on
    // top.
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
        // Only the "<" itself is kept when a tag is not handled, and scanning goes on right after
        // it: "<<size=20>" shows one "<" and still applies the size.
        current += text[i++];
    }
    flush();
    return spans;
}

std::string TextEngine::StripTags(std::string_view text) {
    std::string out;
    // The size and colour are arbitrary, as only the text is kept. Anything the parser does not
    // accept as a tag remains.
    for (auto& s : ParseRichText(text, 1, Color::White(), true)) out += s.text;
    return out;
}

TextLayout TextEngine::Layout(const TextSettings& settings, std::string_view text, float pixelScale) {
    media::TrimFonts();
    // Zero, negative and NaN scales become 1, because Measurer divides by the scale.
    if (!(pixelScale > 0)) pixelScale = 1;
    auto spansAt = [&](float size) {
        auto spans = ParseRichText(text, size, settings.color, settings.richText);
        // Keeps tagged sizes in proportion while shrinking: with a fontSize of 40, trying 20 turns
        // a size tag of 60 into 30.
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
    // Limits round inwards, so 10.2 to 30.7 searches 11 to 30; if the maximum lies below the
    // minimum, only the minimum is tried.
    int hi = std::max(lo, static_cast<int>(std::floor(settings.maxSize)));
    TextSettings s = settings;
    auto at = [&](int size) {
        s.fontSize = static_cast<float>(size);
        TextLayout l = LayoutAt(s, spansAt(static_cast<float>(size)), pixelScale);
        l.fontSize = static_cast<float>(size);
        return l;
    };
    // If the largest size fits, a single layout is enough.
    TextLayout best = at(hi);
    if (Fits(best, settings)) return best;
    TextLayout low = at(lo);
    if (!Fits(low, settings)) {
        // Not even the smallest size fits: its layout is returned all the same, with `fits`
        // cleared to tell the caller.
        low.fits = false;
        return low;
    }
    best = low;
    // Throughout, lo fits, hi does not, and `best` is the layout at lo; this relies on smaller
    // sizes fitting whenever a larger one does. From 10 and 20 with 13 the largest that fits, it
    // tries 15, 12, 13 and 14, then stops at 13.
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

// Measures at settings.fontSize even if shrinking is on; a box width still wraps the text.
Vec2 TextEngine::Measure(const TextSettings& settings, std::string_view text) {
    TextSettings s = settings;
    s.shrinkToFit = false;
    return Layout(s, text).size;
}

// Opens the font to find out, so a hit stays in the cache at 16 px and a miss is remembered.
bool TextEngine::HasFont(const std::string& font) { return media::OpenFont(font, 16) != nullptr; }

void WorldText::Render(Graphics& graphics, const Camera& camera) {
    if (text_.empty()) return;
    constexpr float k = 1.0f / kUnitsPerWorldUnit;
    // The matrices apply from right to left: layout units shrink to world units, the object's
    // matrix places them in the world, and the camera takes them to the screen.
    Affine toWorld = GetObject()->WorldMatrix() * Affine{k, 0, 0, k, 0, 0};
    graphics.DrawText(settings_, text_, camera.WorldToScreenMatrix() * toWorld);
}

}  // namespace engine
