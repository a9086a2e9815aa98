#include "Quorvane/Services.h"

#include <mutex>

#include "Quorvane/NativeInterface.h"
#include "engine/Log.h"

namespace Quorvane {
namespace {

struct NoLightAnalytics : ILightAnalytics {
    void logEvent(const std::string&, const std::vector<std::string>&) override {}
};
struct NoAdConsent : IAdConsent {
    void ConsentAgree(bool) override {}
};
struct NoCloudWallet : ICloudWallet {
    void SaveWallet(const std::string&) override {}
};
// The fixed facts of a build without a device.
struct FixedBridge : INativeBridge {
    std::string GetBundleIdentifier() override { return Native::DummyExt::GetBundleIdentifier(); }
    std::string GetBundleVersion() override { return Native::DummyExt::GetBundleVersion(); }
    std::string GetCurrentLocaleID() override { return Native::DummyExt::GetCurrentLocaleID(); }
    std::string StaticAdvertiserIdentifier() override { return {}; }
    float GetUsedMemoryByMegabytes() override { return Native::DummyExt::GetUsedMemoryByMegabytes(); }
    engine::Vec2 GetScreenSize() override { return {0, 0}; }
    std::string DeviceModel() override { return "desktop"; }
    void SystemAlert(const std::string& title, const std::string& message, const std::string& positive,
                     const std::string& negative, std::function<void(bool)> callback) override {
        Native::DummyExt::SystemAlert(title, message, positive, negative, std::move(callback));
    }
    void OpenURL(const std::string& url) override { engine::Log::Info("no address opener for " + url); }
};
// Answers the dependency check with false, inside the call itself, so code waiting for the result
// still goes on. The token handler is dropped unused and 0 is returned as its id.
struct NoFirebase : IFirebase {
    void CheckDependencies(std::function<void(bool)> done) override {
        if (done) done(false);
    }
    void SetAnalyticsCollectionEnabled(bool) override {}
    int OnTokenReceived(std::function<void(const std::string&)>) override { return 0; }
};
struct NoControlCenter : IControlCenter {
    void GetControlCenterInfo() override {}
};
struct NoPlugin : IAndroidPlugin {
    bool Init() override { return false; }
};

// An empty slot means "nothing installed yet". Every read or write of a slot happens under
// `mutex`.
struct Installed {
    std::mutex mutex;
    std::shared_ptr<ILightAnalytics> light;
    std::shared_ptr<IAdConsent> consent;
    std::shared_ptr<ICloudWallet> cloud;
    std::shared_ptr<INativeBridge> bridge;
    std::shared_ptr<IFirebase> firebase;
    std::shared_ptr<IControlCenter> controlCenter;
    std::shared_ptr<IAndroidPlugin> plugin;
    std::function<void(engine::SceneObject&)> agentFactory;
};
Installed g_services;

template <class I, class Default>
std::shared_ptr<I> GetOr(std::shared_ptr<I>& slot) {
    std::lock_guard lock(g_services.mutex);
    if (!slot) slot = std::make_shared<Default>();
    return slot;
}

// A null value empties the slot: after SetCloudWallet(nullptr) the next CloudWallet() makes a new
// NoCloudWallet. If the slot was the last owner, the old service is destroyed under the lock, so
// its destructor must not call ExternalServices.
template <class I>
void SetSlot(std::shared_ptr<I>& slot, std::shared_ptr<I> value) {
    std::lock_guard lock(g_services.mutex);
    slot = std::move(value);
}

}  // namespace

std::shared_ptr<ILightAnalytics> ExternalServices::LightAnalytics() {
    return GetOr<ILightAnalytics, NoLightAnalytics>(g_services.light);
}
std::shared_ptr<IAdConsent> ExternalServices::AdConsent() {
    return GetOr<IAdConsent, NoAdConsent>(g_services.consent);
}
std::shared_ptr<ICloudWallet> ExternalServices::CloudWallet() {
    return GetOr<ICloudWallet, NoCloudWallet>(g_services.cloud);
}
std::shared_ptr<INativeBridge> ExternalServices::NativeBridge() {
    return GetOr<INativeBridge, FixedBridge>(g_services.bridge);
}
std::shared_ptr<IFirebase> ExternalServices::Firebase() {
    return GetOr<IFirebase, NoFirebase>(g_services.firebase);
}
std::shared_ptr<IControlCenter> ExternalServices::ControlCenter() {
    return GetOr<IControlCenter, NoControlCenter>(g_services.controlCenter);
}
std::shared_ptr<IAndroidPlugin> ExternalServices::AndroidPlugin() {
    return GetOr<IAndroidPlugin, NoPlugin>(g_services.plugin);
}
// Returns a copy, so the factory runs outside the lock and may itself use the services. Test it
// before calling, since calling an empty std::function throws.
std::function<void(engine::SceneObject&)> ExternalServices::AgentFactory() {
    std::lock_guard lock(g_services.mutex);
    return g_services.agentFactory;
}

void ExternalServices::SetLightAnalytics(std::shared_ptr<ILightAnalytics> s) {
    SetSlot(g_services.light, std::move(s));
}
void ExternalServices::SetAdConsent(std::shared_ptr<IAdConsent> s) {
    SetSlot(g_services.consent, std::move(s));
}
void ExternalServices::SetCloudWallet(std::shared_ptr<ICloudWallet> s) {
    SetSlot(g_services.cloud, std::move(s));
}
void ExternalServices::SetNativeBridge(std::shared_ptr<INativeBridge> s) {
    SetSlot(g_services.bridge, std::move(s));
}
void ExternalServices::SetFirebase(std::shared_ptr<IFirebase> s) {
    SetSlot(g_services.firebase, std::move(s));
}
void ExternalServices::SetControlCenter(std::shared_ptr<IControlCenter> s) {
    SetSlot(g_services.controlCenter, std::move(s));
}
void ExternalServices::SetAndroidPlugin(std::shared_ptr<IAndroidPlugin> s) {
    SetSlot(g_services.plugin, std::move(s));
}
void ExternalServices::SetAgentFactory(std::function<void(engine::SceneObject&)> factory) {
    std::lock_guard lock(g_services.mutex);
    g_services.agentFactory = std::move(factory);
}

void ExternalServices::Reset() {
    std::lock_guard lock(g_services.mutex);
    g_services.light.reset();
    g_services.consent.reset();
    g_services.cloud.reset();
    g_services.bridge.reset();
    g_services.firebase.reset();
    g_services.controlCenter.reset();
    g_services.plugin.reset();
    g_services.agentFactory = nullptr;
}

}  // namespace Quorvane
