/*
 * Sends game events to the Firebase analytics SDK and reports stages, item movements and sessions
 * through it. Stage, item and session events go through logEvent, which checks EU consent,
 * rewrites the name and hands over to LogEventToFirebase, where the values become numbered
 * parameters. A stage runs from startStageEvent to endStageEvent; a pause in between stores the
 * time played in the preferences, and the next start reports what was left open. The stage, the
 * prefix and the quit functions live in one file-wide state. At shutdown the session event goes
 * first, then the quit functions, and Firebase is released last.
 */
#include "Quorvane/FirebaseAnalyticsHelper.h"

#include <algorithm>

#include "Quorvane/Debugger.h"
#include "Quorvane/NativeInterface.h"
#include "Quorvane/Platform.h"
#include "Quorvane/Profile.h"
#include "Quorvane/Services.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "platform/AnalyticsSdk.h"

namespace Quorvane {
namespace {

constexpr const char* kRefused =
    "FirebaseAnalytics.logEvent - EU users who don't consent can't use FirebaseAnalyticsHelper";
// Holds the seconds a stage had run when the app was paused. If it is still there at the next
// startStageEvent, endStageEvent has not come to remove it.
constexpr const char* kOpenStageKey = "FirebaseAnalytics.cielp";

struct SinkState {
    std::vector<std::function<void()>> quitFunctions;
    float startTime = 0;
    std::string stageName, prefix;
    // This flag, not an empty stageName, decides whether a stage counts as open.
    bool loggingStageEvent = false;
};
SinkState g_sink;

// Only players in the EU who have not agreed to the terms are refused; elsewhere the agreement
// plays no part.
bool Refused() { return Platform::IsEU() && !Platform::IsTOSAgreed(); }

float GameTime() {
    auto* e = engine::Engine::Current();
    return e ? static_cast<float>(e->Time().time) : 0.0f;
}

}  // namespace

void FirebaseAnalyticsHelper::logEvent(const std::string& eventName, const AnalyticsValues& values) {
    if (Refused()) {
        Debugger::Log(kRefused);
        return;
    }
    // Firebase event names take letters, digits and underscores but no dots, so "Penwick.Use" is
    // sent as "Penwick_Use".
    std::string name = eventName;
    std::replace(name.begin(), name.end(), '.', '_');
    const std::string line = AnalyticsDebugLine("FirebaseAnalytics.logEvent:", name, values);
    LogEventToFirebase(name, values);
    Debugger::Log(line);
}

void FirebaseAnalyticsHelper::LogEventToFirebase(const std::string& eventName,
                                                 const AnalyticsValues& values) {
    if (!Platform::CheckAndFixedFirebase()) {
        Debugger::LogError("Can not use Firebasere at LogEventToFirebase...");
        return;
    }
    // Parameter names count from 1: the values {"gem", "5"} become v1=gem and v2=5. A value is
    // known only by its position, so reordering a caller's list changes what the reports mean.
    platform::AnalyticsSdk::Params params;
    for (std::size_t k = 0; k < values.size(); ++k)
        params.emplace_back("v" + std::to_string(k + 1), values[k].Text());
    platform::AnalyticsSdk::Current().LogEvent(eventName, params);
}

// The arguments are taken by value because the coroutine outlives the call; references could
// dangle after the first sleep.
engine::Routine FirebaseAnalyticsHelper::CoLogEventToFirebase(std::string eventName, AnalyticsValues values) {
    co_await engine::Sleep(1.0f);
    // One second has already passed, and the loop adds at most nine more, so the check gets about
    // ten seconds before the event is given up.
    for (int waited = 1; !Platform::FinishedCheckFirebase() && waited < 10; ++waited) {
        Debugger::Log("Trying to check Firebasere...");
        co_await engine::Sleep(1.0f);
    }
    if (Platform::CheckAndFixedFirebase())
        LogEventToFirebase(eventName, values);
    else
        Debugger::Log("Can not use Firebasere at CoLogEventToFirebase...");
}

void FirebaseAnalyticsHelper::logApplicationQuitEvent(const std::string& eventName,
                                                      const AnalyticsValues& values) {
    // Name and values are copied into the closure, which runs in OnShutdown. The consent check
    // inside logEvent is therefore made at that time, not now.
    g_sink.quitFunctions.push_back([eventName, values] { logEvent(eventName, values); });
}
void FirebaseAnalyticsHelper::AddQuitFunction(std::function<void()> action) {
    if (action) g_sink.quitFunctions.push_back(std::move(action));
}
void FirebaseAnalyticsHelper::ClearQuitFunctions() { g_sink.quitFunctions.clear(); }

void FirebaseAnalyticsHelper::Prefix(const std::string& prefix) { g_sink.prefix = prefix; }
const std::string& FirebaseAnalyticsHelper::StageName() { return g_sink.stageName; }

// ---------------------------------------------------------------- twins

void FirebaseAnalyticsHelper::startStageEvent(const std::string& stage) {
    auto* p = engine::Preferences::Current();
    // This has to run before SetLastStageName below, as the profile still names the unfinished
    // stage here. A stage paused after 42.5 seconds and never ended is reported as "-1", "42.5",
    // its name, "-1".
    if (p && p->HasEntry(kOpenStageKey)) {
        logEvent("clearinfo", {"-1", AnalyticsValue(p->FloatValue(kOpenStageKey, 0)).Text(),
                               Profile::LastStageName(), "-1"});
        p->RemoveEntry(kOpenStageKey);
    }
    Debugger::Log("FirebaseAnalytics.startStageEvent: " + stage + " T:" + AnalyticsValue(GameTime()).Text());
    Debugger::Assert(!g_sink.loggingStageEvent,
                     "stageEvent can only one at a time! : " + g_sink.stageName + ":" + stage);
    g_sink.loggingStageEvent = true;
    g_sink.stageName = stage;
    Profile::SetLastStageName(stage);
    g_sink.startTime = GameTime();
}

void FirebaseAnalyticsHelper::endStageEvent(bool state, int starCount) {
    const float elapsed = GameTime() - g_sink.startTime;
    Debugger::Log("FirebaseAnalytics.endStageEvent : " + g_sink.stageName +
                  " T:" + AnalyticsValue(GameTime()).Text() + "(" + AnalyticsValue(elapsed).Text() + ")");
    Debugger::Assert(g_sink.loggingStageEvent, "First, call startStageEvent ");
    if (!g_sink.loggingStageEvent) return;
    g_sink.loggingStageEvent = false;
    // Values in order: result, seconds, stage, stars. A stage started at 10 and won at 52.5 with
    // three stars gives "1", "42.5", the name, "3"; a lost one gives "0" and "-1" for the stars.
    logEvent("clearinfo", {state ? "1" : "0", AnalyticsValue(elapsed).Text(), g_sink.stageName,
                           state ? std::to_string(starCount) : std::string("-1")});
    // Cleared only after the event has used it. The profile keeps its own last stage name, which
    // the item events below read even between stages.
    g_sink.stageName.clear();
    if (auto* p = engine::Preferences::Current()) p->RemoveEntry(kOpenStageKey);
}

void FirebaseAnalyticsHelper::logItemUse(const std::string& item, int count, int total,
                                         const std::string& where) {
    logEvent("Penwick.Use",
             {item, std::to_string(count), std::to_string(total), Profile::LastStageName(), where});
}
void FirebaseAnalyticsHelper::logItemBuy(const std::string& item, int count, int total,
                                         const std::string& where) {
    logEvent("Penwick.Buy",
             {item, std::to_string(count), std::to_string(total), Profile::LastStageName(), where});
}
void FirebaseAnalyticsHelper::logItemEarn(const std::string& item, int count, int total,
                                          const std::string& where) {
    logEvent("Penwick.Earn",
             {item, std::to_string(count), std::to_string(total), Profile::LastStageName(), where});
}

// ---------------------------------------------------------------- hooks

void FirebaseAnalyticsHelper::Start() {
    Debugger::Log("FirebaseAnalytics.Start");
    StartRoutine(CoInitProperty());
    Debugger::Log("FirebaseAnalytics.onStartSession");
}

engine::Routine FirebaseAnalyticsHelper::CoInitProperty() {
    Debugger::Log("CoInitProperty in FirebaseAnalyticsHelper...");
    if (Refused()) {
        Debugger::Log(kRefused);
        co_return;
    }
    // Waits without a time limit, unlike CoLogEventToFirebase, so the properties are set however
    // late the check finishes.
    co_await engine::ResumeWhen([] { return Platform::FinishedCheckFirebase(); });
    if (!Platform::CheckAndFixedFirebase()) {
        Debugger::Log("Can not use Firebasere in FirebaseAnalyticsHelper...");
        co_return;
    }
    auto& sdk = platform::AnalyticsSdk::Current();
    sdk.SetUserId(Profile::ADID());
    // The prefix is read at this moment and added behind the version: "1.2" with prefix "b" gives
    // "1.2b". A later call to Prefix does not change properties already set.
    sdk.SetUserProperty("iv", Profile::InstallVersion() + g_sink.prefix);
    sdk.SetUserProperty("v", NativeInterface::GetBundleVersion() + g_sink.prefix);
    Debugger::Log("Complete CoInitProperty in FirebaseAnalyticsHelper...");
}

void FirebaseAnalyticsHelper::OnPauseChange(bool paused) {
    if (!paused) {
        Debugger::Log("FirebaseAnalytics.onStartSession");
        return;
    }
    // Stored before the session ends, so that the Save in EndSessionSteps covers it too.
    if (g_sink.loggingStageEvent)
        if (auto* p = engine::Preferences::Current())
            p->StoreFloat(kOpenStageKey, GameTime() - g_sink.startTime);
    StartRoutine(CoEndSession());
}

void FirebaseAnalyticsHelper::EndSessionSteps() {
    Debugger::Log("FirebaseAnalytics.onEndSession");
    const float daily = Profile::DailySessionTime();
    Profile::SetAccumSessionTime(Profile::AccumSessionTime());
    Profile::SetAccumSessionCount(Profile::AccumSessionCount() + 1);
    Profile::SetDailySessionCount(Profile::DailySessionCount() + 1);
    // Saved before the event is sent, so the counters do not depend on the logging that follows.
    if (auto* p = engine::Preferences::Current()) p->Save();
    logEvent("session",
             {AnalyticsValue(Profile::ElapseTime()).Text(), AnalyticsValue(daily).Text(),
              AnalyticsValue(Profile::UsedMemory()).Text(), AnalyticsValue(Profile::FPS()).Text()});
}

engine::Routine FirebaseAnalyticsHelper::CoEndSession() {
    // All the work is done before the first suspension; nothing is left to do if the routine is
    // never resumed.
    EndSessionSteps();
    co_await engine::NextFrame();
}

void FirebaseAnalyticsHelper::OnShutdown() {
    EndSessionSteps();
    // The list is moved out first, so an action that adds another quit function does not disturb
    // this loop. Such a late addition stays in the state and is not run here.
    auto actions = std::move(g_sink.quitFunctions);
    g_sink.quitFunctions.clear();
    for (auto& a : actions)
        if (a) a();
    // Comes after the actions, since they may still log events through Firebase.
    if (Platform::CheckAndFixedFirebase()) {
        Platform::RemoveFIRTokenHandler();
        ExternalServices::Firebase()->ReleaseDefaultApp();
    }
}

// Pending quit functions are dropped without being run.
void FirebaseAnalyticsHelper::ResetForTests() { g_sink = SinkState{}; }

}  // namespace Quorvane
