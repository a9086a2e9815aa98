#pragma once
// The popup "DailyRewardPopup": a once-a-day gift in which the player opens one of three closed
// boxes and receives a drawn number of coins (45, 30 or 15), twice over after a watched video. It
// keeps its own day key; nothing in the game opens it yet, it is reached by its name.
#include <any>
#include <functional>
#include <string>
#include <vector>

#include "Zozid/APPopupHandler.h"
#include "engine/Handle.h"

namespace engine::ui {
class Image;
class RectTransform;
class Text;
}  // namespace engine::ui

namespace tarnwhistle {

class DailyRewardPopup : public Zozid::APPopupHandler {
public:
    static constexpr const char* GET_DAY = "REWARD_GET_DAY";

    engine::Handle<engine::ui::Text> coinText;
    engine::Handle<engine::ui::RectTransform> coinIcon;
    engine::Handle<engine::SceneObject> btnVideo;
    engine::Handle<engine::SceneObject> goBox;
    engine::Handle<engine::SceneObject> goReward;
    engine::Handle<engine::ui::Text> textCoinReward;
    engine::Handle<engine::ui::RectTransform> startTrans;
    std::vector<engine::Handle<engine::ui::RectTransform>> boxRects;
    std::vector<std::string> spriteBody;
    std::vector<std::string> spriteHead;
    engine::Handle<engine::ui::Image> rewardBody;
    engine::Handle<engine::ui::Image> rewardHead;

    int rewardCoin = 0;
    bool isBoxOpen = false;
    bool isGet = false;
    bool isShowedVideo = false;

    // A uniform integer in lo..hi (both included); tests replace it to pick the draw.
    inline static std::function<int(int lo, int hi)> randomRange;

    static DailyRewardPopup* Build(engine::SceneObject* manager);

    // Whether today may pay: no readable payout day stored, or at least one calendar day since it.
    static bool IsGetDailyReward();
    // The amount for a player holding `coins` and a roll r in 1..100: the first slot of 45, 30, 15
    // whose cumulative weight reaches r (weights 35/35/30 up to 50 coins, 30/40/30 above).
    static int DrawReward(int coins, int r);

    void OnWillEnter(const std::any& param) override;
    void OnWillLeave() override;
    void OnBackKey() override;

    void OnClickBox(engine::ui::RectTransform* box);
    void OnClickClaim();
    void OnClickVideo();
    void OnClickClose();

    void GetReward();

private:
    static int Random(int lo, int hi);
    void Close(bool withSound);
    engine::Routine CoShowReward();
    engine::Routine CoPayOut(int flies, int before);
};

}  // namespace tarnwhistle
