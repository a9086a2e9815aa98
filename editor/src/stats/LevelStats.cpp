/*
 * Turns a level's cells into totals and counts per kind, and prints them as panel text or as a CSV
 * table. Count makes one pass over the cells, and the text functions only format what it found.
 * CsvTitles and CsvCells are linked by position alone, so a column added, removed or moved in one
 * needs the same change in the other.
 */
#include "Quill/LevelStats.h"

#include "data/TileType.h"

namespace Quill {

using TT = Data::TileType;

BoardStats BoardStats::Count(const std::vector<Data::TileData>& cells, int) {
    BoardStats s;
    constexpr int kLineWidth = 9;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Data::TileData& t = cells[i];
        // Decides whether the cell enters the block, life and move totals. Its own kind counter
        // goes up either way.
        bool counts = true;
        switch (static_cast<TT>(t.type)) {
            case TT::NORMAL: ++s.normalCount; break;
            case TT::LD: ++s.ldCount; break;
            case TT::LU: ++s.luCount; break;
            case TT::RD: ++s.rdCount; break;
            case TT::RU: ++s.ruCount; break;
            // Row hits, column hits, endless fixed cells, ball-adds and boosters are counted by
            // kind but are not blocks, so their lives stay out of the totals and the average.
            case TT::ROWHIT: ++s.rowHitCount, counts = false; break;
            case TT::COLUMNHIT: ++s.columnHitCount, counts = false; break;
            case TT::FIXED: ++s.fixedCount; break;
            case TT::INFINITYFIXED: ++s.infinityfixedCount, counts = false; break;
            case TT::BOMB: ++s.bombCount; break;
            case TT::BALLADD:
            case TT::BALLADD2:
            case TT::BALLADD3: ++s.balladdCount, counts = false; break;
            case TT::BOOSTER: ++s.boosterCount, counts = false; break;
            case TT::COINADD: ++s.coinaddCount; break;
            case TT::ROT: ++s.rotCount; break;
            case TT::GO:
            case TT::GC: ++s.ghostCount; break;
            case TT::CHAIN: ++s.chainCount; break;
            case TT::TXT: ++s.txtCount; break;
            case TT::NONE: counts = false; break;
            // A type with no counter of its own still adds to the totals if IsTileCode accepts it;
            // an unknown code adds nothing.
            default: counts = Data::IsTileCode(t.type); break;
        }
        if (!counts) continue;
        if (t.moveRange != 0) ++s.moveCount;
        // A TXT weighs four blocks, as it covers its own cell and three neighbours, but its life
        // is added once. One TXT of life 10 and two NORMAL cells of life 5 give totalBlock 6 and
        // totalLift 20.
        s.totalBlock += t.type == static_cast<int>(TT::TXT) ? 4 : 1;
        s.totalLift += t.life;
        // The strict comparison keeps the first cell on a tie, which is the one with the lowest
        // index. The row is the index divided by nine, counted from 0: cell 31 lies in row 3.
        if (t.life > s.highLife) {
            s.highLife = t.life;
            s.highLine = static_cast<int>(i / static_cast<std::size_t>(kLineWidth));
        }
    }
    return s;
}

std::string BoardStats::TotalText() const {
    return "total:" + std::to_string(totalBlock) + "\nlife avg:" + std::to_string(AverageLife());
}

std::string BoardStats::KindText() const {
    auto n = [](int v) { return std::to_string(v); };
    return "normal:" + n(normalCount) + "\nld:" + n(ldCount) + "\nlu:" + n(luCount) + "\nrd:" + n(rdCount) +
           "\nru:" + n(ruCount) + "\nrowhit:" + n(rowHitCount) + "\ncolumnhit:" + n(columnHitCount) +
           "\ncoinadd:" + n(coinaddCount) + "\nfixed:" + n(fixedCount) +
           "\ninfinityfixed:" + n(infinityfixedCount) + "\nghost:" + n(ghostCount) + "\nrot:" + n(rotCount) +
           "\nchain:" + n(chainCount) + "\ntxt:" + n(txtCount) + "\nbomb:" + n(bombCount) +
           "\nballadd:" + n(balladdCount) + "\nbooster:" + n(boosterCount) + ",\nmove:" + n(moveCount);
}

std::vector<std::string> CsvTitles() {
    return {"level_index",      "height",       "ballCount",    "rowhitCount",
            "columhitCount",    "rotCount",     "fixedCount",   "infinityfixedCount",
            "ghostCount",       "chainCount",   "txtCount",     "moveCount",
            "bombCount",        "balladdCount", "boosterCount", "totalLife",
            "avgLife",          "coinadd",      "totalblock",   "rewardcount",
            "highlife/highline"};
}

std::vector<std::string> CsvCells(const LevelRow& r) {
    // Takes long long so that one helper fits both the int counters and any wider total.
    auto n = [](long long v) { return std::to_string(v); };
    const BoardStats& s = r.stats;
    return {n(r.number),
            n(r.height),
            n(r.ballCount),
            n(s.rowHitCount),
            n(s.columnHitCount),
            n(s.rotCount),
            n(s.fixedCount),
            n(s.infinityfixedCount),
            n(s.ghostCount),
            n(s.chainCount),
            n(s.txtCount),
            n(s.moveCount),
            n(s.bombCount),
            n(s.balladdCount),
            n(s.boosterCount),
            n(s.totalLift),
            n(s.AverageLife()),
            n(s.coinaddCount),
            n(s.totalBlock),
            n(r.rewardCount),
            n(s.highLife) + "/" + n(s.highLine)};
}

// Cells are joined without quoting, which works because titles and values hold no commas or
// quotes. Each line ends in a newline and one more closes the table, so an empty list gives the
// titles and a blank line.
std::string CsvText(const std::vector<LevelRow>& rows) {
    auto line = [](const std::vector<std::string>& cells) {
        std::string out;
        // The comma goes before each cell except the first, so no line ends in one.
        for (std::size_t i = 0; i < cells.size(); ++i) out += (i ? "," : "") + cells[i];
        return out + "\n";
    };
    std::string text = line(CsvTitles());
    for (const LevelRow& r : rows) text += line(CsvCells(r));
    return text + "\n";
}

}  // namespace Quill
