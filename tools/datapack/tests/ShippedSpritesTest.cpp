// The art the shipped data names: every ball skin needs its SVG under content/sprites, drawn at the
// play ball's size, because the chosen skin replaces obj_ball in play and a missing sprite draws nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/Contracts.h"
#include "data/JsonForm.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSprites = fs::path(TW_SOURCE_DIR) / "content" / "sprites";
const fs::path kDataSets = fs::path(TW_SOURCE_DIR) / "content" / "data" / "Data" / "text";

// A file that can't be opened gives an empty string, not an error; SkinArtProblems relies on this
// to tell a missing sprite.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Attribute(const std::string& tag, const std::string& name) {
    // The leading space makes the whole attribute name match: looking for width does not stop at
    // stroke-width="2".
    const std::string key = " " + name + "=\"";
    const std::size_t at = tag.find(key);
    if (at == std::string::npos) return {};
    const std::size_t start = at + key.size();
    const std::size_t end = tag.find('"', start);
    // A value without its closing quote counts as absent, the same as no attribute at all.
    return end == std::string::npos ? std::string() : tag.substr(start, end - start);
}

// "width x height" of the root <svg> tag; empty when the text is no SVG document.
std::string SvgSize(const std::string& svg) {
    const std::size_t start = svg.find("<svg");
    // A missing <svg carries npos over into end, so the one check below covers both a missing tag
    // and an unclosed one.
    const std::size_t end = start == std::string::npos ? start : svg.find('>', start);
    if (end == std::string::npos) return {};
    const std::string tag = svg.substr(start, end - start);
    // Only a missing tag gives an empty result; a root tag without width and height still yields "
    // x ".
    return Attribute(tag, "width") + " x " + Attribute(tag, "height");
}

// One line per skin whose art is missing or not at the size of obj_ball.
std::vector<std::string> SkinArtProblems(const Data::StarQuestData& quests, const fs::path& sprites) {
    std::vector<std::string> problems;
    const std::string ballSize = SvgSize(ReadText(sprites / "obj_ball.svg"));
    for (const auto& quest : quests.quests) {
        // A null quest or an unset sprite name becomes an empty name, which is then looked up as
        // ".svg".
        const std::string name = quest ? quest->spriteName.value_or("") : "";
        const std::string text = ReadText(sprites / (name + ".svg"));
        // Sizes are compared as text, so 22 and 22px count as different.
        const std::string size = SvgSize(text);
        if (text.empty())
            problems.push_back(name + ": no " + name + ".svg");
        else if (size != ballSize)
            problems.push_back(name + ": " + size + " where obj_ball is " + ballSize);
    }
    return problems;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\n";
    return out;
}

TEST(ShippedSprites, EverySkinOfEveryDataSetHasItsArt) {
    // Checked first because every skin is measured against this size; with an empty one, a skin
    // file that is no SVG would compare equal and pass.
    ASSERT_FALSE(SvgSize(ReadText(kSprites / "obj_ball.svg")).empty());
    int sets = 0;
    for (const auto& entry : fs::directory_iterator(kDataSets)) {
        if (!entry.is_directory()) continue;
        ++sets;
        SCOPED_TRACE("data set " + entry.path().filename().string());
        Data::StarQuestData quests;
        std::string error;
        // A data set that can't be read ends the whole test here, while the EXPECT checks below
        // let the loop go on to the next set.
        ASSERT_TRUE(Data::Json::ReadStarQuests(ReadText(entry.path() / "StarQuestData.json"), quests, error))
            << error;
        EXPECT_FALSE(quests.quests.empty());
        const auto problems = SkinArtProblems(quests, kSprites);
        EXPECT_TRUE(problems.empty()) << Lines(problems);
    }
    // Without this, a folder with no data sets would pass with nothing checked.
    EXPECT_GT(sets, 0);
}

TEST(ShippedSprites, AMissingOrOddSizedSkinIsNamed) {
    // The process id keeps test runs going on at the same time out of each other's files.
    const auto dir = fs::temp_directory_path() / ("tw-sprites-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const auto write = [&](const char* name, int side) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // SkinArtProblems reads it.
        std::ofstream(dir / (std::string(name) + ".svg"))
            << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << side << "\" height=\"" << side
            << "\" viewBox=\"0 0 100 100\"><circle cx=\"50\" cy=\"50\" r=\"46\"/></svg>\n";
    };
    write("obj_ball", 22);
    write("ball_fine", 22);
    write("ball_big", 96);
    Data::StarQuestData quests;
    for (const char* name : {"ball_fine", "ball_big", "ball_absent"}) {
        auto quest = std::make_unique<Data::StarQuestInfo>();
        quest->spriteName = name;
        quests.quests.push_back(std::move(quest));
    }
    // Problems come in quest order, and ball_fine, 22 x 22 like obj_ball, adds no line.
    EXPECT_EQ(SkinArtProblems(quests, dir),
              (std::vector<std::string>{"ball_big: 96 x 96 where obj_ball is 22 x 22",
                                        "ball_absent: no ball_absent.svg"}));
    fs::remove_all(dir);
}

}  // namespace
