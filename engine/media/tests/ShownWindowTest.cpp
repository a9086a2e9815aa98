// A shown window (not headless) presents only frames that differ from the last one, and one that
// changed in a part is drawn again only there: what it shows stays what a whole redraw would show.
#include <gtest/gtest.h>

#include "MediaTestSupport.h"
#include "engine/media/SpriteView.h"

namespace engine::testing {
namespace {

class ShownWindowTest : public ::testing::Test {
protected:
    ShownWindowTest() : engine_({.manualClock = true}), window_({.mode = WindowMode::Windowed}) {
        auto* cam = SceneObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->SetLocalPosition({0, 0, -10});
        cam->Attach<Camera>()->backgroundColor = Color(0.1f, 0.2f, 0.3f);
        auto square = SolidSprite("shown_square");
        auto place = [&](const char* name, Color c, Vec3 pos, int order) {
            auto* o = SceneObject::Create(name);
            o->SetLocalPosition(pos);
            auto* v = o->Attach<SpriteView>(square);
            v->SetColor(c);
            v->SetSortingOrder(order);
            return o;
        };
        place("still", Color(0, 0, 1, 0.5f), {-1, -1, 0}, 0);
        mover_ = place("mover", Color(1, 0, 0, 0.8f), {0, 0, 0}, 1);
    }

    // Every pixel of `a` within `tol` of `b`.
    static bool SamePicture(const Image& a, const Image& b, int tol = 2) {
        if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x)
                if (!Near(a.At(x, y), b.At(x, y), tol)) return false;
        return true;
    }

    Engine engine_;
    Window window_;
    SceneObject* mover_ = nullptr;
};

TEST_F(ShownWindowTest, StillFramesAreNotPresentedAndMovesRedrawOnlyWhatChanged) {
    if (!window_.IsOpen() || window_.IsHeadless()) GTEST_SKIP() << "no shown window here";
    engine_.RunFrames(3);
    const long long afterStart = window_.FramesPresented();
    EXPECT_GE(afterStart, 1);
    engine_.RunFrames(10);
    EXPECT_EQ(window_.FramesPresented(), afterStart) << "nothing changed, nothing presented";

    // The mover crosses the still square over several frames; each frame is presented and the
    // shown picture equals a whole redraw of the same scene.
    for (float x : {0.3f, -0.6f, -1.2f, 1.5f}) {
        mover_->SetLocalPosition({x, -0.5f, 0});
        const long long before = window_.FramesPresented();
        engine_.RunFrames(1);
        EXPECT_EQ(window_.FramesPresented(), before + 1);
        const Image shown = window_.ShownPicture();
        window_.RenderScene();
        const Image whole = window_.CaptureFrame();
        EXPECT_TRUE(SamePicture(shown, whole)) << "at x = " << x;
    }
}

// Art drawn at fractions of a pixel (a fill here, as a scaled copy is) is cut to whole pixels by the
// software renderer: a move within the same pixels is still, a move across one is presented, and
// what is shown stays what a whole redraw shows.
TEST_F(ShownWindowTest, MovesWithinAPixelAreStillAndMovesAcrossOneArePresented) {
    if (!window_.IsOpen() || window_.IsHeadless()) GTEST_SKIP() << "no shown window here";
    Rect fill{20.2f, 30.1f, 40.3f, 25.2f};
    const Color colour(0.9f, 0.8f, 0.1f, 0.6f);
    const int system =
        engine_.AddSystem(FramePhase::Render, [&] { window_.GetGraphics().FillRect(fill, colour); });
    engine_.RunFrames(3);
    struct Case {
        Rect fill;
        bool presented;
    };
    const Case cases[] = {
        {{20.7f, 30.1f, 40.9f, 25.2f}, false},  // within the same pixels
        {{20.95f, 30.1f, 40.1f, 25.2f}, false},
        {{21.05f, 30.1f, 40.1f, 25.2f}, true},  // across a pixel to the right
        {{21.5f, 30.1f, 40.6f, 25.2f}, false},
        {{21.5f, 30.1f, 41.0f, 25.2f}, true},  // a pixel wider
        {{21.5f, 30.1f, 41.0f, 26.2f}, true},  // a pixel taller
        {{-5.2f, 30.1f, 41.0f, 26.2f}, true},  // partly off the view
        {{-5.9f, 30.1f, 41.7f, 26.2f}, false},
    };
    for (const Case& c : cases) {
        engine_.RunFrames(1);  // the whole redraw read back below is shown again first
        fill = c.fill;
        const long long before = window_.FramesPresented();
        engine_.RunFrames(1);
        EXPECT_EQ(window_.FramesPresented(), before + (c.presented ? 1 : 0)) << "at x = " << c.fill.x;
        const Image shown = window_.ShownPicture();
        window_.RenderScene();
        window_.GetGraphics().FillRect(fill, colour);
        const Image whole = window_.CaptureFrame();
        EXPECT_TRUE(SamePicture(shown, whole, 0)) << "at x = " << c.fill.x;
    }
    engine_.RemoveSystem(system);
}

}  // namespace
}  // namespace engine::testing
