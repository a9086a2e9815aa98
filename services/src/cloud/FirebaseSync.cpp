#include "Quorvane/FirebaseSync.h"

#include <climits>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "Quorvane/Platform.h"
#include "Quorvane/TaskManager.h"
#include "Quorvane/Wallet.h"
#include "data/DataContainer.h"
#include "engine/Handle.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "platform/CloudDatabase.h"

namespace Quorvane {
namespace {

using Json = nlohmann::ordered_json;

std::function<void()> g_restoredListener;

engine::Preferences* Prefs() { return engine::Preferences::Current(); }

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
    for (auto at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// A 32-bit integer from a stored value: an integral number, or a decimal text as the cloud's own
// clients may write it. Anything else does not convert.
std::optional<int> ToInt32(const Json& v) {
    if (v.is_number_integer() || v.is_number_unsigned()) {
        if (v.is_number_unsigned()) {
            auto u = v.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(INT_MAX)) return std::nullopt;
            return static_cast<int>(u);
        }
        auto i = v.get<std::int64_t>();
        if (i < INT_MIN || i > INT_MAX) return std::nullopt;
        return static_cast<int>(i);
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        if (d != static_cast<double>(static_cast<long long>(d)) || d < INT_MIN || d > INT_MAX)
            return std::nullopt;
        return static_cast<int>(d);
    }
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        std::size_t used = 0;
        try {
            long long n = std::stoll(s, &used, 10);
            if (used != s.size() || n < INT_MIN || n > INT_MAX) return std::nullopt;
            return static_cast<int>(n);
        } catch (...) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The record keys a cloud copy may write: those this run loaded or saved, and every record key of
// the loaded data root. Nothing else of the preference store (the user level, consent answers,
// the cheat and the agent's switches) can come from a copy.
std::set<std::string> RecordKeys() {
    std::set<std::string> keys = FirebaseFileSystem::Instance()->Keys;
    auto root = DataContainer<Data::Root>::Data();
    if (const Data::Root* r = root.Get()) {
        if (r->gameData && r->gameData->key) keys.insert(*r->gameData->key);
        if (r->pack)
            for (auto& level : r->pack->levels)
                if (level && level->key) keys.insert(*level->key);
        if (r->starQuest)
            for (auto& quest : r->starQuest->quests)
                if (quest && quest->key) keys.insert(*quest->key);
    }
    return keys;
}

bool IsCounter(const std::string& key) { return key == "REWARD_GET_COUNT" || key == "FIRST_REVIVAL"; }

}  // namespace

// ---------------------------------------------------------------- keys and ids

std::string FirebaseSync::GetId() {
    auto* p = Prefs();
    return p ? p->TextValue(kSyncIdKey, "") : "";
}
std::string FirebaseSync::ReplaceDot(const std::string& text) { return ReplaceAll(text, ".", ":::"); }
std::string FirebaseSync::ReverseDot(const std::string& text) { return ReplaceAll(text, ":::", "."); }

void FirebaseSync::SetRestoredListener(std::function<void()> listener) {
    g_restoredListener = std::move(listener);
}

// ---------------------------------------------------------------- the check

void FirebaseSync::InitializeFirebaseSync(std::function<void(bool)> callback) {
    engine::Log::Info("InitializeFirebaseSync");
    // The account stored at launch is the one the last run wrote to.
    checkedId_ = GetId();
    launchCheck_ = true;
    StartRoutine(CheckRoutine(std::move(callback)));
}

engine::Routine FirebaseSync::CheckRoutine(std::function<void(bool)> callback) {
    co_await engine::ResumeWhen([] { return Platform::FinishedCheckFirebase(); });
    if (!Platform::CheckAndFixedFirebase()) {
        engine::Log::Info("Platform.CheckAndFixedFirebase == false");
        launchCheck_ = false;
        Platform::SafeCallback(callback, false);
        co_return;
    }
    platform::CloudDatabase::Current().SetPersistenceEnabled(true);
    CheckFirebaseData(std::move(callback));
}

void FirebaseSync::CheckFirebaseData(std::function<void(bool)> callback) {
    const std::string id = GetId();
    if (id.empty()) {
        engine::Log::Info("Invalid Id");
        launchCheck_ = false;
        Platform::SafeCallback(callback, false);
        return;
    }
    auto& db = platform::CloudDatabase::Current();
    if (!db.HasRoot()) {
        engine::Log::Info("FirebaseSync: the database has no root reference");
        launchCheck_ = false;
        Platform::SafeCallback(callback, false);
        return;
    }
    checking_ = true;
    engine::Handle<FirebaseSync> self(this);
    db.ReadOnce({"data", id}, [self, id, callback](platform::DatabaseRead read) {
        // The database's thread only hands the finished read over.
        TaskManager::ExecuteOnMainThread([self, id, callback, read = std::move(read)] {
            FirebaseSync* sync = self.Get();
            if (!sync) return Platform::SafeCallback(callback, false);
            using S = platform::DatabaseRead::Status;
            if (read.status == S::Faulted) {
                engine::Log::Info("taskToFindUser.IsFaulted: " + read.error);
                return sync->Finish(id, false, false, callback, false);
            }
            if (read.status == S::Cancelled) {
                engine::Log::Info("taskToFindUser.IsCompleted == false: True");
                return sync->Finish(id, false, false, callback, false);
            }
            if (!read.hasSnapshot) {
                engine::Log::Info("taskToFindUser.Result == null");
                return sync->Finish(id, false, false, callback, false);
            }
            if (GetId() != id) {  // another account signed in meanwhile: its own check follows
                engine::Log::Info("FirebaseSync: the account changed during its check");
                return sync->Finish(id, false, false, callback, false);
            }
            if (!read.exists) {
                engine::Log::Info("taskToFindUser.Result.Exists == false");
                sync->checkedId_ = id;
                sync->SaveData();
                return sync->Finish(id, true, false, callback, true);
            }
            const bool restored = sync->Restore(read.json);
            sync->Finish(id, true, restored, callback, true);
        });
    });
}

void FirebaseSync::Finish(const std::string& id, bool completedRead, bool restored,
                          std::function<void(bool)> callback, bool answer) {
    const bool runtime = !launchCheck_;
    checking_ = false;
    launchCheck_ = false;
    if (completedRead) checkedId_ = id;
    if (runtime && restored) {
        // The records in memory are older than the restored ones: read them again before anything
        // could save them back over the copy.
        DataContainer<Data::Root>::Reload();
        if (g_restoredListener) g_restoredListener();
    }
    Platform::SafeCallback(callback, answer);
    if (GetId() != checkedId_ && !GetId().empty()) OnSyncIdChanged();
}

void FirebaseSync::OnSyncIdChanged() {
    if (checking_ || GetId().empty() || GetId() == checkedId_) return;
    if (!Platform::FinishedCheckFirebase() || !Platform::CheckAndFixedFirebase()) return;
    engine::Log::Info("FirebaseSync: checking the new account before writing to it");
    launchCheck_ = false;
    CheckFirebaseData(nullptr);
}

// The copy is validated as a whole first; only a sound copy is applied, and then all of it.
bool FirebaseSync::Restore(const std::string& text) {
    Json node = Json::parse(text, nullptr, false);
    std::vector<std::pair<std::string, std::string>> records;  // child name, record text
    std::vector<std::pair<std::string, int>> counters;
    std::optional<int> cloudCoins;
    std::string failure;
    auto fail = [&failure](std::string why) {
        if (failure.empty()) failure = std::move(why);
    };
    if (!node.is_object()) fail("the copy is not a node");
    if (failure.empty() && node.contains("DataRoot")) {
        const Json& dataRoot = node["DataRoot"];
        if (!dataRoot.is_object())
            fail("DataRoot is not a node");
        else {
            const std::set<std::string> allowed = RecordKeys();
            for (auto& [name, value] : dataRoot.items()) {
                if (!value.is_string()) {
                    fail("the record " + name + " is not a text");
                    break;
                }
                Json record = Json::parse(value.get<std::string>(), nullptr, false);
                if (!record.is_object()) {
                    fail("the record " + name + " is not a JSON object");
                    break;
                }
                if (!allowed.count(ReverseDot(name))) {
                    engine::Log::Warning("FirebaseSync: the copy's entry " + name +
                                         " is no record; it is left out");
                    continue;
                }
                records.emplace_back(name, value.get<std::string>());
            }
        }
    }
    if (failure.empty() && node.contains(kCounters)) {
        const Json& c = node[kCounters];
        if (!c.is_object())
            fail("Counters is not a node");
        else
            for (auto& [name, value] : c.items()) {
                if (!IsCounter(ReverseDot(name))) {
                    engine::Log::Warning("FirebaseSync: the copy's counter " + name +
                                         " is unknown; it is left out");
                    continue;
                }
                auto n = ToInt32(value);
                if (!n) {
                    fail("the counter " + name + " is not a 32-bit integer: " + value.dump());
                    break;
                }
                counters.emplace_back(name, *n);
            }
    }
    if (failure.empty() && node.contains("Wallet") && node["Wallet"].is_object() &&
        node["Wallet"].contains("coin")) {
        cloudCoins = ToInt32(node["Wallet"]["coin"]);
        if (!cloudCoins || *cloudCoins < 0)
            fail("the coin count is not a count: " + node["Wallet"]["coin"].dump());
    }
    if (!failure.empty()) {
        engine::Log::Info("exception: " + failure + " (nothing of the copy was applied)");
        return false;
    }

    auto* p = Prefs();
    for (auto& [name, value] : records) {
        engine::Log::Info("<color=lightblue>Key: " + name + ", value: " + value + "</color>");
        if (p) p->StoreText(ReverseDot(name), value);
    }
    for (auto& [name, value] : counters) {
        engine::Log::Info("<color=lightblue>Key: " + name + ", value: " + std::to_string(value) + "</color>");
        if (p) p->StoreInt(ReverseDot(name), value);
    }
    if (p) p->Save();
    if (cloudCoins) {
        const int cloud = *cloudCoins;
        const int local = Wallet::GetItemCount("coin");
        engine::Log::Info("coinCount: " + std::to_string(cloud) + ", currentCount: " + std::to_string(local));
        if (cloud > local)
            Wallet::Gain("coin", cloud - local, "firebase_sync");
        else
            Wallet::Use("coin", local - cloud, "firebase_sync");
        Wallet::Save();
    } else {
        engine::Log::Info("FirebaseSync: the copy holds no coin count; the local one stays");
    }
    return true;
}

// ---------------------------------------------------------------- writes

bool FirebaseSync::MayWrite(const std::string& id) {
    if (id == checkedId_) return true;
    OnSyncIdChanged();
    engine::Log::Info("FirebaseSync: the account is checked before anything is written to it");
    return false;
}

void FirebaseSync::Write(const std::string& id, std::initializer_list<std::string> path,
                         const std::string& json) {
    platform::CloudDatabase::Path full{"data", id};
    full.insert(full.end(), path.begin(), path.end());
    platform::CloudDatabase::Current().SetValue(full, json);
}

void FirebaseSync::SaveDataRoot(const std::string& key, const std::string& value) {
    const std::string id = GetId();
    if (id.empty()) {
        engine::Log::Info("SaveDataRoot:: Invalid Id");
        return;
    }
    if (!MayWrite(id)) return;
    Write(id, {"DataRoot", ReplaceDot(key)},
          Json(value).dump(-1, ' ', false, Json::error_handler_t::replace));
}

void FirebaseSync::SaveWallet(const std::string& key) {
    const std::string id = GetId();
    if (id.empty() || !MayWrite(id)) return;
    Write(id, {"Wallet", ReplaceDot(key)}, std::to_string(Wallet::GetItemCount(key)));
}

void FirebaseSync::SaveStoredInt(const std::string& key, int defaultValue) {
    const std::string id = GetId();
    if (id.empty()) {
        engine::Log::Info("SaveStoredInt:: Invalid Id");
        return;
    }
    if (!MayWrite(id)) return;
    auto* p = Prefs();
    const int value = p ? p->IntValue(key, defaultValue) : defaultValue;
    Write(id, {kCounters, ReplaceDot(key)}, std::to_string(value));
}

void FirebaseSync::SaveData() {
    const std::string id = GetId();
    if (id.empty()) {
        engine::Log::Info("SaveData:: Invalid Id");
        return;
    }
    auto* p = Prefs();
    for (auto& key : FirebaseFileSystem::Instance()->Keys) SaveDataRoot(key, p ? p->TextValue(key, "") : "");
    SaveWallet("coin");
    SaveStoredInt("REWARD_GET_COUNT", 0);
    SaveStoredInt("FIRST_REVIVAL", 0);
}

void CloudWalletSeam::SaveWallet(const std::string& itemId) {
    if (FirebaseSync* sync = FirebaseSync::Instance()) sync->SaveWallet(itemId);
}

}  // namespace Quorvane
