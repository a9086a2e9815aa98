#pragma once
// The one live destination of the analytics events (the analytics SDK behind platform/):
//   1. consent gate: an EU player without terms consent sends nothing
//   2. "." in the name becomes "_"; the k-th value goes as the text parameter "v" + k
//   3. dropped with an error line while Firebase is not usable (also before its check has ended)
// As a component of the framework object it sets the user id and the user properties "iv" and "v"
// once Firebase is ready, and ends a usage session with the "session" event at every pause and at
// quit. All state is static. Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "Quorvane/ZELTHHelper.h"
#include "engine/Component.h"
#include "engine/Routine.h"

namespace Quorvane {

class FirebaseAnalyticsHelper : public engine::Component {
public:
    static void logEvent(const std::string& eventName, const AnalyticsValues& values);
    static void LogEventToFirebase(const std::string& eventName, const AnalyticsValues& values);
    // Waits up to ten seconds for the Firebase check before sending (nothing calls it).
    static engine::Routine CoLogEventToFirebase(std::string eventName, AnalyticsValues values);
    static void logApplicationQuitEvent(const std::string& eventName, const AnalyticsValues& values);
    static void AddQuitFunction(std::function<void()> action);
    static void ClearQuitFunctions();

    static void Prefix(const std::string& prefix);
    static const std::string& StageName();

    // The stage and item twins of ZELTHHelper (nothing calls them).
    static void startStageEvent(const std::string& stage);
    static void endStageEvent(bool state, int starCount);
    static void logItemUse(const std::string& item, int count, int total, const std::string& where);
    static void logItemBuy(const std::string& item, int count, int total, const std::string& where);
    static void logItemEarn(const std::string& item, int count, int total, const std::string& where);

    void Start() override;
    void OnPauseChange(bool paused) override;
    void OnShutdown() override;

    static void ResetForTests();

private:
    engine::Routine CoInitProperty();
    engine::Routine CoEndSession();
    static void EndSessionSteps();
};

}  // namespace Quorvane
