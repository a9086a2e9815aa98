#pragma once
// The page "PlayPage": one level on the play field. It starts the board with the level it is given,
// shows the level number, the coins, the ball count and the star progress over the board, and
// answers the board's four events. At a level's end it sends the level-end analytics, saves the
// progress of a clear (global record, then the level's) and chains the popups: revive after a
// fail, pack reward on a paying first clear, else the result popup, then the "clear"
// interstitial, then the next level, a replay or the level list.
#include <any>
#include <string>

#include "Zozid/APPageHandler.h"
#include "engine/Handle.h"
#include "engine/Math.h"

namespace Data {
class LevelData;
}
namespace engine {
class WorldText;
}
namespace engine::ui {
class Text;
class RectTransform;
}  // namespace engine::ui

namespace tarnwhistle {

class PlayPage : public Zozid::APPageHandler {
public:
    // --- scene links (Build fills them)
    engine::Handle<engine::WorldText> ballText;
    engine::Handle<engine::ui::Text> levelInfo;
    engine::Handle<engine::ui::Text> coinText;
    engine::Handle<engine::ui::RectTransform> transCoinIcon;
    engine::Handle<engine::ui::Text> textStarQuest;
    engine::Handle<engine::SceneObject> starQuestGlow;
    engine::Handle<engine::SceneObject> btnPause;
    engine::Handle<engine::SceneObject> dataError;  // shown when the level data cannot be read
    engine::Handle<engine::ui::Text> dataErrorText;

    Data::LevelData* currentLevelData() const { return currentLevelData_.Get(); }
    bool stageLog() const { return stageLog_; }

    // Builds the page's look under the page manager's object and returns it.
    static PlayPage* Build(engine::SceneObject* manager);

    void OnWillEnter(const std::any& param) override;
    void OnWillLeave() override;
    void OnBackKey() override { OnEscape(); }

    void UpdateBallCount(int count, int bonus);
    void OnGameResult(bool isClear, int starCount);
    void OnUpdateCoin();
    void CoinAnimation(engine::Vec3 startPosition, std::function<void()> done);
    void OnClickPuase();
    void OnClickStore();
    void OnClickStarQuest();
    void OnClickStopAllBall();
    void OnClickTapToSkip() { OnClickStopAllBall(); }
    void OnClickCheat() {}
    void OnEscape();
    void OnPauseChange(bool paused) override;

    void UpdateLevelInfo();
    void UpdateStarQuest();
    void StartStageEvent();
    void EndStageEvent(bool state, int stars);
    void ShowResultPopup(bool isClear, int starCount);
    void CheckAd(const std::string& result);
    void HandleResultPopup(const std::string& result);
    Data::LevelData* FindNextLevel() const;
    static void MoveToLevelPage();
    void ShowPlaySettingPopup();
    // Starts a level: the board released and built again for it.
    void StartLevel(Data::LevelData* level);

    // The popup names this page opens.
    static constexpr const char* kResultPopup = "ResultPopup";
    static constexpr const char* kRevivalPopup = "RevivalPopup";
    static constexpr const char* kPackagePopup = "PackageClearPopup";
    static constexpr const char* kStorePopup = "StorePopup";
    static constexpr const char* kStarQuestPopup = "StarQuestPopup";
    static constexpr const char* kPlaySettingPopup = "PlaySettingPopup";

private:
    void Subscribe();
    void Unsubscribe();
    void OnRevivalAnswer(const std::string& result);
    void ShowDataError(const std::string& message);
    void RefreshCoins();
    engine::Vec3 CoinIconWorld() const;

    engine::Handle<Data::LevelData> currentLevelData_;
    bool stageLog_ = false;
    int lastStarCount_ = 0;
    int ballListener_ = 0, resultListener_ = 0, coinListener_ = 0, coinAnimListener_ = 0;
    bool subscribed_ = false;
};

// Whether a ball skin can be taken now: a star ball (star count above 0, not bought with coins) not
// owned whose star count the total reaches.
bool HasClearStarQuest();

}  // namespace tarnwhistle
