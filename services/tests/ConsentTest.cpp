// The consent flow by region, with the stored answers and the older keys, the targeting-ads
// setting, and pictures of every consent screen and of the ad placeholder.
#include <filesystem>
#include <map>
#include <optional>

#include "AdsFixture.h"
#include "Quorvane/GDPR/ConsentScreens.h"
#include "Quorvane/GDPR/GDPRAgreeAdvertisement.h"
#include "engine/Preferences.h"
#include "engine/media/Window.h"
#include "engine/ui/Ui.h"

namespace adstest {
namespace {

namespace ui = engine::ui;

// The consent step runs in the loading scene, before the framework's launch: only the seams.
class ConsentFlow : public AdsTest {
public:
    void SetUp() override {
        // The base set-up comes first because Seams hands over `bridge` and `light`, which the
        // base fixture provides.
        AdsTest::SetUp();
        Seams();
    }
    // Also called after each ResetFrameworkForTests, so every start gets a new MediationConsent
    // while the bridge and the light analytics stay the fixture's own.
    void Seams() {
        ExternalServices::SetNativeBridge(bridge);
        ExternalServices::SetLightAnalytics(light);
        ExternalServices::SetAdConsent(std::make_shared<GDPR::Promotion::MediationConsent>());
    }
    // A fresh first start on a store holding `stored`.
    void FreshStart(const std::string& country, const std::map<std::string, std::string>& stored) {
        // The old engine goes before the framework state is reset, and the new one is made as the
        // last step, once the store, the seams and the locale are in place. Because the engine
        // changes here, a Window made earlier would belong to the wrong one.
        eng.reset();
        ResetFrameworkForTests();
        GDPRReset();
        OpenPrefs();
        // Emptied so that a key missing from `stored` is really absent; Text tells an absent key
        // from a stored "no".
        prefs->RemoveAllEntries();
        for (auto& [k, v] : stored) {
            // These two older keys hold integers, so "1" goes through std::stoi and is stored as
            // 1. Their values in a case must therefore be numeric, or stoi throws.
            if (k == "GDPR_Agreed" || k == "QV_TermsAgree")
                prefs->StoreInt(k, std::stoi(v));
            else
                prefs->StoreText(k, v);
        }
        Seams();
        SetLocale(country);
        // Drops whatever was logged before this point, so a case compares only the events of its
        // own flow.
        light->events.clear();
        eng = std::make_unique<engine::Engine>(engine::EngineOptions{.manualClock = true});
    }
    // Which screen shows: "KR", "EU", "World", "Targeting" or "none".
    static std::string Showing() {
        // "no flow" means that the flow object does not exist, while "none" means that it exists
        // with no live screen.
        QVConsent* f = QVConsent::Instance();
        if (!f) return "no flow";
        // Names are appended instead of returned at the first hit, so two screens live at once
        // give a text such as "KREU" and fail the comparison.
        std::string s;
        if (f->consentKR() && f->consentKR()->GetObject()->IsLive()) s += "KR";
        if (f->consentEU() && f->consentEU()->GetObject()->IsLive()) s += "EU";
        if (f->consentWorld() && f->consentWorld()->GetObject()->IsLive()) s += "World";
        if (f->consentTargetingAds() && f->consentTargetingAds()->GetObject()->IsLive()) s += "Targeting";
        return s.empty() ? "none" : s;
    }
    // Gives null when the card has no child of that name. Callers use the result directly, so the
    // name has to exist on the screen that shows.
    static ui::Toggle* ToggleOf(engine::Component* screen, const std::string& name) {
        auto* o = screen->GetObject()->Find("Card/" + name);
        return o ? o->Attached<ui::Toggle>() : nullptr;
    }
    static void Press(engine::Component* screen, const std::string& name) {
        screen->GetObject()->Find("Card/" + name)->Attached<ui::Button>()->Press();
    }
    // The screen's step: a toggle switched on by the player, or the start button.
    static void Step(const std::string& what) {
        // Looks for the live screen among the three consent screens. The targeting screen is not
        // among them, so its test presses the button itself.
        QVConsent* f = QVConsent::Instance();
        engine::Component* screen = nullptr;
        if (f->consentKR() && f->consentKR()->GetObject()->IsLive()) screen = f->consentKR();
        if (f->consentEU() && f->consentEU()->GetObject()->IsLive()) screen = f->consentEU();
        if (f->consentWorld() && f->consentWorld()->GetObject()->IsLive()) screen = f->consentWorld();
        // In a helper, ASSERT ends only the helper: the step is skipped and marked as failed, but
        // the calling test goes on.
        ASSERT_NE(screen, nullptr);
        if (what == "start")
            Press(screen, "StartButton");
        else
            ToggleOf(screen, what)->SetOn(true);
    }
    // An absent key gives nullopt and not an empty text. The Korean case relies on this, as it
    // expects no TOS_Agreed at all right after the flow.
    std::optional<std::string> Text(const std::string& key) const {
        return prefs->HasEntry(key) ? std::optional<std::string>(prefs->TextValue(key)) : std::nullopt;
    }
};

// One row of the region table. `country` and `stored` feed FreshStart, `steps` are played one
// after another on the screen that shows, and the remaining fields are compared once the last step
// is done.
struct RegionCase {
    std::string name;
    std::string country;
    std::map<std::string, std::string> stored;
    std::string screen;
    // The number is the running total and not the increase: the EU row without targeting goes 0,
    // 0, 1, so an early or a second callback fails at the step that caused it.
    std::vector<std::pair<std::string, int>> steps;  // step, callbacks expected after it
    // nullopt demands that the key is absent, which is stricter than an empty text.
    std::optional<std::string> tos, targeting;       // stored texts after the flow (before a later read)
    int qvTermsAgree;
    std::vector<std::string> events;     // the consent answers' analytics events
    std::vector<std::string> mediation;  // the last consent call of each adapter, "" = none at all
};

// Seven calls in the order they are expected; InMobi takes two of them. Chartboost's flag is the
// reverse of the others, so consent gives restrictDataCollection=false.
const std::vector<std::string> kAgreed = {"AppLovin hasUserConsent=true",
                                          "Chartboost restrictDataCollection=false",
                                          "InMobi gdpr_consent_available=true",
                                          "InMobi gdpr=1",
                                          "IronSource consent=true",
                                          "Tapjoy gdprConsent=true",
                                          "Vungle consentStatus=Accepted 1.0.0"};
// InMobi's gdpr_consent_available stays true on a refusal, and only its gdpr value goes from 1 to
// 0. In the EU rows it is the targeting answer that selects this list, even though the terms are
// agreed in both.
const std::vector<std::string> kRefused = {
    "AppLovin hasUserConsent=false",      "Chartboost restrictDataCollection=true",
    "InMobi gdpr_consent_available=true", "InMobi gdpr=0",
    "IronSource consent=false",           "Tapjoy gdprConsent=false",
    "Vungle consentStatus=Denied 1.0.0"};

// Runs each row as its own first start. No frame is run inside the loop, so screens, stored texts,
// events and mediation calls must all be up to date as soon as Begin or a step returns.
TEST_F(ConsentFlow, AsksByRegionWithTheStoredAndTheOlderKeys) {
    const std::vector<RegionCase> cases = {
        {"terms stored", "DE", {{"TOS_Agreed", "yes"}}, "none", {}, "yes", std::nullopt, 0, {}, {}},
        {"older GDPR key", "DE", {{"GDPR_Agreed", "1"}}, "none", {}, "yes", std::nullopt, 1, {}, {}},
        {"older Korean key", "KR", {{"QV_TermsAgree", "1"}}, "none", {}, "yes", std::nullopt, 1, {}, {}},
        {"terms stored as no",
         "US",
         {{"TOS_Agreed", "no"}},
         "World",
         {{"TermsOfServiceToggle", 0}, {"start", 1}},
         "yes",
         std::nullopt,
         0,
         {"TOS_Agreed|1"},
         kAgreed},
        {"Korea needs both toggles",
         "KR",
         {},
         "KR",
         {{"start", 0},
          {"TermsOfServiceToggle", 0},
          {"start", 0},
          {"ProtectionPolicyToggle", 0},
          {"start", 1}},
         std::nullopt,
         std::nullopt,
         1,
         {},
         {}},
        {"EU without targeting",
         "DE",
         {},
         "EU",
         {{"start", 0}, {"TermsOfServiceToggle", 0}, {"start", 1}},
         "yes",
         "no",
         0,
         {"TOS_Agreed|1", "Targeting_Ads_Agreed|0"},
         kRefused},
        {"EU with targeting",
         "FR",
         {},
         "EU",
         {{"TargetingAdsToggle", 0}, {"start", 0}, {"TermsOfServiceToggle", 0}, {"start", 1}},
         "yes",
         "yes",
         0,
         {"TOS_Agreed|1", "Targeting_Ads_Agreed|1"},
         kAgreed},
        {"the rest of the world",
         "US",
         {},
         "World",
         {{"start", 0}, {"TermsOfServiceToggle", 0}, {"start", 1}},
         "yes",
         std::nullopt,
         0,
         {"TOS_Agreed|1"},
         kAgreed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshStart(c.country, c.stored);
        // Counted after FreshStart, so consent calls from earlier rows or from the set-up stay out
        // of the slice taken below.
        const int consentCallsBefore = static_cast<int>(net->ConsentCalls().size());
        int callbacks = 0;
        QVConsent::Begin([&] { ++callbacks; });
        EXPECT_EQ(Showing(), c.screen);
        // With nothing to ask, the callback must come from inside Begin, since no frame runs
        // between that call and this check.
        if (c.screen == "none") {
            EXPECT_EQ(callbacks, 1) << "in the same frame";
        }
        for (auto& [step, after] : c.steps) {
            Step(step);
            EXPECT_EQ(callbacks, after) << "after " << step;
        }
        if (c.screen != "none") {
            EXPECT_EQ(Showing(), "none") << "the screen hides once accepted";
        }
        // The stored texts must be read before IsTOSAgreed is called further down, because that
        // read can itself store the terms answer. In the Korean toggle row TOS_Agreed is absent
        // here and "yes" at the end.
        EXPECT_EQ(Text("TOS_Agreed"), c.tos);
        EXPECT_EQ(Text("Targeting_Ads_Agreed"), c.targeting);
        // The default 0 makes an absent key and a stored 0 look alike, so rows with 0 only say
        // that no agreement is recorded under this key.
        EXPECT_EQ(prefs->IntValue("QV_TermsAgree", 0), c.qvTermsAgree);
        EXPECT_EQ(light->events, c.events);
        auto calls = net->ConsentCalls();
        // Takes at most the last seven calls, and none from before this row. With 7 calls before
        // and 14 now, the start is max(7, 7) and seven remain; with 7 before and 7 now it is
        // max(7, 0), the end of the list, so the result is empty as the silent rows expect.
        std::vector<std::string> last(
            calls.begin() + std::max<int>(consentCallsBefore, static_cast<int>(calls.size()) - 7),
            calls.end());
        EXPECT_EQ(last, c.mediation);
        // From the next read on, the Korean answer counts as terms consent.
        EXPECT_TRUE(Platform::IsTOSAgreed());
        EXPECT_EQ(Text("TOS_Agreed"), std::optional<std::string>("yes"));
    }
}

// The look and the function of the button differ: it takes both toggles to look active, yet in the
// region table the EU start is accepted with the terms toggle alone.
TEST_F(ConsentFlow, TheEuStartButtonLooksActiveOnlyWithBothToggles) {
    FreshStart("DE", {});
    QVConsent::Begin([] {});
    ConsentEU* eu = QVConsent::Instance()->consentEU();
    ASSERT_NE(eu, nullptr);
    // Reads the colour afresh on each call. Despite their name, the buttonSprites entries are what
    // the image's colour is compared with: 0 for the inactive look, 1 for the active one.
    auto look = [&] { return eu->startButtonImage->color(); };
    EXPECT_EQ(look(), eu->buttonSprites[0]);
    ToggleOf(eu, "TermsOfServiceToggle")->SetOn(true);
    EXPECT_EQ(look(), eu->buttonSprites[0]);
    ToggleOf(eu, "TargetingAdsToggle")->SetOn(true);
    EXPECT_EQ(look(), eu->buttonSprites[1]);
    // The label carries the company name from the settings.
    EXPECT_NE(eu->termsOfServiceCompanyLabel->text().find("Quorvane Games"), std::string::npos);
}

TEST_F(ConsentFlow, TemplatesFollowTheOrientation) {
    // The country plays no part in what follows: the screens are asked for directly, so the Korean
    // one opens under a German locale too.
    FreshStart("DE", {});
    QVConsent* flow = QVConsent::Instance();
    ASSERT_NE(flow, nullptr);
    // The orientation text selects the template, and the name of the created object shows which
    // one was taken.
    flow->ShowTOSEU("LandscapeLeft");
    EXPECT_EQ(flow->consentEU()->GetObject()->Name(), "ConsentEU_Landscape");
    flow->ShowTOSKR("Portrait");
    EXPECT_EQ(flow->consentKR()->GetObject()->Name(), "ConsentKR_Portrait");
    flow->UpdateUIWithOrientation("LandscapeLeft");
    EXPECT_EQ(flow->GetObject()->Attached<ui::CanvasFit>()->designSize, (engine::Vec2{1136, 640}));
    flow->UpdateUIWithOrientation("LandscapeRight");
    EXPECT_EQ(flow->GetObject()->Attached<ui::CanvasFit>()->designSize, (engine::Vec2{640, 1136}));
}

TEST_F(ConsentFlow, TheTargetingSettingWritesAtOnceAndSaveEndsIt) {
    // Both answers are stored as "yes", so the toggle has to start switched on and the "no" read
    // later can only come from the switch.
    FreshStart("DE", {{"TOS_Agreed", "yes"}, {"Targeting_Ads_Agreed", "yes"}});
    int done = 0;
    QVConsent::ShowOptOutAdsSetting([&] { ++done; });
    ConsentTargetingAds* s = QVConsent::Instance()->consentTargetingAds();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Showing(), "Targeting");
    EXPECT_TRUE(s->targetingAdsToggle->isOn()) << "shows the stored answer";
    s->targetingAdsToggle->SetOn(false);
    // Read before the button is pressed: the toggle itself writes the answer, while the button
    // hides the screen and calls back.
    EXPECT_EQ(Text("Targeting_Ads_Agreed"), std::optional<std::string>("no"));
    EXPECT_EQ(done, 0);
    Press(s, "StartButton");
    EXPECT_EQ(done, 1);
    EXPECT_EQ(Showing(), "none");
    // Shown again, it reports once per press.
    QVConsent::ShowOptOutAdsSetting([&] { ++done; });
    // `s` still points to the screen of the first showing, so that screen has to be reused. If the
    // first callback were still attached, this press would raise `done` from 1 to 3 instead of 2.
    Press(s, "StartButton");
    EXPECT_EQ(done, 2);
}

// ---------------------------------------------------------------- pictures

std::string ShotPath(const std::string& name) {
    std::filesystem::path dir = std::filesystem::path(TW_BINARY_DIR) / "services_screens";
    // Succeeds quietly when the directory is already there, so every picture can ask for it.
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

class ConsentPictures : public ConsentFlow {
public:
    std::unique_ptr<engine::Window> window;
    void SetUp() override {
        ConsentFlow::SetUp();
        // The window is made after the base set-up because it needs the engine. Tests of this
        // class use SameEngineStart and not FreshStart, which would replace that engine.
        window =
            std::make_unique<engine::Window>(engine::WindowOptions{.mode = engine::WindowMode::Headless});
        // Skipping in SetUp keeps the test body from running, but TearDown still runs, so it has
        // to cope with a window that is not open.
        if (!window->IsOpen()) GTEST_SKIP() << "no offscreen video";
    }
    void TearDown() override {
        // The window goes before the base tear-down, while the engine it draws for still exists.
        window.reset();
        ConsentFlow::TearDown();
    }
    // A first start on the same engine and window (the window draws for the engine it was made with).
    void SameEngineStart(const std::string& country, const std::map<std::string, std::string>& stored) {
        // The engine survives here, so the old flow object has to be destroyed by hand, at once
        // and before the framework is reset. FreshStart gets the same effect by dropping the whole
        // engine.
        if (QVConsent* f = QVConsent::Instance()) engine::SceneObject::DestroyNow(f->GetObject());
        ResetFrameworkForTests();
        GDPRReset();
        prefs->RemoveAllEntries();
        // Every value is stored as text, so the older integer keys cannot be passed to this helper
        // as they can to FreshStart.
        for (auto& [k, v] : stored) prefs->StoreText(k, v);
        Seams();
        SetLocale(country);
    }
    engine::Image Shoot(const std::string& file) {
        std::string path = ShotPath(file);
        // A picture left by an earlier run would satisfy the check below even if this frame wrote
        // nothing.
        std::filesystem::remove(path);
        window->RequestScreenshot(path);
        // The screenshot is only requested above; a frame has to run before the file can be
        // expected.
        Frames(1);
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
        return window->CaptureFrame();
    }
};

TEST_F(ConsentPictures, EachConsentScreen) {
    struct Shot {
        std::string country, file;
        std::vector<std::string> toggles;
    };
    for (const Shot& s : std::vector<Shot>{{"DE", "consent_eu.png", {"TermsOfServiceToggle"}},
                                           {"KR", "consent_kr.png", {}},
                                           {"US", "consent_world.png", {}}}) {
        SCOPED_TRACE(s.file);
        SameEngineStart(s.country, {});
        QVConsent::Begin([] {});
        for (auto& t : s.toggles) Step(t);
        Frames(30);  // the toggle's check has faded in
        engine::Image shot = Shoot(s.file);
        // Ends the test before the pixel reads below touch an image without pixels.
        ASSERT_FALSE(shot.Empty());
        // The card is light in the middle; the backdrop around it is dark.
        EXPECT_GT(shot.At(shot.Width() / 2, shot.Height() * 7 / 10).r, 200);
        EXPECT_LT(shot.At(4, 4).r, 60);
    }
    // Stands outside the loop because this screen is opened by ShowOptOutAdsSetting and not by
    // Begin, and it starts from stored answers.
    SameEngineStart("DE", {{"TOS_Agreed", "yes"}, {"Targeting_Ads_Agreed", "yes"}});
    QVConsent::ShowOptOutAdsSetting([] {});
    Frames(30);
    engine::Image shot = Shoot("consent_targeting_ads.png");
    ASSERT_FALSE(shot.Empty());
}

}  // namespace
}  // namespace adstest
