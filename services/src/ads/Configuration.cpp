/*
 * Loads the ad configuration: a list of ad orders from a bundled resource, and a list of
 * interstitial zones from the resource or from preferences. GetConfig reads the orders first and
 * then picks the zone source. It also starts a routine that waits for Firebase and fetches a
 * remote zone list. That list is checked on the fetch thread and written to preferences on the
 * main thread, so it reaches zoneList only when a later load reads the preferences. Orders are
 * read leniently, one entry at a time, while a zone list is taken whole or not at all.
 */
#include "Quorvane/Promotion/Configuration.h"

#include <climits>
#include <cstdint>
#include <ctime>
#include <exception>
#include <nlohmann/json.hpp>

#include "Quorvane/Debugger.h"
#include "Quorvane/NativeInterface.h"
#include "Quorvane/Platform.h"
#include "Quorvane/TaskManager.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/Resources.h"
#include "engine/Routine.h"
#include "platform/BoundedJson.h"

namespace Quorvane::Promotion {

using json = nlohmann::json;

namespace {

// Line and column (both from 1) of a byte offset, for the syntax-error lines.
std::pair<int, int> LineColumn(const std::string& text, std::size_t byte) {
    int line = 1, col = 1;
    // Written as i + 1 < byte because byte is unsigned: byte - 1 would wrap around when byte is 0.
    for (std::size_t i = 0; i + 1 < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return {line, col};
}

std::string SyntaxText(const std::string& text, const json::parse_error& e) {
    auto [line, col] = LineColumn(text, e.byte);
    return std::string(e.what()) + " on Line:" + std::to_string(line) + "  Col:" + std::to_string(col);
}

// One "order" element; a member of the wrong type gives the reason and no entry.
std::optional<Order> ReadOrder(const json& e, std::string& why) {
    if (!e.is_object()) {
        why = "an entry is not an object";
        return std::nullopt;
    }
    // A missing or null member counts as success and leaves the output empty; false is returned
    // only after the reason has been set.
    auto text = [&](const char* key, std::optional<std::string>& out) {
        auto it = e.find(key);
        if (it == e.end() || it->is_null()) return true;
        if (!it->is_string()) {
            why = std::string("\"") + key + "\" is not a text";
            return false;
        }
        out = it->get<std::string>();
        return true;
    };
    std::optional<std::string> network, key;
    if (!text("adNetwork", network) || !text("primaryKey", key)) return std::nullopt;
    std::string type;
    auto t = e.find("adType");
    if (t == e.end() || t->is_null()) {
        why = "\"adType\" is missing";
        return std::nullopt;
    }
    // A number is turned into text so that ParseAdType checks both forms: 2 becomes "2" and
    // passes, 7 becomes "7" and is refused.
    if (t->is_string())
        type = t->get<std::string>();
    else if (t->is_number_integer())
        type = std::to_string(t->get<long long>());
    else {
        why = "\"adType\" is neither a name nor a number";
        return std::nullopt;
    }
    if (!ParseAdType(type)) {
        why = "\"adType\" " + type + " names no ad type";
        return std::nullopt;
    }
    PlacementIds ids;
    if (auto p = e.find("placementID"); p != e.end() && !p->is_null()) {
        if (!p->is_array()) {
            why = "\"placementID\" is not an array";
            return std::nullopt;
        }
        // Separates an empty array from an absent member: [] gives a present list with no ids,
        // while missing or null leaves the optional unset. ToJson writes the two differently.
        ids.emplace();
        for (auto& id : *p) {
            if (!id.is_string()) {
                why = "\"placementID\" holds a value that is not a text";
                return std::nullopt;
            }
            ids->push_back(id.get<std::string>());
        }
    }
    // A missing network becomes an empty text, but a missing key stays unset.
    return Order(network.value_or(""), type, ids, key);
}

// Size and nesting are checked before the reader runs (its callback and the values it builds would
// recurse as deep as the text is nested); empty when the text is within the bounds.
std::string OutOfBounds(const std::string& text) {
    // The limit is 1048576 bytes, and a text of exactly that size still passes. Size is tested
    // first, so the nesting scan never runs over an oversized text.
    const platform::JsonBounds bounds{.maxBytes = std::size_t{1} << 20};
    if (text.size() > bounds.maxBytes) return "larger than " + std::to_string(bounds.maxBytes) + " bytes";
    if (platform::JsonNestingDepth(text, bounds.maxDepth) > bounds.maxDepth)
        return "nested deeper than " + std::to_string(bounds.maxDepth) + " levels";
    return "";
}

std::string FetchTimeText(std::int64_t ms) {
    // Whole seconds only: 1500 ms gives 1970-01-01 00:00:01 UTC.
    std::time_t s = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    // The reentrant form writes to the local tm, which matters because FetchComplete calls this on
    // a worker thread.
    gmtime_r(&s, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return buf;
}

// Yields one frame at a time until the Firebase check has finished, so waiting does not block the
// game. Defaults are set before the fetch starts, which gives FetchComplete a defined value for
// the key even when the server has none.
engine::Routine RemoteConfigRoutine() {
    while (!Platform::FinishedCheckFirebase()) co_await engine::NextFrame();
    if (Platform::CheckAndFixedFirebase()) {
        platform::RemoteConfig::Current().SetDefaults({{Configuration::RemoteKey, ""}});
        Configuration::FetchDataAsync();
    } else {
        engine::Log::Error("Could not resolve all Firebase dependencies: UnavailableOther");
    }
}

}  // namespace

// ---------------------------------------------------------------- entries and zones

Order::Order(std::string network, const std::string& type, PlacementIds placementIds,
             std::optional<std::string> key)
    : adNetwork(std::move(network)),
      adType(ParseAdType(type).value_or(AdType::NONE)),
      primaryKey(std::move(key)),
      placementID(std::move(placementIds)) {}

const char* InterstitialZone::WhenName(WHEN w) {
    switch (w) {
        case WHEN::IN: return "IN";
        case WHEN::OUT: return "OUT";
        case WHEN::NONE: break;
    }
    return "NONE";
}

std::string InterstitialZone::ToString() const {
    return "Zone (" + Name + ") When (" + WhenName(When) + ") Interval (" + std::to_string(Interval) + ")";
}

// Uses the ordered JSON type so members come out in the order they are assigned here; the plain
// type would sort them by name.
std::string Configuration::ToJson() const {
    nlohmann::ordered_json orders = nlohmann::ordered_json::array();
    for (const Order& o : order) {
        nlohmann::ordered_json e;
        e["adNetwork"] = o.adNetwork;
        e["adType"] = AdTypeName(o.adType);
        // Unset optionals are written as null, so the members are present in each entry.
        e["primaryKey"] = o.primaryKey ? nlohmann::ordered_json(*o.primaryKey) : nlohmann::ordered_json();
        e["placementID"] = o.placementID ? nlohmann::ordered_json(*o.placementID) : nlohmann::ordered_json();
        e["label"] = o.label ? nlohmann::ordered_json(*o.label) : nlohmann::ordered_json();
        orders.push_back(std::move(e));
    }
    // Stays null when no zone list was loaded, which keeps that case apart from an empty array.
    nlohmann::ordered_json zones;
    if (zoneList) {
        zones = nlohmann::ordered_json::array();
        for (const InterstitialZone& z : *zoneList)
            zones.push_back(
                {{"Name", z.Name}, {"When", InterstitialZone::WhenName(z.When)}, {"Interval", z.Interval}});
    }
    nlohmann::ordered_json out;
    out["order"] = std::move(orders);
    out["zoneList"] = std::move(zones);
    // Compact output with non-ASCII text left as it is. The replace handler substitutes invalid
    // UTF-8 bytes, where the default handler would throw.
    return out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Configuration::ZoneParse Configuration::ParseZones(const std::string& text) {
    // The result holds either zones or an error. Zones are collected in a local vector and handed
    // over only at the end, so one bad zone rejects the whole list.
    ZoneParse out;
    if (out.error = OutOfBounds(text); !out.error.empty()) return out;
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        out.error = SyntaxText(text, e);
        return out;
    } catch (const std::exception& e) {
        out.error = e.what();
        return out;
    }
    if (!doc.is_array()) {
        out.error = "type mismatch: the zone list is not an array";
        return out;
    }
    std::vector<InterstitialZone> zones;
    for (std::size_t i = 0; i < doc.size(); ++i) {
        const json& z = doc[i];
        // Records the position and returns a copy of the result with zones still unset, so the
        // caller can return it directly. Positions start at 0: the second zone is reported as zone
        // 1.
        auto fail = [&](const std::string& what) {
            out.error = "type mismatch in zone " + std::to_string(i) + ": " + what;
            return out;
        };
        if (!z.is_object()) return fail("not an object");
        InterstitialZone zone;
        auto name = z.find("Name");
        if (name == z.end() || !name->is_string()) return fail("\"Name\" is not a text");
        zone.Name = name->get<std::string>();
        auto when = z.find("When");
        if (when == z.end()) return fail("\"When\" is missing");
        if (when->is_string()) {
            const std::string w = when->get<std::string>();
            if (w == "IN")
                zone.When = InterstitialZone::WHEN::IN;
            else if (w == "OUT")
                zone.When = InterstitialZone::WHEN::OUT;
            else if (w == "NONE")
                zone.When = InterstitialZone::WHEN::NONE;
            else
                return fail("\"When\" " + w + " names no value");
        } else if (when->is_number_integer() && when->get<long long>() >= 0 && when->get<long long>() <= 2) {
            // The number is cast unchanged, so renumbering WHEN would alter the meaning of lists
            // already stored in numeric form.
            zone.When = static_cast<InterstitialZone::WHEN>(when->get<int>());
        } else {
            return fail("\"When\" is neither a name nor 0, 1 or 2");
        }
        auto interval = z.find("Interval");
        // A value written as 5.0 is parsed as floating point and refused, although it is whole.
        if (interval == z.end() || !interval->is_number_integer())
            return fail("\"Interval\" is not a whole number");
        // Compared by its own kind: a large unsigned value compared with a signed bound reads negative.
        const bool fits =
            interval->is_number_unsigned()
                ? interval->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT32_MAX)
                : interval->get<std::int64_t>() >= INT32_MIN && interval->get<std::int64_t>() <= INT32_MAX;
        // Makes the conversion to int below lossless: 2147483647 is accepted and 2147483648 is
        // not. Negative intervals within the range pass.
        if (!fits) return fail("\"Interval\" is outside the 32-bit range");
        zone.Interval = interval->get<int>();
        zones.push_back(std::move(zone));
    }
    // An empty array is no error here; callers test for an empty list themselves.
    out.zones = std::move(zones);
    return out;
}

// ---------------------------------------------------------------- loading

std::shared_ptr<Configuration> Configuration::GetConfig() {
    // Null means the resource was not found. A damaged text still gives a configuration with the
    // orders that could be read, and its zones are loaded as usual.
    auto config = LoadFromJson(ResourceJson());
    if (config) config->UpdateZoneList();
    return config;
}

std::optional<std::string> Configuration::ResourceJson() {
    auto text = engine::Resources::LoadText(ResourceName);
    if (!text) Debugger::LogError(std::string("adconfig not found : ") + ResourceName);
    return text;
}

// Null is returned only for absent text. Out-of-bounds or malformed text gives an object, possibly
// with no orders, so callers cannot take a non-null result as proof of a complete read.
std::shared_ptr<Configuration> Configuration::LoadFromJson(const std::optional<std::string>& jsonText) {
    if (!jsonText) return nullptr;
    auto config = std::make_shared<Configuration>();
    if (const std::string why = OutOfBounds(*jsonText); !why.empty()) {
        Debugger::LogError("AdManager.LoadFromJson : the configuration " + std::string(ResourceName) +
                           " is refused: " + why);
        return config;
    }
    engine::Log::Info("json: " + *jsonText);
    // Entries are taken as the reader completes them, so a syntax error keeps those before it.
    std::string topKey;
    bool inOrder = false;
    int index = 0;
    // Depth 1 covers the members of the root object and depth 2 the elements of their arrays. For
    // {"order":[{...}]} the key and array start arrive at depth 1, and the finished entry at depth
    // 2. Deeper values, such as placement ids, are ignored here because they come inside their
    // entry.
    auto take = [&](int depth, json::parse_event_t event, json& parsed) {
        if (depth == 1 && event == json::parse_event_t::key) topKey = parsed.get<std::string>();
        if (depth == 1 && event == json::parse_event_t::array_start) inOrder = topKey == "order";
        if (depth == 1 && event == json::parse_event_t::array_end) inOrder = false;
        // Scalars and nested arrays count as elements too, so ReadOrder can refuse them and the
        // index stays in step with the text.
        const bool element = inOrder && depth == 2 &&
                             (event == json::parse_event_t::object_end ||
                              event == json::parse_event_t::array_end || event == json::parse_event_t::value);
        if (element) {
            std::string why;
            if (auto o = ReadOrder(parsed, why))
                config->order.push_back(std::move(*o));
            else
                Debugger::LogError("AdManager.LoadFromJson skips order entry " + std::to_string(index) +
                                   ": " + why);
            // Counts refused entries as well: if the second of three is bad, two orders are kept
            // and the log names entry 1.
            ++index;
        }
        // Returning false would make the parser drop the value, and ReadOrder would then see
        // entries without their members.
        return true;
    };
    try {
        json root = json::parse(*jsonText, take);
        if (!root.is_object())
            Debugger::LogError("AdManager.LoadFromJson : the configuration is not an object");
    } catch (const json::parse_error& e) {
        Debugger::LogError("AdManager.LoadFromJson JsonDeserializationException : " +
                           SyntaxText(*jsonText, e));
    } catch (const std::exception& e) {
        Debugger::LogError(std::string("AdManager.LoadFromJson : ") + e.what());
    }
    return config;
}

void Configuration::UpdateZoneList() {
    auto* prefs = engine::Preferences::Current();
    // The bundled list is used when nothing is stored or the version differs; it then replaces the
    // stored text, including a list fetched earlier.
    if (!prefs || !prefs->HasEntry(ZonePrefsKey) || GetVersionChanged())
        UpdateZoneListByResource();
    else
        UpdateZoneListByPrefs();
    try {
        // Started after the local list is chosen, so zones do not wait for the network.
        TaskManager::StartRoutine(RemoteConfigRoutine());
    } catch (const std::exception& e) {
        Debugger::LogError(std::string("Configuration UpdateZoneListByRemoteConfig ") + e.what());
    }
}

void Configuration::UpdateZoneListByResource() {
    auto text = engine::Resources::LoadText(ZoneResourceName);
    if (!text || text->empty()) {
        Debugger::Assert(false, "Configuration.LoadZoneList zonelist is null or empty!!");
        return;
    }
    ZoneParse parsed = ParseZones(*text);
    if (!parsed.zones) {
        Debugger::LogError("AdManager.LoadFromJson JsonDeserializationException : " + parsed.error);
        return;
    }
    if (parsed.zones->empty()) {
        Debugger::Assert(false, "Configuration.LoadZoneList zone is null or empty!!");
        return;
    }
    // Stored only after the text has parsed into at least one zone, so a bad resource leaves the
    // earlier stored list in place. The raw text is saved and parsed again by
    // UpdateZoneListByPrefs.
    if (auto* prefs = engine::Preferences::Current()) prefs->StoreText(ZonePrefsKey, *text);
    zoneList = std::move(parsed.zones);
}

// Each failure returns before the assignment, leaving zoneList as it was; the resource is not
// tried instead.
void Configuration::UpdateZoneListByPrefs() {
    auto* prefs = engine::Preferences::Current();
    const std::string text = prefs ? prefs->TextValue(ZonePrefsKey, "") : "";
    if (text.empty()) {
        Debugger::Assert(false, "Configuration.LoadZoneList zone is null or empty!!");
        return;
    }
    ZoneParse parsed = ParseZones(text);
    if (!parsed.zones) {
        Debugger::LogError("Promotion.UpdateZoneListByPrefs JsonDeserializationException : " + parsed.error);
        return;
    }
    if (parsed.zones->empty()) {
        Debugger::Assert(false, "Configuration.LoadZoneList zone is null or empty!!");
        return;
    }
    zoneList = std::move(parsed.zones);
}

// Only compares and does not update the stored version. With no stored value 1.0.0 is assumed, so
// a bundle at 1.0.0 counts as unchanged.
bool Configuration::GetVersionChanged() {
    auto* prefs = engine::Preferences::Current();
    const std::string stored = prefs ? prefs->TextValue("CurrentVersion", "1.0.0") : "1.0.0";
    return stored != NativeInterface::GetBundleVersion();
}

void Configuration::FetchDataAsync() {
    Debugger::Log("Fetching data... at Configuration.FetchDataAsync");
    // The callback is static, so no Configuration object has to outlive the fetch.
    platform::RemoteConfig::Current().FetchAsync(0, &Configuration::FetchComplete);
}

// Runs where the fetch task ends (a worker thread); the preference write goes to the main thread.
void Configuration::FetchComplete(platform::FetchTaskResult task) {
    try {
        // The task outcome is only logged; the status in Info decides whether to go on.
        if (task.cancelled)
            Debugger::Log("Fetch canceled at Configuration.FetchDataAsync");
        else if (task.faulted)
            Debugger::Log("Fetch encountered an error at Configuration.FetchDataAsync");
        else
            Debugger::Log("Fetch completed successfully at Configuration.FetchDataAsync");
        auto& rc = platform::RemoteConfig::Current();
        const platform::RemoteConfigInfo info = rc.Info();
        // Pending and Failure return before activation, so the stored list stays in use.
        switch (info.lastFetchStatus) {
            case platform::LastFetchStatus::Pending:
                Debugger::Log("Latest Fetch call still pending.");
                return;
            case platform::LastFetchStatus::Failure:
                if (info.lastFetchFailureReason == platform::FetchFailureReason::Throttled)
                    Debugger::Log("Fetch throttled until " + FetchTimeText(info.throttledEndTimeMs));
                else if (info.lastFetchFailureReason == platform::FetchFailureReason::Error)
                    Debugger::Log("Fetch failed for unknown reason");
                return;
            case platform::LastFetchStatus::Success: break;
        }
        // Activation must come before GetString, since fetched values are not readable until they
        // are activated.
        rc.ActivateFetched();
        const std::string text = rc.GetString(RemoteKey);
        // The default "" means the server holds no list: nothing to store, nothing to report.
        if (!text.empty()) {
            // Parsed here only to check the list, so broken text is not stored over a working one.
            // A valid but empty list is dropped without a log line.
            ZoneParse parsed = ParseZones(text);
            if (!parsed.zones)
                Debugger::LogError("Configuration JsonDeserializationException : " + parsed.error);
            else if (!parsed.zones->empty())
                TaskManager::ExecuteOnMainThread([text] {
                    // Works on its own copy of the text, because the write can run after this
                    // function has returned.
                    if (auto* prefs = engine::Preferences::Current()) prefs->StoreText(ZonePrefsKey, text);
                });
        }
        Debugger::Log("Remote data loaded and ready (last fetch time " + FetchTimeText(info.fetchTimeMs) +
                      ").");
    } catch (const std::exception& e) {
        // Catches here so that an exception does not escape into the thread that runs the
        // callback.
        Debugger::LogError(std::string("Configuration.FetchComplete : ") + e.what());
    }
}

// ---------------------------------------------------------------- queries

const InterstitialZone* Configuration::GetZoneByCondition(const std::string& zone, bool isEnter) const {
    // The first match in list order wins. The returned pointer refers into zoneList, so it must
    // not be kept across a call that replaces the list.
    if (!zoneList) return nullptr;
    const auto want = isEnter ? InterstitialZone::WHEN::IN : InterstitialZone::WHEN::OUT;
    for (const auto& z : *zoneList)
        if (z.IsStatusMatch(zone, want)) return &z;
    return nullptr;
}

bool Configuration::IsMatchCondition(const std::string& zone, bool isEnter) const {
    return GetZoneByCondition(zone, isEnter) != nullptr;
}

// Returns copies in configuration order. An unset network matches every network, while a given one
// must be equal exactly. No match gives nullopt, so a present result holds at least one order.
std::optional<std::vector<Order>> Configuration::GetOrdersByFilter(
    AdType type, const std::optional<std::string>& network) const {
    std::vector<Order> out;
    for (const auto& o : order)
        if (o.adType == type && (!network || o.adNetwork == *network)) out.push_back(o);
    if (out.empty()) return std::nullopt;
    return out;
}

// A missing zone list is reported before any order is looked at. After that, one order with a type
// other than NONE and a network not exactly "admob" fails the check: a BANNER for "AdMob" is an
// error. No orders at all still gives "success".
std::string Configuration::Validate() const {
    if (!zoneList) return "Error: zoneList is null";
    for (const auto& o : order)
        if (o.adType != AdType::NONE && o.adNetwork != "admob") return "Error: admob is not exist!";
    return "success";
}

}  // namespace Quorvane::Promotion
