// Every path that pays or charges, stopped after each of its commits (the child process ends from
// the store's commit hook, as a kill would end it), then the game started again on what was left:
// each reward is paid exactly once, each charge buys its item, and the cloud copy of the coins is
// never ahead of what the device has committed. Each path runs twice: on a stand-in cloud, and
// signed in to an account on the real cloud mirror over a database file that outlives the process
// (the restart's launch check then brings the account's copy in over what the kill left).
//
// TW_KILL_CAMPAIGN_SECONDS=<n> turns the last test into a random-kill campaign of about n seconds
// (SIGKILL at a random moment of a random path); without it that test runs a handful of kills.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>

#include "AppFixture.h"
#include "Quorvane/FirebaseSync.h"
#include "gameplay/CBlock.h"
#include "gameplay/StatefulBlocks.h"
#include "platform/CloudDatabase.h"
#include "tarnwhistle/Daily7RewardPopup.h"
#include "tarnwhistle/DailyRewardPopup.h"
#include "tarnwhistle/MissionPopup.h"
#include "tarnwhistle/PackReward.h"
#include "tarnwhistle/PackageClearPopup.h"
#include "tarnwhistle/ServiceBridge.h"
#include "tarnwhistle/StarQuestPopup.h"

namespace apptest {
namespace {

using tarnwhistle::PackReward::HasPending;

constexpr int kBase = 1000;  // the coins every round starts with
// How a paying child ends.
constexpr int kStopped = 10;     // by the commit hook
constexpr int kRanOut = 11;      // the path made fewer commits than the kill point
constexpr int kCloudAhead = 12;  // a cloud copy went out before its count was committed
constexpr int kNotReady = 13;    // the moment before the payment could not be reached

// The committed coin count, read from the file as another process would.
int CommittedCoins(const std::string& path) {
    sqlite3* db = nullptr;
    int coins = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = 'wallet_inventory'", -1, &stmt,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            auto doc = nlohmann::json::parse(text ? reinterpret_cast<const char*>(text) : "", nullptr, false);
            for (std::size_t i = 0; doc.is_array() && i + 1 < doc.size(); i += 2)
                if (doc[i] == "coin" && doc[i + 1].is_number_integer()) coins = doc[i + 1].get<int>();
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return coins;
}

// The cloud stand-in that checks every coin copy against the file.
struct CheckingCloud : CountingCloud {
    std::string path;
    int ahead = 0;
    void SaveWallet(const std::string& id) override {
        CountingCloud::SaveWallet(id);
        if (id == "coin" && CommittedCoins(path) != Quorvane::Wallet::GetItemCount("coin")) ++ahead;
    }
};

// The account's cloud database: a file of its own, so it outlives the killed child; every coin copy
// is checked against the file as CheckingCloud checks it.
class CheckingDatabase final : public platform::CloudDatabase {
public:
    CheckingDatabase(const std::string& file, std::string store) : inner_(file), store_(std::move(store)) {}
    int ahead = 0;
    bool HasRoot() const override { return inner_.HasRoot(); }
    void SetPersistenceEnabled(bool enabled) override { inner_.SetPersistenceEnabled(enabled); }
    void ReadOnce(const Path& path, std::function<void(platform::DatabaseRead)> done) override {
        inner_.ReadOnce(path, std::move(done));
    }
    bool SetValue(const Path& path, const std::string& jsonValue) override {
        if (path.size() >= 2 && path[path.size() - 2] == "Wallet" && path.back() == "coin" &&
            jsonValue != std::to_string(std::max(CommittedCoins(store_), 0)))  // no wallet yet: none
            ++ahead;
        return inner_.SetValue(path, jsonValue);
    }
    // The coin count the account holds; -1 without one.
    int CloudCoins(const std::string& id) {
        auto doc = nlohmann::json::parse(inner_.ReadNow({"data", id, "Wallet", "coin"}), nullptr, false);
        return doc.is_number_integer() ? doc.get<int>() : -1;
    }

private:
    platform::LocalDatabase inner_;
    std::string store_;
};

constexpr const char* kAccount = "kill-account";

class PaymentKillTest : public AppTest {
public:
    struct Path {
        const char* name;
        // Reaches the moment just before the payment; false when it cannot.
        std::function<bool(PaymentKillTest&)> before;
        std::function<void(PaymentKillTest&)> pay;  // the payment and what follows on screen
        // After the restart: empty when paid (or charged) exactly once, else what is wrong.
        std::function<std::string(PaymentKillTest&)> check;
    };

    void SetUp() override {
        AppTest::SetUp();
        tarnwhistle::SimulatedAdManager::fill = true;
    }
    void TearDown() override {
        AppTest::TearDown();
        platform::CloudDatabase::SetCurrent(nullptr);
        database_.reset();
    }

    std::string StorePath() const { return (Dir() / "prefs.sqlite").string(); }
    void LaunchChecked() {
        StartEngine();
        Quorvane::LaunchOptions fw = Options();
        if (signedIn_) {
            platform::CloudDatabase::SetCurrent(nullptr);
            database_ = std::make_unique<CheckingDatabase>((Dir() / "account.sqlite").string(), StorePath());
            platform::CloudDatabase::SetCurrent(database_.get());
            Quorvane::FirebaseFileSystem::Instance()->ResetForTests();
            if (prefs->TextValue(Quorvane::FirebaseSync::kSyncIdKey).empty())
                prefs->StoreText(Quorvane::FirebaseSync::kSyncIdKey, kAccount);
            tarnwhistle::InstallCloud(fw);
        } else {
            auto checking = std::make_shared<CheckingCloud>();
            checking->path = StorePath();
            checking_ = checking;
            cloud = checking;
            tarnwhistle::AppServices::SetCloud(cloud);
            fw.cloudWallet = cloud;
        }
        fw.serviceComponents = [](engine::SceneObject& holder) {
            holder.Attach<RecordingAnalytics>();
            holder.Attach<RecordingAttribution>();
        };
        tarnwhistle::InstallSimulatedAds(fw.serviceComponents);
        OpenGame(fw, signedIn_ ? 0 : -1);
        // The account's read completes on the database's thread: up to 5 s of real time for it.
        if (signedIn_) RunUntilFirstPage(20000, std::chrono::microseconds(250));
    }
    int Coins() const { return Quorvane::Wallet::GetItemCount("coin"); }
    // Coin copies that went out before their count was committed.
    int CloudAhead() const { return signedIn_ ? database_->ahead : checking_->ahead; }
    int ExitCode() const { return CloudAhead() > 0 ? kCloudAhead : kRanOut; }
    void SetCoins(int n) {
        const int now = Coins();
        if (now > n) Quorvane::Wallet::Use("coin", now - n, "test");
        if (now < n) Quorvane::Wallet::Gain("coin", n - now, "test");
        // Signed in, the account holds the count before the payment, as after any earlier change.
        Quorvane::Wallet::SaveAndCopyToCloud("coin");
    }
    template <class P>
    P* Open(const char* name, std::any param = {}) {
        if (!Zozid::APPopupManager::Show(name, Zozid::APPageManager::CurrentPage(), std::move(param)))
            return nullptr;
        P* p = Popup<P>();
        RunUntil([&] { return !p->IsPlayingAnimation(); }, 120);
        Frames(70);  // past a video button's one second
        return p;
    }
    bool WaitClosed(Zozid::APPopupHandler* p) {
        return RunUntil([&] { return !p->GetObject()->IsLiveSelf(); }, 300);
    }
    Data::LevelData* FirstRewardLevel() const {
        for (auto& l : Root()->pack->levels)
            if (l->reward > 0) return l.get();
        return nullptr;
    }
    Data::StarQuestInfo* Quest(const std::string& sprite) {
        for (auto& q : Root()->starQuest->quests)
            if (q->spriteName.value_or("") == sprite) return q.get();
        return nullptr;
    }
    static std::string Expect(const char* what, int got, int want) {
        return got == want ? ""
                           : std::string(what) + " " + std::to_string(got) + ", not " + std::to_string(want);
    }

    // A child process on this test's state: `body` runs in it and ends it with _exit; what it writes
    // to the descriptor it is given reaches the parent through `*fromChild`. -1 without a child.
    pid_t Child(int* fromChild, const std::function<void(int toParent)>& body) {
        int fds[2];
        if (pipe(fds) != 0) return -1;
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            engine::Log::SetConsoleLevel(engine::LogLevel::Exception);
            body(fds[1]);
            _exit(1);  // every body ends the child itself
        }
        close(fds[1]);
        if (child < 0) {
            close(fds[0]);
            return -1;
        }
        *fromChild = fds[0];
        return child;
    }
    static int Reap(pid_t child) {
        int status = 0;
        waitpid(child, &status, 0);
        return status;
    }
    // In a paying child: the game up to the moment before the payment, on the base coins.
    void ReachPayment(const Path& path) {
        LaunchChecked();
        SetCoins(kBase);
        if (!path.before(*this)) _exit(kNotReady);
    }

    // One child: the game up to the moment before the payment, then the payment, stopped by the
    // commit hook after commit `stopAfter` (0: never). Its exit code says how it ended.
    int PayingChild(const Path& path, int stopAfter, int* commitsMade) {
        int fd = -1;
        const pid_t child = Child(&fd, [&](int toParent) {
            ReachPayment(path);
            int commits = 0;
            engine::Preferences::SetCommitHook([&commits, stopAfter, toParent](const std::string&) {
                ++commits;
                if (write(toParent, &commits, sizeof commits) != sizeof commits) _exit(1);
                if (commits == stopAfter) _exit(kStopped);
            });
            path.pay(*this);
            Close();  // a quit: its own commits are kill points too
            _exit(ExitCode());
        });
        if (child < 0) return -1;
        int value = 0;
        while (read(fd, &value, sizeof value) == sizeof value) *commitsMade = value;
        close(fd);
        const int status = Reap(child);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The same as PayingChild, ended by SIGKILL `delay` after the payment began. A child that
    // ends first reports how long its payment and quit took in `took`.
    int KilledChild(const Path& path, std::chrono::microseconds delay, std::chrono::microseconds* took) {
        int fd = -1;
        const pid_t child = Child(&fd, [&](int toParent) {
            ReachPayment(path);
            const char go = 1;
            if (write(toParent, &go, 1) != 1) _exit(1);
            const auto begun = std::chrono::steady_clock::now();
            path.pay(*this);
            Close();
            const long long us = std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now() - begun)
                                     .count();
            if (write(toParent, &us, sizeof us) != sizeof us) _exit(1);
            _exit(ExitCode());
        });
        if (child < 0) return -1;
        char go = 0;
        if (read(fd, &go, 1) == 1) {
            std::this_thread::sleep_for(delay);
            kill(child, SIGKILL);
        }
        long long us = 0;
        if (read(fd, &us, sizeof us) == sizeof us) *took = std::chrono::microseconds(us);
        close(fd);
        const int status = Reap(child);
        if (WIFSIGNALED(status)) return kStopped;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The restart on what the paying child left, then the path's check; "" when all is well.
    std::string RestartAndCheck(const Path& path) {
        int fd = -1;
        const pid_t child = Child(&fd, [&](int toParent) {
            LaunchChecked();
            Frames(5);
            std::string problem = path.check(*this);
            // Signed in, the account's copy ends where the device's coins ended.
            if (signedIn_ && problem.empty())
                problem = Expect("the account's coins", database_->CloudCoins(kAccount), Coins());
            if (!engine::Preferences::Current() || !engine::Preferences::Current()->IsPersistent())
                problem += " (the store did not open)";
            Close();
            if (write(toParent, problem.data(), problem.size()) < 0) _exit(1);
            _exit(0);
        });
        if (child < 0) return "no child";
        std::string text;
        char buffer[256];
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        close(fd);
        const int status = Reap(child);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return "the restart failed, status " + std::to_string(status);
        return text;
    }

    void FreshStore() {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(Dir(), ec))
            std::filesystem::remove_all(entry.path(), ec);
    }

    static std::vector<Path> Paths();

    std::shared_ptr<CheckingCloud> checking_;
    std::unique_ptr<CheckingDatabase> database_;
    bool signedIn_ = false;
};

std::vector<PaymentKillTest::Path> PaymentKillTest::Paths() {
    using T = PaymentKillTest;
    std::vector<Path> paths;
    paths.push_back({"the first clear of a reward level",
                     [](T& t) {
                         Data::LevelData* level = t.FirstRewardLevel();
                         if (!level) return false;
                         t.Root()->gameData->record().currentLevelIndex = level->index;
                         t.Page()->StartLevel(level);
                         t.Frames(2);
                         return true;
                     },
                     [](T& t) {
                         t.Board()->OnGameResult.Invoke(true, 3);
                         t.Frames(2);
                         auto* pack = t.Popup<tarnwhistle::PackageClearPopup>();
                         if (!pack) return;
                         t.RunUntil([&] { return !pack->isAnimation && !pack->IsPlayingAnimation(); });
                         pack->OnClickClose();
                         t.RunUntil([&] { return t.Current().empty(); }, 200);
                     },
                     [](T& t) {
                         Data::LevelData* level = t.FirstRewardLevel();
                         const bool cleared = level->record().isClear;
                         if (HasPending()) return std::string("the reward is still owed after the start");
                         return Expect("coins", t.Coins(), kBase + (cleared ? level->reward : 0)) +
                                Expect(" counter", t.prefs->IntValue("REWARD_GET_COUNT"),
                                       cleared ? (level->index + 1 - 10) / 15 + 1 : 0);
                     }});
    paths.push_back({"the pack-reward video",
                     [](T& t) {
                         Data::LevelData* level = t.FirstRewardLevel();
                         if (!level) return false;
                         t.Root()->gameData->record().currentLevelIndex = level->index;
                         t.Page()->StartLevel(level);
                         t.Frames(2);
                         t.Board()->OnGameResult.Invoke(true, 3);
                         t.Frames(2);
                         auto* pack = t.Popup<tarnwhistle::PackageClearPopup>();
                         return pack &&
                                t.RunUntil([&] { return !pack->isAnimation && !pack->IsPlayingAnimation(); });
                     },
                     [](T& t) {
                         auto* pack = t.Popup<tarnwhistle::PackageClearPopup>();
                         pack->OnClickVideo();
                         t.RunUntil([&] { return t.Current().empty(); }, 300);
                     },
                     [](T& t) {
                         Data::LevelData* level = t.FirstRewardLevel();
                         if (!level->record().isClear) return std::string("the clear was lost");
                         if (HasPending()) return std::string("the reward is still owed after the start");
                         // Paid twice with the video, or once at the start when the kill came before it.
                         const int coins = t.Coins();
                         if (coins == kBase + level->reward) return std::string();
                         return Expect("coins", coins, kBase + 2 * level->reward);
                     }});
    paths.push_back({"a store video",
                     [](T& t) { return t.Open<tarnwhistle::StorePopup>("StorePopup") != nullptr; },
                     [](T& t) {
                         t.Popup<tarnwhistle::StorePopup>()->OnClickVideo();
                         t.Frames(60);
                     },
                     [](T& t) {
                         const int coins = t.Coins();
                         return coins == kBase ? std::string() : Expect("coins", coins, kBase + 10);
                     }});
    paths.push_back({"an owed pack reward paid at the next start",
                     [](T&) {
                         tarnwhistle::PackReward::StorePending(25, 110);
                         return true;
                     },
                     [](T& t) {
                         t.Close();
                         t.LaunchChecked();
                         t.Frames(5);
                     },
                     [](T& t) {
                         if (HasPending()) return std::string("the reward is still owed");
                         return Expect("coins", t.Coins(), kBase + 110) +
                                Expect(" counter", t.prefs->IntValue("REWARD_GET_COUNT"), 2);
                     }});
    paths.push_back(
        {"the seven-day gift",
         [](T& t) { return t.Open<tarnwhistle::Daily7RewardPopup>("Daily7RewardPopup") != nullptr; },
         [](T& t) {
             auto* p = t.Popup<tarnwhistle::Daily7RewardPopup>();
             p->OnClickClaim();
             t.WaitClosed(p);
         },
         [](T& t) {
             const int claimed = t.prefs->IntValue(tarnwhistle::Daily7RewardPopup::REWARD_GET_COUNT);
             const bool today = !tarnwhistle::Daily7RewardPopup::IsGetDailyReward();
             if (today != (claimed == 1)) return std::string("the day and the count disagree");
             return Expect("coins", t.Coins(), kBase + (claimed == 1 ? 5 : 0));
         }});
    paths.push_back({"a gift box",
                     [](T& t) {
                         tarnwhistle::DailyRewardPopup::randomRange = [](int lo, int hi) {
                             return hi == 100 ? 50 : lo + 1;  // 30 coins
                         };
                         auto* p = t.Open<tarnwhistle::DailyRewardPopup>("DailyRewardPopup");
                         if (!p) return false;
                         p->OnClickClose();  // opens the box
                         t.Frames(90);
                         return p->isBoxOpen;
                     },
                     [](T& t) {
                         auto* p = t.Popup<tarnwhistle::DailyRewardPopup>();
                         p->OnClickClose();
                         t.WaitClosed(p);
                     },
                     [](T& t) {
                         const bool paid = !tarnwhistle::DailyRewardPopup::IsGetDailyReward();
                         return Expect("coins", t.Coins(), kBase + (paid ? 30 : 0));
                     }});
    paths.push_back({"a mission claim",
                     [](T& t) {
                         using tarnwhistle::MissionPopup;
                         MissionPopup::drawIndex = [](int) { return 0; };
                         t.Root()->gameData->record().currentLevelIndex = 44;
                         t.prefs->StoreInt(MissionPopup::SHOW_DAILY_MISSION_KEY, 1);
                         auto* p = t.Open<MissionPopup>(MissionPopup::kName);
                         if (!p) return false;
                         p->OnClickClose();
                         t.RunUntil([] { return Zozid::APPopupManager::Stack().empty(); }, 120);
                         t.prefs->StoreInt("MISSION_COLLECT_COUNT_KEY", 30);
                         p = t.Open<MissionPopup>(MissionPopup::kName);
                         return p && p->state == MissionPopup::STATE::CANREWARD;
                     },
                     [](T& t) {
                         t.Popup<tarnwhistle::MissionPopup>()->OnClickClaim();
                         t.RunUntil([] { return Zozid::APPopupManager::Stack().empty(); }, 300);
                     },
                     [](T& t) {
                         const bool claimed = t.prefs->IntValue("MISSION_COMPLETE_KEY") == 1;
                         return Expect("coins", t.Coins(), kBase + (claimed ? 10 : 0));
                     }});
    paths.push_back({"a ball-skin purchase",
                     [](T& t) {
                         Data::StarQuestInfo* q = t.Quest("ball_candy");
                         if (!q || q->record().isGet) return false;
                         return t.Open<tarnwhistle::StarQuestPopup>(tarnwhistle::StarQuestPopup::kName,
                                                                    std::any(std::string())) != nullptr;
                     },
                     [](T& t) {
                         for (auto& h : t.Popup<tarnwhistle::StarQuestPopup>()->ballWidgets)
                             if (h && h->SpriteName() == "ball_candy") h->OnClickWidget();
                         t.Frames(60);
                     },
                     [](T& t) {
                         Data::StarQuestInfo* q = t.Quest("ball_candy");
                         return Expect("coins", t.Coins(), kBase - (q->record().isGet ? q->cost : 0));
                     }});
    paths.push_back(
        {"a coin block",
         [](T& t) {
             // The first level whose board holds a coin block.
             for (int n = 1; n <= static_cast<int>(t.Root()->pack->levels.size()) && n <= 60; ++n) {
                 t.Page()->StartLevel(t.Level(n));
                 t.Frames(2);
                 for (auto& h : t.Board()->Blocks())
                     if (CBlock* b = h.Get(); b && b->TT() == Data::TileType::COINADD) return true;
             }
             return false;
         },
         [](T& t) {
             for (auto& h : t.Board()->Blocks())
                 if (CBlock* b = h.Get(); b && b->TT() == Data::TileType::COINADD) {
                     b->RemoveBlock();
                     break;
                 }
             t.Frames(2);
         },
         [](T& t) {
             const int taken = static_cast<int>(t.Root()->gameData->record().coinAddBlockIndex.size());
             return Expect("coins", t.Coins(), kBase + taken * CoinAddBlock::coinCount);
         }});
    return paths;
}

TEST_F(PaymentKillTest, EachPathStoppedAfterEachCommitPaysOnceAfterTheRestart) {
    for (const Path& path : Paths())
        for (const bool account : {false, true}) {
            signedIn_ = account;
            SCOPED_TRACE(std::string(path.name) + (account ? ", signed in" : ""));
            int killPoints = 0;
            for (int stopAfter = 1;; ++stopAfter) {
                SCOPED_TRACE("stopped after commit " + std::to_string(stopAfter));
                ASSERT_LT(stopAfter, 40) << "the path never ends";
                FreshStore();
                int commits = 0;
                const int end = PayingChild(path, stopAfter, &commits);
                ASSERT_NE(end, kNotReady) << "the moment before the payment was not reached";
                ASSERT_NE(end, kCloudAhead);
                ASSERT_TRUE(end == kStopped || end == kRanOut) << "the paying child ended with " << end;
                EXPECT_EQ(RestartAndCheck(path), "");
                if (end == kRanOut) break;
                ++killPoints;
            }
            EXPECT_GT(killPoints, 0) << "the payment committed nothing";
        }
}

TEST_F(PaymentKillTest, RandomKillsNeverLoseOrDoubleAReward) {
    const char* seconds = std::getenv("TW_KILL_CAMPAIGN_SECONDS");
    const double budget = seconds ? std::atof(seconds) : 0.0;
    const int minimum = seconds ? 0 : 6;
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const std::vector<Path> paths = Paths();
    // How long each path takes to pay and quit, learnt from the children that were not killed:
    // the kill moment is drawn from that span.
    std::vector<std::chrono::microseconds> spans(paths.size(), std::chrono::microseconds(20000));
    const auto start = std::chrono::steady_clock::now();
    int kills = 0, problems = 0, signedInKills = 0;
    for (int round = 0;; ++round) {
        const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (round >= minimum && spent >= budget) break;
        const std::size_t which = rng() % paths.size();
        const Path& path = paths[which];
        signedIn_ = rng() % 2 == 1;
        signedInKills += signedIn_;
        FreshStore();
        const auto delay =
            std::chrono::microseconds(std::uniform_int_distribution<long long>(0, spans[which].count())(rng));
        std::chrono::microseconds took{0};
        const int end = KilledChild(path, delay, &took);
        if (took > std::chrono::microseconds(0)) spans[which] = took;
        ASSERT_NE(end, kNotReady) << path.name;
        EXPECT_NE(end, kCloudAhead) << path.name;
        kills += end == kStopped;
        if (end != kStopped) signedInKills -= signedIn_;
        const std::string problem = RestartAndCheck(path);
        if (!problem.empty()) {
            ++problems;
            ADD_FAILURE() << path.name << (signedIn_ ? ", signed in" : "") << ", killed after "
                          << delay.count() << " us: " << problem;
        }
    }
    std::printf("random kills: %d (%d signed in), rounds with a lost or doubled reward: %d\n", kills,
                signedInKills, problems);
}

}  // namespace
}  // namespace apptest
