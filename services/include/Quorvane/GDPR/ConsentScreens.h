/*
 * Declares the screens that ask for the player's consent and the handlers their controls call. A
 * toggle change on a screen with a start button leads to CheckToggleStatus, and each screen has
 * one public event through which its button's press reaches the consent flow. Link handlers pass
 * on the addresses held in the screen's own strings, which are empty until filled, so Initialize
 * has to come before a link can be pressed.
 */
#pragma once
// The four consent screens. Each is built by its template (QVConsent::RegisterTemplates) with its
// controls bound to the handlers below; Initialize fills it from the settings, Show and Hide switch
// it. The start buttons ignore presses until their required toggles are on.
#include <array>
#include <string>
#include <vector>

#include "Quorvane/GDPR/QVConsent.h"
#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/ui/Event.h"

namespace engine::ui {
// Declared only, because the handles and pointers here just name these types. Code that uses the
// controls needs their full headers.
class Toggle;
class Image;
class Text;
}  // namespace engine::ui

namespace Quorvane {

// What every screen shares: showing, hiding and the web links.
class ConsentScreen : public engine::Component {
public:
    // Pure virtual because the screens share no labels or addresses that a common version could
    // fill.
    virtual void Initialize(const QVConsentSetting& setting) = 0;
    // Virtual for the targeting-ads screen, which replaces it; Hide is the same for all the
    // screens.
    virtual void Show();
    void Hide();
    // The start button's two looks: 0 inactive, 1 active.
    std::array<engine::Color, 2> buttonSprites{engine::Color(0.62f, 0.64f, 0.68f, 1),
                                               engine::Color(0.2f, 0.68f, 0.36f, 1)};

protected:
    static void OpenLink(const std::string& url);
    // Takes the text by value, so the caller's string stays unchanged whatever is done to it here.
    static std::string Format(std::string text, const std::vector<std::string>& args);
    // The index picks one of the two looks in buttonSprites, so it must be 0 or 1.
    void SetButtonLook(engine::ui::Image* image, int index);
};

class ConsentEU final : public ConsentScreen {
public:
    // Carries no answer with it. A listener that needs the targeting-ads choice has to read the
    // toggle itself.
    engine::ui::Event<> OnDidClickStartPlaying;
    engine::Handle<engine::ui::Toggle> termsOfServiceToggle;
    engine::Handle<engine::ui::Toggle> targetingAdsToggle;
    engine::Handle<engine::ui::Image> startButtonImage;
    engine::Handle<engine::ui::Text> termsOfServiceCompanyLabel;
    engine::Handle<engine::ui::Text> personalCompanyLabel;
    std::string termsOfServiceURL, privacyPolicyURL, advertisingPartnersURL;

    void Initialize(const QVConsentSetting& setting) override;
    void OnClickStartPlayingButton();
    // The new value is dropped and the check takes no argument, so both toggles share one path and
    // neither handler keeps a state that could differ from the controls.
    void OnValueChangeTermsOfServiceToggle(bool) { CheckToggleStatus(); }
    void OnValueChangeTargetingAdsToggle(bool) { CheckToggleStatus(); }
    void CheckToggleStatus();
    void OnClickTermsOfSercvicesLink() { OpenLink(termsOfServiceURL); }
    void OnClickPrivacyPolicyLink() { OpenLink(privacyPolicyURL); }
    void OnClickAdvertisingNetworksAndTheirPartnersLink() { OpenLink(advertisingPartnersURL); }
};

// Unlike the other screens, this one has no address strings and no link handlers.
class ConsentKR final : public ConsentScreen {
public:
    engine::ui::Event<> OnDidClickStartPlaying;
    engine::Handle<engine::ui::Toggle> termsOfServiceToggle;
    engine::Handle<engine::ui::Toggle> protectionPolicyToggle;
    engine::Handle<engine::ui::Text> termsOfServicesLabel;
    engine::Handle<engine::ui::Image> startButtonImage;

    void Initialize(const QVConsentSetting& setting) override;
    void OnClickStartPlayingButton();
    void OnClickTermsOfServiceToggle(bool) { CheckToggleStatus(); }
    void OnClickProtectionPolicyToggle(bool) { CheckToggleStatus(); }
    void CheckToggleStatus();
};

// Offers the same three links as the EU screen but has no targeting-ads toggle, so no such answer
// can be read from it.
class ConsentWorld final : public ConsentScreen {
public:
    engine::ui::Event<> OnDidClickStartPlaying;
    engine::Handle<engine::ui::Toggle> termsOfServiceToggle;
    engine::Handle<engine::ui::Image> startButtonImage;
    engine::Handle<engine::ui::Text> termsOfServiceLabel;
    std::string termsOfServiceURL, privacyPolicyURL, advertisingPartnersURL;

    void Initialize(const QVConsentSetting& setting) override;
    void OnClickStartPlayingButton();
    void OnValueChangeTermsOfServiceToggle(bool) { CheckToggleStatus(); }
    void CheckToggleStatus();
    void OnClickTermsOfSercvicesLink() { OpenLink(termsOfServiceURL); }
    void OnClickPrivacyPolicyLink() { OpenLink(privacyPolicyURL); }
    void OnClickAdvertisingNetworksAndTheirPartnersLink() { OpenLink(advertisingPartnersURL); }
};

// Has neither a start button nor CheckToggleStatus, because nothing has to be switched on before
// the player may save.
class ConsentTargetingAds final : public ConsentScreen {
public:
    engine::ui::Event<> OnDidClickSave;
    engine::Handle<engine::ui::Toggle> targetingAdsToggle;
    engine::Handle<engine::ui::Text> termsOfServiceLabel;
    std::string advertisingPartnersURL, privacyPolicyURL;

    void Initialize(const QVConsentSetting& setting) override;
    // The flow hides its screens instead of destroying them, so one object can be opened
    // repeatedly. Work needed at each opening belongs here.
    void Show() override;
    void OnClickTargetingAdsToggle(bool isOn);
    void OnClickAdvertisingNetworksAndTheirPartnersLink() { OpenLink(advertisingPartnersURL); }
    void OnClickHereLink() { OpenLink(privacyPolicyURL); }
    // Raises the event whatever the toggle shows: off is as valid an answer as on.
    void OnClickSaveButton() { OnDidClickSave.Invoke(); }
};

}  // namespace Quorvane
