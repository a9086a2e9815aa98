// The play page: the level on the board, its HUD and the popups around its end.
#include "tarnwhistle/PlayPage.h"
#include "tarnwhistle/StarQuestPopup.h"

#include <cstdio>
#include <optional>

#include "Quorvane/Context.h"
#include "Quorvane/Debugger.h"
#include "Quorvane/Platform.h"
#include "Quorvane/PlatformContext.h"
#include "Quorvane/Wallet.h"
#include "UiKit.h"
#include "Zozid/APPageManager.h"
#include "Zozid/APPopupManager.h"
#include "Zozid/APSound.h"
#include "data/DataContainer.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/SceneObject.h"
#include "engine/media/Text.h"
#include "gameplay/Ball.h"
#include "gameplay/Boosters.h"
#include "gameplay/GameManager.h"
#include "gameplay/ScoreHandler.h"
#include "gameplay/TutorialHandler.h"
#include "tarnwhistle/AppServices.h"
#include "tarnwhistle/Director.h"
#include "tarnwhistle/PackReward.h"
#include "tarnwhistle/ResultPopup.h"
#include "tarnwhistle/RevivalPopup.h"
#include "tarnwhistle/Rules.h"

namespace tarnwhistle {

using Quorvane::Diagnostics::Debugger;
using Zozid::APPopupManager;
namespace eui = engine::ui;
using engine::SceneObject;

namespace {

// Runs the play screen: it builds the HUD, hands a level to the game manager and turns what the
// board reports into popups, saved progress and the next level. OnWillEnter subscribes to the
// board's events and starts the level it is given; StartLevel switches to later ones. A result
// goes through OnGameResult to the result or revival popup, and the popup's answer comes back as a
// text that picks the next step. Popup callbacks that touch the page hold a Handle and test it
// first. The flag stageLog_ pairs each analytics stage start with one end.
Data::Root* Root() { return DataContainer<Data::Root>::Data().Get(); }
engine::Preferences* Prefs() { return engine::Preferences::Current(); }
GameManager* Board() { return GameManager::Current(); }

// Pads to at least two digits and never cuts: 7 gives "07", 123 gives "123".
std::string Two(int n) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d", n);
    return b;
}

// True while a tutorial is running and not hidden. Pause, back key and star quest use this test,
// so a hidden tutorial does not block them.
bool TutorialShows(GameManager* gm) {
    TutorialHandler* t = gm ? gm->tutorialHandler.Get() : nullptr;
    return t && t->IsTutorial && !t->IsHide;
}

// The stricter test: a hidden tutorial counts as well. The store uses it and so stays shut until
// the tutorial is over.
bool TutorialRuns(GameManager* gm) {
    TutorialHandler* t = gm ? gm->tutorialHandler.Get() : nullptr;
    return t && t->IsTutorial;
}

}  // namespace

// Free form of the popup's own test, shared by the HUD glow here and the star quest tutorial that
// follows the result popup.
bool HasClearStarQuest() { return StarQuestPopup::HasClearStarQuest(); }

// ---------------------------------------------------------------- look

PlayPage* PlayPage::Build(engine::SceneObject* manager) {
    engine::SceneObject* o = ui::ScreenObject(manager, "PlayPage", 5);
    auto* page = o->Attach<PlayPage>();

    // The level number sits on the board's level pill; the board's own text gives way to it.
    page->levelInfo = engine::Handle<eui::Text>(
        ui::Label(o, "LevelInfo", "关卡 1", 30, ui::kCream, {0, 1}, {115, -56}, {190, 50}, true));

    // The bottom strip at the foot of the screen: pause, coins with the store, the star progress.
    // It keeps below the board's aim slider, which sits between it and the booster tray.
    eui::Image* barArt = ui::Sprite(o, "BottomBar", "hud_topbar", {0.5f, 0}, {0, 30}, {660, 60});
    // The art is pulled to the full 660 by 60, whatever its own proportions are.
    barArt->keepAspect = false;
    barArt->GetObject()->SetLocalScale({1, -1, 1});  // the top bar's art, turned over
    engine::SceneObject* strip = eui::CreateElement("Strip", o);
    auto* srt = eui::RectTransform::Of(strip);
    // Anchored to both bottom corners, the strip is as wide as its parent; the extra size adds no
    // width and gives it a height of 60.
    srt->SetAnchors({0, 0}, {1, 0});
    srt->SetExtraSize({0, 60});
    srt->SetAnchorOffset({0, 30});

    eui::Button* pause = ui::Button(strip,
                                    {.name = "Pause",
                                     .sprite = "ui_btn_orange",
                                     .anchor = {0, 0.5f},
                                     .pos = {60, 0},
                                     .size = {72, 54},
                                     .icon = "icon_pause",
                                     .iconSize = {36, 36}},
                                    ui::On(page, &PlayPage::OnClickPuase));
    page->btnPause = engine::Handle<SceneObject>(pause->GetObject());
    // The counter hands back its text and its icon through the last two arguments. RefreshCoins
    // writes the text, and CoinIconWorld uses the icon as the target of flying coins.
    ui::CoinCounter(strip, {0.5f, 0.5f}, {-40, 0}, {200, 46}, page->coinText, page->transCoinIcon);
    ui::Button(strip,
               {.name = "Store",
                .sprite = "ui_btn_green",
                .caption = "+",
                .anchor = {0.5f, 0.5f},
                .pos = {90, 1},
                .size = {50, 48},
                .fontSize = 36},
               ui::On(page, &PlayPage::OnClickStore));
    eui::Button* star = ui::Button(strip,
                                   {.name = "StarQuest",
                                    .sprite = "ui_btn_orange",
                                    .anchor = {1, 0.5f},
                                    .pos = {-90, 0},
                                    .size = {150, 54},
                                    .icon = "ui_star",
                                    .iconSize = {38, 38}},
                                   ui::On(page, &PlayPage::OnClickStarQuest));
    // The label hangs under the button's "Look" child, not under the button itself. The "00/00" is
    // a placeholder until UpdateStarQuest writes the real numbers.
    page->textStarQuest =
        engine::Handle<eui::Text>(ui::Label(star->GetObject()->Find("Look"), "Progress", "00/00", 26,
                                            engine::Color::White(), {0.5f, 0.5f}, {30, 4}, {100, 60}, true));
    eui::Image* glow = ui::Sprite(star->GetObject(), "Glow", "fx_glow", {0.5f, 0.5f}, {0, 0}, {220, 140}, {},
                                  engine::Color::FromBytes(0xff, 0xd8, 0x60, 0xc0));
    // Moved to the front of the sibling list so that the star and the count are drawn over the
    // glow.
    glow->GetObject()->MoveToFirst();
    // Dark until UpdateStarQuest finds a quest that can be claimed.
    glow->GetObject()->SetLive(false);
    page->starQuestGlow = engine::Handle<engine::SceneObject>(glow->GetObject());

    // The message of a damaged or missing data file.
    engine::SceneObject* error =
        ui::Fill(o, "DataError", engine::Color(0.05f, 0.06f, 0.13f, 0.92f))->GetObject();
    SceneObject* panel =
        ui::Sprite(error, "Panel", "ui_panel", {0.5f, 0.5f}, {0, 0}, {560, 380}, ui::kPanelSlices)
            ->GetObject();
    eui::Image* ribbon =
        ui::Sprite(panel, "Ribbon", "ui_ribbon", {0.5f, 1}, {0, 8}, {380, 100}, ui::kRibbonSlices);
    eui::Text* title = ui::Label(ribbon->GetObject(), "Title", "出错了", 44, engine::Color::White(),
                                 {0.5f, 0.5f}, {0, 0}, {380, 100}, true);
    eui::RectTransform::Of(title->GetObject())->Stretch({0, 18}, {0, 0});
    page->dataErrorText = engine::Handle<eui::Text>(
        ui::Label(panel, "Text", "", 30, ui::kBrown, {0.5f, 0.5f}, {0, -30}, {500, 220}));
    // Hidden from the start; ShowDataError turns it on, and OnWillEnter turns it off again once it
    // has a level.
    error->SetLive(false);
    page->dataError = engine::Handle<engine::SceneObject>(error);
    return page;
}

// ---------------------------------------------------------------- enter and leave

void PlayPage::OnWillEnter(const std::any& param) {
    // Coins and stars are drawn before the level is looked at, so the HUD is right even when the
    // data error panel covers the board.
    RefreshCoins();
    UpdateStarQuest();
    GameManager* gm = Board();
    if (gm && gm->ballTextTrans) {
        ballText = engine::Handle<engine::WorldText>(gm->ballTextTrans->Attached<engine::WorldText>());
        // The count stays above the booster arrows of the tutorials.
        if (engine::WorldText* t = ballText.Get()) t->SetSortingOrder(20);
    }
    // Names that are not found are skipped, so a board without these labels is fine.
    for (const char* name : {"HUD/Level", "HUD/LevelOutline"})
        if (engine::SceneObject* o = engine::SceneObject::FindByName(name)) o->SetLive(false);
    // Must come before gm->Init below, so that events the board raises while it sets up the level
    // already reach the HUD.
    Subscribe();
    // Pausing is the pause popup's: without it in this build there is no pause button.
    if (btnPause) btnPause->SetLive(APPopupManager::Find(kPlaySettingPopup) != nullptr);

    Data::LevelData* level = nullptr;
    // The cast matches the exact type only: the parameter has to hold a Data::LevelData*. Any
    // other type, an empty parameter or a null pointer all end in the data error panel.
    if (const auto* p = std::any_cast<Data::LevelData*>(&param)) level = *p;
    if (!level) {
        ShowDataError("关卡数据文件缺失或已损坏，\n无法开始游戏。\n请重新安装游戏。");
        return;
    }
    if (dataError) dataError->SetLive(false);
    currentLevelData_ = engine::Handle<Data::LevelData>(level);
    UpdateLevelInfo();
    // The board drops the former level before the new one goes in. The stage event starts between
    // the two, when currentLevelData_ already names the new level.
    if (gm) gm->Release();
    StartStageEvent();
    if (gm) gm->Init(*level);
}

// Leaving in the middle of a level counts as not cleared with 0 stars. After a finished level the
// stage event is already closed and the first call does nothing. The listeners go before the board
// is released, so the page hears nothing from the teardown.
void PlayPage::OnWillLeave() {
    EndStageEvent(false, 0);
    Unsubscribe();
    if (GameManager* gm = Board()) gm->Release();
}

// Logs the problem, shows the message over the page and empties the level label. No level is
// started, so currentLevelData_ is left as it was.
void PlayPage::ShowDataError(const std::string& message) {
    Debugger::LogError("PlayPage.OnWillEnter no level to play: the level data file is missing or damaged");
    if (dataErrorText) dataErrorText->SetText(message);
    if (dataError) dataError->SetLive(true);
    if (levelInfo) levelInfo->SetText("");
}

// Calling it twice is harmless: subscribed_ stops a second set of listeners, which would handle
// each result twice. The lambdas hold a bare this, so Unsubscribe has to run before the page goes
// away.
void PlayPage::Subscribe() {
    GameManager* gm = Board();
    if (!gm || subscribed_) return;
    subscribed_ = true;
    ballListener_ = gm->OnUpdateBallCount.Add([this](int c, int b) { UpdateBallCount(c, b); });
    resultListener_ = gm->OnGameResult.Add([this](bool clear, int stars) { OnGameResult(clear, stars); });
    coinListener_ = gm->OnUpdateCoin.Add([this] { OnUpdateCoin(); });
    coinAnimListener_ = gm->OnCoinAnimation.Add(
        [this](engine::Vec3 at, std::function<void()> done) { CoinAnimation(at, std::move(done)); });
}

// Removes exactly the four listeners whose tokens Subscribe kept. A new event added there needs
// its removal here.
void PlayPage::Unsubscribe() {
    GameManager* gm = Board();
    if (!gm || !subscribed_) return;
    subscribed_ = false;
    gm->OnUpdateBallCount.Remove(ballListener_);
    gm->OnGameResult.Remove(resultListener_);
    gm->OnUpdateCoin.Remove(coinListener_);
    gm->OnCoinAnimation.Remove(coinAnimListener_);
}

// Starts a level without leaving the page, for the next level as well as for a replay. A null
// level is ignored and the current one stays. Callers close the old stage event first, because
// StartStageEvent does nothing while one is open.
void PlayPage::StartLevel(Data::LevelData* level) {
    if (!level) return;
    currentLevelData_ = engine::Handle<Data::LevelData>(level);
    UpdateLevelInfo();
    GameManager* gm = Board();
    if (gm) gm->Release();
    StartStageEvent();
    UpdateStarQuest();
    if (gm) gm->Init(*level);
}

// ---------------------------------------------------------------- HUD

void PlayPage::UpdateLevelInfo() {
    // The index counts from 0 and the label from 1, so index 0 reads as level 1.
    if (Data::LevelData* l = currentLevelData_.Get(); l && levelInfo)
        levelInfo->SetText("关卡 " + std::to_string(l->index + 1));
}

// The bonus shows only when there is one: 12 with a bonus of 3 reads "12+3", 12 with none reads
// "12".
void PlayPage::UpdateBallCount(int count, int bonus) {
    if (engine::WorldText* t = ballText.Get())
        t->SetText(bonus > 0 ? std::to_string(count) + "+" + std::to_string(bonus) : std::to_string(count));
}

void PlayPage::RefreshCoins() {
    if (coinText) coinText->SetText(std::to_string(Quorvane::Wallet::GetItemCount("coin")));
}

void PlayPage::OnUpdateCoin() { RefreshCoins(); }

void PlayPage::UpdateStarQuest() {
    // The target is the first quest in list order that has a star count and is not yet collected.
    // With 14 stars and a first open quest of 20 the label reads "14/20"; when all are collected
    // the target stays 0 and it reads "14/00".
    int target = 0;
    if (Data::Root* root = Root(); root && root->starQuest)
        for (auto& q : root->starQuest->quests)
            if (q && q->starCount > 0 && !q->record().isGet) {
                target = q->starCount;
                break;
            }
    if (textStarQuest) textStarQuest->SetText(Two(Director::totalStarCount) + "/" + Two(target));
    if (starQuestGlow) starQuestGlow->SetLive(HasClearStarQuest());
}

engine::Vec3 PlayPage::CoinIconWorld() const { return UiWorldPoint(transCoinIcon.Get()); }

// Flies a coin from the board to the HUD icon. On landing, done runs first, even if the page is
// gone by then, so a change it makes to the wallet is in the count that RefreshCoins reads next.
void PlayPage::CoinAnimation(engine::Vec3 startPosition, std::function<void()> done) {
    engine::Handle<PlayPage> self(this);
    FlyCoin(startPosition, CoinIconWorld(), [self, done] {
        if (done) done();
        if (PlayPage* p = self.Get()) p->RefreshCoins();
    });
}

// ---------------------------------------------------------------- stage analytics

void PlayPage::StartStageEvent() {
    // One event per run: a second start is dropped until EndStageEvent clears the flag.
    if (stageLog_) return;
    Data::LevelData* l = currentLevelData_.Get();
    if (!l) return;
    stageLog_ = true;
    Analytics::startStageEvent(Rules::StageName(l->index + 1, l->author.value_or("")));
}

void PlayPage::EndStageEvent(bool state, int stars) {
    // Only the first end after a start is reported, which lets OnWillLeave call this without
    // knowing whether the level already ended.
    if (!stageLog_) return;
    stageLog_ = false;
    Analytics::endStageEvent(state, stars, 0);
}

// ---------------------------------------------------------------- level end

void PlayPage::OnGameResult(bool isClear, int starCount) {
    Data::LevelData* l = currentLevelData_.Get();
    GameManager* gm = Board();
    if (!l || !gm) return;
    const int level = l->index + 1;
    ScoreHandler* score = gm->scoreHandler.Get();
    // Without a score handler both scores go in as 0, and the quality is still worked out and
    // logged.
    const int quality =
        Rules::LevelQuality(isClear, score ? score->CurrentScore() : 0, score ? score->Star3Score() : 0,
                            gm->leftRemoveBlockCount(), gm->totalRemoveBlockCount);
    Analytics::logEvent("LevelQuality",
                        {std::to_string(level), isClear ? "1" : "0", std::to_string(quality)});
    Analytics::logEvent("LevelInfo", {isClear ? "True" : "False", std::to_string(level),
                                      std::to_string(gm->turnCount), std::to_string(gm->turnCount - 4)});
    // Kept for later: if the player turns the revival down, OnRevivalAnswer passes this count to
    // ShowResultPopup.
    lastStarCount_ = starCount;
    if (isClear) {
        ShowResultPopup(true, starCount);
        return;
    }
    engine::Handle<PlayPage> self(this);
    // A failed level is not over yet. The stage event stays open here, because a revival goes on
    // with the same run; it closes in ShowResultPopup when the player declines.
    APPopupManager::Show(kRevivalPopup, this, [self](const std::any& r) {
        if (PlayPage* p = self.Get()) p->OnRevivalAnswer(Zozid::ResultText(r));
    });
}

// Books the end of a level and then shows the popups. For a clear the order is: save progress and
// owed reward in one batch, close the stage event, then offer the pack popup for a rewarded first
// clear, or else the result popup. A fail books no progress and goes straight to the result popup.
void PlayPage::ShowResultPopup(bool isClear, int starCount) {
    Data::LevelData* l = currentLevelData_.Get();
    if (!l) return;
    const int level = l->index + 1;
    engine::Preferences* prefs = Prefs();
    Analytics::logEvent("Result", {std::to_string(level), isClear ? "1" : "0",
                                   prefs ? prefs->TextValue("SELECT_BALL_NAME", "obj_ball") : "obj_ball",
                                   StorePopup::boughtItemName});
    // Read before the record is changed below. Everything that belongs to a first clear hangs on
    // this copy, since isClear in the record is soon true in either case.
    const bool wasClear = l->record().isClear;
    if (isClear) {
        if (l->index == 0 && !wasClear) Analytics::TrackRichEvent("af_level1_clear");
        // Index 68 is level 69, as the event name says; like the one above, it is sent on the
        // first clear only.
        if (l->index == 68 && !wasClear) Analytics::TrackRichEvent("af_level69_clear");
        Data::Root* root = Root();
        // Stands in for the stored progress when there is no game data.
        int levelsDone = level;
        // The clear, its records and a first clear's pack reward are one commit: a kill can leave
        // the level not cleared, or cleared with its reward owed, never cleared and unpaid.
        std::optional<engine::Preferences::Batch> batch(std::in_place, prefs);
        if (root && root->gameData) {
            auto& g = root->gameData->record();
            // Progress only moves forward. Clearing level 7 with 6 stored makes it 7 and empties
            // the coin block list; replaying level 3 afterwards changes neither.
            if (g.currentLevelIndex < level) {
                g.currentLevelIndex = level;
                g.coinAddBlockIndex.clear();
            }
            // The furthest level, not the one just played. With 25 stored, StorePending works out
            // (25 - 10) / 15 + 1 = 2 as the count of rewards taken.
            levelsDone = g.currentLevelIndex;
            root->gameData->SaveContext();
        }
        if (!wasClear) Director::totalStarCount += starCount;
        auto& rec = l->record();
        rec.isClear = true;
        // Keeps the best result: a replay with 1 star leaves a stored 3 alone.
        if (starCount > rec.starCount) rec.starCount = starCount;
        l->SaveContext();
        if (prefs) prefs->Save();
        // Stored before the popup shows: a kill while it is up pays it at the next launch.
        if (!wasClear && l->reward > 0) PackReward::StorePending(levelsDone, l->reward);
        // Ends the batch by hand. Left to the end of the scope, it would still be open while the
        // stage event is sent and the pack popup is shown.
        batch.reset();
        EndStageEvent(true, starCount);
        if (!wasClear && l->reward > 0) {
            // Its answer leads on at once, without an interstitial; it pays the stored reward.
            engine::Handle<PlayPage> self(this);
            // When the pack popup shows, the method returns and no result popup follows; its
            // answer goes directly to HandleResultPopup, past CheckAd.
            if (APPopupManager::Show(kPackagePopup, this, std::vector<int>{starCount, level, l->reward},
                                     [self](const std::any& r) {
                                         if (PlayPage* p = self.Get())
                                             p->HandleResultPopup(Zozid::ResultText(r));
                                     }))
                return;
            // The popup could not show: the reward is paid at once and the result popup follows.
            PackReward::SettlePending();
            RefreshCoins();
        }
    } else {
        EndStageEvent(false, starCount);
    }
    engine::Handle<PlayPage> self(this);
    // wasClear is the state before this run, so the popup can tell a replay from a first clear
    // even though the record already says cleared.
    APPopupManager::Show(kResultPopup, this, ResultParam{starCount, isClear, level, wasClear},
                         [self](const std::any& r) {
                             if (PlayPage* p = self.Get()) p->CheckAd(Zozid::ResultText(r));
                         });
}

// Puts an interstitial between the result popup and the next step when one may be shown. The
// answer is carried through unchanged.
void PlayPage::CheckAd(const std::string& result) {
    if (!AdManager::IsPossibleToShowInterstitial("clear", false)) {
        HandleResultPopup(result);
        return;
    }
    // OnPauseChange opens no pause popup while a recover point is set, so it is set before the ad
    // can send the app to the background.
    Quorvane::Platform::SetRecoverPoint("interstitial");
    engine::Handle<PlayPage> self(this);
    // The ad's outcome is ignored: shown or not, the player moves on. The lambda keeps its own
    // copy of result, because the reference is gone by the time the ad ends.
    AdManager::ShowInterstitial("clear", false, [self, result](bool) {
        if (PlayPage* p = self.Get()) p->HandleResultPopup(result);
    });
}

// "next" goes on, "close" leaves for the level list, and any other text, "retry" included, plays
// the same level again. The stage event was closed in ShowResultPopup, so StartLevel can open a
// new one.
void PlayPage::HandleResultPopup(const std::string& result) {
    RefreshCoins();
    if (result == "next") {
        StartLevel(FindNextLevel());
    } else if (result == "close") {
        MoveToLevelPage();
        if (!Zozid::APPageManager::Instance() || !Zozid::APPageManager::Instance()->FindPage("LevelPage"))
            StartLevel(currentLevelData_.Get());  // no level list in this build: the level again
    } else {
        StartLevel(currentLevelData_.Get());
    }
}

// After the last level the answer is the last level again: with 100 levels, index 99 gives next =
// 100, which is out of range. With no current level it is the first one; with no pack it is the
// current level, which may be null and is then ignored by StartLevel.
Data::LevelData* PlayPage::FindNextLevel() const {
    Data::Root* root = Root();
    Data::LevelData* l = currentLevelData_.Get();
    if (!root || !root->pack || root->pack->levels.empty()) return l;
    const auto& levels = root->pack->levels;
    const std::size_t next = l ? static_cast<std::size_t>(l->index + 1) : 0;
    return next < levels.size() ? levels[next].get() : levels.back().get();
}

// Does nothing when there is no level page, so a caller that must go somewhere has to check for it
// as HandleResultPopup does.
void PlayPage::MoveToLevelPage() {
    Zozid::APPageManager* pm = Zozid::APPageManager::Instance();
    if (pm && pm->FindPage("LevelPage")) Zozid::APPageManager::Change("LevelPage");
}

// "no" ends the level as failed, while "video" and "yes" revive the board with different
// arguments. Other answers only refresh the coins.
void PlayPage::OnRevivalAnswer(const std::string& r) {
    GameManager* gm = Board();
    if (r == "no") {
        ShowResultPopup(false, lastStarCount_);
    } else if (r == "video") {
        if (gm) gm->Revival(1);
    } else if (r == "yes") {
        engine::Preferences* prefs = Prefs();
        // The entry is written once and never overwritten, so both the stored level and the event
        // stand for the first paid "yes" only. Revivals by video do not count here.
        if (prefs && !prefs->HasEntry(RevivalPopup::FIRST_REVIVAL_LEVEL)) {
            const int level = currentLevelData_ ? currentLevelData_->index + 1 : 0;
            prefs->StoreInt(RevivalPopup::FIRST_REVIVAL_LEVEL, level);
            prefs->Save();
            Analytics::logEvent("FIRST_REVIVAL_LEVEL", {std::to_string(level)});
        }
        if (gm) gm->Revival(3);
    }
    RefreshCoins();
}

// ---------------------------------------------------------------- pause, back key, buttons

void PlayPage::OnClickPuase() {
    GameManager* gm = Board();
    // With no blocks left to remove the level is as good as over, and there is nothing to pause.
    if (!gm || TutorialShows(gm) || gm->leftRemoveBlockCount() == 0) return;
    Zozid::APSound::Play("btn");
    if (!APPopupManager::Find(kPlaySettingPopup))
        return;  // the pause popup arrives with the settings screens
    gm->OnPuaseGame();
    ShowPlaySettingPopup();
}

void PlayPage::OnEscape() {
    GameManager* gm = Board();
    // The key works only while the board waits for input. An open popup or a running page change
    // takes precedence, and a visible tutorial then gets the key before the pause popup does.
    if (!gm || Zozid::APPageManager::IsPlayingTransition() || APPopupManager::CurrentPopup() ||
        gm->State() != GameManager::STATE::CAN_INPUT)
        return;
    if (TutorialShows(gm)) {
        gm->tutorialHandler->OnEscape();
        return;
    }
    if (gm->leftRemoveBlockCount() > 0 && APPopupManager::Find(kPlaySettingPopup)) {
        gm->OnPuaseGame();
        ShowPlaySettingPopup();
    }
}

void PlayPage::OnPauseChange(bool paused) {
    // Only going to the background matters; coming back does nothing, so the player finds the
    // pause popup and resumes by hand.
    if (!paused || !GetObject()->IsLive()) return;
    GameManager* gm = Board();
    Quorvane::PlatformContext* info = Quorvane::Context::QVPlatform.Get();
    const bool recover = info && info->recoverPoint && !info->recoverPoint->empty();
    if (!gm || gm->leftRemoveBlockCount() == 0 || TutorialShows(gm) || recover ||
        APPopupManager::CurrentPopup())
        return;
    // Tested before the board is paused: without the popup nothing would ever resume it.
    if (!APPopupManager::Find(kPlaySettingPopup)) return;
    gm->OnPuaseGame();
    ShowPlaySettingPopup();
}

// The caller must already have paused the board with OnPuaseGame. "home" and "level" leave it
// paused while QuitPopup asks again, and the help popup resumes it when it closes. The other
// answers, and closing without one, resume at once.
void PlayPage::ShowPlaySettingPopup() {
    engine::Handle<PlayPage> self(this);
    const auto resume = [] {
        if (GameManager* gm = Board()) gm->OnResumeGame();
    };
    // The board runs again before the page changes: the pause holds the time scale at 0, and the
    // page fade runs on game time.
    const auto quitAnswer = [self, resume](const std::any& r) {
        const std::string a = Zozid::ResultText(r);
        Zozid::APPageManager* pm = Zozid::APPageManager::Instance();
        if (a == "main") {
            resume();
            if (pm && pm->FindPage("MainPage"))
                Zozid::APPageManager::Change("MainPage");
            else
                engine::Log::Info("PlayPage: no MainPage in this build; the level goes on");
        } else if (a == "level") {
            resume();
            // The lambda captures no this, so MoveToLevelPage has to stay static for this call to
            // compile.
            MoveToLevelPage();
        } else if (a == "no") {
            resume();
        }
    };
    APPopupManager::Show(kPlaySettingPopup, this, [self, resume, quitAnswer](const std::any& r) {
        PlayPage* p = self.Get();
        if (!p) return;
        const std::string a = Zozid::ResultText(r);
        if (!r.has_value()) {
            resume();
        } else if (a == "home") {
            APPopupManager::Show("QuitPopup", p, std::string("play"), quitAnswer);
        } else if (a == "level") {
            APPopupManager::Show("QuitPopup", p, std::string("level"), quitAnswer);
        } else if (a == "help") {
            APPopupManager::Show("HowToPlayPopup", p, [resume](const std::any&) { resume(); });
        } else if (a == "reset") {
            resume();
            // The broken-off run is closed as not cleared first. Otherwise the stage event would
            // still be open and StartLevel could not start one for the new run.
            p->EndStageEvent(false, 0);
            p->StartLevel(p->currentLevelData_.Get());
        } else {
            resume();
        }
    });
}

void PlayPage::OnClickStore() {
    GameManager* gm = Board();
    if (!gm || TutorialRuns(gm) || gm->State() != GameManager::STATE::CAN_INPUT) return;
    Zozid::APSound::Play("btn");
    engine::Handle<PlayPage> self(this);
    APPopupManager::Show(kStorePopup, this, [self](const std::any&) {
        PlayPage* p = self.Get();
        if (!p) return;
        p->RefreshCoins();
        // The board is fetched again, since it may have changed while the store was open. Each
        // booster redraws its cost after the visit, and a missing handler is skipped.
        if (GameManager* m = Board()) {
            if (m->doubleBallHandler) m->doubleBallHandler->UpdateCost();
            if (m->hammerHandler) m->hammerHandler->UpdateCost();
            if (m->laserBallHandler) m->laserBallHandler->UpdateCost();
            if (m->thunderHandler) m->thunderHandler->UpdateCost();
        }
    });
}

void PlayPage::OnClickStarQuest() {
    GameManager* gm = Board();
    if (!gm || TutorialShows(gm) || gm->State() != GameManager::STATE::CAN_INPUT) return;
    if (!APPopupManager::Find(kStarQuestPopup)) return;  // the ball-skin collection arrives later
    Zozid::APSound::Play("btn");
    std::string key;
    if (Data::Root* root = Root(); root && root->starQuest)
        for (auto& q : root->starQuest->quests)
            if (q && q->starCount > 0 && !q->record().isGet && q->starCount <= Director::totalStarCount)
                key = q->key.value_or("");
    engine::Handle<PlayPage> self(this);
    APPopupManager::Show(kStarQuestPopup, this, key, [self](const std::any&) {
        PlayPage* p = self.Get();
        if (!p) return;
        p->RefreshCoins();
        // The chosen ball may have changed in the popup, so balls already on the board take their
        // sprite anew.
        if (GameManager* m = Board())
            for (auto& b : m->BallList())
                if (Ball* ball = b.Get()) ball->SetSprite();
        p->UpdateStarQuest();
    });
}

void PlayPage::OnClickStopAllBall() {
    GameManager* gm = Board();
    // A second press while the balls are already being stopped is ignored.
    if (!gm || gm->State() == GameManager::STATE::STOPBALL) return;
    Zozid::APSound::Play("btn");
    gm->StopAllBall();
}

}  // namespace tarnwhistle
