/*
 * Pins the exact results of the small helpers: URL and date text, the seeded random numbers,
 * integer sizes and points, relative times, transform shorthands, rectangle bounds, draw order and
 * image trimming. Each test stands alone and compares with fixed values, many of them at a
 * rounding or range boundary. Times are passed in as arguments rather than read from the clock, so
 * the expected texts do not change with the day of the run.
 */
#include "FrameworkFixture.h"
#include "Quorvane/Utils.h"
#include "Quorvane/ViewUtils.h"

using namespace Quorvane;
using namespace Quorvane::Zozid;

namespace {

class UtilsTest : public fwtest::FrameworkTest {};

// A space becomes '+', hex digits are lower-case, and non-ASCII text is escaped byte by byte from
// its UTF-8 form, so one character gives three escapes. Because '+' stands for a space, a real
// plus must be written as %2b or the round trip would lose it. A percent sign without two hex
// digits after it is left as it stands.
TEST_F(UtilsTest, UrlEscaping) {
    EXPECT_EQ(UrlEscape("2023-11-14 18:56:02 GMT"), "2023-11-14+18%3a56%3a02+GMT");
    EXPECT_EQ(UrlEscape("a@b&c;d/e?f=g+h%i\"j`k"), "a%40b%26c%3bd%2fe%3ff%3dg%2bh%25i%22j%60k");
    EXPECT_EQ(UrlEscape("金"), "%e9%87%91");
    EXPECT_EQ(UrlEscape("safe-_.~*()"), "safe-_.~*()");
    for (std::string s : {"2023-11-14 18:56:02 GMT", "金币 x 5", "@&;:<>=?'/\\!#%+$,{}|^[]`\"", "\t\n"})
        EXPECT_EQ(UrlUnescape(UrlEscape(s)), s);
    EXPECT_EQ(UrlUnescape("100%zz%4"), "100%zz%4");
}

TEST_F(UtilsTest, StoredDatesAreReadTolerantly) {
    EXPECT_EQ(DateText::Format(1700000000), "2023-11-14T22:13:20Z");
    // These spellings name one instant: the fraction is dropped, a text without a zone is read as
    // UTC, and 07:13:20 at +09:00 on the 15th is 22:13:20 UTC on the 14th.
    for (const char* text : {"2023-11-14T22:13:20Z", "2023-11-14 22:13:20", "2023-11-14T22:13:20.123Z",
                             "2023-11-15T07:13:20+09:00", "2023-11-14 22:13:20 GMT"})
        EXPECT_EQ(DateText::Parse(text), 1700000000) << text;
    // Dates out of range are refused, not rolled over: 30 February does not become 2 March.
    for (const char* text : {"", "soon", "2023-13-01", "2023-02-30 10:00:00", "11/14/2023 25:00:00"})
        EXPECT_FALSE(DateText::Parse(text).has_value()) << text;
    EXPECT_TRUE(DateText::Parse("11/14/2023 10:13:20 PM").has_value());
    EXPECT_TRUE(DateText::Parse("14.11.2023 22:13:20").has_value());
    // The month-first and day-first forms are only required to agree with each other.
    EXPECT_EQ(DateText::Parse("11/14/2023 10:13:20 PM"), DateText::Parse("14.11.2023 22:13:20"));
}

// The values fit the well-known generator state * 214013 + 2531011 with the low 16 bits dropped:
// from seed 0, 2531011 >> 16 = 38. Next(10) is then 38 % 10 = 8.
TEST_F(UtilsTest, MSRandomFormula) {
    MSRandom r(0);
    EXPECT_EQ(r.Next(), 38);
    EXPECT_EQ(r.Next(), 7719);
    MSRandom a(0), b(0);
    // An empty range does not return its lower bound: the full draw is added to it, here 5 + 38 =
    // 43. b has the same seed, so its first draw is the same.
    EXPECT_EQ(a.Next(5, 5), 5 + b.Next());
    MSRandom c(0);
    EXPECT_EQ(c.Next(10), 8);
    // 131 is the sum of the character codes, 65 + 66; a non-zero second argument takes the
    // remainder, 131 % 100 = 31.
    EXPECT_EQ(MSRandom::UniqueIndexOf("AB", 0), 131);
    EXPECT_EQ(MSRandom::UniqueIndexOf("AB", 100), 31);
}

TEST_F(UtilsTest, SizeAndPoint) {
    // Halves go to the even neighbour: 2.5 gives 2 but 3.5 gives 4, and the same holds below zero.
    EXPECT_EQ(Size::Round({2.5f, -3.5f}), Size(2, -4));
    EXPECT_EQ(Size::Round({3.5f, -2.5f}), Size(4, -2));
    EXPECT_EQ(Size::Ceil({1.2f, -1.2f}), Size(2, -1));
    EXPECT_EQ(Size::Truncate({1.8f, -1.8f}), Size(1, -1));
    EXPECT_EQ(Size(3, 4).ToString(), "{Width=3, Height=4}");
    EXPECT_EQ(Point(3, 4).ToString(), "{X=3,Y=4}");
    // The low 16 bits are X and the high 16 are Y, each read as signed: 0xFFFF0002 has X = 2 and Y
    // = 0xFFFF = -1.
    EXPECT_EQ(Point::FromInt(static_cast<std::int32_t>(0xFFFF0002u)), Point(2, -1));
    EXPECT_EQ(Point::FromInt(0x0003FFFF), Point(-1, 3));
    EXPECT_TRUE(Size::Empty.IsEmpty());
    EXPECT_EQ(Size(1, 2) + Size(3, 4), Size(4, 6));
    EXPECT_EQ(Size(5, 6).GetHashCode(), 5 ^ 6);
}

TEST_F(UtilsTest, FriendlyRelativeTime) {
    const std::int64_t now = 1700000000000;
    struct Case {
        std::int64_t offsetMs;  // t = now - offset
        std::string text;
    };
    // A positive offset lies in the past. Units are cut, not rounded (-30500 ms is "in 30
    // seconds"), but the next unit can start early: 50 minutes is already "An Hour Ago". The LL
    // suffix matters, since 40 * 86400000 does not fit in a 32-bit int.
    for (const Case& c :
         {Case{0, "Right Now!"}, Case{1000, "One Second Ago"}, Case{90000, "A Minute Ago"},
          Case{-30500, "in 30 seconds"}, Case{-1000, "in one second"}, Case{600000, "10 Minutes Ago"},
          Case{3000000, "An Hour Ago"}, Case{-7200000, "In 2 Hours"}, Case{100000000, "Yesterday"},
          Case{5LL * 86400000, "5 Days Ago"}, Case{40LL * 86400000, "One Month Ago"},
          Case{-100LL * 86400000, "In 3 Months"}, Case{400LL * 86400000, "One Year Ago"},
          Case{800LL * 86400000, "2 Years Ago"}})
        EXPECT_EQ(DateTimeHelper::GetFriendlyRelativeTime(now - c.offsetMs, now), c.text) << c.offsetMs;
}

TEST_F(UtilsTest, RelativeDate) {
    struct Case {
        double minutes;
        std::string text;
    };
    // Here the argument is the age in milliseconds, and only a negative one gets a suffix. 2000
    // minutes are about 33 hours, hence "1 Day"; 50000 are about 35 days, hence "a Month".
    for (const Case& c :
         {Case{0.5, "Seconds"}, Case{1, "1 Min"}, Case{2.5, "2 Min"}, Case{60, "1 Hr"},
          Case{-120, "2 Hrs from Now"}, Case{2000, "1 Day"}, Case{3 * 1440, "3 Days"}, Case{50000, "a Month"},
          Case{90 * 1440, "3 Months"}, Case{600000, "a Year"}, Case{800 * 1440, "2 Years"}})
        EXPECT_EQ(DateTimeHelper::ToRelativeDateSpan(c.minutes * 60000.0), c.text) << c.minutes;
}

TEST_F(UtilsTest, StartOfWeek) {
    engine::DateTime wed = engine::WallClock::ToUtc(1700000000 + 86400);  // Wednesday 15 Nov 2023
    ASSERT_EQ(wed.weekday, 3);
    engine::DateTime monday = DateTimeHelper::StartOfWeek(wed, 1);
    EXPECT_EQ(monday.day, 13);
    EXPECT_EQ(monday.hour, 0);
    engine::DateTime sun = engine::WallClock::ToUtc(1700000000 + 5 * 86400);  // Sunday 19 Nov
    ASSERT_EQ(sun.weekday, 0);
    // Sunday is weekday 0 but ends a week that starts on Monday, so the result is six days back,
    // 19 - 6 = 13, and not the Monday after.
    EXPECT_EQ(DateTimeHelper::StartOfWeek(sun, 1).day, 13);
}

TEST_F(UtilsTest, TransformShorthands) {
    auto* root = engine::SceneObject::Create("root");
    auto* leaf = engine::SceneObject::Create("b", engine::SceneObject::Create("a", root));
    leaf->SetLocalPosition({1, 2, 3});
    TransformExt::SetLocalPositionXY(leaf, 5, 6);
    TransformExt::AddLocalPositionZ(leaf, 1);
    EXPECT_EQ(leaf->LocalPosition().x, 5);
    EXPECT_EQ(leaf->LocalPosition().z, 4);
    TransformExt::SetLocalScaleXY(leaf, 2, 3);
    EXPECT_EQ(leaf->LocalScale().z, 1);
    struct Marker : engine::Component {};
    auto* m = leaf->Attach<Marker>();
    EXPECT_EQ(TransformExt::GetChildComponentNamed<Marker>(root, "a/b"), m);
    // The path is followed from root by child names; a missing step gives null instead of failing.
    EXPECT_EQ(TransformExt::GetChildComponentNamed<Marker>(root, "a/c"), nullptr);
}

TEST_F(UtilsTest, RectBoundsComeFromTheWorldCornersWithZeroDepth) {
    auto* obj = engine::ui::CreateElement("panel");
    auto* rt = engine::ui::RectTransform::Of(obj);
    // With the pivot at the bottom-left corner, the position is that corner. The size is scaled,
    // 200 * 0.5 by 100 * 2, so the centre is 5 + 50 and 7 + 100; the position's z of 3 is ignored.
    rt->SetPivot({0, 0});
    rt->SetExtraSize({200, 100});
    obj->SetLocalPosition({5, 7, 3});
    obj->SetLocalScale({0.5f, 2, 1});
    Bounds b = APRectTransformEx::GetBounds(rt);
    EXPECT_EQ(b.size, engine::Vec3(100, 200, 0));
    EXPECT_EQ(b.center, engine::Vec3(55, 107, 0)) << "bottom-left plus half the size, z 0";
    EXPECT_EQ(APRectTransformEx::GetBounds(nullptr), Bounds{});
}

TEST_F(UtilsTest, TextSortingOrderAndAMissingRenderer) {
    auto* text = engine::SceneObject::Create("life")->Attach<engine::WorldText>("12");
    APTextMeshEx::SetSortingOrder(text, 7);
    EXPECT_EQ(text->DrawOrder(), 7);
    EXPECT_EQ(APTextMeshEx::GetSortingOrder(text), 7);
    engine::Log::ClearRecent();
    APTextMeshEx::SetSortingOrder(nullptr, 3);
    EXPECT_TRUE(LogHas("APTextMeshEx.SetSortingOrder : Could not found 'MeshRenderer'."));
    EXPECT_EQ(APTextMeshEx::GetSortingOrder(nullptr), 0);
    EXPECT_TRUE(LogHas("APTextMeshEx.GetSortingOrder : Could not found 'MeshRenderer'."));
}

TEST_F(UtilsTest, TrimCropsToTheOpaqueBlock) {
    const engine::Rgba8 red{255, 0, 0, 255}, faint{0, 0, 255, 1}, clear{9, 9, 9, 0};
    {
        engine::Image img(4, 4);
        img.Set(1, 1, red);
        img.Set(2, 2, faint);
        APTexture2DEx::Trim(img);
        // The sizes are asserted first because the pixel reads below rely on them.
        ASSERT_EQ(img.Width(), 2);
        ASSERT_EQ(img.Height(), 2);
        EXPECT_EQ(img.At(0, 0), red);
        EXPECT_EQ(img.At(1, 1), faint) << "alpha 1 counts as opaque";
        // This pixel was (2, 1) in the source: the block is a rectangle, so clear pixels inside it
        // stay.
        EXPECT_EQ(img.At(1, 0).a, 0);
    }
    {
        engine::Image img(5, 3);  // a row and a column, at the picture's edges
        img.Set(4, 0, red);
        img.Set(2, 2, red);
        // It has colour but alpha 0, so it must not widen the block. The red pixels span x 2 to 4
        // and y 0 to 2, and (4, 0) moves to (2, 0).
        img.Set(0, 1, clear);
        APTexture2DEx::Trim(img);
        EXPECT_EQ(img.Width(), 3);
        EXPECT_EQ(img.Height(), 3);
        EXPECT_EQ(img.At(2, 0), red);
        EXPECT_EQ(img.At(0, 2), red);
    }
    {
        engine::Image img(3, 2);  // nothing opaque: left as it is
        APTexture2DEx::Trim(img);
        EXPECT_EQ(img.Width(), 3);
        EXPECT_EQ(img.Height(), 2);
    }
}

}  // namespace
