#pragma once
// The reminder plan: messages with an hour, a minute, a title and alternative bodies, repeated on
// the following days, from the built-in resource "LocalNotification" (JSON: {"_registerDays": 30,
// "_messages": [{"_key", "_hour", "_minute", "_title", "_descriptions": [...]}]}). Planning raises one
// register event per notification; the unregister event cancels them all. Knows nothing of the
// platform: the start-up controller joins the events to Alarm.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/WallClock.h"

namespace Zozid {

class APLNMessageData {
public:
    APLNMessageData() = default;
    APLNMessageData(std::string key, int hour, int minute, std::string title,
                    std::vector<std::string> descriptions)
        : _key(std::move(key)),
          _hour(hour),
          _minute(minute),
          _title(std::move(title)),
          _descriptions(std::move(descriptions)) {}
    const std::string& Key() const { return _key; }
    int Hour() const { return _hour; }
    int Minute() const { return _minute; }
    const std::string& Title() const { return _title; }
    const std::vector<std::string>& Descriptions() const { return _descriptions; }

private:
    std::string _key;
    int _hour = 0;
    int _minute = 0;
    std::string _title;
    std::vector<std::string> _descriptions;
};

// Listeners take (key, title, body, local date-time).
class APLNRegistEvent {
public:
    using Listener = std::function<void(const std::string&, const std::string&, const std::string&,
                                        const engine::DateTime&)>;
    int AddListener(Listener l);
    void RemoveListener(int id);
    void Invoke(const std::string& key, const std::string& title, const std::string& body,
                const engine::DateTime& localTime) const;
    void RemoveAllListeners() { listeners_.clear(); }

private:
    int lastId_ = 0;
    std::vector<std::pair<int, Listener>> listeners_;
};

class APLNUnregistEvent {
public:
    using Listener = std::function<void()>;
    int AddListener(Listener l);
    void RemoveListener(int id);
    void Invoke() const;
    void RemoveAllListeners() { listeners_.clear(); }

private:
    int lastId_ = 0;
    std::vector<std::pair<int, Listener>> listeners_;
};

class APLNManager {
public:
    static constexpr const char* settingsAssetName = "LocalNotification";
    static constexpr const char* settingsPath = "Resources";
    static constexpr const char* settingsAssetExtension = ".asset";

    APLNManager() = default;
    APLNManager(int registerDays, std::vector<APLNMessageData> messages)
        : _registerDays(registerDays), _messages(std::move(messages)) {}
    // None when the text is not a plan (a member of the wrong type included), with the reason in
    // `whyNot` when given.
    static std::unique_ptr<APLNManager> FromJson(const std::string& text, std::string* whyNot = nullptr);

    // The built-in plan, loaded once; an empty plan (30 days, no messages) when there is none.
    static APLNManager& Instance();
    static void SetInstance(std::unique_ptr<APLNManager> instance);

    static bool IsEnabled();
    static void SetIsEnabled(bool enabled);
    static APLNRegistEvent& OnRegister();
    static APLNUnregistEvent& OnUnregister();

    static void RegisterInOrder();
    static void Register();
    static void Unregister();

    // The plans themselves, from a given moment (local time of the current zone).
    void PlanInOrder(std::int64_t nowSeconds) const;
    void PlanRandom(std::int64_t nowSeconds) const;

    int RegisterDays() const { return _registerDays; }
    const std::vector<APLNMessageData>& Messages() const { return _messages; }

    // Backslash escapes as a regular-expression unescape resolves them (\n, \t, \uXXXX, ...); \u
    // escapes are UTF-16 units, so a surrogate pair is one character and a lone surrogate is U+FFFD.
    static std::string Unescape(const std::string& text);

private:
    int _registerDays = 30;
    std::vector<APLNMessageData> _messages;
};

}  // namespace Zozid
