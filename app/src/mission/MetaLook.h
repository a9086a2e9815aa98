#pragma once
// The look the meta-feature popups share (daily mission, ball skins): a cream panel with a ribbon
// title over a dim curtain that pops in, and a small helper for "{0:D2}"-style numbers.
#include <cstdio>
#include <string>

#include "UiKit.h"
#include "Zozid/CustomPopupAnimation.h"
#include "engine/SceneObject.h"

namespace tarnwhistle::meta {

inline engine::SceneObject* PopupBody(engine::SceneObject* o, const std::string& title, engine::Vec2 size,
                                      float ribbonWidth = 400) {
    return ui::PopupBody(o, title, size, {.ribbonWidth = ribbonWidth});
}

inline std::string Two(int n) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d", n);
    return b;
}

}  // namespace tarnwhistle::meta
