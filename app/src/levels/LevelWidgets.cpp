// The level list's two pooled pieces: a pack row (its header, the open and close animation) and a
// level button (its number, stars and lock, reward and coin icons).
#include <algorithm>

#include "Quorvane/ObjectPoolManager.h"
#include "Quorvane/Profile.h"
#include "UiKit.h"
#include "Zozid/APSound.h"
#include "Zozid/Widgets.h"
#include "data/DataContainer.h"
#include "engine/Engine.h"
#include "engine/Preferences.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/TweenShortcuts.h"
#include "engine/media/Sprite.h"
#include "engine/ui/UiTweens.h"
#include "tarnwhistle/LevelPage.h"

namespace tarnwhistle {

namespace eui = engine::ui;
using engine::Color;
using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;

namespace {

// The result can be null while no data is loaded, so each reader below tests it and falls back to
// 0, nullptr or leaving the text alone.
Data::Root* Root() { return DataContainer<Data::Root>::Data().Get(); }

Quorvane::ObjectPoolManager* Pool() { return Quorvane::ObjectPoolManager::Instance(); }

// Where pooled pieces wait between uses: under the pool's own object.
void PutBack(SceneObject* obj) {
    // Without a pool the object is just hidden where it stands and keeps its old parent. With one,
    // it leaves its row first, so the row's grid no longer has it as a child.
    if (!obj) return;
    if (Quorvane::ObjectPoolManager* pool = Pool()) obj->SetParent(pool->GetObject(), false);
    obj->SetLive(false);
}

const Color kNumberBrown = Color::FromBytes(0x8a, 0x4a, 0x12);
const Color kNumberGreen = Color::FromBytes(0x2f, 0x7a, 0x2a);

// Tells the level button when its card starts or stops being drawn.
class CardVisibility : public eui::UiComponent {
public:
    // A checked handle, not a plain pointer: a notice that arrives when it yields no button is
    // dropped.
    engine::Handle<LevelWidget> owner;
    void OnShownOnScreen() override {
        if (LevelWidget* w = owner.Get()) w->OnVisibleChanged(true);
    }
    void OnHiddenFromScreen() override {
        if (LevelWidget* w = owner.Get()) w->OnVisibleChanged(false);
    }
};

}  // namespace

// ---------------------------------------------------------------- the data read by the list

int PackRule::PackOf(int levelIndex, int packCount) {
    // Pack ranges are half open: the start index belongs to the pack, the end index to whatever
    // follows. An index in none of the first packCount packs gives -1, as does a packCount of 0,
    // so callers must test before using the result as an index.
    for (int p = 0; p < packCount; ++p)
        if (StartIndex(p) <= levelIndex && levelIndex < EndIndex(p)) return p;
    return -1;
}

int LevelProgress::PackCount() {
    Data::Root* root = Root();
    return root && root->packName ? static_cast<int>(root->packName->names.size()) : 0;
}

int LevelProgress::LevelCount() {
    Data::Root* root = Root();
    return root && root->pack ? static_cast<int>(root->pack->levels.size()) : 0;
}

// The result runs from 0 to LevelCount() inclusive, so it can be one past the last index. With 20
// levels a stored 25 becomes 20, which leaves indices 0 to 19 all unlocked, and a stored -3
// becomes 0. Use Level() to turn it into data, since that returns nullptr for 20.
int LevelProgress::CurrentLevelIndex() {
    Data::Root* root = Root();
    if (!root || !root->gameData) return 0;
    // A damaged record must neither lock every pack nor reach past the last level.
    return std::clamp(root->gameData->record().currentLevelIndex, 0, LevelCount());
}

int LevelProgress::RewardGetCount() {
    engine::Preferences* prefs = engine::Preferences::Current();
    if (!prefs) return 0;
    // PackCount() is never below 0, which keeps the bounds in the order std::clamp requires. With
    // no packs loaded the answer is 0 whatever was stored.
    return std::clamp(prefs->IntValue("REWARD_GET_COUNT", 0), 0, PackCount());
}

// The pack keeps ownership: the pointer is borrowed and callers must not delete it. An index
// outside the list gives nullptr, which PackageWidget::Init relies on when a pack's range reaches
// past the loaded levels.
Data::LevelData* LevelProgress::Level(int index) {
    Data::Root* root = Root();
    if (!root || !root->pack || index < 0 || index >= static_cast<int>(root->pack->levels.size()))
        return nullptr;
    return root->pack->levels[static_cast<std::size_t>(index)].get();
}

// The open packs are kept in LevelPage's static list, not in the rows. A row that is reused for
// another pack therefore loses nothing: Init asks here which state to show.
bool IsPackOpen(int pack) {
    const auto& l = LevelPage::packageOpenList;
    return std::find(l.begin(), l.end(), pack) != l.end();
}

namespace {

// Testing first keeps each pack in the list once, however often SetState opens it again.
void AddOpen(int pack) {
    if (!IsPackOpen(pack)) LevelPage::packageOpenList.push_back(pack);
}

void RemoveOpen(int pack) {
    auto& l = LevelPage::packageOpenList;
    l.erase(std::remove(l.begin(), l.end(), pack), l.end());
}

}  // namespace

// ---------------------------------------------------------------- level button

void LevelWidget::Register() {
    // A second call finds the template already there and returns, so it may be called freely.
    // Without a running engine nothing is registered.
    engine::Engine* eng = engine::Engine::Current();
    if (!eng || eng->ObjectTemplates().Has(kTemplate)) return;
    eng->ObjectTemplates().Register(kTemplate, [](SceneObject& root) {
        root.SetLayer(eui::kUILayer);
        eui::RectTransform::Of(&root)->SetExtraSize({100, 100});
        auto* w = root.Attach<LevelWidget>();
        // The tap callback and the card's notices run long after this builder has returned, so
        // both hold this handle and check it each time instead of keeping the raw pointer.
        engine::Handle<LevelWidget> self(w);
        // The touch area and press feedback on the root; the art in "Look" below it.
        SceneObject* holder = eui::CreateElement("Button", &root);
        eui::RectTransform::Of(holder)->Stretch();
        eui::Button* button = ui::Button(holder, {.name = "Tap", .size = {100, 100}}, [self] {
            if (LevelWidget* lw = self.Get()) lw->OnClickLevelWidget();
        });
        eui::RectTransform::Of(button->GetObject())->Stretch();
        SceneObject* look = button->GetObject()->Find("Look");
        SceneObject* squash = eui::CreateElement("Squash", look);
        eui::RectTransform::Of(squash)->Stretch();
        auto* anim = squash->Attach<Zozid::PuddingAnimation2>();
        anim->scaleFactor = {1.06f, 0.93f};
        anim->duration = 0.8f;

        eui::Image* glowImage = ui::Sprite(squash, "Glow", "fx_glow", {0.5f, 0.5f}, {0, 0}, {150, 150}, {},
                                           Color::FromBytes(0xb8, 0xff, 0x7a, 0xd0));
        eui::Image* cardImage = ui::Sprite(squash, "Card", "ui_card", {0.5f, 0.5f}, {0, 0}, {100, 100});
        cardImage->keepAspect = false;
        // The notices come from the card and not from the shine, because the shine is what they
        // switch off and on. Nothing here hides the card itself.
        cardImage->GetObject()->Attach<CardVisibility>()->owner = self;
        SceneObject* shine =
            ui::Sprite(squash, "Shine", "lvl_card_shine", {0.5f, 0.5f}, {0, 0}, {100, 100})->GetObject();
        eui::Text* number =
            ui::Label(squash, "Number", "1", 40, kNumberBrown, {0.5f, 0.5f}, {0, 10}, {96, 56}, false);
        SceneObject* slots = eui::CreateElement("StarSlots", squash);
        eui::RectTransform::Of(slots)->Stretch();
        // Slots and stars share these offsets, so each lit star of 32 units sits centred on its 30
        // unit slot. Init lights stars from the left, in this order.
        const Vec2 starAt[3] = {{-27, -27}, {0, -31}, {27, -27}};
        for (int i = 0; i < 3; ++i)
            ui::Sprite(slots, "Slot", "ui_star_off", {0.5f, 0.5f}, starAt[i], {30, 30});
        for (int i = 0; i < 3; ++i)
            w->stars.emplace_back(
                ui::Sprite(squash, "Star", "ui_star", {0.5f, 0.5f}, starAt[i], {32, 32})->GetObject());
        SceneObject* lock =
            ui::Sprite(squash, "Lock", "ui_lock", {0.5f, 0.5f}, {0, 2}, {40, 47})->GetObject();
        SceneObject* reward =
            ui::Sprite(squash, "Reward", "lvl_gift", {0.5f, 0.5f}, {0, 4}, {58, 58})->GetObject();
        SceneObject* rubyIcon =
            ui::Sprite(squash, "Ruby", "ui_coin", {0.5f, 0.5f}, {36, 36}, {36, 36})->GetObject();

        w->card = engine::Handle<eui::Image>(cardImage);
        w->glow = engine::Handle<SceneObject>(glowImage->GetObject());
        // The field pudding holds the shine sprite, while puddingAnimation is the component that
        // squashes the whole card.
        w->pudding = engine::Handle<SceneObject>(shine);
        w->textLevel = engine::Handle<eui::Text>(number);
        w->starSlots = engine::Handle<SceneObject>(slots);
        w->goLock = engine::Handle<SceneObject>(lock);
        w->goReward = engine::Handle<SceneObject>(reward);
        w->ruby = engine::Handle<SceneObject>(rubyIcon);
        w->puddingAnimation = engine::Handle<Zozid::PuddingAnimation2>(anim);
        w->buttonScaleUpDown_ = engine::Handle<Zozid::ButtonScaleUpDown>(
            button->GetObject()->Attached<Zozid::ButtonScaleUpDown>());
    });
}

void LevelWidget::OnCreate() {
    SceneObject* o = GetObject();
    o->SetLocalScale({1, 1, 1});
    o->SetLocalAngles({0, 0, 0});
    myRect_ = engine::Handle<eui::RectTransform>(eui::RectTransform::Of(o));
}

// A pooled button still carries the look of its last level, so the animations, lock, gift and
// stars are reset before anything is chosen. A null level is accepted and counts as not cleared
// and without reward. The first parameter is unused.
void LevelWidget::Init(int /*orderIndex*/, int levelIndex, Data::LevelData* level) {
    if (Zozid::PuddingAnimation2* a = puddingAnimation.Get()) a->SetEnabled(true);
    if (Zozid::ButtonScaleUpDown* b = buttonScaleUpDown_.Get()) b->SetEnabled(true);
    levelData_ = engine::Handle<Data::LevelData>(level);
    if (textLevel) textLevel->SetText(std::to_string(levelIndex + 1));
    if (goLock) goLock->SetLive(false);
    if (goReward) goReward->SetLive(false);
    for (auto& s : stars)
        if (s) s->SetLive(false);
    // This has to come before the icon, animation, text and card choices below, which all read
    // isLock.
    SetIsLock(levelIndex, level);
    const int reward = level ? level->reward : 0;
    if (ruby) ruby->SetLive(reward > 0);
    const bool cleared = level && level->record().isClear;
    if (cleared) {
        // The saved star count is held to the star objects that exist: a record of 5 lights 3, a
        // negative one lights none.
        const int shown = std::clamp(level->record().starCount, 0, static_cast<int>(stars.size()));
        for (int i = 0; i < shown; ++i)
            if (stars[static_cast<std::size_t>(i)]) stars[static_cast<std::size_t>(i)]->SetLive(true);
        if (Zozid::PuddingAnimation2* a = puddingAnimation.Get()) a->SetEnabled(false);
        if (ruby) ruby->SetLive(false);
    } else {
        // A locked level with a reward shows the gift instead of the lock. For example, with
        // current index 5, level index 7 and reward 2, the gift and coin are shown, the number is
        // hidden, the card is the locked one and both animations are off. On an unlocked level
        // isLock is false, so the chosen icon stays hidden.
        if (SceneObject* icon = reward >= 1 ? goReward.Get() : goLock.Get()) icon->SetLive(isLock);
        if (Zozid::PuddingAnimation2* a = puddingAnimation.Get()) a->SetEnabled(!isLock);
        if (Zozid::ButtonScaleUpDown* b = buttonScaleUpDown_.Get()) b->SetEnabled(!isLock);
    }
    ShowText(!isLock);

    // The card tells the three states apart at a glance: played, the level to play, locked.
    if (starSlots) starSlots->SetLive(cleared);
    if (glow) glow->SetLive(!cleared && !isLock);
    if (eui::Image* c = card.Get())
        c->SetSprite(engine::Sprites::Get(cleared  ? "ui_card"
                                          : isLock ? "ui_card_locked"
                                                   : "ui_card_current"));
    if (textLevel) textLevel->SetColor(cleared ? kNumberBrown : kNumberGreen);
    // On a cleared card the number moves up to 10 to leave room for the star row at the bottom. On
    // other cards the row is hidden, so the number sits near the middle.
    if (eui::RectTransform* t = textLevel ? eui::RectTransform::Of(textLevel->GetObject()) : nullptr)
        t->SetAnchorOffset({0, cleared ? 10.0f : 2.0f});
}

void LevelWidget::SetIsLock(int levelIndex, Data::LevelData* /*level*/) {
    // The current level itself is open: with current index 5, indices 0 to 5 are unlocked and 6 is
    // the first locked one. The level data plays no part.
    isLock = LevelProgress::CurrentLevelIndex() < levelIndex;
}

void LevelWidget::ShowText(bool show) {
    if (textLevel) textLevel->GetObject()->SetLive(show);
}

void LevelWidget::OnClickLevelWidget() {
    // Only the cheat setting lets a locked button through. Listeners then get the level given to
    // the last Init, which may be null, so they must check it.
    if (isLock && !Quorvane::Profile::IsEnableCheat()) return;
    if (OnClickWidget.ListenerCount() > 0) OnClickWidget.Invoke(levelData_.Get());
}

void LevelWidget::OnVisibleChanged(bool visible) {
    if (pudding) pudding->SetLive(visible);
}

// ---------------------------------------------------------------- pack row

void PackageWidget::Register() {
    engine::Engine* eng = engine::Engine::Current();
    if (!eng || eng->ObjectTemplates().Has(kTemplate)) return;
    eng->ObjectTemplates().Register(kTemplate, [](SceneObject& root) {
        root.SetLayer(eui::kUILayer);
        eui::RectTransform::Of(&root)->SetExtraSize({600, kClosedHeight});
        auto* le = root.Attach<eui::LayoutHints>();
        le->SetPreferredHeight(kClosedHeight);
        // The grid never shows past the row while it grows or shrinks.
        root.Attach<eui::RectClip>();
        auto* w = root.Attach<PackageWidget>();

        // The inner background hangs from the row's foot; its top hides under the header.
        eui::Image* inner =
            ui::Sprite(&root, "InnerBg", "ui_panel", {0.5f, 0}, {0, 0}, {560, 0}, ui::kPanelSlices);
        auto* irt = eui::RectTransform::Of(inner->GetObject());
        // Both anchors lie on the row's bottom edge, so the extra height is the panel's whole
        // height and it grows upward from the foot. Across, it stretches with the row, and the -20
        // set below makes it 20 narrower.
        irt->SetAnchors({0, 0}, {1, 0});
        irt->SetPivot({0.5f, 0});
        irt->SetExtraSize({-20, 0});
        irt->SetAnchorOffset({0, 0});
        inner->GetObject()->SetLive(false);

        SceneObject* grid = eui::CreateElement("Levels", &root);
        auto* grt = eui::RectTransform::Of(grid);
        // The grid hangs by its top edge, so when AnimateLevel scales it vertically it folds up
        // toward the header rather than around its middle. The width of 548 is exactly five cells
        // of 100 with four gaps of 12; change the column count and this must follow.
        grt->SetAnchors({0.5f, 1}, {0.5f, 1});
        grt->SetPivot({0.5f, 1});
        grt->SetExtraSize({548, 336});
        grt->SetAnchorOffset({0, -130});
        auto* layout = grid->Attach<eui::GridLayout>();
        layout->SetCellSize({100, 100});
        layout->SetSpacing({12, 12});
        layout->SetConstraint(eui::GridLayout::Constraint::FixedColumnCount);
        layout->SetConstraintCount(5);
        layout->SetChildAlign(engine::BoxAlign::UpperCenter);
        grid->SetLive(false);

        eui::Button* headerButton = ui::Button(&root,
                                               {.name = "Header",
                                                .sprite = "lvl_pack_header",
                                                .anchor = {0.5f, 1},
                                                .pos = {0, -44},
                                                .size = {600, 86}},
                                               ui::On(w, &PackageWidget::OnClick));
        SceneObject* h = headerButton->GetObject();
        auto* hrt = eui::RectTransform::Of(h);
        hrt->SetAnchors({0, 1}, {1, 1});
        hrt->SetExtraSize({0, 86});
        hrt->SetAnchorOffset({0, -44});
        SceneObject* look = h->Find("Look");
        eui::Image* art = look->Find("Art")->Attached<eui::Image>();
        art->SetBorder({34, 30, 34, 30});

        SceneObject* plate = ui::Sprite(look, "NumberPlate", "ui_well", {0, 0.5f}, {48, 3}, {50, 50},
                                        ui::kWellSlices, Color(0, 0, 0.2f, 0.28f))
                                 ->GetObject();
        eui::Text* number =
            ui::Label(plate, "Number", "1", 28, Color::White(), {0.5f, 0.5f}, {0, 0}, {50, 50}, true);
        SceneObject* medal =
            ui::Sprite(look, "Badge", "lvl_badge", {0, 0.5f}, {48, 2}, {58, 64})->GetObject();
        eui::Text* title =
            ui::Label(look, "Title", "", 34, Color::White(), {0, 0.5f}, {250, 4}, {300, 60}, true);
        title->SetAlignment(engine::BoxAlign::MiddleLeft);
        eui::Text* range = ui::Label(look, "Range", "", 24, Color::FromBytes(0xe8, 0xf0, 0xff), {1, 0.5f},
                                     {-170, 2}, {150, 40}, true);
        range->SetAlignment(engine::BoxAlign::MiddleRight);
        // Both chevrons and the lock stand at the same place. SetState shows one of the three at a
        // time: the lock on a locked pack, otherwise the chevron for the next tap. The badge and
        // the number plate share the left end in the same way, chosen in Init.
        SceneObject* openIcon =
            ui::Sprite(look, "Open", "lvl_chevron_down", {1, 0.5f}, {-50, 2}, {52, 52})->GetObject();
        SceneObject* closeIcon =
            ui::Sprite(look, "Close", "lvl_chevron_up", {1, 0.5f}, {-50, 2}, {52, 52})->GetObject();
        SceneObject* lock = ui::Sprite(look, "Lock", "ui_lock", {1, 0.5f}, {-50, 4}, {40, 47})->GetObject();

        w->layoutElement = engine::Handle<eui::LayoutHints>(le);
        w->levelWidgetTrans = engine::Handle<SceneObject>(grid);
        w->textTitle = engine::Handle<eui::Text>(title);
        w->textRange = engine::Handle<eui::Text>(range);
        w->badge = engine::Handle<SceneObject>(medal);
        w->numberPlate = engine::Handle<SceneObject>(plate);
        w->textNumber = engine::Handle<eui::Text>(number);
        w->open = engine::Handle<SceneObject>(openIcon);
        w->close = engine::Handle<SceneObject>(closeIcon);
        w->goLock = engine::Handle<SceneObject>(lock);
        w->innerbg = engine::Handle<eui::RectTransform>(irt);
        w->header = engine::Handle<eui::Image>(art);
    });
}

void PackageWidget::OnCreate() {
    rectTransform_ = engine::Handle<eui::RectTransform>(eui::RectTransform::Of(GetObject()));
}

// Finished tweens stay in the list until the next KillTweens, so a filled list does not mean
// movement and each one has to be asked.
bool PackageWidget::IsAnimating() const {
    for (const auto& t : tweens_)
        if (t.IsActive() && !t.IsComplete()) return true;
    return false;
}

void PackageWidget::KillTweens() {
    for (auto& t : tweens_) t.Kill(false);
    tweens_.clear();
}

// Shows another pack on this row, new or reused. The index, range and lock must be set before
// SetState, which reads them. For a closed pack SetState also calls Release, which clears
// OnPackageChanged, so the callback has to be assigned after Init.
void PackageWidget::Init(int packIndex) {
    // A reused row must not go on with the animation of the pack it showed before.
    KillTweens();
    index = packIndex;
    startIndex = PackRule::StartIndex(index);
    endIndex = PackRule::EndIndex(index);
    isOpen = IsPackOpen(index);
    // A pack opens once the current level reaches its first one. For a pack starting at index 20,
    // current index 19 is locked and 20 is open.
    isLock = LevelProgress::CurrentLevelIndex() < startIndex;
    if (Data::Root* root = Root(); root && root->packName && index < LevelProgress::PackCount() && textTitle)
        textTitle->SetText(root->packName->names[static_cast<std::size_t>(index)]);
    // The pack counts as done by its last level alone. If its range ends beyond the loaded levels,
    // last is null and the pack is not done.
    Data::LevelData* last = LevelProgress::Level(endIndex - 1);
    const bool done = last && last->record().isClear;
    if (badge) badge->SetLive(done);
    if (numberPlate) numberPlate->SetLive(!done);
    if (textNumber) textNumber->SetText(std::to_string(index + 1));

    // The exclusive end index is also the last level's number counted from 1. A pack from index 40
    // to 60 in a game of 55 levels shows 41-55. A pack with no loaded levels shows an empty range.
    const int shownEnd = std::min(endIndex, LevelProgress::LevelCount());
    if (textRange)
        textRange->SetText(shownEnd > startIndex ? "第 " + std::to_string(startIndex + 1) + "-" +
                                                       std::to_string(shownEnd) + " 关"
                                                 : "");
    if (eui::Image* art = header.Get())
        art->SetSprite(engine::Sprites::Get(done     ? "lvl_pack_header_done"
                                            : isLock ? "lvl_pack_header_locked"
                                                     : "lvl_pack_header"));

    if (innerbg) innerbg->GetObject()->SetLive(false);
    SetState(isOpen, true);
}

void PackageWidget::SetInnerHeight(float height) {
    // The width part is passed back unchanged, because it holds the margin against the row and not
    // a size.
    if (eui::RectTransform* bg = innerbg.Get()) bg->SetExtraSize({bg->extraSize().x, height});
}

// Moves the row to open or closed. With isFirst the end state is set at once, for a row just given
// its pack; otherwise it is animated. The equality test is skipped then because Init has already
// stored the wanted state in isOpen, and the row would stay unbuilt.
void PackageWidget::SetState(bool openNow, bool isFirst) {
    if (!isFirst && openNow == isOpen) return;
    // The animation of the state before gives way at once: a quick second tap reverses a row
    // from where it stands instead of two animations fighting over its height.
    KillTweens();
    isOpen = openNow;
    if (goLock) goLock->SetLive(false);
    if (open) open->SetLive(!isOpen && !isLock);
    if (close) close->SetLive(isOpen && !isLock);
    if (isLock && goLock) goLock->SetLive(true);

    SceneObject* grid = levelWidgetTrans.Get();
    if (!isOpen) {
        // Off the open list at once, so a row given back before its animation ends comes back
        // closed, as the player left it.
        RemoveOpen(index);
        if (isFirst) {
            if (grid) grid->SetLive(false);
            Release();
            if (layoutElement) layoutElement->SetPreferredHeight(kClosedHeight);
            if (innerbg) innerbg->GetObject()->SetLive(false);
            return;
        }
        engine::Handle<PackageWidget> self(this);
        // The buttons stay in the grid while it folds and go back to the pool when the 0.2 s scale
        // is done. The row and its panel start 0.05 s later and take 0.3 s, so they finish at 0.35
        // s, after the grid is gone. The handle covers a row that no longer exists by then.
        AnimateLevel(0, 0, [self] {
            PackageWidget* p = self.Get();
            if (!p) return;
            if (p->levelWidgetTrans) p->levelWidgetTrans->SetLive(false);
            p->ReleaseLevelWidgets();
        });
        AnimatePreferredHeight(kClosedHeight, 0.05f);
        AnimateInnerBackground(0, 0.05f, nullptr);
        return;
    }

    // A close cut short still holds its buttons: they are placed again, never twice.
    ReleaseLevelWidgets();
    Quorvane::ObjectPoolManager* pool = Pool();
    const int count = LevelProgress::LevelCount();
    // The level count bounds the loop too, so a last pack that is only partly filled places just
    // the levels it has. If the pool yields no button, the row still opens with those placed so
    // far.
    for (int i = startIndex; pool && grid && i < endIndex && i < count; ++i) {
        LevelWidget* lw = pool->GetObject<LevelWidget>(LevelWidget::kTemplate);
        if (!lw) break;
        SceneObject* o = lw->GetObject();
        o->SetParent(grid, false);
        o->SetLocalScale({1, 1, 1});
        lw->Init(0, i, LevelProgress::Level(i));
        // This list is what ReleaseLevelWidgets works from: a button left out of it would never be
        // returned to the pool.
        levelWidgetList.emplace_back(lw);
    }
    AddOpen(index);
    if (grid) grid->SetLive(true);
    if (isFirst) {
        if (layoutElement) layoutElement->SetPreferredHeight(OpenHeight(index));
        if (innerbg) innerbg->GetObject()->SetLive(true);
        SetInnerHeight(OpenInnerHeight(index));
        // An animated close leaves the grid at a vertical scale of 0, and without this a reused
        // row would open with its buttons flattened.
        if (grid) grid->SetLocalScale({1, 1, 1});
        return;
    }
    // Height and panel start at once and take 0.3 s. The grid waits 0.1 s and unfolds in 0.2 s, so
    // all three end together, with the row already making room for the buttons.
    AnimatePreferredHeight(OpenHeight(index), 0);
    AnimateInnerBackground(OpenInnerHeight(index), 0, [] {});
    AnimateLevel(1, 0.1f, nullptr);
}

// The state changes before the callback, so a listener already sees the new isOpen and the updated
// open list, though the height may still be moving. A locked pack opened by the cheat setting
// keeps its lock icon.
void PackageWidget::OnClick() {
    if (isLock && !Quorvane::Profile::IsEnableCheat()) return;
    Zozid::APSound::Play("btn");
    SetState(!isOpen, false);
    if (OnPackageChanged) OnPackageChanged();
}

// Without a grid no tween is made and onComplete does not run.
void PackageWidget::AnimateLevel(float scale, float delay, std::function<void()> onComplete) {
    SceneObject* grid = levelWidgetTrans.Get();
    if (!grid) return;
    engine::Tween t = engine::TweenScale(grid, Vec3{1, scale, 1}, 0.2f);
    t.SetDelay(delay);
    if (onComplete) t.WhenDone(std::move(onComplete));
    tweens_.push_back(t);
}

void PackageWidget::AnimatePreferredHeight(float height, float delay) {
    engine::Tween t = eui::tweens::TweenPreferredSize(layoutElement.Get(), {0, height}, 0.3f);
    t.SetDelay(delay);
    tweens_.push_back(t);
}

void PackageWidget::AnimateInnerBackground(float height, float delay, std::function<void()> onComplete) {
    eui::RectTransform* bg = innerbg.Get();
    if (!bg) return;
    // Shown before the tween starts, since an open row begins with the panel hidden and its growth
    // would not be seen.
    bg->GetObject()->SetLive(true);
    engine::Tween t = eui::tweens::TweenExtraSize(bg, {bg->extraSize().x, height}, 0.3f);
    t.SetDelay(delay);
    engine::Handle<eui::RectTransform> h(bg);
    t.WhenDone([h, height, done = std::move(onComplete)] {
        // The exact comparison is sound because height is the target passed in, a literal 0 when
        // closing, and not a value reached by animation.
        if (height == 0 && h) h->GetObject()->SetLive(false);
        if (done) done();
    });
    tweens_.push_back(t);
}

// Clearing the list makes a second call harmless, so SetState and Release can both call this
// without knowing whether any buttons are out.
void PackageWidget::ReleaseLevelWidgets() {
    for (auto& h : levelWidgetList)
        if (LevelWidget* lw = h.Get()) PutBack(lw->GetObject());
    levelWidgetList.clear();
}

// Empties the row for reuse. The tweens stop before the buttons leave, so no animation is still
// working on the grid. The open list is left alone: a pack whose row is given back while open
// shows open again at the next Init.
void PackageWidget::Release() {
    OnPackageChanged = nullptr;
    KillTweens();
    ReleaseLevelWidgets();
}

}  // namespace tarnwhistle
