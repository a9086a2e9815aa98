// Makes the seed corpora of the cloud fuzz targets: `cloud_fuzz_seeds <seeds folder>` writes
// <seeds folder>/cloud_restore_fuzz/ (copies of an account made from the shipped data's record
// keys, sound and faulty), <seeds folder>/database_answer_fuzz/ (the same as the server's answers)
// and <seeds folder>/cloud_database_fuzz/ (local tree files holding them). Each also gets one
// input nested 200,000 deep.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Quorvane/FirebaseSync.h"
#include "data/DataContainer.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "platform/CloudDatabase.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The stream is a temporary, so the file is flushed and closed when the statement ends. Binary
// mode keeps the bytes exactly as given.
void Write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Balanced, so the text is valid JSON and only its depth is unusual: Deep(3) gives "[[[]]]", and
// Deep(200000) is 400,000 bytes long.
std::string Deep(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: cloud_fuzz_seeds <seeds folder>\n");
        return 2;
    }
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    engine::Paths::SetResourceDir(TW_DEFAULT_RESOURCE_DIR);
    DataContainer<Data::Root>::SetPostfix("B");
    auto root = DataContainer<Data::Root>::LoadBinary();
    // Leaves before any folder is touched, so an unreadable data file keeps the seeds of an
    // earlier run.
    if (!root || !root->pack) {
        std::fprintf(stderr, "cloud_fuzz_seeds: the shipped data file does not read\n");
        return 1;
    }
    using Quorvane::FirebaseSync;
    // Each value below is a record's JSON as text, not a nested object, the form in which the
    // cloud node holds it.
    Json records = Json::object();
    if (root->gameData && root->gameData->key)
        records[FirebaseSync::ReplaceDot(*root->gameData->key)] =
            R"({"currentLevelIndex":7,"coinAddBlockIndex":[3]})";
    // Level 0 becomes {"isClear":true,"starCount":0}, fewer stars than the two the restore target
    // puts on the device, while the level index 7 above is further than its 5. One copy thus tries
    // both directions of the merge.
    for (std::size_t i = 0; i < root->pack->levels.size() && i < 6; ++i)
        if (root->pack->levels[i]->key)
            records[FirebaseSync::ReplaceDot(*root->pack->levels[i]->key)] =
                Json{{"isClear", i % 2 == 0}, {"starCount", static_cast<int>(i % 4)}}.dump();
    if (root->starQuest && !root->starQuest->quests.empty() && root->starQuest->quests[0]->key)
        records[FirebaseSync::ReplaceDot(*root->starQuest->quests[0]->key)] = R"({"isGet":true})";

    const Json sound = {{"DataRoot", records},
                        {"Wallet", {{"coin", 120}}},
                        {"Counters", {{"REWARD_GET_COUNT", 2}, {"FIRST_REVIVAL", 1}}}};
    // The position is the file's number: copy-0 is sound, copy-1 has a count as text, copy-2 the
    // largest 32-bit int, copy-3 a number beyond any 64-bit integer.
    std::vector<std::string> copies = {sound.dump(),
                                       R"({"Wallet":{"coin":"300"}})",
                                       R"({"Wallet":{"coin":2147483647}})",
                                       R"({"Wallet":{"coin":2E50}})",
                                       R"({"Counters":{"FIRST_REVIVAL":"abc"}})",
                                       "null"};
    Json wrong = sound;
    // Changes a copy, because the sound tree is needed again for the account file. The records
    // stay valid JSON text, but "isClear" has the wrong type.
    for (auto& [name, value] : wrong["DataRoot"].items()) value = R"({"isClear":"yes","starCount":9})";
    copies.push_back(wrong.dump());
    const std::string deep = "{\"DataRoot\":" + Deep(200000) + "}";

    const fs::path dir(argv[1]);
    const fs::path restore = dir / "cloud_restore_fuzz", answer = dir / "database_answer_fuzz",
                   tree = dir / "cloud_database_fuzz";
    // Emptied first so that no seed of an earlier run stays behind. Other folders beside these
    // three are left alone.
    for (const auto& d : {restore, answer, tree}) {
        fs::remove_all(d);
        fs::create_directories(d);
    }
    for (std::size_t i = 0; i < copies.size(); ++i) {
        Write(restore / ("copy-" + std::to_string(i)), copies[i]);
        Write(answer / ("answer-" + std::to_string(i)), copies[i]);
    }
    Write(restore / "deep", deep);
    Write(answer / "deep", deep);

    // Local tree files: the sound copy's leaves under an account, and one leaf nested deep.
    auto file = [&](const std::string& name, auto fill) {
        const fs::path path = tree / (name + ".sqlite");
        {
            // The inner block destroys the database object before its file is read back below.
            platform::LocalDatabase db(path.string());
            fill(db);
        }
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Closed before the removal, since Windows does not delete a file that is still open this
        // way.
        in.close();
        fs::remove(path);
        Write(tree / name, bytes);
    };
    file("account", [&](platform::LocalDatabase& db) {
        // Dumping a string value adds quotes and escapes, so the record {"isGet":true} is stored
        // as "{\"isGet\":true}".
        for (auto& [name, value] : sound["DataRoot"].items())
            db.SetValue({"data", "u", "DataRoot", name}, value.dump());
        db.SetValue({"data", "u", "Wallet", "coin"}, "120");
        db.SetValue({"data", "u", "Counters", "FIRST_REVIVAL"}, "1");
    });
    file("deep", [&](platform::LocalDatabase& db) {
        // An ordinary leaf beside the deep one, so the tree is not made of the deep value alone.
        db.SetValue({"data", "u", "Wallet", "coin"}, "120");
        db.SetValue({"data", "u", "DataRoot", "deep"}, Deep(200000));
    });
    file("empty", [](platform::LocalDatabase&) {});
    return 0;
}
