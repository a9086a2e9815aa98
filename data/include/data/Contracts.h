#pragma once
// The read-only game data: every level with its board, the pack titles, the ball skins and the
// daily-mission kinds, as read from the built-in data file (DataBuilder) and owned by one
// Data::Root (DataContainer). Fields are public and in declaration order; that order is also the
// order of their JSON members. Absent values are empty optionals or null pointers.
#include <engine/Handle.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/ContextHolder.h"
#include "data/TileType.h"

namespace Data {

// ---- Records (stored as compact JSON under the holder's key) ----

struct LevelDataRecord {
    static constexpr const char* TypeName = "Data.LevelData+Record";
    bool isClear = false;
    int starCount = 0;

    std::string ToJson() const;
    static bool FromJson(std::string_view text, LevelDataRecord& out, std::string& error);
};

struct SaveData {
    struct Record {
        static constexpr const char* TypeName = "Data.SaveData+Record";
        int currentLevelIndex = 0;
        std::vector<int> coinAddBlockIndex;

        std::string ToJson() const;
        static bool FromJson(std::string_view text, Record& out, std::string& error);
    };
};

struct StarQuestInfoRecord {
    static constexpr const char* TypeName = "Data.StarQuestInfo+Record";
    bool isGet = false;

    std::string ToJson() const;
    static bool FromJson(std::string_view text, StarQuestInfoRecord& out, std::string& error);
};

// ---- Contracts ----

struct TileData {
    int type = 0;  // a TileType code; -1 NONE is an empty cell
    int life = 0;
    int moveRange = 0;  // side patrol in cells, the sign giving the direction
    int rotDir = 0;     // 1 clockwise, -1 counter-clockwise, 0 none

    TileData() = default;
    TileData(int typeCode, int lives, int range, int turn)
        : type(typeCode), life(lives), moveRange(range), rotDir(turn) {}
    bool operator==(const TileData&) const = default;
};

// Holder of the global progress record.
class GameData : public ContextHolder<SaveData::Record> {
public:
    std::optional<std::string> key;

    std::optional<std::string> GetKey() const override { return key; }
};

class LevelData : public ContextHolder<LevelDataRecord> {
public:
    using Record = LevelDataRecord;

    std::optional<std::string> key;
    std::optional<std::string> author;
    int index = 0;  // position in PackData::levels; the level number shown is index + 1
    std::optional<std::vector<TileData>> tiles;  // row-major from the bottom row
    int height = 0;
    int reward = 0;  // coins of the first clear; 0 or less = no pack reward
    int ballCount = 0;
    int star1 = 0;
    int star2 = 0;
    int star3 = 0;
    int width = 9;
    int visibleHeight = 8;

    std::optional<std::string> GetKey() const override { return key; }
};

struct PackData {
    std::vector<std::unique_ptr<LevelData>> levels;  // every level, first level first
};

struct PackNameData {
    std::vector<std::string> names;  // title of pack i at position i
};

class StarQuestInfo : public ContextHolder<StarQuestInfoRecord> {
public:
    using Record = StarQuestInfoRecord;

    std::optional<std::string> key;
    std::optional<std::string> spriteName = std::string();
    int starCount = 0;  // total stars that unlock the ball (a star ball when cost is 0)
    int cost = 0;       // coins that buy the ball
    std::optional<std::string> ballName = std::string();

    std::optional<std::string> GetKey() const override { return key; }
};

struct StarQuestData {
    std::vector<std::unique_ptr<StarQuestInfo>> quests;  // display order
};

struct MissionInfo {
    std::optional<std::string> category;
    std::optional<std::string> desc;  // "{0}" is replaced by the target count
    std::optional<std::vector<int>> count;
    std::optional<std::vector<int>> startlevel;  // only the first element is used
};

struct MissionData {
    std::vector<MissionInfo> missions;  // the position is the kind
};

// The data root. Owns the whole tree; weak handles to it read as null after a reload.
class Root : public engine::Tracked {
public:
    std::unique_ptr<GameData> gameData;
    std::unique_ptr<PackData> pack;
    std::unique_ptr<PackNameData> packName;
    std::unique_ptr<StarQuestData> starQuest;
    std::unique_ptr<MissionData> mission;
};

// Daily-mission kinds by their position in MissionData::missions.
enum class MissionKind : int {
    NORMAL = 0,
    BOOSTER = 1,
    HIT = 2,       // ROWHIT or COLUMNHIT
    ROTATION = 3,  // a block with a rotation direction
    GHOST = 4,     // GO or GC
    CHAIN = 5,
    TXT = 6,
    MOVE = 7,  // a block with a move range
    BOMB = 8,  // BOMB, COLUMNBOMB, CROSSBOMB or AROUNDBOMB
    KEY = 9,
};
constexpr int kMissionKindCount = 10;

}  // namespace Data
