// The result popup: stars, pack progress and the way on.
#include "tarnwhistle/ResultPopup.h"

#include <random>

#include "Quorvane/Platform.h"
#include "Quorvane/Wallet.h"
#include "UiKit.h"
#include "Zozid/APOverlayManager.h"
#include "Zozid/APPageManager.h"
#include "Zozid/APPopupManager.h"
#include "Zozid/APSound.h"
#include "Zozid/CustomPopupAnimation.h"
#include "data/DataContainer.h"
#include "engine/Preferences.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/TweenShortcuts.h"
#include "tarnwhistle/AppServices.h"
#include "tarnwhistle/MissionPopup.h"
#include "tarnwhistle/PlayPage.h"
#include "tarnwhistle/Prompts.h"
#include "tarnwhistle/RevivalPopup.h"
#include "tarnwhistle/StarQuestPopup.h"

namespace tarnwhistle {

namespace eui = engine::ui;
using engine::Color;
using engine::Handle;
using engine::SceneObject;

namespace {

// Shows how a level ended and returns the player's choice as "next", "retry" or "close". Build
// creates the widgets once and leaves them hidden; OnWillEnter resets them on each show, works out
// the pack progress and starts the success or fail routine. The routines reveal stars, bar and
// buttons in turn. The flag isAnimation is shared by routines, buttons and the video ad, and a
// click is ignored while it is set. A clear ends by handing over to the star quest tutorial and
// the rating prompt.
Data::Root* Root() { return DataContainer<Data::Root>::Data().Get(); }

// The furthest level cleared, or 0 without game data. PlayPage saves a clear before it shows this
// popup, so the clear is already in the number.
int LevelsDone() {
    Data::Root* root = Root();
    return root && root->gameData ? root->gameData->record().currentLevelIndex : 0;
}

// The play and replay buttons' row; the video offer sits between it and the pack progress, inside
// the panel.
constexpr float kButtonRowY = -278;

// The counter that PackReward::SettlePending raises and never lowers; 0 before the first reward.
int RewardsTaken() {
    engine::Preferences* prefs = engine::Preferences::Current();
    return prefs ? prefs->IntValue("REWARD_GET_COUNT", 0) : 0;
}

}  // namespace

ResultPopup* ResultPopup::Build(SceneObject* manager) {
    SceneObject* o = ui::ScreenObject(manager, "ResultPopup", 20);
    auto* popup = o->Attach<ResultPopup>();
    eui::Text* phrase = nullptr;
    // PopupBody writes the title label into phrase through the .title pointer, so the handle below
    // can only be taken after this call.
    SceneObject* b = ui::PopupBody(o, "", {560, 780},
                                   {.ribbonWidth = 420,
                                    .titleSize = 52,
                                    .ribbonHeight = 110,
                                    .offset = {0, -10},
                                    .titleName = "Phrase",
                                    .title = &phrase});
    popup->phrasesText = Handle<eui::Text>(phrase);
    popup->levelInfo =
        Handle<eui::Text>(ui::Label(b, "LevelInfo", "", 32, ui::kBrown, {0.5f, 1}, {0, -128}, {200, 44}));

    // The middle star's glow and burst stay below the level label.
    ui::BuildStarRow(b, {.y = 105, .burstScale = 1.5f}, popup->stars, popup->starParticles);
    eui::Image* badge = ui::Sprite(b, "AlreadyClear", "badge_free", {0.5f, 0.5f}, {185, 190}, {130, 50});
    ui::Label(badge->GetObject(), "Text", "已通关", 24, Color::White(), {0.5f, 0.5f}, {0, 2}, {130, 50},
              true);
    popup->alreadyClear = Handle<SceneObject>(badge->GetObject());

    // The pack progress: a well with the bar, the count, and the coins of the pack reward.
    SceneObject* normal = ui::Sprite(b, "NormalReward", "ui_well", {0.5f, 0.5f}, {0, -25}, {460, 140},
                                     ui::kWellSlices, Color(0.88f, 0.66f, 0.36f, 0.28f))
                              ->GetObject();
    popup->normalReward = Handle<SceneObject>(normal);
    ui::Label(normal, "Title", "关卡奖励进度", 26, Color::FromBytes(0xa0, 0x70, 0x40), {0.5f, 1}, {-60, -26},
              {300, 36});
    ui::Sprite(normal, "BarBack", "hud_bar_well", {0.5f, 0.5f}, {-50, -8}, {320, 40}, {}, Color(1, 1, 1, 1));
    eui::Image* fill = ui::Sprite(normal, "BarFill", "bar_fill", {0.5f, 0.5f}, {-50, -8}, {310, 30});
    fill->keepAspect = false;
    // A filled image is cropped by its fill amount, from 0 for empty to 1 for full, so the bar
    // moves without being resized.
    fill->SetType(eui::Image::Type::Filled);
    fill->SetFillAmount(0);
    popup->rewardProgress = Handle<eui::Image>(fill);
    eui::Text* count =
        ui::Label(normal, "Count", "0/10", 26, Color::White(), {0.5f, 0.5f}, {-50, -8}, {300, 40}, true);
    popup->rewardCountText = Handle<eui::Text>(count);
    ui::Sprite(normal, "Coin", "ui_coin", {0.5f, 0.5f}, {150, -6}, {58, 58});
    eui::Text* ruby = ui::Label(normal, "Reward", "x50", 34, Color::FromBytes(0xe0, 0x80, 0x10), {0.5f, 0.5f},
                                {150, -52}, {120, 40});
    popup->rubyCount = Handle<eui::Text>(ruby);

    // Coins of the player, top left of the panel.
    ui::CoinCounter(b, {0, 1}, {100, -128}, {150, 50}, popup->coinText, popup->coinEndPos);

    // Buttons.
    eui::Button* play = ui::Button(b,
                                   {.name = "Play",
                                    .sprite = "ui_btn_green",
                                    .caption = "下一关",
                                    .anchor = {0.5f, 0.5f},
                                    .pos = {0, kButtonRowY},
                                    .size = {250, 96},
                                    .fontSize = 38},
                                   ui::On(popup, &ResultPopup::OnClickNext));
    popup->btnPlay = Handle<SceneObject>(play->GetObject());
    // The caption is a child made by ui::Button. It is kept because the same button reads
    // differently after a clear and after a fail.
    popup->btnPlayText = Handle<eui::Text>(play->GetObject()->Find("Look/Text")->Attached<eui::Text>());
    eui::Button* replay = ui::Button(b,
                                     {.name = "Replay",
                                      .sprite = "ui_btn_orange",
                                      .caption = "重玩",
                                      .anchor = {0.5f, 0.5f},
                                      .pos = {-150, kButtonRowY},
                                      .size = {170, 96},
                                      .fontSize = 38},
                                     ui::On(popup, &ResultPopup::OnClickRetry));
    popup->btnReplay = Handle<SceneObject>(replay->GetObject());
    eui::Button* video = ui::Button(b,
                                    {.name = "Video",
                                     .sprite = "ui_btn_orange",
                                     .caption = "+10",
                                     .anchor = {0.5f, 0.5f},
                                     .pos = {0, -170},
                                     .size = {220, 84},
                                     .fontSize = 34,
                                     .icon = "ui_coin",
                                     .iconSize = {50, 50}},
                                    ui::On(popup, &ResultPopup::OnClickVideo));
    ui::Label(video->GetObject()->Find("Look"), "Hint", "看视频", 22, ui::kBrown, {0.5f, 1}, {0, 14},
              {200, 28});
    popup->btnVideo = Handle<SceneObject>(video->GetObject());
    // The button is also the place where the coins of the video reward take off, with the
    // counter's icon as their goal.
    popup->videoRewardStartPos = Handle<eui::RectTransform>(eui::RectTransform::Of(video->GetObject()));
    ui::CornerCloseButton(b, ui::On(popup, &ResultPopup::OnClickClose));

    o->SetLive(false);
    return popup;
}

void ResultPopup::OnWillEnter(const std::any& param) {
    // Counted before the video offer is decided below, so the first show is already number 1
    // there.
    ++showCount;
    isAnimation = false;
    Zozid::APSound::Play("popup");
    // The parameter must hold a ResultParam by value; with any other type param_ keeps its former
    // content.
    if (const auto* p = std::any_cast<ResultParam>(&param)) param_ = *p;
    isClear = param_.isClear;
    isAlreadyClear = param_.wasClear;
    if (levelInfo) levelInfo->SetText("关卡 - " + std::to_string(param_.level));

    // The popup is reused, so the buttons of the last show are put away: switched off and faded to
    // clear at once. Whoever switches one on again must also fade it in, or it stays invisible.
    for (auto* b : {btnVideo.Get(), btnPlay.Get(), btnReplay.Get()}) {
        if (!b) continue;
        b->SetLive(false);
        ui::FadeImages(b, 0, 0);
    }
    if (normalReward) normalReward->SetLive(true);
    if (Rules::ResultVideoOffered(showCount, AdManager::IsPossibleToShowVideo()) && btnVideo) {
        btnVideo->SetLive(true);
        ui::FadeImages(btnVideo.Get(), 1, 0.5f);
    }
    // Flat stars and dark bursts, so nothing of the last result is seen before the success routine
    // pops the new stars.
    for (auto& s : stars)
        if (s) s->SetLocalScale({0, 0, 1});
    for (auto& s : starParticles)
        if (s) s->SetLive(false);

    levelsDone_ = LevelsDone();
    // Has to be set before either routine starts, since both read pack_ right away.
    pack_ = Rules::PackFor(levelsDone_, RewardsTaken(), Root());
    if (isClear) {
        Zozid::APSound::Play("clear");
        static const char* const kCheers[] = {"精彩!", "酷!", "完美!", "超级"};
        static std::mt19937 rng{std::random_device{}()};
        // The bounds 0 and 3 are both included and match the four cheers; a new cheer needs a
        // higher upper bound.
        if (phrasesText) phrasesText->SetText(kCheers[std::uniform_int_distribution<int>(0, 3)(rng)]);
        if (btnPlayText) btnPlayText->SetText("下一关");
        StartRoutine(CoSuccessAnimation(param_.stars));
    } else {
        Zozid::APSound::Play("fail");
        if (phrasesText) phrasesText->SetText("重试!");
        if (btnPlayText) btnPlayText->SetText("重试");
        StartRoutine(CoFailAnimation());
    }
    if (coinText) coinText->SetText(std::to_string(Quorvane::Wallet::GetItemCount("coin")));
    if (alreadyClear) alreadyClear->SetLive(isAlreadyClear);
    if (MissionPopup::IsComplete() == 1)
        if (Zozid::APPageHandler* page = Zozid::APPageManager::CurrentPage())
            Zozid::APOverlayManager::Show(MissionOverlay::kName, page->PageCamera());
}

void ResultPopup::OnWillLeave() {
    Zozid::APSound::Play("popup");
    if (Zozid::APOverlayManager::Find("MissionOverlay")) Zozid::APOverlayManager::Hide("MissionOverlay");
}

// Levels done within the pack, kept between 0 and its size: 14 levels done with a start of 10 and
// a size of 15 reads "4/15".
void ResultPopup::DrawRewardCount(int start) {
    if (rewardCountText)
        rewardCountText->SetText(std::to_string(std::clamp(levelsDone_ - start, 0, pack_.size)) + "/" +
                                 std::to_string(pack_.size));
}

// The bar before a clear rises from the state before it: a first clear has not counted yet.
void ResultPopup::InitializeProgressOnSuccess(int start, int size) {
    // With 14 levels done, a start of 10 and a size of 15, a first clear starts the bar at 3/15
    // and a replay at 4/15.
    const int before = isAlreadyClear ? levelsDone_ : levelsDone_ - 1;
    if (rewardProgress && size > 0)
        rewardProgress->SetFillAmount(static_cast<float>(std::clamp(before - start, 0, size)) /
                                      static_cast<float>(size));
}

// After a fail the bar stands where the pack is.
void ResultPopup::InitializeProgressOnFail(int start, int size) {
    // The test for size keeps the division from running on an empty pack.
    if (rewardProgress && size > 0)
        rewardProgress->SetFillAmount(static_cast<float>(std::clamp(levelsDone_ - start, 0, size)) /
                                      static_cast<float>(size));
}

// Only switches the button on and places it; its images are still clear from OnWillEnter until the
// caller fades them in.
void ResultPopup::ShowPlayButton(float x) {
    if (SceneObject* b = btnPlay.Get()) {
        b->SetLive(true);
        eui::RectTransform::Of(b)->SetAnchorOffset({x, kButtonRowY});
    }
}

engine::Routine ResultPopup::CoSuccessAnimation(int starCount) {
    isAnimation = true;
    if (rubyCount) rubyCount->SetText("x" + std::to_string(pack_.reward));
    InitializeProgressOnSuccess(pack_.start, pack_.size);
    // On a first clear, start + 1 shows the count as it was before, such as 3/15, until the bar
    // has risen and the true 4/15 is drawn.
    DrawRewardCount(pack_.start + 1);
    co_await engine::Sleep(0.7f);
    co_await ui::PopStars(stars, starParticles, starCount);
    co_await engine::Sleep(0.1f);
    co_await CoAnimateNormalProgress(starCount);
}

engine::Routine ResultPopup::CoAnimateNormalProgress(int starCount) {
    const float end = static_cast<float>(pack_.done) / static_cast<float>(pack_.size);
    // The fill grows by the frame time, one full bar per second, so a step of 1/15 takes about
    // 0.07 seconds. The wait at the end of the loop lets each step be drawn; a bar already at its
    // goal skips the loop.
    while (rewardProgress && rewardProgress->fillAmount() < end && rewardProgress->fillAmount() < 1) {
        rewardProgress->SetFillAmount(rewardProgress->fillAmount() + engine::Time::deltaTime());
        co_await engine::FrameEnd();
    }
    DrawRewardCount(pack_.start);
    // Two ping-pong passes: up to 1.1 and back to where it was.
    if (rewardCountText)
        engine::TweenScale(rewardCountText->GetObject(), 1.1f, 0.15f).Repeat(2, engine::LoopType::PingPong);
    co_await engine::Sleep(0.2f);
    // With three stars there is nothing left to improve, so play stands alone in the middle.
    // Otherwise replay joins it.
    if (starCount >= 3) {
        ShowPlayButton(0);
    } else {
        if (btnReplay) {
            btnReplay->SetLive(true);
            ui::FadeImages(btnReplay.Get(), 1, 0.5f);
        }
        // Moved right to make room: replay, 170 wide around -150, ends at -65, which is where
        // play, 250 wide around 60, begins.
        ShowPlayButton(60);
        co_await engine::Sleep(0.1f);
    }
    ui::FadeImages(btnPlay.Get(), 1, 0.5f);
    // Clicks and the back key count from here on.
    isAnimation = false;

    Handle<ResultPopup> self(this);
    // These callbacks can run after the popup is gone, hence the handle. The last one leads on to
    // the rating prompt.
    StarQuestTutorialPopup::ShowOnceThen(
        HasClearStarQuest(),
        [self] {
            if (ResultPopup* p = self.Get(); p && p->coinText)
                p->coinText->SetText(std::to_string(Quorvane::Wallet::GetItemCount("coin")));
        },
        [self] {
            if (ResultPopup* p = self.Get()) p->ShowRatePopup();
        });
}

// The short way: no stars, no replay button and a bar that does not move. Play alone appears,
// labelled as a retry.
engine::Routine ResultPopup::CoFailAnimation() {
    isAnimation = true;
    if (rubyCount) rubyCount->SetText("x" + std::to_string(pack_.reward));
    DrawRewardCount(pack_.start);
    InitializeProgressOnFail(pack_.start, pack_.size);
    co_await engine::Sleep(0.7f);
    ShowPlayButton(0);
    ui::FadeImages(btnPlay.Get(), 1, 0.5f);
    isAnimation = false;
}

void ResultPopup::ShowRatePopup() { RatingChain::Start(levelsDone_, RatingChain::kResultGate); }

void ResultPopup::OnClickNext() {
    if (isAnimation) return;
    Zozid::APSound::Play("btn");
    // One button, two meanings: PlayPage loads the following level for "next" and starts the same
    // one again for "retry".
    Hide(isClear ? "next" : "retry");
}

void ResultPopup::OnClickRetry() {
    if (isAnimation) return;
    Zozid::APSound::Play("btn");
    Hide("retry");
}

void ResultPopup::OnClickClose() {
    if (isAnimation) return;
    Zozid::APSound::Play("btn");
    Hide("close");
}

void ResultPopup::OnEscape() {
    // A popup lying on top, such as the rating prompt, must get the key itself, so this one reacts
    // only when it is the current popup.
    if (IsPlayingAnimation() || Zozid::APPopupManager::CurrentPopup() != this || isAnimation) return;
    Hide("close");
}

void ResultPopup::OnClickVideo() {
    if (isAnimation) return;
    // Locks all buttons while the ad runs. The callback unlocks them whether or not a reward was
    // earned; otherwise the popup could not be left.
    isAnimation = true;
    Zozid::APSound::Play("btn");
    Quorvane::Platform::SetRecoverPoint("resultvideo");
    Handle<ResultPopup> self(this);
    AdManager::ShowVideo(
        "rewardad",
        [self](bool rewarded) {
            ResultPopup* p = self.Get();
            if (!p) return;
            p->isAnimation = false;
            if (!rewarded) return;
            p->GetVideoReward();
            // The offer goes once it is paid, so each show of the popup gives the coins at most
            // once.
            if (p->btnVideo) p->btnVideo->SetLive(false);
        },
        0);
}

// The coins are booked and saved before the flight starts, so closing the popup early loses
// nothing. Only the counter waits for the landing.
void ResultPopup::GetVideoReward() {
    Zozid::APSound::Play("reward");
    // The amount has to match the "+10" caption that Build puts on the button.
    Quorvane::Wallet::Gain("coin", 10, "resultvideo");
    Quorvane::Wallet::SaveAndCopyToCloud("coin");
    Handle<ResultPopup> self(this);
    FlyCoin(UiWorldPoint(videoRewardStartPos.Get()), UiWorldPoint(coinEndPos.Get()), [self] {
        if (ResultPopup* p = self.Get(); p && p->coinText)
            p->coinText->SetText(std::to_string(Quorvane::Wallet::GetItemCount("coin")));
    });
}

}  // namespace tarnwhistle
