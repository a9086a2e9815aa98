#pragma once
// What a shippable level is, and what the whole data file must hold. The packer refuses to write
// a file while any of these fails; each problem names the level (1-based) and the reason.
#include <string>
#include <vector>

#include "data/Contracts.h"

namespace datapack {

// The board's rules that levels must respect (code defaults of the play field).
constexpr int kItemRemovalRow = 5;   // a trigger item that descends onto this row leaves the board
constexpr int kTopAuthoringRow = 8;  // CHAIN and FIXED may stand in rows 0 to 8 only
constexpr int kBoosterLevels[] = {9, 14, 23, 29};  // hammer, double ball, thunder, laser ball unlock here

struct Problem {
    int level = 0;  // 1-based level number; 0 for the file as a whole
    std::string reason;
};

// Pack layout: pack 0 holds levels 1 to 10, pack p (p >= 1) levels 15p - 4 to 15p + 10.
int PackOfLevel(int number);
bool EndsPack(int number);
int LevelsForPacks(int packs);  // 15 × packs - 5

// The kinds a level may introduce, one at a time: a tile class, or the patrol and turning of any
// block. Several codes of one class form one kind (CO and CC, the ball-add sizes, KEY with LOCK,
// the portal pair).
std::string KindOfTile(int type);

// The reasons one level breaks the rules; empty when it is fine.
std::vector<std::string> CheckLevel(const Data::LevelData& level, bool endsPack);

// Every rule over the whole file: each level, the pack layout, the teaching levels (the in-play
// tutorials and the booster unlocks), one new kind per level shown plainly, the ball skins and
// the mission kinds, unique keys.
std::vector<Problem> CheckRoot(const Data::Root& root);

}  // namespace datapack
