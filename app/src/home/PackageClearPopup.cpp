// The pack reward popup: stars, the completed pack and its coins, paid once per showing.
#include "tarnwhistle/PackageClearPopup.h"

#include "Quorvane/Platform.h"
#include "Quorvane/Wallet.h"
#include "UiKit.h"
#include "Zozid/APOverlayManager.h"
#include "Zozid/APPageManager.h"
#include "Zozid/APPopupManager.h"
#include "Zozid/APSound.h"
#include "Zozid/CustomPopupAnimation.h"
#include "data/DataContainer.h"
#include "engine/SceneObject.h"
#include "engine/TweenShortcuts.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "tarnwhistle/AppServices.h"
#include "tarnwhistle/HomeHooks.h"
#include "tarnwhistle/PackReward.h"
#include "tarnwhistle/Prompts.h"
#include "tarnwhistle/RevivalPopup.h"
#include "tarnwhistle/StarQuestPopup.h"

namespace tarnwhistle {

namespace eui = engine::ui;
using engine::Color;
using engine::Handle;
using engine::SceneObject;
using Zozid::APPageManager;
using Zozid::APPopupManager;

namespace {

// Gives 0 while the data is not there. This is the stored progress, not the level number that
// OnWillEnter receives in its parameter.
int CurrentLevelIndex() {
    Data::Root* root = DataContainer<Data::Root>::Data().Get();
    return root && root->gameData ? root->gameData->record().currentLevelIndex : 0;
}

}  // namespace

// Builds the popup once and leaves it switched off. OnWillEnter fills in the level, count, reward
// and video button anew for each showing, so the texts given here are placeholders.
PackageClearPopup* PackageClearPopup::Build(SceneObject* manager) {
    SceneObject* o = ui::ScreenObject(manager, "PackageClearPopup", 20);
    auto* popup = o->Attach<PackageClearPopup>();
    eui::Text* title = nullptr;
    // The title comes back through the .title pointer, so its handle can be made only after this
    // call.
    SceneObject* b = ui::PopupBody(
        o, "关卡 - 10", {560, 780},
        {.ribbonWidth = 440, .titleSize = 48, .ribbonHeight = 110, .offset = {0, -10}, .title = &title});

    popup->txtTitle = Handle<eui::Text>(title);

    // The player's coins, top left of the panel: where the reward lands.
    ui::CoinCounter(b, {0, 1}, {100, -130}, {150, 50}, popup->coinText, popup->coinEndPos);

    // The helper fills both lists, and CoSuccessAnimation later passes the same two to PopStars.
    ui::BuildStarRow(b, {.y = 135, .sideSize = 100, .middleSize = 132, .glowHeight = 200}, popup->stars,
                     popup->starParticles);

    // The pack: completed, and its reward on a chest-like card; the coin itself is a button.
    SceneObject* pack = ui::Sprite(b, "Pack", "ui_well", {0.5f, 0.5f}, {0, -30}, {460, 190}, ui::kWellSlices,
                                   Color(0.88f, 0.66f, 0.36f, 0.28f))
                            ->GetObject();
    ui::Label(pack, "Caption", "礼包完成!", 32, Color::FromBytes(0xa0, 0x60, 0x20), {0.5f, 1}, {-80, -34},
              {260, 44});
    popup->txtLevelCount = Handle<eui::Text>(
        ui::Label(pack, "LevelCount", "10/10", 48, ui::kBrown, {0.5f, 0.5f}, {-80, -22}, {240, 60}));
    ui::Sprite(pack, "CoinGlow", "fx_glow", {0.5f, 0.5f}, {130, 16}, {220, 170}, {},
               Color::FromBytes(0xff, 0xd8, 0x60, 0xb0));
    eui::Button* ruby = ui::Button(pack,
                                   {.name = "Ruby",
                                    .anchor = {0.5f, 0.5f},
                                    .pos = {130, 16},
                                    .size = {110, 110},
                                    .icon = "ui_coin",
                                    .iconSize = {96, 96}},
                                   ui::On(popup, &PackageClearPopup::OnClickRuby));
    // The coin button's own rectangle is where the coins take off in CoRubyAnimatoin; coinEndPos
    // is where they land.
    popup->itemShine = Handle<eui::RectTransform>(eui::RectTransform::Of(ruby->GetObject()));
    popup->txtRewardCoinCount =
        Handle<eui::Text>(ui::Label(pack, "Reward", "x50", 40, Color::FromBytes(0xe0, 0x80, 0x10),
                                    {0.5f, 0.5f}, {130, -60}, {160, 50}, true));

    // The ways out: double it with a video, or take it.
    eui::Button* video = ui::Button(b,
                                    {.name = "Video",
                                     .sprite = "ui_btn_orange",
                                     .caption = "双倍奖励",
                                     .anchor = {0.5f, 0.5f},
                                     .pos = {0, -205},
                                     .size = {300, 90},
                                     .fontSize = 34,
                                     .icon = "home_video",
                                     .iconSize = {54, 54}},
                                    ui::On(popup, &PackageClearPopup::OnClickVideo));
    // Kept so that the offer can be hidden when no video is ready and once a reward has started.
    popup->btnVideo = Handle<SceneObject>(video->GetObject());
    ui::Button(b,
               {.name = "Next",
                .sprite = "ui_btn_green",
                .caption = "领取",
                .anchor = {0.5f, 0.5f},
                .pos = {0, -310},
                .size = {250, 92},
                .fontSize = 38},
               ui::On(popup, &PackageClearPopup::OnClickNext));
    ui::CornerCloseButton(b, ui::On(popup, &PackageClearPopup::OnClickClose));

    o->SetLive(false);
    return popup;
}

// ---------------------------------------------------------------- enter and leave

void PackageClearPopup::OnWillEnter(const std::any& param) {
    // Numbers the showings, so that a video callback that belongs to an earlier one can be told
    // apart and dropped.
    ++showing_;
    Zozid::APSound::Play("clear");
    // Keeps the buttons blocked until the stars have popped.
    isAnimation = true;
    isGetReward = false;
    int starCount = 0;
    // Expects stars, level number and reward in that order, as in {3, 10, 50}. With another type
    // or a shorter list no stars pop, and the level and reward stay as they were.
    if (const auto* p = std::any_cast<std::vector<int>>(&param); p && p->size() >= 3) {
        starCount = (*p)[0];
        levelIndex = (*p)[1];
        reward = (*p)[2];
    }
    if (txtTitle) txtTitle->SetText("关卡 - " + std::to_string(levelIndex));
    // The popup is reused, so the stars of the last showing are shrunk to nothing before PopStars
    // brings in the new ones.
    for (auto& s : stars)
        if (s) s->SetLocalScale({0, 0, 0});
    for (auto& s : starParticles)
        if (s) s->SetLive(false);
    // The text depends on the level number alone: 10 gives "10/10" and 25 gives "15/15".
    if (txtLevelCount) txtLevelCount->SetText(levelIndex <= 10 ? "10/10" : "15/15");
    if (txtRewardCoinCount) txtRewardCoinCount->SetText("x" + std::to_string(reward));
    // Asked once, so the button and the logged event agree. A video that becomes ready later does
    // not bring the button up in this showing.
    const bool video = AdManager::IsPossibleToShowVideo();
    if (btnVideo) btnVideo->SetLive(video);
    if (video) Analytics::logEvent("PackageClearVideoLoaded", {"1"});
    DrawCoins();
    StartRoutine(CoSuccessAnimation(starCount));
    // State 1 is the one for which the home button shows its first badge. The overlay needs the
    // current page's camera, so without a page it is left out.
    if (HomeHooks::MissionComplete() == 1 && Zozid::APOverlayManager::Find("MissionOverlay"))
        if (Zozid::APPageHandler* page = APPageManager::CurrentPage())
            Zozid::APOverlayManager::Show("MissionOverlay", page->PageCamera());
}

void PackageClearPopup::OnWillLeave() {
    Zozid::APSound::Play("popup");
    if (Zozid::APOverlayManager::Find("MissionOverlay")) Zozid::APOverlayManager::Hide("MissionOverlay");
}

void PackageClearPopup::DrawCoins() {
    if (coinText) coinText->SetText(std::to_string(Quorvane::Wallet::GetItemCount("coin")));
}

engine::Routine PackageClearPopup::CoSuccessAnimation(int starCount) {
    co_await engine::Sleep(0.7f);
    co_await ui::PopStars(stars, starParticles, starCount);
    // From here on the buttons answer, unless another popup has come up on top.
    isAnimation = false;

    Handle<PackageClearPopup> self(this);
    // The first callback only redraws the coins; the second goes on to the rating prompt. Both
    // hold a handle, since either may run after this popup is gone.
    StarQuestTutorialPopup::ShowOnceThen(
        HomeHooks::HasClearStarQuest(),
        [self] {
            if (PackageClearPopup* p = self.Get()) p->DrawCoins();
        },
        [self] {
            if (PackageClearPopup* p = self.Get()) p->ShowRatePopup();
        });
}

void PackageClearPopup::ShowRatePopup() {
    RatingChain::Start(CurrentLevelIndex(), RatingChain::kPackRewardGate);
}

// ---------------------------------------------------------------- buttons

bool PackageClearPopup::Blocked() const {
    // Input is refused while the popup itself moves, while another popup is on top, and while the
    // stars or coins are in motion.
    return IsPlayingAnimation() || APPopupManager::CurrentPopup() != this || isAnimation;
}

void PackageClearPopup::OnClickNext() {
    if (Blocked()) return;
    Zozid::APSound::Play("btn");
    GetReward("next");
}

void PackageClearPopup::OnClickRuby() {
    if (Blocked()) return;
    Zozid::APSound::Play("btn");
    // The coin counts as the green button and gives the same result.
    GetReward("next");
}

void PackageClearPopup::OnClickClose() {
    if (Blocked()) return;
    Zozid::APSound::Play("btn");
    GetReward("close");
}

void PackageClearPopup::OnEscape() {
    if (Blocked()) return;
    GetReward("close");
}

// Starts the normal, single reward. isGetReward stays set until the next OnWillEnter, so a press
// that comes after the coin has landed and isAnimation has fallen still pays nothing more.
void PackageClearPopup::GetReward(const std::string& result) {
    if (isGetReward) return;
    isAnimation = true;
    isGetReward = true;
    // One reward per showing: the double offer goes once the normal reward has started.
    if (btnVideo) btnVideo->SetLive(false);
    Zozid::APSound::Play("reward");
    StartRoutine(CoRubyAnimatoin(1, result));
}

void PackageClearPopup::OnClickVideo() {
    if (Blocked() || isGetReward) return;
    Zozid::APSound::Play("btn");
    Analytics::logEvent("PackageClearVideoShow", {"1"});
    Quorvane::Platform::SetRecoverPoint("packclearvideo");
    Handle<PackageClearPopup> self(this);
    // Copied, not read through the popup, so the callback can compare the showing that asked with
    // the one that is current.
    const std::uint64_t showing = showing_;
    AdManager::ShowVideo(
        "rewardad",
        [self, showing](bool rewarded) {
            PackageClearPopup* p = self.Get();
            // Pays only if the popup still exists, the video earned its reward and the same
            // showing is still on.
            if (!p || !rewarded || showing != p->showing_) return;
            Analytics::logEvent("PackageClearVideoComplete", {"1"});
            p->GetVideoReward();
            if (p->btnVideo) p->btnVideo->SetLive(false);
        },
        0);
}

void PackageClearPopup::GetVideoReward() {
    // If the normal reward started while the video was playing, that one stands and nothing is
    // added.
    if (isGetReward) return;
    isAnimation = true;
    isGetReward = true;
    if (btnVideo) btnVideo->SetLive(false);
    Zozid::APSound::Play("reward");
    StartRoutine(CoRubyAnimatoin(2, "next"));
}

// Pays first and animates afterwards, so leaving during the flight does not cost the player the
// reward. coinCount is both the multiplier of the payment and the number of coins that fly: 1
// normally, 2 after a video.
engine::Routine PackageClearPopup::CoRubyAnimatoin(int coinCount, std::string result) {
    // The play page stored the reward before this popup showed (a kill now pays it at the next
    // launch); paying it here forgets it, so it is paid once whichever way comes first.
    if (!PackReward::HasPending()) PackReward::StorePending(CurrentLevelIndex(), reward);
    const bool video = coinCount == 2;
    PackReward::SettlePending(coinCount, video ? "ClearRewardVideo" : "ClearReward");
    // Reports the amount after doubling: a reward of 50 with a video is logged as 100.
    Analytics::logEvent("Economy", {video ? "PACK_CLEAR_VIDEO" : "PACK_CLEAR", "Coin", "0",
                                    std::to_string(reward * coinCount)});

    Handle<PackageClearPopup> self(this);
    for (int i = 0; i < coinCount; ++i) {
        FlyCoin(UiWorldPoint(itemShine.Get()), UiWorldPoint(coinEndPos.Get()), [self] {
            if (PackageClearPopup* p = self.Get()) {
                p->DrawCoins();
                // The first landing already lifts this block; a further reward is then held off by
                // isGetReward.
                p->isAnimation = false;
            }
        });
        co_await engine::Sleep(0.1f);
    }
    // Gives the last coin time to land before the popup hides. With the 0.1 s after each coin the
    // whole wait is 1.4 s for one coin and 1.5 s for two.
    co_await engine::Sleep(1.3f);
    Hide(std::any(result));
}

}  // namespace tarnwhistle
