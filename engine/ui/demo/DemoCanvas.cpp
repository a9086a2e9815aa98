/*
 * Builds a sample popup screen entirely in code and returns its canvas. The artwork is written as
 * SVG strings and registered by name, with slice borders for the pieces that must stretch. The
 * builder then fetches sprites by those same names, so registration has to come before the first
 * lookup. Small helpers create stock controls, find their inner objects by name and restyle them.
 * Objects are attached to their parents as they are created, and one flush runs when the tree is
 * complete. No listeners are added here, so pressing a button triggers no game logic.
 */
#include "DemoCanvas.h"

#include <string>

#include "engine/media/Sprite.h"
#include "engine/ui/Ui.h"

namespace engine::ui::demo {

namespace {

// ---------------------------------------------------------------- art (vector sprites made here)

void Add(const std::string& name, const std::string& body, int w, int h) {
    // The viewBox has the same size as the image, so coordinates in the body are plain pixels of
    // the sprite. The body is inserted as it stands and must already be valid SVG markup.
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) +
                      "\" height=\"" + std::to_string(h) + "\" viewBox=\"0 0 " + std::to_string(w) + " " +
                      std::to_string(h) + "\">" + body + "</svg>";
    Sprites::Register(Sprite::FromSvg(name, svg));
}

// Returns a vertical gradient: x1 equals x2, and y runs from 0% to 100%. The body has to refer to
// the same id, as in url(#g). Sprites can all use "g" because each one is an SVG document of its
// own.
std::string Gradient(const std::string& id, const std::string& top, const std::string& bottom) {
    return "<defs><linearGradient id=\"" + id +
           "\" x1=\"0%\" y1=\"0%\" x2=\"0%\" y2=\"100%\"><stop offset=\"0\" stop-color=\"" + top +
           "\"/><stop offset=\"1\" stop-color=\"" + bottom + "\"/></linearGradient></defs>";
}

// A pill button: a darker lip under a lighter gradient face with a gloss line.
void AddButton(const std::string& name, const std::string& top, const std::string& bottom,
               const std::string& lip) {
    // The lip spans y 6 to 72 and the face, drawn over it, spans 0 to 64, so 8 units of lip show
    // along the bottom. The order of the rectangles matters, since later SVG shapes cover earlier
    // ones.
    Add(name,
        Gradient("g", top, bottom) + "<rect x=\"0\" y=\"6\" width=\"96\" height=\"66\" rx=\"26\" fill=\"" +
            lip +
            "\"/><rect x=\"0\" y=\"0\" width=\"96\" height=\"64\" rx=\"26\" fill=\"url(#g)\"/>"
            "<rect x=\"14\" y=\"7\" width=\"68\" height=\"12\" rx=\"6\" fill=\"#ffffff\" "
            "fill-opacity=\"0.35\"/>",
        96, 72);
    // Each border is wider than the corner radius of 26, which keeps the rounded corners out of
    // the stretched middle.
    SpriteSlices::Set(name, {32, 34, 32, 30});
}

// Names given here are the keys the builder uses with Sprites::Get, so a renamed sprite must be
// changed in both places. Slice borders are in the sprite's own units and must be revisited when
// its art changes.
void RegisterArt() {
    Add("demo_bg",
        Gradient("g", "#6fd3ff", "#3a7be0") +
            "<rect width=\"64\" height=\"114\" fill=\"url(#g)\"/>"
            "<circle cx=\"10\" cy=\"20\" r=\"9\" fill=\"#ffffff\" fill-opacity=\"0.18\"/>"
            "<circle cx=\"52\" cy=\"40\" r=\"6\" fill=\"#ffffff\" fill-opacity=\"0.15\"/>"
            "<circle cx=\"20\" cy=\"96\" r=\"12\" fill=\"#ffffff\" fill-opacity=\"0.12\"/>",
        64, 114);
    // An SVG stroke is centred on its edge: the outer rectangle starts at 3 with a stroke of 6, so
    // it paints from 0 to 6 and, on the far side, from 90 to 96, just filling the image.
    Add("demo_panel",
        "<rect x=\"3\" y=\"3\" width=\"90\" height=\"90\" rx=\"30\" fill=\"#fff4dc\" stroke=\"#d9913f\" "
        "stroke-width=\"6\"/>"
        "<rect x=\"12\" y=\"12\" width=\"72\" height=\"72\" rx=\"22\" fill=\"none\" stroke=\"#ffe3ad\" "
        "stroke-width=\"3\"/>",
        96, 96);
    // The outer corner ends at 3 + 30 = 33 and the inner one at 12 + 22 = 34, so borders of 40
    // hold both and leave a plain 16-unit middle to stretch.
    SpriteSlices::Set("demo_panel", {40, 40, 40, 40});
    // The two tails come first so that the body covers their inner ends. They reach y 52 while the
    // body stops at 48, which leaves them hanging 4 units lower.
    Add("demo_ribbon",
        Gradient("g", "#ff6b6b", "#d83a4a") +
            "<path d=\"M0 16 L24 16 L24 52 L0 52 L10 34 Z\" fill=\"#a82a3a\"/>"
            "<path d=\"M96 16 L72 16 L72 52 L96 52 L86 34 Z\" fill=\"#a82a3a\"/>"
            "<rect x=\"14\" y=\"4\" width=\"68\" height=\"44\" rx=\"12\" fill=\"url(#g)\"/>"
            "<rect x=\"22\" y=\"9\" width=\"52\" height=\"7\" rx=\"3\" fill=\"#ffffff\" "
            "fill-opacity=\"0.3\"/>",
        96, 56);
    // The borders of 40 take in the tails, which are 24 wide, and the body's corners, which end at
    // 14 + 12 = 26. Widening the ribbon therefore stretches only its flat centre.
    SpriteSlices::Set("demo_ribbon", {40, 12, 40, 12});
    AddButton("demo_btn_green", "#8ef07a", "#3cb64a", "#23803a");
    AddButton("demo_btn_orange", "#ffc25c", "#f2801f", "#b9551a");
    AddButton("demo_btn_blue", "#7fd0ff", "#3b8ef0", "#2a5fb0");
    Add("demo_row",
        "<rect x=\"2\" y=\"2\" width=\"60\" height=\"60\" rx=\"18\" fill=\"#ffffff\" stroke=\"#f0c98a\" "
        "stroke-width=\"4\"/>",
        64, 64);
    SpriteSlices::Set("demo_row", {24, 24, 24, 24});
    Add("demo_cell",
        Gradient("g", "#e9f6ff", "#c6e4ff") +
            "<rect x=\"2\" y=\"2\" width=\"60\" height=\"60\" rx=\"16\" fill=\"url(#g)\" stroke=\"#7fb4e8\" "
            "stroke-width=\"4\"/>",
        64, 64);
    SpriteSlices::Set("demo_cell", {22, 22, 22, 22});
    // A radius of 12 is half the height of 24, so the ends are full half circles. The fill sprite
    // below repeats this shape and these borders so that its ends match the track's.
    Add("demo_track", "<rect x=\"0\" y=\"0\" width=\"32\" height=\"24\" rx=\"12\" fill=\"#c9a472\"/>", 32,
        24);
    SpriteSlices::Set("demo_track", {12, 12, 12, 12});
    Add("demo_fill", "<rect x=\"0\" y=\"0\" width=\"32\" height=\"24\" rx=\"12\" fill=\"#ffcc33\"/>", 32, 24);
    SpriteSlices::Set("demo_fill", {12, 12, 12, 12});
    // The face has radius 27 around y 30 and the base radius 30 around y 32. That shows 5 units of
    // rim at the bottom but only 1 at the top, which makes the coin look thick.
    Add("demo_coin",
        "<circle cx=\"32\" cy=\"32\" r=\"30\" fill=\"#e09a12\"/><circle cx=\"32\" cy=\"30\" r=\"27\" "
        "fill=\"#ffd23f\"/>"
        "<circle cx=\"32\" cy=\"30\" r=\"18\" fill=\"none\" stroke=\"#f0a818\" stroke-width=\"4\"/>"
        "<rect x=\"28\" y=\"20\" width=\"8\" height=\"20\" rx=\"3\" fill=\"#f0a818\"/>",
        64, 64);
    Add("demo_star",
        "<path d=\"M32 3 L40 23 L62 24 L45 38 L51 60 L32 47 L13 60 L19 38 L2 24 L24 23 Z\" fill=\"#ffcf2e\" "
        "stroke=\"#e08a00\" stroke-width=\"3\" stroke-linejoin=\"round\"/>",
        64, 64);
    // Uses the same path as demo_star, so a lit and an unlit star line up exactly and differ only
    // in colour.
    Add("demo_star_off",
        "<path d=\"M32 3 L40 23 L62 24 L45 38 L51 60 L32 47 L13 60 L19 38 L2 24 L24 23 Z\" fill=\"#e4d6c0\" "
        "stroke=\"#c4ad8c\" stroke-width=\"3\" stroke-linejoin=\"round\"/>",
        64, 64);
    Add("demo_box",
        "<rect x=\"2\" y=\"2\" width=\"44\" height=\"44\" rx=\"12\" fill=\"#ffffff\" stroke=\"#d9913f\" "
        "stroke-width=\"4\"/>",
        48, 48);
    Add("demo_check",
        "<path d=\"M8 26 L20 38 L42 10\" fill=\"none\" stroke=\"#3cb64a\" stroke-width=\"8\" "
        "stroke-linecap=\"round\" "
        "stroke-linejoin=\"round\"/>",
        48, 48);
    Add("demo_knob",
        "<circle cx=\"24\" cy=\"24\" r=\"21\" fill=\"#ffffff\" stroke=\"#d9913f\" stroke-width=\"5\"/>", 48,
        48);
    Add("demo_close",
        "<circle cx=\"32\" cy=\"32\" r=\"29\" fill=\"#e84a5a\" stroke=\"#ffffff\" stroke-width=\"5\"/>"
        "<path d=\"M22 22 L42 42 M42 22 L22 42\" stroke=\"#ffffff\" stroke-width=\"7\" "
        "stroke-linecap=\"round\"/>",
        64, 64);
}

// ---------------------------------------------------------------- builders

const Color kBrown = Color::FromBytes(0x7a, 0x4a, 0x1e);
const Color kWhite = Color::White();

// These two overloads let the layout code pass either a component or its object. The component
// must not be null, because it is dereferenced here.
RectTransform* Rt(Component* c) { return RectTransform::Of(c->GetObject()); }
RectTransform* Rt(SceneObject* o) { return RectTransform::Of(o); }

// Puts both anchors on one point, so the rectangle keeps a fixed size and does not stretch with
// its parent. Anchors are fractions of the parent with y upward: {0, 1} is the top left corner,
// and a position of {150, -50} lies 150 right of it and 50 down.
RectTransform* Place(RectTransform* rt, Vec2 anchor, Vec2 pos, Vec2 size) {
    rt->SetAnchors(anchor, anchor);
    rt->SetExtraSize(size);
    rt->SetAnchorOffset(pos);
    return rt;
}

// Setting outline adds a soft drop shadow, 2 right and 3 down, rather than a line around the
// letters.
Text* Label(const std::string& name, SceneObject* parent, const std::string& text, float size, Color color,
            bool outline = false) {
    auto* t = StandardControls::CreateText(name, parent, text, size, color);
    if (outline) {
        auto* s = t->GetObject()->Attach<DropShadow>();
        s->shadowColor = Color(0, 0, 0, 0.35f);
        s->shadowOffset = {2, -3};
    }
    return t;
}

// Depends on CreateButton making a child called "Text" that holds a Text component, since the
// result of Find is used directly. The requested size can still be replaced by a layout on the
// parent, as happens in the bottom button row.
Button* GameButton(const std::string& name, SceneObject* parent, const std::string& label,
                   const std::string& sprite, Vec2 size, float fontSize) {
    auto* b =
        StandardControls::CreateButton(name, parent, label, ControlSprites{.button = Sprites::Get(sprite)});
    Rt(b)->SetExtraSize(size);
    auto* text = b->GetObject()->Find("Text")->Attached<Text>();
    text->SetFontSize(fontSize);
    text->SetColor(kWhite);
    // The inset of 6 makes room for the lip, so the label sits on the button's face and not in the
    // middle of the whole sprite.
    RectTransform::Of(text->GetObject())->Stretch({0, 6}, {0, 0});
    auto* s = text->GetObject()->Attach<DropShadow>();
    s->shadowColor = Color(0, 0, 0, 0.3f);
    s->shadowOffset = {0, -3};
    return b;
}

// Restyles the stock toggle through its children "Background", "Background/Checkmark" and "Label";
// those paths must match what CreateToggle builds.
Toggle* GameToggle(const std::string& name, SceneObject* parent, const std::string& label, bool on) {
    auto* t = StandardControls::CreateToggle(
        name, parent, label, {nullptr, Sprites::Get("demo_box"), Sprites::Get("demo_check"), nullptr});
    Rt(t)->SetExtraSize({200, 48});
    auto* bg = Rt(t->GetObject()->Find("Background"));
    bg->SetExtraSize({48, 48});
    bg->SetAnchorOffset({24, -24});
    // demo_box has no slice borders registered, so it is drawn whole.
    bg->GetObject()->Attached<Image>()->SetType(Image::Type::Simple);
    // Negative insets let the tick stick out past two sides of the box.
    Rt(t->GetObject()->Find("Background/Checkmark"))->Stretch({-4, 2}, {2, -4});
    auto* text = t->GetObject()->Find("Label")->Attached<Text>();
    text->SetFontSize(30);
    text->SetColor(kBrown);
    // The text starts at 60: the box takes 48 and 12 remain as a gap.
    Rt(text)->Stretch({60, 0}, {0, 0});
    t->SetOn(on);
    return t;
}

}  // namespace

// With rows at zero or below the list loop does not run and the list stays empty; the rest of the
// screen is built as usual.
Canvas* BuildDemoCanvas(int rows) {
    RegisterArt();
    Canvas* canvas = StandardControls::CreateCanvas("DemoCanvas");
    SceneObject* root = canvas->GetObject();

    auto* bg = StandardControls::CreateImage("Background", root, Sprites::Get("demo_bg"));
    Rt(bg)->Stretch();
    // The background covers the whole canvas, so it is kept from being a pointer target.
    bg->SetHitTarget(false);

    // --- top bar: coins
    auto* coinBar =
        StandardControls::CreateImage("CoinBar", root, Sprites::Get("demo_track"), Color(0, 0, 0, 0.25f));
    coinBar->SetType(Image::Type::Sliced);
    Place(Rt(coinBar), {0, 1}, {150, -50}, {220, 52});
    auto* coin = StandardControls::CreateImage("Coin", coinBar->GetObject(), Sprites::Get("demo_coin"));
    // The coin is 60 high in a bar of 52, so it overhangs the bar on purpose. The text beside it
    // starts at 60 to stay clear of it.
    Place(Rt(coin), {0, 0.5f}, {26, 0}, {60, 60});
    auto* coins = Label("CoinText", coinBar->GetObject(), "12,580", 30, kWhite, true);
    Rt(coins)->Stretch({60, 0}, {12, 0});
    auto* level = Label("LevelText", root, "关卡 - 27", 34, kWhite, true);
    Place(Rt(level), {1, 1}, {-120, -50}, {220, 52});

    // --- the popup panel
    auto* panel = StandardControls::CreateImage("Panel", root, Sprites::Get("demo_panel"));
    panel->SetType(Image::Type::Sliced);
    // On a canvas 640 units wide, a width of 580 leaves 30 free on each side.
    Place(Rt(panel), {0.5f, 0.5f}, {0, -30}, {580, 920});
    auto* panelShadow = panel->GetObject()->Attach<DropShadow>();
    panelShadow->shadowColor = Color(0.05f, 0.1f, 0.3f, 0.35f);
    panelShadow->shadowOffset = {0, -10};
    SceneObject* p = panel->GetObject();

    auto* ribbon = StandardControls::CreateImage("Ribbon", p, Sprites::Get("demo_ribbon"));
    ribbon->SetType(Image::Type::Sliced);
    Place(Rt(ribbon), {0.5f, 1}, {0, 0}, {400, 96});
    auto* title = Label("Title", ribbon->GetObject(), "每日任务", 44, kWhite, true);
    Rt(title)->Stretch({0, 16}, {0, 0});
    auto* close = StandardControls::CreateButton("CloseButton", p, "",
                                                 ControlSprites{.button = Sprites::Get("demo_close")});
    close->GetObject()->Attached<Image>()->SetType(Image::Type::Simple);
    Place(Rt(close), {1, 1}, {-14, -14}, {68, 68});

    // --- settings: two toggles and a slider
    SceneObject* toggles = CreateElement("Toggles", p);
    // Two toggles of 200 with a spacing of 40 need 440 of the 500 units. With stretchChildWidth
    // off, the remaining 60 stays as margin around the centred pair.
    Place(Rt(toggles), {0.5f, 1}, {0, -112}, {500, 48});
    auto* hl = toggles->Attach<RowLayout>();
    hl->SetSpacing(40);
    hl->SetChildAlign(BoxAlign::MiddleCenter);
    hl->stretchChildWidth = false;
    GameToggle("SoundToggle", toggles, "音效", true);
    GameToggle("PushToggle", toggles, "提醒", false);

    auto* volume = Label("VolumeLabel", p, "音量", 30, kBrown);
    Place(Rt(volume), {0, 1}, {90, -175}, {100, 40});
    auto* slider = StandardControls::CreateSlider(
        "VolumeSlider", p, {nullptr, Sprites::Get("demo_track"), nullptr, Sprites::Get("demo_knob")});
    Place(Rt(slider), {0, 1}, {330, -175}, {360, 36});
    // Insets of 6 above and below reduce the height of 36 to 24, the natural height of the track
    // sprite, so its round ends keep their shape. The fill area below uses the same vertical
    // insets.
    Rt(slider->GetObject()->Find("Background"))->Stretch({0, 6}, {0, 6});
    auto* fill = slider->GetObject()->Find("Fill Area/Fill")->Attached<Image>();
    fill->SetSprite(Sprites::Get("demo_fill"));
    fill->SetColor(kWhite);
    Rt(slider->GetObject()->Find("Fill Area"))->Stretch({4, 6}, {18, 6});
    Rt(slider->handleRect())->SetExtraSize({44, 12});
    slider->SetValue(0.7f);

    // --- the level list in a scroll view
    auto* listTitle = Label("ListTitle", p, "今日目标", 30, kBrown);
    Place(Rt(listTitle), {0.5f, 1}, {0, -228}, {300, 40});
    auto* scroll = StandardControls::CreateScrollView("LevelList", p);
    Place(Rt(scroll), {0.5f, 1}, {0, -420}, {520, 330});
    auto* listBg = scroll->GetObject()->Attach<Image>();
    listBg->SetSprite(Sprites::Get("demo_track"));
    listBg->SetType(Image::Type::Sliced);
    listBg->SetColor(Color(0.85f, 0.65f, 0.4f, 0.35f));
    // The right inset of 26 keeps a lane for the scrollbar, which is 14 wide and centred 13 from
    // the edge.
    Rt(scroll->viewport())->Stretch({8, 8}, {26, 8});
    auto* content = scroll->content();
    // The layout is fetched, not attached, because CreateScrollView is expected to have put a
    // ColumnLayout on the content already.
    auto* vl = content->GetObject()->Attached<ColumnLayout>();
    vl->SetSpacing(8);
    vl->SetPadding({4, 4, 4, 4});
    // The bar is a child of the scroll view itself and not of its content, so it stays in place
    // while the rows move.
    auto* bar = StandardControls::CreateScrollbar(
        "Scrollbar", scroll->GetObject(), true,
        {Sprites::Get("demo_fill"), Sprites::Get("demo_track"), nullptr, nullptr});
    Place(Rt(bar), {1, 0.5f}, {-13, 0}, {14, 310});
    bar->GetObject()->Attached<Image>()->SetColor(Color(0.6f, 0.4f, 0.2f, 0.3f));
    Rt(bar->handleRect()->ParentRect())->Stretch({0, 0}, {0, 0});
    bar->handleRect()->GetObject()->Attached<Image>()->SetColor(kWhite);
    scroll->SetVerticalScrollbar(bar);
    const char* tasks[] = {"通关 3 个关卡",  "使用锤子道具", "获得 10 颗星星",
                           "连续消除 20 块", "观看一次视频", "收集 500 金币"};
    // Rows cycle through six texts and four progress states. Row 6 shows text 0, two lit stars,
    // "2/3" and a blue button; row 3 has three lit stars, "3/3" and a green one. Twenty rows need
    // 20 * 76 + 19 * 8 + 8 = 1680 units, far more than the viewport's 314, so the list scrolls.
    for (int i = 0; i < rows; ++i) {
        auto* row = StandardControls::CreateImage("Row" + std::to_string(i), content->GetObject(),
                                                  Sprites::Get("demo_row"));
        row->SetType(Image::Type::Sliced);
        Rt(row)->SetExtraSize({0, 76});
        SceneObject* r = row->GetObject();
        auto* name = Label("Name", r, tasks[i % 6], 26, kBrown);
        name->SetAlignment(BoxAlign::MiddleLeft);
        Place(Rt(name), {0, 0.5f}, {135, 12}, {230, 34});
        for (int s = 0; s < 3; ++s) {
            auto* star = StandardControls::CreateImage(
                "Star" + std::to_string(s), r, Sprites::Get(s < (i % 4) ? "demo_star" : "demo_star_off"));
            // Star centres fall at 32, 62 and 92. The float factor matters: an int computed from s
            // would be a narrowing conversion inside the braces.
            Place(Rt(star), {0, 0.5f}, {32 + 30.0f * s, -16}, {28, 28});
        }
        auto* progress =
            Label("Progress", r, std::to_string(i % 4) + "/3", 22, Color::FromBytes(0xb0, 0x80, 0x50));
        Place(Rt(progress), {0, 0.5f}, {165, -16}, {100, 28});
        progress->SetAlignment(BoxAlign::MiddleLeft);
        auto* claim = GameButton("ClaimButton", r, i % 4 == 3 ? "领取" : "前往",
                                 i % 4 == 3 ? "demo_btn_green" : "demo_btn_blue", {120, 56}, 26);
        Place(Rt(claim), {1, 0.5f}, {-72, 2}, {120, 56});
    }

    // --- the shop grid
    auto* gridTitle = Label("GridTitle", p, "商店", 30, kBrown);
    Place(Rt(gridTitle), {0.5f, 1}, {0, -596}, {300, 40});
    SceneObject* gridObj = CreateElement("ShopGrid", p);
    // The size fits the grid exactly: 3 * 160 + 2 * 20 = 520 wide and 2 * 76 + 10 = 162 high.
    // Change it together with the cell size, spacing or number of items.
    Place(Rt(gridObj), {0.5f, 1}, {0, -708}, {520, 162});
    auto* grid = gridObj->Attach<GridLayout>();
    grid->SetCellSize({160, 76});
    grid->SetSpacing({20, 10});
    grid->SetConstraint(GridLayout::Constraint::FixedColumnCount);
    grid->SetConstraintCount(3);
    grid->SetChildAlign(BoxAlign::MiddleCenter);
    const char* items[] = {"锤子", "激光球", "雷电", "双倍球", "金币", "星星"};
    for (int i = 0; i < 6; ++i) {
        auto* cell =
            StandardControls::CreateImage("Cell" + std::to_string(i), gridObj, Sprites::Get("demo_cell"));
        cell->SetType(Image::Type::Sliced);
        // The cell's own image serves as the button, so the icon and labels can be laid out freely
        // inside it.
        cell->GetObject()->Attach<Button>();
        auto* icon = StandardControls::CreateImage("Icon", cell->GetObject(),
                                                   Sprites::Get(i == 5 ? "demo_star" : "demo_coin"));
        Place(Rt(icon), {0, 0.5f}, {34, 0}, {44, 44});
        auto* name = Label("Name", cell->GetObject(), items[i], 24, Color::FromBytes(0x2a, 0x5a, 0x9a));
        Place(Rt(name), {1, 0.5f}, {-50, 12}, {100, 30});
        auto* count = Label("Count", cell->GetObject(), "x" + std::to_string((i + 1) * 5), 22, kBrown);
        Place(Rt(count), {1, 0.5f}, {-50, -16}, {100, 28});
    }

    // --- the buttons at the bottom
    SceneObject* buttons = CreateElement("Buttons", p);
    Place(Rt(buttons), {0.5f, 0}, {0, 72}, {520, 92});
    auto* bl = buttons->Attach<RowLayout>();
    bl->SetSpacing(30);
    // The row now sets the size of its children, so the hints attached below decide the result.
    bl->sizeChildWidth = bl->sizeChildHeight = true;
    GameButton("QuitButton", buttons, "退出", "demo_btn_orange", {200, 92}, 36);
    GameButton("PlayButton", buttons, "开始游戏", "demo_btn_green", {290, 92}, 36);
    // Searching below this row reaches just its two buttons, not those in the list or shop. Spare
    // width is shared 1 to 1.4 in favour of the one named "PlayButton", so that name must match
    // the one given above.
    for (auto* b : buttons->AllAttachedBelow<Button>()) {
        auto* le = b->GetObject()->Attach<LayoutHints>();
        le->SetPreferredHeight(92);
        le->SetFlexibleWidth(b->GetObject()->Name() == "PlayButton" ? 1.4f : 1.0f);
    }
    // Has to stay last, so that the flush covers the finished tree, including the layout hints
    // just added.
    FlushCanvases();
    return canvas;
}

}  // namespace engine::ui::demo
