#pragma once
// The consent flow at the first start, before the play scene loads.
//
// QVConsent::Begin(callback), in this order:
//   1. the callback is remembered (it runs on the main thread, once per accepted start button)
//   2. terms consent already stored (also through the older keys): the callback runs at once
//   3. else the locale's country contains "KR": the Korean screen (terms and personal data)
//   4. else an EU country: the EU screen (terms, and targeting ads as an option)
//   5. else the world screen (terms only)
// The screens are children of the one flow object, made on first use and hidden, never destroyed.
// The targeting-ads setting screen (ShowOptOutAdsSetting) lets the player change that answer later.
#include <functional>
#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/Handle.h"

namespace engine {
class Templates;
}

namespace Quorvane {

class ConsentEU;
class ConsentKR;
class ConsentWorld;
class ConsentTargetingAds;

// The five texts of the consent screens (the built-in resource "Consent/<company name>").
struct QVConsentSetting {
    static constexpr const char* CompanyName = "Quorvane";
    std::string companyDisplayName;
    std::string termsOfServiceURL;
    std::string privacyPolicyURL;
    std::string advertisingPartnersURL;
    std::string emailAddressForCRM;
    bool DidFillEverything() const;
    // Missing or unreadable members stay empty.
    static QVConsentSetting Load(const std::string& name);
    // The settings of a consent file's text; none with the reason when it is not a JSON object.
    static std::optional<QVConsentSetting> Read(const std::string& text, std::string& why);
};

class QVConsent final : public engine::Component {
public:
    static void Begin(std::function<void()> callback);
    static void ShowOptOutAdsSetting(std::function<void()> callback);
    static QVConsent* Instance();
    static const QVConsentSetting& Setting();

    void FinishConsent();
    void ShowTOSKR(const std::string& orientation);
    void ShowTOSEU(const std::string& orientation);
    void ShowTOSWorld();
    void ShowTargetingAds();
    void OnDidClickStartPlayingEU();
    void OnDidClickStartPlayingKR();
    void OnDidClickStartPlayingWorld();
    void OnDidClickSaveTargetingAds();
    void UpdateUIWithOrientation(const std::string& orientation);

    // "Portrait" or "LandscapeLeft": the screen's orientation now.
    static std::string CurrentOrientation();
    // The screen templates ("QVConsent", "ConsentEU_Portrait", ...), once per engine.
    static void RegisterTemplates(engine::Templates& templates);
    static void ResetForTests();

    ConsentEU* consentEU() const { return consentEU_.Get(); }
    ConsentKR* consentKR() const { return consentKR_.Get(); }
    ConsentWorld* consentWorld() const { return consentWorld_.Get(); }
    ConsentTargetingAds* consentTargetingAds() const { return consentTargetingAds_.Get(); }

    void OnActivate() override;

private:
    template <class Screen>
    Screen* MakeScreen(engine::Handle<Screen>& field, const std::string& templateName);

    inline static engine::Handle<QVConsent> _instance;
    inline static std::optional<QVConsentSetting> _settingInstance;
    inline static std::function<void()> _callback;

    engine::Handle<ConsentEU> consentEU_;
    engine::Handle<ConsentKR> consentKR_;
    engine::Handle<ConsentWorld> consentWorld_;
    engine::Handle<ConsentTargetingAds> consentTargetingAds_;
    int listenerEU_ = 0, listenerKR_ = 0, listenerWorld_ = 0, listenerTargeting_ = 0;
};

}  // namespace Quorvane
