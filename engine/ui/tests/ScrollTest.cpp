#include "UiTestUtil.h"

#include <cmath>

using namespace uitest;

namespace {

// A vertical scroll view 400 x 500 at the screen's centre with 20 rows of 100 (2000 high).
class ScrollTest : public UiFixture {
protected:
    ScrollView* scroll = nullptr;
    RectTransform* content = nullptr;
    std::vector<Button*> rows;
    int clicks = 0;

    void SetUp() override {
        UiFixture::SetUp();
        Canvas* canvas = MakeCanvas("Canvas");
        scroll = StandardControls::CreateScrollView("List", canvas->GetObject());
        RectTransform::Of(scroll->GetObject())->SetExtraSize({400, 500});
        content = scroll->content();
        for (int i = 0; i < 20; ++i) {
            auto* b = StandardControls::CreateButton("Row" + std::to_string(i), content->GetObject(), "row");
            b->GetObject()->Attach<LayoutHints>()->SetPreferredHeight(100);
            RectTransform::Of(b->GetObject())->SetExtraSize({0, 100});
            b->onClick().AddListener([this] { ++clicks; });
            rows.push_back(b);
        }
        Frame();
    }
    Vec2 Centre() const { return RectTransform::Of(scroll->GetObject())->ScreenRect().Center(); }
    float Y() const { return content->anchorOffset().y; }
};

TEST_F(ScrollTest, ATapClicksARowAndADragScrollsWithoutClicking) {
    ASSERT_NEAR(content->size().y, 2000, 0.01f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-4f);  // the top shows
    Tap(Centre());
    EXPECT_EQ(clicks, 1);
    EXPECT_NEAR(Y(), 0, 0.01f);

    Vec2 start = Centre();
    Press(start);
    MoveTo(start + Vec2{0, 150}, 5);
    // The content follows the finger from where the drag began: the first step of 30 passed the threshold.
    EXPECT_NEAR(Y(), 150 - 30, 0.5f);
    Release();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(rows[4]->IsPressed());
}

TEST_F(ScrollTest, InertiaDeceleratesByTheRatePerSecondAndStops) {
    scroll->SetMovementType(MovementType::Unrestricted);
    content->SetAnchorOffset({0, 500});
    scroll->SetVelocity({0, 1000});
    Frame(60);  // one second of unscaled time on the manual clock
    EXPECT_NEAR(scroll->velocity().y, 135, 0.5f);
    Frame(60 * 4);
    EXPECT_EQ(scroll->velocity().y, 0);  // below 1 unit per second it stops
    float rest = Y();
    Frame(10);
    EXPECT_EQ(Y(), rest);
    // The glide ignores the game's time scale.
    Time::setTimeScale(0);
    scroll->SetVelocity({0, 1000});
    Frame(1);
    EXPECT_GT(Y(), rest);
    Time::setTimeScale(1);
}

TEST_F(ScrollTest, AnOverPullIsDampedByTheRubberBandAndSpringsBack) {
    EXPECT_NEAR(ScrollCore::RubberDelta(100, 500), (1 - 1 / (100 * 0.55f / 500 + 1)) * 500, 1e-3f);
    EXPECT_NEAR(ScrollCore::RubberDelta(100, 500), 49.55f, 0.01f);
    EXPECT_NEAR(ScrollCore::RubberDelta(-100, 500), -49.55f, 0.01f);
    UiSystem::Get()->Events().SetDragThreshold(0);
    Vec2 start = Centre();
    Press(start);
    MoveTo(start - Vec2{0, 1});       // the drag begins here
    MoveTo(start - Vec2{0, 101}, 4);  // pulls the top of the content 100 below the top edge
    EXPECT_NEAR(Y(), -49.55f, 0.05f);
    Frame(30);  // held still: the drag's velocity fades
    Release();
    Frame(6);  // a tenth of a second: most of the way back
    EXPECT_LT(std::fabs(Y()), 49.55f * 0.5f);
    Frame(60);
    EXPECT_NEAR(Y(), 0, 0.01f);
    EXPECT_EQ(scroll->velocity().y, 0);
}

TEST_F(ScrollTest, ClampedStopsAtTheEdgesAndTheWheelScrollsAlongY) {
    scroll->SetMovementType(MovementType::Clamped);
    UiSystem::Get()->Events().SetDragThreshold(0);
    Vec2 start = Centre();
    Press(start);
    MoveTo(start - Vec2{0, 200}, 4);
    EXPECT_NEAR(Y(), 0, 0.01f);
    Release();
    scroll->SetVelocity({0, 100000});
    Frame(30);
    EXPECT_NEAR(Y(), 1500, 0.01f);  // content 2000, view 500
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-4f);

    // The wheel: up shows what is above; on a vertical list a sideways wheel scrolls too.
    scroll->StopMovement();
    finger = {true, false, start, {0, 30}};
    Frame();
    EXPECT_NEAR(Y(), 1470, 0.01f);
    finger = {true, false, start, {-50, 10}};
    Frame();
    EXPECT_NEAR(Y(), 1420, 0.01f);
}

TEST_F(ScrollTest, NormalisedPositionAndScrollbarFollowEachOther) {
    auto* bar = StandardControls::CreateScrollbar("Bar", scroll->GetObject(), true);
    scroll->SetVerticalScrollbar(bar);
    std::vector<Vec2> reported;
    scroll->onValueChanged().AddListener([&](Vec2 v) { reported.push_back(v); });
    scroll->SetVerticalNormalizedPosition(0.5f);
    EXPECT_NEAR(Y(), 750, 0.01f);
    Frame();
    ASSERT_FALSE(reported.empty());
    EXPECT_NEAR(reported.back().y, 0.5f, 1e-4f);
    EXPECT_NEAR(bar->value(), 0.5f, 1e-4f);
    EXPECT_NEAR(bar->size(), 0.25f, 1e-4f);
    bar->SetValue(1);  // dragging the bar moves the list
    EXPECT_NEAR(Y(), 0, 0.01f);
    // A move of 0.01 or less is not made.
    scroll->SetVerticalNormalizedPosition(1 - 0.005f / 1500);
    EXPECT_NEAR(Y(), 0, 1e-4f);
}

TEST_F(ScrollTest, AnExpandingScrollbarTakesItsRoomOnlyWhileItShows) {
    auto* bar = StandardControls::CreateScrollbar("Bar", scroll->GetObject(), true);  // 20 wide
    scroll->SetVerticalScrollbar(bar);
    scroll->verticalScrollbarVisibility = ScrollbarVisibility::AutoHideAndExpandViewport;
    scroll->verticalScrollbarSpacing = 4;
    Frame(2);
    RectTransform* view = scroll->viewport();
    EXPECT_TRUE(bar->GetObject()->IsLiveSelf());
    EXPECT_NEAR(view->extraSize().x, -24, 0.01f);
    EXPECT_NEAR(view->extraSize().y, 0, 0.01f);
    EXPECT_NEAR(view->size().x, 376, 0.01f);

    // Four rows fit in the view: the bar hides and the viewport takes the whole width again (the
    // visibility is read from the boxes of the frame before, so this takes a frame longer).
    for (std::size_t i = 4; i < rows.size(); ++i) rows[i]->GetObject()->SetLive(false);
    Frame(3);
    EXPECT_FALSE(bar->GetObject()->IsLiveSelf());
    EXPECT_NEAR(view->extraSize().x, 0, 0.01f);
    EXPECT_NEAR(view->size().x, 400, 0.01f);
}

}  // namespace
