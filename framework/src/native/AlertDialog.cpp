/*
 * Draws a pending desktop alert as an in-game dialog and sends the pressed button's label back to
 * the plugin. DrawAlertsInGame installs Present, which builds the shade, panel, texts and one or
 * two buttons. A press goes through Answer, while the AlertDialog component checks each update
 * whether the alert is still pending and removes the dialog when it was answered elsewhere.
 */
#include "AlertDialog.h"

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/ui/Ui.h"

namespace Quorvane::Native {

namespace {

namespace ui = engine::ui;
constexpr int kDialogDrawOrder = 32000;  // above every page, popup and overlay

platform::DesktopPlugin* CurrentDesktop() {
    // Gives null when the current plugin is not the desktop one, so callers must check.
    return dynamic_cast<platform::DesktopPlugin*>(&platform::NativePlugin::Current());
}

// Closes the dialog once its alert has been answered, by its buttons or by anyone else.
class AlertDialog : public engine::Component {
public:
    void Update() override {
        auto* desk = CurrentDesktop();
        if (!desk || !desk->Pending()) engine::SceneObject::Destroy(GetObject());
    }
};

void Answer(engine::SceneObject* dialog, const std::string& button) {
    if (auto* desk = CurrentDesktop()) desk->AnswerAlert(button);
    // The dialog may already be gone by the time of the press; the plugin gets its answer either
    // way.
    if (dialog) engine::SceneObject::Destroy(dialog);
}

ui::Button* AddButton(const char* name, engine::SceneObject* panel, const std::string& label, float x,
                      engine::SceneObject* dialog) {
    auto* b = ui::StandardControls::CreateButton(name, panel, label);
    auto* r = ui::RectTransform::Of(b->GetObject());
    r->SetAnchors({0.5f, 0}, {0.5f, 0});
    r->SetExtraSize({200, 80});
    r->SetAnchorOffset({x, 70});
    // The listener holds a handle rather than the raw pointer and looks the dialog up at the
    // moment of the press.
    engine::Handle<engine::SceneObject> owner(dialog);
    b->onClick().AddListener([owner, label] { Answer(owner.Get(), label); });
    return b;
}

void Present(const platform::PendingAlert& alert) {
    // Without an engine nothing can be drawn, so the alert just stays pending in the plugin.
    if (!engine::Engine::Current()) {
        engine::Log::Info("NativeAlert: no game runs, the alert waits for an answer: " + alert.title);
        return;
    }
    auto* canvas =
        ui::StandardControls::CreateCanvas("NativeAlert", ui::CanvasMode::Overlay, kDialogDrawOrder);
    engine::SceneObject* dialog = canvas->GetObject();
    // A scene change must not take the dialog away while its alert is unanswered.
    engine::SceneObject::KeepAcrossScenes(dialog);
    dialog->Attach<AlertDialog>();
    // The shade takes every press: the game underneath waits for the answer, as under a system alert.
    auto* shade = ui::StandardControls::CreateImage("Shade", dialog, nullptr, engine::Color(0, 0, 0, 0.6f));
    ui::RectTransform::Of(shade->GetObject())->Stretch();
    auto* panel =
        ui::StandardControls::CreateImage("Panel", dialog, nullptr, engine::Color(0.16f, 0.18f, 0.27f, 1));
    ui::RectTransform::Of(panel->GetObject())->SetExtraSize({540, 380});
    auto* title = ui::StandardControls::CreateText("Title", panel->GetObject(), alert.title, 34);
    auto* tr = ui::RectTransform::Of(title->GetObject());
    tr->SetExtraSize({500, 60});
    tr->SetAnchorOffset({0, 130});
    auto* message = ui::StandardControls::CreateText("Message", panel->GetObject(), alert.message, 26);
    auto* mr = ui::RectTransform::Of(message->GetObject());
    mr->SetExtraSize({500, 150});
    mr->SetAnchorOffset({0, 20});
    // An empty negative label means a single centred button. With two, offsets of 125 and -125 and
    // a width of 200 leave a gap of 50 between them.
    bool two = !alert.negative.empty();
    AddButton("PositiveButton", panel->GetObject(), alert.positive, two ? 125.0f : 0.0f, dialog);
    if (two) AddButton("NegativeButton", panel->GetObject(), alert.negative, -125.0f, dialog);
}

}  // namespace

void DrawAlertsInGame(platform::DesktopPlugin& plugin) { plugin.SetAlertPresenter(Present); }

}  // namespace Quorvane::Native
