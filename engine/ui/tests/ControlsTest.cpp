/*
 * Exercises buttons, toggles, sliders and rectangle tweens by stepping frames and checking the
 * state they reach. Each test starts with a new canvas from the fixture and builds what it needs
 * there. Pointer tests aim at screen positions worked out from the control's rect, and listeners
 * record the notifications so that their order can be compared too.
 */
#include "UiTestUtil.h"

using namespace uitest;

namespace {

class ControlsTest : public UiFixture {
protected:
    Canvas* canvas = nullptr;
    void SetUp() override {
        UiFixture::SetUp();
        canvas = MakeCanvas("Canvas");
    }
    static Vec2 CentreOf(Component* c) { return RectTransform::Of(c->GetObject())->ScreenRect().Center(); }
};

TEST_F(ControlsTest, ButtonTintCrossFadesOnUnscaledTimeThroughItsStates) {
    auto* button = StandardControls::CreateButton("Button", canvas->GetObject(), "OK");
    StateColors colors;
    colors.pressedColor = Color(0.5f, 0.5f, 0.5f, 1);
    colors.fadeDuration = 0.1f;
    button->SetColors(colors);
    // The log is not local to the test, so the listener can still write to it after the body has
    // ended.
    auto& states = log;
    button->onStateTransition().AddListener([&](PressState s, bool) { states.push_back(ToString(s)); });
    Visual* g = button->lookTarget();
    Time::setTimeScale(0);  // paused game: the UI still answers
    Press(CentreOf(button));
    // Fifteen frames take a 0.5 s tween halfway in the last test here, so a frame is about 1/60 s
    // and these three cover 0.05 s of the 0.1 s fade.
    Frame(3);  // halfway through the fade (the press frame began it)
    EXPECT_GT(g->tint().r, 0.55f);
    EXPECT_LT(g->tint().r, 0.85f);
    Frame(10);
    EXPECT_NEAR(g->tint().r, 0.5f, 1e-4f);
    Release();
    Time::setTimeScale(1);
    // Pressing first brings the finger over the button and lifting takes it away, which accounts
    // for the highlight on either side and the final Normal.
    EXPECT_EQ(states, (std::vector<std::string>{"Highlighted", "Pressed", "Highlighted", "Normal"}));

    button->SetInteractable(false);
    EXPECT_EQ(states.back(), "Disabled");
    canvas->GetObject()->Attach<FadeGroup>()->SetInteractable(false);
    button->SetInteractable(true);
    EXPECT_FALSE(button->IsInteractable());  // the group still says no
    EXPECT_EQ(states.back(), "Disabled");
}

TEST_F(ControlsTest, ToggleFlipsOnClickAndAGroupKeepsOneOn) {
    auto* group = canvas->GetObject()->Attach<ToggleSet>();
    auto* a = StandardControls::CreateToggle("A", canvas->GetObject(), "a");
    auto* b = StandardControls::CreateToggle("B", canvas->GetObject(), "b");
    RectTransform::Of(b->GetObject())->SetAnchorOffset({0, -100});
    std::vector<std::string> changes;
    a->onValueChanged().AddListener(
        [&](bool on) { changes.push_back(std::string("a:") + (on ? "on" : "off")); });
    b->onValueChanged().AddListener(
        [&](bool on) { changes.push_back(std::string("b:") + (on ? "on" : "off")); });
    EXPECT_TRUE(a->isOn());
    Tap(CentreOf(a));
    EXPECT_FALSE(a->isOn());
    EXPECT_GT(a->graphic()->tint().a, 0.5f);  // the check mark fades out over 0.1 s
    Frame(10);
    EXPECT_NEAR(a->graphic()->tint().a, 0, 1e-4f);

    a->SetOn(true);
    b->SetOn(false);
    // Exactly one toggle is on before they join, so joining switches nothing off.
    a->SetGroup(group);
    b->SetGroup(group);
    changes.clear();
    Tap(CentreOf(b));
    EXPECT_TRUE(b->isOn());
    EXPECT_FALSE(a->isOn());
    Tap(CentreOf(b));  // the only one on stays on
    EXPECT_TRUE(b->isOn());
    // Set has the group switch a off before it notifies b's own listeners, hence this order. The
    // second tap on b returns early and adds nothing.
    EXPECT_EQ(changes, (std::vector<std::string>{"a:off", "b:on"}));
}

TEST_F(ControlsTest, SliderFollowsPressAndDragWithoutAThreshold) {
    auto* slider = StandardControls::CreateSlider("Slider", canvas->GetObject());
    auto* rt = RectTransform::Of(slider->GetObject());
    rt->SetExtraSize({220, 20});  // handle slide area: 200 wide, from x = 220 + 10
    slider->SetMinValue(0);
    slider->SetMaxValue(10);
    std::vector<float> values;
    slider->onValueChanged().AddListener([&](float v) { values.push_back(v); });
    Rect r = rt->ScreenRect();
    float left = r.x + 10, y = r.Center().y;
    // The threshold lies far beyond the distance moved, so an ordinary drag would not begin; the
    // slider must follow regardless.
    UiSystem::Get()->Events().SetDragThreshold(1000);
    Press({left + 50, y});
    // On a range of 0 to 10, 50 of 200 units is 2.5 and 150 is 7.5; 400 would be 20 and is held at
    // the maximum.
    EXPECT_NEAR(slider->value(), 2.5f, 1e-3f);
    MoveTo({left + 150, y});
    EXPECT_NEAR(slider->value(), 7.5f, 1e-3f);
    MoveTo({left + 400, y});
    EXPECT_NEAR(slider->value(), 10, 1e-3f);
    Release();
    slider->SetIntegersOnly(true);
    slider->SetValue(3.4f);
    EXPECT_EQ(slider->value(), 3);
    // The fill reaches the value; the handle sits on it.
    EXPECT_NEAR(slider->fillRect()->anchorHigh().x, 0.3f, 1e-4f);
    EXPECT_NEAR(slider->handleRect()->anchorLow().x, 0.3f, 1e-4f);
    // Each change gives one entry, and switching to whole numbers while at 10 adds none.
    EXPECT_EQ(values, (std::vector<float>{2.5f, 7.5f, 10, 3}));
}

TEST_F(ControlsTest, UiTweensMoveAndResizeRectangles) {
    RectTransform* box = Box("Box", canvas->GetObject(), {0, 0, 100, 100});
    engine::ui::tweens::TweenAnchorOffset(box, {200, 50}, 0.5f).WithEase(Ease::Linear);
    engine::ui::tweens::TweenExtraSize(box, {300, 100}, 0.5f).WithEase(Ease::Linear);
    Frame(15);
    // Halfway through, 0 to 200 has reached 100, and a width going from 100 to 300 has reached
    // 200.
    EXPECT_NEAR(box->anchorOffset().x, 100, 1);
    EXPECT_NEAR(box->size().x, 200, 2);
    Frame(30);
    ExpectVec(box->anchorOffset(), {200, 50});
    ExpectVec(box->size(), {300, 100});
    auto* le = box->GetObject()->Attach<LayoutHints>();
    engine::ui::tweens::TweenPreferredSize(le, {80, 40}, 0.2f);
    engine::ui::tweens::TweenAnchorOffsetY(box, 0, 0.2f);
    Frame(20);
    ExpectVec({le->preferredWidth(), le->preferredHeight()}, {80, 40});
    EXPECT_NEAR(box->anchorOffset().y, 0, 1e-3f);
    EXPECT_EQ(eng.Tweens().Kill(box), 0);  // finished tweens are gone
}

}  // namespace
