#pragma once
// The page "LevelPage": the level list. One row per pack title of the level data; a tap on a
// row's header opens it into a grid of level buttons or closes it again (the row's height
// animates); a tap on an unlocked level starts it on the play page. Rows and level buttons are
// pooled ("PackageWidget", "LevelWidget") and only the rows in view exist, so the list stays
// smooth however many packs the data holds.
#include <any>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Zozid/APPageHandler.h"
#include "engine/Handle.h"
#include "engine/Tween.h"
#include "engine/ui/Event.h"

namespace Data {
class LevelData;
}
namespace engine::ui {
class Image;
class LayoutHints;
class RectTransform;
class Text;
}  // namespace engine::ui
namespace Zozid {
class ButtonScaleUpDown;
class OptimizedScrollRect;
class PuddingAnimation2;
}  // namespace Zozid

namespace tarnwhistle {

class DailyMissionButton;

// The fixed size rule of the packs: pack 0 holds levels 0 to 9, every later pack p the 15 levels
// from 15p - 5 to 15p + 9 (0-based level indices).
struct PackRule {
    static constexpr int StartIndex(int pack) { return (pack > 1 ? pack - 1 : 0) * 5 + pack * 10; }
    // One past the pack's last level.
    static constexpr int EndIndex(int pack) { return pack * 15 + 10; }
    // The pack that holds the level, searched among `packCount` packs; -1 when none does.
    static int PackOf(int levelIndex, int packCount);
};

// What the level list reads of the game data, checked: a damaged record never reaches the rows.
struct LevelProgress {
    // The number of packs (pack titles).
    static int PackCount();
    static int LevelCount();
    // The stored index of the next level to play, within 0 .. LevelCount().
    static int CurrentLevelIndex();
    // The stored number of pack rewards taken, within 0 .. PackCount().
    static int RewardGetCount();
    static Data::LevelData* Level(int index);
};

class LevelWidget : public engine::Component {
public:
    // --- scene links (the template fills them)
    std::vector<engine::Handle<engine::SceneObject>> stars;
    engine::Handle<engine::ui::Text> textLevel;
    engine::Handle<engine::SceneObject> goLock;
    engine::Handle<engine::SceneObject> goReward;
    engine::Handle<Zozid::PuddingAnimation2> puddingAnimation;
    engine::Handle<engine::SceneObject> pudding;
    engine::Handle<engine::SceneObject> ruby;
    // The card art and the empty star slots of a cleared level (look only).
    engine::Handle<engine::ui::Image> card;
    engine::Handle<engine::SceneObject> starSlots;
    engine::Handle<engine::SceneObject> glow;  // behind the level to play

    // Raised by a tap on an unlocked level (or any level with the cheat bit).
    static inline engine::ui::Event<Data::LevelData*> OnClickWidget;

    bool IsLock() const { return isLock; }
    engine::ui::RectTransform* myRect() const { return myRect_.Get(); }
    engine::SceneObject* myTransform() const { return GetObject(); }
    Data::LevelData* levelData() const { return levelData_.Get(); }
    Zozid::ButtonScaleUpDown* buttonScaleUpDown() const { return buttonScaleUpDown_.Get(); }

    void OnCreate() override;
    void Init(int orderIndex, int levelIndex, Data::LevelData* level);
    void SetIsLock(int levelIndex, Data::LevelData* level);
    void ShowText(bool show);
    void OnClickLevelWidget();
    // The card came into view or left it.
    void OnVisibleChanged(bool visible);

    // The pooled template's name; Register builds it once per engine.
    static constexpr const char* kTemplate = "LevelWidget";
    static void Register();

private:
    bool isLock = false;
    engine::Handle<Data::LevelData> levelData_;
    engine::Handle<Zozid::ButtonScaleUpDown> buttonScaleUpDown_;
    engine::Handle<engine::ui::RectTransform> myRect_;
};

class PackageWidget : public engine::Component {
public:
    // Open heights of a row and of its inner background; a closed row is only its header.
    static constexpr float kClosedHeight = 90;
    static float OpenHeight(int pack) { return pack == 0 ? 400.0f : 515.0f; }
    static float OpenInnerHeight(int pack) { return pack == 0 ? 358.0f : 470.0f; }

    // --- scene links (the template fills them)
    engine::Handle<engine::ui::LayoutHints> layoutElement;
    engine::Handle<engine::SceneObject> levelWidgetTrans;
    engine::Handle<engine::ui::Text> textTitle;
    engine::Handle<engine::SceneObject> badge;
    engine::Handle<engine::SceneObject> open;
    engine::Handle<engine::SceneObject> close;
    engine::Handle<engine::SceneObject> goLock;
    engine::Handle<engine::ui::RectTransform> innerbg;
    // The header's art and the level range under the title (look only).
    engine::Handle<engine::ui::Image> header;
    engine::Handle<engine::ui::Text> textRange;
    engine::Handle<engine::SceneObject> numberPlate;  // the pack's number, where no badge shows
    engine::Handle<engine::ui::Text> textNumber;

    int index = 0;
    int startIndex = 0;
    int endIndex = 0;
    bool isOpen = false;
    bool isLock = false;
    std::vector<engine::Handle<LevelWidget>> levelWidgetList;
    std::function<void()> OnPackageChanged;

    engine::ui::RectTransform* rectTransform() const { return rectTransform_.Get(); }
    // The open or close animation runs.
    bool IsAnimating() const;

    void OnCreate() override;
    void Init(int packIndex);
    void SetState(bool open, bool isFirst);
    void OnClick();
    void Release();

    void AnimateLevel(float scale, float delay, std::function<void()> onComplete);
    void AnimatePreferredHeight(float height, float delay);
    void AnimateInnerBackground(float height, float delay, std::function<void()> onComplete);

    static constexpr const char* kTemplate = "PackageWidget";
    static void Register();

private:
    void KillTweens();
    void ReleaseLevelWidgets();
    void SetInnerHeight(float height);
    std::vector<engine::Tween> tweens_;
    engine::Handle<engine::ui::RectTransform> rectTransform_;
};

class LevelPage : public Zozid::APPageHandler {
public:
    // --- scene links (Build fills them)
    engine::Handle<engine::ui::Text> coinText;
    engine::Handle<Zozid::OptimizedScrollRect> rect;
    engine::Handle<DailyMissionButton> dailyMissionBtn;
    std::vector<engine::Handle<engine::SceneObject>> widgets;
    bool isClick = false;

    // Indices of the open rows, each at most once; outlives the page.
    static inline std::vector<std::int32_t> packageOpenList;

    // The daily mission's queries, connected where that popup is built; unset they answer "no
    // mission" (hidden button, state 0).
    static inline std::function<bool()> missionIsOpen;
    static inline std::function<int()> missionIsComplete;

    static LevelPage* Build(engine::SceneObject* manager);

    void OnWillEnter(const std::any& param) override;
    void OnDidEnter(const std::any& param) override;
    void OnWillLeave() override;
    void OnDidLeave() override;
    void OnBackKey() override { OnEscape(); }
    void OnTeardown() override;

    engine::ui::RectTransform* OnInstantiate();
    void OnUpdateItemInfo(engine::ui::RectTransform* item, std::int32_t index);
    void OnRelease(engine::ui::RectTransform* item);
    void OnPackageChanged();

    void OnClickWidget(Data::LevelData* level);
    void OnClickBack();
    void OnEscape();
    void OnClickSetting();
    void OnClickStore();
    void OnClickDailyMission();

    // The row that shows a pack now, or none.
    PackageWidget* RowOf(int pack) const;

    static constexpr const char* kName = "LevelPage";

private:
    void RefreshCoins();
    void RefreshMissionIcon();
    int clickListener_ = 0;
    bool subscribed_ = false;
};

// Whether the list is on its list: the open-pack list holds the pack.
bool IsPackOpen(int pack);

}  // namespace tarnwhistle
