#pragma once
// Install attribution through the attribution SDK behind platform/.
//
//   wake           sets the SDK up unless an EU player lacks terms consent or refused targeting ads
//   TrackingONOFF  the consent writes' switch: off at once; on only once the stored answers allow it
//   TrackEvent     a rich event ("af_level1_clear", "af_d3", "af_ad_clicked", ...)
//   conversion     "organic" or the campaign name, also the analytics user property "c"
//
// A component of the framework object; enters Context::AppsFlyerHelper when it sets the SDK up (and
// an EU player's component that waits for targeting consent enters too, so a later "yes" reaches it).
#include <map>
#include <optional>
#include <string>

#include "Quorvane/Services.h"
#include "engine/Component.h"

namespace Quorvane {

struct AppsFlyerInviteInfo {
    std::string key, name, title, amount, content, linkid;
    static bool HaveMetaFile();  // the built-in text resource "invite"
    bool LoadFromFile();
};

class AppsFlyerManager : public engine::Component, public IAttribution {
public:
    std::string AppKey;  // release settings ("appsflyer.dev_key", "appsflyer.app_id")
    std::string AppID;

    void Initialize();
    void TrackingONOFF(bool turnOff) override;
    bool IsInitialized() const { return _isInitialized; }

    static const std::string& CampaignName();
    static void CampaignName(const std::string& name);
    // A rich event; the SDK sends nothing while tracking is off or not set up.
    static void TrackEvent(const std::string& name, const std::map<std::string, std::string>& values);
    // The conversion-data handler (the callback object's), on the main thread.
    static void OnConversionData(const std::string& text);
    // The campaign name the conversion data gives ("organic" for an organic install); none with the
    // reason for anything else.
    static std::optional<std::string> CampaignOf(const std::string& text, std::string& why);
    // True when the stored consent lets attribution be set up: outside the EU always, in the EU once
    // the terms are accepted. The targeting-ads answer plays no part here (it only marks ad requests
    // as non-personalised).
    static bool TrackingAllowed();

    void OnCreate() override;

    static void ResetForTests();

private:
    bool _isInitialized = false;
};

// The SDK's callback object's component ("AppsFlyerTrackerCallbacks", kept across scene loads).
class AppsFlyerTrackerCallbacks : public engine::Component {
public:
    std::string inviteLink;  // nothing reads it
    void Start() override;
};

}  // namespace Quorvane
