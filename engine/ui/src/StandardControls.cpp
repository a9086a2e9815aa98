/*
 * Builds ready-made UI controls in code: the factories create an object, add child objects for its
 * parts and wire these to the control component. They return the component, and its object is
 * reached through GetObject. A null sprite is allowed and leaves a plain coloured image. Parts are
 * placed by anchors plus an extra size, so they follow their parent when it is resized.
 */
#include "engine/ui/StandardControls.h"

#include "engine/ui/CanvasHitTester.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace engine::ui {

namespace {
const Color kTextDark = Color::FromBytes(0x32, 0x32, 0x32);

RectTransform* Rt(SceneObject* o) { return RectTransform::Of(o); }

Image* SlicedImage(SceneObject* o, const SpritePtr& sprite, Color color) {
    auto* img = o->Attach<Image>();
    img->SetSprite(sprite);
    img->SetColor(color);
    // Sliced mode is set only with a sprite, as there are no borders to slice without one.
    if (sprite) img->SetType(Image::Type::Sliced);
    return img;
}
}  // namespace

Canvas* StandardControls::CreateCanvas(std::string name, CanvasMode mode, int drawOrder, Camera* camera) {
    SceneObject* o = CreateElement(std::move(name));
    auto* canvas = o->Attach<Canvas>();
    o->Attach<CanvasFit>();
    o->Attach<CanvasHitTester>();
    canvas->SetSortingOrder(drawOrder);
    canvas->SetCanvasCamera(camera);
    canvas->SetCanvasMode(mode);
    return canvas;
}

Image* StandardControls::CreateImage(std::string name, SceneObject* parent, SpritePtr sprite, Color color) {
    SceneObject* o = CreateElement(std::move(name), parent);
    auto* img = o->Attach<Image>();
    img->SetSprite(std::move(sprite));
    img->SetColor(color);
    return img;
}

Text* StandardControls::CreateText(std::string name, SceneObject* parent, std::string text, float fontSize,
                                   Color color) {
    SceneObject* o = CreateElement(std::move(name), parent);
    Rt(o)->SetExtraSize({160, 30});
    auto* t = o->Attach<Text>(std::move(text));
    t->SetFontSize(fontSize);
    t->SetColor(color);
    // Text lets touches through by default, so the label on a button doesn't take the press meant
    // for the control below it.
    t->SetHitTarget(false);
    return t;
}

Button* StandardControls::CreateButton(std::string name, SceneObject* parent, std::string label,
                                       const ControlSprites& s) {
    SceneObject* o = CreateElement(std::move(name), parent);
    Rt(o)->SetExtraSize({160, 30});
    SlicedImage(o, s.button, Color::White());
    auto* button = o->Attach<Button>();
    auto* text = CreateText("Text", o, std::move(label), 24, kTextDark);
    Rt(text->GetObject())->Stretch();
    return button;
}

Toggle* StandardControls::CreateToggle(std::string name, SceneObject* parent, std::string label,
                                       const ControlSprites& s) {
    SceneObject* o = CreateElement(std::move(name), parent);
    Rt(o)->SetExtraSize({160, 20});
    auto* toggle = o->Attach<Toggle>();
    SceneObject* bg = CreateElement("Background", o);
    auto* bgRt = Rt(bg);
    // The box is pinned to the top left corner. Its centre sits 10 in and 10 down, half its size
    // of 20, so its edges meet the corner exactly.
    bgRt->SetAnchors({0, 1}, {0, 1});
    bgRt->SetPivot({0.5f, 0.5f});
    bgRt->SetAnchorOffset({10, -10});
    bgRt->SetExtraSize({20, 20});
    auto* bgImg = SlicedImage(bg, s.background, Color::White());
    // White leaves a sprite in its own colours. Without a sprite, a dark block serves as the mark
    // so that it stands out from the white box.
    auto* check = CreateImage("Checkmark", bg, s.checkmark, s.checkmark ? Color::White() : kTextDark);
    Rt(check->GetObject())->Stretch({3, 3}, {3, 3});
    check->SetHitTarget(false);
    auto* text = CreateText("Label", o, std::move(label), 24, kTextDark);
    auto* lrt = Rt(text->GetObject());
    // The left inset of 23 clears the 20 wide box and leaves a gap of 3.
    lrt->Stretch({23, 1}, {5, 2});
    text->SetAlignment(BoxAlign::MiddleLeft);
    text->SetHitTarget(true);  // the label is part of what a finger can tap
    toggle->SetLookTarget(bgImg);
    toggle->SetVisual(check);
    return toggle;
}

Slider* StandardControls::CreateSlider(std::string name, SceneObject* parent, const ControlSprites& s) {
    SceneObject* o = CreateElement(std::move(name), parent);
    Rt(o)->SetExtraSize({160, 20});
    auto* bg = CreateImage("Background", o, s.background, Color::FromBytes(0xd0, 0xd0, 0xd0));
    Rt(bg->GetObject())->Stretch({0, 5}, {0, 5});
    if (s.background) bg->SetType(Image::Type::Sliced);
    // Slider writes anchors as fractions of the parent, so the fill needs an area of its own,
    // whose size sets how far it can reach.
    SceneObject* fillArea = CreateElement("Fill Area", o);
    Rt(fillArea)->Stretch({5, 5}, {15, 5});
    auto* fill = CreateImage("Fill", fillArea, s.background, Color::FromBytes(0x5c, 0xc8, 0x6e));
    if (s.background) fill->SetType(Image::Type::Sliced);
    Rt(fill->GetObject())->SetAnchors({0, 0}, {0, 1});
    Rt(fill->GetObject())->SetExtraSize({10, 0});
    // Slider also measures drags against this area. Insets of 10 on both sides leave 140 of the
    // default 160 as travel, so a 20 wide handle centred on either end stays within the control.
    SceneObject* handleArea = CreateElement("Handle Slide Area", o);
    Rt(handleArea)->Stretch({10, 0}, {10, 0});
    auto* handle = CreateImage("Handle", handleArea, s.knob, Color::White());
    Rt(handle->GetObject())->SetAnchors({0, 0}, {0, 1});
    Rt(handle->GetObject())->SetExtraSize({20, 0});
    auto* slider = o->Attach<Slider>();
    slider->SetFillRect(Rt(fill->GetObject()));
    slider->SetHandleRect(Rt(handle->GetObject()));
    slider->SetLookTarget(handle);
    return slider;
}

Scrollbar* StandardControls::CreateScrollbar(std::string name, SceneObject* parent, bool vertical,
                                             const ControlSprites& s) {
    SceneObject* o = CreateElement(std::move(name), parent);
    Rt(o)->SetExtraSize(vertical ? Vec2{20, 160} : Vec2{160, 20});
    SlicedImage(o, s.background, Color::FromBytes(0xe0, 0xe0, 0xe0));
    SceneObject* area = CreateElement("Sliding Area", o);
    Rt(area)->Stretch({4, 4}, {4, 4});
    auto* handle = CreateImage("Handle", area, s.button, Color::FromBytes(0xa0, 0xa0, 0xa0));
    if (s.button) handle->SetType(Image::Type::Sliced);
    // With no extra size, the handle's length comes from the anchors alone and matches the size
    // fraction set on the bar.
    Rt(handle->GetObject())->SetExtraSize({0, 0});
    auto* bar = o->Attach<Scrollbar>();
    bar->direction = vertical ? ScrollbarDirection::BottomToTop : ScrollbarDirection::LeftToRight;
    bar->SetHandleRect(Rt(handle->GetObject()));
    bar->SetLookTarget(handle);
    return bar;
}

ScrollView* StandardControls::CreateScrollView(std::string name, SceneObject* parent, bool vertical,
                                               const ControlSprites& s) {
    SceneObject* o = CreateElement(std::move(name), parent);
    Rt(o)->SetExtraSize({200, 200});
    // Being a direct child of the scroll view meets the viewport's part of the test in
    // ScrollbarLayout::Measure, which decides whether a bar may resize it.
    SceneObject* viewport = CreateElement("Viewport", o);
    Rt(viewport)->Stretch();
    Rt(viewport)->SetPivot({0, 1});
    viewport->Attach<RectClip>();
    // The viewport takes touches between the rows, so a drag anywhere scrolls.
    auto* hit = viewport->Attach<Image>();
    hit->SetColor(Color::Clear());
    SceneObject* content = CreateElement("Content", viewport);
    auto* crt = Rt(content);
    if (vertical) {
        // The content has the full width and hangs from the top edge, so a growing list extends
        // downward. The height of 300 is a starting value that FitToContent replaces with the
        // preferred height.
        crt->SetAnchors({0, 1}, {1, 1});
        crt->SetPivot({0, 1});
        crt->SetExtraSize({0, 300});
        auto* group = content->Attach<ColumnLayout>();
        group->sizeChildWidth = true;
        group->sizeChildHeight = false;
        group->stretchChildWidth = true;
        group->stretchChildHeight = false;
        content->Attach<FitToContent>()->SetVerticalFit(FitToContent::FitMode::PreferredSize);
    } else {
        // The same arrangement turned sideways: full height, fixed to the left edge and growing to
        // the right.
        crt->SetAnchors({0, 0}, {0, 1});
        crt->SetPivot({0, 1});
        crt->SetExtraSize({300, 0});
        auto* group = content->Attach<RowLayout>();
        group->sizeChildWidth = false;
        group->sizeChildHeight = true;
        group->stretchChildWidth = false;
        group->stretchChildHeight = true;
        content->Attach<FitToContent>()->SetHorizontalFit(FitToContent::FitMode::PreferredSize);
    }
    // With the pivot at the top left, a zero offset shows the start of the content.
    crt->SetAnchorOffset({0, 0});
    auto* scroll = o->Attach<ScrollView>();
    scroll->SetViewport(Rt(viewport));
    scroll->SetContent(crt);
    scroll->SetHorizontal(!vertical);
    scroll->SetVertical(vertical);
    (void)s;
    // No scrollbars are made here, so a caller that wants them adds them separately.
    return scroll;
}

}  // namespace engine::ui
