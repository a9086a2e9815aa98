#pragma once
// Two simulated players for the shipped levels, headless on the manual clock, neither using
// boosters or undo. POSIX only.
//  - The strong player tries a fan of launch angles between 10 and 170 degrees at each turn:
//    every candidate is played to the end of the turn in a forked copy of the process (the game
//    is deterministic on the manual clock, so the copy predicts the real shot exactly), scored
//    by what stays on the board and how close it is to the bottom, and the best angle is shot.
//  - The human-like player looks ahead not at all: it weighs a few angles (straight at the
//    lowest blocks, a few favourite ones) by what the aiming line shows up to its first bounce,
//    now and then just shoots a favourite angle, and its hand shakes.
// Both are deterministic from their seed: the same seed plays a level the same way each time.
#include <cstdint>
#include <memory>
#include <string>

namespace autoplay {

enum class Style { Strong, Human };

struct Options {
    Style style = Style::Strong;
    std::uint32_t seed = 0;      // strong: turns the fan; human-like: its choices and its aim
    int candidates = 12;         // launch angles tried per turn (1: no look-ahead, straight up)
    int maxTurns = 150;          // a level still running after this many turns counts as lost
    double maxTurnSeconds = 90;  // game seconds of one turn before the player gives up on it
    // Game seconds of flight after which the player presses the stop button, as a person would.
    double stopBallAfter = 25;
    bool trace = false;  // one line per turn on stdout: the angle and the lowest rows
    // The human-like player: how many of the lowest blocks it weighs, the spread of its aim in
    // degrees (one standard deviation), and how often it shoots a favourite angle instead.
    int humanTargets = 3;
    double aimNoise = 2.0;
    double favouriteChance = 0.1;
};

struct LevelResult {
    int number = 0;
    bool cleared = false;
    int turns = 0;
    int stars = 0;
    int balls = 0;       // balls at the end (picked-up ones included)
    int score = 0;       // the level's score at its end
    int star3Score = 0;  // the level's three-star threshold
    double gameSeconds = 0;
    double wallSeconds = 0;
    std::string reason;  // why an uncleared level ended: "gameover", "turn cap", "stuck", "no level"
};

// Owns the headless engine, physics, silent audio, the wallet, the data root (set "B") and one
// play field; levels are played on it one after another. One per process.
class AutoPlayer {
public:
    // resourceDir: the folder of the built-in data file; empty for the build's resources.
    explicit AutoPlayer(const std::string& resourceDir = {});
    ~AutoPlayer();
    AutoPlayer(const AutoPlayer&) = delete;
    AutoPlayer& operator=(const AutoPlayer&) = delete;

    // False when the data root or the play field could not be made (logged).
    bool Ready() const;
    int LevelCount() const;
    // Plays level `number` (1-based) from its start.
    LevelResult Play(int number, const Options& options);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// "level 7: cleared turns 12 stars 3 score 2410/1370 balls 9 game 41.2s wall 0.35s"
std::string Describe(const LevelResult& r);

}  // namespace autoplay
