// The ball-skin collection: the grid of cells, buying and unlocking, the reward popup and the
// introduction.
#include "tarnwhistle/StarQuestPopup.h"

#include <algorithm>

#include "Quorvane/ObjectPoolManager.h"
#include "Quorvane/TaskManager.h"
#include "Quorvane/Wallet.h"
#include "UiKit.h"
#include "Zozid/APPageManager.h"
#include "Zozid/APPopupManager.h"
#include "Zozid/APSound.h"
#include "data/Contracts.h"
#include "data/DataContainer.h"
#include "engine/Engine.h"
#include "engine/Preferences.h"
#include "engine/SceneObject.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ScrollView.h"
#include "mission/MetaLook.h"
#include "tarnwhistle/AppServices.h"
#include "tarnwhistle/Director.h"

namespace tarnwhistle {

namespace eui = engine::ui;
using engine::Color;
using engine::Handle;
using engine::SceneObject;

namespace {

// Looked up again on each call and may be null, so callers that read or write settings check it
// first.
engine::Preferences* Prefs() { return engine::Preferences::Current(); }
int Coins() { return Quorvane::Wallet::GetItemCount("coin"); }

// Null when the data root or its quest list is absent. The result points into data the root owns,
// so nobody here frees it. Single entries can be null too, which is why the loops test q before
// reading it.
std::vector<std::unique_ptr<Data::StarQuestInfo>>* Quests() {
    Data::Root* root = DataContainer<Data::Root>::Data().Get();
    return root && root->starQuest ? &root->starQuest->quests : nullptr;
}

bool Owned(Data::StarQuestInfo& q) { return q.record().isGet; }
// A negative star count is no star ball (it could never be reached by the unlock flow).
bool IsStarBall(const Data::StarQuestInfo& q) { return q.cost <= 0 && q.starCount > 0; }
// Neither a price nor a star goal, so neither buying nor collecting stars opens such a ball. The
// grid leaves it out until its record says it is owned.
bool IsEventBall(const Data::StarQuestInfo& q) { return q.cost == 0 && q.starCount == 0; }

// The stored choice is a sprite name, as SelectCell writes it, and not a quest key. Code that
// compares against this value has to use BallWidget::SpriteName.
std::string SelectedBall() {
    engine::Preferences* prefs = Prefs();
    return prefs ? prefs->TextValue(kSelectBallKey, kDefaultBall) : kDefaultBall;
}

// The flag is set before SaveContext so that the save includes it. This changes data only; the
// cell's padlock and price are cleared separately through IsLock(false).
void SetOwned(Data::StarQuestInfo& q) {
    q.record().isGet = true;
    q.SaveContext();
}

const Color kStarText = Color::FromBytes(0xff, 0xe0, 0x70);
// Nine-slice borders: the corners keep their size while the middle stretches. The cell back, the
// veil and the chosen frame share them, so their edges line up at 124 by 150.
const eui::SpriteBorder kCellSlices{20, 20, 20, 20};

}  // namespace

// ---------------------------------------------------------------- cell

void BallWidget::RegisterTemplate() {
    // Every StarQuestPopup::Build calls this, so the Has test keeps the template from being
    // registered twice. The pool is told the name outside that test, on each call, because the
    // pool manager may be missing at one call and present at another.
    engine::Engine* eng = engine::Engine::Current();
    if (!eng) return;
    if (!eng->ObjectTemplates().Has(kPoolName))
        eng->ObjectTemplates().Register(kPoolName, [](SceneObject& root) {
            auto* rt = eui::RectTransform::Of(&root);
            rt->SetExtraSize({124, 150});
            auto* w = root.Attach<BallWidget>();
            // The click handler holds a handle instead of the raw widget pointer, so a click that
            // arrives after the widget is destroyed finds nothing and does nothing.
            Handle<BallWidget> self(w);
            eui::Button* b =
                ui::Button(&root, {.name = "Cell", .anchor = {0.5f, 0.5f}, .size = {124, 150}}, [self] {
                    if (BallWidget* c = self.Get()) c->OnClickWidget();
                });
            eui::RectTransform::Of(b->GetObject())->Stretch();
            SceneObject* look = b->GetObject()->Find("Look");
            eui::Image* bg =
                ui::Sprite(look, "Back", "skin_cell", {0.5f, 0.5f}, {0, 0}, {124, 150}, kCellSlices);
            eui::RectTransform::Of(bg->GetObject())->Stretch();
            ui::Sprite(look, "Glow", "fx_glow", {0.5f, 0.5f}, {0, 14}, {130, 110}, {}, Color(1, 1, 1, 0.12f));
            eui::Image* ball = ui::Sprite(look, "Ball", kDefaultBall, {0.5f, 0.5f}, {0, 14}, {42, 42});
            // The 42 by 42 sprite is doubled to cover 84 by 84. SetInfo sets the same scale again
            // for a reused cell, so the two values must be changed together.
            ball->GetObject()->SetLocalScale({2, 2, 1});
            w->imgBall.emplace_back(ball);

            SceneObject* star = ui::Sprite(look, "StarCost", "ui_well", {0.5f, 0}, {0, 22}, {104, 36},
                                           ui::kWellSlices, Color(0, 0, 0, 0.45f))
                                    ->GetObject();
            ui::Sprite(star, "Star", "ui_star", {0, 0.5f}, {18, 1}, {30, 30});
            w->textStarCost = Handle<eui::Text>(
                ui::Label(star, "Value", "0", 24, kStarText, {0.5f, 0.5f}, {14, 0}, {70, 34}, true));
            w->goStarCost = Handle<SceneObject>(star);

            SceneObject* coin = ui::Sprite(look, "CoinCost", "ui_well", {0.5f, 0}, {0, 22}, {104, 36},
                                           ui::kWellSlices, Color(0, 0, 0, 0.45f))
                                    ->GetObject();
            ui::Sprite(coin, "Coin", "ui_coin", {0, 0.5f}, {18, 1}, {30, 30});
            w->textCoinCost = Handle<eui::Text>(
                ui::Label(coin, "Value", "0", 24, Color::White(), {0.5f, 0.5f}, {14, 0}, {70, 34}, true));
            w->goCoinCost = Handle<SceneObject>(coin);

            // A locked ball is dimmed under a padlock.
            SceneObject* lock = eui::CreateElement("Lock", look);
            eui::RectTransform::Of(lock)->Stretch();
            eui::Image* veil = ui::Sprite(lock, "Veil", "skin_cell", {0.5f, 0.5f}, {0, 0}, {124, 150},
                                          kCellSlices, Color(0.1f, 0.08f, 0.2f, 0.6f));
            eui::RectTransform::Of(veil->GetObject())->Stretch();
            ui::Sprite(lock, "Padlock", "ui_lock", {0.5f, 0.5f}, {0, 14}, {52, 52});
            w->goLock = Handle<SceneObject>(lock);
            star->MoveToLast();  // the price stays readable over the veil

            // The chosen ball: a golden frame and a tick.
            SceneObject* check = eui::CreateElement("Chosen", look);
            eui::RectTransform::Of(check)->Stretch();
            eui::Image* frame =
                ui::Sprite(check, "Frame", "skin_cell_frame", {0.5f, 0.5f}, {0, 0}, {124, 150}, kCellSlices);
            eui::RectTransform::Of(frame->GetObject())->Stretch();
            ui::Sprite(check, "Tick", "skin_check", {1, 1}, {-18, -18}, {44, 44});
            w->goCheck = Handle<SceneObject>(check);
            root.SetLive(false);
        });
    if (auto* pool = Quorvane::ObjectPoolManager::Instance()) pool->AddTemplate(kPoolName);
}

// A cell without an entry stands for the default ball. An entry that lacks a sprite name gives an
// empty string instead of the default.
std::string BallWidget::SpriteName() const {
    const Data::StarQuestInfo* q = info.Get();
    return q ? q->spriteName.value_or("") : kDefaultBall;
}

// Locked means not owned, whatever the padlock shows: an unowned coin ball counts as locked
// although SetInfo hides its padlock. The default ball has no entry and is therefore never locked.
bool BallWidget::IsLock() const {
    Data::StarQuestInfo* q = info.Get();
    return q && !Owned(*q);
}

// Changes the look alone and leaves the record untouched. Unlocking also hides both prices, but
// locking does not bring them back; only SetInfo can do that, since it knows the amounts.
void BallWidget::IsLock(bool locked) {
    if (goLock) goLock->SetLive(locked);
    if (!locked) {
        if (goStarCost) goStarCost->SetLive(false);
        if (goCoinCost) goCoinCost->SetLive(false);
    }
}

// Cells come from a pool, so every part that depends on the entry is set again here, or the
// previous ball's price or tick would linger. An unowned entry with 12 stars and cost 0 shows "12"
// with a star under a padlock; one with 0 stars and cost 300 shows "300" with a coin and no
// padlock. An owned ball, or a null entry, shows neither.
void BallWidget::SetInfo(Data::StarQuestInfo* entry) {
    info = Handle<Data::StarQuestInfo>(entry);
    const bool owned = !entry || Owned(*entry);
    if (goStarCost) goStarCost->SetLive(false);
    if (goCoinCost) goCoinCost->SetLive(false);
    if (!owned) {
        if (entry->starCount > 0) {
            if (goStarCost) goStarCost->SetLive(true);
            if (textStarCost) textStarCost->SetText(std::to_string(entry->starCount));
        } else if (entry->cost > 0) {
            if (goCoinCost) goCoinCost->SetLive(true);
            if (textCoinCost) textCoinCost->SetText(std::to_string(entry->cost));
        }
    }
    // Coin balls show their price instead of a padlock.
    if (goLock) goLock->SetLive(!owned && entry->cost <= 0);
    const std::string sprite = SpriteName();
    for (auto& img : imgBall) {
        eui::Image* i = img.Get();
        if (!i) continue;
        i->GetObject()->SetLocalScale({2, 2, 1});
        i->SetSprite(engine::Sprites::Get(sprite));
    }
    Select(SelectedBall() == sprite);
}

void BallWidget::Select(bool selected) {
    if (goCheck) goCheck->SetLive(selected);
}

// The event is shared by all cells and passes the tapped one along, so the popup needs one
// listener for the whole grid. A locked cell still reports its tap, which is how coin balls are
// bought, but without the click sound.
void BallWidget::OnClickWidget() {
    if (!onClickWidget.HasListeners()) return;
    if (!IsLock()) Zozid::APSound::Play("btn");
    onClickWidget.Invoke(*this);
}

// ---------------------------------------------------------------- queries

bool StarQuestPopup::HasClearStarQuest() {
    if (auto* quests = Quests())
        for (auto& q : *quests)
            if (q && IsStarBall(*q) && !Owned(*q) && Director::totalStarCount >= q->starCount) return true;
    return false;
}

// The loop does not stop at the first match, so the last reachable entry in data order wins. With
// 20 stars and unowned goals of 5, 10, 15 and 25, the key is that of 15; Unlock's callback then
// opens 5 and 10. The result is empty when nothing is reachable.
std::string StarQuestPopup::ReachableQuestKey() {
    std::string key;
    if (auto* quests = Quests())
        for (auto& q : *quests)
            if (q && q->starCount > 0 && !Owned(*q) && q->starCount <= Director::totalStarCount)
                key = q->key.value_or("");
    return key;
}

// Unlike ReachableQuestKey, this stops at the first match. With 20 stars and unowned goals of 5,
// 10 and 25 it gives 5. If only 25 is left, it gives 25 with reachableOnly false and 0 with it
// true. Zero means no such goal.
int StarQuestPopup::NextStarTarget(bool reachableOnly) {
    if (auto* quests = Quests())
        for (auto& q : *quests)
            if (q && q->starCount > 0 && !Owned(*q) &&
                (!reachableOnly || q->starCount <= Director::totalStarCount))
                return q->starCount;
    return 0;
}

// ---------------------------------------------------------------- collection

StarQuestPopup* StarQuestPopup::Build(SceneObject* manager) {
    // The template must be known before the popup first enters, because AddCell asks the pool for
    // cells by that name.
    BallWidget::RegisterTemplate();
    SceneObject* o = ui::ScreenObject(manager, kName, 22);
    auto* popup = o->Attach<StarQuestPopup>();
    SceneObject* b = meta::PopupBody(o, "球球收藏", {600, 960});
    popup->textCoin =
        Handle<eui::Text>(ui::Counter(b, "Coins", "ui_coin", {0.5f, 1}, {-110, -128}, {190, 52}));
    popup->textStar =
        Handle<eui::Text>(ui::Counter(b, "Stars", "ui_star", {0.5f, 1}, {110, -128}, {190, 52}));

    // The grid scrolls inside a sunken well.
    ui::Sprite(b, "GridWell", "ui_well", {0.5f, 0.5f}, {0, -6}, {556, 628}, ui::kWellSlices,
               Color::FromBytes(0xe8, 0xd2, 0xae));
    SceneObject* view = eui::CreateElement("Grid", b);
    ui::Place(eui::RectTransform::Of(view), {0.5f, 0.5f}, {0, -6}, {548, 616});
    SceneObject* viewport = eui::CreateElement("Viewport", view);
    eui::RectTransform::Of(viewport)->Stretch();
    eui::RectTransform::Of(viewport)->SetPivot({0, 1});
    viewport->Attach<eui::RectClip>();
    viewport->Attach<eui::Image>()->SetColor(Color::Clear());
    SceneObject* content = eui::CreateElement("Content", viewport);
    auto* crt = eui::RectTransform::Of(content);
    // Anchored across the top edge with the pivot at the top centre, so the content keeps its
    // upper edge in place and grows downwards as rows are added. The height of 600 set below is
    // only a start, since FitToContent replaces it.
    crt->SetAnchors({0, 1}, {1, 1});
    crt->SetPivot({0.5f, 1});
    crt->SetExtraSize({0, 600});
    crt->SetAnchorOffset({0, 0});
    auto* grid = content->Attach<eui::GridLayout>();
    grid->SetCellSize({124, 150});
    grid->SetSpacing({8, 10});
    grid->SetConstraint(eui::GridLayout::Constraint::FixedColumnCount);
    // Four columns take 4 * 124 + 3 * 8 = 520 units, which fits the 548 wide view. A fifth column
    // would need 652, and horizontal scrolling is off.
    grid->SetConstraintCount(4);
    grid->SetChildAlign(engine::BoxAlign::UpperCenter);
    grid->SetPadding({0, 0, 10, 10});
    content->Attach<eui::FitToContent>()->SetVerticalFit(eui::FitToContent::FitMode::PreferredSize);
    auto* scroll = view->Attach<eui::ScrollView>();
    scroll->SetViewport(eui::RectTransform::Of(viewport));
    scroll->SetContent(crt);
    scroll->SetHorizontal(false);
    scroll->SetVertical(true);
    popup->transContentParent = Handle<eui::RectTransform>(crt);

    ui::Button(b,
               {.name = "OK",
                .sprite = "ui_btn_green",
                .caption = "确定",
                .anchor = {0.5f, 0},
                .pos = {0, 78},
                .size = {240, 90},
                .fontSize = 36},
               ui::On(popup, &StarQuestPopup::OnClickClose));
    ui::CornerCloseButton(b, ui::On(popup, &StarQuestPopup::OnClickClose));
    o->SetLive(false);
    return popup;
}

void StarQuestPopup::RefreshCoins() {
    if (textCoin) textCoin->SetText(std::to_string(Coins()));
}

// A null entry is valid and makes the default ball's cell. The pool may return a cell that was
// used before, so its parent, position and scale are set afresh, and moving it last makes the grid
// follow the order of the calls. Cells kept in ballWidgets go back to the pool in OnDidLeave.
void StarQuestPopup::AddCell(Data::StarQuestInfo* entry) {
    auto* pool = Quorvane::ObjectPoolManager::Instance();
    BallWidget* cell = pool ? pool->GetObject<BallWidget>(BallWidget::kPoolName) : nullptr;
    if (!cell || !transContentParent) return;
    SceneObject* o = cell->GetObject();
    o->SetParent(transContentParent->GetObject(), false);
    o->MoveToLast();
    o->SetLocalPosition({0, 0, 0});
    o->SetLocalScale({1, 1, 1});
    cell->SetInfo(entry);
    ballWidgets.emplace_back(cell);
}

void StarQuestPopup::OnWillEnter(const std::any&) {
    Zozid::APSound::Play("popup");
    RefreshCoins();
    if (textStar) textStar->SetText(std::to_string(Director::totalStarCount));
    // An older listener is removed before the new one is added. Otherwise entering twice without
    // leaving would handle each tap twice, and a tap can spend coins.
    if (tapListener_) BallWidget::onClickWidget.Remove(tapListener_);
    Handle<StarQuestPopup> self(this);
    tapListener_ = BallWidget::onClickWidget.Add([self](BallWidget& cell) {
        if (StarQuestPopup* p = self.Get()) p->OnTapWidget(cell);
    });
    ballWidgets.clear();

    // Two passes put coin balls first and free entries after them, each group in data order. The
    // default ball goes in just before the first entry with a star goal. Data listing 5 stars, 300
    // coins, 10 stars and an unowned event ball gives the cells 300 coins, default, 5 stars, 10
    // stars.
    std::vector<Data::StarQuestInfo*> sorted;
    if (auto* quests = Quests()) {
        for (auto& q : *quests)
            if (q && q->cost > 0) sorted.push_back(q.get());
        for (auto& q : *quests)
            if (q && q->cost == 0) sorted.push_back(q.get());
    }
    bool defaultPlaced = false;
    for (Data::StarQuestInfo* q : sorted) {
        if (!defaultPlaced && q->starCount >= 1) {
            AddCell(nullptr);
            defaultPlaced = true;
        }
        if (IsEventBall(*q) && !Owned(*q)) continue;
        AddCell(q);
    }
    // Build nests the content in the viewport and the viewport in the object that carries the
    // ScrollView, hence the two steps up. If that nesting changes, this lookup finds nothing and
    // the scroll position is left as it was.
    if (auto* view = transContentParent ? transContentParent->GetObject()->Parent() : nullptr)
        if (auto* scroll = view->Parent() ? view->Parent()->Attached<eui::ScrollView>() : nullptr)
            scroll->SetVerticalNormalizedPosition(1);
}

// The parameter may carry the key of a ball to open, as ShowQuestAfterClose passes it. The cells
// were made in OnWillEnter, so by now the key can be matched to one, and the reward appears after
// the collection has entered. Neither stars nor coins are checked here; whoever passes the key has
// done that.
void StarQuestPopup::OnDidEnter(const std::any& param) {
    const std::string key = Zozid::ResultText(param);
    // An ordinary opening has no key. This exit matters because entries without a key compare as
    // empty text, so an empty key would match the first of them and unlock it.
    if (key.empty()) return;
    for (auto& h : ballWidgets) {
        BallWidget* cell = h.Get();
        Data::StarQuestInfo* q = cell ? cell->info.Get() : nullptr;
        if (q && q->key.value_or("") == key) {
            Unlock(*cell);
            return;
        }
    }
}

// Taps stop as soon as leaving begins, while the cells stay in place until OnDidLeave so that the
// grid is still filled as the popup closes. Zero in tapListener_ means that no listener is held.
void StarQuestPopup::OnWillLeave() {
    Zozid::APSound::Play("popup");
    if (tapListener_) BallWidget::onClickWidget.Remove(tapListener_);
    tapListener_ = 0;
}

void StarQuestPopup::OnTeardown() {
    // The cells' event outlives the scene: a grid torn down while it shows leaves no listener.
    if (tapListener_) BallWidget::onClickWidget.Remove(tapListener_);
    tapListener_ = 0;
}

// The handles are dropped once their cells are released, since a pooled cell may be handed out
// again for another use. Cells already destroyed are skipped.
void StarQuestPopup::OnDidLeave() {
    for (auto& h : ballWidgets)
        if (BallWidget* cell = h.Get()) Quorvane::ObjectPoolManager::Release(cell->GetObject());
    ballWidgets.clear();
}

void StarQuestPopup::OnBackKey() {
    if (IsPlayingAnimation() || Zozid::APPopupManager::CurrentPopup() != this) return;
    Hide();
}

void StarQuestPopup::OnClickClose() {
    if (!IsShowing() || Zozid::APPopupManager::CurrentPopup() != this) return;
    Zozid::APSound::Play("btn");
    Hide();
}

void StarQuestPopup::OnTapWidget(BallWidget& cell) {
    if (Zozid::APPopupManager::CurrentPopup() != this) return;  // a reward or the store is on top
    Data::StarQuestInfo* q = cell.info.Get();
    // Owned balls and the default one are simply chosen. The default has no entry, so this branch
    // has to come before anything reads q.
    if (!cell.IsLock()) {
        SelectCell(cell);
        return;
    }
    if (!q || q->starCount >= 1 || q->cost < 1) return;  // star balls unlock by stars; event balls never here
    // Too few coins leads to the store, and closing it only refreshes the counter. The purchase is
    // not resumed, so the player has to tap the ball again. The balance is read before the charge,
    // and that earlier figure is what BuyBall logs: with 450 coins and a price of 300 it logs 450.
    const int coins = Coins();
    if (coins < q->cost) {
        Handle<StarQuestPopup> self(this);
        Zozid::APPopupManager::Show("StorePopup", Zozid::APPageManager::CurrentPage(),
                                    [self](const std::any&) {
                                        if (StarQuestPopup* p = self.Get()) p->RefreshCoins();
                                    });
        return;
    }
    Analytics::logEvent("Economy", {"BALL", "Ball", "1", "495"});
    Analytics::logEvent("BuyBall", {q->ballName.value_or(""), std::to_string(coins)});
    {
        // The charge and the owned skin are one commit.
        engine::Preferences::Batch batch(engine::Preferences::Current());
        // Unlock must stay inside this block because it marks the ball as owned and saves that.
        // Moved below the brace, the charge could be stored without the ball. The player's answer
        // to the reward popup is handled later, outside the batch.
        Quorvane::Wallet::Use("coin", q->cost, "ballskin");
        Quorvane::Wallet::SaveAndCopyToCloud("coin");
        Unlock(cell);
    }
    RefreshCoins();
}

// The tick is taken from every cell before it is given to the chosen one, which is itself in the
// list; the other order would clear it again. Without preferences the tick still moves but the
// choice is not stored.
void StarQuestPopup::SelectCell(BallWidget& cell) {
    if (engine::Preferences* prefs = Prefs()) {
        prefs->StoreText(kSelectBallKey, cell.SpriteName());
        prefs->Save();
    }
    for (auto& h : ballWidgets)
        if (BallWidget* c = h.Get()) c->Select(false);
    cell.Select(true);
}

// Shared by the star route from OnDidEnter and the coin route from OnTapWidget, and it checks
// neither stars nor price, so callers must. Ownership is recorded before the reward popup is
// shown; whether the player answers "use" or "skip" decides only if the ball is also selected.
void StarQuestPopup::Unlock(BallWidget& cell) {
    Data::StarQuestInfo* q = cell.info.Get();
    if (!q) return;
    cell.IsLock(false);
    SetOwned(*q);
    Handle<StarQuestPopup> self(this);
    Handle<BallWidget> unlocked(&cell);
    StarQuestRewardParam param{q->ballName.value_or(""), q->starCount, q->spriteName.value_or("")};
    Zozid::APPopupManager::Show(StarQuestRewardPopup::kName, Zozid::APPageManager::CurrentPage(),
                                std::any(param), [self, unlocked](const std::any& result) {
                                    StarQuestPopup* p = self.Get();
                                    if (!p) return;
                                    // Every other star ball the stars reach opens with it, silently.
                                    for (auto& h : p->ballWidgets) {
                                        // This runs after either answer, and after a bought ball
                                        // as well as a star ball. With 20 stars, unowned goals of
                                        // 5 and 10 open here while 25 stays locked. Coin and event
                                        // balls fail IsStarBall and are left alone.
                                        BallWidget* c = h.Get();
                                        Data::StarQuestInfo* other = c ? c->info.Get() : nullptr;
                                        if (other && IsStarBall(*other) && !Owned(*other) &&
                                            other->starCount <= Director::totalStarCount) {
                                            c->IsLock(false);
                                            SetOwned(*other);
                                        }
                                    }
                                    // The cell is reached through a handle because it may be gone
                                    // by the time the player answers. Any result other than "use"
                                    // keeps the current choice.
                                    if (Zozid::ResultText(result) == "use")
                                        if (BallWidget* c = unlocked.Get()) p->SelectCell(*c);
                                });
}

// ---------------------------------------------------------------- reward

StarQuestRewardPopup* StarQuestRewardPopup::Build(SceneObject* manager) {
    SceneObject* o = ui::ScreenObject(manager, kName, 26);
    auto* popup = o->Attach<StarQuestRewardPopup>();
    SceneObject* b = meta::PopupBody(o, "新球球!", {540, 640});
    ui::Sprite(b, "Glow", "fx_glow", {0.5f, 0.5f}, {0, 70}, {420, 300}, {},
               Color::FromBytes(0xff, 0xd8, 0x60, 0xb0));
    // The sprite, the empty name and the zero below are only starting values; OnWillEnter fills
    // them from the StarQuestRewardParam that Unlock passes.
    popup->imgBall = Handle<eui::Image>(ui::Sprite(b, "Ball", "img_ball", {0.5f, 0.5f}, {0, 70}, {170, 170}));
    popup->textBallName =
        Handle<eui::Text>(ui::Label(b, "Name", "", 38, ui::kBrown, {0.5f, 0.5f}, {0, -60}, {480, 56}));
    SceneObject* stars = ui::Sprite(b, "Stars", "ui_well", {0.5f, 0.5f}, {0, -118}, {150, 46},
                                    ui::kWellSlices, Color(0, 0, 0, 0.35f))
                             ->GetObject();
    ui::Sprite(stars, "Star", "ui_star", {0, 0.5f}, {24, 1}, {38, 38});
    popup->textStarCount = Handle<eui::Text>(
        ui::Label(stars, "Value", "0", 28, kStarText, {0.5f, 0.5f}, {16, 0}, {100, 44}, true));
    popup->goStarCount = Handle<SceneObject>(stars);
    ui::Button(b,
               {.name = "Use",
                .sprite = "ui_btn_green",
                .caption = "使用",
                .anchor = {0.5f, 0},
                .pos = {110, 80},
                .size = {200, 90},
                .fontSize = 36},
               ui::On(popup, &StarQuestRewardPopup::OnClickUse));
    ui::Button(b,
               {.name = "Skip",
                .sprite = "ui_btn_orange",
                .caption = "跳过",
                .anchor = {0.5f, 0},
                .pos = {-110, 80},
                .size = {200, 90},
                .fontSize = 36},
               ui::On(popup, &StarQuestRewardPopup::OnClickSkip));
    o->SetLive(false);
    return popup;
}

void StarQuestRewardPopup::OnWillEnter(const std::any& param) {
    Zozid::APSound::Play("questball");
    // The pointer form of any_cast gives null for an empty or different parameter instead of
    // throwing. In that case the popup keeps whatever it showed before.
    const auto* p = std::any_cast<StarQuestRewardParam>(&param);
    if (!p) return;
    if (textBallName) textBallName->SetText(p->ballName + " Unlocked!");
    // The large picture is found by replacing each "obj" in the sprite name with "img", so "obj_a"
    // becomes "img_a". Both are three letters long, so the search goes on right after the replaced
    // part. A name without "obj" is used unchanged.
    std::string sprite = p->spriteName;
    for (std::size_t at = sprite.find("obj"); at != std::string::npos; at = sprite.find("obj", at + 3))
        sprite.replace(at, 3, "img");
    if (imgBall) imgBall->SetSprite(engine::Sprites::Get(sprite));
    // A star ball shows the stars that opened it; a bought ball has none to show.
    if (goStarCount) goStarCount->SetLive(p->starCount > 0);
    if (textStarCount) textStarCount->SetText(std::to_string(p->starCount));
}

void StarQuestRewardPopup::OnWillLeave() { Zozid::APSound::Play("popup"); }

// The back key counts as declining: "skip" reaches the callback in Unlock, which leaves the
// selection alone. The ball is owned either way.
void StarQuestRewardPopup::OnBackKey() {
    if (IsPlayingAnimation() || Zozid::APPopupManager::CurrentPopup() != this) return;
    Hide("skip");
}

void StarQuestRewardPopup::OnClickUse() {
    if (!IsShowing()) return;
    Zozid::APSound::Play("btn");
    Hide("use");
}

void StarQuestRewardPopup::OnClickSkip() {
    if (!IsShowing()) return;
    Zozid::APSound::Play("btn");
    Hide("skip");
}

// ---------------------------------------------------------------- introduction

StarQuestTutorialPopup* StarQuestTutorialPopup::Build(SceneObject* manager) {
    SceneObject* o = ui::ScreenObject(manager, kName, 21);
    auto* popup = o->Attach<StarQuestTutorialPopup>();
    SceneObject* b = meta::PopupBody(o, "球球收藏", {540, 660});

    // Page one: how stars open balls (kept for its own text; the introduction opens on page two).
    SceneObject* one = eui::CreateElement("Tutorial1", b);
    eui::RectTransform::Of(one)->Stretch();
    ui::Sprite(one, "Ball", "ball_sun", {0.5f, 0.5f}, {0, 90}, {150, 150});
    popup->textTutorial1 =
        Handle<eui::Text>(ui::Label(one, "Text", "", 32, ui::kBrown, {0.5f, 0.5f}, {0, -40}, {470, 60}));
    popup->goTutorial1 = Handle<SceneObject>(one);

    // Page two: a new ball waits.
    SceneObject* two = eui::CreateElement("Tutorial2", b);
    eui::RectTransform::Of(two)->Stretch();
    ui::Sprite(two, "Glow", "fx_glow", {0.5f, 0.5f}, {0, 110}, {380, 260}, {},
               Color::FromBytes(0xff, 0xd8, 0x60, 0xa0));
    // The loop places these at x = -130, 0 and 130. The middle one is larger, 140 against 100, and
    // sits higher, at 120 against 96.
    const char* balls[3] = {"ball_watermelon", "ball_sun", "ball_soccer"};
    for (int i = 0; i < 3; ++i)
        ui::Sprite(two, "Ball", balls[i], {0.5f, 0.5f}, {-130.0f + i * 130, i == 1 ? 120.0f : 96.0f},
                   i == 1 ? engine::Vec2{140, 140} : engine::Vec2{100, 100});
    ui::Label(two, "Text", "星星够了! 快去解锁新的球球吧", 30, ui::kBrown, {0.5f, 0.5f}, {0, -20}, {480, 50});
    SceneObject* stars = ui::Sprite(two, "Stars", "ui_well", {0.5f, 0.5f}, {0, -84}, {190, 56},
                                    ui::kWellSlices, Color(0, 0, 0, 0.35f))
                             ->GetObject();
    ui::Sprite(stars, "Star", "ui_star", {0, 0.5f}, {28, 2}, {46, 46});
    popup->textStarCount = Handle<eui::Text>(
        ui::Label(stars, "Value", "00/00", 30, kStarText, {0.5f, 0.5f}, {18, 0}, {130, 50}, true));
    popup->goTutorial2 = Handle<SceneObject>(two);

    ui::Button(b,
               {.name = "Quest",
                .sprite = "ui_btn_green",
                .caption = "去看看",
                .anchor = {0.5f, 0},
                .pos = {0, 90},
                .size = {260, 96},
                .fontSize = 38},
               ui::On(popup, &StarQuestTutorialPopup::OnClickQuest));
    o->SetLive(false);
    return popup;
}

// Shows the introduction if a star ball is ready and the saved count is still 0, then continues
// with afterwards. If it is not shown, afterwards runs at once and onClose is not called. If it is
// shown, onClose runs at its close, and afterwards runs either then or, when the popup leads into
// the collection, after the collection closes.
void StarQuestTutorialPopup::ShowOnceThen(bool hasClearStarQuest, std::function<void()> onClose,
                                          std::function<void()> afterwards) {
    engine::Preferences* prefs = Prefs();
    auto* tutorial = dynamic_cast<StarQuestTutorialPopup*>(Zozid::APPopupManager::Find(kName));
    if (!hasClearStarQuest || !prefs || prefs->IntValue(kStarQuestTutorialCountKey, 0) != 0 || !tutorial) {
        if (afterwards) afterwards();
        return;
    }
    Handle<StarQuestTutorialPopup> self(tutorial);
    const bool shown =
        Zozid::APPopupManager::Show(kName, Zozid::APPageManager::CurrentPage(),
                                    [self, onClose = std::move(onClose), afterwards](const std::any&) {
                                        // onClose comes first and the handle is read after it, so
                                        // a popup that onClose destroyed is seen as gone and
                                        // afterwards runs at once. Both callbacks may be empty.
                                        if (onClose) onClose();
                                        StarQuestTutorialPopup* p = self.Get();
                                        // A close that leads into the collection waits for it; any other goes
                                        // on at once.
                                        if (p && p->leading_)
                                            p->afterCollection_.push_back(afterwards);
                                        else if (afterwards)
                                            afterwards();
                                    });
    // The callback above took a copy of afterwards and not a moved value, so it can still be
    // called here when Show refuses.
    if (!shown && afterwards) afterwards();
}

void StarQuestTutorialPopup::OnWillEnter(const std::any&) {
    Zozid::APSound::Play("popup");
    // The flag stays set after a close into the collection, so each new showing has to clear it.
    // Otherwise the button and the back key would be ignored.
    leading_ = false;
    if (goTutorial1) goTutorial1->SetLive(false);
    if (goTutorial2) goTutorial2->SetLive(false);
    engine::Preferences* prefs = Prefs();
    tutorialCount = prefs ? prefs->IntValue(kStarQuestTutorialCountKey, 0) : 0;
    if (goTutorial2) goTutorial2->SetLive(true);
    if (textStarCount)
        textStarCount->SetText(meta::Two(Director::totalStarCount) + "/" +
                               meta::Two(StarQuestPopup::NextStarTarget(true)));
    // The tap that opened it must not also close it.
    canInput = false;
    Handle<StarQuestTutorialPopup> self(this);
    Quorvane::TaskManager::DoNextFrame(
        [self] {
            if (StarQuestTutorialPopup* p = self.Get()) p->canInput = true;
        },
        1);
}

// The count is stored on leaving, not on entering, so a game closed while the introduction is up
// shows it again next time. Going from 0 to 1 is what makes ShowOnceThen pass it by from then on.
void StarQuestTutorialPopup::OnWillLeave() {
    Zozid::APSound::Play("popup");
    if (engine::Preferences* prefs = Prefs()) {
        prefs->StoreInt(kStarQuestTutorialCountKey, tutorialCount + 1);
        prefs->Save();
    }
}

// leading_ blocks a second tap while the popup is closing, which would otherwise start a second
// routine.
void StarQuestTutorialPopup::OnClickQuest() {
    if (!IsShowing() || leading_) return;
    Zozid::APSound::Play("btn");
    CloseIntoQuest();
}

// The back key goes on to the collection just as the button does; it does not dismiss the
// introduction by itself.
void StarQuestTutorialPopup::OnBackKey() {
    if (!canInput || leading_ || IsPlayingAnimation() || Zozid::APPopupManager::CurrentPopup() != this)
        return;
    CloseIntoQuest();
}

void StarQuestTutorialPopup::CloseIntoQuest() {
    // Set before Hide, because the close callback from ShowOnceThen reads it to decide whether to
    // queue afterwards. Set later, afterwards could run before the collection has opened.
    leading_ = true;
    Hide();
    Quorvane::TaskManager::StartRoutine(ShowQuestAfterClose(Handle<StarQuestTutorialPopup>(this)));
}

// The handle is passed by value, so the coroutine keeps its own copy between frames and can notice
// that the popup was destroyed while it waited.
engine::Routine StarQuestTutorialPopup::ShowQuestAfterClose(Handle<StarQuestTutorialPopup> self) {
    // The collection opens once this popup has left the stack and its opener has had its answer.
    while (true) {
        StarQuestTutorialPopup* p = self.Get();
        if (!p) co_return;
        if (p->IsShowing()) co_return;  // its opener showed it again: that showing leads on
        // Leaving the stack is not enough: the closing animation must be over and the object
        // switched off as well. Until all three hold, the routine checks again on the next frame.
        const auto stack = Zozid::APPopupManager::Stack();
        if (std::find(stack.begin(), stack.end(), p) == stack.end() && !p->IsPlayingAnimation() &&
            !p->GetObject()->IsLiveSelf())
            break;
        co_await engine::NextFrame();
    }
    StarQuestTutorialPopup* p = self.Get();
    std::vector<std::function<void()>> after;
    // Swapping empties the popup's queue, so a later showing cannot run the same continuations
    // again. They now live in runAfter, which no longer needs the popup.
    if (p) after.swap(p->afterCollection_);
    const auto runAfter = [after] {
        for (const auto& fn : after)
            if (fn) fn();
    };
    // The key is worked out at this moment, so it reflects the stars and owned balls as they are
    // when the collection opens. The queued continuations run when the collection closes, or right
    // away if it cannot be shown, so the caller is not left waiting.
    if (!Zozid::APPopupManager::Show(StarQuestPopup::kName, Zozid::APPageManager::CurrentPage(),
                                     std::any(StarQuestPopup::ReachableQuestKey()),
                                     [runAfter](const std::any&) { runAfter(); }))
        runAfter();
}

// Passes false, so the goal may still be out of reach, whereas OnWillEnter asks for one already
// reached. The star counter written here is the label on page two, so this replaces the figure set
// there.
void StarQuestTutorialPopup::UpdateTutorial1Desc() {
    const int target = StarQuestPopup::NextStarTarget(false);
    if (textTutorial1) textTutorial1->SetText("Collect " + std::to_string(target) + " stars to get a ball!");
    if (textStarCount) textStarCount->SetText(meta::Two(Director::totalStarCount) + "/" + meta::Two(target));
}

}  // namespace tarnwhistle
