#include "Quorvane/FirebaseSync.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <map>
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
#include "platform/BoundedJson.h"
#include "platform/CloudDatabase.h"
#include "platform/Settings.h"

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
        // The range first: casting a value past it (2E50) is undefined.
        const double d = v.get<double>();
        if (!std::isfinite(d) || d < INT_MIN || d > INT_MAX || d != std::floor(d)) return std::nullopt;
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

enum class RecordKind { Other, Progress, Level, Quest };

// The record keys a cloud copy may write, with the kind of record each holds: those this run loaded
// or saved, and every record key of the loaded data root. Nothing else of the preference store (the
// user level, consent answers, the cheat and the agent's switches) can come from a copy.
std::map<std::string, RecordKind> RecordKinds() {
    std::map<std::string, RecordKind> kinds;
    for (auto& key : FirebaseFileSystem::Instance()->Keys) kinds[key] = RecordKind::Other;
    auto root = DataContainer<Data::Root>::Data();
    if (const Data::Root* r = root.Get()) {
        if (r->gameData && r->gameData->key) kinds[*r->gameData->key] = RecordKind::Progress;
        if (r->pack)
            for (auto& level : r->pack->levels)
                if (level && level->key) kinds[*level->key] = RecordKind::Level;
        if (r->starQuest)
            for (auto& quest : r->starQuest->quests)
                if (quest && quest->key) kinds[*quest->key] = RecordKind::Quest;
    }
    return kinds;
}

// True when the cloud's record is one of its kind: only the kind's members, each of its type and
// range. The records' own reader is lenient (a wrong member reads as its default), which would let
// a record of another type pass as a fresh one.
bool TypedRecord(RecordKind kind, const Json& record, std::string& why) {
    auto count = [](const Json& v, int most) {
        auto n = v.is_number() ? ToInt32(v) : std::nullopt;
        return n && *n >= 0 && *n <= most;
    };
    for (auto& [name, v] : record.items()) {
        bool ok = true;
        switch (kind) {
            case RecordKind::Level:
                ok = (name == "isClear" && v.is_boolean()) || (name == "starCount" && count(v, 3));
                break;
            case RecordKind::Progress:
                ok = (name == "currentLevelIndex" && count(v, INT_MAX)) ||
                     (name == "coinAddBlockIndex" && v.is_array() &&
                      std::all_of(v.begin(), v.end(), [&](const Json& e) { return count(e, INT_MAX); }));
                break;
            case RecordKind::Quest: ok = name == "isGet" && v.is_boolean(); break;
            case RecordKind::Other: break;
        }
        if (!ok) {
            why = "its member " + name + " does not fit";
            return false;
        }
    }
    return true;
}

// Progress never goes back by itself: of the cloud's record and the device's, each field keeps the
// further one (a clear, the most stars, the later level, a ball got). A device record that does not
// read as its kind gives way to the cloud's.
std::string Merged(RecordKind kind, const std::string& cloud, const std::string& local) {
    std::string why;
    switch (kind) {
        case RecordKind::Progress: {
            Data::SaveData::Record c, l;
            if (!Data::SaveData::Record::FromJson(cloud, c, why) ||
                !Data::SaveData::Record::FromJson(local, l, why))
                return cloud;
            if (l.currentLevelIndex > c.currentLevelIndex) return l.ToJson();
            if (l.currentLevelIndex == c.currentLevelIndex)
                for (int block : l.coinAddBlockIndex)
                    if (std::find(c.coinAddBlockIndex.begin(), c.coinAddBlockIndex.end(), block) ==
                        c.coinAddBlockIndex.end())
                        c.coinAddBlockIndex.push_back(block);
            return c.ToJson();
        }
        case RecordKind::Level: {
            Data::LevelDataRecord c, l;
            if (!Data::LevelDataRecord::FromJson(cloud, c, why) ||
                !Data::LevelDataRecord::FromJson(local, l, why))
                return cloud;
            c.isClear = c.isClear || l.isClear;
            c.starCount = std::max(c.starCount, l.starCount);
            return c.ToJson();
        }
        case RecordKind::Quest: {
            Data::StarQuestInfoRecord c, l;
            if (!Data::StarQuestInfoRecord::FromJson(cloud, c, why) ||
                !Data::StarQuestInfoRecord::FromJson(local, l, why))
                return cloud;
            c.isGet = c.isGet || l.isGet;
            return c.ToJson();
        }
        case RecordKind::Other: break;
    }
    return cloud;
}

// The coin count this device last handed to the cloud, with the account: "<count>@<sync id>".
constexpr const char* kCoinCopyKey = "FIREBASE_COIN_COPY";

std::optional<int> CoinsLastCopied(const std::string& id) {
    auto* p = engine::Preferences::Current();
    if (!p) return std::nullopt;
    const std::string text = p->TextValue(kCoinCopyKey, "");
    const auto at = text.find('@');
    if (at == std::string::npos || text.substr(at + 1) != id) return std::nullopt;
    return ToInt32(Json(text.substr(0, at)));
}

void NoteCoinsCopied(const std::string& id, int count) {
    if (auto* p = engine::Preferences::Current())
        p->StoreText(kCoinCopyKey, std::to_string(count) + "@" + id);
}

double CheckSeconds() {
    const std::string text = platform::Settings::Get("firebase.check_seconds", "5");
    char* end = nullptr;
    const double s = std::strtod(text.c_str(), &end);
    return end != text.c_str() && std::isfinite(s) && s > 0 && s <= 60 ? s : 5.0;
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

bool FirebaseSync::PastDeadline() const { return std::chrono::steady_clock::now() > deadline_; }

void FirebaseSync::InitializeFirebaseSync(std::function<void(bool)> callback) {
    engine::Log::Info("InitializeFirebaseSync");
    // The account stored at launch is the one the last run wrote to.
    checkedId_ = GetId();
    launchCheck_ = true;
    // One deadline for the whole check: the first page never waits longer on the network.
    deadline_ =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(CheckSeconds()));
    StartRoutine(CheckRoutine(std::move(callback)));
}

engine::Routine FirebaseSync::CheckRoutine(std::function<void(bool)> callback) {
    auto ready = [this] { return Platform::FinishedCheckFirebase() || PastDeadline(); };
    co_await engine::ResumeWhen(ready);
    if (!Platform::FinishedCheckFirebase()) {
        engine::Log::Warning(
            "FirebaseSync: Firebase was not ready in time; the game goes on with the local data");
        launchCheck_ = false;
        Platform::SafeCallback(callback, false);
        co_return;
    }
    if (!Platform::CheckAndFixedFirebase()) {
        engine::Log::Info("Platform.CheckAndFixedFirebase == false");
        launchCheck_ = false;
        Platform::SafeCallback(callback, false);
        co_return;
    }
    platform::CloudDatabase::Current().SetPersistenceEnabled(true);
    CheckFirebaseData(std::move(callback));
}

engine::Routine FirebaseSync::WatchCheck(std::uint64_t serial) {
    auto over = [this, serial] { return serial != checkSerial_ || !checking_ || PastDeadline(); };
    co_await engine::ResumeWhen(over);
    if (serial != checkSerial_ || !checking_) co_return;
    engine::Log::Warning(
        "FirebaseSync: the cloud gave no answer in time; the game goes on with the local data");
    ++checkSerial_;  // the late answer is dropped
    Finish(pendingId_, false, false, std::exchange(pendingCallback_, nullptr), false);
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
    if (!launchCheck_)
        deadline_ = std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(CheckSeconds()));
    checking_ = true;
    const std::uint64_t serial = ++checkSerial_;
    pendingId_ = id;
    pendingCallback_ = std::move(callback);
    StartRoutine(WatchCheck(serial));
    engine::Handle<FirebaseSync> self(this);
    db.ReadOnce({"data", id}, [self, id, serial](platform::DatabaseRead read) {
        // The database's thread only hands the finished read over.
        TaskManager::ExecuteOnMainThread([self, id, serial, read = std::move(read)] {
            FirebaseSync* sync = self.Get();
            if (!sync || serial != sync->checkSerial_ || !sync->checking_) return;  // ended by the deadline
            auto answerTo = std::exchange(sync->pendingCallback_, nullptr);
            using S = platform::DatabaseRead::Status;
            if (read.status == S::Faulted) {
                engine::Log::Info("taskToFindUser.IsFaulted: " + read.error);
                return sync->Finish(id, false, false, answerTo, false);
            }
            if (read.status == S::Cancelled) {
                engine::Log::Info("taskToFindUser.IsCompleted == false: True");
                return sync->Finish(id, false, false, answerTo, false);
            }
            if (!read.hasSnapshot) {
                engine::Log::Info("taskToFindUser.Result == null");
                return sync->Finish(id, false, false, answerTo, false);
            }
            if (GetId() != id) {  // another account signed in meanwhile: its own check follows
                engine::Log::Info("FirebaseSync: the account changed during its check");
                return sync->Finish(id, false, false, answerTo, false);
            }
            sync->checkedId_ = id;  // writes that bring the cloud up to the device may go now
            if (!read.exists) {
                engine::Log::Info("taskToFindUser.Result.Exists == false");
                sync->SaveData();
                return sync->Finish(id, true, false, answerTo, true);
            }
            const bool restored = sync->Restore(id, read.json);
            sync->Finish(id, true, restored, answerTo, true);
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

// The copy is validated as a whole first; only a sound copy is applied. The copy never lowers what
// this device made: records keep the further progress field by field, the two counters (which only
// grow) the larger count, and coins the device changed since it last handed them to the cloud stay.
// What the device keeps over the copy is written to the cloud afterwards.
bool FirebaseSync::Restore(const std::string& id, const std::string& text) {
    Json node;
    std::string failure;
    auto fail = [&failure](std::string why) {
        if (failure.empty()) failure = std::move(why);
    };
    std::string why;
    if (!platform::ReadJson(text, node, why)) fail("the copy is refused: " + why);
    std::vector<std::pair<std::string, std::string>> records;  // child name, record text
    std::vector<std::pair<std::string, int>> counters;
    int cloudCoins = -1;  // none in the copy
    if (failure.empty() && !node.is_object()) fail("the copy is not a node");
    const std::map<std::string, RecordKind> kinds = RecordKinds();
    if (failure.empty() && node.contains("DataRoot")) {
        const Json& dataRoot = node["DataRoot"];
        if (!dataRoot.is_object())
            fail("DataRoot is not a node");
        else {
            for (auto& [name, value] : dataRoot.items()) {
                if (!value.is_string()) {
                    fail("the record " + name + " is not a text");
                    break;
                }
                Json record;
                std::string bad;
                if (!platform::ReadJson(value.get<std::string>(), record, bad) || !record.is_object()) {
                    fail("the record " + name + " is not a JSON object");
                    break;
                }
                auto kind = kinds.find(ReverseDot(name));
                if (kind == kinds.end()) {
                    engine::Log::Warning("FirebaseSync: the copy's entry " + name +
                                         " is no record; it is left out");
                    continue;
                }
                if (!TypedRecord(kind->second, record, bad)) {
                    fail("the record " + name + " is not a record of its kind (" + bad + ")");
                    break;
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
                if (!n || *n < 0) {
                    fail("the counter " + name + " is not a count: " + value.dump());
                    break;
                }
                counters.emplace_back(name, *n);
            }
    }
    if (failure.empty() && node.contains("Wallet") && node["Wallet"].is_object() &&
        node["Wallet"].contains("coin")) {
        const std::optional<int> coins = ToInt32(node["Wallet"]["coin"]);
        // The wallet's largest finite count; INT_MAX itself means "without limit" there.
        if (!coins || *coins < 0 || *coins > InventoryItem::kMaxFinite)
            fail("the coin count is not a count: " + node["Wallet"]["coin"].dump());
        else
            cloudCoins = *coins;
    }
    if (!failure.empty()) {
        engine::Log::Info("exception: " + failure + " (nothing of the copy was applied)");
        return false;
    }

    auto* p = Prefs();
    std::vector<std::pair<std::string, std::string>> keptRecords;  // key, text the cloud lacks
    for (auto& [name, value] : records) {
        engine::Log::Info("<color=lightblue>Key: " + name + ", value: " + value + "</color>");
        const std::string key = ReverseDot(name);
        const std::string local = p ? p->TextValue(key, "") : "";
        const auto kind = kinds.find(key);
        const std::string merged =
            local.empty() || kind == kinds.end() ? value : Merged(kind->second, value, local);
        if (merged != value) {
            engine::Log::Info("FirebaseSync: the device is further than the copy in " + key + "; that stays");
            keptRecords.emplace_back(key, merged);
        }
        if (p) p->StoreText(key, merged);
    }
    std::vector<std::string> keptCounters;
    for (auto& [name, value] : counters) {
        engine::Log::Info("<color=lightblue>Key: " + name + ", value: " + std::to_string(value) + "</color>");
        const std::string key = ReverseDot(name);
        const int local = p ? p->IntValue(key, 0) : 0;
        if (local > value) keptCounters.push_back(key);
        if (p) p->StoreInt(key, std::max(local, value));
    }
    if (p) p->Save();
    bool keptCoins = false;
    if (cloudCoins >= 0) {
        const int cloud = cloudCoins;
        const int local = Wallet::GetItemCount("coin");
        engine::Log::Info("coinCount: " + std::to_string(cloud) + ", currentCount: " + std::to_string(local));
        const std::optional<int> copied = CoinsLastCopied(id);
        if (copied && *copied != local && local != cloud) {
            // Changed here after the last copy was handed over (a kill in between): the device's count
            // is the newer one.
            engine::Log::Info("FirebaseSync: the device's coins changed since its last copy; they stay");
            keptCoins = true;
        } else {
            if (cloud > local)
                Wallet::Gain("coin", cloud - local, "firebase_sync");
            else
                Wallet::Use("coin", local - cloud, "firebase_sync");
            NoteCoinsCopied(id, cloud);  // committed with the wallet's save
            Wallet::Save();
        }
    } else {
        engine::Log::Info("FirebaseSync: the copy holds no coin count; the local one stays");
    }
    // The cloud catches up with what the device kept.
    for (auto& [key, value] : keptRecords) SaveDataRoot(key, value);
    for (auto& key : keptCounters) SaveStoredInt(key, 0);
    if (keptCoins) SaveWallet("coin");
    return true;
}

// ---------------------------------------------------------------- writes

bool FirebaseSync::MayWrite(const std::string& id) {
    if (id == checkedId_) return true;
    OnSyncIdChanged();
    engine::Log::Info("FirebaseSync: the account is checked before anything is written to it");
    return false;
}

bool FirebaseSync::Write(const std::string& id, std::initializer_list<std::string> path,
                         const std::string& json) {
    platform::CloudDatabase::Path full{"data", id};
    full.insert(full.end(), path.begin(), path.end());
    return platform::CloudDatabase::Current().SetValue(full, json);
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
    const int count = Wallet::GetItemCount(key);
    // Noted once the outbox holds it; the note is committed with a later save of the store, so a
    // kill before it leaves the device's count marked as newer than the cloud's.
    if (Write(id, {"Wallet", ReplaceDot(key)}, std::to_string(count)) && key == "coin")
        NoteCoinsCopied(id, count);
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
