#pragma once
// The popup "ResultPopup": the stars won, the progress towards the next pack reward, and the way
// on: next (retry after a fail), replay (a clear below three stars) and close. Every third showing
// of a process offers a rewarded video for 10 coins. Closes with "next", "retry" or "close".
#include <any>
#include <string>
#include <vector>

#include "Zozid/APPopupHandler.h"
#include "engine/Handle.h"
#include "engine/Routine.h"
#include "tarnwhistle/Rules.h"

namespace engine::ui {
class Image;
class Text;
class RectTransform;
}  // namespace engine::ui

namespace tarnwhistle {

// The popup's parameter.
struct ResultParam {
    int stars = 0;
    bool isClear = false;
    int level = 1;
    bool wasClear = false;
};

class ResultPopup : public Zozid::APPopupHandler {
public:
    inline static int showCount = 0;

    std::vector<engine::Handle<engine::SceneObject>> stars;
    std::vector<engine::Handle<engine::SceneObject>> starParticles;
    engine::Handle<engine::SceneObject> alreadyClear;
    engine::Handle<engine::ui::Image> rewardProgress;
    engine::Handle<engine::ui::Text> levelInfo;
    engine::Handle<engine::ui::Text> coinText;
    engine::Handle<engine::ui::RectTransform> coinEndPos, videoRewardStartPos;
    engine::Handle<engine::SceneObject> btnVideo, btnPlay, btnReplay;
    engine::Handle<engine::ui::Text> btnPlayText;
    engine::Handle<engine::ui::Text> phrasesText;
    engine::Handle<engine::ui::Text> rewardCountText;
    engine::Handle<engine::ui::Text> rubyCount;
    engine::Handle<engine::SceneObject> normalReward;

    bool isAnimation = false;
    bool isClear = false;
    bool isAlreadyClear = false;
    // The pack model of this showing (tests read it).
    const Rules::Pack& PackModel() const { return pack_; }

    static ResultPopup* Build(engine::SceneObject* manager);

    void OnWillEnter(const std::any& param) override;
    void OnWillLeave() override;
    void OnBackKey() override { OnEscape(); }

    void OnClickNext();
    void OnClickRetry();
    void OnClickClose();
    void OnEscape();
    void OnClickVideo();
    void GetVideoReward();
    void ShowRatePopup();

private:
    engine::Routine CoSuccessAnimation(int starCount);
    engine::Routine CoAnimateNormalProgress(int starCount);
    engine::Routine CoFailAnimation();
    void DrawRewardCount(int start);
    // The bar's starting fill for the pack of `size` levels from `start`.
    void InitializeProgressOnSuccess(int start, int size);
    void InitializeProgressOnFail(int start, int size);
    void ShowPlayButton(float x);

    ResultParam param_;
    Rules::Pack pack_;
    int levelsDone_ = 0;
};

}  // namespace tarnwhistle
