#pragma once
// The seam to the ad network's SDK and its mediation adapters.
//
// What the game's ad units use of it: a new interstitial object per load, one shared rewarded-video
// object, a banner view at a screen edge; requests with extras; load, the SDK's own loaded test,
// show, hide and destroy; the class name of the mediation adapter that filled a loaded ad; and the
// notifications below. Every notification arrives on the SDK's own thread, never on the main
// thread: a unit takes what belongs to the moment and hands the rest to the main-thread queue.
//
// A show of a full-screen ad takes the app to the background as the phone does: the engine's pause
// hooks run when the ad opens and the resume hooks when it closes, the game's time and its sounds
// stand still in between.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct AdRequest {
    std::map<std::string, std::string> extras;  // "npa": "1" asks for non-personalised ads
};

// SDK notifications of one ad object; any of them may be empty.
struct AdListener {
    std::function<void()> loaded;
    std::function<void(const std::string& message)> failedToLoad;
    std::function<void()> opening;
    std::function<void()> closed;
    std::function<void()> leavingApplication;
    std::function<void()> rewarded;
    std::function<void()> videoCompleted;
};

enum class AdFormat { Interstitial, Rewarded, Banner };

class AdObject {
public:
    virtual ~AdObject() = default;
    virtual AdFormat Format() const = 0;
    // Replaces the subscriptions; an empty listener unsubscribes every notification.
    virtual void Subscribe(AdListener listener) = 0;
    virtual void Load(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;     // banners
    virtual void Destroy() = 0;  // the object answers nothing afterwards
    // The mediation adapter that filled the loaded ad; empty before a fill.
    virtual std::string MediationAdapterClassName() const = 0;
};

class AdNetwork {
public:
    virtual ~AdNetwork() = default;
    // `done` (status text) runs once on the SDK's thread.
    virtual void Initialize(std::function<void(const std::string& status)> done) = 0;
    virtual std::shared_ptr<AdObject> NewInterstitial(const std::string& unitId) = 0;
    virtual std::shared_ptr<AdObject> SharedRewarded() = 0;
    virtual std::shared_ptr<AdObject> NewBanner(const std::string& unitId, bool bottomEdge) = 0;
    virtual int SmartBannerHeightInPixels() = 0;
    virtual void SetAppVolume(float volume) = 0;
    virtual void SetAppMuted(bool muted) = 0;
    // One consent value handed to one mediation adapter ("AppLovin", "hasUserConsent", "true").
    virtual void SetMediationConsent(const std::string& adapter, const std::string& key,
                                     const std::string& value) = 0;

    // The process-wide network: the one set at launch (owned by the caller, cleared before it is
    // destroyed), else the built-in desktop network.
    static AdNetwork& Current();
    static void SetCurrent(AdNetwork* network);
};

}  // namespace platform
