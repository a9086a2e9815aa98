#pragma once
// Input: one pointer (the mouse, or the first finger), keys, the device's back key.
// Events are read once per frame in the Input phase; "down" and "up" hold for that frame.
//
// UI first: the UI toolkit registers a hit test; a press it claims belongs to the UI until it is
// released, and gameplay's view (Input::GetPointer*, collider messages) does not see it.
// Pointer over colliders: a hit tester (the physics layer registers one) names the object under
// a world point; the pointer then sends these messages to that object (SceneObject::NotifyObject):
//   "OnMouseEnter", "OnMouseOver" (each frame), "OnMouseExit"      while it hovers,
//   "OnMouseDown", "OnMouseDrag" (each frame held), "OnMouseUp", "OnMouseUpAsButton"  to the object pressed.
// A touch hovers only while the finger is down.
#include <functional>
#include <memory>

#include "engine/Handle.h"
#include "engine/Math.h"

namespace engine {

class SceneObject;

enum class KeyId {
    None,
    Escape,  // also the phone's back key
    Return,
    Space,
    Backspace,
    Tab,
    Delete,
    Insert,
    Home,
    End,
    PageUp,
    PageDown,
    Left,
    Right,
    Up,
    Down,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Minus,
    Equals,
    Comma,
    Period,
    Slash,
    Count
};

enum class MouseButton { Left = 0, Right = 1, Middle = 2 };

struct PointerState {
    bool held = false;
    bool down = false;  // pressed this frame
    bool up = false;    // released this frame
    bool fromTouch = false;
    Vec2 position{};  // game-view pixels, origin bottom-left, y up
    Vec2 pressPoint{};
    Vec2 delta{};  // moved since the last frame
};

class InputSystem {
public:
    using PointerHitTester = std::function<SceneObject*(Vec2 worldPoint)>;
    using UiHitTest = std::function<bool(Vec2 screenPoint)>;

    InputSystem();
    ~InputSystem();
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    // The pointer as it is, for the UI toolkit and the editor.
    const PointerState& RawPointer() const { return pointer_; }
    // A mouse once it has moved or pressed, a finger while it touches.
    bool PointerPresent() const { return pointerPresent_; }
    // The pointer as gameplay sees it: empty while the UI owns the press.
    PointerState GamePointer() const;
    bool PointerClaimedByUi() const { return uiClaimed_; }

    bool GetKey(KeyId k) const;
    bool KeyPressed(KeyId k) const;
    bool KeyReleased(KeyId k) const;
    bool MouseHeld(MouseButton b) const;
    bool MousePressed(MouseButton b) const;
    bool MouseReleased(MouseButton b) const;
    Vec2 MousePosition() const { return mousePosition_; }
    Vec2 WheelDelta() const { return scroll_; }
    int TouchCount() const;

    bool MultiTouchEnabled() const { return multiTouch_; }
    void SetMultiTouchEnabled(bool enabled) { multiTouch_ = enabled; }

    void SetPointerHitTester(PointerHitTester tester) { hitTester_ = std::move(tester); }
    void SetUiHitTest(UiHitTest test) { uiHitTest_ = std::move(test); }
    // The object the pointer is over (after this frame's hit test), or none.
    SceneObject* ObjectUnderPointer() const { return hovered_.Get(); }

    // --- fed by the window's event pump (and by tests that fake a device)
    void BeginFrame();  // clears this frame's down/up flags
    void OnKey(KeyId k, bool pressed);
    void OnMouseButton(MouseButton b, bool pressed, Vec2 position);
    void OnMouseMove(Vec2 position);
    void OnMouseWheel(Vec2 delta) { scroll_ += delta; }
    void OnTouch(long long fingerId, int phase /*0 down, 1 move, 2 up*/, Vec2 position);
    // After the events: UI claim and collider messages.
    void EndEvents();
    void Reset();  // forget everything held (focus lost)

private:
    struct Keys;
    void PointerPress(Vec2 p, bool touch);
    void PointerRelease(Vec2 p);
    void PointerMove(Vec2 p);

    PointerState pointer_;
    Vec2 lastPosition_{};
    Vec2 mousePosition_{};
    Vec2 scroll_{};
    bool multiTouch_ = true;
    bool uiClaimed_ = false;
    bool pointerPresent_ = false;  // a mouse is always present once moved; a touch while down
    long long activeFinger_ = -1;
    int fingers_ = 0;
    unsigned char mouse_[3] = {0, 0, 0};  // bit 0 held, bit 1 down, bit 2 up
    std::unique_ptr<Keys> keys_;
    PointerHitTester hitTester_;
    UiHitTest uiHitTest_;
    Handle<SceneObject> hovered_;
    Handle<SceneObject> pressed_;
};

// Static view of the current window's input; neutral answers without a window.
class Input {
public:
    static InputSystem* Current();
    static bool GetPointerDown();
    static bool GetPointerUp();
    static bool GetPointer();  // held
    static Vec2 PointerPosition();
    static bool BackKeyReleased();  // Escape or the phone's back key, released this frame
    static bool GetKey(KeyId k);
    static bool KeyPressed(KeyId k);
    static bool KeyReleased(KeyId k);
    static bool MouseHeld(MouseButton b);
    static bool MousePressed(MouseButton b);
    static bool MouseReleased(MouseButton b);
    static Vec2 MousePosition();
    static int TouchCount();
    static bool MultiTouchEnabled();
    static void SetMultiTouchEnabled(bool enabled);
};

}  // namespace engine
