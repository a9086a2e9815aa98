// Art rasterised at the pixels it covers and frames drawn from their last opaque cover: the
// picture must be what plain drawing in order gives, whatever the caches and the culling skip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MediaTestSupport.h"
#include "engine/media/Graphics.h"
#include "engine/media/SpriteView.h"

namespace engine::testing {
namespace {

constexpr Rgba8 kRed{255, 0, 0, 255}, kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255};

class RasterCacheTest : public MediaTest {
protected:
    SpriteView* Add(const char* name, SpritePtr sprite, Color c, Vec3 pos = {}, int order = 0) {
        auto* o = SceneObject::Create(name);
        o->SetLocalPosition(pos);
        auto* r = o->Attach<SpriteView>(sprite);
        r->SetColor(c);
        r->SetSortingOrder(order);
        return r;
    }
};

// A white square with a 2-pixel red rim, stretched 20 times taller than wide: the rim stays two
// pixels wide instead of flooding the middle.
TEST_F(RasterCacheTest, ArtStretchedOutOfShapeKeepsItsStrokes) {
    auto framed = Sprite::FromSvg(
        "test_framed",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\">"
        "<rect x=\"1\" y=\"1\" width=\"18\" height=\"18\" fill=\"#ffffff\" stroke=\"#ff0000\" "
        "stroke-width=\"2\"/></svg>");
    ASSERT_TRUE(framed);
    auto* r = Add("framed", framed, Color::White());
    r->GetObject()->SetLocalScale({1, 20, 1});  // 20 x 400 pixels on screen
    Image img = Draw();
    EXPECT_TRUE(Near(PixelAt(img, {0, 0}), kWhite)) << ToString(PixelAt(img, {0, 0}));
    EXPECT_TRUE(Near(PixelAt(img, {0, 1.5f}), kWhite));
    EXPECT_TRUE(Near(PixelAt(img, {-0.095f, 0}), kRed)) << ToString(PixelAt(img, {-0.095f, 0}));
}

// A half-transparent shadow under an opaque panel: the panel hides the shadow where it lies on
// it, the rim that sticks out stays darkened, and a full-view opaque backdrop hides whatever
// was drawn before it (its draws are skipped, not overdrawn).
TEST_F(RasterCacheTest, OpaqueArtHidesWhatIsUnderItAndNothingElse) {
    auto square = SolidSprite("test_white_square");
    camera_->backgroundColor = Color(0, 0, 1);
    Add("shadow", square, Color(0, 0, 0, 0.5f), {0, -0.2f, 0}, 0);
    Add("panel", square, Color(1, 0, 0), {0, 0, 0}, 1);
    Image img = Draw();
    EXPECT_TRUE(Near(PixelAt(img, {0, 0}), kRed));
    EXPECT_TRUE(Near(PixelAt(img, {0, -0.45f}), kRed));
    Rgba8 rim = PixelAt(img, {0, -0.6f});
    EXPECT_TRUE(Near(rim, Rgba8{0, 0, 128, 255}, 3)) << ToString(rim);
    EXPECT_TRUE(Near(PixelAt(img, {0, -0.8f}), Rgba8{0, 0, 255, 255}));

    const int shownBefore = window_.GetGraphics().DrawCalls();
    auto* backdrop = Add("backdrop", square, Color(0.5f, 0.5f, 0.5f), {0, 0, 0}, 2);
    backdrop->GetObject()->SetLocalScale({7, 12, 1});
    auto* badge = Add("badge", square, Color(0, 1, 0), {0, 0, 0}, 3);
    badge->GetObject()->SetLocalScale({0.5f, 0.5f, 1});
    img = Draw();
    EXPECT_TRUE(Near(PixelAt(img, {1, 1}), Rgba8{128, 128, 128, 255}));
    // Art new at a size gets a raster of its own once it holds still for a second frame.
    img = Draw();
    EXPECT_TRUE(Near(PixelAt(img, {0, 0}), Rgba8{0, 255, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(img, {1, 1}), Rgba8{128, 128, 128, 255}));
    EXPECT_TRUE(Near(PixelAt(img, {0, -0.6f}), Rgba8{128, 128, 128, 255}));
    // Only the backdrop and the badge are drawn: no clear, no shadow, no panel.
    EXPECT_EQ(window_.GetGraphics().DrawCalls(), 2) << "before the backdrop: " << shownBefore;
}

// A sprite that grows a little every frame (a pop) is drawn at its size each frame, and a tint
// that changes every frame shows its colour each frame.
TEST_F(RasterCacheTest, ArtChangingEveryFrameShowsEachFrame) {
    auto square = SolidSprite("test_pulse_square");
    auto* r = Add("pulse", square, Color::White());
    for (int f = 0; f < 12; ++f) {
        const float s = 1.0f + 0.07f * f;
        r->GetObject()->SetLocalScale({s, s, 1});
        const float g = f / 11.0f;
        r->SetColor(Color(1, g, 0));
        Image img = Draw();
        const Rgba8 inside = PixelAt(img, {s * 0.5f - 0.03f, 0});
        EXPECT_TRUE(Near(inside, Rgba8{255, static_cast<std::uint8_t>(g * 255 + 0.5f), 0, 255}, 8))
            << "frame " << f << ": " << ToString(inside);
        EXPECT_TRUE(Near(PixelAt(img, {s * 0.5f + 0.03f, 0}), kBlack)) << "frame " << f;
    }
}

// A screen of fresh art larger than the rasters let in flight at once: every piece is drawn in
// the very first frame (the drawing thread waits for rasters, it never leaves one out).
TEST_F(RasterCacheTest, AScreenOfFreshArtIsDrawnWholeInItsFirstFrame) {
    struct Band {
        const char* fill;
        Rgba8 rgb;
    };
    const std::vector<Band> bands = {
        {"#ff0000", {255, 0, 0, 255}},     {"#00ff00", {0, 255, 0, 255}},     {"#0000ff", {0, 0, 255, 255}},
        {"#ffff00", {255, 255, 0, 255}},   {"#ff00ff", {255, 0, 255, 255}},   {"#00ffff", {0, 255, 255, 255}},
        {"#808080", {128, 128, 128, 255}}, {"#ffffff", {255, 255, 255, 255}},
    };
    // Each band is 640 x 600 pixels and lies one unit below the last, over it.
    for (std::size_t i = 0; i < bands.size(); ++i) {
        const std::string name = "test_band_" + std::to_string(i);
        Add(name.c_str(), SolidSprite(name, 640, 600, bands[i].fill), Color::White(),
            {0, -static_cast<float>(i), 0}, static_cast<int>(i));
    }
    Image img = Draw();
    for (std::size_t i = 0; i < bands.size(); ++i) {
        const Rgba8 seen = PixelAt(img, {0, 2.5f - static_cast<float>(i)});
        EXPECT_TRUE(Near(seen, bands[i].rgb)) << "band " << i << ": " << ToString(seen);
    }
}

}  // namespace
}  // namespace engine::testing
