#pragma once
// The page "MainPage", the home screen: the level in progress on a big play button, the coins, the
// star progress toward the next ball skin and the daily-mission button, and the ways on (level
// list, settings, store, mission, ball skins). Each time it has finished entering it runs its
// popup chain: the update notice, the seven-day reward, then the one-time mission introduction
// followed by the mission popup, each behind its own condition and each waiting for the one before
// to close. The back key asks whether to quit.
#include <any>
#include <functional>
#include <memory>
#include <string>

#include "Zozid/APPageHandler.h"
#include "engine/Handle.h"
#include "engine/Routine.h"
#include "tarnwhistle/HomeButtons.h"

namespace engine::ui {
class Text;
}

namespace tarnwhistle {

class MainPage : public Zozid::APPageHandler {
public:
    // --- scene links (Build fills them)
    engine::Handle<engine::ui::Text> textLevelInfo;
    engine::Handle<engine::ui::Text> coinText;
    engine::Handle<DailyMissionButton> dailyMissionBtn;
    engine::Handle<engine::ui::Text> textStarQuest;
    engine::Handle<StarQuestButton> starQuestBtn;
    engine::Handle<engine::SceneObject> editorButton;

    // Builds the page's look under the page manager's object and returns it.
    static MainPage* Build(engine::SceneObject* manager);
    // Set by a designer's program: adds the edit page beside this one (under the same manager),
    // given the way to stop the ads while it is shown. The game alone has none.
    static std::function<void(engine::SceneObject* manager, std::function<void()> stopAds)> addEditPage;

    void OnWillEnter(const std::any& param) override;
    void OnDidEnter(const std::any& param) override;
    void OnWillLeave() override {}
    void OnBackKey() override { OnEscape(); }

    // Starts the popup chain again (the entry does it by itself).
    void ShowPopups();
    // True while this entry's popup chain has steps left.
    bool ChainRunning() const { return chainRunning_; }

    void OnClickPlay();
    void OnClickLevelPage();
    void OnClickSetting();
    void OnClickStore();
    void OnClickDailyMission();
    void OnClickStarQuest();
    void OnClickEdit();
    void OnEscape();

    void DrawLevelInfo();
    void UpdateStarQuest();
    void RedrawDataSync();

    // "07/30": the stars and the next target, two digits at least.
    static std::string StarProgressText(int stars, int target);
    // The collection's parameter: the key of the last star skin the stars reach and not owned yet.
    static std::string ReachableStarQuestKey();
    // The level the play button opens: the one in progress, the last one once all are cleared.
    static int PlayLevelIndex();

    // The screens this page opens by name.
    static constexpr const char* kUpdatePopup = "UpdatePopup";
    static constexpr const char* kDaily7RewardPopup = "Daily7RewardPopup";
    static constexpr const char* kMissionTutorialPopup = "MissionTutorialPopup";
    static constexpr const char* kMissionPopup = "MissionPopup";
    static constexpr const char* kStarQuestPopup = "StarQuestPopup";
    static constexpr const char* kSettingPopup = "LevelSettingPopup";
    static constexpr const char* kHowToPlayPopup = "HowToPlayPopup";
    static constexpr const char* kQuitPopup = "QuitPopup";
    static constexpr const char* kStorePopup = "StorePopup";
    static constexpr const char* kLevelPage = "LevelPage";
    static constexpr const char* kEditPage = "EditPage";
    // Shown once the daily-mission introduction has been seen.
    static constexpr const char* SHOW_DAILY_MISSION_KEY = "SHOW_DAILY_MISSION_KEY";
    // The level index from which the daily mission is introduced.
    static constexpr int kMissionIntroLevel = 44;

private:
    engine::Routine CoShowPopups();
    void DrawCoins();
    void DrawMissionButton();
    // Shows a chain popup when this build has it; `open` is cleared by its close (at once when it
    // cannot show).
    bool ShowChained(const char* name, std::shared_ptr<bool> open, std::function<void()> onClose = {});

    bool chainRunning_ = false;
};

}  // namespace tarnwhistle
