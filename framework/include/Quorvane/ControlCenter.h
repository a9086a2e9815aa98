#pragma once
// The control-center client: at every start and return to the app it asks the publisher's service
// for this device's user level and gift or notice messages. Each message is shown as a native alert;
// its OK grants the item through the wallet and marks the message used (preference <idx> = 1).
// Push messages take the same road. The first call sets the client up and subscribes to push
// messages on every device; EU devices send no request.
//
// The service's base address is the setting "control_center.address" ("https://host[/base]");
// without it a request fails at once, like any failed request: no messages, the level unchanged.
// What the client needs from the rest of the framework comes through ControlCenterEnvironment.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Quorvane/QuorvaneQuery.h"

namespace platform {
struct PushMessage;
}

namespace Quorvane {

// Narrow view of the platform, the profile, the catalogue and the wallet. Empty functions give
// neutral answers (reachable, not EU, empty texts, no catalogue item, nothing granted).
struct ControlCenterEnvironment {
    std::function<bool()> isReachable;            // network reachability
    std::function<bool()> isEU;                   // Platform::IsEU
    std::function<void(int)> setUserLv;           // Profile::SetUserLv
    std::function<std::string()> appID;           // PlatformContext::appID
    std::function<std::string()> storeType;       // PlatformContext::storeType by name ("GoogleStore")
    std::function<std::string()> uuid;            // Profile::UUID
    std::function<std::string()> adid;            // Profile::ADID
    std::function<std::string()> installTimeStr;  // Profile::InstallTimeStr
    std::function<std::string()> installVersion;  // Profile::InstallVersion
    // The catalogue's inventory item: its name, or its id when the name is empty; none when absent.
    std::function<std::optional<std::string>(const std::string& id)> inventoryItemName;
    std::function<void(const std::string& id, int count, const std::string& where)>
        walletGain;                                        // Wallet::Gain
    std::function<bool()> walletSave;                      // Wallet::Save
    std::function<void(const std::string& id)> cloudCopy;  // FirebaseSync::SaveWallet
    std::function<bool()> firebaseFinished;                // Platform::FinishedCheckFirebase
    std::function<bool()> firebaseUsable;                  // Platform::CheckAndFixedFirebase
};

class ControlCenter {
public:
    struct Msg {
        std::string idx, title, desc, item, amount, needAck, url;
    };
    struct Data {
        std::string protocolVer;
        int userLv = 0;
        std::optional<std::vector<Msg>> message;
    };

    static constexpr const char* kAddressSetting = "control_center.address";
    static constexpr const char* kProfilePath = "/api/v1/profile";

    static void SetEnvironment(ControlCenterEnvironment env);

    static void GetControlCenterInfo();
    static std::optional<Data> ParseControlCenterInfo(const std::string& text);
    static void ValidateMessage(Data& data);
    static void InvokeMessageCallback(const Msg* msg);
    static void ShowAlert(const Msg& msg);
    static void UseMessage(const Msg* msg);
    // From a Firebase thread: the message reaches the client on the main thread.
    static void OnFIRMessageReceived(const platform::PushMessage& message);

    // When set, receives each message instead of the alert.
    static std::function<void(const Msg&)> OnMessageArrived;

    static bool IsDataDownLoading();
    static const std::optional<Data>& LastData();
    // The query value, built at the first request.
    static const std::string& RequestParam();
    static QuorvaneQuery::Parameters RequestParameters();
    // The parameters an acknowledgement would carry (no transport is defined for it).
    static QuorvaneQuery::Parameters AckParameters(const Msg& msg);
    // True when a message id could not be a mark of its own: empty, or a key the game keeps state in.
    static bool IsReservedIdx(const std::string& idx);

    // A new engine in the same process (tests) starts the client afresh.
    static void ResetForTests();
};

}  // namespace Quorvane
