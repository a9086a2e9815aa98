// Starts the game headless for one frame, again and again, and reads from its log how long after
// the program started the first frame was shown (the window writes that line). The first start of a fresh
// data folder (the preference store is created) is left out: a player's second start is the usual one.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FrameCost.h"

namespace {

namespace fs = std::filesystem;

// The figure of the last "First frame shown N ms after the program started" line, or -1.
double FirstFrameMs(const fs::path& log) {
    std::ifstream in(log);
    std::string line;
    double ms = -1;
    const std::string mark = "First frame shown ";
    while (std::getline(in, line))
        if (auto at = line.find(mark); at != std::string::npos)
            ms = std::atof(line.c_str() + at + mark.size());
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 15;
    if (argc > 1) runs = std::max(1, std::atoi(argv[1]));
    const fs::path dir = fs::temp_directory_path() / ("tw_startup_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const std::string command =
        "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" + std::string(TW_GAME_BINARY) +
        "' --headless --manual-clock --frames 1 --data-dir '" + dir.string() + "' > /dev/null 2>&1";
    std::vector<double> times;
    for (int i = 0; i <= runs; ++i) {
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "the game did not run: %s\n", command.c_str());
            fs::remove_all(dir);
            return 1;
        }
        const double ms = FirstFrameMs(dir / "tarnwhistle.log");
        if (i > 0 && ms >= 0) times.push_back(ms);
    }
    fs::remove_all(dir);
    if (times.empty()) {
        std::fprintf(stderr, "the game's log names no first frame\n");
        return 1;
    }
    std::printf("first frame: %.0f ms after the program started (median of %zu starts)\n",
                benchcost::Median(times), times.size());
    return 0;
}
