// Attribution: set-up behind the consent gates, tracking switched by consent writes, conversion
// data and the campaign property, rich events only while tracking.
#include "Quorvane/Promotion/AdMobUnits.h"
#include "ServicesFixture.h"

namespace svctest {
namespace {

using Quorvane::AppsFlyerManager;
using Quorvane::Context;
using Quorvane::Platform;

class AttributionTest : public ServicesTest {
protected:
    // Returns the recorded SDK lines of one kind, in the order they were written. A line without a
    // "kind" reads as null, matches no text and is left out. The result is a copy, so events
    // tracked later do not appear in it.
    std::vector<Json> AttributionLines(const std::string& kind) const {
        std::vector<Json> out;
        for (auto& l : attribution.Lines()) {
            Json j = Json::parse(l);
            if (j["kind"] == kind) out.push_back(j);
        }
        return out;
    }
};

TEST_F(AttributionTest, OutsideTheEuTheSdkStartsAndTheOrganicCampaignBecomesAProperty) {
    LaunchGame();
    EXPECT_TRUE(attribution.IsTracking());
    EXPECT_TRUE(Context::AppsFlyerHelper);
    EXPECT_EQ(attribution.DeviceId(), Quorvane::Profile::ADID());
    // The campaign name is read after a frame has run, and the property is looked for after the
    // Firebase check and two more frames.
    eng->RunFrames(1);
    EXPECT_EQ(AppsFlyerManager::CampaignName(), "organic");
    FirebaseReady();
    eng->RunFrames(2);
    bool found = false;
    // Each "c" property overwrites the result, so the last one sent decides: an earlier "organic"
    // followed by another campaign would fail.
    for (auto& p : Events("user_property"))
        if (p["name"] == "c") found = p["value"] == "organic";
    EXPECT_TRUE(found);
    AppsFlyerManager::TrackEvent("af_level1_clear", {{"af_level1_clear", "1"}});
    auto events = AttributionLines("event");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["values"]["af_level1_clear"], "1");
}

TEST_F(AttributionTest, EuPlayerWithoutTermsIsNeverSetUp) {
    bridge->locale = "IT";
    LaunchGame();
    EXPECT_FALSE(attribution.IsTracking());
    EXPECT_FALSE(Context::AppsFlyerHelper);
    AppsFlyerManager::TrackEvent("af_d1", {{"af_d1", "1"}});
    // No line of any kind may exist, which covers a start of the SDK as well as the event just
    // tracked.
    EXPECT_TRUE(attribution.Lines().empty());
}

// Tracking follows the terms answer alone: an EU player who accepted the terms and refused
// targeting ads is tracked at that launch and the next; the refusal still asks the ad network for
// non-personalised ads.
TEST_F(AttributionTest, TheTargetingAnswerOfTheFirstStartDoesNotStopTracking) {
    struct Case {
        const char* locale;
        const char* terms;      // stored answer, null = none
        const char* targeting;  // stored answer, null = none
        bool tracked;
        const char* npa;
    };
    // In the EU a missing targeting answer counts as a refusal, so DE is tracked but asks for
    // non-personalised ads. Outside it a stored "no" changes neither result: US is tracked with
    // npa "0". FR and IT show that refused and unanswered terms both prevent tracking.
    const Case cases[] = {
        {"ES", "yes", "no", true, "1"},       {"NL", "yes", "yes", true, "0"},
        {"DE", "yes", nullptr, true, "1"},    {"FR", "no", "no", false, "1"},
        {"IT", nullptr, nullptr, false, "1"}, {"US", nullptr, "no", true, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " terms " + (c.terms ? c.terms : "-") + " targeting " +
                     (c.targeting ? c.targeting : "-"));
        // The second launch keeps the store as the first one left it, so anything written during
        // the first launch that changed the outcome would show. The store is emptied at the first
        // launch alone, to keep one case's answers out of the next.
        for (int launch = 0; launch < 2; ++launch) {
            SCOPED_TRACE(launch == 0 ? "first launch" : "next launch");
            eng.reset();
            ResetAll();
            if (launch == 0) {
                prefs->RemoveAllEntries();
                if (c.terms) prefs->StoreText("TOS_Agreed", c.terms);
                if (c.targeting) prefs->StoreText("Targeting_Ads_Agreed", c.targeting);
            }
            // Each launch gets an SDK object of its own, so its tracking state and recorded lines
            // cannot come from an earlier launch.
            platform::DesktopAttribution sdk("");
            platform::AttributionSdk::SetCurrent(&sdk);
            eng = std::make_unique<engine::Engine>(engine::EngineOptions{.manualClock = true});
            bridge->locale = c.locale;
            firebase = std::make_shared<TestFirebase>();
            LaunchGame();
            EXPECT_EQ(sdk.IsTracking(), c.tracked);
            EXPECT_EQ(static_cast<bool>(Context::AppsFlyerHelper), c.tracked);
            EXPECT_EQ(Quorvane::Promotion::MakeAdRequest().extras.at("npa"), c.npa);
            AppsFlyerManager::TrackEvent("af_level1_clear", {{"af_level1_clear", "1"}});
            EXPECT_EQ(!sdk.Lines().empty(), c.tracked);
            // The engine has to end while sdk still exists, and the fixture's own object is made
            // current again before sdk leaves scope; otherwise the current SDK would point at a
            // destroyed object.
            eng.reset();
            platform::AttributionSdk::SetCurrent(&attribution);
        }
    }
}

// Once set up, each answer written switches tracking with it, the targeting answer too.
TEST_F(AttributionTest, LaterAnswersSwitchTrackingWhileTheComponentIsRegistered) {
    bridge->locale = "ES";
    prefs->StoreText("TOS_Agreed", "yes");
    LaunchGame();
    ASSERT_TRUE(attribution.IsTracking());
    // A refusal written while the game runs stops tracking at once, unlike the stored refusal read
    // at launch in the test above. Every write from here on reverses the state before it, so no
    // check can pass on a leftover value.
    Platform::SetTargetingAdsAgreed(false);
    EXPECT_FALSE(attribution.IsTracking());
    Platform::SetTargetingAdsAgreed(true);
    EXPECT_TRUE(attribution.IsTracking());
    Platform::SetTOSAgreed(false);
    EXPECT_FALSE(attribution.IsTracking());
    Platform::SetTOSAgreed(true);
    EXPECT_TRUE(attribution.IsTracking());
}

TEST_F(AttributionTest, ConversionData) {
    struct Case {
        std::string text;
        std::string campaign;
    };
    // The order of the rows matters, because they run against one campaign name: the last two
    // expect "spring_sale" only because the second row set it. Data that names no campaign, or
    // cannot be parsed, must leave the known one alone.
    const std::vector<Case> cases = {
        {R"({"af_status":"Organic"})", "organic"},
        {R"({"af_status":"Non-organic","campaign":"spring_sale"})", "spring_sale"},
        {R"({"af_status":"Non-organic"})", "spring_sale"},  // missing key: unchanged
        {"not json", "spring_sale"},
    };
    LaunchGame();
    for (auto& c : cases) {
        AppsFlyerManager::OnConversionData(c.text);
        EXPECT_EQ(AppsFlyerManager::CampaignName(), c.campaign) << c.text;
    }
    EXPECT_TRUE(LogHas("didReceiveConversionData Exception:"));
}

TEST_F(AttributionTest, ThePushTokenBecomesTheUninstallTokenAndIsNeverLogged) {
    LaunchGame();
    // A token of one repeated letter makes any 64-character stretch of it equal to the text
    // searched for below, so a log line with half the token is found whichever half it holds.
    const std::string token(128, 'k');
    Platform::OnFIRTokenReceived(token);
    eng->RunFrames(1);
    EXPECT_TRUE(attribution.HasUninstallToken());
    EXPECT_FALSE(LogHas(token.substr(0, 64)));
}

}  // namespace
}  // namespace svctest
