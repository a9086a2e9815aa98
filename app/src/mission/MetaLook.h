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
    namespace eui = engine::ui;
    eui::Image* curtain = ui::Fill(o, "Curtain", engine::Color(0, 0, 0, 0.7f));
    eui::Image* body = ui::Sprite(o, "Body", "ui_panel", {0.5f, 0.5f}, {0, 0}, size, ui::kPanelSlices);
    auto* shadow = body->GetObject()->Attach<eui::DropShadow>();
    shadow->shadowColor = engine::Color(0, 0, 0, 0.3f);
    shadow->shadowOffset = {0, -12};
    eui::Image* ribbon = ui::Sprite(body->GetObject(), "Ribbon", "ui_ribbon", {0.5f, 1}, {0, 8},
                                    {ribbonWidth, 106}, ui::kRibbonSlices);
    eui::Text* t = ui::Label(ribbon->GetObject(), "Title", title, 46, engine::Color::White(), {0.5f, 0.5f},
                             {0, 0}, {ribbonWidth, 106}, true);
    eui::RectTransform::Of(t->GetObject())->Stretch({0, 20}, {0, 0});
    auto* anim = o->Attach<Zozid::CustomPopupAnimation>();
    anim->target = engine::Handle<engine::SceneObject>(body->GetObject());
    anim->curtain = engine::Handle<eui::Image>(curtain);
    return body->GetObject();
}

inline std::string Two(int n) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d", n);
    return b;
}

}  // namespace tarnwhistle::meta
