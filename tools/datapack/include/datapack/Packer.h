#pragma once
// Builds the built-in data file from the authoring sources of one data set:
//   <textDir>/000_normal/000_normal/<n>.txt   one level per file (the level editor's form), n = 1, 2, ...
//   <textDir>/PackNameData.json               {"names": [...]}
//   <textDir>/StarQuestData.json              {"quests": [{spriteName, starCount, cost, ballName}]}
//   <textDir>/MissionData.json                {"missions": [{category, desc, count, startlevel}]}
// Every level gets its index and every record holder a unique key; then the whole file is checked.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/Contracts.h"
#include "datapack/LevelChecker.h"

namespace datapack {

struct PackResult {
    std::unique_ptr<Data::Root> root;  // none when a source could not be read
    std::vector<Problem> problems;     // reading and checking problems; the file is good when empty
};

std::string LevelFolder(const std::string& textDir);
std::string LevelKey(const std::string& set, int number);
std::string GameDataKey(const std::string& set);
std::string StarQuestKey(const std::string& set, const std::string& spriteName);

// Gives index and keys (an existing key is replaced, so keys stay stable by level number).
void AssignKeys(Data::Root& root, const std::string& set);

PackResult BuildRoot(const std::string& textDir, const std::string& set);

// A level file is small (the largest shipped one is a few kilobytes); anything far larger is not one.
constexpr std::size_t kMaxLevelFileBytes = std::size_t{4} << 20;

// Reads one level file's text: bounded in size and nesting, and every fault of the text (bad
// syntax, a number beyond any range, a field of the wrong type) is a refusal with its reason,
// never an exception.
bool ReadLevelText(std::string_view text, Data::LevelData& out, std::string& error);

// The packer's problems of level `number` (from 1) when `level` takes that place in the set under
// `textDir`: the rules of the level itself and those that tie it to the rest of the set (the new
// kinds it brings in, the teaching and booster levels, its reward). Every problem, in the packer's
// words; empty when the packer would take it.
std::vector<std::string> CheckLevelInSet(const std::string& textDir, int number,
                                         const Data::LevelData& level);

// Writes the bytes through a temporary file so that a failed build leaves no half-written file.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error);

}  // namespace datapack
