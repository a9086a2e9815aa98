// The once-a-day rewards: the stored day across calendar days, time zones and daylight-saving
// changes; the seven-day reward's steps through the popup; the gift boxes' draw and payout; the
// seasonal event table by date.
#include <cstdlib>
#include <ctime>

#include "AppFixture.h"
#include "Zozid/BackKey.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tarnwhistle/Daily7RewardPopup.h"
#include "tarnwhistle/DailyDay.h"
#include "tarnwhistle/DailyRewardPopup.h"
#include "tarnwhistle/EventManager.h"

namespace apptest {
namespace {

using tarnwhistle::Daily7RewardPopup;
using tarnwhistle::DailyRewardPopup;
using tarnwhistle::EventManager;
namespace DailyDay = tarnwhistle::DailyDay;

// Switches the process to another time zone for the length of a scope and puts the former one back
// at its end. TZ belongs to the whole process, so nested scopes have to end in reverse order, as
// local variables do.
class ScopedTz {
public:
    explicit ScopedTz(const char* tz) {
        // Copied into a string at once, because the pointer from getenv may no longer be valid
        // after setenv.
        if (const char* old = std::getenv("TZ")) old_ = old;
        had_ = std::getenv("TZ") != nullptr;
        setenv("TZ", tz, 1);
        // Makes the C library read TZ again; without it, local time conversions could go on using
        // the former zone.
        tzset();
    }
    ~ScopedTz() {
        // A variable that was absent is removed again instead of being set to an empty text, which
        // the C library treats differently from no TZ at all.
        had_ ? setenv("TZ", old_.c_str(), 1) : unsetenv("TZ");
        tzset();
    }
    // A copy would restore the zone a second time, at the wrong moment.
    ScopedTz(const ScopedTz&) = delete;
    ScopedTz& operator=(const ScopedTz&) = delete;

private:
    std::string old_;
    // Tells an absent TZ from an empty one, since old_ is empty in both cases.
    bool had_ = false;
};

// Seconds since the epoch of a local wall time in the zone now set.
std::int64_t Local(int y, int mo, int d, int h = 12, int mi = 0) {
    // The result depends on the zone in force at the call, so a ScopedTz has to be set up before.
    // Leaving out the hour gives noon, well away from both ends of the day.
    engine::DateTime t;
    t.year = y, t.month = mo, t.day = d, t.hour = h, t.minute = mi;
    return engine::WallClock::FromLocal(t);
}

// ---------------------------------------------------------------- the stored day

class DailyDayTest : public ::testing::Test {
protected:
    // Needs no running app: a store in a temporary file and a clock set by hand are made the
    // current ones, which is where the daily-reward functions look for them.
    void SetUp() override {
        // The process id in the name keeps test processes that run side by side from sharing a
        // store.
        path_ =
            std::filesystem::temp_directory_path() / ("dailyday-" + std::to_string(::getpid()) + ".sqlite");
        // A file left by a broken-off run with the same process id would bring in old entries.
        std::filesystem::remove(path_);
        prefs_ = std::make_unique<engine::Preferences>(path_.string());
        engine::Preferences::SetCurrent(prefs_.get());
        engine::WallClock::SetCurrent(&clock_);
    }
    void TearDown() override {
        // The current pointers are cleared before the objects behind them go away, and the store
        // is closed before its file is removed.
        engine::WallClock::SetCurrent(nullptr);
        engine::Preferences::SetCurrent(nullptr);
        prefs_.reset();
        std::filesystem::remove(path_);
    }
    engine::ManualWallClock clock_;
    std::unique_ptr<engine::Preferences> prefs_;
    std::filesystem::path path_;
};

TEST_F(DailyDayTest, FixedFormReadsBackAndRejectsBrokenTexts) {
    EXPECT_EQ(DailyDay::Format({2024, 3, 9}), "2024/03/09 00:00:00");
    // The year is padded to four digits, and the second argument asks for the last second of the
    // day instead of the first.
    EXPECT_EQ(DailyDay::Format({987, 12, 31}, true), "0987/12/31 23:59:59");
    struct Case {
        const char* text;
        std::optional<DailyDay::Date> date;
    };
    // Slashes with the year last mean month first, dots mean day first, so both short forms give 9
    // March. The rest probe the limits: 29 February exists in 2024 but not in 2023, hour 24 is
    // refused, and text after a valid time spoils the whole value.
    const Case cases[] = {
        {"2024/03/09 00:00:00", DailyDay::Date{2024, 3, 9}},
        {"2024/02/29 23:59:59", DailyDay::Date{2024, 2, 29}},
        {"3/9/2024 12:00:00 AM", DailyDay::Date{2024, 3, 9}},  // an older store's culture form
        {"9.3.2024 0:00:00", DailyDay::Date{2024, 3, 9}},
        {"", std::nullopt},
        {"garbage", std::nullopt},
        {"2023/02/29 00:00:00", std::nullopt},
        {"2024/13/01 00:00:00", std::nullopt},
        {"2024/03/09 24:00:00", std::nullopt},
        {"2024/03/0x 00:00:00", std::nullopt},
        {"2024/03/09 00:00:00 trailing", std::nullopt},
    };
    ScopedTz tz("Europe/Berlin");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DailyDay::Read(c.text), c.date);
    }
}

// The claim day against now, in zones with and without daylight saving (New York and Berlin
// change by an hour, Lord Howe by half an hour, Apia skipped 30 December 2011 entirely).
TEST_F(DailyDayTest, DaysAreCalendarDatesInEveryZone) {
    struct Case {
        const char* what;
        const char* stored;  // nullptr: absent
        int y, mo, d, h, mi;
        bool passed;
    };
    // Two rules cover the table. A text that gives no valid date counts as never claimed, so the
    // reward is due. Otherwise it is due just when today's local date is later than the stored
    // one, whatever the number of hours between: one minute past midnight is enough, and a stored
    // day in the future blocks the claim.
    const Case cases[] = {
        {"never claimed", nullptr, 2024, 3, 10, 12, 0, true},
        {"empty text", "", 2024, 3, 10, 12, 0, true},
        {"unreadable text", "not a day", 2024, 3, 10, 12, 0, true},
        {"impossible date", "2024/02/31 00:00:00", 2024, 3, 10, 12, 0, true},
        {"same day, morning", "2024/03/10 00:00:00", 2024, 3, 10, 0, 5, false},
        {"same day, last minute", "2024/03/10 00:00:00", 2024, 3, 10, 23, 59, false},
        {"next day, first minute", "2024/03/09 00:00:00", 2024, 3, 10, 0, 1, true},
        {"missed days", "2024/03/01 00:00:00", 2024, 3, 10, 12, 0, true},
        {"clock set back", "2024/03/11 00:00:00", 2024, 3, 10, 12, 0, false},
        {"a year back", "2025/03/10 00:00:00", 2024, 3, 10, 12, 0, false},
        // The short day of spring (New York 10 March, Berlin 31 March, Lord Howe 6 October) and the
        // long day of autumn: the next calendar day is a new day, the same one is not.
        {"after the short day", "2024/03/10 00:00:00", 2024, 3, 11, 0, 30, true},
        {"after Berlin's short day", "2024/03/31 00:00:00", 2024, 4, 1, 0, 30, true},
        {"after Lord Howe's short day", "2024/10/06 00:00:00", 2024, 10, 7, 0, 10, true},
        {"into the short day", "2024/03/30 00:00:00", 2024, 3, 31, 3, 30, true},
        {"long day, late", "2024/11/03 00:00:00", 2024, 11, 3, 23, 30, false},
        {"after the long day", "2024/11/03 00:00:00", 2024, 11, 4, 0, 0, true},
        {"over Apia's missing day", "2011/12/29 00:00:00", 2011, 12, 31, 0, 30, true},
        {"over a year end", "2023/12/31 00:00:00", 2024, 1, 1, 0, 0, true},
    };
    // The whole table runs in every zone, not just in the one a case is named after, as the answer
    // must depend on the dates alone.
    for (const char* zone : {"UTC0", "America/New_York", "Europe/Berlin", "Australia/Lord_Howe",
                             "Pacific/Apia", "Asia/Kolkata"}) {
        ScopedTz tz(zone);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(zone) + ": " + c.what);
            // Removed first, so that the case without a stored text does not see the one of the
            // case before.
            prefs_->RemoveEntry(Daily7RewardPopup::GET_DAY);
            if (c.stored) prefs_->StoreText(Daily7RewardPopup::GET_DAY, c.stored);
            // Has to come after the ScopedTz above, since the same wall time is a different moment
            // in each zone.
            clock_.SetSeconds(Local(c.y, c.mo, c.d, c.h, c.mi));
            EXPECT_EQ(Daily7RewardPopup::IsGetDailyReward(), c.passed);
        }
    }
}

// Stored today, a day later is a new day in every zone, whatever hour each one is stored at.
TEST_F(DailyDayTest, StoredDayIsTheLocalDateInTheFixedForm) {
    for (const char* zone : {"UTC0", "America/New_York", "Australia/Lord_Howe", "Asia/Kolkata"}) {
        ScopedTz tz(zone);
        SCOPED_TRACE(zone);
        clock_.SetSeconds(Local(2024, 3, 9, 23, 59));
        DailyDay::StoreToday(DailyRewardPopup::GET_DAY);
        // The hour of the claim is dropped: 23:59 is stored as the start of that day.
        EXPECT_EQ(prefs_->TextValue(DailyRewardPopup::GET_DAY), "2024/03/09 00:00:00");
        EXPECT_FALSE(DailyRewardPopup::IsGetDailyReward());
        // One minute takes 23:59 on 9 March to 00:00 on 10 March, so the reward is due again after
        // 60 seconds, not after 24 hours.
        clock_.AdvanceSeconds(60);
        EXPECT_TRUE(DailyRewardPopup::IsGetDailyReward());
    }
}

// ---------------------------------------------------------------- the popups

class DailyFlowTest : public AppTest {
protected:
    // The random source and the ad fill are static and outlive a test, so they are reset here and
    // again in TearDown; a test that stops at a failed assertion cannot pass its settings on.
    void SetUp() override {
        AppTest::SetUp();
        DailyRewardPopup::randomRange = {};
        tarnwhistle::SimulatedAdManager::fill = true;
    }
    void TearDown() override {
        DailyRewardPopup::randomRange = {};
        tarnwhistle::SimulatedAdManager::fill = true;
        AppTest::TearDown();
    }
    int Coins() const { return Quorvane::Wallet::GetItemCount("coin"); }
    // Shows a popup and returns it once it takes input. The name chooses what is shown and the
    // type what is looked up, so the two have to belong together. A failure is reported, but the
    // caller still gets the pointer.
    template <class P>
    P* Open(const char* name) {
        EXPECT_TRUE(Zozid::APPopupManager::Show(name, Zozid::APPageManager::CurrentPage()));
        P* p = Popup<P>();
        EXPECT_TRUE(RunUntil([&] { return !p->IsPlayingAnimation(); }, 120));
        Frames(70);  // past the video button's one second
        return p;
    }
    // Closed means that the popup's own object is switched off. The result tells whether that
    // happened in time, so callers should assert on it.
    bool WaitClosed(Zozid::APPopupHandler* p) {
        return RunUntil([&] { return !p->GetObject()->IsLiveSelf(); }, 300);
    }
    // Moves by 86400 s a day, not by calendar days, so the local hour shifts when the clocks
    // change: 9:00 before New York's short day becomes 10:00 after it.
    void NextDay(int days = 1) { clock.AdvanceSeconds(86400.0 * days); }
};

enum class Way { Claim, Close, Back, Video, VideoUnwatched };

// The cycle moves with each claim: a missed day changes nothing, the eighth claim starts over,
// every way out pays the normal step and a watched video pays it twice.
TEST_F(DailyFlowTest, SevenDayRewardSteps) {
    ScopedTz tz("America/New_York");
    clock.SetSeconds(Local(2024, 3, 4, 9, 0));
    Launch();
    struct Step {
        int daysLater;
        Way way;
        int paid;
        int ticked;  // claimed marks shown on entry
    };
    // The plain amounts rise by 5 a day, from 5 up to 35 on the seventh. The video on day 4 pays 2
    // x 20 = 40 and the one on day 7 pays 2 x 35 = 70. The eighth claim is back at 5 with no marks
    // ticked. Three days later instead of one still gives the third step, 15.
    const Step steps[] = {
        {0, Way::Claim, 5, 0},  {1, Way::Close, 10, 1}, {3, Way::Back, 15, 2},  // two days missed
        {1, Way::Video, 40, 3}, {1, Way::Claim, 25, 4},                         // 10 March: short day
        {1, Way::Claim, 30, 5}, {1, Way::Video, 70, 6}, {1, Way::Claim, 5, 0},  // the 8th claim
        {1, Way::Close, 10, 1},
    };
    // Claims made so far. Modulo 7 gives the place of today's step: the eighth claim starts with a
    // count of 7, which is place 0 again.
    int count = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("claim " + std::to_string(count + 1));
        NextDay(s.daysLater);
        ASSERT_TRUE(Daily7RewardPopup::IsGetDailyReward());
        const int before = Coins();
        const int cloudBefore = cloud->walletCopies;
        auto* p = Open<Daily7RewardPopup>("Daily7RewardPopup");
        int ticked = 0;
        // A live mark adds 1, so the sum is the number of days shown as claimed.
        for (auto& c : p->checkObj) ticked += c->IsLiveSelf();
        EXPECT_EQ(ticked, s.ticked);
        EXPECT_EQ(p->dayText[static_cast<std::size_t>(count % 7)]->text(), "今日");
        EXPECT_TRUE(p->shineObj[static_cast<std::size_t>(count % 7)]->IsLiveSelf());
        EXPECT_TRUE(p->btnVideo->IsLiveSelf());
        switch (s.way) {
            case Way::Claim: p->OnClickClaim(); break;
            case Way::Close: p->OnClickClose(); break;
            case Way::Back: p->OnBackKey(); break;
            // The remaining way in this table is the video, which plays to its end here because
            // the fill is on.
            default: p->OnClickVideo(); break;
        }
        p->OnClickClaim();  // a second tap while paying does nothing
        ASSERT_TRUE(WaitClosed(p));
        ++count;
        EXPECT_EQ(Coins() - before, s.paid);
        // One cloud copy per claim, also for a doubled payment.
        EXPECT_EQ(cloud->walletCopies - cloudBefore, 1);
        EXPECT_EQ(prefs->IntValue(Daily7RewardPopup::REWARD_GET_COUNT), count);
        EXPECT_EQ(prefs->TextValue(Daily7RewardPopup::GET_DAY), DailyDay::Format(DailyDay::Today()));
        EXPECT_FALSE(Daily7RewardPopup::IsGetDailyReward()) << "one claim a day";
        const std::string reason = s.way == Way::Video ? "daily7giftvideo" : "daily7gift";
        // A doubled reward is reported as one sum with a reason of its own, for example 70 with
        // "daily7giftvideo", not as two times 35.
        EXPECT_TRUE(events.Has("earn coin " + std::to_string(s.paid) + " " + reason));
    }
    // Later the same day (past midnight UTC) it is still the same local day.
    clock.AdvanceSeconds(3600 * 10);
    // The start hour, 9:00 in New York's winter time, is 14:00 UTC, so ten hours more reach
    // midnight UTC while it is about 20:00 on the same local day. Comparing UTC dates would offer
    // the reward again here.
    EXPECT_FALSE(Daily7RewardPopup::IsGetDailyReward());
    EXPECT_EQ(Problems(), "");
}

// An unwatched video pays nothing and leaves every button working; the next claim pays.
TEST_F(DailyFlowTest, UnwatchedVideoKeepsThePopupOpen) {
    Launch();
    auto* p = Open<Daily7RewardPopup>("Daily7RewardPopup");
    // Turned off after the popup has opened, so that its video button came up as usual and just
    // the viewing fails.
    tarnwhistle::SimulatedAdManager::fill = false;
    const int before = Coins();
    p->OnClickVideo();
    Frames(120);
    EXPECT_TRUE(p->GetObject()->IsLiveSelf());
    EXPECT_FALSE(p->isGet);
    EXPECT_TRUE(p->btnVideo->IsLiveSelf());
    EXPECT_EQ(Coins(), before);
    // The count has not even been created, so the failed video does not use up a step.
    EXPECT_FALSE(prefs->HasEntry(Daily7RewardPopup::REWARD_GET_COUNT));
    // Leaving afterwards pays the plain first step, which shows that the popup is not stuck in its
    // waiting state.
    p->OnBackKey();
    ASSERT_TRUE(WaitClosed(p));
    EXPECT_EQ(Coins() - before, 5);
}

// A broken store: an unreadable day offers the reward, a negative count starts the cycle at day 1.
TEST_F(DailyFlowTest, BrokenStoredKeysCountAsAbsent) {
    Launch();
    prefs->StoreText(Daily7RewardPopup::GET_DAY, "14.13.2023 ??");
    // In C++, -4 % 7 is -4, which would point before the first day, so a negative count has to be
    // treated as 0.
    prefs->StoreInt(Daily7RewardPopup::REWARD_GET_COUNT, -4);
    ASSERT_TRUE(Daily7RewardPopup::IsGetDailyReward());
    auto* p = Open<Daily7RewardPopup>("Daily7RewardPopup");
    EXPECT_EQ(p->dayText[0]->text(), "今日");
    EXPECT_EQ(p->dayText[1]->text(), "天2");
    const int before = Coins();
    p->OnClickClaim();
    ASSERT_TRUE(WaitClosed(p));
    EXPECT_EQ(Coins() - before, 5);
    // Counting goes on from 0, not from the stored value, which would have given -3.
    EXPECT_EQ(prefs->IntValue(Daily7RewardPopup::REWARD_GET_COUNT), 1);
}

// The device key: ignored while the popup pops in or another popup is over it; then the seven-day
// reward pays at once and the gift popup first opens a box, then pays.
TEST_F(DailyFlowTest, BackKeyWaitsForTheTopAndStillPopup) {
    Launch();
    const auto pressBack = [&] { PressBack(3); };
    const int before = Coins();
    ASSERT_TRUE(Zozid::APPopupManager::Show("Daily7RewardPopup", Zozid::APPageManager::CurrentPage()));
    auto* week = Popup<Daily7RewardPopup>();
    // Makes sure that the first press really falls into the animation; otherwise it would be a
    // normal claim and the check after it would mean nothing.
    ASSERT_TRUE(week->IsPlayingAnimation());
    pressBack();
    EXPECT_FALSE(week->isGet) << "still popping in";
    ASSERT_TRUE(RunUntil([&] { return !week->IsPlayingAnimation(); }));
    ASSERT_TRUE(Zozid::APPopupManager::Show("StorePopup", Zozid::APPageManager::CurrentPage()));
    ASSERT_TRUE(RunUntil([&] { return !Popup<tarnwhistle::StorePopup>()->IsPlayingAnimation(); }));
    pressBack();  // closes the store only
    EXPECT_FALSE(week->isGet);
    // The next press goes to whichever popup is on top, so the test waits until the store has
    // given way to the seven-day reward.
    ASSERT_TRUE(RunUntil([&] { return Current() == "Daily7RewardPopup"; }));
    pressBack();
    EXPECT_TRUE(week->isGet);
    ASSERT_TRUE(WaitClosed(week));
    EXPECT_EQ(Coins() - before, 5);

    // The draw of the amount asks for a range up to 100 and gets 100, which lies in the 15-coin
    // part at any balance; the pick of the box has another upper limit and gets the lowest value.
    DailyRewardPopup::randomRange = [](int lo, int hi) { return hi == 100 ? 100 : lo; };  // 15 coins
    auto* gift = Open<DailyRewardPopup>("DailyRewardPopup");
    pressBack();
    EXPECT_TRUE(gift->isBoxOpen);
    EXPECT_FALSE(gift->isGet);
    // Gives the opening of the box time to finish, as a press during the animation would be
    // ignored.
    Frames(70);
    pressBack();
    EXPECT_TRUE(gift->isGet);
    ASSERT_TRUE(WaitClosed(gift));
    EXPECT_EQ(Coins() - before, 5 + 15);
    Zozid::BackKey::SetSource({});
    EXPECT_EQ(Problems(), "");
}

// The draw depends on its two arguments alone, so it is tested without an app or a store.
TEST(DailyGiftDraw, WeightsFollowTheCoinCount) {
    struct Case {
        int coins, r, amount;
    };
    // Up to 50 coins, r from 1 to 35 gives 45, 36 to 70 gives 30 and 71 to 100 gives 15. From 51
    // coins on, the first part ends at 30, so 31 to 35 now give 30. The cases sit on both sides of
    // each limit.
    const Case cases[] = {
        {0, 1, 45},   {50, 35, 45}, {50, 36, 30}, {50, 70, 30}, {50, 71, 15}, {50, 100, 15},
        {51, 30, 45}, {51, 31, 30}, {51, 35, 30}, {51, 70, 30}, {51, 71, 15}, {9999, 100, 15},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DailyRewardPopup::DrawReward(c.coins, c.r), c.amount) << c.coins << " coins, r " << c.r;
}

// Closing before a pick opens a random box; closing again pays. A watched video pays twice in two
// flies with one "Economy" event of the doubled amount.
TEST_F(DailyFlowTest, GiftBoxPayout) {
    struct Case {
        const char* what;
        bool video;
        bool unwatchedFirst;
        int paid;
        const char* economy;
    };
    const Case cases[] = {
        {"close twice", false, false, 30, "Economy DAILY_REWARD Coin 0 30"},
        {"video", true, false, 60, "Economy DAILY_REWARD_VIDEO Coin 0 60"},
        {"unwatched, then claim", true, true, 30, "Economy DAILY_REWARD Coin 0 30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Launch();
        DailyRewardPopup::randomRange = [](int lo, int hi) {
            // A draw of 50 gives 30 coins on either side of the 50-coin limit, so the balance at
            // launch does not matter. The other range answers one above its lowest value, the
            // second box, which is boxRects[1] below.
            return hi == 100 ? 50 : lo + 1;
        };  // 30 coins, box 2
        ASSERT_TRUE(DailyRewardPopup::IsGetDailyReward());
        auto* p = Open<DailyRewardPopup>("DailyRewardPopup");
        EXPECT_EQ(p->rewardCoin, 30);
        EXPECT_EQ(p->textCoinReward->text(), "30 coins");
        const int before = Coins();
        // With no box picked yet, closing opens one instead of leaving, so the popup must still be
        // there afterwards.
        p->OnClickClose();
        ASSERT_TRUE(p->isBoxOpen);
        EXPECT_TRUE(p->GetObject()->IsLiveSelf());
        EXPECT_TRUE(events.Has("DailyRewardVideoLoaded 1"));
        Frames(90);
        EXPECT_FALSE(p->goBox->IsLiveSelf());
        EXPECT_TRUE(p->goReward->IsLiveSelf());
        EXPECT_FLOAT_EQ(p->boxRects[1]->anchorOffset().x, 0);
        if (c.unwatchedFirst) {
            tarnwhistle::SimulatedAdManager::fill = false;
            p->OnClickVideo();
            Frames(30);
            EXPECT_FALSE(p->isGet);
            EXPECT_EQ(Coins(), before);
            // Set back at once, because the setting is static and the video case needs it on.
            tarnwhistle::SimulatedAdManager::fill = true;
            p->OnClickClaim();
        } else if (c.video) {
            p->OnClickVideo();
        } else {
            p->OnClickClose();
        }
        ASSERT_TRUE(WaitClosed(p));
        EXPECT_EQ(Coins() - before, c.paid);
        // The coin text in the popup must end on the true balance, also after the two flies of a
        // doubled reward.
        EXPECT_EQ(p->coinText->text(), std::to_string(Coins()));
        // A video pays in two parts but is reported once, with the sum of 60.
        EXPECT_EQ(events.Count("Economy DAILY"), 1);
        EXPECT_TRUE(events.Has(c.economy));
        // The completion event belongs to a video watched to its end; the unwatched one must not
        // leave it behind.
        EXPECT_EQ(events.Has("DailyRewardVideoComplete 1"), c.video && !c.unwatchedFirst);
        EXPECT_FALSE(DailyRewardPopup::IsGetDailyReward());
        EXPECT_TRUE(Daily7RewardPopup::IsGetDailyReward()) << "each reward keeps its own day";
        EXPECT_EQ(Problems(), "");
        // The clock stays on the same day, so without removing the stored day the next case would
        // not be offered the reward. The events are cleared because the next case counts them from
        // zero.
        prefs->RemoveEntry(DailyRewardPopup::GET_DAY);
        events.lines.clear();
    }
}

// ---------------------------------------------------------------- seasonal events

TEST_F(DailyDayTest, HalloweenRunsFromItsFirstDayToItsEnd) {
    struct Case {
        int y, mo, d, h, mi, s;
        int id;
        const char* remain;
    };
    // The event lasts from 17 October 0:00 up to 1 November 0:00, which is 15 days at its first
    // second. At noon on the 30th, a day and a half is left and shows as 1 day; at 0:00 on the
    // 31st, exactly 24 hours are left and the clock form takes over. The same season in 2020 is
    // not in the table.
    const Case cases[] = {
        {2019, 10, 16, 23, 59, 59, -1, "00:00:00"}, {2019, 10, 17, 0, 0, 0, 2, "15 days"},
        {2019, 10, 30, 12, 0, 0, 2, "1 days"},      {2019, 10, 31, 0, 0, 0, 2, "24:00:00"},
        {2019, 10, 31, 0, 54, 51, 2, "23:05:09"},   {2019, 10, 31, 23, 59, 59, 2, "00:00:01"},
        {2019, 11, 1, 0, 0, 0, -1, "00:00:00"},     {2020, 10, 20, 0, 0, 0, -1, "00:00:00"},
    };
    // Berlin sets its clocks back within these dates, so an hour more is left at the start there;
    // it must still read 15 days.
    for (const char* zone : {"UTC0", "America/New_York", "Europe/Berlin"}) {
        ScopedTz tz(zone);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(zone) + " " + std::to_string(c.mo) + "/" + std::to_string(c.d) + " " +
                         std::to_string(c.h) + ":" + std::to_string(c.mi));
            engine::DateTime t;
            t.year = c.y, t.month = c.mo, t.day = c.d, t.hour = c.h, t.minute = c.mi, t.second = c.s;
            clock_.SetSeconds(engine::WallClock::FromLocal(t));
            EXPECT_EQ(EventManager::GetEventId(), c.id);
            EXPECT_EQ(EventManager::GetRemainDate(), c.remain);
            const bool on = c.id == 2;
            EXPECT_EQ(EventManager::GetEventType(),
                      on ? tarnwhistle::EVENT_TYPE::HALLOWEEN : tarnwhistle::EVENT_TYPE::NONE);
            EXPECT_EQ(EventManager::GetPlayType(),
                      on ? tarnwhistle::EVENT_PLAY_TYPE::SEQUENCE : tarnwhistle::EVENT_PLAY_TYPE::NONE);
            EXPECT_EQ(EventManager::GetEventName(), on ? "Spooky Pop" : "");
            EXPECT_EQ(EventManager::GetEventLastDay(), on ? "31st October" : "");
            // The alarm uses the same text as the description, both during the event and outside
            // it, where both are empty.
            EXPECT_EQ(EventManager::GetEventAlarmDescription(), EventManager::GetEventDescription());
            EXPECT_EQ(EventManager::GetEventDescription(),
                      on ? "Collect Candies for Halloween\nparty until October 31st" : "");
            EXPECT_EQ(EventManager::GetEventCompleteDescription(),
                      on ? "You've collected all candies. Thank you for playing!" : "");
            // Asked by id, the name does not depend on the date, so it is there outside the event
            // too; an unknown id gives an empty text.
            EXPECT_EQ(EventManager::GetEventName(2), "Spooky Pop");
            EXPECT_EQ(EventManager::GetEventName(7), "");
        }
    }
}

TEST(EventRemainText, DaysAboveOneDayElseTheClock) {
    struct Case {
        long long seconds;
        const char* text;
    };
    // Above 86400 seconds, the whole days are shown and the rest is dropped: 86401 is 1 day, and
    // one second less than three days is 2. From 86400 down, the clock form is used, so a full day
    // reads 24:00:00. A time already past is shown as zero, not as a negative value.
    const Case cases[] = {{36 * 3600, "1 days"},     {23 * 3600 + 5 * 60 + 9, "23:05:09"},
                          {86401, "1 days"},         {86400, "24:00:00"},
                          {3 * 86400 - 1, "2 days"}, {0, "00:00:00"},
                          {-5, "00:00:00"}};
    for (const Case& c : cases) EXPECT_EQ(EventManager::RemainText(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace apptest
