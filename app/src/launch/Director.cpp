// The play scene's start-up controller.
#include "tarnwhistle/Director.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Quorvane/APLNManager.h"
#include "Quorvane/Alarm.h"
#include "Quorvane/Context.h"
#include "Quorvane/Debugger.h"
#include "Quorvane/ObjectPoolManager.h"
#include "Quorvane/Platform.h"
#include "Quorvane/PlatformContext.h"
#include "Quorvane/Wallet.h"
#include "Zozid/APPageManager.h"
#include "Zozid/FadeTransition.h"
#include "Zozid/ScreenLock.h"
#include "data/DataContainer.h"
#include "data/JsonFileSystem.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/Time.h"
#include "engine/media/Input.h"
#include "engine/media/Window.h"
#include "engine/ui/InputRouter.h"
#include "tarnwhistle/AppServices.h"
#include "tarnwhistle/HomeHooks.h"
#include "tarnwhistle/MissionPopup.h"
#include "tarnwhistle/PackReward.h"
#include "tarnwhistle/Prompts.h"
#include "tarnwhistle/Rules.h"

namespace tarnwhistle {

using Quorvane::Diagnostics::Debugger;

namespace {

engine::Preferences* Prefs() { return engine::Preferences::Current(); }

std::int64_t NowUtc() { return engine::WallClock::Current().UtcNow().epochSeconds; }

Data::Root* Root() { return DataContainer<Data::Root>::Data().Get(); }

}  // namespace

// Logs the step and also keeps it, because ChangeScene prints the whole list in one line. The
// order of the calls is therefore the order shown there.
void Director::Note(const std::string& step) {
    startupOrder_.push_back(step);
    Debugger::Log("Director " + step);
}

// This state is static and outlives a Director, so without the reset a second run in the same
// process would carry on the old step list and star total.
void Director::ResetForTests() {
    startupOrder_.clear();
    totalStarCount = 0;
    Postfix.clear();
    requestedLevel = 0;
}

void Director::OnCreate() {
    // Registered before the other steps, so a message sent during one of them already finds its
    // listener.
    RegisterMessage("OnAppVersionChanged", [this](const std::any& v) { OnAppVersionChanged(v); });

    JsonFileSystem::SetFileSystem(AppServices::Cloud().RecordStore());
    Note("SetFileSystem");

    if (engine::Engine* eng = engine::Engine::Current()) eng->SetTargetFrameRate(60);
    // The window is laid out in portrait from the start; single touch is the input's switch.
    if (engine::InputSystem* input = engine::Input::Current()) input->SetMultiTouchEnabled(false);
    Note("FrameRate 60, portrait, single touch");

    // The data set must be chosen, and the record store set above, before CheckFirebaseSync makes
    // the first load.
    SetABTest();
    Quorvane::Platform::Init();
    Note("Platform.Init");
    InitializeFacebook();
    CheckFirebaseSync();
    RegisterAdManagerCallback();
}

// The same postfix goes to the static member and to the container, so both name one data set.
void Director::SetABTest() {
    const std::string p = Rules::ChooseDataSet();
    Postfix = p;
    DataContainer<Data::Root>::SetPostfix(p);
    Note("SetABTest " + p);
}

void Director::InitializeFacebook() {
    ISocialSdk& sdk = AppServices::Social();
    if (sdk.IsInitialized()) {
        sdk.ActivateApp();
    } else {
        // Activation has to wait until the SDK reports that it is ready; the start-up itself goes
        // on without waiting.
        sdk.Init([] { AppServices::Social().ActivateApp(); });
    }
    Note("InitializeFacebook");
}

// Loads the data at once and a second time if the cloud check succeeds, since the records may have
// changed by then. The first page opens from the callback in both cases, so a failed check does
// not keep the player out.
void Director::CheckFirebaseSync() {
    DataContainer<Data::Root>::Reload();
    Note("Reload");
    engine::Handle<Director> self(this);
    AppServices::Cloud().InitializeFirebaseSync([self](bool success) {
        Debugger::Log(std::string("InitializeFirebaseSync Finished: ") + (success ? "True" : "False"));
        if (success) {
            DataContainer<Data::Root>::Reload();
            Note("Reload after the cloud check");
        }
        // If the Director is gone by now, no page is opened.
        if (Director* d = self.Get()) d->ChangeScene();
    });
    Note("InitializeFirebaseSync");
}

void Director::RegisterAdManagerCallback() {
    if (IAppAds* ads = AdManager::Current()) {
        // The ids are kept because the listeners capture this object directly and OnTeardown has
        // to remove them.
        prevShowListener_ = ads->OnPrevShow.Add([this](AdType t) { OnPrevShow(t); });
        closedListener_ = ads->OnClosed.Add([this](AdType t) { OnClosed(t); });
    }
    Note("RegisterAdManagerCallback");
}

void Director::OnPrevShow(AdType type) {
    // Only interstitials lock the screen. OnClosed makes the same test, and the two must stay
    // alike, or a lock would be left without its unlock.
    if (type != AdType::INTERSTITIAL) return;
    Quorvane::PlatformContext* info = Quorvane::Context::QVPlatform.Get();
    Zozid::ScreenLock::Lock(info ? info->appDisplayName : std::string());
}

void Director::OnClosed(AdType type) {
    if (type != AdType::INTERSTITIAL) return;
    Zozid::ScreenLock::Unlock();
}

void Director::Start() {
    MissionPopup::ResetDailyMission();
    if (auto* pool = Quorvane::ObjectPoolManager::Instance()) pool->PreLoad("BlockCrash", 50);
    Note("PreLoad BlockCrash 50");

    // Half a centimetre in pixels, as 2.54 cm make an inch: at 320 dpi this is 62.99, rounded down
    // to 62.
    if (auto* events = engine::ui::InputRouter::current())
        events->SetDragThreshold(std::floor(engine::Screen::dpi() * 0.5f / 2.54f));
    Note("DragThreshold");

    // Both listeners are added before Unregister is called, so whatever that call raises already
    // reaches this object.
    registerListener_ = Zozid::APLNManager::OnRegister().AddListener(
        [this](const std::string& k, const std::string& t, const std::string& b, const engine::DateTime& d) {
            OnRegister(k, t, b, d);
        });
    unregisterListener_ = Zozid::APLNManager::OnUnregister().AddListener([this] { OnUnregister(); });
    Zozid::APLNManager::Unregister();
    Note("Reminders");

    // Subscribed before the pending reward is settled below, so that payment is noticed like other
    // wallet changes.
    walletListener_ = Quorvane::Wallet::SubscribeItemChanged(
        [this](const Quorvane::InventoryItem& item, int change) { OnMsgItemChange(item, change); });
    Note("WalletListener");

    // A pack reward shown when the app was killed is paid now (the popup stores it first).
    PackReward::SettlePending();

    // Returns before AdManager::Run, so for an ad-free player the ads are not started at all.
    if (IsRich()) {
        AdManager::Stop();
        Note("Ads stopped (ad-free)");
        return;
    }
    AdManager::Run(272);
    Quorvane::PlatformContext* info = Quorvane::Context::QVPlatform.Get();
    if (info && info->isFirstRun) {
        AdManager::SkipInterstitial(600);
        Note("Ads run 272, interstitials held 600 s");
    } else {
        Note("Ads run 272");
    }
}

void Director::CalculateTotalStarCount() {
    Data::Root* root = Root();
    // MainPage shows this total beside its quest target; without data it is 0.
    totalStarCount = root ? Rules::LeadingClearedStars(*root) : 0;
}

void Director::ChangeScene() {
    // The first page opens once, even if the cloud callback should come again.
    if (sceneChanged_) return;
    sceneChanged_ = true;
    Zozid::APPageManager::SetTransition(std::make_shared<Zozid::FadeTransition>(1.0f));
    // Must come before the page change, because the main page reads the total as it enters.
    CalculateTotalStarCount();
    if (engine::Preferences* prefs = Prefs()) {
        // Each start begins outside edit mode, whatever MainPage::OnClickEdit stored before.
        prefs->StoreInt("EDIT_MODE", 0);
        prefs->Save();
    }

    Quorvane::PlatformContext* info = Quorvane::Context::QVPlatform.Get();
    Data::Root* root = Root();
    std::string page;
    std::any param;
    if (info && info->isFirstRun) {
        Quorvane::PlatformContext::WriteStoredDate("first_run_time", NowUtc());
        // The first run is done once its first page opens: a kill before the first pause must
        // not bring back the first-run path.
        Quorvane::PlatformContext::WriteStoredDate("lastPlayed", NowUtc());
        if (engine::Preferences* prefs = Prefs()) prefs->Save();
        // Asked once here so that a fresh install never sees the notice of the version it came with.
        HomeHooks::CheckUpdatePopup();
        page = "PlayPage";
        Note("FirstPage PlayPage");
        if (root && root->pack && !root->pack->levels.empty()) param = root->pack->levels.front().get();
    } else {
        // Left out on a first run, whose start date has only just been written.
        SendRetentionEvents();
        page = "MainPage";
        Note("FirstPage MainPage");
    }
    // A requested level overrides the page chosen above. It counts from 1, and 0 means no request.
    // With 50 levels, 7 opens index 6, and 80 is held at index 49.
    if (requestedLevel > 0 && root && root->pack && !root->pack->levels.empty()) {
        const int last = static_cast<int>(root->pack->levels.size()) - 1;
        page = "PlayPage";
        param = root->pack->levels[static_cast<std::size_t>(std::clamp(requestedLevel - 1, 0, last))].get();
    }
    Note("ChangeScene " + page);
    if (page == "PlayPage" && !param.has_value()) {
        // A damaged or missing data file: the play page shows the message itself.
        param = static_cast<Data::LevelData*>(nullptr);
    }
    Zozid::APPageManager::Change(page, param);
    // The whole start-up in one line: a headless run shows what ran and in which order.
    std::string order;
    for (const std::string& step : startupOrder_) order += (order.empty() ? "" : " > ") + step;
    engine::Log::Info("Director start-up: " + order);
    StartRoutine(StopActiveIndicator());
}

engine::Routine Director::StopActiveIndicator() {
    // Gives the new page one frame before the lock comes off; the load time is taken after that
    // and so includes it.
    co_await engine::NextFrame();
    Zozid::ScreenLock::Unlock();
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", engine::Time::secondsSinceLaunch());
    Analytics::logLightEvent("LoadCompleteTime", {seconds, "OUT"});
}

void Director::SendRetentionEvents() {
    const std::optional<int> day =
        Rules::RetentionDay(Quorvane::PlatformContext::ReadStoredDate("first_run_time"), NowUtc());
    // Without a day to report neither event is sent. Day 1 gives "af_d1" at once and "d1" after
    // the Firebase check.
    if (!day) return;
    Analytics::TrackRichEvent("af_d" + std::to_string(*day));
    StartRoutine(CoWaitFireBaseInit(*day));
}

engine::Routine Director::CoWaitFireBaseInit(int day) {
    while (!Quorvane::Platform::FinishedCheckFirebase()) co_await engine::NextFrame();
    // The loop above only waits for the check to finish; whether it went well is asked here, and
    // if not the event is dropped.
    if (Quorvane::Platform::CheckAndFixedFirebase()) Analytics::logEvent("d" + std::to_string(day), {});
}

void Director::OnMsgItemChange(const Quorvane::InventoryItem& item, int) {
    // Tests the balance after the change, not its direction, so going from 40 up to 60 coins is
    // reported too.
    if (item.id == "coin" && Quorvane::Wallet::GetItemCount("coin") < 100) {
        Data::Root* root = Root();
        // Widened: a stored index of INT_MAX must not overflow into a negative level.
        const long long level = root && root->gameData
                                    ? static_cast<long long>(root->gameData->record().currentLevelIndex) + 1
                                    : 1;
        Analytics::logEvent("UNDER_100_COINS", {std::to_string(level)});
    }
    // Any item may be the one that makes the player ad-free, so this is asked after each change.
    if (IsRich()) AdManager::Stop();
    const std::string& id = item.id;
    // Something must stand before the suffix: "gift_pkg" is unpacked and logged as "gift", while
    // "_pkg" alone is passed over.
    if (id.size() > 4 && id.compare(id.size() - 4, 4, "_pkg") == 0) {
        Debugger::Log("shopItem: " + id.substr(0, id.size() - 4));
        // The unpacking saves the wallet; gift coins are the one coin change without a cloud copy.
        Quorvane::Wallet::UnpackPackages(id, "PUSH_NOTIFICATION");
    }
}

void Director::OnAppVersionChanged(const std::any&) {
    Data::Root* root = Root();
    if (!root || !root->starQuest) return;
    const int sum = Rules::LeadingClearedStars(*root);
    for (auto& quest : root->starQuest->quests) {
        // Marks the free quests that the player's stars already cover as collected, and pays
        // nothing for them. With 30 stars, quests of 10 and 30 are marked and one of 40 stays
        // open. Quests with a cost or without a star count are left alone.
        if (!quest || quest->cost > 0 || quest->starCount == 0 || quest->starCount > sum) continue;
        quest->record().isGet = true;
        quest->SaveContext();
    }
    Note("OnAppVersionChanged");
}

void Director::OnRegister(const std::string& key, const std::string& title, const std::string& description,
                          const engine::DateTime& localTime) {
    Quorvane::Alarm::Register("ALARM_" + key, title, description, localTime, true);
}

void Director::OnUnregister() { Quorvane::Alarm::AllUnregister(); }

// Reminders are registered when the app is paused and withdrawn when it returns, so they are not
// pending while the player is in the game.
void Director::OnPauseChange(bool paused) {
    if (paused) {
        if (Zozid::APLNManager::IsEnabled()) Zozid::APLNManager::RegisterInOrder();
    } else {
        Zozid::APLNManager::Unregister();
    }
}

// These listeners hold this object directly, so they must go before it does. The ad service is
// asked for again, since there may be none.
void Director::OnTeardown() {
    Quorvane::Wallet::UnsubscribeItemChanged(walletListener_);
    Zozid::APLNManager::OnRegister().RemoveListener(registerListener_);
    Zozid::APLNManager::OnUnregister().RemoveListener(unregisterListener_);
    if (IAppAds* ads = AdManager::Current()) {
        ads->OnPrevShow.Remove(prevShowListener_);
        ads->OnClosed.Remove(closedListener_);
    }
}

}  // namespace tarnwhistle
