#pragma once
// The ad configuration: the ad units to create (built-in resource "adconfig.android") and the
// interstitial zones (built-in resource "InterstitialZone", its stored copy under the preference
// "InterstitialZone", refreshed from Remote Config key "adconfig" for the next launch).
//
// The zone list of a launch, in this order:
//   1. no stored copy, or the app's version changed since the last launch: the resource (stored)
//      otherwise the stored copy
//   2. a routine waits for the framework's Firebase check, then fetches Remote Config; a valid
//      non-empty list is stored for the next launch; the running list never changes
// Every reader checks types as well as syntax; nothing here throws to its caller.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Quorvane/Promotion/AdUnits.h"
#include "platform/RemoteConfig.h"

namespace Quorvane::Promotion {

struct Order {
    Order() = default;
    Order(std::string network, const std::string& type, PlacementIds placementIds,
          std::optional<std::string> key);
    std::string adNetwork;
    AdType adType = AdType::NONE;
    std::optional<std::string> primaryKey;
    PlacementIds placementID;
    std::optional<std::string> label;
};

struct InterstitialZone {
    enum class WHEN { NONE = 0, IN = 1, OUT = 2 };
    std::string Name;
    WHEN When = WHEN::NONE;
    int Interval = 0;
    bool IsStatusMatch(const std::string& condition, WHEN when) const {
        return Name == condition && When == when;
    }
    std::string ToString() const;
    static const char* WhenName(WHEN w);
};

class Configuration {
public:
    static constexpr int ADMANAGER_VERSION = 3;
    static constexpr const char* ResourceName = "adconfig.android";
    static constexpr const char* ZoneResourceName = "InterstitialZone";
    static constexpr const char* ZonePrefsKey = "InterstitialZone";
    static constexpr const char* RemoteKey = "adconfig";

    std::vector<Order> order;
    std::optional<std::vector<InterstitialZone>> zoneList;

    static std::shared_ptr<Configuration> GetConfig();
    static std::optional<std::string> ResourceJson();
    static std::shared_ptr<Configuration> LoadFromJson(const std::optional<std::string>& json);

    void UpdateZoneList();
    void UpdateZoneListByResource();
    void UpdateZoneListByPrefs();
    static void FetchDataAsync();
    static void FetchComplete(platform::FetchTaskResult task);
    static bool GetVersionChanged();

    const InterstitialZone* GetZoneByCondition(const std::string& zone, bool isEnter) const;
    bool IsMatchCondition(const std::string& zone, bool isEnter) const;
    std::optional<std::vector<Order>> GetOrdersByFilter(AdType type,
                                                        const std::optional<std::string>& network) const;
    std::string Validate() const;
    // Compact JSON text of the public members: "order" (each entry's members) and "zoneList".
    std::string ToJson() const;

    // A zone array read from text: the zones, or the reason it was refused ("syntax" / "type").
    struct ZoneParse {
        std::optional<std::vector<InterstitialZone>> zones;
        std::string error;  // empty when the text was read
    };
    static ZoneParse ParseZones(const std::string& text);
};

}  // namespace Quorvane::Promotion
