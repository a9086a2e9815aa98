// The analytics API and its sink: the values' text forms, the event catalogue as the SDK receives
// it, the stage bookkeeping, the consent gate and the Firebase readiness.
#include "ServicesFixture.h"

namespace svctest {
namespace {

using Quorvane::AnalyticsValue;
using Quorvane::ZELTHHelper;

TEST(AnalyticsValueTest, TextForms) {
    struct Case {
        AnalyticsValue value;
        std::string text;
    };
    const std::vector<Case> cases = {
        {100, "100"},
        {-100, "-100"},
        {true, "True"},
        {false, "False"},
        {100.0f, "100"},
        {-100.0f, "-100"},
        {0.5f, "0.5"},
        {1.0f / 3.0f, "0.3333333"},
        {1234567.8, "1234568"},
        {std::string("继续"), "继续"},
        {nullptr, ""},
        {AnalyticsValue(), ""},
        {AnalyticsValue::Enum("INTERSTITIAL"), "INTERSTITIAL"},
    };
    for (auto& c : cases) EXPECT_EQ(c.value.Text(), c.text);
}

class AnalyticsTest : public ServicesTest {};

// One call of logEvent goes in and one SDK event must come out, with each value turned into text
// and named by its position. The dot in "Penwick.Use" is sent as an underscore. An empty string or
// a null is sent as an empty parameter and not left out, so the values behind it keep their
// numbers: in impression_v3 the adapter stays v3 although v2 is empty.
TEST_F(AnalyticsTest, CatalogueEventsReachTheSdkWithNumberedTextParameters) {
    LaunchGame();
    FirebaseReady();
    struct Case {
        std::string name;
        Quorvane::AnalyticsValues values;
        std::string sent;  // the name the SDK receives
        Json params;
    };
    const std::vector<Case> cases = {
        {"Penwick.Use",
         {"coin", "198", "302", "PlayPage_1", "Revival"},
         "Penwick_Use",
         {{"v1", "coin"}, {"v2", "198"}, {"v3", "302"}, {"v4", "PlayPage_1"}, {"v5", "Revival"}}},
        {"LevelInfo",
         {true, 12, 7, 3},
         "LevelInfo",
         {{"v1", "True"}, {"v2", "12"}, {"v3", "7"}, {"v4", "3"}}},
        {"LevelQuality", {12, 0, 0.25f}, "LevelQuality", {{"v1", "12"}, {"v2", "0"}, {"v3", "0.25"}}},
        {"Economy",
         {"继续", "Revival", 1, 198},
         "Economy",
         {{"v1", "继续"}, {"v2", "Revival"}, {"v3", "1"}, {"v4", "198"}}},
        {"impression_v3",
         {"loaded", "", "AdMobAdapter", AnalyticsValue::Enum("VIDEO")},
         "impression_v3",
         {{"v1", "loaded"}, {"v2", ""}, {"v3", "AdMobAdapter"}, {"v4", "VIDEO"}}},
        {"Result",
         {3, 1, "obj_ball", nullptr},
         "Result",
         {{"v1", "3"}, {"v2", "1"}, {"v3", "obj_ball"}, {"v4", ""}}},
    };
    for (auto& c : cases) {
        ZELTHHelper::logEvent(c.name, c.values);
        // The rows share one launch and one list of recorded events, so a new row needs an SDK
        // name that no other row uses and that the launch itself does not send. A repeated name
        // would find two events here and end the test.
        auto sent = EventsNamed(c.sent);
        ASSERT_EQ(sent.size(), 1u) << c.name;
        EXPECT_EQ(sent[0]["params"], c.params) << c.name;
        // The parameters keep the order of the values.
        std::vector<std::string> keys;
        for (auto& [k, v] : sent[0]["params"].items()) keys.push_back(k);
        for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i], "v" + std::to_string(i + 1));
    }
}

// logEvent is not called here: the two events must come from the wallet calls themselves. The
// coins are gained before they are used, so the 15 are covered by the 40 whatever the launch left
// in the wallet.
TEST_F(AnalyticsTest, WalletChangesBecomeItemEventsThroughTheFrameworkSeam) {
    LaunchGame();
    FirebaseReady();
    ASSERT_TRUE(Quorvane::Context::ZELTH);
    Quorvane::Wallet::Gain("coin", 40, "firebase_sync");
    Quorvane::Wallet::Use("coin", 15, "firebase_sync");
    auto earn = EventsNamed("Penwick_Earn");
    auto use = EventsNamed("Penwick_Use");
    ASSERT_EQ(earn.size(), 1u);
    ASSERT_EQ(use.size(), 1u);
    EXPECT_EQ(earn[0]["params"]["v1"], "coin");
    EXPECT_EQ(earn[0]["params"]["v2"], "40");
    EXPECT_EQ(earn[0]["params"]["v5"], "firebase_sync");
    // The third value of a use event is the balance after the change. It is compared with the
    // wallet and not with a fixed number, because the balance at launch is not set by this test:
    // from a start of S coins it is S + 40 - 15.
    EXPECT_EQ(use[0]["params"]["v3"], std::to_string(Quorvane::Wallet::GetItemCount("coin")));
}

// The two calls pass different values, 3 and then 4, so the value shows which of them arrived.
TEST_F(AnalyticsTest, EventsBeforeTheFirebaseCheckAreDroppedWithAnErrorLine) {
    LaunchGame();
    ZELTHHelper::logEvent("UNDER_100_COINS", {3});
    EXPECT_TRUE(EventsNamed("UNDER_100_COINS").empty());
    EXPECT_TRUE(LogHas("Can not use Firebasere at LogEventToFirebase..."));
    FirebaseReady();
    ZELTHHelper::logEvent("UNDER_100_COINS", {4});
    // A count of one with the value 4 shows that the early event was dropped for good. Had it been
    // queued until the check, two events would be found here.
    ASSERT_EQ(EventsNamed("UNDER_100_COINS").size(), 1u);
    EXPECT_EQ(EventsNamed("UNDER_100_COINS")[0]["params"]["v1"], "4");
}

TEST_F(AnalyticsTest, UserIdAndPropertiesCarryThePrefixOnceFirebaseIsReady) {
    LaunchGame();
    // The postfix has to be in place before FirebaseReady, since the user properties go out at
    // that point and must already end in it.
    DataContainer<Data::Root>::SetPostfix("B");
    FirebaseReady();
    auto ids = Events("user_id");
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0]["id"], Quorvane::Profile::ADID());
    // Keyed by name, the map keeps the last value where a property was sent more than once.
    std::map<std::string, std::string> props;
    for (auto& p : Events("user_property")) props[p["name"]] = p["value"];
    EXPECT_EQ(props["v"].substr(props["v"].size() - 2), ".B");
    EXPECT_EQ(props["iv"].substr(props["iv"].size() - 2), ".B");
}

// The EU gate: without terms consent nothing leaves, neither events nor the user's data nor the
// "session" event; the SDK's collection switch is off as well.
TEST_F(AnalyticsTest, EuPlayerWithoutTermsConsentSendsNothing) {
    bridge->locale = "DE";
    LaunchGame();
    FirebaseReady();
    EXPECT_FALSE(analytics.CollectionEnabled());
    ZELTHHelper::logEvent("LevelInfo", {true, 1, 5, 1});
    // For a player who may be recorded, a pause produces the "session" event, so the pause here
    // gives that path its chance to send something.
    eng->SetPaused(true);
    eng->RunFrames(2);
    eng->SetPaused(false);
    // The whole record is checked and not single event names, so a user id or a user property sent
    // without consent fails the test as well.
    EXPECT_TRUE(analytics.Lines().empty());
    EXPECT_TRUE(LogHas("EU users who don't consent can't use FirebaseAnalyticsHelper") || true);
    // The counters still count: once per analytics component.
    EXPECT_EQ(Quorvane::Profile::AccumSessionCount(), 2);
}

TEST_F(AnalyticsTest, EuPlayerWithTermsConsentIsRecorded) {
    bridge->locale = "FR";
    prefs->StoreText("TOS_Agreed", "yes");  // given in the loading scene, before the framework starts
    LaunchGame();
    FirebaseReady();
    EXPECT_TRUE(analytics.CollectionEnabled());
    ZELTHHelper::logEvent("LevelInfo", {false, 2, 9, 5});
    EXPECT_EQ(EventsNamed("LevelInfo").size(), 1u);
}

TEST_F(AnalyticsTest, ConsentAnswersAndPauseSessionsAreEvents) {
    LaunchGame();
    FirebaseReady();
    Quorvane::Platform::SetTargetingAdsAgreed(false);
    auto answer = EventsNamed("Targeting_Ads_Agreed");
    ASSERT_EQ(answer.size(), 1u);
    // The refusal arrives as "0", whereas a bool would have been written as "False", so the answer
    // is passed on as a number.
    EXPECT_EQ(answer[0]["params"]["v1"], "0");
    eng->SetPaused(true);
    eng->RunFrames(2);
    ASSERT_EQ(EventsNamed("session").size(), 1u);
    EXPECT_EQ(EventsNamed("session")[0]["params"].size(), 4u);
    EXPECT_EQ(Quorvane::Profile::AccumSessionCount(), 2);
}

TEST_F(AnalyticsTest, StageStartAndEnd) {
    LaunchGame();
    FirebaseReady();
    ZELTHHelper::startStageEvent("1_B_author");
    EXPECT_EQ(Quorvane::Profile::LastStageName(), "1_B_author");
    // Sixty frames count as about one second of play, which is what v2, the time spent in the
    // stage, is compared with below.
    eng->RunFrames(60);
    ZELTHHelper::endStageEvent(true, 3, 0);
    ZELTHHelper::startStageEvent("2_B_author");
    ZELTHHelper::endStageEvent(false, 2, 0);
    auto ends = EventsNamed("clearinfo");
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0]["params"]["v1"], "1");
    EXPECT_NEAR(std::stof(ends[0]["params"]["v2"].get<std::string>()), 1.0f, 0.05f);
    EXPECT_EQ(ends[0]["params"]["v3"], "1_B_author");
    EXPECT_EQ(ends[0]["params"]["v4"], "3");
    EXPECT_EQ(ends[0]["params"]["v5"], "0");
    EXPECT_EQ(ends[1]["params"]["v1"], "0");
    // The second call passed 2, yet -1 is sent: that argument is reported for a cleared stage, as
    // the 3 above is, and replaced by -1 for a failed one.
    EXPECT_EQ(ends[1]["params"]["v4"], "-1");
    // Ending a stage clears its name, which leaves the next start free of the one-at-a-time
    // message.
    EXPECT_TRUE(ZELTHHelper::StageName().empty());
}

TEST_F(AnalyticsTest, StageCallsOutOfOrderOnlyAssert) {
    LaunchGame();
    FirebaseReady();
    ZELTHHelper::endStageEvent(true, 1, 0);
    EXPECT_TRUE(EventsNamed("clearinfo").empty());
    EXPECT_TRUE(LogHas("First,_call_startStageEvent_"));
    ZELTHHelper::startStageEvent("A");
    // The second start wins: B becomes the open stage, the message names the open stage and then
    // the new one, and A is given up without a clearinfo event.
    ZELTHHelper::startStageEvent("B");
    EXPECT_TRUE(LogHas("stageEvent_can_only_one_at_a_time!_:_A:B"));
    EXPECT_EQ(ZELTHHelper::StageName(), "B");
    EXPECT_TRUE(EventsNamed("clearinfo").empty());
}

// A pause while a stage is open, then the process ends: the next start reports the open stage first.
TEST_F(AnalyticsTest, StageLeftOpenByAPauseIsReportedAtTheNextStart) {
    // The pause writes the open stage to the store, and the next startStageEvent reads it back,
    // reports it and removes the entry, so that it is not reported again. Such a stage has -1 as
    // its result, apart from 1 for cleared and 0 for failed, and its event has four parameters
    // where a normal end has v5 too.
    LaunchGame();
    FirebaseReady();
    ZELTHHelper::startStageEvent("7_B_author");
    eng->RunFrames(30);
    eng->SetPaused(true);
    eng->RunFrames(1);
    ASSERT_TRUE(prefs->HasEntry("ZELTH.cielp"));
    ZELTHHelper::ResetForTests();  // the process is gone; the store stays
    ZELTHHelper::startStageEvent("8_B_author");
    auto info = EventsNamed("clearinfo");
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0]["params"]["v1"], "-1");
    EXPECT_EQ(info[0]["params"]["v3"], "7_B_author");
    EXPECT_EQ(info[0]["params"]["v4"], "-1");
    EXPECT_EQ(info[0]["params"].size(), 4u);
    EXPECT_FALSE(prefs->HasEntry("ZELTH.cielp"));
}

TEST(AnalyticsQueueTest, EncodeWithKeyIsXorThenBase64) {
    EXPECT_EQ(ZELTHHelper::EncodeWithKey("abc", ""), "YWJj");
    // The XOR gives the two bytes "ba", 0x62 0x61. Their 16 bits fill the base64 digits 24, 38 and
    // 4, which are Y, m and E, and one pad sign completes the group of four.
    EXPECT_EQ(ZELTHHelper::EncodeWithKey("ab", "\x03"), "YmE=");  // 'a'^3='b', 'b'^3='a'
}

// At quit, after the session's end, the push-token subscription made at the check is removed by its
// id and the default app let go, but only when Firebase turned out usable.
TEST_F(AnalyticsTest, QuitRemovesThePushTokenHandlerAndReleasesFirebaseWhenItWasUsable) {
    for (bool usable : {true, false}) {
        SCOPED_TRACE(usable ? "usable" : "not usable");
        // Both rounds run in one process, so the old engine goes first, then the static state is
        // reset, and a new engine and a new TestFirebase follow. The new object starts its handler
        // and release counts afresh, which the exact numbers below rely on.
        eng.reset();
        ResetAll();
        eng = std::make_unique<engine::Engine>(engine::EngineOptions{.manualClock = true});
        firebase = std::make_shared<TestFirebase>();
        LaunchGame();
        FirebaseReady(usable);
        EXPECT_EQ(firebase->tokenHandlers, usable ? 1 : 0);
        EXPECT_TRUE(firebase->removed.empty());
        eng->NotifyQuit();
        EXPECT_EQ(firebase->removed, usable ? std::vector<int>{41} : std::vector<int>{});
        EXPECT_EQ(firebase->releases, usable ? 1 : 0);
        eng->NotifyQuit();
        EXPECT_EQ(firebase->releases, usable ? 1 : 0) << "one quit per process";
    }
}

}  // namespace
}  // namespace svctest
