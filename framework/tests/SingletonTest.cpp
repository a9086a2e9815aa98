/*
 * Pins down how three kinds of singleton create, find and lose their instance. The plain one is an
 * ordinary object made on first read. The two component kinds live on scene objects and differ
 * when those go away: a destroyed Zozid instance is not replaced while its scene stays, whereas
 * SingletonComponent makes a new one on the next read. The tests place components by hand or let
 * Instance create them, then check the object names, the log lines and what later reads return.
 */
#include "FrameworkFixture.h"
#include "Quorvane/Singleton.h"

using namespace Quorvane;

namespace {

struct Plain : Quorvane::Singleton<Plain> {
    int value = 0;
};

struct Manager : Zozid::Singleton<Manager> {};

// Counts the Init calls, so the tests can tell that an instance is set up once however it came to
// exist.
struct Mirror : SingletonComponent<Mirror> {
    int inits = 0;
    void Init() override { ++inits; }
};

class SingletonTest : public fwtest::FrameworkTest {};

TEST_F(SingletonTest, PlainInstanceIsMadeOnce) {
    Plain* a = Plain::Instance();
    a->value = 7;
    EXPECT_EQ(Plain::Instance(), a);
    EXPECT_EQ(Plain::Instance()->value, 7);
}

TEST_F(SingletonTest, ZozidMakesOneObjectAndLogsOnce) {
    Manager* m = Manager::Instance();
    ASSERT_NE(m, nullptr);
    const std::string name = "[SINGLETON] Manager";
    // Prefix and type name are checked apart, so a type name printed with a namespace in front
    // also passes.
    EXPECT_EQ(m->GetObject()->Name().find("[SINGLETON] "), 0u);
    EXPECT_NE(m->GetObject()->Name().find("Manager"), std::string::npos);
    // Compared with a second count, so the number of lines the first read writes does not matter.
    const std::size_t lines = LogCount("[SINGLETON]");
    EXPECT_EQ(Manager::Instance(), m);
    EXPECT_EQ(LogCount("[SINGLETON]"), lines) << "a second read logs nothing";
}

TEST_F(SingletonTest, ZozidFindsTheSceneComponent) {
    auto* obj = engine::SceneObject::Create("PoolHolder");
    Manager* placed = obj->Attach<Manager>();
    // A component already in the scene is taken over instead of a new one being made, and the log
    // names its object.
    EXPECT_EQ(Manager::Instance(), placed);
    EXPECT_TRUE(LogHas("[SINGLETON] Using instance already created: PoolHolder"));
}

TEST_F(SingletonTest, ZozidReportsDuplicatesAndReturnsOne) {
    engine::SceneObject::Create("one")->Attach<Manager>();
    engine::SceneObject::Create("two")->Attach<Manager>();
    // Which of the two comes back is left open; the rule is that duplicates are logged and the
    // caller still gets an instance.
    EXPECT_NE(Manager::Instance(), nullptr);
    EXPECT_TRUE(
        LogHas("[SINGLETON] Something went really wrong  - there should never be more than 1 singleton!"));
}

TEST_F(SingletonTest, ZozidIsGoneForGoodAfterADestroy) {
    Manager* m = Manager::Instance();
    engine::SceneObject::DestroyNow(m->GetObject());
    EXPECT_EQ(Manager::Instance(), nullptr);
    EXPECT_EQ(Manager::Instance(), nullptr);
    // Each of the two reads writes its own line, so the refusal is not logged just once.
    EXPECT_EQ(LogCount("already destroyed on application quit. Won't create again - returning null."), 2u);
}

TEST_F(SingletonTest, ComponentSingletonSecondOneRemovesItself) {
    auto* a = engine::SceneObject::Create("a");
    Mirror* first = a->Attach<Mirror>();
    auto* b = engine::SceneObject::Create("b");
    b->Attach<Mirror>();
    eng->RunFrames(1);  // the removal is deferred to the end of the frame
    // The first component attached keeps the role. The later one takes itself off its object and
    // leaves the object standing.
    EXPECT_EQ(Mirror::Instance(), first);
    EXPECT_EQ(first->inits, 1);
    EXPECT_EQ(b->Attached<Mirror>(), nullptr);
    EXPECT_NE(engine::SceneObject::FindByName("b"), nullptr) << "only the component goes";
    EXPECT_TRUE(first->IsValid());
}

TEST_F(SingletonTest, ComponentSingletonMakesATemporaryObject) {
    Mirror* m = Mirror::Instance();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetObject()->Name().find("Temp Instance of "), 0u);
    EXPECT_EQ(m->inits, 1);
    EXPECT_TRUE(LogHas("a temporary one is created."));
    // Unlike the Zozid kind, destroying the instance does not bar a new one.
    engine::SceneObject::DestroyNow(m->GetObject());
    Mirror* again = Mirror::Instance();
    ASSERT_NE(again, nullptr) << "the next read makes a new one";
}

// What a component of the old scene sees while its scene goes.
struct SeesTheManagerAtTeardown : engine::Component {
    // Static, so the result can be read after the component is gone: -1 means teardown never ran,
    // 0 that Instance gave null, 1 that it gave an object.
    static inline int seen = -1;
    void OnTeardown() override { seen = Manager::Instance() != nullptr ? 1 : 0; }
};

TEST_F(SingletonTest, ZozidComesBackWithTheNextSceneAfterItsSceneWasUnloaded) {
    eng->Scenes().RegisterScene("placed", [](engine::Scene&) {
        engine::SceneObject::Create("Holder")->Attach<Manager>();
        engine::SceneObject::Create("Watcher")->Attach<SeesTheManagerAtTeardown>();
    });
    eng->Scenes().RegisterScene("asks", [](engine::Scene&) {
        engine::SceneObject::Create("First");
        EXPECT_NE(Manager::Instance(), nullptr) << "the scene asks for one and one is made";
    });
    eng->Scenes().OpenScene("placed");
    Manager* first = Manager::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetObject()->Name(), "Holder");

    // Unloading "placed" takes Holder and its Manager away. That loss must not count as a final
    // destroy, or the new scene could not get an instance while it is being built.
    eng->Scenes().OpenScene("asks");
    EXPECT_EQ(SeesTheManagerAtTeardown::seen, 0) << "nothing is made while the old scene goes";
    Manager* made = Manager::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetObject()->Name().find("[SINGLETON] "), 0u);

    eng->Scenes().OpenScene("placed");
    Manager* again = Manager::Instance();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetObject()->Name(), "Holder") << "the scene's own one, not a second";
    // The one made for "asks" went away with that scene, so only Holder's is left.
    EXPECT_EQ(engine::SceneObject::FindAllOfKind<Manager>().size(), 1u);

    // Destroyed while its scene stays, it is gone for good as before.
    engine::SceneObject::DestroyNow(again->GetObject());
    EXPECT_EQ(Manager::Instance(), nullptr);
}

}  // namespace
