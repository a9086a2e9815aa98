#pragma once
// What the daily popups share: their panel with a ribbon title over a dim curtain, popping in.
#include <string>

#include "UiKit.h"
#include "Zozid/CustomPopupAnimation.h"
#include "engine/SceneObject.h"

namespace tarnwhistle::daily {

inline engine::SceneObject* PopupBody(engine::SceneObject* o, const std::string& title, engine::Vec2 size) {
    namespace eui = engine::ui;
    using engine::Color;
    eui::Image* curtain = ui::Fill(o, "Curtain", Color(0, 0, 0, 0.7f));
    eui::Image* body = ui::Sprite(o, "Body", "ui_panel", {0.5f, 0.5f}, {0, 0}, size, ui::kPanelSlices);
    auto* shadow = body->GetObject()->Attach<eui::DropShadow>();
    shadow->shadowColor = Color(0, 0, 0, 0.3f);
    shadow->shadowOffset = {0, -12};
    eui::Image* ribbon = ui::Sprite(body->GetObject(), "Ribbon", "ui_ribbon", {0.5f, 1}, {0, 8}, {440, 106},
                                    ui::kRibbonSlices);
    eui::Text* t = ui::Label(ribbon->GetObject(), "Title", title, 46, Color::White(), {0.5f, 0.5f}, {0, 0},
                             {440, 106}, true);
    eui::RectTransform::Of(t->GetObject())->Stretch({0, 20}, {0, 0});
    auto* anim = o->Attach<Zozid::CustomPopupAnimation>();
    anim->target = engine::Handle<engine::SceneObject>(body->GetObject());
    anim->curtain = engine::Handle<eui::Image>(curtain);
    return body->GetObject();
}

}  // namespace tarnwhistle::daily
