#pragma once
// The one facade through which the game shows full-screen ads: interstitials at named places of
// the app (zones) and rewarded videos behind reward buttons. A component of the framework object;
// it enters Context::AdManager when it wakes and fills the play field's rewarded-video seam.
//
// Waking: the configuration, the ad SDK's start, one unit per ad type, the banner backdrop, the
// rewarded video's first load (videos load from waking on, whatever Run does).
// An interstitial may show when, first failing test wins: running, no skip-once flag, a unit, a
// configuration, the skip window is over, a zone of that name and direction exists, more than the
// zone's interval has passed since the last full-screen close (videos included), an ad is loaded.
// A refused show answers its callback with false on the next frame, never during the call.
// A close runs, in this order: the caller's callback, the impression count, the last display time,
// OnClosed. OnPrevShow comes just before a unit is asked to show; OnShown only for interstitials.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Quorvane/Promotion/AdUnits.h"
#include "Quorvane/Promotion/Configuration.h"
#include "Quorvane/Services.h"
#include "engine/Component.h"
#include "engine/Handle.h"

namespace engine {
class SceneObject;
}

namespace Quorvane::Promotion {

struct AdManagerMode {
    static constexpr int Banner = 1;
    static constexpr int Interstitial = 16;
    static constexpr int Video = 256;
};

// An event of the ad type; listeners are added and removed by their id from any thread; raising
// it with no listener does nothing.
class AdEvent {
public:
    using Listener = std::function<void(AdType)>;
    int Add(Listener listener);
    void Remove(int id);
    void Raise(AdType type) const;
    int Count() const;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const std::vector<std::pair<int, Listener>>> listeners_ =
        std::make_shared<const std::vector<std::pair<int, Listener>>>();
    int lastId_ = 0;
};

class AdManager final : public engine::Component, public IAdManager {
public:
    using AdType = Promotion::AdType;
    static constexpr const char* Version = "4.0";

    AdEvent OnPrevShow;
    AdEvent OnShown;
    AdEvent OnClosed;

    // The manager of the framework object, or none.
    static AdManager* Current();

    void Run(int m);
    void Stop();
    void SkipInterstitial(float seconds);
    void SkipInterstitialOnce() { skipInterstitial = true; }
    bool IsPossibleToShowVideo();
    bool IsPossibleToShowInterstitial(const std::string& zone, bool isEnter);
    const InterstitialZone* IsTimeToShow(const std::string& zoneName, bool isEnter);
    void ShowInterstitial(const std::string& zone, bool isEnter, std::function<void(bool)> onClose) override;
    void ShowVideo(const std::string& zone, std::function<void(bool)> onClose, int level) override;
    static void CallbackNextFrame(std::function<void(bool)> callback, bool param);
    void ShowBanner();
    void HideBanner();
    void BannerReload();
    void SetAdsMuted(bool muted);
    static std::string GetFirstPrimaryKey();
    static int GetBannerHeightInPixel() { return GetBannerHeightInPixel_Android(); }
    static int GetBannerHeightInPixel_Android();
    static int GetBannerHeightInPixel_IOS() { return 0; }

    bool Running() const { return running; }
    int Mode() const { return mode; }
    bool UseVideo() const { return useVideo; }
    bool UseInterstitial() const { return useInterstitial; }
    bool UseBanner() const { return useBanner; }
    const std::shared_ptr<Video>& VideoInst() const { return videoInst; }
    const std::shared_ptr<Banner>& BannerInst() const { return bannerInst; }
    const std::shared_ptr<Interstitial>& InterstitialInst() const { return interstitialInst; }
    static const std::shared_ptr<Configuration>& Config() { return config; }
    // The configuration as JSON text with its public members (for the test agent).
    std::string ConfigJson() const override { return config ? config->ToJson() : "{}"; }
    int ImpressionCount() const { return impressionCount; }
    void SetImpressionCount(int count);
    bool VideoAdShown() const override { return videoAdShown; }
    void SetVideoAdShown(bool shown) override { videoAdShown = shown; }
    bool InterstitialAdShown() const { return interAdShown; }
    float LastDisplayTime() const { return lastDisplayTime; }
    void SetLastDisplayTime(float seconds);
    bool HasDisplayedFullScreen() const { return interstitialInst || videoInst; }

    void OnCreate() override;
    void AfterUpdate() override;
    void OnTeardown() override;

private:
    void CreateAdsInstance();
    void CreateBannerBG();
    static std::function<void(bool)> AfterClose(engine::Handle<AdManager> self,
                                                std::function<void(bool)> onClose, AdType type);

    int mode = 273;
    bool useVideo = false, useInterstitial = false, useBanner = false;
    bool running = false;
    std::shared_ptr<Video> videoInst;
    std::shared_ptr<Banner> bannerInst;
    std::shared_ptr<Interstitial> interstitialInst;
    inline static std::shared_ptr<Configuration> config;
    int impressionCount = 0;
    bool videoAdShown = false;
    bool interAdShown = false;
    bool skipInterstitial = false;
    float lastDisplayTime = -1000;
    float timeOfEndSkip = 0;
    int bannerBgHeight = 0;
    engine::Handle<engine::SceneObject> bannerBg;
};

}  // namespace Quorvane::Promotion
