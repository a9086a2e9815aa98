// Tarnwhistle: starts the engine, runs the game loop, exits cleanly.
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"

namespace {

struct Options {
    int frames = -1;        // run this many frames, then quit (-1: until closed)
    double seconds = -1;    // or this many seconds of game time
    bool manualClock = false;
};

void Usage() {
    std::fprintf(stderr,
                 "usage: tarnwhistle [--frames N] [--seconds S] [--data-dir DIR] [--manual-clock]\n"
                 "  --frames N      quit after N frames\n"
                 "  --seconds S     quit after S seconds\n"
                 "  --data-dir DIR  keep preferences and logs in DIR\n"
                 "  --manual-clock  step frames as fast as possible at 1/60 s each\n");
}

bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--frames") {
            const char* v = next();
            if (!v) return false;
            o.frames = std::atoi(v);
        } else if (a == "--seconds") {
            const char* v = next();
            if (!v) return false;
            o.seconds = std::atof(v);
        } else if (a == "--data-dir") {
            const char* v = next();
            if (!v) return false;
            engine::Paths::SetDataDir(v);
        } else if (a == "--manual-clock") {
            o.manualClock = true;
        } else if (a == "--help" || a == "-h") {
            Usage();
            std::exit(0);
        } else {
            std::fprintf(stderr, "unknown option: %s\n", a.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!Parse(argc, argv, options)) {
        Usage();
        return 2;
    }
    engine::Log::SetFile(engine::Paths::DataDir() + "/tarnwhistle.log");
    engine::Log::Info("Tarnwhistle starting; data folder " + engine::Paths::DataDir());

    engine::Preferences prefs(engine::Paths::DataDir() + "/prefs.sqlite");
    engine::Preferences::SetCurrent(&prefs);
    {
        engine::EngineOptions eo;
        eo.manualClock = options.manualClock;
        engine::Engine eng(eo);
        eng.Run(options.frames, options.seconds);
    }
    prefs.Save();
    engine::Preferences::SetCurrent(nullptr);
    engine::Log::Info("Tarnwhistle exits cleanly");
    return 0;
}
