// Score per turn count, star thresholds and the stars a level reports; the in-play tutorials by
// level with their stored keys and texts; pictures of each tutorial and of boosters in use
// (<build>/screenshots/tutorial_*.png, booster_*.png).
#include <filesystem>

#include "PlayFieldFixture.h"
#include "engine/Preferences.h"
#include "engine/Tween.h"
#include "engine/media/SpriteView.h"
#include "engine/media/Text.h"
#include "gameplay/Boosters.h"
#include "gameplay/ScoreHandler.h"
#include "gameplay/TutorialHandler.h"

namespace {

using TT = TileType;
using S = GameManager::STATE;

std::string Visible(const std::string& rich) {
    std::string out;
    for (auto& span : engine::TextEngine::ParseRichText(rich, 20, engine::Color::White())) out += span.text;
    return out;
}

template <class Base>
class TutorialFixture : public Base {
protected:
    TutorialFixture() {
        if (auto* prefs = engine::Preferences::Current()) {
            prefs->RemoveEntry(TutorialHandler::kBoosterKey);
            prefs->RemoveEntry(TutorialHandler::kBooster2Key);
            for (const char* k : {"USE_HAMMER_ITEM", "USE_THUNDER_ITEM"}) prefs->RemoveEntry(k);
        }
        Boosters::SetPopupOpener([](const std::string&, std::function<void()> onClose) {
            if (onClose) onClose();
            return true;
        });
        this->gm->SetLevelClearedQuery([](int) { return false; });
    }
    ~TutorialFixture() override { Boosters::SetPopupOpener(nullptr); }
    void StartLevel(std::vector<std::vector<T>> rows, int levelNumber, int balls = 1, int s1 = 0, int s2 = 0,
                    int s3 = 0) {
        this->level_ = MakeLevel(std::move(rows), balls, 9, 8, levelNumber - 1);
        this->level_->star1 = s1;
        this->level_->star2 = s2;
        this->level_->star3 = s3;
        this->gm->Release();
        this->gm->Init(*this->level_);
        this->Frames(1);
    }
    TutorialHandler& Tut() { return *this->gm->tutorialHandler; }
};

using ScoreTest = TutorialFixture<PlayFieldTest>;
using TutorialTest = TutorialFixture<PlayFieldTest>;
using TutorialPictures = TutorialFixture<WindowedPlayFieldTest>;

}  // namespace

TEST(ScorePoints, ByTurnCount) {
    const std::pair<int, int> table[] = {{1, 10},   {5, 50},   {6, 66},   {10, 110},
                                         {11, 132}, {15, 180}, {16, 240}, {20, 300}};
    for (auto [n, points] : table) EXPECT_EQ(ScoreHandler::PointsFor(n), points) << n;
}

TEST_F(ScoreTest, TwentyBlocksInATurnAndThePraise) {
    StartLevel({{}, {{TT::NORMAL, 9}}}, 30);
    ScoreHandler* sh = gm->scoreHandler.Get();
    for (int i = 0; i < 20; ++i) {
        sh->UpdateScore({});
        if (i + 1 == 5) {
            ASSERT_NE(sh->Praise(), nullptr);
            EXPECT_EQ(sh->Praise()->Attached<PraisePhrase>()->ShownEntry(), 0);
        }
    }
    EXPECT_EQ(sh->CurrentScore(), 2720);
    EXPECT_EQ(sound_->Count("goodtext"), 1);  // the 17th came while the first praise still showed
    // Next turn, once the first praise is back in the pool, the 17th shows the second picture.
    Frames(130);
    sh->Reset();
    for (int i = 0; i < 16; ++i) sh->UpdateScore({});
    EXPECT_EQ(sound_->Count("goodtext"), 2);  // the 5th again
    Frames(130);
    sh->UpdateScore({});
    EXPECT_EQ(sound_->Count("goodtext"), 3);
    EXPECT_EQ(sh->Praise()->Attached<PraisePhrase>()->ShownEntry(), 1);
}

// The score's outline copies follow the score after frames in which nothing changed: a new
// score, a colour tag stripped, a fade and a new draw order each show in every copy.
TEST_F(ScoreTest, TheScoresOutlineFollowsChangesAfterStillFrames) {
    StartLevel({{}, {{TT::NORMAL, 9}}}, 30);
    engine::SceneObject* outline = engine::SceneObject::FindByName("ScoreOutline");
    engine::SceneObject* scoreObject = engine::SceneObject::FindByName("Score");
    ASSERT_NE(outline, nullptr);
    ASSERT_NE(scoreObject, nullptr);
    auto* score = scoreObject->Attached<engine::WorldText>();
    const auto copies = outline->AllAttachedBelow<engine::WorldText>();
    ASSERT_EQ(copies.size(), 8u);
    auto expectCopies = [&](const std::string& words, float alpha, int order, const char* what) {
        for (engine::WorldText* c : copies) {
            EXPECT_EQ(c->Text(), words) << what;
            EXPECT_NEAR(c->GetColor().a, alpha, 1e-6f) << what;
            EXPECT_EQ(c->DrawOrder(), order) << what;
            EXPECT_FALSE(c->Settings().richText) << what;
        }
    };
    const float outlineAlpha = copies[0]->GetColor().a;
    const int order = score->DrawOrder();
    Frames(20);
    score->SetText("<color=#ff0000>1234</color>");
    Frames(1);
    expectCopies("1234", outlineAlpha, order, "new score");
    Frames(20);
    engine::Color faded = score->GetColor();
    faded.a = 0.5f;
    score->SetColor(faded);
    Frames(1);
    expectCopies("1234", outlineAlpha * 0.5f, order, "faded");
    Frames(20);
    score->SetSortingOrder(order + 3);
    score->SetText("77");
    Frames(1);
    expectCopies("77", outlineAlpha * 0.5f, order + 3, "reordered");
    score->SetFontSize(score->FontSize() + 4);
    Frames(1);
    for (engine::WorldText* c : copies) EXPECT_EQ(c->FontSize(), score->FontSize());
}

TEST_F(ScoreTest, ThresholdsAndBar) {
    struct Case {
        int s1, s2, s3, blocks;
        int e1, e2, e3;
    } cases[] = {{0, 0, 0, 12, 120, 480, 1032},
                 {0, 0, 0, 7, 70, 280, 602},
                 {0, 0, 900, 3, 0, 0, 900},
                 {5, 50, 99, 3, 5, 50, 99}};
    for (auto c : cases) {
        std::vector<std::vector<T>> rows{{}};
        for (int b = 0; b < c.blocks; ++b) {
            if (b % 9 == 0) rows.emplace_back();
            rows.back().push_back({TT::NORMAL, 9});
        }
        StartLevel(rows, 30, 1, c.s1, c.s2, c.s3);
        EXPECT_EQ(gm->scoreHandler->star1Score, c.e1);
        EXPECT_EQ(gm->scoreHandler->star2Score, c.e2);
        EXPECT_EQ(gm->scoreHandler->star3Score, c.e3);
    }
    // (0, 0, 900): one block of 10 sends the bar past 0.8; both first stars light at the run's end.
    ScoreHandler* sh = gm->scoreHandler.Get();
    StartLevel({{}, {{TT::NORMAL, 9}}}, 30, 1, 0, 0, 900);
    sh->UpdateScore({});
    EXPECT_NEAR(sh->BarFor(10), 0.8f + 0.2f * 10 / 900, 1e-5f);
    RunUntil([&] { return !sh->IsPlayingAnimation(); });
    EXPECT_EQ(sh->starCount, 2);
    EXPECT_TRUE(sh->stars[0]->IsLiveSelf());
    EXPECT_TRUE(sh->stars[1]->IsLiveSelf());
    EXPECT_FALSE(sh->stars[2]->IsLiveSelf());
}

// An undo in the middle of a star's pop: the icon stands at its size at once, the pop does not come
// back, and the icon follows the restored score.
TEST_F(ScoreTest, UndoStopsTheStarPop) {
    ScoreHandler* sh = gm->scoreHandler.Get();
    StartLevel({{}, {{TT::NORMAL, 9}}}, 30, 1, 5, 50, 99);
    sh->SetUndoData();
    sh->UpdateScore({});
    engine::SceneObject* first = sh->stars[0].Get();
    RunUntil([&] { return first->IsLiveSelf() && first->LocalScale().x > 1.05f; }, 120);
    ASSERT_GT(first->LocalScale().x, 1.05f) << "the pop never started";
    sh->Undo();
    EXPECT_FLOAT_EQ(first->LocalScale().x, 1);
    EXPECT_FALSE(engine::tweens::HasRunningTween(static_cast<const void*>(first)));
    Frames(30);
    EXPECT_FLOAT_EQ(first->LocalScale().x, 1);
    EXPECT_FALSE(first->IsLiveSelf());
    EXPECT_EQ(sh->CurrentScore(), 0);
}

// A clear reports the stars of the score reached even while the bar is still running up.
TEST_F(ScoreTest, ClearReportsTheStarsOfTheScoreNotOfTheBar) {
    Quorvane::Wallet::Gain("coin", 1000, "test");
    StartLevel({{}, {{TT::NORMAL, 5}, {TT::NORMAL, 5}, {TT::NORMAL, 5}}}, 30, 1, 10, 20, 60);
    gm->OnClickHammer();  // all three go: 10 + 20 + 30 = 60
    RunUntil([&] { return Ended(); });
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].first);
    EXPECT_EQ(results[0].second, 3);
    EXPECT_LT(gm->scoreHandler->Bar(), 1.0f);  // the bar had not got there yet
}

// Which tutorial each level shows, with its texts and stored keys.
TEST_F(TutorialTest, ChosenByLevel) {
    struct Case {
        int level;
        std::vector<std::vector<T>> rows;
        bool tutorial;
        const char* panel;  // "text", "booster", "device" or ""
        const char* text;
    };
    const Case cases[] = {
        {1, {{}, {{TT::NORMAL, 3}}}, true, "text", TutorialHandler::kStep1Text},
        {4, {{}, {{TT::NORMAL, 3}, {TT::BOOSTER, 1}}}, true, "booster", ""},
        {4, {{}, {{TT::NORMAL, 3}, {TT::BOOSTER, 1}}}, false, "", ""},  // once per install
        {16, {{}, {{TT::NORMAL, 3}, {TT::COINADD, 4}}}, true, "device", TutorialHandler::kCoinText},
        {16, {{}, {{TT::NORMAL, 3}}}, false, "", ""},
        {71, {{}, {{TT::GO, 3}}}, true, "device", TutorialHandler::kGhostText},
        {86, {{}, {{TT::ROT, 3, 0, 1}}}, true, "device", TutorialHandler::kRotText},
        {101, {{}, {{TT::TXT, 3}}}, true, "device", TutorialHandler::kTxTText},
        {5, {{}, {{TT::NORMAL, 3}}}, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        StartLevel(c.rows, c.level);
        TutorialHandler& t = Tut();
        EXPECT_EQ(t.IsTutorial, c.tutorial);
        const std::string panel = c.panel;
        EXPECT_EQ(t.text->GetObject()->IsLiveSelf(), panel == "text");
        EXPECT_EQ(t.boosterTutorial->IsLiveSelf(), panel == "booster");
        EXPECT_EQ(t.deviceTutorial->IsLiveSelf(), panel == "device");
        if (panel == "text") {
            EXPECT_EQ(t.text->Text(), c.text);
        }
        if (panel == "device") {
            EXPECT_EQ(t.textDeviceTutorial->Text(), c.text);
        }
        if (panel == "device") {
            EXPECT_EQ(t.deviceBtnOK->IsLiveSelf(), c.level != 71);
            EXPECT_EQ(t.BlocksBoard(), c.level != 71);
        }
        // Game start waits while a tutorial shows.
        EXPECT_EQ(gm->gameStart->IsLiveSelf(), !c.tutorial);
    }
    EXPECT_EQ(engine::Preferences::Current()->IntValue(TutorialHandler::kBoosterKey), 1);
    // Every panel text shows without raw markup.
    for (const char* text :
         {TutorialHandler::kGhostText, TutorialHandler::kGhost2Text, TutorialHandler::kCoinText,
          TutorialHandler::kRotText, TutorialHandler::kTxTText}) {
        const std::string v = Visible(text);
        EXPECT_EQ(v.find('<'), std::string::npos) << v;
        EXPECT_EQ(v.find("color"), std::string::npos) << v;
    }
}

TEST_F(TutorialTest, LevelOneStepsFollowTheShotAndTheVolley) {
    StartLevel({{}, {}, {}, {{TT::NORMAL, 30}}}, 1);
    TutorialHandler& t = Tut();
    ASSERT_TRUE(t.hand->IsLiveSelf());
    Frames(48);  // half of the hand's 1.6 s slide from (0, 95) to (200, 95)
    const float half = t.hand->LocalPosition().x;
    EXPECT_GT(half, 80);
    EXPECT_LT(half, 190);
    EXPECT_NEAR(t.hand->LocalPosition().y, 95, 0.01);
    Frames(45);
    EXPECT_GT(t.hand->LocalPosition().x, 190);
    Frames(10);  // it starts again from the beginning
    EXPECT_LT(t.hand->LocalPosition().x, half);
    ShootDegrees(90);
    Frames(1);
    EXPECT_TRUE(t.IsHide);
    EXPECT_FALSE(t.text->GetObject()->IsLiveSelf());
    EXPECT_FALSE(t.hand->IsLiveSelf());
    RunTurn();
    Frames(2);
    EXPECT_TRUE(t.IsTutorial);
    EXPECT_EQ(t.text->Text(), TutorialHandler::kStep2Text);
    Frames(60);
    t.OnEscape();  // the second step allows the back key
    Frames(3);
    EXPECT_FALSE(t.IsTutorial);
    EXPECT_FALSE(t.text->GetObject()->IsLiveSelf());
}

TEST_F(TutorialTest, GhostPanelsAroundTheFirstShot) {
    StartLevel({{}, {}, {}, {{TT::GO, 30}}}, 71);
    TutorialHandler& t = Tut();
    EXPECT_TRUE(t.ChangeGuideLayer);
    EXPECT_FALSE(t.BlocksBoard());  // the player shoots through the first panel
    ShootDegrees(90);
    EXPECT_EQ(gm->State(), S::MOVE_BALL);
    RunTurn();
    EXPECT_TRUE(t.deviceTutorial->IsLiveSelf());
    EXPECT_EQ(t.textDeviceTutorial->Text(), TutorialHandler::kGhost2Text);
    EXPECT_TRUE(t.BlocksBoard());
    t.OnClickOK();
    EXPECT_FALSE(t.IsTutorial);
    ShootDegrees(90);
    RunTurn();
    EXPECT_FALSE(t.IsTutorial);  // no further panel in this level
}

TEST_F(TutorialTest, PowerBallPanelsOfLevelFour) {
    StartLevel({{}, {}, {_, _, _, _, {TT::BOOSTER, 1}}, {_, _, _, _, {TT::NORMAL, 40}}}, 4, 3);
    TutorialHandler& t = Tut();
    CBlock* item = Find(4, 2);
    ASSERT_TRUE(t.boosterTutorial->IsLiveSelf());
    EXPECT_TRUE(t.LayersLowered());
    EXPECT_EQ(item->spriteRenderer->DrawOrder(), 10);
    EXPECT_TRUE(engine::tweens::HasRunningTween(static_cast<const void*>(item->GetObject())));
    Frames(15);
    EXPECT_GT(item->GetObject()->LocalScale().x, 1.0f);
    t.OnClickOK();
    EXPECT_FALSE(engine::tweens::HasRunningTween(static_cast<const void*>(item->GetObject())));
    EXPECT_FLOAT_EQ(item->GetObject()->LocalScale().x, 1.0f);
    EXPECT_EQ(item->spriteRenderer->DrawOrder(), 0);
    EXPECT_EQ(gm->BallList()[0]->spriteRenderer->DrawOrder(), 3);
    // The volley takes the only item: at the turn's end the full gauge brings the second panel.
    // The gauge fills over a second; the panel comes at the first turn's end that finds it full.
    for (int shot = 0; shot < 3 && !t.boosterTutorial2->IsLiveSelf(); ++shot) {
        ShootDegrees(90);
        RunUntil([&] { return t.boosterTutorial2->IsLiveSelf() || gm->State() == S::CAN_INPUT; });
    }
    ASSERT_TRUE(t.boosterTutorial2->IsLiveSelf());
    t.OnEscape();  // ignored while it shows
    EXPECT_TRUE(t.boosterTutorial2->IsLiveSelf());
    RunUntil([&] { return gm->State() == S::CAN_INPUT; });
    t.OnClickBooster();
    EXPECT_TRUE(gm->boosterHandler->UseBooster());
    EXPECT_FALSE(t.IsTutorial);
    EXPECT_EQ(engine::Preferences::Current()->IntValue(TutorialHandler::kBooster2Key), 1);
}

// Leaving the level while a panel shows: nothing stays sunk or pulsing.
TEST_F(TutorialTest, LeavingTheLevelEndsThePanelCleanly) {
    StartLevel({{}, {{TT::BOOSTER, 1}, {TT::NORMAL, 3}}}, 4, 3);
    TutorialHandler& t = Tut();
    CBlock* item = Find(0, 1);
    ASSERT_TRUE(t.LayersLowered());
    Frames(10);
    gm->Release();
    EXPECT_FALSE(t.IsTutorial);
    EXPECT_FALSE(t.LayersLowered());
    EXPECT_FALSE(engine::tweens::HasRunningTween(static_cast<const void*>(item->GetObject())));
    EXPECT_EQ(item->spriteRenderer->DrawOrder(), 0);
    for (auto& s : t.shooters) EXPECT_EQ(s->DrawOrder(), 3);
    EXPECT_EQ(t.ballTextSortingGroup->DrawOrder(), 2);
}

TEST_F(TutorialPictures, EachTutorialAndBoostersInUse) {
    const std::string dir = std::string(TW_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(dir);
    const T n{TT::NORMAL, 12};
    struct Shot {
        int level;
        std::vector<std::vector<T>> rows;
        const char* file;
    };
    const Shot shots[] = {
        {1, {{}, {}, {n, _, n, {TT::NORMAL, 5}, _, n, {TT::NORMAL, 8}}}, "tutorial_level1"},
        {4, {{}, {}, {n, {TT::BOOSTER, 1}, n, _, {TT::BOOSTER, 1}, n}}, "tutorial_level4"},
        {16, {{}, {}, {n, {TT::COINADD, 6}, n, _, {TT::COINADD, 4}, n}}, "tutorial_level16"},
        {71, {{}, {}, {n, {TT::GO, 6}, n, {TT::GC, 5}, _, n}}, "tutorial_level71"},
        {86, {{}, {}, {n, {TT::ROT, 6, 0, 1}, n, _, {TT::ROT, 9, 0, -1}, n}}, "tutorial_level86"},
        {101, {{}, {}, {n, {TT::TXT, 16}, _, n}, {_, _, _, n}}, "tutorial_level101"},
    };
    for (const Shot& s : shots) {
        StartLevel(s.rows, s.level, 4);
        Frames(40);
        EXPECT_TRUE(Tut().IsTutorial) << s.level;
        window_->RenderScene();
        EXPECT_TRUE(window_->CaptureFrame().SavePng(dir + "/" + s.file + ".png"));
    }
    // The thunder mid-effect, with its damage numbers.
    Quorvane::Wallet::Gain("coin", 1000, "test");
    StartLevel({{},
                {},
                {n, {TT::NORMAL, 3}, n, {TT::NORMAL, 1}, {TT::NORMAL, 20}, n, {TT::NORMAL, 5}, n},
                {{TT::NORMAL, 7}, n, {TT::BOMB, 6}, _, n, {TT::NORMAL, 2}}},
               30, 4);
    Frames(60);
    gm->OnClickThunder();
    Frames(36);
    EXPECT_TRUE(gm->thunderHandler->IsAnimation());
    window_->RenderScene();
    EXPECT_TRUE(window_->CaptureFrame().SavePng(dir + "/booster_thunder.png"));
    RunUntil([&] { return gm->CanAcceptInput(); });
    gm->OnClickHammer();
    Frames(8);
    window_->RenderScene();
    EXPECT_TRUE(window_->CaptureFrame().SavePng(dir + "/booster_hammer.png"));
}
