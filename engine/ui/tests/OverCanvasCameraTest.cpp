// A camera marked overCanvases draws its layer above the UI canvases; every other camera's world
// stays under them.
#include <filesystem>

#include "UiTestUtil.h"
#include "engine/media/Camera.h"
#include "engine/media/Image.h"
#include "engine/media/Sprite.h"
#include "engine/media/SpriteView.h"
#include "engine/media/Window.h"

using namespace uitest;

namespace {

constexpr int kFlyLayer = 7;

engine::SpritePtr Square() {
    auto s = engine::Sprite::FromSvg("over_canvas_square",
                                     "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">"
                                     "<rect width=\"100\" height=\"100\" fill=\"#ffffff\"/></svg>");
    engine::Sprites::Register(s);
    return s;
}

class OverCanvasCameraTest : public UiFixture {
protected:
    // A small picture: 160 x 284 at 25 pixels per world unit.
    engine::Window window{
        engine::WindowOptions{.designWidth = 160, .designHeight = 284, .mode = engine::WindowMode::Headless}};
    engine::Camera* play = nullptr;
    engine::Camera* effects = nullptr;

    void SetUp() override {
        UiFixture::SetUp();
        SceneObject* camObj = SceneObject::Create("Main Camera");
        camObj->SetTag("MainCamera");
        camObj->SetLocalPosition({0, 0, -10});
        play = camObj->Attach<engine::Camera>();
        play->backgroundColor = Color::Black();
        play->visibleLayers &= ~(1u << kFlyLayer);
        // Rides on the play camera: the same view of the same world.
        SceneObject* fxObj = SceneObject::Create("Effects Camera", camObj);
        effects = fxObj->Attach<engine::Camera>();
        effects->clearMode = engine::ClearMode::Nothing;
        effects->visibleLayers = 1u << kFlyLayer;
        effects->overCanvases = true;

        auto sprite = Square();
        auto* world = SceneObject::Create("World")->Attach<engine::SpriteView>(sprite);
        world->GetObject()->SetLocalPosition({-1, 0, 0});
        world->SetColor(Color(0, 1, 0));
        world->SetDrawLayerName("UI");  // the highest draw layer is still under the canvases
        world->SetSortingOrder(1000);
        auto* coin = SceneObject::Create("Coin")->Attach<engine::SpriteView>(sprite);
        coin->GetObject()->SetLocalPosition({1, 0, 0});
        coin->GetObject()->SetLayer(kFlyLayer);
        coin->SetColor(Color(1, 0, 0));

        // A popup's curtain over the whole screen.
        Canvas* canvas = MakeCanvas("Popup", 20);
        Panel("Curtain", canvas->GetObject(), {-1000, -1000, 4000, 4000})->SetColor(Color(0, 0, 1));
    }

    engine::Rgba8 PixelAt(const engine::Image& img, Vec2 world) const {
        Vec3 s = play->ScreenFromWorld({world.x, world.y, 0});
        return img.At(static_cast<int>(s.x), img.Height() - 1 - static_cast<int>(s.y));
    }
};

TEST_F(OverCanvasCameraTest, ItsSpritesShowAboveAnOverlayCanvasAndTheWorldStaysUnder) {
    ASSERT_TRUE(window.IsOpen());
    Frame(2);
    engine::Image shot = window.CaptureFrame();
    ASSERT_EQ(shot.Width(), 160);
    const engine::Rgba8 coin = PixelAt(shot, {1, 0}), world = PixelAt(shot, {-1, 0}),
                        bare = PixelAt(shot, {0, 3});
    EXPECT_GT(coin.r, 240);
    EXPECT_LT(coin.b, 15) << "the coin is drawn over the curtain";
    EXPECT_GT(world.b, 240);
    EXPECT_LT(world.g, 15) << "the play camera's sprites stay under the canvas";
    EXPECT_GT(bare.b, 240);
    // The frame's screenshot is read back after that pass.
    const std::string path = std::string(TW_BINARY_DIR) + "/ui_over_canvas_camera.png";
    std::filesystem::remove(path);
    window.RequestScreenshot(path);
    Frame();
    EXPECT_TRUE(std::filesystem::exists(path));

    // Without the mark the same camera draws before the canvases: the curtain hides the coin.
    effects->overCanvases = false;
    Frame();
    EXPECT_GT(PixelAt(window.CaptureFrame(), {1, 0}).b, 240);
}

}  // namespace
