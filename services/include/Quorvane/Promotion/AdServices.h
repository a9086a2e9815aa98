#pragma once
// The ads and consent services, and how the app installs them.
//
//   Promotion/AdManager.h         the facade: when an interstitial may show, rewarded videos, events
//   Promotion/Configuration.h     ad units and interstitial zones (resource, stored copy, Remote Config)
//   Promotion/AdUnits.h           the unit contract and factories
//   Promotion/AdMobUnits.h        the units on the ad network's SDK (platform/AdNetwork.h)
//   GDPR/QVConsent.h              the consent flow of the first start; GDPR/ConsentScreens.h its screens
//   GDPR/GDPRAgreeAdvertisement.h the consent answer for the mediation adapters
//
// At launch, before Quorvane::Launch: UseAdServices(options) adds the ad manager to the framework
// object (after the components already named there) and installs the mediation consent seam.
// The ad manager then enters Context::AdManager and the play field's rewarded-video seam when the
// framework object wakes in Platform::Init.
#include "Quorvane/Launch.h"

namespace Quorvane::Promotion {

void UseAdServices(LaunchOptions& options);

}  // namespace Quorvane::Promotion
