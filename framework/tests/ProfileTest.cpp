/*
 * Exercises the static Profile interface against fake preferences, a settable clock and a fake
 * native bridge. Values travel from a setter, the clock or the bridge through Profile into the
 * preferences, and the tests check both ends: what the getters return and what was stored. Profile
 * remembers values between calls, so a test that needs a fresh start calls ResetForTests, which
 * forgets them but leaves the preferences in place, much like a restart of the application.
 * Changes to stored text or to the bridge therefore have to come before the reset or Init whose
 * effect is being checked.
 */
#include <cstdlib>

#include "FakeServices.h"
#include "FrameworkFixture.h"
#include "Quorvane/Debugger.h"
#include "Quorvane/Profile.h"
#include "Quorvane/Services.h"
#include "Quorvane/Utils.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"

using namespace Quorvane;

namespace {

class ProfileTest : public fwtest::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        bridge = std::make_shared<fwtest::FakeBridge>();
        ExternalServices::SetNativeBridge(bridge);
    }
    // The same object is handed to ExternalServices, so a test can change version or adid after
    // SetUp and Profile sees the new value.
    std::shared_ptr<fwtest::FakeBridge> bridge;
};

TEST_F(ProfileTest, UserLevelBitsAndTextForm) {
    struct Case {
        int level;
        std::string text;
    };
    // The bits from 8 upwards hold the ad frequency in quarters and the flags lie below them. 1024
    // is 4 << 8, so FQ is 4 / 4 = 1 with no flag set; 1 << 8 gives 0.25 and 12 << 8 gives 3.
    for (const Case& c : {
             Case{1024, "SU(False) LL(False) LR(False) EC(False) AT(False) DA(False) EI(False) FQ(1)"},
             Case{Profile::LOG_LOCAL | Profile::ENABLE_CHEAT | (1 << 8),
                  "SU(False) LL(True) LR(False) EC(True) AT(False) DA(False) EI(False) FQ(0.25)"},
             Case{Profile::SUPERUSER | Profile::LOG_REMOTE | Profile::DUMMY_AD | Profile::ECHO_INPUT |
                      (12 << 8),
                  "SU(True) LL(False) LR(True) EC(False) AT(False) DA(True) EI(True) FQ(3)"},
         }) {
        Profile::SetUserLv(c.level);
        EXPECT_EQ(Profile::ToString(), c.text) << c.level;
        EXPECT_EQ(prefs->IntValue("Profile.userLv"), c.level);
        // Setting the level also switches the Debugger's local log, so the two must agree after
        // every SetUserLv.
        EXPECT_EQ(Debugger::EnableLocalLog(), (c.level & Profile::LOG_LOCAL) != 0);
    }
    // BIG_MOUTH has no entry in the text form and is checked through its getter. The frequency is
    // 6 / 4 = 1.5.
    Profile::SetUserLv(Profile::BIG_MOUTH | (6 << 8));
    EXPECT_TRUE(Profile::IsBigMouth());
    EXPECT_FLOAT_EQ(Profile::AdFrequency(), 1.5f);
    // A new level replaces the old one whole, so flags set before do not linger.
    Profile::SetUserLv(1024);
    EXPECT_FLOAT_EQ(Profile::AdFrequency(), 1.0f);
    EXPECT_FALSE(Profile::IsBigMouth() || Profile::IsEnableCheat() || Profile::IsAdTest() ||
                 Profile::IsLogLocal());
}

TEST_F(ProfileTest, OutOfRangeLevelBecomesTheDefault) {
    // Zero and negative levels are both refused. The default 1024 is what gets stored, while the
    // log line keeps the refused number.
    for (int bad : {0, -5}) {
        Profile::SetUserLv(bad);
        EXPECT_EQ(Profile::UserLv(), 1024);
        EXPECT_EQ(prefs->IntValue("Profile.userLv"), 1024);
        EXPECT_TRUE(LogHas("Profile.SetUserLv out of range set to default : " + std::to_string(bad)));
    }
}

TEST_F(ProfileTest, StoredLevelIsInForceFromTheSetUp) {
    // Written straight to the preferences, past SetUserLv, so only Setup can bring the level into
    // force and pass it on to the Debugger.
    prefs->StoreInt("Profile.userLv", Profile::LOG_LOCAL | 1024);
    Profile::Setup();
    EXPECT_TRUE(Profile::IsLogLocal());
    EXPECT_TRUE(Debugger::EnableLocalLog());
    EXPECT_TRUE(
        LogHas("Profile.SetUserLv: " + std::to_string(Profile::LOG_LOCAL | 1024) + "  SU(False) LL(True)"));
}

TEST_F(ProfileTest, AdTestBitMakesOneAgent) {
    int made = 0;
    ExternalServices::SetAgentFactory([&](engine::SceneObject&) { ++made; });
    Profile::SetUserLv(Profile::AD_TEST | 1024);
    // The same level again must not call the factory a second time, hence the count of 1 below.
    Profile::SetUserLv(Profile::AD_TEST | 1024);
    EXPECT_EQ(made, 1);
    auto* agent = engine::SceneObject::FindByName("AppiumServer");
    ASSERT_NE(agent, nullptr);
    // The agent lives in the persistent scene, so it does not depend on the scene that was open
    // when the bit was set.
    EXPECT_EQ(agent->GetScene(), &eng->Scenes().Persistent());
    Profile::SetUserLv(1024);
    EXPECT_NE(engine::SceneObject::FindByName("AppiumServer"), nullptr) << "clearing the bit keeps the agent";
}

TEST_F(ProfileTest, VersionChangeIsBroadcastOnce) {
    std::vector<std::string> got;
    struct Listener : engine::Component {
        std::vector<std::string>* got;
        explicit Listener(std::vector<std::string>* g) : got(g) {}
        void OnCreate() override {
            RegisterMessage("OnAppVersionChanged", [this](const std::any& a) {
                // The payload has to be exactly a pair of std::string, old version first;
                // std::any_cast throws on any other type.
                auto p = std::any_cast<std::pair<std::string, std::string>>(a);
                got->push_back(p.first + ">" + p.second);
            });
        }
    };
    engine::SceneObject::Create("Director")->Attach<Listener>(&got);
    bridge->version = "1.0";
    Profile::Init();  // the first start: nothing changed
    EXPECT_FALSE(Profile::IsVersionChanged());
    EXPECT_EQ(prefs->TextValue("InstallVersion"), "1.0");
    // Forgets the state in memory while the stored version stays, so the next Init can compare 1.0
    // with 1.1.
    Profile::ResetForTests();
    bridge->version = "1.1";
    Profile::Init();  // the first start of the update
    EXPECT_EQ(got, std::vector<std::string>{"1.0>1.1"});
    EXPECT_TRUE(Profile::IsVersionChanged());
    EXPECT_EQ(Profile::OldVersion(), "1.0");
    Profile::ResetForTests();
    Profile::Init();  // the next start
    // The version is still 1.1, so this start sends nothing and the list stays at one entry.
    // InstallVersion keeps the first version ever seen, not the latest.
    EXPECT_EQ(got.size(), 1u);
    EXPECT_EQ(Profile::InstallVersion(), "1.0");
}

TEST_F(ProfileTest, IdsAreMadeOnceAndKept) {
    std::string uuid = Profile::UUID();
    // 36 characters of a UUID in its usual dashed form plus the 5 of "_GUID" make 41.
    EXPECT_EQ(uuid.size(), 36u + 5u);
    EXPECT_TRUE(uuid.ends_with("_GUID"));
    EXPECT_EQ(prefs->TextValue("UUID"), uuid);
    Profile::ResetForTests();
    EXPECT_EQ(Profile::UUID(), uuid);
    EXPECT_EQ(Profile::ADID(), "ad-123");
    Profile::ResetForTests();
    // An empty advertising id from the bridge makes ADID fall back to the stored UUID. The reset
    // comes first because the earlier read has already returned "ad-123".
    bridge->adid = "";
    EXPECT_EQ(Profile::ADID(), uuid);
    EXPECT_TRUE(LogHas("Profile.ADID not found using UUID"));
}

TEST_F(ProfileTest, InstallTimeReadsBackTheSameInstantInAnyZone) {
    // 1700000000 is 22:13:20 UTC on 2023-11-14; taking off 3 h, 17 min and 18 s leaves 18:56:02.
    clock.SetSeconds(1700000000 - 3 * 3600 - 17 * 60 - 18);  // 18:56:02 UTC
    const char* oldTz = std::getenv("TZ");
    // Copied because a later setenv may invalidate the pointer from getenv. After this, oldTz only
    // tells whether TZ was set at all.
    std::string saved = oldTz ? oldTz : "";
    setenv("TZ", "Asia/Seoul", 1);
    tzset();
    std::int64_t t = Profile::InstallTime();
    // The time is stored in GMT and URL-escaped: a space becomes "+" and a colon "%3a" in lower
    // case.
    EXPECT_EQ(prefs->TextValue("InstallTime"), "2023-11-14+18%3a56%3a02+GMT");
    EXPECT_EQ(Profile::InstallTimeStr(), "2023-11-14+18%3a56%3a02+GMT");
    setenv("TZ", "America/Los_Angeles", 1);
    tzset();
    // Forces a parse of the stored text under the new zone. Seoul and Los Angeles are 17 hours
    // apart in November, so reading the text as local time would give another instant.
    Profile::ResetForTests();
    EXPECT_EQ(Profile::InstallTime(), t);
    if (oldTz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();

    prefs->StoreText("InstallTime", "yesterday");
    Profile::ResetForTests();
    // Text that cannot be parsed makes the install time the current clock time.
    EXPECT_EQ(Profile::InstallTime(), clock.UtcNow().epochSeconds);
    EXPECT_TRUE(LogHas("Profile.InstallTime parse Error : yesterday"));

    // Read exactly: a date the calendar lacks or a sign inside a field is not a stored time.
    for (const char* bad : {"2024-02-30 10:00:00 GMT", "2023-02-29 10:00:00 GMT", "2024-06-+1 10:00:00 GMT",
                            "2024-06-11 10:-1:00 GMT", "2024-06-11 24:00:00 GMT"}) {
        SCOPED_TRACE(bad);
        // Escaped like a real stored value, so the parser gets past the decoding and fails on the
        // date itself. The log line shows the decoded text.
        prefs->StoreText("InstallTime", Quorvane::UrlEscape(bad));
        Profile::ResetForTests();
        EXPECT_EQ(Profile::InstallTime(), clock.UtcNow().epochSeconds);
        EXPECT_TRUE(LogHas(std::string("Profile.InstallTime parse Error : ") + bad));
    }
    // The counterpart to the refused dates: 2024 is a leap year, so 29 February must be accepted.
    prefs->StoreText("InstallTime", Quorvane::UrlEscape("2024-02-29 10:00:00 GMT"));
    Profile::ResetForTests();
    EXPECT_EQ(Profile::InstallTime(), 1709200800);
}

TEST_F(ProfileTest, FrameRateHistoryKeepsTheLast120) {
    EXPECT_EQ(Profile::FPS(), 0.0f);
    // 121 samples go in and the oldest, 1, drops out. The values 2 to 121 remain, with a mean of
    // 61.5.
    for (int i = 1; i <= 121; ++i) Profile::UpdateFPSHistory(static_cast<float>(i));
    EXPECT_EQ(Profile::FPSSampleCount(), 120u);
    EXPECT_FLOAT_EQ(Profile::FPS(), (2.0f + 121.0f) / 2.0f);
}

TEST_F(ProfileTest, DailyFiguresStartAfreshOnANewUtcDay) {
    Profile::Init();
    Profile::SetDailySessionCount(5);
    // Dates the count to the day the fixture clock shows, so the next read still returns it. Once
    // the clock is on 2023-11-15, a read gives 0 and also moves the stored date on.
    prefs->StoreText("DailySessionCountDate", "2023-11-14");
    EXPECT_EQ(Profile::DailySessionCount(), 5);
    clock.AdvanceSeconds(2 * 3600);  // past midnight UTC
    EXPECT_EQ(Profile::DailySessionCount(), 0);
    EXPECT_EQ(prefs->TextValue("DailySessionCountDate"), "2023-11-15");

    // 60 frames make one second of game time, so 30 more bring the total to 1.5. Reading the
    // figure in between does not restart it.
    eng->RunFrames(60);
    float first = Profile::DailySessionTime();
    EXPECT_NEAR(first, 1.0f, 1e-3f);
    eng->RunFrames(30);
    EXPECT_NEAR(Profile::DailySessionTime(), 1.5f, 1e-3f);
    engine::Time::setTimeScale(0);
    eng->RunFrames(60);
    EXPECT_NEAR(Profile::DailySessionTime(), 1.5f, 1e-3f) << "a paused game adds nothing";
    engine::Time::setTimeScale(1);
    EXPECT_NEAR(Profile::AccumSessionTime(), 1.5f, 1e-3f);
    // The value set is a base to which the running session is added: 10 + 1.5 = 11.5.
    Profile::SetAccumSessionTime(10);
    EXPECT_NEAR(Profile::AccumSessionTime(), 11.5f, 1e-3f);
}

TEST_F(ProfileTest, StageNameAndReportDate) {
    EXPECT_EQ(Profile::LastStageName(), "initial");
    Profile::SetLastStageName("stage_12");
    EXPECT_EQ(Profile::LastStageName(), "stage_12");
    EXPECT_EQ(prefs->TextValue("FirebaseAnalytics.LastStage"), "stage_12");
    // A report is due when no time is stored and when the stored text cannot be parsed; a stored
    // time still ahead of the clock holds it back.
    EXPECT_TRUE(Profile::IsServerReportDate());
    prefs->StoreText("UserStaticsReportTime", "2030-01-01T00:00:00Z");
    EXPECT_FALSE(Profile::IsServerReportDate());
    prefs->StoreText("UserStaticsReportTime", "soon");
    EXPECT_TRUE(Profile::IsServerReportDate());
    EXPECT_TRUE(LogHas("Profile.IsServerReportDate DateTime Parse errorsoon"));
    EXPECT_FLOAT_EQ(Profile::UsedMemory(), 42.5f);
}

TEST_F(ProfileTest, DaysAfterInstallCountsFromTheInstallDaysMidnight) {
    Profile::SetInstallTime(1700000000);      // 22:13 UTC
    clock.SetSeconds(1700000000 + 2 * 3600);  // 00:13 the next day
    // Only two hours have passed, but midnight UTC lies between them. Days are counted from 00:00
    // of the install day, so the answer is 1 and not 0.
    EXPECT_EQ(Profile::DaysAfterInstall(), 1);
}

}  // namespace
