/*
 * Turns key, mouse and touch events into per-frame input state and into messages for scene
 * objects. BeginFrame clears the one-frame flags, the event handlers then record changes, and
 * EndEvents works out the movement and notifies objects, so they must run in that order. The left
 * mouse button and one finger share a single pointer, which the UI can claim on a press to hide it
 * from gameplay. The static functions at the end forward to the current window's system and return
 * fixed defaults when there is no window.
 */
#include "engine/media/Input.h"

#include <array>

#include "engine/SceneObject.h"
#include "engine/media/Camera.h"
#include "engine/media/Window.h"

namespace engine {

struct InputSystem::Keys {
    std::array<unsigned char, static_cast<std::size_t>(KeyId::Count)> state{};  // bit 0 held, 1 down, 2 up
};

InputSystem::InputSystem() : keys_(std::make_unique<Keys>()) {}
InputSystem::~InputSystem() = default;

// While the UI holds the claim, gameplay gets a default state carrying just the position, so it
// can follow the pointer but not see the click.
PointerState InputSystem::GamePointer() const {
    if (uiClaimed_) {
        PointerState p;
        p.position = pointer_.position;
        return p;
    }
    return pointer_;
}

// The bits are independent: a key pressed and released within one frame goes 0, 3, 6, so it reads
// as pressed and released but not held.
bool InputSystem::GetKey(KeyId k) const { return keys_->state[static_cast<std::size_t>(k)] & 1; }
bool InputSystem::KeyPressed(KeyId k) const { return keys_->state[static_cast<std::size_t>(k)] & 2; }
bool InputSystem::KeyReleased(KeyId k) const { return keys_->state[static_cast<std::size_t>(k)] & 4; }
bool InputSystem::MouseHeld(MouseButton b) const { return mouse_[static_cast<int>(b)] & 1; }
bool InputSystem::MousePressed(MouseButton b) const { return mouse_[static_cast<int>(b)] & 2; }
bool InputSystem::MouseReleased(MouseButton b) const { return mouse_[static_cast<int>(b)] & 4; }
// With multi-touch off, three fingers on the screen count as 1.
int InputSystem::TouchCount() const { return multiTouch_ ? fingers_ : std::min(fingers_, 1); }

void InputSystem::BeginFrame() {
    // A UI claim lasts through the frame of the release, so gameplay never sees that release.
    if (!pointer_.held) uiClaimed_ = false;
    // Keeps the held bit and drops last frame's edges: 3 becomes 1, and 4 becomes 0.
    for (auto& s : keys_->state) s &= 1;
    for (auto& m : mouse_) m &= 1;
    pointer_.down = pointer_.up = false;
    // Remembered before new events arrive, so the delta in EndEvents covers all moves of the frame
    // together.
    lastPosition_ = pointer_.position;
    scroll_ = {};
}

void InputSystem::OnKey(KeyId k, bool pressed) {
    // Count is one past the end of the state array, so it must not be used as an index.
    if (k == KeyId::None || k == KeyId::Count) return;
    auto& s = keys_->state[static_cast<std::size_t>(k)];
    if (pressed) {
        if (!(s & 1)) s |= 2;  // key repeat is not a new press
        s |= 1;
    } else if (s & 1) {
        s = static_cast<unsigned char>((s & ~1) | 4);
    }
}

void InputSystem::PointerPress(Vec2 p, bool touch) {
    pointer_.held = pointer_.down = true;
    pointer_.fromTouch = touch;
    pointer_.position = pointer_.pressPoint = p;
    pointerPresent_ = true;
    // The UI sees the press first; what it claims stays the UI's until the release.
    uiClaimed_ = uiHitTest_ && uiHitTest_(p);
}

void InputSystem::PointerRelease(Vec2 p) {
    // Without a matching press there is no up edge, so a stray release can't trigger a click.
    if (!pointer_.held) return;
    pointer_.held = false;
    pointer_.up = true;
    pointer_.position = p;
}

void InputSystem::PointerMove(Vec2 p) {
    pointer_.position = p;
    pointerPresent_ = true;
}

void InputSystem::OnMouseButton(MouseButton b, bool pressed, Vec2 position) {
    auto& m = mouse_[static_cast<int>(b)];
    mousePosition_ = position;
    if (pressed) {
        if (!(m & 1)) m |= 2;
        m |= 1;
    } else if (m & 1) {
        m = static_cast<unsigned char>((m & ~1) | 4);
    }
    // The button bits above are kept for every button, but the shared pointer follows just the
    // left one, and not while a finger owns it.
    if (b != MouseButton::Left || activeFinger_ >= 0) return;
    if (pressed)
        PointerPress(position, false);
    else
        PointerRelease(position);
}

void InputSystem::OnMouseMove(Vec2 position) {
    mousePosition_ = position;
    if (activeFinger_ < 0) PointerMove(position);
}

// Phase 0 begins a touch and 1 moves it; other values end it. Each new finger is counted, but a
// single active finger drives the pointer.
void InputSystem::OnTouch(long long finger, int phase, Vec2 position) {
    if (phase == 0) {
        ++fingers_;
        // A finger landing while the pointer is already held, by the mouse or another finger, is
        // counted but never takes over, even after the first one lifts.
        if (activeFinger_ < 0 && !pointer_.held) {
            activeFinger_ = finger;
            PointerPress(position, true);
        }
        return;
    }
    if (phase == 2) fingers_ = std::max(0, fingers_ - 1);
    if (finger != activeFinger_) return;
    if (phase == 1) {
        PointerMove(position);
    } else {
        PointerRelease(position);
        activeFinger_ = -1;
    }
}

// Turns everything held into a release and discards pending presses, so state 3 becomes 4. The
// pointer is released in place, which lets the next EndEvents finish a press with OnMouseUp.
void InputSystem::Reset() {
    for (auto& s : keys_->state) s = (s & 1) ? 4 : 0;
    for (auto& m : mouse_) m = (m & 1) ? 4 : 0;
    if (pointer_.held) PointerRelease(pointer_.position);
    activeFinger_ = -1;
    fingers_ = 0;
}

void InputSystem::EndEvents() {
    pointer_.delta = pointer_.position - lastPosition_;
    // Which object is under the pointer: a touch hovers only while it is down.
    SceneObject* over = nullptr;
    // The up test keeps a finished touch hovering for its last frame; otherwise the release could
    // not match the object under it below.
    bool canHover = pointerPresent_ && (!pointer_.fromTouch || pointer_.held || pointer_.up) && !uiClaimed_;
    if (canHover && hitTester_) {
        if (Camera* cam = Camera::Main()) {
            Vec3 w = cam->WorldFromScreen({pointer_.position.x, pointer_.position.y, 0});
            over = hitTester_(w.xy());
        }
    }
    // Messages go through handles: a handler may destroy either object.
    Handle<SceneObject> overH(over);
    if (hovered_.Get() != over) {
        if (SceneObject* old = hovered_.Get()) old->NotifyObject("OnMouseExit");
        hovered_ = overH;
        if (SceneObject* o = overH.Get()) o->NotifyObject("OnMouseEnter");
    }
    if (pointer_.down && !uiClaimed_) {
        // Pressing on empty space stores an empty handle, so the drag and release messages that
        // follow go nowhere.
        pressed_ = overH;
        if (SceneObject* o = pressed_.Get()) o->NotifyObject("OnMouseDown");
    }
    if (SceneObject* o = hovered_.Get()) o->NotifyObject("OnMouseOver");
    // Dragging starts on the frame after the press and goes to the object pressed, even if the
    // pointer has left it.
    if (pointer_.held && !pointer_.down)
        if (SceneObject* o = pressed_.Get()) o->NotifyObject("OnMouseDrag");
    if (pointer_.up) {
        if (SceneObject* o = pressed_.Get()) {
            // Copied because the OnMouseUp handler may change pressed_ or destroy the object. The
            // copy is checked again before the click message, which is sent if the pointer is
            // still over the same object.
            Handle<SceneObject> p = pressed_;
            o->NotifyObject("OnMouseUp");
            if (p.Get() && p.Get() == hovered_.Get()) p->NotifyObject("OnMouseUpAsButton");
        }
        pressed_.Reset();
    }
    // A touch that ended leaves nothing under it.
    if (pointer_.up && pointer_.fromTouch) {
        if (SceneObject* old = hovered_.Get()) old->NotifyObject("OnMouseExit");
        hovered_.Reset();
    }
}

// ---------------------------------------------------------------- static view

InputSystem* Input::Current() {
    Window* w = Window::Current();
    return w ? &w->Input() : nullptr;
}

bool Input::GetPointerDown() {
    auto* i = Current();
    return i && i->GamePointer().down;
}
bool Input::GetPointerUp() {
    auto* i = Current();
    return i && i->GamePointer().up;
}
bool Input::GetPointer() {
    auto* i = Current();
    return i && i->GamePointer().held;
}
Vec2 Input::PointerPosition() {
    auto* i = Current();
    return i ? i->RawPointer().position : Vec2{};
}
bool Input::BackKeyReleased() { return KeyReleased(KeyId::Escape); }
bool Input::GetKey(KeyId k) {
    auto* i = Current();
    return i && i->GetKey(k);
}
bool Input::KeyPressed(KeyId k) {
    auto* i = Current();
    return i && i->KeyPressed(k);
}
bool Input::KeyReleased(KeyId k) {
    auto* i = Current();
    return i && i->KeyReleased(k);
}
bool Input::MouseHeld(MouseButton b) {
    auto* i = Current();
    return i && i->MouseHeld(b);
}
bool Input::MousePressed(MouseButton b) {
    auto* i = Current();
    return i && i->MousePressed(b);
}
bool Input::MouseReleased(MouseButton b) {
    auto* i = Current();
    return i && i->MouseReleased(b);
}
Vec2 Input::MousePosition() {
    auto* i = Current();
    return i ? i->MousePosition() : Vec2{};
}
int Input::TouchCount() {
    auto* i = Current();
    return i ? i->TouchCount() : 0;
}
bool Input::MultiTouchEnabled() {
    auto* i = Current();
    // Without a window this answers true, unlike the button and key queries, which answer false.
    return !i || i->MultiTouchEnabled();
}
void Input::SetMultiTouchEnabled(bool enabled) {
    if (auto* i = Current()) i->SetMultiTouchEnabled(enabled);
}

}  // namespace engine
