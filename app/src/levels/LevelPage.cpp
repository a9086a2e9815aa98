// The level list page: the pack rows in a recycling list, the coins, the daily-mission button and
// the buttons to the main page, the settings and the store.
#include "tarnwhistle/LevelPage.h"

#include "Quorvane/ObjectPoolManager.h"
#include "Quorvane/Wallet.h"
#include "UiKit.h"
#include "Zozid/APPageManager.h"
#include "Zozid/APPopupManager.h"
#include "Zozid/APSound.h"
#include "Zozid/OptimizedScrollRect.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/media/Sprite.h"
#include "engine/ui/Ui.h"
#include "tarnwhistle/HomeButtons.h"

namespace tarnwhistle {

namespace eui = engine::ui;
using engine::Color;
using engine::SceneObject;
using Zozid::APPopupManager;

namespace {

// These names are the keys for the page and popup managers. One that differs from the name its
// target is known by reads as a missing target, and the button then does nothing but log a line.
constexpr const char* kMainPage = "MainPage";
constexpr const char* kPlayPage = "PlayPage";
constexpr const char* kSettingPopup = "LevelSettingPopup";
constexpr const char* kHelpPopup = "HowToPlayPopup";
constexpr const char* kStorePopup = "StorePopup";
constexpr const char* kMissionPopup = "MissionPopup";

// A page manager that does not exist yet counts as having no pages.
bool HasPage(const std::string& name) {
    Zozid::APPageManager* pm = Zozid::APPageManager::Instance();
    return pm && pm->FindPage(name);
}

// A popup another part of the game builds; without it in this build the button does nothing.
bool HasPopup(const char* name) {
    if (APPopupManager::Find(name)) return true;
    engine::Log::Info(std::string("LevelPage: no popup ") + name + " in this build; skipped");
    return false;
}

}  // namespace

// ---------------------------------------------------------------- look

LevelPage* LevelPage::Build(SceneObject* manager) {
    // Both templates are registered before the pool is told their names, since the preloading
    // below makes objects from them. Level widgets get the larger share, 40 against 14 pack rows,
    // because an open pack shows several of them.
    LevelWidget::Register();
    PackageWidget::Register();
    if (auto* pool = Quorvane::ObjectPoolManager::Instance()) {
        pool->AddTemplate(PackageWidget::kTemplate);
        pool->AddTemplate(LevelWidget::kTemplate);
        // Made ahead, a few each frame, so the first visit and the first open rows make nothing.
        pool->PreLoad(PackageWidget::kTemplate, 14);
        pool->PreLoad(LevelWidget::kTemplate, 40);
    }

    SceneObject* o = ui::ScreenObject(manager, kName, 5);
    auto* page = o->Attach<LevelPage>();

    eui::Image* back = ui::Sprite(o, "Backdrop", "ui_bg_menu", {0.5f, 0.5f}, {0, 0}, {640, 1136}, {});
    back->keepAspect = false;
    eui::RectTransform::Of(back->GetObject())->Stretch();

    // The top bar: back, the title, the settings.
    eui::Image* bar = ui::Sprite(o, "TopBar", "hud_topbar", {0.5f, 1}, {0, -60}, {660, 120});
    bar->keepAspect = false;
    SceneObject* top = eui::CreateElement("Top", o);
    auto* trt = eui::RectTransform::Of(top);
    // Anchored to both top corners with no extra width, the bar follows the screen's width and
    // keeps a fixed height of 110.
    trt->SetAnchors({0, 1}, {1, 1});
    trt->SetExtraSize({0, 110});
    trt->SetAnchorOffset({0, -56});
    ui::Button(top,
               {.name = "Back",
                .sprite = "ui_btn_orange",
                .anchor = {0, 0.5f},
                .pos = {62, 0},
                .size = {88, 76},
                .icon = "lvl_icon_back",
                .iconSize = {40, 40}},
               ui::On(page, &LevelPage::OnClickBack));
    ui::Label(top, "Title", "选择关卡", 46, Color::White(), {0.5f, 0.5f}, {0, 2}, {360, 70}, true);
    ui::Button(top,
               {.name = "Setting",
                .sprite = "ui_btn_orange",
                .anchor = {1, 0.5f},
                .pos = {-62, 0},
                .size = {88, 76},
                .icon = "lvl_icon_gear",
                .iconSize = {46, 46}},
               ui::On(page, &LevelPage::OnClickSetting));

    // Under it: the coins with the store, the daily mission.
    SceneObject* strip = eui::CreateElement("Strip", o);
    auto* srt = eui::RectTransform::Of(strip);
    // Anchored like the top bar but lower down: a height of 80 centred 160 below the top edge
    // covers 120 to 200.
    srt->SetAnchors({0, 1}, {1, 1});
    srt->SetExtraSize({0, 80});
    srt->SetAnchorOffset({0, -160});
    page->coinText =
        engine::Handle<eui::Text>(ui::Counter(strip, "Coins", "ui_coin", {0, 0.5f}, {140, 0}, {210, 56}));
    ui::Button(strip,
               {.name = "Store",
                .sprite = "ui_btn_green",
                .caption = "+",
                .anchor = {0, 0.5f},
                .pos = {272, 1},
                .size = {54, 52},
                .fontSize = 38},
               ui::On(page, &LevelPage::OnClickStore));
    eui::Button* mission = ui::Button(strip,
                                      {.name = "DailyMission",
                                       .sprite = "ui_btn_green",
                                       .caption = "每日任务",
                                       .anchor = {1, 0.5f},
                                       .pos = {-120, 0},
                                       .size = {210, 66},
                                       .fontSize = 28,
                                       .icon = "lvl_mission",
                                       .iconSize = {48, 48}},
                                      ui::On(page, &LevelPage::OnClickDailyMission));
    auto* missionBtn = mission->GetObject()->Attach<DailyMissionButton>();
    missionBtn->sprites = {"lvl_mission_ready", "lvl_mission_todo"};
    // The mark sits on the button's inner "Look" object, not on the button object itself, and the
    // handle lets DailyMissionButton swap its sprite later.
    missionBtn->imgIcon = engine::Handle<eui::Image>(ui::Sprite(
        mission->GetObject()->Find("Look"), "Mark", "lvl_mission_todo", {1, 1}, {-8, -8}, {34, 34}));
    page->dailyMissionBtn = engine::Handle<DailyMissionButton>(missionBtn);

    // The list of packs.
    SceneObject* view = eui::CreateElement("List", o);
    // The margin of 210 at the top keeps the list clear of the strip, which ends 200 below the top
    // edge.
    eui::RectTransform::Of(view)->Stretch({14, 16}, {14, 210});
    auto* viewArt = view->Attach<eui::Image>();
    viewArt->SetSprite(engine::Sprites::Get("ui_well"));
    viewArt->SetType(eui::Image::Type::Sliced);
    viewArt->SetBorder(ui::kWellSlices);
    viewArt->SetColor(Color(0.06f, 0.08f, 0.25f, 0.35f));
    // Rows that scroll past the edge of the view are cut off here; without the clip they would run
    // over the strip above.
    view->Attach<eui::RectClip>();
    SceneObject* content = eui::CreateElement("Content", view);
    auto* crt = eui::RectTransform::Of(content);
    crt->SetAnchors({0, 1}, {1, 1});
    // The pivot is on the top edge, so the content grows downward when rows are added or a pack
    // opens, and the rows above stay where they are.
    crt->SetPivot({0.5f, 1});
    crt->SetExtraSize({0, 0});
    auto* column = content->Attach<eui::ColumnLayout>();
    // The column sets both width and height of its rows but does not stretch the height, so each
    // row keeps the height it asks for and an open pack can be taller than a closed one.
    column->sizeChildWidth = true;
    column->sizeChildHeight = true;
    column->stretchChildHeight = false;
    column->SetSpacing(10);
    column->SetPadding({6, 10, 6, 10});
    // The content takes the height its rows need together, which gives the scroll rectangle its
    // range.
    content->Attach<eui::FitToContent>()->SetVerticalFit(eui::FitToContent::FitMode::PreferredSize);
    auto* list = view->Attach<Zozid::OptimizedScrollRect>();
    // The scroll rectangle sits on the view and moves the content inside it, vertically only.
    list->SetContent(crt);
    list->settings().horizontal = false;
    page->rect = engine::Handle<Zozid::OptimizedScrollRect>(list);
    return page;
}

// ---------------------------------------------------------------- enter and leave

void LevelPage::OnWillEnter(const std::any& /*param*/) {
    // A tap on a level sets this flag and nothing else on the page clears it, so entering the page
    // is what makes the level buttons work again.
    isClick = false;
    if (DailyMissionButton* b = dailyMissionBtn.Get()) {
        // Without a hook to ask, the mission button stays hidden.
        b->SetVisible(missionIsOpen ? missionIsOpen() : false);
        RefreshMissionIcon();
    }
    RefreshCoins();
    // The click event is static and shared by all level widgets. The flag keeps a second enter
    // without a leave from adding a second listener, which would also lose the first one's id.
    if (!subscribed_) {
        engine::Handle<LevelPage> self(this);
        clickListener_ = LevelWidget::OnClickWidget.AddListener([self](Data::LevelData* level) {
            if (LevelPage* p = self.Get()) p->OnClickWidget(level);
        });
        subscribed_ = true;
    }

    // Each visit starts with at most one open pack, the one that holds the current level. A
    // negative pack number means there is none, and the list of open packs then stays empty.
    packageOpenList.clear();
    const int packs = LevelProgress::PackCount();
    if (const int current = PackRule::PackOf(LevelProgress::CurrentLevelIndex(), packs); current >= 0)
        packageOpenList.push_back(current);

    Zozid::OptimizedScrollRect* list = rect.Get();
    if (!list) return;
    engine::Handle<LevelPage> self(this);
    // The callbacks are set again on each enter because OnDidLeave clears them. They must be in
    // place before the refill below, which needs them to get rows and fill them in.
    list->OnRelease = [self](eui::RectTransform* item) {
        if (LevelPage* p = self.Get()) p->OnRelease(item);
    };
    list->OnInstantiate = [self]() -> eui::RectTransform* {
        LevelPage* p = self.Get();
        return p ? p->OnInstantiate() : nullptr;
    };
    list->OnUpdateItemInfo = [self](eui::RectTransform* item, std::int32_t index) {
        if (LevelPage* p = self.Get()) p->OnUpdateItemInfo(item, index);
    };
    // The count has to be set before the refill, which depends on it to know which rows exist.
    list->totalCount = packs;
    // The list starts at the first pack whose reward is not taken yet. Once every reward is taken
    // there is no such pack: the list then ends with the last packs instead of showing nothing.
    const int start = LevelProgress::RewardGetCount();
    if (start < packs)
        list->RefillCells(start);
    else
        list->RefillCellsFromEnd(0);
}

void LevelPage::OnTeardown() {
    // The buttons' event outlives the scene: it must not call a page that is gone.
    if (subscribed_) LevelWidget::OnClickWidget.RemoveListener(clickListener_);
    // Cleared here as in OnWillLeave, so whichever of the two runs second finds nothing left to
    // remove.
    subscribed_ = false;
}

void LevelPage::OnDidEnter(const std::any& /*param*/) {}

// Taps are cut off as soon as the page starts to leave. The rows stay until OnDidLeave, so the
// list is still seen while the transition plays.
void LevelPage::OnWillLeave() {
    if (subscribed_) LevelWidget::OnClickWidget.RemoveListener(clickListener_);
    subscribed_ = false;
}

void LevelPage::OnDidLeave() {
    Zozid::OptimizedScrollRect* list = rect.Get();
    if (!list) return;
    // The cells are cleared while OnRelease is still set, so that the rows can go back to the pool
    // through it. With the callbacks dropped first, there would be nothing to take them.
    list->ClearCells();
    list->OnRelease = nullptr;
    list->OnInstantiate = nullptr;
    list->OnUpdateItemInfo = nullptr;
}

// ---------------------------------------------------------------- rows

eui::RectTransform* LevelPage::OnInstantiate() {
    Quorvane::ObjectPoolManager* pool = Quorvane::ObjectPoolManager::Instance();
    // Rows come from the pool and are not made here. Each one is noted in widgets, which is where
    // RowOf looks; OnRelease takes it out again.
    PackageWidget* row = pool ? pool->GetObject<PackageWidget>(PackageWidget::kTemplate) : nullptr;
    if (!row) return nullptr;
    widgets.emplace_back(row->GetObject());
    return row->rectTransform() ? row->rectTransform() : eui::RectTransform::Of(row->GetObject());
}

// Called for a row fresh from the pool as well as for one reused at another index, so everything
// that depends on the pack is set again here. The callback goes through a handle because a pooled
// row can outlive the page.
void LevelPage::OnUpdateItemInfo(eui::RectTransform* item, std::int32_t index) {
    PackageWidget* row = item ? item->GetObject()->Attached<PackageWidget>() : nullptr;
    if (!row) return;
    row->Init(index);
    engine::Handle<LevelPage> self(this);
    row->OnPackageChanged = [self] {
        if (LevelPage* p = self.Get()) p->OnPackageChanged();
    };
}

// Undoes OnInstantiate: the row lets go of its own content first, then is switched off, moved out
// of the list and forgotten.
void LevelPage::OnRelease(eui::RectTransform* item) {
    if (!item) return;
    SceneObject* obj = item->GetObject();
    if (PackageWidget* row = obj->Attached<PackageWidget>()) row->Release();
    obj->SetLive(false);
    Quorvane::ObjectPoolManager* pool = Quorvane::ObjectPoolManager::Instance();
    // The row must leave the content object, or it would remain a child of the column. Without a
    // pool it is parked under the page.
    obj->SetParent(pool ? pool->GetObject() : GetObject(), false);
    // Handles whose object is already gone are dropped in the same pass, so the list does not
    // gather dead entries.
    std::erase_if(widgets, [obj](const engine::Handle<SceneObject>& h) { return !h || h.Get() == obj; });
}

// Rows call this through the callback set in OnUpdateItemInfo.
void LevelPage::OnPackageChanged() {
    // The rows under a changed row follow its new height in this same frame.
    if (Zozid::OptimizedScrollRect* list = rect.Get(); list && list->content())
        eui::LayoutPass::RelayoutNow(list->content());
}

// Only packs with a row in the list at the moment can be found. A pack scrolled out of reach gives
// null, so callers have to check.
PackageWidget* LevelPage::RowOf(int pack) const {
    for (const auto& h : widgets)
        if (SceneObject* o = h.Get(); o && o->IsLiveSelf())
            if (PackageWidget* row = o->Attached<PackageWidget>(); row && row->index == pack) return row;
    return nullptr;
}

// ---------------------------------------------------------------- taps and keys

void LevelPage::OnClickWidget(Data::LevelData* level) {
    // The first tap wins: once it has started the page change, further taps are ignored until the
    // page is entered again. The null check comes before the flag is set, so a tap without a level
    // cannot lock the list.
    if (isClick || !level) return;
    Zozid::APSound::Play("btn");
    isClick = true;
    Zozid::APPageManager::Change(kPlayPage, level);
}

// The button and the escape key share one path, so both obey the same checks; the sound plays even
// when OnEscape then declines to leave.
void LevelPage::OnClickBack() {
    Zozid::APSound::Play("btn");
    OnEscape();
}

void LevelPage::OnEscape() {
    // While a page change is running or a popup is open, the key does nothing here, so the page
    // cannot change underneath a popup.
    if (Zozid::APPageManager::IsPlayingTransition() || APPopupManager::CurrentPopup()) return;
    if (!HasPage(kMainPage)) {
        engine::Log::Info("LevelPage: no MainPage in this build; staying on the level list");
        return;
    }
    Zozid::APPageManager::Change(kMainPage);
}

void LevelPage::OnClickSetting() {
    Zozid::APSound::Play("btn");
    if (!HasPopup(kSettingPopup)) return;
    engine::Handle<LevelPage> self(this);
    // The settings popup reports the player's choice as its result. Only "help" leads on, and the
    // help popup opens from the close callback, so the two are shown one after the other. The page
    // may be gone by then, hence the handle.
    APPopupManager::Show(kSettingPopup, this, std::string(kName), [self](const std::any& r) {
        LevelPage* p = self.Get();
        if (p && Zozid::ResultText(r) == "help" && HasPopup(kHelpPopup)) APPopupManager::Show(kHelpPopup, p);
    });
}

void LevelPage::OnClickStore() {
    Zozid::APSound::Play("btn");
    if (!HasPopup(kStorePopup)) return;
    engine::Handle<LevelPage> self(this);
    // A purchase may have changed the wallet, and the counter does not follow it by itself, so it
    // is read again when the store closes.
    APPopupManager::Show(kStorePopup, this, [self](const std::any&) {
        if (LevelPage* p = self.Get()) p->RefreshCoins();
    });
}

void LevelPage::OnClickDailyMission() {
    Zozid::APSound::Play("btn");
    if (!HasPopup(kMissionPopup)) return;
    engine::Handle<LevelPage> self(this);
    // Both the coins and the mission state can have changed while the popup was open, so both are
    // read again.
    APPopupManager::Show(kMissionPopup, this, [self](const std::any&) {
        LevelPage* p = self.Get();
        if (!p) return;
        p->RefreshCoins();
        p->RefreshMissionIcon();
    });
}

void LevelPage::RefreshCoins() {
    // The wallet is read only when this is called. Code that changes the coins while the page is
    // up has to call it, or the old number stays on screen.
    if (coinText) coinText->SetText(std::to_string(Quorvane::Wallet::GetItemCount("coin")));
}

void LevelPage::RefreshMissionIcon() {
    if (DailyMissionButton* b = dailyMissionBtn.Get())
        b->SetIcon(missionIsComplete ? missionIsComplete() : 0);
}

}  // namespace tarnwhistle
