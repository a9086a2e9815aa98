// Headless pictures of a page with a popup popping over it and of the recycling list. The files land
// in the build folder (ui_screens/) for a person to look at; the test checks a few pixels. The
// fixtures are dressed like the game (result popup over the playfield, the level list) with the
// sprites of content/sprites so that the pictures show what a player would see.
#include <array>
#include <filesystem>

#include "ListTestUtil.h"
#include "Zozid/CustomPopupAnimation.h"
#include "engine/media/Sprite.h"
#include "engine/media/Window.h"

namespace uifw {
namespace {

std::string ShotPath(const std::string& name) {
    std::filesystem::path dir = std::filesystem::path(TW_BINARY_DIR) / "ui_screens";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// ---------------------------------------------------------------- small builders of game-looking art

const Color kBrown = Color::FromBytes(0x7a, 0x4a, 0x1e);
const Color kWhite = Color::White();

ui::RectTransform* Place(Component* c, Vec2 anchor, Vec2 pos, Vec2 size) {
    auto* rt = ui::RectTransform::Of(c->GetObject());
    rt->SetAnchors(anchor, anchor);
    rt->SetExtraSize(size);
    rt->SetAnchorOffset(pos);
    return rt;
}

// A sprite image; sliced when it has borders (in sprite pixels: left, bottom, right, top).
ui::Image* Sprite(SceneObject* parent, const std::string& name, const std::string& sprite, Vec2 anchor,
                  Vec2 pos, Vec2 size, ui::SpriteBorder slices = {}, Color tint = kWhite) {
    ui::Image* img = ui::StandardControls::CreateImage(name, parent, Sprites::Get(sprite), tint);
    if (!slices.IsZero()) {
        img->SetType(ui::Image::Type::Sliced);
        img->SetBorder(slices);
    } else {
        img->keepAspect = true;
    }
    img->SetHitTarget(false);
    Place(img, anchor, pos, size);
    return img;
}

// A sprite stretched over the whole parent (backgrounds).
ui::Image* Backdrop(SceneObject* parent, const std::string& sprite) {
    ui::Image* img = ui::StandardControls::CreateImage("Backdrop", parent, Sprites::Get(sprite));
    img->SetHitTarget(false);
    ui::RectTransform::Of(img->GetObject())->Stretch();
    return img;
}

ui::Text* Label(SceneObject* parent, const std::string& text, float size, Color color, Vec2 anchor, Vec2 pos,
                Vec2 box, bool shadow = false) {
    ui::Text* t = ui::StandardControls::CreateText("Label", parent, text, size, color);
    Place(t, anchor, pos, box);
    if (shadow) {
        auto* s = t->GetObject()->Attach<ui::DropShadow>();
        s->shadowColor = Color(0, 0, 0, 0.35f);
        s->shadowOffset = {0, -3};
    }
    return t;
}

const ui::SpriteBorder kPanelSlices{40, 40, 40, 40};
const ui::SpriteBorder kRibbonSlices{40, 12, 40, 12};
const ui::SpriteBorder kButtonSlices{32, 34, 32, 30};
const ui::SpriteBorder kCardSlices{24, 24, 24, 24};
const ui::SpriteBorder kWellSlices{16, 16, 16, 16};

// A pill button with a white shadowed caption, lifted off its lip.
ui::Image* GameButton(SceneObject* parent, const std::string& caption, const std::string& sprite, Vec2 anchor,
                      Vec2 pos, Vec2 size, float fontSize) {
    ui::Image* b = Sprite(parent, "Button", sprite, anchor, pos, size, kButtonSlices);
    ui::Text* t = Label(b->GetObject(), caption, fontSize, kWhite, {0.5f, 0.5f}, {0, 0}, size, true);
    ui::RectTransform::Of(t->GetObject())->Stretch({0, 8}, {0, 0});
    return b;
}

// A dark translucent counter in a top bar: an icon and a number.
void Counter(SceneObject* parent, const std::string& icon, const std::string& value, Vec2 anchor, Vec2 pos) {
    ui::Image* pill =
        Sprite(parent, "Counter", "ui_well", anchor, pos, {190, 50}, kWellSlices, Color(0, 0, 0, 0.3f));
    Sprite(pill->GetObject(), "Icon", icon, {0, 0.5f}, {18, 2}, {58, 58});
    ui::Text* t = Label(pill->GetObject(), value, 28, kWhite, {0.5f, 0.5f}, {0, 0}, {190, 50}, true);
    ui::RectTransform::Of(t->GetObject())->Stretch({52, 0}, {8, 0});
}

// The playfield page behind the result popup: top bar, a wall of numbered bricks, the shooter and
// the item bar. The top-left corner stays plain backdrop, a little brighter than 0x1e in red, so
// the corner reading shows the curtain and not the art.
void DressPlayfield(SceneObject* page) {
    Backdrop(page, "ui_bg_menu");
    Sprite(page, "TopBar", "ui_well", {0.5f, 1}, {0, -66}, {620, 88}, kWellSlices, Color(0, 0, 0, 0.25f));
    Sprite(page, "Pause", "icon_pause", {0, 1}, {62, -66}, {68, 68});
    Label(page, "第 27 关", 36, kWhite, {0.5f, 1}, {0, -66}, {220, 60}, true);
    Counter(page, "ui_coin", "12,580", {1, 1}, {-118, -66});

    const std::array<const char*, 6> bricks = {"obj_brick_1", "obj_brick_2", "obj_brick_3",
                                               "obj_brick_4", "obj_brick_5", "obj_brick_6"};
    const std::array<const char*, 5> rows = {"1324560", "6.2.1.3", "45.3.21", "2.641.5", "..3.6.."};
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        for (int c = 0; c < 7; ++c) {
            char k = rows[r][c];
            if (k == '.') continue;
            int kind = k - '1';
            ui::Image* brick = Sprite(page, "Brick", kind == -1 ? "brick_coin" : bricks[kind], {0.5f, 1},
                                      {-258.0f + c * 86, -190.0f - r * 70}, {80, 61});
            if (kind >= 0)
                Label(brick->GetObject(), std::to_string(3 + (r * 7 + c * 5) % 17), 26, kWhite, {0.5f, 0.5f},
                      {0, 2}, {80, 40}, true);
        }
    }
    Sprite(page, "Shooter", "obj_shooter", {0.5f, 0}, {0, 190}, {36, 72});
    Sprite(page, "Ball", "obj_ball", {0.5f, 0}, {0, 150}, {30, 30});
    Sprite(page, "ItemBar", "ui_well", {0.5f, 0}, {0, 62}, {620, 100}, kWellSlices, Color(0, 0, 0, 0.25f));
    const std::array<const char*, 4> items = {"icon_hammer", "icon_laser", "icon_thunder", "icon_undo"};
    for (int i = 0; i < 4; ++i) Sprite(page, "Item", items[i], {0.5f, 0}, {-210.0f + i * 140, 62}, {80, 80});
}

// The result popup's visible root: a cream panel with the ribbon title, the stars, the score, the
// coin reward and the two buttons. The spot just below the centre that the test reads falls on the
// light reward well, between the coin and the amount.
ui::Image* ResultBody(SceneObject* popup) {
    ui::Image* body = Sprite(popup, "Body", "ui_panel", {0.5f, 0.5f}, {0, 0}, {540, 620}, kPanelSlices);
    auto* shadow = body->GetObject()->Attach<ui::DropShadow>();
    shadow->shadowColor = Color(0, 0, 0, 0.3f);
    shadow->shadowOffset = {0, -12};
    SceneObject* b = body->GetObject();

    ui::Image* ribbon = Sprite(b, "Ribbon", "ui_ribbon", {0.5f, 1}, {0, 6}, {450, 108}, kRibbonSlices);
    ui::Text* title =
        Label(ribbon->GetObject(), "关卡完成", 50, kWhite, {0.5f, 0.5f}, {0, 0}, {450, 108}, true);
    ui::RectTransform::Of(title->GetObject())->Stretch({0, 20}, {0, 0});
    Label(b, "第 27 关", 32, kBrown, {0.5f, 1}, {0, -112}, {300, 44});

    Sprite(b, "Glow", "fx_glow", {0.5f, 0.5f}, {0, 100}, {360, 230}, {},
           Color::FromBytes(0xff, 0xd8, 0x60, 0xb0));
    Sprite(b, "StarLeft", "ui_star", {0.5f, 0.5f}, {-140, 82}, {108, 108});
    Sprite(b, "StarRight", "ui_star", {0.5f, 0.5f}, {140, 82}, {108, 108});
    Sprite(b, "StarMiddle", "ui_star", {0.5f, 0.5f}, {0, 106}, {142, 142});

    Label(b, "得分  12,480", 34, kBrown, {0.5f, 0.5f}, {0, 2}, {360, 48});
    ui::Image* well = Sprite(b, "Reward", "ui_well", {0.5f, 0.5f}, {0, -62}, {330, 78}, kWellSlices,
                             Color(0.88f, 0.66f, 0.36f, 0.28f));
    SceneObject* w = well->GetObject();
    Label(w, "奖励", 28, Color::FromBytes(0xa0, 0x70, 0x40), {0.5f, 0.5f}, {-110, 0}, {70, 40});
    Sprite(w, "Coin", "ui_coin", {0.5f, 0.5f}, {-38, 2}, {56, 56});
    ui::Text* amount =
        Label(w, "+120", 40, Color::FromBytes(0xe0, 0x80, 0x10), {0.5f, 0.5f}, {70, 0}, {124, 56});
    amount->SetAlignment(BoxAlign::MiddleLeft);

    GameButton(b, "重玩", "ui_btn_orange", {0.5f, 0}, {-128, 94}, {206, 96}, 38);
    GameButton(b, "下一关", "ui_btn_green", {0.5f, 0}, {114, 94}, {250, 96}, 38);
    return body;
}

// The level list's look: a night backdrop, the cream frame with its ribbon around the viewport, and
// rows as rounded cards with stars or a lock. Wraps the rig's callbacks so it still records them.
void DressLevelList(ListRig& rig) {
    SceneObject* root = rig.canvas->GetObject();
    ui::Image* frame = Sprite(root, "Frame", "ui_panel", {0, 0}, {320, 578}, {470, 600}, kPanelSlices);
    frame->GetObject()->MoveToFirst();
    Backdrop(root, "ui_bg_menu")->GetObject()->MoveToFirst();
    ui::Image* ribbon = Sprite(root, "Ribbon", "ui_ribbon", {0, 0}, {320, 882}, {400, 100}, kRibbonSlices);
    ui::Text* title =
        Label(ribbon->GetObject(), "选择关卡", 44, kWhite, {0.5f, 0.5f}, {0, 0}, {400, 100}, true);
    ui::RectTransform::Of(title->GetObject())->Stretch({0, 18}, {0, 0});
    Label(root, "星空之城", 48, kWhite, {0.5f, 1}, {0, -124}, {400, 64}, true);
    Label(root, "第 501 - 550 关", 26, Color::FromBytes(0xb8, 0xc6, 0xff), {0.5f, 1}, {0, -172}, {400, 40});
    Counter(root, "ui_star", "1,356", {0, 1}, {130, -60});
    Counter(root, "ui_coin", "12,580", {1, 1}, {-130, -60});
    GameButton(root, "开始 第 507 关", "ui_btn_green", {0.5f, 0}, {0, 200}, {340, 96}, 36);

    ui::Image* well = rig.list->GetObject()->Attached<ui::Image>();
    well->SetSprite(Sprites::Get("ui_well"));
    well->SetType(ui::Image::Type::Sliced);
    well->SetBorder(kWellSlices);
    well->SetColor(Color(0.85f, 0.62f, 0.35f, 0.3f));

    auto make = rig.list->OnInstantiate;
    rig.list->OnInstantiate = [make]() -> ui::RectTransform* {
        ui::RectTransform* row = make();
        if (!row || row->GetObject()->Find("Stars")) return row;  // a pooled row is dressed already
        SceneObject* r = row->GetObject();
        auto* card = r->Attached<ui::Image>();
        card->SetType(ui::Image::Type::Sliced);
        card->SetBorder(kCardSlices);
        auto* label = r->GetChild(0)->Attached<ui::Text>();
        label->SetAlignment(BoxAlign::MiddleLeft);
        ui::RectTransform::Of(label->GetObject())->Stretch({30, 2}, {0, 0});
        SceneObject* stars = ui::CreateElement("Stars", r);
        auto* srt = ui::RectTransform::Of(stars);
        srt->SetAnchors({1, 0.5f}, {1, 0.5f});
        srt->SetExtraSize({110, 40});
        srt->SetAnchorOffset({-74, 2});
        for (int s = 0; s < 3; ++s)
            Sprite(stars, "Star" + std::to_string(s), "ui_star", {0.5f, 0.5f}, {-34.0f + s * 34, 0},
                   {34, 34});
        Sprite(r, "Lock", "ui_lock", {1, 0.5f}, {-42, 2}, {30, 35});
        return row;
    };
    auto fill = rig.list->OnUpdateItemInfo;
    rig.list->OnUpdateItemInfo = [fill](ui::RectTransform* row, std::int32_t i) {
        fill(row, i);
        SceneObject* r = row->GetObject();
        const int level = i + 1, current = 507;
        const std::array<int, 6> earned = {3, 2, 3, 3, 1, 2};
        bool locked = level > current;
        auto* card = r->Attached<ui::Image>();
        card->SetSprite(Sprites::Get(locked             ? "ui_card_locked"
                                     : level == current ? "ui_card_current"
                                                        : "ui_card"));
        card->SetColor(kWhite);
        auto* label = r->GetChild(0)->Attached<ui::Text>();
        label->SetText("第 " + std::to_string(level) + " 关");
        label->SetColor(locked             ? Color::FromBytes(0x6f, 0x78, 0x96)
                        : level == current ? Color::FromBytes(0x2f, 0x7a, 0x2a)
                                           : kBrown);
        SceneObject* stars = r->Find("Stars");
        stars->SetLive(!locked);
        for (int s = 0; s < 3; ++s) {
            int got = level < current ? earned[static_cast<std::size_t>(i % 6)] : 0;
            stars->GetChild(s)->Attached<ui::Image>()->SetSprite(
                Sprites::Get(s < got ? "ui_star" : "ui_star_off"));
        }
        r->Find("Lock")->SetLive(locked);
    };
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
    page->GetObject()->Attach<ui::CanvasFit>();
    DressPlayfield(page->GetObject());
    pages->Attach<APPageManager>();
    pages->SetLive(true);

    SceneObject* popups = MakeManager("Popups");
    JournalPopup* popup = AddScreen<JournalPopup>(popups, "ResultPopup");
    popup->GetObject()->Attached<ui::Canvas>()->SetSortingOrder(10);
    ui::RectTransform::Of(popup->GetObject())->Stretch();
    popup->GetObject()->Attach<ui::CanvasFit>();
    ui::Image* curtain =
        ui::StandardControls::CreateImage("Curtain", popup->GetObject(), nullptr, Color(0, 0, 0, 0.7f));
    ui::RectTransform::Of(curtain->GetObject())->Stretch();
    ui::Image* body = ResultBody(popup->GetObject());
    auto* anim = popup->GetObject()->Attach<CustomPopupAnimation>();
    anim->target = Handle<SceneObject>(body->GetObject());
    anim->curtain = Handle<ui::Image>(curtain);
    anim->bgAniTime = 0.2f;
    popups->Attach<APPopupManager>();
    popups->SetLive(true);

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
    DressLevelList(rig);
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
