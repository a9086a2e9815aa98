#pragma once
// The record store: where player records (and the editor's text files) are read and written.
// JsonFileSystem is the static facade; the store behind it is replaceable at launch (the cloud
// store installs itself before anything reads a record). ResourceFileSystem is the default and
// keeps every record as one text entry of the engine's preference store.
#include <memory>
#include <optional>
#include <string>

class IJsonFileSystem {
public:
    virtual ~IJsonFileSystem() = default;
    // A whole text file named by path; none when it cannot be read.
    virtual std::optional<std::string> Read(const std::string& path) = 0;
    virtual void Write(const std::string& path, const std::string& content) = 0;
    // The record text stored under key, or the empty text.
    virtual std::string LoadContext(const std::string& key) = 0;
    virtual void SaveContext(const std::string& key, const std::string& content) = 0;
};

namespace Data {
// Writes a whole text file through a temporary file beside it, so that a failed write leaves any
// earlier file whole. The folder must exist. False, with the reason in `error`, on failure.
bool WriteTextFile(const std::string& path, const std::string& text, std::string& error);
}  // namespace Data

class JsonFileSystem {
public:
    static bool HasVaileFileSystem();
    // Replaces any earlier store; an empty pointer leaves no store installed.
    static void SetFileSystem(std::shared_ptr<IJsonFileSystem> store);
    static std::shared_ptr<IJsonFileSystem> FileSystem();

    // Forward to the installed store. Without one they log an error and give a neutral result.
    static std::optional<std::string> Read(const std::string& path);
    static void Write(const std::string& path, const std::string& content);
    static std::string LoadContext(const std::string& key);
    // An empty key stores nothing: a store keyed by path (the cloud one) would overwrite its root.
    static void SaveContext(const std::string& key, const std::string& content);

private:
    static std::shared_ptr<IJsonFileSystem> fsInterface;
};

// Records as preference texts of engine::Preferences::Current(); text files from the data folder.
class ResourceFileSystem : public IJsonFileSystem {
public:
    // The data set's text folder name (set by DataContainer<T>::SetPostfix).
    static std::optional<std::string> subPath;

    // DataDir()/Data/text/<subPath>/<path>.txt, both ways; a write makes the folder and replaces
    // the file whole (a failed write logs and leaves the earlier file).
    std::optional<std::string> Read(const std::string& path) override;
    void Write(const std::string& path, const std::string& content) override;
    std::string LoadContext(const std::string& key) override;
    void SaveContext(const std::string& key, const std::string& content) override;  // no flush
};
