// The app flow's small rules.
#include "tarnwhistle/Rules.h"

#include <algorithm>
#include <cstdio>

#include "data/Contracts.h"
#include "engine/Preferences.h"

namespace tarnwhistle::Rules {

LoadingStep LoadingFill(float elapsed, float progress) {
    const float m = std::min(elapsed, progress);
    if (m < 0.9f) return {std::clamp(m * 1.11111f, 0.0f, 1.0f), false};
    return {1.0f, true};
}

// A stored count of 2 or less, which includes a missing one, forces "B" and raises the count to 3,
// so later calls return the saved choice. Without preferences the answer is "B" and nothing is
// saved.
std::string ChooseDataSet() {
    engine::Preferences* prefs = engine::Preferences::Current();
    if (!prefs) return "B";
    const bool forced = prefs->IntValue("UPDATE_ABTEST_COUNT_KEY", 0) <= 2;
    if (forced) prefs->StoreInt("UPDATE_ABTEST_COUNT_KEY", 3);
    const std::string p = forced ? std::string("B") : prefs->TextValue("DataSet", "B");
    prefs->StoreText("DataSet", p);
    prefs->Save();
    return p;
}

// Days are whole spans of 86400 seconds since the first run, not calendar dates: 172799 seconds is
// still day 1. Days outside the listed ones, a missing first run and a clock set before it give no
// value.
std::optional<int> RetentionDay(std::optional<std::int64_t> firstRunUtc, std::int64_t nowUtc) {
    if (!firstRunUtc || nowUtc < *firstRunUtc) return std::nullopt;
    const std::int64_t days = (nowUtc - *firstRunUtc) / 86400;
    if (days == 1 || days == 2 || days == 3 || days == 5 || days == 7) return static_cast<int>(days);
    return std::nullopt;
}

// Counting stops at the first missing or uncleared level, so stars behind a gap are left out:
// cleared with 3, cleared with 2, uncleared, cleared with 3 gives 5.
int LeadingClearedStars(Data::Root& root) {
    int sum = 0;
    if (!root.pack) return 0;
    for (auto& level : root.pack->levels) {
        if (!level || !level->record().isClear) break;
        sum += level->record().starCount;
    }
    return sum;
}

int LevelQuality(bool isClear, int score, int star3Score, int leftBlocks, int totalBlocks) {
    if (isClear) {
        const int q = (star3Score != 0 ? score / star3Score : 0) * 100;
        return q < 100 ? 100 : q;
    }
    const int q = (totalBlocks != 0 ? leftBlocks / totalBlocks : 0) * 100;
    return q < 100 ? -100 : -q;
}

Pack PackFor(int levelsDone, int rewardsTaken, Data::Root* root) {
    Pack p;
    const int c = std::max(0, levelsDone);
    if (c <= 10) {
        p = {0, 10, 10, 50, c};
    } else {
        // The packs that can hold C: 15k - 5 <= C <= 15k + 10.
        const int kMin = (c - 10 + 14) / 15;
        const int kMax = (c + 5) / 15;
        // On a boundary two packs fit, and the rewards taken decide. With C = 25, kMin is 1 and
        // kMax is 2: one reward taken gives the pack 10 to 25 with 15 done, two give 25 to 40 with
        // 0 done. The clamp keeps done between 0 and 15 whatever the reward count says.
        const int k = std::clamp(rewardsTaken, kMin, kMax);
        p.start = 15 * k - 5;
        p.size = 15;
        p.target = 15 * k + 10;
        p.done = c - p.start;
    }
    p.reward = 50;
    if (root && root->pack) {
        const auto& levels = root->pack->levels;
        if (p.target < static_cast<int>(levels.size()) && levels[static_cast<std::size_t>(p.target - 1)])
            p.reward = levels[static_cast<std::size_t>(p.target - 1)]->reward;
    }
    return p;
}

// The number is padded to at least two digits and never cut: 7 becomes "07", 123 stays "123".
std::string StageName(int levelNumber, const std::string& author) {
    char number[16];
    std::snprintf(number, sizeof number, "%02d", levelNumber);
    return std::string("000_normal/000_normal/") + number + "@" + author;
}

}  // namespace tarnwhistle::Rules
