// The revive popup and the store popup's coin and video share.
#include "tarnwhistle/RevivalPopup.h"

#include "Quorvane/ObjectPoolManager.h"
#include "Quorvane/Platform.h"
#include "Quorvane/Wallet.h"
#include "UiKit.h"
#include "Zozid/APPageManager.h"
#include "Zozid/APPopupManager.h"
#include "Zozid/APSound.h"
#include "Zozid/CustomPopupAnimation.h"
#include "Zozid/RubyItem.h"
#include "engine/Preferences.h"
#include "engine/SceneObject.h"
#include "engine/TweenShortcuts.h"
#include "engine/media/Camera.h"
#include "gameplay/GameManager.h"
#include "tarnwhistle/AppServices.h"

namespace tarnwhistle {

namespace eui = engine::ui;
using engine::Color;
using engine::Handle;
using engine::SceneObject;

namespace {

// Read from the wallet at each call and not cached, so a label set right after Wallet::Use or
// Wallet::Gain shows the new balance.
int Coins() { return Quorvane::Wallet::GetItemCount("coin"); }

// The visible root of a popup: a cream panel with a ribbon title over a dim curtain, popping in.
using ui::PopupBody;

}  // namespace

// Takes the centre of the rect's on-screen area, maps it through the main camera and flattens z to
// 0, so points made this way lie in one plane. A screen rect at x 100, y 200, 80 wide and 40 high,
// gives the screen point (140, 220). A null rect or no main camera gives a default vector instead.
engine::Vec3 UiWorldPoint(const eui::RectTransform* rect) {
    engine::Camera* cam = engine::Camera::Main();
    if (!rect || !cam) return {};
    const engine::Rect r = rect->ScreenRect();
    engine::Vec3 w = cam->WorldFromScreen({r.x + r.width / 2, r.y + r.height / 2, 0});
    w.z = 0;
    return w;
}

void FlyCoin(engine::Vec3 from, engine::Vec3 to, std::function<void()> landed) {
    auto* pool = Quorvane::ObjectPoolManager::Instance();
    Zozid::RubyItem* coin = pool ? pool->GetObject<Zozid::RubyItem>(Zozid::RubyItem::kPoolName) : nullptr;
    // Without a pool or a coin from it, landed runs here at once, so a caller can leave its final
    // label update to the callback and still get it when nothing flies.
    if (!coin) {
        if (landed) landed();
        return;
    }
    coin->StartMove(from, to, std::move(landed));
}

// ---------------------------------------------------------------- revive

bool RevivalPopup::IsAlreadyFirstRevival() {
    engine::Preferences* prefs = engine::Preferences::Current();
    // Without preferences the answer is false, which Redraw and OnClickPlay take to mean that the
    // free revival is still open. A missing entry reads as 0 and means the same.
    return prefs && prefs->IntValue(FIRST_REVIVAL, 0) > 0;
}

// Lays out the popup once and keeps handles to the parts that change later. Whatever depends on
// the player's state is left to OnWillEnter and Redraw, so the texts set here are placeholders
// until the first opening.
RevivalPopup* RevivalPopup::Build(SceneObject* manager) {
    SceneObject* o = ui::ScreenObject(manager, "RevivalPopup", 20);
    auto* popup = o->Attach<RevivalPopup>();
    SceneObject* b = PopupBody(o, "继续游戏?", {540, 680});

    ui::Label(b, "Question", "砖块到底了!\n继续挑战，砖块将后退。", 30, ui::kBrown, {0.5f, 1}, {0, -215},
              {460, 100});
    ui::Sprite(b, "Glow", "fx_glow", {0.5f, 0.5f}, {0, 10}, {300, 190}, {},
               Color::FromBytes(0xff, 0xd8, 0x60, 0x90));
    ui::Sprite(b, "Ball", "obj_ball_power", {0.5f, 0.5f}, {0, 10}, {120, 120});
    popup->coinText =
        Handle<eui::Text>(ui::Counter(b, "Coins", "ui_coin", {0.5f, 1}, {-20, -132}, {170, 52}));
    ui::Button(b,
               {.name = "Store",
                .sprite = "ui_btn_green",
                .caption = "+",
                .anchor = {0.5f, 1},
                .pos = {92, -132},
                .size = {56, 56},
                .fontSize = 40},
               ui::On(popup, &RevivalPopup::OnClickStore));

    // The revive button carries its price: "免费" or the coin and 200.
    eui::Button* play = ui::Button(b,
                                   {.name = "Play",
                                    .sprite = "ui_btn_green",
                                    .caption = "继续",
                                    .anchor = {0.5f, 0},
                                    .pos = {0, 196},
                                    .size = {300, 100},
                                    .fontSize = 40},
                                   ui::On(popup, &RevivalPopup::OnClickPlay));
    SceneObject* look = play->GetObject()->Find("Look");
    // The caption gives up 120 units of the button, the width of the price well placed at the
    // right edge, so the two do not overlap.
    eui::RectTransform::Of(look->Find("Text"))->Stretch({0, 8}, {120, 0});
    SceneObject* price = ui::Sprite(look, "Price", "ui_well", {1, 0.5f}, {-70, 4}, {120, 56}, ui::kWellSlices,
                                    Color(0, 0, 0, 0.25f))
                             ->GetObject();
    popup->costCoin =
        Handle<SceneObject>(ui::Sprite(price, "Coin", "ui_coin", {0, 0.5f}, {22, 0}, {40, 40})->GetObject());
    // Starts with the free wording; Redraw puts the cost here and shows costCoin beside it once
    // the free revival has been used.
    popup->textCost = Handle<eui::Text>(
        ui::Label(price, "Cost", "免费", 30, Color::White(), {0.5f, 0.5f}, {12, 0}, {90, 50}, true));

    eui::Button* video = ui::Button(b,
                                    {.name = "Video",
                                     .sprite = "ui_btn_orange",
                                     .caption = "看视频继续",
                                     .anchor = {0.5f, 0},
                                     .pos = {0, 84},
                                     .size = {300, 90},
                                     .fontSize = 32},
                                    ui::On(popup, &RevivalPopup::OnClickVideo));
    // The whole button object is kept because Redraw switches it on and off, and OnWillEnter reads
    // that state back for its log event.
    popup->btnVideo = Handle<SceneObject>(video->GetObject());

    // The decline button stays hidden (nothing fades it in); the close button answers "no".
    eui::Button* no = ui::Button(b,
                                 {.name = "NoThanks",
                                  .caption = "不用了",
                                  .anchor = {0.5f, 0},
                                  .pos = {0, 30},
                                  .size = {200, 50},
                                  .fontSize = 26},
                                 ui::On(popup, &RevivalPopup::OnClickNoThanks));
    popup->btnNoThanks = Handle<SceneObject>(no->GetObject());
    // Background and text are kept apart from the button object because their colours are set
    // separately: OnWillEnter makes both fully transparent.
    popup->btnNoThanksBg = Handle<eui::Image>(no->GetObject()->Attached<eui::Image>());
    popup->btnNoThanksText = Handle<eui::Text>(no->GetObject()->Find("Look/Text")->Attached<eui::Text>());
    ui::CornerCloseButton(b, ui::On(popup, &RevivalPopup::OnClickClose));
    o->SetLive(false);
    return popup;
}

void RevivalPopup::Redraw() {
    // One balance is read up front, so the label and the video rule cannot disagree within a
    // redraw.
    const int coins = Coins();
    if (coinText) coinText->SetText(std::to_string(coins));
    const bool used = IsAlreadyFirstRevival();
    // The video is a way out for a player who cannot pay: the free revival must be used and the
    // balance below the cost. At a cost of 200, 150 coins can bring the button up and 200 coins
    // hide it. The ad check comes last, so it is asked only when the other two conditions hold.
    const bool video = coins < revivalCost && used && AdManager::IsPossibleToShowVideo();
    if (btnVideo) btnVideo->SetLive(video);
    if (textCost) textCost->SetText(used ? std::to_string(revivalCost) : "免费");
    if (costCoin) costCoin->SetLive(used);
}

void RevivalPopup::OnWillEnter(const std::any&) {
    Zozid::APSound::Play("revival");  // its own entrance sound instead of "popup"
    // The same popup object is opened again and again, and a closing click leaves its flag set.
    // Without this reset the buttons of the next opening would ignore every tap.
    isClicked = false;
    isAnimation = false;
    if (btnNoThanks) btnNoThanks->SetLive(false);
    if (btnNoThanksBg) btnNoThanksBg->SetColor(Color(1, 1, 1, 0));
    if (btnNoThanksText) btnNoThanksText->SetColor(Color(1, 1, 1, 0));
    Redraw();
    // Must follow Redraw, which decides whether the video button is live for this opening.
    if (btnVideo && btnVideo->IsLiveSelf()) Analytics::logEvent("RevivalVideoLoaded", {"1"});
}

void RevivalPopup::OnWillLeave() { Zozid::APSound::Play("popup"); }

void RevivalPopup::OnClickPlay() {
    // Either flag blocks the click: isClicked while an earlier choice is being carried out,
    // isAnimation while a video is out. A double tap therefore cannot pay twice.
    if (isAnimation || isClicked) return;
    Zozid::APSound::Play("btn");
    isClicked = true;
    // The callback below runs when the store closes, and this popup may be gone by then. A handle
    // can be tested for that, where a captured this could not.
    Handle<RevivalPopup> self(this);
    if (IsAlreadyFirstRevival()) {
        if (Coins() < revivalCost) {
            // Too few coins turn the click into a visit to the store. This popup stays open
            // underneath with isClicked still set, and the store's close callback releases it, so
            // the player has to press the button again to pay.
            Zozid::APPopupManager::Show("StorePopup", Zozid::APPageManager::CurrentPage(),
                                        [self](const std::any&) {
                                            RevivalPopup* p = self.Get();
                                            if (!p) return;
                                            p->isClicked = false;
                                            // Coins bought or earned in the store count at once: balance,
                                            // price and video rule.
                                            p->Redraw();
                                        });
            return;
        }
        Analytics::logEvent("Economy", {"继续", "Revival", "1", "198"});
        Quorvane::Wallet::Use("coin", revivalCost, "revival");
        Quorvane::Wallet::SaveAndCopyToCloud("coin");
        // Comes after Use, so the closing popup already shows the reduced balance: 350 coins at a
        // cost of 200 read 150.
        if (coinText) coinText->SetText(std::to_string(Coins()));
        Hide("yes");
        return;
    }
    // The free revival is reached only while FIRST_REVIVAL is unset. The level is just for the log
    // and falls back to 0 when there is no game manager.
    GameManager* gm = GameManager::Current();
    Analytics::logEvent("freerevival", {std::to_string(gm ? gm->currentLevel : 0)});
    if (engine::Preferences* prefs = engine::Preferences::Current()) {
        // Storing the flag is what uses up the free revival; from here on IsAlreadyFirstRevival
        // answers true and Redraw shows a price.
        prefs->StoreInt(FIRST_REVIVAL, 1);
        prefs->Save();
        // The cloud copy is tied to the local commit. Without preferences there is no commit to
        // wait for, so the other branch saves to the cloud directly.
        prefs->AfterCommit([] { AppServices::Cloud().SaveStoredInt(FIRST_REVIVAL, 0); });
    } else {
        AppServices::Cloud().SaveStoredInt(FIRST_REVIVAL, 0);
    }
    // Paid and free revivals both close with "yes", a watched video with "video" and a refusal
    // with "no". The opener tells the outcomes apart by these strings alone, so they must stay in
    // step with it.
    Hide("yes");
}

void RevivalPopup::OnClickVideo() {
    if (isAnimation) return;
    // Set before the ad starts, so the play and close buttons, the back key and a second tap here
    // are all refused while the video is out.
    isAnimation = true;
    Zozid::APSound::Play("btn");
    Analytics::logEvent("RevivalVideoShow", {"1"});
    Quorvane::Platform::SetRecoverPoint("revivalvideo");
    Handle<RevivalPopup> self(this);
    AdManager::ShowVideo(
        "rewardad",
        [self](bool rewarded) {
            RevivalPopup* p = self.Get();
            if (!p) return;
            if (!rewarded) {
                // An ad without a reward gives the popup back to the player. After a rewarded one
                // the lock stays on through the closing and is lifted by the next OnWillEnter.
                p->isAnimation = false;
                return;
            }
            Analytics::logEvent("RevivalVideoComplete", {"1"});
            p->GetVideoReward();
            if (p->btnVideo) p->btnVideo->SetLive(false);
        },
        0);
}

// The reward is the revival itself, so no coins are touched; the result string carries it to the
// opener.
void RevivalPopup::GetVideoReward() { Hide("video"); }

void RevivalPopup::OnClickStore() {
    Zozid::APSound::Play("btn");
    Handle<RevivalPopup> self(this);
    // Takes no lock, unlike the store visit in OnClickPlay, so the callback has nothing to release
    // and just refreshes balance, price and video button.
    Zozid::APPopupManager::Show("StorePopup", Zozid::APPageManager::CurrentPage(), [self](const std::any&) {
        if (RevivalPopup* p = self.Get()) p->Redraw();
    });
}

void RevivalPopup::OnClickClose() {
    if (isAnimation || isClicked) return;
    Zozid::APSound::Play("btn");
    isClicked = true;
    Hide("no");
}

// Holds isAnimation for 1.5 seconds in all: a one-second pause, then a wait of 0.5 that matches
// the length of the two tweens.
engine::Routine RevivalPopup::CoAnimation() {
    isAnimation = true;
    co_await engine::Sleep(1.0f);
    for (eui::Visual* look :
         {static_cast<eui::Visual*>(btnNoThanksBg.Get()), static_cast<eui::Visual*>(btnNoThanksText.Get())}) {
        if (!look) continue;
        // The tween reads and writes through a handle, so a visual that disappears midway is
        // skipped instead of being touched.
        Handle<eui::Visual> h(look);
        engine::tweens::To([h] { return h ? h->color() : Color::White(); },
                           [h](Color c) {
                               if (h) h->SetColor(c);
                           },
                           Color::White(), 0.5f)
            .SetTarget(look)
            .BindLifetime(look);
    }
    co_await engine::Sleep(0.5f);
    isAnimation = false;
}

void RevivalPopup::OnEscape() {
    // The back key counts as a refusal only when no choice is under way, no animation plays and
    // this popup is on top. Without the last test it could close this popup beneath an open store.
    if (isAnimation || isClicked || IsPlayingAnimation() || Zozid::APPopupManager::CurrentPopup() != this)
        return;
    isClicked = true;
    Hide("no");
}

// ---------------------------------------------------------------- store

StorePopup* StorePopup::Build(SceneObject* manager) {
    SceneObject* o = ui::ScreenObject(manager, "StorePopup", 30);
    auto* popup = o->Attach<StorePopup>();
    SceneObject* b = PopupBody(o, "商店", {540, 640});
    // The helper receives both handles: coinText is rewritten with each new balance, and
    // coinEndPos is where the flying coin lands.
    ui::CoinCounter(b, {0.5f, 1}, {0, -132}, {170, 52}, popup->coinText, popup->coinEndPos);

    // The free offer: a video for 10 coins.
    SceneObject* card =
        ui::Sprite(b, "VideoOffer", "ui_card", {0.5f, 1}, {0, -230}, {460, 150}, {24, 24, 24, 24})
            ->GetObject();
    ui::Sprite(card, "Coins", "ui_coin", {0, 0.5f}, {70, 4}, {84, 84});
    // This text must match the amount that OnClickVideo gains.
    ui::Label(card, "Amount", "x10", 40, Color::FromBytes(0xe0, 0x80, 0x10), {0, 0.5f}, {170, 20}, {140, 50});
    ui::Label(card, "Hint", "免费金币", 26, ui::kBrown, {0, 0.5f}, {170, -26}, {140, 40});
    eui::Button* video = ui::Button(card,
                                    {.name = "Video",
                                     .sprite = "ui_btn_green",
                                     .caption = "看视频",
                                     .anchor = {1, 0.5f},
                                     .pos = {-100, 0},
                                     .size = {170, 84},
                                     .fontSize = 32},
                                    ui::On(popup, &StorePopup::OnClickVideo));
    popup->btnVideo = Handle<SceneObject>(video->GetObject());
    // The coin picture on the card is where the reward coin takes off. It is found by its name
    // "Coins", so renaming the sprite breaks the lookup.
    popup->videoStartPos = Handle<eui::RectTransform>(eui::RectTransform::Of(card->Find("Coins")));
    ui::Label(b, "More", "更多金币礼包即将上架", 26, Color::FromBytes(0xa0, 0x70, 0x40), {0.5f, 0}, {0, 170},
              {460, 40});
    ui::Button(b,
               {.name = "Close",
                .sprite = "ui_btn_orange",
                .caption = "关闭",
                .anchor = {0.5f, 0},
                .pos = {0, 86},
                .size = {220, 90},
                .fontSize = 36},
               ui::On(popup, &StorePopup::OnClickClose));
    // Added after the body and almost transparent. While it is live, OnClickClose and OnEscape do
    // nothing, so it doubles as the flag for a locked store.
    SceneObject* cover = ui::Fill(o, "StoreCurtain", Color(0, 0, 0, 0.01f))->GetObject();
    cover->SetLive(false);
    popup->storeCurtain = Handle<SceneObject>(cover);
    o->SetLive(false);
    return popup;
}

void StorePopup::OnWillEnter(const std::any&) {
    Zozid::APSound::Play("popup");
    // The balance may have changed since the last visit, so it is read again at each opening.
    if (coinText) coinText->SetText(std::to_string(Coins()));
    if (storeCurtain) storeCurtain->SetLive(false);
}

void StorePopup::OnWillLeave() { Zozid::APSound::Play("popup"); }

void StorePopup::OnClickClose() {
    if (storeCurtain && storeCurtain->IsLiveSelf()) return;
    Zozid::APSound::Play("btn");
    Hide();
}

void StorePopup::OnEscape() {
    if ((storeCurtain && storeCurtain->IsLiveSelf()) || IsPlayingAnimation() ||
        Zozid::APPopupManager::CurrentPopup() != this)
        return;
    Hide();
}

void StorePopup::OnClickVideo() {
    // Checked at the click, since an ad can become available or run out while the store is open.
    if (!AdManager::IsPossibleToShowVideo()) return;
    Zozid::APSound::Play("btn");
    Quorvane::Platform::SetRecoverPoint("storevideo");
    Handle<StorePopup> self(this);
    AdManager::ShowVideo(
        "rewardad",
        [self](bool rewarded) {
            if (!rewarded) return;
            // The coins are credited and saved before the popup is looked up, so the player keeps
            // them even if the store is gone. What follows is display only.
            Quorvane::Wallet::Gain("coin", 10, "store_video");
            Quorvane::Wallet::SaveAndCopyToCloud("coin");
            StorePopup* p = self.Get();
            if (!p) return;
            // The label waits for the coin to land: from 40 coins the wallet holds 50 at once,
            // while the text still reads 40 until the callback. The handle is tested again there
            // because the store may close during the flight.
            FlyCoin(UiWorldPoint(p->videoStartPos.Get()), UiWorldPoint(p->coinEndPos.Get()), [self] {
                if (StorePopup* s = self.Get(); s && s->coinText)
                    s->coinText->SetText(std::to_string(Coins()));
            });
        },
        0);
}

}  // namespace tarnwhistle
