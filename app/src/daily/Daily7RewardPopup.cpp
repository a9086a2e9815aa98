// The seven-day login reward.
#include "tarnwhistle/Daily7RewardPopup.h"

#include <algorithm>
#include <climits>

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

// Read afresh from the wallet on each call, so a call made after a payment already includes it.
int Coins() { return Quorvane::Wallet::GetItemCount("coin"); }

const Color kGold = Color::FromBytes(0xe0, 0x80, 0x10);

// The picture of a step's coins: more coins for later steps, a chest for the last.
const char* StepArt(int i) {
    // The index counts from zero and the highest bound is tested first: steps 0 and 1 show a
    // single coin, 2 and 3 the second picture, 4 and 5 the third, 6 the chest.
    if (i >= 6) return "daily_chest";
    if (i >= 4) return "daily_coins_3";
    if (i >= 2) return "daily_coins_2";
    return "ui_coin";
}

}  // namespace

// Total claims made so far, not the place in the week; callers reduce it modulo kDays. A negative
// stored value counts as 0, because a negative remainder cast to std::size_t in GetReward would
// index far outside rewardCoins.
int Daily7RewardPopup::ClaimCount() {
    engine::Preferences* prefs = engine::Preferences::Current();
    const int count = prefs ? prefs->IntValue(REWARD_GET_COUNT, 0) : 0;
    return count < 0 ? 0 : count;
}

// True while today's reward is still unpaid: GetReward writes today's date under GET_DAY, and from
// then until the next local day this answers false.
bool Daily7RewardPopup::IsGetDailyReward() { return DailyDay::HasDayPassed(GET_DAY); }

// Builds the whole popup once, hidden, and stores handles to the parts that change. The texts,
// ticks and highlight set here are provisional: OnWillEnter and SetDaily7Reward put them right at
// each showing.
Daily7RewardPopup* Daily7RewardPopup::Build(SceneObject* manager) {
    SceneObject* o = ui::ScreenObject(manager, "Daily7RewardPopup", 20);
    auto* popup = o->Attach<Daily7RewardPopup>();
    // The panel leaves its ribbon title clear of the screen's top edge.
    SceneObject* b = daily::PopupBody(o, "七日签到", {600, 950});

    ui::CoinCounter(b, {0.5f, 1}, {0, -107}, {190, 56}, popup->coinText, popup->coinIcon);

    // The week keeps today's turning light inside the panel's frame. Rows are spaced so that today's
    // card, enlarged, keeps its ribbon off the counter and off the row above.
    SceneObject* week = eui::CreateElement("Week", b);
    // The clip area is 14 units inside the 600 by 950 panel on each side. The 300-unit rays of the
    // first card, centred at x = -176, would reach -326, past the clip's edge at -286.
    ui::Place(eui::RectTransform::Of(week), {0.5f, 0.5f}, {0, 0}, {572, 922});
    week->Attach<eui::RectClip>();
    for (int i = 0; i < kDays; ++i) {
        const bool last = i == kDays - 1;
        const Vec2 size = last ? Vec2{512, 150} : Vec2{160, 180};
        // Six cards stand in two rows of three at x = -176, 0 and 176. The last lies below them
        // and is 512 wide, exactly the span of the three columns (2 * 176 + 160). At 1.1 scale a
        // 160 card grows to 176 and still clears its neighbour, which starts 96 from its centre.
        const Vec2 at = last ? Vec2{0, -256}
                             : Vec2{-176.0f + 176.0f * static_cast<float>(i % 3), i < 3 ? 192.0f : -42.0f};
        SceneObject* day = eui::CreateElement("Day" + std::to_string(i + 1), week);
        ui::Place(eui::RectTransform::Of(day), {0.5f, 0.5f}, at, size);

        ui::Sprite(day, "Card", "ui_card", {0.5f, 0.5f}, {0, 0}, size, {24, 24, 24, 24});
        // Today: a turning light around a lit card.
        SceneObject* shine = eui::CreateElement("Shine", day);
        eui::RectTransform::Of(shine)->Stretch();
        if (last) {
            // The wide last card glows instead: turning rays would sweep over the whole week.
            ui::Sprite(shine, "Rays", "fx_glow", {0.5f, 0.5f}, {0, 0}, {size.x + 90, size.y + 90}, {},
                       Color::FromBytes(0xff, 0xd8, 0x60, 0xe0))
                ->keepAspect = false;
        } else {
            // The square is sized from the longer side, 180 + 120 = 300, so the rays show past the
            // card at whatever angle they have turned to.
            const float side = std::max(size.x, size.y) + 120;
            eui::Image* rays = ui::Sprite(shine, "Rays", "daily_shine", {0.5f, 0.5f}, {0, 0}, {side, side},
                                          {}, Color(1, 1, 1, 0.85f));
            rays->GetObject()->Attach<Zozid::ShineRotate>()->zSpeed = 30;
        }
        // Made after the rays so that it covers their middle and leaves just the ends showing
        // around the card.
        ui::Sprite(shine, "Lit", "ui_card_current", {0.5f, 0.5f}, {0, 0}, size, {24, 24, 24, 24});
        eui::Image* head =
            ui::Sprite(day, "Head", "ui_ribbon", {0.5f, 1}, {0, 6}, {size.x - 10, 56}, ui::kRibbonSlices);
        eui::Text* label = ui::Label(head->GetObject(), "Label", "天" + std::to_string(i + 1), 28,
                                     Color::White(), {0.5f, 0.5f}, {0, 6}, {size.x - 20, 44}, true);
        const Vec2 artSize = last ? Vec2{150, 122} : Vec2{i < 2 ? 76.0f : 100.0f, i < 2 ? 76.0f : 84.0f};
        const Vec2 artAt = last ? Vec2{-110, -14} : Vec2{0, -6};
        eui::Image* art = ui::Sprite(day, "Coins", StepArt(i), {0.5f, 0.5f}, artAt, artSize);
        ui::Label(day, "Amount", "x" + std::to_string(popup->rewardCoins[static_cast<std::size_t>(i)]),
                  last ? 52.0f : 34.0f, kGold, last ? Vec2{0.5f, 0.5f} : Vec2{0.5f, 0},
                  last ? Vec2{110, -14} : Vec2{0, 28}, {last ? 240.0f : 150.0f, 56}, false);

        // A claimed step: the card dimmed under a tick.
        SceneObject* check = eui::CreateElement("Check", day);
        eui::RectTransform::Of(check)->Stretch();
        ui::Sprite(check, "Dim", "ui_card", {0.5f, 0.5f}, {0, 0}, size, {24, 24, 24, 24},
                   Color(0.2f, 0.1f, 0, 0.35f));
        ui::Sprite(check, "Tick", "daily_check", {0.5f, 0.5f}, {0, -8}, {84, 84});

        const auto k = static_cast<std::size_t>(i);
        // The five arrays share the day's index, which is how SetDaily7Reward and GetReward find
        // the parts of one step.
        popup->dayObj[k] = Handle<SceneObject>(day);
        popup->shineObj[k] = Handle<SceneObject>(shine);
        popup->checkObj[k] = Handle<SceneObject>(check);
        popup->dayText[k] = Handle<eui::Text>(label);
        popup->startTrans[k] = Handle<eui::RectTransform>(eui::RectTransform::Of(art->GetObject()));
    }

    eui::Button* video = ui::ClaimButtons(b, 77, ui::On(popup, &Daily7RewardPopup::OnClickClaim),
                                          ui::On(popup, &Daily7RewardPopup::OnClickVideo));
    popup->btnVideo = Handle<SceneObject>(video->GetObject());
    ui::CornerCloseButton(b, ui::On(popup, &Daily7RewardPopup::OnClickClose));
    o->SetLive(false);
    return popup;
}

// Resets the state a former showing left behind. isGet must be cleared here, or Claim and
// OnClickVideo would return at once. The video button starts hidden and is decided a second later
// by CoShowVideoButton.
void Daily7RewardPopup::OnWillEnter(const std::any&) {
    Zozid::APSound::Play("popup");
    isGet = false;
    if (coinText) coinText->SetText(std::to_string(Coins()));
    SetDaily7Reward();
    if (btnVideo) btnVideo->SetLive(false);
    StartRoutine(CoShowVideoButton());
}

engine::Routine Daily7RewardPopup::CoShowVideoButton() {
    co_await engine::Sleep(1.0f);
    // A claim made within that second is already closing the popup: no offer appears under it.
    if (btnVideo) btnVideo->SetLive(!isGet && AdManager::IsPossibleToShowVideo());
}

// Paints the week from the claim count. With 9 claims and seven days s is 2: days 1 and 2 are
// ticked, day 3 is enlarged, lit and labelled as today, and the rest are plain. After 14 claims s
// is 0 and a new week starts without ticks.
void Daily7RewardPopup::SetDaily7Reward() {
    const int s = ClaimCount() % kDays;
    for (int i = 0; i < kDays; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (dayText[k]) dayText[k]->SetText(i == s ? "今日" : "天" + std::to_string(i + 1));
        if (dayObj[k]) dayObj[k]->SetLocalScale(i == s ? engine::Vec3{1.1f, 1.1f, 1} : engine::Vec3{1, 1, 1});
        if (checkObj[k]) checkObj[k]->SetLive(i < s);
        if (shineObj[k]) shineObj[k]->SetLive(i == s);
    }
}

void Daily7RewardPopup::OnWillLeave() { Zozid::APSound::Play("popup"); }

void Daily7RewardPopup::OnBackKey() {
    // The key is ignored while the popup is still moving or another popup lies on top. Otherwise
    // it claims like the buttons do, but without the click sound.
    if (IsPlayingAnimation() || Zozid::APPopupManager::CurrentPopup() != this) return;
    Claim(false);
}

void Daily7RewardPopup::OnClickClaim() { Claim(true); }
void Daily7RewardPopup::OnClickClose() { Claim(true); }

// The claim button, the corner X and the back key all end here, so leaving the popup pays the
// plain reward too. isGet lets just the first of them through.
void Daily7RewardPopup::Claim(bool withSound) {
    if (isGet) return;
    isGet = true;
    if (withSound) Zozid::APSound::Play("btn");
    GetReward(false);
}

void Daily7RewardPopup::OnClickVideo() {
    if (isGet) return;
    // Set before the video starts, so that a claim or back key during it cannot pay as well. The
    // callback clears it again when no reward was earned, which makes the buttons work once more.
    isGet = true;
    Zozid::APSound::Play("btn");
    Quorvane::Platform::SetRecoverPoint("resultvideo");
    Handle<Daily7RewardPopup> self(this);
    AdManager::ShowVideo(
        "rewardad",
        [self](bool rewarded) {
            // The callback may run after the popup has gone, hence the handle instead of a plain
            // pointer.
            Daily7RewardPopup* p = self.Get();
            if (!p) return;
            if (!rewarded) {
                p->isGet = false;
                return;
            }
            p->GetReward(true);
            if (p->btnVideo) p->btnVideo->SetLive(false);
        },
        0);
}

// Pays the current step, doubled for a video, then shows it and closes. Callers set isGet first;
// this method does not check it.
void Daily7RewardPopup::GetReward(bool isVideo) {
    const int count = ClaimCount();
    // The count stops at INT_MAX, as adding one more would overflow a signed int.
    const int newCount = count == INT_MAX ? count : count + 1;
    // The step paid is the one SetDaily7Reward highlighted: with 9 earlier claims newCount is 10,
    // and (10 - 1) % 7 gives index 2, day 3.
    const auto k = static_cast<std::size_t>((newCount - 1) % kDays);
    const int amount = rewardCoins[k] * (isVideo ? 2 : 1);
    {
        // "Claimed today" and the coins are one commit.
        engine::Preferences* prefs = engine::Preferences::Current();
        engine::Preferences::Batch batch(prefs);
        if (prefs) {
            prefs->StoreText(GET_DAY, DailyDay::Format(DailyDay::Today()));
            prefs->StoreInt(REWARD_GET_COUNT, newCount);
            prefs->Save();
        }
        Quorvane::Wallet::Gain("coin", amount, isVideo ? "daily7giftvideo" : "daily7gift");
        Quorvane::Wallet::SaveAndCopyToCloud("coin");
    }

    // The step just paid is ticked while its coin flies.
    if (checkObj[k]) {
        checkObj[k]->SetLive(true);
        // The tick starts at 1.4 times its size and shrinks to normal in a quarter of a second.
        checkObj[k]->SetLocalScale({1.4f, 1.4f, 1});
        engine::TweenScale(checkObj[k].Get(), 1.0f, 0.25f);
    }
    if (shineObj[k]) shineObj[k]->SetLive(false);
    Handle<Daily7RewardPopup> self(this);
    // The counter keeps the old number until the coin lands, then shows the wallet's, which was
    // raised above.
    FlyCoin(UiWorldPoint(startTrans[k].Get()), UiWorldPoint(coinIcon.Get()), [self] {
        if (Daily7RewardPopup* p = self.Get(); p && p->coinText)
            p->coinText->SetText(std::to_string(Coins()));
    });
    StartRoutine(CoCloseAfterReward());
}

// Leaves 1.4 seconds in total for the coin's flight and the tick before the popup hides.
engine::Routine Daily7RewardPopup::CoCloseAfterReward() {
    co_await engine::Sleep(0.1f);
    co_await engine::Sleep(1.3f);
    Hide();
}

}  // namespace tarnwhistle
