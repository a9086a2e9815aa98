// The wallet's stored text on any text: the wallet loads (the game starts), and what it then saves
// loads again to the same wallet.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Quorvane/ItemCatalogue.h"
#include "Quorvane/Wallet.h"
#include "engine/Log.h"
#include "engine/Preferences.h"

namespace {

void Require(bool condition) {
    if (!condition) __builtin_trap();
}

std::unique_ptr<engine::Preferences> g_prefs;
std::shared_ptr<const Quorvane::Catalogue> g_catalogue;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Exception);
    g_prefs = std::make_unique<engine::Preferences>(":memory:");
    engine::Preferences::SetCurrent(g_prefs.get());
    g_catalogue = std::make_shared<const Quorvane::Catalogue>(Quorvane::Catalogue::Default());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    g_prefs->StoreText("wallet_inventory", std::string(reinterpret_cast<const char*>(data), size));
    Quorvane::WalletInstance wallet(g_catalogue);
    Require(wallet.Load());
    const std::string saved = wallet.StoreText();
    g_prefs->StoreText("wallet_inventory", saved);
    Quorvane::WalletInstance again(g_catalogue);
    again.Load();
    Require(again.StoreText() == saved);
    return 0;
}
