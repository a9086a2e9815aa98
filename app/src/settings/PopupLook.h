#pragma once
// The look shared by the settings popups and the prompts: a cream panel with a ribbon title over a
// dim curtain that pops on the real clock (these popups also show over a paused board), rows with a
// round icon badge, and an on / off switch.
#include <functional>
#include <string>

#include "UiKit.h"

namespace engine::ui {
class Toggle;
}

namespace tarnwhistle::ui {

extern const Color kGreen;
extern const Color kOrange;
extern const Color kBlue;

// The popup's visible root under its screen object; the pop animation is attached to `o`.
engine::SceneObject* PopupPanel(engine::SceneObject* o, const std::string& title, Vec2 size);

// A light well across the panel with a round badge (icon on colour) and a caption on its left.
engine::SceneObject* Row(engine::SceneObject* parent, const std::string& name, const std::string& icon,
                         Color badge, const std::string& caption, Vec2 pos, Vec2 size);

// An on / off switch: a track that turns green, a knob that slides, "开" or "关". `onChange` runs
// after a tap has flipped it (not after SetOnQuietly).
eui::Toggle* Switch(engine::SceneObject* parent, const std::string& name, Vec2 anchor, Vec2 pos,
                    std::function<void()> onChange);

// A plain coloured rectangle (bars, lines).
eui::Image* Plain(engine::SceneObject* parent, const std::string& name, Color color, Vec2 anchor, Vec2 pos,
                  Vec2 size);

// A round coloured button with a white icon and a caption under it.
eui::Button* RoundButton(engine::SceneObject* parent, const std::string& name, const std::string& sprite,
                         const std::string& icon, const std::string& caption, Vec2 pos,
                         std::function<void()> onClick);

}  // namespace tarnwhistle::ui
