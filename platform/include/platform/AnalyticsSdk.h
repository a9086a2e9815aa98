#pragma once
// The seams to the two event-collecting SDKs: Firebase Analytics (events with text parameters, the
// user id, user properties, the collection switch) and AppsFlyer (set-up, rich events, tracking on
// and off, conversion data, invite links, the uninstall token).
//
// On the desktop each call that the SDK would send is one JSON line appended to a file in the data
// folder ("analytics_events.jsonl", "attribution_events.jsonl"). A switched-off collection, a stopped
// or not yet started tracker records nothing, as the SDKs send nothing then. Thread-safe.
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// One JSON object per line, appended and flushed at once. An empty path keeps lines in memory only.
class EventLineFile {
public:
    explicit EventLineFile(std::string path = {});
    void Append(const std::string& jsonLine);
    std::vector<std::string> Lines() const;  // this process's lines, oldest first
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    bool warned_ = false;
};

class AnalyticsSdk {
public:
    using Params = std::vector<std::pair<std::string, std::string>>;  // in the order given
    virtual ~AnalyticsSdk() = default;
    virtual void SetCollectionEnabled(bool enabled) = 0;
    virtual bool CollectionEnabled() const = 0;
    virtual void LogEvent(const std::string& name, const Params& params) = 0;
    virtual void SetUserId(const std::string& id) = 0;
    virtual void SetUserProperty(const std::string& name, const std::string& value) = 0;

    // The one set at launch (owned by the caller), else the built-in desktop one.
    static AnalyticsSdk& Current();
    static void SetCurrent(AnalyticsSdk* sdk);
};

// {"at": UTC time, "kind": "event"|"user_id"|"user_property", ...}
class DesktopAnalytics final : public AnalyticsSdk {
public:
    DesktopAnalytics();  // DataDir()/analytics_events.jsonl
    explicit DesktopAnalytics(std::string path);
    void SetCollectionEnabled(bool enabled) override;
    bool CollectionEnabled() const override;
    void LogEvent(const std::string& name, const Params& params) override;
    void SetUserId(const std::string& id) override;
    void SetUserProperty(const std::string& name, const std::string& value) override;
    std::vector<std::string> Lines() const { return file_.Lines(); }

private:
    mutable std::mutex mutex_;
    bool enabled_ = true;
    EventLineFile file_;
};

class AttributionSdk {
public:
    using Map = std::map<std::string, std::string>;
    // The conversion data as the SDK's JSON text.
    using ConversionListener = std::function<void(const std::string& conversionJson)>;
    virtual ~AttributionSdk() = default;
    virtual void SetCollectDeviceId(bool collect) = 0;
    virtual void SetDeviceId(const std::string& id) = 0;
    virtual void SetAppId(const std::string& appId) = 0;
    virtual void SetAppInviteOneLinkId(const std::string& id) = 0;
    // Starts tracking and asks for the conversion data, which reaches `onConversion` (any thread).
    virtual void Start(const std::string& devKey, const std::string& receiver,
                       ConversionListener onConversion) = 0;
    virtual void StopTracking(bool stop) = 0;
    virtual bool IsTracking() const = 0;  // started and not stopped
    virtual void SendRichEvent(const std::string& name, const Map& values) = 0;
    // The link, or an empty text on failure.
    virtual void GenerateUserInviteLink(const Map& params,
                                        std::function<void(const std::string& link)> done) = 0;
    virtual void UpdateUninstallToken(const std::string& token) = 0;

    static AttributionSdk& Current();
    static void SetCurrent(AttributionSdk* sdk);
};

// {"at": UTC time, "kind": "start"|"event"|"tracking", ...}. The dev key and the uninstall token are
// never written. The desktop install is organic: its conversion data is {"af_status": "Organic"}.
class DesktopAttribution final : public AttributionSdk {
public:
    DesktopAttribution();  // DataDir()/attribution_events.jsonl
    explicit DesktopAttribution(std::string path);
    void SetCollectDeviceId(bool collect) override;
    void SetDeviceId(const std::string& id) override;
    void SetAppId(const std::string& appId) override;
    void SetAppInviteOneLinkId(const std::string& id) override;
    void Start(const std::string& devKey, const std::string& receiver,
               ConversionListener onConversion) override;
    void StopTracking(bool stop) override;
    bool IsTracking() const override;
    void SendRichEvent(const std::string& name, const Map& values) override;
    void GenerateUserInviteLink(const Map& params, std::function<void(const std::string&)> done) override;
    void UpdateUninstallToken(const std::string& token) override;
    std::vector<std::string> Lines() const { return file_.Lines(); }
    // What the set-up gave the SDK (tests).
    std::string DeviceId() const;
    std::string OneLinkId() const;
    bool HasUninstallToken() const;

private:
    mutable std::mutex mutex_;
    bool started_ = false, stopped_ = false, collectDeviceId_ = false, hasToken_ = false;
    std::string deviceId_, appId_, oneLinkId_;
    EventLineFile file_;
};

}  // namespace platform
