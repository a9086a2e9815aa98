// How soon after exec the game shows its first frame, beside a bare SDL program that only opens a
// window and presents once, started the same way in the same run. The game's log names the wall-
// clock moment of its first frame ("First frame shown ..." with the line's time stamp); the bare
// program prints its own. The first start of a fresh data folder (the preference store is made,
// the art's rasters are stored) is left out: a player's second start is the usual one. The game's
// time to main ("Tarnwhistle starting") is printed beside it: what loading its libraries costs.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FrameCost.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

double NowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The wall-clock time (ms since the epoch) of a log line's stamp "YYYY-MM-DDTHH:MM:SS.mmmZ".
double StampMs(const std::string& line) {
    std::tm tm{};
    int ms = 0;
    if (std::sscanf(line.c_str(), "%d-%d-%dT%d:%d:%d.%dZ", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                    &tm.tm_min, &tm.tm_sec, &ms) != 7)
        return -1;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    return static_cast<double>(timegm(&tm)) * 1000.0 + ms;
}

// The time stamp of the last line holding `what`, or -1.
double LastStamp(const fs::path& log, const std::string& what) {
    std::ifstream in(log);
    std::string line;
    double at = -1;
    while (std::getline(in, line))
        if (line.find(what) != std::string::npos) at = StampMs(line);
    return at;
}

// Starts the program (no shell in between), its output to `out`; the exit status, or -1.
int Run(const std::vector<std::string>& args, const fs::path& out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 15;
    if (argc > 1) runs = std::max(1, std::atoi(argv[1]));
    // Another build of the game (an older one kept aside) measured in its place.
    const std::string gameBinary = argc > 2 ? argv[2] : TW_GAME_BINARY;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const fs::path dir = fs::temp_directory_path() / ("tw_startup_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::vector<std::string> game = {gameBinary, "--headless", "--manual-clock",       "--frames",
                                           "1",        "--data-dir", (dir / "data").string()};
    const std::vector<std::string> bare = {TW_BARE_SDL_BINARY};
    std::vector<double> gameMs, bareMs, mainMs;
    // Interleaved, so that a busy moment of the machine weighs on both alike.
    for (int i = 0; i <= runs; ++i) {
        double start = NowMs();
        if (Run(game, dir / "game.out") != 0) {
            std::fprintf(stderr, "the game did not run: %s\n", gameBinary.c_str());
            fs::remove_all(dir);
            return 1;
        }
        const double shown = LastStamp(dir / "data" / "tarnwhistle.log", "First frame shown ");
        const double started = LastStamp(dir / "data" / "tarnwhistle.log", "Tarnwhistle starting");
        if (i > 0 && shown >= 0) gameMs.push_back(shown - start);
        if (i > 0 && started >= 0) mainMs.push_back(started - start);
        start = NowMs();
        if (Run(bare, dir / "bare.out") != 0) {
            std::fprintf(stderr, "the bare SDL program did not run\n");
            fs::remove_all(dir);
            return 1;
        }
        std::ifstream in(dir / "bare.out");
        double presented = -1;
        if (in >> presented && i > 0) bareMs.push_back(presented - start);
    }
    fs::remove_all(dir);
    if (gameMs.empty() || bareMs.empty()) {
        std::fprintf(stderr, "no first frame was measured\n");
        return 1;
    }
    const double g = benchcost::Median(gameMs), b = benchcost::Median(bareMs);
    std::printf(
        "first frame: %.0f ms after exec = %.1fx a bare SDL program (%.0f ms; medians of %zu starts)\n", g,
        b > 0 ? g / b : 0.0, b, gameMs.size());
    if (!mainMs.empty()) std::printf("game's main reached %.0f ms after exec\n", benchcost::Median(mainMs));
    return 0;
}
