/*
 * Adds ad support to a set of launch options, filling in consent only when it is empty and
 * wrapping the component callback.
 */
#include "Quorvane/Promotion/AdServices.h"

#include "Quorvane/GDPR/GDPRAgreeAdvertisement.h"
#include "Quorvane/Promotion/AdManager.h"
#include "engine/SceneObject.h"

namespace Quorvane::Promotion {

void UseAdServices(LaunchOptions& options) {
    if (!options.adConsent) options.adConsent = std::make_shared<GDPR::Promotion::MediationConsent>();
    auto earlier = options.serviceComponents;
    options.serviceComponents = [earlier](engine::SceneObject& holder) {
        // The earlier callback runs first, so an AdManager it attaches is kept and not doubled.
        if (earlier) earlier(holder);
        if (!holder.Attached<AdManager>()) holder.Attach<AdManager>();
    };
}

}  // namespace Quorvane::Promotion
