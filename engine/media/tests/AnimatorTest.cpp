// Animator triggers: a trigger starts its clip at the next update, a reset withdraws it, a new
// clip replaces the one playing, and a disabled animator keeps its triggers.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/TweenShortcuts.h"
#include "engine/media/Animator.h"

namespace engine {
namespace {

class AnimatorTest : public ::testing::Test {
protected:
    AnimatorTest() {
        obj = SceneObject::Create("door");
        anim = obj->Attach<Animator>();
        anim->AddClip("open",
                      [](SceneObject& o) { return TweenScale(&o, 2.0f, 0.5f).WithEase(Ease::Linear); });
        anim->AddClip("close",
                      [](SceneObject& o) { return TweenScale(&o, 0.5f, 0.5f).WithEase(Ease::Linear); });
    }
    float Scale() const { return obj->LocalScale().x; }
    Engine eng{{.manualClock = true}};
    SceneObject* obj;
    Animator* anim;
};

TEST_F(AnimatorTest, TriggerPlaysItsClipAtTheNextUpdate) {
    anim->SetTrigger("open");
    EXPECT_TRUE(anim->IsTriggerSet("open"));
    EXPECT_EQ(anim->CurrentClip(), "");
    eng.RunFrames(1);
    EXPECT_EQ(anim->CurrentClip(), "open");
    EXPECT_FALSE(anim->IsTriggerSet("open"));
    eng.RunFrames(40);
    EXPECT_NEAR(Scale(), 2.0f, 1e-4);
    EXPECT_FALSE(anim->IsPlaying());
}

TEST_F(AnimatorTest, ResetWithdrawsAWaitingTriggerAndANewClipReplacesTheOld) {
    anim->SetTrigger("open");
    anim->ResetTrigger("open");
    eng.RunFrames(5);
    EXPECT_EQ(anim->CurrentClip(), "");
    EXPECT_FLOAT_EQ(Scale(), 1.0f);

    anim->SetTrigger("open");
    eng.RunFrames(10);
    float mid = Scale();
    EXPECT_GT(mid, 1.0f);
    anim->SetTrigger("close");
    eng.RunFrames(40);
    EXPECT_EQ(anim->CurrentClip(), "close");
    EXPECT_NEAR(Scale(), 0.5f, 1e-4);  // the open clip no longer pulls

    anim->SetTrigger("no such clip");  // consumed, nothing changes
    eng.RunFrames(1);
    EXPECT_EQ(anim->CurrentClip(), "close");
}

TEST_F(AnimatorTest, DisabledAnimatorHoldsTriggersAndStopsItsClip) {
    anim->SetTrigger("open");
    eng.RunFrames(5);
    anim->SetEnabled(false);
    float held = Scale();
    eng.RunFrames(20);
    EXPECT_FLOAT_EQ(Scale(), held);
    anim->SetTrigger("close");
    eng.RunFrames(5);
    EXPECT_TRUE(anim->IsTriggerSet("close"));
    anim->SetEnabled(true);
    eng.RunFrames(40);
    EXPECT_NEAR(Scale(), 0.5f, 1e-4);
    // Destroying the object mid-clip leaves nothing dangling.
    anim->SetTrigger("open");
    eng.RunFrames(2);
    SceneObject::Destroy(obj);
    eng.RunFrames(5);
}

}  // namespace
}  // namespace engine
