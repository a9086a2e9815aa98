#pragma once
// What the framework calls outside itself, each behind a small interface:
//   - the later subsystems: app flow (its listeners hook in through events and broadcasts),
//     ads / consent / analytics / cloud (IAnalytics, IAdManager, IAttribution, ILightAnalytics,
//     IAdConsent, ICloudWallet) and the test agent (the agent factory);
//   - the device: the native bridge, Firebase, the control-center client and the Android plugin.
// Every seam has a neutral default (nothing happens, fixed device facts), so the framework runs
// alone; the executable installs the real ones at launch, tests install fakes.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace engine {
class SceneObject;
}

namespace Quorvane {

// ---------------------------------------------------------------- ads, analytics, cloud

// The analytics component of the framework object (ZELTHHelper).
class IAnalytics {
public:
    virtual ~IAnalytics() = default;
    virtual void logEvent(const std::string& name, const std::vector<std::string>& values) = 0;
    virtual void logItemUse(const std::string& id, int count, int total, const std::string& reason) = 0;
    virtual void logItemBuy(const std::string& id, int count, int total, const std::string& reason) = 0;
    virtual void logItemEarn(const std::string& id, int count, int total, const std::string& reason) = 0;
};

// The ad manager of the framework object (AdManager).
class IAdManager {
public:
    virtual ~IAdManager() = default;
    virtual bool VideoAdShown() const = 0;
    virtual void SetVideoAdShown(bool shown) = 0;
    virtual void ShowInterstitial(const std::string& zone, bool isEnter,
                                  std::function<void(bool)> onClose) = 0;
    // The rewarded video of a zone; `level` is the caller's level number (0 when none).
    virtual void ShowVideo(const std::string& /*zone*/, std::function<void(bool)> /*onClose*/,
                           int /*level*/) {}
    // The loaded ad configuration as compact JSON with its "zoneList" member; "{}" before one is loaded.
    virtual std::string ConfigJson() const { return "{}"; }
};

// The attribution component of the framework object (AppsFlyerManager).
class IAttribution {
public:
    virtual ~IAttribution() = default;
    virtual void TrackingONOFF(bool turnOff) = 0;
    // A rich in-app event ("af_ad_clicked" with its texts); nothing until the component records it.
    virtual void TrackRichInAppEvent(const std::string& /*name*/,
                                     const std::map<std::string, std::string>& /*values*/) {}
};

// The static analytics recorder (ZELTHLight) and the attribution SDK's uninstall token.
class ILightAnalytics {
public:
    virtual ~ILightAnalytics() = default;
    virtual void logEvent(const std::string& name, const std::vector<std::string>& values) = 0;
    virtual void SetUninstallToken(const std::string& /*token*/) {}
};

// The ad-mediation consent (GDPRAgreeAdvertisement::ConsentAgree).
class IAdConsent {
public:
    virtual ~IAdConsent() = default;
    virtual void ConsentAgree(bool agree) = 0;
};

// The cloud copy of a wallet count (FirebaseSync::SaveWallet); writes nothing without a sync id.
class ICloudWallet {
public:
    virtual ~ICloudWallet() = default;
    virtual void SaveWallet(const std::string& itemId) = 0;
};

// ---------------------------------------------------------------- device

// The native bridge's calls that the framework makes (NativeInterface).
class INativeBridge {
public:
    virtual ~INativeBridge() = default;
    virtual std::string GetBundleIdentifier() = 0;
    virtual std::string GetBundleVersion() = 0;
    virtual std::string GetCurrentLocaleID() = 0;          // country code, upper case
    virtual std::string StaticAdvertiserIdentifier() = 0;  // empty when unknown
    virtual float GetUsedMemoryByMegabytes() = 0;
    virtual engine::Vec2 GetScreenSize() = 0;  // pixels
    virtual std::string DeviceModel() = 0;
    virtual void SystemAlert(const std::string& title, const std::string& message,
                             const std::string& positive, const std::string& negative,
                             std::function<void(bool)> callback) = 0;
    // The platform's address opener (store and web pages); never through a shell.
    virtual void OpenURL(const std::string& url) = 0;
};

// Firebase as the start-up sees it: the dependency check and the messaging token.
class IFirebase {
public:
    virtual ~IFirebase() = default;
    // Begins the check; `done` is called once, on the thread where the check completes.
    virtual void CheckDependencies(std::function<void(bool available)> done) = 0;
    virtual void SetAnalyticsCollectionEnabled(bool enabled) = 0;
    // Subscribes the push-token event; the handler runs on a Firebase thread. The answer is the
    // subscription's id, which RemoveTokenHandler takes.
    virtual int OnTokenReceived(std::function<void(const std::string& token)> handler) = 0;
    virtual void RemoveTokenHandler(int /*id*/) {}
    // Lets go of the default Firebase app (at quit); nothing of Firebase is used after it.
    virtual void ReleaseDefaultApp() {}
};

// The control-center client (ControlCenter::GetControlCenterInfo).
class IControlCenter {
public:
    virtual ~IControlCenter() = default;
    virtual void GetControlCenterInfo() = 0;
};

// The Android plugin's static `init`. May fail (throw); the start-up treats that as false.
class IAndroidPlugin {
public:
    virtual ~IAndroidPlugin() = default;
    virtual bool Init() = 0;
};

// The installed seams. Getters never return null: an unset seam is its neutral default.
class ExternalServices {
public:
    static std::shared_ptr<ILightAnalytics> LightAnalytics();
    static std::shared_ptr<IAdConsent> AdConsent();
    static std::shared_ptr<ICloudWallet> CloudWallet();
    static std::shared_ptr<INativeBridge> NativeBridge();
    static std::shared_ptr<IFirebase> Firebase();
    static std::shared_ptr<IControlCenter> ControlCenter();
    static std::shared_ptr<IAndroidPlugin> AndroidPlugin();
    // Adds the test agent's component to the "AppiumServer" object.
    static std::function<void(engine::SceneObject&)> AgentFactory();

    static void SetLightAnalytics(std::shared_ptr<ILightAnalytics> s);
    static void SetAdConsent(std::shared_ptr<IAdConsent> s);
    static void SetCloudWallet(std::shared_ptr<ICloudWallet> s);
    static void SetNativeBridge(std::shared_ptr<INativeBridge> s);
    static void SetFirebase(std::shared_ptr<IFirebase> s);
    static void SetControlCenter(std::shared_ptr<IControlCenter> s);
    static void SetAndroidPlugin(std::shared_ptr<IAndroidPlugin> s);
    static void SetAgentFactory(std::function<void(engine::SceneObject&)> factory);
    // Back to the neutral defaults (tests).
    static void Reset();
};

}  // namespace Quorvane
