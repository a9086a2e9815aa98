/*
 * Composes the popups' panels, rows, switches and buttons from the UI kit's sprites, labels and
 * layout calls. Builders create their objects under the given parent and return the piece the
 * caller goes on to use. A switch also carries a component that compares the toggle with what it
 * last drew on each update, so a state set quietly reaches the knob and caption too.
 */
#include "PopupLook.h"

#include "Zozid/CustomPopupAnimation.h"
#include "engine/SceneObject.h"
#include "engine/ui/Toggle.h"

namespace tarnwhistle::ui {

using engine::Handle;
using engine::SceneObject;

const Color kGreen = Color::FromBytes(0x4c, 0xc3, 0x5a);
const Color kOrange = Color::FromBytes(0xf2, 0x8a, 0x2a);
const Color kBlue = Color::FromBytes(0x4c, 0x6b, 0xff);

namespace {

// Keeps the knob and the caption in step with the toggle, however it was set.
class SwitchLook : public engine::Component {
public:
    Handle<eui::Toggle> toggle;
    Handle<SceneObject> knob;
    Handle<eui::Text> caption;
    // Half the knob's path: it rests at -30 when off and 30 when on, matching where Switch first
    // places it.
    float travel = 30;
    void Update() override {
        eui::Toggle* t = toggle.Get();
        if (!t) return;
        const bool on = t->isOn();
        // shown_ starts as false, so drawn_ is needed to get an off switch through its first draw.
        if (on == shown_ && drawn_) return;
        drawn_ = true;
        shown_ = on;
        if (SceneObject* k = knob.Get())
            eui::RectTransform::Of(k)->SetAnchorOffset({on ? travel : -travel, 0});
        if (eui::Text* c = caption.Get()) {
            c->SetText(on ? "开" : "关");
            // The caption moves to the side the knob has left: knob at 30, caption at -22, and the
            // reverse when off.
            eui::RectTransform::Of(c->GetObject())->SetAnchorOffset({on ? -22.0f : 22.0f, 1});
        }
    }
    // Forces one redraw after activation, even if the state has not changed.
    void OnActivate() override { drawn_ = false; }

private:
    bool shown_ = false;
    bool drawn_ = false;
};

}  // namespace

SceneObject* PopupPanel(SceneObject* o, const std::string& title, Vec2 size) {
    // The ribbon stays at least 100 narrower than the panel: a 560 panel gets the full 440, a 520
    // panel gets 420.
    return PopupBody(o, title, size,
                     {.ribbonWidth = std::min(440.0f, size.x - 100), .titleSize = 44, .onRealClock = true});
}

SceneObject* Row(SceneObject* parent, const std::string& name, const std::string& icon, Color badge,
                 const std::string& caption, Vec2 pos, Vec2 size) {
    SceneObject* row =
        Sprite(parent, name, "ui_well", {0.5f, 1}, pos, size, kWellSlices, Color(0.88f, 0.66f, 0.36f, 0.25f))
            ->GetObject();
    // The badge leaves 10 above and below. A 96-high row gives a 76 badge centred at x 52, so it
    // starts 14 from the left edge.
    const float badgeSize = size.y - 20;
    SceneObject* b = Sprite(row, "Badge", "ui_well", {0, 0.5f}, {14 + badgeSize / 2, 0},
                            {badgeSize, badgeSize}, kWellSlices, badge)
                         ->GetObject();
    Sprite(b, "Icon", icon, {0.5f, 0.5f}, {0, 0}, {badgeSize * 0.62f, badgeSize * 0.62f});
    eui::Text* t = Label(row, "Caption", caption, 32, kBrown, {0, 0.5f}, {0, 2}, {260, size.y});
    t->SetAlignment(engine::BoxAlign::MiddleLeft);
    // 130 is half the label's 260 width, which puts its left edge at badgeSize + 36. In a 96-high
    // row that is 112, and the badge ends at 90.
    eui::RectTransform::Of(t->GetObject())->SetAnchorOffset({badgeSize + 36 + 130, 2});
    return row;
}

eui::Toggle* Switch(SceneObject* parent, const std::string& name, Vec2 anchor, Vec2 pos,
                    std::function<void()> onChange) {
    const Vec2 size{128, 60};
    SceneObject* o = eui::CreateElement(name, parent);
    Place(o->Attach<eui::Image>(), anchor, pos, size);
    // The root image is fully transparent; what the player sees are the child sprites stacked on
    // it.
    o->Attached<eui::Image>()->SetColor(Color(1, 1, 1, 0));
    Sprite(o, "Track", "ui_well", {0.5f, 0.5f}, {0, 0}, size, kWellSlices,
           Color::FromBytes(0xc9, 0xbb, 0xa4));
    eui::Image* on = Sprite(o, "On", "ui_well", {0.5f, 0.5f}, {0, 0}, size, kWellSlices, kGreen);
    eui::Text* caption = Label(o, "State", "关", 26, Color::White(), {0.5f, 0.5f}, {22, 1}, {60, 50}, true);
    eui::Image* knob = Sprite(o, "Knob", "set_switch_knob", {0.5f, 0.5f}, {-30, 0}, {54, 54});
    auto* toggle = o->Attach<eui::Toggle>();
    toggle->SetLookTarget(o->Attached<eui::Image>());
    toggle->SetVisual(on);
    toggle->checkFade = eui::Toggle::CheckFade::None;
    auto* look = o->Attach<SwitchLook>();
    // Handles, not pointers: if a part is destroyed, SwitchLook finds null and skips it.
    look->toggle = Handle<eui::Toggle>(toggle);
    look->knob = Handle<SceneObject>(knob->GetObject());
    look->caption = Handle<eui::Text>(caption);
    // The new value is dropped, so onChange has to read the toggle itself. An empty onChange is
    // accepted.
    toggle->onValueChanged().AddListener([fn = std::move(onChange)](bool) {
        if (fn) fn();
    });
    return toggle;
}

eui::Image* Plain(SceneObject* parent, const std::string& name, Color color, Vec2 anchor, Vec2 pos,
                  Vec2 size) {
    eui::Image* img = eui::StandardControls::CreateImage(name, parent, nullptr, color);
    // Decoration must not catch taps meant for what lies under it.
    img->SetHitTarget(false);
    Place(img, anchor, pos, size);
    return img;
}

eui::Button* RoundButton(SceneObject* parent, const std::string& name, const std::string& sprite,
                         const std::string& icon, const std::string& caption, Vec2 pos,
                         std::function<void()> onClick) {
    eui::Button* b = Button(parent,
                            {.name = name,
                             .sprite = sprite,
                             .anchor = {0.5f, 1},
                             .pos = pos,
                             .size = {104, 96},
                             .icon = icon,
                             .iconSize = {52, 52}},
                            std::move(onClick));
    // The caption hangs from the "Look" child so it follows the button's visible part. Centred 22
    // below the bottom edge and 36 high, it starts 4 below the button.
    Label(b->GetObject()->Find("Look"), "Caption", caption, 26, kBrown, {0.5f, 0}, {0, -22}, {150, 36});
    return b;
}

}  // namespace tarnwhistle::ui
