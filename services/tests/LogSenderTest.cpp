// The in-house log sender that no game code starts: the address each event becomes, the light
// variant's shorter one, no request without an address setting, the offline queue with its bound,
// the routine that empties it, and the keyed encoding; a cpp-httplib server on 127.0.0.1 plays the
// log endpoint.
#include <chrono>
#include <thread>

#include "Quorvane/Debugger.h"
#include "Quorvane/TaskManager.h"
#include "RecordingServer.h"
#include "ServicesFixture.h"
#include "platform/Settings.h"

namespace svctest {
namespace {

using Quorvane::ZELTHHelper;
using Quorvane::ZELTHLight;

class LogSenderTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        platform::Settings::Override(ZELTHHelper::kLogUrlSetting, server.Address() + "/in/");
        LaunchGame();
        Quorvane::Debugger::SetEnableLocalLog(true);
    }
    void TearDown() override {
        ZELTHHelper::SetReachability(nullptr);
        platform::Settings::ClearOverrides();
        ServicesTest::TearDown();
    }
    // Frames until the server has seen `count` requests (or a generous number of them).
    void UntilTargets(std::size_t count) {
        for (int i = 0; i < 3000 && server.Targets().size() < count; ++i) {
            eng->RunFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void UntilLogged(const std::string& text) {
        for (int i = 0; i < 3000 && !LogHas(text); ++i) {
            eng->RunFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::string Queue() const { return prefs->TextValue("ZELTHLogQueue", ""); }

    RecordingServer server;
};

TEST_F(LogSenderTest, AnEventBecomesOneAddressOfTheDeviceFieldsTheEventAndTheTime) {
    const std::string param = ZELTHHelper::LogParam("Result", {3, "a b&c", true, nullptr});
    EXPECT_EQ(param, "&e=Result&v1=3&v2=a+b%26c&v3=True&v4=");
    Quorvane::TaskManager::StartRoutine(ZELTHHelper::SendLog(ZELTHHelper::analyticsLogURL(), param, true));
    UntilLogged("ZELTHHelper.SendLog result : ");
    const auto targets = server.Targets();
    ASSERT_EQ(targets.size(), 1u);
    const std::string& t = targets[0];
    const std::string head = "/in/log.xlg?a=" + ZELTHHelper::AppID() + "&u=" + Quorvane::Profile::UUID() +
                             "&aid=" + Quorvane::Profile::ADID() + "&v=";
    EXPECT_EQ(t.rfind(head, 0), 0u) << t;
    for (const char* part : {"&f=2&s=", "&o=", "&d=", "&it=", "&iv=", "&ar=&afid=", "&c="})
        EXPECT_NE(t.find(part), std::string::npos) << part << " in " << t;
    // (the server shows the target with its escapes undone)
    EXPECT_NE(t.find("&e=Result&v1=3&v2="), std::string::npos) << t;
    EXPECT_NE(t.find("&v3=True&v4=&ts="), std::string::npos) << t;
    EXPECT_EQ(t.substr(t.size() - 3), "GMT") << "the time is the last field";
    EXPECT_TRUE(Queue().empty());

    // The light variant stops after the install version and does not wait for the answer.
    ZELTHLight::SendLog(server.Address() + "/light/", param);
    UntilTargets(2);
    ASSERT_EQ(server.Targets().size(), 2u);
    const std::string light = server.Targets()[1];
    EXPECT_EQ(light.rfind("/light/log.xlg?a=tarnwhistle&u=", 0), 0u) << light;
    EXPECT_EQ(light.find("&ar="), std::string::npos) << light;
    EXPECT_NE(light.find("&v3=True&v4=&ts="), std::string::npos) << light;
}

TEST_F(LogSenderTest, WithoutAnAddressSettingNothingIsSent) {
    platform::Settings::ClearOverrides();
    EXPECT_EQ(ZELTHHelper::analyticsLogURL(), "") << "no built-in address";
    Quorvane::TaskManager::StartRoutine(
        ZELTHHelper::SendLog(ZELTHHelper::analyticsLogURL(), ZELTHHelper::LogParam("x", {}), true));
    ZELTHLight::SendLog(ZELTHHelper::analyticsLogURL(), ZELTHHelper::LogParam("x", {}));
    eng->RunFrames(5);
    EXPECT_TRUE(LogHas("ZELTHHelper.SendLog: no log address is set"));
    EXPECT_TRUE(server.Targets().empty());
    EXPECT_TRUE(Queue().empty()) << "an event that had a network is not queued";
}

// Offline, events wait in the queue (only when asked to), up to 99 parts of it; back online the
// routine sends one entry every 1.5 s, oldest first, until the queue is empty.
TEST_F(LogSenderTest, OfflineEventsWaitInABoundedQueueThatTheRoutineEmpties) {
    bool online = false;
    ZELTHHelper::SetReachability([&online] { return online; });
    auto send = [&](const std::string& name, bool writeQueue) {
        Quorvane::TaskManager::StartRoutine(ZELTHHelper::SendLog(
            ZELTHHelper::analyticsLogURL(), ZELTHHelper::LogParam(name, {}), writeQueue));
    };
    send("a", true);
    send("b", false);
    send("c", true);
    EXPECT_EQ(Queue(), "&e=a|&e=c|");
    EXPECT_TRUE(LogHas("ZELTHHelper.SendLog NetworkReachability.NotReachable"));
    EXPECT_EQ(ZELTHHelper::PopLogQueue(), "&e=a");

    // A queue written with a leading bar loses it; one of 99 parts takes one more, then no more.
    prefs->StoreText("ZELTHLogQueue", "|&e=a|&e=c|");
    send("d", true);
    EXPECT_EQ(Queue(), "&e=a|&e=c|&e=d|");
    std::string full;
    for (int i = 0; i < 99; ++i) full += "&e=" + std::to_string(i) + "|";  // 99 entries, 100 parts
    prefs->StoreText("ZELTHLogQueue", full);
    send("late", true);
    EXPECT_EQ(Queue(), full);
    std::string almost;
    for (int i = 0; i < 98; ++i) almost += "&e=" + std::to_string(i) + "|";  // 99 parts
    prefs->StoreText("ZELTHLogQueue", almost);
    send("last", true);
    EXPECT_EQ(Queue(), almost + "&e=last|");

    prefs->StoreText("ZELTHLogQueue", "&e=a|&e=c|&e=a|");
    ZELTHHelper::DeleteLogQueue("&e=a");
    EXPECT_EQ(Queue(), "&e=c|") << "every copy of the entry goes";
    prefs->StoreText("ZELTHLogQueue", "&e=a|&e=c|");
    Quorvane::TaskManager::StartRoutine(ZELTHHelper::SendLogQueue());
    eng->RunFrames(200);
    EXPECT_TRUE(server.Targets().empty()) << "offline the routine only waits";
    EXPECT_EQ(Queue(), "&e=a|&e=c|");
    online = true;
    UntilTargets(1);
    ASSERT_EQ(server.Targets().size(), 1u);
    EXPECT_NE(server.Targets()[0].find("&e=a&ts="), std::string::npos);
    EXPECT_EQ(Queue(), "&e=c|");
    eng->RunSeconds(1.6);
    UntilTargets(2);
    ASSERT_EQ(server.Targets().size(), 2u);
    EXPECT_NE(server.Targets()[1].find("&e=c&ts="), std::string::npos);
    EXPECT_EQ(Queue(), "");
}

TEST_F(LogSenderTest, EncodeWithKeyCyclesTheKeyThenBase64) {
    struct Case {
        const char* text;
        const char* key;
        const char* encoded;
    };
    const Case cases[] = {
        {"abc", "", "YWJj"},               // no key: the text itself
        {"abc", "\x01", "YGNi"},           // a ^ 1, b ^ 1, c ^ 1
        {"abcd", "\x01\x02", "YGBiZg=="},  // the key cycles
        {"", "k", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ZELTHHelper::EncodeWithKey(c.text, c.key), c.encoded);
        EXPECT_EQ(ZELTHLight::EncodeWithKey(c.text, c.key), c.encoded);
    }
}

}  // namespace
}  // namespace svctest
