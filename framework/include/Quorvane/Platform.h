#pragma once
// The static facade of the framework: the start-up order (Platform::Init), the Firebase readiness
// flags, the EU test, the two consent answers, the recover point and a broadcast to the root objects.
//
// Platform::Init, in this order:
//   1. the Firebase dependency check begins (it ends later on a worker thread and sets the flags)
//   2. Module::Init: the framework object "__QuorvanePlatform__" is made from the template
//      "ModuleContext"; its components wake in template order (PlatformContext, PenwickContext with
//      the wallet, then the analytics, ad and attribution components) and enter Context
//   3. the control-center request (IControlCenter)
//   4. Profile::Init: the version check and the play-session start
//   5. the Android plugin's init; false or a failure is reported as "TS_AsycTaskNotExist"
#include <any>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class SceneObject;
}

namespace Quorvane {

class PlatformContext;

class Platform {
public:
    enum class CONSENT { TOS_Agreed = 0, Targeting_Ads_Agreed = 1 };
    enum class CONSENT_DEPRECATED { GDPR_Agreed = 0, QV_TermsAgree = 1 };
    static const char* Name(CONSENT kind);

    static void Init();
    static bool Initialized();

    static PlatformContext* Info();
    static engine::SceneObject* Holder();

    // Any thread.
    static bool CheckAndFixedFirebase();
    static bool FinishedCheckFirebase();
    static std::string FirebaseDeviceToken();

    static bool IsEU();
    static bool IsEUCountry(std::string_view countryCode);

    static bool IsTOSAgreed();  // an older agreement ("GDPR_Agreed" or "QV_TermsAgree" at 1) always wins
    static void SetTOSAgreed(bool agree);
    static bool IsTargetingAdsAgreed();
    static void SetTargetingAdsAgreed(bool agree);
    static bool GetConsentAgree(CONSENT kind);
    static void SetConsentAgree(CONSENT kind, bool agree);
    static void PlatformModulesGDPRStateChange(bool agree);
    // The logger's view: an EU player without terms consent. Reads only; safe from any thread.
    static bool ReportingBlockedByConsent();

    static void SetRecoverPoint(const std::string& reason);
    // The same from any thread (an SDK's notification), at once: the next pause or return of the app
    // finds it set even when it comes before the main thread's next frame.
    static void SetRecoverPointFromAnyThread(const std::string& reason);
    // The point set from another thread since the last call, taken (the main thread's pause handler).
    static std::optional<std::string> TakeRecoverPointFromAnyThread();
    // To every active root object and all its descendants; objects without a handler are skipped.
    static void BroadcastMessage(std::string_view message, const std::any& parameter = {});

    template <class F>
    static void SafeCallback(const F& action) {
        if (action) action();
    }
    template <class F, class A>
    static void SafeCallback(const F& action, A&& arg) {
        if (action) action(std::forward<A>(arg));
    }
    template <class F, class A, class B>
    static void SafeCallback(const F& action, A&& a, B&& b) {
        if (action) action(std::forward<A>(a), std::forward<B>(b));
    }

    static void SystemAlert(const std::string& title, const std::string& message, const std::string& positive,
                            const std::string& negative, std::function<void(bool)> callback);

    // The push-token event (a Firebase thread): the work is posted to the main thread.
    static void OnFIRTokenReceived(const std::string& token);
    // Unsubscribes that handler from the token event (at quit); once only.
    static void RemoveFIRTokenHandler();
    // The token in pieces of 64 characters: length / 64 + 1 pieces, the last holding the rest.
    static std::vector<std::string> TokenPieces(const std::string& token);

    // A new engine in the same process (tests): flags, token, holder and the init guard start afresh.
    static void ResetForTests();
};

class Module {
public:
    static constexpr const char* ModuleCntx = "ModuleContext";
    static constexpr const char* HolderName = "__QuorvanePlatform__";
    static void Init();
    static engine::SceneObject* Holder();
};

}  // namespace Quorvane
