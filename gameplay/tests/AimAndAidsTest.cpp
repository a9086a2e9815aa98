// The aim guide against the real flight, the slider, and the turn aids (fast forward, stop-balls
// timer, warning row).
#include <cmath>

#include "PlayFieldFixture.h"
#include "engine/media/SpriteView.h"
#include "engine/media/Text.h"
#include "engine/physics/ContactHandler.h"
#include "engine/physics/Hitbox.h"
#include "gameplay/GuideLine.h"
#include "gameplay/TurnAids.h"

namespace {

struct WallRecorder : engine::Component, engine::ContactHandler {
    // Points are kept in the order of contact, so points[0] is the first touch even after further
    // bounces.
    std::vector<engine::Vec2> points;
    void OnContact(const engine::ContactInfo& c) override { points.push_back(c.point); }
};

// Angles run counter-clockwise from the right: 0 gives (1, 0), 90 points straight up, and anything
// between 90 and 180 leans left.
engine::Vec3 Dir(float degrees) {
    const float r = degrees * engine::math::kDeg2Rad;
    return {std::cos(r), std::sin(r), 0};
}

}  // namespace

TEST_F(PlayFieldTest, TheGuidesFirstBouncePredictsTheRealFlight) {
    // The angles 35 and 62 lean right and 118 leans left, so both side walls are covered. The
    // level is started anew for each angle.
    for (float degrees : {35.0f, 62.0f, 118.0f}) {
        Start({{}, {}, {}, {}, {}, {}, {}, {_, _, _, _, _, _, _, _, {TileType::NORMAL, 5}}}, 1);
        gm->guideLine->UpdateGuideLine(gm->EndPoint(), Dir(degrees));
        const auto& marks = gm->guideLine->GuideList();
        const Guide* picture = nullptr;
        int dots = 0;
        for (auto& h : marks) {
            // Only the first picture is kept, as it marks the first bounce; marks that are not
            // pictures count as dots.
            if (h->IsBall && !picture) picture = h.Get();
            dots += !h->IsBall;
        }
        ASSERT_NE(picture, nullptr);
        EXPECT_GT(dots, 10);
        const engine::Vec3 predicted = picture->GetObject()->Position();
        gm->guideLine->Release();

        engine::SceneObject* wall = engine::SceneObject::FindByName(degrees < 90 ? "right" : "left");
        auto* rec = wall->Attach<WallRecorder>();
        ShootDegrees(degrees);
        // The 600 frames are a ceiling, not a wait: the run ends with the first recorded touch,
        // and the next assertion catches a shot that never arrived.
        RunUntil([&] { return !rec->points.empty(); }, 600);
        ASSERT_FALSE(rec->points.empty()) << degrees;
        const engine::Vec2 touch = rec->points[0];
        // The recorded point lies on the wall but the picture stands at the ball's centre: a
        // right-wall touch at x = 2.5 should be predicted near 2.43.
        const float side = degrees < 90 ? -1.0f : 1.0f;  // the ball's centre is one radius inside
        EXPECT_NEAR(predicted.x, touch.x + side * 0.07f, 2e-3f) << degrees;
        EXPECT_NEAR(predicted.y, touch.y, 2e-3f) << degrees;
        wall->Attached<WallRecorder>()->SetEnabled(false);
        RunTurn();
    }
}

TEST_F(PlayFieldTest, ThePlainGuidePassesThroughBlocksAndShowsTenReboundDots) {
    Start({{}, {_, _, _, _, {TileType::NORMAL, 5}}, {}, {_, _, _, _, {TileType::NORMAL, 5}}}, 1);
    gm->guideLine->UpdateGuideLine(gm->EndPoint(), Dir(90));
    const auto& marks = gm->guideLine->GuideList();
    // The size stands for "not found". The loop has no break, so with several pictures the last
    // one counts.
    std::size_t pictureAt = marks.size();
    for (std::size_t i = 0; i < marks.size(); ++i)
        if (marks[i]->IsBall) pictureAt = i;
    // Must come before the next check: with no picture, the unsigned subtraction there would wrap
    // to a huge number and pass.
    ASSERT_LT(pictureAt, marks.size());
    ASSERT_GE(marks.size() - pictureAt - 1, 10u);
    // The picture stands at the top wall, past both blocks; the last ten marks run back down.
    EXPECT_GT(marks[pictureAt]->GetObject()->Position().y, 3.4f);
    for (std::size_t k = marks.size() - 10; k < marks.size(); ++k) {
        EXPECT_FALSE(marks[k]->IsBall);
        EXPECT_LT(marks[k]->GetObject()->Position().y, marks[pictureAt]->GetObject()->Position().y);
    }
}

TEST_F(PlayFieldTest, TheGoldenGuideEndsAtTheBottomWall) {
    Start({{}, {_, _, _, _, {TileType::NORMAL, 5}}}, 1);
    gm->guideLine->UseGoldenAim();
    gm->guideLine->UpdateGuideLineGoldenAim(gm->EndPoint(), Dir(90));
    const auto& marks = gm->guideLine->GuideList();
    ASSERT_FALSE(marks.empty());
    // Straight up: off the block, back to the floor, and no rebound dots after the floor.
    EXPECT_TRUE(marks.back()->IsBall || marks.back()->GetObject()->Position().y < -2.0f);
    // IsBall adds as 0 or 1, so the sum counts the pictures.
    int pictures = 0;
    for (auto& h : marks) pictures += h->IsBall;
    EXPECT_EQ(pictures, 2);
}

TEST_F(PlayFieldTest, ASliderReleasedOutsideCancelsTheShotAndKeepsTouchAiming) {
    Start({{}, {_, _, _, _, {TileType::NORMAL, 5}}}, 1);
    auto* j = gm->joystickHandler.Get();
    j->OnSliderPointerDown();
    // Taking the slider turns this collider off; both ways of letting go must turn it back on.
    EXPECT_FALSE(gm->boxCollider2D->IsEnabled());
    j->OnSliderChangeValue(40);
    EXPECT_FALSE(gm->guideLine->GuideList().empty());
    // Leaving the slider is what cancels the shot, so the exit has to come before the release.
    j->OnSliderPointerExit();
    j->OnSliderPointerUp();
    EXPECT_EQ(gm->State(), GameManager::STATE::CAN_INPUT);
    EXPECT_TRUE(gm->boxCollider2D->IsEnabled());
    // A cancelled slider returns to the middle of its range; limits of 10 and 170 would give 90.
    EXPECT_FLOAT_EQ(j->sliderValue, (j->sliderMin + j->sliderMax) / 2);
    // Held to the release, the slider shoots at its angle.
    j->OnSliderPointerDown();
    j->OnSliderChangeValue(40);
    j->OnSliderPointerUp();
    EXPECT_EQ(gm->State(), GameManager::STATE::MOVE_BALL);
    EXPECT_TRUE(gm->boxCollider2D->IsEnabled());
}

TEST_F(PlayFieldTest, FastForwardDoublesAfterFourGameSecondsTriplesAfterTenAndResets) {
    Start({{}, {_, _, _, _, {TileType::NORMAL, 5}}}, 1);
    auto* ff = gm->fastForwardHandler.Get();
    ff->StartFastForword();
    // At 60 frames a second, 239 frames are 3.98 seconds, just short of four; two more make 4.02.
    Frames(239);
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    Frames(2);
    EXPECT_EQ(engine::Time::timeScale(), 2.0f);
    EXPECT_TRUE(ff->info->IsLiveSelf());
    // A pause freezes the count; the scale already set stays.
    ff->Pause();
    // These ten real seconds would carry the count far past the second threshold if paused frames
    // were added.
    Frames(600);
    EXPECT_EQ(engine::Time::timeScale(), 2.0f);
    ff->Resume();
    // At double speed 178 frames add about 5.93 to a count just over 4, which stays below 10;
    // three more add 0.1 and pass it.
    Frames(178);  // six more game seconds at twice the speed: three real ones
    EXPECT_EQ(engine::Time::timeScale(), 2.0f);
    Frames(3);
    EXPECT_EQ(engine::Time::timeScale(), 3.0f);
    EXPECT_EQ(ff->infoText->Text(), "x3");
    EXPECT_TRUE(ff->IsDone());
    ff->ReleaseFastForward();
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_FALSE(ff->info->IsLiveSelf());
}

TEST_F(PlayFieldTest, ALongVolleySpeedsUpAndTheTurnsEndPutsTimeBack) {
    // A flat shot under a row of indestructible blocks crosses the field many times before it is home.
    std::vector<T> wall(9, T{TileType::INFINITYFIXED, 1});
    Start({wall, {}, {}, {_, _, _, _, {TileType::NORMAL, 5}}}, 1);
    ShootDegrees(5);
    // The peak is tracked because the scale is back at 1 once the turn has ended; looking only
    // then would miss the speed-up.
    float most = 1;
    RunUntil(
        [&] {
            most = std::max(most, engine::Time::timeScale());
            return gm->State() == GameManager::STATE::CAN_INPUT;
        },
        60 * 60);
    EXPECT_GE(most, 2.0f);
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
}

TEST_F(PlayFieldTest, TheStopButtonGlowsAfterFiveGameSecondsWithoutAHit) {
    Start({{}, {_, _, _, _, {TileType::NORMAL, 5}}}, 1);
    auto* stop = gm->stopBallHandler.Get();
    stop->StartTime();
    // Eight seconds pass in all, more than the five needed, yet each Reset restarts the count
    // after one second, so no glow may appear.
    for (int s = 0; s < 8; ++s) {
        Frames(60);
        stop->Reset();  // a block hit every second
    }
    EXPECT_FALSE(stop->IsGlowing());
    // These 299 frames are 4.98 seconds and two more make 5.02, so the glow must start between the
    // two checks.
    Frames(299);
    EXPECT_FALSE(stop->IsGlowing());
    Frames(2);
    EXPECT_TRUE(stop->IsGlowing());
    stop->Reset();  // after the glow started, hits no longer matter
    Frames(10);
    EXPECT_TRUE(stop->IsGlowing());
    stop->Stop();
    EXPECT_FALSE(stop->IsGlowing());
    EXPECT_FALSE(stop->IsRunning());
}

TEST_F(PlayFieldTest, TheWarningRowIsCentredAndCloseLeavesNothing) {
    auto* w = gm->warningHandler.Get();
    w->Close();  // without a Show
    Start({{{TileType::NORMAL, 5}}, {{TileType::NORMAL, 5}}}, 1, 1, 8);
    w->Show(5.68f, 1);
    ASSERT_EQ(w->IconList().size(), 1u);
    // With one icon the first and the last are the same, so the parent's x is simply the icon's x
    // negated.
    EXPECT_NEAR(w->iconParent->LocalPosition().x, -w->IconList()[0]->GetObject()->LocalPosition().x, 1e-5f);
    w->Close();
    EXPECT_TRUE(w->IconList().empty());
}

TEST_F(PlayFieldTest, PauseFreezesTheVolleyAndResumeLetsItFlyOn) {
    Start({{}, {}, {}, {_, _, _, _, {TileType::NORMAL, 99}}}, 1);
    ShootDegrees(70);
    Frames(10);
    Ball* ball = gm->BallList()[0].Get();
    const engine::Vec3 at = ball->GetObject()->Position();
    gm->OnPuaseGame();
    Frames(30);
    // Compared exactly, without a tolerance: a paused ball must not move at all in 30 frames.
    EXPECT_EQ(ball->GetObject()->Position(), at);
    EXPECT_FALSE(ball->collider2D->IsEnabled());
    gm->OnResumeGame();
    EXPECT_TRUE(ball->collider2D->IsEnabled());
    Frames(5);
    EXPECT_NE(ball->GetObject()->Position(), at);
}
