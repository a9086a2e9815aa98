#pragma once
// What the main page and the pack-reward popup ask of the meta features (the update notice, the
// seven-day reward, the daily mission and the ball-skin collection). Each question is a hook the
// feature connects when the scene is built; an unconnected hook gives the "nothing to show"
// answer, so the home screen works with or without the feature.
#include <functional>

namespace tarnwhistle {

struct HomeHooks {
    // The update notice is due (and is marked seen by asking): the update popup's check.
    inline static std::function<bool()> checkUpdatePopup;
    // Today's seven-day login reward is still to be taken.
    inline static std::function<bool()> isGetDailyReward;
    // The daily mission is unlocked.
    inline static std::function<bool()> isMissionOpen;
    // Today's mission: 0 none, in progress or expired; 1 reached, not claimed; 2 claimed today.
    inline static std::function<int()> missionComplete;
    // A ball skin can be taken now; unconnected, the play page's own rule answers.
    inline static std::function<bool()> hasClearStarQuest;

    static bool CheckUpdatePopup() { return checkUpdatePopup && checkUpdatePopup(); }
    static bool IsGetDailyReward() { return isGetDailyReward && isGetDailyReward(); }
    static bool IsMissionOpen() { return isMissionOpen && isMissionOpen(); }
    static int MissionComplete() { return missionComplete ? missionComplete() : 0; }
    static bool HasClearStarQuest();

    static void Reset() {
        checkUpdatePopup = {};
        isGetDailyReward = {};
        isMissionOpen = {};
        missionComplete = {};
        hasClearStarQuest = {};
    }
};

}  // namespace tarnwhistle
