/*
 * Hands one yes-or-no consent answer to six mediated ad networks through the ad SDK, in the key
 * and value form chosen for each.
 */
#include "Quorvane/GDPR/GDPRAgreeAdvertisement.h"

#include "engine/Log.h"
#include "platform/AdNetwork.h"

namespace Quorvane::GDPR::Promotion {

void GDPRAgreeAdvertisement::ConsentAgree(bool isAgreed) {
    engine::Log::Info(std::string("Quorvane.GDPR.Promotion.GDPRAgreeAdvertisement::GDPRAgree : ") +
                      (isAgreed ? "True" : "False"));
    auto& sdk = platform::AdNetwork::Current();
    const std::string yes = isAgreed ? "true" : "false";
    sdk.SetMediationConsent("AppLovin", "hasUserConsent", yes);
    // This key asks for a restriction, so the answer is turned round: agreeing sends "false".
    sdk.SetMediationConsent("Chartboost", "restrictDataCollection", isAgreed ? "false" : "true");
    // Sent as "true" for either answer; the "gdpr" key carries the answer itself.
    sdk.SetMediationConsent("InMobi", "gdpr_consent_available", "true");
    sdk.SetMediationConsent("InMobi", "gdpr", isAgreed ? "1" : "0");
    sdk.SetMediationConsent("IronSource", "consent", yes);
    sdk.SetMediationConsent("Tapjoy", "gdprConsent", yes);
    sdk.SetMediationConsent("Vungle", "consentStatus",
                            std::string(isAgreed ? "Accepted" : "Denied") + " 1.0.0");
}

}  // namespace Quorvane::GDPR::Promotion
