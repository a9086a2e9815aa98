// Tarnwhistle: starts the engine, runs the game loop, exits cleanly.
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "engine/media/AudioSystem.h"
#include "engine/media/Window.h"

#include "Quorvane/DeviceServices.h"
#include "Quorvane/Launch.h"
#include "data/DataContainer.h"

#include "DemoScene.h"
#include "GameSoundBridge.h"
#include "PlayField.h"

namespace {

struct Options {
    int frames = -1;        // run this many frames, then quit (-1: until closed)
    double seconds = -1;    // or this many seconds of game time
    bool manualClock = false;
    bool headless = false;
    std::string screenshot;         // PNG of one frame, after screenshotFrame frames or screenshotSeconds
    long long screenshotFrame = -1;
    double screenshotSeconds = -1;
    int level = 1;      // the level the play field opens with, counted from 1
    bool demo = false;  // the media demonstration instead of the play field
};

void Usage() {
    std::fprintf(stderr,
                 "usage: tarnwhistle [--frames N] [--seconds S] [--data-dir DIR] [--manual-clock] [--headless]\n"
                 "                   [--screenshot PATH [--screenshot-frame N | --screenshot-seconds S]]\n"
                 "  --frames N      quit after N frames\n"
                 "  --seconds S     quit after S seconds\n"
                 "  --data-dir DIR  keep preferences and logs in DIR\n"
                 "  --manual-clock  step frames as fast as possible at 1/60 s each\n"
                 "  --headless      draw offscreen (the default when there is no display)\n"
                 "  --level N       play level N (default 1)\n"
                 "  --demo          show the drawing demonstration instead of a level\n"
                 "  --screenshot PATH         save a PNG of frame N (default 1) or after S seconds;\n"
                 "                            without --frames/--seconds the game then quits\n");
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
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--screenshot" || a == "--screenshot-frame" || a == "--screenshot-seconds") {
            const char* v = next();
            if (!v) return false;
            if (a == "--screenshot") o.screenshot = v;
            if (a == "--screenshot-frame") o.screenshotFrame = std::atoll(v);
            if (a == "--screenshot-seconds") o.screenshotSeconds = std::atof(v);
        } else if (a == "--level") {
            const char* v = next();
            if (!v || std::atoi(v) < 1) return false;
            o.level = std::atoi(v);
        } else if (a == "--demo") {
            o.demo = true;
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
    engine::Log::SetFile(engine::Paths::LogFile());
    engine::Log::Info("Tarnwhistle starting; data folder " + engine::Paths::DataDir());

    engine::Preferences prefs(engine::Paths::PreferencesFile());
    engine::Preferences::SetCurrent(&prefs);
    {
        engine::EngineOptions eo;
        eo.manualClock = options.manualClock;
        engine::Engine eng(eo);
        engine::Window window({.mode = options.headless ? engine::WindowMode::Headless : engine::WindowMode::Auto});
        if (!options.screenshot.empty()) {
            bool quitAfter = options.frames < 0 && options.seconds < 0;
            window.ScheduleScreenshot(options.screenshot, options.screenshotFrame, options.screenshotSeconds,
                                      [&eng, quitAfter](bool) { if (quitAfter) eng.Quit(); });
        }
        // Nobody hears a headless game: no sound device and no mixing thread.
        engine::AudioSystem audio({.openDevice = !window.IsHeadless()});

        // The framework comes up in its fixed order; the data root loads once it stands.
        Quorvane::LaunchOptions fw;
        fw.settings.appID = "tarnwhistle";
        Quorvane::UseDeviceServices(fw);
        Quorvane::Launch(fw);
        DataContainer<Data::Root>::SetPostfix("B");
        DataContainer<Data::Root>::Reload();
        GameSound::SetPlayer(tarnwhistle::MakeAPSoundPlayer());

        if (options.demo) {
            tarnwhistle::RegisterDemoScene(eng.Scenes());
            eng.Scenes().OpenScene("Demo");
        } else {
            PlayField::RegisterScene(eng.Scenes(), "Play", options.level - 1);
            eng.Scenes().OpenScene("Play");
        }
        eng.Run(options.frames, options.seconds);
    }
    prefs.Save();
    engine::Preferences::SetCurrent(nullptr);
    engine::Log::Info("Tarnwhistle exits cleanly");
    return 0;
}
