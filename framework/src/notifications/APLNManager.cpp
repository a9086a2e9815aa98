#include "Quorvane/APLNManager.h"

#include <nlohmann/json.hpp>

#include <random>

#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/Resources.h"

namespace Zozid {
namespace {

constexpr const char* kEnabledKey = "LOCAL_NOTIFICATION";
constexpr const char* kLastPushKey = "LAST_PUSH_MESSAGE";

std::unique_ptr<APLNManager> g_instance;
APLNRegistEvent g_onRegister;
APLNUnregistEvent g_onUnregister;

void AppendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The local date-time `days` calendar days after `from`'s date, at hour:minute:00.
engine::DateTime DayAt(const engine::DateTime& from, int days, int hour, int minute) {
    engine::DateTime d;
    d.year = from.year;
    d.month = from.month;
    d.day = from.day + days;
    d.hour = hour;
    d.minute = minute;
    d.second = 0;
    return engine::WallClock::ToLocal(engine::WallClock::FromLocal(d));  // normalised by the zone
}

void Plan(const APLNManager& m, std::int64_t now, bool inOrder) {
    APLNManager::OnUnregister().Invoke();
    engine::DateTime local = engine::WallClock::ToLocal(now);
    auto* prefs = engine::Preferences::Current();
    int start = inOrder && prefs ? prefs->IntValue(kLastPushKey, 0) : 0;
    std::mt19937 random(std::random_device{}());
    for (auto& msg : m.Messages()) {
        int c = static_cast<int>(msg.Descriptions().size());
        if (c == 0) continue;
        int firstDay = 1;
        if (!inOrder && engine::WallClock::FromLocal(DayAt(local, 0, msg.Hour(), msg.Minute())) > now) firstDay = 0;
        int index = inOrder ? ((start % c) + c) % c
                            : (c == 1 ? 0 : std::uniform_int_distribution<int>(0, c - 2)(random));
        int day = firstDay;
        for (int n = m.RegisterDays(); n >= 1; --n, ++day) {
            const std::string& body = msg.Descriptions()[static_cast<std::size_t>(index)];
            APLNManager::OnRegister().Invoke(msg.Key() + std::to_string(n), msg.Title(),
                                             inOrder ? APLNManager::Unescape(body) : body,
                                             DayAt(local, day, msg.Hour(), msg.Minute()));
            index = (index + 1) % c;
        }
    }
    if (inOrder && prefs) {
        prefs->StoreInt(kLastPushKey, start + 1 >= 7 ? 0 : start + 1);
        prefs->Save();
    }
}

void StoreEnabled() {
    if (auto* p = engine::Preferences::Current()) {
        p->StoreInt(kEnabledKey, 1);
        p->Save();
    }
}

}  // namespace

// ---------------------------------------------------------------- events

int APLNRegistEvent::AddListener(Listener l) {
    listeners_.emplace_back(++lastId_, std::move(l));
    return lastId_;
}
void APLNRegistEvent::RemoveListener(int id) { std::erase_if(listeners_, [id](auto& p) { return p.first == id; }); }
void APLNRegistEvent::Invoke(const std::string& key, const std::string& title, const std::string& body,
                             const engine::DateTime& localTime) const {
    auto copy = listeners_;
    for (auto& [id, l] : copy)
        if (l) l(key, title, body, localTime);
}

int APLNUnregistEvent::AddListener(Listener l) {
    listeners_.emplace_back(++lastId_, std::move(l));
    return lastId_;
}
void APLNUnregistEvent::RemoveListener(int id) { std::erase_if(listeners_, [id](auto& p) { return p.first == id; }); }
void APLNUnregistEvent::Invoke() const {
    auto copy = listeners_;
    for (auto& [id, l] : copy)
        if (l) l();
}

APLNRegistEvent& APLNManager::OnRegister() { return g_onRegister; }
APLNUnregistEvent& APLNManager::OnUnregister() { return g_onUnregister; }

// ---------------------------------------------------------------- the plan

std::unique_ptr<APLNManager> APLNManager::FromJson(const std::string& text) {
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) return nullptr;
    int days = j.value("_registerDays", 30);
    std::vector<APLNMessageData> messages;
    if (j.contains("_messages") && j["_messages"].is_array()) {
        for (auto& m : j["_messages"]) {
            if (!m.is_object()) continue;
            std::vector<std::string> bodies;
            if (m.contains("_descriptions") && m["_descriptions"].is_array())
                for (auto& d : m["_descriptions"])
                    if (d.is_string()) bodies.push_back(d.get<std::string>());
            messages.emplace_back(m.value("_key", std::string()), m.value("_hour", 0), m.value("_minute", 0),
                                  m.value("_title", std::string()), std::move(bodies));
        }
    }
    return std::make_unique<APLNManager>(days, std::move(messages));
}

APLNManager& APLNManager::Instance() {
    if (!g_instance) {
        std::optional<std::string> text;
        if (engine::Resources::Find(settingsAssetName, {".json", ".txt"})) text = engine::Resources::LoadText(settingsAssetName);
        if (text) g_instance = FromJson(*text);
        if (text && !g_instance) engine::Log::Warning("APLNManager: the LocalNotification resource is not a plan");
        if (!g_instance) g_instance = std::make_unique<APLNManager>();
    }
    return *g_instance;
}

void APLNManager::SetInstance(std::unique_ptr<APLNManager> instance) { g_instance = std::move(instance); }

bool APLNManager::IsEnabled() {
    auto* p = engine::Preferences::Current();
    if (!p) return true;
    if (!p->HasEntry(kEnabledKey)) {
        StoreEnabled();
        return true;
    }
    return p->IntValue(kEnabledKey, 0) == 1;
}

void APLNManager::SetIsEnabled(bool enabled) {
    if (auto* p = engine::Preferences::Current()) {
        p->StoreInt(kEnabledKey, enabled ? 1 : 0);
        p->Save();
    }
}

void APLNManager::PlanInOrder(std::int64_t nowSeconds) const { Plan(*this, nowSeconds, true); }
void APLNManager::PlanRandom(std::int64_t nowSeconds) const { Plan(*this, nowSeconds, false); }

void APLNManager::RegisterInOrder() {
    Instance().PlanInOrder(engine::WallClock::Current().NowMillis() / 1000);
    StoreEnabled();
}

void APLNManager::Register() {
    Instance().PlanRandom(engine::WallClock::Current().NowMillis() / 1000);
    StoreEnabled();
}

void APLNManager::Unregister() { OnUnregister().Invoke(); }

std::string APLNManager::Unescape(const std::string& text) {
    auto hex = [](char ch) -> int {
        if (ch >= '0' && ch <= '9') return ch - '0';
        if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
        if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        if (ch != '\\' || i + 1 == text.size()) {
            out += ch;
            continue;
        }
        char e = text[++i];
        switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'f': out += '\f'; break;
            case 'v': out += '\v'; break;
            case 'a': out += '\a'; break;
            case 'e': out += '\x1B'; break;
            case 'u':
            case 'x': {
                int digits = e == 'u' ? 4 : 2;
                unsigned cp = 0;
                bool ok = true;
                for (int k = 1; ok && k <= digits; ++k) {
                    int h = i + k < text.size() ? hex(text[i + k]) : -1;
                    if (h < 0) ok = false;
                    else cp = cp * 16 + static_cast<unsigned>(h);
                }
                if (ok) {
                    AppendUtf8(out, cp);
                    i += static_cast<std::size_t>(digits);
                } else {
                    out += e;  // not a full escape: the letter stays
                }
                break;
            }
            default: out += e;  // any other escaped character stands for itself
        }
    }
    return out;
}

}  // namespace Zozid
