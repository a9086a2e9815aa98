#include <set>

#include "FrameworkFixture.h"
#include "Quorvane/FreeSlots.h"
#include "Quorvane/ObjectPoolManager.h"
#include "Quorvane/SpriteManager.h"
#include "engine/Scene.h"

using namespace Quorvane;

namespace {

struct Crash : engine::Component {};

class ObjectPoolTest : public fwtest::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        eng->ObjectTemplates().Register("BlockCrash", [](engine::SceneObject& o) { o.Attach<Crash>(); });
        eng->ObjectTemplates().Register("Ball", [](engine::SceneObject&) {});
        eng->ObjectTemplates().Register("CoinFly",
                                        [](engine::SceneObject& o) { o.Attach<ObjectRemoveTimer>(0.5f); });
        auto* holder = engine::SceneObject::Create("Pool");
        pool = holder->Attach<ObjectPoolManager>(std::vector<std::string>{"BlockCrash", "Ball", "CoinFly"});
    }
    ObjectPoolManager* pool = nullptr;
};

TEST_F(ObjectPoolTest, FreeCopiesAreReusedOldestFirst) {
    ASSERT_EQ(ObjectPoolManager::Instance(), pool);
    auto* a = pool->GetObject("Ball");
    auto* b = pool->GetObject("Ball");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->IsLiveSelf());
    ObjectPoolManager::Release(a);
    EXPECT_EQ(pool->GetObject("Ball"), a);
    b->SetLive(false);  // switched off by its owner: free again
    EXPECT_EQ(pool->GetObject("Ball"), b);
    EXPECT_EQ(pool->CopyCount("Ball"), 2u);
}

// However a copy is switched off or on (by the pool, by its owner, under a switched-off parent),
// and whatever is destroyed, the pool hands out what the plain rule says: the oldest copy whose own
// active flag is off, else a new one.
TEST_F(ObjectPoolTest, TheOldestFreeCopyWhateverSwitchedItOff) {
    std::vector<engine::Handle<engine::SceneObject>> made;  // every copy, in the order made
    auto* board = engine::SceneObject::Create("Board");
    board->SetLive(false);
    auto expected = [&]() -> engine::SceneObject* {
        for (auto& h : made)
            if (h && !h->IsDestroying() && !h->IsLiveSelf()) return h.Get();
        return nullptr;
    };
    std::uint32_t seed = 12345;
    auto next = [&](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        engine::SceneObject* some =
            made.empty() ? nullptr : made[next(static_cast<std::uint32_t>(made.size()))].Get();
        switch (next(8)) {
            case 0:
            case 1:
            case 2: {
                engine::SceneObject* want = expected();
                engine::SceneObject* got = pool->GetObject("Ball");
                ASSERT_TRUE(got);
                if (want)
                    EXPECT_EQ(got, want);
                else
                    made.emplace_back(got);
                EXPECT_TRUE(got->IsLiveSelf());
                break;
            }
            case 3:
                if (some) ObjectPoolManager::Release(some);
                break;
            case 4:
                if (some) some->SetLive(false);  // by its owner
                break;
            case 5:
                if (some) some->SetLive(true);  // taken back by its owner, without the pool
                break;
            case 6:
                // Under a switched-off parent: its flag changes while no component hears of it.
                if (some) {
                    some->SetParent(some->Parent() ? nullptr : board);
                    some->SetLive(!some->IsLiveSelf());
                }
                break;
            case 7:
                if (some && next(10) == 0) engine::SceneObject::DestroyNow(some);
                break;
        }
    }
    EXPECT_GT(made.size(), 20u);
}

TEST(FreeSlots, LowestMemberAcrossEveryLevel) {
    Quorvane::FreeSlots slots;
    std::set<std::size_t> model;
    EXPECT_EQ(slots.Lowest(), Quorvane::FreeSlots::npos);
    std::uint64_t seed = 99;
    for (int step = 0; step < 200000; ++step) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // Mostly small indices, now and then one far up, so the set grows a level at a time.
        const std::size_t range = (seed >> 60) == 0 ? 300000 : 5000;
        const std::size_t i = static_cast<std::size_t>((seed >> 20) % range);
        if ((seed >> 40) % 3 == 0) {
            slots.Reset(i);
            model.erase(i);
        } else {
            slots.Set(i);
            model.insert(i);
        }
        ASSERT_EQ(slots.Has(i), model.count(i) == 1);
        ASSERT_EQ(slots.Lowest(), model.empty() ? Quorvane::FreeSlots::npos : *model.begin()) << step;
    }
    while (!model.empty()) {
        slots.Reset(*model.begin());
        model.erase(model.begin());
        ASSERT_EQ(slots.Lowest(), model.empty() ? Quorvane::FreeSlots::npos : *model.begin());
    }
}

TEST_F(ObjectPoolTest, UnknownNamesAndMissingComponents) {
    EXPECT_EQ(pool->GetObject("Nope"), nullptr);
    EXPECT_TRUE(LogHas("No has item : Nope"));
    EXPECT_EQ(pool->GetObject<Crash>("Ball"), nullptr);
    EXPECT_TRUE(LogHas("Ball Component is NULL!"));
    EXPECT_EQ(pool->FreeCount("Ball"), 0u) << "the copy it took stays on";
    EXPECT_NE(pool->GetObject<Crash>("BlockCrash"), nullptr);
}

TEST_F(ObjectPoolTest, PreLoadSpreadsOverFrames) {
    pool->PreLoad("BlockCrash", 50);
    EXPECT_EQ(pool->CopyCount("BlockCrash"), 11u);
    for (std::size_t expected : {21u, 31u, 41u, 50u, 50u}) {
        eng->RunFrames(1);
        EXPECT_EQ(pool->CopyCount("BlockCrash"), expected);
    }
    EXPECT_EQ(pool->FreeCount("BlockCrash"), 50u);
}

TEST_F(ObjectPoolTest, RemoveTimerGivesTheObjectBack) {
    auto* coin = pool->GetObject("CoinFly");
    eng->RunFrames(20);
    EXPECT_TRUE(coin->IsLiveSelf());
    eng->RunFrames(15);
    EXPECT_FALSE(coin->IsLiveSelf());
    EXPECT_EQ(engine::Handle<engine::SceneObject>(coin).Get(), coin) << "deactivated, never destroyed";

    // Switched off early: the pending wait ends with it.
    auto* again = pool->GetObject("CoinFly");
    ASSERT_EQ(again, coin);
    eng->RunFrames(10);
    coin->SetLive(false);
    coin->SetLive(true);
    eng->RunFrames(25);
    EXPECT_TRUE(coin->IsLiveSelf()) << "a new full wait began";
    eng->RunFrames(10);
    EXPECT_FALSE(coin->IsLiveSelf());
}

TEST_F(ObjectPoolTest, SpriteRegistryByName) {
    using Registry = Vrel::BasicSpriteManager<std::shared_ptr<std::string>>;
    auto first = std::make_shared<std::string>("old");
    auto second = std::make_shared<std::string>("new");
    auto* r = engine::SceneObject::Create("Sprites")->Attach<Registry>(
        std::vector<Registry::Entry>{{"obj_ball", first}, {"obj_brick_0", nullptr}, {"obj_ball", second}});
    EXPECT_EQ(r->GetSprite("obj_ball"), second) << "a later sprite of the same name wins";
    EXPECT_EQ(r->GetSprite("obj_brick_0"), nullptr);
    engine::Log::ClearRecent();
    EXPECT_EQ(r->GetSprite("missing"), nullptr);
    EXPECT_EQ(engine::Log::Recent(10), "");
}

namespace sprites {

engine::SpritePtr Svg(const std::string& name, int size) {
    const std::string n = std::to_string(size);
    return engine::Sprite::FromSvg(name, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + n +
                                             "\" height=\"" + n + "\"><rect width=\"" + n + "\" height=\"" +
                                             n + "\"/></svg>");
}

}  // namespace sprites

// The play scene's registry over the engine's sprites: each sprite under its own name, the later of
// two with one name wins, gaps in the scene data are skipped, and a missing name is none, silently.
TEST_F(ObjectPoolTest, EngineSpriteRegistryLooksUpByTheSpritesOwnNames) {
    auto ballA = sprites::Svg("obj_ball", 10);
    auto ballB = sprites::Svg("obj_ball", 20);
    auto brick = sprites::Svg("obj_brick_0", 30);
    ASSERT_TRUE(ballA && ballB && brick);
    auto* r = Vrel::SpriteManager::Instance();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetObject()->Name(), "[SINGLETON] Quorvane.Vrel.SpriteManager");
    EXPECT_EQ(r->Count(), 0u);

    auto* holder = engine::SceneObject::Create("Sprites");
    engine::Log::ClearRecent();
    auto* scene =
        holder->Attach<Vrel::SpriteManager>(std::vector<engine::SpritePtr>{ballA, nullptr, brick, ballB});
    EXPECT_EQ(scene->Count(), 2u);
    struct Case {
        const char* name;
        engine::SpritePtr expected;
    };
    for (const Case& c : {Case{"obj_ball", ballB}, Case{"obj_brick_0", brick}, Case{"obj_brick_1", nullptr},
                          Case{"", nullptr}, Case{"OBJ_BALL", nullptr}})
        EXPECT_EQ(scene->GetSprite(c.name), c.expected) << c.name;
    EXPECT_EQ(engine::Log::Recent(10), "") << "looking up a missing sprite is normal play";
}

// Scene data given by name comes from the engine's sprite library; a name it does not have is left
// out with a warning and the rest still load.
TEST_F(ObjectPoolTest, EngineSpriteRegistryFromTheLibrary) {
    engine::Sprites::Register(sprites::Svg("test_skin_7", 12));
    engine::Log::ClearRecent();
    auto list = Vrel::SpriteManager::FromLibrary({"test_skin_7", "no_such_sprite_here"});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(LogHas("no_such_sprite_here"));
    auto* r = engine::SceneObject::Create("Sprites")->Attach<Vrel::SpriteManager>(list);
    ASSERT_NE(r->GetSprite("test_skin_7"), nullptr);
    EXPECT_EQ(r->GetSprite("test_skin_7")->PixelSize().x, 12.0f);
    EXPECT_EQ(r->GetSprite("no_such_sprite_here"), nullptr);
    EXPECT_EQ(Vrel::SpriteManager::Instance(), r) << "the scene's registry is the instance";
}

}  // namespace
