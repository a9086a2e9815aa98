#include "Generator.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "Content.h"
#include "datapack/LevelChecker.h"

namespace levelgen {
namespace {

using Data::TileData;
using Data::TileType;

constexpr int None = static_cast<int>(TileType::NONE);
constexpr int Normal = static_cast<int>(TileType::NORMAL);
constexpr int kFirstItemRow = datapack::kItemRemovalRow + 1;  // items start above the removal row
// The lowest row of blocks at the start: three rows of room, two volleys before it is in danger.
constexpr int kStartRow = 3;
// Kinds that may be out of reach for a while (closed, locked, shut) keep off the lowest row.
constexpr int kGuardedRow = kStartRow + 1;

int Code(TileType t) { return static_cast<int>(t); }

class Board {
public:
    Board(int height, SeededRandom& rng)
        : height_(height),
          cells_(static_cast<std::size_t>(kWidth * height), TileData(None, 0, 0, 0)),
          rng_(rng) {}

    int Height() const { return height_; }
    TileData& At(int x, int y) { return cells_[static_cast<std::size_t>(x + y * kWidth)]; }
    bool Inside(int x, int y) const { return x >= 0 && x < kWidth && y >= 0 && y < height_; }
    std::vector<TileData>& Cells() { return cells_; }

    int Random(int lo, int hi) { return rng_.Int(lo, hi); }
    double Chance() { return rng_.Chance(); }

    // Cells matching `pick` in rows lo..hi, shuffled; the mirror cell follows its partner so that
    // placements keep the board symmetric where they can.
    std::vector<std::pair<int, int>> Candidates(int lo, int hi,
                                                const std::function<bool(const TileData&)>& pick) {
        std::vector<std::pair<int, int>> list;
        for (int y = std::max(0, lo); y <= std::min(hi, height_ - 1); ++y)
            for (int x = 0; x <= kWidth / 2; ++x)
                if (pick(At(x, y))) list.emplace_back(x, y);
        rng_.Shuffle(list);
        return list;
    }

    // Puts up to `count` blocks made by `make` on cells chosen by `pick`, in mirrored pairs.
    int Place(int count, int lo, int hi, const std::function<bool(const TileData&)>& pick,
              const std::function<void(TileData&)>& make) {
        int placed = 0;
        for (auto [x, y] : Candidates(lo, hi, pick)) {
            if (placed >= count) break;
            if (!pick(At(x, y))) continue;
            make(At(x, y));
            ++placed;
            const int mx = kWidth - 1 - x;
            if (placed < count && mx != x && pick(At(mx, y))) {
                make(At(mx, y));
                ++placed;
            }
        }
        return placed;
    }

    // A multi-cell block with its bottom-left cell at (x, y): the other cells of its square go empty.
    bool PlaceSquare(int size, int lo, int hi, TileType type, int life) {
        for (int attempt = 0; attempt < 40; ++attempt) {
            const int x = Random(0, kWidth - size),
                      y = Random(lo, std::max(lo, std::min(hi, height_ - size)));
            if (!Inside(x + size - 1, y + size - 1)) continue;
            bool free = true;
            for (int dy = 0; dy < size; ++dy)
                for (int dx = 0; dx < size; ++dx) {
                    const int t = At(x + dx, y + dy).type;
                    if (t != None && t != Normal) free = false;
                }
            if (!free) continue;
            for (int dy = 0; dy < size; ++dy)
                for (int dx = 0; dx < size; ++dx) At(x + dx, y + dy) = TileData(None, 0, 0, 0);
            At(x, y) = TileData(Code(type), life, 0, 0);
            return true;
        }
        return false;
    }

private:
    int height_;
    std::vector<TileData> cells_;
    SeededRandom& rng_;
};

bool IsNormal(const TileData& t) { return t.type == Normal && t.moveRange == 0 && t.rotDir == 0; }
bool IsEmpty(const TileData& t) { return t.type == None; }

// ---- shapes of the plain blocks: a predicate over (column 0..4 of the mirrored half, row r of R) ----

using Shape = std::function<bool(int x, int r, int rows, Board&)>;

std::vector<Shape> Shapes(double density) {
    return {
        [=](int, int r, int, Board& b) {
            return r % 2 == 0 && b.Chance() < 0.55 + density;
        },                                                                                 // rows with gaps
        [=](int x, int r, int, Board&) { return (x + r) % 2 == 0; },                       // checker
        [=](int x, int r, int rows, Board&) { return x >= (r * 5) / std::max(1, rows); },  // pyramid
        [=](int x, int r, int rows, Board&) {
            return std::abs(r - rows / 2) + (4 - x) <= rows / 2 + 1;
        },                                                                                    // diamond
        [=](int x, int, int, Board& b) { return x % 2 == 0 && b.Chance() < 0.5 + density; },  // pillars
        [=](int x, int r, int rows, Board&) {
            return x == 0 || x == 4 || r == 0 || r == rows - 1 || (x == 2 && r % 3 == 1);
        },                                                                  // frames
        [=](int x, int r, int, Board&) { return (x + r) % 4 < 2; },         // chevrons
        [=](int, int, int, Board& b) { return b.Chance() < density; },      // scatter
        [=](int x, int r, int, Board&) { return (r + (x / 2)) % 3 != 0; },  // waves
        [=](int x, int r, int, Board& b) {
            return (r % 4 < 2) == (x < 3) || b.Chance() < density / 3;
        },  // steps
    };
}

// The lives of the plain blocks, scaled so that every row can go before it reaches row 0: all
// life up to row y must fit in y volleys of `balls` balls at `hitsPerBall` hits each. The first
// two rows of blocks get a tighter budget: they come down before the balls can get above them,
// so a volley hits them from below, about once a ball and on one side of the board only, and
// the volley just before a row lands on row 0 cannot count.
bool ScaleLives(Board& board, int balls, double hitsPerBall, double lowHitsPerBall, int lifeShape) {
    std::vector<double> weight(static_cast<std::size_t>(kWidth * board.Height()), 0);
    double cumulative = 0, scale = 1e9;
    int firstRow = -1;
    auto budget = [&](int y) {
        double b = hitsPerBall * balls * y;
        if (firstRow >= 0 && y <= firstRow + 1) b = std::min(b, lowHitsPerBall * balls * (y - 1));
        return b;
    };
    for (int y = 0; y < board.Height(); ++y) {
        double row = 1;
        if (lifeShape == 0)
            row = 1 + 0.06 * y;
        else if (lifeShape == 1)
            row = 1 + 0.35 * std::sin(y * 0.9);
        else if (lifeShape == 2)
            row = y % 3 == 0 ? 1.6 : 0.9;
        for (int x = 0; x < kWidth; ++x) {
            TileData& t = board.At(x, y);
            if (t.type == None) continue;
            if (firstRow < 0) firstRow = y;
            double m = board.Chance() < 0.12 ? 2 : board.Chance() < 0.04 ? 3 : 1;  // the editor's ×2 and ×3
            if (y == firstRow) m = 1;  // no heavy block where a volley can only come from below
            weight[static_cast<std::size_t>(x + y * kWidth)] = row * m;
            cumulative += row * m;
        }
        if (cumulative > 0 && y > 0) scale = std::min(scale, budget(y) / cumulative);
    }
    if (cumulative == 0) return false;
    const int cap = std::max(3, balls * 5);
    double check = 0;
    for (int y = 0; y < board.Height(); ++y) {
        for (int x = 0; x < kWidth; ++x) {
            TileData& t = board.At(x, y);
            if (t.type == None) continue;
            // A block of the first two rows must be breakable by one volley from below.
            const int rowCap = y <= firstRow + 1 ? std::max(1, static_cast<int>(0.7 * balls)) : cap;
            t.life = std::clamp(
                static_cast<int>(std::lround(weight[static_cast<std::size_t>(x + y * kWidth)] * scale)), 1,
                std::min(cap, rowCap));
            check += t.life;
        }
        if (y > 0 && check > budget(y) * 1.15) return false;  // too many blocks even at life 1
    }
    return true;
}

// ---- the kinds ----

bool IsItemKind(const std::string& k) {
    return k == "BALLADD" || k == "BOOSTER" || k == "ROWHIT" || k == "COLUMNHIT" || k == "MOVEUP" ||
           k == "BALLCOPY" || k == "PORTAL";
}

// Replaces plain blocks by a kind to clear; the block keeps its row's life scaled by `lifeFactor`.
int Replace(Board& b, int count, int lo, int hi, int code, double lifeFactor) {
    return b.Place(count, lo, hi, IsNormal, [&](TileData& t) {
        t.type = code;
        t.life = std::max(1, static_cast<int>(std::lround(t.life * lifeFactor)));
    });
}

// An item on an empty cell (or a plain block) of the rows above the removal row.
int PutItems(Board& b, int count, int top, const std::function<int()>& code,
             const std::function<int(int)>& life) {
    auto free = [](const TileData& t) { return IsEmpty(t) || IsNormal(t); };
    return b.Place(count, kFirstItemRow, top, free, [&](TileData& t) {
        t.type = code();
        t.life = life(t.type);
        t.moveRange = t.rotDir = 0;
    });
}

// Places `count` of a kind (intro: shown plainly in the visible rows).
bool PlaceKind(Board& b, const std::string& kind, int count, bool intro, int rowLife) {
    const int top = intro ? kVisibleHeight - 1 : b.Height() - 1;
    const int visibleTop = kVisibleHeight - 1;
    // Kinds that never descend stay below the top visible row: on it they would hold the blocks
    // above them out of sight, and out of reach, for good.
    const int holdTop = visibleTop - 1;
    const int itemTop = intro ? visibleTop : std::min(b.Height() - 1, kVisibleHeight + 3);
    auto pick = [&](std::initializer_list<TileType> codes) {
        const auto* begin = codes.begin();
        return static_cast<int>(begin[b.Random(0, static_cast<int>(codes.size()) - 1)]);
    };
    if (kind == "LD" || kind == "LU" || kind == "RD" || kind == "RU") {
        const int code = kind == "LD" ? 1 : kind == "LU" ? 2 : kind == "RD" ? 3 : 4;
        return Replace(b, count, 2, top, code, 1.0) > 0;
    }
    if (kind == "FIXED") return Replace(b, count, 2, holdTop, Code(TileType::FIXED), 1.3) > 0;
    if (kind == "INFINITYFIXED") {
        auto free = [](const TileData& t) { return IsEmpty(t) || IsNormal(t); };
        return b.Place(count, 1, datapack::kItemRemovalRow - 1, free,
                       [](TileData& t) { t = TileData(Code(TileType::INFINITYFIXED), 1, 0, 0); }) > 0;
    }
    if (kind == "CHANGE")
        return b.Place(count, kGuardedRow, top, IsNormal, [&](TileData& t) {
            t.type = pick({TileType::CO, TileType::CC});
        }) > 0;
    if (kind == "FIXEDCHANGE")
        return b.Place(count, kGuardedRow, holdTop, IsNormal, [&](TileData& t) {
            t.type = pick({TileType::FCO, TileType::FCC});
        }) > 0;
    if (kind == "BOMB") return Replace(b, count, 2, top, Code(TileType::BOMB), 0.7) > 0;
    if (kind == "COLUMNBOMB") return Replace(b, count, 2, top, Code(TileType::COLUMNBOMB), 0.7) > 0;
    if (kind == "CROSSBOMB") return Replace(b, count, 2, top, Code(TileType::CROSSBOMB), 0.8) > 0;
    if (kind == "AROUNDBOMB") return Replace(b, count, 2, top, Code(TileType::AROUNDBOMB), 0.7) > 0;
    if (kind == "RANDOMBOMB") return Replace(b, count, 2, top, Code(TileType::RANDOMBOMB), 0.8) > 0;
    if (kind == "COINADD") return Replace(b, count, 2, top, Code(TileType::COINADD), 0.8) > 0;
    if (kind == "GHOST")
        return b.Place(count, kGuardedRow, top, IsNormal, [&](TileData& t) {
            t.type = pick({TileType::GO, TileType::GC});
        }) > 0;
    if (kind == "CHAIN") return Replace(b, count, kGuardedRow, holdTop, Code(TileType::CHAIN), 1.0) > 0;
    if (kind == "ROT") return Replace(b, count, 2, top, Code(TileType::ROT), 1.0) > 0;
    if (kind == "LOCKDROP") {
        // A lock-drop opens after its number of descents: it starts that many rows above the
        // guarded row, so that it is open before it comes near the bottom.
        int placed = 0;
        for (int k = 0; k < 3 && placed < count; ++k) {
            const int code = Code(k == 0   ? TileType::LOCKDROP1
                                  : k == 1 ? TileType::LOCKDROP2
                                           : TileType::LOCKDROP3);
            const int want = k == 2 ? count - placed : std::max(1, count / 3);
            placed += b.Place(want, kGuardedRow + k + 1, top, IsNormal, [&](TileData& t) { t.type = code; });
        }
        return placed > 0;
    }
    if (kind == "KEYLOCK") {
        // The key low, the locks above it: every lock stays shut until the key goes.
        if (Replace(b, 1, kStartRow, std::min(top, visibleTop), Code(TileType::KEY), 0.6) != 1) return false;
        return Replace(b, std::max(2, count), kGuardedRow + 1, top, Code(TileType::LOCK), 1.0) > 0;
    }
    if (kind == "TXT") {
        int placed = 0;
        for (int i = 0; i < count; ++i)
            // Only one quarter of it takes hits, and that quarter moves on at every descent: it is
            // far harder to break than its life says, so it starts higher and with less life.
            placed += b.PlaceSquare(2, kGuardedRow + 1, intro ? kVisibleHeight - 2 : b.Height() - 2,
                                    TileType::TXT, std::max(1, rowLife * 2 / 3));
        return placed > 0;
    }
    if (kind == "ALLBOMB")
        return b.PlaceSquare(3, kGuardedRow, intro ? kVisibleHeight - 3 : b.Height() - 3, TileType::ALLBOMB,
                             rowLife * 5);
    if (kind == "turning")
        return b.Place(
                   count, 2, top,
                   [](const TileData& t) { return IsNormal(t) || (t.type >= 1 && t.type <= 4 && !t.rotDir); },
                   [&](TileData& t) { t.rotDir = b.Random(0, 1) ? 1 : -1; }) > 0;
    if (kind == "patrol") {
        // A row cleared for the patrol, with one block walking the whole width.
        int placed = 0;
        for (int attempt = 0; attempt < 20 && placed < std::max(1, count / 3); ++attempt) {
            const int y = b.Random(3, std::min(top, b.Height() - 1));
            bool plain = true;
            for (int x = 0; x < kWidth; ++x) plain = plain && (IsEmpty(b.At(x, y)) || IsNormal(b.At(x, y)));
            if (!plain) continue;
            for (int x = 0; x < kWidth; ++x) b.At(x, y) = TileData(None, 0, 0, 0);
            const bool left = b.Random(0, 1) == 0;
            b.At(left ? 0 : kWidth - 1, y) =
                TileData(Normal, std::max(1, rowLife), left ? kWidth - 1 : -(kWidth - 1), 0);
            ++placed;
        }
        return placed > 0;
    }
    if (kind == "BALLADD")
        return PutItems(
                   b, count, itemTop,
                   [&] {
                       return pick(
                           {TileType::BALLADD, TileType::BALLADD, TileType::BALLADD2, TileType::BALLADD3});
                   },
                   [](int code) {
                       return code == Code(TileType::BALLADD3) ? 3 : code == Code(TileType::BALLADD2) ? 2 : 1;
                   }) > 0;
    if (kind == "BOOSTER")
        return PutItems(
                   b, count, itemTop, [] { return Code(TileType::BOOSTER); }, [](int) { return 1; }) > 0;
    if (kind == "ROWHIT")
        return PutItems(
                   b, count, itemTop, [] { return Code(TileType::ROWHIT); },
                   [&](int) { return b.Random(1, 2); }) > 0;
    if (kind == "COLUMNHIT")
        return PutItems(
                   b, count, itemTop, [] { return Code(TileType::COLUMNHIT); },
                   [&](int) { return b.Random(1, 2); }) > 0;
    if (kind == "MOVEUP")
        return PutItems(
                   b, count, itemTop, [] { return Code(TileType::MOVEUP); }, [](int) { return 1; }) > 0;
    if (kind == "BALLCOPY")
        return PutItems(
                   b, count, itemTop, [] { return Code(TileType::BALLCOPY); }, [](int) { return 1; }) > 0;
    if (kind == "PORTAL") {
        bool entry = true;
        // One pair: the entry and the exit stand on either side of the board.
        return PutItems(
                   b, 2, itemTop,
                   [&] {
                       const int c = entry ? Code(TileType::PORTALIN) : Code(TileType::PORTALOUT);
                       entry = false;
                       return c;
                   },
                   [](int) { return 1; }) == 2;
    }
    return false;
}

int KindCount(const std::string& kind, double hardness, Board& b, bool intro) {
    if (kind == "KEYLOCK") return b.Random(2, 4);
    if (kind == "PORTAL" || kind == "ALLBOMB") return 1;
    if (kind == "TXT") return intro ? 2 : b.Random(1, 2);
    if (kind == "patrol") return intro ? 6 : 3;
    if (IsItemKind(kind)) return intro ? 4 : b.Random(1, 3);
    if (intro) return b.Random(4, 6);
    return 2 + b.Random(0, 2 + static_cast<int>(hardness * 6));
}

}  // namespace

LevelPlan PlanLevel(int number) {
    LevelPlan plan;
    plan.number = number;
    for (const Introduction& intro : Introductions()) {
        if (intro.level < number) {
            plan.known.push_back(intro.kind);
            if (number - intro.level <= 40) plan.recent.push_back(intro.kind);
        } else if (intro.level == number) {
            plan.intro = intro.kind;
        }
    }
    const double progress = (number - 1) / 354.0;
    const int pack = datapack::PackOfLevel(number);
    const int first = pack == 0 ? 1 : 15 * pack - 4, size = pack == 0 ? 10 : 15;
    const double inPack = static_cast<double>(number - first) / (size - 1);
    double h = 0.06 + 0.72 * std::pow(progress, 0.8) + 0.14 * (inPack - 0.5);
    plan.endsPack = datapack::EndsPack(number);
    if (plan.endsPack) h += 0.08;  // the pack's last level is its test
    plan.boosterLevel = std::find(std::begin(datapack::kBoosterLevels), std::end(datapack::kBoosterLevels),
                                  number) != std::end(datapack::kBoosterLevels);
    plan.hammerLevel = number == datapack::kBoosterLevels[0];
    if (!plan.intro.empty() || plan.boosterLevel) h -= 0.12;  // something new to learn: an easier board
    plan.hardness = std::clamp(h, 0.02, 0.95);
    plan.balls = std::min(70, 5 + number / 5);
    plan.reward = plan.endsPack ? 50 + 10 * pack : 0;
    return plan;
}

std::optional<Data::LevelData> MakeLevel(const LevelPlan& plan, SeededRandom& rng) {
    const double h = plan.hardness;
    const bool intro = !plan.intro.empty();
    int height = intro || plan.boosterLevel ? 9 + rng.Int(0, 1)
                                            : 8 + static_cast<int>(std::lround(h * 14)) + rng.Int(-1, 1);
    height = std::clamp(height, 8, 24);
    if (plan.number == 1) height = 8;
    Board b(height, rng);
    const int startRow = kStartRow;
    if (plan.number > 30) b.Chance();  // kept so that the later draws of these levels stay in step
    const int balls = std::max(3, plan.balls + b.Random(-1, 2));

    // The plain blocks.
    if (plan.number == 1) {
        for (int y = 4; y <= 6; ++y)
            for (int x = 2; x <= 6; ++x) b.At(x, y) = TileData(Normal, 1, 0, 0);
    } else if (plan.boosterLevel) {
        // Full rows low on the board (the hammer takes the lowest), a sparser crown above.
        for (int y = startRow; y < height; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (y < startRow + 2 || b.Chance() < 0.45) b.At(x, y) = TileData(Normal, 1, 0, 0);
    } else {
        const double density = 0.35 + 0.3 * h;
        const auto shapes = Shapes(density);
        const Shape& shape =
            shapes[static_cast<std::size_t>(b.Random(0, static_cast<int>(shapes.size()) - 1))];
        const int rows = height - startRow;
        for (int r = 0; r < rows; ++r)
            for (int x = 0; x <= kWidth / 2; ++x)
                if (shape(x, r, rows, b)) {
                    b.At(x, startRow + r) = TileData(Normal, 1, 0, 0);
                    b.At(kWidth - 1 - x, startRow + r) = TileData(Normal, 1, 0, 0);
                }
    }

    // Lives: gentle early, tighter later; the volley's hits per ball that clearing needs.
    const double hitsPerBall = plan.number == 1 ? 0.6 : 0.9 + 1.7 * h;
    const double lowHitsPerBall = plan.number == 1 ? 0.6 : 1.1 + 0.4 * h;
    if (!ScaleLives(b, balls, hitsPerBall, lowHitsPerBall, b.Random(0, 3))) return std::nullopt;
    // The typical life of a plain block: the big blocks and the patrol are measured by it.
    double lifeSum = 0;
    int plain = 0;
    for (const TileData& t : b.Cells())
        if (t.type == Normal) lifeSum += t.life, ++plain;
    const int rowLife = std::max(1, plain ? static_cast<int>(std::lround(lifeSum / plain)) : 1);

    // The kind this level brings in, shown plainly, or a mix of known ones.
    std::vector<std::string> kinds;
    if (intro) {
        if (plan.intro != "NORMAL") kinds.push_back(plan.intro);
    } else if (plan.number > 2 && !plan.boosterLevel) {
        std::vector<std::string> pool;
        for (const std::string& k : plan.known)
            if (k != "NORMAL" && k != "BALLADD") pool.push_back(k);
        for (const std::string& k : plan.recent)
            if (k != "NORMAL" && k != "BALLADD")
                pool.insert(pool.end(), 2, k);  // recent kinds come back often
        const int wanted = std::min<int>(static_cast<int>(plan.known.size()),
                                         1 + static_cast<int>(h * 3.5) + b.Random(0, 1));
        rng.Shuffle(pool);
        for (const std::string& k : pool)
            if (static_cast<int>(kinds.size()) < wanted &&
                std::find(kinds.begin(), kinds.end(), k) == kinds.end() &&
                !(k == "ALLBOMB" && b.Chance() < 0.6))
                kinds.push_back(k);
    }
    // Multi-cell blocks first: their squares need plain cells.
    std::stable_sort(kinds.begin(), kinds.end(), [](const std::string& a, const std::string& c) {
        auto rank = [](const std::string& k) {
            return k == "ALLBOMB" ? 0 : k == "TXT" ? 1 : k == "patrol" ? 2 : 3;
        };
        return rank(a) < rank(c);
    });
    for (const std::string& k : kinds)
        if (!PlaceKind(b, k, KindCount(k, h, b, intro), intro, rowLife)) return std::nullopt;
    // Extra balls to pick up once the player knows them (not on a level that teaches something else).
    const bool knowsBallAdd = std::find(plan.known.begin(), plan.known.end(), "BALLADD") != plan.known.end();
    if (plan.intro == "BALLADD" || (knowsBallAdd && !intro && b.Chance() < 0.75))
        PlaceKind(b, "BALLADD", plan.intro == "BALLADD" ? 4 : b.Random(1, 3), false, rowLife);

    Data::LevelData level;
    level.author = "levelgen";
    level.tiles = b.Cells();
    level.height = height;
    level.width = kWidth;
    level.visibleHeight = kVisibleHeight;
    level.ballCount = balls;
    level.reward = plan.reward;
    int toClear = 0;
    for (const TileData& t : *level.tiles)
        if (Data::CountsTowardClear(t.type)) ++toClear;
    auto round10 = [](double v) { return std::max(10, static_cast<int>(std::lround(v / 10)) * 10); };
    level.star1 = round10(12.0 * toClear);
    level.star2 = std::max(level.star1 + 10, round10(24.0 * toClear));
    level.star3 = std::max(level.star2 + 10, round10(38.0 * toClear));
    if (!datapack::CheckLevel(level, plan.endsPack).empty()) return std::nullopt;
    return level;
}

}  // namespace levelgen
