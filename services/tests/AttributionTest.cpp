// Attribution: set-up behind the consent gates, tracking switched by consent writes, conversion
// data and the campaign property, rich events only while tracking.
#include "ServicesFixture.h"

namespace svctest {
namespace {

using Quorvane::AppsFlyerManager;
using Quorvane::Context;
using Quorvane::Platform;

class AttributionTest : public ServicesTest {
protected:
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
    eng->RunFrames(1);
    EXPECT_EQ(AppsFlyerManager::CampaignName(), "organic");
    FirebaseReady();
    eng->RunFrames(2);
    bool found = false;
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
    EXPECT_TRUE(attribution.Lines().empty());
}

// An EU player who accepted the terms but refused targeting ads at first start: no tracking at that
// launch, none at the next, and none when only the terms answer is written again; a later "yes" to
// targeting turns it on.
TEST_F(AttributionTest, EuPlayerWhoRefusedTargetingIsNotTracked) {
    bridge->locale = "ES";
    prefs->StoreText("TOS_Agreed", "yes");
    prefs->StoreText("Targeting_Ads_Agreed", "no");
    LaunchGame();
    EXPECT_FALSE(attribution.IsTracking());
    Platform::SetTOSAgreed(true);
    eng->RunFrames(2);
    EXPECT_FALSE(attribution.IsTracking());
    AppsFlyerManager::TrackEvent("af_level1_clear", {{"af_level1_clear", "1"}});
    EXPECT_TRUE(AttributionLines("event").empty());

    Platform::SetTargetingAdsAgreed(true);
    eng->RunFrames(2);
    EXPECT_TRUE(attribution.IsTracking());
    Platform::SetTargetingAdsAgreed(false);
    EXPECT_FALSE(attribution.IsTracking());
}

TEST_F(AttributionTest, EuPlayerWhoRefusedTargetingStaysUntrackedAtTheNextLaunch) {
    bridge->locale = "NL";
    prefs->StoreText("TOS_Agreed", "yes");
    prefs->StoreText("Targeting_Ads_Agreed", "no");
    LaunchGame();
    eng.reset();
    ResetAll();
    platform::DesktopAttribution fresh("");
    platform::AttributionSdk::SetCurrent(&fresh);
    eng = std::make_unique<engine::Engine>(engine::EngineOptions{.manualClock = true});
    firebase = std::make_shared<TestFirebase>();
    LaunchGame();
    EXPECT_FALSE(fresh.IsTracking());
    EXPECT_TRUE(fresh.Lines().empty());
    eng.reset();
    platform::AttributionSdk::SetCurrent(&attribution);
}

TEST_F(AttributionTest, ConversionData) {
    struct Case {
        std::string text;
        std::string campaign;
    };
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
    const std::string token(128, 'k');
    Platform::OnFIRTokenReceived(token);
    eng->RunFrames(1);
    EXPECT_TRUE(attribution.HasUninstallToken());
    EXPECT_FALSE(LogHas(token.substr(0, 64)));
}

}  // namespace
}  // namespace svctest
