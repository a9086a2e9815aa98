/*
 * Turns the data contracts into Protocol Buffers message bytes and back. Serialize runs a Writer,
 * whose Write overloads reach contained contracts through Message; Deserialize runs a Reader,
 * whose Read overloads go through the Fields loop and reach contained contracts through Nested.
 * Field numbers stand in both a Write and its Read and must agree; those of TileData stand a third
 * time in QuickTile. The Reader's methods share one input, whose current limit marks the end of
 * the message being read, and one error text, which the first failure fills.
 */
#include "data/DataBuilder.h"

#include <algorithm>
#include <climits>
#include <functional>

#include "Wire.h"

namespace Data {
namespace {

using wire::kLengthDelimited;
using wire::kVarint;

// ---------------------------------------------------------------- writing

class Writer {
public:
    Writer(wire::Output& out, DataBuilder::WriteOptions options) : out_(out), options_(options) {}

    // A zero left out reads back as the member's initial value. That is 0 for most numbers, but 9
    // for LevelData::width and 8 for visibleHeight, so only writeZeros carries a 0 in those two.
    void Int(int field, int value) {
        if (value != 0 || options_.writeZeros) out_.Int32(field, value);
    }
    // Zeros are written here whatever the options, because a missing element would shorten the
    // list: {5, 0, 7} has to come back as three values.
    void Element(int field, int value) { out_.Int32(field, value); }
    void Text(int field, const std::optional<std::string>& value) {
        if (value) out_.Bytes(field, *value);
    }
    void Text(int field, const std::string& value) { out_.Bytes(field, value); }
    template <class T>
    void Message(int field, const T& value) {
        // The body is built in a string of its own because its length goes out ahead of it. A
        // contract with nothing to write still gives a field of length 0, so a list keeps its
        // element count.
        std::string body;
        wire::Output nested(body);
        // The options are handed down, so writeZeros reaches every nested level.
        Writer(nested, options_).Write(value);
        out_.Bytes(field, body);
    }

    // With the default options a NORMAL tile of life 3 is the life field alone, the two bytes 10
    // 03 in hex, since its type is 0.
    void Write(const TileData& t) {
        Int(1, t.type);
        Int(2, t.life);
        Int(3, t.moveRange);
        Int(4, t.rotDir);
    }
    void Write(const GameData& g) { Text(100, g.key); }
    void Write(const LevelData& l) {
        // An empty list writes no field, just like an absent one, so both read back as absent.
        if (l.tiles)
            for (const TileData& t : *l.tiles) Message(1, t);
        Int(2, l.height);
        Int(3, l.reward);
        Int(4, l.ballCount);
        Int(5, l.star1);
        Int(6, l.star2);
        Int(7, l.star3);
        Int(8, l.width);
        Int(9, l.visibleHeight);
        Text(98, l.author);
        Int(99, l.index);
        Text(100, l.key);
    }
    void Write(const PackData& p) {
        // A null entry is dropped and the later ones move up: {A, null, B} reads back as {A, B}.
        // LevelData::index is written as it stands and is not adjusted.
        for (const auto& level : p.levels)
            if (level) Message(1, *level);
    }
    void Write(const PackNameData& p) {
        for (const std::string& name : p.names) Text(1, name);
    }
    void Write(const StarQuestInfo& s) {
        Text(1, s.spriteName);
        Int(2, s.starCount);
        Int(3, s.cost);
        Text(4, s.ballName);
        Text(100, s.key);
    }
    void Write(const StarQuestData& s) {
        for (const auto& quest : s.quests)
            if (quest) Message(1, *quest);
    }
    void Write(const MissionInfo& m) {
        Text(1, m.category);
        Text(2, m.desc);
        if (m.count)
            for (int v : *m.count) Element(3, v);
        if (m.startlevel)
            for (int v : *m.startlevel) Element(4, v);
    }
    void Write(const MissionData& m) {
        for (const MissionInfo& mission : m.missions) Message(1, mission);
    }
    void Write(const Root& r) {
        // A null member writes nothing and reads back as null, while a present but empty one
        // writes a field of length 0 and reads back as an object.
        if (r.gameData) Message(1, *r.gameData);
        if (r.pack) Message(2, *r.pack);
        if (r.packName) Message(3, *r.packName);
        if (r.starQuest) Message(4, *r.starQuest);
        if (r.mission) Message(5, *r.mission);
    }

private:
    wire::Output& out_;
    DataBuilder::WriteOptions options_;
};

// ---------------------------------------------------------------- reading

enum class Field { Taken, Unknown, Failed };

// Good for one pass over one input. After a failure the limits stay pushed and the target is half
// filled, so Deserialize drops the whole object.
class Reader {
public:
    Reader(wire::Input& in, std::string& error) : in_(in), error_(error) {}

    // The message body up to the current limit (the end of the stream for the outermost one).
    bool Read(TileData& t) {
        // Used for a tile that Tiles hands over and for a TileData that is itself the top message.
        return Fields("TileData", [&](int field, int wt) {
            switch (field) {
                case 1: return Int(wt, t.type, "TileData.type");
                case 2: return Int(wt, t.life, "TileData.life");
                case 3: return Int(wt, t.moveRange, "TileData.moveRange");
                case 4: return Int(wt, t.rotDir, "TileData.rotDir");
                default: return Field::Unknown;
            }
        });
    }
    bool Read(GameData& g) {
        return Fields("GameData", [&](int field, int wt) {
            return field == 100 ? Text(wt, g.key, "GameData.key") : Field::Unknown;
        });
    }
    bool Read(LevelData& l) {
        return Fields("LevelData", [&](int field, int wt) {
            switch (field) {
                case 1: {
                    // The list is made at the first tile field, so a level without any keeps tiles
                    // absent.
                    if (!l.tiles) l.tiles.emplace();
                    if (wt == kLengthDelimited) return Tiles(*l.tiles);
                    // Only a wrong wire type gets this far. Nested then fails before reading
                    // anything, and the new element merely gives it a target.
                    l.tiles->emplace_back();
                    return Nested(wt, l.tiles->back(), "LevelData.tiles");
                }
                case 2: return Int(wt, l.height, "LevelData.height");
                case 3: return Int(wt, l.reward, "LevelData.reward");
                case 4: return Int(wt, l.ballCount, "LevelData.ballCount");
                case 5: return Int(wt, l.star1, "LevelData.star1");
                case 6: return Int(wt, l.star2, "LevelData.star2");
                case 7: return Int(wt, l.star3, "LevelData.star3");
                case 8: return Int(wt, l.width, "LevelData.width");
                case 9: return Int(wt, l.visibleHeight, "LevelData.visibleHeight");
                case 98: return Text(wt, l.author, "LevelData.author");
                case 99: return Int(wt, l.index, "LevelData.index");
                case 100: return Text(wt, l.key, "LevelData.key");
                default: return Field::Unknown;
            }
        });
    }
    bool Read(PackData& p) {
        return Fields("PackData", [&](int field, int wt) {
            if (field != 1) return Field::Unknown;
            // The level is added before its body is read, so a body of length 0 still counts as a
            // level, with the default width of 9.
            p.levels.push_back(std::make_unique<LevelData>());
            return Nested(wt, *p.levels.back(), "PackData.levels");
        });
    }
    bool Read(PackNameData& p) {
        return Fields("PackNameData", [&](int field, int wt) {
            if (field != 1) return Field::Unknown;
            // Text fills an optional while the list holds plain strings, hence the detour; after
            // Taken the optional is sure to hold a value.
            std::optional<std::string> name;
            const Field result = Text(wt, name, "PackNameData.names");
            if (result == Field::Taken) p.names.push_back(std::move(*name));
            return result;
        });
    }
    bool Read(StarQuestInfo& s) {
        return Fields("StarQuestInfo", [&](int field, int wt) {
            switch (field) {
                case 1: return Text(wt, s.spriteName, "StarQuestInfo.spriteName");
                case 2: return Int(wt, s.starCount, "StarQuestInfo.starCount");
                case 3: return Int(wt, s.cost, "StarQuestInfo.cost");
                case 4: return Text(wt, s.ballName, "StarQuestInfo.ballName");
                case 100: return Text(wt, s.key, "StarQuestInfo.key");
                default: return Field::Unknown;
            }
        });
    }
    bool Read(StarQuestData& s) {
        return Fields("StarQuestData", [&](int field, int wt) {
            if (field != 1) return Field::Unknown;
            s.quests.push_back(std::make_unique<StarQuestInfo>());
            return Nested(wt, *s.quests.back(), "StarQuestData.quests");
        });
    }
    bool Read(MissionInfo& m) {
        return Fields("MissionInfo", [&](int field, int wt) {
            switch (field) {
                case 1: return Text(wt, m.category, "MissionInfo.category");
                case 2: return Text(wt, m.desc, "MissionInfo.desc");
                case 3: return IntArray(wt, m.count, "MissionInfo.count");
                case 4: return IntArray(wt, m.startlevel, "MissionInfo.startlevel");
                default: return Field::Unknown;
            }
        });
    }
    bool Read(MissionData& m) {
        return Fields("MissionData", [&](int field, int wt) {
            if (field != 1) return Field::Unknown;
            // The reference to back() holds during the nested read because nothing appends to
            // missions until it returns.
            m.missions.emplace_back();
            return Nested(wt, m.missions.back(), "MissionData.missions");
        });
    }
    bool Read(Root& r) {
        return Fields("Data.Root", [&](int field, int wt) {
            switch (field) {
                case 1: return Member(wt, r.gameData, "Data.Root.gameData");
                case 2: return Member(wt, r.pack, "Data.Root.pack");
                case 3: return Member(wt, r.packName, "Data.Root.packName");
                case 4: return Member(wt, r.starQuest, "Data.Root.starQuest");
                case 5: return Member(wt, r.mission, "Data.Root.mission");
                default: return Field::Unknown;
            }
        });
    }

private:
    Field Fail(const std::string& what) {
        // The innermost failure is reported first and is the most exact, so later ones do not
        // replace it. This needs error_ to be empty at the start.
        if (error_.empty()) error_ = what + " at byte " + std::to_string(in_.CurrentPosition());
        return Field::Failed;
    }

    // Reads field headers until the current limit; `onField` takes a known field or says Unknown.
    template <class OnField>
    bool Fields(const char* type, OnField onField) {
        for (;;) {
            const std::uint32_t tag = in_.ReadTag();
            // Tag 0 stands both for the end of the message and for an unreadable header;
            // ConsumedEntireMessage tells the two apart.
            if (tag == 0) {
                if (in_.ConsumedEntireMessage()) return true;
                Fail(std::string("bad field header in ") + type);
                return false;
            }
            const int field = wire::FieldNumber(tag);
            // A tag can be nonzero and still carry field number 0: tag 2 is field 0 with wire type
            // 2.
            if (field == 0) {
                Fail(std::string("field number 0 in ") + type);
                return false;
            }
            // A callback that answers Unknown must not have read any of the value, because
            // SkipField starts right behind the header.
            const Field result = onField(field, wire::TypeOf(tag));
            if (result == Field::Failed) return false;
            if (result == Field::Unknown && !in_.SkipField(tag)) {
                Fail(std::string("unreadable unknown field ") + std::to_string(field) + " in " + type);
                return false;
            }
        }
    }

    Field WrongType(int wt, const char* name) {
        return Fail(std::string(name) + " has wire type " + std::to_string(wt));
    }

    Field Int(int wt, int& member, const char* name) {
        if (wt != kVarint) return WrongType(wt, name);
        std::uint32_t value = 0;
        if (!in_.ReadVarint32(value)) return Fail(std::string("truncated or bad varint in ") + name);
        // The 32 bits are taken as two's complement: 0xFFFFFFFF becomes -1. The member changes
        // only after a good read.
        member = static_cast<int>(value);
        return Field::Taken;
    }

    // The length of a length-delimited field, checked against what remains.
    bool Length(int& length, const char* name) {
        std::uint32_t raw = 0;
        if (!in_.ReadSize(raw)) {
            Fail(std::string("truncated or bad length of ") + name);
            return false;
        }
        const int remaining = in_.BytesUntilLimit();
        // The INT_MAX test has to come before the cast: a length of 4294967295 would turn into -1
        // and pass as smaller than what remains.
        if (raw > static_cast<std::uint32_t>(INT_MAX) || remaining < 0 || static_cast<int>(raw) > remaining) {
            Fail(std::string("length ") + std::to_string(raw) + " of " + name + " runs past the end");
            return false;
        }
        length = static_cast<int>(raw);
        return true;
    }

    Field Text(int wt, std::optional<std::string>& member, const char* name) {
        if (wt != kLengthDelimited) return WrongType(wt, name);
        int length = 0;
        if (!Length(length, name)) return Field::Failed;
        std::string value;
        if (!in_.ReadString(value, length)) return Fail(std::string("truncated text in ") + name);
        member = std::move(value);
        return Field::Taken;
    }

    // A level holds thousands of tiles: the usual tile (its length, then known fields as plain
    // varints) is read straight from the buffer, and so is every such tile that follows at once.
    // Called after a tile's field header; a tile of any other shape is left to the general reader
    // (which also words its errors), at the same place in the stream.
    Field Tiles(std::vector<TileData>& tiles) {
        if (in_.BytesUntilLimit() > 0) {
            // p runs ahead over the raw buffer while the stream stays put until Skip. The bytes up
            // to the limit must therefore lie in one piece, as they do in the single span
            // Deserialize is given.
            const std::uint8_t* const start = in_.Here();
            const std::uint8_t* p = start;
            const std::uint8_t* const end = start + in_.BytesUntilLimit();
            constexpr std::uint8_t kTileHeader = (1 << 3) | kLengthDelimited;
            // Example in hex: 04 08 05 10 03 0A 02 08 01. Length 4 gives type 5 and life 3, 0A
            // heads another tile, and length 2 gives type 1. The run then ends and Skip moves the
            // stream by 9 bytes.
            for (;;) {
                const std::uint8_t* const tileStart = p;
                TileData t;
                if (!QuickTile(p, end, t)) {
                    // QuickTile may have stopped anywhere inside the tile, so p goes back to its
                    // length byte, where Nested expects the stream to be.
                    p = tileStart;
                    break;
                }
                tiles.push_back(t);
                // Any other byte ends the run with the stream in front of it, and the Fields loop
                // reads it as the next header.
                if (p == end || *p != kTileHeader) {
                    in_.Skip(static_cast<int>(p - start));
                    return Field::Taken;
                }
                // Steps over the header, so that p stands at a length again, as it did on entry.
                ++p;
            }
            // Moves past the tiles already taken and the header of the refused one; if the very
            // first was refused, this is 0 bytes.
            in_.Skip(static_cast<int>(p - start));
        }
        tiles.emplace_back();
        return Nested(kLengthDelimited, tiles.back(), "LevelData.tiles");
    }

    // As the stream reads a 32-bit varint: up to ten bytes, the bits past 32 dropped (a negative
    // number, an empty cell's -1 among them, is written sign-extended to ten bytes); a tag or a
    // length takes at most five.
    // Most tags and values are one byte; past the fifth byte nothing is kept, only the end sought.
    static bool QuickVarint(const std::uint8_t*& p, const std::uint8_t* end, std::uint32_t& v,
                            int maxBytes = 10) {
        // A byte below 0x80 has no continuation bit and is the whole value.
        if (p != end && *p < 0x80) {
            v = *p++;
            return true;
        }
        v = 0;
        const int kept = std::min(maxBytes, 5);
        for (int i = 0; i < kept; ++i) {
            if (p == end) return false;
            const std::uint8_t b = *p++;
            // Each byte adds seven bits, lowest first: AC 02 in hex gives 44 + (2 << 7) = 300. The
            // fifth byte is shifted by 28, so only its low four bits stay in the 32-bit value.
            v |= static_cast<std::uint32_t>(b & 0x7f) << (7 * i);
            if (!(b & 0x80)) return true;
        }
        // Reached only when five bytes all had the continuation bit. With maxBytes 5 the loop does
        // not run and the varint is refused; with 10, the last five bytes of a -1 are passed over
        // here.
        for (int i = kept; i < maxBytes; ++i) {
            if (p == end) return false;
            if (!(*p++ & 0x80)) return true;
        }
        return false;
    }

    static bool QuickTile(const std::uint8_t*& p, const std::uint8_t* end, TileData& t) {
        std::uint32_t length = 0;
        // Returning false may leave p and t half advanced; Tiles rewinds p and discards t. A
        // length of 0 is accepted and gives the default tile.
        if (!QuickVarint(p, end, length, 5) || length > static_cast<std::uint32_t>(end - p)) return false;
        const std::uint8_t* const stop = p + length;
        while (p < stop) {
            std::uint32_t tag = 0, value = 0;
            // Bounding by stop rather than end keeps a varint from running into the next tile. It
            // also means that p can only leave the loop exactly at stop.
            if (!QuickVarint(p, stop, tag, 5) || (tag & 7) != kVarint || !QuickVarint(p, stop, value))
                return false;
            switch (tag >> 3) {
                case 1: t.type = static_cast<int>(value); break;
                case 2: t.life = static_cast<int>(value); break;
                case 3: t.moveRange = static_cast<int>(value); break;
                case 4: t.rotDir = static_cast<int>(value); break;
                // An unknown field is no error at this point: the general reader gets the tile
                // again and skips the field, or fails with a message.
                default: return false;
            }
        }
        return true;
    }

    template <class T>
    Field Nested(int wt, T& target, const char* name) {
        if (wt != kLengthDelimited) return WrongType(wt, name);
        int length = 0;
        if (!Length(length, name)) return Field::Failed;
        // Within the limit the end of this body looks like the end of the input to Fields.
        // PopLimit then restores the outer message's limit, so the two calls must stay paired on
        // the successful path.
        const auto limit = in_.PushLimit(length);
        if (!Read(target)) return Field::Failed;
        in_.PopLimit(limit);
        return Field::Taken;
    }

    // A root member read again merges into the object of its first occurrence.
    template <class T>
    Field Member(int wt, std::unique_ptr<T>& member, const char* name) {
        // Nested tests this too, but testing first keeps a wrong wire type from creating an empty
        // member.
        if (wt != kLengthDelimited) return WrongType(wt, name);
        // Merging appends lists and replaces single values: a pack of 3 levels followed by one of
        // 2 gives 5 levels, while a second gameData key replaces the first.
        if (!member) member = std::make_unique<T>();
        return Nested(wt, *member, name);
    }

    // Packed (length-delimited run of varints) or one plain varint; either run is appended.
    Field IntArray(int wt, std::optional<std::vector<int>>& member, const char* name) {
        if (wt == kVarint) {
            std::uint32_t value = 0;
            if (!in_.ReadVarint32(value)) return Fail(std::string("truncated or bad varint in ") + name);
            if (!member) member.emplace();
            member->push_back(static_cast<int>(value));
            return Field::Taken;
        }
        if (wt != kLengthDelimited) return WrongType(wt, name);
        int length = 0;
        if (!Length(length, name)) return Field::Failed;
        // Made before the loop, so a packed run of length 0 gives a present but empty list.
        if (!member) member.emplace();
        const auto limit = in_.PushLimit(length);
        // The limit bounds each varint as well: the run 05 AC 02 in hex with length 3 gives 5 and
        // 300, but with length 2 it fails inside the second value.
        while (in_.BytesUntilLimit() > 0) {
            std::uint32_t value = 0;
            if (!in_.ReadVarint32(value)) return Fail(std::string("bad packed varint in ") + name);
            member->push_back(static_cast<int>(value));
        }
        in_.PopLimit(limit);
        return Field::Taken;
    }

    wire::Input& in_;
    std::string& error_;
};

// These numbers must equal the positions in knownTypes, so a contract inserted there shifts the
// keys after it in both places.
template <class T>
constexpr int KeyFor() {
    if constexpr (std::is_same_v<T, GameData>)
        return 0;
    else if constexpr (std::is_same_v<T, LevelData>)
        return 1;
    else if constexpr (std::is_same_v<T, MissionData>)
        return 2;
    else if constexpr (std::is_same_v<T, MissionInfo>)
        return 3;
    else if constexpr (std::is_same_v<T, PackData>)
        return 4;
    else if constexpr (std::is_same_v<T, PackNameData>)
        return 5;
    else if constexpr (std::is_same_v<T, Root>)
        return 6;
    else if constexpr (std::is_same_v<T, StarQuestData>)
        return 7;
    else if constexpr (std::is_same_v<T, StarQuestInfo>)
        return 8;
    else if constexpr (std::is_same_v<T, TileData>)
        return 9;
    else
        return -1;
}

}  // namespace

int DataBuilder::GetKey(std::string_view fullName) {
    // The whole name must match, prefix included: "Data.Root" gives 6, "Root" gives -1.
    for (std::size_t i = 0; i < knownTypes.size(); ++i)
        if (knownTypes[i] == fullName) return static_cast<int>(i);
    return -1;
}

template <class T>
int DataBuilder::KeyOf() {
    return KeyFor<T>();
}

template <class T>
std::string DataBuilder::Serialize(const T& object, WriteOptions options) {
    std::string bytes;
    wire::Output out(bytes);
    // Bytes are returned while out still exists, so Output has to have put everything into the
    // string by the end of Write, not on destruction. Message relies on the same.
    Writer(out, options).Write(object);
    return bytes;
}

template <class T>
std::unique_ptr<T> DataBuilder::Deserialize(std::span<const std::uint8_t> bytes, std::string* error) {
    std::string reason;
    // The input counts in int, so the size must fit before the cast below.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        if (error) *error = "data of " + std::to_string(bytes.size()) + " bytes is too large";
        return nullptr;
    }
    const int size = static_cast<int>(bytes.size());
    wire::Input in(bytes.data(), size);  // every length is checked against what remains
    // Empty input is a valid message and succeeds with this default object; for Root that means
    // all five members null.
    auto object = std::make_unique<T>();
    if (!Reader(in, reason).Read(*object)) {
        // The caller's text is written only on failure; after a success it still holds whatever it
        // held before.
        if (error) *error = reason.empty() ? "malformed data" : reason;
        return nullptr;
    }
    return object;
}

// The template bodies and the Writer and Reader exist only in this source file, so other files can
// link only against the types instantiated here. A new contract needs a line below as well as its
// Write, its Read, its KeyFor branch and its name in knownTypes.
#define TW_DATA_BUILDER_INSTANTIATE(T)                                      \
    template int DataBuilder::KeyOf<T>();                                   \
    template std::string DataBuilder::Serialize<T>(const T&, WriteOptions); \
    template std::unique_ptr<T> DataBuilder::Deserialize<T>(std::span<const std::uint8_t>, std::string*);

TW_DATA_BUILDER_INSTANTIATE(GameData)
TW_DATA_BUILDER_INSTANTIATE(LevelData)
TW_DATA_BUILDER_INSTANTIATE(MissionData)
TW_DATA_BUILDER_INSTANTIATE(MissionInfo)
TW_DATA_BUILDER_INSTANTIATE(PackData)
TW_DATA_BUILDER_INSTANTIATE(PackNameData)
TW_DATA_BUILDER_INSTANTIATE(Root)
TW_DATA_BUILDER_INSTANTIATE(StarQuestData)
TW_DATA_BUILDER_INSTANTIATE(StarQuestInfo)
TW_DATA_BUILDER_INSTANTIATE(TileData)
#undef TW_DATA_BUILDER_INSTANTIATE

}  // namespace Data
