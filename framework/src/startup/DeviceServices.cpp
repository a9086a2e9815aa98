/*
 * Connects the framework's service interfaces to the device SDKs. UseDeviceServices puts thin
 * adapters into the launch options the caller left empty, then gives NativeInterface and
 * ControlCenter sets of callbacks through which they reach Profile, Platform and the wallet. The
 * callbacks look up their state when called, not when set, so they see later changes. It has to
 * run before Launch, which installs just the services it finds in the options.
 */
#include "Quorvane/DeviceServices.h"

#include "Quorvane/Context.h"
#include "Quorvane/ControlCenter.h"
#include "Quorvane/ItemCatalogue.h"
#include "Quorvane/NativeInterface.h"
#include "Quorvane/Platform.h"
#include "Quorvane/PlatformContext.h"
#include "Quorvane/Profile.h"
#include "Quorvane/Wallet.h"
#include "engine/Log.h"
#include "platform/AnalyticsSdk.h"
#include "platform/Firebase.h"
#include "platform/NativePlugin.h"

namespace Quorvane {
namespace {

// Holds no state. Calls go straight to NativeInterface, except for the fixed device model and
// OpenURL, which uses the plugin itself.
struct BridgeAdapter : INativeBridge {
    std::string GetBundleIdentifier() override { return NativeInterface::GetBundleIdentifier(); }
    std::string GetBundleVersion() override { return NativeInterface::GetBundleVersion(); }
    std::string GetCurrentLocaleID() override { return NativeInterface::GetCurrentLocaleID(); }
    std::string StaticAdvertiserIdentifier() override {
        return NativeInterface::StaticAdvertiserIdentifier();
    }
    float GetUsedMemoryByMegabytes() override { return NativeInterface::GetUsedMemoryByMegabytes(); }
    engine::Vec2 GetScreenSize() override { return NativeInterface::GetDeviceSize(); }
    std::string DeviceModel() override { return "desktop"; }
    void SystemAlert(const std::string& title, const std::string& message, const std::string& positive,
                     const std::string& negative, std::function<void(bool)> callback) override {
        NativeInterface::SystemAlert(title, message, positive, negative, std::move(callback));
    }
    // The plain address opener: the caller has set its own recover point, cleared again when
    // nothing opened, so that the next return is not taken for the end of this departure.
    void OpenURL(const std::string& url) override {
        if (platform::NativePlugin::Current().OpenURL(url)) return;
        engine::Log::Warning("could not open " + url);
        if (PlatformContext* info = Platform::Info()) info->recoverPoint.reset();
    }
};

struct FirebaseAdapter : IFirebase {
    void CheckDependencies(std::function<void(bool)> done) override {
        // The answer arrives later and on a worker thread, so done must keep to state that may be
        // touched there.
        platform::Firebase::Current().CheckAndFixDependenciesAsync(
            [done = std::move(done)](platform::DependencyStatus s) {
                // Every status other than Available is passed on as false. The test is needed
                // because calling an empty std::function throws.
                if (done) done(s == platform::DependencyStatus::Available);
            });
    }
    void SetAnalyticsCollectionEnabled(bool enabled) override {
        platform::AnalyticsSdk::Current().SetCollectionEnabled(enabled);
    }
    // The returned id is the one RemoveTokenHandler needs to end the subscription.
    int OnTokenReceived(std::function<void(const std::string&)> handler) override {
        return platform::Firebase::Current().CloudMessaging().AddTokenListener(std::move(handler));
    }
    void RemoveTokenHandler(int id) override {
        platform::Firebase::Current().CloudMessaging().RemoveListener(id);
    }
    void ReleaseDefaultApp() override { platform::Firebase::Current().ReleaseDefaultApp(); }
};

struct CrashAdapter : Diagnostics::ICrashReporter {
    // Fetched anew for each call, so the adapter keeps no reference to a reporter that may have
    // been replaced.
    platform::CrashReporter& r() { return platform::Firebase::Current().Crashlytics(); }
    void SetUserId(const std::string& id) override { r().SetUserId(id); }
    void SetCustomKey(const std::string& k, const std::string& v) override { r().SetCustomKey(k, v); }
    void Log(const std::string& b) override { r().Log(b); }
    void RecordNonFatal(const std::string& t, const std::string& w) override { r().RecordException(t, w); }
};

struct ControlCenterAdapter : IControlCenter {
    void GetControlCenterInfo() override { ControlCenter::GetControlCenterInfo(); }
};

struct PluginAdapter : IAndroidPlugin {
    bool Init() override { return platform::NativePlugin::Current().Init(); }
};

std::string StoreTypeName(PlatformContext::StoreType t) {
    // Indexed by the enum's numeric value, so the names must stay in the order of
    // PlatformContext::StoreType.
    static constexpr const char* kNames[] = {"AppleStore",  "GoogleStore",     "Tstore",      "OllehStore",
                                             "AmazonStore", "BlackBerryStore", "MacAppStore", "MetroStore",
                                             "WP8Store",    "FacebookStore"};
    // The unsigned cast turns a negative value into a very large one, so the single range test
    // below catches both ends; 10 and -1 both give GoogleStore.
    auto i = static_cast<std::size_t>(t);
    return i < std::size(kNames) ? kNames[i] : "GoogleStore";
}

}  // namespace

void UseDeviceServices(LaunchOptions& o) {
    // A service the caller supplied is kept. There is no adapter here for light analytics, ad
    // consent, the cloud wallet or the agent factory; those stay as the caller set them.
    if (!o.nativeBridge) o.nativeBridge = std::make_shared<BridgeAdapter>();
    if (!o.firebase) o.firebase = std::make_shared<FirebaseAdapter>();
    if (!o.crashReporter) o.crashReporter = std::make_shared<CrashAdapter>();
    if (!o.controlCenter) o.controlCenter = std::make_shared<ControlCenterAdapter>();
    if (!o.androidPlugin) o.androidPlugin = std::make_shared<PluginAdapter>();

    NativeEnvironment native;
    native.setRecoverPoint = [](const std::string& reason) { Platform::SetRecoverPoint(reason); };
    native.installId = [] { return Profile::UUID(); };
    // Clears the point directly, as SetRecoverPoint can only set a reason. Without a platform
    // context there is nothing to clear.
    native.clearRecoverPoint = [] {
        if (PlatformContext* info = Platform::Info()) info->recoverPoint.reset();
    };
    NativeInterface::SetEnvironment(std::move(native));

    ControlCenterEnvironment cc;
    cc.isEU = [] { return Platform::IsEU(); };
    cc.setUserLv = [](int level) { Profile::SetUserLv(level); };
    // Gives an empty id while there is no platform context, rather than failing.
    cc.appID = [] { return Platform::Info() ? Platform::Info()->appID : std::string(); };
    // Falls back to the Google store while the context is absent, the same answer as for an
    // unknown store type.
    cc.storeType = [] {
        return StoreTypeName(Platform::Info() ? Platform::Info()->storeType
                                              : PlatformContext::StoreType::GoogleStore);
    };
    cc.uuid = [] { return Profile::UUID(); };
    cc.adid = [] { return Profile::ADID(); };
    cc.installTimeStr = [] { return Profile::InstallTimeStr(); };
    cc.installVersion = [] { return Profile::InstallVersion(); };
    // No value means that the context or the item was not found. An item that exists but has no
    // name is shown by its id, so the two cases stay distinct.
    cc.inventoryItemName = [](const std::string& id) -> std::optional<std::string> {
        PenwickContext* penwick = Context::Penwick.Get();
        const InventoryItem* item = penwick ? penwick->GetInventoryItemByID(id) : nullptr;
        if (!item) return std::nullopt;
        return item->name.empty() ? item->id : item->name;
    };
    // This callback does not call Save itself; storing the wallet is the separate step walletSave.
    cc.walletGain = [](const std::string& id, int count, const std::string& where) {
        Wallet::Gain(id, count, where);
    };
    cc.walletSave = [] { return Wallet::Save(); };
    cc.cloudCopy = [](const std::string& id) { ExternalServices::CloudWallet()->SaveWallet(id); };
    cc.firebaseFinished = [] { return Platform::FinishedCheckFirebase(); };
    // False both before the check ends and after it has failed; firebaseFinished tells the two
    // apart.
    cc.firebaseUsable = [] { return Platform::CheckAndFixedFirebase(); };
    ControlCenter::SetEnvironment(std::move(cc));
}

}  // namespace Quorvane
