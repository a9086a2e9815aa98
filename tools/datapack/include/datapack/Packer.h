#pragma once
// Builds the built-in data file from the authoring sources of one data set:
//   <textDir>/000_normal/000_normal/<n>.txt   one level per file (the level editor's form), n = 1, 2, ...
//   <textDir>/PackNameData.json               {"names": [...]}
//   <textDir>/StarQuestData.json              {"quests": [{spriteName, starCount, cost, ballName}]}
//   <textDir>/MissionData.json                {"missions": [{category, desc, count, startlevel}]}
// Every level gets its index and every record holder a unique key; then the whole file is checked.
#include <memory>
#include <string>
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

// Writes the bytes through a temporary file so that a failed build leaves no half-written file.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error);

}  // namespace datapack
