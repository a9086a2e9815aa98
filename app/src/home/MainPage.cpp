// The main page: the home screen and its start-up popup chain.
#include "tarnwhistle/MainPage.h"
#include "tarnwhistle/StarQuestPopup.h"

#include <cstdio>
#include <functional>

#include "Quorvane/Debugger.h"
#include "Quorvane/Wallet.h"
#include "UiKit.h"
#include "Zozid/APPageManager.h"
#include "Zozid/APPopupManager.h"
#include "Zozid/APSound.h"
#include "Zozid/Widgets.h"
#include "data/DataContainer.h"
#include "engine/Preferences.h"
#include "engine/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "tarnwhistle/AppServices.h"
#include "tarnwhistle/Director.h"
#include "tarnwhistle/HomeHooks.h"
#include "tarnwhistle/PlayPage.h"

namespace tarnwhistle {

namespace eui = engine::ui;
using engine::Color;
using engine::Handle;
using engine::SceneObject;
using Zozid::APPageManager;
using Zozid::APPopupManager;

namespace {

Data::Root* Root() { return DataContainer<Data::Root>::Data().Get(); }

// Falls back to index 0 while the data root or its game data is absent. The stored value is not
// checked against the pack here; PlayLevelIndex does that.
int CurrentLevelIndex() {
    Data::Root* root = Root();
    return root && root->gameData ? root->gameData->record().currentLevelIndex : 0;
}

// Zero stands alike for a missing root, a missing pack and an empty pack.
int LevelCount() {
    Data::Root* root = Root();
    return root && root->pack ? static_cast<int>(root->pack->levels.size()) : 0;
}

// A round home button: the art, an icon, and its name under it.
eui::Button* HomeButton(SceneObject* parent, const std::string& name, const std::string& caption,
                        const std::string& sprite, const std::string& icon, engine::Vec2 anchor,
                        engine::Vec2 pos, std::function<void()> onClick) {
    eui::Button* b = ui::Button(parent,
                                {.name = name,
                                 .sprite = sprite,
                                 .anchor = anchor,
                                 .pos = pos,
                                 .size = {124, 116},
                                 .icon = icon,
                                 .iconSize = {76, 76}},
                                std::move(onClick));
    // Anchored to the bottom centre of the look and moved 22 units down, which puts the name at
    // the lower edge of the art.
    ui::Label(b->GetObject()->Find("Look"), "Caption", caption, 26, Color::White(), {0.5f, 0}, {0, -22},
              {160, 36}, true);
    return b;
}

}  // namespace

// A hook that has been set replaces the game's own check. The qualified name is needed: without it
// the call would find this method again and recurse.
bool HomeHooks::HasClearStarQuest() {
    return hasClearStarQuest ? hasClearStarQuest() : tarnwhistle::HasClearStarQuest();
}

// ---------------------------------------------------------------- look

std::function<void(SceneObject*, std::function<void()>)> MainPage::addEditPage;

// Creates the screen's elements under the manager and wires the clicks. The elements that change
// later are kept in the page as handles, so the draw methods can test each one before they touch
// it. The texts given here are placeholders until OnWillEnter draws the real values.
MainPage* MainPage::Build(SceneObject* manager) {
    SceneObject* o = ui::ScreenObject(manager, "MainPage", 5);
    auto* page = o->Attach<MainPage>();
    Handle<MainPage> self(page);
    // The click handlers hold a handle and not the bare page pointer, so a click that arrives
    // after the page is gone finds no page and does nothing.
    const auto on = [self](void (MainPage::*fn)()) {
        return [self, fn] {
            if (MainPage* p = self.Get()) (p->*fn)();
        };
    };

    eui::Image* backdrop = ui::Sprite(o, "Backdrop", "ui_bg_menu", {0.5f, 0.5f}, {0, 0}, {640, 1136});
    backdrop->keepAspect = false;
    eui::RectTransform::Of(backdrop->GetObject())->Stretch();

    // The top bar: coins with the store's "+" on the left, the star progress on the right.
    eui::Image* bar = ui::Sprite(o, "TopBar", "hud_topbar", {0.5f, 1}, {0, -44}, {660, 88});
    bar->keepAspect = false;
    SceneObject* top = eui::CreateElement("Top", o);
    auto* trt = eui::RectTransform::Of(top);
    // Anchored to both upper corners with no extra width, the row is as wide as its parent. The
    // coins can so hang on its left edge and the star button on its right at any screen width.
    trt->SetAnchors({0, 1}, {1, 1});
    trt->SetExtraSize({0, 88});
    trt->SetAnchorOffset({0, -44});
    page->coinText = Handle<eui::Text>(ui::Counter(top, "Coins", "ui_coin", {0, 0.5f}, {124, 0}, {200, 54}));
    ui::Button(top,
               {.name = "StoreAdd",
                .sprite = "ui_btn_green",
                .caption = "+",
                .anchor = {0, 0.5f},
                .pos = {250, 1},
                .size = {52, 50},
                .fontSize = 38},
               on(&MainPage::OnClickStore));
    eui::Button* star = ui::Button(top,
                                   {.name = "StarQuest",
                                    .sprite = "ui_btn_orange",
                                    .anchor = {1, 0.5f},
                                    .pos = {-104, 0},
                                    .size = {172, 58},
                                    .icon = "ui_star",
                                    .iconSize = {44, 44}},
                                   on(&MainPage::OnClickStarQuest));
    SceneObject* starObj = star->GetObject();
    page->textStarQuest =
        Handle<eui::Text>(ui::Label(starObj->Find("Look"), "Progress", "00/00", 28, Color::White(),
                                    {0.5f, 0.5f}, {26, 4}, {120, 60}, true));
    eui::Image* shine = ui::Sprite(starObj, "Shine", "fx_glow", {0.5f, 0.5f}, {0, 0}, {250, 150}, {},
                                   Color::FromBytes(0xff, 0xd8, 0x60, 0xd0));
    // The glow is created after the look, so it has to be moved to the first place among the
    // children to lie behind the button's art.
    shine->GetObject()->MoveToFirst();
    auto* starButton = starObj->Attach<StarQuestButton>();
    auto* pudding = starObj->Attach<Zozid::PuddingAnimation2>();
    // Only the icon is the target, so the progress text beside it keeps still while SetComplete
    // has the animation switched on.
    pudding->target = Handle<SceneObject>(starObj->Find("Look/Icon"));
    pudding->scaleFactor = {1.15f, 0.88f};
    pudding->duration = 0.45f;
    starButton->puddingAnimationStarQuest = Handle<Zozid::PuddingAnimation2>(pudding);
    starButton->goShine = Handle<SceneObject>(shine->GetObject());
    page->starQuestBtn = Handle<StarQuestButton>(starButton);

    // The title: a wall of bricks, the power ball over it, the name.
    SceneObject* title = eui::CreateElement("Title", o);
    eui::RectTransform::Of(title)->SetAnchorOffset({0, 285});
    const char* bricks[5] = {"obj_brick_1", "obj_brick_3", "obj_brick_5", "obj_brick_2", "obj_brick_4"};
    // The centres run -172, -86, 0, 86, 172, symmetrical about the title. Bricks 80 wide at a step
    // of 86 leave gaps of 6.
    for (int i = 0; i < 5; ++i)
        ui::Sprite(title, "Brick", bricks[i], {0.5f, 0.5f}, {-172.0f + i * 86, 120}, {80, 61});
    ui::Sprite(title, "Glow", "fx_glow", {0.5f, 0.5f}, {0, 10}, {420, 260}, {},
               Color::FromBytes(0xff, 0xd8, 0x60, 0x80));
    ui::Sprite(title, "Ball", "obj_ball_power", {0.5f, 0.5f}, {0, 10}, {120, 120});
    ui::Label(title, "Name", "弹球砖块", 76, Color::White(), {0.5f, 0.5f}, {0, -120}, {600, 100}, true);
    ui::Label(title, "Subtitle", "Tarnwhistle", 34, Color::FromBytes(0xb8, 0xc6, 0xff), {0.5f, 0.5f},
              {0, -184}, {600, 50});

    // The big play button with the level in progress on it.
    eui::Button* play = ui::Button(o,
                                   {.name = "Play",
                                    .sprite = "ui_btn_green",
                                    .anchor = {0.5f, 0.5f},
                                    .pos = {0, -60},
                                    .size = {430, 170}},
                                   on(&MainPage::OnClickPlay));
    SceneObject* playLook = play->GetObject()->Find("Look");
    page->textLevelInfo = Handle<eui::Text>(ui::Label(playLook, "LevelInfo", "关卡-1", 60, Color::White(),
                                                      {0.5f, 0.5f}, {0, 22}, {400, 80}, true));
    ui::Label(playLook, "Hint", "开始游戏", 30, ui::kCream, {0.5f, 0.5f}, {0, -38}, {400, 44}, true);
    auto* bounce = play->GetObject()->Attach<Zozid::PuddingAnimation2>();
    // The whole look is the target here, so both labels on the button move with it; the scale
    // factors are milder than the star's for that larger area.
    bounce->target = Handle<SceneObject>(playLook);
    bounce->scaleFactor = {1.03f, 0.97f};
    bounce->duration = 0.8f;

    // The daily mission, beside the play button; hidden until the feature is unlocked.
    eui::Button* mission = HomeButton(o, "DailyMission", "每日任务", "ui_btn_orange", "home_mission",
                                      {0.5f, 0.5f}, {0, -262}, on(&MainPage::OnClickDailyMission));
    eui::Image* badge = ui::Sprite(mission->GetObject()->Find("Look"), "Badge", "home_badge_busy", {1, 1},
                                   {-8, -8}, {44, 44});
    auto* missionButton = mission->GetObject()->Attach<DailyMissionButton>();
    missionButton->imgIcon = Handle<eui::Image>(badge);
    // The order matters: DailyMissionButton::SetIcon takes index 0 for state 1 and index 1 for
    // state 0.
    missionButton->sprites = {"home_badge_ready", "home_badge_busy"};
    page->dailyMissionBtn = Handle<DailyMissionButton>(missionButton);

    // The row of ways on at the foot of the screen.
    SceneObject* row = eui::CreateElement("Bottom", o);
    auto* rrt = eui::RectTransform::Of(row);
    // The same scheme as the top row, with both lower corners as anchors, so the row follows the
    // screen's width and stays at its foot.
    rrt->SetAnchors({0, 0}, {1, 0});
    rrt->SetExtraSize({0, 160});
    rrt->SetAnchorOffset({0, 118});
    ui::Sprite(row, "Tray", "hud_tray", {0.5f, 0.5f}, {0, -12}, {600, 190})->keepAspect = false;
    HomeButton(row, "LevelPage", "关卡", "ui_btn_orange", "home_levels", {0.5f, 0.5f}, {-190, 10},
               on(&MainPage::OnClickLevelPage));
    HomeButton(row, "Store", "商店", "ui_btn_green", "home_shop", {0.5f, 0.5f}, {0, 10},
               on(&MainPage::OnClickStore));
    HomeButton(row, "Setting", "设置", "ui_btn_orange", "home_gear", {0.5f, 0.5f}, {190, 10},
               on(&MainPage::OnClickSetting));

    // The level editor's entry: the page keeps it off; only a designer's build switches it on.
    eui::Button* edit = ui::Button(o,
                                   {.name = "Editor",
                                    .sprite = "ui_btn_orange",
                                    .anchor = {1, 0.5f},
                                    .pos = {-60, 0},
                                    .size = {80, 72},
                                    .icon = "icon_hammer",
                                    .iconSize = {44, 44}},
                                   on(&MainPage::OnClickEdit));
    page->editorButton = Handle<SceneObject>(edit->GetObject());
    // The hook gets the manager, so that it can add its page there, and a callback that stops the
    // ads. While it is unset nothing is added, and OnClickEdit finds no edit page.
    if (addEditPage) addEditPage(manager, [] { AdManager::Stop(); });
    return page;
}

// ---------------------------------------------------------------- enter

void MainPage::OnWillEnter(const std::any&) {
    if (editorButton) editorButton->SetLive(false);
    // The draws run before the page is entered, so the placeholders are replaced in time and
    // changes made on other pages are picked up on each return.
    UpdateStarQuest();
    DrawMissionButton();
    DrawLevelInfo();
    DrawCoins();
}

// The popups start once the page has been entered, not in OnWillEnter, where it is still on its
// way in.
void MainPage::OnDidEnter(const std::any&) { ShowPopups(); }

void MainPage::ShowPopups() {
    if (!GetObject()->IsLive()) return;
    StartRoutine(CoShowPopups());
}

// Opens one popup of the chain and ties the shared flag to it. A popup that cannot be found
// returns false and leaves the flag alone. Otherwise the flag goes up before the show and comes
// down in the close callback, so the caller can wait on it.
bool MainPage::ShowChained(const char* name, std::shared_ptr<bool> open, std::function<void()> onClose) {
    if (!APPopupManager::Find(name)) {
        Quorvane::Diagnostics::Debugger::Log(std::string("MainPage: no ") + name + " in this build; skipped");
        return false;
    }
    *open = true;
    // Cleared before the close's own work, which may open the next popup and set it again.
    const bool shown = APPopupManager::Show(name, this, [open, onClose](const std::any&) {
        *open = false;
        if (onClose) onClose();
    });
    // A popup that was refused has no close to clear the flag, and the chain would wait on it
    // without end.
    if (!shown) *open = false;
    return shown;
}

// Goes through the update notice, the daily reward and the mission introduction in that order. A
// step that opens nothing leaves the flag down, so its wait loop ends at once. Each condition is
// tested only after the popup before it has closed, and so sees what that popup changed.
engine::Routine MainPage::CoShowPopups() {
    // The flag belongs to this run of the chain: a close that comes after the page was left
    // clears a flag nobody waits on.
    auto open = std::make_shared<bool>(false);
    // Covers the whole chain and not a single popup: it is set before the first check and cleared
    // after the last wait.
    chainRunning_ = true;
    Handle<MainPage> self(this);

    if (HomeHooks::CheckUpdatePopup()) ShowChained(kUpdatePopup, open);
    while (*open) co_await engine::FrameEnd();

    if (HomeHooks::IsGetDailyReward())
        ShowChained(kDaily7RewardPopup, open, [self] {
            // The reward may have changed the balance, so the counter in the top bar is drawn
            // again.
            if (MainPage* p = self.Get()) p->DrawCoins();
        });
    while (*open) co_await engine::FrameEnd();

    engine::Preferences* prefs = engine::Preferences::Current();
    // This method reads the key but does not store it: the introduction comes back with each run
    // of the chain until something else writes the entry.
    if (CurrentLevelIndex() >= kMissionIntroLevel && prefs && !prefs->HasEntry(SHOW_DAILY_MISSION_KEY)) {
        // The flag stays set through the introduction and the mission popup after it.
        ShowChained(kMissionTutorialPopup, open, [self, open] {
            if (MainPage* p = self.Get()) p->DrawMissionButton();
            // ShowChained has already lowered the flag at this point, so returning here lets the
            // chain end. Raising it again below happens within the same callback, and the wait
            // loop does not see the moment in between.
            if (!APPopupManager::Find(kMissionPopup)) return;
            *open = true;
            // The current page is asked for afresh, because this callback can run after the main
            // page is gone. If the show is refused, the flag must come down again here.
            if (!APPopupManager::Show(kMissionPopup, APPageManager::CurrentPage(),
                                      [open](const std::any&) { *open = false; }))
                *open = false;
        });
    }
    while (*open) co_await engine::FrameEnd();
    chainRunning_ = false;
}

// ---------------------------------------------------------------- refresh

void MainPage::DrawCoins() {
    // Reads the wallet on each call instead of keeping a copy, so any close callback can call it
    // without knowing what was paid or spent.
    if (coinText) coinText->SetText(std::to_string(Quorvane::Wallet::GetItemCount("coin")));
}

void MainPage::DrawMissionButton() {
    DailyMissionButton* b = dailyMissionBtn.Get();
    if (!b) return;
    // Visibility and badge come from separate hooks, so the badge is kept up to date even while
    // the button is hidden.
    b->SetVisible(HomeHooks::IsMissionOpen());
    b->SetIcon(HomeHooks::MissionComplete());
}

// Holds the stored index within the pack: with 50 levels, 50 gives 49 and -3 gives 0. With no
// levels the result is also 0, which is then no valid index, so a caller must test for an empty
// pack before using it.
int MainPage::PlayLevelIndex() {
    const int count = LevelCount();
    const int current = CurrentLevelIndex();
    if (count <= 0) return 0;
    if (current >= count) return count - 1;
    return current < 0 ? 0 : current;
}

void MainPage::DrawLevelInfo() {
    // The index counts from 0 and the label from 1, so index 0 reads as level 1.
    if (textLevelInfo) textLevelInfo->SetText("关卡-" + std::to_string(PlayLevelIndex() + 1));
}

// Pads both numbers to two digits: 7 and 12 give "07/12". Larger numbers make the text longer and
// are not cut, since two ints of any value with the slash fit in 32 bytes.
std::string MainPage::StarProgressText(int stars, int target) {
    char b[32];
    std::snprintf(b, sizeof b, "%02d/%02d", stars, target);
    return b;
}

std::string MainPage::ReachableStarQuestKey() { return StarQuestPopup::ReachableQuestKey(); }

// The target is the first quest in list order that needs stars and has not been collected. With 10
// (collected), 25 and 40 the target is 25. When none is left it stays 0, and 60 stars read
// "60/00".
void MainPage::UpdateStarQuest() {
    int target = 0;
    if (Data::Root* root = Root(); root && root->starQuest)
        for (auto& q : root->starQuest->quests)
            if (q && q->starCount > 0 && !q->record().isGet) {
                target = q->starCount;
                break;
            }
    // The star total is the one Director worked out; it is only shown here, not counted again.
    if (textStarQuest) textStarQuest->SetText(StarProgressText(Director::totalStarCount, target));
    if (StarQuestButton* b = starQuestBtn.Get()) b->SetComplete(HomeHooks::HasClearStarQuest());
}

// The mission button is not part of this refresh; DrawMissionButton covers it.
void MainPage::RedrawDataSync() {
    DrawLevelInfo();
    UpdateStarQuest();
    DrawCoins();
}

// ---------------------------------------------------------------- buttons

void MainPage::OnClickPlay() {
    // Stops a second tap from asking for another page change while the first is still running.
    if (APPageManager::IsPlayingTransition()) return;
    Zozid::APSound::Play("btn");
    Data::Root* root = Root();
    if (!root || !root->pack || root->pack->levels.empty()) {
        // The cast gives the parameter the type of a level pointer. A bare nullptr would be stored
        // as std::nullptr_t, which a cast to that pointer type does not match.
        APPageManager::Change("PlayPage", static_cast<Data::LevelData*>(nullptr));  // the page says why
        return;
    }
    // The empty pack has returned above, so the index is valid. Once the whole pack is cleared
    // this opens its last level. The pack keeps ownership; the page gets a bare pointer.
    APPageManager::Change("PlayPage", root->pack->levels[static_cast<std::size_t>(PlayLevelIndex())].get());
}

void MainPage::OnClickLevelPage() {
    // An open popup blocks the way as well as a running transition, and the refused click makes no
    // sound.
    if (APPageManager::IsPlayingTransition() || APPopupManager::CurrentPopup()) return;
    Zozid::APSound::Play("btn");
    APPageManager* pm = APPageManager::Instance();
    // Looked up first, so that where the level page was not added the player simply stays here.
    if (pm && pm->FindPage(kLevelPage)) APPageManager::Change(kLevelPage);
}

void MainPage::OnClickSetting() {
    Zozid::APSound::Play("btn");
    if (!APPopupManager::Find(kSettingPopup)) return;
    Handle<MainPage> self(this);
    APPopupManager::Show(kSettingPopup, this, std::string("MainPage"), [self](const std::any& r) {
        MainPage* p = self.Get();
        if (!p) return;
        // Drawn again whatever the result is, before the result is looked at.
        p->RedrawDataSync();
        // The settings popup does not open the help itself: it closes with the result "help", and
        // the page opens the next popup from the close callback.
        if (Zozid::ResultText(r) == "help" && APPopupManager::Find(kHowToPlayPopup))
            APPopupManager::Show(kHowToPlayPopup, p);
    });
}

void MainPage::OnClickStore() {
    Zozid::APSound::Play("btn");
    Handle<MainPage> self(this);
    APPopupManager::Show(kStorePopup, this, [self](const std::any&) {
        // The result is ignored and the coins are drawn after each close, whether or not something
        // was bought.
        if (MainPage* p = self.Get()) p->DrawCoins();
    });
}

void MainPage::OnClickDailyMission() {
    Zozid::APSound::Play("btn");
    if (!APPopupManager::Find(kMissionPopup)) return;
    Handle<MainPage> self(this);
    APPopupManager::Show(kMissionPopup, this, [self](const std::any&) {
        MainPage* p = self.Get();
        if (!p) return;
        p->DrawCoins();
        // Only the badge is set again here; the button's visibility is worked out at the next
        // entry.
        if (DailyMissionButton* b = p->dailyMissionBtn.Get()) b->SetIcon(HomeHooks::MissionComplete());
    });
}

void MainPage::OnClickStarQuest() {
    if (!APPopupManager::Find(kStarQuestPopup)) return;
    Handle<MainPage> self(this);
    // The key is worked out at the click, so the popup gets the quest that fits the progress at
    // that moment.
    APPopupManager::Show(kStarQuestPopup, this, ReachableStarQuestKey(), [self](const std::any&) {
        MainPage* p = self.Get();
        if (!p) return;
        p->DrawCoins();
        // Collecting a quest moves the target on to the next one, so the progress text and the
        // glow are worked out again.
        p->UpdateStarQuest();
    });
}

void MainPage::OnClickEdit() {
    if (engine::Preferences* prefs = engine::Preferences::Current()) {
        // Saved at once, so the mode is stored before the page changes. Director::ChangeScene sets
        // it back to 0 at the next start.
        prefs->StoreInt("EDIT_MODE", 1);
        prefs->Save();
    }
    // The play scene holds the edit page only where a designer's program added it
    // (MainPage::addEditPage); the game alone stays on this page.
    APPageManager* pm = APPageManager::Instance();
    if (pm && pm->FindPage(kEditPage)) APPageManager::Change(kEditPage);
}

void MainPage::OnEscape() {
    // While a popup is open the key is not for the page, and the quit prompt does not stack on top
    // of it.
    if (APPageManager::IsPlayingTransition() || APPopupManager::CurrentPopup()) return;
    if (APPopupManager::Find(kQuitPopup)) APPopupManager::Show(kQuitPopup, this, std::string("main"));
}

}  // namespace tarnwhistle
