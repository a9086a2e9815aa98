/*
 * Keeps the app's launch dates, reacts to pause, resume and shutdown, and runs two background
 * loops. OnCreate publishes the object in Context, reads the first-run flag and the dates from the
 * preference store, logs a banner and starts the loops: one samples the frame rate, the other logs
 * pointer phases when Profile asks for it. OnPauseChange and OnShutdown write the lastPlayed date
 * that a later launch reads. A recover point taken from Platform is held in a member until the
 * resume is handled, and while it is set the pause notices and the resume ad are skipped.
 */
#include "Quorvane/PlatformContext.h"

#include <charconv>
#include <cmath>

#include "Quorvane/Context.h"
#include "Quorvane/Debugger.h"
#include "Quorvane/Platform.h"
#include "Quorvane/Profile.h"
#include "Quorvane/Services.h"
#include "Quorvane/Utils.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/WallClock.h"
#include "engine/media/Input.h"

namespace Quorvane {
namespace {

std::int64_t NowUtc() { return engine::WallClock::Current().UtcNow().epochSeconds; }

std::string RecoverPointText(const std::optional<std::string>& rp) { return rp ? *rp : std::string(); }

// Shortest text that reads back as the same float ("320", "160.5").
std::string FloatText(float v) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    // to_chars writes no terminating zero, so the string is built from the range it filled.
    return ec == std::errc{} ? std::string(buf, end) : std::string("0");
}

}  // namespace

// No preference store, no such key and unreadable text all give none, and only the last is logged;
// the caller picks the fallback.
std::optional<std::int64_t> PlatformContext::ReadStoredDate(const std::string& key) {
    auto* prefs = engine::Preferences::Current();
    if (!prefs || !prefs->HasEntry(key)) return std::nullopt;
    std::string text = prefs->TextValue(key, "");
    auto t = DateText::Parse(text);
    if (!t)
        engine::Log::Warning("PlatformContext: the stored \"" + key + "\" is not a date (" + text +
                             "), ignored");
    return t;
}

void PlatformContext::WriteStoredDate(const std::string& key, std::int64_t epochSeconds) {
    if (auto* prefs = engine::Preferences::Current()) prefs->StoreText(key, DateText::Format(epochSeconds));
}

std::string PlatformContext::Banner() const {
    auto bridge = ExternalServices::NativeBridge();
    const std::string rule(60, '=');
    engine::Vec2 screen = bridge->GetScreenSize();
    std::string text = rule + "\n\t" + appID + " (" + bridge->GetBundleIdentifier() +
                       ") Version: " + bridge->GetBundleVersion() + "[r" + revision + "/" + sharedRevision +
                       "]";
    if (Debugger::EnableLocalLog()) text += "\n\tADID: " + Profile::ADID();
    text += "\n\tScreen - Width: " + std::to_string(static_cast<int>(screen.x)) +
            ", Height: " + std::to_string(static_cast<int>(screen.y));
    return text + "\n" + rule;
}

void PlatformContext::OnCreate() {
    Context::QVPlatform = engine::Handle<PlatformContext>(this);
    auto* prefs = engine::Preferences::Current();
    // The player has played before when the key exists, even if its date cannot be read.
    isFirstRun = !(prefs && prefs->HasEntry("lastPlayed"));
    // lastPlayed is not written here. The key first appears at a pause or shutdown, so a launch
    // that reaches neither leaves the next one a first run as well.
    lastPlayed = ReadStoredDate("lastPlayed").value_or(NowUtc());
    // A readable install date is kept for good; a missing or unreadable one is replaced by the
    // current time.
    if (auto stored = ReadStoredDate("installed")) {
        installed = *stored;
    } else {
        installed = NowUtc();
        WriteStoredDate("installed", installed);
    }
    engine::Log::Info("Initialize Debugger");
    engine::Log::Info(std::string("Debugger.EnableLocalLog:") +
                      (Debugger::EnableLocalLog() ? "True" : "False"));
    engine::Log::Info(Banner());
    if (Profile::IsEchoInput()) {
        Debugger::Log("IsEchoInput");
        StartRoutine(EchoInput());
    }
    StartRoutine(SampleFrameRate());
}

engine::Routine PlatformContext::SampleFrameRate() {
    for (;;) {
        const std::int64_t frames = engine::Time::frameCount();
        const double real = engine::Time::secondsSinceLaunch();
        co_await engine::Sleep(2.0f);
        // A sleep can overrun, so the elapsed time is measured: 126 frames in 2.1 s give 60, where
        // dividing by the nominal 2 s would give 63.
        const double seconds = engine::Time::secondsSinceLaunch() - real;
        if (seconds > 0)
            Profile::UpdateFPSHistory(static_cast<float>(
                std::lround(static_cast<double>(engine::Time::frameCount() - frames) / seconds)));
    }
}

std::optional<std::string> PlatformContext::EchoLine(bool& wasHeld) {
    engine::InputSystem* input = engine::Input::Current();
    if (!input) return std::nullopt;
    // The engine's pointer is the first finger (or, on the desktop, the mouse that stands in for it).
    const engine::PointerState& p = input->RawPointer();
    const char* phase = nullptr;
    // down and up are tested before held, so a frame that sets both down and held reads as Began.
    if (p.down)
        phase = "Began";
    else if (p.up)
        phase = "Ended";
    else if (p.held)
        phase = p.delta == engine::Vec2{} ? "Stationary" : "Moved";
    else if (wasHeld)
        phase = "Canceled";  // let go without a release (focus lost)
    // Updated only after the phase is chosen, because the Canceled case needs the previous frame's
    // value.
    wasHeld = p.held;
    if (!phase) return std::nullopt;
    return std::string("EI] ") + phase + " (" + FloatText(p.position.x) + "," + FloatText(p.position.y) + ")";
}

engine::Routine PlatformContext::EchoInput() {
    bool wasHeld = false;
    for (;;) {
        if (auto line = EchoLine(wasHeld)) Debugger::Log(*line);
        co_await engine::NextFrame();
    }
}

void PlatformContext::OnPauseChange(bool paused) {
    // Taking none leaves the held point alone, so one taken at the pause still counts at the
    // resume.
    if (auto point = Platform::TakeRecoverPointFromAnyThread()) recoverPoint = std::move(point);
    Debugger::Log(std::string("PlatformContext.OnPauseChange ") + (paused ? "True" : "False") +
                  " recoverPoint: " + RecoverPointText(recoverPoint));
    if (paused) {
        // Stored at the pause already, since a mobile system may end a paused app without a
        // shutdown call.
        WriteStoredDate("lastPlayed", NowUtc());
        if (!recoverPoint) GetObject()->NotifyTree("OnGamePause", true);
        return;
    }
    if (!recoverPoint) {
        IAdManager* ads = Context::AdManager.Get();
        // A video ad already shown replaces the interstitial for this resume; the flag is then
        // cleared, so the next one can show it again.
        if (ads && !ads->VideoAdShown()) ads->ShowInterstitial("resume", true, nullptr);
        if (ads) ads->SetVideoAdShown(false);
        GetObject()->NotifyTree("OnGamePause", false);
        ExternalServices::ControlCenter()->GetControlCenterInfo();
    }
    // The point covers one pause and resume; the next pause is an ordinary one unless a new point
    // is set.
    recoverPoint.reset();
    Profile::UpdateSessionStartTime();
}

void PlatformContext::OnShutdown() {
    Debugger::Log("PlatformContext.OnShutdown : recoverPoint:" + RecoverPointText(recoverPoint));
    WriteStoredDate("lastPlayed", NowUtc());
}

}  // namespace Quorvane
