#pragma once
// Makes one level from its plan: a board 9 wide with 8 rows on screen, blocks from the kinds the
// player already knows (plus the one the level brings in, shown plainly), lives scaled so that
// the volley can clear every row before it reaches the bottom.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "SeededRandom.h"
#include "data/Contracts.h"

namespace levelgen {

constexpr int kWidth = 9;
constexpr int kVisibleHeight = 8;

struct LevelPlan {
    int number = 1;
    double hardness = 0;  // 0 (gentle) to 1 (hard)
    int balls = 5;
    std::string intro;                // the kind this level brings in, or empty
    std::vector<std::string> known;   // kinds met on earlier levels
    std::vector<std::string> recent;  // of those, the ones met in the last few packs
    bool boosterLevel = false;        // a booster is free here: a full, wide board
    bool hammerLevel = false;         // the hammer's level: a full lowest row
    bool endsPack = false;
    int reward = 0;
};

LevelPlan PlanLevel(int number);

// One attempt; an empty result when the attempt came out unplayable (the caller tries again
// with another random sequence).
std::optional<Data::LevelData> MakeLevel(const LevelPlan& plan, SeededRandom& rng);

}  // namespace levelgen
