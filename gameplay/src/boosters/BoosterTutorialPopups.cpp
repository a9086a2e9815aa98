// The four booster introductions, built in code as the play field is: a dim curtain, a panel with
// the booster's icon, name and what it does, and one button that closes it.
#include "gameplay/BoosterTutorialPopups.h"

#include "Zozid/APPopupManager.h"
#include "Zozid/CustomPopupAnimation.h"
#include "engine/Handle.h"
#include "engine/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasHitTester.h"
#include "engine/ui/Image.h"
#include "engine/ui/Pressable.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/StandardControls.h"
#include "engine/ui/Text.h"
#include "gameplay/GameSound.h"

using engine::Color;
using engine::SceneObject;
namespace ui = engine::ui;

// The body starts at 0.7 of its size, so the 560 by 640 panel opens at about 392 by 448. Without a
// body only the sound plays.
void BoosterTutorialPopup::OnWillEnter(const std::any&) {
    GameSound::Play("popup");
    // The pop grows the panel from here back to its own size.
    if (SceneObject* b = body.Get()) b->SetLocalScale({0.7f, 0.7f, 1});
}

void BoosterTutorialPopup::OnWillLeave() { GameSound::Play("popup"); }

// The key counts only when this popup is the current one and stands still; during an animation it
// is dropped, not kept for later.
void BoosterTutorialPopup::OnEscape() {
    if (Zozid::APPopupManager::CurrentPopup() != this || IsPlayingAnimation()) return;
    Hide();
}

void BoosterTutorialPopup::OnClickClose() {
    GameSound::Play("btn");
    Hide();
}

namespace {

// The name is the key by which ShowPopup and EnsureRegistered find the popup, so it must match the
// popup name in the booster's BoosterInfo. The pointers own nothing; Build fills them with string
// literals.
struct Intro {
    const char* name;
    const char* icon;
    const char* title;
    const char* text;
};

// Drawn above the play field's own canvases (the aim slider).
constexpr int kPopupSortingOrder = 20;

// Popup must derive from BoosterTutorialPopup, because its body is set here and the close button
// keeps it as a handle of that base type.
template <class Popup>
void BuildOne(SceneObject* manager, const Intro& intro) {
    SceneObject* root = ui::CreateElement(intro.name, manager);
    ui::RectTransform::Of(root)->Stretch();
    auto* canvas = root->Attach<ui::Canvas>();
    canvas->SetCanvasMode(ui::CanvasMode::CameraView);
    canvas->SetSortingOrder(kPopupSortingOrder);
    // The field is laid out by its height, so the popup keeps to it too.
    root->Attach<ui::CanvasFit>()->widthHeightBlend = 1;
    root->Attach<ui::CanvasHitTester>();
    auto* popup = root->Attach<Popup>();

    // The curtain takes every touch, so nothing of the field under it reacts.
    ui::Image* curtain =
        ui::StandardControls::CreateImage("Curtain", root, nullptr, Color(0.02f, 0.03f, 0.1f, 0.7f));
    ui::RectTransform::Of(curtain->GetObject())->Stretch();

    SceneObject* body = ui::CreateElement("Body", root);
    ui::RectTransform::Of(body)->SetExtraSize({560, 640});
    ui::RectTransform::Of(body)->SetAnchorOffset({0, 60});
    ui::Image* panel = ui::StandardControls::CreateImage("Panel", body);
    panel->SetSprite("popup_panel");
    ui::RectTransform::Of(panel->GetObject())->Stretch();

    // Offsets count from the middle of the 640 px panel, whose top edge is at +320, so a spot d px
    // down the art is written 320 - d: title at 253, icon at 88, text at -107, free line at -208.
    const auto text = [&](const char* name, const char* words, float size, Color colour, engine::Vec2 at,
                          engine::Vec2 box) {
        ui::Text* t = ui::StandardControls::CreateText(name, body, words, size, colour);
        t->SetAlignment(engine::BoxAlign::MiddleCenter);
        auto* rt = ui::RectTransform::Of(t->GetObject());
        rt->SetExtraSize(box);
        rt->SetAnchorOffset(at);
        return t;
    };
    // Panel art: header band at the top 106 px, icon well centred 232 px down, text well below.
    ui::Text* title =
        text("Title", intro.title, 44, Color::FromBytes(0x5a, 0x2a, 0x00), {0, 320 - 67}, {440, 70});
    title->GetObject()->Attach<ui::DropShadow>()->shadowColor = Color(1, 1, 1, 0.45f);
    ui::Image* icon = ui::StandardControls::CreateImage("Icon", body);
    icon->SetSprite(intro.icon);
    ui::RectTransform::Of(icon->GetObject())->SetExtraSize({160, 160});
    ui::RectTransform::Of(icon->GetObject())->SetAnchorOffset({0, 320 - 232});
    text("Text", intro.text, 31, Color::FromBytes(0xff, 0xfb, 0xee), {0, 320 - 427}, {440, 140});
    text("Free", "本关免费使用!", 30, Color::FromBytes(0xff, 0xd2, 0x3f), {0, 320 - 528}, {440, 44});

    SceneObject* close = ui::CreateElement("BtnClose", body);
    auto* closeRt = ui::RectTransform::Of(close);
    closeRt->SetExtraSize({270, 99});
    // The centre lies at -332, 12 px below the panel's lower edge, so the 99 px high button
    // straddles that edge.
    closeRt->SetAnchorOffset({0, -320 - 12});
    ui::Image* face = close->Attach<ui::Image>();
    face->SetSprite("btn_green_wide");
    auto* button = close->Attach<ui::Button>();
    button->SetLookTarget(face);
    ui::Text* label = ui::StandardControls::CreateText("Text", close, "知道了", 36, Color::White());
    label->SetAlignment(engine::BoxAlign::MiddleCenter);
    ui::RectTransform::Of(label->GetObject())->Stretch({0, 8}, {0, 0});
    label->GetObject()->Attach<ui::DropShadow>()->shadowColor = Color::FromBytes(0x1c, 0x6a, 0x2e);
    // The listener holds a handle, not the raw pointer, so a click after the popup is gone does
    // nothing. The IsShowing test drops clicks on a popup that is not up, which would otherwise
    // play the sound and hide it again.
    button->onClick().AddListener([h = engine::Handle<BoosterTutorialPopup>(popup)] {
        if (BoosterTutorialPopup* p = h.Get(); p && p->IsShowing()) p->OnClickClose();
    });

    popup->body = engine::Handle<SceneObject>(body);
    // The animation gets the same body that OnWillEnter shrinks, so both must keep pointing at one
    // object.
    auto* anim = root->Attach<Zozid::CustomPopupAnimation>();
    anim->target = engine::Handle<SceneObject>(body);
    anim->curtain = engine::Handle<ui::Image>(curtain);
    // A finished popup stays switched off until it is shown.
    root->SetLive(false);
}

}  // namespace

namespace BoosterTutorialPopups {

// A null manager builds nothing. A booster added here also needs a BoosterInfo with the same popup
// name, or its introduction is not found.
void Build(SceneObject* manager) {
    if (!manager) return;
    BuildOne<HammerTutorialPopup>(
        manager, {"HammerTutorialPopup", "icon_hammer", "锤子", "一锤敲碎最下面\n一行的砖块。"});
    BuildOne<LaserBallTutorialPopup>(manager, {"LaserBallTutorialPopup", "icon_laser", "激光球",
                                               "下一轮每个被击中的砖块,\n都会打到它的整行和整列。"});
    BuildOne<ThunderTutorialPopup>(
        manager, {"ThunderTutorialPopup", "icon_thunder", "闪电", "闪电劈下,场上所有\n砖块立刻失去生命。"});
    BuildOne<DoubleBallTutorialPopup>(manager, {"DoubleBallTutorialPopup", "icon_doubleball", "双倍球",
                                                "下一轮的球数翻倍,\n成对镜像发射。"});
}

void EnsureRegistered() {
    // One name can stand for all four, since Build makes them together; a second call therefore
    // adds no second set.
    if (Zozid::APPopupManager::Find("HammerTutorialPopup")) return;
    SceneObject* manager = SceneObject::Create("BoosterPopups");
    // The object stays off until the popups and their manager component are in place, then goes
    // live in one step.
    manager->SetLive(false);
    Build(manager);
    manager->Attach<Zozid::APPopupManager>();
    manager->SetLive(true);
}

}  // namespace BoosterTutorialPopups
