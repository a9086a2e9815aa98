// The daily mission on the manual clock: the unlock, which removed blocks count, the day's draw,
// progress, claim and expiry across days in several time zones (daylight-saving changes included),
// stored missions that cannot be read, the one-time reset and the banner over the result popup.
#include <cstdlib>
#include <ctime>

#include "AppFixture.h"
#include "Zozid/APOverlayManager.h"
#include "Zozid/BackKey.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "gameplay/CBlock.h"
#include "tarnwhistle/MissionPopup.h"

namespace apptest {
namespace {

using tarnwhistle::LocalDate;
using tarnwhistle::MissionPopup;
namespace MissionDays = tarnwhistle::MissionDays;

// Sets TZ for one test and puts the old value back.
class ZoneScope {
public:
    explicit ZoneScope(const char* tz) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~ZoneScope() {
        if (old_)
            ::setenv("TZ", old_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> old_;
};

std::int64_t LocalSeconds(int y, int m, int d, int h, int mi) {
    engine::DateTime t{};
    t.year = y;
    t.month = m;
    t.day = d;
    t.hour = h;
    t.minute = mi;
    return engine::WallClock::FromLocal(t);
}

class MissionTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        MissionPopup::drawIndex = [](int) { return 0; };
    }
    void TearDown() override {
        MissionPopup::drawIndex = nullptr;
        Zozid::BackKey::SetSource(nullptr);
        AppTest::TearDown();
    }

    // The game at level `levelIndex` + 1 with the feature unlocked.
    void LaunchAt(int levelIndex = 44) {
        Launch();
        Root()->gameData->record().currentLevelIndex = levelIndex;
        prefs->StoreInt(MissionPopup::SHOW_DAILY_MISSION_KEY, 1);
    }
    MissionPopup* Mission() const { return Popup<MissionPopup>(); }
    MissionPopup* OpenMission() {
        EXPECT_TRUE(Zozid::APPopupManager::Show(MissionPopup::kName, Zozid::APPageManager::CurrentPage()));
        MissionPopup* p = Mission();
        EXPECT_TRUE(RunUntil([&] { return !p->IsPlayingAnimation(); }, 120));
        return p;
    }
    void CloseMission() {
        MissionPopup* p = Mission();
        p->OnClickClose();
        EXPECT_TRUE(RunUntil([&] { return Zozid::APPopupManager::Stack().empty(); }, 120));
    }
    std::string Text(const char* key) const { return prefs->TextValue(key, ""); }
    int Int(const char* key) const { return prefs->IntValue(key, -99); }
    static bool Live(const engine::Handle<engine::SceneObject>& h) { return h && h->IsLiveSelf(); }
    // A removed block of that look, counted as the board counts it.
    void Remove(Data::TileType type, int rotDir = 0, int moveRange = 0) {
        engine::SceneObject* o = engine::SceneObject::Create("TestBlock");
        auto* b = o->Attach<CBlock>();
        b->SetInfo(Data::TileData(static_cast<int>(type), 1, moveRange, rotDir));
        Board()->OnBlockRemoved.Invoke(*b);
        engine::SceneObject::Destroy(o);
    }
};

TEST_F(MissionTest, UnlocksAtLevel45OnceTheIntroductionHasShown) {
    Launch();
    struct Case {
        int levelIndex;
        bool introShown;
        bool open;
    };
    for (const Case c :
         {Case{43, true, false}, Case{44, false, false}, Case{44, true, true}, Case{90, true, true}}) {
        SCOPED_TRACE(std::to_string(c.levelIndex) + (c.introShown ? " shown" : " not shown"));
        Root()->gameData->record().currentLevelIndex = c.levelIndex;
        if (c.introShown)
            prefs->StoreInt(MissionPopup::SHOW_DAILY_MISSION_KEY, 1);
        else
            prefs->RemoveEntry(MissionPopup::SHOW_DAILY_MISSION_KEY);
        EXPECT_EQ(MissionPopup::IsOpen(), c.open);
    }
    // The introduction unlocks the feature the moment it enters, even when closed at once.
    prefs->RemoveEntry(MissionPopup::SHOW_DAILY_MISSION_KEY);
    Root()->gameData->record().currentLevelIndex = 44;
    ASSERT_TRUE(Zozid::APPopupManager::Show(tarnwhistle::MissionTutorialPopup::kName, Page()));
    EXPECT_TRUE(MissionPopup::IsOpen());
    Popup<tarnwhistle::MissionTutorialPopup>()->OnClickMission();
    EXPECT_TRUE(RunUntil([&] { return Zozid::APPopupManager::Stack().empty(); }, 120));
    EXPECT_TRUE(MissionPopup::IsOpen());
}

TEST_F(MissionTest, WhichRemovedBlocksCount) {
    using T = Data::TileType;
    struct Case {
        int kind;
        T type;
        int rot, move;
        bool counts;
    };
    const Case cases[] = {
        {0, T::NORMAL, 0, 0, true},    {0, T::BOMB, 0, 0, false},      {1, T::BOOSTER, 0, 0, true},
        {2, T::ROWHIT, 0, 0, true},    {2, T::COLUMNHIT, 0, 0, true},  {2, T::CROSSBOMB, 0, 0, false},
        {3, T::NORMAL, 1, 0, true},    {3, T::NORMAL, -1, 0, true},    {3, T::NORMAL, 0, 0, false},
        {4, T::GO, 0, 0, true},        {4, T::GC, 0, 0, true},         {5, T::CHAIN, 0, 0, true},
        {6, T::TXT, 0, 0, true},       {7, T::NORMAL, 0, 2, true},     {7, T::NORMAL, 0, -1, true},
        {7, T::NORMAL, 0, 0, false},   {8, T::BOMB, 0, 0, true},       {8, T::COLUMNBOMB, 0, 0, true},
        {8, T::CROSSBOMB, 0, 0, true}, {8, T::AROUNDBOMB, 0, 0, true}, {8, T::ALLBOMB, 0, 0, false},
        {9, T::KEY, 0, 0, true},       {10, T::NORMAL, 0, 0, false},   {-1, T::NORMAL, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " tile " + std::to_string(static_cast<int>(c.type)));
        EXPECT_EQ(MissionPopup::Counts(c.kind, c.type, c.rot != 0, c.move != 0), c.counts);
    }
}

TEST_F(MissionTest, TheBoardCountsRemovedBlocksForTheStoredKind) {
    ZoneScope zone("UTC0");
    LaunchAt(60);  // level 61: the bomb kind (from level 33) can be drawn
    clock.SetSeconds(LocalSeconds(2024, 5, 10, 9, 0));
    // Kind 8 (bombs), target 3: the candidates at level 61 are the kinds 0, 1, 2, 5 and 8.
    MissionPopup::drawIndex = [](int n) { return n == 5 ? 4 : 0; };
    OpenMission();
    ASSERT_EQ(Text("LAST_MISSION_INDEX_KEY"), "8/0");
    Remove(Data::TileType::CROSSBOMB);
    Remove(Data::TileType::NORMAL);
    EXPECT_EQ(Int("MISSION_COLLECT_COUNT_KEY"), 1);
    // A laser mission does not count a cross bomb.
    prefs->StoreText("LAST_MISSION_INDEX_KEY", "2/0");
    Remove(Data::TileType::CROSSBOMB);
    EXPECT_EQ(Int("MISSION_COLLECT_COUNT_KEY"), 1);
    Remove(Data::TileType::ROWHIT);
    EXPECT_EQ(Int("MISSION_COLLECT_COUNT_KEY"), 2);
    // Target 3 reached: ready to claim, and nothing more counts that day.
    Remove(Data::TileType::COLUMNHIT);
    EXPECT_EQ(MissionPopup::IsComplete(), 1);
    EXPECT_FALSE(MissionPopup::HasMission());
    Remove(Data::TileType::COLUMNHIT);
    EXPECT_EQ(Int("MISSION_COLLECT_COUNT_KEY"), 3);
}

// One mission's life in a zone: drawn, progress, claim, the next day, and the clock set back.
struct DayCase {
    const char* name;
    const char* tz;
    LocalDate day;      // the mission's day, drawn at 23:30 local time
    LocalDate nextDay;  // the calendar day after, 23 hours or less later when the clocks go forward
};

class MissionDayTest : public MissionTest, public ::testing::WithParamInterface<DayCase> {};

TEST_P(MissionDayTest, DrawProgressClaimAndExpiry) {
    const DayCase& c = GetParam();
    ZoneScope zone(c.tz);
    LaunchAt(44);
    const int coins = Quorvane::Wallet::GetItemCount("coin");
    clock.SetSeconds(LocalSeconds(c.day.year, c.day.month, c.day.day, 0, 40));

    // First opening of the day: a new mission, stored in the fixed forms.
    MissionPopup* p = OpenMission();
    EXPECT_EQ(p->state, MissionPopup::STATE::NEWMISSION);
    EXPECT_EQ(Text("MISSION_START_DAY_KEY"), MissionDays::Format(c.day, 0, 0, 0));
    EXPECT_EQ(Text("MISSION_END_DAY_KEY"), MissionDays::Format(c.day, 23, 59, 59));
    EXPECT_EQ(Text("LAST_MISSION_INDEX_KEY"), "0/0");
    EXPECT_TRUE(events.Has("dailymission normal 30 0"));
    EXPECT_EQ(p->textMissionTitle->text(), "打破30块普通砖块");
    EXPECT_EQ(p->textMissionCount->text(), "0/30");
    EXPECT_TRUE(Live(p->goBtnOK));
    EXPECT_FALSE(Live(p->goBtnClaim));
    Frames(2);
    EXPECT_EQ(p->textTime->text(), "Time left: 23:19:59");
    CloseMission();
    EXPECT_EQ(MissionPopup::IsComplete(), 0);
    EXPECT_TRUE(MissionPopup::HasMission());

    // Late the same day: the same mission, now complete.
    clock.SetSeconds(LocalSeconds(c.day.year, c.day.month, c.day.day, 23, 30));
    prefs->StoreInt("MISSION_COLLECT_COUNT_KEY", 30);
    EXPECT_EQ(MissionPopup::IsComplete(), 1);
    p = OpenMission();
    EXPECT_EQ(p->state, MissionPopup::STATE::CANREWARD);
    EXPECT_EQ(events.Count("dailymission"), 1);
    EXPECT_TRUE(Live(p->goBtnClaim));
    EXPECT_FLOAT_EQ(p->imgProgress->fillAmount(), 1.0f);

    // The claim pays once, however often it is tapped during the coin's flight.
    p->OnClickClaim();
    p->OnClickClaim();
    EXPECT_TRUE(RunUntil([&] { return Zozid::APPopupManager::Stack().empty(); }, 300));
    EXPECT_EQ(Quorvane::Wallet::GetItemCount("coin"), coins + 10);
    EXPECT_EQ(events.Count("Economy MISSION_CLEAR Coin 0 10"), 1);
    EXPECT_TRUE(events.Has("dailymission normal 30 1"));
    EXPECT_EQ(MissionPopup::IsComplete(), 2);
    EXPECT_FALSE(MissionPopup::HasMission());
    p = OpenMission();
    EXPECT_EQ(p->state, MissionPopup::STATE::COMPLETEMISSION);
    EXPECT_TRUE(Live(p->goMissionComplete));
    EXPECT_FALSE(Live(p->goMission));
    CloseMission();

    // The next calendar day, however few hours later: expired, and blocks count for the old one
    // until the popup draws the new mission.
    clock.SetSeconds(LocalSeconds(c.nextDay.year, c.nextDay.month, c.nextDay.day, 0, 20));
    EXPECT_EQ(MissionPopup::IsComplete(), 0);
    EXPECT_TRUE(MissionPopup::HasMission());
    int draws = 0;
    MissionPopup::drawIndex = [&draws](int n) { return draws++ == 0 ? 0 : n - 1; };
    p = OpenMission();
    EXPECT_EQ(p->state, MissionPopup::STATE::NEWMISSION);
    EXPECT_EQ(Text("LAST_MISSION_INDEX_KEY"), "1/2");  // booster (never kind 0 twice), target 8
    EXPECT_EQ(Int("MISSION_COLLECT_COUNT_KEY"), 0);
    EXPECT_EQ(Int("MISSION_COMPLETE_KEY"), 0);
    EXPECT_TRUE(events.Has("dailymission booster 8 0"));
    CloseMission();

    // The clock set back before the mission's day: no mission, neither panel, only the OK button.
    clock.SetSeconds(LocalSeconds(c.day.year, c.day.month, c.day.day, 12, 0));
    EXPECT_EQ(MissionPopup::IsComplete(), 0);
    EXPECT_FALSE(MissionPopup::HasMission());
    p = OpenMission();
    EXPECT_EQ(p->state, MissionPopup::STATE::NONE);
    EXPECT_FALSE(Live(p->goMission));
    EXPECT_FALSE(Live(p->goMissionComplete));
    EXPECT_TRUE(Live(p->goBtnOK));
    CloseMission();
    EXPECT_EQ(Problems(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Zones, MissionDayTest,
    ::testing::Values(
        DayCase{"Utc", "UTC0", {2024, 5, 10}, {2024, 5, 11}},
        DayCase{"NewYorkSpringForward", "EST5EDT,M3.2.0,M11.1.0", {2024, 3, 9}, {2024, 3, 10}},
        DayCase{"NewYorkFallBack", "EST5EDT,M3.2.0,M11.1.0", {2024, 11, 2}, {2024, 11, 3}},
        DayCase{"BerlinSpringForward", "CET-1CEST,M3.5.0,M10.5.0/3", {2024, 3, 30}, {2024, 3, 31}},
        DayCase{"TokyoYearEnd", "JST-9", {2024, 12, 31}, {2025, 1, 1}},
        DayCase{"AucklandLeapDay", "NZST-12NZDT,M9.5.0,M4.1.0/3", {2024, 2, 28}, {2024, 2, 29}}),
    [](const ::testing::TestParamInfo<DayCase>& i) { return std::string(i.param.name); });

TEST_F(MissionTest, ADaylightSavingChangeNeverMakesTheNextDayTheSameOne) {
    // 23:59:59 on the mission's day to 23:59:59 on the next is only 23 hours when the clocks go
    // forward; the day count still says one day.
    ZoneScope zone("EST5EDT,M3.2.0,M11.1.0");
    EXPECT_EQ(MissionDays::DaysBetween({2024, 3, 9}, {2024, 3, 10}), 1);
    EXPECT_EQ(MissionDays::DaysBetween({2024, 11, 3}, {2024, 11, 2}), -1);
    EXPECT_EQ(MissionDays::DaysBetween({2023, 12, 31}, {2024, 3, 1}), 61);
    clock.SetSeconds(LocalSeconds(2024, 3, 10, 23, 59));
    EXPECT_EQ(MissionDays::Today(), (LocalDate{2024, 3, 10}));
    clock.SetSeconds(LocalSeconds(2024, 11, 3, 23, 59));  // a 25-hour day
    EXPECT_EQ(MissionDays::Today(), (LocalDate{2024, 11, 3}));
}

TEST_F(MissionTest, StoredDayTexts) {
    ZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
    struct Case {
        const char* text;
        std::optional<LocalDate> day;
    };
    const Case cases[] = {
        {"2024/03/31 23:59:59", LocalDate{2024, 3, 31}},
        {"2024/02/29 00:00:00", LocalDate{2024, 2, 29}},
        {"2023/02/29 23:59:59", std::nullopt},  // no such day
        {"2024/13/01 23:59:59", std::nullopt},
        {"2024/03/31 24:00:00", std::nullopt},
        {"3/31/2024 11:59:59 PM", LocalDate{2024, 3, 31}},  // an earlier version's culture form
        {"2024-03-31T21:59:59Z", LocalDate{2024, 3, 31}},
        {"", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<LocalDate> got = MissionDays::Parse(c.text);
        EXPECT_EQ(got.has_value(), c.day.has_value());
        if (got && c.day) {
            EXPECT_EQ(*got, *c.day);
        }
    }
}

TEST_F(MissionTest, AStoredMissionThatCannotBeReadIsNoMission) {
    ZoneScope zone("UTC0");
    LaunchAt(44);
    clock.SetSeconds(LocalSeconds(2024, 5, 10, 9, 0));
    // A readable kind stays the last one drawn, so the new draw skips it.
    struct Case {
        const char* index;
        const char* end;
        const char* drawn;
    };
    const char* today = "2024/05/10 23:59:59";
    for (const Case c : {Case{"12/0", today, "0/0"}, Case{"0/7", today, "0/0"}, Case{"-1/0", today, "0/0"},
                         Case{"x/1", today, "0/0"}, Case{"3", today, "0/0"}, Case{"0/0", "not a day", "1/0"},
                         Case{"0/0", "", "1/0"}}) {
        SCOPED_TRACE(std::string(c.index) + " | " + c.end);
        prefs->StoreText("MISSION_START_DAY_KEY", "2024/05/10 00:00:00");
        prefs->StoreText("MISSION_END_DAY_KEY", c.end);
        prefs->StoreText("LAST_MISSION_INDEX_KEY", c.index);
        prefs->StoreInt("MISSION_COMPLETE_KEY", 0);
        prefs->StoreInt("MISSION_COLLECT_COUNT_KEY", 999);
        EXPECT_EQ(MissionPopup::IsComplete(), 0);
        EXPECT_FALSE(MissionPopup::HasMission());
        Remove(Data::TileType::NORMAL);
        EXPECT_EQ(Int("MISSION_COLLECT_COUNT_KEY"), 999);
        // The popup draws a sound mission in its place.
        MissionPopup* p = OpenMission();
        EXPECT_EQ(p->state, MissionPopup::STATE::NEWMISSION);
        EXPECT_EQ(Text("LAST_MISSION_INDEX_KEY"), c.drawn);
        EXPECT_EQ(Int("MISSION_COLLECT_COUNT_KEY"), 0);
        EXPECT_TRUE(MissionPopup::HasMission());
        CloseMission();
    }
}

TEST_F(MissionTest, NoCandidateOnTheNextDayShowsNoMission) {
    ZoneScope zone("JST-9");
    LaunchAt(44);
    Root()->mission->missions.resize(1);
    clock.SetSeconds(LocalSeconds(2024, 5, 10, 9, 0));
    EXPECT_EQ(OpenMission()->state, MissionPopup::STATE::NEWMISSION);
    CloseMission();
    clock.SetSeconds(LocalSeconds(2024, 5, 11, 9, 0));
    MissionPopup* p = OpenMission();
    EXPECT_EQ(Text("MISSION_START_DAY_KEY"), "2024/05/11 00:00:00");
    EXPECT_EQ(p->state, MissionPopup::STATE::NONE);
    EXPECT_FALSE(Live(p->goMission));
    EXPECT_TRUE(Live(p->goNoMission));
    EXPECT_TRUE(Live(p->goBtnOK));
    EXPECT_EQ(MissionPopup::IsComplete(), 0);
    EXPECT_FALSE(MissionPopup::HasMission());
    EXPECT_EQ(events.Count("dailymission"), 1);
    CloseMission();
}

TEST_F(MissionTest, TheBackKeyClosesTheMissionPopupAndStopsNoReward) {
    ZoneScope zone("UTC0");
    LaunchAt(44);
    const auto pressBack = [&] { PressBack(0); };
    clock.SetSeconds(LocalSeconds(2024, 5, 10, 9, 0));
    OpenMission();
    CloseMission();
    prefs->StoreInt("MISSION_COLLECT_COUNT_KEY", 30);
    const int coins = Quorvane::Wallet::GetItemCount("coin");
    MissionPopup* p = OpenMission();
    p->OnClickClaim();
    // During the coin's flight the back key closes the popup, as the close button may; the reward
    // was paid with the claim.
    pressBack();
    EXPECT_TRUE(RunUntil([&] { return Zozid::APPopupManager::Stack().empty(); }, 30));
    EXPECT_EQ(Quorvane::Wallet::GetItemCount("coin"), coins + 10);
    // Shown again before that coin lands: the landing closes nothing, the back key does.
    OpenMission();
    Frames(90);
    EXPECT_EQ(Current(), MissionPopup::kName);
    pressBack();
    EXPECT_TRUE(RunUntil([&] { return Zozid::APPopupManager::Stack().empty(); }, 120));
}

TEST_F(MissionTest, TheResetRunsOncePerInstallation) {
    Launch();
    EXPECT_TRUE(prefs->HasEntry(MissionPopup::DAILY_MISSION_RESET));
    EXPECT_EQ(Text("MISSION_START_DAY_KEY"), "");
    prefs->StoreText("MISSION_START_DAY_KEY", "2024/05/10 00:00:00");
    prefs->StoreText("LAST_MISSION_INDEX_KEY", "1/1");
    prefs->StoreInt("MISSION_COLLECT_COUNT_KEY", 4);
    prefs->Save();
    Launch();  // the marker stands: nothing is reset
    EXPECT_EQ(Text("LAST_MISSION_INDEX_KEY"), "1/1");
    EXPECT_EQ(Int("MISSION_COLLECT_COUNT_KEY"), 4);
    prefs->RemoveEntry(MissionPopup::DAILY_MISSION_RESET);
    prefs->Save();
    Launch();
    EXPECT_EQ(Text("MISSION_START_DAY_KEY"), "");
    EXPECT_EQ(Text("MISSION_END_DAY_KEY"), "");
    EXPECT_EQ(Text("LAST_MISSION_INDEX_KEY"), "");
    EXPECT_EQ(Int("MISSION_COLLECT_COUNT_KEY"), 0);
    EXPECT_EQ(Int("MISSION_COMPLETE_KEY"), 0);
}

TEST_F(MissionTest, TheBannerOverTheResultOpensTheMissionAndLeavesAfterTheClaim) {
    ZoneScope zone("UTC0");
    LaunchAt(44);
    clock.SetSeconds(LocalSeconds(2024, 5, 10, 9, 0));
    OpenMission();
    CloseMission();
    prefs->StoreInt("MISSION_COLLECT_COUNT_KEY", 30);
    Page()->StartLevel(Level(45));
    Frames(30);
    Board()->OnGameResult.Invoke(true, 3);
    auto* banner = Zozid::APOverlayManager::Find(tarnwhistle::MissionOverlay::kName);
    ASSERT_NE(banner, nullptr);
    ASSERT_TRUE(RunUntil([&] { return banner->IsActive(); }, 300));
    Frames(40);
    EXPECT_NEAR(static_cast<tarnwhistle::MissionOverlay*>(banner)->rtransPivot->anchorOffset().y, 0, 0.5f);
    static_cast<tarnwhistle::MissionOverlay*>(banner)->OnClickMission();
    MissionPopup* p = Mission();
    ASSERT_TRUE(RunUntil([&] { return !p->IsPlayingAnimation(); }, 120));
    EXPECT_EQ(Current(), MissionPopup::kName);
    p->OnClickClaim();
    EXPECT_TRUE(RunUntil([&] { return Current() != MissionPopup::kName; }, 300));
    EXPECT_FALSE(banner->IsActive());
    EXPECT_EQ(MissionPopup::IsComplete(), 2);
}

}  // namespace
}  // namespace apptest
