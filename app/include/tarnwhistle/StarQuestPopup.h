#pragma once
// The ball-skin collection. The skins are the ball entries of the level data: a star ball is
// unlocked by the total star count, a coin ball is bought with coins, an event ball is listed only
// once owned. The chosen skin's sprite name is stored under "SELECT_BALL_NAME" (absent: the default
// ball "obj_ball"), which the gameplay balls read.
//
// "StarQuestPopup" is the grid (parameter: the key of a star ball to unlock at once, or empty);
// "StarQuestRewardPopup" announces one unlocked ball ("use" or "skip"); "StarQuestTutorialPopup"
// is the one-time introduction that leads into the grid once its own close has finished.
#include <any>
#include <functional>
#include <string>
#include <vector>

#include "Zozid/APPopupHandler.h"
#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Routine.h"
#include "gameplay/GameEvent.h"

namespace Data {
class StarQuestInfo;
}
namespace engine::ui {
class Image;
class Text;
class RectTransform;
}  // namespace engine::ui

namespace tarnwhistle {

inline constexpr const char* kSelectBallKey = "SELECT_BALL_NAME";
inline constexpr const char* kDefaultBall = "obj_ball";
inline constexpr const char* kStarQuestTutorialCountKey = "STAR_QUEST_TUTORIAL_COUNT_KEY";

// One cell of the grid, a pooled object "BallWidget". `info` is null for the default ball, which is
// no entry of the data and always owned.
class BallWidget : public engine::Component {
public:
    static constexpr const char* kPoolName = "BallWidget";

    std::vector<engine::Handle<engine::ui::Image>> imgBall;
    engine::Handle<engine::ui::Text> textStarCost;
    engine::Handle<engine::ui::Text> textCoinCost;
    engine::Handle<engine::SceneObject> goLock;
    engine::Handle<engine::SceneObject> goStarCost;
    engine::Handle<engine::SceneObject> goCoinCost;
    engine::Handle<engine::SceneObject> goCheck;
    engine::Handle<Data::StarQuestInfo> info;

    // The tapped cell; subscribed only while the collection popup is open.
    static inline GameEvent<BallWidget&> onClickWidget;

    // Registers the cell's template with the engine and the pool (once per engine).
    static void RegisterTemplate();

    void SetInfo(Data::StarQuestInfo* entry);
    std::string SpriteName() const;
    bool IsLock() const;
    void IsLock(bool locked);
    void Select(bool selected);
    void OnClickWidget();
};

class StarQuestPopup : public Zozid::APPopupHandler {
public:
    static constexpr const char* kName = "StarQuestPopup";

    engine::Handle<engine::ui::RectTransform> transContentParent;
    engine::Handle<engine::ui::Text> textCoin;
    engine::Handle<engine::ui::Text> textStar;
    std::vector<engine::Handle<BallWidget>> ballWidgets;

    static StarQuestPopup* Build(engine::SceneObject* manager);

    // A star ball can be taken now: not owned, and the total star count reaches it.
    static bool HasClearStarQuest();
    // The openers' parameter: the key of the last reachable star ball not owned, in data order, or
    // the empty text.
    static std::string ReachableQuestKey();
    // The star count of the first star ball (above 0) not owned, reachable when asked; 0 for none.
    static int NextStarTarget(bool reachableOnly);

    void OnWillEnter(const std::any& param) override;
    void OnDidEnter(const std::any& param) override;
    void OnWillLeave() override;
    void OnDidLeave() override;
    void OnTeardown() override;
    void OnBackKey() override;

    void OnClickClose();
    // The popup's answer to a tapped cell.
    void OnTapWidget(BallWidget& cell);
    void SelectCell(BallWidget& cell);
    void Unlock(BallWidget& cell);

private:
    void RefreshCoins();
    void AddCell(Data::StarQuestInfo* entry);
    int tapListener_ = 0;
};

struct StarQuestRewardParam {
    std::string ballName;
    int starCount = 0;
    std::string spriteName;
};

class StarQuestRewardPopup : public Zozid::APPopupHandler {
public:
    static constexpr const char* kName = "StarQuestRewardPopup";

    engine::Handle<engine::ui::Text> textBallName;
    engine::Handle<engine::ui::Text> textStarCount;
    engine::Handle<engine::SceneObject> goStarCount;
    engine::Handle<engine::ui::Image> imgBall;

    static StarQuestRewardPopup* Build(engine::SceneObject* manager);

    void OnWillEnter(const std::any& param) override;
    void OnWillLeave() override;
    void OnBackKey() override;
    void OnClickUse();
    void OnClickSkip();
};

class StarQuestTutorialPopup : public Zozid::APPopupHandler {
public:
    static constexpr const char* kName = "StarQuestTutorialPopup";

    engine::Handle<engine::ui::Text> textStarCount;
    engine::Handle<engine::ui::Text> textTutorial1;
    engine::Handle<engine::SceneObject> goTutorial1;
    engine::Handle<engine::SceneObject> goTutorial2;
    int tutorialCount = 0;
    bool canInput = false;

    static StarQuestTutorialPopup* Build(engine::SceneObject* manager);

    // What a popup that ends a level does after its stars: when `hasClearStarQuest` and the
    // introduction was never shown (and is in this build), it shows over the current page,
    // `onClose` runs when it closes, and `afterwards` once the player has closed the collection
    // it leads into; otherwise `afterwards` runs at once. So the next question (the rating prompt)
    // never stands over the collection.
    static void ShowOnceThen(bool hasClearStarQuest, std::function<void()> onClose,
                             std::function<void()> afterwards);

    void OnWillEnter(const std::any& param) override;
    void OnWillLeave() override;
    void OnBackKey() override;
    void OnClickQuest();
    void UpdateTutorial1Desc();

private:
    // Closes, and opens the collection once this close has finished and left the stack.
    void CloseIntoQuest();
    static engine::Routine ShowQuestAfterClose(engine::Handle<StarQuestTutorialPopup> self);
    bool leading_ = false;  // this showing's close leads into the collection
    // Run when the collection this showing leads into has closed.
    std::vector<std::function<void()>> afterCollection_;
};

}  // namespace tarnwhistle
