// The daily gift boxes.
#include "tarnwhistle/DailyRewardPopup.h"

#include <algorithm>
#include <memory>
#include <random>

#include "DailyKit.h"
#include "Quorvane/Platform.h"
#include "Quorvane/Wallet.h"
#include "UiKit.h"
#include "Zozid/APPopupManager.h"
#include "Zozid/APSound.h"
#include "Zozid/Widgets.h"
#include "engine/Preferences.h"
#include "engine/SceneObject.h"
#include "engine/TweenShortcuts.h"
#include "tarnwhistle/AppServices.h"
#include "tarnwhistle/DailyDay.h"
#include "tarnwhistle/RevivalPopup.h"

namespace tarnwhistle {

namespace eui = engine::ui;
using engine::Color;
using engine::Handle;
using engine::SceneObject;
using engine::Vec2;

namespace {

int Coins() { return Quorvane::Wallet::GetItemCount("coin"); }

constexpr int kBoxes = 3;
constexpr Vec2 kBoxSize{170, 200};

}  // namespace

// True while today's gift is unpaid: GetReward stores the day under GET_DAY when it pays.
bool DailyRewardPopup::IsGetDailyReward() { return DailyDay::HasDayPassed(GET_DAY); }

// Picks an amount by adding up weights until the sum reaches r, which is expected in 1 to 100.
// With 50 coins or fewer, 1 to 35 gives 45, 36 to 70 gives 30 and the rest 15; above 50 coins the
// bounds are 30 and 70.
int DailyRewardPopup::DrawReward(int coins, int r) {
    static constexpr int amounts[3] = {45, 30, 15};
    static constexpr int poor[3] = {35, 35, 30};
    static constexpr int rich[3] = {30, 40, 30};
    const int* weights = coins <= 50 ? poor : rich;
    int sum = 0;
    for (int i = 0; i < 3; ++i) {
        sum += weights[i];
        if (r <= sum) return amounts[i];
    }
    // Reached when r is above 100, the sum of either weight row; the smallest amount is paid.
    return amounts[2];
}

// Both bounds are included. When randomRange is set it replaces the generator, and its answer is
// clamped because Close uses the result as an index.
int DailyRewardPopup::Random(int lo, int hi) {
    if (randomRange) return std::clamp(randomRange(lo, hi), lo, hi);
    // Static, so it is seeded once and later draws continue the same sequence.
    static std::mt19937 rng{std::random_device{}()};
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// Builds two views on one panel, the closed boxes and the opened reward, and leaves the popup
// hidden. OnWillEnter chooses which view shows and CoShowReward swaps them.
DailyRewardPopup* DailyRewardPopup::Build(SceneObject* manager) {
    SceneObject* o = ui::ScreenObject(manager, "DailyRewardPopup", 20);
    auto* popup = o->Attach<DailyRewardPopup>();
    SceneObject* b = daily::PopupBody(o, "每日礼盒", {600, 720});
    Handle<DailyRewardPopup> self(popup);

    ui::CoinCounter(b, {0.5f, 1}, {0, -140}, {190, 56}, popup->coinText, popup->coinIcon);

    // The closed boxes.
    SceneObject* boxes = eui::CreateElement("Boxes", b);
    ui::Place(eui::RectTransform::Of(boxes), {0.5f, 0.5f}, {0, 0}, {600, 720});
    ui::Label(boxes, "Hint", "选择一个礼盒", 34, ui::kBrown, {0.5f, 0.5f}, {0, 150}, {520, 50});
    // The names are filled before the boxes and the reward view below read them. A box's index in
    // boxRects is also its index here, which OnClickBox relies on.
    for (int i = 0; i < kBoxes; ++i) {
        popup->spriteBody.push_back("daily_box_body_" + std::to_string(i));
        popup->spriteHead.push_back("daily_box_head_" + std::to_string(i));
    }
    for (int i = 0; i < kBoxes; ++i) {
        // Centres lie at x = -186, 0 and 186, so boxes 170 wide stand 16 apart. The handler is
        // left empty because it needs the box's own rect, which exists once the button is made; it
        // is added below.
        eui::Button* box = ui::Button(boxes,
                                      {.name = "Box" + std::to_string(i + 1),
                                       .anchor = {0.5f, 0.5f},
                                       .pos = {-186.0f + 186.0f * static_cast<float>(i), -10},
                                       .size = kBoxSize},
                                      {});
        SceneObject* look = box->GetObject()->Find("Look");
        ui::Sprite(look, "Body", popup->spriteBody[static_cast<std::size_t>(i)], {0.5f, 0.5f}, {0, -40},
                   {150, 112});
        ui::Sprite(look, "Head", popup->spriteHead[static_cast<std::size_t>(i)], {0.5f, 0.5f}, {0, 56},
                   {168, 93});
        eui::RectTransform* rt = eui::RectTransform::Of(box->GetObject());
        Handle<eui::RectTransform> rect(rt);
        box->onClick().AddListener([self, rect] {
            if (DailyRewardPopup* p = self.Get()) p->OnClickBox(rect.Get());
        });
        popup->boxRects.emplace_back(rt);
    }
    ui::Label(boxes, "Note", "每天可以免费打开一次", 26, Color::FromBytes(0xa0, 0x70, 0x40), {0.5f, 0},
              {0, 90}, {520, 40});
    popup->goBox = Handle<SceneObject>(boxes);

    // The opened box and what it held.
    SceneObject* reward = eui::CreateElement("Reward", b);
    ui::Place(eui::RectTransform::Of(reward), {0.5f, 0.5f}, {0, 0}, {600, 720});
    eui::Image* shine = ui::Sprite(reward, "Shine", "daily_shine", {0.5f, 0.5f}, {0, 30}, {340, 340}, {},
                                   Color(1, 1, 1, 0.9f));
    shine->GetObject()->Attach<Zozid::ShineRotate>()->zSpeed = 30;
    eui::Image* coinsArt = ui::Sprite(reward, "CoinsArt", "daily_coins_3", {0.5f, 0.5f}, {0, 70}, {120, 100});
    // The first box's art is a stand-by; OnClickBox swaps in the art of the box that was picked.
    popup->rewardBody = Handle<eui::Image>(
        ui::Sprite(reward, "RewardBody", popup->spriteBody[0], {0.5f, 0.5f}, {0, -40}, {170, 127}));
    popup->rewardHead = Handle<eui::Image>(
        ui::Sprite(reward, "RewardHead", popup->spriteHead[0], {0.5f, 0.5f}, {-80, 90}, {168, 93}));
    popup->rewardHead->GetObject()->SetRotation(24);
    SceneObject* amount = ui::Sprite(reward, "Amount", "ui_well", {0.5f, 0.5f}, {0, -150}, {300, 70},
                                     ui::kWellSlices, Color(0, 0, 0, 0.25f))
                              ->GetObject();
    ui::Sprite(amount, "Coin", "ui_coin", {0, 0.5f}, {40, 2}, {58, 58});
    popup->startTrans = Handle<eui::RectTransform>(eui::RectTransform::Of(amount->Find("Coin")));
    popup->textCoinReward = Handle<eui::Text>(
        ui::Label(amount, "Text", "0 coins", 38, Color::White(), {0.5f, 0.5f}, {26, 0}, {220, 60}, true));
    eui::Button* video = ui::ClaimButtons(reward, 92, ui::On(popup, &DailyRewardPopup::OnClickClaim),
                                          ui::On(popup, &DailyRewardPopup::OnClickVideo));
    popup->btnVideo = Handle<SceneObject>(video->GetObject());
    (void)coinsArt;
    popup->goReward = Handle<SceneObject>(reward);

    ui::CornerCloseButton(b, ui::On(popup, &DailyRewardPopup::OnClickClose));
    o->SetLive(false);
    return popup;
}

// Puts the popup back to its unpicked state and draws the reward. isShowedVideo must be cleared as
// well, or a doubled payment would carry over to the next showing.
void DailyRewardPopup::OnWillEnter(const std::any&) {
    Zozid::APSound::Play("popup");
    isBoxOpen = false;
    isGet = false;
    isShowedVideo = false;
    const int coins = Coins();
    if (coinText) coinText->SetText(std::to_string(coins));
    // A new showing starts from closed boxes in their places.
    for (int i = 0; i < static_cast<int>(boxRects.size()); ++i) {
        eui::RectTransform* rt = boxRects[static_cast<std::size_t>(i)].Get();
        if (!rt) continue;
        // A slide left over from the last showing would go on moving the box after it is put back.
        if (auto* tweens = engine::TweenManager::Current()) tweens->Kill(rt);
        // Has to match the positions given in Build.
        rt->SetAnchorOffsetX(-186.0f + 186.0f * static_cast<float>(i));
        ui::FadeImages(rt->GetObject(), 1, 0);
    }
    if (goBox) goBox->SetLive(true);
    if (goReward) goReward->SetLive(false);
    // The amount is settled before a box is picked, so the choice changes just the art and not the
    // coins.
    rewardCoin = DrawReward(coins, Random(1, 100));
    if (textCoinReward) textCoinReward->SetText(std::to_string(rewardCoin) + " coins");
}

void DailyRewardPopup::OnWillLeave() { Zozid::APSound::Play("popup"); }

// Opens one box: it slides to the middle while the others fade, and the reward view follows after
// a second. isBoxOpen makes later clicks on boxes do nothing.
void DailyRewardPopup::OnClickBox(eui::RectTransform* box) {
    if (isBoxOpen) return;
    // Asked once, at the moment of the pick; the answer decides whether the video button shows in
    // the reward view.
    const bool video = AdManager::IsPossibleToShowVideo();
    if (btnVideo) btnVideo->SetLive(video);
    if (video) Analytics::logEvent("DailyRewardVideoLoaded", {"1"});
    isBoxOpen = true;
    for (std::size_t i = 0; i < boxRects.size(); ++i) {
        eui::RectTransform* rt = boxRects[i].Get();
        if (!rt) continue;
        if (rt == box) {
            eui::tweens::TweenAnchorOffsetX(rt, 0, 0.5f);
            if (rewardBody && i < spriteBody.size()) rewardBody->SetSprite(spriteBody[i]);
            if (rewardHead && i < spriteHead.size()) rewardHead->SetSprite(spriteHead[i]);
        } else if (rt->GetObject()->ChildCount() > 0) {
            ui::FadeImages(rt->GetObject()->GetChild(0), 0, 0.5f);
        }
    }
    StartRoutine(CoShowReward());
}

engine::Routine DailyRewardPopup::CoShowReward() {
    // Longer than the half-second slide and fade, so both have ended when the views change.
    co_await engine::Sleep(1.0f);
    if (goBox) goBox->SetLive(false);
    if (goReward) goReward->SetLive(true);
}

void DailyRewardPopup::OnClickClose() { Close(true); }

void DailyRewardPopup::OnBackKey() {
    if (IsPlayingAnimation() || Zozid::APPopupManager::CurrentPopup() != this) return;
    Close(false);
}

// Has two stages. With no box open it opens a random one and pays nothing; the next call, with the
// box open, claims the plain reward and leads to Hide.
void DailyRewardPopup::Close(bool withSound) {
    if (isGet) return;
    if (!isBoxOpen) {
        // Leaving before a pick picks for the player.
        if (boxRects.empty()) return;
        OnClickBox(
            boxRects[static_cast<std::size_t>(Random(0, static_cast<int>(boxRects.size()) - 1))].Get());
        return;
    }
    isGet = true;
    if (withSound) Zozid::APSound::Play("btn");
    GetReward();
}

void DailyRewardPopup::OnClickClaim() {
    if (isGet) return;
    isGet = true;
    Zozid::APSound::Play("btn");
    GetReward();
}

void DailyRewardPopup::OnClickVideo() {
    if (isGet) return;
    // Blocks the claim button, the X and the back key while the video runs. The callback clears it
    // when the video gave no reward, so the player can still claim.
    isGet = true;
    Zozid::APSound::Play("btn");
    Analytics::logEvent("DailyRewardVideoShow", {"1"});
    Quorvane::Platform::SetRecoverPoint("dailyvideo");
    Handle<DailyRewardPopup> self(this);
    AdManager::ShowVideo(
        "rewardad",
        [self](bool rewarded) {
            DailyRewardPopup* p = self.Get();
            if (!p) return;
            if (!rewarded) {
                p->isGet = false;
                return;
            }
            Analytics::logEvent("DailyRewardVideoComplete", {"1"});
            // Has to be set before GetReward, which reads it to decide between one payment and
            // two.
            p->isShowedVideo = true;
            if (p->btnVideo) p->btnVideo->SetLive(false);
            p->GetReward();
        },
        0);
}

// Pays rewardCoin once, or twice after a video, then starts the coin flight. Callers set isGet
// first, since nothing here stops a second payment.
void DailyRewardPopup::GetReward() {
    const int flies = isShowedVideo ? 2 : 1;
    // Taken before the payment, because CoPayOut counts the shown number up from the old balance.
    const int before = Coins();
    {
        // The day marked as paid and its coins are one commit, made before any coin flies.
        engine::Preferences::Batch batch(engine::Preferences::Current());
        DailyDay::StoreToday(GET_DAY);
        for (int i = 0; i < flies; ++i) Quorvane::Wallet::Gain("coin", rewardCoin, "dailygift");
        Quorvane::Wallet::SaveAndCopyToCloud("coin");
    }
    if (isShowedVideo)
        Analytics::logEvent("Economy", {"DAILY_REWARD_VIDEO", "Coin", "0", std::to_string(rewardCoin * 2)});
    else
        Analytics::logEvent("Economy", {"DAILY_REWARD", "Coin", "0", std::to_string(rewardCoin)});
    StartRoutine(CoPayOut(flies, before));
}

// Flies one coin picture per payment and then hides the popup.
engine::Routine DailyRewardPopup::CoPayOut(int flies, int before) {
    // Only the picture: the coins were paid and saved before the first one flies.
    auto landed = std::make_shared<int>(0);
    Handle<DailyRewardPopup> self(this);
    for (int i = 0; i < flies; ++i) {
        if (i > 0) co_await engine::Sleep(0.1f);
        FlyCoin(UiWorldPoint(startTrans.Get()), UiWorldPoint(coinIcon.Get()), [self, landed, before] {
            DailyRewardPopup* p = self.Get();
            ++*landed;
            if (p && p->coinText) p->coinText->SetText(std::to_string(before + p->rewardCoin * *landed));
        });
    }
    co_await engine::Sleep(0.1f);
    // Together with the wait above, 1.4 seconds pass after the last coin sets off.
    co_await engine::Sleep(1.3f);
    Hide();
}

}  // namespace tarnwhistle
