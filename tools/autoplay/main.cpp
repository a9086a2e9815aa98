// autoplay: plays shipped levels with the greedy player and prints one line per level plus the
// clear rate of each pack.
//   autoplay [--candidates K] [--max-turns N] [--jobs J] [--trace] [--resources DIR] FROM [TO]
// With --jobs the levels are shared out over J worker processes (each forks its own look-ahead
// copies as well). The exit code is 0 when every level played was cleared, 1 otherwise.
#include <getopt.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "AutoPlayer.h"
#include "datapack/LevelChecker.h"
#include "toolargs/Args.h"

namespace {

struct Record {
    int number, cleared, turns, stars, balls, score, star3Score;
    double gameSeconds, wallSeconds;
    char reason[16];
};

void Usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: autoplay [--candidates K] [--max-turns N] [--jobs J] [--trace] [--resources DIR] "
                 "FROM [TO]\n");
}

Record ToRecord(const autoplay::LevelResult& r) {
    Record rec{r.number, r.cleared,    r.turns,       r.stars,       r.balls,
               r.score,  r.star3Score, r.gameSeconds, r.wallSeconds, {}};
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

// One worker: plays its share of the levels and writes a record per level to `fd`.
void Work(const std::vector<int>& levels, const autoplay::Options& options, const std::string& resources,
          int fd) {
    autoplay::AutoPlayer player(resources);
    for (int n : levels) {
        autoplay::LevelResult r = player.Ready() ? player.Play(n, options) : autoplay::LevelResult{};
        if (!player.Ready()) {
            r.number = n;
            r.reason = "no data";
        }
        const Record rec = ToRecord(r);
        if (write(fd, &rec, sizeof rec) != static_cast<ssize_t>(sizeof rec)) break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    autoplay::Options options;
    std::string resources;
    int jobs = 1;
    std::vector<int> range;
    enum { kCandidates = 'c', kMaxTurns = 'm', kJobs = 'j', kTrace = 't', kResources = 'r', kHelp = 'h' };
    static const option kOptions[] = {{"candidates", required_argument, nullptr, kCandidates},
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
    jobs = std::clamp(jobs, 1, std::max(1, to - from + 1));

    // Long levels first to every worker in turn: the later levels take the longest.
    std::vector<std::vector<int>> shares(static_cast<std::size_t>(jobs));
    for (int n = to, k = 0; n >= from; --n, ++k) shares[static_cast<std::size_t>(k % jobs)].push_back(n);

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
    std::map<int, autoplay::LevelResult> results;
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
                results[r.number] = r;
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
    for (const auto& [n, r] : results) {
        Pack& p = packs[datapack::PackOfLevel(n)];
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
    const int expected = to - from + 1;
    return cleared == expected ? 0 : 1;
}
