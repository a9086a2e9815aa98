#pragma once
// The cloud mirror of the player's records, coin count and two counters, under the account's node
// "data"/<sync id> of the cloud database (platform/CloudDatabase.h):
//
//   "DataRoot"/<record key, "." written ":::">  the record's compact JSON text
//   "Wallet"/<item id>                          the item's count (the game writes "coin")
//   "Counters"/<key>                            "REWARD_GET_COUNT", "FIRST_REVIVAL"
//
// FirebaseSync        the mirror's one component: the check at launch (InitializeFirebaseSync) and
//                     the single writes. The check reads the node once, within one deadline (the
//                     setting "firebase.check_seconds", 5 s; past it the check answers false): no
//                     copy -> the local state is uploaded; a copy -> it is validated as a whole and
//                     then brought in (all of it or nothing) without lowering what the device made:
//                     progress keeps its further value, and coins changed here after their last copy
//                     stay (the count last handed to the cloud is kept as "FIREBASE_COIN_COPY").
// FirebaseFileSystem  the record store installed at launch (JsonFileSystem::SetFileSystem): records
//                     as preference texts, every save also copied to the cloud.
//
// The sync id "FIREBASE_SYNC_ID" is written only by sign-in; without it nothing reaches the cloud.
// An account reaches the cloud only after its check: an id first seen while the game runs (a sign-in)
// is checked (restore or upload) before any write goes to it. Main thread only; the database's read
// completes on its own thread and comes back through TaskManager::ExecuteOnMainThread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "Quorvane/Services.h"
#include "Quorvane/Singleton.h"
#include "data/JsonFileSystem.h"
#include "engine/Routine.h"

namespace Quorvane {

class FirebaseSync : public SingletonComponent<FirebaseSync> {
public:
    static constexpr const char* kSyncIdKey = "FIREBASE_SYNC_ID";
    static constexpr const char* kCounters = "Counters";

    void InitializeFirebaseSync(std::function<void(bool)> callback);
    void CheckFirebaseData(std::function<void(bool)> callback);
    void SaveDataRoot(const std::string& key, const std::string& value);
    void SaveWallet(const std::string& key);
    void SaveStoredInt(const std::string& key, int defaultValue);
    void SaveData();

    static std::string GetId();
    static std::string ReplaceDot(const std::string& text);
    static std::string ReverseDot(const std::string& text);

    // The id whose check has completed (writes go only to it); empty before.
    const std::string& CheckedId() const { return checkedId_; }
    bool CheckRunning() const { return checking_; }
    // Called by sign-in after it stored a new sync id: the check for it starts now.
    void OnSyncIdChanged();
    // Raised on the main thread after a check made while the game runs replaced the local state
    // (the data root has been reloaded by then): screens showing records refresh.
    static void SetRestoredListener(std::function<void()> listener);

    // Brings the local state in line with the account's copy (the node's JSON text); false when the
    // copy is refused (nothing of it applied). Public for the fuzz target.
    bool Restore(const std::string& id, const std::string& json);

private:
    engine::Routine CheckRoutine(std::function<void(bool)> callback);
    engine::Routine WatchCheck(std::uint64_t serial);
    bool PastDeadline() const;
    bool MayWrite(const std::string& id);
    bool Write(const std::string& id, std::initializer_list<std::string> path, const std::string& json);
    void Finish(const std::string& id, bool completedRead, bool restored, std::function<void(bool)> callback,
                bool answer);

    std::string checkedId_;
    bool checking_ = false;
    bool launchCheck_ = false;
    std::uint64_t checkSerial_ = 0;  // the running check's; an answer of an earlier one is dropped
    std::string pendingId_;
    std::function<void(bool)> pendingCallback_;
    std::chrono::steady_clock::time_point deadline_{};
};

class FirebaseFileSystem : public IJsonFileSystem, public Singleton<FirebaseFileSystem> {
public:
    // Every record key loaded (or saved) through this store since the process started.
    std::set<std::string> Keys;

    std::optional<std::string> Read(const std::string& path) override;
    void Write(const std::string& path, const std::string& content) override;
    std::string LoadContext(const std::string& key) override;
    void SaveContext(const std::string& key, const std::string& content) override;

    // The data set's text folder (the data container's postfix).
    static std::string subPath();
    // Makes the one instance the record store of JsonFileSystem.
    static void Install();
    void ResetForTests() { Keys.clear(); }
};

// The framework's cloud-wallet seam (Wallet::SaveAndCopyToCloud and the gift messages).
class CloudWalletSeam : public ICloudWallet {
public:
    void SaveWallet(const std::string& itemId) override;
};

}  // namespace Quorvane
