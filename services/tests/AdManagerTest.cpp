// The ad manager on the desktop ad network: when an interstitial may show, refusals answered on the
// next frame, the order of a close, the rewarded video's reward and recover point, and the units'
// recovery from failed loads and empty shows.
#include <functional>

#include "AdsFixture.h"
#include "Quorvane/Promotion/AdMobUnits.h"
#include "engine/media/AudioSystem.h"
#include "gameplay/Boosters.h"

namespace adstest {
namespace {

// Running with both ad types loaded, the last close long ago, no skip window.
void Ready(AdsTest& t, AdManager* ads, void (AdsTest::*pump)(double)) {
    // Asks for both ad types, then lets 0.6 s pass, which outlasts the 0.5 s latency set in the
    // fixture. A pointer to member carries no default argument, so the seconds have to be given
    // here.
    ads->Run(272);
    (t.*pump)(0.6);
}

// One row of the decision table. The setup runs on a freshly launched manager, then a single query
// with zone and isEnter must give expected.
struct InterstitialRule {
    std::string name;
    std::function<void(AdsTest&, AdManager*)> setup;
    std::string zone;
    // Direction of the move: true matches zone entries marked IN, false those marked OUT. An entry
    // marked NONE matches neither.
    bool isEnter;
    bool expected;
    std::string logLine;  // a line the decision writes ("" = none looked for)
};

class InterstitialRules : public AdsTest {};

// Each row starts from its own launch, so a skip flag, a skip window or a close time set by one
// row cannot reach the next. The network object is not rebuilt by Relaunch, and its script stays
// as a row leaves it.
TEST_F(InterstitialRules, EveryTestInItsOrder) {
    using T = AdsTest;
    auto run = [](AdsTest& t, AdManager* a) { Ready(t, a, &T::Pump); };
    // Builds a setup that places the last close a given number of seconds back. The clock is first
    // brought to a whole second so that the float subtraction is exact, and nothing may advance
    // time afterwards, or "exactly 60" would become a little more.
    auto closedAgo = [run](float seconds) {
        return [run, seconds](AdsTest& t, AdManager* a) {
            run(t, a);
            t.AlignToWholeSecond();
            a->SetLastDisplayTime(engine::Time::realTime() - seconds);
        };
    };
    // The interval must be exceeded, not just reached: a close 60 s ago still refuses "clear" with
    // 0.00 s left, while 60.01 s passes. For "dup" 50 s after a close, entering gives true only if
    // the first IN entry (10 s) is taken, since the second (99 s) would refuse; leaving takes the
    // OUT entry, and 50 is short of 500.
    const std::vector<InterstitialRule> rules = {
        {"everything allows it", run, "clear", false, true, ""},
        {"not running", [](AdsTest& t, AdManager*) { t.Pump(); }, "clear", false, false,
         "AdManager.IsPossibleToShowInterstitial Running is false"},
        {"skip-once flag",
         [run](AdsTest& t, AdManager* a) {
             run(t, a);
             // Set after the ads have loaded, so the flag is the only thing left that can refuse.
             a->SkipInterstitialOnce();
         },
         "clear", false, false, "Flag skipInterstitial is true."},
        {"skip window",
         [run](AdsTest& t, AdManager* a) {
             run(t, a);
             a->SkipInterstitial(600);
         },
         "clear", false, false, ""},
        {"skip window ending now",
         [run](AdsTest& t, AdManager* a) {
             run(t, a);
             // A window of zero seconds is over at the moment it is set, so the query in the same
             // instant must already be allowed.
             a->SkipInterstitial(0);
         },
         "clear", false, true, ""},
        {"unknown zone", run, "shop", false, false, ""},
        {"zone name in another letter case", run, "Clear", false, false, ""},
        {"zone only for leaving, asked entering", run, "clear", true, false, ""},
        {"zone of no direction, entering", run, "nowhere", true, false, ""},
        {"zone of no direction, leaving", run, "nowhere", false, false, ""},
        {"interval exactly over", closedAgo(60), "clear", false, false,
         "AdManager.IsIntervalPassed fail. clear Wait for more 0.00 seconds"},
        {"interval passed by a hundredth", closedAgo(60.01f), "clear", false, true, ""},
        {"first of two zones wins (10 s)", closedAgo(50), "dup", true, true, ""},
        {"leaving finds the leaving zone (500 s)", closedAgo(50), "dup", false, false,
         "AdManager.IsIntervalPassed fail. dup"},
        {"not loaded yet", [](AdsTest&, AdManager* a) { a->Run(272); }, "clear", false, false, ""},
        {"nothing filled",
         [run](AdsTest& t, AdManager* a) {
             // Lowered before the latency of the pending loads runs out. The value stays on the
             // shared network, so a row placed after this one would get no fills either.
             t.net->script().fillRate = 0;
             run(t, a);
         },
         "clear", false, false, ""},
    };
    for (const auto& r : rules) {
        SCOPED_TRACE(r.name);
        Relaunch();
        // Clears what the launch and earlier rows wrote, so a line found below can only come from
        // this row's setup and query.
        engine::Log::ClearRecent();
        Debugger::SetEnableLocalLog(true);
        r.setup(*this, ads);
        // Asked once per row, because the query itself uses up the skip-once flag.
        EXPECT_EQ(ads->IsPossibleToShowInterstitial(r.zone, r.isEnter), r.expected);
        if (!r.logLine.empty()) {
            EXPECT_TRUE(LogHas(r.logLine)) << engine::Log::Recent(20);
        }
    }
}

// The first query consumes the flag and the second, at the same instant, is allowed. The second
// half swaps the ad configuration and launches again so that the manager starts from the new file.
TEST_F(InterstitialRules, SkipOnceLastsOneTestAndMissingUnitsRefuse) {
    Start();
    Ready(*this, ads, &AdsTest::Pump);
    ads->SkipInterstitialOnce();
    EXPECT_FALSE(ads->IsPossibleToShowInterstitial("clear", false));
    EXPECT_TRUE(ads->IsPossibleToShowInterstitial("clear", false));

    // A configuration without an interstitial entry: the unit test refuses; the video still works.
    WriteResource("adconfig.android.json",
                  R"({"order":[{"adNetwork":"admob","adType":"VIDEO","primaryKey":"v"},
        {"adNetwork":"admob","adType":"INTERSTITIAL","primaryKey":""}]})");
    Relaunch();
    Debugger::SetEnableLocalLog(true);
    Ready(*this, ads, &AdsTest::Pump);
    // The manager is running and time has passed for loading, so the refusal comes from the absent
    // interstitial unit, which the log line confirms. The video does not depend on that unit.
    EXPECT_FALSE(ads->IsPossibleToShowInterstitial("clear", false));
    EXPECT_TRUE(LogHas("AdManager.IsPossibleToShowInterstitial interstitial instance is null"));
    EXPECT_TRUE(ads->IsPossibleToShowVideo());
}

// Interstitial zones measure their interval from the last close of either ad type, so a video's
// close delays interstitials too. The interstitial was loaded before the video and has not been
// shown, which leaves the interval as the reason for both refusals.
TEST_F(InterstitialRules, AClosedVideoHoldsEveryZoneBackAndStopLeavesVideos) {
    Start();
    Ready(*this, ads, &AdsTest::Pump);
    ASSERT_TRUE(ads->IsPossibleToShowInterstitial("clear", false));
    ads->ShowVideo("rewardad", nullptr, 0);
    Frames(2);
    CloseAd();
    Pump(0.1);
    EXPECT_FALSE(ads->IsPossibleToShowInterstitial("clear", false));  // 60 s from the video's close
    EXPECT_FALSE(ads->IsPossibleToShowInterstitial("dup", true));     // 10 s
    // Together with the 0.1 s above this makes 10.6 s since the close: past the 10 s of "dup", and
    // long enough for the video to reload for the check after Stop.
    Pump(10.5);
    EXPECT_TRUE(ads->IsPossibleToShowInterstitial("dup", true));

    ads->Stop();
    EXPECT_FALSE(ads->IsPossibleToShowInterstitial("dup", true));
    EXPECT_TRUE(ads->IsPossibleToShowVideo());  // videos stay available while not running
    Debugger::SetEnableLocalLog(true);
    ads->Run(16);
    // A Run on a running manager changes nothing but the log: the mode stays 16 and is neither
    // replaced by 256 nor combined with it.
    ads->Run(256);
    EXPECT_TRUE(LogHas("AdManager.Run Already Running!!"));
    EXPECT_EQ(ads->Mode(), 16);
}

// ---------------------------------------------------------------- refusals

struct Refusal {
    std::string name;
    // Brings the manager into the state that must refuse.
    std::function<void(AdsTest&, AdManager*)> setup;
    // Wraps the call so that interstitials and videos go through the same loop with the same
    // callback.
    std::function<void(AdManager*, std::function<void(bool)>)> show;
};

class Refusals : public AdsTest {};

// A refusal must not call back from inside the show call, since callers may not be ready for the
// answer yet. It must also stay invisible to OnPrevShow listeners and open nothing on the network.
TEST_F(Refusals, AnsweredFalseOnTheNextFrameWithoutABeforeShowEvent) {
    const std::vector<Refusal> rows = {
        {"interstitial while not running", [](AdsTest& t, AdManager*) { t.Pump(); },
         [](AdManager* a, auto cb) { a->ShowInterstitial("clear", false, cb); }},
        {"interstitial in the skip window",
         [](AdsTest& t, AdManager* a) {
             a->Run(272);
             // Loads the interstitial first, so that the skip window alone is what refuses.
             t.Pump();
             a->SkipInterstitial(600);
         },
         [](AdManager* a, auto cb) { a->ShowInterstitial("clear", false, cb); }},
        {"video not loaded",
         [](AdsTest& t, AdManager*) {
             // The video was requested at wake, and this takes effect before its answer is due.
             // The script outlives the row, so later rows would find no fills.
             t.net->script().fillRate = 0;
             t.Pump();
         },
         [](AdManager* a, auto cb) { a->ShowVideo("rewardad", cb, 0); }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Relaunch();
        r.setup(*this, ads);
        Log got;
        // The handler holds a reference to got, which lives for one pass of the loop, so it is
        // removed by this id before the pass ends.
        int before = ads->OnPrevShow.Add([&](AdType) { got.push_back("before show"); });
        r.show(ads, [&](bool ok) { got.push_back(ok ? "true" : "false"); });
        EXPECT_TRUE(got.empty()) << "answered during the call";
        // Two frames are run before the comparison, so a second answer or a late before-show event
        // would also land in got and fail it.
        Frames(1);
        Frames(1);
        EXPECT_EQ(got, (Log{"false"}));
        EXPECT_FALSE(net->IsShowing());
        ads->OnPrevShow.Remove(before);
        ads->ShowInterstitial("clear", false, nullptr);  // no callback: nothing more happens
        Frames(2);
    }
}

// ---------------------------------------------------------------- shows and closes

struct Close {
    std::string name;
    bool video;
    // Whether the player follows the ad's link before closing it.
    bool visit;
    // Measured against the fixture's 2 s countdown: 2.5 s completes a video, 1.0 s does not.
    double watchSeconds;
    // What the callback must receive. For an interstitial it is true when the ad was followed; for
    // a video it is true when the countdown was completed, followed or not.
    bool outcome;
    // Stage, zone, adapter and ad type as Impressions() cuts them. A load belongs to no zone yet,
    // hence the two bars after "loaded".
    std::vector<std::string> impressions;
    Log clicks;
};

class Closes : public AdsTest {};

// Drives each kind of close through the same steps and checks pause, sound, recover point, event
// order, analytics and attribution along the way.
TEST_F(Closes, RunInTheirFixedOrder) {
    const std::string a = "DesktopMediationAdapter";
    // The video's "loaded" comes first in every row because videos are requested at wake and
    // interstitials only once Run is called.
    const std::vector<Close> rows = {
        {"interstitial closed",
         false,
         false,
         0.5,
         false,
         {"loaded||" + a + "|VIDEO", "loaded||" + a + "|INTERSTITIAL", "chance|clear|" + a + "|INTERSTITIAL",
          "delay|clear|" + a + "|INTERSTITIAL", "fail|clear|" + a + "|INTERSTITIAL"},
         {}},
        {"interstitial followed",
         false,
         true,
         0.5,
         true,
         {"loaded||" + a + "|VIDEO", "loaded||" + a + "|INTERSTITIAL", "chance|clear|" + a + "|INTERSTITIAL",
          "delay|clear|" + a + "|INTERSTITIAL", "success|clear|" + a + "|INTERSTITIAL"},
         {"af_ad_clicked|af_ad_network=" + a + "|af_ad_type=interstitial|af_ad_zone=clear"}},
        {"video watched to the end",
         true,
         false,
         2.5,
         true,
         {"loaded||" + a + "|VIDEO", "loaded||" + a + "|INTERSTITIAL", "chance|rewardad|" + a + "|VIDEO",
          "delay|rewardad|" + a + "|VIDEO", "success|rewardad|" + a + "|VIDEO"},
         {}},
        {"video closed early",
         true,
         false,
         1.0,
         false,
         {"loaded||" + a + "|VIDEO", "loaded||" + a + "|INTERSTITIAL", "chance|rewardad|" + a + "|VIDEO",
          "delay|rewardad|" + a + "|VIDEO", "fail|rewardad|" + a + "|VIDEO"},
         {}},
        {"video watched and followed",
         true,
         true,
         2.5,
         true,
         {"loaded||" + a + "|VIDEO", "loaded||" + a + "|INTERSTITIAL", "chance|rewardad|" + a + "|VIDEO",
          "delay|rewardad|" + a + "|VIDEO", "success|rewardad|" + a + "|VIDEO"},
         {"af_ad_clicked|af_ad_network=" + a + "|af_ad_type=rewardvideo|af_ad_zone=rewardvideo"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Reset before the launch, not after it: the launch makes one call itself, and the final
        // check for exactly 1 proves that the return from the ad added none.
        quiet->controlCenterCalls = 0;
        Relaunch();
        ads->Run(272);
        Pump();
        Log order;
        ads->OnPrevShow.Add([&](AdType t) { order.push_back(std::string("before show ") + AdTypeName(t)); });
        ads->OnShown.Add([&](AdType t) { order.push_back(std::string("shown ") + AdTypeName(t)); });
        // Records the count and the close time as a listener sees them. With the same data taken
        // in the callback below, this shows on which side of the bookkeeping each one runs.
        ads->OnClosed.Add([&](AdType t) {
            order.push_back(std::string("closed ") + AdTypeName(t) + " count " +
                            std::to_string(ads->ImpressionCount()) +
                            (ads->LastDisplayTime() > 0 ? " time set" : " time unset"));
        });
        auto callback = [&](bool ok) {
            order.push_back(std::string("callback ") + (ok ? "true" : "false") + " count " +
                            std::to_string(ads->ImpressionCount()) +
                            (ads->LastDisplayTime() > 0 ? " time set" : " time unset"));
        };
        // Drops anything the launch recorded, so the journal holds just this show's pause and
        // resume.
        journal.clear();
        if (r.video) {
            ads->ShowVideo("rewardad", callback, 0);
        } else {
            Platform::SetRecoverPoint("interstitial");  // as the play page marks the "clear" one
            ads->ShowInterstitial("clear", false, callback);
        }
        ASSERT_TRUE(net->IsShowing());
        EXPECT_TRUE(journal.empty()) << "the app's pause comes with the next frame";
        // The ad opens inside the show call, but the app learns of its pause a frame later.
        Frames(1);
        EXPECT_EQ(journal, (Log{"app paused"}));
        EXPECT_EQ(engine::Time::timeScale(), 0.f) << "the game stands still behind the ad";
        if (r.video) {
            EXPECT_TRUE(ads->VideoAdShown());
            ASSERT_TRUE(Context::QVPlatform->recoverPoint.has_value()) << "set as the video opens";
            EXPECT_EQ(*Context::QVPlatform->recoverPoint, "rewardvideoads");
        }
        // The ad's countdown goes on although the game's time scale is 0.
        eng->RunSeconds(r.watchSeconds);
        if (r.visit) net->PressVisit();
        net->Flush();
        Frames(1);
        EXPECT_TRUE(engine::AudioSystem::AllPaused()) << "the ad has the sound while it shows";
        // CloseAd is not used here, because it would also flush and run a frame. The resume, the
        // time scale and the recover point change within PressClose itself, ahead of the close
        // notification handled below.
        net->PressClose();
        EXPECT_EQ(journal, (Log{"app paused", "app resumed"}));
        EXPECT_EQ(engine::Time::timeScale(), 1.f);
        EXPECT_FALSE(Context::QVPlatform->recoverPoint.has_value()) << "the return took the recover point";
        net->Flush();
        Frames(2);
        const std::string type = r.video ? "VIDEO" : "INTERSTITIAL";
        Log expected{"before show " + type};
        // Only interstitials raise OnShown; a video goes from its before-show event straight to
        // the callback.
        if (!r.video) expected.push_back("shown INTERSTITIAL");
        // The callback runs before the close is booked, so it still sees count 0 and no close
        // time. The closed event comes after and sees count 1 with the time set, and listeners may
        // rely on that order.
        expected.push_back(std::string("callback ") + (r.outcome ? "true" : "false") + " count 0 time unset");
        expected.push_back("closed " + type + " count 1 time set");
        EXPECT_EQ(order, expected);
        EXPECT_FALSE(engine::AudioSystem::AllPaused()) << "the game's sound is back after the close";
        EXPECT_EQ(Impressions(), r.impressions);
        EXPECT_EQ(attribution->events, r.clicks);
        EXPECT_EQ(quiet->controlCenterCalls, 1) << "the return from an ad is no fresh resume";
        // The unit reloads at once after the close.
        Pump();
        // The interstitial is checked on the unit, because the zone interval that began with this
        // close would make the manager refuse even a loaded one.
        EXPECT_TRUE(r.video ? ads->IsPossibleToShowVideo() : ads->InterstitialInst()->IsLoaded());
    }
}

// The first show's callback must not survive into the second, which passes none. If it did, got
// would hold two entries after the second reward.
TEST_F(Closes, AVideoAnswersOnlyItsOwnShow) {
    Start();
    Pump();
    Log got;
    ads->ShowVideo(
        "rewardad", [&](bool ok) { got.push_back(std::string("first ") + (ok ? "true" : "false")); }, 0);
    eng->RunSeconds(2.5);
    net->Flush();
    CloseAd();
    Pump();
    // Cast to the concrete unit so that a failure message can print its status.
    auto v = std::static_pointer_cast<AdMobVideoImpl>(ads->VideoInst());
    ASSERT_TRUE(ads->IsPossibleToShowVideo()) << UnitStatusName(v->status) << " loads " << net->LoadCount();
    ads->ShowVideo("rewardad", nullptr, 0);  // a show without a callback
    ASSERT_TRUE(net->IsShowing());
    eng->RunSeconds(2.5);
    net->Flush();
    CloseAd();
    Pump();
    EXPECT_EQ(got, (Log{"first true"}));
    EXPECT_EQ(ads->ImpressionCount(), 2);
}

// Two returns to the app, both past the zone's interval: the first finds the flag left by the
// video and shows nothing, the second finds it cleared and opens the interstitial.
TEST_F(Closes, AReturnToTheAppShowsTheResumeInterstitialButNotRightAfterAVideo) {
    Start();
    ads->Run(272);
    Pump();
    // A video, then the player leaves and comes back: no resume interstitial that time.
    ads->ShowVideo("rewardad", nullptr, 0);
    eng->RunSeconds(2.5);
    net->Flush();
    CloseAd();
    // 121 s is more than the 120 s of "resume", so the interval cannot be what stops the
    // interstitial on the first return.
    Pump(121);  // past the "resume" zone's interval
    ASSERT_TRUE(ads->VideoAdShown());
    eng->SetPaused(true);
    eng->SetPaused(false);
    EXPECT_FALSE(net->IsShowing());
    EXPECT_FALSE(ads->VideoAdShown()) << "the resume handling cleared it";
    // The next return shows it, entering "resume".
    journal.clear();
    // Here the ad opens within the resume handling itself, so it is already showing before another
    // frame has run.
    eng->SetPaused(true);
    eng->SetPaused(false);
    ASSERT_TRUE(net->IsShowing());
    EXPECT_EQ(net->ShowingFormat(), platform::AdFormat::Interstitial);
    Frames(1);
    EXPECT_EQ(journal, (Log{"app paused", "app resumed", "app paused"})) << "the ad's pause after the resume";
    EXPECT_EQ(Impressions().back(), "chance|resume|DesktopMediationAdapter|INTERSTITIAL");
    EXPECT_FALSE(Context::QVPlatform->recoverPoint.has_value()) << "the resume interstitial sets none";
    // Unlike the shows in the table above, this one has no recover point, and its return adds a
    // control-center call. The baseline is taken just before the close to measure that one call.
    const int calls = quiet->controlCenterCalls;
    CloseAd();
    Pump();
    EXPECT_EQ(ads->ImpressionCount(), 2);
    EXPECT_EQ(quiet->controlCenterCalls, calls + 1) << "its return counts as a return to the app";
    EXPECT_FALSE(net->IsShowing()) << "and shows no second resume interstitial";
}

// A sound pause that was already on before a show (another full-screen ad's, a test's) is what the
// close gives back, for both kinds.
TEST_F(Closes, TheCloseGivesBackTheSoundPauseFoundAtTheShow) {
    // The sound pause is global to the process, and a failed ASSERT leaves the test early; the
    // destructor lifts the pause on that path too, so later tests do not inherit it.
    struct Lift {
        ~Lift() { engine::AudioSystem::SetAllPaused(false); }
    } lift;
    for (bool video : {false, true}) {
        for (bool pausedBefore : {false, true}) {
            SCOPED_TRACE(std::string(video ? "video" : "interstitial") + (pausedBefore ? ", paused" : ""));
            Relaunch();
            ads->Run(272);
            Pump();
            // Set after loading and right before the show, so this is the state the unit finds and
            // has to give back.
            engine::AudioSystem::SetAllPaused(pausedBefore);
            if (video)
                ads->ShowVideo("rewardad", nullptr, 0);
            else
                ads->ShowInterstitial("clear", false, nullptr);
            ASSERT_TRUE(net->IsShowing());
            Frames(1);
            eng->RunSeconds(2.5);
            net->Flush();
            Frames(1);
            EXPECT_TRUE(engine::AudioSystem::AllPaused());
            CloseAd();
            Frames(1);
            EXPECT_EQ(engine::AudioSystem::AllPaused(), pausedBefore);
        }
    }
}

// A unit torn down while its ad shows hears no close; the sound comes back all the same.
TEST_F(Closes, AUnitDestroyedDuringItsShowGivesTheSoundBack) {
    // Restores the global sound pause on an early exit, as in the test before.
    struct Lift {
        ~Lift() { engine::AudioSystem::SetAllPaused(false); }
    } lift;
    for (bool video : {false, true}) {
        SCOPED_TRACE(video ? "video" : "interstitial");
        Relaunch();
        ads->Run(272);
        Pump();
        if (video)
            ads->ShowVideo("rewardad", nullptr, 0);
        else
            ads->ShowInterstitial("clear", false, nullptr);
        Frames(1);
        net->Flush();
        Frames(1);
        ASSERT_TRUE(engine::AudioSystem::AllPaused());
        // Stop takes down the interstitial unit but leaves videos available, so the video unit has
        // to be destroyed directly.
        if (video)
            ads->VideoInst()->Destroy();
        else
            ads->Stop();
        EXPECT_FALSE(engine::AudioSystem::AllPaused());
        // The network still reports the close of an ad whose unit is gone. That late notification
        // must not touch the sound again.
        CloseAd();
        Frames(1);
        EXPECT_FALSE(engine::AudioSystem::AllPaused());
    }
}

// ---------------------------------------------------------------- units that recover

class Units : public AdsTest {};

// The unit is created outside the manager and never loaded, so Show has nothing to present. It
// must answer false after the call, not during it, and start a load by itself.
TEST_F(Units, AnInterstitialShowWithoutAnAdResetsAndLoadsAgain) {
    Start();
    auto unit = std::static_pointer_cast<AdMobInterstitialImpl>(
        Interstitial::Create("admob", "unit/x", std::nullopt));
    Log got;
    unit->Show("clear", nullptr, [&](bool ok) { got.push_back(ok ? "true" : "false"); });
    EXPECT_TRUE(got.empty());
    Frames(2);
    EXPECT_EQ(got, (Log{"false"}));
    EXPECT_EQ(unit->status, UnitStatus::Loading) << "a new load, instead of a unit stuck in Show";
    // Gives the load started by the failed show the time to be answered.
    Pump();
    EXPECT_TRUE(unit->IsLoaded());
}

// The video unit answers a refused show inside the call, unlike the interstitial unit above. The
// callback must be dropped at that point, or the later rewarded show, which passes none, would
// call it with true.
TEST_F(Units, ARefusedVideoShowForgetsItsCallback) {
    Start();
    auto unit = std::static_pointer_cast<AdMobVideoImpl>(Video::Create("admob", "unit/v", std::nullopt));
    Log got;
    unit->Show("rewardad",
               [&](bool ok) { got.push_back(std::string("refused ") + (ok ? "true" : "false")); });
    EXPECT_EQ(got, (Log{"refused false"}));
    unit->Load(nullptr);
    Pump();
    ASSERT_TRUE(unit->IsLoaded());
    unit->Show("rewardad", nullptr);
    eng->RunSeconds(2.5);
    net->Flush();
    CloseAd();
    Pump();
    EXPECT_EQ(got, (Log{"refused false"}));
}

// The same timeline runs twice, with and without Stop, so the only difference in load count and
// final state is the retry that Stop cancels.
TEST_F(Units, AFailedLoadRetriesAfterThirtySecondsUntilTheManagerStops) {
    for (bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped" : "running");
        Relaunch();
        // Results are used in load order: the video requested at wake takes true, the interstitial
        // requested by Run takes false. The list is then used up and the retry fills again.
        net->ScriptFills({true, false});  // the video fills, the interstitial does not
        Log loads;
        ads->Run(272);
        Pump();
        ASSERT_FALSE(ads->InterstitialInst()->IsLoaded());
        const int before = net->LoadCount();
        if (stop) ads->Stop();
        // The failure is handled within the Pump above, so the 30 s are not yet over here; the
        // further 1.5 s brings the wait to at least 30.5 s.
        Pump(29);
        EXPECT_EQ(net->LoadCount(), before);
        Pump(1.5);
        EXPECT_EQ(net->LoadCount(), before + (stop ? 0 : 1));
        Pump();
        EXPECT_EQ(ads->InterstitialInst()->IsLoaded(), !stop);
    }
}

// The retry delay counts scaled game time. With the scale at 0, 40 s of real time bring no load,
// and after it returns to 1 the 31 s that follow are enough on their own.
TEST_F(Units, TheRetryWaitsWhileGameTimeStands) {
    Start();
    net->ScriptFills({true, false});
    ads->Run(272);
    Pump();
    const int before = net->LoadCount();
    engine::Time::setTimeScale(0);
    Pump(40);
    EXPECT_EQ(net->LoadCount(), before);
    engine::Time::setTimeScale(1);
    Pump(31);
    EXPECT_EQ(net->LoadCount(), before + 1);
}

// The manager registers itself in two places at wake: the service slot in Context and the video
// interface used by BoosterHandler. A reward is then played through the second one to show that it
// leads to the same manager and network.
TEST_F(Units, WakingFillsTheServiceSlotAndThePlayFieldsVideoSeam) {
    Start();
    EXPECT_EQ(Context::AdManager.Get(), static_cast<IAdManager*>(ads));
    ASSERT_NE(BoosterHandler::Video(), nullptr);
    EXPECT_FALSE(BoosterHandler::Video()->IsPossibleToShowVideo());
    Pump();
    EXPECT_TRUE(BoosterHandler::Video()->IsPossibleToShowVideo()) << "videos load at wake, before Run";
    Log got;
    BoosterHandler::Video()->ShowVideo(
        "rewardad", [&](bool ok) { got.push_back(ok ? "true" : "false"); }, 0);
    EXPECT_TRUE(net->IsShowing());
    eng->RunSeconds(2.5);
    net->Flush();
    CloseAd();
    Pump();
    EXPECT_EQ(got, (Log{"true"}));
    EXPECT_EQ(LogCount("[error]"), 0u) << "an ordinary run writes no error line\n" << engine::Log::Recent(30);
}

// ---------------------------------------------------------------- the "npa" extra

struct NpaCase {
    std::string country;
    const char* targeting;  // stored answer, null = none
    // Expected value of the "npa" request extra, where "1" asks for non-personalised ads.
    std::string npa;
};

class Requests : public AdsTest {};

// Consent matters only for the EU countries here: DE without an answer or with "no" gives "1" and
// with "yes" gives "0", while US with "no" still gives "0".
TEST_F(Requests, AskForNonPersonalisedAdsOnlyForAnEuPlayerWithoutTargetingConsent) {
    const std::vector<NpaCase> cases = {
        {"DE", nullptr, "1"}, {"DE", "no", "1"}, {"DE", "yes", "0"},   {"FR", nullptr, "1"},
        {"US", nullptr, "0"}, {"US", "no", "0"}, {"KR", nullptr, "0"}, {"GB", "yes", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.country + " " + (c.targeting ? c.targeting : "unset"));
        // Relaunch is spelled out by hand because the stored answer and the country must be in
        // place after the reset but before Start, where the first request is built.
        eng.reset();
        ResetFrameworkForTests();
        OpenPrefs();
        // Removes the previous row's answer, so a null targeting really means that nothing is
        // stored.
        prefs->RemoveAllEntries();
        if (c.targeting) prefs->StoreText("Targeting_Ads_Agreed", c.targeting);
        SetLocale(c.country);
        eng = std::make_unique<engine::Engine>(engine::EngineOptions{.manualClock = true});
        // The network and its counter live across all rows, so the check compares against the
        // count before this launch. It also makes sure that the last request read below is this
        // row's own.
        const int before = net->LoadCount();
        Start();  // the video's first load, at wake
        ASSERT_EQ(net->LoadCount(), before + 1);
        EXPECT_EQ(net->Requests().back().extras.at("npa"), c.npa);
    }
}

}  // namespace
}  // namespace adstest
