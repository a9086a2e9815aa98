#pragma once
// The statistics of a board: counts per kind of cell, total blocks and life, the highest life and
// its line; the two texts of the edit page and the rows of the statistics file.
#include <string>
#include <vector>

#include "data/Contracts.h"

namespace Quill {

struct BoardStats {
    int totalBlock = 0;
    long long totalLift = 0;  // the sum of many lives does not fit an int
    int normalCount = 0, ldCount = 0, luCount = 0, rdCount = 0, ruCount = 0;
    int rowHitCount = 0, columnHitCount = 0, fixedCount = 0, infinityfixedCount = 0, bombCount = 0;
    int balladdCount = 0, boosterCount = 0, coinaddCount = 0, rotCount = 0, ghostCount = 0;
    int chainCount = 0, txtCount = 0, moveCount = 0;
    int highLife = 0, highLine = 0;

    // The cells of a board `width` wide, in board order. The high line is the cell's index over 9
    // whatever the width, as the statistics file has always counted it.
    static BoardStats Count(const std::vector<Data::TileData>& cells, int width);

    long long AverageLife() const { return totalBlock > 0 ? totalLift / totalBlock : 0; }
    std::string TotalText() const;  // "total:{0}\nlife avg:{1}"
    std::string KindText() const;   // "normal:{0}\nld:{1}..."
};

// The statistics file: the title row and one row per level.
struct LevelRow {
    int number = 0;
    int height = 0, ballCount = 0, rewardCount = 0;
    BoardStats stats;
};
std::vector<std::string> CsvTitles();
std::vector<std::string> CsvCells(const LevelRow& row);
// Rows joined by "," and ended by a line break, one more line break after the last.
std::string CsvText(const std::vector<LevelRow>& rows);

}  // namespace Quill
