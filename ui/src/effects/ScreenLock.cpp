#include "Zozid/ScreenLock.h"

#include "Quorvane/Debugger.h"
#include "engine/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace Zozid {

using namespace engine;

void ScreenLock::Initialize() {
    if (instance) return;
    SceneObject* obj = ui::CreateUIObject("__ScreenLock__");
    auto* canvas = obj->AddComponent<ui::Canvas>();
    canvas->SetRenderMode(ui::RenderMode::ScreenSpaceOverlay);
    obj->AddComponent<ui::CanvasScaler>();
    obj->AddComponent<ui::GraphicRaycaster>();
    instance = Handle<ScreenLock>(obj->AddComponent<ScreenLock>());
}

void ScreenLock::Awake() {
    instance = Handle<ScreenLock>(this);
    if (message) return;
    SceneObject* panel = ui::CreateUIObject("Panel", GetObject());
    auto* panelRect = ui::RectTransform::Of(panel);
    panelRect->SetPivot({0.5f, 0.5f});
    panelRect->Stretch();
    auto* image = panel->AddComponent<ui::Image>();
    image->SetColor({0, 0, 0, 0.8f});
    curtain = Handle<ui::Image>(image);

    SceneObject* line = ui::CreateUIObject("Text", panel);
    auto* lineRect = ui::RectTransform::Of(line);
    lineRect->SetPivot({0.5f, 0.5f});
    lineRect->SetAnchors({0, 0.5f}, {1, 0.5f});
    lineRect->SetSizeDelta({0, lineRect->sizeDelta().y});
    auto* text = line->AddComponent<ui::Text>();
    text->SetFont("SystemFont");
    text->SetAlignment(TextAnchor::MiddleCenter);
    text->SetBestFit(true, 10, 30);
    text->SetColor(Color::White());
    text->SetRaycastTarget(false);
    message = Handle<ui::Text>(text);
}

std::string ScreenLock::Text() const { return message ? message->text() : std::string(); }

void ScreenLock::SetText(const std::string& text) {
    Quorvane::Diagnostics::Debugger::Assert(static_cast<bool>(message), "ScreenLock.Text : Message is null.");
    if (message) message->SetText(text);
}

void ScreenLock::SetIndicator(bool on) {
    indicatorOn_ = on;
    if (activityIndicator_) activityIndicator_(on);
}

void ScreenLock::Lock(bool enableCurtain, const std::string& text) {
    Initialize();
    ScreenLock* lock = instance.Get();
    if (!lock) return;
    lock->GetObject()->SetActive(true);
    lock->SetText(text);
    if (lock->curtain) lock->curtain->GetObject()->SetActive(enableCurtain);
    SetIndicator(true);
}

void ScreenLock::Unlock() {
    Initialize();
    SetIndicator(false);
    if (ScreenLock* lock = instance.Get()) lock->GetObject()->SetActive(false);
}

}  // namespace Zozid
