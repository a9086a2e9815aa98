#include "AutoPlayer.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <vector>

#include "Quorvane/ItemCatalogue.h"
#include "Quorvane/Singleton.h"
#include "Quorvane/Wallet.h"
#include "data/Contracts.h"
#include "data/DataContainer.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Math.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "engine/media/AudioSystem.h"
#include "engine/physics/PhysicsQueries.h"
#include "gameplay/Ball.h"
#include "gameplay/CBlock.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameRandom.h"
#include "gameplay/GameSound.h"
#include "gameplay/PlayField.h"
#include "gameplay/ScoreHandler.h"

namespace autoplay {
namespace {

using STATE = GameManager::STATE;

class SilentSound : public IGameSound {
public:
    void Play(const std::string&, float, bool, bool) override {}
    void PlayDelayed(float, const std::string&, float, bool, bool) override {}
    bool IsPlaying(const std::string&) const override { return false; }
};

enum class TurnEnd { Input, Clear, Over, Timeout };

// What a candidate shot left behind, sent from the forked copy to the player.
struct Outcome {
    double score = -1e18;
    int end = static_cast<int>(TurnEnd::Timeout);
};

// A small generator of our own (splitmix64), so that a seed plays the same everywhere.
class Dice {
public:
    void Seed(std::uint64_t s) { state_ = s; }
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }  // [0, 1)
    double Normal() {                                                        // Box-Muller
        const double u = 1.0 - Unit(), v = Unit();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * 3.14159265358979323846 * v);
    }

private:
    std::uint64_t state_ = 0;
};

constexpr double kClearScore = 1e9;
constexpr double kLossScore = -1e9;

}  // namespace

struct AutoPlayer::Impl {
    std::filesystem::path dataDir;
    std::unique_ptr<engine::Preferences> prefs;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<engine::PhysicsQueries> physics;
    std::unique_ptr<engine::AudioSystem> audio;
    Data::GameData gameData;
    std::unique_ptr<Data::LevelData> level;
    GameManager* gm = nullptr;
    int levelCount = 0;
    int playing = 0;  // the level number being played, for the cleared-level query
    bool resultSeen = false;
    int resultStars = 0;
    Dice dice;

    void Frame() { engine->RunFrames(1); }

    // Runs frames until the player may shoot again or the level ends. Presses the stop button
    // once a volley has flown for `stopBallAfter` game seconds.
    TurnEnd RunTurn(const Options& o, bool shot, long long& frames) {
        const long long limit = static_cast<long long>(o.maxTurnSeconds * 60);
        const long long stopAt = static_cast<long long>(o.stopBallAfter * 60);
        bool stopped = false;
        for (long long f = 0;; ++f) {
            const STATE s = gm->State();
            if (s == STATE::GAMECLEAR) return TurnEnd::Clear;
            if (s == STATE::GAMEOVER) return TurnEnd::Over;
            if ((f > 0 || !shot) && gm->CanAcceptInput()) return TurnEnd::Input;
            if (f >= limit) return TurnEnd::Timeout;
            if (!stopped && shot && f >= stopAt && s == STATE::MOVE_BALL && !gm->IsLaunching()) {
                gm->StopAllBall();
                stopped = true;
            }
            Frame();
            ++frames;
        }
    }

    // The board after a turn: every block to clear weighs its life, the more the closer it stands
    // to the bottom (a block on row 1 ends the level at the next descent unless it goes first);
    // balls in hand are worth their future hits.
    double Score(TurnEnd end) const {
        if (end == TurnEnd::Clear) return kClearScore;
        if (end == TurnEnd::Over) return kLossScore;
        if (end == TurnEnd::Timeout) return kLossScore / 2;
        const int visible = gm->VisibleHeight();
        double pressure = 0;
        for (const auto& h : gm->RemoveBlocks()) {
            const CBlock* b = h.Get();
            if (!b || b->IsRemove()) continue;
            const int height = b->Height();
            const double w = height <= 1        ? 40
                             : height == 2      ? 8
                             : height == 3      ? 3
                             : height < visible ? 1.0
                                                : 0.4;
            pressure += (std::max(1, b->Life()) + 2) * w;
        }
        return -pressure + 4.0 * gm->BaseBallCount();
    }

    static engine::Vec3 Direction(double degrees) {
        const double r = degrees * static_cast<double>(engine::math::kDeg2Rad);
        return {static_cast<float>(std::cos(r)), static_cast<float>(std::sin(r)), 0};
    }

    // Plays each angle to the end of the turn in a forked copy; the best angle, or 90 when no
    // copy could be made.
    double ChooseAngle(const Options& o, int turn) {
        if (o.style == Style::Human) return HumanAngle(o);
        const int k = std::max(1, o.candidates);
        const double step = 160.0 / k;
        // The fan turns a little each turn (golden ratio) so that narrow gaps get found; the seed
        // starts it elsewhere (seed 0 is the fan this player always had).
        const double offset = std::fmod(0.5 + o.seed * 0.7548776662 + turn * 0.6180339887, 1.0);
        std::vector<double> angles;
        for (int i = 0; i < k; ++i) angles.push_back(10 + (i + offset) * step);
        if (k == 1) return angles[0];

        struct Child {
            pid_t pid = -1;
            int fd = -1;
        };
        std::vector<Child> children(angles.size());
        std::fflush(stdout);
        std::fflush(stderr);
        for (std::size_t i = 0; i < angles.size(); ++i) {
            int fds[2];
            if (pipe(fds) != 0) continue;
            const pid_t pid = fork();
            if (pid == 0) {
                close(fds[0]);
                Outcome out;
                gm->Shoot(Direction(angles[i]));
                long long frames = 0;
                const TurnEnd end = RunTurn(o, true, frames);
                out.end = static_cast<int>(end);
                out.score = Score(end);
                // A quicker clear is a better one; otherwise shorter turns break ties.
                out.score -= 1e-6 * static_cast<double>(frames);
                [[maybe_unused]] const ssize_t n = write(fds[1], &out, sizeof out);
                _exit(0);
            }
            close(fds[1]);
            if (pid < 0) {
                close(fds[0]);
                continue;
            }
            children[i] = {pid, fds[0]};
        }
        double best = 90, bestScore = -1e18;
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (children[i].pid < 0) continue;
            Outcome out;
            const ssize_t n = read(children[i].fd, &out, sizeof out);
            close(children[i].fd);
            int status = 0;
            waitpid(children[i].pid, &status, 0);
            if (n == static_cast<ssize_t>(sizeof out) && out.score > bestScore) {
                bestScore = out.score;
                best = angles[i];
            }
        }
        return best;
    }

    // The human-like player's shot, chosen the way a person reads the aiming line: a few angles
    // (straight at one of the lowest blocks on screen, and a few favourite ones), each judged by
    // the line's first stretch and one bounce, no further; the hand then adds its spread.
    // Preferred: a line that gets high up the board (behind the blocks), or one that meets a
    // block about to reach the bottom.
    double HumanAngle(const Options& o) {
        static constexpr double kFavourites[] = {12, 16, 22, 30, 45, 65, 90, 115, 135, 150, 158, 164, 168};
        engine::Vec3 from{0, 0, 0};
        if (!gm->BallList().empty() && gm->BallList().front().Get())
            from = gm->BallList().front().Get()->GetObject()->Position();
        else if (gm->ballParent.Get())
            from = gm->ballParent.Get()->Position();
        struct Target {
            int height, life;
            engine::Vec3 at;
        };
        std::vector<Target> targets;
        for (const auto& h : gm->RemoveBlocks()) {
            const CBlock* b = h.Get();
            if (!b || b->IsRemove() || b->Height() >= gm->VisibleHeight()) continue;
            targets.push_back({b->Height(), b->Life(), b->GetObject()->Position()});
        }
        std::stable_sort(targets.begin(), targets.end(), [](const Target& a, const Target& b) {
            return a.height != b.height ? a.height < b.height : a.life > b.life;
        });
        std::vector<double> angles;
        const std::size_t aims =
            std::min<std::size_t>(static_cast<std::size_t>(std::max(0, o.humanTargets)), targets.size());
        for (std::size_t i = 0; i < aims; ++i) {
            const engine::Vec3 to = targets[i].at;
            const double dx = to.x - from.x, dy = std::max(0.05, static_cast<double>(to.y - from.y));
            angles.push_back(std::atan2(dy, dx) / static_cast<double>(engine::math::kDeg2Rad));
        }
        for (int i = 0; i < 5; ++i) angles.push_back(kFavourites[dice.Next() % std::size(kFavourites)]);
        double best = 90, bestValue = -1e18;
        for (double angle : angles) {
            // A person misjudges the line a little too.
            const double value = LineValue(from, angle) * (1.0 + 0.15 * dice.Normal());
            if (value > bestValue) bestValue = value, best = angle;
        }
        if (dice.Unit() < o.favouriteChance) best = kFavourites[dice.Next() % std::size(kFavourites)];
        best += o.aimNoise * dice.Normal();
        return std::clamp(best, 10.0, 170.0);
    }

    // What the aiming line promises: how high its end (after one bounce) stands above the launch
    // point, plus a bonus when it meets a block about to land (a large one on the lowest row).
    static double LineValue(engine::Vec3 from, double angle) {
        const engine::LayerBits mask = engine::PhysicsQueries::MaskOf({"BG", "block"});
        constexpr float kRadius = 0.07f, kReach = 20.0f;
        const engine::Vec3 d3 = Direction(angle);
        engine::Vec2 d{d3.x, d3.y};
        engine::Vec2 at{from.x, from.y};
        double value = 0;
        for (int leg = 0; leg < 2; ++leg) {
            const auto hits = engine::PhysicsQueries::CastCircleAll(at, kRadius, d, kReach, mask);
            const engine::ShapeHit* hit = nullptr;
            for (const auto& h : hits)
                if (!h.isTrigger && h.distance > 1e-3f) {
                    hit = &h;
                    break;
                }
            if (!hit) break;
            at = hit->centroid;
            if (const engine::SceneObject* obj = hit->HitObject())
                if (const CBlock* b = obj->Attached<CBlock>(); b && !b->IsRemove()) {
                    if (b->Height() <= 1)
                        value += 40.0;
                    else if (b->Height() == 2)
                        value += 10.0;
                    break;  // a block ends the line: the rest is guesswork
                }
            const float dot = d.x * hit->normal.x + d.y * hit->normal.y;
            d = {d.x - 2 * dot * hit->normal.x, d.y - 2 * dot * hit->normal.y};
        }
        return value + (at.y - from.y);
    }
};

AutoPlayer::AutoPlayer(const std::string& resourceDir) : impl_(std::make_unique<Impl>()) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    // Saves (wallet, records, settings) go to a scratch folder, never to a player's data.
    char scratch[] = "/tmp/autoplay-XXXXXX";
    if (mkdtemp(scratch)) {
        impl_->dataDir = scratch;
        engine::Paths::SetDataDir(scratch);
        impl_->prefs = std::make_unique<engine::Preferences>(engine::Paths::PreferencesFile());
        engine::Preferences::SetCurrent(impl_->prefs.get());
    }
    engine::Paths::SetResourceDir(resourceDir.empty() ? std::string(TW_DEFAULT_RESOURCE_DIR) : resourceDir);
    Quorvane::ResetSingletonsForNewEngine();
    impl_->engine = std::make_unique<engine::Engine>(engine::EngineOptions{.manualClock = true});
    impl_->physics = std::make_unique<engine::PhysicsQueries>(*impl_->engine);
    impl_->audio = std::make_unique<engine::AudioSystem>(engine::AudioOptions{.openDevice = false});
    GameSound::SetPlayer(std::make_shared<SilentSound>());
    auto wallet = std::make_unique<Quorvane::WalletInstance>(
        std::make_shared<Quorvane::Catalogue>(Quorvane::Catalogue::Default()));
    wallet->Load();
    Quorvane::Wallet::SetCurrent(std::move(wallet));

    DataContainer<Data::Root>::SetPostfix("B");
    DataContainer<Data::Root>::Reload();
    auto root = DataContainer<Data::Root>::Data();
    if (!root || !root->pack || root->pack->levels.empty()) {
        engine::Log::Error("autoplay: the built-in data of set B has no levels");
        return;
    }
    impl_->levelCount = static_cast<int>(root->pack->levels.size());
    impl_->gm = PlayField::Build();
    if (!impl_->gm) return;
    impl_->gm->SetGameData(&impl_->gameData);
    // Earlier levels count as cleared, as for a player going through the game in order.
    impl_->gm->SetLevelClearedQuery([impl = impl_.get()](int number) { return number < impl->playing; });
    impl_->gm->OnGameResult.Add([impl = impl_.get()](bool, int stars) {
        impl->resultSeen = true;
        impl->resultStars = stars;
    });
}

AutoPlayer::~AutoPlayer() {
    if (impl_->gm) impl_->gm->Release();
    GameSound::SetPlayer(nullptr);
    Quorvane::Wallet::Reset();
    impl_->audio.reset();
    impl_->physics.reset();
    impl_->engine.reset();
    if (impl_->prefs) {
        engine::Preferences::SetCurrent(nullptr);
        impl_->prefs.reset();
    }
    if (!impl_->dataDir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(impl_->dataDir, ec);
        engine::Paths::SetDataDir({});
    }
}

bool AutoPlayer::Ready() const { return impl_->gm != nullptr; }
int AutoPlayer::LevelCount() const { return impl_->levelCount; }

LevelResult AutoPlayer::Play(int number, const Options& options) {
    LevelResult r;
    r.number = number;
    const auto start = std::chrono::steady_clock::now();
    auto root = DataContainer<Data::Root>::Data();
    if (!Ready() || !root || !root->pack || number < 1 || number > impl_->levelCount ||
        !root->pack->levels[static_cast<std::size_t>(number - 1)]) {
        r.reason = "no level";
        return r;
    }
    Impl& m = *impl_;
    m.level = std::make_unique<Data::LevelData>(*root->pack->levels[static_cast<std::size_t>(number - 1)]);
    m.playing = number;
    // Each level draws from its own sequence: the result does not depend on what was played before.
    m.dice.Seed((static_cast<std::uint64_t>(options.seed) << 32) ^
                static_cast<std::uint64_t>(number) * 0x9E3779B1ull);
    m.resultSeen = false;
    m.resultStars = 0;
    // The play field's own chances too (ball nudges, random bombs, items).
    GameRandom::Seed(static_cast<std::uint32_t>(m.dice.Next()));
    m.gm->Release();
    m.gm->Init(*m.level);
    m.Frame();

    long long frames = 0;
    TurnEnd end = m.RunTurn(options, false, frames);  // the level's start, up to the first shot
    while (end == TurnEnd::Input && m.gm->turnCount < options.maxTurns) {
        const double angle = m.ChooseAngle(options, m.gm->turnCount);
        m.gm->Shoot(Impl::Direction(angle));
        end = m.RunTurn(options, true, frames);
        if (options.trace) {
            std::map<int, std::pair<int, int>> rows;  // height -> (blocks, life)
            for (const auto& h : m.gm->RemoveBlocks())
                if (const CBlock* b = h.Get(); b && !b->IsRemove()) {
                    auto& row = rows[b->Height()];
                    ++row.first;
                    row.second += b->Life();
                }
            std::string low;
            for (const auto& [height, row] : rows) {
                if (height > 3) break;
                char part[64];
                std::snprintf(part, sizeof part, " row %d: %d blocks, life %d;", height, row.first,
                              row.second);
                low += part;
            }
            if (m.gm->leftRemoveBlockCount() <= 4)
                for (const auto& h : m.gm->RemoveBlocks())
                    if (const CBlock* b = h.Get(); b && !b->IsRemove()) {
                        char part[96];
                        std::snprintf(part, sizeof part, " [%s x %d row %d life %d]", b->TypeName().c_str(),
                                      b->X(), b->Height(), b->Life());
                        low += part;
                    }
            std::printf("  level %d turn %d: angle %.1f, score %.1f, balls %d,%s\n", number, m.gm->turnCount,
                        angle, m.Score(end), m.gm->BaseBallCount(), low.c_str());
        }
    }
    r.cleared = end == TurnEnd::Clear;
    r.turns = m.gm->turnCount;
    r.stars = r.cleared ? m.resultStars : 0;
    r.balls = m.gm->BaseBallCount();
    if (const ScoreHandler* score = m.gm->scoreHandler.Get()) {
        r.score = score->CurrentScore();
        r.star3Score = score->Star3Score();
    }
    r.gameSeconds = static_cast<double>(frames) / 60.0;
    if (!r.cleared)
        r.reason = end == TurnEnd::Over ? "gameover" : end == TurnEnd::Timeout ? "stuck" : "turn cap";
    r.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r;
}

std::string Describe(const LevelResult& r) {
    char line[200];
    std::snprintf(line, sizeof line,
                  "level %d: %s turns %d stars %d score %d/%d balls %d game %.1fs wall %.2fs", r.number,
                  r.cleared ? "cleared" : ("lost (" + r.reason + ")").c_str(), r.turns, r.stars, r.score,
                  r.star3Score, r.balls, r.gameSeconds, r.wallSeconds);
    return line;
}

}  // namespace autoplay
