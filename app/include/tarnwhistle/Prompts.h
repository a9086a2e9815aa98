#pragma once
// The prompts that ask the player for an opinion or tell of an update, and what they open:
//   "HavingFunPopup"  yes / no                       -> "RatePopup" or "FeedbackPopup"
//   "RatePopup"       yes opens the store page       -> "ThankyouPopup"
//   "FeedbackPopup"   yes opens the support mail     -> "ThankyouPopup"
//   "ThankyouPopup"   closes with null
//   "UpdatePopup"     the update notice; closes with null (UpdatePopup::CheckUpdatePopup says
//                     whether it is due)
// RatingChain runs the rating prompts once per install ("SHOW_RATE"); each step opens from the
// previous popup's close callback, after that popup has finished closing and left the stack.
// Every address (store, mail, web page) goes to the platform's address opener, which starts the
// device's handler directly, never through a shell; each leaving sets its recover point first.
#include <any>
#include <string>

#include "Zozid/APPopupHandler.h"

namespace tarnwhistle {

// The app's own addresses.
struct AppLinks {
    inline static std::string supportMailAddress = "support@tarnwhistle.games";
    inline static std::string privacyPageURL = "https://tarnwhistle.games/privacy";
    inline static std::string termsPageURL = "https://tarnwhistle.games";
};

// The name of the running platform as the engine's host names it ("Android" on a phone).
std::string RunningPlatformName();
// Opens an address through the platform's opener (a failure is logged there).
void OpenAddress(const std::string& url);

// The support mail: "mailto:" + address + "?subject=tarnwhistle&body=" + the escaped body.
class SupportMail {
public:
    static constexpr const char* kSubject = "tarnwhistle";
    // The fact block (advertising id, app id without blanks, version, platform, publisher id).
    static std::string Body();
    static std::string Link();
    // The recover point "support", then the mail client.
    static void Send();
    // The publisher id from the package name: "com.<pub>..." or "kr.<x>.<pub>..."; else empty.
    static std::string GetPubId();
    static std::string GetPubId(const std::string& packageName);
    // URL escaping in which a blank is "%20", never "+".
    static std::string EscapeURL(const std::string& text);
};

// The rating chain: started by the result popup and the pack reward popup behind their own gates.
class RatingChain {
public:
    static constexpr const char* kShownKey = "SHOW_RATE";
    static constexpr int kResultGate = 64;      // the result popup's levels done
    static constexpr int kPackRewardGate = 29;  // the pack reward popup's levels done
    // Whether the chain may start for `levelsDone` under `gate`: never when it was asked before.
    static bool IsDue(int levelsDone, int gate);
    // Marks the chain as asked (stored and flushed) and shows "HavingFunPopup" over the current
    // page; false (and nothing marked) when it is not due or its popups are not in this build.
    static bool Start(int levelsDone, int gate);
};

class HavingFunPopup : public Zozid::APPopupHandler {
public:
    static HavingFunPopup* Build(engine::SceneObject* manager);
    void OnWillEnter(const std::any& param) override;
    void OnWillLeave() override;
    void OnBackKey() override { OnEscape(); }
    void OnClickOK();
    void OnClickCancel();
    void OnClickClose();
    void OnEscape();
};

class RatePopup : public Zozid::APPopupHandler {
public:
    static RatePopup* Build(engine::SceneObject* manager);
    void OnWillEnter(const std::any& param) override;
    void OnWillLeave() override;
    void OnBackKey() override { OnEscape(); }
    void OnClickOK();
    void OnClickCancel();
    void OnClickClose();
    void OnEscape();
    static void SendRate();
};

class FeedbackPopup : public Zozid::APPopupHandler {
public:
    static FeedbackPopup* Build(engine::SceneObject* manager);
    void OnWillEnter(const std::any& param) override;
    void OnWillLeave() override;
    void OnBackKey() override { OnEscape(); }
    void OnClickOK();
    void OnClickCancel();
    void OnClickClose();
    void OnEscape();
    static void SendFeedback();
    static std::string GetPubId();
    static std::string EscapeURL(const std::string& text);
};

class ThankyouPopup : public Zozid::APPopupHandler {
public:
    static ThankyouPopup* Build(engine::SceneObject* manager);
    void OnWillEnter(const std::any& param) override;
    void OnWillLeave() override;
    void OnBackKey() override { OnEscape(); }
    void OnClickOK();
    void OnClickClose();
    void OnEscape();
};

class UpdatePopup : public Zozid::APPopupHandler {
public:
    static constexpr const char* kNumberKey = "UPDATE_NUMBER";
    static constexpr const char* kLegacyKey = "UPDATE_NUM";
    static constexpr int kNoticeNumber = 4;

    static UpdatePopup* Build(engine::SceneObject* manager);
    void OnWillEnter(const std::any& param) override;
    void OnWillLeave() override;
    void OnBackKey() override { OnEscape(); }
    void OnClickOK();
    void OnClickClose();
    void OnEscape();
    // True once per notice number: drops the legacy key, then marks this notice as shown.
    static bool CheckUpdatePopup();
};

}  // namespace tarnwhistle
