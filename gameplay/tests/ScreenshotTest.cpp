// Pictures of a level for a person to look at: at aim, mid-volley with many balls, at the danger
// warning. Written to <build>/screenshots/gameplay_*.png.
#include <filesystem>

#include "PlayFieldFixture.h"
#include "gameplay/GuideLine.h"
#include "gameplay/TurnAids.h"

namespace {

using TT = TileType;

// Row 0 comes first and is the lowest. Each filled row spells out nine cells, with _ for an empty
// one. The two empty rows at the start put the lowest blocks in row 2 and leave a gap below them.
std::vector<std::vector<T>> ShowcaseRows() {
    return {
        {},
        {},
        {{TT::NORMAL, 12},
         {TT::LD, 4},
         _,
         {TT::BALLADD2, 1},
         {TT::NORMAL, 20},
         _,
         {TT::RU, 9},
         {TT::COINADD, 6},
         {TT::NORMAL, 2}},
        {{TT::CHAIN, 8},
         _,
         {TT::ROWHIT, 1},
         {TT::NORMAL, 30},
         {TT::BOMB, 10},
         {TT::NORMAL, 26},
         {TT::GO, 7},
         _,
         {TT::LOCK, 14}},
        {{TT::NORMAL, 18},
         {TT::ROT, 11, 0, 1},
         {TT::NORMAL, 5},
         _,
         {TT::KEY, 6},
         _,
         {TT::TXT, 22},
         _,
         {TT::NORMAL, 3}},
        {_,
         {TT::CC, 16},
         {TT::NORMAL, 24},
         {TT::INFINITYFIXED, 1},
         {TT::BOOSTER, 1},
         {TT::LOCKDROP2, 9},
         _,
         _,
         {TT::MOVEUP, 1}},
        {{TT::FIXED, 13},
         {TT::NORMAL, 28},
         {TT::BALLCOPY, 1},
         {TT::NORMAL, 15},
         {TT::GC, 12},
         {TT::RANDOMBOMB, 8},
         {TT::NORMAL, 19},
         {TT::CROSSBOMB, 7},
         {TT::NORMAL, 30}},
        {{TT::NORMAL, 9, 2},
         _,
         _,
         {TT::NORMAL, 21},
         {TT::FCC, 10},
         {TT::COLUMNBOMB, 12},
         {TT::NORMAL, 27},
         {TT::AROUNDBOMB, 8},
         {TT::NORMAL, 6}},
    };
}

}  // namespace

// The checks prove only that the game reached each moment and that a file was written; the look is
// left to the viewer. Each picture is taken in the same order: advance the frames, render, then
// capture.
TEST_F(WindowedPlayFieldTest, ScreenshotsAtAimMidVolleyAndAtTheWarning) {
    const std::string dir = std::string(TW_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(dir);
    Start(ShowcaseRows(), 60);
    Frames(90);
    const engine::Vec3 e = gm->EndPoint();
    // 1.6 to the right and 2.2 up gives a shot at about 54 degrees.
    const engine::Vec3 aim{e.x + 1.6f, e.y + 2.2f, 0};
    Mouse(SDL_MOUSEMOTION, aim);
    Mouse(SDL_MOUSEBUTTONDOWN, aim);
    Frames(3);
    window_->RenderScene();
    // The button is still down here. Releasing it fires the volley, so the guide line has to be
    // checked and captured before that.
    EXPECT_FALSE(gm->guideLine->GuideList().empty());
    EXPECT_TRUE(window_->CaptureFrame().SavePng(dir + "/gameplay_aim.png"));

    Mouse(SDL_MOUSEBUTTONUP, aim);
    // Balls leave three fixed steps apart, so 60 of them need 59 * 3 = 177 steps from first launch
    // to last, and this wait ends with many in the air.
    Frames(110);
    window_->RenderScene();
    int flying = 0;
    for (auto& h : gm->BallList()) flying += h->IsMove();
    EXPECT_GT(flying, 20);
    EXPECT_TRUE(window_->CaptureFrame().SavePng(dir + "/gameplay_volley.png"));

    // The board two rows lower: the danger row blinks over the launch area.
    Start({{},
           {},
           {{TT::NORMAL, 40}, _, {TT::NORMAL, 35}, {TT::NORMAL, 12}, _, {TT::GC, 9}, {TT::NORMAL, 30}},
           {{TT::NORMAL, 20},
            {TT::NORMAL, 7},
            {TT::BOMB, 5},
            _,
            {TT::NORMAL, 33},
            {TT::LD, 4},
            _,
            {TT::NORMAL, 15}},
           {{TT::NORMAL, 3},
            _,
            {TT::NORMAL, 18},
            {TT::NORMAL, 22},
            _,
            _,
            {TT::NORMAL, 11},
            {TT::KEY, 2},
            {TT::LOCK, 6}}},
          12);
    const engine::Vec3 e2 = gm->EndPoint();
    Mouse(SDL_MOUSEMOTION, {e2.x - 2.5f, e2.y + 0.6f, 0});
    Mouse(SDL_MOUSEBUTTONDOWN, {e2.x - 2.5f, e2.y + 0.6f, 0});
    Frames(2);
    Mouse(SDL_MOUSEBUTTONUP, {e2.x - 2.5f, e2.y + 0.6f, 0});
    Frames(1);
    // A refused shot would leave RunTurn nothing to finish, so the test stops here in that case.
    ASSERT_EQ(gm->State(), GameManager::STATE::MOVE_BALL);
    RunTurn();
    Frames(25);
    // The lowest blocks start in row 2 and the turn brings them down to row 1, where the warning
    // shows; one row lower would be game over.
    EXPECT_TRUE(gm->warningHandler->IsShown());
    window_->RenderScene();
    EXPECT_TRUE(window_->CaptureFrame().SavePng(dir + "/gameplay_warning.png"));
}
