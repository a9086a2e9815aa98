// The sprite library: art from the resource folder, the pivot table, absent names.
#include <gtest/gtest.h>

#include "engine/Log.h"
#include "engine/media/Sprite.h"

namespace engine {
namespace {

// Looks sprites up by name and checks their sizes, pivots and identity, and that absent names give
// null quietly. The library is shared by all tests in the process, so a sprite registered from
// code stays in it until Clear(), which the last test calls before asking for the name again.
TEST(SpriteTest, LoadsArtWithItsSizeAndPivot) {
    SpritePtr ball = Sprites::Get("obj_ball");
    ASSERT_TRUE(ball);
    EXPECT_EQ(ball->PixelSize(), Vec2(22, 22));
    // 22 pixels at 100 per unit.
    EXPECT_FLOAT_EQ(ball->WorldSize().x, 0.22f);
    EXPECT_EQ(ball->Pivot(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(Sprites::Get("obj_ball"), ball);  // loaded once

    SpritePtr brick = Sprites::Get("obj_brick_3");
    ASSERT_TRUE(brick);
    EXPECT_FLOAT_EQ(brick->WorldSize().x, 0.62f);  // one board cell
    EXPECT_FLOAT_EQ(brick->WorldSize().y, 0.47f);

    SpritePtr arrow = Sprites::Get("obj_shooter");  // listed in the pivot table
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->Pivot(), Vec2(0.5f, 0.0f));
    // With the pivot on the bottom edge, the local bounds start at y = 0.
    EXPECT_FLOAT_EQ(arrow->LocalBounds().y, 0.0f);
}

TEST(SpriteTest, EveryBandAndShapeTheBoardAsksForExists) {
    // The empty suffix is the plain brick, as in "obj_brick_1".
    for (int band = 1; band <= 6; ++band)
        for (const char* shape : {"", "_ld", "_lu", "_rd", "_ru", "_tri"}) {
            std::string name = "obj_brick_" + std::to_string(band) + shape;
            EXPECT_TRUE(Sprites::Get(name)) << name;
        }
}

TEST(SpriteTest, AbsentNamesAreNoneWithoutALogLine) {
    // Lines logged by earlier tests would otherwise fail the check at the end.
    Log::ClearRecent();
    for (const char* name :
         {"no_such_sprite", "obj_brick_0", "brick_land_-1", "", "../Fonts/SystemFont", "/etc/passwd"})
        EXPECT_EQ(Sprites::Get(name), nullptr) << name;
    EXPECT_EQ(Log::Recent(), "");
}

TEST(SpriteTest, CodeMadeSpritesWinAndBadSvgIsRefused) {
    auto s =
        Sprite::FromSvg("obj_ball", "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 40 20'></svg>");
    ASSERT_TRUE(s);
    // Without width and height, the size comes from the viewBox.
    EXPECT_EQ(s->PixelSize(), Vec2(40, 20));
    Sprites::Register(s);
    EXPECT_EQ(Sprites::Get("obj_ball"), s);
    Sprites::Clear();
    EXPECT_NE(Sprites::Get("obj_ball"), s);
    EXPECT_EQ(Sprite::FromSvg("bad", "not svg"), nullptr);
    EXPECT_EQ(Sprite::FromSvg("bad", "<svg width='10cm' height='3cm'></svg>"), nullptr);
}

}  // namespace
}  // namespace engine
