#pragma once
// The ad units on the ad network's SDK (platform::AdNetwork): interstitial, rewarded video and
// banner. Each turns the SDK's notifications into its listener's callbacks, reports every step as
// "impression_v3", reports a click-through as "af_ad_clicked", reloads after a close and retries a
// failed load 30 seconds (game time) later.
//
// A notification is handled in two steps: on arrival (the SDK's thread) the unit takes what belongs
// to that moment (the "delay" time, the click and reward flags); everything else runs in arrival
// order on the main thread (TaskManager::ExecuteOnMainThread).
#include <atomic>
#include <memory>
#include <string>

#include "Quorvane/Promotion/AdUnits.h"
#include "platform/AdNetwork.h"

namespace Quorvane::Promotion {

struct FullScreenLoad;

// The adapter name of a loaded ad: the configured network unless it is "admob", else the SDK's
// adapter class name, "unknown" when that is empty.
std::string AdapterName(const std::string& networkInConfig, const std::string& sdkAdapterClass);
// The request of every unit: "npa" is "1" only for an EU player without targeting consent.
platform::AdRequest MakeAdRequest();

class AdMobInterstitialImpl final : public Interstitial,
                                    public std::enable_shared_from_this<AdMobInterstitialImpl> {
public:
    explicit AdMobInterstitialImpl(std::string key);
    AdMobInterstitialImpl(std::string key, PlacementIds placementIds);

    bool IsLoadedImpl() override;
    bool IsLoadableImpl() override;
    void Initialize() override;
    void Load(BoolCallback onLoad) override;
    void Show(const std::string& zone, std::function<void()> onShown, BoolCallback onClosed) override;
    void Destroy() override;

    Status status = Status::None;
    std::string interstitialKey;
    std::vector<std::string> placementID;
    std::string networkAdapterName;
    std::string networkInConfig = "admob", adNetwork = "admob";
    float showInvokeTime = 0;
    std::string targetZone;
    // The engine's global audio pause before the show, given back at the close.
    bool alBak = false;
    std::shared_ptr<platform::AdObject> admob;
    int Generation() const { return generation; }

private:
    friend struct FullScreenLoad;
    double showInvokeSteady = 0;
    void Subscribe();
    void OnLoaded();
    void OnFailedToLoad(const std::string& message);
    void OnOpening(double arrival);
    void OnClosed();

    std::shared_ptr<std::atomic<bool>> didClicked = std::make_shared<std::atomic<bool>>(false);
    // Bumped by Destroy: a retry or a notification of an earlier SDK object finds it changed.
    int generation = 0;
};

class AdMobVideoImpl final : public Video, public std::enable_shared_from_this<AdMobVideoImpl> {
public:
    AdMobVideoImpl(std::string network, std::string key);
    AdMobVideoImpl(std::string network, std::string key, PlacementIds placementIds);

    void Destroy() override;
    bool IsLoadedImpl() override;
    bool IsLoadableImpl() override;
    void Initialize() override;
    void Load(BoolCallback onLoad) override;
    void Show(const std::string& zone, BoolCallback onRewarded) override;
    bool IsAvailableImpl() override;

    Status status = Status::None;
    std::string videoKey;
    std::vector<std::string> placementID;
    std::string networkAdapterName;
    std::string networkInConfig;
    float showInvokeTime = 0;
    std::string targetZone;
    bool alBak = false;  // as the interstitial's
    std::shared_ptr<platform::AdObject> admob;
    int Generation() const { return generation; }

private:
    friend struct FullScreenLoad;
    double showInvokeSteady = 0;
    void OnLoaded();
    void OnFailedToLoad(const std::string& message);
    void OnOpening(double arrival);
    void OnClosed();

    std::shared_ptr<std::atomic<bool>> didClicked = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> isCompleteShow = std::make_shared<std::atomic<bool>>(false);
    int generation = 0;
};

class AdMobBannerImpl final : public Banner, public std::enable_shared_from_this<AdMobBannerImpl> {
public:
    AdMobBannerImpl(bool bannerOnBottom, std::string key);
    AdMobBannerImpl(std::string network, bool bannerOnBottom, std::string key);

    void Reload() override;
    void Initialize() override;
    void Load(BoolCallback onLoad) override;
    int GetBannerHeightInPixel() override;
    void Show() override;
    void Destroy() override;
    void Hide() override;
    bool IsVisibleImpl() override;
    bool IsLoadableImpl() override;
    bool IsLoadedImpl() override;

    bool onBottom = true;
    bool visible = false;
    std::string adMobId;
    std::string networkInConfig = "admob";
    std::string networkAdapterName;
    std::shared_ptr<platform::AdObject> admob;
    Status status = Status::None;
    int Generation() const { return generation; }

private:
    int generation = 0;
};

}  // namespace Quorvane::Promotion
