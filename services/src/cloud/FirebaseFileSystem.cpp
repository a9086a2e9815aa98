#include <fstream>
#include <sstream>

#include "Quorvane/FirebaseSync.h"
#include "data/DataContainer.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"

namespace Quorvane {

std::string FirebaseFileSystem::subPath() { return DataContainer<Data::Root>::GetPostfix(); }

void FirebaseFileSystem::Install() {
    // The singleton owns itself for the process; the facade only refers to it.
    JsonFileSystem::SetFileSystem(std::shared_ptr<IJsonFileSystem>(std::shared_ptr<void>(), Instance()));
}

std::optional<std::string> FirebaseFileSystem::Read(const std::string& path) {
    const std::string file = engine::Paths::DataDir() + "/Data/text/" + subPath() + "/" + path + ".txt";
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        engine::Log::Warning("FirebaseFileSystem.Read file not found: " + file);
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void FirebaseFileSystem::Write(const std::string& path, const std::string& /*content*/) {
    engine::Log::Error("ResourceFileSystem.Write is not implemented while writing " + path);
}

std::string FirebaseFileSystem::LoadContext(const std::string& key) {
    Keys.insert(key);
    auto* p = engine::Preferences::Current();
    return p ? p->TextValue(key, "") : "";
}

void FirebaseFileSystem::SaveContext(const std::string& key, const std::string& content) {
    // A record saved without a load first is still part of the next upload.
    Keys.insert(key);
    auto copy = [key, content] {
        if (FirebaseSync* sync = FirebaseSync::Instance()) sync->SaveDataRoot(key, content);
    };
    auto* p = engine::Preferences::Current();
    if (!p) return copy();
    // The cloud's copy never gets ahead of this device's store: a record saved inside a batch (a
    // clear with its pending reward) is copied once the batch is committed, so a kill before the
    // commit cannot leave the cloud with a clear whose reward the device never marked.
    p->AfterCommit(copy);
    p->StoreText(key, content);
}

}  // namespace Quorvane
