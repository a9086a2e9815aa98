/*
 * Routes reads and writes of named text records to one replaceable store, and supplies a store
 * backed by files and preferences. The static JsonFileSystem calls forward to the installed
 * IJsonFileSystem and log an error when there is none, so a store must be set first.
 * ResourceFileSystem keeps documents as .txt files under the data folder, in the subfolder named
 * by subPath, and keeps context values in the engine preferences.
 */
#include "data/JsonFileSystem.h"

#include <engine/Files.h>
#include <engine/Log.h>
#include <engine/Paths.h>
#include <engine/Preferences.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

std::shared_ptr<IJsonFileSystem> JsonFileSystem::fsInterface;
// DataContainer sets this together with its postfix. It is read on each file access, so a change
// affects the next Read or Write.
std::optional<std::string> ResourceFileSystem::subPath;

namespace {

// Shared by the forwarding calls, which then return an empty result or do nothing rather than
// dereference a null store.
void NoStore(const char* operation) {
    engine::Log::Error(std::string("JsonFileSystem.") + operation + " without a record store");
}

}  // namespace

bool JsonFileSystem::HasVaileFileSystem() { return fsInterface != nullptr; }

// Replaces the earlier store and releases this class's share of it. Passing null leaves no store
// installed.
void JsonFileSystem::SetFileSystem(std::shared_ptr<IJsonFileSystem> store) { fsInterface = std::move(store); }

std::shared_ptr<IJsonFileSystem> JsonFileSystem::FileSystem() { return fsInterface; }

std::optional<std::string> JsonFileSystem::Read(const std::string& path) {
    if (!fsInterface) {
        NoStore("Read");
        return std::nullopt;
    }
    return fsInterface->Read(path);
}

void JsonFileSystem::Write(const std::string& path, const std::string& content) {
    if (!fsInterface) return NoStore("Write");
    fsInterface->Write(path, content);
}

// Without a store the result is an empty text, the same as for a stored empty value.
std::string JsonFileSystem::LoadContext(const std::string& key) {
    if (!fsInterface) {
        NoStore("LoadContext");
        return {};
    }
    return fsInterface->LoadContext(key);
}

void JsonFileSystem::SaveContext(const std::string& key, const std::string& content) {
    // Tested before the store, so an empty key gives this warning whether or not a store is set.
    if (key.empty()) {
        engine::Log::Warning("JsonFileSystem.SaveContext with an empty key; nothing stored");
        return;
    }
    if (!fsInterface) return NoStore("SaveContext");
    fsInterface->SaveContext(key, content);
}

// Reads the whole file. Nullopt means it could not be read as a file; an existing empty file gives
// an empty text instead. With subPath "B", the record "Data.Root" is looked up at
// Data/text/B/Data.Root.txt.
std::optional<std::string> ResourceFileSystem::Read(const std::string& path) {
    const std::string file =
        engine::Paths::DataDir() + "/Data/text/" + subPath.value_or("") + "/" + path + ".txt";
    // The overloads taking an error code do not throw. If the existence check itself fails, it
    // counts as false and the open below decides.
    std::error_code ec;
    // A folder of that name opens as a stream and reads as empty text: name it instead.
    if (std::filesystem::exists(file, ec) && !std::filesystem::is_regular_file(file, ec)) {
        engine::Log::Warning("ResourceFileSystem.Read " + file + " is not a file");
        return std::nullopt;
    }
    // Binary mode keeps line endings as they are stored.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        engine::Log::Warning("ResourceFileSystem.Read cannot open " + file);
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Returns nothing to the caller: a failure shows up in the log alone.
void ResourceFileSystem::Write(const std::string& path, const std::string& content) {
    const std::string folder = engine::Paths::DataDir() + "/Data/text/" + subPath.value_or("");
    const std::string file = folder + "/" + path + ".txt";
    std::string error;
    // The folder is taken from the full file path, so a record name that contains slashes gets its
    // subfolders too. If this step fails the write is skipped and error stays empty, which is why
    // the message below adds a reason only when there is one.
    if (!engine::Paths::EnsureDir(std::filesystem::path(file).parent_path().string()) ||
        !Data::WriteTextFile(file, content, error))
        engine::Log::Error("ResourceFileSystem.Write cannot write " + file +
                           (error.empty() ? "" : ": " + error));
}

bool Data::WriteTextFile(const std::string& path, const std::string& text, std::string& error) {
    return engine::WriteFileAtomically(path, text, error);
}

std::string ResourceFileSystem::LoadContext(const std::string& key) {
    engine::Preferences* prefs = engine::Preferences::Current();
    if (!prefs) {
        engine::Log::Error("ResourceFileSystem.LoadContext without a preference store");
        return {};
    }
    // The second argument is the value for a key that is not stored, so an unknown key reads as
    // empty.
    return prefs->TextValue(key, "");
}

void ResourceFileSystem::SaveContext(const std::string& key, const std::string& content) {
    engine::Preferences* prefs = engine::Preferences::Current();
    if (!prefs) {
        engine::Log::Error("ResourceFileSystem.SaveContext without a preference store");
        return;
    }
    prefs->StoreText(key, content);
}
