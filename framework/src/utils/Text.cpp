// Ids, URL escaping and the stored date texts.
#include <cctype>
#include <cstdio>

#include "Quorvane/Utils.h"
#include "engine/DateStamp.h"
#include "engine/Ids.h"

namespace Quorvane {

std::string NewGuid() { return engine::RandomUuid(); }

// Works on bytes, so each byte of a multi-byte character is escaped by itself. "a b&c" becomes
// "a+b%26c".
std::string UrlEscape(std::string_view text) {
    static constexpr std::string_view kReserved = "@&;:<>=?'/\\!#%+$,{}|^[]`\"";
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // A plain char may be negative, which would break the range test and the index into kHex.
        auto b = static_cast<unsigned char>(ch);
        if (b == ' ') {
            out += '+';
        } else if (b < 32 || b > 126 || kReserved.find(ch) != std::string_view::npos) {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

// Malformed escapes do not fail: a '%' without two hex digits behind it is copied as it stands, so
// "100%" is unchanged. Hex digits of either case are read.
std::string UrlUnescape(std::string_view text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            // Skips the two digits; the loop itself steps over the '%'.
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// ---------------------------------------------------------------- stored dates

namespace DateText {
namespace {

// A reading position over text that it does not own. Lit and Word move only on a match, whereas
// Num leaves its digits consumed even when there are too few, so the parsers give up after a
// failed mandatory number.
struct Cursor {
    std::string_view s;
    std::size_t i = 0;
    bool End() const { return i >= s.size(); }
    void Blanks() {
        while (!End() && s[i] == ' ') ++i;
    }
    bool Lit(char c) {
        if (!End() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    // Stops at maxDigits and leaves further digits for the next call, which then usually fails on
    // them. The callers ask for at most 9 digits, so the value fits an int.
    std::optional<int> Num(int minDigits, int maxDigits) {
        int v = 0, n = 0;
        while (!End() && n < maxDigits && std::isdigit(static_cast<unsigned char>(s[i]))) {
            v = v * 10 + (s[i] - '0');
            ++i;
            ++n;
        }
        if (n < minDigits) return std::nullopt;
        return v;
    }
    // The word must be given in upper case; the text may use either case.
    bool Word(std::string_view w) {
        if (s.size() - i < w.size()) return false;
        for (std::size_t k = 0; k < w.size(); ++k)
            if (std::toupper(static_cast<unsigned char>(s[i + k])) != w[k]) return false;
        i += w.size();
        return true;
    }
};

bool Valid(const engine::DateTime& d) { return engine::IsRealDateTime(d); }

// "H:mm[:ss[.fff]]"
bool ParseTime(Cursor& c, engine::DateTime& d) {
    // Checks digit counts only, so "7:05" passes and "7:5" does not. Whether hour and minute are
    // in range is left to the callers, which run Valid at the end.
    auto h = c.Num(1, 2);
    if (!h || !c.Lit(':')) return false;
    auto m = c.Num(2, 2);
    if (!m) return false;
    d.hour = *h;
    d.minute = *m;
    if (c.Lit(':')) {
        auto s = c.Num(2, 2);
        if (!s) return false;
        d.second = *s;
        // A fraction after '.' or ',' must have digits but is then dropped, as the result is in
        // whole seconds.
        if (c.Lit('.') || c.Lit(','))
            if (!c.Num(1, 9)) return false;
    }
    return true;
}

std::optional<std::int64_t> ParseIso(std::string_view text) {
    Cursor c{text};
    engine::DateTime d;
    // Four digits followed by '-' are required, so "3/4/2024" fails here and is left to
    // ParseCulture.
    auto y = c.Num(4, 4);
    if (!y || !c.Lit('-')) return std::nullopt;
    auto mo = c.Num(1, 2);
    if (!mo || !c.Lit('-')) return std::nullopt;
    auto da = c.Num(1, 2);
    if (!da) return std::nullopt;
    d.year = *y;
    d.month = *mo;
    d.day = *da;
    if (!c.End()) {
        if (!c.Lit('T') && !c.Lit(' ')) return std::nullopt;
        if (!ParseTime(c, d)) return std::nullopt;
    }
    c.Blanks();
    long offset = 0;  // the fixed form and ISO without a zone are UTC
    // The branch is empty because a named UTC zone leaves the offset at 0.
    if (c.Lit('Z') || c.Word("GMT") || c.Word("UTC")) {
    } else if (!c.End() && (c.s[c.i] == '+' || c.s[c.i] == '-')) {
        int sign = c.s[c.i] == '-' ? -1 : 1;
        ++c.i;
        auto oh = c.Num(2, 2);
        if (!oh) return std::nullopt;
        // The colon and the minutes are optional: "+05:30", "+0530" and "+05" are all read.
        c.Lit(':');
        auto om = c.Num(2, 2);
        offset = sign * (*oh * 3600L + (om ? *om : 0) * 60L);
    }
    c.Blanks();
    if (!c.End() || !Valid(d)) return std::nullopt;
    // Local time minus its offset is UTC: 02:00 with +02:00 has an offset of 7200 and gives 00:00.
    return engine::WallClock::FromUtc(d) - offset;
}

// Culture forms: local time.
std::optional<std::int64_t> ParseCulture(std::string_view text) {
    Cursor c{text};
    engine::DateTime d;
    auto a = c.Num(1, 4);
    if (!a) return std::nullopt;
    // At the end of the text this becomes 0, which the next test rejects. The same separator is
    // required again after the second number.
    char sep = c.End() ? 0 : c.s[c.i];
    if (sep != '/' && sep != '.' && sep != '-') return std::nullopt;
    ++c.i;
    auto b = c.Num(1, 2);
    if (!b || !c.Lit(sep)) return std::nullopt;
    auto e = c.Num(1, 4);
    if (!e) return std::nullopt;
    // A first number above 31 cannot be a day, so it is taken as the year.
    if (*a > 31) {  // yyyy/M/d
        d.year = *a, d.month = *b, d.day = *e;
    } else if (sep == '/') {  // M/d/yyyy, or d/M/yyyy when the first cannot be a month
        d.year = *e;
        // "3/4/2024" is March 4, while "25/4/2024" is April 25. If both numbers exceed 12, the
        // month stays out of range and Valid has to decide.
        d.month = *a <= 12 ? *a : *b;
        d.day = *a <= 12 ? *b : *a;
    } else {  // d.M.yyyy
        d.year = *e, d.month = *b, d.day = *a;
    }
    c.Blanks();
    if (!c.End()) {
        if (!ParseTime(c, d)) return std::nullopt;
        c.Blanks();
        bool pm = c.Word("PM"), am = !pm && c.Word("AM");
        if (am || pm) {
            if (d.hour < 1 || d.hour > 12) return std::nullopt;
            // The remainder turns 12 into 0 before the afternoon is added: 12 AM gives 0, 12 PM
            // gives 12 and 3 PM gives 15.
            d.hour = d.hour % 12 + (pm ? 12 : 0);
        }
        c.Blanks();
    }
    if (!c.End() || !Valid(d)) return std::nullopt;
    return engine::WallClock::FromLocal(d);
}

}  // namespace

std::string Format(std::int64_t epochSeconds) {
    return engine::FormatStamp(engine::WallClock::ToUtc(epochSeconds), engine::StampForm::IsoUtc);
}

std::optional<std::int64_t> Parse(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    // The order decides the zone: "2024-3-5" fits both parsers, and trying ISO first makes it UTC
    // instead of local time.
    if (auto t = ParseIso(text)) return t;
    return ParseCulture(text);
}

}  // namespace DateText

// ---------------------------------------------------------------- transforms

namespace TransformExt {
// Changes one axis by reading the whole position, editing a copy and writing it back, so the other
// two axes keep their values. A null object is ignored, as in the other functions here.
void SetLocalPositionX(engine::SceneObject* t, float v) {
    if (!t) return;
    auto p = t->LocalPosition();
    p.x = v;
    t->SetLocalPosition(p);
}
void SetLocalPositionY(engine::SceneObject* t, float v) {
    if (!t) return;
    auto p = t->LocalPosition();
    p.y = v;
    t->SetLocalPosition(p);
}
void SetLocalPositionZ(engine::SceneObject* t, float v) {
    if (!t) return;
    auto p = t->LocalPosition();
    p.z = v;
    t->SetLocalPosition(p);
}
void AddLocalPositionX(engine::SceneObject* t, float d) {
    // The null check is needed before the setter's own one, because the current position is read
    // to build the argument.
    if (t) SetLocalPositionX(t, t->LocalPosition().x + d);
}
void AddLocalPositionY(engine::SceneObject* t, float d) {
    if (t) SetLocalPositionY(t, t->LocalPosition().y + d);
}
void AddLocalPositionZ(engine::SceneObject* t, float d) {
    if (t) SetLocalPositionZ(t, t->LocalPosition().z + d);
}
// Writes both axes with a single SetLocalPosition call and carries z over.
void SetLocalPositionXY(engine::SceneObject* t, float x, float y) {
    if (!t) return;
    auto p = t->LocalPosition();
    t->SetLocalPosition({x, y, p.z});
}
void SetLocalScaleXY(engine::SceneObject* t, float x, float y) {
    if (!t) return;
    auto s = t->LocalScale();
    t->SetLocalScale({x, y, s.z});
}
}  // namespace TransformExt

}  // namespace Quorvane
