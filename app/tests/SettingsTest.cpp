// The settings, pause, quit and help popups, the rating and update prompts, the support mail and
// the reminders as the phone's notification class would see them.
#include <cstdlib>
#include <optional>

#include "AppFixture.h"
#include "Quorvane/APLNManager.h"
#include "Quorvane/Alarm.h"
#include "Zozid/BackKey.h"
#include "engine/Time.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/Ui.h"
#include "platform/DesktopPlugin.h"
#include "platform/LocalNotifications.h"
#include "tarnwhistle/HomeHooks.h"
#include "tarnwhistle/Prompts.h"
#include "tarnwhistle/SettingPopups.h"

namespace apptest {
namespace {

using namespace tarnwhistle;
using Zozid::APPopupManager;

// Drives the settings, pause, quit, help, rating and update popups over the play page and checks
// what they leave behind: stored keys, the answer given, the addresses opened, the time scale and
// the scheduled reminders. A test usually opens a popup with Show, which waits for its animation,
// then presses something and settles again before looking at the result. Answers gather in one
// list over all Show calls of a test, and the fake notification class stands in for the phone's.
// Tables share one running app, so rows put back or overwrite the state they depend on.
class SettingsTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // Installed before Launch, because the start itself cancels old reminders and those calls
        // have to reach the fake.
        platform::LocalNotifications::SetCurrent(&notes);
        Launch();
        // Coming home from a pause is the test's subject, not the seven-day reward it would offer.
        tarnwhistle::HomeHooks::isGetDailyReward = [] { return false; };
    }
    void TearDown() override {
        // The key source is set through a static call, so it would outlast this test if it were
        // not emptied.
        Zozid::BackKey::SetSource({});
        AppTest::TearDown();
        // Detached after the base has closed the app, so that calls made while closing still find
        // the fake, and before the fixture that owns the fake is destroyed.
        platform::LocalNotifications::SetCurrent(nullptr);
        if (tz_) {
            // A zone that was not set at first is unset again; storing an empty string instead
            // would leave a different environment to later tests.
            if (oldTz_)
                ::setenv("TZ", oldTz_->c_str(), 1);
            else
                ::unsetenv("TZ");
            tz_ = false;
        }
    }
    void SetZone(const char* zone) {
        // Just the first call saves the old zone. A test that goes through several zones would
        // otherwise save one of its own and restore that.
        if (!tz_) {
            const char* old = std::getenv("TZ");
            // The text is copied at once, since the setenv below may invalidate the pointer getenv
            // returned. An empty optional means the variable did not exist.
            oldTz_ = old ? std::optional<std::string>(old) : std::nullopt;
        }
        ::setenv("TZ", zone, 1);
        tz_ = true;
    }

    // Shows a popup over the play page; its answers are collected in `answers` ("null" for none).
    template <class P>
    P* Show(const std::string& name, std::any param = {}) {
        // The callback runs when the popup closes, so nothing is added to the list while it is
        // open. A failed Show is reported but does not stop the helper, which goes on to look the
        // popup up.
        EXPECT_TRUE(APPopupManager::Show(name, Page(), std::move(param), [this](const std::any& r) {
            answers.push_back(r.has_value() ? Zozid::ResultText(r) : "null");
        }));
        P* p = Popup<P>();
        EXPECT_TRUE(Settle());
        return p;
    }
    // Runs until the top popup has stopped animating (on the real clock, whatever the time scale).
    bool Settle() {
        // No popup at all counts as settled, so the same wait serves after the last one has
        // closed. Callers that depend on the outcome assert the returned value; the others just
        // give the popup time.
        const bool ok = RunUntil(
            [] {
                auto* top = APPopupManager::CurrentPopup();
                return !top || !top->IsPlayingAnimation();
            },
            60);
        Frames(2);
        return ok;
    }
    // Hides the base method and adds the wait, so two presses in a row reach two popups one after
    // the other instead of both landing in the first one's animation.
    void PressBack() {
        AppTest::PressBack(0);
        Settle();
    }
    // No platform object and no recover point both read as an empty string, so callers compare
    // with the text they expect.
    std::string RecoverPoint() const {
        auto* info = Quorvane::Context::QVPlatform.Get();
        return info && info->recoverPoint ? *info->recoverPoint : "";
    }
    // The default of -1 keeps an absent key apart from a stored 0, which means a switch that is
    // off.
    int Stored(const char* key) const { return prefs->IntValue(key, -1); }
    // A level past the first one's tutorial, its blocks on the board.
    void PlayLevel(int number) {
        Page()->StartLevel(Level(number));
        Frames(90);
    }

    platform::FakeNotifications notes;
    std::vector<std::string> answers;

private:
    bool tz_ = false;
    std::optional<std::string> oldTz_;
};

// ---------------------------------------------------------------- switches

TEST_F(SettingsTest, TheSoundSwitchDrivesMusicAndEffectsAndStoresBothKeys) {
    struct Case {
        const char* popup;
        bool before;
    };
    // Both popups are tried in both directions, because each has a toggle of its own for the same
    // pair of switches.
    const Case cases[] = {{"PlaySettingPopup", true},
                          {"PlaySettingPopup", false},
                          {"LevelSettingPopup", true},
                          {"LevelSettingPopup", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.popup) + (c.before ? " on->off" : " off->on"));
        // The starting state is set before the popup opens, since the toggle is expected to show
        // it as soon as it appears.
        Zozid::APSound::SetEnableBGM(c.before);
        Zozid::APSound::SetEnableSFX(c.before);
        Zozid::APSound::Save();
        engine::ui::Toggle* toggle = nullptr;
        // The toggle is a member of two separate classes, hence the branch. The level settings
        // also take the name of a page as their parameter.
        if (std::string(c.popup) == "PlaySettingPopup")
            toggle = Show<PlaySettingPopup>(c.popup)->soundToggle.Get();
        else
            toggle = Show<LevelSettingPopup>(c.popup, std::string("MainPage"))->soundToggle.Get();
        ASSERT_NE(toggle, nullptr);
        EXPECT_EQ(toggle->isOn(), c.before) << "the toggle shows the music switch";
        toggle->SetOn(!c.before);  // a tap
        Frames(2);
        EXPECT_EQ(Zozid::APSound::EnableBGM(), !c.before);
        EXPECT_EQ(Zozid::APSound::EnableSFX(), !c.before);
        // One tap has to write both keys: going from on to off leaves 0 in each, from off to on 1.
        EXPECT_EQ(Stored("VUDAZ_AVOZI_VAD"), c.before ? 0 : 1);
        EXPECT_EQ(Stored("ROZUZ_OZIRO_ZUR"), c.before ? 0 : 1);
        EXPECT_EQ(Current(), c.popup) << "the popup stays";
        // Closing here leaves the stack empty, so the next row's popup is the one on top.
        PressBack();
        EXPECT_EQ(Current(), "");
    }
    EXPECT_EQ(Problems(), "");
}

TEST_F(SettingsTest, TheReminderSwitchStoresItselfAndSchedulesOrCancels) {
    struct Case {
        const char* what;
        int stored;  // -1: absent
        bool shownOn;
        int storedAfter;
        std::size_t scheduledAfter;
    };
    // The first two rows end alike because an absent key is taken as on. Turning the switch on
    // schedules 14 reminders right away, without waiting for the app to go to the background.
    const Case cases[] = {{"absent reads on, a tap turns it off", -1, true, 0, 0},
                          {"on, a tap turns it off", 1, true, 0, 0},
                          {"off, a tap turns it on", 0, false, 1, 14}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what is still pending, so the count at the end of the row comes from this row's
        // tap.
        Zozid::APLNManager::Unregister();
        // Without something scheduled beforehand, finding 0 reminders after switching off would
        // prove nothing.
        if (c.shownOn) Zozid::APLNManager::RegisterInOrder();  // what a switch that is on has scheduled
        if (c.stored < 0)
            prefs->RemoveEntry("LOCAL_NOTIFICATION");
        else
            prefs->StoreInt("LOCAL_NOTIFICATION", c.stored);
        // Read after the registration above, so a change made there is not taken for the effect of
        // the tap.
        const int pushIndex = prefs->IntValue("LAST_PUSH_MESSAGE", 0);
        auto* popup = Show<LevelSettingPopup>("LevelSettingPopup", std::string("LevelPage"));
        EXPECT_EQ(popup->pushToggle->isOn(), c.shownOn);
        EXPECT_EQ(Stored("LOCAL_NOTIFICATION"), c.shownOn ? 1 : 0) << "an absent switch is stored as on";
        popup->OnClickPush();  // the toggle agrees with the switch: nothing happens
        EXPECT_EQ(Stored("LOCAL_NOTIFICATION"), c.shownOn ? 1 : 0);
        popup->pushToggle->SetOn(!c.shownOn);
        Frames(1);
        EXPECT_EQ(Stored("LOCAL_NOTIFICATION"), c.storedAfter);
        EXPECT_EQ(notes.Scheduled().size(), c.scheduledAfter) << "what the phone would show";
        // The index moves on by one and wraps after seven texts: 2 becomes 3, and 6 becomes 0.
        // Turning the switch off leaves it where it was.
        EXPECT_EQ(prefs->IntValue("LAST_PUSH_MESSAGE", 0), c.storedAfter ? (pushIndex + 1) % 7 : pushIndex)
            << "turning on rotates the reminder texts";
        popup->OnClickClose();
        Settle();
        Zozid::APLNManager::Unregister();
    }
}

TEST_F(SettingsTest, RemindersAreCancelledAtStartAndResumeAndScheduledInTheBackground) {
    struct Case {
        const char* zone;
        const char* firstNoon;  // the first reminder, local time: tomorrow 12:30
    };
    // The clock reads 2023-11-14 22:13:20 UTC.
    const Case cases[] = {{"UTC", "2023-11-15 12:30:00"},
                          {"Asia/Shanghai", "2023-11-16 12:30:00"},
                          {"America/New_York", "2023-11-15 12:30:00"}};
    // The same instant falls on different dates. In Shanghai, eight hours ahead, it is 06:13 on
    // the 15th, so tomorrow is the 16th; in New York, five hours behind in November, it is 17:13
    // on the 14th, so tomorrow is the 15th.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        SetZone(c.zone);
        EXPECT_TRUE(notes.Scheduled().empty()) << "nothing pending while the app is in front";
        // Pausing the engine stands for the app going to the background, which is the moment the
        // reminders are scheduled.
        eng->SetPaused(true);
        Frames(1);
        const auto shown = notes.Scheduled();
        ASSERT_EQ(shown.size(), 14u) << "two reminders a day for a week";
        // The expected time may sit in any slot, so the loop looks for it among all 14 and leaves
        // the order open.
        bool noon = false;
        for (const auto& [slot, n] : shown) {
            EXPECT_EQ(n.title, "弹球砖块");
            EXPECT_FALSE(n.message.empty());
            EXPECT_TRUE(n.sound);
            noon = noon || n.date == c.firstNoon;
        }
        EXPECT_TRUE(noon) << "tomorrow's noon reminder at local 12:30";
        eng->SetPaused(false);
        Frames(2);
        EXPECT_TRUE(notes.Scheduled().empty()) << "a return cancels them all";
    }

    // Killed while in the background: the next start cancels what the last run scheduled.
    eng->SetPaused(true);
    Frames(1);
    ASSERT_EQ(notes.Scheduled().size(), 14u);
    Close();
    // Emptied between closing and launching, so the 14 cancellations counted below belong to the
    // new start. The fake itself lives in the fixture and keeps its schedule across the two runs,
    // as a phone would.
    notes.unregistered.clear();
    Launch();
    EXPECT_TRUE(notes.Scheduled().empty());
    EXPECT_EQ(notes.unregistered.size(), 14u);

    // With the switch off the background schedules nothing.
    Zozid::APLNManager::SetIsEnabled(false);
    // The same pause that scheduled 14 reminders above must now add none, which shows that the
    // background path asks the switch as well.
    eng->SetPaused(true);
    Frames(1);
    EXPECT_TRUE(notes.Scheduled().empty());
    eng->SetPaused(false);
    Frames(1);
}

TEST_F(SettingsTest, TheCloudSaveButtonsFollowTheStoredConnection) {
    struct Case {
        int stored;  // -1: absent
        bool connect;
    };
    // An absent key and a stored 0 both mean not connected and offer the connect button; a stored
    // 1 swaps it for the disconnect button.
    for (const Case& c : {Case{-1, true}, Case{0, true}, Case{1, false}}) {
        SCOPED_TRACE(c.stored);
        if (c.stored < 0)
            prefs->RemoveEntry("DATA_SYNC_FIREBASE");
        else
            prefs->StoreInt("DATA_SYNC_FIREBASE", c.stored);
        auto* popup = Show<LevelSettingPopup>("LevelSettingPopup", std::string("MainPage"));
        EXPECT_EQ(popup->connectButton->IsLiveSelf(), c.connect);
        EXPECT_EQ(popup->disconnectButton->IsLiveSelf(), !c.connect);
        // The level-page section is the one shown even though the popup was opened with the main
        // page's name.
        EXPECT_FALSE(popup->mainPageParent->IsLiveSelf());
        EXPECT_TRUE(popup->levelPageParent->IsLiveSelf());
        // Without the cloud-save screens in this build the section is not offered.
        const bool offered = APPopupManager::Find(LevelSettingPopup::kConnectPopup) != nullptr;
        EXPECT_EQ(popup->cloudSection->IsLiveSelf(), offered);
        PressBack();
    }
    // Leaving with the back key closes the popup without a result, once for each of the three
    // rows.
    EXPECT_EQ(answers, (std::vector<std::string>{"null", "null", "null"}));
}

// ---------------------------------------------------------------- pause and quit from play

TEST_F(SettingsTest, PauseFromPlayAndEveryAnswerOfThePausePopup) {
    using Step = std::function<void()>;
    // The popup is fetched when a step runs, not when the table is built, as the steps refer to
    // popups that earlier steps open.
    const auto pause = [this] { return Popup<PlaySettingPopup>(); };
    const auto quit = [this] { return Popup<QuitPopup>(); };
    // Home and level can only lead to pages that are registered. Where one is missing, the row
    // expects to remain on the play page, and then no stage end either.
    const bool hasMain = Zozid::APPageManager::Instance()->FindPage("MainPage") != nullptr;
    const bool hasLevels = Zozid::APPageManager::Instance()->FindPage("LevelPage") != nullptr;
    struct Case {
        const char* what;
        std::vector<Step> steps;
        const char* quitQuestion;  // the quit popup's question on the way, or none
        const char* page;          // the page at the end
        bool restarted;
    };
    // A row's steps run in order with a wait after each. For the rows that go home or to the
    // levels, the first step brings up the question and the second answers it; answering no, or
    // pressing back, returns to the game and not to the pause popup.
    const Case cases[] = {
        {"resume", {[&] { pause()->OnClickPlay(); }}, nullptr, "PlayPage", false},
        {"close", {[&] { pause()->OnClickClose(); }}, nullptr, "PlayPage", false},
        {"back key", {[this] { PressBack(); }}, nullptr, "PlayPage", false},
        {"home, no",
         {[&] { pause()->OnClickHome(); }, [&] { quit()->OnClickNo(); }},
         QuitPopup::kPlayQuestion,
         "PlayPage",
         false},
        {"home, back key",
         {[&] { pause()->OnClickHome(); }, [this] { PressBack(); }},
         QuitPopup::kPlayQuestion,
         "PlayPage",
         false},
        {"home, yes",
         {[&] { pause()->OnClickHome(); }, [&] { quit()->OnClickYes(); }},
         QuitPopup::kPlayQuestion,
         hasMain ? "MainPage" : "PlayPage",
         false},
        {"level, yes",
         {[&] { pause()->OnClickLevel(); }, [&] { quit()->OnClickYes(); }},
         QuitPopup::kPlayQuestion,
         hasLevels ? "LevelPage" : "PlayPage",
         false},
        {"help, close",
         {[&] { pause()->OnClickHelp(); }, [this] { Popup<HowToPlayPopup>()->OnClickClose(); }},
         nullptr,
         "PlayPage",
         false},
        {"help, back key",
         {[&] { pause()->OnClickHelp(); }, [this] { PressBack(); }},
         nullptr,
         "PlayPage",
         false},
        {"restart", {[&] { pause()->OnClickReset(); }}, nullptr, "PlayPage", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous row may have ended on another page, and a pause needs the play page in
        // front.
        if (Zozid::APPageManager::CurrentPage() != Page()) {
            Zozid::APPageManager::Change("PlayPage", Level(6));
            RunUntil([] { return !Zozid::APPageManager::IsPlayingTransition(); });
        }
        PlayLevel(6);
        // Kept from before the steps, so the board can still be asked about its pause after the
        // page has changed.
        GameManager* gm = Board();
        // Taken after the level has started, so that stage ends from earlier rows or from that
        // start do not count.
        const int stageEnds = events.Count("stage.end");
        ASSERT_TRUE(Page()->btnPause->IsLiveSelf());
        Page()->OnClickPuase();
        ASSERT_EQ(Current(), "PlaySettingPopup");
        // With the time scale at 0, a popup animated on game time would never finish, which is why
        // the wait below is asserted.
        EXPECT_EQ(engine::Time::timeScale(), 0) << "the board holds still";
        ASSERT_TRUE(Settle()) << "the popup pops on the real clock";
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            c.steps[i]();
            ASSERT_TRUE(Settle());
            // After the first step the question must be on top while the game is still held; time
            // may run again only once it has been answered.
            if (i == 0 && c.quitQuestion) {
                ASSERT_EQ(Current(), "QuitPopup");
                EXPECT_EQ(Popup<QuitPopup>()->text->text(), c.quitQuestion);
                EXPECT_EQ(engine::Time::timeScale(), 0) << "still paused behind the question";
            }
        }
        RunUntil([] { return !Zozid::APPageManager::IsPlayingTransition(); });
        Frames(2);
        EXPECT_EQ(Current(), "") << "no popup left";
        EXPECT_EQ(APPopupManager::Stack().size(), 0u);
        // The scale is global, so it has to return to 1 even when the board was left behind;
        // otherwise the next page would stand still.
        EXPECT_EQ(engine::Time::timeScale(), 1) << "the board runs again";
        EXPECT_FALSE(gm->IsPaused());
        ASSERT_NE(Zozid::APPageManager::CurrentPage(), nullptr);
        EXPECT_EQ(Zozid::APPageManager::CurrentPage()->GetObject()->Name(), c.page);
        // A restart or leaving the board ends the level's stage; a plain resume does not.
        const bool left = Zozid::APPageManager::CurrentPage()->GetObject()->Name() != "PlayPage";
        // The conditional takes the whole "restarted or left" as its test: one stage end for
        // either, none for a resume.
        EXPECT_EQ(events.Count("stage.end") - stageEnds, c.restarted || left ? 1 : 0);
        if (c.restarted) {
            EXPECT_EQ(gm->turnCount, 0);
        }
    }
    EXPECT_EQ(Problems(), "");
}

TEST_F(SettingsTest, TheQuitPopupsAnswers) {
    struct Case {
        std::any param;
        const char* how;  // yes, no, close, back
        const char* question;
        const char* answer;  // none: the app quits and the popup stays
    };
    // The order of rows matters. The row with no parameter expects the question and answer of the
    // "play" row right before it, and the row that quits the app comes last because the rows
    // before it require that no quit was requested.
    const Case cases[] = {{std::string("main"), "no", QuitPopup::kAppQuestion, "no"},
                          {std::string("main"), "close", QuitPopup::kAppQuestion, "no"},
                          {std::string("main"), "back", QuitPopup::kAppQuestion, "no"},
                          {std::string("play"), "yes", QuitPopup::kPlayQuestion, "main"},
                          {std::any{}, "yes", QuitPopup::kPlayQuestion, "main"},  // as last time
                          {std::string("level"), "yes", QuitPopup::kPlayQuestion, "level"},
                          {std::string("level"), "back", QuitPopup::kPlayQuestion, "no"},
                          {std::string("main"), "yes", QuitPopup::kAppQuestion, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + " " + c.question);
        // The list grows across Show calls, and the check below compares it with this row's single
        // answer.
        answers.clear();
        auto* popup = Show<QuitPopup>("QuitPopup", c.param);
        EXPECT_EQ(popup->text->text(), c.question);
        const std::string how = c.how;
        if (how == "yes")
            popup->OnClickYes();
        else if (how == "no")
            popup->OnClickNo();
        else if (how == "close")
            popup->OnClickClose();
        else
            PressBack();
        Settle();
        if (c.answer) {
            EXPECT_EQ(answers, std::vector<std::string>{c.answer});
            EXPECT_FALSE(eng->QuitRequested());
        } else {
            // Quitting gives no answer to the caller: the request goes to the engine and the
            // popup's callback stays silent.
            EXPECT_TRUE(answers.empty());
            EXPECT_EQ(Current(), "QuitPopup") << "the app ends; the popup does not close";
            EXPECT_TRUE(eng->QuitRequested());
        }
    }
}

// ---------------------------------------------------------------- rating chain

TEST_F(SettingsTest, TheRatingChainRunsOncePerInstallWithTheStackRight) {
    enum Act { OK, Cancel, Close, Back };
    struct Case {
        const char* what;
        std::vector<std::pair<Act, const char*>> steps;  // what is done, and what is on top afterwards
        const char* opened;                              // the address opened, or none
    };
    const std::string store = "market://details?id=" + plugin.packageName;
    // Dismissing the first prompt with the back key or the close button counts as "not really" and
    // leads to the feedback prompt. In the later prompts the same actions, like Cancel, end the
    // chain.
    const Case cases[] = {
        {"enjoys it, rates", {{OK, "RatePopup"}, {OK, "ThankyouPopup"}, {OK, ""}}, "store"},
        {"enjoys it, later", {{OK, "RatePopup"}, {Cancel, ""}}, nullptr},
        {"not really, mails", {{Cancel, "FeedbackPopup"}, {OK, "ThankyouPopup"}, {Back, ""}}, "mail"},
        {"not really, no mail", {{Cancel, "FeedbackPopup"}, {Cancel, ""}}, nullptr},
        {"back key all the way", {{Back, "FeedbackPopup"}, {Back, ""}}, nullptr},
        {"closed", {{Close, "FeedbackPopup"}, {Close, ""}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prefs->RemoveEntry(RatingChain::kShownKey);  // a new install
        // Cleared so that the last address found below was opened in this row.
        plugin.openedUrls.clear();
        ASSERT_TRUE(RatingChain::Start(70, RatingChain::kResultGate));
        EXPECT_EQ(Stored(RatingChain::kShownKey), 1) << "marked before it shows";
        ASSERT_TRUE(Settle());
        ASSERT_EQ(Current(), "HavingFunPopup");
        for (const auto& [act, next] : c.steps) {
            // Held across the press, because by the time of the checks another prompt may be on
            // top and this one must be seen to have closed.
            Zozid::APPopupHandler* top = APPopupManager::CurrentPopup();
            ASSERT_NE(top, nullptr);
            const std::string name = top->GetObject()->Name();
            if (act == Back) {
                PressBack();
            } else {
                // The press goes through the button found in the popup's object tree, so the
                // wiring from button to handler is tested along with the handler.
                const char* button = act == OK ? "Body/OK" : act == Cancel ? "Body/Cancel" : "Body/Close";
                engine::SceneObject* b = top->GetObject()->Find(button);
                ASSERT_NE(b, nullptr) << button;
                b->Attached<engine::ui::Button>()->onClick().Invoke();
                Settle();
            }
            EXPECT_EQ(Current(), next);
            // A prompt closes before its successor opens, so the stack holds one entry during the
            // chain and none after it.
            EXPECT_EQ(APPopupManager::Stack().size(), std::string(next).empty() ? 0u : 1u)
                << "one prompt at a time";
            EXPECT_FALSE(top->GetObject()->IsLiveSelf()) << name << " has closed";
        }
        const std::string opened = plugin.openedUrls.empty() ? "" : plugin.openedUrls.back();
        if (!c.opened) {
            EXPECT_TRUE(plugin.openedUrls.empty());
        } else if (std::string(c.opened) == "store") {
            EXPECT_EQ(opened, store);
            EXPECT_EQ(RecoverPoint(), "penwick");
        } else {
            EXPECT_EQ(opened, SupportMail::Link());
            EXPECT_EQ(RecoverPoint(), "support");
        }
        // Asked once: neither gate asks again, however it was answered.
        EXPECT_FALSE(RatingChain::Start(200, RatingChain::kResultGate));
        EXPECT_FALSE(RatingChain::Start(200, RatingChain::kPackRewardGate));
        // Gives a prompt that was started by mistake the frames it needs to appear.
        Frames(2);
        EXPECT_EQ(Current(), "");
    }
}

TEST_F(SettingsTest, TheRatingGatesShareOneMark) {
    struct Case {
        int levelsDone, gate;
        bool starts;
    };
    // Removed once, before the loop, as the rows share the mark on purpose. 28 of 29 is too few
    // and leaves it unset, 29 of 29 starts the chain and sets it, and 64 of 64 is then refused
    // although the count is enough.
    prefs->RemoveEntry(RatingChain::kShownKey);
    for (const Case& c :
         {Case{28, 29, false}, Case{63, 64, false}, Case{29, 29, true}, Case{64, 64, false}}) {
        SCOPED_TRACE(std::to_string(c.levelsDone) + "/" + std::to_string(c.gate));
        EXPECT_EQ(RatingChain::Start(c.levelsDone, c.gate), c.starts);
        if (c.starts) {
            Settle();
            // The first press answers the opening prompt and brings up the feedback prompt; the
            // second closes that one.
            PressBack();
            PressBack();
        }
    }
    // The result popup's own gate stays closed once the pack reward's chain ran.
    Root()->gameData->record().currentLevelIndex = 80;
    Page()->StartLevel(Level(7));
    Frames(30);
    Board()->OnGameResult.Invoke(true, 3);
    auto* result = Popup<ResultPopup>();
    // Waits until the result has come to rest, followed by a few more frames, so that a prompt due
    // after the animation would have had its chance to cover it.
    ASSERT_TRUE(RunUntil([&] { return !result->isAnimation && !result->IsPlayingAnimation(); }));
    Frames(5);
    EXPECT_EQ(Current(), "ResultPopup");
}

TEST_F(SettingsTest, TheResultPopupStartsTheChainFromLevel64) {
    prefs->RemoveEntry(RatingChain::kShownKey);
    // The count that just reaches the gate, with the mark removed above, so both conditions for
    // the prompt hold.
    Root()->gameData->record().currentLevelIndex = 64;
    Page()->StartLevel(Level(65));
    Frames(30);
    Board()->OnGameResult.Invoke(true, 3);
    auto* result = Popup<ResultPopup>();
    // The prompt follows the result without any press. The result popup stays on the stack beneath
    // the chain, unlike the prompts, which replace each other.
    ASSERT_TRUE(RunUntil([&] { return Current() == "HavingFunPopup"; }, 900));
    EXPECT_EQ(Stored(RatingChain::kShownKey), 1);
    Settle();
    PressBack();  // "no": the feedback prompt, over the result popup
    EXPECT_EQ(Current(), "FeedbackPopup");
    PressBack();
    EXPECT_EQ(Current(), "ResultPopup") << "the back key reaches the result popup only now";
    // The two presses were used up by the prompts, so the result must still be open and not merely
    // on top of the stack while closing.
    EXPECT_TRUE(result->IsShowing());
}

// ---------------------------------------------------------------- mail, pages, update notice

TEST_F(SettingsTest, TheSupportMailCarriesTheDeviceFactsEscaped) {
    struct Case {
        const char* package;
        const char* pubid;
    };
    // The wanted part follows "com" or the pair "kr.co", and another part has to come after it.
    // That is why "org.x" and "kr.co" give an empty text, as does an empty name.
    for (const Case& c : {Case{"com.x.y", "x"}, Case{"kr.co.x.y", "x"}, Case{"org.x", ""}, Case{"com", ""},
                          Case{"kr.co", ""}, Case{"", ""}})
        EXPECT_EQ(SupportMail::GetPubId(c.package), c.pubid) << c.package;

    // A two-part name makes the pubid line of the mail empty, which is checked below; the blanks
    // in the app id are there to be removed.
    plugin.packageName = "org.x";
    Quorvane::Context::QVPlatform->appID = "tarn whistle app";
    const std::string body = SupportMail::Body();
    // Searching backwards from position 0 can match at the very start and nowhere else, so this
    // tests a prefix.
    EXPECT_EQ(body.rfind("How can we help?\n\n\n\n\n\n**************************\nadid : ", 0), 0u);
    EXPECT_NE(body.find("\nappid : tarnwhistleapp\n"), std::string::npos) << "blanks removed";
    EXPECT_NE(body.find("\nos : " + RunningPlatformName() + "\n"), std::string::npos);
    EXPECT_NE(body.find("\npubid : \n**************************"), std::string::npos);
    // Built after the package name and app id were changed. The settings contact row below
    // compares with this text, so those two must stay as they are until then.
    const std::string link = SupportMail::Link();
    EXPECT_EQ(link.rfind("mailto:" + AppLinks::supportMailAddress +
                             "?subject=tarnwhistle&body=How%20can%20we%20help%3f",
                         0),
              0u);
    EXPECT_EQ(link.find('+'), std::string::npos) << "a blank is %20, never +";
    EXPECT_TRUE(platform::DesktopPlugin::IsOpenableUrl(link)) << "one address, nothing a handler could split";
    // Both characters are escaped, with lower-case hex digits: the blank becomes %20 and the plus
    // %2b, which keeps a real plus distinct from a blank.
    EXPECT_EQ(SupportMail::EscapeURL("a b+c"), "a%20b%2bc");

    struct Opener {
        const char* what;
        std::function<void()> press;
        std::string url;
        const char* recover;
    };
    const Opener openers[] = {
        {"settings contact",
         [] {
             APPopupManager::Find("LevelSettingPopup")
                 ->GetObject()
                 ->Find("Body/LevelPageParent/Contact")
                 ->Attached<engine::ui::Button>()
                 ->onClick()
                 .Invoke();
         },
         link, "support"},
        {"settings privacy",
         [] { static_cast<LevelSettingPopup*>(APPopupManager::Find("LevelSettingPopup"))->OnClickGDPR(); },
         AppLinks::privacyPageURL, "privacypolicynotice"},
        {"pause terms",
         [] { static_cast<PlaySettingPopup*>(APPopupManager::Find("PlaySettingPopup"))->OnClickGDPR(); },
         AppLinks::termsPageURL + "/faq/terms_private?os=" + RunningPlatformName(), "privacypolicynotice"},
    };
    // The level settings are on screen for all three rows. The pause popup's handler is fetched by
    // name and called without being shown, and its terms page must still open and leave the stack
    // alone.
    for (const Opener& o : openers) {
        SCOPED_TRACE(o.what);
        Show<LevelSettingPopup>("LevelSettingPopup", std::string("MainPage"));
        // Emptied first, so the value read after the press was set by that press and not by the
        // row before.
        Quorvane::Platform::SetRecoverPoint("");
        plugin.openedUrls.clear();
        o.press();
        // Stops the test unless exactly one address was opened, as the next line reads the first
        // entry.
        ASSERT_EQ(plugin.openedUrls.size(), 1u);
        EXPECT_EQ(plugin.openedUrls[0], o.url);
        EXPECT_EQ(RecoverPoint(), o.recover);
        EXPECT_EQ(Current(), "LevelSettingPopup") << "the popup stays";
        PressBack();
    }
}

TEST_F(SettingsTest, TheUpdateNoticeShowsOncePerNoticeNumber) {
    EXPECT_EQ(Stored(UpdatePopup::kNumberKey), 4) << "a fresh install has seen this version's notice";
    struct Case {
        int stored;  // -1: absent
        bool legacy;
        bool shows;
        int after;
    };
    // An absent number or one below 4 shows the notice and is raised to 4. From 4 on nothing
    // shows, and a higher number such as 9 is not lowered.
    const Case cases[] = {{-1, false, true, 4},
                          {0, true, true, 4},
                          {3, false, true, 4},
                          {4, true, false, 4},
                          {9, false, false, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        if (c.stored < 0)
            prefs->RemoveEntry(UpdatePopup::kNumberKey);
        else
            prefs->StoreInt(UpdatePopup::kNumberKey, c.stored);
        if (c.legacy) prefs->StoreInt(UpdatePopup::kLegacyKey, 2);
        EXPECT_EQ(UpdatePopup::CheckUpdatePopup(), c.shows);
        EXPECT_EQ(Stored(UpdatePopup::kNumberKey), c.after);
        // The old key has to be gone after the check whether or not the notice was due, as the row
        // with 4 stored shows.
        EXPECT_FALSE(prefs->HasEntry(UpdatePopup::kLegacyKey));
        // A second check right after the first finds the number just stored, so it refuses in all
        // five rows.
        EXPECT_FALSE(UpdatePopup::CheckUpdatePopup()) << "never twice";
    }
    auto* popup = Show<UpdatePopup>("UpdatePopup");
    popup->OnClickOK();
    Settle();
    Show<UpdatePopup>("UpdatePopup");
    PressBack();
    // OK and the back key look the same to the caller: both close the notice without a result.
    EXPECT_EQ(answers, (std::vector<std::string>{"null", "null"}));
}

}  // namespace
}  // namespace apptest
