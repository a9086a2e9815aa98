/*
 * Exercises scene objects and their components on an engine whose frames the tests step by hand.
 * Recorder components append their hook calls to a shared trace, and most order checks compare
 * that trace as one joined string. Objects are created through static calls while the fixture's
 * engine exists. Hooks such as OnCreate run during the structural calls themselves, while Start
 * and Update need RunFrames. The later tests cover messages, templates, scene changes and the
 * pause and quit notices.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "EngineTestUtil.h"
#include "engine/Log.h"
#include "engine/Scene.h"

using namespace engine;
using namespace enginetest;

namespace {

// Members are destroyed in reverse order, so the engine goes first and its objects can still write
// to the trace. Swapping the two declarations would leave the recorders with a dead reference.
class SceneObjectTest : public ::testing::Test {
protected:
    Trace trace;  // outlives the engine: destroy hooks still record
    Engine eng{Manual()};
};

// Start comes from the single frame and is not repeated when the object is switched off and on
// again. Destroy is called outside a frame here, and its two closing hooks are expected without
// running another one.
TEST_F(SceneObjectTest, HooksRunInLifeCycleOrder) {
    auto* obj = SceneObject::Create("a");
    obj->Attach<Recorder>(trace, "a");
    eng.RunFrames(1);
    obj->SetLive(false);
    obj->SetLive(true);
    SceneObject::Destroy(obj);
    EXPECT_EQ(trace.Joined(),
              "a.OnCreate,a.OnActivate,a.Start,a.OnDeactivate,a.OnActivate,a.OnDeactivate,a.OnTeardown");
}

// The child is live in itself but held back by its parent, so nothing is recorded at first. The
// first activation gives OnCreate and OnActivate, the second OnActivate alone. No frame runs,
// hence no Start.
TEST_F(SceneObjectTest, InactiveObjectWakesOnFirstActivationOnly) {
    auto* parent = SceneObject::Create("p");
    parent->SetLive(false);
    auto* child = SceneObject::Create("c", parent);
    child->Attach<Recorder>(trace, "c");
    EXPECT_TRUE(trace.lines.empty());
    EXPECT_TRUE(child->IsLiveSelf());
    EXPECT_FALSE(child->IsLive());
    parent->SetLive(true);
    parent->SetLive(false);
    parent->SetLive(true);
    EXPECT_EQ(trace.Joined(), "c.OnCreate,c.OnActivate,c.OnDeactivate,c.OnActivate");
}

// OnTeardown is the counterpart of OnCreate: a component that never received the one must not
// receive the other.
TEST_F(SceneObjectTest, DestroyedNeverWokenObjectGetsNoDestroyHook) {
    auto* obj = SceneObject::Create("x");
    obj->SetLive(false);
    obj->Attach<Recorder>(trace, "x");
    SceneObject::Destroy(obj);
    EXPECT_TRUE(trace.lines.empty());
}

TEST_F(SceneObjectTest, HandlesReadNullAfterDestroyAtEndOfFrame) {
    auto* obj = SceneObject::Create("a");
    auto* child = SceneObject::Create("b", obj);
    auto* comp = child->Attach<Host>();
    Handle<SceneObject> h(obj), hc(child);
    Handle<Host> hcomp(comp);

    // Destroys its victim from inside Update and looks at the handle straight away, which tells
    // deferred removal apart from immediate removal.
    struct Killer : Component {
        SceneObject* victim;
        bool sawAliveAfterDestroy = false;
        Handle<SceneObject> watch;
        void Update() override {
            SceneObject::Destroy(victim);
            sawAliveAfterDestroy = static_cast<bool>(watch);  // deferred: still there this frame
        }
    };
    auto* killerObj = SceneObject::Create("killer");
    auto* killer = killerObj->Attach<Killer>();
    killer->victim = obj;
    killer->watch = h;
    // One frame covers both the Update that asks for the removal and the removal at its end. The
    // killer sits on a separate object, so its fields can still be read afterwards.
    eng.RunFrames(1);
    EXPECT_TRUE(killer->sawAliveAfterDestroy);
    EXPECT_FALSE(h);
    // Destroying the parent also takes the child and the component on that child, and handles to
    // them must notice.
    EXPECT_FALSE(hc);
    EXPECT_FALSE(hcomp);
    EXPECT_EQ(h.Get(), nullptr);
}

TEST_F(SceneObjectTest, InstanceIdsArePositiveAndUnique) {
    std::vector<int> ids;
    for (int i = 0; i < 50; ++i) ids.push_back(SceneObject::Create("o" + std::to_string(i))->InstanceId());
    // Sorting puts equal ids side by side, which std::unique needs to detect them, and brings the
    // smallest to the front for the check against zero.
    std::sort(ids.begin(), ids.end());
    EXPECT_GT(ids.front(), 0);
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
    EXPECT_EQ(SceneObject::FindByInstanceId(ids[7])->InstanceId(), ids[7]);
}

TEST_F(SceneObjectTest, ReparentKeepsOrDropsWorldPosition) {
    auto* a = SceneObject::Create("a");
    a->SetLocalPosition({10, 0});
    a->SetLocalScale({2, 2, 1});
    a->SetLocalAngles({0, 0, 90});
    struct Case {
        bool stays;
        Vec3 wantLocal;
        Vec3 wantWorld;
    };
    // When the world position stays, the offset from the parent is (0,1); turned back by 90
    // degrees it is (1,0), and halved (0.5,0). Otherwise local (10,1) is doubled to (20,2), turned
    // to (-2,20) and moved by (10,0), giving (8,20).
    const Case cases[] = {
        {true, {0.5f, 0, 0}, {10, 1, 0}},  // world (10,1) seen from a rotated, doubled parent
        {false, {10, 1, 0}, {8, 20, 0}},
    };
    for (const auto& c : cases) {
        auto* b = SceneObject::Create("b");
        b->SetLocalPosition({10, 1});
        b->SetParent(a, c.stays);
        EXPECT_NEAR(b->LocalPosition().x, c.wantLocal.x, 1e-4) << c.stays;
        EXPECT_NEAR(b->LocalPosition().y, c.wantLocal.y, 1e-4) << c.stays;
        EXPECT_NEAR(b->Position().x, c.wantWorld.x, 1e-4) << c.stays;
        EXPECT_NEAR(b->Position().y, c.wantWorld.y, 1e-4) << c.stays;
        SceneObject::DestroyNow(b);
    }
}

// A refused move must leave the whole chain as it was, so all three parents are checked along with
// the log message.
TEST_F(SceneObjectTest, ReparentUnderOwnDescendantIsRefused) {
    auto* a = SceneObject::Create("a");
    auto* b = SceneObject::Create("b", a);
    auto* c = SceneObject::Create("c", b);
    Log::ClearRecent();
    a->SetParent(c);  // would make a loop
    EXPECT_EQ(a->Parent(), nullptr);
    EXPECT_EQ(b->Parent(), a);
    EXPECT_EQ(c->Parent(), b);
    EXPECT_NE(Log::Recent(3).find("own descendant"), std::string::npos);
}

TEST_F(SceneObjectTest, SiblingOrderAndChildLookups) {
    auto* root = SceneObject::Create("root");
    for (auto n : {"x", "y", "z"}) SceneObject::Create(n, root);
    // The order goes from x, y, z to z, x, y, and MoveToLast below brings back x, y, z.
    root->GetChild(2)->MoveToIndex(0);
    EXPECT_EQ(root->GetChild(0)->Name(), "z");
    root->GetChild(0)->MoveToLast();
    EXPECT_EQ(root->GetChild(2)->Name(), "z");
    EXPECT_EQ(root->GetChild(5), nullptr);
    auto* deep = SceneObject::Create("deep", root->Find("y"));
    deep->SetLive(false);
    EXPECT_EQ(root->Find("y/deep"), deep);  // inactive children are found by path
    // The global lookup skips inactive objects unless its second argument is true, both for a path
    // and for a bare name.
    EXPECT_EQ(SceneObject::FindByName("root/y/deep"), nullptr);
    EXPECT_EQ(SceneObject::FindByName("root/y/deep", true), deep);
    EXPECT_EQ(SceneObject::FindByName("deep"), nullptr);
    EXPECT_EQ(SceneObject::FindByName("deep", true), deep);
    EXPECT_EQ(root->Find("nope/deep"), nullptr);
}

TEST_F(SceneObjectTest, FindByTypeAndTag) {
    auto* a = SceneObject::Create("a");
    a->SetTag("Player");
    a->Attach<Host>();
    auto* b = SceneObject::Create("b");
    b->Attach<Host>();
    b->SetTag("Player");
    b->SetLive(false);
    // Only the host on the live object counts by default; passing true adds the one on the
    // inactive object.
    EXPECT_EQ(SceneObject::FindAllOfKind<Host>().size(), 1u);
    EXPECT_EQ(SceneObject::FindAllOfKind<Host>(true).size(), 2u);
    EXPECT_EQ(SceneObject::FindTagged("Player"), a);
    EXPECT_EQ(SceneObject::FindAllTagged("Player", true).size(), 2u);
    // The downward search starts at the object itself, not at its children.
    EXPECT_EQ(a->AttachedBelow<Host>(), a->Attached<Host>());
    // The new child has no Host of its own, so the upward search must go on to the parent, and it
    // finds the Host there even though that object is inactive.
    auto* c = SceneObject::Create("c", b);
    EXPECT_EQ(c->AttachedAbove<Host>(), b->Attached<Host>());
}

// A component of a final class is found by its exact type; others on the object are passed over.
TEST_F(SceneObjectTest, AttachedFindsAFinalClassAmongOthers) {
    struct Leaf final : Component {};
    auto* o = SceneObject::Create("o");
    o->Attach<Host>();
    EXPECT_EQ(o->Attached<Leaf>(), nullptr);
    auto* leaf = o->Attach<Leaf>();
    EXPECT_EQ(o->Attached<Leaf>(), leaf);
    // A lookup by base class matches every component, so it gives the first one attached, not the
    // Leaf added later.
    EXPECT_EQ(o->Attached<Component>(), o->AttachedAt(0));
    SceneObject::Destroy(leaf);
    EXPECT_EQ(o->Attached<Leaf>(), nullptr);
}

// What was looked up on an object or up its parents stands until a component or a parent on that
// way changes; changes beside or below it do not count.
TEST_F(SceneObjectTest, StructureChangesCountOnTheWayUpOnly) {
    // A chain top, mid, leaf, child, with aside as a separate root. Changes are judged from leaf:
    // mid and top are on its way up, while child and aside are not.
    struct Tree {
        SceneObject *top, *mid, *leaf, *child, *aside;
    };
    struct Case {
        const char* what;
        std::function<void(Tree&)> change;
        bool counts;
    } cases[] = {
        {"a component on the object", [](Tree& t) { t.leaf->Attach<Host>(); }, true},
        {"a component on a parent", [](Tree& t) { t.mid->Attach<Host>(); }, true},
        {"a component gone from the top", [](Tree& t) { SceneObject::Destroy(t.top->Attached<Host>()); },
         true},
        {"the object moved under another parent", [](Tree& t) { t.leaf->SetParent(t.aside); }, true},
        {"a parent moved under another", [](Tree& t) { t.mid->SetParent(t.aside); }, true},
        {"a child destroyed", [](Tree& t) { SceneObject::DestroyNow(t.child); }, false},
        {"a component on a child", [](Tree& t) { t.child->Attach<Host>(); }, false},
        {"a component beside", [](Tree& t) { t.aside->Attach<Host>(); }, false},
        {"an object made beside", [](Tree& t) { SceneObject::Create("new", t.aside); }, false},
        {"the object moved and turned",
         [](Tree& t) {
             t.leaf->SetPosition({1, 2, 0});
         },
         false},
    };
    for (const Case& c : cases) {
        // A new tree for each case keeps one change from affecting the next.
        Tree t;
        t.top = SceneObject::Create("top");
        t.top->Attach<Host>();
        t.mid = SceneObject::Create("mid", t.top);
        t.leaf = SceneObject::Create("leaf", t.mid);
        t.child = SceneObject::Create("child", t.leaf);
        t.aside = SceneObject::Create("aside");
        // Taken after building, because creating and attaching are structure changes too. The
        // check that follows makes sure that nothing counts before the change is made.
        const std::uint64_t before = SceneObject::StructureStamp();
        EXPECT_FALSE(t.leaf->StructureChangedSince(before)) << c.what;
        c.change(t);
        EXPECT_EQ(t.leaf->StructureChangedSince(before), c.counts) << c.what;
        // Destroying both roots also clears the cases in which leaf or mid was moved under aside.
        SceneObject::DestroyNow(t.top);
        SceneObject::DestroyNow(t.aside);
    }
}

TEST_F(SceneObjectTest, ThrowingHookIsLoggedAndFrameGoesOn) {
    struct Thrower : Component {
        void Update() override { throw std::runtime_error("boom"); }
    };
    SceneObject::Create("bad")->Attach<Thrower>();
    auto* ok = SceneObject::Create("ok");
    // The third argument makes the recorder note its Update calls as well, which are counted
    // below.
    ok->Attach<Recorder>(trace, "ok", true);
    Log::ClearRecent();
    eng.RunFrames(2);
    // One Update per frame shows that the exception neither ended a frame nor kept the healthy
    // component from running.
    EXPECT_EQ(std::count(trace.lines.begin(), trace.lines.end(), "ok.Update"), 2);
    auto log = Log::Recent();
    EXPECT_NE(log.find("Update of"), std::string::npos);
    EXPECT_NE(log.find("'bad'"), std::string::npos);
    EXPECT_NE(log.find("boom"), std::string::npos);
}

TEST_F(SceneObjectTest, MessagesReachRegisteredHandlersInTree) {
    struct Listener : Component {
        std::vector<int>* got;
        void OnCreate() override {
            // The payload must hold exactly an int, since any_cast throws for another type. The
            // captured this ties the handler to the component's lifetime.
            RegisterMessage("Ping", [this](const std::any& a) { got->push_back(std::any_cast<int>(a)); });
        }
    };
    std::vector<int> got;
    auto* root = SceneObject::Create("root");
    auto* child = SceneObject::Create("child", root);
    auto* l1 = root->Attach<Listener>();
    auto* l2 = child->Attach<Listener>();
    l1->got = l2->got = &got;
    // Re-awake handlers are registered in OnCreate, which ran before `got` was set; that is fine:
    // the lambda reads `got` when called.
    root->NotifyObject("Ping", 1);
    root->NotifyTree("Ping", 2);
    eng.Scenes().NotifyRoots("Ping", 3);
    root->NotifyObject("Unknown", 4);  // no receiver: nothing happens
    // NotifyObject reaches the root alone (1), NotifyTree the root and its child (2, 2), and
    // NotifyRoots also goes down the whole tree (3, 3).
    EXPECT_EQ(got, (std::vector<int>{1, 2, 2, 3, 3}));
}

TEST_F(SceneObjectTest, TemplatesWakeAllComponentsAtOnceInOrder) {
    eng.ObjectTemplates().Register("Thing", [this](SceneObject& root) {
        root.Attach<Recorder>(trace, "root");
        auto* child = SceneObject::Create("child", &root);
        child->Attach<Recorder>(trace, "child");
        // Recorded as the builder's last step. As "built" comes first in the trace, no hook may
        // run until the whole tree stands; then the root gets both of its hooks before the child.
        trace.Add("built");
    });
    auto* obj = eng.ObjectTemplates().Spawn("Thing");
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(trace.Joined(), "built,root.OnCreate,root.OnActivate,child.OnCreate,child.OnActivate");
    EXPECT_EQ(eng.ObjectTemplates().Spawn("Missing"), nullptr);
}

TEST_F(SceneObjectTest, SceneLoadReplacesRootsButKeepsPersistentObjects) {
    eng.Scenes().RegisterScene("one", [](Scene&) { SceneObject::Create("inOne"); });
    eng.Scenes().RegisterScene("two", [](Scene&) { SceneObject::Create("inTwo"); });
    eng.Scenes().OpenScene("one");
    // Created after scene "one" was opened, so without the next call it would be replaced along
    // with that scene.
    auto* kept = SceneObject::Create("kept");
    SceneObject::KeepAcrossScenes(kept);
    Handle<SceneObject> inOne(SceneObject::FindByName("inOne"));
    ASSERT_TRUE(inOne);
    auto op = eng.Scenes().OpenSceneInBackground("two");
    // Set before a frame runs, so the load cannot activate early. While held, it stops at 0.9 and
    // the old scene stays alive; once allowed, one frame is enough to swap.
    op->activationAllowed = false;
    eng.RunFrames(10);
    EXPECT_FLOAT_EQ(op->progress, 0.9f);  // held
    EXPECT_FALSE(op->isDone);
    EXPECT_TRUE(inOne);
    op->activationAllowed = true;
    eng.RunFrames(1);
    EXPECT_TRUE(op->isDone);
    EXPECT_FLOAT_EQ(op->progress, 1.0f);
    EXPECT_FALSE(inOne);
    EXPECT_NE(SceneObject::FindByName("inTwo"), nullptr);
    EXPECT_EQ(SceneObject::FindByName("kept"), kept);
    EXPECT_EQ(eng.Scenes().Active().Name(), "two");
    EXPECT_FALSE(eng.Scenes().OpenScene("three"));
}

TEST_F(SceneObjectTest, PauseAndQuitHooksReachActiveComponents) {
    SceneObject::Create("a")->Attach<Recorder>(trace, "a");
    // Drops the lines from creation, so that only the notices are compared.
    trace.lines.clear();
    eng.SetPaused(true);
    eng.SetPaused(true);  // no second notice
    eng.SetPaused(false);
    eng.NotifyQuit();
    // Quit is announced once, however often it is asked for, just as pausing is announced only on
    // a change.
    eng.NotifyQuit();
    EXPECT_EQ(trace.Joined(), "a.Pause,a.Resume,a.Quit");
}

}  // namespace
