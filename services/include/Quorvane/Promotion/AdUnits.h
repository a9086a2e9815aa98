#pragma once
// The contract of the ad units: the ad types, the unit status, the callback holder and the three
// abstract units with their factories (which always build the units on the ad network's SDK).
// A base operation that a unit does not override asserts and answers false, 0 or nothing.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Quorvane::Promotion {

enum class AdType { NONE = 0, INTERSTITIAL = 1, BANNER = 2, VIDEO = 3 };
const char* AdTypeName(AdType type);
// By name, letter case as written ("INTERSTITIAL"), or a decimal number; none for anything else.
std::optional<AdType> ParseAdType(const std::string& text);

enum class UnitStatus { None = 0, Init = 1, Loading = 2, Loaded = 3, Show = 4 };
const char* UnitStatusName(UnitStatus status);

using BoolCallback = std::function<void(bool)>;

// The callbacks a unit keeps for its caller; each empty until set.
struct AdManagerCallbackListener {
    BoolCallback OnAdLoad;            // the load succeeded
    std::function<void()> OnAdShown;  // the ad opened
    BoolCallback OnAdClosed;          // interstitial outcome: the user left the app through the ad
    BoolCallback OnRewarded;          // rewarded-video outcome: the reward is due
};

using PlacementIds = std::optional<std::vector<std::string>>;

class Banner {
public:
    using Status = UnitStatus;
    virtual ~Banner() = default;
    bool bannerOnBottom = true;
    std::shared_ptr<AdManagerCallbackListener> admanagerCallback;
    const AdType Type = AdType::BANNER;

    virtual void Reload() {}
    virtual void Initialize();
    virtual void Load(BoolCallback onLoad);
    virtual int GetBannerHeightInPixel();
    virtual void Show();
    virtual void Destroy();
    virtual void Hide();
    virtual bool IsVisibleImpl();
    virtual bool IsLoadableImpl();
    virtual bool IsLoadedImpl();

    bool IsLoaded() { return IsLoadedImpl(); }
    bool IsLoadable() { return IsLoadableImpl(); }
    bool IsVisible() { return IsVisibleImpl(); }

    static std::shared_ptr<Banner> Create(const std::string& network, const std::string& key,
                                          bool bannerOnBottom);
};

class Interstitial {
public:
    using Status = UnitStatus;
    virtual ~Interstitial() = default;
    const AdType Type = AdType::INTERSTITIAL;
    std::shared_ptr<AdManagerCallbackListener> admanagerCallback;

    virtual bool IsLoadedImpl();
    virtual bool IsLoadableImpl();
    virtual void Initialize();
    virtual void Load(BoolCallback onLoad);
    virtual void Show(const std::string& zone, std::function<void()> onShown, BoolCallback onClosed);
    virtual void Destroy();

    bool IsLoaded() { return IsLoadedImpl(); }
    bool IsLoadable() { return IsLoadableImpl(); }

    static std::shared_ptr<Interstitial> Create(const std::string& network, const std::string& key,
                                                const PlacementIds& placementIds);
};

class Video {
public:
    using Status = UnitStatus;
    virtual ~Video() = default;
    std::string zoneId;
    const AdType Type = AdType::VIDEO;
    std::shared_ptr<AdManagerCallbackListener> admanagerCallback;

    virtual void Destroy();
    virtual bool IsLoadedImpl();
    virtual bool IsLoadableImpl();
    virtual void Initialize();
    virtual void Load(BoolCallback onLoad);
    virtual void Show(const std::string& zone, BoolCallback onRewarded);
    virtual bool IsAvailableImpl();

    bool IsLoaded() { return IsLoadedImpl(); }
    bool IsLoadable() { return IsLoadableImpl(); }
    bool IsAvailable() { return IsAvailableImpl(); }

    static std::shared_ptr<Video> Create(const std::string& network, const std::string& key,
                                         const PlacementIds& placementIds);
};

}  // namespace Quorvane::Promotion
