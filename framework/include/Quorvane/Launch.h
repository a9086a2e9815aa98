#pragma once
// Brings the framework up at launch, in one explicit order (no start-up through function-local
// statics that call each other):
//   1. the seams (device, Firebase, control center, plugin, online services, crash reporter)
//   2. the task runner (the calling thread is named the main thread, then the runner is made)
//   3. the logger's crash-reporting set-up (it starts its Firebase-wait routine on the runner)
//   4. the profile's set-up (the stored user level switches local logging)
//   5. the framework object's template "ModuleContext", unless the game registered its own
//   6. Platform::Init, unless told not to (the play scene's start-up controller calls it itself)
// Needs a current engine::Engine and preference store.
#include <functional>
#include <memory>

#include "Quorvane/Debugger.h"
#include "Quorvane/ItemCatalogue.h"
#include "Quorvane/PlatformContext.h"
#include "Quorvane/Services.h"

namespace Quorvane {

struct LaunchOptions {
    PlatformContext::Settings settings;
    Catalogue catalogue = Catalogue::Default();
    // Added to the framework object after PlatformContext and PenwickContext, in this order:
    // the analytics component, the ad manager, the attribution component.
    std::function<void(engine::SceneObject& holder)> serviceComponents;

    std::shared_ptr<INativeBridge> nativeBridge;
    std::shared_ptr<IFirebase> firebase;
    std::shared_ptr<Diagnostics::ICrashReporter> crashReporter;
    std::shared_ptr<IControlCenter> controlCenter;
    std::shared_ptr<IAndroidPlugin> androidPlugin;
    std::shared_ptr<ILightAnalytics> lightAnalytics;
    std::shared_ptr<IAdConsent> adConsent;
    std::shared_ptr<ICloudWallet> cloudWallet;
    std::function<void(engine::SceneObject&)> agentFactory;

    bool initPlatform = true;
};

// Registers the framework object's template "ModuleContext".
void RegisterModuleTemplate(const PlatformContext::Settings& settings, const Catalogue& catalogue,
                            std::function<void(engine::SceneObject&)> serviceComponents = {});

void Launch(const LaunchOptions& options);

// Everything the framework keeps per process back to its start (tests making a new engine).
void ResetFrameworkForTests();

}  // namespace Quorvane
