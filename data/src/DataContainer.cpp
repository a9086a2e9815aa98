/*
 * Keeps one decoded data tree in static storage and hands out handles to it. Data() loads the tree
 * on first access from the built-in binary resource, Reload() drops and loads it again, and
 * LoadBinaryFromFile() swaps in a tree read from a given path. Load() and Save() convert between a
 * tree and JSON text through JsonFileSystem, while SaveBinary() writes the binary form; none of
 * these three assigns the held tree. The postfix is shared by both routes: it becomes part of the
 * binary name and, through ResourceFileSystem::subPath, the folder of the text files.
 */
#include "data/DataContainer.h"

#include <engine/Log.h>
#include <engine/Paths.h>
#include <engine/Resources.h>
#include <algorithm>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "data/DataBuilder.h"
#include "data/JsonForm.h"
#include "data/LevelBounds.h"

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock cannot jump when the system time is changed, so the difference is never
// negative. A span of one and a half seconds comes out as "1.5000".
std::string Seconds(Clock::time_point since) {
    const double s = std::chrono::duration<double>(Clock::now() - since).count();
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", s);
    return text;
}

// A store installed earlier is kept; the file-based one is the fallback when none is set. The
// methods here call this before they touch JsonFileSystem, which otherwise just logs an error.
void EnsureStore() {
    if (!JsonFileSystem::HasVaileFileSystem())
        JsonFileSystem::SetFileSystem(std::make_shared<ResourceFileSystem>());
}

}  // namespace

// Sole owner of the current tree. Handles are made from its raw pointer, so replacing it ends the
// life of the object they refer to.
template <class T>
std::unique_ptr<T> DataContainer<T>::instance;
// Unset and empty lead to the same file names; the setter stores even an empty text.
template <class T>
std::optional<std::string> DataContainer<T>::postfix;
// Remembers a failed load so that Data() does not read and log the same failure on each access.
template <class T>
bool DataContainer<T>::loadFailed = false;
template <class T>
std::function<void(const std::string&)> DataContainer<T>::postfixListener;

template <class T>
std::string DataContainer<T>::TypeName() {
    return "Data.Root";
}

// With the postfix "B" the name is "Data.Root.B.bin"; with none or an empty one it is
// "Data.Root.bin".
template <class T>
std::string DataContainer<T>::ResourceName() {
    std::string name = TypeName();
    if (postfix && !postfix->empty()) name += "." + *postfix;
    return name + ".bin";
}

template <class T>
engine::Handle<T> DataContainer<T>::Data() {
    // After a failure this stays false and callers get a null handle until SetPostfix, Reload or
    // LoadBinaryFromFile clears the flag.
    if (!instance && !loadFailed) {
        instance = LoadBinary();
        loadFailed = instance == nullptr;
    }
    return engine::Handle<T>(instance.get());
}

// A tree that is already loaded stays in place. If there is none, the next Data() uses the new
// name; otherwise Reload() is what fetches it.
template <class T>
void DataContainer<T>::SetPostfix(const std::string& pf) {
    engine::Log::Info("DataContainer.SetPostfix : " + pf);
    postfix = pf;
    // Text files follow the same choice, so Load() and Save() move to the matching subfolder.
    ResourceFileSystem::subPath = pf;
    loadFailed = false;
    // Called last, so a listener that reads the postfix or asks for data sees the new state. It
    // receives the leading dot: "B" arrives as ".B" and an empty postfix as ".".
    if (postfixListener) postfixListener("." + pf);
}

template <class T>
std::string DataContainer<T>::GetPostfix() {
    return postfix.value_or("");
}

template <class T>
void DataContainer<T>::SetPostfixListener(std::function<void(const std::string&)> listener) {
    postfixListener = std::move(listener);
}

// Unlike Data(), this reads again even when a tree is held or an earlier load failed. If the new
// load fails there is no tree to fall back on.
template <class T>
void DataContainer<T>::Reload() {
    instance.reset();  // the old tree goes first: its handles read as null from here on
    instance = LoadBinary();
    loadFailed = instance == nullptr;
}

// Returns null for a missing resource or one that does not decode, and leaves setting instance and
// loadFailed to the caller. An empty file or one without a pack is logged as an error too, yet its
// root is still returned and counts as loaded.
template <class T>
std::unique_ptr<T> DataContainer<T>::LoadBinary() {
    EnsureStore();
    // Clears the registry before the decoder builds a new tree.
    ContextPoolAdapter::Reset();
    const auto start = Clock::now();
    std::unique_ptr<T> root;
    const std::string name = ResourceName();
    const auto bytes = engine::Resources::LoadBytes(name);
    if (!bytes) {
        engine::Log::Error("DataContainer.LoadBinary the built-in data file " + name +
                           " is missing or unreadable; the game has no level data");
    } else {
        std::string error;
        root = ::Data::DataBuilder::Deserialize<T>(std::span<const std::uint8_t>(*bytes), &error);
        if (!root)
            engine::Log::Error("DataContainer.LoadBinary " + name + " does not decode: " + error);
        else if (bytes->empty())
            engine::Log::Error("DataContainer.LoadBinary the built-in data file " + name +
                               " is empty; the game has no level data");
        else if (!root->pack)
            engine::Log::Error("DataContainer.LoadBinary the built-in data file " + name +
                               " holds no level pack; the game has no levels");
        // Runs before the tree is returned, so callers receive it with the level bounds already
        // applied.
        if (root) ::Data::LevelBounds::RefuseOutOfBounds(*root, "DataContainer.LoadBinary");
    }
    engine::Log::Info(TypeName() + "." + postfix.value_or("") + " Binary Loading done - " + Seconds(start));
    return root;
}

// Gives the caller a tree of its own. Missing text yields an empty root, while text that does not
// parse yields null, so the two cases can be told apart.
template <class T>
std::unique_ptr<T> DataContainer<T>::Load() {
    EnsureStore();
    ContextPoolAdapter::Reset();
    const auto start = Clock::now();
    const std::optional<std::string> text = JsonFileSystem::Read(TypeName());
    std::unique_ptr<T> root;
    if (!text) {
        engine::Log::Warning("file not found " + TypeName() + ".Load() Fail, Making empty one");
        root = std::make_unique<T>();
    } else {
        std::string error;
        root = ::Data::Json::ReadRoot(*text, error);
        if (!root)
            engine::Log::Error("DataContainer.Load parse failure: " + error + " in " + TypeName() + ".txt");
    }
    engine::Log::Info(TypeName() + " Loading done - " + Seconds(start));
    return root;
}

template <class T>
void DataContainer<T>::Save(const T* target) {
    if (!target) {
        engine::Log::Error("[ASSERT]_DataContainer.Save_without_a_target");
        return;
    }
    engine::Log::Info(TypeName() + " Saving");
    EnsureStore();
    // The store gets the type name without the postfix; ResourceFileSystem adds the subfolder
    // itself.
    JsonFileSystem::Write(TypeName(), ::Data::Json::WriteRoot(*target));
}

template <class T>
bool DataContainer<T>::SaveBinary(const T* target) {
    if (!target) {
        engine::Log::Error("[ASSERT]_DataContainer.SaveBinary_without_a_target");
        return false;
    }
    engine::Log::Info(TypeName() + "." + postfix.value_or("") + " Saving");
    const std::string folder = engine::Paths::DataDir() + "/Data/Resources";
    if (!engine::Paths::EnsureDir(folder)) return false;
    // Repeats the naming of ResourceName() and adds ".bytes": postfix "B" gives
    // "Data.Root.B.bin.bytes".
    std::string file = folder + "/" + TypeName();
    if (postfix && !postfix->empty()) file += "." + *postfix;
    file += ".bin.bytes";
    const std::string bytes = ::Data::DataBuilder::Serialize(*target, {.writeZeros = true});
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the test below also catches a write that fails at that late
    // point, such as on a full disk.
    out.close();
    if (!out) {
        engine::Log::Error("DataContainer.SaveBinary cannot write " + file);
        return false;
    }
    engine::Log::Info(file + " Saving Done");
    return true;
}

// Returns true once the file's tree has become the current one. A file that cannot be opened
// returns false before anything is reset, so the held tree survives that case.
template <class T>
bool DataContainer<T>::LoadBinaryFromFile(const std::string& path) {
    EnsureStore();
    engine::Log::Info("start loading down loaded file : " + path);
    const auto start = Clock::now();
    // Opening at the end makes tellg() report the size. A failed tellg() gives -1, which is
    // clamped to 0 below.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    engine::Log::Info(std::string(in ? "File Exist : " : "File not Exist : ") + path);
    if (!in) return false;
    // One read of the file's size.
    std::string bytes(static_cast<std::size_t>(std::max<std::streamoff>(0, in.tellg())), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ContextPoolAdapter::Reset();
    std::string error;
    // Decoded into a local first; instance is replaced after the decoder has accepted the bytes.
    std::unique_ptr<T> root = ::Data::DataBuilder::Deserialize<T>(std::string_view(bytes), &error);
    engine::Log::Info("Download Binary Loading done - " + Seconds(start));
    if (!root) {
        engine::Log::Error("DataContainer.LoadBinaryFromFile " + path + " does not decode: " + error);
        // The registry was reset; the built-in tree is loaded afresh on the next access.
        instance.reset();
        loadFailed = false;
        return false;
    }
    ::Data::LevelBounds::RefuseOutOfBounds(*root, "DataContainer.LoadBinary");
    instance = std::move(root);
    loadFailed = false;
    return true;
}

// Puts the statics back to their starting values. The store installed in JsonFileSystem stays.
template <class T>
void DataContainer<T>::ResetForTests() {
    instance.reset();
    postfix.reset();
    loadFailed = false;
    postfixListener = nullptr;
    ResourceFileSystem::subPath.reset();
}

// The member templates are defined in this source file, so the one instantiation other sources can
// link against is made here.
template class DataContainer<Data::Root>;
