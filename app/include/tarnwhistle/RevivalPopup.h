#pragma once
// The popup "RevivalPopup" after a lost level: the first revive of an install is free, later ones
// cost 200 coins, and below 200 coins a rewarded video can pay instead. Closes with "yes" (free or
// paid), "video" or "no".
//
// "StorePopup": the store's coin balance, its close, and its rewarded-video offer of 10 coins.
#include <any>
#include <functional>
#include <string>

#include "Zozid/APPopupHandler.h"
#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/Routine.h"

namespace engine::ui {
class Image;
class Text;
class RectTransform;
}  // namespace engine::ui

namespace tarnwhistle {

class RevivalPopup : public Zozid::APPopupHandler {
public:
    static constexpr int revivalCost = 200;
    static constexpr const char* FIRST_REVIVAL = "FIRST_REVIVAL";
    static constexpr const char* FIRST_REVIVAL_LEVEL = "FIRST_REVIVAL_LEVEL";

    engine::Handle<engine::SceneObject> btnNoThanks;
    engine::Handle<engine::ui::Image> btnNoThanksBg;
    engine::Handle<engine::ui::Text> btnNoThanksText;
    engine::Handle<engine::ui::Text> coinText;
    engine::Handle<engine::SceneObject> btnVideo;
    engine::Handle<engine::ui::Text> textCost;
    engine::Handle<engine::SceneObject> costCoin;  // the coin beside a paid price

    bool isClicked = false;
    bool isAnimation = false;

    static RevivalPopup* Build(engine::SceneObject* manager);
    static bool IsAlreadyFirstRevival();

    void OnWillEnter(const std::any& param) override;
    void OnWillLeave() override;
    void OnBackKey() override { OnEscape(); }

    void OnClickPlay();
    void OnClickVideo();
    void GetVideoReward();
    void OnClickStore();
    void OnClickClose();
    void OnClickNoThanks() { OnClickClose(); }
    void OnEscape();
    // Brings the decline button's look in over a second and a half, the buttons waiting meanwhile.
    // The popup never starts it, so the decline button stays hidden.
    engine::Routine CoAnimation();

private:
    // The coin balance, the price and the video rule, drawn from the wallet now.
    void Redraw();
};

class StorePopup : public Zozid::APPopupHandler {
public:
    // The item bought in the store during this level; emptied at every board release.
    inline static std::string boughtItemName;

    engine::Handle<engine::ui::Text> coinText;
    engine::Handle<engine::ui::RectTransform> videoStartPos;  // where the video's coin flies from
    engine::Handle<engine::ui::RectTransform> coinEndPos;
    engine::Handle<engine::SceneObject> storeCurtain;
    engine::Handle<engine::SceneObject> btnVideo;

    static StorePopup* Build(engine::SceneObject* manager);

    void OnWillEnter(const std::any& param) override;
    void OnWillLeave() override;
    void OnBackKey() override { OnEscape(); }

    void OnClickClose();
    void OnEscape();
    void OnClickVideo();
    void OnChangeValue() {}
};

// The world point under a UI element's centre (where a flying coin starts or lands).
engine::Vec3 UiWorldPoint(const engine::ui::RectTransform* rect);
// A pooled coin flies from `from` to `to`; `landed` runs when it arrives (at once without a pool).
void FlyCoin(engine::Vec3 from, engine::Vec3 to, std::function<void()> landed);

}  // namespace tarnwhistle
