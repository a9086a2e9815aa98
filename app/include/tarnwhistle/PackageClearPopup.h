#pragma once
// The popup "PackageClearPopup": in place of the result popup on the first clear of a level that
// ends a pack. It shows the stars one by one, the pack's completion and the coin reward, and pays
// the reward when the player leaves it: once by the next, coin or close button or the back key,
// or twice the coins after a rewarded video. One reward per showing: once one has started the
// video button is gone. Paying advances "REWARD_GET_COUNT". Closes with "next" or "close".
//
// Parameter: std::vector<int>{stars (0 to 3), level number, reward coins}.
#include <any>
#include <cstdint>
#include <string>
#include <vector>

#include "Zozid/APPopupHandler.h"
#include "engine/Handle.h"
#include "engine/Routine.h"

namespace engine::ui {
class Text;
class RectTransform;
}  // namespace engine::ui

namespace tarnwhistle {

class PackageClearPopup : public Zozid::APPopupHandler {
public:
    static constexpr const char* REWARD_GET_COUNT = "REWARD_GET_COUNT";

    engine::Handle<engine::ui::Text> txtTitle;
    engine::Handle<engine::ui::Text> txtLevelCount;
    engine::Handle<engine::ui::Text> txtRewardCoinCount;
    engine::Handle<engine::ui::Text> coinText;
    engine::Handle<engine::SceneObject> btnVideo;
    std::vector<engine::Handle<engine::SceneObject>> stars;
    std::vector<engine::Handle<engine::SceneObject>> starParticles;
    engine::Handle<engine::ui::RectTransform> itemShine;
    engine::Handle<engine::ui::RectTransform> coinEndPos;

    int levelIndex = 0;  // the cleared level's number (1-based)
    int reward = 0;
    bool isAnimation = true;  // input blocked
    bool isGetReward = false;

    static PackageClearPopup* Build(engine::SceneObject* manager);

    void OnWillEnter(const std::any& param) override;
    void OnWillLeave() override;
    void OnBackKey() override { OnEscape(); }

    void OnClickNext();
    void OnClickRuby();
    void OnClickClose();
    void OnEscape();
    void OnClickVideo();
    void GetReward(const std::string& result);
    void GetVideoReward();
    void ShowRatePopup();

private:
    // The buttons' shared guard: no animation of the popup, on top, and not blocked.
    bool Blocked() const;
    engine::Routine CoSuccessAnimation(int starCount);
    engine::Routine CoRubyAnimatoin(int coinCount, std::string result);
    void DrawCoins();

    std::uint64_t showing_ = 0;  // a video that closes after its showing ended pays nothing
};

}  // namespace tarnwhistle
