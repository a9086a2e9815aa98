// Art that is opaque inside a see-through rim is drawn in parts (its core copied, the rim blended)
// and hides what lies under its core: every pixel must read as the whole art blended at once, also
// where a later opaque step hides a part of it or an earlier one shows through its rim.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MediaTestSupport.h"
#include "engine/media/SpriteView.h"

namespace engine::testing {
namespace {

struct CoverCase {
    const char* name;
    float coverX;  // where an opaque grey square half over the art lies (world units), or none
    bool covered;
    bool over;  // the art lies over a green bar that its core partly hides
};

class BlendedArtTest : public MediaTest, public ::testing::WithParamInterface<CoverCase> {};

TEST_P(BlendedArtTest, CoreAndRimReadAsOneBlend) {
    const CoverCase& tc = GetParam();
    camera_->backgroundColor = Color::FromBytes(40, 80, 120);
    // 100 x 100 pixels: white at half opacity all over, an opaque red square from 20 to 80 inside.
    auto art = Sprite::FromSvg("rimmed_art",
                               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">"
                               "<rect width=\"100\" height=\"100\" fill=\"#ffffff\" fill-opacity=\"0.5\"/>"
                               "<rect x=\"20\" y=\"20\" width=\"60\" height=\"60\" fill=\"#ff0000\"/></svg>");
    Sprites::Register(art);
    SceneObject::Create("art")->Attach<SpriteView>(art);
    if (tc.over) {
        // 40 x 80 pixels from the art's top, across the middle of its core and into the rim above.
        auto* bar = SceneObject::Create("bar");
        bar->SetLocalPosition({0, 0.1f, 0});
        bar->Attach<SpriteView>(SolidSprite("green_bar", 40, 80, "#00ff00"))->SetSortingOrder(-1);
    }
    if (tc.covered) {
        auto* cover = SceneObject::Create("cover");
        cover->SetLocalPosition({tc.coverX, 0, 0});
        auto* r = cover->Attach<SpriteView>(SolidSprite("cover_square", 100, 100, "#808080"));
        r->SetSortingOrder(1);
    }
    Draw();  // the art is rasterised for its place
    const Image img = Draw();
    const Vec3 centre = camera_->ScreenFromWorld({0, 0});
    const int x0 = static_cast<int>(centre.x) - 50, y0 = img.Height() - static_cast<int>(centre.y) - 50;
    const int coverLeft = tc.covered ? x0 + static_cast<int>(tc.coverX * 100) : 1 << 20;
    int wrong = 0;
    for (int y = y0 - 4; y < y0 + 104; ++y)
        for (int x = x0 - 4; x < x0 + 104; ++x) {
            const bool inArt = x >= x0 && x < x0 + 100 && y >= y0 && y < y0 + 100;
            const bool inCore = x >= x0 + 20 && x < x0 + 80 && y >= y0 + 20 && y < y0 + 80;
            const bool underCover = x >= coverLeft && x < coverLeft + 100 && y >= y0 && y < y0 + 100;
            const bool overBar = tc.over && x >= x0 + 30 && x < x0 + 70 && y >= y0 && y < y0 + 80;
            Rgba8 want{40, 80, 120, 255};
            if (underCover)
                want = {128, 128, 128, 255};
            else if (inCore)
                want = {255, 0, 0, 255};
            else if (overBar)
                want = {128, 255, 128, 255};  // half white over green
            else if (inArt)
                want = {148, 168, 188, 255};  // half white over the background
            if (!Near(img.At(x, y), want, 2) && ++wrong <= 5)
                ADD_FAILURE() << "at " << x - x0 << "," << y - y0 << ": " << ToString(img.At(x, y)) << " for "
                              << ToString(want);
        }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Covers, BlendedArtTest,
                         ::testing::ValuesIn(std::vector<CoverCase>{
                             {"Uncovered", 0, false, false},
                             {"RightHalfCovered", 0.5f, true, false},
                             {"LeftHalfCovered", -0.5f, true, false},
                             {"CoreEdgeCovered", 0.3f, true, false},
                             {"OverABar", 0, false, true},
                             {"OverABarHalfCovered", 0.5f, true, true},
                         }),
                         [](const ::testing::TestParamInfo<CoverCase>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
}  // namespace engine::testing
