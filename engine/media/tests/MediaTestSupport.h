#pragma once
// A headless engine with a window and a camera at the origin, for the media tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/media/Camera.h"
#include "engine/media/Image.h"
#include "engine/media/Sprite.h"
#include "engine/media/Window.h"

namespace engine::testing {

inline SpritePtr SolidSprite(const std::string& name, int w = 100, int h = 100,
                             const char* fill = "#ffffff") {
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) +
                      "\" height=\"" + std::to_string(h) + "\"><rect width=\"" + std::to_string(w) +
                      "\" height=\"" + std::to_string(h) + "\" fill=\"" + fill + "\"/></svg>";
    auto s = Sprite::FromSvg(name, svg);
    Sprites::Register(s);
    return s;
}

class MediaTest : public ::testing::Test {
protected:
    MediaTest() : engine_({.manualClock = true}), window_({.mode = WindowMode::Headless}) {
        cameraObject_ = SceneObject::Create("Main Camera");
        cameraObject_->SetTag("MainCamera");
        cameraObject_->SetLocalPosition({0, 0, -10});
        camera_ = cameraObject_->Attach<Camera>();
        camera_->backgroundColor = Color::Black();
    }

    // Draws the scene and returns the picture.
    Image Draw() {
        window_.RenderScene();
        return window_.CaptureFrame();
    }
    // The pixel under a world point.
    Rgba8 PixelAt(const Image& img, Vec2 world) const {
        Vec3 s = camera_->ScreenFromWorld(world);
        return img.At(static_cast<int>(s.x), img.Height() - 1 - static_cast<int>(s.y));
    }

    Engine engine_;
    Window window_;
    SceneObject* cameraObject_ = nullptr;
    Camera* camera_ = nullptr;
};

// Colours compared with a small tolerance (blending and filtering round).
inline bool Near(Rgba8 a, Rgba8 b, int tol = 6) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

inline std::string ToString(Rgba8 c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

}  // namespace engine::testing
