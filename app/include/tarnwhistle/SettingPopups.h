#pragma once
// The four small popups that serve the pages:
//   "PlaySettingPopup"   the play page's pause: resume, home, level list, help, restart, the sound
//                        switch, the terms page. Closes with null, "home", "level", "help", "reset".
//   "LevelSettingPopup"  settings of the main page and the level list: the sound and reminder
//                        switches, help, the support mail, cloud save, the privacy page. Closes
//                        with null or "help".
//   "QuitPopup"          yes / no: from the main page ("main") yes quits the app; from the play page
//                        ("play", "level") yes closes with "main" or "level". No closes with "no".
//   "HowToPlayPopup"     the help screen; closes with null.
// Each plays "popup" when it enters and leaves; the back key closes it as its "close" does, without
// a sound, when it is on top and not animating. The pause popup and the two it leads to show over a
// paused board (time scale 0), so all four pop on the real clock.
#include <any>
#include <optional>
#include <string>

#include "Zozid/APPopupHandler.h"
#include "engine/Handle.h"

namespace engine::ui {
class Text;
class Toggle;
}  // namespace engine::ui

namespace tarnwhistle {

class PlaySettingPopup : public Zozid::APPopupHandler {
public:
    engine::Handle<engine::ui::Toggle> soundToggle;

    static PlaySettingPopup* Build(engine::SceneObject* manager);

    void OnWillEnter(const std::any& param) override;
    void OnDidEnter(const std::any&) override {}
    void OnWillLeave() override;
    void OnBackKey() override { OnEscape(); }

    void OnClickClose();
    void OnClickPlay();
    void OnEscape();
    void OnClickHome();
    void OnClickLevel();
    void OnClickHelp();
    void OnClickReset();
    void OnClickSound();
    void OnClickGDPR();

private:
    void Close(const char* result);
};

class LevelSettingPopup : public Zozid::APPopupHandler {
public:
    engine::Handle<engine::ui::Toggle> soundToggle;
    engine::Handle<engine::ui::Toggle> pushToggle;
    engine::Handle<engine::SceneObject> mainPageParent;
    engine::Handle<engine::SceneObject> levelPageParent;
    engine::Handle<engine::SceneObject> connectButton, disconnectButton;
    engine::Handle<engine::SceneObject> cloudSection;  // hidden while this build has no cloud-save popups

    static constexpr const char* kConnectPopup = "SaveYourProgressPopup";
    static constexpr const char* kDisconnectPopup = "DisconnectPopup";

    static LevelSettingPopup* Build(engine::SceneObject* manager);

    void OnWillEnter(const std::any& param) override;
    void OnDidEnter(const std::any&) override {}
    void OnWillLeave() override;
    void OnBackKey() override { OnEscape(); }

    void OnClickClose();
    void OnEscape();
    void OnClickHelp();
    void OnClickSound();
    void OnClickPush();
    void OnClickContact();
    void OnClickConnect();
    void OnClickDisconnect();
    void OnClickGDPR();
    void DrawConnectButton();

    // The support mail, as the feedback prompt sends it.
    static void SendFeedback();
    static std::string GetPubId();
    static std::string EscapeURL(const std::string& text);
};

class QuitPopup : public Zozid::APPopupHandler {
public:
    engine::Handle<engine::ui::Text> text;
    std::optional<std::string> callParam;
    bool isPlayPage = false;

    static constexpr const char* kPlayQuestion = "你确定退出这轮比赛?";
    static constexpr const char* kAppQuestion = "<size=28>确认退出?</size>";

    static QuitPopup* Build(engine::SceneObject* manager);

    void OnWillEnter(const std::any& param) override;
    void OnWillLeave() override;
    void OnBackKey() override { OnEscape(); }

    void OnClickYes();
    void OnClickNo();
    void OnClickClose();
    void OnEscape();
};

class HowToPlayPopup : public Zozid::APPopupHandler {
public:
    static HowToPlayPopup* Build(engine::SceneObject* manager);

    void OnWillEnter(const std::any& param) override;
    void OnDidEnter(const std::any&) override {}
    void OnWillLeave() override;
    void OnDidLeave() override {}
    void OnBackKey() override { OnEscape(); }

    void OnClickClose();
    void OnEscape();
};

}  // namespace tarnwhistle
