// What the play page relies on from the play field, driven as a player would: the aim slider
// through the pointer, the booster introductions on their free levels, pause and resume of the
// level, the back key for a running tutorial and the chosen ball skin.
#include <filesystem>

#include "PlayFieldFixture.h"
#include "Zozid/APPopupManager.h"
#include "Zozid/BackKey.h"
#include "engine/media/SpriteView.h"
#include "engine/physics/Hitbox.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Visual.h"
#include "gameplay/BoosterTutorialPopups.h"
#include "gameplay/Boosters.h"
#include "gameplay/GuideLine.h"
#include "gameplay/TurnAids.h"
#include "gameplay/TutorialHandler.h"

namespace {

using TT = TileType;
using S = GameManager::STATE;

class DutiesTest : public WindowedPlayFieldTest {
protected:
    DutiesTest() {
        if (auto* prefs = engine::Preferences::Current())
            for (const char* k :
                 {"USE_HAMMER_ITEM", "USE_LASERBALL_ITEM", "USE_THUNDER_ITEM", "USE_DOUBLEBALL_ITEM",
                  "SELECT_BALL_NAME", TutorialHandler::kBoosterKey, TutorialHandler::kBooster2Key})
                prefs->RemoveEntry(k);
        gm->SetLevelClearedQuery([](int) { return false; });
    }
    ~DutiesTest() override { Zozid::BackKey::SetSource(nullptr); }

    void StartLevel(std::vector<std::vector<T>> rows, int levelNumber, int balls = 1) {
        level_ = MakeLevel(std::move(rows), balls, 9, 8, levelNumber - 1);
        gm->Release();
        gm->Init(*level_);
        Frames(1);
    }
    // The pointer at a game-view pixel (origin bottom-left), through SDL's queue.
    void Pointer(Uint32 type, engine::Vec2 screen) {
        SDL_Event e{};
        e.type = type;
        const int x = static_cast<int>(screen.x);
        const int y = static_cast<int>(static_cast<float>(engine::Camera::ViewSize().y) - screen.y);
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = x;
            e.button.y = y;
        }
        SDL_PushEvent(&e);
    }
    void Press(engine::Vec2 p) {
        Pointer(SDL_MOUSEMOTION, p);
        Pointer(SDL_MOUSEBUTTONDOWN, p);
        Frames(1);
    }
    void Drag(engine::Vec2 p) {
        Pointer(SDL_MOUSEMOTION, p);
        Frames(1);
    }
    void Release(engine::Vec2 p) {
        Pointer(SDL_MOUSEMOTION, p);
        Pointer(SDL_MOUSEBUTTONUP, p);
        Frames(1);
    }
    void Click(engine::SceneObject* o) {
        const engine::Vec2 c = engine::ui::RectTransform::Of(o)->ScreenRect().Center();
        Press(c);
        Release(c);
    }
    // A point along the slider's travel: 0 its left end, 1 its right end.
    engine::Vec2 AlongSlider(float t) const {
        engine::ui::Slider* s = gm->joystickHandler->slider.Get();
        const engine::Rect r = s->handleRect()->ParentRect()->ScreenRect();
        return {r.x + t * r.width, r.y + r.height / 2};
    }
    static float AngleOf(engine::Vec3 v) { return std::atan2(v.y, v.x) * engine::math::kRad2Deg; }
    std::string Shots() const { return std::string(TW_BINARY_DIR) + "/screenshots"; }
    // The next frame as drawn, canvases included, saved under Shots().
    void Shoot(const std::string& file) {
        const std::string path = Shots() + "/" + file;
        std::filesystem::remove(path);
        window_->RequestScreenshot(path);
        Frames(1);
        EXPECT_TRUE(std::filesystem::exists(path));
    }
};

const std::vector<std::vector<T>> kRows = {{}, {}, {}, {_, _, _, _, {TT::NORMAL, 99}}};

}  // namespace

// Press, drag and release on the slider aim and shoot at its angle; the guide follows the
// drag; leaving the slider before the release cancels the shot and centres it; during the
// volley the handle is grey and a press does nothing.
TEST_F(DutiesTest, TheSliderAimsAndShootsThroughThePointer) {
    std::filesystem::create_directories(Shots());
    StartLevel(kRows, 5, 3);
    Frames(100);  // the level banner has left
    JoystickHandler* j = gm->joystickHandler.Get();
    ASSERT_NE(j->slider.Get(), nullptr);
    const float lo = j->sliderMin, hi = j->sliderMax;
    EXPECT_FLOAT_EQ(j->slider->value(), (lo + hi) / 2);

    Press(AlongSlider(0.25f));
    EXPECT_TRUE(j->IsUse());
    EXPECT_FALSE(gm->boxCollider2D->IsEnabled());  // touch aiming is off while the slider is held
    // The angle grows to the left: a handle left of the middle aims up to the left.
    EXPECT_NEAR(j->sliderValue, hi - 0.25f * (hi - lo), 1.5f);
    EXPECT_FALSE(gm->guideLine->GuideList().empty());
    Drag(AlongSlider(0.7f));
    Drag(AlongSlider(0.8f));
    const float aimed = j->sliderValue;
    EXPECT_NEAR(aimed, hi - 0.8f * (hi - lo), 1.5f);
    // The guide's first dots run from the launch point along the slider's angle.
    const auto& marks = gm->guideLine->GuideList();
    ASSERT_GE(marks.size(), 3u);
    const engine::Vec3 d = marks[2]->GetObject()->Position() - marks[1]->GetObject()->Position();
    EXPECT_NEAR(AngleOf(d), aimed, 1.0f);
    Shoot("gameplay_slider_aim.png");

    Release(AlongSlider(0.8f));
    EXPECT_EQ(gm->State(), S::MOVE_BALL);
    EXPECT_FALSE(j->IsUse());
    EXPECT_TRUE(gm->boxCollider2D->IsEnabled());
    EXPECT_TRUE(gm->guideLine->GuideList().empty());
    Ball* first = gm->BallList()[0].Get();
    RunUntil([&] { return first->IsMove(); }, 30);
    EXPECT_NEAR(AngleOf(first->Velocity()), aimed, 0.5f);
    // During the volley: a grey handle, and a press neither aims nor takes the slider.
    const engine::Color grey = j->handleImage->color();
    EXPECT_FLOAT_EQ(grey.r, 0.5f);
    Press(AlongSlider(0.3f));
    EXPECT_FALSE(j->IsUse());
    Release(AlongSlider(0.3f));
    RunTurn();
    ASSERT_EQ(gm->State(), S::CAN_INPUT);
    EXPECT_FLOAT_EQ(j->handleImage->color().r, 1.0f);

    // Leave the slider while holding it: the shot is cancelled on release, the slider centred.
    Press(AlongSlider(0.4f));
    ASSERT_TRUE(j->IsUse());
    const engine::Vec2 off = AlongSlider(0.4f) + engine::Vec2{0, 260};
    Drag(off);
    EXPECT_FALSE(j->IsClickSlider());
    EXPECT_TRUE(gm->guideLine->GuideList().empty());
    Drag(off + engine::Vec2{120, 0});
    Release(off + engine::Vec2{120, 0});
    EXPECT_EQ(gm->State(), S::CAN_INPUT);
    EXPECT_FLOAT_EQ(j->slider->value(), (lo + hi) / 2);
    EXPECT_TRUE(gm->boxCollider2D->IsEnabled());
    EXPECT_TRUE(j->slider->interactable());

    // Off the slider and back on before the release: it aims again and shoots.
    Press(AlongSlider(0.5f));
    Drag(AlongSlider(0.5f) + engine::Vec2{0, 260});
    ASSERT_FALSE(j->IsClickSlider());
    Drag(AlongSlider(0.2f));
    EXPECT_TRUE(j->IsClickSlider());
    Drag(AlongSlider(0.15f));
    const float again = j->sliderValue;
    EXPECT_NEAR(again, hi - 0.15f * (hi - lo), 1.5f);
    EXPECT_FALSE(gm->guideLine->GuideList().empty());
    Release(AlongSlider(0.15f));
    EXPECT_EQ(gm->State(), S::MOVE_BALL);
    RunUntil([&] { return first->IsMove(); }, 30);
    EXPECT_NEAR(AngleOf(first->Velocity()), again, 0.5f);
}

// Each booster's free level opens its introduction over the field; the field under it takes no
// touch; its button (or the back key once it has popped in) closes it, and then the arrow points
// at the booster and the level banner shows.
TEST_F(DutiesTest, EachBoosterIntroductionOpensOnItsFreeLevel) {
    std::filesystem::create_directories(Shots());
    struct Case {
        int level;
        const char* popup;
        PaidBoosterHandler* (*handler)(GameManager*);
        bool byBackKey;
    };
    const Case cases[] = {
        {9, "HammerTutorialPopup",
         [](GameManager* g) -> PaidBoosterHandler* { return g->hammerHandler.Get(); }, false},
        {14, "DoubleBallTutorialPopup",
         [](GameManager* g) -> PaidBoosterHandler* { return g->doubleBallHandler.Get(); }, true},
        {23, "ThunderTutorialPopup",
         [](GameManager* g) -> PaidBoosterHandler* { return g->thunderHandler.Get(); }, false},
        {29, "LaserBallTutorialPopup",
         [](GameManager* g) -> PaidBoosterHandler* { return g->laserBallHandler.Get(); }, true},
    };
    bool back = false;
    Zozid::BackKey::SetSource([&] { return back; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.popup);
        sound_->played.clear();
        StartLevel(kRows, c.level, 2);
        Zozid::APPopupHandler* popup = Zozid::APPopupManager::CurrentPopup();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->GetObject()->Name(), c.popup);
        EXPECT_NE(dynamic_cast<BoosterTutorialPopup*>(popup), nullptr);
        EXPECT_TRUE(popup->GetObject()->IsLive());
        EXPECT_EQ(sound_->Count("popup"), 1);
        EXPECT_FALSE(gm->gameStart->IsLiveSelf());  // the banner waits for the introduction
        EXPECT_TRUE(c.handler(gm)->IsFree);
        EXPECT_FALSE(c.handler(gm)->IsTutorial());
        // The back key while it pops in is ignored.
        ASSERT_TRUE(popup->IsPlayingAnimation());
        back = true;
        Frames(1);
        back = false;
        EXPECT_EQ(Zozid::APPopupManager::CurrentPopup(), popup);
        RunUntil([&] { return !popup->IsPlayingAnimation(); }, 60);
        if (c.level == 9) {
            Shoot("gameplay_hammer_introduction.png");
        }
        // A touch on the field under the curtain shoots nothing.
        const engine::Vec3 e = gm->EndPoint();
        TouchShot({e.x + 0.5f, e.y + 2, 0});
        EXPECT_EQ(gm->State(), S::CAN_INPUT);
        EXPECT_EQ(Zozid::APPopupManager::CurrentPopup(), popup);

        if (c.byBackKey) {
            back = true;
            Frames(1);
            back = false;
        } else {
            engine::SceneObject* button = popup->GetObject()->Find("Body/BtnClose");
            ASSERT_NE(button, nullptr);
            Click(button);
            EXPECT_EQ(sound_->Count("btn"), 1);
        }
        Frames(2);
        EXPECT_EQ(Zozid::APPopupManager::CurrentPopup(), nullptr);
        EXPECT_FALSE(popup->GetObject()->IsLiveSelf());
        EXPECT_EQ(sound_->Count("popup"), 2);
        EXPECT_TRUE(c.handler(gm)->IsTutorial());
        EXPECT_TRUE(gm->gameStart->IsLiveSelf());
    }
}

// Pause holds the level: the game clock, the volley, a timed routine (the lock message's 3 s) and
// a tween (the button bar's slide) stand still however long it lasts; resume gives back the time
// scale and everything goes on from where it was.
TEST_F(DutiesTest, PauseHoldsTheLevelsClockRoutinesAndTweens) {
    StartLevel(kRows, 5, 3);
    PaidBoosterHandler* hammer = gm->hammerHandler.Get();
    hammer->ShowLockText();
    ShootDegrees(70);
    Frames(12);
    Ball* ball = gm->BallList()[0].Get();
    engine::SceneObject* button = gm->joystickHandler->btnHammer.Get();
    const engine::Vec3 ballAt = ball->GetObject()->Position();
    const float buttonY = button->LocalPosition().y;
    const float t0 = engine::Time::time();
    ASSERT_TRUE(hammer->IsLockTextShown());
    ASSERT_GT(buttonY, gm->joystickHandler->buttonShownY + gm->joystickHandler->buttonHiddenOffset);

    gm->OnPuaseGame();
    gm->OnPuaseGame();  // a second pause changes nothing
    EXPECT_TRUE(gm->IsPaused());
    Frames(5 * 60);
    EXPECT_EQ(engine::Time::time(), t0);
    EXPECT_EQ(ball->GetObject()->Position(), ballAt);
    EXPECT_FLOAT_EQ(button->LocalPosition().y, buttonY);
    EXPECT_TRUE(hammer->IsLockTextShown());
    EXPECT_EQ(gm->State(), S::MOVE_BALL);

    gm->OnResumeGame();
    EXPECT_FALSE(gm->IsPaused());
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
    Frames(5);
    EXPECT_GT(engine::Time::time(), t0);
    EXPECT_NE(ball->GetObject()->Position(), ballAt);
    EXPECT_NE(button->LocalPosition().y, buttonY);
    Frames(3 * 60);
    EXPECT_FALSE(hammer->IsLockTextShown());
    // A pause under the fast forward gives its scale back.
    RunTurn();
    engine::Time::setTimeScale(2);
    gm->OnPuaseGame();
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0);
    gm->OnResumeGame();
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 2);
}

// The back key goes to a tutorial while it runs and shows; otherwise the page keeps it.
TEST_F(DutiesTest, TheBackKeyGoesToARunningTutorial) {
    TutorialHandler* t = gm->tutorialHandler.Get();
    StartLevel(kRows, 5);
    EXPECT_FALSE(t->HandleBackKey());
    StartLevel({{}, {}, {}, {_, _, _, {TT::COINADD, 3}, {TT::NORMAL, 5}}}, 16);
    ASSERT_TRUE(t->IsTutorial);
    EXPECT_TRUE(t->HandleBackKey());  // the coin panel closes on it
    EXPECT_FALSE(t->IsTutorial);
    EXPECT_FALSE(t->deviceTutorial->IsLiveSelf());
    EXPECT_FALSE(t->HandleBackKey());
    // Level 1: the first step ignores the back key but still takes it; hidden by the shot it
    // leaves the key to the page.
    StartLevel(kRows, 1);
    ASSERT_TRUE(t->IsTutorial);
    EXPECT_TRUE(t->HandleBackKey());
    EXPECT_TRUE(t->IsTutorial);
    ShootDegrees(90);
    Frames(1);
    ASSERT_TRUE(t->IsHide);
    EXPECT_FALSE(t->HandleBackKey());
}

// The chosen skin dresses the balls and the guide's ball picture; an unknown one falls back to
// the default ball instead of an empty sprite.
TEST_F(DutiesTest, TheChosenBallSkinDressesBallsAndGuide) {
    const struct {
        const char* stored;  // nullptr: no choice stored
        const char* shown;
    } cases[] = {
        {nullptr, "obj_ball"}, {"ball_sun", "ball_sun"}, {"ball_from_a_newer_data_file", "obj_ball"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        if (c.stored)
            prefs_->StoreText("SELECT_BALL_NAME", c.stored);
        else
            prefs_->RemoveEntry("SELECT_BALL_NAME");
        StartLevel(kRows, 5, 2);
        for (auto& h : gm->BallList()) {
            ASSERT_NE(h->spriteRenderer->GetSprite(), nullptr);
            EXPECT_EQ(h->spriteRenderer->GetSprite()->Name(), c.shown);
        }
        gm->MoveAsJoystick(80);
        bool sawBall = false;
        for (auto& g : gm->guideLine->GuideList())
            if (g->IsBall) {
                sawBall = true;
                EXPECT_EQ(g->spriteRenderer->GetSprite()->Name(), c.shown);
            }
        EXPECT_TRUE(sawBall);
        gm->guideLine->Release();
    }
}

// The effect where a booster item was taken stays 2 s of game time, then goes back to the pool.
TEST_F(DutiesTest, ATakenBoosterItemsEffectStaysTwoSeconds) {
    StartLevel(kRows, 5);
    auto* item = Quorvane::ObjectPoolManager::Instance()->GetObject<BoosterItem>("BoosterItemGet");
    ASSERT_NE(item, nullptr);
    item->Init({1, 1, 0});
    engine::SceneObject* o = item->GetObject();
    Frames(114);  // 1.9 s
    EXPECT_TRUE(o->IsLive());
    Frames(9);
    EXPECT_FALSE(o->IsLive());
}
