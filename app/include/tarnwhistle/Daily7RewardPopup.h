#pragma once
// The popup "Daily7RewardPopup": once a local calendar day the main page offers it; it pays the next
// step of a seven-step coin cycle (5 to 35 coins, twice as many after a watched video). The step
// moves with each claim, not with the calendar. Every way out (claim, close, back key) pays the
// normal reward; the popup then closes by itself with no result.
#include <any>
#include <array>
#include <string>

#include "Zozid/APPopupHandler.h"
#include "engine/Handle.h"

namespace engine::ui {
class RectTransform;
class Text;
}  // namespace engine::ui

namespace tarnwhistle {

class Daily7RewardPopup : public Zozid::APPopupHandler {
public:
    static constexpr int kDays = 7;
    static constexpr const char* GET_DAY = "REWARD7_GET_DAY";
    static constexpr const char* REWARD_GET_COUNT = "REARD7_GET_COUNT";

    std::array<int, kDays> rewardCoins{5, 10, 15, 20, 25, 30, 35};

    engine::Handle<engine::ui::Text> coinText;
    engine::Handle<engine::ui::RectTransform> coinIcon;
    std::array<engine::Handle<engine::ui::RectTransform>, kDays> startTrans;
    std::array<engine::Handle<engine::ui::Text>, kDays> dayText;
    std::array<engine::Handle<engine::SceneObject>, kDays> shineObj;
    std::array<engine::Handle<engine::SceneObject>, kDays> checkObj;
    std::array<engine::Handle<engine::SceneObject>, kDays> dayObj;
    engine::Handle<engine::SceneObject> btnVideo;

    bool isGet = false;

    static Daily7RewardPopup* Build(engine::SceneObject* manager);

    // Whether today may pay: no readable claim day stored, or at least one calendar day since it.
    static bool IsGetDailyReward();
    // Claims made so far (a missing or negative count reads 0).
    static int ClaimCount();

    void OnWillEnter(const std::any& param) override;
    void OnWillLeave() override;
    void OnBackKey() override;

    void OnClickClaim();
    void OnClickClose();
    void OnClickVideo();

    // The week: today's step scaled up and lit, earlier ones ticked, s = claims modulo 7.
    void SetDaily7Reward();
    // Stores the day and the count, pays step (count - 1) mod 7 (doubled after a video), flies a
    // coin to the counter and closes 1.4 s later.
    void GetReward(bool isVideo);

private:
    void Claim(bool withSound);
    engine::Routine CoShowVideoButton();
    engine::Routine CoCloseAfterReward();
};

}  // namespace tarnwhistle
