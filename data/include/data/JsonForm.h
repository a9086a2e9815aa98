#pragma once
// The JSON text form of the contracts: the level editor's level files (compact, every public
// field of LevelData by name in declaration order), the authoring sources of pack titles, ball
// skins and mission kinds, and the whole tree. Reading takes fields by name; a missing field keeps
// its constructor default; a field of the wrong JSON type fails the read with its name.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/Contracts.h"

namespace Data::Json {

// Unset key, author and index are written as "", "" and 0, as the editor writes them.
std::string WriteLevel(const LevelData& level);
bool ReadLevel(std::string_view text, LevelData& out, std::string& error);

// indent: -1 compact, else pretty with that many blanks per level.
std::string WriteStarQuests(const StarQuestData& quests, int indent = -1);
bool ReadStarQuests(std::string_view text, StarQuestData& out, std::string& error);

std::string WriteMissions(const MissionData& missions, int indent = -1);
bool ReadMissions(std::string_view text, MissionData& out, std::string& error);

std::string WritePackNames(const PackNameData& names, int indent = -1);
bool ReadPackNames(std::string_view text, PackNameData& out, std::string& error);

std::string WriteRoot(const Root& root);
std::unique_ptr<Root> ReadRoot(std::string_view text, std::string& error);

}  // namespace Data::Json
