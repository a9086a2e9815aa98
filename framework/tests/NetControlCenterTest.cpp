#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "NetTestSupport.h"
#include "Quorvane/ControlCenter.h"
#include "Quorvane/Encryptor.h"
#include "Quorvane/QuorvaneRequest.h"
#include "platform/Firebase.h"

using Quorvane::ControlCenter;
using Quorvane::Encryptor;
using Quorvane::QuorvaneRequest;
using nettest::kKey;

namespace {

// The control center on loopback: deciphers the query and answers with an enciphered reply.
class StandIn {
public:
    enum class Mode { Reply, Garbage, Hold };
    StandIn() {
        server_.Get("/api/v1/profile", [this](const httplib::Request& req, httplib::Response& res) {
            ++hits;
            query = Encryptor::Decrypt(req.get_param_value("data"), kKey, kKey).value_or("<undecipherable>");
            if (mode == Mode::Hold) {
                std::unique_lock lock(mutex_);
                released_.wait_for(lock, std::chrono::seconds(10), [this] { return release_; });
                return;
            }
            res.set_content(mode == Mode::Garbage ? "<html>oops</html>" : *Encryptor::Encrypt(reply, kKey, kKey),
                            "text/plain");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~StandIn() {
        Release();
        server_.stop();
        thread_.join();
    }
    void Release() {
        std::lock_guard lock(mutex_);
        release_ = true;
        released_.notify_all();
    }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_); }

    Mode mode = Mode::Reply;
    std::string reply;
    std::string query;
    std::atomic<int> hits{0};

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
};

struct Grant {
    std::string id;
    int count;
    std::string where;
};

}  // namespace

class NetControlCenter : public nettest::FrameworkFixture {
protected:
    void SetUp() override {
        FrameworkFixture::SetUp();
        ControlCenter::ResetForTests();
        Quorvane::ControlCenterEnvironment env;
        env.isEU = [this] { return eu; };
        env.setUserLv = [this](int lv) { levels.push_back(lv); };
        env.appID = [] { return "app7"; };
        env.storeType = [] { return "GoogleStore"; };
        env.uuid = [] { return "u-1_GUID"; };
        env.adid = [] { return "ad-1"; };
        env.installTimeStr = [] { return "2024-05-01+18%3a56%3a02+GMT"; };
        env.installVersion = [] { return "0.9"; };
        env.inventoryItemName = [](const std::string& id) -> std::optional<std::string> {
            if (id == "hammer") return "Hammer";
            if (id == "coin") return "coin";
            return std::nullopt;
        };
        env.walletGain = [this](const std::string& id, int n, const std::string& where) {
            grants.push_back({id, n, where});
            order.push_back("gain");
        };
        env.walletSave = [this] {
            order.push_back(Prefs().HasEntry(markKey) ? "save(marked)" : "save");
            return true;
        };
        env.cloudCopy = [this](const std::string& id) { order.push_back("cloud:" + id); };
        env.firebaseFinished = [] { return true; };
        env.firebaseUsable = [] { return false; };
        ControlCenter::SetEnvironment(env);
        platform::Settings::Override(ControlCenter::kAddressSetting, server.Address());
        QuorvaneRequest::SetTimeouts(5, 15);
    }
    void TearDown() override {
        server.Release();
        QuorvaneRequest::WaitForWorkers();
        ControlCenter::SetEnvironment({});
        ControlCenter::ResetForTests();
        FrameworkFixture::TearDown();
    }
    // One exchange: ask, let the worker finish, let the task runner hand the reply over.
    void Exchange() {
        ControlCenter::GetControlCenterInfo();
        QuorvaneRequest::WaitForWorkers();
        Frames(2);
    }
    void PressOk() {
        plugin_.AnswerAlert("OK");
        Frames(1);
    }

    StandIn server;
    bool eu = false;
    std::vector<int> levels;
    std::vector<Grant> grants;
    std::vector<std::string> order;
    std::string markKey = "g1";
};

TEST_F(NetControlCenter, GoodReplySetsTheLevelAndShowsTheFirstNewMessage) {
    Prefs().StoreInt("old", 1);  // used before
    server.reply = R"({"protocolVer":"2.1","userLv":536871936,"message":[
        {"idx":"old","title":"Old","desc":"again","item":"","amount":""},
        {"idx":"g1","title":"Gift%21","desc":"For+you","item":"hammer","amount":"3","needAck":"1"},
        {"idx":"g2","title":"Second","desc":"later","item":"","amount":""}]})";
    Exchange();
    EXPECT_EQ(server.query,
              "protocolVer=2.1&appId=app7&UUID=u-1_GUID&aid=ad-1&it=2024-05-01+18%3a56%3a02+GMT&iv=0.9&cv=1.0"
              "&country=US&platform=go&device=phone");
    EXPECT_EQ(levels, std::vector<int>{536871936});
    // One alert at a time: "g2" is dropped and comes again with a later reply.
    ASSERT_EQ(plugin_.alerts.size(), 1u);
    EXPECT_EQ(plugin_.alerts[0].title, "Gift!");
    EXPECT_EQ(plugin_.alerts[0].message, "For you\nHammer x 3");
    EXPECT_EQ(plugin_.alerts[0].positive, "OK");
    EXPECT_FALSE(ControlCenter::IsDataDownLoading());
    PressOk();
    ASSERT_EQ(grants.size(), 1u);
    EXPECT_EQ(grants[0].id, "hammer");
    EXPECT_EQ(grants[0].count, 3);
    EXPECT_EQ(grants[0].where, "ControlCenter_g1");
    EXPECT_EQ(Prefs().IntValue("g1"), 1);
    EXPECT_EQ(order, (std::vector<std::string>{"gain", "save(marked)"}));
}

TEST_F(NetControlCenter, CoinsGoThroughTheWalletToTheCloudAndOnlyOnce) {
    server.reply = R"({"userLv":1024,"message":[{"idx":"g1","title":"T","desc":"","item":"gamemoney","amount":"50"}]})";
    Exchange();
    ASSERT_EQ(plugin_.alerts.size(), 1u);
    EXPECT_EQ(plugin_.alerts[0].message, "coin x 50");
    PressOk();
    EXPECT_EQ(order, (std::vector<std::string>{"gain", "save(marked)", "cloud:coin"}));
    // The same gift again, by push (not compared with used ids): shown, but nothing granted twice.
    platform::PushMessage push;
    push.data = {{"idx", "g1"}, {"title", "T"}, {"desc", "d"}, {"item", "gamemoney"}, {"amount", "50"}};
    std::thread([&] { ControlCenter::OnFIRMessageReceived(push); }).join();
    Frames(1);
    ASSERT_EQ(plugin_.alerts.size(), 2u);
    PressOk();
    EXPECT_EQ(grants.size(), 1u);
    // And by a reply: dropped as used.
    Exchange();
    EXPECT_EQ(plugin_.alerts.size(), 2u);
}

TEST_F(NetControlCenter, MessagesNamingGameKeysOrNoKeyAreDropped) {
    Prefs().StoreText("wallet_inventory", "[\"coin\", 5]");
    server.reply = R"({"userLv":1024,"message":[
        {"idx":"","title":"T","desc":"empty idx"},
        {"idx":"DAILY_MISSION_RESET","title":"T","desc":"game key"},
        {"idx":"QV_ALARM_ALARM_a1","title":"T","desc":"game key family"}]})";
    Exchange();
    EXPECT_TRUE(plugin_.alerts.empty());
    // A push carries no used-id check; its idx still must not overwrite game state.
    platform::PushMessage push;
    push.data = {{"idx", "wallet_inventory"}, {"title", "T"}, {"desc", "d"}};
    ControlCenter::OnFIRMessageReceived(push);
    Frames(1);
    EXPECT_TRUE(plugin_.alerts.empty());
    EXPECT_EQ(Prefs().TextValue("wallet_inventory"), "[\"coin\", 5]");
    EXPECT_FALSE(Prefs().HasEntry("DAILY_MISSION_RESET"));
}

TEST_F(NetControlCenter, ZeroAmountGrantsNothingAndStaysUnmarked) {
    server.reply = R"({"userLv":1024,"message":[{"idx":"z","title":"T","desc":"D","item":"hammer","amount":"0"}]})";
    Exchange();
    ASSERT_EQ(plugin_.alerts.size(), 1u);
    EXPECT_EQ(plugin_.alerts[0].message, "D\nHammer x 0");
    PressOk();
    EXPECT_TRUE(grants.empty());
    EXPECT_FALSE(Prefs().HasEntry("z"));
}

TEST_F(NetControlCenter, BadReplyShowsNothingAndKeepsTheLevel) {
    server.mode = StandIn::Mode::Garbage;
    Exchange();
    EXPECT_EQ(server.hits, 1);
    EXPECT_TRUE(levels.empty());
    EXPECT_TRUE(plugin_.alerts.empty());
    EXPECT_TRUE(LogHas("QuorvaneRequest.decrypt Fail.. text : <html>oops</html>"));
    EXPECT_FALSE(ControlCenter::IsDataDownLoading());
    // A reply that deciphers but is not a record.
    server.mode = StandIn::Mode::Reply;
    server.reply = "[1,2]";
    Exchange();
    EXPECT_TRUE(levels.empty());
    EXPECT_TRUE(LogHas("ControlCenter.ParseControlCenterInfo - JsonDeserializationException - "));
}

TEST_F(NetControlCenter, TimeOutIsAFailedRequest) {
    server.mode = StandIn::Mode::Hold;
    QuorvaneRequest::SetTimeouts(5, 0.2);
    ControlCenter::GetControlCenterInfo();
    ControlCenter::GetControlCenterInfo();  // refused while the first runs
    QuorvaneRequest::WaitForWorkers();
    server.Release();
    Frames(2);
    EXPECT_EQ(server.hits, 1);
    EXPECT_TRUE(LogHas("ControlCenter.GetControlCenterInfo isDataDownLoading"));
    EXPECT_TRUE(LogHas("QuorvaneRequest www.error : "));
    EXPECT_TRUE(levels.empty());
    EXPECT_TRUE(plugin_.alerts.empty());
    EXPECT_FALSE(ControlCenter::IsDataDownLoading());
}

TEST_F(NetControlCenter, EuDeviceSendsNothingAndGetsTheDefaultLevel) {
    eu = true;
    Exchange();
    EXPECT_EQ(server.hits, 0);
    EXPECT_EQ(levels, std::vector<int>{1024});
    EXPECT_TRUE(LogHas("ControlCenter.GetControlCenterInfo set default profile for eu"));
}

TEST_F(NetControlCenter, NoAddressFailsAtOnceWithoutTellingTheAddressOrKey) {
    platform::Settings::Override(ControlCenter::kAddressSetting, "");
    Exchange();
    EXPECT_EQ(server.hits, 0);
    EXPECT_TRUE(levels.empty());
    EXPECT_FALSE(ControlCenter::IsDataDownLoading());
    EXPECT_TRUE(LogHas("no control-center address is set"));
    // Neither the address nor the key ever reach the log.
    platform::Settings::Override(ControlCenter::kAddressSetting, server.Address());
    server.reply = R"({"userLv":1024})";
    Exchange();
    EXPECT_EQ(levels, std::vector<int>{1024});
    EXPECT_FALSE(LogHas("127.0.0.1"));
    EXPECT_FALSE(LogHas(kKey));
}

TEST_F(NetControlCenter, TransportRefusesPlainHttpToOtherHostsAndReportsConnectionErrors) {
    std::vector<std::string> got;
    QuorvaneRequest::GET("http://example.com/x", [&](const std::string& t) { got.push_back("a:" + t); });
    QuorvaneRequest::GET("http://127.0.0.1:1/x", [&](const std::string& t) { got.push_back("b:" + t); });
    EXPECT_EQ(QuorvaneRequest::GET("http://127.0.0.1:1/y", nullptr), nullptr);
    QuorvaneRequest::WaitForWorkers();
    Frames(1);
    EXPECT_EQ(got, (std::vector<std::string>{"a:", "b:"}));
    EXPECT_TRUE(LogHas("QuorvaneRequest www.error : plain http is refused"));
}

TEST_F(NetControlCenter, PushNotificationWithoutDataBecomesAnFbmessage) {
    platform::PushMessage push;
    push.notification = platform::PushNotification{"Hello", "World"};
    std::thread([&] { ControlCenter::OnFIRMessageReceived(push); }).join();
    EXPECT_TRUE(plugin_.alerts.empty());  // not before the main thread's drain
    Frames(1);
    ASSERT_EQ(plugin_.alerts.size(), 1u);
    EXPECT_EQ(plugin_.alerts[0].title, "Hello");
    PressOk();
    EXPECT_EQ(Prefs().IntValue("fbmessage"), 1);
    server.reply = R"({"userLv":1024,"message":[{"idx":"fbmessage","title":"T","desc":"D"}]})";
    Exchange();
    EXPECT_EQ(plugin_.alerts.size(), 1u);
}
