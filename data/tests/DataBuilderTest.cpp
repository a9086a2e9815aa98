// The data file's reader and writer, checked against protoc's classes of the same schema.
#include <gtest/gtest.h>

#include <random>

#include "data/DataBuilder.h"
#include "data_root.pb.h"

#include <google/protobuf/stubs/logging.h>

namespace {

using Data::DataBuilder;
using namespace std::string_literals;

// ---- comparison with the generated classes ----

void ExpectSameTile(const Data::TileData& ours, const tw::schema::TileData& theirs) {
    // The generated getters return the schema's default for a field that is not in the stream, so
    // a missing 0 and a written 0 compare equal here. The presence of a tile's fields is not
    // compared.
    EXPECT_EQ(ours.type, theirs.type());
    EXPECT_EQ(ours.life, theirs.life());
    EXPECT_EQ(ours.moveRange, theirs.moverange());
    EXPECT_EQ(ours.rotDir, theirs.rotdir());
}

// Presence is compared before content, so a missing text and an empty one count as different. When
// just one side has the text, the first check has already failed and the empty optional is not
// dereferenced.
void ExpectSameText(const std::optional<std::string>& ours, bool has, const std::string& theirs) {
    EXPECT_EQ(ours.has_value(), has);
    if (ours && has) {
        EXPECT_EQ(*ours, theirs);
    }
}

// A level on our side has a tile list only once a tile was read, which is why has_value() is held
// against a count above 0. Numbers go through the generated getters, so for a level without a
// width both sides must come to the same default.
void ExpectSameLevel(const Data::LevelData& ours, const tw::schema::LevelData& theirs) {
    ExpectSameText(ours.key, theirs.has_key(), theirs.key());
    ExpectSameText(ours.author, theirs.has_author(), theirs.author());
    EXPECT_EQ(ours.index, theirs.index());
    EXPECT_EQ(ours.tiles.has_value(), theirs.tiles_size() > 0);
    // An absent list counts as 0 tiles. The ASSERT on the size ends this helper before the loop
    // could index past the shorter list.
    const std::size_t n = ours.tiles ? ours.tiles->size() : 0;
    ASSERT_EQ(n, static_cast<std::size_t>(theirs.tiles_size()));
    for (std::size_t i = 0; i < n; ++i) ExpectSameTile((*ours.tiles)[i], theirs.tiles(static_cast<int>(i)));
    EXPECT_EQ(ours.height, theirs.height());
    EXPECT_EQ(ours.reward, theirs.reward());
    EXPECT_EQ(ours.ballCount, theirs.ballcount());
    EXPECT_EQ(ours.star1, theirs.star1());
    EXPECT_EQ(ours.star2, theirs.star2());
    EXPECT_EQ(ours.star3, theirs.star3());
    EXPECT_EQ(ours.width, theirs.width());
    EXPECT_EQ(ours.visibleHeight, theirs.visibleheight());
}

// Each member is compared for presence first and entered once both sides are known to agree. An
// ASSERT in here returns from this helper alone: later members go unchecked, but the calling test
// runs on with the failure recorded.
void ExpectSameRoot(const Data::Root& ours, const tw::schema::Root& theirs) {
    ASSERT_EQ(ours.gameData != nullptr, theirs.has_gamedata());
    if (ours.gameData)
        ExpectSameText(ours.gameData->key, theirs.gamedata().has_key(), theirs.gamedata().key());
    ASSERT_EQ(ours.pack != nullptr, theirs.has_pack());
    if (ours.pack) {
        ASSERT_EQ(ours.pack->levels.size(), static_cast<std::size_t>(theirs.pack().levels_size()));
        for (int i = 0; i < theirs.pack().levels_size(); ++i)
            ExpectSameLevel(*ours.pack->levels[static_cast<std::size_t>(i)], theirs.pack().levels(i));
    }
    ASSERT_EQ(ours.packName != nullptr, theirs.has_packname());
    if (ours.packName) {
        ASSERT_EQ(ours.packName->names.size(), static_cast<std::size_t>(theirs.packname().names_size()));
        for (int i = 0; i < theirs.packname().names_size(); ++i)
            EXPECT_EQ(ours.packName->names[static_cast<std::size_t>(i)], theirs.packname().names(i));
    }
    ASSERT_EQ(ours.starQuest != nullptr, theirs.has_starquest());
    if (ours.starQuest) {
        ASSERT_EQ(ours.starQuest->quests.size(), static_cast<std::size_t>(theirs.starquest().quests_size()));
        for (int i = 0; i < theirs.starquest().quests_size(); ++i) {
            const auto& q = *ours.starQuest->quests[static_cast<std::size_t>(i)];
            const auto& t = theirs.starquest().quests(i);
            ExpectSameText(q.key, t.has_key(), t.key());
            // Unlike the key, a missing sprite or ball name is taken as equal to an empty one.
            EXPECT_EQ(q.spriteName.value_or(""), t.spritename());
            EXPECT_EQ(q.starCount, t.starcount());
            EXPECT_EQ(q.cost, t.cost());
            EXPECT_EQ(q.ballName.value_or(""), t.ballname());
        }
    }
    ASSERT_EQ(ours.mission != nullptr, theirs.has_mission());
    if (ours.mission) {
        ASSERT_EQ(ours.mission->missions.size(), static_cast<std::size_t>(theirs.mission().missions_size()));
        for (int i = 0; i < theirs.mission().missions_size(); ++i) {
            const auto& m = ours.mission->missions[static_cast<std::size_t>(i)];
            const auto& t = theirs.mission().missions(i);
            ExpectSameText(m.category, t.has_category(), t.category());
            ExpectSameText(m.desc, t.has_desc(), t.desc());
            // A repeated field has no presence on the generated side, so an absent list of ours
            // stands for an empty one.
            EXPECT_EQ(m.count.value_or(std::vector<int>{}),
                      std::vector<int>(t.count().begin(), t.count().end()));
            EXPECT_EQ(m.startlevel.value_or(std::vector<int>{}),
                      std::vector<int>(t.startlevel().begin(), t.startlevel().end()));
        }
    }
}

// A root that uses every contract and the values the write rules treat specially.
std::unique_ptr<Data::Root> SampleRoot() {
    auto root = std::make_unique<Data::Root>();
    root->gameData = std::make_unique<Data::GameData>();
    root->gameData->key = "GameData.B";
    root->pack = std::make_unique<Data::PackData>();
    // The levels differ so that each write rule is met: index 0 and visible height 0 fall on the
    // first, the empty author on the second, the one non-zero reward on the third. A change here
    // needs the same change in SampleAsGenerated(), or the byte comparison fails.
    for (int i = 0; i < 3; ++i) {
        auto level = std::make_unique<Data::LevelData>();
        level->key = "LevelData.B." + std::to_string(i + 1);
        level->author = i == 1 ? "" : "作者";
        level->index = i;
        // The tiles cover a negative type, a tile of zeros that becomes a message of length 0, and
        // negative move and rotation values.
        level->tiles =
            std::vector<Data::TileData>{{-1, 0, 0, 0}, {0, 0, 0, 0}, {23, 40, -2, 1}, {5, 1, 0, -1}};
        level->height = 2;
        level->width = 2;
        level->ballCount = 3 + i;
        level->reward = i == 2 ? 50 : 0;
        level->star1 = 100;
        level->star2 = 200;
        level->star3 = 300;
        level->visibleHeight = i == 0 ? 0 : 8;  // 0 is not written and reads back as the default 8
        root->pack->levels.push_back(std::move(level));
    }
    root->packName = std::make_unique<Data::PackNameData>();
    root->packName->names = {"初学者", "", "森林"};
    root->starQuest = std::make_unique<Data::StarQuestData>();
    auto quest = std::make_unique<Data::StarQuestInfo>();
    quest->key = "StarQuestInfo.B.ball_01";
    quest->spriteName = "ball_01";
    quest->starCount = 30;
    quest->ballName = "火球";
    root->starQuest->quests.push_back(std::move(quest));
    root->starQuest->quests.push_back(std::make_unique<Data::StarQuestInfo>());  // empty texts written
    root->mission = std::make_unique<Data::MissionData>();
    Data::MissionInfo mission;
    mission.category = "normal";
    mission.desc = "打破{0}块砖";
    // The 0 inside the list has to be written. Leaving it out, as is done for a single field of 0,
    // would move 100 to the second place.
    mission.count = std::vector<int>{50, 0, 100};
    mission.startlevel = std::vector<int>{1};
    root->mission->missions.push_back(mission);
    // A mission with nothing set still takes an entry of length 0, so the list keeps two elements.
    root->mission->missions.emplace_back();
    return root;
}

// A failed parse is recorded without stopping, as ASSERT cannot be used in a function that returns
// a value. The caller then compares against whatever was read up to the failure.
tw::schema::Root Parse(const std::string& bytes) {
    tw::schema::Root theirs;
    EXPECT_TRUE(theirs.ParseFromString(bytes));
    return theirs;
}

// The generated encoder's form of the sample: the fields our write rules put in, no more.
tw::schema::Root SampleAsGenerated() {
    tw::schema::Root r;
    r.mutable_gamedata()->set_key("GameData.B");
    for (int i = 0; i < 3; ++i) {
        auto* l = r.mutable_pack()->add_levels();
        for (const auto& [type, life, move, rot] :
             std::vector<std::array<int, 4>>{{-1, 0, 0, 0}, {0, 0, 0, 0}, {23, 40, -2, 1}, {5, 1, 0, -1}}) {
            auto* t = l->add_tiles();
            // A generated setter marks its field as present even for 0, and the field would then
            // be encoded. The guards leave zeros out, so the tile {0, 0, 0, 0} comes to two bytes
            // in its level: tag 0a and length 00.
            if (type) t->set_type(type);
            if (life) t->set_life(life);
            if (move) t->set_moverange(move);
            if (rot) t->set_rotdir(rot);
        }
        l->set_height(2);
        if (i == 2) l->set_reward(50);
        l->set_ballcount(3 + i);
        l->set_star1(100);
        l->set_star2(200);
        l->set_star3(300);
        l->set_width(2);
        if (i != 0) l->set_visibleheight(8);
        // Texts follow another rule than numbers: the empty author of the second level is set, and
        // takes its tag and a length of 0.
        l->set_author(i == 1 ? "" : "作者");
        if (i) l->set_index(i);
        l->set_key("LevelData.B." + std::to_string(i + 1));
    }
    for (const char* name : {"初学者", "", "森林"}) r.mutable_packname()->add_names(name);
    auto* q = r.mutable_starquest()->add_quests();
    q->set_spritename("ball_01");
    q->set_starcount(30);
    q->set_ballname("火球");
    q->set_key("StarQuestInfo.B.ball_01");
    // A default StarQuestInfo carries empty sprite and ball names but no key, so the key stays
    // unset here.
    auto* empty = r.mutable_starquest()->add_quests();
    empty->set_spritename("");
    empty->set_ballname("");
    auto* m = r.mutable_mission()->add_missions();
    m->set_category("normal");
    m->set_desc("打破{0}块砖");
    for (int c : {50, 0, 100}) m->add_count(c);
    m->add_startlevel(1);
    r.mutable_mission()->add_missions();
    return r;
}

// Comparing bytes is stricter than comparing parsed values: field order, the omission of zeros and
// the length of each varint have to agree too.
TEST(DataBuilder, WritesExactlyTheBytesOfTheGeneratedEncoder) {
    const auto root = SampleRoot();
    const std::string ours = DataBuilder::Serialize(*root);
    std::string theirs;
    ASSERT_TRUE(SampleAsGenerated().SerializeToString(&theirs));
    EXPECT_EQ(ours, theirs);
}

TEST(DataBuilder, ReadsWhatTheGeneratedEncoderWrote) {
    std::string bytes;
    ASSERT_TRUE(SampleAsGenerated().SerializeToString(&bytes));
    std::string error;
    // On failure the result is null and error holds the reason, which the ASSERT below prints.
    const auto ours = DataBuilder::Deserialize<Data::Root>(bytes, &error);
    ASSERT_TRUE(ours) << error;
    ExpectSameRoot(*ours, Parse(bytes));
    EXPECT_EQ(ours->pack->levels[0]->visibleHeight, 8);
    EXPECT_EQ(ours->pack->levels[1]->author, ""s);  // the empty text is present
    EXPECT_EQ((*ours->pack->levels[0]->tiles)[0].type, -1);
    // Written back, the default visible height that replaced the missing field is carried.
    EXPECT_TRUE(Parse(DataBuilder::Serialize(*ours)).pack().levels(0).has_visibleheight());
}

// Hand-made streams: what each reads as, for us and for the generated decoder.
struct StreamCase {
    const char* name;
    std::string bytes;
    // Gets the root our reader built. An ASSERT inside leaves just the lambda, and the comparison
    // with the generated decoder still follows.
    std::function<void(const Data::Root&)> check;
};

// Writes seven bits a byte, lowest first, with the top bit set while more follow: 300 gives 2c |
// 80 = ac, then 02. The loop tests at its end so that 0 still gives one byte.
std::string Varint(std::uint64_t v) {
    std::string s;
    do {
        std::uint8_t b = v & 0x7f;
        v >>= 7;
        if (v) b |= 0x80;
        s.push_back(static_cast<char>(b));
    } while (v);
    return s;
}
// The field number sits above three bits of wire type, and the result is itself written as a
// varint: field 100 with type 2 is 802, bytes a2 06. The type is not checked, so the tests can
// make the undefined 6 and 7 as well.
std::string Tag(int field, int wt) {
    return Varint(static_cast<std::uint64_t>(field) << 3 | static_cast<unsigned>(wt));
}
// The length counts the bytes of the finished body, so messages are built from the inside out.
// Len(100, "k") is a2 06 01 6b.
std::string Len(int field, const std::string& body) { return Tag(field, 2) + Varint(body.size()) + body; }
// A negative value keeps its 64-bit pattern and so takes ten bytes, the same form protobuf gives a
// negative int32.
std::string Int(int field, std::int64_t v) { return Tag(field, 0) + Varint(static_cast<std::uint64_t>(v)); }

TEST(DataBuilder, EdgeStreamsReadAsTheGeneratedDecoderReadsThem) {
    // This is the body of a pack: one level with one tile. The unknown field stands between type 5
    // and life 2, so the life comes out right only if the skip takes the value 7 along with the
    // tag.
    const std::string level =
        Len(1, Len(1, Int(1, 5) + Tag(50, 0) + Varint(7) + Int(2, 2)));  // field 50 in a tile
    // Field numbers used below: in the root 1 is gameData, 2 the pack, 3 the pack names and 5 the
    // mission; in a level 1 is a tile, 2 the height, 99 the index and 100 the key.
    const std::vector<StreamCase> cases = {
        {"empty file", "",
         [](const Data::Root& r) {
             // No bytes at all are a valid message with nothing set, so this read succeeds and
             // leaves the members null.
             EXPECT_FALSE(r.gameData || r.pack || r.packName || r.starQuest || r.mission);
         }},
        {"level without width and visible height keeps 9 and 8", Len(2, Len(1, Int(2, 3))),
         [](const Data::Root& r) {
             const auto& l = *r.pack->levels.at(0);
             EXPECT_EQ(l.height, 3);
             EXPECT_EQ(l.width, 9);
             EXPECT_EQ(l.visibleHeight, 8);
             EXPECT_FALSE(l.tiles.has_value());
         }},
        {"two gameData fields give one with the later key",
         Len(1, Len(100, "first")) + Len(2, "") + Len(1, Len(100, "second")),
         [](const Data::Root& r) { EXPECT_EQ(r.gameData->key, "second"s); }},
        {"repeated root member merges and its list continues",
         Len(2, Len(1, Int(99, 0))) + Len(3, Len(1, "a")) + Len(2, Len(1, Int(99, 1))) + Len(3, Len(1, "b")),
         [](const Data::Root& r) {
             // The second field 2 or 3 adds to the object made by the first instead of replacing
             // it, even with another member in between.
             ASSERT_EQ(r.pack->levels.size(), 2u);
             EXPECT_EQ(r.pack->levels[1]->index, 1);
             EXPECT_EQ(r.packName->names, (std::vector<std::string>{"a", "b"}));
         }},
        {"tiles spread through a level append in order",
         Len(2, Len(1, Len(1, Int(1, 1)) + Int(2, 4) + Len(1, Int(1, 2)))),
         [](const Data::Root& r) {
             // The height between the two tiles must not start a new list.
             const auto& tiles = *r.pack->levels.at(0)->tiles;
             ASSERT_EQ(tiles.size(), 2u);
             EXPECT_EQ(tiles[0].type, 1);
             EXPECT_EQ(tiles[1].type, 2);
         }},
        {"packed [1, 2] then plain 3 reads as [1, 2, 3]",
         Len(5, Len(1, Len(3, Varint(1) + Varint(2)) + Int(3, 3) + Int(4, 7) + Len(4, Varint(8)))),
         [](const Data::Root& r) {
             // Both encodings of a repeated number may be mixed in one message. In count the
             // packed run comes first, in startlevel the plain value, so both orders are covered.
             const auto& m = r.mission->missions.at(0);
             EXPECT_EQ(*m.count, (std::vector<int>{1, 2, 3}));
             EXPECT_EQ(*m.startlevel, (std::vector<int>{7, 8}));
         }},
        {"unknown field inside a tile is skipped", Len(2, level),
         [](const Data::Root& r) {
             const auto& t = r.pack->levels.at(0)->tiles->at(0);
             EXPECT_EQ(t, Data::TileData(5, 2, 0, 0));
         }},
        {"unknown fields of every wire type are skipped",
         Int(9, 1) + Tag(10, 1) + std::string(8, 'x') + Len(11, "abc") + Tag(12, 3) + Int(1, 1) + Tag(12, 4) +
             Tag(13, 5) + std::string(4, 'y') + Len(1, Len(100, "k")),
         [](const Data::Root& r) { EXPECT_EQ(r.gameData->key, "k"s); }},
        {"last value wins, texts too", Len(2, Len(1, Int(2, 1) + Len(100, "a") + Int(2, 5) + Len(100, ""))),
         [](const Data::Root& r) {
             // The later empty text replaces "a" and leaves the key present, which differs from a
             // key that was not in the stream.
             EXPECT_EQ(r.pack->levels.at(0)->height, 5);
             EXPECT_EQ(r.pack->levels.at(0)->key, ""s);
         }},
        {"an empty tile is a NORMAL tile of life 0", Len(2, Len(1, Len(1, ""))),
         [](const Data::Root& r) { EXPECT_EQ(r.pack->levels.at(0)->tiles->at(0), Data::TileData()); }},
    };
    // The written expectations run first, then the same bytes go through the generated decoder, so
    // each case is held against both.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto ours = DataBuilder::Deserialize<Data::Root>(c.bytes, &error);
        ASSERT_TRUE(ours) << error;
        c.check(*ours);
        ExpectSameRoot(*ours, Parse(c.bytes));
    }
}

TEST(DataBuilder, NoneTileTakesTenBytesAndZeroTileNone) {
    // Type -1 is widened to 64 bits: nine bytes carry 63 of them and the tenth carries the last,
    // hence 01 at the end. The tag 08 comes on top, making eleven bytes for the tile.
    EXPECT_EQ(DataBuilder::Serialize(Data::TileData(-1, 0, 0, 0)),
              "\x08\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01"s);
    EXPECT_EQ(DataBuilder::Serialize(Data::TileData(0, 0, 0, 0)), ""s);
    tw::schema::TileData theirs;
    // Negative values travel both ways: our bytes into the generated class, then its bytes back
    // into our reader.
    ASSERT_TRUE(theirs.ParseFromString(DataBuilder::Serialize(Data::TileData(-1, 3, -2, -1))));
    EXPECT_EQ(theirs.type(), -1);
    EXPECT_EQ(theirs.moverange(), -2);
    const auto back = DataBuilder::Deserialize<Data::TileData>(theirs.SerializeAsString());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, Data::TileData(-1, 3, -2, -1));

    // A level's defaults 9 and 8 are not 0, so they are written back.
    Data::LevelData level;
    tw::schema::LevelData written;
    ASSERT_TRUE(written.ParseFromString(DataBuilder::Serialize(level)));
    EXPECT_TRUE(written.has_width());
    EXPECT_TRUE(written.has_visibleheight());
    // A fresh level has height 0 and no key, so neither is written.
    EXPECT_FALSE(written.has_height());
    EXPECT_FALSE(written.has_key());
}

TEST(DataBuilder, MalformedStreamsFailTheWholeRead) {
    // These run against our reader alone, because it is stricter on known fields: protobuf's
    // decoder passes over a known field of an unexpected wire type as unknown, while ours fails
    // the read. In the last case the inner length is 5 and its parent has 2 bytes left, but 7
    // remain in the whole buffer, so the length has to be checked against the parent's end.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"tile type as length-delimited", Len(2, Len(1, Len(1, Len(1, "x"))))},
        {"tiles as varint", Len(2, Len(1, Int(1, 3)))},
        {"root member as varint", Int(2, 1)},
        {"level key as varint", Len(2, Len(1, Int(100, 1)))},
        {"count as fixed32", Len(5, Len(1, Tag(3, 5) + "abcd"))},
        {"truncated varint", Len(2, Len(1, Tag(2, 0))) + "\x80"},
        {"varint of eleven bytes", Tag(1, 0) + std::string(10, '\xff') + "\x01"},
        {"length past the end", Tag(1, 2) + Varint(10) + "abc"},
        {"huge length", Tag(3, 2) + Varint(0x7fffffff) + "a"},
        {"length beyond 32 bits", Tag(3, 2) + Varint(0xffffffffffull)},
        {"field number 0", "\x02\x00"s},
        {"lone end group", Tag(20, 4)},
        {"wire type 7", Tag(20, 7)},
        {"unterminated group", Tag(20, 3) + Int(1, 1)},
        {"nested length past its parent", Len(2, Tag(1, 2) + Varint(5) + "ab") + "cdefg"},
    };
    for (const auto& [name, bytes] : cases) {
        // A new string each round keeps an earlier message from satisfying the check of a later
        // case.
        std::string error;
        EXPECT_FALSE(DataBuilder::Deserialize<Data::Root>(bytes, &error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
}

// The edges of the wire format where a reader of our own could part from protobuf's: overlong
// tags, varints and lengths, groups nested to the limit. Each stream (an unknown field at the root,
// or a pack with one tile) is followed by a key that must still be read when the stream is taken.
TEST(DataBuilder, UnknownFieldEdgesAreTakenOrRefusedAsTheGeneratedDecoderDoes) {
    // Opens field 20 depth times, then closes it as often. Depths 100 and 101 stand on either side
    // of protobuf's default recursion limit of 100.
    auto groups = [](int depth) {
        std::string s;
        for (int i = 0; i < depth; ++i) s += Tag(20, 3);
        for (int i = 0; i < depth; ++i) s += Tag(20, 4);
        return s;
    };
    // Padding adds bytes without changing the value: c8 carries 72, which is field 9 as a varint,
    // and each 80 after it adds seven zero bits. The s suffix keeps the closing 00 in the string.
    // The value 0x100000048 is also 72 once cut to 32 bits, and the length 0x100000003 is then 3,
    // just the size of "abc", so a reader that drops the high bits would take both.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"varint of ten bytes", Tag(9, 0) + std::string(9, '\xff') + "\x01"},
        {"varint of eleven bytes", Tag(9, 0) + std::string(10, '\xff') + "\x01"},
        {"tag padded to six bytes", "\xc8\x80\x80\x80\x80\x00"s + Varint(1)},
        {"tag padded to eleven bytes", "\xc8\x80\x80\x80\x80\x80\x80\x80\x80\x80\x00"s + Varint(1)},
        {"tag past 32 bits", Varint(0x100000048ull) + Varint(1)},
        {"length past 32 bits", Tag(11, 2) + Varint(0x100000003ull) + "abc"},
        {"length of 2^31", Tag(11, 2) + Varint(0x80000000ull) + "abc"},
        {"fixed64 cut short", Tag(10, 1) + "1234567"},
        {"fixed32 cut short", Tag(10, 5) + "123"},
        {"groups 100 deep", groups(100)},
        {"groups 101 deep", groups(101)},
        {"group ended by another field's end", Tag(20, 3) + Tag(21, 4)},
        {"group holding every wire type",
         Tag(20, 3) + Int(1, 1) + Tag(2, 1) + "12345678" + Len(3, "abc") + Tag(4, 5) + "1234" + Tag(20, 4)},
        {"wire type 6", Tag(20, 6)},
        {"tile's tag padded to six bytes", Len(2, Len(1, Len(1, "\x88\x80\x80\x80\x80\x00"s + Varint(3))))},
        {"tile's length padded to six bytes",
         Len(2, Len(1, Tag(1, 2) + "\x82\x80\x80\x80\x80\x00"s + Int(1, 3)))},
        {"tile's length padded to five bytes",
         Len(2, Len(1, Tag(1, 2) + "\x82\x80\x80\x80\x00"s + Int(1, 3)))},
    };
    // The key is 0a 04 a2 06 01 6b, and a value cut short eats into it: the seven bytes of the
    // fixed64 case take 0a as the eighth. The next byte, 04, then reads as the end of a group that
    // was not opened.
    const std::string key = Len(1, Len(100, "k"));
    for (const auto& [name, field] : cases) {
        SCOPED_TRACE(name);
        const std::string bytes = field + key;
        tw::schema::Root theirs;
        // The generated decoder decides what is right for each stream, so the table holds no
        // expected results. Ours has to agree on acceptance first, and on content where both
        // accept.
        const bool generatedOk = theirs.ParseFromString(bytes);
        std::string error;
        const auto ours = DataBuilder::Deserialize<Data::Root>(bytes, &error);
        ASSERT_EQ(ours != nullptr, generatedOk) << error;
        if (ours) {
            ExpectSameRoot(*ours, theirs);
            EXPECT_EQ(ours->gameData->key, "k"s);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(DataBuilder, EveryPrefixOfAFileFailsExactlyWhenTheGeneratedDecoderFails) {
    // Prefixes cut Chinese texts in half; the generated decoder's notes about that are expected.
    google::protobuf::LogSilencer quiet;
    const std::string bytes = DataBuilder::Serialize(*SampleRoot());
    // The bound is inclusive, so both the empty prefix and the whole file are read. Each prefix is
    // decoded twice from its start, so the work grows with the square of the sample's size.
    for (std::size_t n = 0; n <= bytes.size(); ++n) {
        const std::string prefix = bytes.substr(0, n);
        tw::schema::Root theirs;
        const bool generatedOk = theirs.ParseFromString(prefix);
        const auto ours = DataBuilder::Deserialize<Data::Root>(prefix);
        ASSERT_EQ(ours != nullptr, generatedOk) << "prefix of " << n << " bytes";
        // Both accept a cut that falls between two root members, and the members before it must
        // then match.
        if (ours) ExpectSameRoot(*ours, theirs);
    }
}

TEST(DataBuilder, RandomCorruptionNeverBreaksTheReader) {
    const std::string good = DataBuilder::Serialize(*SampleRoot());
    // The fixed seed gives the same 3000 rounds on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = good;
        const int edits = 1 + static_cast<int>(rng() % 4);
        // Since C++17 the right side of the assignment is evaluated first, so the new byte is
        // drawn before its position. Edits may hit the same place twice.
        for (int e = 0; e < edits; ++e) bytes[rng() % bytes.size()] = static_cast<char>(rng() & 0xff);
        const auto ours = DataBuilder::Deserialize<Data::Root>(bytes);
        // Nothing is expected of the content, as an edit may leave a valid file. An accepted root
        // is written again because its odd values have to get through the writer too.
        if (ours) (void)DataBuilder::Serialize(*ours);
    }
}

TEST(DataBuilder, KnownTypesAreKeyedInAlphabeticalOrder) {
    // A key is the type's place in the sorted list, counted from 0, and -1 stands for a name that
    // is not in it. A type added to the list raises the keys of those sorted after it, and these
    // numbers with them.
    EXPECT_EQ(DataBuilder::GetKey("Data.GameData"), 0);
    EXPECT_EQ(DataBuilder::GetKey("Data.Root"), 6);
    EXPECT_EQ(DataBuilder::GetKey("Data.TileData"), 9);
    EXPECT_EQ(DataBuilder::GetKey("Data.SaveData"), -1);
    // Lookup by type has to give the same numbering as lookup by name: LevelData follows GameData,
    // and StarQuestInfo stands just before TileData.
    EXPECT_EQ(DataBuilder::KeyOf<Data::LevelData>(), 1);
    EXPECT_EQ(DataBuilder::KeyOf<Data::StarQuestInfo>(), 8);
    EXPECT_TRUE(std::is_sorted(DataBuilder::knownTypes.begin(), DataBuilder::knownTypes.end()));
}

}  // namespace
