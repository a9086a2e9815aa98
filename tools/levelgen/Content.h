#pragma once
// The fixed parts of the shipped content: pack titles, ball skins, mission kinds, and the order
// in which the block kinds come into the game.
#include <string>
#include <vector>

#include "data/Contracts.h"

namespace levelgen {

constexpr int kPacks = 24;  // 10 + 23 × 15 = 355 levels

struct Introduction {
    int level;         // 1-based level number
    std::string kind;  // a kind name of datapack::KindOfTile, or "patrol" / "turning"
};

// In level order; the tutorial levels bring their own kinds.
const std::vector<Introduction>& Introductions();

Data::PackNameData PackTitles();
Data::StarQuestData BallSkins();
Data::MissionData MissionKinds();

}  // namespace levelgen
