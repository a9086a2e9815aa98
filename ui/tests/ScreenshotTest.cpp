// Headless pictures of a page with a popup popping over it and of the recycling list. The files land
// in the build folder (ui_screens/) for a person to look at; the test checks a few pixels.
#include <filesystem>

#include "ListTestUtil.h"
#include "Zozid/CustomPopupAnimation.h"
#include "engine/media/Window.h"

namespace uifw {
namespace {

std::string ShotPath(const std::string& name) {
    std::filesystem::path dir = std::filesystem::path(TW_BINARY_DIR) / "ui_screens";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

class ScreenshotTest : public FrameworkFixture {
protected:
    std::unique_ptr<Window> window;
    void SetUp() override {
        FrameworkFixture::SetUp();
        window = std::make_unique<Window>(WindowOptions{.mode = WindowMode::Headless});
        if (!window->IsOpen()) GTEST_SKIP() << "no offscreen video";
    }
    void TearDown() override {
        window.reset();
        FrameworkFixture::TearDown();
    }
    static ui::Image* Panel(SceneObject* parent, const std::string& name, Vec2 size, Vec2 pos, Color color) {
        ui::Image* img = ui::DefaultControls::CreateImage(name, parent, nullptr, color);
        auto* rt = ui::RectTransform::Of(img->GetObject());
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        return img;
    }
    static void Label(SceneObject* parent, const std::string& text, float size, Vec2 pos, Vec2 box = {560, 80}) {
        ui::Text* t = ui::DefaultControls::CreateText("Label", parent, text, size);
        auto* rt = ui::RectTransform::Of(t->GetObject());
        rt->SetSizeDelta(box);
        rt->SetAnchoredPosition(pos);
    }
    // Draws one more frame and keeps its picture.
    Image Shoot(const std::string& file) {
        std::string path = ShotPath(file);
        std::filesystem::remove(path);
        window->RequestScreenshot(path);
        Frame();
        EXPECT_TRUE(std::filesystem::exists(path));
        return window->CaptureFrame();
    }
};

TEST_F(ScreenshotTest, PageWithAPopupMidAnimation) {
    SceneObject* pages = MakeManager("Pages");
    JournalPage* page = AddScreen<JournalPage>(pages, "MainPage");
    ui::RectTransform::Of(page->GetObject())->Stretch();
    page->GetObject()->AddComponent<ui::CanvasScaler>();
    Panel(page->GetObject(), "Background", {640, 1136}, {0, 0}, Color::FromBytes(0x1e, 0x22, 0x3a));
    Label(page->GetObject(), "Tarnwhistle", 64, {0, 400}, {600, 100});
    for (int i = 0; i < 4; ++i) {
        Panel(page->GetObject(), "Level", {420, 90}, {0, 180.0f - i * 120}, Color::FromBytes(0x4a, 0x90, 0xd9));
        Label(page->GetObject(), "Pack " + std::to_string(i + 1), 36, {0, 180.0f - i * 120}, {400, 80});
    }
    pages->AddComponent<APPageManager>();
    pages->SetActive(true);

    SceneObject* popups = MakeManager("Popups");
    JournalPopup* popup = AddScreen<JournalPopup>(popups, "ResultPopup");
    popup->GetObject()->GetComponent<ui::Canvas>()->SetSortingOrder(10);
    ui::RectTransform::Of(popup->GetObject())->Stretch();
    popup->GetObject()->AddComponent<ui::CanvasScaler>();
    ui::Image* curtain = Panel(popup->GetObject(), "Curtain", {640, 1136}, {0, 0}, Color(0, 0, 0, 0.7f));
    ui::Image* body = Panel(popup->GetObject(), "Body", {500, 420}, {0, 0}, Color::FromBytes(0xf5, 0xe6, 0xc8));
    Label(body->GetObject(), "Level clear!", 48, {0, 120}, {460, 80});
    Panel(body->GetObject(), "Next", {300, 90}, {0, -120}, Color::FromBytes(0x7e, 0xd3, 0x21));
    Label(body->GetObject(), "Next", 40, {0, -120}, {280, 80});
    auto* anim = popup->GetObject()->AddComponent<CustomPopupAnimation>();
    anim->target = Handle<SceneObject>(body->GetObject());
    anim->curtain = Handle<ui::Image>(curtain);
    anim->bgAniTime = 0.2f;
    popups->AddComponent<APPopupManager>();
    popups->SetActive(true);

    APPageManager::Change("MainPage");
    Frame(2);
    APPopupManager::Show("ResultPopup", page, std::string("3 stars"));
    body->GetObject()->SetLocalScale({0.6f, 0.6f, 1});  // the pop starts from a smaller root
    Frame(4);
    ASSERT_TRUE(popup->IsPlayingAnimation());
    float alpha = curtain->alpha();
    EXPECT_GT(alpha, 0.05f);
    EXPECT_LT(alpha, 0.69f);
    Image shot = Shoot("page_with_popup_mid_animation.png");
    ASSERT_FALSE(shot.Empty());
    EXPECT_TRUE(popup->IsPlayingAnimation());
    // The popup's body is drawn over the page in the middle; the curtain darkens the page's corner.
    Rgba8 centre = shot.At(shot.Width() / 2, shot.Height() / 2 + 40);
    EXPECT_GT(centre.r, 150);
    Rgba8 corner = shot.At(10, 10);
    EXPECT_LT(corner.r, 0x1e);
}

TEST_F(ScreenshotTest, RecyclingListScrolledIntoTheMiddle) {
    ListRig rig;
    rig.Build(1000, {120, 318, 400, 500});
    Frame();
    rig.list->RefillCells(0);
    rig.list->SrollToCell(500, 3000);
    for (int i = 0; i < 900 && rig.list->IsScrollingToCell(); ++i) Frame();
    rig.ScrollBy(20);  // part of a row cut by the viewport's top edge
    Frame();
    Image shot = Shoot("recycling_list.png");
    ASSERT_FALSE(shot.Empty());
    EXPECT_LE(rig.made, 16);
    // Outside the viewport nothing of the list is drawn.
    Rgba8 outside = shot.At(60, shot.Height() / 2);
    EXPECT_LT(outside.g, 60);
}

}  // namespace
}  // namespace uifw
