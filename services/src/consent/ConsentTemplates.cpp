// The consent screens' templates: one layout per screen (and per orientation for the EU and Korean
// screens), with each control bound to its screen's handler. Label texts carry the placeholders
// that Initialize fills ({0} the company, and on the Korean screen {1} the privacy-policy address,
// {2} and {3} the support address).
#include "Quorvane/GDPR/ConsentScreens.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/ui/Ui.h"

namespace Quorvane {

namespace {

namespace ui = engine::ui;
using engine::Color;
using engine::Vec2;

// Components run from 0 to 1. The backdrop's alpha of 0.96 lets a trace of the scene through; the
// other three colours are opaque.
const Color kBackdrop = Color(0.11f, 0.14f, 0.22f, 0.96f);
const Color kCard = Color(0.98f, 0.97f, 0.94f, 1);
const Color kInk = Color(0.16f, 0.17f, 0.2f, 1);
const Color kLink = Color(0.13f, 0.4f, 0.8f, 1);

// Both anchors are the same point, so the control does not stretch with its parent and the extra
// size is its whole size. With the pivot in the middle, pos is where the centre lies relative to
// the anchor: pos {0, 250} and size {960, 60} cover y from 220 to 280 and x from -480 to 480.
ui::RectTransform* Place(engine::Component* c, Vec2 anchor, Vec2 pos, Vec2 size) {
    auto* rt = ui::RectTransform::Of(c->GetObject());
    rt->SetAnchors(anchor, anchor);
    rt->SetPivot({0.5f, 0.5f});
    rt->SetExtraSize(size);
    rt->SetAnchorOffset(pos);
    return rt;
}

// The full-screen backdrop and the card in its middle; returns the card.
engine::SceneObject* Card(engine::SceneObject& root, Vec2 size) {
    // The root has to fill its parent first, as the backdrop is stretched to the root and the card
    // is centred in it.
    ui::RectTransform::Of(&root)->Stretch();
    ui::Image* back = ui::StandardControls::CreateImage("Backdrop", &root, nullptr, kBackdrop);
    ui::RectTransform::Of(back->GetObject())->Stretch();
    ui::Image* card = ui::StandardControls::CreateImage("Card", &root, nullptr, kCard);
    Place(card, {0.5f, 0.5f}, {0, 0}, size);
    // The builders parent their controls to the card, so the positions they pass count from the
    // card's centre.
    return card->GetObject();
}

// Text wraps within size.x, but the box does not grow with it: a longer wording needs a larger
// height from the caller, and room below. Titles override the default left alignment.
ui::Text* Words(engine::SceneObject* parent, const std::string& name, const std::string& text, Vec2 pos,
                Vec2 size, float fontSize, Color color = kInk,
                engine::BoxAlign align = engine::BoxAlign::MiddleLeft) {
    ui::Text* t = ui::StandardControls::CreateText(name, parent, text, fontSize, color);
    Place(t, {0.5f, 0.5f}, pos, size);
    t->SetWrap(true);
    t->SetAlignment(align);
    return t;
}

// A check box with its wrapped label beside it; the label is the toggle's own, so a tap on the
// words also toggles.
ui::Toggle* Check(engine::SceneObject* parent, const std::string& name, const std::string& label, Vec2 pos,
                  Vec2 size) {
    // The children are looked up by the names "Background" and "Label", which CreateToggle must
    // have given them.
    ui::Toggle* t = ui::StandardControls::CreateToggle(name, parent, label);
    Place(t, {0.5f, 0.5f}, pos, size);
    auto* bg = ui::RectTransform::Of(t->GetObject()->Find("Background"));
    bg->SetAnchors({0, 0.5f}, {0, 0.5f});
    bg->SetExtraSize({40, 40});
    // The 40-wide box is centred 24 from the left edge, so it covers 4 to 44. The label starts at
    // 58, which leaves a gap of 14.
    bg->SetAnchorOffset({24, 0});
    if (auto* img = t->GetObject()->Find("Background")->Attached<ui::Image>())
        img->SetColor(Color(0.85f, 0.86f, 0.9f, 1));
    ui::Text* text = t->GetObject()->Find("Label")->Attached<ui::Text>();
    ui::RectTransform::Of(text->GetObject())->Stretch({58, 0}, {0, 0});
    text->SetFontSize(22);
    text->SetWrap(true);
    return t;
}

ui::Button* Link(engine::SceneObject* parent, const std::string& name, const std::string& label, Vec2 pos,
                 Vec2 size) {
    ui::Button* b = ui::StandardControls::CreateButton(name, parent, label);
    Place(b, {0.5f, 0.5f}, pos, size);
    // The image is made fully transparent instead of being removed, so only the coloured words
    // show while the button keeps its graphic.
    b->GetObject()->Attached<ui::Image>()->SetColor(Color(0, 0, 0, 0));
    if (auto* t = b->GetObject()->Find("Text")->Attached<ui::Text>()) {
        t->SetColor(kLink);
        t->SetFontSize(22);
    }
    return b;
}

// The object is named "StartButton" whatever the label says, the Save button included. The image's
// colour is not set here: that is left to the builder or to the screen's Initialize.
ui::Button* Start(engine::SceneObject* parent, const std::string& label, Vec2 pos, Vec2 size) {
    ui::Button* b = ui::StandardControls::CreateButton("StartButton", parent, label);
    Place(b, {0.5f, 0.5f}, pos, size);
    if (auto* t = b->GetObject()->Find("Text")->Attached<ui::Text>()) {
        t->SetColor(Color::White());
        t->SetFontSize(30);
    }
    return b;
}

// A tap on `b` runs the screen's handler while the screen lives.
template <class Screen>
void OnClick(ui::Button* b, Screen* screen, void (Screen::*handler)()) {
    // The listener holds a handle and not the raw pointer, so once the screen is destroyed the
    // test below fails and the tap is ignored.
    b->onClick().AddListener([s = engine::Handle<Screen>(screen), handler] {
        if (s) (s.Get()->*handler)();
    });
}

// A change of `t` runs the screen's handler with the new state while the screen lives.
template <class Screen>
void OnToggle(ui::Toggle* t, Screen* screen, void (Screen::*handler)(bool)) {
    // The handle and the member pointer are captured by value, since the listener outlives this
    // call and its parameters.
    t->onValueChanged().AddListener([s = engine::Handle<Screen>(screen), handler](bool on) {
        if (s) (s.Get()->*handler)(on);
    });
}

// The terms block the EU screen and the rest of the world's share, bound to the same handlers:
// the terms check box, its two links, the partners link and the start button.
template <class Screen>
void BindTerms(Screen* screen, ui::Toggle* tos, ui::Button* tosLink, ui::Button* ppLink, ui::Button* partners,
               ui::Button* start) {
    // Compiles only for a screen class that has all five handlers under exactly these names, odd
    // spelling included. The EU screen's ads box is not covered and is bound by its builder.
    OnToggle(tos, screen, &Screen::OnValueChangeTermsOfServiceToggle);
    OnClick(start, screen, &Screen::OnClickStartPlayingButton);
    OnClick(tosLink, screen, &Screen::OnClickTermsOfSercvicesLink);
    OnClick(ppLink, screen, &Screen::OnClickPrivacyPolicyLink);
    OnClick(partners, screen, &Screen::OnClickAdvertisingNetworksAndTheirPartnersLink);
}

// ---------------------------------------------------------------- EU

void BuildEU(engine::SceneObject& root, bool landscape) {
    // The screen is attached before the controls are made; its handles are filled at the end, once
    // the controls exist. The card fits the flow's design sizes: 1060 x 590 in 1136 x 640 leaves
    // 38 at the sides and 25 above and below, and 580 x 980 in 640 x 1136 leaves 30 and 78.
    auto* screen = root.Attach<ConsentEU>();
    engine::SceneObject* card = Card(root, landscape ? Vec2{1060, 590} : Vec2{580, 980});
    const float w = landscape ? 960.f : 500.f;
    // Centre of the title. In landscape it covers 220 to 280, 15 short of the card's edge at 295;
    // in portrait 400 to 460, 30 short of the edge at 490.
    const float top = landscape ? 250.f : 430.f;
    Words(card, "Title", "Before you play", {0, top}, {w, 60}, 36, kInk, engine::BoxAlign::MiddleCenter);
    Words(card, "Intro",
          "We care about your privacy. Please read and accept our terms to start. You can change your ad "
          "choice later in the settings.",
          {0, top - (landscape ? 80.f : 100.f)}, {w, landscape ? 70.f : 110.f}, 22);
    // From here y steps down row by row: terms box, links, ads box, partners link. Landscape gives
    // 80, 20, -60 and -120; portrait gives 190, 110, 0 and -90. A change to one step moves all the
    // rows after it.
    float y = top - (landscape ? 170.f : 240.f);
    ui::Toggle* tos =
        Check(card, "TermsOfServiceToggle", "I agree to the Terms of Service and the Privacy Policy of {0}.",
              {0, y}, {w, 80});
    y -= landscape ? 60.f : 80.f;
    // The two links share a row. In landscape they cover -410 to -190 and -190 to 30, so they
    // touch without overlapping; in portrait -240 to -20 and 0 to 220.
    auto* tosLink =
        Link(card, "TermsOfServiceLink", "Terms of Service", {landscape ? -300.f : -130.f, y}, {220, 44});
    auto* ppLink =
        Link(card, "PrivacyPolicyLink", "Privacy Policy", {landscape ? -80.f : 110.f, y}, {220, 44});
    y -= landscape ? 80.f : 110.f;
    // This label has a {0} of its own, which is why the screen is given it as a second company
    // label below.
    ui::Toggle* ads =
        Check(card, "TargetingAdsToggle",
              "(Optional) I agree that {0} and its advertising partners may use my data to show me ads "
              "that suit me.",
              {0, y}, {w, 100});
    y -= landscape ? 60.f : 90.f;
    auto* partners =
        Link(card, "AdvertisingPartnersLink", "Advertising networks and their partners", {0, y}, {w, 44});
    // Placed from the card's centre and not from y, so it stays put when rows move. In landscape
    // its top is at -190 and the partners link ends at -142; further rows have to fit between
    // them.
    ui::Button* start = Start(card, "Start playing", {0, landscape ? -235.f : -400.f}, {360, 90});

    // The flow calls Initialize after the spawn has returned, and Initialize skips empty handles.
    // A control not handed over here would therefore stay unfilled without an error.
    screen->termsOfServiceToggle = engine::Handle<ui::Toggle>(tos);
    screen->targetingAdsToggle = engine::Handle<ui::Toggle>(ads);
    screen->startButtonImage = engine::Handle<ui::Image>(start->GetObject()->Attached<ui::Image>());
    screen->termsOfServiceCompanyLabel =
        engine::Handle<ui::Text>(tos->GetObject()->Find("Label")->Attached<ui::Text>());
    screen->personalCompanyLabel =
        engine::Handle<ui::Text>(ads->GetObject()->Find("Label")->Attached<ui::Text>());
    BindTerms(screen, tos, tosLink, ppLink, partners, start);
    // Bound on its own because BindTerms also serves a screen without an ads box.
    OnToggle(ads, screen, &ConsentEU::OnValueChangeTargetingAdsToggle);
}

// ---------------------------------------------------------------- Korea

void BuildKR(engine::SceneObject& root, bool landscape) {
    // Card, title and start button sit as on the EU screen. There are no link buttons; the
    // addresses appear in the body text.
    auto* screen = root.Attach<ConsentKR>();
    engine::SceneObject* card = Card(root, landscape ? Vec2{1060, 590} : Vec2{580, 980});
    const float w = landscape ? 960.f : 500.f;
    const float top = landscape ? 250.f : 430.f;
    Words(card, "Title", "이용 약관 동의", {0, top}, {w, 60}, 36, kInk, engine::BoxAlign::MiddleCenter);
    // All four marks are in this one label, so Initialize fills it in a single Format call.
    ui::Text* body = Words(card, "TermsOfServicesLabel",
                           "{0}의 서비스를 이용하시려면 이용 약관과 개인정보 처리방침({1})에 동의해 주세요. "
                           "문의: {2}\n동의를 철회하려면 {3}로 연락해 주세요.",
                           {0, top - (landscape ? 110.f : 170.f)}, {w, landscape ? 130.f : 220.f}, 22);
    // The rows come out at 10 and -70 in landscape, 70 and -30 in portrait. In landscape the body
    // ends at 75 and the first box begins at 45, which leaves 30 between them.
    float y = top - (landscape ? 240.f : 360.f);
    ui::Toggle* tos = Check(card, "TermsOfServiceToggle", "이용 약관에 동의합니다. (필수)", {0, y}, {w, 70});
    y -= landscape ? 80.f : 100.f;
    ui::Toggle* pp =
        Check(card, "ProtectionPolicyToggle", "개인정보 수집 및 이용에 동의합니다. (필수)", {0, y}, {w, 70});
    ui::Button* start = Start(card, "게임 시작", {0, landscape ? -235.f : -400.f}, {360, 90});
    // The look for unticked boxes is set here because ConsentKR::Initialize, unlike the EU and
    // world versions, does not set it.
    start->GetObject()->Attached<ui::Image>()->SetColor(screen->buttonSprites[0]);

    screen->termsOfServiceToggle = engine::Handle<ui::Toggle>(tos);
    screen->protectionPolicyToggle = engine::Handle<ui::Toggle>(pp);
    screen->termsOfServicesLabel = engine::Handle<ui::Text>(body);
    screen->startButtonImage = engine::Handle<ui::Image>(start->GetObject()->Attached<ui::Image>());
    // Despite their names, these two handlers run on a change of the toggle and take its new
    // state.
    OnToggle(tos, screen, &ConsentKR::OnClickTermsOfServiceToggle);
    OnToggle(pp, screen, &ConsentKR::OnClickProtectionPolicyToggle);
    OnClick(start, screen, &ConsentKR::OnClickStartPlayingButton);
}

// ---------------------------------------------------------------- the rest of the world

void BuildWorld(engine::SceneObject& root) {
    // One fixed layout with no orientation variant. The card reaches 430 up and down from its
    // centre: the title ends at 400 and the start button at -375.
    auto* screen = root.Attach<ConsentWorld>();
    engine::SceneObject* card = Card(root, {580, 860});
    Words(card, "Title", "Welcome", {0, 370}, {500, 60}, 36, kInk, engine::BoxAlign::MiddleCenter);
    Words(card, "Intro", "Please read our terms before you start playing.", {0, 280}, {500, 80}, 22);
    ui::Toggle* tos =
        Check(card, "TermsOfServiceToggle", "I agree to the Terms of Service and the Privacy Policy of {0}.",
              {0, 160}, {500, 80});
    auto* tosLink = Link(card, "TermsOfServiceLink", "Terms of Service", {-130, 60}, {220, 44});
    auto* ppLink = Link(card, "PrivacyPolicyLink", "Privacy Policy", {110, 60}, {220, 44});
    auto* partners =
        Link(card, "AdvertisingPartnersLink", "Advertising networks and their partners", {0, -20}, {500, 44});
    ui::Button* start = Start(card, "Start playing", {0, -330}, {360, 90});

    screen->termsOfServiceToggle = engine::Handle<ui::Toggle>(tos);
    screen->startButtonImage = engine::Handle<ui::Image>(start->GetObject()->Attached<ui::Image>());
    // The company's name stands in the check box's own label, so that label is the one handed over
    // for filling.
    screen->termsOfServiceLabel =
        engine::Handle<ui::Text>(tos->GetObject()->Find("Label")->Attached<ui::Text>());
    BindTerms(screen, tos, tosLink, ppLink, partners, start);
}

// ---------------------------------------------------------------- targeting-ads setting

void BuildTargetingAds(engine::SceneObject& root) {
    // The screen gets no start-button handle, as nothing changes that button's look later.
    auto* screen = root.Attach<ConsentTargetingAds>();
    engine::SceneObject* card = Card(root, {580, 800});
    Words(card, "Title", "Personalised ads", {0, 330}, {500, 60}, 36, kInk, engine::BoxAlign::MiddleCenter);
    ui::Text* label =
        Words(card, "TermsOfServiceLabel",
              "{0} and its advertising partners may use your data to show you ads that suit you. "
              "Turn this off to see ads that are not personalised.",
              {0, 210}, {500, 150}, 22);
    ui::Toggle* ads = Check(card, "TargetingAdsToggle", "Show me personalised ads", {0, 80}, {500, 70});
    auto* partners =
        Link(card, "AdvertisingPartnersLink", "Advertising networks and their partners", {0, -10}, {500, 44});
    auto* here = Link(card, "HereLink", "Read more here", {0, -70}, {500, 44});
    ui::Button* save = Start(card, "Save", {0, -300}, {300, 90});
    // Look 1 from the beginning: saving is possible with the toggle on or off.
    save->GetObject()->Attached<ui::Image>()->SetColor(screen->buttonSprites[1]);

    screen->targetingAdsToggle = engine::Handle<ui::Toggle>(ads);
    // Here the {0} is in the paragraph above the toggle, not in the toggle's label.
    screen->termsOfServiceLabel = engine::Handle<ui::Text>(label);
    OnToggle(ads, screen, &ConsentTargetingAds::OnClickTargetingAdsToggle);
    OnClick(partners, screen, &ConsentTargetingAds::OnClickAdvertisingNetworksAndTheirPartnersLink);
    OnClick(here, screen, &ConsentTargetingAds::OnClickHereLink);
    OnClick(save, screen, &ConsentTargetingAds::OnClickSaveButton);
}

}  // namespace

void RegisterConsentScreenTemplates(engine::Templates& templates) {
    // Screens start hidden: the flow initialises one, then shows it.
    for (const char* o : {"Portrait", "PortraitUpsideDown"}) {
        // The suffixes must agree with RegionTemplate in the flow, which passes a portrait name
        // through unchanged and turns a name containing "Land" into "Landscape". Both portrait
        // names share one layout.
        templates.Register(
            std::string("ConsentEU_") + o, [](engine::SceneObject& r) { BuildEU(r, false); }, false);
        templates.Register(
            std::string("ConsentKR_") + o, [](engine::SceneObject& r) { BuildKR(r, false); }, false);
    }
    templates.Register(
        "ConsentEU_Landscape", [](engine::SceneObject& r) { BuildEU(r, true); }, false);
    templates.Register(
        "ConsentKR_Landscape", [](engine::SceneObject& r) { BuildKR(r, true); }, false);
    // This screen and the next have no suffix; the flow spawns them by exactly these names.
    templates.Register(
        "ConsentWorld", [](engine::SceneObject& r) { BuildWorld(r); }, false);
    templates.Register(
        "ConsentTargetingAds", [](engine::SceneObject& r) { BuildTargetingAds(r); }, false);
}

}  // namespace Quorvane
