#pragma once
// The app's screen builders: sprite images, labels, pill buttons with press feedback and the "btn"
// sound, counters, and a screen object (page or popup) with its own drawing surface. Every screen
// of the app is built from these, so the look is the same everywhere.
#include <functional>
#include <string>
#include <vector>

#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/Routine.h"
#include "engine/ui/Ui.h"

namespace tarnwhistle::ui {

using engine::Color;
using engine::Vec2;
namespace eui = engine::ui;

extern const Color kBrown;
extern const Color kCream;
extern const eui::SpriteBorder kPanelSlices;
extern const eui::SpriteBorder kRibbonSlices;
extern const eui::SpriteBorder kButtonSlices;
extern const eui::SpriteBorder kWellSlices;

eui::RectTransform* Place(engine::Component* c, Vec2 anchor, Vec2 pos, Vec2 size);
// A sprite image (sliced when slices are given), not a touch target.
eui::Image* Sprite(engine::SceneObject* parent, const std::string& name, const std::string& sprite,
                   Vec2 anchor, Vec2 pos, Vec2 size, eui::SpriteBorder slices = {},
                   Color tint = Color::White());
// A plain colour stretched over the parent (curtains, backdrops).
eui::Image* Fill(engine::SceneObject* parent, const std::string& name, Color color);
eui::Text* Label(engine::SceneObject* parent, const std::string& name, const std::string& text, float size,
                 Color color, Vec2 anchor, Vec2 pos, Vec2 box, bool shadow = false);

// A pressable button: the art, an optional caption, the scale-down press feedback; a click plays
// "btn" (unless silent) and runs onClick.
struct ButtonStyle {
    std::string name{};
    std::string sprite{};
    std::string caption{};
    Vec2 anchor{0.5f, 0.5f};
    Vec2 pos{};
    Vec2 size{200, 90};
    float fontSize = 36;
    bool sliced = true;
    std::string icon{};  // drawn left of the caption, or centred without one
    Vec2 iconSize{56, 56};
};
eui::Button* Button(engine::SceneObject* parent, const ButtonStyle& style, std::function<void()> onClick);
// A handler that calls `method` of `screen` while the screen lives (a button's handler may run
// after its screen has gone).
template <class S>
std::function<void()> On(S* screen, void (S::*method)()) {
    return [self = engine::Handle<S>(screen), method] {
        if (S* s = self.Get()) (s->*method)();
    };
}

// The daily rewards' pair at the foot of a panel, `y` above its bottom: "领取" (green) on the left and
// "双倍领取" (orange, the video's double) on the right; returns the video button.
eui::Button* ClaimButtons(engine::SceneObject* parent, float y, std::function<void()> onClaim,
                          std::function<void()> onVideo);
// The popups' "X" in the top right corner of their panel.
eui::Button* CornerCloseButton(engine::SceneObject* panel, std::function<void()> onClick);

// A popup's panel: a dim curtain, the cream panel with its shadow and a ribbon title, and the
// scale pop with the curtain's fade; returns the panel.
struct PanelLook {
    float ribbonWidth = 400;
    float titleSize = 46;
    bool onRealClock = false;  // pops while the board's time is held (popups over a pause)
    float ribbonHeight = 106;
    Vec2 offset{};                    // the panel's place from the screen's middle
    const char* titleName = "Title";  // the ribbon's text object
    eui::Text** title = nullptr;      // takes the ribbon's text when given
};
engine::SceneObject* PopupBody(engine::SceneObject* popup, const std::string& title, Vec2 size,
                               PanelLook look = {});

// The result-style row of three stars over their dark slots: left, middle (bigger, higher), right,
// each with its burst (hidden until the star pops), behind them a glow; `y` is the side stars'.
struct StarRowLook {
    float y = 95;
    float sideSize = 108;
    float middleSize = 142;
    float glowHeight = 220;
    float burstScale = 1.8f;  // a burst's size against its star's
};
void BuildStarRow(engine::SceneObject* panel, StarRowLook look,
                  std::vector<engine::Handle<engine::SceneObject>>& stars,
                  std::vector<engine::Handle<engine::SceneObject>>& bursts);
// Pops the first `count` stars one after the other with the "star" sound and their bursts.
engine::Routine PopStars(const std::vector<engine::Handle<engine::SceneObject>>& stars,
                         const std::vector<engine::Handle<engine::SceneObject>>& bursts, int count);

// A screen object under a manager: stretched, its own canvas (sort order), scaler and raycaster.
engine::SceneObject* ScreenObject(engine::SceneObject* manager, const std::string& name, int drawOrder);

// A dark counter pill: an icon and a number; returns the number's text.
eui::Text* Counter(engine::SceneObject* parent, const std::string& name, const std::string& icon, Vec2 anchor,
                   Vec2 pos, Vec2 size = {180, 56});

// The player's coins where flying coins land: a Counter named "Coins" with the coin icon; `value`
// takes its number and `landing` its icon.
void CoinCounter(engine::SceneObject* parent, Vec2 anchor, Vec2 pos, Vec2 size,
                 engine::Handle<eui::Text>& value, engine::Handle<eui::RectTransform>& landing);

// Alpha of every graphic below the object (not its own) to `alpha` over `seconds` (at once for 0).
void FadeImages(engine::SceneObject* object, float alpha, float seconds);

}  // namespace tarnwhistle::ui
