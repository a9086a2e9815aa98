/*
 * Shows a single overlay with a message while the program is busy. Lock and Unlock are the way in:
 * both call Initialize, which builds the object once, and then switch it and the activity
 * indicator on or off. OnCreate records the instance and builds the panel and text only when no
 * message was already assigned, so a ready-made layout is left as it is.
 */
#include "Zozid/ScreenLock.h"

#include "Quorvane/Debugger.h"
#include "engine/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasHitTester.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace Zozid {

using namespace engine;

void ScreenLock::Initialize() {
    // An existing instance is kept, so repeated Lock and Unlock calls share one overlay.
    if (instance) return;
    SceneObject* obj = ui::CreateElement("__ScreenLock__");
    auto* canvas = obj->Attach<ui::Canvas>();
    canvas->SetCanvasMode(ui::CanvasMode::Overlay);
    obj->Attach<ui::CanvasFit>();
    obj->Attach<ui::CanvasHitTester>();
    instance = Handle<ScreenLock>(obj->Attach<ScreenLock>());
}

void ScreenLock::OnCreate() {
    instance = Handle<ScreenLock>(this);
    if (message) return;
    SceneObject* panel = ui::CreateElement("Panel", GetObject());
    auto* panelRect = ui::RectTransform::Of(panel);
    panelRect->SetPivot({0.5f, 0.5f});
    panelRect->Stretch();
    auto* image = panel->Attach<ui::Image>();
    image->SetColor({0, 0, 0, 0.8f});
    curtain = Handle<ui::Image>(image);

    SceneObject* line = ui::CreateElement("Text", panel);
    auto* lineRect = ui::RectTransform::Of(line);
    lineRect->SetPivot({0.5f, 0.5f});
    // Anchors from 0 to 1 across with zero extra width make the line as wide as the panel, while
    // its own height is kept.
    lineRect->SetAnchors({0, 0.5f}, {1, 0.5f});
    lineRect->SetExtraSize({0, lineRect->extraSize().y});
    auto* text = line->Attach<ui::Text>();
    text->SetFont("SystemFont");
    text->SetAlignment(BoxAlign::MiddleCenter);
    text->SetShrinkToFit(true, 10, 30);
    text->SetColor(Color::White());
    // The text takes no pointer hits itself.
    text->SetHitTarget(false);
    message = Handle<ui::Text>(text);
}

std::string ScreenLock::Text() const { return message ? message->text() : std::string(); }

void ScreenLock::SetText(const std::string& text) {
    Quorvane::Diagnostics::Debugger::Assert(static_cast<bool>(message), "ScreenLock.Text : Message is null.");
    if (message) message->SetText(text);
}

void ScreenLock::SetIndicator(bool on) {
    // The state is stored even when no activityIndicator_ is set, so it can still be read later.
    indicatorOn_ = on;
    if (activityIndicator_) activityIndicator_(on);
}

void ScreenLock::Lock(bool enableCurtain, const std::string& text) {
    Initialize();
    ScreenLock* lock = instance.Get();
    if (!lock) return;
    // Locks are not counted: a second Lock only replaces the text and curtain state, and one
    // Unlock ends them both.
    lock->GetObject()->SetLive(true);
    lock->SetText(text);
    if (lock->curtain) lock->curtain->GetObject()->SetLive(enableCurtain);
    SetIndicator(true);
}

void ScreenLock::Unlock() {
    Initialize();
    SetIndicator(false);
    if (ScreenLock* lock = instance.Get()) lock->GetObject()->SetLive(false);
}

}  // namespace Zozid
