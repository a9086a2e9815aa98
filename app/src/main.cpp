// Tarnwhistle: starts the engine, runs the game loop, exits cleanly.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DemoScene.h"
#include "Ovix/Agent.h"
#include "Quill/Editor.h"
#include "Quorvane/DeviceServices.h"
#include "Quorvane/Launch.h"
#include "Quorvane/Promotion/AdUnits.h"
#include "data/DataContainer.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "engine/SceneObject.h"
#include "engine/media/AudioSystem.h"
#include "engine/media/Window.h"
#include "platform/CloudDatabase.h"
#include "seams/GameSoundBridge.h"
#include "tarnwhistle/App.h"
#include "tarnwhistle/AppServices.h"
#include "tarnwhistle/MainPage.h"
#include "tarnwhistle/ServiceBridge.h"

namespace {

// Filled by Parse and then read by main. Negative frame and time values mean the option was not
// given, which leaves 0 free as a real request.
struct Options {
    long long frames = -1;  // run this many frames, then quit (-1: until closed)
    double seconds = -1;    // or this many seconds of game time
    bool manualClock = false;
    bool headless = false;
    std::string screenshot;  // PNG of one frame, after screenshotFrame frames or screenshotSeconds
    long long screenshotFrame = -1;
    double screenshotSeconds = -1;
    int level = 0;      // the level the play page opens with, counted from 1 (0: the start-up's choice)
    bool demo = false;  // the media demonstration instead of the game
    // Has an effect only together with simulatedAds, as main reads it in that branch alone.
    bool videoFill = true;
    bool simulatedAds =
        false;            // the offline stand-ins instead of the ad, consent, analytics and cloud services
    bool agent = false;   // the test agent for this run only
    bool editor = false;  // the level editor instead of the game
    Quill::EditorOptions editorOptions;
};

void Usage(std::FILE* out) {
    std::fprintf(
        out,
        "usage: tarnwhistle [options]\n"
        "  --level N                 open the play page on level N (1 to the number of levels)\n"
        "  --frames N                quit after N frames\n"
        "  --seconds S               quit after S seconds\n"
        "  --screenshot PATH         save a PNG of frame --screenshot-frame N (default 1) or after\n"
        "                            --screenshot-seconds S; without --frames/--seconds the game then quits\n"
        "  --screenshot-frame N      the frame of the screenshot\n"
        "  --screenshot-seconds S    the time of the screenshot\n"
        "  --headless                draw offscreen (the default when there is no display)\n"
        "  --data-dir DIR            keep preferences and logs in DIR (default $XDG_DATA_HOME/tarnwhistle)\n"
        "  --manual-clock            step frames as fast as possible at 1/60 s each\n"
        "  --simulated-ads           offline stand-ins for ads, consent, analytics and the cloud\n"
        "  --no-video-fill           with them, the rewarded videos have no fill (reward buttons fail)\n"
        "  --demo                    show the drawing demonstration instead of the game\n"
        "  --agent                   turn the test agent on for this run (127.0.0.1:14813)\n"
        "  --editor                  open the level editor instead of the game\n"
        "  --editor-root DIR         the editor's level folder (default: the preference EditorRoot, else\n"
        "                            the working folder)\n"
        "  --editor-level N          the level the editor shows first\n"
        "  --editor-author TEXT      the author written into saved levels\n"
        "  --editor-pack             pack the level set after each save\n"
        "  --help, -h                this list\n");
}

// The result is always false, so Parse can print its message and give up in one return statement.
bool Fail(const std::string& message) {
    std::fprintf(stderr, "tarnwhistle: %s\n", message.c_str());
    return false;
}

// Accepts the text only if strtoll used all of it, so "12x", "abc" and an empty string fail. errno
// is cleared first because an overflow is told from a real limit value only by it. On failure out
// keeps its old value.
bool WholeNumber(const char* text, long long min, long long& out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < min) return false;
    out = v;
    return true;
}

// Written as !(v >= 0) so that "nan", which strtod accepts, is refused: every comparison with it
// is false. The upper limit also stops "inf". As in WholeNumber, the whole text must be used and
// out changes only on success.
bool Seconds(const char* text, double& out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (errno != 0 || *end != '\0' || !(v >= 0) || v > 1e9) return false;
    out = v;
    return true;
}

// The screenshot's folder must exist and be writable before the game starts.
bool ScreenshotWritable(const std::string& path, std::string& why) {
    namespace fs = std::filesystem;
    // A bare name such as "shot.png" has an empty parent path, which stands for the working
    // folder. The checks need a real name, hence the ".".
    fs::path folder = fs::path(path).parent_path();
    if (folder.empty()) folder = ".";
    // With an error code the folder tests return false on a file system error instead of throwing,
    // so the player gets a message and not an abort.
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        why = "the screenshot folder " + folder.string() + " does not exist";
        return false;
    }
    if (::access(folder.c_str(), W_OK) != 0) {
        why = "the screenshot folder " + folder.string() + " is not writable";
        return false;
    }
    // An existing folder at the path itself would pass both tests above, though no picture can be
    // written under that name.
    if (fs::is_directory(path, ec)) {
        why = "the screenshot path " + path + " is a folder, not a file";
        return false;
    }
    return true;
}

// Returns false after printing the first error. Options are applied as they are read, so those
// before the bad one have already taken effect, the data folder among them.
bool Parse(int argc, char** argv, Options& o) {
    // The editor's own options first; what it does not know is the game's.
    std::vector<std::string> args;
    std::string editorError;
    if (!Quill::ParseEditorOptions(std::vector<std::string>(argv + 1, argv + argc), o.editorOptions, args,
                                   editorError))
        return Fail(editorError);
    // The program name goes back in front because the loop below starts at 1, as with a normal
    // argv. It must happen before the pointers are taken: inserting moves the strings, and short
    // ones keep their text inside the object.
    args.insert(args.begin(), argv[0]);
    std::vector<char*> rest;
    // The pointers refer to the text inside args, so args must not change from here until the loop
    // ends.
    for (auto& a : args) rest.push_back(a.data());
    argc = static_cast<int>(rest.size());
    argv = rest.data();
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the following argument and steps i past it, or gives nullptr at the end of the
        // list. It does not look at what it takes: in "--frames --demo" the word "--demo" becomes
        // the value and is then refused as a number.
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--frames" || a == "--screenshot-frame" || a == "--level") {
            const char* v = next();
            long long n = 0;
            if (!v) return Fail(a + " needs a number");
            // The limit of one billion also keeps the level within an int, so the cast below
            // cannot overflow.
            if (!WholeNumber(v, a == "--level" ? 1 : 0, n) || n > 1000000000LL)
                return Fail(a + " takes a whole number" + (a == "--level" ? " from 1" : " from 0") +
                            ", not \"" + v + "\"");
            if (a == "--frames") o.frames = n;
            if (a == "--screenshot-frame") o.screenshotFrame = n;
            if (a == "--level") o.level = static_cast<int>(n);
        } else if (a == "--seconds" || a == "--screenshot-seconds") {
            const char* v = next();
            double d = 0;
            if (!v) return Fail(a + " needs a number of seconds");
            if (!Seconds(v, d))
                return Fail(a + " takes a number of seconds from 0, not \"" + std::string(v) + "\"");
            if (a == "--seconds")
                o.seconds = d;
            else
                o.screenshotSeconds = d;
        } else if (a == "--data-dir") {
            const char* v = next();
            if (!v || !*v) return Fail("--data-dir needs a folder");
            // Applied during parsing, not stored in the options, because main asks for the log and
            // preferences paths right after Parse returns.
            engine::Paths::SetDataDir(v);
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--screenshot") {
            const char* v = next();
            if (!v || !*v) return Fail("--screenshot needs a file path");
            std::string why;
            if (!ScreenshotWritable(v, why)) return Fail(why);
            o.screenshot = v;
        } else if (a == "--demo") {
            o.demo = true;
        } else if (a == "--agent") {
            o.agent = true;
        } else if (a == "--editor") {
            o.editor = true;
        } else if (a == "--manual-clock") {
            o.manualClock = true;
        } else if (a == "--no-video-fill") {
            // Switches the simulated services on as well, since the fill setting means nothing to
            // the real ones. The order of the two options does not matter.
            o.videoFill = false;
            o.simulatedAds = true;
        } else if (a == "--simulated-ads") {
            o.simulatedAds = true;
        } else if (a == "--help" || a == "-h") {
            // Ends the process here, before the engine, log or preferences exist. Arguments after
            // it in the list are not checked.
            Usage(stdout);
            std::exit(0);
        } else {
            return Fail("unknown option: " + a);
        }
    }
    return true;
}

// The test agent's AdShow makes real units through the ad manager's factories. The units live as
// long as this object (the agent never destroys them), which ends before the engine does.
class AgentAdUnits {
public:
    AgentAdUnits() {
        using namespace Quorvane::Promotion;
        // The callbacks capture the shared list and not this object, so a copy of the maker that
        // outlives it would still add to a valid list.
        auto kept = units_;
        Ovix::AdUnitMaker maker;
        maker.banner = [kept](const std::string& network, const std::string& key, auto result) {
            std::shared_ptr<Banner> unit = Banner::Create(network, key, true);
            // Stored before loading starts, because the local pointer is gone when this function
            // returns and the unit must live until its load callback comes.
            kept->push_back(unit);
            unit->Initialize();
            // The callbacks hold the unit weakly. A strong pointer would tie the unit to its own
            // callback and could keep it alive after the list is cleared. Once the unit is gone, a
            // late request to show it does nothing.
            std::weak_ptr<Banner> weak = unit;
            unit->Load([weak, result](bool loaded) {
                result(loaded, [weak] {
                    if (auto u = weak.lock()) u->Show();
                });
            });
        };
        maker.interstitial = [kept](const std::string& network, const std::string& key,
                                    const std::vector<std::string>& placements, auto result) {
            std::shared_ptr<Interstitial> unit = Interstitial::Create(network, key, placements);
            kept->push_back(unit);
            std::weak_ptr<Interstitial> weak = unit;
            unit->Load([weak, result](bool loaded) {
                result(loaded, [weak](const std::string& zone, Ovix::AdUnitMaker::InterstitialClosed closed) {
                    if (auto u = weak.lock()) u->Show(zone, nullptr, closed);
                });
            });
        };
        maker.video = [kept](const std::string& network, const std::string& key,
                             const std::vector<std::string>& placements) {
            kept->push_back(Video::Create(network, key, placements));
        };
        Ovix::SetAdUnitMaker(std::move(maker));
    }
    ~AgentAdUnits() {
        // The maker is replaced first, so no new unit can be requested through it while the old
        // ones are being dropped.
        Ovix::SetAdUnitMaker({});
        units_->clear();
    }
    // A copy would share units_, and its destructor would remove the maker and empty the list
    // while the first object still needs them.
    AgentAdUnits(const AgentAdUnits&) = delete;
    AgentAdUnits& operator=(const AgentAdUnits&) = delete;

private:
    // shared_ptr<void> lets one list hold banners, interstitials and videos alike. Each pointer
    // remembers how to delete its own type, so clearing the list destroys them properly.
    std::shared_ptr<std::vector<std::shared_ptr<void>>> units_ =
        std::make_shared<std::vector<std::shared_ptr<void>>>();
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!Parse(argc, argv, options)) {
        std::fprintf(stderr, "run tarnwhistle --help for the options\n");
        return 2;
    }
    engine::Log::SetFile(engine::Paths::LogFile());
    engine::Log::Info("Tarnwhistle starting; data folder " + engine::Paths::DataDir());

    // Declared outside the block below so that it outlives the engine, window and audio. They are
    // destroyed at the block's end, in reverse order, while these preferences are still current,
    // and whatever they store while closing is included in the final Save.
    engine::Preferences prefs(engine::Paths::PreferencesFile());
    engine::Preferences::SetCurrent(&prefs);
    int exitCode = 0;
    {
        engine::EngineOptions eo;
        eo.manualClock = options.manualClock;
        engine::Engine eng(eo);
        engine::Window window(
            {.title = options.editor ? "Tarnwhistle Level Editor" : "Tarnwhistle",
             .designWidth = options.editor ? 1280 : 640,
             .designHeight = options.editor ? 800 : 1136,
             .mode = options.headless ? engine::WindowMode::Headless : engine::WindowMode::Auto});
        // The first screens' art as the last run rasterised it: a start draws without rasterising.
        window.GetGraphics().KeepRastersIn(engine::Paths::DataDir() + "/raster-cache");
        if (!options.screenshot.empty()) {
            // The game quits after the picture only if no length of run was given; with --frames
            // or --seconds that limit decides.
            bool quitAfter = options.frames < 0 && options.seconds < 0;
            window.ScheduleScreenshot(options.screenshot, options.screenshotFrame, options.screenshotSeconds,
                                      [&eng, quitAfter](bool) {
                                          if (quitAfter) eng.Quit();
                                      });
        }
        // Nobody hears a headless game: no sound device and no mixing thread.
        engine::AudioSystem audio({.openDevice = !window.IsHeadless()});

        // The framework's seams and object template; the play scene's Director starts it.
        Quorvane::LaunchOptions fw;
        fw.settings.appID = "tarnwhistle";
        fw.initPlatform = options.editor;  // in the game the play scene's Director starts the platform
        Quorvane::UseDeviceServices(fw);
        if (options.simulatedAds) {
            tarnwhistle::InstallSimulatedAds(fw.serviceComponents);
            tarnwhistle::SimulatedAdManager::fill = options.videoFill;
        } else {
            tarnwhistle::InstallServices(fw);
        }
        fw.agentFactory = Ovix::AgentFactory();
        Quorvane::Launch(fw);
        AgentAdUnits agentAdUnits;
        if (options.agent) Ovix::EnableForThisRun();
        GameSound::SetPlayer(tarnwhistle::MakeAPSoundPlayer());

        if (options.level > 0) {
            // The level must exist in the data set the game will play.
            DataContainer<Data::Root>::SetPostfix(prefs.TextValue("DataSet", "B"));
            DataContainer<Data::Root>::Reload();
            auto root = DataContainer<Data::Root>::Data();
            const int count = root && root->pack ? static_cast<int>(root->pack->levels.size()) : 0;
            if (count > 0 && options.level > count) {
                std::fprintf(stderr, "tarnwhistle: --level %d is out of range: the game has levels 1 to %d\n",
                             options.level, count);
                exitCode = 2;
            }
            tarnwhistle::Director::requestedLevel = options.level;
        }
        // A bad level skips the scenes and the loop but does not return early, so the shutdown
        // steps at the end of main still run.
        if (exitCode == 0) {
            // The ads stand still while the designer edits, in the editor's program mode and on
            // the play scene's edit page alike.
            options.editorOptions.settings.stopAds = [] { tarnwhistle::AdManager::Stop(); };
            // The hook is a static member that lasts longer than main's options, so the lambda
            // keeps its own copy of them. Each edit page then works on a further copy, in which
            // the page's own stopAds replaces the one set above.
            tarnwhistle::MainPage::addEditPage =
                [editor = options.editorOptions](engine::SceneObject* pages, std::function<void()> stopAds) {
                    Quill::EditorOptions o = editor;
                    o.settings.stopAds = std::move(stopAds);
                    Quill::AddEditPage(pages, std::move(o));
                };
            // When both are given, --editor wins over --demo.
            if (options.editor) {
                DataContainer<Data::Root>::SetPostfix(prefs.TextValue("DataSet", "B"));
                DataContainer<Data::Root>::Reload();
                Quill::OpenEditor(eng.Scenes(), options.editorOptions);
            } else if (options.demo) {
                tarnwhistle::RegisterDemoScene(eng.Scenes());
                eng.Scenes().OpenScene("Demo");
            } else {
                tarnwhistle::RegisterGameScenes(eng.Scenes());
                eng.Scenes().OpenScene("loading");
            }
            eng.Run(options.frames, options.seconds);
        }
    }
    platform::CloudDatabase::ShutDown();  // its requests end now, not in static destruction
    prefs.Save();
    // prefs is destroyed when main returns. Clearing the current pointer after the save means that
    // code running later finds no preferences instead of a dangling pointer.
    engine::Preferences::SetCurrent(nullptr);
    if (exitCode == 0) engine::Log::Info("Tarnwhistle exits cleanly");
    return exitCode;
}
