/*
 * Fills the launch options with the analytics components, the light analytics and the cloud
 * wallet, and passes data prefix changes to both analytics helpers.
 */
#include "Quorvane/OnlineServices.h"

#include "Quorvane/AppsFlyerManager.h"
#include "Quorvane/FirebaseAnalyticsHelper.h"
#include "Quorvane/FirebaseSync.h"
#include "Quorvane/ZELTHHelper.h"
#include "data/DataContainer.h"
#include "engine/SceneObject.h"

namespace Quorvane {

void UseAnalyticsAndCloud(LaunchOptions& o, std::function<void(engine::SceneObject&)> adManager) {
    // The ad manager hook is moved into this closure and runs only when the components are
    // attached; an empty one is skipped.
    o.serviceComponents = [adManager = std::move(adManager)](engine::SceneObject& holder) {
        holder.Attach<ZELTHHelper>();
        holder.Attach<FirebaseAnalyticsHelper>();
        if (adManager) adManager(holder);
        holder.Attach<AppsFlyerManager>();
    };
    o.lightAnalytics = std::make_shared<LightAnalyticsSeam>();
    o.cloudWallet = std::make_shared<CloudWalletSeam>();
    DataContainer<Data::Root>::SetPostfixListener([](const std::string& prefix) {
        ZELTHHelper::Prefix(prefix);
        FirebaseAnalyticsHelper::Prefix(prefix);
    });
}

}  // namespace Quorvane
