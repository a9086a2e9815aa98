#include "engine/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "engine/Log.h"

// Relative paths only, set by the build: from the executable's folder to the installed resources,
// and from the top of a build tree to its assembled resources.
#ifndef TW_RESOURCE_FROM_BIN
#define TW_RESOURCE_FROM_BIN "../share/tarnwhistle"
#endif
#ifndef TW_RESOURCE_SUBDIR
#define TW_RESOURCE_SUBDIR "share/tarnwhistle"
#endif

namespace engine {
namespace {

namespace fs = std::filesystem;

// Constant-initialised: usable before main and from any thread.
std::mutex pathsMutex;
std::string explicitDataDir;
std::string resolvedDataDir;  // empty until first resolved
bool dataDirCreated = false;
std::string explicitResourceDir;
std::string besideExecutable;  // resolved once; the executable does not move while it runs

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string HomeDir() {
    std::string home = Env("HOME");
    if (!home.empty()) return home;
    struct passwd pw {};
    struct passwd* result = nullptr;
    char buf[4096];
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &result) == 0 && result && result->pw_dir)
        return result->pw_dir;
    return {};
}

std::string ResolveDataDir() {
    if (!explicitDataDir.empty()) return explicitDataDir;
    std::string dir = Env("TARNWHISTLE_DATA_DIR");
    if (!dir.empty()) return dir;
    // XDG says a relative XDG_DATA_HOME is invalid and must be ignored.
    std::string xdg = Env("XDG_DATA_HOME");
    if (!xdg.empty() && xdg.front() == '/') return (fs::path(xdg) / "tarnwhistle").string();
    std::string home = HomeDir();
    if (!home.empty()) return (fs::path(home) / ".local" / "share" / "tarnwhistle").string();
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    return ((ec ? fs::path(".") : cwd) / "tarnwhistle-data").string();
}

// Creates `dir` and its parents; the error text, empty on success.
std::string CreateDir(const std::string& dir) {
    if (dir.empty()) return "cannot create a folder with an empty name";
    std::error_code ec, statEc;
    fs::create_directories(dir, ec);
    if (fs::is_directory(dir, statEc)) return {};
    return "cannot create folder " + dir + ": " + (ec ? ec.message() : std::string("not a folder"));
}

}  // namespace

std::string Paths::DataDir() {
    std::string dir, error;
    {
        // Created under the lock so no caller sees the folder before it exists.
        std::lock_guard lock(pathsMutex);
        if (resolvedDataDir.empty()) resolvedDataDir = ResolveDataDir();
        dir = resolvedDataDir;
        if (!dataDirCreated) {
            error = CreateDir(dir);
            dataDirCreated = error.empty();  // on failure, try again next time
        }
    }
    if (!error.empty()) Log::Error(error);  // outside the lock: a log hook may ask for paths
    return dir;
}

void Paths::SetDataDir(const std::string& dir) {
    std::lock_guard lock(pathsMutex);
    explicitDataDir = dir;
    resolvedDataDir.clear();
    dataDirCreated = false;
}

std::string Paths::LogFile() { return (fs::path(DataDir()) / "tarnwhistle.log").string(); }

std::string Paths::PreferencesFile() { return (fs::path(DataDir()) / "preferences.sqlite").string(); }

std::string Paths::ResourceDir() {
    std::lock_guard lock(pathsMutex);
    if (!explicitResourceDir.empty()) return explicitResourceDir;
    std::string dir = Env("TARNWHISTLE_RESOURCES");
    if (!dir.empty()) return dir;
    if (besideExecutable.empty()) {
        std::error_code ec;
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        besideExecutable = ResourceDirBeside(ec ? fs::current_path(ec).string() : exe.parent_path().string());
    }
    return besideExecutable;
}

std::string Paths::ResourceDirBeside(const std::string& executableDir) {
    std::error_code ec;
    const fs::path installed = (fs::path(executableDir) / TW_RESOURCE_FROM_BIN).lexically_normal();
    if (fs::is_directory(installed, ec)) return installed.string();
    // Inside a build tree, tools and tests sit at other depths than the game: the tree's top is the
    // folder above them that holds CMakeCache.txt.
    fs::path p = fs::path(executableDir).lexically_normal();
    for (int up = 0; up < 4 && !p.empty(); ++up, p = p.parent_path()) {
        if (fs::exists(p / "CMakeCache.txt", ec) && fs::is_directory(p / TW_RESOURCE_SUBDIR, ec))
            return (p / TW_RESOURCE_SUBDIR).string();
        if (p == p.root_path()) break;
    }
    return installed.string();  // missing: the resource loader's errors name where it looked
}

void Paths::SetResourceDir(const std::string& dir) {
    std::lock_guard lock(pathsMutex);
    explicitResourceDir = dir;
}

bool Paths::EnsureDir(const std::string& dir) {
    std::string error = CreateDir(dir);
    if (error.empty()) return true;
    Log::Error(error);
    return false;
}

}  // namespace engine
