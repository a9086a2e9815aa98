#pragma once
// A manual-clock engine with a fake finger, and small builders for the UI tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/ui/Ui.h"

namespace uitest {

// The UI's Image and Text, not the media's picture type.
using engine::BoxAlign;
using engine::Color;
using engine::Component;
using engine::Ease;
using engine::Engine;
using engine::EngineOptions;
using engine::Rect;
using engine::SceneObject;
using engine::Time;
using engine::Vec2;
using engine::Vec3;
using namespace engine::ui;

inline void ExpectVec(Vec2 a, Vec2 b, float eps = 0.01f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}
inline void ExpectRect(Rect a, Rect b, float eps = 0.01f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.width, b.width, eps);
    EXPECT_NEAR(a.height, b.height, eps);
}

// The screen is the reference 640 x 1136 (no window), so canvas units are screen pixels.
class UiFixture : public ::testing::Test {
protected:
    std::vector<std::string> log;  // outlives the engine: listeners may still write while it shuts down
    Engine eng{EngineOptions{.manualClock = true}};
    PointerInput finger;

    void SetUp() override {
        UiSystem::Get()->Events().SetPointerSource([this] { return finger; });
        UiSystem::Get()->Events().SetDragThreshold(10);
    }

    Canvas* MakeCanvas(const std::string& name, int order = 0) {
        return StandardControls::CreateCanvas(name, CanvasMode::Overlay, order);
    }
    // A child rectangle at a screen position (canvas units = pixels here), bottom-left pivoted.
    static RectTransform* Box(const std::string& name, SceneObject* parent, Rect r) {
        SceneObject* o = CreateElement(name, parent);
        auto* rt = o->Attached<RectTransform>();
        rt->SetAnchors({0, 0}, {0, 0});
        rt->SetPivot({0, 0});
        rt->SetExtraSize({r.width, r.height});
        rt->SetAnchorOffset({r.x, r.y});
        return rt;
    }
    static Image* Panel(const std::string& name, SceneObject* parent, Rect r) {
        return Box(name, parent, r)->GetObject()->Attach<Image>();
    }

    void Frame(int n = 1) { eng.RunFrames(n); }
    void Press(Vec2 p) {
        finger = {true, true, p, {}};
        Frame();
    }
    void MoveTo(Vec2 p, int frames = 1) {
        Vec2 from = finger.position;
        for (int i = 1; i <= frames; ++i) {
            finger.position = Vec2::Lerp(from, p, float(i) / frames);
            Frame();
        }
    }
    void Release() {
        finger.held = false;
        finger.present = false;
        Frame();
    }
    void Tap(Vec2 p) {
        Press(p);
        Release();
    }
};

// Records the events an object receives, in order.
inline EventHooks* Record(SceneObject* o, std::vector<std::string>& log, std::vector<EventKind> kinds) {
    auto* t = o->Attached<EventHooks>();
    if (!t) t = o->Attach<EventHooks>();
    for (EventKind k : kinds)
        t->On(k, [&log, o, k](PointerInfo&) { log.push_back(o->Name() + "." + ToString(k)); });
    return t;
}

}  // namespace uitest
