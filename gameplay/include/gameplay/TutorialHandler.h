#pragma once
// The tutorials shown on the board itself, chosen by the level number at set-up: the two text steps
// with the pointing hand of level 1, the power-ball panels of level 4 (once per install each), and
// the block panels of the coin (16), ghost (71, two panels), rotating (86) and 2x2 (101) blocks.
// While one shows, balls, shooter and ball count sink under its backdrop and the explained blocks
// rise above it; others read IsTutorial to hold back their own input.
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/Routine.h"
#include "gameplay/CBlock.h"

namespace engine {
class BoxHitbox;
class Camera;
class SceneObject;
class SpriteView;
class WorldText;
}  // namespace engine

class TutorialHandler : public engine::Component {
public:
    struct TutorialInfo {
        TutorialInfo(std::string t, bool showHand, engine::Vec2 pos)
            : text(std::move(t)), isShowHand(showHand), handPos(pos) {}
        std::string text;
        bool isShowHand = false;
        engine::Vec2 handPos{};
        bool isDone = false;
        bool canBackButton = false;
        float closeTime = 0;
    };

    static constexpr const char* kBoosterKey = "SHOW_BOOSTER_TUTORIAL";
    static constexpr const char* kBooster2Key = "SHOW_BOOSTER2_TUTORIAL";
    // The panel texts (rich text).
    static const char* const kStep1Text;
    static const char* const kStep2Text;
    static const char* const kGhostText;
    static const char* const kGhost2Text;
    static const char* const kCoinText;
    static const char* const kRotText;
    static const char* const kTxTText;

    // --- scene links
    engine::Handle<engine::WorldText> text;
    engine::Handle<engine::SceneObject> hand;
    engine::Handle<engine::SceneObject> boosterTutorial;
    engine::Handle<engine::SceneObject> boosterTutorial2;
    engine::Handle<engine::SceneObject> deviceTutorial;
    engine::Handle<engine::WorldText> textDeviceTutorial;
    engine::Handle<engine::SceneObject> deviceBtnOK;
    engine::Handle<engine::BoxHitbox> deviceBoxCollider2D;
    engine::Handle<engine::WorldText> ballTextSortingGroup;  // the ball-count text
    engine::Handle<engine::Camera> camera;
    std::vector<engine::Handle<engine::SpriteView>> shooters;

    bool IsTutorial = false;
    bool IsHide = false;
    bool ChangeGuideLayer = false;
    int CurrentLevel = 0;

    const std::optional<TutorialInfo>& CurInfo() const { return curInfo; }
    bool IsStepRunning() const { return static_cast<bool>(stepRoutine); }
    // A panel lies over the board and keeps touches off it.
    bool BlocksBoard() const;
    bool LayersLowered() const { return layersLowered_; }

    TutorialHandler();
    void OnCreate() override;

    void CheckTutorial(int levelNumber);
    // Ends whatever shows at once; what the tutorial lowered or raised is put back.
    void Release();
    void HideTutorial();
    void NextTutorial();
    void OnEscape();
    // The play page's back key: while a tutorial runs and is not hidden by a shot it goes to
    // OnEscape and true comes back (the page does nothing more with it); otherwise false.
    bool HandleBackKey();
    void OnClickOK();
    void OnClickBooster();
    void CheckBooster2Tutorial();

    void Tutorial_1();
    void Tutorial_Booster();
    void Tutorial_Booster2();
    void Tutorial_Coin();
    void Tutorial_Ghost();
    void Tutorial_Ghost2();
    void Tutorial_Rot();
    void Tutorial_TxT();
    void ChangeLayerToUnderBG();

private:
    engine::Routine CoSteps();
    void BlockPanel(const char* panelText, std::initializer_list<TileType> kinds, bool withOK);
    void RaiseBlocks(std::initializer_list<TileType> kinds);
    void RestoreLayers(bool withSound);
    void KillHand();

    std::optional<TutorialInfo> curInfo;
    std::deque<TutorialInfo> tutorialList;
    std::map<int, std::string> tutorialDic;
    engine::RoutineHandle stepRoutine;
    bool ghost2Shown_ = false;
    std::int64_t closedFrame_ = -1;  // a panel's button closed it on this frame
    bool layersLowered_ = false;
    std::vector<engine::Handle<CBlock>> raised_;
    std::vector<engine::Handle<CBlock>> pulsed_;
};
