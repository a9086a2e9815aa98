// autoplay: plays shipped levels with one of the simulated players and prints one line per game
// plus the clear rate of each pack.
//   autoplay [--player strong|human] [--seed S] [--seeds N] [--csv FILE] [--candidates K]
//            [--max-turns N] [--jobs J] [--trace] [--resources DIR] FROM [TO]
// --seeds plays every level N times, with the seeds S to S+N-1; --csv writes one row per game
// (level,seed,cleared,turns,score,stars,balls). With --jobs the games are shared out over J
// worker processes (the strong player's workers fork their own look-ahead copies as well). The
// exit code is 0 when every game was cleared, 1 otherwise; the levels that no game cleared are
// named last.
#include <getopt.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "AutoPlayer.h"
#include "datapack/LevelChecker.h"
#include "toolargs/Args.h"

namespace {

struct Record {
    int number, seed, cleared, turns, stars, balls, score, star3Score;
    double gameSeconds, wallSeconds;
    char reason[16];
};

void Usage(std::FILE* to) {
    std::fprintf(
        to,
        "usage: autoplay [--player strong|human] [--seed S] [--seeds N] [--csv FILE] [--candidates K]\n"
        "                [--max-turns N] [--jobs J] [--trace] [--resources DIR] FROM [TO]\n");
}

struct Game {
    int level;
    std::uint32_t seed;
};

Record ToRecord(const autoplay::LevelResult& r, std::uint32_t seed) {
    Record rec{r.number, static_cast<int>(seed), r.cleared,     r.turns,       r.stars, r.balls,
               r.score,  r.star3Score,           r.gameSeconds, r.wallSeconds, {}};
    std::snprintf(rec.reason, sizeof rec.reason, "%s", r.reason.c_str());
    return rec;
}

autoplay::LevelResult FromRecord(const Record& rec) {
    autoplay::LevelResult r;
    r.number = rec.number;
    r.cleared = rec.cleared != 0;
    r.turns = rec.turns;
    r.stars = rec.stars;
    r.balls = rec.balls;
    r.score = rec.score;
    r.star3Score = rec.star3Score;
    r.gameSeconds = rec.gameSeconds;
    r.wallSeconds = rec.wallSeconds;
    r.reason = rec.reason;
    return r;
}

// One worker: plays its share of the games and writes a record per game to `fd`. Every game is
// played in a forked copy of the worker as it stood before its first game: a game leaves state
// behind (pools, physics, saved flags), and the next game must not depend on which came before,
// so that a seed gives the same game with any number of workers.
void Work(const std::vector<Game>& games, autoplay::Options options, const std::string& resources, int fd) {
    autoplay::AutoPlayer player(resources);
    for (const Game& g : games) {
        options.seed = g.seed;
        int fds[2];
        if (pipe(fds) != 0) break;
        std::fflush(stdout);
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            autoplay::LevelResult r =
                player.Ready() ? player.Play(g.level, options) : autoplay::LevelResult{};
            if (!player.Ready()) {
                r.number = g.level;
                r.reason = "no data";
            }
            std::fflush(stdout);  // the copy ends in _exit: its trace lines must be out by then
            const Record rec = ToRecord(r, g.seed);
            [[maybe_unused]] const ssize_t n = write(fds[1], &rec, sizeof rec);
            _exit(0);
        }
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            break;
        }
        Record rec{};
        const ssize_t n = read(fds[0], &rec, sizeof rec);
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (n != static_cast<ssize_t>(sizeof rec)) {  // the copy died: the game counts as lost
            autoplay::LevelResult lost;
            lost.number = g.level;
            lost.reason = "crashed";
            rec = ToRecord(lost, g.seed);
        }
        if (write(fd, &rec, sizeof rec) != static_cast<ssize_t>(sizeof rec)) break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    autoplay::Options options;
    std::string resources;
    std::string csv;
    int jobs = 1, seed = 0, seeds = 1;
    std::vector<int> range;
    enum {
        kCandidates = 'c',
        kMaxTurns = 'm',
        kJobs = 'j',
        kTrace = 't',
        kResources = 'r',
        kHelp = 'h',
        kPlayer = 'p',
        kSeed = 's',
        kSeeds = 'n',
        kCsv = 'o'
    };
    static const option kOptions[] = {{"player", required_argument, nullptr, kPlayer},
                                      {"seed", required_argument, nullptr, kSeed},
                                      {"seeds", required_argument, nullptr, kSeeds},
                                      {"csv", required_argument, nullptr, kCsv},
                                      {"candidates", required_argument, nullptr, kCandidates},
                                      {"max-turns", required_argument, nullptr, kMaxTurns},
                                      {"jobs", required_argument, nullptr, kJobs},
                                      {"trace", no_argument, nullptr, kTrace},
                                      {"resources", required_argument, nullptr, kResources},
                                      {"help", no_argument, nullptr, kHelp},
                                      {nullptr, 0, nullptr, 0}};
    auto number = [](const char* what, std::int64_t min, std::int64_t max, int& out) {
        std::int64_t v = 0;
        if (!toolargs::ReadInt("autoplay", what, optarg, min, max, v)) return false;
        out = static_cast<int>(v);
        return true;
    };
    for (int c; (c = getopt_long(argc, argv, "h", kOptions, nullptr)) != -1;) {
        bool ok = true;
        switch (c) {
            case kCandidates: ok = number("--candidates", 1, 1000, options.candidates); break;
            case kMaxTurns: ok = number("--max-turns", 1, 100000, options.maxTurns); break;
            case kJobs: ok = number("--jobs", 1, 256, jobs); break;
            case kTrace: options.trace = true; break;
            case kPlayer:
                ok = std::string(optarg) == "strong" || std::string(optarg) == "human";
                if (!ok) std::fprintf(stderr, "autoplay: --player is strong or human, not \"%s\"\n", optarg);
                options.style =
                    std::string(optarg) == "human" ? autoplay::Style::Human : autoplay::Style::Strong;
                break;
            case kSeed: ok = number("--seed", 0, 1000000, seed); break;
            case kSeeds: ok = number("--seeds", 1, 1000, seeds); break;
            case kCsv: csv = optarg; break;
            case kResources: resources = optarg; break;
            case kHelp: Usage(stdout); return 0;
            default: ok = false;
        }
        if (!ok) {
            Usage(stderr);
            return toolargs::kUsageError;
        }
    }
    for (int i = optind; i < argc; ++i) {
        int n = 0;
        optarg = argv[i];
        if (!number(i == optind ? "FROM" : "TO", 1, 100000, n)) return toolargs::kUsageError;
        range.push_back(n);
    }
    if (range.empty() || range.size() > 2) {
        Usage(stderr);
        return toolargs::kUsageError;
    }
    const int from = range[0], to = range.size() > 1 ? range[1] : range[0];
    const int games = (to - from + 1) * seeds;
    jobs = std::clamp(jobs, 1, std::max(1, games));

    // Long levels first to every worker in turn: the later levels take the longest.
    std::vector<std::vector<Game>> shares(static_cast<std::size_t>(jobs));
    int k = 0;
    for (int n = to; n >= from; --n)
        for (int s = 0; s < seeds; ++s, ++k)
            shares[static_cast<std::size_t>(k % jobs)].push_back({n, static_cast<std::uint32_t>(seed + s)});

    std::vector<std::pair<pid_t, int>> workers;
    std::fflush(stdout);
    for (const auto& share : shares) {
        int fds[2];
        if (pipe(fds) != 0) {
            std::perror("autoplay: pipe");
            return 1;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            Work(share, options, resources, fds[1]);
            close(fds[1]);
            _exit(0);
        }
        close(fds[1]);
        if (pid < 0) {
            std::perror("autoplay: fork");
            return 1;
        }
        workers.emplace_back(pid, fds[0]);
    }

    // Lines as they come, then the summary in level order.
    std::map<std::pair<int, int>, autoplay::LevelResult> results;  // (level, seed)
    std::vector<int> open;
    for (auto& w : workers) open.push_back(w.second);
    while (!open.empty()) {
        std::vector<int> still;
        for (int fd : open) {
            Record rec;
            const ssize_t n = read(fd, &rec, sizeof rec);
            if (n == static_cast<ssize_t>(sizeof rec)) {
                const autoplay::LevelResult r = FromRecord(rec);
                std::printf("%s\n", autoplay::Describe(r).c_str());
                std::fflush(stdout);
                results[{r.number, rec.seed}] = r;
                still.push_back(fd);
            } else {
                close(fd);
            }
        }
        open = std::move(still);
    }
    for (auto& w : workers) {
        int status = 0;
        waitpid(w.first, &status, 0);
    }

    struct Pack {
        int played = 0, cleared = 0, stars = 0, turns = 0;
    };
    std::map<int, Pack> packs;
    int cleared = 0;
    std::map<int, bool> clearedOnce;  // level -> some game of it was cleared
    for (const auto& [game, r] : results) {
        Pack& p = packs[datapack::PackOfLevel(game.first)];
        clearedOnce[game.first] = clearedOnce[game.first] || r.cleared;
        ++p.played;
        p.cleared += r.cleared;
        p.stars += r.stars;
        p.turns += r.turns;
        cleared += r.cleared;
    }
    std::printf("pack  played  cleared  rate   avg-stars  avg-turns\n");
    for (const auto& [pack, p] : packs)
        std::printf("%4d  %6d  %7d  %4.0f%%  %9.2f  %9.1f\n", pack, p.played, p.cleared,
                    100.0 * p.cleared / p.played, static_cast<double>(p.stars) / p.played,
                    static_cast<double>(p.turns) / p.played);
    const int played = static_cast<int>(results.size());
    std::printf("total %d/%d cleared (%.1f%%)\n", cleared, played, played ? 100.0 * cleared / played : 0.0);
    std::vector<int> lost;  // levels that no game cleared
    for (int n = from; n <= to; ++n)
        if (!clearedOnce[n]) lost.push_back(n);
    if (!lost.empty()) {
        std::string names;
        for (int n : lost) names += " " + std::to_string(n);
        std::printf("not cleared:%s\n", names.c_str());
    }
    if (!csv.empty()) {
        std::FILE* out = std::fopen(csv.c_str(), "w");
        if (!out) {
            std::fprintf(stderr, "autoplay: cannot write %s\n", csv.c_str());
            return 1;
        }
        std::fprintf(out, "level,seed,cleared,turns,score,stars,balls\n");
        for (const auto& [game, r] : results)
            std::fprintf(out, "%d,%d,%d,%d,%d,%d,%d\n", game.first, game.second, r.cleared ? 1 : 0, r.turns,
                         r.score, r.stars, r.balls);
        if (std::fclose(out) != 0) {
            std::fprintf(stderr, "autoplay: cannot write %s\n", csv.c_str());
            return 1;
        }
    }
    return cleared == games && played == games ? 0 : 1;
}
