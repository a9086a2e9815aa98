/*
 * Plans daily reminders from a JSON resource and reports them as events. Instance loads the plan
 * at first use through FromJson; Register and RegisterInOrder pass the current time to Plan, which
 * fires the unregister event and then one register event per message and day, leaving the actual
 * scheduling to the listeners. The in-order form walks through the texts from a counter kept in
 * the preferences, the other starts at a random text. The events and the loaded plan are globals
 * without locks, so they belong on one thread.
 */
#include "Quorvane/APLNManager.h"

#include <utf8.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <iterator>
#include <type_traits>

#include <random>

#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/Resources.h"
#include "platform/BoundedJson.h"

namespace Zozid {
namespace {

constexpr const char* kEnabledKey = "LOCAL_NOTIFICATION";
// Start position for the next in-order plan, one counter shared by all messages.
constexpr const char* kLastPushKey = "LAST_PUSH_MESSAGE";

std::unique_ptr<APLNManager> g_instance;
APLNRegistEvent g_onRegister;
APLNUnregistEvent g_onUnregister;

// The local date-time `days` calendar days after `from`'s date, at hour:minute:00.
engine::DateTime DayAt(const engine::DateTime& from, int days, int hour, int minute) {
    engine::DateTime d;
    d.year = from.year;
    d.month = from.month;
    // May run past the end of the month, as in 31 + 1 = 32; the round trip below turns it into a
    // real date.
    d.day = from.day + days;
    d.hour = hour;
    d.minute = minute;
    d.second = 0;
    return engine::WallClock::ToLocal(engine::WallClock::FromLocal(d));  // normalised by the zone
}

// Serves both forms of planning. With `inOrder` the start comes from the stored counter and the
// texts are unescaped; otherwise the start is random and the texts go out as they are.
void Plan(const APLNManager& m, std::int64_t now, bool inOrder) {
    // Comes first so that listeners can drop the old reminders before new ones arrive under the
    // same keys.
    APLNManager::OnUnregister().Invoke();
    engine::DateTime local = engine::WallClock::ToLocal(now);
    auto* prefs = engine::Preferences::Current();
    int start = inOrder && prefs ? prefs->IntValue(kLastPushKey, 0) : 0;
    std::mt19937 random(std::random_device{}());
    for (auto& msg : m.Messages()) {
        int c = static_cast<int>(msg.Descriptions().size());
        // A message without texts has nothing to show, and a count of 0 would break the % below.
        if (c == 0) continue;
        // Tomorrow, unless random planning finds the time still ahead today: at 10:00 a 20:00
        // reminder starts today, at 21:00 it starts tomorrow.
        int firstDay = 1;
        if (!inOrder && engine::WallClock::FromLocal(DayAt(local, 0, msg.Hour(), msg.Minute())) > now)
            firstDay = 0;
        // The double % brings a negative stored value into range: with c = 3, -1 % 3 is -1, and
        // adding 3 gives 2. A start of 5 also gives 2.
        int index = inOrder ? ((start % c) + c) % c
                            : (c == 1 ? 0 : std::uniform_int_distribution<int>(0, c - 2)(random));
        int day = firstDay;
        // The number in the key counts down while the day counts up: with 3 days from tomorrow,
        // suffix 3 is day 1, suffix 2 is day 2 and suffix 1 is day 3. Zero or fewer days plan
        // nothing.
        for (int n = m.RegisterDays(); n >= 1; --n, ++day) {
            const std::string& body = msg.Descriptions()[static_cast<std::size_t>(index)];
            APLNManager::OnRegister().Invoke(msg.Key() + std::to_string(n), msg.Title(),
                                             inOrder ? APLNManager::Unescape(body) : body,
                                             DayAt(local, day, msg.Hour(), msg.Minute()));
            // Texts wrap round, so two texts alternate from day to day.
            index = (index + 1) % c;
        }
    }
    if (inOrder && prefs) {
        // Moves on by one per plan and cycles through 0 to 6: after 5 comes 6, after 6 comes 0.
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
void APLNRegistEvent::RemoveListener(int id) {
    std::erase_if(listeners_, [id](auto& p) { return p.first == id; });
}
void APLNRegistEvent::Invoke(const std::string& key, const std::string& title, const std::string& body,
                             const engine::DateTime& localTime) const {
    // Runs over a copy, so a listener may add or remove listeners while being called. One removed
    // during the round is still called in it.
    auto copy = listeners_;
    for (auto& [id, l] : copy)
        if (l) l(key, title, body, localTime);
}

int APLNUnregistEvent::AddListener(Listener l) {
    listeners_.emplace_back(++lastId_, std::move(l));
    return lastId_;
}
void APLNUnregistEvent::RemoveListener(int id) {
    std::erase_if(listeners_, [id](auto& p) { return p.first == id; });
}
void APLNUnregistEvent::Invoke() const {
    auto copy = listeners_;
    for (auto& [id, l] : copy)
        if (l) l();
}

APLNRegistEvent& APLNManager::OnRegister() { return g_onRegister; }
APLNUnregistEvent& APLNManager::OnUnregister() { return g_onUnregister; }

// ---------------------------------------------------------------- the plan

namespace {

// A member of the plan: absent keeps the default; present with another type refuses the plan.
template <class T>
bool Member(const nlohmann::json& j, const char* name, T& out, std::string& why) {
    auto it = j.find(name);
    if (it == j.end()) return true;
    // Integers have to fit an int: 9 passes, while 9.0, which is read as floating point, and
    // 3000000000 are refused.
    if constexpr (std::is_same_v<T, int>) {
        // Compared by its own kind: a large unsigned value compared with a signed bound reads negative.
        const bool fits = it->is_number_unsigned()
                              ? it->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT32_MAX)
                              : it->is_number_integer() && it->get<std::int64_t>() >= INT32_MIN &&
                                    it->get<std::int64_t>() <= INT32_MAX;
        if (fits) {
            out = it->get<int>();
            return true;
        }
        why = std::string("\"") + name + "\" is not a 32-bit integer";
    } else {
        if (it->is_string()) {
            out = it->get<std::string>();
            return true;
        }
        why = std::string("\"") + name + "\" is not a text";
    }
    return false;
}

}  // namespace

// Refuses the whole plan at its first wrong member instead of dropping one message, and returns
// null with the reason in `whyNot` if that is given. Missing members keep their defaults, so "{}"
// gives 30 days and no messages.
std::unique_ptr<APLNManager> APLNManager::FromJson(const std::string& text, std::string* whyNot) {
    std::string why;
    auto refuse = [&](std::string reason) -> std::unique_ptr<APLNManager> {
        if (whyNot) *whyNot = std::move(reason);
        return nullptr;
    };
    nlohmann::json j;
    // Limits the input to 1 MiB (2^20 bytes).
    if (!platform::ReadJson(text, j, why, {.maxBytes = std::size_t{1} << 20})) return refuse(why);
    if (!j.is_object()) return refuse("not a JSON object");
    int days = 30;
    if (!Member(j, "_registerDays", days, why)) return refuse(why);
    std::vector<APLNMessageData> messages;
    auto list = j.find("_messages");
    if (list != j.end() && !list->is_array()) return refuse("\"_messages\" is not an array");
    if (list != j.end())
        for (const auto& m : *list) {
            if (!m.is_object()) return refuse("a message is not a JSON object");
            std::string key, title;
            int hour = 0, minute = 0;
            if (!Member(m, "_key", key, why) || !Member(m, "_hour", hour, why) ||
                !Member(m, "_minute", minute, why) || !Member(m, "_title", title, why))
                return refuse(why);
            std::vector<std::string> bodies;
            auto texts = m.find("_descriptions");
            if (texts != m.end() && !texts->is_array()) return refuse("\"_descriptions\" is not an array");
            if (texts != m.end())
                for (const auto& d : *texts) {
                    if (!d.is_string()) return refuse("a description is not a text");
                    bodies.push_back(d.get<std::string>());
                }
            messages.emplace_back(std::move(key), hour, minute, std::move(title), std::move(bodies));
        }
    return std::make_unique<APLNManager>(days, std::move(messages));
}

APLNManager& APLNManager::Instance() {
    if (!g_instance) {
        std::optional<std::string> text;
        const auto file = engine::Resources::Find(settingsAssetName, {".json", ".txt"});
        // A missing file is no error: `text` stays unset and the empty plan is used without a
        // warning.
        if (file) text = engine::Resources::LoadText(settingsAssetName);
        std::string why;
        if (text) g_instance = FromJson(*text, &why);
        // Refused once: the empty plan below stands for the rest of the run.
        if (text && !g_instance)
            engine::Log::Warning("APLNManager: " + *file + " is not a reminder plan (" + why +
                                 "); no reminders are planned");
        if (!g_instance) g_instance = std::make_unique<APLNManager>();
    }
    return *g_instance;
}

// Destroys the previous plan, so references obtained from Instance() become invalid. After passing
// null, the next Instance() loads the resource again.
void APLNManager::SetInstance(std::unique_ptr<APLNManager> instance) { g_instance = std::move(instance); }

// True without a preference store, and also while no flag is stored yet; in that case the flag is
// written as on.
bool APLNManager::IsEnabled() {
    auto* p = engine::Preferences::Current();
    if (!p) return true;
    if (!p->HasEntry(kEnabledKey)) {
        StoreEnabled();
        return true;
    }
    return p->IntValue(kEnabledKey, 0) == 1;
}

// Only records the flag: no event is fired, and Plan does not look at it.
void APLNManager::SetIsEnabled(bool enabled) {
    if (auto* p = engine::Preferences::Current()) {
        p->StoreInt(kEnabledKey, enabled ? 1 : 0);
        p->Save();
    }
}

void APLNManager::PlanInOrder(std::int64_t nowSeconds) const { Plan(*this, nowSeconds, true); }
void APLNManager::PlanRandom(std::int64_t nowSeconds) const { Plan(*this, nowSeconds, false); }

// Planning also sets the enabled flag, even after SetIsEnabled(false). The clock gives
// milliseconds, while the plan works in whole seconds.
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
        // A backslash at the very end has nothing to escape and is kept.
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
                // \x takes two digits and names a code point, not a byte: \xE9 becomes the two
                // UTF-8 bytes C3 A9.
                const std::size_t digits = e == 'u' ? 4 : 2;
                // The code unit of the hex digits after position `at` (the escape letter), or -1.
                auto unit = [&](std::size_t at) {
                    long v = 0;
                    for (std::size_t k = 1; k <= digits; ++k) {
                        const int h = at + k < text.size() ? hex(text[at + k]) : -1;
                        if (h < 0) return -1L;
                        v = v * 16 + h;
                    }
                    return v;
                };
                long cp = unit(i);
                if (cp < 0) {
                    out += e;  // not a full escape: the letter stays
                    break;
                }
                // Leaves i on the last digit, from where the loop's ++i steps to the next
                // character.
                i += digits;
                // \u escapes are UTF-16 code units: a surrogate pair is one character (an emoji), a
                // lone surrogate is no character at all.
                if (e == 'u' && cp >= 0xD800 && cp <= 0xDBFF) {
                    // The second half must follow directly: i + 1 has to be its backslash and i +
                    // 2 its "u", from which unit() reads the digits.
                    const long low =
                        i + 2 < text.size() && text[i + 1] == '\\' && text[i + 2] == 'u' ? unit(i + 2) : -1;
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) +
                        // 0x200 = 0x1F600.
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        i += 2 + digits;
                    } else {
                        // Only the first half is used up; what follows is read again on its own.
                        cp = 0xFFFD;
                    }
                } else if (cp >= 0xD800 && cp <= 0xDFFF) {
                    cp = 0xFFFD;
                }
                // utf8::append throws on a surrogate, which is why those were replaced by U+FFFD
                // above.
                utf8::append(static_cast<std::uint32_t>(cp), std::back_inserter(out));
                break;
            }
            default: out += e;  // any other escaped character stands for itself
        }
    }
    return out;
}

}  // namespace Zozid
