#pragma once
// The app flow's small rules, as plain functions so the tests read them as tables.
#include <cstdint>
#include <optional>
#include <string>

namespace Data {
class Root;
}

namespace tarnwhistle::Rules {

// ---- launch

// The loading bar for `elapsed` seconds of loading and the load's progress: m = min of both; below
// 0.9 the fill is m x 1.11111 (clamped to 0..1) and the scene waits; from 0.9 the bar is full and
// the scene may activate.
struct LoadingStep {
    float fill = 0;
    bool activate = false;
};
LoadingStep LoadingFill(float elapsed, float progress);

// The data set: the stored "DataSet" (default "B"), forced to "B" while "UPDATE_ABTEST_COUNT_KEY"
// reads 2 or less (which then becomes 3); stores the choice and flushes.
std::string ChooseDataSet();

// The retention day of a launch: whole UTC days since the first run when they are 1, 2, 3, 5 or
// 7; none otherwise, and none for an unknown or future first run.
std::optional<int> RetentionDay(std::optional<std::int64_t> firstRunUtc, std::int64_t nowUtc);

// The stars of the leading run of cleared levels (up to the first level not cleared).
int LeadingClearedStars(Data::Root& root);

// ---- level end

// "LevelQuality": a clear gives 100 x (score / three-star score) at least 100, a fail
// -100 x (left / total) at most -100; whole-number quotients, a divisor of 0 gives 0.
int LevelQuality(bool isClear, int score, int star3Score, int leftBlocks, int totalBlocks);

// The result popup's pack model for C levels done and k pack rewards taken: pack start S, size and
// target level T, with R the coins shown. k is clamped to the packs C can be in, so a lagging or
// corrupt counter never shows more levels than the pack holds (or fewer than none) and T never
// reads before the level list.
struct Pack {
    int start = 0;
    int size = 10;
    int target = 10;
    int reward = 50;
    // Levels of the pack done: C - start, within 0..size.
    int done = 0;
};
Pack PackFor(int levelsDone, int rewardsTaken, Data::Root* root);

// The result popup's video offer: every third showing while a video is ready.
inline bool ResultVideoOffered(int showCount, bool videoReady) {
    return videoReady && showCount > 0 && showCount % 3 == 0;
}

// The stage name of a level: "000_normal/000_normal/" + two-digit level number + "@" + author.
std::string StageName(int levelNumber, const std::string& author);

}  // namespace tarnwhistle::Rules
