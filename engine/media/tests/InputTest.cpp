// Input from injected SDL events: the back key, the pointer from mouse and touch, the UI's claim,
// messages to the object under the pointer, focus and quit.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MediaTestSupport.h"
#include "engine/Component.h"
#include "engine/media/Input.h"

namespace engine::testing {
namespace {

class InputTest : public MediaTest {
protected:
    Uint32 WindowId() const { return 0; }
    void Key(SDL_Scancode sc, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = sc;
        e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
        SDL_PushEvent(&e);
    }
    // Window coordinates (y down).
    void Mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = x;
            e.button.y = y;
        }
        SDL_PushEvent(&e);
    }
    void Finger(Uint32 type, SDL_FingerID id, float nx, float ny) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = nx;
        e.tfinger.y = ny;
        SDL_PushEvent(&e);
    }
    void Frame() { engine_.RunFrames(1); }
};

TEST_F(InputTest, BackKeyIsReleasedForOneFrame) {
    for (SDL_Scancode sc : {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_AC_BACK}) {
        Key(sc, true);
        Frame();
        EXPECT_TRUE(Input::KeyPressed(KeyId::Escape));
        EXPECT_TRUE(Input::GetKey(KeyId::Escape));
        EXPECT_FALSE(Input::BackKeyReleased());
        Key(sc, true);  // key repeat is no new press
        Frame();
        EXPECT_FALSE(Input::KeyPressed(KeyId::Escape));
        Key(sc, false);
        Frame();
        EXPECT_TRUE(Input::BackKeyReleased()) << sc;
        EXPECT_FALSE(Input::GetKey(KeyId::Escape));
        Frame();
        EXPECT_FALSE(Input::BackKeyReleased());
    }
    Key(SDL_SCANCODE_A, true);
    Key(SDL_SCANCODE_A, false);
    Frame();  // pressed and released within one frame: both edges are seen
    EXPECT_TRUE(Input::KeyPressed(KeyId::A));
    EXPECT_TRUE(Input::KeyReleased(KeyId::A));
}

TEST_F(InputTest, MousePointerDownHeldUpInGameViewPixels) {
    Mouse(SDL_MOUSEBUTTONDOWN, 100, 136);  // window y down: 1000 px above the bottom
    Frame();
    EXPECT_TRUE(Input::GetPointerDown());
    EXPECT_TRUE(Input::GetPointer());
    EXPECT_EQ(Input::PointerPosition(), Vec2(100, 1000));
    EXPECT_TRUE(Input::MousePressed(MouseButton::Left));
    Mouse(SDL_MOUSEMOTION, 110, 136);
    Frame();
    EXPECT_FALSE(Input::GetPointerDown());
    EXPECT_TRUE(Input::GetPointer());
    EXPECT_EQ(Input::Current()->RawPointer().delta, Vec2(10, 0));
    Mouse(SDL_MOUSEBUTTONUP, 120, 136);
    Frame();
    EXPECT_TRUE(Input::GetPointerUp());
    EXPECT_FALSE(Input::GetPointer());
    EXPECT_EQ(Input::PointerPosition(), Vec2(120, 1000));

    // With a letterboxed window the bars are outside the picture.
    window_.Resize(1000, 1136);
    Mouse(SDL_MOUSEBUTTONDOWN, 180, 1136 - 5);
    Frame();
    EXPECT_EQ(Input::PointerPosition(), Vec2(0, 5));
}

TEST_F(InputTest, TouchFollowsTheFirstFingerAndSingleTouchCountsOne) {
    Finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f);
    Finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f);
    Frame();
    EXPECT_TRUE(Input::GetPointerDown());
    EXPECT_EQ(Input::PointerPosition(), Vec2(320, 568));
    EXPECT_TRUE(Input::Current()->RawPointer().fromTouch);
    EXPECT_EQ(Input::TouchCount(), 2);
    Input::SetMultiTouchEnabled(false);
    EXPECT_EQ(Input::TouchCount(), 1);
    Finger(SDL_FINGERMOTION, 8, 0.9f, 0.9f);  // the second finger does not move the pointer
    Finger(SDL_FINGERUP, 8, 0.9f, 0.9f);
    Frame();
    EXPECT_TRUE(Input::GetPointer());
    EXPECT_EQ(Input::PointerPosition(), Vec2(320, 568));
    Finger(SDL_FINGERUP, 7, 0.25f, 0.5f);
    Frame();
    EXPECT_TRUE(Input::GetPointerUp());
    EXPECT_EQ(Input::PointerPosition(), Vec2(160, 568));
    EXPECT_EQ(Input::TouchCount(), 0);
}

TEST_F(InputTest, UiClaimKeepsThePressFromGameplay) {
    // The UI owns the top half of the screen.
    Input::Current()->SetUiHitTest([](Vec2 p) { return p.y > 568; });
    Mouse(SDL_MOUSEBUTTONDOWN, 100, 100);  // top half
    Frame();
    EXPECT_TRUE(Input::Current()->RawPointer().down);
    EXPECT_TRUE(Input::Current()->PointerClaimedByUi());
    EXPECT_FALSE(Input::GetPointerDown());
    Mouse(SDL_MOUSEMOTION, 100, 1000);  // dragging into gameplay's half stays the UI's
    Frame();
    EXPECT_FALSE(Input::GetPointer());
    Mouse(SDL_MOUSEBUTTONUP, 100, 1000);
    Frame();
    EXPECT_TRUE(Input::Current()->RawPointer().up);
    EXPECT_FALSE(Input::GetPointerUp());
    // The next press in gameplay's half is gameplay's.
    Mouse(SDL_MOUSEBUTTONDOWN, 100, 1000);
    Frame();
    EXPECT_TRUE(Input::GetPointerDown());
}

class Recorder : public Component {
public:
    explicit Recorder(std::vector<std::string>* log) : log_(log) {}
    void OnCreate() override {
        for (const char* m :
             {"OnMouseEnter", "OnMouseExit", "OnMouseDown", "OnMouseDrag", "OnMouseUp", "OnMouseUpAsButton"})
            RegisterMessage(m, [this, m](const std::any&) { log_->push_back(m); });
    }
    std::vector<std::string>* log_;
};

TEST_F(InputTest, PointerOverColliderMessages) {
    std::vector<std::string> log;
    auto* target = SceneObject::Create("playArea");
    target->Attach<Recorder>(&log);
    Handle<SceneObject> th(target);
    // The hit tester stands in for physics: the lower half of the world is the play area.
    Input::Current()->SetPointerHitTester([th](Vec2 world) { return world.y < 0 ? th.Get() : nullptr; });

    Mouse(SDL_MOUSEMOTION, 320, 900);  // y down: below the centre
    Frame();
    Mouse(SDL_MOUSEBUTTONDOWN, 320, 900);
    Frame();
    Mouse(SDL_MOUSEMOTION, 330, 900);
    Frame();
    Mouse(SDL_MOUSEBUTTONUP, 330, 900);
    Frame();
    Mouse(SDL_MOUSEMOTION, 330, 100);  // leaves
    Frame();
    std::vector<std::string> expected = {"OnMouseEnter", "OnMouseDown",       "OnMouseDrag",
                                         "OnMouseUp",    "OnMouseUpAsButton", "OnMouseExit"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(Input::Current()->ObjectUnderPointer(), nullptr);

    // A press claimed by the UI reaches no collider.
    log.clear();
    Input::Current()->SetUiHitTest([](Vec2) { return true; });
    Mouse(SDL_MOUSEBUTTONDOWN, 320, 900);
    Frame();
    Mouse(SDL_MOUSEBUTTONUP, 320, 900);
    Frame();
    EXPECT_TRUE(log.empty());
}

TEST_F(InputTest, FocusPausesAndQuitAsksTheEngineToStop) {
    Key(SDL_SCANCODE_SPACE, true);
    Frame();
    EXPECT_TRUE(Input::GetKey(KeyId::Space));
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
    Frame();
    EXPECT_TRUE(engine_.IsPaused());
    EXPECT_FALSE(Input::GetKey(KeyId::Space));  // losing focus lets go of everything held
    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    SDL_PushEvent(&e);
    Frame();
    EXPECT_FALSE(engine_.IsPaused());
    e = {};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    Frame();
    EXPECT_TRUE(engine_.QuitRequested());
}

}  // namespace
}  // namespace engine::testing
