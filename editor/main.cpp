// tarnwhistle-editor: the level editor on the desktop, on the shipped level files.
//   tarnwhistle-editor [--editor-root DIR] [--editor-author TEXT] [--editor-level N] [--editor-pack]
//                      [--data-dir DIR] [--headless] [--frames N] [--screenshot PATH [--screenshot-frame N]]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Quill/Editor.h"
#include "Quorvane/DeviceServices.h"
#include "Quorvane/Launch.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "engine/media/AudioSystem.h"
#include "engine/media/Window.h"
#include "gameplay/GameSound.h"

// Returns 2 for options it cannot take and 0 after a run. ParseEditorOptions gets the arguments
// without the program name and hands back in `rest` what the loop below reads.
int main(int argc, char** argv) {
    Quill::EditorOptions options;
    std::vector<std::string> rest;
    std::string error;
    if (!Quill::ParseEditorOptions(std::vector<std::string>(argv + 1, argv + argc), options, rest, error)) {
        std::fprintf(stderr, "tarnwhistle-editor: %s\n", error.c_str());
        return 2;
    }
    bool headless = false;
    long long frames = -1, shotFrame = 1;
    std::string shot;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const std::string& a = rest[i];
        // An option that needs a value but stands last falls through to the unknown-option branch:
        // a closing "--frames" ends with code 2.
        const bool hasValue = i + 1 < rest.size();
        if (a == "--headless")
            headless = true;
        else if (a == "--data-dir" && hasValue)
            engine::Paths::SetDataDir(rest[++i]);
        else if (a == "--frames" && hasValue)
            frames = std::atoll(rest[++i].c_str());
        else if (a == "--screenshot" && hasValue)
            shot = rest[++i];
        else if (a == "--screenshot-frame" && hasValue)
            shotFrame = std::atoll(rest[++i].c_str());
        else {
            std::fprintf(stderr, "tarnwhistle-editor: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    engine::Log::SetFile(engine::Paths::LogFile());
    engine::Preferences prefs(engine::Paths::PreferencesFile());
    engine::Preferences::SetCurrent(&prefs);
    {
        // The inner scope destroys the audio, the window and the engine, in that order, before the
        // preferences are saved, so a preference set during their shutdown still reaches the file.
        engine::Engine eng;
        engine::Window window({.title = "Tarnwhistle Level Editor",
                               .designWidth = 1280,
                               .designHeight = 800,
                               .mode = headless ? engine::WindowMode::Headless : engine::WindowMode::Auto});
        // Without --frames the screenshot itself ends the run; with a frame count the run goes on
        // to that count.
        if (!shot.empty())
            window.ScheduleScreenshot(shot, shotFrame, -1, [&eng, frames](bool) {
                if (frames < 0) eng.Quit();
            });
        engine::AudioSystem audio;
        Quorvane::LaunchOptions fw;
        fw.settings.appID = "tarnwhistle";
        Quorvane::UseDeviceServices(fw);
        Quorvane::Launch(fw);
        Quill::OpenEditor(eng.Scenes(), options);
        eng.Run(frames, -1);
    }
    prefs.Save();
    // `prefs` is a local object, so the current pointer is cleared before it goes out of scope and
    // would dangle.
    engine::Preferences::SetCurrent(nullptr);
    return 0;
}
