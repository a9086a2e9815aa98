// Pictures of the desktop ad network's placeholders over a page with a result popup, as a player
// sees them: the interstitial, the rewarded video's countdown and the banner strip.
#include <filesystem>

#include "AdsFixture.h"
#include "engine/media/Window.h"
#include "engine/ui/Ui.h"

namespace adstest {
namespace {

namespace ui = engine::ui;
using engine::Color;

// Returns the path of a picture under the build directory and creates the folder on first use, so
// pictures remain there after the run.
std::string ShotPath(const std::string& name) {
    std::filesystem::path dir = std::filesystem::path(TW_BINARY_DIR) / "services_screens";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// Uses one point for both anchors, so nothing stretches with the parent: the extra size is the
// element's full size, and pos is its offset from that point.
ui::RectTransform* Place(engine::Component* c, engine::Vec2 anchor, engine::Vec2 pos, engine::Vec2 size) {
    auto* rt = ui::RectTransform::Of(c->GetObject());
    rt->SetAnchors(anchor, anchor);
    rt->SetExtraSize(size);
    rt->SetAnchorOffset(pos);
    return rt;
}

// A board of numbered blocks under a dim curtain and a result card: what the play page shows when
// the "clear" interstitial comes.
void ResultPage() {
    ui::Canvas* page = ui::StandardControls::CreateCanvas("PlayPage", ui::CanvasMode::Overlay, 0);
    ui::Image* bg =
        ui::StandardControls::CreateImage("Board", page->GetObject(), nullptr, Color(0.16f, 0.2f, 0.3f, 1));
    ui::RectTransform::Of(bg->GetObject())->Stretch();
    const Color kinds[] = {Color(0.95f, 0.45f, 0.35f, 1), Color(0.35f, 0.75f, 0.5f, 1),
                           Color(0.4f, 0.6f, 0.95f, 1)};
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 7; ++col) {
            // Leaves gaps in the board: in the first row columns 1 and 5 are skipped, and the
            // pattern shifts from row to row because a row has 7 cells.
            if ((row * 7 + col) % 4 == 1) continue;
            ui::Image* b =
                ui::StandardControls::CreateImage("Block", bg->GetObject(), nullptr, kinds[(row + col) % 3]);
            // Anchored at the top centre. Columns run from -252 to 252 in steps of 84, which
            // centres the 7 columns, and blocks of 76 leave a gap of 8.
            Place(b, {0.5f, 1}, {-252.f + col * 84.f, -160.f - row * 84.f}, {76, 76});
            ui::Text* n = ui::StandardControls::CreateText("Life", b->GetObject(),
                                                           std::to_string(3 + row * 2 + col), 30);
            ui::RectTransform::Of(n->GetObject())->Stretch();
            n->SetAlignment(engine::BoxAlign::MiddleCenter);
        }
    // Sort order 10 against the page's 0 puts the curtain and the card above the board.
    ui::Canvas* popup = ui::StandardControls::CreateCanvas("ResultPopup", ui::CanvasMode::Overlay, 10);
    ui::Image* curtain =
        ui::StandardControls::CreateImage("Curtain", popup->GetObject(), nullptr, Color(0, 0, 0, 0.7f));
    ui::RectTransform::Of(curtain->GetObject())->Stretch();
    ui::Image* card =
        ui::StandardControls::CreateImage("Card", popup->GetObject(), nullptr, Color(0.98f, 0.9f, 0.7f, 1));
    Place(card, {0.5f, 0.5f}, {0, 0}, {520, 560});
    ui::Text* title = ui::StandardControls::CreateText("Title", card->GetObject(), "关卡完成", 52,
                                                       Color(0.45f, 0.25f, 0.1f, 1));
    Place(title, {0.5f, 0.5f}, {0, 190}, {480, 80})->GetObject();
    title->SetAlignment(engine::BoxAlign::MiddleCenter);
    for (int s = 0; s < 3; ++s) {
        ui::Image* star =
            ui::StandardControls::CreateImage("Star", card->GetObject(), nullptr, Color(1, 0.8f, 0.15f, 1));
        Place(star, {0.5f, 0.5f}, {-120.f + s * 120.f, 60}, {90, 90});
    }
    ui::Button* next = ui::StandardControls::CreateButton("Next", card->GetObject(), "下一关");
    Place(next, {0.5f, 0.5f}, {0, -180}, {300, 90});
    next->GetObject()->Attached<ui::Image>()->SetColor(Color(0.3f, 0.7f, 0.35f, 1));
}

// Adds an offscreen window to the ads fixture so that frames can be read back as pixels. The
// window exists only between the fixture's SetUp and TearDown.
class AdPictures : public AdsTest {
public:
    std::unique_ptr<engine::Window> window;
    void SetUp() override {
        AdsTest::SetUp();
        window =
            std::make_unique<engine::Window>(engine::WindowOptions{.mode = engine::WindowMode::Headless});
        // On a machine without offscreen video the test body is skipped rather than failed;
        // TearDown still runs afterwards.
        if (!window->IsOpen()) GTEST_SKIP() << "no offscreen video";
    }
    void TearDown() override {
        // The window goes first, while the engine it draws is still alive; the base TearDown
        // destroys the engine.
        window.reset();
        AdsTest::TearDown();
    }
    engine::Image Shoot(const std::string& file) {
        std::string path = ShotPath(file);
        // Deletes a picture left by an earlier run, so the existence check proves that this frame
        // wrote the file.
        std::filesystem::remove(path);
        // The request is carried out by the next frame, so one has to run before the file can be
        // checked.
        window->RequestScreenshot(path);
        Frames(1);
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
        return window->CaptureFrame();
    }
};

TEST_F(AdPictures, TheInterstitialCoversTheResultPopupAndTheVideoCountsDown) {
    Start();
    ResultPage();
    ads->Run(272);
    Pump();
    Shoot("result_popup_before_the_ad.png");
    ads->ShowInterstitial("clear", false, nullptr);
    ASSERT_TRUE(net->IsShowing());
    Frames(30);
    engine::Image shot = Shoot("ad_interstitial_over_result.png");
    ASSERT_FALSE(shot.Empty());
    // The placeholder is drawn over everything: its dark backdrop at the corner, its creative
    // (orange) in the middle where the result card was.
    EXPECT_LT(shot.At(6, shot.Height() - 6).r, 40);
    // The red check alone would also pass on the result card. Its blue is about 178 (0.7 of 255),
    // so a blue below 120 is what tells the creative from the card.
    engine::Rgba8 mid = shot.At(shot.Width() / 2, shot.Height() / 2 - 150);
    EXPECT_GT(mid.r, 200);
    EXPECT_LT(mid.b, 120);
    CloseAd();
    Pump();
    EXPECT_FALSE(net->IsShowing());

    ads->ShowVideo("rewardad", nullptr, 0);
    // 0.8 s is well inside the 2 s countdown, so the picture shows it still running.
    eng->RunSeconds(0.8);
    Shoot("ad_rewarded_countdown.png");
    CloseAd();
    Pump();
}

// Replaces the default configuration before Start, as the fixture's own one gives the banner the
// key "NONE". Run gets the banner mode alone, so no full-screen ad takes part.
TEST_F(AdPictures, ABannerIsAStripAtTheBottomEdge) {
    WriteResource("adconfig.android.json",
                  R"({"order":[{"adNetwork":"admob","adType":"BANNER","primaryKey":"unit/banner"}]})");
    Start();
    ResultPage();
    ads->Run(AdManagerMode::Banner);
    Pump();
    ASSERT_TRUE(ads->BannerInst()->IsVisible());
    Frames(2);
    engine::Image shot = Shoot("ad_banner_strip.png");
    ASSERT_FALSE(shot.Empty());
    // Image rows count from the top, so this pixel lies 20 above the bottom edge and 250 to the
    // right of the centre.
    engine::Rgba8 strip = shot.At(shot.Width() / 2 + 250, shot.Height() - 20);
    EXPECT_LT(strip.r, 60);
    EXPECT_GT(strip.b, strip.r);
    ads->HideBanner();
    Frames(2);
    // Hiding switches the strip's object off but keeps it, which is why it can still be queried
    // here.
    EXPECT_FALSE(net->BannerStrip()->IsLiveSelf());
}

}  // namespace
}  // namespace adstest
