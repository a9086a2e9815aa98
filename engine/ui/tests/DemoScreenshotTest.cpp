#include <filesystem>

#include "DemoCanvas.h"
#include "UiTestUtil.h"
#include "engine/media/Window.h"

using namespace uitest;

namespace {

class DemoScreenshotTest : public UiFixture {};

TEST_F(DemoScreenshotTest, TheDemonstrationCanvasDrawsAndAnswersTouches) {
    engine::Window window(engine::WindowOptions{.mode = engine::WindowMode::Headless});
    ASSERT_TRUE(window.IsOpen());
    Canvas* canvas = demo::BuildDemoCanvas(12);
    Frame(10);  // transitions settle
    std::string path = std::string(TW_BINARY_DIR) + "/ui_demo.png";
    std::filesystem::remove(path);
    window.RequestScreenshot(path);
    Frame();
    engine::Image shot = window.CaptureFrame();
    ASSERT_EQ(shot.Width(), 640);
    EXPECT_TRUE(std::filesystem::exists(path));

    // The play button sits in the bottom row of the panel and takes a tap; the grid is laid out.
    SceneObject* play = canvas->GetObject()->Find("Panel/Buttons/PlayButton");
    ASSERT_NE(play, nullptr);
    int clicks = 0;
    play->Attached<Button>()->onClick().AddListener([&] { ++clicks; });
    Tap(RectTransform::Of(play)->ScreenRect().Center());
    EXPECT_EQ(clicks, 1);
    Rect cell0 = RectTransform::Of(canvas->GetObject()->Find("Panel/ShopGrid/Cell0"))->ScreenRect();
    Rect cell4 = RectTransform::Of(canvas->GetObject()->Find("Panel/ShopGrid/Cell4"))->ScreenRect();
    EXPECT_NEAR(cell4.x - cell0.x, 180, 0.5f);
    EXPECT_NEAR(cell0.y - cell4.y, 86, 0.5f);
    // The panel's colour shows where the panel is, the background's outside it.
    Rect panel = RectTransform::Of(canvas->GetObject()->Find("Panel"))->ScreenRect();
    auto px = [&](float x, float y) { return shot.At(int(x), shot.Height() - 1 - int(y)); };
    engine::Rgba8 inPanel = px(panel.x + 30, panel.Center().y + 200);
    engine::Rgba8 outside = px(10, 10);
    EXPECT_GT(inPanel.r, 200);
    EXPECT_LT(outside.r, 150);
}

}  // namespace
