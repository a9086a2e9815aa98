/*
 * Builds the recurring pieces of the game's screens and popups in code: images, labels, buttons,
 * panels, counters and star rows. Small builders create one element and pin it to an anchor point
 * of its parent; the larger ones are put together from them and hand back the part a caller still
 * needs, such as the panel body or the value text. Decoration is taken out of hit testing, so a
 * button's touch goes to its own transparent image. Two helpers work on finished elements: one
 * pops a row of stars over time, the other fades the visuals below an object.
 */
#include "UiKit.h"

#include "Zozid/APSound.h"
#include "Zozid/CustomPopupAnimation.h"
#include "Zozid/Widgets.h"
#include "engine/SceneObject.h"
#include "engine/TweenShortcuts.h"
#include "engine/media/Sprite.h"

namespace tarnwhistle::ui {

const Color kBrown = Color::FromBytes(0x7a, 0x4a, 0x1e);
const Color kCream = Color::FromBytes(0xff, 0xf4, 0xd6);
// Slice borders keep their size while the rest of the sprite stretches. Passing one of these to
// Sprite selects sliced drawing; an all-zero border selects drawing that keeps the aspect.
const eui::SpriteBorder kPanelSlices{40, 40, 40, 40};
const eui::SpriteBorder kRibbonSlices{40, 12, 40, 12};
const eui::SpriteBorder kButtonSlices{32, 34, 32, 30};
const eui::SpriteBorder kWellSlices{16, 16, 16, 16};

// With both anchors on one point the anchored span is zero, so the extra size is the whole size of
// the element. Replaces whatever anchors, size and offset the element had.
eui::RectTransform* Place(engine::Component* c, Vec2 anchor, Vec2 pos, Vec2 size) {
    auto* rt = eui::RectTransform::Of(c->GetObject());
    rt->SetAnchors(anchor, anchor);
    rt->SetExtraSize(size);
    rt->SetAnchorOffset(pos);
    return rt;
}

// A sliced image fills the given size exactly, while an unsliced one keeps its proportions inside
// it.
eui::Image* Sprite(engine::SceneObject* parent, const std::string& name, const std::string& sprite,
                   Vec2 anchor, Vec2 pos, Vec2 size, eui::SpriteBorder slices, Color tint) {
    eui::Image* img = eui::StandardControls::CreateImage(name, parent, engine::Sprites::Get(sprite), tint);
    if (!slices.IsZero()) {
        img->SetType(eui::Image::Type::Sliced);
        img->SetBorder(slices);
    } else {
        img->keepAspect = true;
    }
    img->SetHitTarget(false);
    Place(img, anchor, pos, size);
    return img;
}

// Has no sprite, just the colour, and follows the parent's size. Unlike Sprite and Label it leaves
// the hit target setting as created.
eui::Image* Fill(engine::SceneObject* parent, const std::string& name, Color color) {
    eui::Image* img = eui::StandardControls::CreateImage(name, parent, nullptr, color);
    eui::RectTransform::Of(img->GetObject())->Stretch();
    return img;
}

eui::Text* Label(engine::SceneObject* parent, const std::string& name, const std::string& text, float size,
                 Color color, Vec2 anchor, Vec2 pos, Vec2 box, bool shadow) {
    eui::Text* t = eui::StandardControls::CreateText(name, parent, text, size, color);
    t->SetHitTarget(false);
    Place(t, anchor, pos, box);
    if (shadow) {
        auto* s = t->GetObject()->Attach<eui::DropShadow>();
        s->shadowColor = Color(0, 0, 0, 0.35f);
        s->shadowOffset = {0, -3};
    }
    return t;
}

// Both buttons hang from the bottom centre of the parent. At 240 wide and 134 off the middle, they
// leave a gap of 28 between them. Only the video button is returned; the claim button has to be
// found by its name.
eui::Button* ClaimButtons(engine::SceneObject* parent, float y, std::function<void()> onClaim,
                          std::function<void()> onVideo) {
    Button(parent,
           {.name = "Claim",
            .sprite = "ui_btn_green",
            .caption = "领取",
            .anchor = {0.5f, 0},
            .pos = {-134, y},
            .size = {240, 100},
            .fontSize = 40},
           std::move(onClaim));
    return Button(parent,
                  {.name = "Video",
                   .sprite = "ui_btn_orange",
                   .caption = "双倍领取",
                   .anchor = {0.5f, 0},
                   .pos = {134, y},
                   .size = {240, 100},
                   .fontSize = 36},
                  std::move(onVideo));
}

eui::Button* CornerCloseButton(engine::SceneObject* panel, std::function<void()> onClick) {
    return Button(panel,
                  {.name = "Close",
                   .sprite = "ui_btn_orange",
                   .caption = "X",
                   .anchor = {1, 1},
                   .pos = {-24, -24},
                   .size = {72, 72},
                   .fontSize = 36},
                  std::move(onClick));
}

// The outer object holds the touch area, the button and the press feedback, and its child "Look"
// holds everything visible. Art, icon and caption are created in that order. An empty sprite, icon
// or caption in the style leaves that part out.
eui::Button* Button(engine::SceneObject* parent, const ButtonStyle& style, std::function<void()> onClick) {
    engine::SceneObject* o = eui::CreateElement(style.name, parent);
    auto* rt = eui::RectTransform::Of(o);
    rt->SetAnchors(style.anchor, style.anchor);
    rt->SetExtraSize(style.size);
    rt->SetAnchorOffset(style.pos);
    // The art sits in a child so the press feedback scales it without moving the touch area.
    engine::SceneObject* look = eui::CreateElement("Look", o);
    eui::RectTransform::Of(look)->Stretch();
    // Alpha 0 keeps the touch image invisible, yet it still gives the button an area of the full
    // size to hit.
    eui::Image* hit = o->Attach<eui::Image>();
    hit->SetColor(Color(1, 1, 1, 0));
    if (!style.sprite.empty()) {
        eui::Image* art = Sprite(look, "Art", style.sprite, {0.5f, 0.5f}, {0, 0}, style.size,
                                 style.sliced ? kButtonSlices : eui::SpriteBorder{});
        eui::RectTransform::Of(art->GetObject())->Stretch();
    }
    const bool hasCaption = !style.caption.empty();
    if (!style.icon.empty()) {
        // Beside a caption, or on a wide button that gets a label of its own, the icon sits left.
        const bool left = hasCaption || style.size.x > style.iconSize.x * 2.5f;
        // The icon's centre is measured from the middle of the button. A 240 wide button with a 60
        // wide icon passes the width test (240 > 150) and puts it at -120 + 30 + 14 = -76.
        const Vec2 at = left ? Vec2{-style.size.x / 2 + style.iconSize.x / 2 + 14, 4} : Vec2{0, 3};
        Sprite(look, "Icon", style.icon, {0.5f, 0.5f}, at, style.iconSize);
    }
    if (hasCaption) {
        eui::Text* t = Label(look, "Text", style.caption, style.fontSize, Color::White(), {0.5f, 0.5f},
                             {0, 0}, style.size, true);
        // Keeps the caption clear of the icon: a 60 wide icon moves the text's left edge in by 70,
        // and the caption is centred in what remains.
        const float left = style.icon.empty() ? 0 : style.iconSize.x + 10;
        eui::RectTransform::Of(t->GetObject())->Stretch({left, 8}, {0, 0});
    }
    auto* button = o->Attach<eui::Button>();
    button->SetLookTarget(hit);
    auto* feedback = o->Attach<Zozid::ButtonScaleUpDown>();
    feedback->target = engine::Handle<engine::SceneObject>(look);
    feedback->scaleFactor = 0.92f;
    // The listener owns the callback, so it lives as long as the button's event does. An empty
    // function is allowed and makes the tap do nothing, where calling it would throw.
    button->onClick().AddListener([fn = std::move(onClick)] {
        if (fn) fn();
    });
    return button;
}

// Dresses the popup object o and returns the body, to which callers add their content. The curtain
// is a sibling of the body, not its parent, so the animation can treat the two separately and the
// body's movement does not carry the curtain along.
engine::SceneObject* PopupBody(engine::SceneObject* o, const std::string& title, Vec2 size, PanelLook look) {
    eui::Image* curtain = Fill(o, "Curtain", Color(0, 0, 0, 0.7f));
    eui::Image* body = Sprite(o, "Body", "ui_panel", {0.5f, 0.5f}, look.offset, size, kPanelSlices);
    auto* shadow = body->GetObject()->Attach<eui::DropShadow>();
    shadow->shadowColor = Color(0, 0, 0, 0.3f);
    shadow->shadowOffset = {0, -12};
    eui::Image* ribbon = Sprite(body->GetObject(), "Ribbon", "ui_ribbon", {0.5f, 1}, {0, 8},
                                {look.ribbonWidth, look.ribbonHeight}, kRibbonSlices);
    eui::Text* t = Label(ribbon->GetObject(), look.titleName, title, look.titleSize, Color::White(),
                         {0.5f, 0.5f}, {0, 0}, {look.ribbonWidth, look.ribbonHeight}, true);
    eui::RectTransform::Of(t->GetObject())->Stretch({0, 20}, {0, 0});
    // An optional way out for callers that change the title later; a null pointer means they do
    // not need it.
    if (look.title) *look.title = t;
    auto* anim = o->Attach<Zozid::CustomPopupAnimation>();
    anim->target = engine::Handle<engine::SceneObject>(body->GetObject());
    anim->curtain = engine::Handle<eui::Image>(curtain);
    anim->onRealClock = look.onRealClock;
    return body->GetObject();
}

// Appends to both lists and does not clear them, so they should come in empty. A star and its
// burst get the same index, which PopStars relies on. The middle star sits 25 higher than its
// neighbours.
void BuildStarRow(engine::SceneObject* b, StarRowLook look,
                  std::vector<engine::Handle<engine::SceneObject>>& stars,
                  std::vector<engine::Handle<engine::SceneObject>>& bursts) {
    Sprite(b, "Glow", "fx_glow", {0.5f, 0.5f}, {0, look.y + 15}, {380, look.glowHeight}, {},
           Color::FromBytes(0xff, 0xd8, 0x60, 0x90));
    const Vec2 at[3] = {{-140, look.y}, {0, look.y + 25}, {140, look.y}};
    const float size[3] = {look.sideSize, look.middleSize, look.sideSize};
    for (int i = 0; i < 3; ++i) {
        Sprite(b, "StarSlot" + std::to_string(i), "ui_star_off", {0.5f, 0.5f}, at[i], {size[i], size[i]});
        eui::Image* burst = Sprite(b, "Burst" + std::to_string(i), "fx_star", {0.5f, 0.5f}, at[i],
                                   {size[i] * look.burstScale, size[i] * look.burstScale}, {},
                                   Color::FromBytes(0xff, 0xe0, 0x70, 0xd0));
        // Bursts wait switched off until PopStars turns them on; the stars stay live as built.
        burst->GetObject()->SetLive(false);
        bursts.emplace_back(burst->GetObject());
        eui::Image* star =
            Sprite(b, "Star" + std::to_string(i), "ui_star", {0.5f, 0.5f}, at[i], {size[i], size[i]});
        stars.emplace_back(star->GetObject());
    }
}

// Pops the first count stars one after another, 0.25 seconds each, so three take 0.75 seconds. A
// count above the list's size is cut to it, and 0 or less ends at once. The lists are held by
// reference across the waits, so they must outlive the routine. It neither switches stars on nor
// sets their starting scale.
engine::Routine PopStars(const std::vector<engine::Handle<engine::SceneObject>>& stars,
                         const std::vector<engine::Handle<engine::SceneObject>>& bursts, int count) {
    for (int i = 0; i < count && i < static_cast<int>(stars.size()); ++i) {
        const auto at = static_cast<std::size_t>(i);
        Zozid::APSound::Play("star");
        if (engine::SceneObject* s = stars[at].Get()) engine::TweenScale(s, 1.2f, 0.1f);
        // The burst list may be shorter than the star list; such a star pops without one.
        if (at < bursts.size())
            if (engine::SceneObject* p = bursts[at].Get()) p->SetLive(true);
        co_await engine::Sleep(0.1f);
        // The handle is resolved again because the star may have been destroyed during the wait.
        if (engine::SceneObject* s = stars[at].Get()) engine::TweenScale(s, 1.0f, 0.1f);
        co_await engine::Sleep(0.15f);
    }
}

// Each screen gets a canvas of its own, so drawOrder decides how whole screens stack, and its own
// hit tester, so its buttons can receive touches.
engine::SceneObject* ScreenObject(engine::SceneObject* manager, const std::string& name, int drawOrder) {
    engine::SceneObject* o = eui::CreateElement(name, manager);
    auto* canvas = o->Attach<eui::Canvas>();
    canvas->SetSortingOrder(drawOrder);
    o->Attach<eui::CanvasFit>();
    o->Attach<eui::CanvasHitTester>();
    eui::RectTransform::Of(o)->Stretch();
    return o;
}

// The pill's height drives the layout: at 50 high the icon is 56 square and the text starts 50
// from the left edge, clear of it. Returns the value text, whose parent is the pill.
eui::Text* Counter(engine::SceneObject* parent, const std::string& name, const std::string& icon, Vec2 anchor,
                   Vec2 pos, Vec2 size) {
    eui::Image* pill = Sprite(parent, name, "ui_well", anchor, pos, size, kWellSlices, Color(0, 0, 0, 0.35f));
    Sprite(pill->GetObject(), "Icon", icon, {0, 0.5f}, {22, 2}, {size.y + 6, size.y + 6});
    eui::Text* t =
        Label(pill->GetObject(), "Value", "0", 30, Color::White(), {0.5f, 0.5f}, {0, 0}, size, true);
    eui::RectTransform::Of(t->GetObject())->Stretch({size.y, 0}, {8, 0});
    return t;
}

// Writes two handles for the caller: the text that shows the amount, and the icon's rectangle as
// the landing spot.
void CoinCounter(engine::SceneObject* parent, Vec2 anchor, Vec2 pos, Vec2 size,
                 engine::Handle<eui::Text>& value, engine::Handle<eui::RectTransform>& landing) {
    eui::Text* t = Counter(parent, "Coins", "ui_coin", anchor, pos, size);
    value = engine::Handle<eui::Text>(t);
    // Goes from the value text up to the pill and down to its icon, so it depends on Counter's
    // layout and on the child name "Icon".
    landing =
        engine::Handle<eui::RectTransform>(eui::RectTransform::Of(t->GetObject()->Parent()->Find("Icon")));
}

// Walks down through all descendants but leaves the object passed in untouched. Pass the button
// itself: from its panel, the button's transparent image would be a descendant too and would take
// on the alpha.
void FadeImages(engine::SceneObject* object, float alpha, float seconds) {
    if (!object) return;
    // The look of a button is its art, icon and caption; the transparent touch area stays as it is.
    for (int i = 0; i < object->ChildCount(); ++i) {
        engine::SceneObject* child = object->GetChild(i);
        FadeImages(child, alpha, seconds);
        auto* g = child->Attached<eui::Visual>();
        if (!g) continue;
        // A duration of 0 or less sets the alpha at once, without a tween. Either way every visual
        // ends at the same alpha, whatever it had before.
        if (seconds <= 0) {
            g->SetAlpha(alpha);
        } else {
            engine::tween_detail::Bind(
                g, engine::TweenFade([g] { return g->color(); }, [g](Color c) { g->SetColor(c); }, alpha,
                                     seconds));
        }
    }
}

}  // namespace tarnwhistle::ui
