#pragma once
// The static owner of the game's one data root. It picks the data set, loads the built-in
// resource "<type name>[.<postfix>].bin" (Data.Root.B.bin for the shipped set B), decodes it and
// keeps the tree until a reload replaces it. Before every load it makes sure a record store is
// installed and forgets the record holders of the previous tree.
//
// Nobody keeps a data object across a reload: Data() hands out a weak handle that reads as null
// once the tree it points to is gone. Main thread only.
#include <engine/Handle.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "data/Contracts.h"

template <class T>
class DataContainer {
public:
    // The loaded root, loaded on first access. When the built-in file is missing or unreadable the
    // load fails once with one error line and the handle stays empty until the next Reload.
    static engine::Handle<T> Data();
    static bool HasData() { return instance != nullptr; }

    // Selects the data set; the caller reloads. Also the text folder of the default record store
    // and, through the listener, the analytics name prefix "." + postfix.
    static void SetPostfix(const std::string& pf);
    static std::string GetPostfix();  // empty when never set
    // Called by SetPostfix with "." + postfix (the analytics helpers of the services install it).
    static void SetPostfixListener(std::function<void(const std::string& prefix)> listener);

    static void Reload();
    // Loads and returns a new root without keeping it; none on failure.
    static std::unique_ptr<T> LoadBinary();

    // "Data.Root" for the data root.
    static std::string TypeName();
    // "Data.Root.B.bin" with the postfix B, "Data.Root.bin" without.
    static std::string ResourceName();

    // Authoring forms, not used by the game.
    static std::unique_ptr<T> Load();   // JSON form through JsonFileSystem::Read(TypeName())
    static void Save(const T* target);  // JSON form through JsonFileSystem::Write
    // DataDir()/Data/Resources/<type name>[.<postfix>].bin.bytes, zero values written too.
    static bool SaveBinary(const T* target);
    // Decodes a downloaded data file; when it decodes it replaces the loaded root.
    static bool LoadBinaryFromFile(const std::string& path);

    // Forgets the root, the postfix and the failure mark (tests).
    static void ResetForTests();

private:
    static std::unique_ptr<T> instance;
    static std::optional<std::string> postfix;
    static bool loadFailed;
    static std::function<void(const std::string&)> postfixListener;
};

extern template class DataContainer<Data::Root>;

// The game's accessor of the data root: Root::Data(). No Root object is ever made.
class Root : public DataContainer<Data::Root> {
public:
    Root() = delete;
};
