#pragma once
// The game's analytics API. Every subsystem records an event as a name and an ordered list of
// values; the values keep their kind up to the sink, which turns each into text.
//
//   ZELTHHelper::logEvent(name, values)     one event -> FirebaseAnalyticsHelper::logEvent
//   ZELTHHelper::startStageEvent(stage)     opens the played stage ("clearinfo" of a stage that a
//   ZELTHHelper::endStageEvent(...)         pause left open comes first); closes it with "clearinfo"
//   ZELTHHelper::logItemUse/Buy/Earn        "Penwick.Use" / "Penwick.Buy" / "Penwick.Earn"
//   ZELTHLight::logEvent(name, values)      the framework's few start-up and consent events
//
// ZELTHHelper is a component of the framework object (it enters Context::ZELTH when it wakes and
// counts usage sessions at pause and quit); all its state is static. Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "Quorvane/Services.h"
#include "engine/Component.h"
#include "engine/Routine.h"

namespace Quorvane {

// One value of an event: an integer, a boolean, a float, a text, an enumeration value by name, or
// nothing. Text(): integers in decimal, "True"/"False", floats in general form with up to seven
// significant digits, texts unchanged, nothing as the empty text.
class AnalyticsValue {
public:
    enum class Kind { None, Int, Bool, Float, Text };
    AnalyticsValue() = default;
    AnalyticsValue(std::nullptr_t) {}
    template <class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>, int> = 0>
    AnalyticsValue(I v) : kind_(Kind::Int), i_(static_cast<std::int64_t>(v)) {}
    AnalyticsValue(bool v) : kind_(Kind::Bool), b_(v) {}
    AnalyticsValue(float v) : kind_(Kind::Float), f_(v) {}
    AnalyticsValue(double v) : kind_(Kind::Float), f_(v) {}
    AnalyticsValue(const char* v) : kind_(v ? Kind::Text : Kind::None), s_(v ? v : "") {}
    AnalyticsValue(std::string v) : kind_(Kind::Text), s_(std::move(v)) {}
    // An enumeration value, sent by its name ("INTERSTITIAL").
    static AnalyticsValue Enum(std::string name) { return AnalyticsValue(std::move(name)); }

    Kind kind() const { return kind_; }
    std::string Text() const;

private:
    Kind kind_ = Kind::None;
    std::int64_t i_ = 0;
    bool b_ = false;
    double f_ = 0;
    std::string s_;
};

using AnalyticsValues = std::vector<AnalyticsValue>;

// The debug line of an event: prefix + name + " v1:" value ... (empty text for nothing).
std::string AnalyticsDebugLine(const std::string& prefix, const std::string& name,
                               const AnalyticsValues& values);

class ZELTHHelper : public engine::Component {
public:
    static void logEvent(const std::string& eventName, const AnalyticsValues& values);
    static void startStageEvent(const std::string& stage);
    static void endStageEvent(bool state, int starCount, int narrowness);
    static void logItemUse(const std::string& item, int count, int total, const std::string& where);
    static void logItemBuy(const std::string& item, int count, int total, const std::string& where);
    static void logItemEarn(const std::string& item, int count, int total, const std::string& where);

    static void Prefix(const std::string& prefix);
    static void AdRevision(const std::string& revision);
    static const std::string& Version();
    static void Version(const std::string& version);
    static const std::string& StageName();
    static bool IsStageOpen();
    static const std::string& AppID();
    static const std::string& StoreType();

    // The in-house log sender, which no game code starts: one GET per event to the address in the
    // setting "analytics.log_url" (HTTPS, ending in "/"; there is no built-in address, and without
    // one nothing is sent), an offline queue ("ZELTHLogQueue", entries each followed by "|", at most
    // 99) for events that met no network, and the routine that empties it.
    static constexpr const char* kLogUrlSetting = "analytics.log_url";
    static constexpr const char* kLogUrl2Setting = "analytics.log_url2";  // nothing reads it
    static std::string analyticsLogURL();
    static std::string analytics2LogURL();
    // An event as the sender's fragment: "&e=" name, then "&v1=" ... (all URL-escaped).
    static std::string LogParam(const std::string& eventName, const AnalyticsValues& values);
    static engine::Routine SendLog(std::string url, std::string param, bool writeQueue);
    static engine::Routine SendLogQueue();
    static std::string PopLogQueue();
    static void DeleteLogQueue(const std::string& entry);
    // Each character exclusive-or the key's character at that place (cycled), then Base64. The key
    // is the caller's (a setting; it is never logged).
    static std::string EncodeWithKey(const std::string& text, const std::string& key);
    // Network reachability for the sender; none: reachable (a failed request is only logged).
    static void SetReachability(std::function<bool()> reachable);

    void OnCreate() override;
    void Start() override;
    void OnPauseChange(bool paused) override;
    void OnShutdown() override;

    // Forgets the static state (tests).
    static void ResetForTests();

private:
    // The framework's view (Context::ZELTH): the wallet's item events and the framework's events.
    struct FrameworkView : IAnalytics {
        void logEvent(const std::string& name, const std::vector<std::string>& values) override;
        void logItemUse(const std::string& id, int count, int total, const std::string& reason) override;
        void logItemBuy(const std::string& id, int count, int total, const std::string& reason) override;
        void logItemEarn(const std::string& id, int count, int total, const std::string& reason) override;
    };
    static void EndSession();
    FrameworkView view_;
};

class ZELTHLight {
public:
    static void logEvent(const std::string& eventName, const AnalyticsValues& values);
    static void Prefix(const std::string& prefix);
    // The light sender: the same GET with fewer device fields, sent without waiting for the answer
    // and nothing queued; reachability is ZELTHHelper's.
    static void SendLog(const std::string& url, const std::string& param);
    static std::string EncodeWithKey(const std::string& text, const std::string& key);
};

// The framework's light seam (ILightAnalytics): ZELTHLight, and the push token for the attribution
// SDK's uninstall tracking.
class LightAnalyticsSeam : public ILightAnalytics {
public:
    void logEvent(const std::string& name, const std::vector<std::string>& values) override;
    void SetUninstallToken(const std::string& token) override;
};

}  // namespace Quorvane
