// Makes the seed corpora of the framework fuzz targets: `framework_fuzz_seeds <seeds folder>`
// writes <seeds folder>/wallet_fuzz/ (wallets of the shipped catalogue, as the game stores them)
// and <seeds folder>/reply_fuzz/ (control-center replies, both as text and enciphered).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FuzzKey.h"
#include "Quorvane/Encryptor.h"
#include "Quorvane/ItemCatalogue.h"
#include "Quorvane/Wallet.h"
#include "engine/Log.h"
#include "engine/Preferences.h"

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Replies as the service writes them: the user level alone, gifts, notices, used and bad messages.
const std::vector<std::string> kReplies = {
    R"({"protocolVer":"2.1","userLv":1024})",
    R"({"protocolVer":"2.1","userLv":536871936,"message":[{"idx":"g1","title":"Gift%21","desc":"For+you","item":"hammer","amount":"3","needAck":"1","url":""}]})",
    R"({"userLv":"1024","message":[{"idx":"n1","title":"Notice","desc":"%e5%85%ac%e5%91%8a","item":"","amount":""},{"idx":"c1","title":"Coins","desc":"","item":"gamemoney","amount":"50"}]})",
    R"({"userLv":201327616,"message":[{"idx":"","title":"T","desc":""},{"idx":"DAILY_MISSION_RESET","title":"T","desc":"game key"}]})",
    R"({"protocolVer":"2.1","message":null})",
    R"({"userLv":-1,"message":[{"idx":"z","title":"T","desc":"D","item":"laser","amount":"0"},{"idx":"x","item":"doubleball","amount":"12abc"}]})",
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: framework_fuzz_seeds <seeds folder>\n");
        return 2;
    }
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    const fs::path wallets = fs::path(argv[1]) / "wallet_fuzz";
    const fs::path replies = fs::path(argv[1]) / "reply_fuzz";
    for (const auto& dir : {wallets, replies}) {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }

    // A new player's wallet of the shipped catalogue, then one that holds some of everything.
    engine::Preferences prefs(":memory:");
    engine::Preferences::SetCurrent(&prefs);
    auto catalogue = std::make_shared<const Quorvane::Catalogue>(Quorvane::Catalogue::Default());
    Quorvane::WalletInstance wallet(catalogue);
    wallet.Load();
    Write(wallets / "new-player.txt", wallet.StoreText());
    int n = 0;
    for (const auto& item : catalogue->inventoryItems) wallet.Gain(item.id, 7 + n++, "seed");
    Write(wallets / "some-of-everything.txt", wallet.StoreText());
    engine::Preferences::SetCurrent(nullptr);

    n = 0;
    for (const auto& reply : kReplies) {
        ++n;
        Write(replies / ("reply-" + std::to_string(n) + ".json"), reply);
        if (auto body = Quorvane::Encryptor::Encrypt(reply, kFuzzKey, kFuzzKey))
            Write(replies / ("reply-" + std::to_string(n) + ".body"), *body);
    }
    std::printf("framework_fuzz_seeds: 2 wallets, %d replies\n", n);
    return 0;
}
