#pragma once
// Small shared helpers: ids, URL escaping, stored date texts, transform shorthands, a random generator
// with a fixed formula, an integer size and point, and English relative-time texts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Math.h"
#include "engine/SceneObject.h"
#include "engine/WallClock.h"

namespace Quorvane {

// A new random GUID in its hyphenated lower-case text form.
std::string NewGuid();

// The form-style escaping of the control-center query and the stored install time: the UTF-8 bytes;
// a blank becomes "+"; bytes below 32 or above 126 and @ & ; : < > = ? ' / \ ! # % + $ , { } | ^ [ ] ` "
// become "%" and two lower-case hex digits. Unescaping reverses it (a bad "%" sequence stays as is).
std::string UrlEscape(std::string_view text);
std::string UrlUnescape(std::string_view text);

// Dates kept in the preference store: written in one fixed form, read tolerantly.
namespace DateText {
// "yyyy-MM-ddTHH:mm:ssZ" in UTC.
std::string Format(std::int64_t epochSeconds);
// The fixed form, ISO 8601 with a blank or "T", fraction, "Z", "GMT" or an offset, and the usual
// culture forms "M/d/yyyy h:mm:ss [AM|PM]", "d.M.yyyy H:mm:ss", "yyyy/M/d H:mm:ss" (local time).
// None when the text is not a date.
std::optional<std::int64_t> Parse(std::string_view text);
}  // namespace DateText

// ---------------------------------------------------------------- transforms

namespace TransformExt {
void SetLocalPositionX(engine::SceneObject* t, float value);
void SetLocalPositionY(engine::SceneObject* t, float value);
void SetLocalPositionZ(engine::SceneObject* t, float value);
void AddLocalPositionX(engine::SceneObject* t, float delta);
void AddLocalPositionY(engine::SceneObject* t, float delta);
void AddLocalPositionZ(engine::SceneObject* t, float delta);
void SetLocalPositionXY(engine::SceneObject* t, float x, float y);
void SetLocalScaleXY(engine::SceneObject* t, float x, float y);
// The component of type T of the descendant at the slash-separated path, or null.
template <class T>
T* GetChildComponentNamed(const engine::SceneObject* parent, std::string_view path) {
    engine::SceneObject* o = parent ? parent->Find(path) : nullptr;
    return o ? o->Attached<T>() : nullptr;
}
}  // namespace TransformExt

}  // namespace Quorvane

namespace Quorvane::Zozid {

class MSRandom {
public:
    MSRandom();  // seeded with the local time in whole seconds since 1970
    explicit MSRandom(std::int64_t seed) : Seed(seed) {}
    int Next();
    int Next(int max);
    int Next(int min, int max);
    std::int64_t RandomTable();
    // The sum of the character codes of the advertising id, mod max; draws nothing.
    static int GetUniqueIndex(int max);
    static int UniqueIndexOf(std::string_view id, int max);

    std::int64_t Seed;

private:
    int Draw();
};

struct Point;

struct Size {
    int width = 0;
    int height = 0;
    constexpr Size() = default;
    constexpr Size(int w, int h) : width(w), height(h) {}
    explicit Size(const Point& p);
    static const Size Empty;

    Point ToPoint() const;
    engine::Vec2 ToVector2() const { return {static_cast<float>(width), static_cast<float>(height)}; }
    bool IsEmpty() const { return width == 0 && height == 0; }
    static Size Add(Size a, Size b) { return {a.width + b.width, a.height + b.height}; }
    static Size Subtract(Size a, Size b) { return {a.width - b.width, a.height - b.height}; }
    Size operator+(Size o) const { return Add(*this, o); }
    Size operator-(Size o) const { return Subtract(*this, o); }
    bool operator==(const Size&) const = default;
    int GetHashCode() const { return width ^ height; }
    static Size Ceil(engine::Vec2 v);
    static Size Truncate(engine::Vec2 v);
    static Size Round(engine::Vec2 v);  // halves to the even neighbour
    std::string ToString() const;
};

struct Point {
    int X = 0;
    int Y = 0;
    constexpr Point() = default;
    constexpr Point(int x, int y) : X(x), Y(y) {}
    explicit Point(const Size& s) : X(s.width), Y(s.height) {}
    // X from the low 16 bits (signed), Y from the value shifted right by 16 (with sign).
    static Point FromInt(std::int32_t packed);
    void Offset(int dx, int dy) {
        X += dx;
        Y += dy;
    }
    void Offset(Point p) { Offset(p.X, p.Y); }
    Point operator+(Size s) const { return {X + s.width, Y + s.height}; }
    Point operator-(Size s) const { return {X - s.width, Y - s.height}; }
    bool operator==(const Point&) const = default;
    bool IsEmpty() const { return X == 0 && Y == 0; }
    int GetHashCode() const { return X ^ Y; }
    static Point Ceil(engine::Vec2 v);
    static Point Truncate(engine::Vec2 v);
    static Point Round(engine::Vec2 v);
    std::string ToString() const;
};

}  // namespace Quorvane::Zozid

namespace Quorvane {

// Relative-time texts. Moments are milliseconds since the Unix epoch; "now" is WallClock::Current().
class DateTimeHelper {
public:
    static std::string GetFriendlyRelativeTime(std::int64_t epochMillis);
    static std::string GetFriendlyRelativeTime(std::int64_t epochMillis, std::int64_t nowMillis);
    static std::string ToRelativeDate(std::int64_t epochMillis);
    // From a span (positive: in the past).
    static std::string ToRelativeDateSpan(double spanMillis);
    // 00:00 of the most recent `firstDay` (0 = Sunday) on or before the date.
    static engine::DateTime StartOfWeek(const engine::DateTime& date, int firstDay);
};

}  // namespace Quorvane
