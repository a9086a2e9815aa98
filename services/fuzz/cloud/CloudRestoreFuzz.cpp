// The account's cloud copy on any text, restored over a device with progress and coins: the copy
// is applied or refused, never stops the game, and leaves records that read as their kind and a
// coin count within the wallet's range.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Quorvane/FirebaseSync.h"
#include "Quorvane/ItemCatalogue.h"
#include "Quorvane/Wallet.h"
#include "data/DataContainer.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "engine/SceneObject.h"
#include "platform/CloudDatabase.h"

namespace {

void Require(bool condition) {
    if (!condition) __builtin_trap();
}

// Takes every write and keeps none: the restore's writes back to the cloud go nowhere.
class NoCloud final : public platform::CloudDatabase {
public:
    bool HasRoot() const override { return true; }
    void SetPersistenceEnabled(bool) override {}
    void ReadOnce(const Path&, std::function<void(platform::DatabaseRead)> done) override {
        if (done) done(platform::DatabaseRead{});
    }
    bool SetValue(const Path&, const std::string&) override { return true; }
};

// Owned for the whole run (reachable, so not a leak); nothing is torn down at exit.
engine::Preferences* g_prefs = nullptr;
Quorvane::FirebaseSync* g_sync = nullptr;
std::string g_level, g_progress;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Exception);
    engine::Paths::SetResourceDir(TW_DEFAULT_RESOURCE_DIR);
    g_prefs = new engine::Preferences(":memory:");
    engine::Preferences::SetCurrent(g_prefs);
    new engine::Engine(engine::EngineOptions{.manualClock = true});
    platform::CloudDatabase::SetCurrent(new NoCloud);
    auto wallet = std::make_unique<Quorvane::WalletInstance>(
        std::make_shared<const Quorvane::Catalogue>(Quorvane::Catalogue::Default()));
    wallet->Load();
    Quorvane::Wallet::SetCurrent(std::move(wallet));
    Quorvane::FirebaseFileSystem::Install();
    DataContainer<Data::Root>::SetPostfix("B");
    DataContainer<Data::Root>::Reload();
    auto root = DataContainer<Data::Root>::Data();
    if (const Data::Root* r = root.Get()) {
        if (r->pack && !r->pack->levels.empty() && r->pack->levels[0]->key)
            g_level = *r->pack->levels[0]->key;
        if (r->gameData && r->gameData->key) g_progress = *r->gameData->key;
    }
    g_sync = engine::SceneObject::Create("FirebaseSync")->Attach<Quorvane::FirebaseSync>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    g_prefs->StoreText(Quorvane::FirebaseSync::kSyncIdKey, "uid");
    if (!g_level.empty()) g_prefs->StoreText(g_level, R"({"isClear":true,"starCount":2})");
    if (!g_progress.empty())
        g_prefs->StoreText(g_progress, R"({"currentLevelIndex":5,"coinAddBlockIndex":[]})");
    g_sync->Restore("uid", std::string(reinterpret_cast<const char*>(data), size));
    const int coins = Quorvane::Wallet::GetItemCount("coin");
    Require(coins >= 0 && coins <= Quorvane::InventoryItem::kMaxFinite);
    std::string why;
    if (!g_level.empty()) {
        Data::LevelDataRecord level;
        Require(Data::LevelDataRecord::FromJson(g_prefs->TextValue(g_level), level, why));
        Require(level.isClear && level.starCount >= 2);  // progress never goes back
    }
    if (!g_progress.empty()) {
        Data::SaveData::Record progress;
        Require(Data::SaveData::Record::FromJson(g_prefs->TextValue(g_progress), progress, why));
        Require(progress.currentLevelIndex >= 5);
    }
    return 0;
}
