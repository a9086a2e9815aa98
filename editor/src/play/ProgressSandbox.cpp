/*
 * Swaps the current preferences, record store and wallet for trial copies while a level is
 * test-played, and puts the player's own back afterwards. Begin installs the copies and End
 * removes them; a repeated Begin or an End without a Begin does nothing. Both work on one static
 * Sandbox, which also owns the trial's game data and the level given to Keep, so pointers to these
 * must not be used after End.
 */
#include "Quill/ProgressSandbox.h"

#include <map>
#include <string>

#include "Quorvane/ItemCatalogue.h"
#include "Quorvane/Wallet.h"
#include "data/DataContainer.h"
#include "data/JsonFileSystem.h"
#include "engine/Log.h"
#include "engine/Preferences.h"

namespace Quill {

namespace {

// Saves stay here; whatever was never saved in the trial reads from the real store.
class TrialRecordStore : public IJsonFileSystem {
public:
    explicit TrialRecordStore(std::shared_ptr<IJsonFileSystem> real) : real_(std::move(real)) {}
    std::optional<std::string> Read(const std::string& path) override {
        // A path written during the trial hides the real file of that path. Write fills only the
        // map, so the real store still holds its old text when the trial ends.
        if (auto it = files_.find(path); it != files_.end()) return it->second;
        return real_ ? real_->Read(path) : std::nullopt;
    }
    void Write(const std::string& path, const std::string& content) override { files_[path] = content; }
    std::string LoadContext(const std::string& key) override {
        if (auto it = records_.find(key); it != records_.end()) return it->second;
        // With no real store behind it, a key the trial never saved reads as empty text.
        return real_ ? real_->LoadContext(key) : std::string();
    }
    void SaveContext(const std::string& key, const std::string& content) override { records_[key] = content; }

private:
    std::shared_ptr<IJsonFileSystem> real_;
    std::map<std::string, std::string> files_, records_;
};

constexpr const char* kWalletKey = "wallet_inventory";
// Only these entries are copied into the trial preferences; any other key starts out missing
// there.
constexpr const char* kCarriedKeys[] = {kWalletKey, "SELECT_BALL_NAME"};

struct Sandbox {
    bool active = false;
    engine::Preferences* realPrefs = nullptr;
    std::unique_ptr<engine::Preferences> trialPrefs;
    std::shared_ptr<IJsonFileSystem> realStore;
    std::shared_ptr<const Quorvane::Catalogue> catalogue;
    std::unique_ptr<Data::LevelData> level;
    std::unique_ptr<Data::GameData> gameData;
};

Sandbox& State() {
    static Sandbox sandbox;  // plain data, touched on the main thread only
    return sandbox;
}

// Copies the catalogue, since the wallet it is read from is replaced during the swap. The trial
// wallet and the restored one share this copy; with no wallet or no catalogue the default set is
// used.
std::shared_ptr<const Quorvane::Catalogue> CatalogueOfWallet() {
    if (Quorvane::WalletInstance* w = Quorvane::Wallet::IsValid() ? Quorvane::Wallet::current() : nullptr)
        if (const Quorvane::Catalogue* c = w->catalogue()) return std::make_shared<Quorvane::Catalogue>(*c);
    return std::make_shared<Quorvane::Catalogue>(Quorvane::Catalogue::Default());
}

}  // namespace

bool ProgressSandbox::IsActive() { return State().active; }

void ProgressSandbox::Begin() {
    Sandbox& s = State();
    if (s.active) return;
    s.active = true;
    const bool hadWallet = Quorvane::Wallet::IsValid();
    // The wallet is saved while the real preferences are still current, so that the entry copied
    // below, and the Load in End, start from its present state.
    if (hadWallet) Quorvane::Wallet::Save();
    s.catalogue = CatalogueOfWallet();
    s.realPrefs = engine::Preferences::Current();
    s.trialPrefs = std::make_unique<engine::Preferences>(":memory:");
    if (s.realPrefs)
        for (const char* key : kCarriedKeys)
            if (s.realPrefs->HasEntry(key)) s.trialPrefs->StoreText(key, s.realPrefs->TextValue(key));
    // The trial preferences must be current before the trial wallet is made, because its Load is
    // meant to read the copied entry.
    engine::Preferences::SetCurrent(s.trialPrefs.get());
    if (hadWallet) {
        auto trial = std::make_unique<Quorvane::WalletInstance>(s.catalogue);
        trial->Load();
        Quorvane::Wallet::SetCurrent(std::move(trial));
    }
    s.realStore = JsonFileSystem::FileSystem();
    JsonFileSystem::SetFileSystem(std::make_shared<TrialRecordStore>(s.realStore));
    s.gameData = std::make_unique<Data::GameData>();
    s.gameData->key = std::string("EditorTrial.GameData");
    engine::Log::Info("ProgressSandbox.Begin the trial play keeps its records, coins and preferences apart");
}

void ProgressSandbox::End() {
    Sandbox& s = State();
    if (!s.active) return;
    const bool hadWallet = Quorvane::Wallet::IsValid();
    if (hadWallet) Quorvane::Wallet::SetCurrent(nullptr);  // the trial wallet saves into the trial store
    JsonFileSystem::SetFileSystem(s.realStore);
    engine::Preferences::SetCurrent(s.realPrefs);
    if (hadWallet) {
        // Made only after the real preferences are current again; loaded any earlier, it would
        // take over the trial's coins.
        auto real = std::make_unique<Quorvane::WalletInstance>(s.catalogue);
        real->Load();
        Quorvane::Wallet::SetCurrent(std::move(real));
    }
    // Freed last, once SetCurrent no longer points at it and the trial wallet is gone.
    s.trialPrefs.reset();
    s.realStore.reset();
    s.level.reset();
    s.gameData.reset();
    s.active = false;
    // Records the trial touched in memory go with the tree they hang on.
    if (DataContainer<Data::Root>::HasData()) DataContainer<Data::Root>::Reload();
    engine::Log::Info("ProgressSandbox.End the player's own records are back");
}

// Takes ownership and frees the level kept before, so a returned pointer lasts until the next Keep
// or End.
Data::LevelData* ProgressSandbox::Keep(std::unique_ptr<Data::LevelData> level) {
    State().level = std::move(level);
    return State().level.get();
}

// Null outside Begin and End.
Data::GameData* ProgressSandbox::TrialGameData() { return State().gameData.get(); }

}  // namespace Quill
