#pragma once
// The registry of scheduled local notifications: each gets the lowest free integer slot, goes to the
// platform's notification class (AlarmAndroid), and the registry is kept in the preference store
// ("Alarm", a JSON array; "QV_ALARM_" + key holds a key's slot) so slots can be cancelled after a
// restart. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/WallClock.h"

namespace Quorvane {

class Alarm {
public:
    struct Entry {
        int index = 0;
        std::string title;
        std::string msg;
        std::int64_t date = 0;  // seconds since the epoch
    };
    static constexpr const char* PREFIX = "QV_ALARM_";
    static constexpr const char* kStoreKey = "Alarm";

    // A local date-time not in the future does nothing.
    static void Register(const std::string& key, const std::string& title, const std::string& message,
                         const engine::DateTime& localTime, bool sound);
    static void Register(const std::string& key, const std::string& title, const std::string& message,
                         double hours, bool sound);
    static void Unregister(const std::string& key);
    static void AllUnregister();
    static int AlarmCount();
    static int RegisterInternal(const std::string& title, const std::string& message, std::int64_t date,
                                bool sound);
    static void UnregisterInternal(int slot);
    static std::vector<Entry> GetUnregisterEntrys(int slot);
    static const std::vector<Entry>& Entrys();

    // Reads the registry from the store (done on first use; again after the store was replaced).
    static void Load();
    // The stored forms: "2024-05-02T11:00:00Z" (UTC); text without "Z" reads as local time.
    static std::string ToJson(const std::vector<Entry>& entries);
    static std::vector<Entry> FromJson(const std::string& text);
};

// The platform side (platform::LocalNotifications::Current()).
class AlarmAndroid {
public:
    static void Init() {}
    static void Register(int slot, const std::string& title, const std::string& message, std::int64_t date,
                         bool sound);
    static void Unregister(const std::vector<Alarm::Entry>& entries);
    static void AllUnregister(const std::vector<Alarm::Entry>& entries);
    // The local date-time as the notification class gets it: "yyyy-MM-dd HH:mm:ss".
    static std::string DateText(std::int64_t date);
};

}  // namespace Quorvane
