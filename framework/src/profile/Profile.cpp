/*
 * Keeps the user level, install identity, session times and frame-rate samples in one process-wide
 * g_profile, backed by the engine's preference store. Setup loads the stored level; Init later
 * compares versions and starts the session clocks. The UUID, install time and install version come
 * from memory, then from the store, and are otherwise made up on first read and written back.
 * Without a preference store, reads give defaults and writes do nothing.
 */
#include "Quorvane/Profile.h"

#include <cstdio>
#include <numeric>

#include "Quorvane/Debugger.h"
#include "Quorvane/Platform.h"
#include "Quorvane/Services.h"
#include "Quorvane/Utils.h"
#include "engine/DateStamp.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/WallClock.h"

namespace Quorvane {
namespace {

// An empty optional means the value has not been read yet in this process; once set, its getter
// returns it without going to the store.
struct ProfileState {
    int userLv = Profile::DEFAULT_USER_LV;
    float sessionStartTime = 0;
    // Game time at which the stored daily total was last brought up to date, or at which Init ran.
    float extraDailySessionTime = 0;
    std::optional<std::string> uuid;
    std::optional<std::string> adid;
    std::optional<std::int64_t> installTime;
    std::optional<std::string> installVersion;
    std::string oldVersion;
    std::string currentVersion;
    bool isVersionChanged = false;
    std::deque<float> fpsHistory;
};
ProfileState g_profile;

// Length of the averaging window: the 121st sample pushes out the oldest.
constexpr std::size_t kFpsSamples = 120;

// Can be null, which the helpers below test for before they use it.
engine::Preferences* Prefs() { return engine::Preferences::Current(); }
std::string TextValue(const std::string& key, const std::string& def = "") {
    auto* p = Prefs();
    return p ? p->TextValue(key, def) : def;
}
bool Has(const std::string& key) {
    auto* p = Prefs();
    return p && p->HasEntry(key);
}
// With flush false the value is set but Save is left to a later call, so a group of writes can
// share one Save.
void StoreText(const std::string& key, const std::string& v, bool flush) {
    if (auto* p = Prefs()) {
        p->StoreText(key, v);
        if (flush) p->Save();
    }
}
void StoreInt(const std::string& key, int v, bool flush) {
    if (auto* p = Prefs()) {
        p->StoreInt(key, v);
        if (flush) p->Save();
    }
}
void StoreFloat(const std::string& key, float v, bool flush) {
    if (auto* p = Prefs()) {
        p->StoreFloat(key, v);
        if (flush) p->Save();
    }
}

// The day changes at midnight UTC, not at the player's local midnight.
std::string UtcDate() {
    return engine::FormatStamp(engine::WallClock::Current().UtcNow().dateTime, engine::StampForm::Date);
}

std::int64_t NowSeconds() { return engine::WallClock::Current().UtcNow().epochSeconds; }

float GameTime() { return engine::Time::time(); }

std::string Bool(bool b) { return b ? "True" : "False"; }

// "yyyy-MM-dd HH:mm:ss GMT", exactly.
std::optional<std::int64_t> ParseInstallTime(const std::string& text) {
    auto d = engine::ParseStamp(text, engine::StampForm::DateTimeGmt);
    if (!d) return std::nullopt;
    return engine::WallClock::FromUtc(*d);
}

}  // namespace

// ---------------------------------------------------------------- set-up and user level

void Profile::Setup() {
    g_profile.userLv = DEFAULT_USER_LV;
    // Dropped so that the next InstallTime call reads the store again; the cached uuid, adid and
    // install version stay.
    g_profile.installTime.reset();
    g_profile.isVersionChanged = false;
    g_profile.fpsHistory.clear();
    auto* p = Prefs();
    // Going through SetUserLv also applies the log switch and the ad-test object, and replaces a
    // stored level of zero or less by the default.
    SetUserLv(p ? p->IntValue("Profile.userLv", DEFAULT_USER_LV) : DEFAULT_USER_LV);
}

void Profile::ResetForTests() { g_profile = ProfileState{}; }

int Profile::UserLv() { return g_profile.userLv; }

void Profile::SetUserLv(int level) {
    if (level <= 0) {
        Debugger::LogError("Profile.SetUserLv out of range set to default : " + std::to_string(level));
        level = DEFAULT_USER_LV;
    }
    g_profile.userLv = level;
    StoreInt("Profile.userLv", level, false);
    // IsLogLocal reads g_profile.userLv, so this must come after the assignment above.
    Debugger::SetEnableLocalLog(IsLogLocal());
    Debugger::Log("Profile.SetUserLv: " + std::to_string(level) + "  " + ToString());
    // The search by name keeps repeated calls from creating a second object. Without a running
    // engine the level is still set and just this part is skipped.
    if (engine::Engine::Current() && IsAdTest() && !engine::SceneObject::FindByName("AppiumServer", true)) {
        engine::SceneObject* obj = engine::SceneObject::Create("AppiumServer");
        if (obj) {
            if (auto factory = ExternalServices::AgentFactory()) factory(*obj);
            engine::SceneObject::KeepAcrossScenes(obj);
        }
    }
}

// The switches are masks over the same integer, so one level can turn on several at once.
bool Profile::IsSuperUser() { return (g_profile.userLv & SUPERUSER) != 0; }
bool Profile::IsLogLocal() { return (g_profile.userLv & LOG_LOCAL) != 0; }
bool Profile::IsLogRemote() { return (g_profile.userLv & LOG_REMOTE) != 0; }
bool Profile::IsEnableCheat() { return (g_profile.userLv & ENABLE_CHEAT) != 0; }
bool Profile::IsAdTest() { return (g_profile.userLv & AD_TEST) != 0; }
bool Profile::IsDummyAD() { return (g_profile.userLv & DUMMY_AD) != 0; }
bool Profile::IsEchoInput() { return (g_profile.userLv & ECHO_INPUT) != 0; }
bool Profile::IsBigMouth() { return (g_profile.userLv & BIG_MOUTH) != 0; }
// The AD_FREQ bits are moved down eight places before decoding: a masked value of 0x300 reaches
// GetFloat4Bit as 3.
float Profile::AdFrequency() { return GetFloat4Bit((g_profile.userLv & AD_FREQ) >> 8); }

std::string Profile::ToString() {
    char fq[32];
    // %g drops trailing zeros, so one half appears as 0.5, where std::to_string would give
    // 0.500000.
    std::snprintf(fq, sizeof fq, "%g", static_cast<double>(AdFrequency()));
    return "SU(" + Bool(IsSuperUser()) + ") LL(" + Bool(IsLogLocal()) + ") LR(" + Bool(IsLogRemote()) +
           ") EC(" + Bool(IsEnableCheat()) + ") AT(" + Bool(IsAdTest()) + ") DA(" + Bool(IsDummyAD()) +
           ") EI(" + Bool(IsEchoInput()) + ") FQ(" + fq + ")";
}

// ---------------------------------------------------------------- ids and versions

std::string Profile::UUID() {
    if (g_profile.uuid) return *g_profile.uuid;
    std::string stored = TextValue("UUID");
    if (stored.empty()) {
        // Saved at once so that the next start finds the same id. Without a store the new id lasts
        // for this process.
        stored = NewGuid() + "_GUID";
        StoreText("UUID", stored, true);
    }
    g_profile.uuid = stored;
    return stored;
}

std::string Profile::ADID() {
    if (g_profile.adid) return *g_profile.adid;
    std::string id = ExternalServices::NativeBridge()->StaticAdvertiserIdentifier();
    if (id.empty()) {
        Debugger::LogWarning("Profile.ADID not found using UUID");
        id = UUID();
    }
    // The UUID fallback is cached just like a real identifier, so the bridge is not asked again in
    // this process. Neither is written to the store under a key for the ADID.
    g_profile.adid = id;
    return id;
}

std::int64_t Profile::InstallTime() {
    if (g_profile.installTime) return *g_profile.installTime;
    std::string stored = TextValue("InstallTime");
    if (!stored.empty()) {
        // SetInstallTime stores the URL-escaped text, so it must be unescaped before parsing. Text
        // that still does not parse is logged and then replaced by the current time.
        std::string text = UrlUnescape(stored);
        if (auto t = ParseInstallTime(text)) {
            g_profile.installTime = *t;
            return *t;
        }
        engine::Log::Error("Profile.InstallTime parse Error : " + text);
    }
    // Kept, so that the install time sent with every request stays the same.
    SetInstallTime(NowSeconds());
    return *g_profile.installTime;
}

void Profile::SetInstallTime(std::int64_t epochSeconds) {
    // Must be set before InstallTimeStr runs below. That method calls InstallTime, which with an
    // empty cache and an empty store would call SetInstallTime again without end.
    g_profile.installTime = epochSeconds;
    Debugger::Log("Profile.InstallTime is set to " + DateText::Format(epochSeconds));
    StoreText("InstallTime", InstallTimeStr(), true);
}

std::string Profile::InstallTimeStr() {
    return UrlEscape(
        engine::FormatStamp(engine::WallClock::ToUtc(InstallTime()), engine::StampForm::DateTimeGmt));
}

std::string Profile::InstallVersion() {
    if (g_profile.installVersion) return *g_profile.installVersion;
    std::string v = TextValue("InstallVersion");
    // The first bundle version seen is stored and from then on preferred to the running one, so an
    // app update does not change it.
    if (v.empty()) {
        v = ExternalServices::NativeBridge()->GetBundleVersion();
        StoreText("InstallVersion", v, true);
    }
    g_profile.installVersion = v;
    return v;
}

void Profile::CheckCurrentVersion() {
    // Without a stored current version the install version stands in. On a fresh install that is
    // the running bundle version, so both are equal and no change is announced.
    g_profile.oldVersion = Has("CurrentVersion") ? TextValue("CurrentVersion") : InstallVersion();
    g_profile.currentVersion = ExternalServices::NativeBridge()->GetBundleVersion();
    if (g_profile.oldVersion != g_profile.currentVersion) {
        engine::Log::Info("Profile.OnAppVersionChanged " + g_profile.oldVersion + " => " +
                          g_profile.currentVersion);
        // Both version strings are set by now, so a receiver can also read them through OldVersion
        // and CurrentVersion.
        Platform::BroadcastMessage("OnAppVersionChanged",
                                   std::make_pair(g_profile.oldVersion, g_profile.currentVersion));
        g_profile.isVersionChanged = true;
    }
    // Written after the comparison, which needs the version left by the previous run.
    StoreText("CurrentVersion", g_profile.currentVersion, false);
}

bool Profile::IsVersionChanged() { return g_profile.isVersionChanged; }
const std::string& Profile::OldVersion() { return g_profile.oldVersion; }
const std::string& Profile::CurrentVersion() { return g_profile.currentVersion; }

// ---------------------------------------------------------------- sessions

void Profile::Init() {
    CheckCurrentVersion();
    UpdateSessionStartTime();
    UpdateExtraDailySessionTime();
}

void Profile::UpdateSessionStartTime() { g_profile.sessionStartTime = GameTime(); }
void Profile::UpdateExtraDailySessionTime() { g_profile.extraDailySessionTime = GameTime(); }
// Counts from the last UpdateSessionStartTime, so it means a session length only after Init.
float Profile::ElapseTime() { return GameTime() - g_profile.sessionStartTime; }

float Profile::DailySessionTime() {
    const std::string today = UtcDate();
    if (TextValue("DailySessionDate") == today) {
        // Adds just the time since the last update. With 100 stored, the mark at game time 30 and
        // the clock at 50, the result is 120; the mark then moves to 50, so a second read at once
        // gives 120 again.
        float value = Has("DailySessionTime") ? Prefs()->FloatValue("DailySessionTime") +
                                                    (GameTime() - g_profile.extraDailySessionTime)
                                              : ElapseTime();
        StoreFloat("DailySessionTime", value, true);
        UpdateExtraDailySessionTime();
        return value;
    }
    // On a new UTC day the total starts over from the length of the current session.
    float elapsed = ElapseTime();
    // The date is not flushed by itself; the Save of the next write covers both values.
    StoreText("DailySessionDate", today, false);
    StoreFloat("DailySessionTime", elapsed, true);
    // The time just stored must not be counted again by the next read.
    UpdateExtraDailySessionTime();
    return elapsed;
}

int Profile::DailySessionCount() {
    const std::string today = UtcDate();
    // A count left from another day is not returned: the date is renewed and the count goes back
    // to 0.
    if (TextValue("DailySessionCountDate") == today)
        return Prefs() ? Prefs()->IntValue("DailySessionCount", 0) : 0;
    StoreText("DailySessionCountDate", today, false);
    StoreInt("DailySessionCount", 0, true);
    return 0;
}

// Leaves the date alone, so on a new day DailySessionCount must be called first; otherwise its
// next call finds the old date and sets this count back to 0.
void Profile::SetDailySessionCount(int count) { StoreInt("DailySessionCount", count, true); }

float Profile::AccumSessionTime() {
    // Unlike DailySessionTime, this read stores nothing: 500 stored and 20 seconds elapsed give
    // 520, and the store still holds 500.
    return Has("AccumSessionTime") ? Prefs()->FloatValue("AccumSessionTime") + ElapseTime() : ElapseTime();
}
void Profile::SetAccumSessionTime(float seconds) { StoreFloat("AccumSessionTime", seconds, true); }
int Profile::AccumSessionCount() { return Prefs() ? Prefs()->IntValue("AccumSessionCount", 0) : 0; }
void Profile::SetAccumSessionCount(int count) { StoreInt("AccumSessionCount", count, true); }

std::string Profile::LastStageName() { return TextValue("ZELTH.LastStage", "initial"); }

void Profile::SetLastStageName(const std::string& name) {
    // The name goes under two keys, of which LastStageName reads this one. The second write saves
    // both.
    StoreText("ZELTH.LastStage", name, false);
    StoreText("FirebaseAnalytics.LastStage", name, true);
}

// ---------------------------------------------------------------- device figures

float Profile::UsedMemory() { return ExternalServices::NativeBridge()->GetUsedMemoryByMegabytes(); }

float Profile::FPS() {
    // With no samples the division below would be by zero.
    if (g_profile.fpsHistory.empty()) return 0;
    // The 0.0 start value makes the sum run in double, which loses less than adding up floats.
    double sum = std::accumulate(g_profile.fpsHistory.begin(), g_profile.fpsHistory.end(), 0.0);
    return static_cast<float>(sum / static_cast<double>(g_profile.fpsHistory.size()));
}

void Profile::UpdateFPSHistory(float fps) {
    g_profile.fpsHistory.push_back(fps);
    // Trimming after each push keeps the history at 120 samples or fewer, so one removal is
    // enough.
    if (g_profile.fpsHistory.size() > kFpsSamples) g_profile.fpsHistory.pop_front();
}

std::size_t Profile::FPSSampleCount() { return g_profile.fpsHistory.size(); }

bool Profile::IsServerReportDate() {
    // A missing or unreadable time counts as due. Otherwise a report is due only once the stored
    // second has passed, not during it.
    if (!Has("UserStaticsReportTime")) return true;
    std::string text = TextValue("UserStaticsReportTime");
    auto t = DateText::Parse(text);
    if (!t) {
        Debugger::LogError("Profile.IsServerReportDate DateTime Parse error" + text +
                           ", error message : the text is not a date");
        return true;
    }
    return NowSeconds() > *t;
}

std::int16_t Profile::DaysAfterInstall() {
    engine::DateTime d = engine::WallClock::ToUtc(InstallTime());
    // Counting starts at midnight UTC of the install day, so the result is in calendar days:
    // installed at 23:00 and read at 01:00 the next day, the difference is 25 hours and the result
    // 1, not 0.
    d.hour = d.minute = d.second = 0;
    std::int64_t midnight = engine::WallClock::FromUtc(d);
    std::int64_t diff = NowSeconds() - midnight;
    // Rounds down for negative differences too, when the clock stands before the install day: -1
    // second gives -1, where plain integer division would give 0.
    return static_cast<std::int16_t>(diff >= 0 ? diff / 86400 : -((-diff + 86399) / 86400));
}

std::string Profile::IntegrityCheckKey() { return TextValue("UserStatics.ICK"); }
void Profile::SetIntegrityCheckKey(const std::string& key) { StoreText("UserStatics.ICK", key, true); }

}  // namespace Quorvane
