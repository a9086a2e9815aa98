/*
 * Runs the consent screens once they are built: fills labels and link addresses from the settings,
 * switches the start button between two looks as the check boxes change, stores the player's
 * answer and then raises the event the flow waits for. Initialize has to come before Show, because
 * it puts real text in place of the labels' placeholders. CheckToggleStatus changes nothing but
 * the button's look, so the click handlers test the boxes again before they store an answer.
 * Controls are held through handles that may be empty, hence the test before each use.
 */
#include "Quorvane/GDPR/ConsentScreens.h"

#include "Quorvane/Debugger.h"
#include "Quorvane/NativeInterface.h"
#include "Quorvane/Platform.h"
#include "engine/Preferences.h"
#include "engine/SceneObject.h"
#include "engine/ui/Ui.h"

namespace Quorvane {

void ConsentScreen::Show() { GetObject()->SetLive(true); }
void ConsentScreen::Hide() { GetObject()->SetLive(false); }

// An address left empty in the settings makes the link do nothing. The recover point is set first,
// because opening the address can put the app in the background.
void ConsentScreen::OpenLink(const std::string& url) {
    if (url.empty()) return;
    Platform::SetRecoverPoint("consent_link");
    NativeInterface::OpenURL(url);
}

// Replaces each "{i}" with args[i], however often it occurs: "{0}, {1}" with "A" and "B" gives "A,
// B". A mark without an argument stays in the text.
std::string ConsentScreen::Format(std::string text, const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string mark = "{" + std::to_string(i) + "}";
        // The search resumes behind the inserted text; an argument that contained its own mark
        // would otherwise be found again without end.
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + args[i].size()))
            text.replace(at, mark.size(), args[i]);
    }
    return text;
}

// Tints the image with an entry of buttonSprites. The index is not checked; callers here pass 0 or
// 1.
void ConsentScreen::SetButtonLook(engine::ui::Image* image, int index) {
    if (image) image->SetColor(buttonSprites[index]);
}

// ---------------------------------------------------------------- EU

void ConsentEU::Initialize(const QVConsentSetting& setting) {
    if (auto* t = termsOfServiceToggle.Get()) t->SetOnQuietly(false);
    if (auto* t = targetingAdsToggle.Get()) t->SetOnQuietly(false);
    SetButtonLook(startButtonImage.Get(), 0);
    termsOfServiceURL = setting.termsOfServiceURL;
    privacyPolicyURL = setting.privacyPolicyURL;
    advertisingPartnersURL = setting.advertisingPartnersURL;
    // Format works on the label's current text, so the marks are used up by the first call and a
    // second one would not change the name.
    for (auto* label : {termsOfServiceCompanyLabel.Get(), personalCompanyLabel.Get()})
        if (label) label->SetText(Format(label->text(), {setting.companyDisplayName}));
}

// Look 1 needs both boxes. With the terms alone the button keeps look 0, yet the click is
// accepted, since the ads choice is optional.
void ConsentEU::CheckToggleStatus() {
    const bool both = termsOfServiceToggle && termsOfServiceToggle->isOn() && targetingAdsToggle &&
                      targetingAdsToggle->isOn();
    SetButtonLook(startButtonImage.Get(), both ? 1 : 0);
}

void ConsentEU::OnClickStartPlayingButton() {
    if (!termsOfServiceToggle || !termsOfServiceToggle->isOn()) return;
    Platform::SetTOSAgreed(true);
    // A refusal is stored too, as false. Both answers are in place before the event, whose
    // listener ends the flow.
    Platform::SetTargetingAdsAgreed(targetingAdsToggle && targetingAdsToggle->isOn());
    OnDidClickStartPlaying.Invoke();
}

// ---------------------------------------------------------------- Korea

void ConsentKR::Initialize(const QVConsentSetting& setting) {
    if (auto* t = termsOfServiceToggle.Get()) t->SetOnQuietly(false);
    if (auto* t = protectionPolicyToggle.Get()) t->SetOnQuietly(false);
    // The arguments go by position, so their order must follow the numbering in the template's
    // text.
    if (auto* label = termsOfServicesLabel.Get())
        label->SetText(Format(label->text(), {setting.companyDisplayName, setting.privacyPolicyURL,
                                              setting.emailAddressForCRM, setting.emailAddressForCRM}));
}

void ConsentKR::CheckToggleStatus() {
    const bool both = termsOfServiceToggle && termsOfServiceToggle->isOn() && protectionPolicyToggle &&
                      protectionPolicyToggle->isOn();
    SetButtonLook(startButtonImage.Get(), both ? 1 : 0);
}

void ConsentKR::OnClickStartPlayingButton() {
    // Both boxes are required here, unlike on the EU screen.
    if (!termsOfServiceToggle || !termsOfServiceToggle->isOn() || !protectionPolicyToggle ||
        !protectionPolicyToggle->isOn())
        return;
    if (auto* prefs = engine::Preferences::Current()) {
        prefs->StoreInt("QV_TermsAgree", 1);
        // Saved at once, before the event lets the launch go on.
        prefs->Save();
    }
    OnDidClickStartPlaying.Invoke();
}

// ---------------------------------------------------------------- the rest of the world

void ConsentWorld::Initialize(const QVConsentSetting& setting) {
    if (auto* t = termsOfServiceToggle.Get()) t->SetOnQuietly(false);
    SetButtonLook(startButtonImage.Get(), 0);
    termsOfServiceURL = setting.termsOfServiceURL;
    privacyPolicyURL = setting.privacyPolicyURL;
    advertisingPartnersURL = setting.advertisingPartnersURL;
    if (auto* label = termsOfServiceLabel.Get())
        label->SetText(Format(label->text(), {setting.companyDisplayName}));
}

void ConsentWorld::CheckToggleStatus() {
    // && binds tighter than ?:, so both tests together form the condition.
    SetButtonLook(startButtonImage.Get(), termsOfServiceToggle && termsOfServiceToggle->isOn() ? 1 : 0);
}

void ConsentWorld::OnClickStartPlayingButton() {
    if (!termsOfServiceToggle || !termsOfServiceToggle->isOn()) return;
    // This screen has no ads box, so the stored targeting-ads answer is left as it was.
    Platform::SetTOSAgreed(true);
    OnDidClickStartPlaying.Invoke();
}

// ---------------------------------------------------------------- targeting-ads setting

void ConsentTargetingAds::Initialize(const QVConsentSetting& setting) {
    advertisingPartnersURL = setting.advertisingPartnersURL;
    privacyPolicyURL = setting.privacyPolicyURL;
    if (auto* label = termsOfServiceLabel.Get())
        label->SetText(Format(label->text(), {setting.companyDisplayName}));
}

void ConsentTargetingAds::Show() {
    // Read from the stored answer on every Show, because the screen is kept and shown again later.
    if (auto* t = targetingAdsToggle.Get()) t->SetOnQuietly(Platform::IsTargetingAdsAgreed());
    GetObject()->SetLive(true);
}

// The choice is stored as soon as the toggle changes; the flow's save listener just hides the
// screen and runs the callback.
void ConsentTargetingAds::OnClickTargetingAdsToggle(bool isOn) { Platform::SetTargetingAdsAgreed(isOn); }

}  // namespace Quorvane
