/*
 * Checks how a reminder plan becomes scheduled alarms. APLNManager turns its messages into dated
 * reminders and raises an unregister and a register event; Alarm gives each reminder a slot,
 * passes it to the platform and keeps a registry in the preferences. The fixture records the
 * events under a clock that the tests set and with a fake scheduler, and one test joins the two
 * sides as at start-up. Local dates depend on the zone, so a test that needs one sets TZ before
 * the clock.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "NetTestSupport.h"
#include "Quorvane/APLNManager.h"
#include "Quorvane/Alarm.h"
#include "Quorvane/AlarmDummy.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "platform/LocalNotifications.h"

using Quorvane::Alarm;
using Zozid::APLNManager;
using Zozid::APLNMessageData;

namespace {

// The arguments of one register event, copied so that they outlive the call.
struct Planned {
    std::string key, title, body;
    engine::DateTime at;
};

// Sets the zone of the whole process for one scope. The C library keeps its own copy of the zone,
// so tzset must follow each change of TZ.
class ScopedTz {
public:
    explicit ScopedTz(const char* tz) {
        // Copied at once, because setenv may invalidate the text that getenv points to.
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ScopedTz() {
        // An empty old_ stands for no earlier value, so TZ is removed and not set to an empty
        // text.
        old_.empty() ? unsetenv("TZ") : setenv("TZ", old_.c_str(), 1);
        tzset();
    }

private:
    std::string old_;
};

// Reads the fields as local time in the zone now in force, so the same arguments give other
// seconds under another ScopedTz.
std::int64_t LocalSeconds(int y, int mo, int d, int h, int mi) {
    engine::DateTime t;
    t.year = y, t.month = mo, t.day = d, t.hour = h, t.minute = mi;
    return engine::WallClock::FromLocal(t);
}

}  // namespace

class NotificationPlan : public nettest::FrameworkFixture {
protected:
    void SetUp() override {
        FrameworkFixture::SetUp();
        engine::WallClock::SetCurrent(&clock);
        platform::LocalNotifications::SetCurrent(&notifications);
        // The registry is static. Loading it from the fresh preference store drops the alarms of
        // an earlier test.
        Alarm::Load();
        reg = APLNManager::OnRegister().AddListener([this](const std::string& k, const std::string& t,
                                                           const std::string& b, const engine::DateTime& at) {
            planned.push_back({k, t, b, at});
        });
        unreg = APLNManager::OnUnregister().AddListener([this] { ++unregisters; });
    }
    void TearDown() override {
        // The listeners capture this fixture and the events are static, so they must be removed
        // before the fixture goes.
        APLNManager::OnRegister().RemoveListener(reg);
        APLNManager::OnUnregister().RemoveListener(unreg);
        APLNManager::SetInstance(nullptr);
        platform::LocalNotifications::SetCurrent(nullptr);
        engine::WallClock::SetCurrent(nullptr);
        FrameworkFixture::TearDown();
    }
    engine::ManualWallClock clock;
    platform::FakeNotifications notifications;
    std::vector<Planned> planned;
    int unregisters = 0;
    int reg = 0, unreg = 0;
};

TEST_F(NotificationPlan, InOrderStartsTomorrowAndRotatesBodiesInEveryZone) {
    // The 30 days cross a clock change in two of the zones: New York goes forward by an hour, and
    // Lord Howe goes back by only half an hour on 6 April 2025.
    for (const char* tz : {"UTC", "Asia/Seoul", "America/New_York", "Australia/Lord_Howe"}) {
        ScopedTz zone(tz);
        planned.clear();
        // 8 March 2025 08:00 local; New York changes to summer time the next day.
        clock.SetSeconds(LocalSeconds(2025, 3, 8, 8, 0));
        // The stored number picks the first body: 4 % 3 = 1 gives "a1" on the first day, then "a2"
        // and "a0". The plan stores 4 + 1 = 5 for the next time.
        Prefs().StoreInt("LAST_PUSH_MESSAGE", 4);
        APLNManager::SetInstance(std::make_unique<APLNManager>(
            30, std::vector<APLNMessageData>{{"a", 20, 0, "Ta", {"a0", "a1", "a2"}},
                                             {"empty", 9, 0, "Te", {}},
                                             {"b", 12, 30, "Tb", {"b0\\nline", "b1", "b2"}}}));
        APLNManager::RegisterInOrder();
        // Two messages for 30 days each. The message without bodies adds nothing.
        ASSERT_EQ(planned.size(), 60u) << tz;
        // The number in the key counts down, so the nearest day has the highest one and the last
        // day has 1.
        EXPECT_EQ(planned[0].key, "a30") << tz;
        EXPECT_EQ(planned[29].key, "a1") << tz;
        for (int n = 0; n < 30; ++n) {
            const engine::DateTime& at = planned[n].at;
            // Each day is worked out from the calendar, since adding 86400 seconds would move the
            // hour at a clock change. For n = 29 the day is 38 March, which is carried over to 7
            // April.
            engine::DateTime expect = engine::WallClock::ToLocal(LocalSeconds(2025, 3, 9 + n, 20, 0));
            EXPECT_EQ(
                std::tie(at.year, at.month, at.day, at.hour, at.minute, at.second),
                std::tie(expect.year, expect.month, expect.day, expect.hour, expect.minute, expect.second))
                << tz << " day " << n;
            EXPECT_EQ(planned[n].body, "a" + std::to_string((1 + n) % 3)) << tz;
        }
        EXPECT_EQ(planned[30].key, "b30");
        EXPECT_EQ(planned[30].body, "b1");
        EXPECT_EQ(planned[32].body, "b0\nline");  // escapes resolved
        EXPECT_EQ(Prefs().IntValue("LAST_PUSH_MESSAGE"), 5);
        EXPECT_EQ(Prefs().IntValue("LOCAL_NOTIFICATION"), 1);
    }
    // One unregister event for each plan, whatever the number of reminders, and there is one plan
    // for each of the four zones.
    EXPECT_EQ(unregisters, 4);
}

TEST_F(NotificationPlan, RotationStartWrapsAfterSeven) {
    APLNManager::SetInstance(
        std::make_unique<APLNManager>(1, std::vector<APLNMessageData>{{"a", 20, 0, "T", {"x"}}}));
    Prefs().StoreInt("LAST_PUSH_MESSAGE", 6);
    APLNManager::RegisterInOrder();
    // The default -1 tells a stored 0 from a missing entry: after 6 the start goes back to 0.
    EXPECT_EQ(Prefs().IntValue("LAST_PUSH_MESSAGE", -1), 0);
}

TEST_F(NotificationPlan, RandomStartPlansTodayWhenStillAhead) {
    ScopedTz zone("Asia/Seoul");
    clock.SetSeconds(LocalSeconds(2025, 6, 1, 8, 0));
    APLNManager::SetInstance(std::make_unique<APLNManager>(
        2, std::vector<APLNMessageData>{{"a", 20, 0, "T", {"p\\n", "q", "r"}}}));
    APLNManager::Register();
    ASSERT_EQ(planned.size(), 2u);
    // At 08:00 the 20:00 reminder is still ahead, so it falls on 1 June, where RegisterInOrder
    // would begin with the next day.
    EXPECT_EQ(planned[0].at.day, 1);
    EXPECT_EQ(planned[0].at.hour, 20);
    EXPECT_NE(planned[0].body, "r");  // the last body never comes first
    // The random start leaves the stored rotation of RegisterInOrder alone.
    EXPECT_FALSE(Prefs().HasEntry("LAST_PUSH_MESSAGE"));
}

TEST_F(NotificationPlan, EnabledSwitchIsCreatedOnFirstRead) {
    EXPECT_TRUE(APLNManager::IsEnabled());
    // Reading the switch has stored its default, so the entry exists without any call to set it.
    EXPECT_EQ(Prefs().IntValue("LOCAL_NOTIFICATION"), 1);
    APLNManager::SetIsEnabled(false);
    EXPECT_FALSE(APLNManager::IsEnabled());
}

TEST_F(NotificationPlan, AlarmTakesTheLowestFreeSlotAndKeepsItsRegistry) {
    ScopedTz zone("America/New_York");
    clock.SetSeconds(LocalSeconds(2025, 3, 8, 8, 0));
    // The delay is in hours: 2.0 from 08:00 is 10:00. The four keys take slots 0 to 3 in turn.
    for (const char* key : {"k0", "k1", "k2", "k3"}) Alarm::Register(key, "T", "M", 2.0 + 0, true);
    // Frees slot 2 and removes the key's own entry, which leaves a gap between slots still in use.
    Alarm::Unregister("k2");
    EXPECT_EQ(Prefs().HasEntry("QV_ALARM_k2"), false);
    Alarm::Register("k4", "T", "M", 1.5, true);
    EXPECT_EQ(Prefs().IntValue("QV_ALARM_k4"), 2);  // slots 0, 1 and 3 in use
    EXPECT_EQ(Alarm::AlarmCount(), 4);
    // Looked up by slot: 08:00 and 1.5 hours is 09:30, given to the platform as local time.
    EXPECT_EQ(notifications.Scheduled().at(2).date, "2025-03-08 09:30:00");
    // Stored in UTC with "Z": 08:00 EST + 2 h = 15:00 UTC.
    std::string stored = Prefs().TextValue("Alarm");
    EXPECT_NE(stored.find(R"({"index":0,"title":"T","msg":"M","date":"2025-03-08T15:00:00Z"})"),
              std::string::npos)
        << stored;
    // A restart reads the registry back.
    Alarm::Load();
    EXPECT_EQ(Alarm::AlarmCount(), 4);
    // The UTC text 15:00 is read back as the same instant, 10:00 in New York.
    EXPECT_EQ(Alarm::Entrys()[0].date, LocalSeconds(2025, 3, 8, 10, 0));
    Alarm::AllUnregister();
    EXPECT_EQ(Prefs().TextValue("Alarm"), "[]");
    // Clearing everything empties the registry and the scheduler but leaves the slot entries of
    // the single keys, so such an entry does not prove that an alarm is scheduled.
    EXPECT_TRUE(Prefs().HasEntry("QV_ALARM_k4"));
    EXPECT_TRUE(notifications.Scheduled().empty());
}

TEST_F(NotificationPlan, PastTimesDoNothingAndRefusalsKeepTheirSlot) {
    clock.SetSeconds(LocalSeconds(2025, 3, 8, 8, 0));
    Alarm::Register("k", "T", "M", engine::WallClock::ToLocal(LocalSeconds(2025, 3, 9, 8, 0)), true);
    ASSERT_EQ(Prefs().IntValue("QV_ALARM_k", -1), 0);
    // The time is an hour in the past, so the call ends before it cancels the alarm that the same
    // key already has.
    Alarm::Register("k", "T", "M", engine::WallClock::ToLocal(LocalSeconds(2025, 3, 8, 7, 0)), true);
    EXPECT_EQ(notifications.unregistered.size(), 0u);  // not even the earlier one is cancelled
    notifications.refuseRegister = true;
    Alarm::Register("j", "T", "M", 3.0, false);
    EXPECT_TRUE(LogHas("AlarmRegister Fail"));
    // The refused alarm is kept in the registry beside "k" and still occupies its slot.
    EXPECT_EQ(Alarm::AlarmCount(), 2);
    notifications.refuseUnregister = true;
    Alarm::AllUnregister();
    // Each refused cancellation is counted, one for "k" and one for "j".
    EXPECT_TRUE(LogHas("AllUnregister failCnt : 2"));
}

TEST_F(NotificationPlan, StartUpJoinCancelsThenRegistersEveryPlannedReminder) {
    // The start-up controller's join: register events to Alarm, the unregister event to AllUnregister.
    int r = APLNManager::OnRegister().AddListener(
        [](const std::string& k, const std::string& t, const std::string& b, const engine::DateTime& at) {
            Alarm::Register("ALARM_" + k, t, b, at, true);
        });
    int u = APLNManager::OnUnregister().AddListener([] { Alarm::AllUnregister(); });
    clock.SetSeconds(LocalSeconds(2025, 3, 8, 8, 0));
    APLNManager::SetInstance(
        std::make_unique<APLNManager>(3, std::vector<APLNMessageData>{{"m", 20, 0, "T", {"x"}}}));
    APLNManager::RegisterInOrder();
    // The unregister event comes before the new reminders, so the old three are gone and the slots
    // start at 0 again.
    APLNManager::RegisterInOrder();  // planning again replaces, it does not add
    EXPECT_EQ(Alarm::AlarmCount(), 3);
    // The nearest day, "m3", is registered first and takes slot 0, and "m1" comes last with slot
    // 2.
    EXPECT_EQ(Prefs().IntValue("QV_ALARM_ALARM_m3", -1), 0);
    EXPECT_EQ(Prefs().IntValue("QV_ALARM_ALARM_m1", -1), 2);
    APLNManager::OnRegister().RemoveListener(r);
    APLNManager::OnUnregister().RemoveListener(u);
}

// The stand-alone backend schedules nothing and says what it was asked, one line per call.
TEST_F(NotificationPlan, StandAloneBackendOnlyWritesItsLines) {
    using Quorvane::AlarmDummy;
    const int registered = Alarm::AlarmCount();
    AlarmDummy::Init();
    AlarmDummy::Register(0, "t", "m", 1700000000, true);
    AlarmDummy::Unregister({{0, "t", "m", 1700000000}});
    AlarmDummy::AllUnregister({});
    const std::string log = engine::Log::Recent(50);
    std::size_t at = 0;
    for (const char* line :
         {"Quorvane.Alarm - Register", "Quorvane.Alarm - Unregister", "Quorvane.Alarm - AllUnregister"}) {
        // Each search starts behind the previous match, so the three lines must stand in the log
        // in this order.
        at = log.find(line, at);
        ASSERT_NE(at, std::string::npos) << line;
        ++at;
    }
    // The backend was called directly, so the registry of Alarm is untouched.
    EXPECT_EQ(Alarm::AlarmCount(), registered);
}

TEST(NotificationText, UnescapesLikeARegularExpression) {
    // The four hex digits 00e9 become the UTF-8 bytes c3 a9, a doubled backslash becomes one, and
    // an escaped point becomes a plain point.
    EXPECT_EQ(APLNManager::Unescape(R"(a\nb\tc\u00e9\\d\.)"), "a\nb\tc\xc3\xa9\\d.");
    EXPECT_EQ(APLNManager::Unescape(R"(\u12)"), "u12");
    // A backslash at the very end has nothing to escape and is kept.
    EXPECT_EQ(APLNManager::Unescape("end\\"), "end\\");
}

TEST(AlarmRegistry, StoredDatesAreReadExactly) {
    struct Case {
        const char* date;
        std::int64_t expected;  // 0: the date is lost, the slot kept
    };
    // "T" or a space may part date and time, and a fraction is cut off, so .250 gives the same
    // second. Anything but a full, real UTC date ending in "Z" gives 0.
    const Case cases[] = {
        {"2024-05-02T11:00:00Z", 1714647600},
        {"2024-05-02 11:00:00Z", 1714647600},
        {"2024-05-02T11:00:00.250Z", 1714647600},
        {"2024-02-29T00:00:00Z", 1709164800},
        {"2024-02-30T11:00:00Z", 0},  // no 30 February
        {"2023-02-29T11:00:00Z", 0},  // not a leap year
        {"2024-05-+2T11:00:00Z", 0},  // a sign inside a field
        {"2024-05-02T11:-1:00Z", 0},
        {"2024-05-02T11:00:00.Z", 0},  // a point without digits
        {"2024-05-02T11:00:00+01", 0},
        {"2024-05-02", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        const auto entries =
            Alarm::FromJson(std::string(R"([{"index":3,"title":"T","msg":"M","date":")") + c.date + R"("}])");
        ASSERT_EQ(entries.size(), 1u);
        // A lost date must not lose the entry, since its index says which slot is taken.
        EXPECT_EQ(entries[0].index, 3);
        EXPECT_EQ(entries[0].date, c.expected);
    }
}

// A plan of the wrong shape is refused whole with its reason; the built-in resource so refused is
// one warning naming the file, once, and no pause after it throws.
TEST_F(NotificationPlan, AWronglyTypedPlanIsRefusedOnceWithTheFileNamed) {
    struct Case {
        const char* text;
        const char* why;
    };
    // Numbers are checked before they are narrowed: 4294967296 cut to 32 bits would be 0 and would
    // pass as a valid count of days. The last text breaks off in the middle and fails in the JSON
    // parser itself.
    const std::vector<Case> cases = {
        {R"({"_registerDays":"7","_messages":[]})", "\"_registerDays\" is not a 32-bit integer"},
        {R"({"_registerDays":4294967296})", "\"_registerDays\" is not a 32-bit integer"},
        {R"({"_registerDays":18446744073709551615})", "\"_registerDays\" is not a 32-bit integer"},
        {R"({"_messages":{"_key":"noon"}})", "\"_messages\" is not an array"},
        {R"({"_messages":[{"_key":"noon","_hour":"12"}]})", "\"_hour\" is not a 32-bit integer"},
        {R"({"_messages":[{"_key":3}]})", "\"_key\" is not a text"},
        {R"({"_messages":[{"_key":"k","_descriptions":["a",2]}]})", "a description is not a text"},
        {R"({"_messages":[)", "parse"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string why;
        EXPECT_EQ(APLNManager::FromJson(c.text, &why), nullptr);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
    // The minute and the title are left out, so a missing field is accepted where one of the wrong
    // type is not.
    auto good = APLNManager::FromJson(
        R"({"_registerDays":2,"_messages":[{"_key":"k","_hour":9,"_descriptions":["a"]}]})");
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->RegisterDays(), 2);
    ASSERT_EQ(good->Messages().size(), 1u);

    const auto resources = dir_ / "resources";
    std::filesystem::create_directories(resources);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the plan is loaded.
    std::ofstream(resources / "LocalNotification.json")
        << R"({"_registerDays":7,"_messages":[{"_key":"noon","_hour":"12"}]})";
    const std::string resourcesBefore = engine::Paths::ResourceDir();
    engine::Paths::SetResourceDir(resources.string());
    // With no instance set, the next call has to load the plan from the resource folder.
    APLNManager::SetInstance(nullptr);
    engine::Log::ClearRecent();
    // Three calls stand for three pauses of the app. The first fails to load the plan, and the
    // later ones must neither throw nor warn again.
    for (int pause = 0; pause < 3; ++pause) EXPECT_NO_THROW(APLNManager::RegisterInOrder());
    const std::string log = engine::Log::Recent(40);
    std::size_t lines = 0;
    for (auto at = log.find("is not a reminder plan"); at != std::string::npos;
         at = log.find("is not a reminder plan", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << log;
    EXPECT_NE(log.find("LocalNotification.json"), std::string::npos) << log;
    EXPECT_TRUE(planned.empty());
    // The fixture does not put the resource folder back, and the one set here is deleted with the
    // temporary folder.
    engine::Paths::SetResourceDir(resourcesBefore);
}
