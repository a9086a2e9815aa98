// Cross-promotion reports: the address each report becomes, the maps and app ids that are refused
// before anything is sent, and the consent gate; a cpp-httplib server on 127.0.0.1 plays the
// attribution service's two endpoints.
#include <chrono>
#include <thread>

#include "Quorvane/AppsFlyerCustomSender.h"
#include "RecordingServer.h"
#include "ServicesFixture.h"
#include "platform/Settings.h"

namespace svctest {
namespace {

using Sender = Quorvane::AppsFlyerCustomSender;

// Each test calls Start itself, because the locale has to be on the bridge before the game is
// launched.
class CrossPromotionTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // The app id is appended straight to these addresses, so the closing slash matters:
        // "/click/" and "com.example.game" become "/click/com.example.game".
        platform::Settings::Override("attribution.click_url", server.Address() + "/click/");
        platform::Settings::Override("attribution.impression_url", server.Address() + "/impression/");
    }
    void Start(const std::string& locale = "KR") {
        bridge->locale = locale;
        LaunchGame();
    }
    void TearDown() override {
        // The reachability hook and the overrides are static and would otherwise carry over into
        // the next test.
        Sender::SetReachability(nullptr);
        platform::Settings::ClearOverrides();
        ServicesTest::TearDown();
    }
    // A complete map. The space in "site 1" and the ampersand in "banner&x" are there to show the
    // escaping: they arrive as site%201 and banner%26x. The order of the Set calls is the order in
    // the address.
    static Sender::Parameters Report(const std::string& appid) {
        Sender::Parameters p;
        p.Set("appid", appid);
        p.Set("af_siteid", "site 1");
        p.Set("af_ad", "banner&x");
        p.Set("af_cost_value", "0.5");
        p.Set("c", "spring");
        return p;
    }
    // Frames until the routine has logged the request's outcome (or a generous number of them).
    void UntilSent() {
        // Gives up silently after 3000 rounds, at least three seconds, and leaves the failure to
        // the caller's checks. The log has to be cleared before the send, or the outcome of an
        // earlier request ends the wait at once.
        for (int i = 0; i < 3000 && !LogHas("AppsFlyerCustomSender.SendLog result : "); ++i) {
            eng->RunFrames(1);
            // Real time has to pass as well as frames, because the server answers outside the
            // engine's clock.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    RecordingServer server;
};

TEST_F(CrossPromotionTest, EachReportBecomesOneGetInTheMapsOrder) {
    Start();
    struct Case {
        bool impression;
        std::string appid, target, logTail;
    };
    // The app id moves into the path, so the tail starts at af_siteid and ends with the three
    // fixed keys that the sender adds. Its leading "&" is why the addresses contain "?&".
    const std::string tail =
        "&af_siteid=site%201&af_ad=banner%26x&af_cost_value=0.5&c=spring&pid=quorvane"
        "&af_cost_model=CPI&af_cost_currency=USD";
    // An id with a digit gets "id" in front, so 1234567 becomes id1234567, while com.example.game
    // stays as it is. Impressions also carry the device's id ahead of the tail.
    const std::vector<Case> cases = {
        {false, "com.example.game", "/click/com.example.game?" + tail,
         "send to appsflyer. com.example.game af_siteid:site 1 af_ad:banner&x"},
        {false, "1234567", "/click/id1234567?" + tail, "send to appsflyer. id1234567 af_siteid:site 1"},
        {true, "1234567", "/impression/id1234567?&advertising_id=" + Sender::adid() + tail,
         "send to appsflyer. id1234567 advertising_id : " + Sender::adid() + " af_siteid : site 1"},
        {true, "com.example.game", "/impression/com.example.game?&idfa=" + Sender::adid() + tail,
         "send to appsflyer. com.example.game idfa : " + Sender::adid() + " af_siteid : site 1"},
        // A digit anywhere counts as a store id, as the attribution links are built.
        {true, "com.example.game2",
         "/impression/idcom.example.game2?&advertising_id=" + Sender::adid() + tail,
         "idcom.example.game2 advertising_id : " + Sender::adid()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        engine::Log::ClearRecent();
        // The server keeps the targets of all rows, so the check is for exactly one more than
        // before.
        auto before = server.Targets().size();
        auto p = Report(c.appid);
        c.impression ? Sender::SendCPImpressionEvent(p) : Sender::SendCPClickEvent(p);
        EXPECT_EQ(p.Get("pid"), "quorvane");  // the caller's map gains the fixed keys
        UntilSent();
        auto targets = server.Targets();
        ASSERT_EQ(targets.size(), before + 1);
        EXPECT_EQ(targets.back(), c.target);
        EXPECT_TRUE(LogHas(c.logTail));
        EXPECT_FALSE(LogHas("www.error"));
    }
}

TEST_F(CrossPromotionTest, IncompleteMapsAndUnsafeAppIdsSendNothing) {
    Start();
    struct Case {
        std::string missing, appid, line;
    };
    const std::vector<Case> cases = {
        {"af_siteid", "com.example.game",
         "AppsFlyerCustomSender.ValidateParameters::paramters are invalid!!! (af_siteid)"},
        {"c", "com.example.game", "AppsFlyerCustomSender.ValidateParameters::paramters are invalid!!! (c)"},
        {"", "../../admin?x=1", "appid is neither a package name nor a store id"},
        {"", "com.example.game/../x", "appid is neither a package name nor a store id"},
        {"", "evil.com:80@host", "appid is neither a package name nor a store id"},
        {"", "", "appid is neither a package name nor a store id"},
        {"", "com..game", "appid is neither a package name nor a store id"},
    };
    for (const auto& c : cases) {
        // Click and impression go through the same refusals, so each row runs once for either
        // kind.
        for (bool impression : {false, true}) {
            SCOPED_TRACE(c.appid + "/" + c.missing);
            engine::Log::ClearRecent();
            Sender::Parameters p;
            // Copies the complete map except for one key. An empty `missing` matches no key, so
            // those rows have a full map and fail on the app id alone.
            for (auto& [k, v] : Report(c.appid))
                if (k != c.missing) p.Set(k, v);
            impression ? Sender::SendCPImpressionEvent(p) : Sender::SendCPClickEvent(p);
            EXPECT_TRUE(LogHas(c.line));
            // For a missing key the sending method logs a second line under its own name, which
            // tells the two kinds of report apart.
            if (!c.missing.empty()) {
                EXPECT_TRUE(LogHas(impression ? "SendCPImpressionEvent::paramters are invalid!!!"
                                              : "SendCPClickEvent::parameters are invalid!!!"));
            }
            EXPECT_FALSE(LogHas("send to appsflyer"));
        }
    }
    // Gives a request that had slipped through time to arrive; without these frames an empty list
    // would prove little.
    eng->RunFrames(30);
    EXPECT_TRUE(server.Targets().empty());
}

TEST_F(CrossPromotionTest, ConsentAndReachabilityGateTheRequestOnly) {
    Start("DE");  // EU, no terms agreed
    auto p = Report("com.example.game");
    Sender::SendCPClickEvent(p);
    eng->RunFrames(5);
    EXPECT_TRUE(LogHas("send to appsflyer. com.example.game"));
    EXPECT_TRUE(LogHas("ZELTHLight.SendLog GDPR not agreed"));

    // With consent given, reachability is the one gate left to stop the second send.
    Quorvane::Platform::SetTOSAgreed(true);
    Sender::SetReachability([] { return false; });
    engine::Log::ClearRecent();
    // The map already holds the fixed keys from the first send, and it must still be accepted.
    Sender::SendCPClickEvent(p);
    eng->RunFrames(5);
    EXPECT_TRUE(LogHas("send to appsflyer."));
    // The short text matches both the consent refusal and the request's result line, so an
    // unreachable network has to stop the request without either.
    EXPECT_FALSE(LogHas("SendLog"));
    EXPECT_TRUE(server.Targets().empty());
}

}  // namespace
}  // namespace svctest
