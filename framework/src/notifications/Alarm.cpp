/*
 * Keeps a registry of local notifications, each under an integer slot, and passes changes on to
 * the platform through AlarmAndroid. A key leads to its slot through a preference entry of its
 * own, while the registry is held in memory and stored as one JSON text. Registering first drops
 * what the key held, then takes the lowest free slot, tells the platform and stores the list. The
 * registry is loaded at first use, so no explicit Load is needed beforehand.
 */
#include "Quorvane/Alarm.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Quorvane/Debugger.h"
#include "engine/DateStamp.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "platform/BoundedJson.h"
#include "platform/LocalNotifications.h"

namespace Quorvane {
namespace {

std::vector<Alarm::Entry> g_entrys;
bool g_loaded = false;

// Has to run before g_entrys is used: storing a list that was not loaded would overwrite the saved
// one.
void EnsureLoaded() {
    if (!g_loaded) Alarm::Load();
}

engine::Preferences* Prefs() {
    auto* p = engine::Preferences::Current();
    if (!p) engine::Log::Error("Alarm: no preference store");
    return p;
}

// Hands the text to the preferences without saving them; Register, Unregister and AllUnregister
// call Save at their end.
void Store() {
    if (auto* p = Prefs()) p->StoreText(Alarm::kStoreKey, Alarm::ToJson(g_entrys));
}

std::string FormatUtc(std::int64_t t) {
    return engine::FormatStamp(engine::WallClock::ToUtc(t), engine::StampForm::IsoUtc);
}

std::optional<std::int64_t> ParseDate(const std::string& s) {
    // "yyyy-MM-dd HH:mm:ss" with a blank or "T", an optional fraction, then "Z" (UTC) or nothing (local).
    constexpr std::size_t kHead = 19;
    if (s.size() < kHead) return std::nullopt;
    std::string head = s.substr(0, kHead);
    if (head[10] == 'T') head[10] = ' ';
    auto d = engine::ParseStamp(head, engine::StampForm::DateTime);
    if (!d) return std::nullopt;
    std::string rest = s.substr(kHead);
    if (!rest.empty() && rest[0] == '.') {
        // In ".123Z" the first non-digit after the point is at position 4, so four characters go
        // and "Z" remains. With digits up to the end everything goes, and the time is taken as
        // local.
        const std::size_t digits = rest.find_first_not_of("0123456789", 1);
        if (digits == 1) return std::nullopt;  // a point with no digits
        rest.erase(0, digits);
    }
    if (rest == "Z") return engine::WallClock::FromUtc(*d);
    if (rest.empty()) return engine::WallClock::FromLocal(*d);
    return std::nullopt;
}

}  // namespace

// ---------------------------------------------------------------- stored form

std::string Alarm::ToJson(const std::vector<Entry>& entries) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (auto& e : entries)
        array.push_back(
            {{"index", e.index}, {"title", e.title}, {"msg", e.msg}, {"date", FormatUtc(e.date)}});
    // dump() throws on text that is not valid UTF-8, so titles and messages have to be UTF-8.
    return array.dump();
}

std::vector<Alarm::Entry> Alarm::FromJson(const std::string& text) {
    std::vector<Entry> out;
    nlohmann::json json;
    std::string why;
    if (!platform::ReadJson(text, json, why, {.maxBytes = std::size_t{1} << 20}) || !json.is_array()) {
        engine::Log::Warning("Alarm: the stored registry is not a JSON array" +
                             (why.empty() ? "" : " (" + why + ")") + "; starting empty");
        return out;
    }
    // One bad entry does not cost the others: it is dropped only when its index is missing or no
    // integer, while a wrong title or msg keeps the default.
    for (auto& j : json) {
        if (!j.is_object() || !j.contains("index") || !j["index"].is_number_integer()) {
            engine::Log::Warning("Alarm: a stored entry without a slot is dropped");
            continue;
        }
        Entry e;
        e.index = j["index"].get<int>();
        if (j.contains("title") && j["title"].is_string()) e.title = j["title"].get<std::string>();
        if (j.contains("msg") && j["msg"].is_string()) e.msg = j["msg"].get<std::string>();
        auto date = j.contains("date") && j["date"].is_string() ? ParseDate(j["date"].get<std::string>())
                                                                : std::nullopt;
        // The slot is what matters for cancelling; a bad date only loses the time.
        e.date = date.value_or(0);
        out.push_back(std::move(e));
    }
    return out;
}

void Alarm::Load() {
    // Set before reading, so that a missing store or entry also counts as loaded and EnsureLoaded
    // does not try again.
    g_loaded = true;
    g_entrys.clear();
    auto* p = Prefs();
    if (!p || !p->HasEntry(kStoreKey)) return;
    g_entrys = FromJson(p->TextValue(kStoreKey));
}

// ---------------------------------------------------------------- registry

void Alarm::Register(const std::string& key, const std::string& title, const std::string& message,
                     const engine::DateTime& localTime, bool sound) {
    std::int64_t nowMillis = engine::WallClock::Current().NowMillis();
    // The distance as a fraction of hours: 90 minutes ahead is 5400000 / 3600000 = 1.5.
    double hours =
        static_cast<double>(engine::WallClock::FromLocal(localTime) * 1000 - nowMillis) / 3600000.0;
    // A time already reached changes nothing; even an earlier registration of the key stays in
    // place.
    if (hours <= 0) return;
    Register(key, title, message, hours, sound);
}

void Alarm::Register(const std::string& key, const std::string& title, const std::string& message,
                     double hours, bool sound) {
    EnsureLoaded();
    // Frees the key's old slot first, so the key does not end up with two notifications.
    Unregister(key);
    std::int64_t nowMillis = engine::WallClock::Current().NowMillis();
    // Rounded to the nearest second: a clock at 10400 ms and 0.5 hours give 1810400 / 1000 =
    // 1810.4, stored as 1810.
    auto date = static_cast<std::int64_t>(
        std::llround((static_cast<double>(nowMillis) + hours * 3600000.0) / 1000.0));
    int slot = RegisterInternal(title, message, date, sound);
    if (auto* p = Prefs()) {
        p->StoreInt(PREFIX + key, slot);
        p->Save();
    }
}

void Alarm::Unregister(const std::string& key) {
    EnsureLoaded();
    auto* p = Prefs();
    if (!p || !p->HasEntry(PREFIX + key)) return;
    UnregisterInternal(p->IntValue(PREFIX + key));
    // Without this the key could later cancel the slot after it has gone to another key.
    p->RemoveEntry(PREFIX + key);
    p->Save();
}

void Alarm::AllUnregister() {
    EnsureLoaded();
    // Reads the entries, so it has to come before the clear.
    AlarmAndroid::AllUnregister(g_entrys);
    g_entrys.clear();
    Store();
    if (auto* p = Prefs()) p->Save();
}

// Entries whose time has passed still count until they are unregistered.
int Alarm::AlarmCount() {
    EnsureLoaded();
    return static_cast<int>(g_entrys.size());
}

const std::vector<Alarm::Entry>& Alarm::Entrys() {
    EnsureLoaded();
    return g_entrys;
}

int Alarm::RegisterInternal(const std::string& title, const std::string& message, std::int64_t date,
                            bool sound) {
    EnsureLoaded();
    Debugger::Assert(!title.empty() && !message.empty());
    // The search below needs the slots in ascending order.
    std::stable_sort(g_entrys.begin(), g_entrys.end(),
                     [](const Entry& a, const Entry& b) { return a.index < b.index; });
    int slot = 0;
    // Finds the lowest free slot: 0, 1, 3 give 2. With 0, 1, 1, 2 the second 1 is below the slot
    // reached and is skipped, which gives 3.
    for (auto& e : g_entrys) {
        if (e.index < slot) continue;  // a slot held twice (or a negative one) is skipped over
        if (e.index != slot) break;
        ++slot;
    }
    g_entrys.push_back({slot, title, message, date});
    // A refusal by the platform is only logged: the entry stays in the registry and its slot
    // counts as taken.
    AlarmAndroid::Register(slot, title, message, date, sound);
    Store();
    return slot;
}

// Gives a list because a loaded registry may hold the same slot twice.
std::vector<Alarm::Entry> Alarm::GetUnregisterEntrys(int slot) {
    EnsureLoaded();
    std::vector<Entry> out;
    for (auto& e : g_entrys)
        if (e.index == slot) out.push_back(e);
    return out;
}

void Alarm::UnregisterInternal(int slot) {
    EnsureLoaded();
    Debugger::Assert(slot >= 0);
    // Copied out before the erase below removes them from the registry.
    auto entries = GetUnregisterEntrys(slot);
    AlarmAndroid::Unregister(entries);
    std::erase_if(g_entrys, [slot](const Entry& e) { return e.index == slot; });
    Store();
}

// ---------------------------------------------------------------- platform side

std::string AlarmAndroid::DateText(std::int64_t date) {
    return engine::FormatStamp(engine::WallClock::ToLocal(date), engine::StampForm::DateTime);
}

void AlarmAndroid::Register(int slot, const std::string& title, const std::string& message, std::int64_t date,
                            bool sound) {
    // The platform call takes the message before the title.
    if (!platform::LocalNotifications::Current().RegistNotification(message, title, DateText(date), sound,
                                                                    slot))
        engine::Log::Info("AlarmRegister Fail");
}

void AlarmAndroid::Unregister(const std::vector<Alarm::Entry>& entries) {
    int failCnt = 0;
    // Goes on after a failure, so one refused entry does not keep the rest from being cancelled.
    for (auto& e : entries)
        if (!platform::LocalNotifications::Current().UnregistNotification(e.index)) ++failCnt;
    if (failCnt > 0) engine::Log::Info("AlarmUnregister failCnt : " + std::to_string(failCnt));
}

void AlarmAndroid::AllUnregister(const std::vector<Alarm::Entry>& entries) {
    int failCnt = 0;
    for (auto& e : entries)
        if (!platform::LocalNotifications::Current().UnregistNotification(e.index)) ++failCnt;
    if (failCnt > 0) engine::Log::Info("AllUnregister failCnt : " + std::to_string(failCnt));
}

}  // namespace Quorvane
