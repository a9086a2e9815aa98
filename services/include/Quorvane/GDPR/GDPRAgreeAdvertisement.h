#pragma once
// Tells the ad-mediation adapters the player's consent answer. The platform facade's consent write
// calls it once per written answer, through the framework's IAdConsent seam (MediationConsent).
#include "Quorvane/Services.h"

namespace Quorvane::GDPR::Promotion {

class GDPRAgreeAdvertisement {
public:
    // In this order: the log line, AppLovin, Chartboost, InMobi, IronSource, the further network
    // (Tapjoy), Vungle.
    static void ConsentAgree(bool isAgreed);
};

class MediationConsent final : public IAdConsent {
public:
    void ConsentAgree(bool agree) override { GDPRAgreeAdvertisement::ConsentAgree(agree); }
};

}  // namespace Quorvane::GDPR::Promotion
