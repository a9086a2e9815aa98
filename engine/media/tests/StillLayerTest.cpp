// A still run of steps at the start of a frame is shown from one kept picture: every frame must
// read the same as the frame drawn step by step, also in the frame where something under a moving
// part changes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "MediaTestSupport.h"
#include "engine/media/SpriteView.h"

namespace engine::testing {
namespace {

struct StillCase {
    const char* name;
    bool backdrop;  // an opaque backdrop covers the view (else the steps lie on the letterbox)
    // What happens under the moving square at the fifth frame.
    std::function<void(SpriteView& page, Graphics& g)> change;
};

class StillScene : public MediaTest {
protected:
    SpriteView* Add(const char* name, const SpritePtr& art, Vec3 pos, Vec3 scale, Color c, int order) {
        auto* o = SceneObject::Create(name);
        o->SetLocalPosition(pos);
        o->SetLocalScale(scale);
        auto* r = o->Attach<SpriteView>(art);
        r->SetColor(c);
        r->SetSortingOrder(order);
        return r;
    }
};

class StillLayerTest : public StillScene, public ::testing::WithParamInterface<StillCase> {};

TEST_P(StillLayerTest, EveryFrameReadsAsDrawnStepByStep) {
    const StillCase& tc = GetParam();
    SpritePtr square = SolidSprite("still_square");
    // A page of blended squares under a dimming veil, and a square that moves over it each frame.
    if (tc.backdrop) Add("backdrop", square, {}, {6.4f, 11.36f, 1}, Color(0.2f, 0.3f, 0.4f), -10);
    SpriteView* page = Add("page", square, {}, {}, {}, 0);
    for (int i = 0; i < 6; ++i)
        Add("tile", square, {-2.5f + i, -2, 0}, {0.8f, 0.8f, 1}, Color(1, 0.5f, 0, 0.7f), 1);
    Add("veil", square, {}, {6.4f, 11.36f, 1}, Color(0, 0, 0, 0.4f), 2);
    SpriteView* mover = Add("mover", square, {}, {0.5f, 0.5f, 1}, Color(1, 1, 1, 0.8f), 3);
    Graphics& g = window_.GetGraphics();
    // The same frames from the same empty caches, drawn with or without kept pictures.
    auto play = [&](bool still) {
        g.ClearCaches();
        g.SetStillLayers(still);
        page->SetEnabled(true);
        page->SetColor(Color(0, 1, 0, 0.5f));
        page->GetObject()->SetLocalPosition({-1, 1, 0});
        page->GetObject()->SetLocalScale({2, 2, 1});
        std::vector<Image> frames;
        std::vector<int> calls;
        for (int frame = 0; frame < 12; ++frame) {
            mover->GetObject()->SetLocalPosition({-1 + 0.13f * frame, 0.5f, 0});
            if (frame == 5) tc.change(*page, g);
            frames.push_back(Draw());
            calls.push_back(g.DrawCalls());
        }
        return std::make_pair(frames, calls);
    };
    auto [stepByStep, callsStepByStep] = play(false);
    auto [shown, callsShown] = play(true);
    int keptBefore = 0, keptAfter = 0;  // frames shown from a picture before the change, after it
    for (std::size_t f = 0; f < shown.size(); ++f) {
        ASSERT_EQ(shown[f].Pixels().size(), stepByStep[f].Pixels().size());
        EXPECT_TRUE(shown[f].Pixels() == stepByStep[f].Pixels()) << "frame " << f;
        (f < 5 ? keptBefore : keptAfter) += callsShown[f] < callsStepByStep[f];
    }
    // The still steps were shown from a picture, and from a new one once the change held still
    // (else this proves nothing).
    EXPECT_GT(keptBefore, 0);
    EXPECT_GT(keptAfter, 0);
    g.SetStillLayers(true);
}

INSTANTIATE_TEST_SUITE_P(
    UnderAMovingSquare, StillLayerTest,
    ::testing::ValuesIn(std::vector<StillCase>{
        {"NothingChanges", true, [](SpriteView&, Graphics&) {}},
        {"NothingChangesOnTheLetterbox", false, [](SpriteView&, Graphics&) {}},
        {"PageColourChanges", true, [](SpriteView& p, Graphics&) { p.SetColor(Color(1, 0, 0, 0.5f)); }},
        {"PageMoves", true,
         [](SpriteView& p, Graphics&) {
             p.GetObject()->SetLocalPosition({-0.5f, 1, 0});
         }},
        {"PageGoes", false, [](SpriteView& p, Graphics&) { p.SetEnabled(false); }},
        // The art is made again: new textures may come at the old ones' addresses.
        {"ArtMadeAgain", true, [](SpriteView&, Graphics& g) { g.ClearCaches(); }},
        {"ArtMadeAgainOnTheLetterbox", false, [](SpriteView&, Graphics& g) { g.ClearCaches(); }},
    }),
    [](const ::testing::TestParamInfo<StillCase>& p) { return std::string(p.param.name); });

// Steps that change every frame among still ones (a block's number over its block): the still ones
// are kept as a picture and the changing ones drawn over it, which must read as the recorded order,
// also where a changing step lies across a still step drawn after it.
struct LabelCase {
    const char* name;
    float labelX;     // where each tile's label lies from the tile's centre (world units)
    bool kept;        // a picture must stand for the tiles
    int windowWidth;  // wider than the view's proportions: the view starts off the window's corner
};

class ChangingAmongStillTest : public StillScene, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(ChangingAmongStillTest, FramesReadAsDrawnInOrder) {
    const LabelCase& tc = GetParam();
    if (tc.windowWidth) window_.Resize(tc.windowWidth, 1136);
    SpritePtr square = SolidSprite("label_square");
    Add("backdrop", square, {}, {6.4f, 11.36f, 1}, Color(0.2f, 0.3f, 0.4f), -10);
    // Tiles and their labels in turn, one order: each label is drawn before the next tile.
    std::vector<SpriteView*> labels;
    for (int i = 0; i < 6; ++i) {
        Add("tile", square, {-2.5f + 0.8f * i, -2, 0}, {0.8f, 0.8f, 1}, Color(1, 0.5f, 0, 0.7f), 1);
        labels.push_back(Add("label", square, {-2.5f + 0.8f * i + tc.labelX, -2, 0}, {0.3f, 0.3f, 1},
                             Color(1, 1, 1, 0.5f), 1));
    }
    Add("panel", square, {-1, 1, 0}, {2, 2, 1}, Color(0, 1, 0, 0.5f), 1);
    SpriteView* mover = Add("mover", square, {}, {0.5f, 0.5f, 1}, Color(1, 1, 1, 0.8f), 3);
    Graphics& g = window_.GetGraphics();
    auto play = [&](bool still) {
        g.ClearCaches();
        g.SetStillLayers(still);
        std::vector<Image> frames;
        std::vector<int> calls;
        for (int frame = 0; frame < 10; ++frame) {
            mover->GetObject()->SetLocalPosition({-1 + 0.13f * frame, 0.5f, 0});
            for (std::size_t i = 0; i < labels.size(); ++i)
                labels[i]->SetColor(
                    Color(0.1f * static_cast<float>(frame % 7), 1, 0.1f * static_cast<float>(i), 0.5f));
            frames.push_back(Draw());
            calls.push_back(g.DrawCalls());
        }
        return std::make_pair(frames, calls);
    };
    auto [inOrder, callsInOrder] = play(false);
    auto [shown, callsShown] = play(true);
    g.SetStillLayers(true);
    int kept = 0;  // frames shown from a picture
    for (std::size_t f = 0; f < shown.size(); ++f) {
        EXPECT_TRUE(shown[f].Pixels() == inOrder[f].Pixels()) << "frame " << f;
        kept += callsShown[f] < callsInOrder[f];
    }
    if (tc.kept) {
        EXPECT_GT(kept, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Labels, ChangingAmongStillTest,
                         ::testing::ValuesIn(std::vector<LabelCase>{
                             {"InsideTheirTiles", 0, true, 0},
                             {"AcrossTheNextTile", 0.4f, false, 0},
                             {"InsideTheirTilesInAWiderWindow", 0, true, 800},
                         }),
                         [](const ::testing::TestParamInfo<LabelCase>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
}  // namespace engine::testing
