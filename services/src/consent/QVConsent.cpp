/*
 * Decides at launch whether a consent screen is needed, picks it by locale and region, and runs
 * the caller's callback once it is answered. Begin and ShowOptOutAdsSetting share one stored
 * callback, so a later call replaces the earlier one's. Instance finds or spawns the flow object
 * and loads the settings; MakeScreen spawns a screen under that object, initialises it and keeps
 * it for reuse. The Show methods hook the screen's event, and the matching listener unhooks
 * itself, hides the screen and ends in FinishConsent.
 */
#include "Quorvane/GDPR/QVConsent.h"

#include <nlohmann/json.hpp>

#include "Quorvane/Debugger.h"
#include "Quorvane/GDPR/ConsentScreens.h"
#include "Quorvane/NativeInterface.h"
#include "Quorvane/Platform.h"
#include "engine/Engine.h"
#include "engine/Resources.h"
#include "engine/SceneObject.h"
#include "engine/media/Window.h"
#include "engine/ui/Ui.h"
#include "platform/BoundedJson.h"

namespace Quorvane {

void RegisterConsentScreenTemplates(engine::Templates& templates);  // ConsentTemplates.cpp

// ---------------------------------------------------------------- settings

bool QVConsentSetting::DidFillEverything() const {
    // One empty field out of the five is enough for false. Instance passes the result to an assert
    // after loading.
    return !companyDisplayName.empty() && !termsOfServiceURL.empty() && !privacyPolicyURL.empty() &&
           !advertisingPartnersURL.empty() && !emailAddressForCRM.empty();
}

QVConsentSetting QVConsentSetting::Load(const std::string& name) {
    auto text = engine::Resources::LoadText("Consent/" + name);
    // Absent settings give empty ones without a log line; settings that cannot be read give empty
    // ones and an error.
    if (!text) return {};
    std::string why;
    auto s = Read(*text, why);
    if (!s) {
        Debugger::LogError("QVConsent : the settings Consent/" + name + " are not a JSON object (" + why +
                           ")");
        return {};
    }
    return *s;
}

std::optional<QVConsentSetting> QVConsentSetting::Read(const std::string& text, std::string& why) {
    nlohmann::json doc;
    // Text above 1 << 20 = 1048576 bytes is refused. Read reports failure through nullopt, with
    // the reason in why.
    if (!platform::ReadJson(text, doc, why, {.maxBytes = std::size_t{1} << 20})) return std::nullopt;
    if (!doc.is_object()) {
        why = "another JSON value";
        return std::nullopt;
    }
    QVConsentSetting s;
    // A key that is absent or holds something other than a string leaves its field empty and is no
    // error here; DidFillEverything is what notices it.
    auto take = [&](const char* key, std::string& out) {
        if (auto it = doc.find(key); it != doc.end() && it->is_string()) out = it->get<std::string>();
    };
    take("companyDisplayName", s.companyDisplayName);
    take("termsOfServiceURL", s.termsOfServiceURL);
    take("privacyPolicyURL", s.privacyPolicyURL);
    take("advertisingPartnersURL", s.advertisingPartnersURL);
    take("emailAddressForCRM", s.emailAddressForCRM);
    return s;
}

// ---------------------------------------------------------------- the flow

void QVConsent::Begin(std::function<void()> callback) {
    // Stored before any branch, because the paths below run it from here, some of them much later
    // from a click.
    _callback = std::move(callback);
    // The engine's UI system routes pointer input to every canvas; there is no dispatcher to add.
    const std::string orientation = CurrentOrientation();
    if (Platform::IsTOSAgreed()) {
        if (QVConsent* flow = Instance()) flow->FinishConsent();
        return;
    }
    QVConsent* flow = Instance();
    if (!flow) {
        Platform::SafeCallback(_callback);  // no screens to ask with: never hold the launch
        return;
    }
    // The locale is tested before the region, so a locale such as "ko_KR" gets the Korean screen
    // whatever IsEU says.
    if (NativeInterface::GetCurrentLocaleID().find("KR") != std::string::npos)
        flow->ShowTOSKR(orientation);
    else if (Platform::IsEU())
        flow->ShowTOSEU(orientation);
    else
        flow->ShowTOSWorld();
}

// Opens whether or not the terms were agreed to before; the callback runs when the player saves.
void QVConsent::ShowOptOutAdsSetting(std::function<void()> callback) {
    _callback = std::move(callback);
    if (QVConsent* flow = Instance()) flow->ShowTargetingAds();
}

QVConsent* QVConsent::Instance() {
    if (!_instance)
        _instance = engine::Handle<QVConsent>(engine::SceneObject::FindFirstOfKind<QVConsent>(true));
    // Reached with an empty handle when the search found no flow object, so one is spawned.
    // Without an engine there is nothing to spawn from, and callers must handle the null.
    if (!_instance) {
        auto* eng = engine::Engine::Current();
        if (!eng) return nullptr;
        RegisterTemplates(eng->ObjectTemplates());
        engine::SceneObject* obj = eng->ObjectTemplates().Spawn("QVConsent");
        _instance = engine::Handle<QVConsent>(obj ? obj->Attached<QVConsent>() : nullptr);
    }
    // Loaded once and kept, before any caller can reach MakeScreen, whose Initialize call needs
    // the settings.
    if (!_settingInstance) {
        _settingInstance = QVConsentSetting::Load(QVConsentSetting::CompanyName);
        Debugger::Assert(_settingInstance->DidFillEverything(), "QVConsent : Fill everything!");
    }
    return _instance.Get();
}

const QVConsentSetting& QVConsent::Setting() {
    // Static, so the returned reference stays valid when no settings are loaded.
    static const QVConsentSetting empty;
    return _settingInstance ? *_settingInstance : empty;
}

void QVConsent::FinishConsent() { Platform::SafeCallback(_callback); }

template <class Screen>
Screen* QVConsent::MakeScreen(engine::Handle<Screen>& field, const std::string& templateName) {
    // An empty handle means the screen was not made yet or is gone. While it lives, the same
    // screen is returned and templateName plays no part.
    if (!field) {
        auto* eng = engine::Engine::Current();
        if (!eng) return nullptr;
        engine::SceneObject* obj = eng->ObjectTemplates().Spawn(templateName, GetObject());
        field = engine::Handle<Screen>(obj ? obj->Attached<Screen>() : nullptr);
        // Done once per spawned screen: the template has filled the handles by now, and the first
        // fill uses up the labels' placeholders.
        if (field) field->Initialize(Setting());
    }
    return field.Get();
}

namespace {
std::string RegionTemplate(const std::string& prefix, const std::string& orientation) {
    // "LandscapeLeft" with the prefix "ConsentEU_" gives "ConsentEU_Landscape"; "Portrait" gives
    // "ConsentEU_Portrait".
    return prefix + (orientation.find("Land") != std::string::npos ? std::string("Landscape") : orientation);
}
}  // namespace

void QVConsent::ShowTOSKR(const std::string& orientation) {
    ConsentKR* s = MakeScreen(consentKR_, RegionTemplate("ConsentKR_", orientation));
    if (!s) return;
    // The returned id is kept for RemoveListener. The screen is reused, so a listener left on it
    // would run the callback twice after the next showing.
    listenerKR_ = s->OnDidClickStartPlaying.AddListener([this] { OnDidClickStartPlayingKR(); });
    s->Show();
}

void QVConsent::ShowTOSEU(const std::string& orientation) {
    ConsentEU* s = MakeScreen(consentEU_, RegionTemplate("ConsentEU_", orientation));
    if (!s) return;
    listenerEU_ = s->OnDidClickStartPlaying.AddListener([this] { OnDidClickStartPlayingEU(); });
    s->Show();
}

void QVConsent::ShowTOSWorld() {
    ConsentWorld* s = MakeScreen(consentWorld_, "ConsentWorld");
    if (!s) return;
    listenerWorld_ = s->OnDidClickStartPlaying.AddListener([this] { OnDidClickStartPlayingWorld(); });
    s->Show();
}

// The one screen that is expected to open again and again; its Show reloads the stored choice
// first.
void QVConsent::ShowTargetingAds() {
    ConsentTargetingAds* s = MakeScreen(consentTargetingAds_, "ConsentTargetingAds");
    if (!s) return;
    s->Show();
    listenerTargeting_ = s->OnDidClickSave.AddListener([this] { OnDidClickSaveTargetingAds(); });
}

void QVConsent::OnDidClickStartPlayingEU() {
    if (ConsentEU* s = consentEU_.Get()) {
        s->OnDidClickStartPlaying.RemoveListener(listenerEU_);
        // Hidden before the callback runs, so the caller carries on with the screen already gone.
        s->Hide();
    }
    FinishConsent();
}

void QVConsent::OnDidClickStartPlayingKR() {
    if (ConsentKR* s = consentKR_.Get()) {
        s->OnDidClickStartPlaying.RemoveListener(listenerKR_);
        s->Hide();
    }
    FinishConsent();
}

void QVConsent::OnDidClickStartPlayingWorld() {
    if (ConsentWorld* s = consentWorld_.Get()) {
        s->OnDidClickStartPlaying.RemoveListener(listenerWorld_);
        s->Hide();
    }
    FinishConsent();
}

void QVConsent::OnDidClickSaveTargetingAds() {
    if (ConsentTargetingAds* s = consentTargetingAds_.Get()) {
        s->OnDidClickSave.RemoveListener(listenerTargeting_);
        s->Hide();
    }
    FinishConsent();
}

void QVConsent::OnActivate() { UpdateUIWithOrientation(CurrentOrientation()); }

void QVConsent::UpdateUIWithOrientation(const std::string& orientation) {
    // Just the exact name "LandscapeLeft" selects the wide design size; it is one of the two names
    // CurrentOrientation returns.
    if (auto* fit = GetObject()->Attached<engine::ui::CanvasFit>())
        fit->designSize = orientation == "LandscapeLeft" ? engine::Vec2{1136, 640} : engine::Vec2{640, 1136};
}

std::string QVConsent::CurrentOrientation() {
    return engine::Screen::orientation() == engine::ScreenOrientation::Landscape ? "LandscapeLeft"
                                                                                 : "Portrait";
}

void QVConsent::RegisterTemplates(engine::Templates& templates) {
    // Instance may come here again after the flow object is gone; this test keeps the templates
    // from being registered twice.
    if (templates.Has("QVConsent")) return;
    templates.Register("QVConsent", [](engine::SceneObject& root) {
        engine::ui::RectTransform::Of(&root);
        auto* canvas = root.Attach<engine::ui::Canvas>();
        // A high order, to put the consent canvas above canvases with lower ones.
        canvas->SetSortingOrder(20000);
        root.Attach<engine::ui::CanvasFit>();
        root.Attach<engine::ui::CanvasHitTester>();
        // Attached after CanvasFit, which OnActivate looks up on this same object.
        root.Attach<QVConsent>();
    });
    RegisterConsentScreenTemplates(templates);
}

// Clears the shared state, so the next Instance call searches and loads afresh. The flow object
// itself is not destroyed.
void QVConsent::ResetForTests() {
    _instance = {};
    _settingInstance.reset();
    _callback = nullptr;
}

}  // namespace Quorvane
