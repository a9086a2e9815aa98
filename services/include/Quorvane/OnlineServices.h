#pragma once
// Fills the framework's waiting seams with this library's analytics, attribution and cloud services
// (the launch options of Quorvane::Launch):
//   serviceComponents  ZELTHHelper and FirebaseAnalyticsHelper, then the ad manager's part, then
//                      AppsFlyerManager (the framework object's component order)
//   lightAnalytics     ZELTHLight and the attribution SDK's uninstall token
//   cloudWallet        FirebaseSync::SaveWallet (Wallet::SaveAndCopyToCloud)
// and the data container's postfix listener (the analytics name prefix). The record store
// (FirebaseFileSystem::Install) is the start-up controller's first step.
#include <functional>

#include "Quorvane/Launch.h"

namespace Quorvane {

// `adManager` attaches the ad manager's components (another part of this library); may be empty.
void UseAnalyticsAndCloud(LaunchOptions& options,
                          std::function<void(engine::SceneObject& holder)> adManager = {});

}  // namespace Quorvane
