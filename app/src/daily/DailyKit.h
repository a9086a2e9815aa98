#pragma once
// What the daily popups share: their panel with a ribbon title over a dim curtain, popping in.
#include <string>

#include "UiKit.h"
#include "Zozid/CustomPopupAnimation.h"
#include "engine/SceneObject.h"

namespace tarnwhistle::daily {

inline engine::SceneObject* PopupBody(engine::SceneObject* o, const std::string& title, engine::Vec2 size) {
    return ui::PopupBody(o, title, size, {.ribbonWidth = 440});
}

}  // namespace tarnwhistle::daily
