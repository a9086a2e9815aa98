// The app flow on the real ad manager and the desktop ad network, on the manual clock: the resume
// interstitial behind the screen lock, the recover point of every rewarded-video caller and the
// return after its video, the one last-close time that videos and interstitials share, and a
// picture of the ad over the real result popup.
#include <filesystem>
#include <memory>

#include "AppFixture.h"
#include "Quorvane/FirebaseSync.h"
#include "Quorvane/GDPR/QVConsent.h"
#include "Quorvane/Promotion/AdManager.h"
#include "Zozid/ScreenLock.h"
#include "engine/Time.h"
#include "engine/media/Image.h"
#include "engine/ui/Image.h"
#include "gameplay/Boosters.h"
#include "platform/DesktopAdNetwork.h"
#include "platform/RemoteConfig.h"
#include "tarnwhistle/HomeHooks.h"
#include "tarnwhistle/ServiceBridge.h"

namespace apptest {
namespace {

using tarnwhistle::ResultPopup;
using tarnwhistle::RevivalPopup;
using tarnwhistle::StorePopup;

constexpr float kCountdown = 3;  // seconds of a placeholder ad

class AdFlowTest : public AppTest {
protected:
    explicit AdFlowTest(bool withWindow = false) : AppTest(withWindow) {}

    // The data folder is one per process: the desktop analytics keep the path of their event file
    // for the process. Each test starts it empty.
    static std::filesystem::path DataDir() {
        static const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("adflow-data-" + std::to_string(::getpid()));
        return dir;
    }
    void SetUp() override {
        AppTest::SetUp();
        std::filesystem::remove_all(DataDir());
        std::filesystem::create_directories(DataDir());
    }

    void TearDown() override {
        if (net) net->Flush();
        if (rc) rc->Flush();
        AppTest::TearDown();
        platform::AdNetwork::SetCurrent(nullptr);
        platform::RemoteConfig::SetCurrent(nullptr);
        net.reset();
        rc.reset();
        std::error_code ec;
        std::filesystem::remove_all(DataDir(), ec);
    }

    // One launch on the real services with the terms agreed, up to the first page. The first run
    // holds interstitials back for 600 s, so the tests play the second.
    void LaunchOnAds() {
        if (net) net->Flush();
        StartEngine();
        platform::DesktopAdNetwork::Script s;
        s.latencySeconds = 0.5;
        s.countdownSeconds = kCountdown;
        net = std::make_unique<platform::DesktopAdNetwork>(s);
        platform::AdNetwork::SetCurrent(net.get());
        rc = std::make_unique<platform::DesktopRemoteConfig>((Dir() / "remote_config.json").string());
        platform::RemoteConfig::SetCurrent(rc.get());
        Quorvane::QVConsent::ResetForTests();
        Quorvane::FirebaseFileSystem::Instance()->ResetForTests();
        engine::Paths::SetDataDir(DataDir().string());
        prefs->StoreText("TOS_Agreed", "yes");
        prefs->StoreText("Targeting_Ads_Agreed", "yes");
        Quorvane::LaunchOptions fw = Options();
        tarnwhistle::InstallServices(fw);
        OpenGame(fw, 0);
        RunUntilFirstPage(1200);
        ads = Quorvane::Promotion::AdManager::Current();
        ASSERT_NE(ads, nullptr);
    }
    void LaunchSecondRun() {
        // The second run opens the main page: the seven-day reward it offers is not these tests'.
        tarnwhistle::HomeHooks::isGetDailyReward = [] { return false; };
        LaunchOnAds();
        LaunchOnAds();
        Pump();
        ASSERT_TRUE(ads->IsPossibleToShowVideo());
        ASSERT_TRUE(ads->InterstitialInst() && ads->InterstitialInst()->IsLoaded());
    }

    // Real time passes; the network answers from its thread; the main thread takes the answers.
    void Pump(double seconds = 0.6) {
        eng->RunSeconds(seconds);
        net->Flush();
        Frames(2);
    }
    // The player closes the ad; the app comes back.
    void CloseAd() {
        net->PressClose();
        net->Flush();
        Frames(2);
    }
    // A rewarded video watched to its end, then closed.
    void WatchVideo() {
        ASSERT_TRUE(net->IsShowing());
        ASSERT_EQ(net->ShowingFormat(), platform::AdFormat::Rewarded);
        eng->RunSeconds(kCountdown + 0.5);
        net->Flush();
        Frames(1);
        CloseAd();
    }
    // The app goes to the background and comes back.
    void LeaveAndReturn() {
        eng->SetPaused(true);
        Frames(1);
        eng->SetPaused(false);
        Frames(2);
    }
    static bool Locked() {
        Zozid::ScreenLock* lock = Zozid::ScreenLock::Instance();
        return lock && lock->Curtain() && lock->Curtain()->GetObject()->IsLive();
    }
    bool InterstitialShows() const {
        return net->IsShowing() && net->ShowingFormat() == platform::AdFormat::Interstitial;
    }
    std::optional<std::string> RecoverPoint() const { return Quorvane::Context::QVPlatform->recoverPoint; }
    // A later run opens on the main page: the level is played on the play page.
    void Play(int number) {
        if (Zozid::APPageManager::CurrentPage() != Page()) {
            Zozid::APPageManager::Change("PlayPage", Level(number));
            RunUntil([] { return !Zozid::APPageManager::IsPlayingTransition(); });
        }
        Page()->StartLevel(Level(number));
        Frames(2);
    }
    void End(bool clear, int stars) {
        Board()->OnGameResult.Invoke(clear, stars);
        Frames(2);
    }
    template <class T>
    T* Settled() {
        T* popup = Popup<T>();
        EXPECT_NE(popup, nullptr);
        if (popup) {
            EXPECT_TRUE(RunUntil([&] { return !popup->IsPlayingAnimation(); }));
        }
        return popup;
    }
    void SetCoins(int n) {
        const int now = Quorvane::Wallet::GetItemCount("coin");
        if (now > n) Quorvane::Wallet::Use("coin", now - n, "test");
        if (now < n) Quorvane::Wallet::Gain("coin", n - now, "test");
    }

    std::unique_ptr<platform::DesktopAdNetwork> net;
    std::unique_ptr<platform::DesktopRemoteConfig> rc;
    Quorvane::Promotion::AdManager* ads = nullptr;
};

// A return to the app after the "resume" zone's 120 s shows an interstitial, entering; the screen
// lock covers the game from the moment before the show until the ad has closed.
TEST_F(AdFlowTest, TheResumeInterstitialComesAfterTheZonesIntervalBehindTheScreenLock) {
    LaunchSecondRun();
    struct Case {
        const char* what;
        double sinceLastClose;  // seconds of real time since the last full-screen ad closed
        bool shows;
    };
    const Case cases[] = {
        {"the first return of the run", 0, true},
        {"30 s after that ad", 30, false},
        {"119 s after it", 119, false},
        {"121 s after it", 121, true},
    };
    double since = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pump(c.sinceLastClose - since);
        since = c.sinceLastClose;
        const int impressions = ads->ImpressionCount();
        EXPECT_FALSE(Locked());
        LeaveAndReturn();
        ASSERT_EQ(InterstitialShows(), c.shows);
        if (!c.shows) continue;
        EXPECT_TRUE(Locked()) << "framed by the screen lock";
        EXPECT_EQ(Zozid::ScreenLock::Instance()->Text(), Quorvane::Context::QVPlatform->appDisplayName);
        Frames(30);
        EXPECT_TRUE(Locked());
        EXPECT_EQ(Current(), "") << "the ad's own pause opens no pause popup";
        CloseAd();
        EXPECT_FALSE(net->IsShowing()) << "its own return shows nothing more";
        EXPECT_FALSE(Locked());
        EXPECT_EQ(ads->ImpressionCount(), impressions + 1);
        EXPECT_FALSE(RecoverPoint().has_value());
        since = 0;
    }
    EXPECT_EQ(Problems(), "");
}

// Every reward button sets its own recover point before the video opens; while the video plays
// the play page opens no pause popup, the return after it shows no resume interstitial (although
// the zone's interval has long passed) and clears the point, and the reward arrives.
TEST_F(AdFlowTest, EveryVideoCallerMarksItsReturnAndIsPaid) {
    LaunchSecondRun();
    std::vector<std::string> pointsAtShow;
    const int listener = tarnwhistle::AdManager::Current()->OnPrevShow.Add([&](tarnwhistle::AdType t) {
        if (t == tarnwhistle::AdType::VIDEO) pointsAtShow.push_back(RecoverPoint().value_or("<none>"));
    });
    struct Case {
        const char* reason;
        std::function<void()> press;  // from a fresh level to the pressed reward button
        std::function<bool()> paid;
    };
    int coins = 0;
    const Case cases[] = {
        {"revivalvideo",
         [&] {
             prefs->StoreInt(RevivalPopup::FIRST_REVIVAL, 1);
             SetCoins(10);
             End(false, 0);
             ASSERT_EQ(Current(), "RevivalPopup");
             auto* popup = Settled<RevivalPopup>();
             ASSERT_TRUE(popup->btnVideo->IsLiveSelf());
             popup->OnClickVideo();
         },
         [&] { return Board()->State() == GameManager::STATE::REVIVAL; }},
        {"storevideo",
         [&] {
             ASSERT_TRUE(RunUntil([&] { return Board()->State() == GameManager::STATE::CAN_INPUT; }));
             Page()->OnClickStore();
             Frames(2);
             ASSERT_EQ(Current(), "StorePopup");
             coins = Quorvane::Wallet::GetItemCount("coin");
             Settled<StorePopup>()->OnClickVideo();
         },
         [&] { return Quorvane::Wallet::GetItemCount("coin") == coins + 10; }},
        {"resultvideo",
         [&] {
             ResultPopup::showCount = 2;  // the video is offered on every third showing
             End(true, 3);
             ASSERT_EQ(Current(), "ResultPopup");
             auto* popup = Popup<ResultPopup>();
             ASSERT_TRUE(RunUntil([&] { return !popup->isAnimation && !popup->IsPlayingAnimation(); }));
             ASSERT_TRUE(popup->btnVideo->IsLiveSelf());
             coins = Quorvane::Wallet::GetItemCount("coin");
             popup->OnClickVideo();
         },
         [&] { return Quorvane::Wallet::GetItemCount("coin") > coins; }},
        {"boostervideo",
         [&] {
             Play(6);  // the same level again: the power-ball video is offered
             BoosterHandler* booster = Board()->boosterHandler.Get();
             ASSERT_NE(booster, nullptr);
             ASSERT_TRUE(booster->IsVideoOfferShown());
             ASSERT_TRUE(RunUntil([&] { return Board()->CanAcceptInput(); }));
             booster->OnClickBooster();
         },
         [&] { return Board()->boosterHandler->UseBooster(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        Pump(121);  // past the resume zone's interval: only the recover point holds it back
        Play(6);
        pointsAtShow.clear();
        c.press();
        ASSERT_EQ(pointsAtShow, (std::vector<std::string>{c.reason})) << "the caller's own reason, first";
        const std::string popupBefore = Current();
        Frames(2);  // the video opens and the app goes to the background behind it
        EXPECT_EQ(RecoverPoint().value_or(""), "rewardvideoads") << "and the video unit's as it opens";
        EXPECT_EQ(Current(), popupBefore) << "no pause popup behind the video";
        WatchVideo();
        EXPECT_FALSE(net->IsShowing()) << "no resume interstitial on the return from the video";
        EXPECT_FALSE(RecoverPoint().has_value()) << "the return clears the point";
        Frames(3);
        EXPECT_TRUE(c.paid());
        while (!Current().empty()) {
            Zozid::APPopupManager::CurrentPopup()->Hide(std::string("close"));
            Frames(30);
            if (net->IsShowing()) CloseAd();
        }
    }
    tarnwhistle::AdManager::Current()->OnPrevShow.Remove(listener);
    EXPECT_EQ(Problems(), "");
}

// The power-ball video offered at the level's start but gone by the press (another caller used it):
// the refused show leaves no recover point, so the next return to the app is a real resume.
TEST_F(AdFlowTest, ARefusedBoosterVideoLeavesNoRecoverPoint) {
    LaunchSecondRun();
    Play(6);  // the same level again: the power-ball video is offered
    BoosterHandler* booster = Board()->boosterHandler.Get();
    ASSERT_NE(booster, nullptr);
    ASSERT_TRUE(booster->IsVideoOfferShown());
    ASSERT_TRUE(RunUntil([&] { return Board()->CanAcceptInput(); }));
    ads->ShowVideo(
        "rewardad", [](bool) {}, 0);
    Frames(2);
    CloseAd();
    ASSERT_FALSE(ads->IsPossibleToShowVideo()) << "the next video is still loading";
    ASSERT_FALSE(RecoverPoint().has_value());
    ASSERT_TRUE(RunUntil([&] { return Board()->CanAcceptInput(); }));
    booster->OnClickBooster();
    EXPECT_EQ(RecoverPoint().value_or(""), "boostervideo");
    Frames(2);
    EXPECT_FALSE(net->IsShowing());
    EXPECT_FALSE(RecoverPoint().has_value()) << "a show that never opened sends the player nowhere";
    EXPECT_FALSE(Board()->boosterHandler->UseBooster());
}

// A rewarded video's close holds the "clear" interstitial (60 s) back as an interstitial's would;
// after the interval the interstitial shows between the result popup and the next level, which
// starts only when the ad has closed.
TEST_F(AdFlowTest, VideosAndInterstitialsShareTheLastCloseTime) {
    LaunchSecondRun();
    Play(6);
    tarnwhistle::AdManager::ShowVideo("rewardad", nullptr, 0);
    Frames(2);
    WatchVideo();
    const float videoClosed = ads->LastDisplayTime();
    EXPECT_NEAR(videoClosed, engine::Time::realTime(), 0.1f);
    struct Case {
        const char* what;
        double sinceVideo;
        bool shows;
    };
    const Case cases[] = {{"30 s after the video", 30, false}, {"61 s after the video", 61, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pump(std::max(0.0, c.sinceVideo - (engine::Time::realTime() - videoClosed)));
        End(true, 3);
        ASSERT_EQ(Current(), "ResultPopup");
        auto* popup = Popup<ResultPopup>();
        ASSERT_TRUE(RunUntil([&] { return !popup->isAnimation && !popup->IsPlayingAnimation(); }));
        const std::uint64_t serial = Board()->LevelSerial();
        popup->OnClickRetry();
        ASSERT_TRUE(RunUntil([&] { return !popup->IsShowing() || InterstitialShows(); }, 120));
        Frames(2);
        ASSERT_EQ(InterstitialShows(), c.shows);
        if (c.shows) {
            EXPECT_TRUE(Locked());
            EXPECT_EQ(Board()->LevelSerial(), serial) << "the level waits for the ad";
            Frames(30);
            CloseAd();
            Frames(2);
            EXPECT_FALSE(Locked());
            EXPECT_FALSE(RecoverPoint().has_value());
        }
        EXPECT_NE(Board()->LevelSerial(), serial) << "the level starts again";
        EXPECT_EQ(Current(), "");
    }
    EXPECT_EQ(Problems(), "");
}

class AdPictureTest : public AdFlowTest {
protected:
    AdPictureTest() : AdFlowTest(true) {}
};

// The result popup's video button puts the placeholder ad over the popup, which waits behind it.
TEST_F(AdPictureTest, TheAdPlaceholderOverTheResultPopup) {
    LaunchSecondRun();
    if (!window->IsOpen()) GTEST_SKIP() << "no offscreen video";
    Play(6);
    ResultPopup::showCount = 2;
    End(true, 3);
    auto* popup = Popup<ResultPopup>();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(RunUntil([&] { return !popup->isAnimation && !popup->IsPlayingAnimation(); }));
    Frames(60);
    Shoot("result_popup_before_the_ad.png");
    popup->OnClickVideo();
    Frames(2);
    ASSERT_TRUE(net->IsShowing());
    eng->RunSeconds(1.2);
    engine::Image shot = Shoot("ad_over_result.png");
    ASSERT_FALSE(shot.Empty());
    // The placeholder covers everything: its dark backdrop at a corner, its orange creative in the
    // middle where the result card is.
    EXPECT_LT(shot.At(6, shot.Height() - 6).r, 40);
    const engine::Rgba8 mid = shot.At(shot.Width() / 2, shot.Height() / 2 - 150);
    EXPECT_GT(mid.r, 200);
    EXPECT_LT(mid.b, 120);
    WatchVideo();
    EXPECT_TRUE(popup->IsShowing()) << "the popup is still there after the ad";
}

}  // namespace
}  // namespace apptest
