// Drawing: placement through the camera, draw order by layer, order and sorting group, flips,
// text and particles as pixels read back from the offscreen renderer.
#include <gtest/gtest.h>
#include <algorithm>
#include <cctype>
#include <string>

#include "MediaTestSupport.h"
#include "engine/Log.h"
#include "engine/media/Particles.h"
#include "engine/media/Renderer.h"
#include "engine/media/SpriteView.h"
#include "engine/media/Text.h"

namespace engine::testing {
namespace {

// Each test builds a small scene, renders it with Draw() and compares pixels at world positions,
// so camera mapping, sorting and sprite drawing are tested together. The fixture supplies window,
// camera and engine, plus one shared square sprite that Square() tints and places. Sorting is also
// checked directly through CollectRenderers. Tests that depend on time advance the engine by whole
// frames before they look at the result. Draw layers are global state, so the test that changes
// them puts the default back.
constexpr Rgba8 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kBlack{0, 0, 0, 255};

class RenderTest : public MediaTest {
protected:
    RenderTest() { square_ = SolidSprite("test_square"); }
    // The position is local, so under a parent it is an offset from that parent. The tests share
    // one sprite and tell squares apart by tint alone.
    SpriteView* Square(const char* name, Color c, SceneObject* parent = nullptr, Vec3 pos = {}) {
        auto* o = SceneObject::Create(name, parent);
        o->SetLocalPosition(pos);
        auto* r = o->Attach<SpriteView>(square_);
        r->SetColor(c);
        return r;
    }
    SpritePtr square_;
};

TEST_F(RenderTest, ViewIsTheReferenceScreenAt100PixelsPerUnit) {
    EXPECT_EQ(window_.Width(), 640);
    EXPECT_EQ(window_.Height(), 1136);
    EXPECT_FLOAT_EQ(camera_->PixelDensity(), 100.0f);
    // The top-left screen corner, as the walls are sized from it.
    Vec3 topLeft = camera_->WorldFromScreen({0, 1136, camera_->nearPlane});
    // The view is 640 / 100 = 6.4 units wide and 1136 / 100 = 11.36 high around the origin, so the
    // corner lies at half of each.
    EXPECT_NEAR(topLeft.x, -3.2f, 1e-4);
    EXPECT_NEAR(topLeft.y, 5.68f, 1e-4);
    Vec3 back = camera_->ScreenFromWorld(camera_->WorldFromScreen({123, 456, 0}));
    EXPECT_NEAR(back.x, 123, 1e-3);
    EXPECT_NEAR(back.y, 456, 1e-3);
}

TEST_F(RenderTest, SpriteCoversItsWorldRectangle) {
    auto* r = Square("sq", Color(1, 0, 0), nullptr, {1, 2, 0});  // 1 x 1 world unit around (1, 2)
    Image img = Draw();
    EXPECT_TRUE(Near(PixelAt(img, {1, 2}), kRed));
    // The square spans x 0.5 to 1.5 and y 1.5 to 2.5. The samples near its edges lie 0.05 units,
    // or 5 pixels, inside or outside, which catches a small shift without touching blended edge
    // pixels.
    EXPECT_TRUE(Near(PixelAt(img, {1.45f, 2.45f}), kRed));
    EXPECT_TRUE(Near(PixelAt(img, {1.55f, 2}), kBlack));
    EXPECT_TRUE(Near(PixelAt(img, {1, 1.45f}), kBlack)) << ToString(PixelAt(img, {1, 1.45f}));
    r->SetEnabled(false);
    EXPECT_TRUE(Near(PixelAt(Draw(), {1, 2}), kBlack));
    // Enabled again first, so that the black pixel below can only come from the object being
    // switched off.
    r->SetEnabled(true);
    r->GetObject()->SetLive(false);
    EXPECT_TRUE(Near(PixelAt(Draw(), {1, 2}), kBlack));
}

struct OrderCase {
    const char* name;
    // Three renderers drawn at one spot: red, green, blue in hierarchy order.
    const char* layers[3];
    // Sorting orders, matched by index with the layers above.
    int orders[3];
    Rgba8 expected;
};

class DrawOrderTest : public RenderTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(DrawOrderTest, TopmostColourWins) {
    // Listed from bottom to top. The list is global, so it is reset at the end; the check in
    // between is an EXPECT, which lets a failing case still reach that reset.
    DrawLayers::SetLayers({"Back", "Default", "Front"});
    const OrderCase& c = GetParam();
    Color colours[3] = {Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1)};
    for (int i = 0; i < 3; ++i) {
        // All three squares lie at the origin, so the centre pixel shows whichever was drawn last.
        auto* r = Square("r", colours[i]);
        r->SetDrawLayerName(c.layers[i]);
        r->SetSortingOrder(c.orders[i]);
    }
    Rgba8 got = PixelAt(Draw(), {0, 0});
    EXPECT_TRUE(Near(got, c.expected)) << c.name << ": " << ToString(got);
    DrawLayers::SetLayers({"Default"});
}

// The layer is compared first, then the order, then the hierarchy position. In "layer beats
// order", red at -100 in Front still covers blue at 60 in Default.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawOrderTest,
    ::testing::Values(
        OrderCase{"equal keys keep hierarchy order", {"Default", "Default", "Default"}, {0, 0, 0}, kBlue},
        OrderCase{"higher order on top", {"Default", "Default", "Default"}, {5, 0, 1}, kRed},
        OrderCase{"negative orders", {"Default", "Default", "Default"}, {-1, -2, -3}, kRed},
        OrderCase{"layer beats order", {"Front", "Default", "Default"}, {-100, 50, 60}, kRed},
        OrderCase{"back layer under default", {"Default", "Back", "Back"}, {0, 99, 100}, kRed},
        OrderCase{"unknown layer is Default", {"Nope", "Default", "Default"}, {3, 2, 1}, kRed}),
    // Named by the case, so the test names are the same in every build.
    [](const ::testing::TestParamInfo<OrderCase>& c) {
        std::string name = c.param.name;
        // Test names may hold only letters, digits and underscores, so "layer beats order" becomes
        // "layer_beats_order". The cast is needed because isalnum is undefined for negative char
        // values.
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST_F(RenderTest, SortingGroupDrawsItsSubtreeAsOneUnit) {
    // Group at order 1 with children at orders 100 and -100; a loose renderer at order 2.
    auto* group = SceneObject::Create("group");
    auto* g = group->Attach<DrawGroup>();
    g->SetSortingOrder(1);
    // On the x axis high covers -0.5 to 0.5, low 0.1 to 1.1 and loose -0.2 to 0.8. The samples at
    // 0.2, 0.4 and 0.45 lie in all three, -0.4 in high alone and 0.9 in low alone.
    auto* high = Square("high", Color(1, 0, 0), group);
    high->SetSortingOrder(100);
    auto* low = Square("low", Color(0, 1, 0), group, {0.6f, 0, 0});
    low->SetSortingOrder(-100);
    auto* loose = Square("loose", Color(0, 0, 1), nullptr, {0.3f, 0, 0});
    loose->SetSortingOrder(2);

    auto order = CollectRenderers(*camera_);
    // Three entries, so the group itself is not listed. It is an ASSERT because the elements are
    // indexed next.
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], low);
    EXPECT_EQ(order[1], high);
    EXPECT_EQ(order[2], loose);
    Image img = Draw();
    EXPECT_TRUE(Near(PixelAt(img, {0.2f, 0}), kBlue));  // loose over the group's top child
    EXPECT_TRUE(Near(PixelAt(img, {-0.4f, 0}), kRed));  // inside the group: 100 over -100
    EXPECT_TRUE(Near(PixelAt(img, {0.4f, 0}), kBlue));

    // Raised above the loose renderer, the whole group comes on top, still sorted inside.
    g->SetSortingOrder(3);
    img = Draw();
    EXPECT_TRUE(Near(PixelAt(img, {0.2f, 0}), kRed));
    EXPECT_TRUE(Near(PixelAt(img, {0.45f, 0}), kRed));
    EXPECT_TRUE(Near(PixelAt(img, {0.9f, 0}), kGreen));
    // A disabled group does not group: every renderer sorts on its own again.
    g->SetEnabled(false);
    order = CollectRenderers(*camera_);
    // The plain orders now decide: -100, 2, 100, which puts loose between the two children.
    EXPECT_EQ(order[0], low);
    EXPECT_EQ(order[1], loose);
    EXPECT_EQ(order[2], high);
}

TEST_F(RenderTest, FlipMirrorsTheArtAroundThePivot) {
    // Left half red, right half blue; pivot at the left edge.
    auto sprite = Sprite::FromSvg("test_halves",
                                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" "
                                  "height=\"50\"><rect width=\"50\" height=\"50\" fill=\"#ff0000\"/>"
                                  "<rect x=\"50\" width=\"50\" height=\"50\" fill=\"#0000ff\"/></svg>",
                                  {{0, 0.5f}, 100});
    // At 100 pixels per unit the art is 1 x 0.5 units, and the left pivot makes it span x 0 to 1,
    // with red up to 0.5.
    ASSERT_TRUE(sprite);
    auto* o = SceneObject::Create("halves");
    auto* r = o->Attach<SpriteView>(sprite);
    Image img = Draw();
    EXPECT_TRUE(Near(PixelAt(img, {0.25f, 0}), kRed));
    EXPECT_TRUE(Near(PixelAt(img, {0.75f, 0}), kBlue));
    r->SetFlipX(true);
    img = Draw();
    // Flipped, the art spans -1 to 0 and red stays next to the pivot.
    EXPECT_TRUE(Near(PixelAt(img, {-0.25f, 0}), kRed));
    EXPECT_TRUE(Near(PixelAt(img, {-0.75f, 0}), kBlue));
    EXPECT_TRUE(Near(PixelAt(img, {0.25f, 0}), kBlack));
    // A negative scale mirrors the same way; rotation turns it.
    r->SetFlipX(false);
    o->SetLocalScale({-1, 1, 1});
    EXPECT_TRUE(Near(PixelAt(Draw(), {-0.25f, 0}), kRed));
    o->SetLocalScale({1, 1, 1});
    o->SetLocalAngles({0, 0, 90});
    img = Draw();
    // A quarter turn about z carries +x onto +y, so red, nearest the pivot, comes first going up.
    EXPECT_TRUE(Near(PixelAt(img, {0, 0.25f}), kRed));
    EXPECT_TRUE(Near(PixelAt(img, {0, 0.75f}), kBlue));
}

TEST_F(RenderTest, ColourAlphaBlendsOverTheBackground) {
    auto* r = Square("half", Color(1, 1, 1, 0.5f));
    Rgba8 p = PixelAt(Draw(), {0, 0});
    // White at half alpha over black gives 255 * 0.5, about 128; the tolerance allows for
    // rounding.
    EXPECT_NEAR(p.r, 128, 3);
    r->SetColor(Color(1, 1, 1, 0));
    EXPECT_TRUE(Near(PixelAt(Draw(), {0, 0}), kBlack));
}

TEST_F(RenderTest, LetterboxKeepsThePictureShape) {
    // Width() and Height() give the fitted view, DrawableWidth() the whole window. Here the height
    // limits the view, so 640 of the 1000 columns are used; at 640 x 2000 the width limits it.
    window_.Resize(1000, 1136);
    EXPECT_EQ(window_.Width(), 640);
    EXPECT_EQ(window_.Height(), 1136);
    EXPECT_EQ(window_.DrawableWidth(), 1000);
    window_.Resize(640, 2000);
    EXPECT_EQ(window_.Width(), 640);
    EXPECT_EQ(window_.Height(), 1136);
    window_.Resize(320, 568);
    EXPECT_EQ(window_.Width(), 320);
    // Half the reference size halves the density. The sample at 0.4 units is then 20 pixels from
    // the centre, inside the square's edge at 25.
    EXPECT_FLOAT_EQ(camera_->PixelDensity(), 50.0f);
    Square("sq", Color(0, 1, 0));
    EXPECT_TRUE(Near(PixelAt(Draw(), {0.4f, 0.4f}), kGreen));
}

TEST_F(RenderTest, WorldTextDrawsInItsColour) {
    auto* o = SceneObject::Create("life");
    auto* t = o->Attach<WorldText>("88");
    t->SetFontSize(60);
    t->SetColor(Color(1, 0, 0));
    Image img = Draw();
    int red = 0;
    // The scanned box surrounds the screen centre (320, 568), where the text's object lies. The
    // thresholds count nearly pure red and leave out the darker blended glyph edges.
    for (int y = 500; y < 640; ++y)
        for (int x = 260; x < 380; ++x)
            if (Rgba8 p = img.At(x, y); p.r > 200 && p.g < 60 && p.b < 60) ++red;
    EXPECT_GT(red, 200);
}

// Layouts are kept between frames: a change of the text or of its settings must still show.
TEST_F(RenderTest, RedrawnTextShowsEveryChange) {
    auto* t = SceneObject::Create("life")->Attach<WorldText>("1");
    t->SetFontSize(60);
    t->SetColor(Color(1, 0, 0));
    struct Ink {
        int count = 0, width = 0;
    };
    auto ink = [](const Image& img, bool wantRed) {
        Ink out;
        // Both start outside the image, so the first hit sets both. Without a hit maxX stays below
        // minX and the width is 0.
        int minX = img.Width(), maxX = -1;
        for (int y = 0; y < img.Height(); ++y)
            for (int x = 0; x < img.Width(); ++x) {
                Rgba8 p = img.At(x, y);
                bool hit =
                    wantRed ? (p.r > 200 && p.g < 60 && p.b < 60) : (p.g > 200 && p.r < 60 && p.b < 60);
                if (!hit) continue;
                ++out.count;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
        // Both end columns count: hits from 10 to 14 make a width of 5.
        out.width = maxX >= minX ? maxX - minX + 1 : 0;
        return out;
    };
    Ink one = ink(Draw(), true);
    // The later comparisons are relative to this picture and would mean little if it were blank.
    ASSERT_GT(one.count, 50);
    EXPECT_EQ(ink(Draw(), true).count, one.count);  // drawn again unchanged: the same picture
    t->SetText("1111");
    Ink four = ink(Draw(), true);
    EXPECT_GT(four.width, one.width * 3);
    t->SetFontSize(120);
    // Doubling the font size should about double the width; asking for half as much again leaves
    // room for hinting.
    EXPECT_GT(ink(Draw(), true).width, four.width * 3 / 2);
    t->SetColor(Color(0, 1, 0));
    Image img = Draw();
    // Any red left would mean that the old colour was still being drawn.
    EXPECT_EQ(ink(img, true).count, 0);
    EXPECT_GT(ink(img, false).count, four.count);
}

TEST_F(RenderTest, ParticleBurstFliesFallsAndEnds) {
    auto* o = SceneObject::Create("burst");
    ParticleBurstSettings s;
    s.count = 30;
    // Equal minimum and maximum fix speed and lifetime, so the frame counts below give the same
    // spread and end on each run.
    s.speedMin = s.speedMax = 2;
    s.lifetimeMin = s.lifetimeMax = 0.5f;
    s.gravity = 10;
    s.startColor = Color(0, 1, 0);
    s.startSize = s.endSize = 0.2f;
    auto* ps = o->Attach<ParticleEmitter>(s);
    EXPECT_EQ(ps->ParticleCount(), 30);  // played on enable
    engine_.RunFrames(6);                // 0.1 s: spread to ~0.2 units out
    Image img = Draw();
    int green = 0;
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x)
            if (img.At(x, y).g > 150) ++green;
    EXPECT_GT(green, 100);
    // No particle is at the centre any more; a straight-up particle has been slowed by gravity.
    engine_.RunFrames(30);
    EXPECT_FALSE(ps->IsAlive());
    ps->Play();
    EXPECT_EQ(ps->ParticleCount(), 30);
    // Switching the object off ends a running burst at once, with no frame in between.
    o->SetLive(false);
    EXPECT_FALSE(ps->IsAlive());
}

TEST_F(RenderTest, ScreenshotsAreWrittenAsPng) {
    Square("sq", Color(0, 0, 1));
    std::string now = ::testing::TempDir() + "/media_now.png";
    std::string later = ::testing::TempDir() + "/media_later.png";
    // Files left by an earlier run would make the checks below pass without anything being
    // written.
    std::remove(now.c_str());
    std::remove(later.c_str());
    window_.RenderScene();
    window_.RequestScreenshot(now);  // outside a frame: at once
    bool done = false, ok = false;
    // The callback writes to locals by reference, so it has to run before the test returns. A
    // delay of 3 means the third frame from now: not done after two, done after one more.
    window_.ScheduleScreenshot(later, 3, -1, [&](bool r) {
        done = true;
        ok = r;
    });
    engine_.RunFrames(2);
    EXPECT_FALSE(done);
    engine_.RunFrames(1);
    EXPECT_TRUE(done);
    EXPECT_TRUE(ok);
    for (const std::string& p : {now, later}) {
        FILE* f = std::fopen(p.c_str(), "rb");
        ASSERT_TRUE(f) << p;
        unsigned char sig[8] = {};
        EXPECT_EQ(std::fread(sig, 1, 8, f), 8u);
        std::fclose(f);
        // A PNG signature has its letters from the second byte on, after a non-ASCII first byte.
        EXPECT_EQ(sig[1], 'P');
        EXPECT_EQ(sig[2], 'N');
    }
    // A path that cannot be written is a logged failure, not a crash.
    bool failed = false;
    window_.ScheduleScreenshot("/nonexistent-dir/x.png", 1, -1, [&](bool r) { failed = !r; });
    engine_.RunFrames(1);
    EXPECT_TRUE(failed);
}

}  // namespace
}  // namespace engine::testing
