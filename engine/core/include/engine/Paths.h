#pragma once
// Where the game keeps its files. Safe to call from any thread.
#include <string>

namespace engine {

class Paths {
public:
    // The data folder: the one set (--data-dir), else $TARNWHISTLE_DATA_DIR, else
    // $XDG_DATA_HOME/tarnwhistle, else ~/.local/share/tarnwhistle. Created on first use.
    // Returned by value: another thread may set it meanwhile.
    static std::string DataDir();
    // An empty text goes back to the environment's choice.
    static void SetDataDir(const std::string& dir);
    // Files the engine keeps in the data folder.
    static std::string LogFile();          // DataDir()/tarnwhistle.log (capped: see Log::SetFileLimit)
    static std::string PreferencesFile();  // DataDir()/preferences.sqlite
    // The installed resource folder: the one set, else $TARNWHISTLE_RESOURCES, else the one found
    // relative to the running executable (ResourceDirBeside). An empty text goes back to the default.
    static std::string ResourceDir();
    static void SetResourceDir(const std::string& dir);
    // The resources of an executable in `executableDir`: ../share/tarnwhistle (installed, or the
    // game in a build tree), else share/tarnwhistle at the top of the build tree it sits in.
    static std::string ResourceDirBeside(const std::string& executableDir);
    // Creates `dir` and its parents; false (and a log line) when it is not a usable folder.
    static bool EnsureDir(const std::string& dir);
};

}  // namespace engine
