// Pages, popups, overlays and the back key.
#include "UiFrameworkTestUtil.h"
#include "Zozid/CustomPopupAnimation.h"
#include "Zozid/FadeTransition.h"
#include "Zozid/SlideAnimation.h"
#include "engine/Log.h"
#include "engine/ui/Image.h"

namespace uifw {
namespace {

using Lines = std::vector<std::string>;

// Sets up two pages, three popups and one overlay, each kind under its own manager. The screens
// write their hooks into the fixture's journal, and the tests compare that record line by line.
class ScreensTest : public FrameworkFixture {
protected:
    SceneObject* pages = nullptr;
    SceneObject* popups = nullptr;
    SceneObject* overlays = nullptr;
    JournalPage *main = nullptr, *play = nullptr;
    JournalPopup *result = nullptr, *revive = nullptr, *store = nullptr;
    JournalOverlay* banner = nullptr;

    void SetUp() override {
        FrameworkFixture::SetUp();
        // The screens are added before the manager is attached and switched on, because the
        // manager registers the screens it finds under it when it starts. Afterwards they are
        // hidden until something shows them.
        pages = MakeManager("Pages");
        main = AddScreen<JournalPage>(pages, "MainPage");
        play = AddScreen<JournalPage>(pages, "PlayPage");
        pages->Attach<APPageManager>();
        pages->SetLive(true);
        popups = MakeManager("Popups");
        result = AddScreen<JournalPopup>(popups, "ResultPopup");
        revive = AddScreen<JournalPopup>(popups, "RevivalPopup");
        store = AddScreen<JournalPopup>(popups, "StorePopup");
        popups->Attach<APPopupManager>();
        popups->SetLive(true);
        overlays = MakeManager("Overlays");
        banner = AddScreen<JournalOverlay>(overlays, "MissionOverlay");
        overlays->Attach<APOverlayManager>();
        overlays->SetLive(true);
    }
};

TEST_F(ScreensTest, RegistrationHidesScreensAndSkipsDuplicateNames) {
    EXPECT_FALSE(main->GetObject()->IsLiveSelf());
    EXPECT_FALSE(result->GetObject()->IsLiveSelf());
    EXPECT_FALSE(banner->GetObject()->IsLiveSelf());

    // A second manager adds to the same set of popup names, so Find reaches popups of both. The
    // earlier popup keeps the contested name, and the clash is logged.
    SceneObject* more = MakeManager("MorePopups");
    AddScreen<JournalPopup>(more, "ResultPopup");  // taken by a live popup
    JournalPopup* help = AddScreen<JournalPopup>(more, "HowToPlayPopup");
    more->Attach<APPopupManager>();
    more->SetLive(true);
    EXPECT_EQ(APPopupManager::Find("ResultPopup"), result);
    EXPECT_EQ(APPopupManager::Find("HowToPlayPopup"), help) << "the screens after a duplicate still register";
    EXPECT_NE(engine::Log::Recent().find("duplicate screen name 'ResultPopup'"), std::string::npos);
}

TEST_F(ScreensTest, PageChangeRunsTheHooksInOrderAroundTheFade) {
    // The fade of 1 second is split into two halves of 0.5 s, or 30 frames each. The frame counts
    // below follow from that.
    auto fade = std::make_shared<FadeTransition>(1.0f);
    APPageManager::SetTransition(fade);

    // First change: no page to leave; the new page comes out of the opaque layer.
    APPageManager::Change("MainPage", std::string("first"));
    EXPECT_EQ(journal.Take(), (Lines{"MainPage.WillEnter(first)"}));
    EXPECT_TRUE(main->GetObject()->IsLiveSelf());
    EXPECT_EQ(fade->FadeImage()->alpha(), 1.0f);
    // 15 frames are 0.25 s, half of the in-fade, so the alpha is near 0.5. The 20 frames after it
    // bring the total to 35, past the end of the half, and only then does DidEnter run and the
    // input come on.
    Frame(15);
    EXPECT_TRUE(APPageManager::IsPlayingTransition());
    EXPECT_NEAR(fade->FadeImage()->alpha(), 0.5f, 0.05f);
    EXPECT_FALSE(main->InputEnabled());
    Frame(20);
    EXPECT_EQ(journal.Take(), (Lines{"MainPage.DidEnter(first)"}));
    EXPECT_TRUE(main->InputEnabled());
    EXPECT_FALSE(APPageManager::IsPlayingTransition());
    EXPECT_FALSE(fade->FadeLayer()->IsLiveSelf());

    // A change: input off at once, out-fade, the hooks between the halves see no fade, in-fade.
    APPageManager::Change("PlayPage", std::string("level 3"));
    EXPECT_FALSE(main->InputEnabled());
    Frame(15);
    EXPECT_NEAR(fade->FadeImage()->alpha(), 0.5f, 0.05f);
    EXPECT_TRUE(main->GetObject()->IsLiveSelf()) << "the old page shows while the screen darkens";
    // Together with the 15 frames before, this makes 65, a little more than the 60 that both
    // halves take.
    Frame(50);
    EXPECT_EQ(journal.Take(), (Lines{"MainPage.WillLeave", "MainPage.DidLeave", "PlayPage.WillEnter(level 3)",
                                     "PlayPage.DidEnter(level 3)"}));
    EXPECT_FALSE(main->GetObject()->IsLiveSelf());
    EXPECT_EQ(APPageManager::CurrentPage(), play);
    EXPECT_TRUE(play->InputEnabled());
    EXPECT_FALSE(main->InputEnabled()) << "a left page keeps its input off until it enters again";
}

TEST_F(ScreensTest, PageChangeGuards) {
    // Without a transition, the hooks have run and the current page is set by the time Change
    // returns, so no frame is needed here.
    APPageManager::Change("MainPage");  // no transition: completes inside Change
    EXPECT_EQ(APPageManager::CurrentPage(), main);
    journal.Take();

    // An unknown name changes nothing: no black screen, input stays on.
    APPageManager::Change("NoSuchPage");
    EXPECT_EQ(APPageManager::CurrentPage(), main);
    EXPECT_TRUE(main->GetObject()->IsLiveSelf());
    EXPECT_TRUE(main->InputEnabled());
    EXPECT_TRUE(journal.Take().empty());

    // A change asked for during a change waits for it.
    APPageManager::SetTransition(std::make_shared<FadeTransition>(1.0f));
    APPageManager::Change("PlayPage", std::string("a"));
    Frame(10);
    // Ten frames into a 60 frame change, the second request is queued and not started. The two
    // changes need 120 frames and 140 are run in total. The journal must show PlayPage fully
    // entered before it is told to leave.
    APPageManager::Change("MainPage", std::string("b"));
    EXPECT_EQ(APPageManager::Instance()->PendingChanges(), 1u);
    Frame(130);
    EXPECT_EQ(journal.Take(), (Lines{"MainPage.WillLeave", "MainPage.DidLeave", "PlayPage.WillEnter(a)",
                                     "PlayPage.DidEnter(a)", "PlayPage.WillLeave", "PlayPage.DidLeave",
                                     "MainPage.WillEnter(b)", "MainPage.DidEnter(b)"}));
    EXPECT_EQ(APPageManager::CurrentPage(), main);
    EXPECT_TRUE(main->InputEnabled());
}

TEST_F(ScreensTest, PopupStackPassesParametersResultsAndCallbacks) {
    APPageManager::Change("MainPage");
    journal.Take();
    // Collects the answers in the order the callbacks run. Each line starts with the popup's name,
    // so a callback attached to the wrong showing would be noticed.
    std::vector<std::string> results;
    // The result popup's callback opens the revive popup: a chain.
    ASSERT_TRUE(APPopupManager::Show("ResultPopup", main, std::string("stars 3"), [&](const std::any& r) {
        results.push_back("result:" + ResultText(r) + " current=" +
                          (APPopupManager::CurrentPopup() ? APPopupManager::CurrentPopup()->Name() : "none"));
        APPopupManager::Show("RevivalPopup", main,
                             [&](const std::any& r2) { results.push_back("revive:" + ResultText(r2)); });
    }));
    EXPECT_EQ(APPopupManager::CurrentPopup(), result);
    ASSERT_TRUE(APPopupManager::Show(
        "StorePopup", main, [&](const std::any& r) { results.push_back("store:" + ResultText(r)); }));
    EXPECT_EQ(APPopupManager::Stack(), (std::vector<APPopupHandler*>{result, store}));

    // These popups have no animation, so Hide runs the leaving hooks, takes the popup off the
    // stack and calls back before it returns.
    store->Hide("close");
    EXPECT_EQ(APPopupManager::CurrentPopup(), result);
    EXPECT_FALSE(store->GetObject()->IsLiveSelf());
    store->Hide("again");  // a second Hide of the same showing does nothing
    EXPECT_EQ(results, (Lines{"store:close"}));

    // The callback runs after the popup has left the stack, hence "current=none". It can therefore
    // open the next popup at once, and that one becomes the sole entry instead of sitting on top
    // of a closing one.
    result->Hide("next");
    EXPECT_EQ(results, (Lines{"store:close", "result:next current=none"}));
    EXPECT_EQ(APPopupManager::CurrentPopup(), revive);
    EXPECT_EQ(APPopupManager::Stack(), (std::vector<APPopupHandler*>{revive}));
    // A Hide without an argument still answers the caller, with a result that reads as empty text.
    revive->Hide();
    EXPECT_EQ(results.back(), "revive:");
    EXPECT_EQ(APPopupManager::CurrentPopup(), nullptr);
    EXPECT_TRUE(APPopupManager::Stack().empty());
    EXPECT_EQ(
        journal.Take(),
        (Lines{"ResultPopup.WillEnter(stars 3)", "ResultPopup.DidEnter(stars 3)", "StorePopup.WillEnter()",
               "StorePopup.DidEnter()", "StorePopup.WillLeave", "StorePopup.DidLeave",
               "ResultPopup.WillLeave", "ResultPopup.DidLeave", "RevivalPopup.WillEnter()",
               "RevivalPopup.DidEnter()", "RevivalPopup.WillLeave", "RevivalPopup.DidLeave"}));

    EXPECT_FALSE(APPopupManager::Show("NoSuchPopup", main));
}

TEST_F(ScreensTest, ClosingAPopupBelowTheTopRemovesOnlyItsOwnEntry) {
    APPageManager::Change("MainPage");
    APPopupManager::Show("ResultPopup", main);
    APPopupManager::Show("StorePopup", main);
    // The popup is removed by identity and not by popping the top, so the one above it stays open
    // and current.
    result->Hide("close");  // not on top
    EXPECT_EQ(APPopupManager::Stack(), (std::vector<APPopupHandler*>{store}));
    EXPECT_EQ(APPopupManager::CurrentPopup(), store);
}

TEST_F(ScreensTest, PopupThatClosesWithinItsOwnShow) {
    APPageManager::Change("MainPage");
    journal.Take();
    std::string got;
    // The popup closes while Show is still running its entering hooks. The caller must still get
    // the answer, and DidEnter must not follow, because the popup has already left by then.
    result->onWillEnter = [](JournalPopup* p) { p->Hide("early"); };
    APPopupManager::Show("ResultPopup", main, [&](const std::any& r) { got = ResultText(r); });
    EXPECT_EQ(got, "early");
    EXPECT_EQ(APPopupManager::CurrentPopup(), nullptr);
    EXPECT_FALSE(result->GetObject()->IsLiveSelf());
    EXPECT_EQ(journal.Take(),
              (Lines{"ResultPopup.WillEnter()", "ResultPopup.WillLeave", "ResultPopup.DidLeave"}));

    result->onWillEnter = nullptr;
    // The same from the later hook: here the popup has fully entered, and the stack must still be
    // empty when Show returns.
    store->onDidEnter = [](JournalPopup* p) { p->Hide("late"); };
    APPopupManager::Show("StorePopup", main, [&](const std::any& r) { got = ResultText(r); });
    EXPECT_EQ(got, "late");
    EXPECT_TRUE(APPopupManager::Stack().empty());
}

TEST_F(ScreensTest, AnimatedPopupIsBusyWhileItPops) {
    APPageManager::Change("MainPage");
    // Give the store popup a scale pop with a curtain (scene data, set while it is inactive).
    SceneObject* root = ui::CreateElement("Root", store->GetObject());
    SceneObject* curtainObj = ui::CreateElement("Curtain", store->GetObject());
    auto* curtain = curtainObj->Attach<ui::Image>();
    curtain->SetColor({0, 0, 0, 0.6f});
    auto* anim = store->GetObject()->Attach<CustomPopupAnimation>();
    anim->target = Handle<SceneObject>(root);
    anim->curtain = Handle<ui::Image>(curtain);

    std::string got;
    APPopupManager::Show("StorePopup", main, [&](const std::any& r) { got = ResultText(r); });
    // The popup counts as busy from the moment Show returns, before the first frame of the
    // animation has run.
    EXPECT_TRUE(store->IsPlayingAnimation());
    Frame(8);  // 0.13 s: past the 102 % peak
    EXPECT_TRUE(store->IsPlayingAnimation());
    EXPECT_GT(root->LocalScale().x, 1.0f);
    // 28 frames in all, about 0.47 s, are enough for the pop to settle at scale 1. The curtain
    // ends at 0.6, the alpha of the colour it was given above, and not at full black.
    Frame(20);
    EXPECT_FALSE(store->IsPlayingAnimation());
    EXPECT_NEAR(root->LocalScale().x, 1.0f, 1e-4f);
    EXPECT_NEAR(curtain->alpha(), 0.6f, 1e-4f);

    store->Hide("close");
    EXPECT_TRUE(store->IsPlayingAnimation());
    // The first Hide has fixed the answer, so the caller receives "close" and not "twice". It
    // comes once the short closing animation has ended, within the three frames that follow.
    store->Hide("twice");  // ignored while the close runs
    Frame(3);
    EXPECT_EQ(got, "close");
    EXPECT_FALSE(store->IsPlayingAnimation());
    EXPECT_FALSE(store->GetObject()->IsLiveSelf());
    EXPECT_TRUE(APPopupManager::Stack().empty());
}

TEST_F(ScreensTest, APopupShownAgainDuringItsSlideOutEndsThatCloseFirst) {
    APPageManager::Change("MainPage");
    SceneObject* rootObj = ui::CreateElement("Root", store->GetObject());
    auto* slide = store->GetObject()->Attach<SlideAnimation>();
    slide->_root = Handle<ui::RectTransform>(rootObj->Attached<ui::RectTransform>());
    slide->_inDirection = slide->_outDirection = SlideAnimation::DIRECTION::DOWN;

    Lines answers;
    APPopupManager::Show("StorePopup", main,
                         [&](const std::any& r) { answers.push_back("first:" + ResultText(r)); });
    Frame(40);  // open
    ASSERT_FALSE(store->IsPlayingAnimation());
    // Drops the hooks of the first opening, so the journal checked at the end starts with the
    // close.
    journal.Take();
    store->Hide("close");
    Frame(10);  // halfway down
    ASSERT_TRUE(store->IsPlayingAnimation());
    // Showing the popup again completes the running close on the spot: its leaving hooks and its
    // callback run within this call. Otherwise the first caller's answer could be lost or go to
    // the second callback.
    APPopupManager::Show("StorePopup", main,
                         [&](const std::any& r) { answers.push_back("second:" + ResultText(r)); });
    // The old showing has ended with its own answer before the new one starts.
    EXPECT_EQ(answers, (Lines{"first:close"}));
    EXPECT_EQ(APPopupManager::Stack(), (std::vector<APPopupHandler*>{store}));
    EXPECT_EQ(APPopupManager::CurrentPopup(), store);
    // Long enough for the interrupted slide-out to have reached its end. Had it been left running,
    // it would hide the new showing or leave the root away from its resting place at 0.
    Frame(60);  // the old slide-out is over; the new showing stays
    EXPECT_EQ(answers, (Lines{"first:close"}));
    EXPECT_TRUE(store->GetObject()->IsLiveSelf());
    EXPECT_FALSE(store->IsPlayingAnimation());
    EXPECT_NEAR(rootObj->Attached<ui::RectTransform>()->anchorOffset().y, 0.0f, 1e-3f);
    EXPECT_EQ(APPopupManager::CurrentPopup(), store);

    // The popup's own back key handling closes it with the result "back", and that goes to the
    // second callback.
    ReleaseBackKey();  // reaches the popup, not the page under it
    Frame(60);
    EXPECT_EQ(answers, (Lines{"first:close", "second:back"}));
    EXPECT_FALSE(store->GetObject()->IsLiveSelf());
    EXPECT_TRUE(APPopupManager::Stack().empty());
    EXPECT_EQ(APPopupManager::CurrentPopup(), nullptr);
    EXPECT_EQ(journal.Take(), (Lines{"StorePopup.WillLeave", "StorePopup.DidLeave", "StorePopup.WillEnter()",
                                     "StorePopup.DidEnter()", "StorePopup.BackKey", "StorePopup.WillLeave",
                                     "StorePopup.DidLeave"}));
}

TEST_F(ScreensTest, OverlaysShowOverThePageWithoutAStack) {
    APPageManager::Change("MainPage");
    journal.Take();
    // Hiding an overlay that is not shown returns true and runs no hooks. A false result is
    // expected from Show when the name is unknown.
    EXPECT_TRUE(APOverlayManager::Hide("MissionOverlay"));  // not shown: nothing happens
    EXPECT_TRUE(journal.Take().empty());
    ASSERT_TRUE(APOverlayManager::Show("MissionOverlay", main->PageCamera()));
    EXPECT_TRUE(banner->IsActive());
    // An overlay leaves the page live and does not become the current popup, so it takes no place
    // in the popup stack.
    EXPECT_TRUE(main->GetObject()->IsLiveSelf());
    EXPECT_EQ(APPopupManager::CurrentPopup(), nullptr);
    APOverlayManager::Hide("MissionOverlay");
    EXPECT_EQ(journal.Take(), (Lines{"MissionOverlay.WillEnter", "MissionOverlay.DidEnter",
                                     "MissionOverlay.WillLeave [off]", "MissionOverlay.DidLeave"}));
    EXPECT_FALSE(APOverlayManager::Show("NoSuchOverlay", nullptr));
}

TEST_F(ScreensTest, BackKeyReleaseActsOncePerFrame) {
    APPageManager::Change("MainPage");
    APPopupManager::Show("ResultPopup", main);
    APPopupManager::Show("StorePopup", main);
    journal.Take();

    // The keys are released one after another with two popups stacked over the page. Each release
    // must be used up by the topmost screen alone; if it passed through, the lines of the screen
    // below would appear in the same journal.
    ReleaseBackKey();  // the top popup closes; the one below and the page do not act
    EXPECT_EQ(journal.Take(), (Lines{"StorePopup.BackKey", "StorePopup.WillLeave", "StorePopup.DidLeave"}));
    ReleaseBackKey();
    EXPECT_EQ(journal.Take(),
              (Lines{"ResultPopup.BackKey", "ResultPopup.WillLeave", "ResultPopup.DidLeave"}));
    Frame();
    EXPECT_TRUE(journal.Take().empty()) << "no release, nothing happens";
    ReleaseBackKey();
    EXPECT_EQ(journal.Take(), (Lines{"MainPage.BackKey [input]"}));

    // During a page change nobody acts on the key.
    APPageManager::SetTransition(std::make_shared<FadeTransition>(1.0f));
    APPageManager::Change("PlayPage");
    // Discards what the start of the change has logged, so that a line found after the key release
    // can come from the key alone.
    journal.Take();
    ReleaseBackKey();
    EXPECT_TRUE(journal.Take().empty());
}

// Frame numbers start again with every engine: a claim made in one engine must not take the
// release of the same frame number in the next one.
TEST_F(ScreensTest, ABackKeyClaimCountsOnlyInTheEngineThatMadeIt) {
    // The flag is set directly and no frame is run, so both claims fall into the same frame. The
    // first takes the release and the second is refused.
    backReleased = true;
    const std::int64_t frame = engine::Time::frameCount();
    ASSERT_TRUE(BackKey::Claim());
    EXPECT_FALSE(BackKey::Claim()) << "once per frame";
    // The old engine is destroyed before the new one is constructed. With the assignment alone,
    // the new engine would be built while the old one still existed.
    eng.reset();
    eng = std::make_unique<Engine>(EngineOptions{.manualClock = true});
    // This is the condition the test rests on: with a different frame number, the next claim would
    // succeed even if the earlier engine's claim were still remembered.
    ASSERT_EQ(engine::Time::frameCount(), frame) << "the new engine starts at the same frame number";
    EXPECT_TRUE(BackKey::Claim()) << "the earlier engine's claim does not count here";
    EXPECT_FALSE(BackKey::Claim());
    backReleased = false;
}

}  // namespace
}  // namespace uifw
