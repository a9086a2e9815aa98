#pragma once
// The play scene's start-up controller. It is the scene's first object, so its creation hook runs
// before any other object of the scene reads a record or the framework.
//
// Creation (OnCreate), in this order:
//   1. the record store (the cloud mirror's) for every player record
//   2. 60 frames per second, portrait, single touch
//   3. the data set (SetABTest) handed to the data container
//   4. Platform::Init (the framework object; its version check may call OnAppVersionChanged)
//   5. the Facebook SDK (InitializeFacebook)
//   6. the data root reloaded and the cloud check started (CheckFirebaseSync)
//   7. the ad hooks: every interstitial is framed by the screen lock
// First frame (Start): the block-crash effects preloaded, the drag threshold (half a centimetre),
// reminders bound and cancelled, the wallet listener, then ads (stopped when ad-free, else run,
// with the 600-second hold on the very first run).
// First page (ChangeScene, once the cloud check answered): the one-second fade, the star count,
// "EDIT_MODE" = 0; the very first run stores "first_run_time", marks the first run done and opens
// the play page on level 1; a later run sends the retention events and opens the main page.
#include <any>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/WallClock.h"

namespace Quorvane {
struct InventoryItem;
}

namespace tarnwhistle {

enum class AdType : int;

class Director : public engine::Component {
public:
    inline static int totalStarCount = 0;
    inline static std::string Postfix;
    // A level asked for on the command line (1 = first; 0 = none): the first page is the play page
    // on it, on every run.
    inline static int requestedLevel = 0;

    // The steps of this process's start-up, in the order they ran ("SetFileSystem", "Platform.Init",
    // ..., "ChangeScene PlayPage"); the tests and the log read it.
    static const std::vector<std::string>& StartupOrder() { return startupOrder_; }
    static void ResetForTests();

    void SetABTest();
    void InitializeFacebook();
    void CheckFirebaseSync();
    void RegisterAdManagerCallback();
    void OnPrevShow(AdType type);
    void OnClosed(AdType type);
    void ChangeScene();
    static void CalculateTotalStarCount();
    void OnMsgItemChange(const Quorvane::InventoryItem& item, int count);
    void OnAppVersionChanged(const std::any& versions);
    void OnRegister(const std::string& key, const std::string& title, const std::string& description,
                    const engine::DateTime& localTime);
    void OnUnregister();

    bool SceneChanged() const { return sceneChanged_; }

    void OnCreate() override;
    void Start() override;
    void OnPauseChange(bool paused) override;
    void OnTeardown() override;

private:
    engine::Routine CoWaitFireBaseInit(int day);
    engine::Routine StopActiveIndicator();
    void SendRetentionEvents();
    static void Note(const std::string& step);

    bool sceneChanged_ = false;
    int walletListener_ = 0;
    int registerListener_ = 0;
    int unregisterListener_ = 0;
    int prevShowListener_ = 0;
    int closedListener_ = 0;
    inline static std::vector<std::string> startupOrder_;
};

}  // namespace tarnwhistle
