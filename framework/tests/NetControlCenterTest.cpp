/*
 * Runs the control-center client against an HTTP server on loopback, from the enciphered query
 * through the worker and the parser to the alert and its grant. The fixture hands the client
 * callbacks that record what it does and points its address setting at the server. A test sets the
 * reply, runs an exchange and compares the recorded levels, grants and alerts. Replies and pushes
 * arrive on other threads and are handed over while frames run, so frames must run before the
 * checks. The client keeps static state, which is reset before and after each test.
 */
#include <gtest/gtest.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "NetTestSupport.h"
#include "Quorvane/ControlCenter.h"
#include "Quorvane/Encryptor.h"
#include "Quorvane/QuorvaneRequest.h"
#include "platform/Firebase.h"

using nettest::kKey;
using Quorvane::ControlCenter;
using Quorvane::Encryptor;
using Quorvane::QuorvaneRequest;

namespace {

// The control center on loopback: deciphers the query and answers with an enciphered reply.
class StandIn {
public:
    // Reply enciphers the text in reply, Garbage sends a plain page that cannot be deciphered, and
    // Hold keeps the request open until Release or for ten seconds at the longest.
    enum class Mode { Reply, Garbage, Hold };
    StandIn() {
        // This handler runs on a thread of the server. The mode and the reply are plain members,
        // so a test sets them before it starts a request and reads the query only after the
        // workers are done.
        server_.Get("/api/v1/profile", [this](const httplib::Request& req, httplib::Response& res) {
            ++hits;
            query = Encryptor::Decrypt(req.get_param_value("data"), kKey, kKey).value_or("<undecipherable>");
            if (mode == Mode::Hold) {
                std::unique_lock lock(mutex_);
                // The predicate makes a Release that came before the wait count as well, so no
                // wake-up is lost.
                released_.wait_for(lock, std::chrono::seconds(10), [this] { return release_; });
                return;
            }
            res.set_content(
                mode == Mode::Garbage ? "<html>oops</html>" : *Encryptor::Encrypt(reply, kKey, kKey),
                "text/plain");
        });
        // The system picks a free port. It is bound before the thread starts, so Address is valid
        // as soon as the constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        // Started in the constructor's body, when the mutex, the condition and the other members
        // that the handler uses already exist.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~StandIn() {
        // A held handler must be let go first: the listening thread ends only after its running
        // handlers do, so the join below would otherwise wait out the hold.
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
    // Counted on a server thread and read or reset on the test's thread, hence atomic.
    std::atomic<int> hits{0};

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
};

// One recorded call of walletGain.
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
        // Clears what an earlier test left in the static client before the new environment goes
        // in.
        ControlCenter::ResetForTests();
        Quorvane::ControlCenterEnvironment env;
        env.isEU = [this] { return eu; };
        env.isReachable = [this] { return reachable; };
        env.setUserLv = [this](int lv) { levels.push_back(lv); };
        env.appID = [] { return "app7"; };
        env.storeType = [] { return "GoogleStore"; };
        env.uuid = [] { return "u-1_GUID"; };
        env.adid = [] { return "ad-1"; };
        env.installTimeStr = [] { return "2024-05-01+18%3a56%3a02+GMT"; };
        env.installVersion = [] { return "0.9"; };
        // Two ids have a display name and the rest have none. The name is what the alert's item
        // line shows.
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
            // Records whether the used mark was already stored at the moment of the save, which
            // the final state alone could not tell.
            order.push_back(Prefs().HasEntry(markKey) ? "save(marked)" : "save");
            return true;
        };
        env.cloudCopy = [this](const std::string& id) { order.push_back("cloud:" + id); };
        env.firebaseFinished = [] { return true; };
        env.firebaseUsable = [this] { return firebaseUsable; };
        ControlCenter::SetEnvironment(env);
        platform::Settings::Override(ControlCenter::kAddressSetting, server.Address());
        QuorvaneRequest::SetTimeouts(5, 15);
    }
    void TearDown() override {
        // The held request is freed first, then the workers are waited for, and only then is the
        // environment emptied. Its callbacks capture this fixture, so they must be gone before the
        // fixture is.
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
    // False unless a test installs a Firebase of its own.
    bool firebaseUsable = false;
    bool reachable = true;
    std::vector<int> levels;
    std::vector<Grant> grants;
    // Shared by the gain, save and cloud callbacks, so one list shows their sequence across the
    // wallet and the cloud.
    std::vector<std::string> order;
    // The preference key whose presence walletSave notes. It is the idx of the gift in the tests
    // that compare the order.
    std::string markKey = "g1";
};

TEST_F(NetControlCenter, GoodReplySetsTheLevelAndShowsTheFirstNewMessage) {
    // A stored preference under a message's idx is what marks it as used, so the reply's first
    // message is passed over and "g1" is the first new one.
    Prefs().StoreInt("old", 1);  // used before
    server.reply = R"({"protocolVer":"2.1","userLv":536871936,"message":[
        {"idx":"old","title":"Old","desc":"again","item":"","amount":""},
        {"idx":"g1","title":"Gift%21","desc":"For+you","item":"hammer","amount":"3","needAck":"1"},
        {"idx":"g2","title":"Second","desc":"later","item":"","amount":""}]})";
    Exchange();
    // The values stand in the query as the environment gave them: the "%3a" and "+" of the install
    // time are not escaped a second time.
    EXPECT_EQ(server.query,
              "protocolVer=2.1&appId=app7&UUID=u-1_GUID&aid=ad-1&it=2024-05-01+18%3a56%3a02+GMT&iv=0.9&cv=1.0"
              "&country=US&platform=go&device=phone");
    EXPECT_EQ(levels, std::vector<int>{536871936});
    // One alert at a time: "g2" is dropped and comes again with a later reply.
    ASSERT_EQ(plugin_.alerts.size(), 1u);
    // Title and description arrive URL-encoded: "Gift%21" becomes "Gift!" and "For+you" becomes
    // "For you". The item's name and amount follow on a line of their own.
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
    // The mark is stored after the gain and before the save. An item other than coins makes no
    // cloud copy.
    EXPECT_EQ(order, (std::vector<std::string>{"gain", "save(marked)"}));
}

TEST_F(NetControlCenter, CoinsGoThroughTheWalletToTheCloudAndOnlyOnce) {
    server.reply =
        R"({"userLv":1024,"message":[{"idx":"g1","title":"T","desc":"","item":"gamemoney","amount":"50"}]})";
    Exchange();
    ASSERT_EQ(plugin_.alerts.size(), 1u);
    // With an empty description the text starts at the item line, without a blank line above it.
    // The "gamemoney" of the reply is shown as "coin".
    EXPECT_EQ(plugin_.alerts[0].message, "coin x 50");
    PressOk();
    // The cloud copy comes last, after the wallet has been saved.
    EXPECT_EQ(order, (std::vector<std::string>{"gain", "save(marked)", "cloud:coin"}));
    // The same gift again, by push (not compared with used ids): shown, but nothing granted twice.
    platform::PushMessage push;
    push.data = {{"idx", "g1"}, {"title", "T"}, {"desc", "d"}, {"item", "gamemoney"}, {"amount", "50"}};
    // The push comes in on another thread, and the join makes sure it has been handed in before
    // the frame below runs.
    std::thread([&] { ControlCenter::OnFIRMessageReceived(push); }).join();
    Frames(1);
    ASSERT_EQ(plugin_.alerts.size(), 2u);
    PressOk();
    // Still one grant: the stored mark is looked at again when OK is pressed, not only when a
    // reply is read.
    EXPECT_EQ(grants.size(), 1u);
    // And by a reply: dropped as used.
    Exchange();
    // The count stays at two, the alerts of the first reply and of the push.
    EXPECT_EQ(plugin_.alerts.size(), 2u);
}

TEST_F(NetControlCenter, MessagesNamingGameKeysOrNoKeyAreDropped) {
    Prefs().StoreText("wallet_inventory", "[\"coin\", 5]");
    // An idx becomes a preference key once its message is accepted, so one that is empty or names
    // a key of the game must not get through. The third has the form of the slot keys that Alarm
    // stores, "QV_ALARM_" and the alarm's key.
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
    // The text is compared as well as the missing alert, because a mark would have replaced it
    // with a 1.
    EXPECT_EQ(Prefs().TextValue("wallet_inventory"), "[\"coin\", 5]");
    EXPECT_FALSE(Prefs().HasEntry("DAILY_MISSION_RESET"));
}

TEST_F(NetControlCenter, ZeroAmountGrantsNothingAndStaysUnmarked) {
    server.reply =
        R"({"userLv":1024,"message":[{"idx":"z","title":"T","desc":"D","item":"hammer","amount":"0"}]})";
    Exchange();
    ASSERT_EQ(plugin_.alerts.size(), 1u);
    EXPECT_EQ(plugin_.alerts[0].message, "D\nHammer x 0");
    PressOk();
    EXPECT_TRUE(grants.empty());
    // Without a mark the message does not count as used, so a later reply can show it again.
    EXPECT_FALSE(Prefs().HasEntry("z"));
}

TEST_F(NetControlCenter, BadReplyShowsNothingAndKeepsTheLevel) {
    server.mode = StandIn::Mode::Garbage;
    Exchange();
    // The request did reach the server, so what fails is the reply and not the connection.
    EXPECT_EQ(server.hits, 1);
    EXPECT_TRUE(levels.empty());
    EXPECT_TRUE(plugin_.alerts.empty());
    EXPECT_TRUE(LogHas("QuorvaneRequest.decrypt Fail.. text : <html>oops</html>"));
    // The flag must fall after a failure too, or the second exchange below would be refused as
    // still running.
    EXPECT_FALSE(ControlCenter::IsDataDownLoading());
    // A reply that deciphers but is not a record.
    server.mode = StandIn::Mode::Reply;
    // Valid JSON, but an array at the top, so it passes the cipher and is refused by the parser.
    server.reply = "[1,2]";
    Exchange();
    EXPECT_TRUE(levels.empty());
    EXPECT_TRUE(LogHas("ControlCenter.ParseControlCenterInfo - JsonDeserializationException - "));
}

TEST_F(NetControlCenter, TimeOutIsAFailedRequest) {
    server.mode = StandIn::Mode::Hold;
    // The second limit is cut to 0.2 seconds, far below the ten seconds for which the server may
    // hold the request.
    QuorvaneRequest::SetTimeouts(5, 0.2);
    ControlCenter::GetControlCenterInfo();
    ControlCenter::GetControlCenterInfo();  // refused while the first runs
    QuorvaneRequest::WaitForWorkers();
    // Only after the worker has given up. An earlier release would end the request before its time
    // ran out.
    server.Release();
    Frames(2);
    // One hit for two calls: the second was turned away before it reached the server.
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
    // The level is set without any reply, so the device still ends up with a usable profile.
    EXPECT_EQ(levels, std::vector<int>{1024});
    EXPECT_TRUE(LogHas("ControlCenter.GetControlCenterInfo set default profile for eu"));
}

// The subscription to push messages must not hang on the profile request, so it is tried with a
// request, in the EU where none is sent, and without a network.
TEST_F(NetControlCenter, EveryDeviceTakesPushMessagesFromTheFirstUse) {
    platform::FakeFirebase firebase;
    platform::Firebase::SetCurrent(&firebase);
    firebaseUsable = true;
    struct Case {
        const char* what;
        bool eu, reachable;
        int hits;
    };
    const std::vector<Case> cases = {
        {"outside the EU", false, true, 1}, {"an EU device", true, true, 0}, {"no network", false, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Makes each case a first use. Otherwise the subscription made by the first case could
        // serve the later ones and hide a missing one.
        ControlCenter::ResetForTests();
        plugin_.alerts.clear();
        server.hits = 0;
        eu = c.eu;
        reachable = c.reachable;
        server.reply = R"({"userLv":1024})";
        Exchange();
        EXPECT_EQ(server.hits, c.hits);
        platform::PushMessage push;
        push.notification = platform::PushNotification{"Hello", "World"};
        // Delivered through the fake messaging and not by calling the client, so an alert proves
        // that the client has subscribed.
        std::thread([&] { firebase.CloudMessaging().DeliverMessage(push); }).join();
        Frames(1);
        ASSERT_EQ(plugin_.alerts.size(), 1u);
        EXPECT_EQ(plugin_.alerts[0].title, "Hello");
        // Only one alert is open at a time, so this one is closed before the next case expects its
        // own.
        plugin_.CancelAlert();
        Frames(1);
    }
    ControlCenter::ResetForTests();  // unsubscribes before the Firebase goes
    platform::Firebase::SetCurrent(nullptr);
}

TEST_F(NetControlCenter, UserLvMustBeAWhole32BitInteger) {
    struct Case {
        const char* userLv;        // the JSON value in the reply
        std::optional<int> level;  // the level set, none when the reply is refused
    };
    // A level may be a JSON integer or a text made wholly of a decimal integer. Cutting to 32 bits
    // would turn 2147483648 into -2147483648 and 4294967295 into -1, so values out of range are
    // refused. 1e3 is refused although it equals 1000, because JSON parsers read it as a
    // floating-point number.
    const std::vector<Case> cases = {
        {"536871936", 536871936},
        {"\"1024\"", 1024},
        {"-1", -1},  // in range: the profile turns it into 1024 with its own error line
        {"2147483647", 2147483647},
        {"-2147483648", INT_MIN},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"4294967295", std::nullopt},
        {"18446744073709551615", std::nullopt},
        {"\"18446744073709551615\"", std::nullopt},
        {"\"12abc\"", std::nullopt},
        {"\" 12\"", std::nullopt},
        {"\"12 \"", std::nullopt},
        {"\"\"", std::nullopt},
        {"\"0x10\"", std::nullopt},
        {"12.5", std::nullopt},
        {"1e3", std::nullopt},
        {"true", std::nullopt},
        {"[1024]", std::nullopt},
        {"{}", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.userLv);
        // A refusal logged by an earlier case would otherwise satisfy the check for this one.
        engine::Log::ClearRecent();
        levels.clear();
        auto data = ControlCenter::ParseControlCenterInfo(std::string(R"({"userLv":)") + c.userLv + "}");
        ASSERT_EQ(data.has_value(), c.level.has_value());
        if (data) {
            EXPECT_EQ(data->userLv, *c.level);
        } else {
            EXPECT_TRUE(LogHas("ControlCenter.ParseControlCenterInfo - JsonDeserializationException - "));
        }
        // Through the client: a refused reply leaves the level as it was.
        server.reply = std::string(R"({"userLv":)") + c.userLv + "}";
        Exchange();
        // Exactly one level for an accepted value, so the direct parse above sets none. The level
        // is set only when a reply comes through the client.
        EXPECT_EQ(levels, c.level ? std::vector<int>{*c.level} : std::vector<int>{});
    }
}

TEST_F(NetControlCenter, NoAddressFailsAtOnceWithoutTellingTheAddressOrKey) {
    platform::Settings::Override(ControlCenter::kAddressSetting, "");
    Exchange();
    EXPECT_EQ(server.hits, 0);
    EXPECT_TRUE(levels.empty());
    // Nothing was sent, yet the flag is down again, which the second exchange below needs.
    EXPECT_FALSE(ControlCenter::IsDataDownLoading());
    EXPECT_TRUE(LogHas("no control-center address is set"));
    // Neither the address nor the key ever reach the log.
    platform::Settings::Override(ControlCenter::kAddressSetting, server.Address());
    // A complete exchange uses both the address and the key, so the searches below cover a
    // successful request as well as the failed one.
    server.reply = R"({"userLv":1024})";
    Exchange();
    EXPECT_EQ(levels, std::vector<int>{1024});
    EXPECT_FALSE(LogHas("127.0.0.1"));
    EXPECT_FALSE(LogHas(kKey));
}

TEST_F(NetControlCenter, TransportRefusesPlainHttpToOtherHostsAndReportsConnectionErrors) {
    std::vector<std::string> got;
    // A refused request still calls back, with an empty text, so the caller learns that it is
    // over.
    QuorvaneRequest::GET("http://example.com/x", [&](const std::string& t) { got.push_back("a:" + t); });
    // Loopback may use plain http, so this one gets as far as the connection, which fails on port
    // 1. The caller sees the same empty text.
    QuorvaneRequest::GET("http://127.0.0.1:1/x", [&](const std::string& t) { got.push_back("b:" + t); });
    // Without a callback there is nobody to answer, so no request object is returned.
    EXPECT_EQ(QuorvaneRequest::GET("http://127.0.0.1:1/y", nullptr), nullptr);
    QuorvaneRequest::WaitForWorkers();
    Frames(1);
    // Two requests on their own workers: either may answer first.
    std::sort(got.begin(), got.end());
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
    // A push without data has no idx of its own, so "fbmessage" is used and OK stores it as the
    // mark.
    EXPECT_EQ(Prefs().IntValue("fbmessage"), 1);
    server.reply = R"({"userLv":1024,"message":[{"idx":"fbmessage","title":"T","desc":"D"}]})";
    Exchange();
    // The mark left by the push also holds against a reply with the same idx, so no second alert
    // comes.
    EXPECT_EQ(plugin_.alerts.size(), 1u);
}
