/*
 * Drives framework start-up, and what follows it, against fake services. Most of the fakes write
 * into one shared journal, so the order of calls across services can be compared as a single list.
 * Start builds the fakes and passes them to Launch, so stored preferences and the locale must be
 * set before it. The tests then act through frames, pauses, touches and service answers; work
 * handed over from a worker thread shows its effect after the next frame. A test that starts more
 * than once has to run TearDown and SetUp in between, because a second Init does nothing.
 */
#include <SDL.h>

#include <sstream>
#include <thread>

#include "FakeServices.h"
#include "FrameworkFixture.h"
#include "Quorvane/Launch.h"
#include "Quorvane/Platform.h"
#include "Quorvane/PlatformContext.h"
#include "Quorvane/Profile.h"
#include "Quorvane/TaskManager.h"
#include "engine/media/Input.h"
#include "engine/media/Window.h"

using namespace Quorvane;
using fwtest::Log;

namespace {

// Keeps the callbacks it is given and does not answer by itself, so a test decides when the check
// ends and with which result.
struct FakeFirebase : IFirebase {
    explicit FakeFirebase(Log* j) : journal(j) {}
    Log* journal;
    std::function<void(bool)> pending;
    std::function<void(const std::string&)> tokenHandler;
    std::vector<bool> collection;
    void CheckDependencies(std::function<void(bool)> done) override {
        journal->push_back("firebase check begins");
        pending = std::move(done);
    }
    void SetAnalyticsCollectionEnabled(bool e) override { collection.push_back(e); }
    int OnTokenReceived(std::function<void(const std::string&)> h) override {
        tokenHandler = std::move(h);
        return 5;
    }
    // As on the phone: the answer comes on a worker thread.
    void Complete(bool available) {
        // Start has to come first: with pending still empty, the call would throw inside the
        // thread and end the process. Joining means that flags set directly by the callback can be
        // read as soon as Complete returns, while work queued for the main thread still waits for
        // a frame.
        std::thread([this, available] { pending(available); }).join();
    }
};

struct FakeControlCenter : IControlCenter {
    explicit FakeControlCenter(Log* j) : journal(j) {}
    Log* journal;
    void GetControlCenterInfo() override { journal->push_back("control center"); }
};

// Covers the three ways the plugin's start can end. A false answer and an exception are kept apart
// because start-up has to survive both and report both alike.
struct FakePlugin : IAndroidPlugin {
    enum class Answer { Yes, No, Throws };
    FakePlugin(Log* j, Answer a) : journal(j), answer(a) {}
    Log* journal;
    Answer answer;
    bool Init() override {
        journal->push_back("plugin init");
        if (answer == Answer::Throws) throw std::runtime_error("no such class");
        return answer == Answer::Yes;
    }
};

struct FakeCrash : Diagnostics::ICrashReporter {
    // The type is qualified because the method Log below takes over that name inside this struct.
    // The list is separate from the journal, so breadcrumbs do not disturb the start-up order
    // being compared.
    fwtest::Log entries;
    void SetUserId(const std::string& id) override { entries.push_back("user " + id); }
    void SetCustomKey(const std::string& k, const std::string& v) override { entries.push_back(k + "=" + v); }
    void Log(const std::string& b) override { entries.push_back("log " + b); }
    void RecordNonFatal(const std::string& t, const std::string& w) override {
        entries.push_back(t + ": " + w);
    }
};

// Records what exists when the components after the catalogue holder wake.
struct VersionListener : engine::Component {
    explicit VersionListener(Log* j) : journal(j) {}
    Log* journal;
    void OnCreate() override {
        // The state is captured at the moment of waking, so the journal line proves that the
        // platform context and the wallet already exist when the service components appear.
        journal->push_back(std::string("services wake; platform ") +
                           (Context::QVPlatform ? "ready" : "missing") + ", wallet " +
                           (Wallet::IsValid() ? "loaded" : "missing"));
        RegisterMessage("OnAppVersionChanged", [this](const std::any& arg) {
            // The cast needs exactly a pair of std::string. A message sent with another type, even
            // a pair of text literals, would throw std::bad_any_cast.
            auto [from, to] = std::any_cast<std::pair<std::string, std::string>>(arg);
            journal->push_back("version " + from + " => " + to);
        });
        RegisterMessage("OnGamePause", [this](const std::any& arg) {
            journal->push_back(std::string("OnGamePause ") + (std::any_cast<bool>(arg) ? "true" : "false"));
        });
    }
};

class PlatformTest : public fwtest::FrameworkTest {
protected:
    // Can run once for each SetUp. The answer picks the plugin's behaviour, and the locale member
    // is copied to the bridge before Launch, so changing the member later has no effect on the
    // bridge.
    void Start(FakePlugin::Answer answer = FakePlugin::Answer::Yes) {
        firebase = std::make_shared<FakeFirebase>(&journal);
        bridge = std::make_shared<fwtest::FakeBridge>(&journal);
        bridge->locale = locale;
        crash = std::make_shared<FakeCrash>();
        light = std::make_shared<fwtest::FakeLight>();
        LaunchOptions o;
        o.settings.appID = "tw";
        o.settings.revision = "41";
        o.settings.sharedRevision = "7";
        o.nativeBridge = bridge;
        o.firebase = firebase;
        o.crashReporter = crash;
        o.controlCenter = std::make_shared<FakeControlCenter>(&journal);
        o.androidPlugin = std::make_shared<FakePlugin>(&journal, answer);
        o.lightAnalytics = light;
        // The order of attachment is the order of the wake lines in the journal. VersionListener
        // comes first, so its state line stands ahead of the analytics, ads and attribution lines.
        // The three pointers stay null until Launch runs this callback.
        o.serviceComponents = [this](engine::SceneObject& root) {
            root.Attach<VersionListener>(&journal);
            analytics = root.Attach<fwtest::FakeAnalytics>(&journal);
            ads = root.Attach<fwtest::FakeAds>(&journal);
            attribution = root.Attach<fwtest::FakeAttribution>(&journal);
        };
        Launch(o);
    }

    // Neither TearDown nor SetUp empties the journal, so a test that starts again clears it
    // itself.
    Log journal;
    std::string locale = "KR";
    std::shared_ptr<FakeFirebase> firebase;
    std::shared_ptr<fwtest::FakeBridge> bridge;
    std::shared_ptr<FakeCrash> crash;
    std::shared_ptr<fwtest::FakeLight> light;
    fwtest::FakeAnalytics* analytics = nullptr;
    fwtest::FakeAds* ads = nullptr;
    fwtest::FakeAttribution* attribution = nullptr;
};

TEST_F(PlatformTest, InitRunsInItsFixedOrder) {
    // A stored 1.0 against the running 1.2.0 is what makes the version message appear in the
    // journal. It must come after the services wake, since VersionListener registers for it while
    // waking.
    prefs->StoreText("CurrentVersion", "1.0");
    Start();
    EXPECT_EQ(journal, (Log{"firebase check begins", "services wake; platform ready, wallet loaded",
                            "analytics wakes", "ads wake", "attribution wakes", "control center",
                            "version 1.0 => 1.2.0", "plugin init"}));
    auto* holder = Platform::Holder();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->Name(), "__QuorvanePlatform__");
    EXPECT_EQ(holder->GetScene(), &eng->Scenes().Persistent());
    EXPECT_EQ(Platform::Info(), holder->Attached<PlatformContext>());
    // When the plugin does not answer true, an event is sent here, so an empty list confirms the
    // good path.
    EXPECT_TRUE(analytics->events.empty()) << "the plugin answered true";
    EXPECT_TRUE(Profile::IsVersionChanged());
}

TEST_F(PlatformTest, BannerIsLogged) {
    Start();
    const std::string rule(60, '=');
    // The texts tw, 41 and 7 come from the settings in Start; the two revisions are joined as
    // [r41/7].
    EXPECT_TRUE(LogHas(rule +
                       "\n\ttw (com.quorvane.tarnwhistle) Version: 1.2.0[r41/7]\n\tScreen - Width: 1080, "
                       "Height: 1920\n" +
                       rule));
    EXPECT_TRUE(LogHas("Debugger.EnableLocalLog:False"));
}

TEST_F(PlatformTest, AFailingOrFalsePluginIsReportedAndStartUpGoesOn) {
    for (auto answer : {FakePlugin::Answer::No, FakePlugin::Answer::Throws}) {
        // The fixture has already been set up once by the test runner, so each pass tears that
        // down and begins with a fresh engine.
        TearDown();
        SetUp();
        journal.clear();
        Start(answer);
        EXPECT_EQ(journal.back(), "plugin init");
        EXPECT_EQ(analytics->events, Log{"TS_AsycTaskNotExist||"});
        EXPECT_NE(Platform::Holder(), nullptr);
    }
    // The second pass is the one that throws, so the log still holds the text of its exception.
    EXPECT_TRUE(LogHas("the plugin's init failed: no such class"));
}

// With the echo bit in the stored user level, the framework object logs the first touch's phase and
// screen position every frame a touch is down; without it, nothing.
TEST_F(PlatformTest, TouchEchoFollowsTheUserLevelBit) {
    // Finger positions are fractions of the window, from 0 to 1, with y growing downwards as SDL
    // reports them.
    auto finger = [](Uint32 type, float nx, float ny) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = 3;
        e.tfinger.x = nx;
        e.tfinger.y = ny;
        SDL_PushEvent(&e);
    };
    auto echoLines = [] {
        std::vector<std::string> lines;
        std::istringstream all(engine::Log::Recent(500));
        for (std::string line; std::getline(all, line);)
            if (auto at = line.find("EI] "); at != std::string::npos) lines.push_back(line.substr(at));
        return lines;
    };
    for (bool echo : {true, false}) {
        TearDown();
        SetUp();
        // The local log bit is set in both passes, so the echo bit is the sole difference between
        // them.
        prefs->StoreInt("Profile.userLv", Profile::LOG_LOCAL | (echo ? Profile::ECHO_INPUT : 0));
        engine::Window window({.mode = engine::WindowMode::Headless});  // 640 x 1136
        Start();
        EXPECT_EQ(LogHas("IsEchoInput"), echo);
        engine::Log::ClearRecent();
        eng->RunFrames(2);  // no touch, no line
        finger(SDL_FINGERDOWN, 0.5f, 0.5f);
        eng->RunFrames(1);
        // No new event arrives before this frame, and the finger that is still down gives the
        // Stationary line.
        eng->RunFrames(1);
        finger(SDL_FINGERMOTION, 0.25f, 0.5f);
        eng->RunFrames(1);
        finger(SDL_FINGERUP, 0.25f, 0.5f);
        eng->RunFrames(1);
        eng->RunFrames(2);
        finger(SDL_FINGERDOWN, 0.75f, 0.25f);
        eng->RunFrames(1);
        // The finger went down and no finger-up follows. The echo must close the touch with one
        // Canceled line at its last position, and the second of the two frames must add nothing.
        engine::Input::Current()->Reset();  // focus lost between frames: no release is seen
        eng->RunFrames(2);
        // Positions are in pixels with y counted from the bottom. On 640 x 1136, the touch at
        // (0.75, 0.25) gives x = 0.75 * 640 = 480 and y = (1 - 0.25) * 1136 = 852.
        const std::vector<std::string> expected =
            echo ? std::vector<std::string>{"EI] Began (320,568)", "EI] Stationary (320,568)",
                                            "EI] Moved (160,568)", "EI] Ended (160,568)",
                                            "EI] Began (480,852)", "EI] Canceled (480,852)"}
                 : std::vector<std::string>{};
        EXPECT_EQ(echoLines(), expected) << (echo ? "echo on" : "echo off");
    }
}

TEST_F(PlatformTest, SecondInitDoesNothing) {
    Start();
    journal.clear();
    // An empty journal means that the Firebase check, the waking of services, the control center
    // request and the plugin start were not repeated.
    Platform::Init();
    EXPECT_TRUE(journal.empty());
}

TEST_F(PlatformTest, FirebaseAnswerSetsTheFlagsAndTheCrashReporterKeys) {
    Start();
    // Passing frames must not finish the check; the answer alone does.
    eng->RunFrames(3);
    EXPECT_FALSE(Platform::FinishedCheckFirebase());
    EXPECT_TRUE(crash->entries.empty());
    firebase->Complete(true);
    EXPECT_TRUE(Platform::FinishedCheckFirebase());
    EXPECT_TRUE(Platform::CheckAndFixedFirebase());
    EXPECT_TRUE(firebase->collection.empty()) << "not an EU device";
    // The flags are set by the time Complete returns, but the crash reporter's keys need this
    // frame.
    eng->RunFrames(1);
    Log keys;
    // Breadcrumbs depend on whatever was logged during start-up, so they are left out and the user
    // id and keys are compared in order.
    for (auto& e : crash->entries)
        if (!e.starts_with("log ")) keys.push_back(e);
    EXPECT_EQ(keys, (Log{"user ad-123", "it=" + Profile::InstallTimeStr(), "iv=1.2.0"}));
    Debugger::LogWarning("careful");
    EXPECT_EQ(crash->entries.back(), "log careful");
}

TEST_F(PlatformTest, UnavailableFirebaseLeavesTheFlagFalse) {
    Debugger::SetEnableLocalLog(true);
    Start();
    firebase->Complete(false);
    // Finished and available are separate answers: a negative result still ends the check, so code
    // waiting for it is not held up for good.
    EXPECT_TRUE(Platform::FinishedCheckFirebase());
    EXPECT_FALSE(Platform::CheckAndFixedFirebase());
    eng->RunFrames(1);
    EXPECT_TRUE(crash->entries.empty());
    // Local logging is on, and still no breadcrumb reaches the reporter after a negative answer.
    Debugger::LogError("no breadcrumb");
    EXPECT_TRUE(crash->entries.empty());
}

TEST_F(PlatformTest, PushTokenIsReportedInPiecesOnTheMainThread) {
    Start();
    firebase->Complete(true);
    const std::string token(128, 't');
    std::thread([&] { firebase->tokenHandler(token); }).join();
    EXPECT_TRUE(light->events.empty()) << "handed to the main thread";
    eng->RunFrames(1);
    ASSERT_EQ(light->events.size(), 1u);
    // The 128 letters are sent as two pieces of 64. A short token such as "abc" stays one piece.
    EXPECT_EQ(light->events[0], "devicetoken|" + std::string(64, 't') + "|" + std::string(64, 't') + "|");
    EXPECT_EQ(Platform::FirebaseDeviceToken(), token);
    EXPECT_EQ(light->uninstallToken, token);
    // The token reaches the services but must not show up in the log.
    EXPECT_FALSE(LogHas(token));
    EXPECT_EQ(Platform::TokenPieces("abc"), std::vector<std::string>{"abc"});
}

TEST_F(PlatformTest, ResumeWithAndWithoutRecoverPoint) {
    Start();
    journal.clear();
    // A recover point covers a single pause and resume. That round shows no ad, sends no
    // OnGamePause and makes no control center request, and it uses the point up, so the next round
    // behaves normally.
    Platform::SetRecoverPoint("alert");
    eng->SetPaused(true);
    eng->SetPaused(false);
    EXPECT_TRUE(ads->shows.empty());
    EXPECT_TRUE(journal.empty()) << "no OnGamePause, no control-center request";
    EXPECT_FALSE(Platform::Info()->recoverPoint.has_value());

    eng->SetPaused(true);
    eng->SetPaused(false);
    EXPECT_EQ(ads->shows, Log{"resume|enter"});
    EXPECT_EQ(journal, (Log{"OnGamePause true", "OnGamePause false", "control center"}));

    // The flag holds back the resume ad once and is cleared in doing so; the count stays at the 1
    // from the round before.
    ads->videoShown = true;  // right after a rewarded video
    eng->SetPaused(true);
    eng->SetPaused(false);
    EXPECT_EQ(ads->shows.size(), 1u);
    EXPECT_FALSE(ads->videoShown);

    // The recover point is an optional, and its having a value is what counts, not the text inside
    // it.
    Platform::SetRecoverPoint("");  // an empty reason still counts as set
    journal.clear();
    eng->SetPaused(true);
    eng->SetPaused(false);
    EXPECT_TRUE(journal.empty());
}

TEST_F(PlatformTest, FirstRunAndStoredDates) {
    Start();
    PlatformContext* first = Platform::Info();
    EXPECT_TRUE(first->isFirstRun);
    // The fixture's clock stands at 1700000000, which is 2023-11-14T22:13:20Z, the form in which
    // the date is stored.
    EXPECT_EQ(first->installed, 1700000000);
    EXPECT_EQ(prefs->TextValue("installed"), "2023-11-14T22:13:20Z");
    // Quitting is what writes lastPlayed here.
    eng->NotifyQuit();
    EXPECT_EQ(prefs->TextValue("lastPlayed"), "2023-11-14T22:13:20Z");

    // The next start, a day later, with dates an older build wrote in the device's culture.
    TearDown();
    SetUp();
    // One day is 86400 seconds, so 1700000000 becomes 1700086400. The unreadable install date
    // below is replaced by this time, yet the run does not count as the first.
    clock.SetSeconds(1700086400);
    prefs->StoreText("lastPlayed", "11/14/2023 10:13:20 PM");
    prefs->StoreText("installed", "gibberish");
    Start();
    PlatformContext* second = Platform::Info();
    EXPECT_FALSE(second->isFirstRun);
    EXPECT_EQ(second->installed, 1700086400) << "unreadable counts as absent";
    EXPECT_TRUE(LogHas("the stored \"installed\" is not a date"));
    // The instant read from the slash-style date is not compared, just that there is one.
    EXPECT_NE(second->lastPlayed, 0);
}

TEST_F(PlatformTest, EuCountries) {
    // GB counts as EU here, while CH and NO do not. The lower-case "de" is refused because codes
    // are matched by case.
    for (auto [code, eu] : std::vector<std::pair<std::string, bool>>{{"HR", true},
                                                                     {"DE", true},
                                                                     {"GB", true},
                                                                     {"CH", false},
                                                                     {"NO", false},
                                                                     {"KR", false},
                                                                     {"de", false}})
        EXPECT_EQ(Platform::IsEUCountry(code), eu) << code;
    // There is no Start in this test, so the bridge that supplies the device's country is
    // installed directly.
    auto b = std::make_shared<fwtest::FakeBridge>();
    b->locale = "FR";
    ExternalServices::SetNativeBridge(b);
    EXPECT_TRUE(Platform::IsEU());
}

TEST_F(PlatformTest, ConsentAnswers) {
    Start();
    auto consent = std::make_shared<fwtest::FakeConsent>();
    // Start supplies no consent service, so it is added before the first answer is given.
    ExternalServices::SetAdConsent(consent);
    EXPECT_FALSE(Platform::IsTOSAgreed());
    Platform::SetTargetingAdsAgreed(true);
    EXPECT_TRUE(Platform::IsTargetingAdsAgreed());
    EXPECT_EQ(prefs->TextValue("Targeting_Ads_Agreed"), "yes");
    Platform::SetTOSAgreed(false);
    // One answer goes to three receivers, each with its own wording: 1 or 0 for the light
    // analytics, yes or no for the consent service, on or off for attribution.
    EXPECT_EQ(light->events, (Log{"Targeting_Ads_Agreed|1", "TOS_Agreed|0"}));
    EXPECT_EQ(consent->answers, (Log{"yes", "no"}));
    EXPECT_EQ(attribution->calls, (Log{"on", "off"}));

    // An older agreement always wins over a later "no".
    prefs->StoreInt("GDPR_Agreed", 1);
    // With GDPR_Agreed at 1, passing false still stores "yes" and sets QV_TermsAgree to 1, so the
    // refusal does not take effect.
    Platform::SetTOSAgreed(false);
    EXPECT_TRUE(Platform::IsTOSAgreed());
    EXPECT_EQ(prefs->TextValue("TOS_Agreed"), "yes");
    EXPECT_EQ(prefs->IntValue("QV_TermsAgree"), 1);
}

TEST_F(PlatformTest, EuPlayerWithoutConsentGetsNoReportingAndNoAssertions) {
    // Has to be set before Start, because the crash-reporting set-up looks at the country and the
    // consent while starting.
    locale = "IT";
    Start();
    EXPECT_TRUE(Platform::ReportingBlockedByConsent());
    EXPECT_EQ(Debugger::Application::CallbackCount(), 0u) << "the crash-reporting set-up stopped early";
    firebase->Complete(true);
    // Firebase is available, and collection is still switched off, since no terms consent is
    // stored.
    EXPECT_EQ(firebase->collection, std::vector<bool>{false})
        << "analytics collection follows the terms consent";
    eng->RunFrames(2);
    engine::Log::ClearRecent();
    Debugger::Assert(false, "hidden");
    Debugger::LogError("no breadcrumb");
    EXPECT_FALSE(LogHas("[ASSERT]"));
    EXPECT_TRUE(crash->entries.empty());
    // Consent is looked up again on each question, so storing it lifts the block without a
    // restart, and the next failed assertion is logged.
    prefs->StoreText("TOS_Agreed", "yes");
    EXPECT_FALSE(Platform::ReportingBlockedByConsent());
    Debugger::Assert(false, "shown");
    EXPECT_TRUE(LogHas("[ASSERT]_shown"));
}

TEST_F(PlatformTest, MissingTemplateLeavesTheFrameworkWithoutItsObject) {
    // Init is called directly, without Launch. It must report the missing template and return,
    // leaving both the context and the module holder null.
    Platform::Init();
    EXPECT_TRUE(LogHas("the built-in template ModuleContext is missing"));
    EXPECT_EQ(Platform::Info(), nullptr);
    EXPECT_EQ(Module::Holder(), nullptr);
}

TEST_F(PlatformTest, BroadcastReachesActiveRootsAndTheirChildren) {
    Log got;
    struct Receiver : engine::Component {
        Log* got;
        explicit Receiver(Log* g) : got(g) {}
        void OnCreate() override {
            // The receiver's own object name is recorded, so the result shows who was reached and
            // in what order.
            RegisterMessage("Ping", [this](const std::any&) { got->push_back(Name()); });
        }
    };
    auto* root = engine::SceneObject::Create("root");
    root->Attach<Receiver>(&got);
    engine::SceneObject::Create("child", root)->Attach<Receiver>(&got);
    auto* off = engine::SceneObject::Create("off");
    off->Attach<Receiver>(&got);
    // Switched off after it has registered, so registration alone is not enough: the object must
    // also be active when the message goes out.
    off->SetLive(false);
    engine::SceneObject::Create("silent");
    Platform::BroadcastMessage("Ping");
    // The parent hears the message before its child. The root without a receiver is passed over
    // without harm.
    EXPECT_EQ(got, (Log{"root", "child"}));
}

}  // namespace
