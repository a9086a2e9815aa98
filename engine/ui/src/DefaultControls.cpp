/*
 * Builds ready-made controls as small trees of UI objects and returns the main component of each.
 * A builder creates the root object, gives it a default size where the control has one, adds the
 * child parts, and then hands those parts to the component that drives them. Missing sprites are
 * allowed: the parts are still made, with plain colours and without the sliced image type. Sizes
 * and positions are starting values that callers can change afterwards.
 */
#include "engine/ui/DefaultControls.h"

#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace engine::ui {

namespace {
const Color kTextDark = Color::FromBytes(0x32, 0x32, 0x32);

RectTransform* Rt(SceneObject* o) { return RectTransform::Of(o); }

Image* SlicedImage(SceneObject* o, const SpritePtr& sprite, Color color) {
    auto* img = o->AddComponent<Image>();
    img->SetSprite(sprite);
    img->SetColor(color);
    // Slicing is asked for only when there is a sprite to slice; otherwise the image keeps its
    // default type.
    if (sprite) img->SetType(Image::Type::Sliced);
    return img;
}
}  // namespace

Canvas* DefaultControls::CreateCanvas(std::string name, RenderMode mode, int sortingOrder, Camera* camera) {
    SceneObject* o = CreateUIObject(std::move(name));
    auto* canvas = o->AddComponent<Canvas>();
    o->AddComponent<CanvasScaler>();
    o->AddComponent<GraphicRaycaster>();
    canvas->SetSortingOrder(sortingOrder);
    // The camera goes in before the mode, so a switch to a camera mode already finds its camera.
    canvas->SetWorldCamera(camera);
    canvas->SetRenderMode(mode);
    return canvas;
}

Image* DefaultControls::CreateImage(std::string name, SceneObject* parent, SpritePtr sprite, Color color) {
    SceneObject* o = CreateUIObject(std::move(name), parent);
    auto* img = o->AddComponent<Image>();
    img->SetSprite(std::move(sprite));
    img->SetColor(color);
    return img;
}

Text* DefaultControls::CreateText(std::string name, SceneObject* parent, std::string text, float fontSize, Color color) {
    SceneObject* o = CreateUIObject(std::move(name), parent);
    Rt(o)->SetSizeDelta({160, 30});
    auto* t = o->AddComponent<Text>(std::move(text));
    t->SetFontSize(fontSize);
    t->SetColor(color);
    // Text lets pointers through by default, so a press on a button's label reaches the image
    // behind it. Callers that want touchable text turn this back on, as CreateToggle does.
    t->SetRaycastTarget(false);
    return t;
}

Button* DefaultControls::CreateButton(std::string name, SceneObject* parent, std::string label, const ControlSprites& s) {
    SceneObject* o = CreateUIObject(std::move(name), parent);
    Rt(o)->SetSizeDelta({160, 30});
    SlicedImage(o, s.button, Color::White());
    auto* button = o->AddComponent<Button>();
    auto* text = CreateText("Text", o, std::move(label), 24, kTextDark);
    // The label covers the whole button and follows it when the button is resized, replacing the
    // 160 x 30 that CreateText gave it.
    Rt(text->GetObject())->Stretch();
    return button;
}

Toggle* DefaultControls::CreateToggle(std::string name, SceneObject* parent, std::string label, const ControlSprites& s) {
    SceneObject* o = CreateUIObject(std::move(name), parent);
    Rt(o)->SetSizeDelta({160, 20});
    auto* toggle = o->AddComponent<Toggle>();
    SceneObject* bg = CreateUIObject("Background", o);
    auto* bgRt = Rt(bg);
    // Pinned to the top left corner: a centre at (10, -10) and a size of 20 x 20 put the box flush
    // with the left and top edges, whatever size the toggle takes later.
    bgRt->SetAnchors({0, 1}, {0, 1});
    bgRt->SetPivot({0.5f, 0.5f});
    bgRt->SetAnchoredPosition({10, -10});
    bgRt->SetSizeDelta({20, 20});
    auto* bgImg = SlicedImage(bg, s.background, Color::White());
    // Without a sprite the mark is a plain rectangle, so it turns dark to stand out from the white
    // box.
    auto* check = CreateImage("Checkmark", bg, s.checkmark, s.checkmark ? Color::White() : kTextDark);
    Rt(check->GetObject())->Stretch({3, 3}, {3, 3});
    check->SetRaycastTarget(false);
    auto* text = CreateText("Label", o, std::move(label), 24, kTextDark);
    auto* lrt = Rt(text->GetObject());
    // The inset of 23 clears the 20 wide box and leaves a gap of 3. At the default width the label
    // gets 160 - 23 - 5 = 132 units.
    lrt->Stretch({23, 1}, {5, 2});
    text->SetAlignment(TextAnchor::MiddleLeft);
    text->SetRaycastTarget(true);  // the label is part of what a finger can tap
    // The two graphics have separate roles: the box shows the press states, and the check mark
    // shows whether the toggle is on.
    toggle->SetTargetGraphic(bgImg);
    toggle->SetGraphic(check);
    return toggle;
}

Slider* DefaultControls::CreateSlider(std::string name, SceneObject* parent, const ControlSprites& s) {
    SceneObject* o = CreateUIObject(std::move(name), parent);
    Rt(o)->SetSizeDelta({160, 20});
    auto* bg = CreateImage("Background", o, s.background, Color::FromBytes(0xd0, 0xd0, 0xd0));
    Rt(bg->GetObject())->Stretch({0, 5}, {0, 5});
    if (s.background) bg->SetType(Image::Type::Sliced);
    SceneObject* fillArea = CreateUIObject("Fill Area", o);
    // The insets leave 160 - 5 - 15 = 140 units, the same length as the handle's area below, so
    // fill and handle cover equal distances.
    Rt(fillArea)->Stretch({5, 5}, {15, 5});
    auto* fill = CreateImage("Fill", fillArea, s.background, Color::FromBytes(0x5c, 0xc8, 0x6e));
    if (s.background) fill->SetType(Image::Type::Sliced);
    Rt(fill->GetObject())->SetAnchors({0, 0}, {0, 1});
    // The extra width adds to the anchor span: with both x anchors at 0 the fill is still 10 wide.
    Rt(fill->GetObject())->SetSizeDelta({10, 0});
    SceneObject* handleArea = CreateUIObject("Handle Slide Area", o);
    // The inset of 10 is half the handle's width of 20, so a handle centred on either end of this
    // area stays inside the control.
    Rt(handleArea)->Stretch({10, 0}, {10, 0});
    auto* handle = CreateImage("Handle", handleArea, s.knob, Color::White());
    Rt(handle->GetObject())->SetAnchors({0, 0}, {0, 1});
    Rt(handle->GetObject())->SetSizeDelta({20, 0});
    auto* slider = o->AddComponent<Slider>();
    slider->SetFillRect(Rt(fill->GetObject()));
    slider->SetHandleRect(Rt(handle->GetObject()));
    slider->SetTargetGraphic(handle);
    return slider;
}

Scrollbar* DefaultControls::CreateScrollbar(std::string name, SceneObject* parent, bool vertical, const ControlSprites& s) {
    SceneObject* o = CreateUIObject(std::move(name), parent);
    Rt(o)->SetSizeDelta(vertical ? Vec2{20, 160} : Vec2{160, 20});
    SlicedImage(o, s.background, Color::FromBytes(0xe0, 0xe0, 0xe0));
    SceneObject* area = CreateUIObject("Sliding Area", o);
    Rt(area)->Stretch({4, 4}, {4, 4});
    auto* handle = CreateImage("Handle", area, s.button, Color::FromBytes(0xa0, 0xa0, 0xa0));
    if (s.button) handle->SetType(Image::Type::Sliced);
    // With no extra size the handle is exactly as large as the span of its anchors within the
    // sliding area.
    Rt(handle->GetObject())->SetSizeDelta({0, 0});
    auto* bar = o->AddComponent<Scrollbar>();
    bar->direction = vertical ? ScrollbarDirection::BottomToTop : ScrollbarDirection::LeftToRight;
    bar->SetHandleRect(Rt(handle->GetObject()));
    bar->SetTargetGraphic(handle);
    return bar;
}

ScrollRect* DefaultControls::CreateScrollView(std::string name, SceneObject* parent, bool vertical, const ControlSprites& s) {
    SceneObject* o = CreateUIObject(std::move(name), parent);
    Rt(o)->SetSizeDelta({200, 200});
    SceneObject* viewport = CreateUIObject("Viewport", o);
    Rt(viewport)->Stretch();
    // The pivot is the top left corner, the same as the content's, so both are measured from the
    // corner where reading starts.
    Rt(viewport)->SetPivot({0, 1});
    viewport->AddComponent<RectMask2D>();
    // The viewport takes touches between the rows, so a drag anywhere scrolls.
    auto* hit = viewport->AddComponent<Image>();
    // The clear colour only hides the image. It remains a hit target, since that is a separate
    // flag which is on by default.
    hit->SetColor(Color::Clear());
    SceneObject* content = CreateUIObject("Content", viewport);
    auto* crt = Rt(content);
    if (vertical) {
        // The content spans the viewport's width and hangs from its top edge. With the pivot at
        // the top, added rows extend it downwards and the first row stays in place.
        crt->SetAnchors({0, 1}, {1, 1});
        crt->SetPivot({0, 1});
        crt->SetSizeDelta({0, 300});
        auto* group = content->AddComponent<VerticalLayoutGroup>();
        // Rows are stretched to the content's width but keep their own heights. The fitter then
        // sets the content's height from their total, so the 300 above is only a starting value.
        group->childControlWidth = true;
        group->childControlHeight = false;
        group->childForceExpandWidth = true;
        group->childForceExpandHeight = false;
        content->AddComponent<ContentSizeFitter>()->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
    } else {
        // The same arrangement turned sideways: full viewport height, held at the left edge, with
        // columns that keep their own widths and a fitted total width.
        crt->SetAnchors({0, 0}, {0, 1});
        crt->SetPivot({0, 1});
        crt->SetSizeDelta({300, 0});
        auto* group = content->AddComponent<HorizontalLayoutGroup>();
        group->childControlWidth = false;
        group->childControlHeight = true;
        group->childForceExpandWidth = false;
        group->childForceExpandHeight = true;
        content->AddComponent<ContentSizeFitter>()->SetHorizontalFit(ContentSizeFitter::FitMode::PreferredSize);
    }
    // Set after anchors and pivot, because the position is measured between them; zero puts the
    // content's top left corner on the viewport's.
    crt->SetAnchoredPosition({0, 0});
    auto* scroll = o->AddComponent<ScrollRect>();
    scroll->SetViewport(Rt(viewport));
    scroll->SetContent(crt);
    // Just one axis scrolls, the one along which the fitter lets the content grow.
    scroll->SetHorizontal(!vertical);
    scroll->SetVertical(vertical);
    (void)s;
    return scroll;
}

}  // namespace engine::ui
