/*
 * Builds the editor page in code: camera, board and preview in the world, tool panels on a canvas
 * above them. Small helpers make the panels, labels, buttons and fields, and BuildEditPage wires
 * each control to an EditPage method and hands the page handles to the elements it updates. World
 * and canvas share one scale of 80 pixels to a unit, so positions on one side are chosen to match
 * the other. Two components then run each frame: FitToView keeps both in register when the view
 * changes shape, and EditPageKeys handles shortcuts, the title and the palette's highlight.
 */
#include "EditPageView.h"

#include <string>

#include "../HandleOf.h"
#include "../board/CellLook.h"
#include "Quill/EditPage.h"
#include "Quill/EditorBoard.h"
#include "Quill/EditorField.h"
#include "Quill/LevelFiles.h"
#include "data/TileType.h"
#include "engine/SceneObject.h"
#include "engine/media/Camera.h"
#include "engine/media/Input.h"
#include "engine/media/SpriteView.h"
#include "engine/media/Text.h"
#include "engine/media/Window.h"
#include "engine/ui/Ui.h"

namespace Quill {

using engine::Color;
using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;
namespace ui = engine::ui;

namespace {

// The layout below is in these reference pixels with y growing upwards, so kScreenH - 48 is the
// lower edge of a bar 48 high at the top.
constexpr float kScreenW = 1280, kScreenH = 800;
const Color kPanel = Color::FromBytes(0x23, 0x27, 0x31);
const Color kPanelEdge = Color::FromBytes(0x2f, 0x35, 0x42);
const Color kBar = Color::FromBytes(0x18, 0x1b, 0x22);
const Color kText = Color::FromBytes(0xd8, 0xde, 0xe9);
const Color kDim = Color::FromBytes(0x8a, 0x94, 0xa6);
const Color kAccent = Color::FromBytes(0x4f, 0x8c, 0xff);
const Color kButton = Color::FromBytes(0x34, 0x3b, 0x4a);

// Places an element by its bottom-left corner in reference pixels of the parent.
void Place(SceneObject* o, float x, float y, float w, float h) {
    auto* rt = ui::RectTransform::Of(o);
    // With both anchors on one point the extra size is the whole size, and with the pivot at the
    // corner the offset is that corner's position. Other anchors would make w and h add to the
    // parent's size.
    rt->SetAnchors({0, 0}, {0, 0});
    rt->SetPivot({0, 0});
    rt->SetExtraSize({w, h});
    rt->SetAnchorOffset({x, y});
}

ui::Image* Panel(const std::string& name, SceneObject* parent, float x, float y, float w, float h, Color c) {
    ui::Image* img = ui::StandardControls::CreateImage(name, parent, nullptr, c);
    Place(img->GetObject(), x, y, w, h);
    return img;
}

ui::Text* Label(const std::string& name, SceneObject* parent, const std::string& text, float x, float y,
                float w, float h, float size, Color c, engine::BoxAlign a = engine::BoxAlign::MiddleLeft) {
    ui::Text* t = ui::StandardControls::CreateText(name, parent, text, size, c);
    Place(t->GetObject(), x, y, w, h);
    t->SetAlignment(a);
    return t;
}

ui::Button* Action(const std::string& name, SceneObject* parent, const std::string& label, float x, float y,
                   float w, float h, std::function<void()> act, Color c = kButton) {
    ui::Button* b = ui::StandardControls::CreateButton(name, parent, label);
    Place(b->GetObject(), x, y, w, h);
    if (auto* img = b->GetObject()->Attached<ui::Image>()) img->SetColor(c);
    if (auto* t = b->GetObject()->AttachedBelow<ui::Text>()) {
        t->SetColor(kText);
        t->SetFontSize(15);
    }
    ui::StateColors colors;
    colors.highlightedColor = {1.15f, 1.15f, 1.2f, 1};
    colors.pressedColor = {0.8f, 0.85f, 1.0f, 1};
    b->SetColors(colors);
    // The focus is dropped before the action runs. EditPageKeys ignores shortcuts while a field
    // has it, so after a button click the keys work again.
    b->onClick().AddListener([act = std::move(act)] {
        EditorField::ClearFocus();
        act();
    });
    return b;
}

// A labelled field: the label on the left, the field on the right; a click gives it the focus.
EditorField* Field(const std::string& name, SceneObject* parent, const std::string& label, float x, float y,
                   std::function<void(const std::string&)> onEnd, float fieldW = 84) {
    Label(name + "Label", parent, label, x, y, 140, 26, 15, kDim);
    ui::Image* back = Panel(name, parent, x + 140, y, fieldW, 26, Color::FromBytes(0xee, 0xf0, 0xf5));
    SceneObject* o = back->GetObject();
    auto* button = o->Attach<ui::Button>();
    // The look by state is switched off because this button only catches the click; the background
    // belongs to the field, which gets a handle to it below.
    button->transition = ui::Pressable::StateLook::None;
    auto* field = o->Attach<EditorField>();
    ui::Text* t = Label("Text", o, "", 8, 0, fieldW - 12, 26, 16, Color::FromBytes(0x1b, 0x1f, 0x27));
    field->uiText = HandleOf(t);
    field->background = HandleOf(back);
    field->onEndEdit = std::move(onEnd);
    button->onClick().AddListener([h = engine::Handle<EditorField>(field)] {
        if (EditorField* f = h.Get()) f->Focus();
    });
    return field;
}

// The page is drawn for a 1280 x 800 view. A narrower one (the game's portrait window, when the
// page is entered from the game) keeps the whole page at the view's width: the panels scale with
// the width and sit at the bottom, and the camera follows, so board and panels stay in register.
class FitToView : public engine::Component {
public:
    engine::Handle<engine::Camera> camera;
    engine::Handle<ui::CanvasFit> fit;
    // Works out the camera's half height each frame, so resizing the window needs no event. A view
    // without area is skipped, as it would give no usable aspect.
    void Update() override {
        if (!engine::Window::Current()) return;
        const Vec2 view = engine::Camera::ViewSize();
        if (view.x <= 0 || view.y <= 0) return;
        const float aspect = view.x / view.y, design = kScreenW / kScreenH;
        const bool narrow = aspect < design;
        // The design aspect is 1.6. A view of aspect 0.5 must still show 16 units across, so the
        // half height becomes 8 / 0.5 = 16; a wide view keeps 5.
        const float halfHeight = narrow ? kScreenW / 2 / 80 / aspect : kScreenH / 2 / 80;
        if (engine::Camera* cam = camera.Get()) {
            cam->viewHalfHeight = halfHeight;
            engine::SceneObject* o = cam->GetObject();
            // Raises the camera by what the half height gained, so the lower edge stays at -5: for
            // a half height of 16 the camera goes to 11, and 11 - 16 = -5. The panels sit at the
            // bottom as well, so cells and panels keep their places relative to each other.
            o->SetLocalPosition({0, halfHeight - kScreenH / 2 / 80, o->LocalPosition().z});
        }
        // At 0 the canvas follows the width alone, as the camera does in a narrow view; the wide
        // view goes back to the blend set in BuildEditPage.
        if (ui::CanvasFit* f = fit.Get()) f->widthHeightBlend = narrow ? 0.0f : 0.5f;
    }
};

// The page's keyboard shortcuts and the palette's highlight.
class EditPageKeys : public engine::Component {
public:
    engine::Handle<EditPage> page;
    // Tile code and button picture in pairs, filled while the palette is built.
    std::vector<std::pair<int, engine::Handle<ui::Image>>> palette;
    engine::Handle<ui::Text> title;
    engine::Handle<ui::Text> paintName;

    // Called each frame and through the page's onShown. It asks the disk whether the level has a
    // file, so "(no file yet)" disappears once a save has written it.
    void Refresh() {
        EditPage* p = page.Get();
        if (!p) return;
        for (auto& [code, img] : palette)
            if (img) img->SetColor(code == EditPage::selectType ? kAccent : kButton);
        if (paintName) paintName->SetText("Paint: " + std::string(Data::TileTypeName(EditPage::selectType)));
        if (title) {
            const EditorManager* b = p->editorManager.Get();
            title->SetText(
                "Level " + std::to_string(p->levelIndex) + "   " +
                (b ? std::to_string(b->Width()) + " x " + std::to_string(b->Height()) : std::string()) +
                (LevelFiles::Exists(p->levelIndex) ? "" : "   (no file yet)"));
        }
    }
    void Update() override {
        EditPage* p = page.Get();
        engine::InputSystem* in = engine::Input::Current();
        if (!p || !in) return;
        Refresh();
        // Comes after Refresh, so the title stays current while someone types, and before the
        // keys, so that typing in a field does not move tiles or change the level.
        if (EditorField::Focused()) return;
        const bool ctrl = in->GetKey(engine::KeyId::LeftControl) || in->GetKey(engine::KeyId::RightControl);
        if (ctrl && in->KeyPressed(engine::KeyId::S)) p->OnClickSave();
        if (in->KeyPressed(engine::KeyId::PageUp)) p->OnClickNextLevelLoad();
        if (in->KeyPressed(engine::KeyId::PageDown)) p->OnClickPrevLevelLoad();
        if (ctrl && in->KeyPressed(engine::KeyId::P)) p->OnClickPlay();
        if (in->KeyPressed(engine::KeyId::Up)) p->OnClickUp();
        if (in->KeyPressed(engine::KeyId::Down)) p->OnClickDown();
    }
};

}  // namespace

// Creates the whole page below `parent` and returns its component. The order matters in places:
// the camera comes before the board that copies its view size, and the canvas before the
// components and panels that need it.
EditPage* BuildEditPage(SceneObject* parent) {
    SceneObject* pageObject = SceneObject::Create("EditPage", parent);
    auto* page = pageObject->Attach<EditPage>();

    // --- world: camera, board, minimap
    SceneObject* camObject = SceneObject::Create("EditorCamera", pageObject);
    camObject->SetLocalPosition({0, 0, -10});
    auto* cam = camObject->Attach<engine::Camera>();
    cam->viewHalfHeight = kScreenH / 2 / 80;  // 80 pixels per unit on the reference screen
    cam->backgroundColor = Color::FromBytes(0x1b, 0x1f, 0x27);
    page->SetPageCamera(cam);

    SceneObject* boardObject = SceneObject::Create("EditorManager", pageObject);
    auto* board = boardObject->Attach<EditorManager>();
    SceneObject* tiles = SceneObject::Create("tiles", boardObject);
    // The starting place only; FitBoard sets position and scale again once a board is shown. Its
    // floor, -4.3 plus half a cell of 0.25, gives the same -4.05.
    tiles->SetLocalPosition({4.7f, -4.05f, 0});
    board->tiles = HandleOf(tiles);
    board->blockViewSize = cam->viewHalfHeight;
    // The board's frame: from the palette's edge and the row buttons up to the headings.
    page->boardLeft = 4.7f - 9.5f;
    page->boardBottom = -4.3f;
    page->boardTop = (kScreenH - 82 - kScreenH / 2) / 80;
    SceneObject* minimap = SceneObject::Create("minimap", boardObject);
    minimap->SetLocalScale({0.45f, 0.45f, 1});
    minimap->SetLocalPosition({2.45f, -3.95f, 0});
    {
        // The preview stands on the play field's own floor.
        SceneObject* floor = SceneObject::Create("floor", boardObject);
        // The floor is a sibling of the minimap and not its child, so the minimap's scale of 0.45
        // and its position are repeated here. Changing either above means changing these lines
        // too.
        floor->SetLocalPosition({2.45f + 0.45f * (4 * 0.62f - 1.7f), -3.95f + 0.45f * 0.47f * 9.5f, 0});
        auto* r = floor->Attach<engine::SpriteView>();
        r->SetSprite(std::string_view("bg_playfield"));
        r->SetSortingOrder(-10);
        r->SetDrawLayerName("Background");
        if (const engine::SpritePtr& sp = r->GetSprite()) {
            const Vec2 size = sp->WorldSize();
            // Dividing by the sprite's own size makes the floor about 2.51 x 4.23 units whatever
            // the picture's dimensions.
            floor->SetLocalScale({0.45f * 9 * 0.62f / size.x, 0.45f * 0.47f * 20 / size.y, 1});
        }
    }
    board->minimap = HandleOf(minimap);
    page->editorManager = HandleOf(board);

    // The visible-height marker rides with the cells.
    SceneObject* line = SceneObject::Create("line", tiles);
    {
        SceneObject* bar = SceneObject::Create("bar", line);
        bar->SetLocalPosition({-6.55f, 0, 0});
        bar->SetLocalScale({5.3f, 0.035f, 1});
        auto* r = bar->Attach<engine::SpriteView>();
        r->SetSprite(std::string_view("obj_brick_white"));
        r->SetColor({1.0f, 0.62f, 0.2f, 0.9f});
        r->SetSortingOrder(8);
        SceneObject* tag = SceneObject::Create("tag", line);
        tag->SetLocalPosition({-3.62f, 0.0f, 0});
        auto* t = tag->Attach<engine::WorldText>("visible");
        t->SetFontSize(13);
        t->SetColor({1.0f, 0.7f, 0.3f, 1});
        t->SetSortingOrder(8);
    }
    page->line = HandleOf(line);

    // --- screen: the tool panels
    ui::Canvas* canvas = ui::StandardControls::CreateCanvas("EditCanvas", ui::CanvasMode::Overlay, 10);
    // The canvas hangs under the page's object, next to the board. The button actions below hold a
    // plain pointer to the page, so they must not outlive it.
    canvas->GetObject()->SetParent(pageObject, false);
    if (auto* scaler = canvas->GetObject()->Attached<ui::CanvasFit>()) {
        scaler->designSize = {kScreenW, kScreenH};
        scaler->widthHeightBlend = 0.5f;
    }
    page->SetPageCanvas(canvas);
    SceneObject* root = canvas->GetObject();
    auto* keys = pageObject->Attach<EditPageKeys>();
    keys->page = HandleOf(page);
    auto* fitToView = pageObject->Attach<FitToView>();
    fitToView->camera = HandleOf(cam);
    fitToView->fit = HandleOf(canvas->GetObject()->Attached<ui::CanvasFit>());

    // Top bar.
    Panel("TopBar", root, 0, kScreenH - 48, kScreenW, 48, kBar);
    Label("Name", root, "Tarnwhistle Level Editor", 14, kScreenH - 48, 240, 48, 19, kText);
    float x = 250;
    // Lays the buttons out from left to right by moving x on by the width plus a gap of 6, so the
    // order of the calls is the order on screen and a new button pushes the later ones along.
    auto top = [&](const char* name, const char* text, float w, std::function<void()> act,
                   Color c = kButton) {
        Action(name, root, text, x, kScreenH - 40, w, 32, std::move(act), c);
        x += w + 6;
    };
    top("New", "New", 56, [page] { page->OnClickMakeBoard(); });
    top("Prev", "< Prev", 66, [page] { page->OnClickPrevLevelLoad(); });
    top("Load", "Load", 58, [page] { page->OnClickLoad(); });
    top("Next", "Next >", 66, [page] { page->OnClickNextLevelLoad(); });
    top(
        "Save", "Save", 62, [page] { page->OnClickSave(); }, Color::FromBytes(0x2e, 0x7d, 0x4f));
    top(
        "Play", "Play", 62, [page] { page->OnClickPlay(); }, Color::FromBytes(0x3a, 0x5f, 0xb8));
    top("Pack", "Pack set", 80, [page] { page->OnClickPack(); });
    top("Author", "Re-save all", 100, [page] { page->OnClickAuthor(); });
    top("CSV", "Export CSV", 96, [page] { page->SaveCSV(); });
    // Field puts its box 140 to the right of the given x to leave room for a label. This one has
    // none, so 140 is taken off first: after the nine buttons x is 950, and the box covers 950 to
    // 1070.
    page->inputMulti = HandleOf(Field(
        "Merge", root, "", x - 140, kScreenH - 39, [page](const std::string& t) { page->OnMultiLevel(t); },
        120));
    page->inputMulti->placeholder = "merge 4,5";
    page->inputMulti->SetText("");

    // Palette: every tile code but NONE, named by its TileType name.
    Panel("Palette", root, 0, 28, 236, kScreenH - 76, kPanel);
    Label("PaletteTitle", root, "PALETTE", 12, kScreenH - 80, 120, 26, 14, kDim);
    keys->paintName = HandleOf(
        Label("PaintName", root, "", 100, kScreenH - 80, 130, 26, 14, kText, engine::BoxAlign::MiddleRight));
    for (int code = 0; code <= Data::kLastTileCode; ++code) {
        // Two columns filled row by row: code 5 is column 1, row 2, so its button stands at x 121
        // and y 615.
        const int col = code % 2, row = code / 2;
        const float bx = 8 + static_cast<float>(col) * 113,
                    by = kScreenH - 116 - static_cast<float>(row) * 34.5f;
        const std::string name(Data::TileTypeName(code));
        ui::Button* b =
            Action(name, root, "", bx, by, 108, 31, [page, name] { page->OnClickObstacles(name); });
        keys->palette.emplace_back(code, HandleOf(b->GetObject()->Attached<ui::Image>()));
        ui::Image* pic =
            ui::StandardControls::CreateImage("picture", b->GetObject(), nullptr, Color::White());
        pic->SetSprite(std::string_view(look::TilePicture(code)));
        // Lets the click pass through the picture to the button beneath it.
        pic->SetHitTarget(false);
        Place(pic->GetObject(), 4, 4, 30, 23);
        if (auto* t = b->GetObject()->AttachedBelow<ui::Text>()) {
            // One line, made smaller until the longest names ("INFINITYFIXED") fit whole.
            t->SetText(name);
            t->SetWrap(false);
            t->SetFontSize(12);
            t->SetShrinkToFit(true, 7, 12);
            Place(t->GetObject(), 37, 0, 68, 31);
            t->SetAlignment(engine::BoxAlign::MiddleLeft);
        }
    }

    // Board and minimap headings.
    Label("BoardTitle", root, "BOARD", 258, kScreenH - 78, 80, 24, 14, kDim);
    Label("MinimapTitle", root, "PREVIEW", 770, kScreenH - 78, 200, 24, 14, kDim);
    // Above the preview: the packer's verdict on the last save.
    page->problemsView = HandleOf(Label("Problems", root, "", 770, 432, 206, kScreenH - 84 - 432, 12,
                                        Color::FromBytes(0xff, 0x9c, 0x8c), engine::BoxAlign::UpperLeft));
    page->problemsView->SetWrap(true);
    page->problemsView->SetShrinkToFit(true, 7, 12);
    page->problemsView->SetLineSpacing(0.95f);
    keys->title = HandleOf(Label("Title", root, "", 316, kScreenH - 78, 450, 24, 14, kText));
    // Page and key handler share this one label; Refresh writes its text.
    page->title = keys->title;
    Action("Up", root, "Up", 258, 36, 48, 26, [page] { page->OnClickUp(); });
    Action("Down", root, "Down", 310, 36, 56, 26, [page] { page->OnClickDown(); });
    Action("UnderLine", root, "+ bottom row", 372, 36, 110, 26, [page] { page->OnClickUnderLine(); });
    Action("RemoveUnderLine", root, "- bottom row", 488, 36, 110, 26,
           [page] { page->OnClickRemoveUnderLine(); });

    // Level fields and statistics.
    const float px = 992;
    Panel("Fields", root, px - 8, 28, kScreenW - px + 8, kScreenH - 76, kPanel);
    Label("FieldsTitle", root, "LEVEL", px, kScreenH - 80, 120, 26, 14, kDim);
    float fy = kScreenH - 112;
    // Makes a field, stores its handle in the page's member and steps down 31 pixels. ShowFields
    // writes through these handles, so each field must be paired with the member whose value its
    // action changes.
    auto field = [&](engine::Handle<EditorField>& member, const char* name, const char* label,
                     void (EditPage::*act)(const std::string&)) {
        member = HandleOf(
            Field(name, root, label, px, fy, [page, act](const std::string& t) { (page->*act)(t); }));
        fy -= 31;
    };
    field(page->level, "level", "Level number", &EditPage::OnLevelEndEdit);
    field(page->inputBallCount, "ballCount", "Balls", &EditPage::OnBallCountEndEdit);
    field(page->inputStar1, "star1", "Star 1 score", &EditPage::OnStar1EndEdit);
    field(page->inputStar2, "star2", "Star 2 score", &EditPage::OnStar2EndEdit);
    field(page->inputStar3, "star3", "Star 3 score", &EditPage::OnStar3EndEdit);
    field(page->reward, "reward", "Coin reward", &EditPage::OnRewardEndEdit);
    field(page->inputvisibleHeight, "visibleHeight", "Visible height", &EditPage::OnVisibleHeightEndEdit);
    field(page->inputWidth, "width", "Width", &EditPage::OnWidthEndEdit);
    field(page->inputHeight, "height", "Height", &EditPage::OnHeightEndEdit);
    // Stands in the column of the boxes, right below width and height, as those two take effect on
    // the present board only through this button.
    Action("ChangeBoard", root, "Resize board", px + 140, fy, 84, 26, [page] { page->OnChangeBoard(); });
    fy -= 31;
    field(page->inputLife, "life", "Life of every row", &EditPage::OnLifeEndEdit);
    fy -= 6;
    Label("StatsTitle", root, "STATISTICS", px, fy, 120, 24, 14, kDim);
    page->avgBlock =
        HandleOf(Label("avgBlock", root, "", px, fy - 44, 280, 40, 14, kText, engine::BoxAlign::UpperLeft));
    // Its height depends on where the fields ended: fy is 341 here, so the text covers 34 to 291
    // and stays clear of the averages, which start at 297. One more field above would shorten it
    // by 31.
    page->blockCount =
        HandleOf(Label("blockCount", root, "", px, 34, 280, fy - 84, 12, kDim, engine::BoxAlign::UpperLeft));
    if (auto* t = page->blockCount.Get()) t->SetLineSpacing(0.92f);

    // Status line.
    Panel("StatusBar", root, 0, 0, kScreenW, 28, kBar);
    page->status = HandleOf(Label("Status", root, "", 12, 0, 840, 28, 13, kText));
    // A long verdict (every problem of a saved level) wraps and shrinks rather than runs off.
    page->status->SetWrap(true);
    page->status->SetShrinkToFit(true, 7, 13);
    page->status->SetLineSpacing(0.9f);
    Label("Hints", root, "L paint  R erase  M life  ,/. move  q/w turn  Tab row  Ctrl+S save", 860, 0, 412,
          28, 12, kDim, engine::BoxAlign::MiddleRight);
    (void)kPanelEdge;

    // ShowFields, OnClickObstacles and others call this, so title and highlight change at once and
    // not a frame later. It goes through a handle, so a call after the key handler is gone does
    // nothing.
    page->onShown = [k = engine::Handle<EditPageKeys>(keys)] {
        if (EditPageKeys* p = k.Get()) p->Refresh();
    };
    return page;
}

}  // namespace Quill
