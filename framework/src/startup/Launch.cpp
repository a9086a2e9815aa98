#include "Quorvane/Launch.h"

#include "Quorvane/Context.h"
#include "Quorvane/MemoryReporter.h"
#include "Quorvane/Platform.h"
#include "Quorvane/Profile.h"
#include "Quorvane/Singleton.h"
#include "Quorvane/TaskManager.h"
#include "Quorvane/Wallet.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Scene.h"

namespace Quorvane {

void RegisterModuleTemplate(const PlatformContext::Settings& settings, const Catalogue& catalogue,
                            std::function<void(engine::SceneObject&)> serviceComponents) {
    auto* engine = engine::Engine::Current();
    if (!engine) return;
    const int storeType = static_cast<int>(settings.storeType);
    engine->ObjectTemplates().Register(
        Module::ModuleCntx, [settings, catalogue, storeType, serviceComponents](engine::SceneObject& root) {
            // PlatformContext first: the analytics component reads its settings when it wakes.
            root.Attach<PlatformContext>(settings);
            root.Attach<PenwickContext>(catalogue, storeType);
            if (serviceComponents) serviceComponents(root);
        });
}

void Launch(const LaunchOptions& o) {
    if (!engine::Engine::Current()) {
        engine::Log::Error("Quorvane.Launch needs a running engine");
        return;
    }
    // 1. Seams.
    if (o.nativeBridge) ExternalServices::SetNativeBridge(o.nativeBridge);
    if (o.firebase) ExternalServices::SetFirebase(o.firebase);
    if (o.controlCenter) ExternalServices::SetControlCenter(o.controlCenter);
    if (o.androidPlugin) ExternalServices::SetAndroidPlugin(o.androidPlugin);
    if (o.lightAnalytics) ExternalServices::SetLightAnalytics(o.lightAnalytics);
    if (o.adConsent) ExternalServices::SetAdConsent(o.adConsent);
    if (o.cloudWallet) ExternalServices::SetCloudWallet(o.cloudWallet);
    if (o.agentFactory) ExternalServices::SetAgentFactory(o.agentFactory);

    // 2. The task runner, before anything starts routines on it. The launch runs on the engine's
    // thread; naming it here means no other thread's first call can take the role.
    TaskRunner::SetMainThread();
    TaskRunner::Instance();

    // 3. The logger: its view of consent, Firebase and the profile, then the crash-reporting set-up.
    Diagnostics::DebuggerEnvironment env;
    env.reportingBlocked = [] { return Platform::ReportingBlockedByConsent(); };
    env.firebaseUsable = [] { return Platform::CheckAndFixedFirebase(); };
    env.firebaseFinished = [] { return Platform::FinishedCheckFirebase(); };
    env.adid = [] { return Profile::ADID(); };
    env.installTime = [] { return Profile::InstallTimeStr(); };
    env.installVersion = [] { return Profile::InstallVersion(); };
    auto bridge = ExternalServices::NativeBridge();
    Debugger::Init(std::move(env), o.crashReporter,
                   {{"app_id", bridge->GetBundleIdentifier()},
                    {"app_ver", bridge->GetBundleVersion()},
                    {"store_type", "GoogleStore"},
                    {"device_model", bridge->DeviceModel()}});

    // 4. The profile: the stored user level is in force until the control center answers.
    Profile::Setup();

    // 5. The framework object's template.
    auto* engine = engine::Engine::Current();
    if (!engine->ObjectTemplates().Has(Module::ModuleCntx))
        RegisterModuleTemplate(o.settings, o.catalogue, o.serviceComponents);

    engine::Log::Info("Quorvane framework ready");
    // 6. The platform start-up.
    if (o.initPlatform) Platform::Init();
}

void ResetFrameworkForTests() {
    Wallet::Reset();
    Platform::ResetForTests();
    Profile::ResetForTests();
    Diagnostics::TraceListener::ResetForTests();
    Diagnostics::Debugger::SetEnvironment({}, nullptr);
    Debugger::SetEnableLocalLog(false);
    ExternalServices::Reset();
    ResetSingletonsForNewEngine();
    Context::QVPlatform.Reset();
    Context::Penwick.Reset();
    Context::ZELTH.Clear();
    Context::AdManager.Clear();
    Context::AppsFlyerHelper.Clear();
    MemoryReporter::ResetForTests();
}

}  // namespace Quorvane
