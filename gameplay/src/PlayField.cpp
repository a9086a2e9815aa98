// The play field scene: what the play scene's page stands on.
#include "gameplay/PlayField.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "OutlinedText.h"
#include "Quorvane/ObjectPoolManager.h"
#include "data/DataContainer.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/TweenShortcuts.h"
#include "engine/media/AudioSystem.h"
#include "engine/media/Camera.h"
#include "engine/media/Input.h"
#include "engine/media/Renderer.h"
#include "engine/media/SpriteView.h"
#include "engine/media/Text.h"
#include "engine/physics/Hitbox.h"
#include "engine/physics/PhysicsQueries.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasHitTester.h"
#include "engine/ui/EventData.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/StandardControls.h"
#include "gameplay/Ball.h"
#include "gameplay/BoosterTutorialPopups.h"
#include "gameplay/Boosters.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameSound.h"
#include "gameplay/GuideLine.h"
#include "gameplay/ScoreHandler.h"
#include "gameplay/TurnAids.h"
#include "gameplay/TutorialHandler.h"

using engine::Color;
using engine::SceneObject;
using engine::SpriteView;
using engine::Vec2;
using engine::Vec3;

namespace {

// Keeps the process's physics service when the play field had to make it.
class PhysicsHost : public engine::Component {
public:
    // Owned by this component. EnsureServices marks the host object to be kept across scenes, so
    // the physics service outlives the scene in which it was made.
    std::unique_ptr<engine::PhysicsQueries> physics;
};

// Keeps the process's audio when the play field had to make it.
class AudioHost : public engine::Component {
public:
    // The same ownership as PhysicsHost: the audio system lives exactly as long as this component,
    // whose host object is kept across scenes.
    std::unique_ptr<engine::AudioSystem> audio;
};

// A world-space button: a release of the pointer inside its box runs the action.
class FieldButton : public engine::Component {
public:
    // Full width and height in world units, centred on the object. The test halves them and
    // ignores the object's scale, so a scaled button needs its size set to match.
    Vec2 size{0.9f, 0.9f};
    // While this is empty the button does nothing. The actions set in Build capture handles rather
    // than raw pointers and check them when they run, so a click after the manager is gone has no
    // effect.
    std::function<void()> onClick;
    void Update() override {
        // The main camera is sought only for a release: most frames have none.
        engine::InputSystem* input = engine::Input::Current();
        // Tested first, because without input or an action there is nothing to find out and the
        // camera is not needed.
        if (!input || !onClick) return;
        const engine::PointerState p = input->GamePointer();
        if (!p.up) return;
        engine::Camera* cam = engine::Camera::Main();
        if (!cam) return;
        // The pointer is in screen units and the box in world units, so the point is converted
        // first. Only x and y are compared afterwards; depth plays no part.
        const Vec3 w = cam->WorldFromScreen({p.position.x, p.position.y, 0});
        const Vec3 c = GetObject()->Position();
        // The edges count as inside. The gauge's button, for example, stands at (2.27, 5.12) with
        // size 1.9 by 0.7, so it accepts x from 1.32 to 3.22 and y from 4.77 to 5.47.
        if (std::fabs(w.x - c.x) <= size.x / 2 && std::fabs(w.y - c.y) <= size.y / 2) onClick();
    }
};

// The level banner: pops in when shown and leaves after a moment.
class GameStartBanner : public engine::Component {
public:
    engine::WorldText* text = nullptr;
    // Each activation replays the whole show: the words are renewed, the pop starts over and a new
    // Leave routine is started. Whoever shows the banner only has to set its object live.
    void OnActivate() override {
        // Build attaches this component before it sets the text, so the pointer can still be null
        // here. Without a manager the earlier words stay.
        if (GameManager* gm = GameManager::Current(); gm && text)
            text->SetText("第 " + std::to_string(gm->currentLevel) + " 关");
        // The scale has to be put back to 0.4 first: the last showing left it at 1, and a tween
        // from 1 to 1 would show no pop.
        GetObject()->SetLocalScale({0.4f, 0.4f, 1});
        engine::TweenScale(GetObject(), 1.0f, 0.35f).WithEase(engine::Ease::OutBack);
        StartRoutine(Leave());
    }

private:
    engine::Routine Leave() {
        // The wait runs alongside the 0.35 second pop, so the banner stands at full size for about
        // 0.95 seconds. Switching the object off is what lets the next SetLive(true) activate it
        // again.
        co_await engine::Sleep(1.3f);
        GetObject()->SetLive(false);
    }
};

// The HUD texts that follow the level: its number and the balls at the launch point.
class HudTexts : public engine::Component {
public:
    engine::WorldText* level = nullptr;
    engine::WorldText* balls = nullptr;
    // The id that OnUpdateBallCount.Add returned, kept so that OnTeardown can remove exactly this
    // listener.
    int listener = 0;
    engine::Handle<GameManager> manager;
    // Call it once, after `manager` is set; without a manager it registers nothing. A second call
    // would overwrite the id of the first listener, which could then no longer be removed.
    void Listen() {
        // The listener captures `this`, so it must not outlive the component; OnTeardown removes
        // it. The event's second number is not used here.
        if (GameManager* gm = manager.Get())
            listener = gm->OnUpdateBallCount.Add([this](int count, int) {
                if (balls) balls->SetText("x" + std::to_string(count));
            });
    }
    void Update() override {
        // Written again only when the number changed: nothing else writes this text.
        if (GameManager* gm = manager.Get();
            gm && level && (level != shownOn_ || gm->currentLevel != shown_)) {
            // shownOn_ starts as null, so the first frame with a text writes it even when the
            // level number equals the initial 0 of shown_. Giving `level` another text object
            // later forces a rewrite in the same way.
            level->SetText("第 " + std::to_string(gm->currentLevel) + " 关");
            shownOn_ = level;
            shown_ = gm->currentLevel;
        }
    }
    // The manager is held by handle because it may be torn down before the HUD; then there is no
    // event left to remove the listener from.
    void OnTeardown() override {
        if (GameManager* gm = manager.Get()) gm->OnUpdateBallCount.Remove(listener);
    }

private:
    // Which text object was last written, used only for comparison and never to reach the text.
    const engine::WorldText* shownOn_ = nullptr;
    int shown_ = 0;
};

// A block panel without its button is aimed through: its face then lets the aim show through.
class AimThroughPanel : public engine::Component {
public:
    engine::Handle<SceneObject> button;
    engine::Handle<SpriteView> face;
    // The alpha is set anew every frame from the button's live flag, so whoever shows or hides the
    // button need not tell the panel. Only the face fades; the words and the backdrop keep their
    // own alpha.
    void AfterUpdate() override {
        SpriteView* f = face.Get();
        SceneObject* b = button.Get();
        if (!f) return;
        Color c = f->GetColor();
        // The condition is the whole `b && b->IsLiveSelf()`, so a button that no longer exists
        // counts as hidden and gives 0.55.
        c.a = b && b->IsLiveSelf() ? 1.0f : 0.55f;
        f->SetColor(c);
    }
};

// The aim slider's pointer events, passed to the slider control. Enter and exit count only while
// the slider is held: a mouse that merely passes over it changes nothing.
class SliderEvents : public engine::Component,
                     public engine::ui::PressReceiver,
                     public engine::ui::LiftReceiver,
                     public engine::ui::HoverInReceiver,
                     public engine::ui::HoverOutReceiver {
public:
    engine::Handle<JoystickHandler> joystick;
    engine::Handle<engine::ui::Slider> slider;
    void OnPress(engine::ui::PointerInfo& e) override {
        engine::ui::Slider* s = slider.Get();
        // Other mouse buttons and a slider that is switched off are ignored, so the joystick hears
        // of a press only when the slider may really be used.
        if (e.button != engine::ui::InputButton::Left || !s || !s->IsInteractable()) return;
        if (JoystickHandler* j = joystick.Get()) j->OnSliderPointerDown();
    }
    void OnLift(engine::ui::PointerInfo&) override {
        // The release asks only whether the joystick is in use, not which button was lifted. A
        // lift that belongs to no accepted use is dropped here.
        if (JoystickHandler* j = joystick.Get(); j && j->IsUse()) j->OnSliderPointerUp();
    }
    void OnHoverIn(engine::ui::PointerInfo&) override {
        if (JoystickHandler* j = joystick.Get(); j && j->IsUse()) j->OnSliderPointerEnter();
    }
    void OnHoverOut(engine::ui::PointerInfo&) override {
        if (JoystickHandler* j = joystick.Get(); j && j->IsUse()) j->OnSliderPointerExit();
    }
};

// The position is local to the parent; it is a world position only for objects without a parent or
// under one that stands unscaled at the origin.
SceneObject* Make(const char* name, SceneObject* parent = nullptr, Vec3 pos = {}) {
    SceneObject* o = SceneObject::Create(name, parent);
    o->SetLocalPosition(pos);
    return o;
}

// The scale is set on the sprite's own object, so anything hung under that object is scaled too.
// Where another class animates an object's scale, Build puts the sprite inside an unscaled holder
// and hands out the holder.
SpriteView* Sprite(const char* name, const char* sprite, SceneObject* parent, Vec3 pos, Vec2 scale, int order,
                   const char* layer = "Default", Color color = Color::White()) {
    SceneObject* o = Make(name, parent, pos);
    o->SetLocalScale({scale.x, scale.y, 1});
    auto* r = o->Attach<SpriteView>();
    r->SetSprite(sprite);
    r->SetSortingOrder(order);
    r->SetDrawLayerName(layer);
    r->SetColor(color);
    return r;
}

// The defaults put a text on the UI layer at order 10; a text over a badge or panel needs an order
// above that badge's, and the callers pass one.
engine::WorldText* Text(const char* name, std::string text, SceneObject* parent, Vec3 pos, float size,
                        int order = 10, const char* layer = "UI", Color color = Color::White()) {
    SceneObject* o = Make(name, parent, pos);
    auto* t = o->Attach<engine::WorldText>(std::move(text));
    t->SetFontSize(size);
    t->SetSortingOrder(order);
    t->SetDrawLayerName(layer);
    t->SetColor(color);
    return t;
}

// `at` is the centre of the wall and `size` its full extent in world units. The object itself
// stays unscaled, so the box takes the size as given and only the look is stretched to match. The
// look must stay the first child, because Build finds it with GetChild(0) when it resizes the side
// walls.
SceneObject* Wall(const char* name, Vec3 at, Vec2 size, int bgLayer) {
    SceneObject* o = Make(name, nullptr, at);
    o->SetLayer(bgLayer);
    o->Attach<engine::BoxHitbox>(size);
    Sprite("look", "obj_wall", o, {}, {size.x / 0.16f, size.y / 0.16f}, 1, "Background");
    return o;
}

// May run for every play field: a service is made only when the process has none yet, so one made
// by somebody else is used as it is. It has to run before Build asks for the index of the "touch"
// layer, which is added here.
void EnsureServices() {
    engine::Engine* eng = engine::Engine::Current();
    // The physics service is built on the engine, so without an engine none is made; audio has no
    // such need.
    if (!engine::PhysicsQueries::Current() && eng) {
        SceneObject* host = Make("Physics");
        SceneObject::KeepAcrossScenes(host);
        host->Attach<PhysicsHost>()->physics = std::make_unique<engine::PhysicsQueries>(*eng);
    }
    if (!engine::AudioSystem::Current()) {
        SceneObject* host = Make("Audio");
        SceneObject::KeepAcrossScenes(host);
        host->Attach<AudioHost>()->audio = std::make_unique<engine::AudioSystem>();
    }
    const int touch = engine::PhysicsQueries::AddLayer("touch");
    // A negative index means there is no layer to set up. The loop goes over all layer numbers,
    // the touch layer itself included, so the touch boxes collide with nothing and cannot disturb
    // the balls.
    if (touch >= 0)
        for (int i = 0; i < engine::kMaxLayers; ++i) engine::PhysicsQueries::IgnoreLayerPair(touch, i, true);
}

}  // namespace

namespace PlayField {

// Builds the field from back to front of what depends on what: services and templates, camera and
// walls, the manager, then the parts that are handed to the manager as handles. Returns null
// without an engine or an object pool, before any camera or wall is made. No level is running
// afterwards; BuildAndStart does that with Release and Init.
GameManager* Build(const Layout& L) {
    engine::Engine* eng = engine::Engine::Current();
    if (!eng) {
        engine::Log::Error("PlayField.Build: no engine");
        return nullptr;
    }
    // The layer names passed to Sprite and Text below all come from this list, so a new name has
    // to be added here as well.
    engine::DrawLayers::SetLayers({"Background", "Default", "Effect", "UI"});
    EnsureServices();
    // The templates are registered before the pool is filled, since the pool is given only their
    // names.
    RegisterTemplates(eng->ObjectTemplates());
    BoosterTutorialPopups::EnsureRegistered();
    auto* pool = Quorvane::ObjectPoolManager::Instance();
    if (!pool) return nullptr;
    for (auto& name : TemplateNames()) pool->AddTemplate(name);

    // --- camera and background
    SceneObject* camObj = Make("Main Camera", nullptr, {0, 0, -10});
    camObj->SetTag("MainCamera");
    auto* cam = camObj->Attach<engine::Camera>();
    // Half the height of the view. The camera stands at y 0, so the screen's lower edge is at
    // -L.cameraSize; the aim slider's place is computed from that.
    cam->viewHalfHeight = L.cameraSize;
    cam->backgroundColor = Color::FromBytes(0x12, 0x15, 0x2b);
    // The clear height between the faces of the top and bottom walls. The background, the side
    // walls, the touch area and the guard of the device tutorial all take it, so they change
    // together with the layout.
    const float playH = L.topWallBottom - L.bottomWallTop;
    Sprite("PlayArea", "bg_playfield", nullptr, {0, (L.topWallBottom + L.bottomWallTop) / 2, 0},
           {2 * L.sideWallInner / 0.64f, playH / 0.64f}, 0, "Background");

    // --- walls: 0 top, 1 bottom ("down"), 2 left, 3 right
    const int bg = engine::PhysicsQueries::LayerIndex("BG");
    // The wall thickness. Each wall's centre lies half of it outside the layout line, so the inner
    // face falls exactly on the line: with topWallBottom 4 the top wall is centred at 4.075 and
    // spans 4 to 4.15.
    const float t = 0.15f;
    SceneObject* top = Wall("up", {0, L.topWallBottom + t / 2, 0}, {6.4f, t}, bg);
    SceneObject* down = Wall("down", {0, L.bottomWallTop - t / 2, 0}, {6.4f, t}, bg);
    // Only the lower wall gets this component; the other three are plain walls.
    down->Attach<BgBottomCollider>();
    // The height of 11.36 given to both side walls is provisional: the loop below replaces it.
    SceneObject* left = Wall("left", {-(L.sideWallInner + t / 2), (L.topWallBottom + L.bottomWallTop) / 2, 0},
                             {t, 11.36f}, bg);
    SceneObject* right =
        Wall("right", {L.sideWallInner + t / 2, (L.topWallBottom + L.bottomWallTop) / 2, 0}, {t, 11.36f}, bg);
    // The side walls reach only over the play area; the screen-sized walls of BgHandler would
    // cover the HUD.
    for (SceneObject* w : {left, right}) {
        // One thickness is added at each end so that the side walls reach past the top and bottom
        // walls and leave no gap at the corners: with playH 7 the height is 7.3.
        w->Attached<engine::BoxHitbox>()->SetSize({t, playH + 2 * t});
        // Changing the box does not change the picture, so the look is rescaled by the same rule
        // that Wall uses.
        w->GetChild(0)->SetLocalScale({t / 0.16f, (playH + 2 * t) / 0.16f, 1});
    }
    (void)top;

    // --- the manager and its parents
    SceneObject* gmObj = Make("GameManager");
    auto* gm = gmObj->Attach<GameManager>();
    gm->camera = engine::Handle<engine::Camera>(cam);
    gm->blockParent = engine::Handle<SceneObject>(Make("Blocks", nullptr, {0, L.boardRowZeroY, 0}));
    // The balls' parent stands 0.12 above the floor line, so a ball at local y 0 does not have its
    // centre on the wall's face.
    gm->ballParent = engine::Handle<SceneObject>(Make("Balls", nullptr, {0, L.bottomWallTop + 0.12f, 0}));
    // Both handlers live on the manager's own object. The gauge and tutorial sections below fetch
    // them through the manager's handles and use them unchecked, so they must be attached before
    // that.
    gm->tutorialHandler = engine::Handle<TutorialHandler>(gmObj->Attach<TutorialHandler>());
    gm->boosterHandler = engine::Handle<BoosterHandler>(gmObj->Attach<BoosterHandler>());

    // --- aim
    SceneObject* guideObj = Make("Guide");
    auto* guide = guideObj->Attach<GuideLine>();
    guide->camera = gm->camera;
    // Shrinks the guide for a smaller view and never enlarges it: a cameraSize of 4.544 gives 0.8,
    // while 5.68 and anything above give 1.
    guide->ratio = std::min(L.cameraSize / 5.68f, 1.0f);
    gm->guideLine = engine::Handle<GuideLine>(guide);

    SceneObject* shooterObj = Make("Shooter");
    auto* shooter = shooterObj->Attach<ShooterHandler>();
    shooter->imgShooter = engine::Handle<SceneObject>(
        Sprite("arrow", "obj_shooter", shooterObj, {}, {0.9f, 0.9f}, 4, "Default", {1, 1, 1, 0.8f})
            ->GetObject());
    // The second arrow has the same art and place as the first but is fainter, with alpha 0.5
    // against 0.8.
    shooter->imgDoubleShooter = engine::Handle<SceneObject>(
        Sprite("arrow2", "obj_shooter", shooterObj, {}, {0.9f, 0.9f}, 4, "Default", {1, 1, 1, 0.5f})
            ->GetObject());
    gm->shooterHandler = engine::Handle<ShooterHandler>(shooter);

    SceneObject* touchObj = Make("TouchArea", nullptr, {0, (L.topWallBottom + L.bottomWallTop) / 2, 0});
    touchObj->SetLayer(engine::PhysicsQueries::LayerIndex("touch"));
    // Covers exactly the space between the walls. It is a trigger on the touch layer, so it can be
    // found by a touch without being an obstacle to the balls.
    auto* touch = touchObj->Attach<engine::BoxHitbox>(Vec2{2 * L.sideWallInner, playH});
    touch->SetTrigger(true);
    gm->boxCollider2D = engine::Handle<engine::BoxHitbox>(touch);

    // --- HUD: the top bar holds the level, the score, the power-ball gauge and the star bar
    SceneObject* hud = Make("HUD");
    const float topY = 5.12f;  // the row of the level, the score and the gauge
    Sprite("TopBar", "hud_topbar", hud, {0, L.cameraSize - 1.0f, 0}, {1, 1}, 6, "UI");
    auto* texts = hud->Attach<HudTexts>();
    texts->manager = engine::Handle<GameManager>(gm);
    Sprite("LevelPill", "hud_pill", hud, {-2.05f, topY, 0}, {0.95f, 1}, 7, "UI");
    // The outline's host is created before the text it surrounds, as Decorate requires; the score,
    // the banner and the panel buttons keep the same order. Swapped, the copies would be drawn
    // over the words.
    SceneObject* levelOutline = Make("LevelOutline", hud);
    texts->level =
        Text("Level", "", hud, {-2.05f, topY, 0}, 30, 10, "UI", Color::FromBytes(0xff, 0xf4, 0xd6));
    OutlinedText::Decorate(levelOutline, texts->level, Color::FromBytes(0x0b, 0x0e, 0x22), 2.5f);
    SceneObject* label = Make("BallCount", hud);
    texts->balls = label->Attach<engine::WorldText>("x0");
    texts->balls->SetFontSize(26);
    texts->balls->SetDrawLayerName("UI");
    texts->balls->SetColor(Color::FromBytes(0xe6, 0xeb, 0xff));
    gm->ballTextTrans = engine::Handle<SceneObject>(label);
    // Comes after `manager` is set, since Listen registers nothing without it. The text shows "x0"
    // until the first ball count event.
    texts->Listen();

    auto* score = hud->Attach<ScoreHandler>();
    Text("ScoreLabel", "分数", hud, {0, 5.46f, 0}, 20, 10, "UI", Color::FromBytes(0xaa, 0xb4, 0xe6));
    SceneObject* scoreOutline = Make("ScoreOutline", hud);
    engine::WorldText* scoreText =
        Text("Score", "0", hud, {0, 5.06f, 0}, 46, 10, "UI", Color::FromBytes(0xff, 0xe2, 0x6a));
    OutlinedText::Decorate(scoreOutline, scoreText, Color::FromBytes(0x0b, 0x0e, 0x22), 3);
    score->score = engine::Handle<engine::WorldText>(scoreText);
    // The bar runs from x -2 to 2. The fill and the star marks are both placed from these numbers,
    // so they stay in line when the bar is changed.
    const float barLeft = -2.0f, barWidth = 4.0f, barY = 4.22f;
    Sprite("BarBack", "hud_bar_well", hud, {0, barY, 0}, {(barWidth + 0.1f) / 4.4f, 1}, 8, "UI");
    // The holder stands on the bar's left end and the art is centred half a bar to its right, so
    // scaling the holder in x fills the bar from the left. At scale 0.5 the art's centre lies at
    // -2 + 2 * 0.5 = -1 and its width is halved.
    SceneObject* fill = Make("BarFill", hud, {barLeft, barY, 0});
    Sprite("fill", "bar_fill", fill, {barWidth / 2, 0.01f, 0}, {barWidth, 1}, 9, "UI");
    // Starts empty; a scale of 1 is the full bar.
    fill->SetLocalScale({0, 1, 1});
    score->progress = engine::Handle<SceneObject>(fill);
    // Fractions of the bar's width, giving star positions at x -1.2, 1.2 and 2; the last star sits
    // on the bar's right end. The order matters, as the index is also the index in score->stars.
    const float marks[3] = {0.2f, 0.8f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        const Vec3 at{barLeft + barWidth * marks[i], barY + 0.02f, 0};
        // The dim slot stays in place under the bright star, which is drawn one order higher, so a
        // hidden star leaves its slot visible.
        Sprite("StarSlot", "ui_star_off", hud, at, {0.5f, 0.5f}, 10, "UI", {0.55f, 0.55f, 0.7f, 1});
        // The star's own object stays at scale 1: its pop animation scales it to 1.5 and back to 1.
        SceneObject* star = Make("Star", hud, at);
        Sprite("look", "ui_star", star, {}, {0.54f, 0.54f}, 11, "UI");
        score->stars[i] = engine::Handle<SceneObject>(star);
    }
    gm->scoreHandler = engine::Handle<ScoreHandler>(score);

    SceneObject* banner = Make("GameStart", hud, {0, 1.2f, 0});
    auto* bannerComp = banner->Attach<GameStartBanner>();
    Sprite("glow", "fx_glow", banner, {}, {5.6f, 2.4f}, 12, "UI", {1, 0.85f, 0.5f, 0.35f});
    Sprite("back", "banner_level", banner, {0, -0.1f, 0}, {1.5f, 1.5f}, 12, "UI");
    SceneObject* bannerOutline = Make("outline", banner);
    bannerComp->text = Text("text", "", banner, {0, 0.05f, 0}, 56, 13);
    OutlinedText::Decorate(bannerOutline, bannerComp->text, Color::FromBytes(0x6a, 0x24, 0x00), 4);
    // Hidden only after its text and outline are in place. Setting it live later runs OnActivate,
    // which writes the level number and starts the pop.
    banner->SetLive(false);
    gm->gameStart = engine::Handle<SceneObject>(banner);

    // --- turn aids
    SceneObject* warnObj = Make("Warning", nullptr, {0, L.boardRowZeroY, 0});
    auto* warning = warnObj->Attach<WarningHandler>();
    // The warning strip starts with alpha 0, so it is live but unseen, and its order of -3 puts it
    // behind the other sprites of its layer.
    warning->bg = engine::Handle<SpriteView>(
        Sprite("bg", "bg_warning", warnObj, {}, {2 * L.sideWallInner, 1.6f}, -3, "Default", {1, 1, 1, 0}));
    warning->iconParent = engine::Handle<SceneObject>(Make("icons", warnObj));
    gm->warningHandler = engine::Handle<WarningHandler>(warning);

    SceneObject* ffObj = Make("FastForward", hud);
    auto* ff = ffObj->Attach<FastForwardHandler>();
    // Another cover that is live but clear at the start: only its alpha has to be changed to make
    // it flash.
    ff->image = engine::Handle<SpriteView>(
        Sprite("flash", "obj_brick_white", ffObj, {0, 0, 0}, {12, 30}, 20, "UI", {1, 1, 1, 0}));
    SceneObject* info = Make("info", ffObj, {2.72f, 4.22f, 0});
    ff->info = engine::Handle<SceneObject>(info);
    Sprite("back", "badge_price", info, {}, {0.8f, 1}, 9, "UI");
    auto* infoText = info->Attach<engine::WorldText>("x2");
    infoText->SetFontSize(26);
    infoText->SetSortingOrder(10);
    infoText->SetDrawLayerName("UI");
    infoText->SetColor(Color::FromBytes(0xff, 0xd2, 0x3f));
    ff->infoText = engine::Handle<engine::WorldText>(infoText);
    info->SetLive(false);
    gm->fastForwardHandler = engine::Handle<FastForwardHandler>(ff);

    // --- the button bar
    SceneObject* bar = Make("ButtonBar", nullptr, {0, L.bottomWallTop - 0.95f, 0});
    Sprite("Tray", "hud_tray", bar, {0, -0.17f, 0}, {1, 1}, 6, "UI");
    auto* joystick = bar->Attach<JoystickHandler>();
    joystick->touchArea = engine::Handle<SceneObject>(touchObj);
    joystick->buttonShownY = 0;
    // Undo and stop-balls are placed at local y -3 at the end of Build, which is this same offset
    // from buttonShownY; change the values together.
    joystick->buttonHiddenOffset = -3;
    // Each button: glow (child 0) and icon (child 1) are holders at scale 1, since the press and
    // the stop-balls hint scale them to absolute sizes; the art inside carries the size.
    const auto button = [&](const char* name, const char* icon, float x) {
        SceneObject* b = Make(name, bar, {x, 0, 0});
        SceneObject* glow = Make("glow", b);
        Sprite("look", "fx_glow", glow, {}, {1.75f, 1.75f}, 9, "UI", Color::FromBytes(0xff, 0xd2, 0x3f));
        glow->SetLive(false);
        SceneObject* pivot = Make("icon", b);
        Sprite("look", icon, pivot, {}, {0.85f, 0.85f}, 10, "UI");
        // Made last although it is drawn lowest, at order 8: children 0 and 1 have to stay the
        // glow and the icon, which are fetched by index later.
        Sprite("plate", "booster_plate", b, {0, -0.02f, 0}, {0.92f, 0.92f}, 8, "UI");
        return b;
    };
    SceneObject* bHammer = button("Hammer", "icon_hammer", -1.8f);
    SceneObject* bLaser = button("Laser", "icon_laser", -0.6f);
    SceneObject* bDouble = button("DoubleBall", "icon_doubleball", 0.6f);
    SceneObject* bThunder = button("Thunder", "icon_thunder", 1.8f);
    // Undo and stop-balls stand at 2.2 and -2.2, where their 0.9 wide boxes would overlap those of
    // Thunder and Hammer at the same height. Build therefore moves both out of the row before it
    // returns.
    SceneObject* bUndo = button("Undo", "icon_undo", 2.2f);
    SceneObject* bStop = button("StopBall", "icon_stopball", -2.2f);
    joystick->btnHammer = engine::Handle<SceneObject>(bHammer);
    joystick->btnLaser = engine::Handle<SceneObject>(bLaser);
    joystick->btnAddBall = engine::Handle<SceneObject>(bDouble);
    joystick->btnThunder = engine::Handle<SceneObject>(bThunder);
    joystick->btnUndo = engine::Handle<SceneObject>(bUndo);
    joystick->btnStopBall = engine::Handle<SceneObject>(bStop);
    gm->joystickHandler = engine::Handle<JoystickHandler>(joystick);

    // The aim slider under the button bar, on a canvas of the play camera laid out by height
    // (100 canvas units are one world unit, as the field's art is).
    {
        namespace ui = engine::ui;
        ui::Canvas* canvas =
            ui::StandardControls::CreateCanvas("AimSliderCanvas", ui::CanvasMode::CameraView, 5, cam);
        canvas->GetObject()->Attached<ui::CanvasFit>()->widthHeightBlend = 1;
        SceneObject* root = ui::CreateElement("AimSlider", canvas->GetObject());
        auto* rt = ui::RectTransform::Of(root);
        rt->SetAnchors({0.5f, 0}, {0.5f, 0});
        rt->SetExtraSize({500, 100});
        // The slider is anchored to the bottom of the canvas, so its world height is measured from
        // the screen's lower edge and turned into canvas units. With cameraSize 5.68 and
        // bottomWallTop -2.5 the target is y -4.95, which lies 0.73 above the edge: 73 units.
        rt->SetAnchorOffset({0, (L.cameraSize + L.bottomWallTop - 2.45f) * 100});
        // A clear face as big as the control: the finger need not find the thin track.
        root->Attach<ui::Image>()->SetColor({1, 1, 1, 0});
        auto* events = root->Attach<SliderEvents>();
        ui::Image* track = ui::StandardControls::CreateImage("Background", root);
        track->SetSprite("slider_track");
        // The track and the handle take no pointer hits, so every hit lands on the clear face of
        // the root, where SliderEvents and the slider sit.
        track->SetHitTarget(false);
        ui::RectTransform::Of(track->GetObject())->SetExtraSize({480, 44});
        SceneObject* area = ui::CreateElement("Handle Slide Area", root);
        // The handle's path is inset by 30 units at each side, which leaves 440 of the control's
        // 500 units for its travel.
        ui::RectTransform::Of(area)->Stretch({30, 0}, {30, 0});
        ui::Image* handle = ui::StandardControls::CreateImage("Handle", area);
        handle->SetSprite("slider_handle");
        handle->SetHitTarget(false);
        auto* handleRt = ui::RectTransform::Of(handle->GetObject());
        handleRt->SetAnchors({0, 0.5f}, {0, 0.5f});
        handleRt->SetExtraSize({84, 84});
        auto* slider = root->Attach<ui::Slider>();
        slider->transition = ui::Pressable::StateLook::None;  // the turn state greys the handle
        // The angle grows to the left: the handle leans the way the shot goes.
        slider->direction = ui::SliderDirection::RightToLeft;
        slider->SetHandleRect(handleRt);
        events->joystick = engine::Handle<JoystickHandler>(joystick);
        events->slider = engine::Handle<ui::Slider>(slider);
        joystick->handleImage = engine::Handle<ui::Visual>(handle);
        joystick->SetSlider(slider);
    }

    // Each paid booster's button: glow (child 0), icon (child 1), then lock, price, owned count,
    // free mark, tutorial arrow and lock message.
    const auto booster = [&](auto* handler, SceneObject* b, void (GameManager::*press)()) {
        // The handler's type is left open: whatever has these fields can be set up here, and it is
        // returned with its own type so that the caller can make the matching handle. Child 0 is
        // the glow that `button` created first.
        handler->goGlow = engine::Handle<SceneObject>(b->GetChild(0));
        SpriteView* lock = Sprite("lock", "lock_badge", b, {0.33f, 0.3f, 0}, {1, 1}, 12, "UI");
        handler->goLock = engine::Handle<SceneObject>(lock->GetObject());
        // Price, owned count and free mark share this one place, so no two of them should be shown
        // at once.
        const Vec3 markAt{0, -0.54f, 0};
        SceneObject* cost = Make("cost", b, markAt);
        handler->goCost = engine::Handle<SceneObject>(cost);
        Sprite("pill", "badge_price", cost, {}, {1, 1}, 11, "UI");
        Sprite("coin", "ui_coin", cost, {-0.3f, 0.01f, 0}, {0.38f, 0.38f}, 12, "UI");
        handler->textCost = engine::Handle<engine::WorldText>(
            Text("text", "", cost, {0.1f, 0.01f, 0}, 22, 12, "UI", Color::FromBytes(0xff, 0xe2, 0x6a)));
        SceneObject* count = Make("count", b, markAt);
        handler->goCount = engine::Handle<SceneObject>(count);
        Sprite("pill", "badge_count", count, {}, {0.8f, 1}, 11, "UI");
        handler->textCount =
            engine::Handle<engine::WorldText>(Text("text", "", count, {0, 0.01f, 0}, 22, 12));
        SceneObject* free = Make("free", b, markAt);
        Sprite("pill", "badge_free", free, {}, {1, 1}, 11, "UI");
        Text("text", "免费", free, {0, 0.01f, 0}, 22, 12, "UI", Color::White());
        handler->freeCost = engine::Handle<SceneObject>(free);
        // The host carries the offset above the button, which leaves the arrow's own local
        // position at zero. The handler gets the arrow, not the host.
        SceneObject* arrowHost = Make("arrowHost", b, {0, 0.85f, 0});
        SceneObject* arrow = Sprite("arrow", "tut_arrow", arrowHost, {}, {0.5f, 0.5f}, 14, "UI")->GetObject();
        handler->goTutorialArrow = engine::Handle<SceneObject>(arrow);
        // The message stays on screen; its tip still points at the button.
        const float bx = b->LocalPosition().x, halfTip = 1.3f, edge = 3.2f - 0.08f;
        // How far the message is shifted from its button to stay on screen. Its centre may lie
        // between -1.82 and 1.82, so the buttons at -1.8 to 1.8 need no shift and tx is 0; a
        // button at 2.2 would get 1.82 - 2.2 = -0.38.
        const float tx = std::clamp(bx, -edge + halfTip, edge - halfTip) - bx;
        SceneObject* lockText = Make("lockText", b, {tx, 0.8f, 0});
        Sprite("back", "tooltip", lockText, {}, {1, 1}, 15, "UI");
        // The tip is shifted back by the same amount, which puts it above the button's centre
        // whatever tx is.
        Sprite("tip", "tooltip_tip", lockText, {-tx, -0.29f, 0}, {1, 1}, 15, "UI");
        // The words are put together once, here; a later change of the handler's tutorialLevel
        // would not reach them.
        Text("text", "第 " + std::to_string(handler->tutorialLevel) + " 关解锁", lockText, {0, 0.01f, 0}, 22,
             16, "UI", Color::FromBytes(0xff, 0xf4, 0xd6));
        handler->goLockText = engine::Handle<SceneObject>(lockText);
        // All the marks start hidden, and it is up to the handler to show those that fit its
        // state.
        for (SceneObject* o : {lock->GetObject(), cost, count, free, arrow, lockText}) o->SetLive(false);
        auto* click = b->Attach<FieldButton>();
        // `press` names the GameManager method for this booster, so all four buttons share this
        // one action. If the manager is gone, the click is dropped.
        click->onClick = [h = engine::Handle<GameManager>(gm), press] {
            if (GameManager* m = h.Get()) (m->*press)();
        };
        return handler;
    };
    auto* hammer = booster(bHammer->Attach<HammerHandler>(), bHammer, &GameManager::OnClickHammer);
    gm->hammerHandler = engine::Handle<HammerHandler>(hammer);
    auto* laser = booster(bLaser->Attach<LaserBallHandler>(), bLaser, &GameManager::OnClickLaser);
    gm->laserBallHandler = engine::Handle<LaserBallHandler>(laser);
    auto* dbl = booster(bDouble->Attach<DoubleBallHandler>(), bDouble, &GameManager::OnClickDoubleBall);
    gm->doubleBallHandler = engine::Handle<DoubleBallHandler>(dbl);
    auto* thunder = booster(bThunder->Attach<ThunderHandler>(), bThunder, &GameManager::OnClickThunder);
    gm->thunderHandler = engine::Handle<ThunderHandler>(thunder);
    // The armed marks: the laser's and the double ball's stand at the first ball.
    const auto mark = [&](const char* name, Color c) {
        SpriteView* r = Sprite(name, "fx_glow", nullptr, {}, {0.7f, 0.7f}, 5, "Effect", c);
        r->GetObject()->SetLive(false);
        return engine::Handle<SceneObject>(r->GetObject());
    };
    laser->goLaserAdderParticle = mark("LaserMark", Color::FromBytes(0xff, 0x4d, 0x6d));
    dbl->raderParticle = mark("DoubleMark", Color::FromBytes(0x4d, 0xc3, 0xff));
    {
        SceneObject* flash = Make("ThunderEffect", nullptr, {0, (L.topWallBottom + L.bottomWallTop) / 2, 0});
        Sprite("flash", "obj_brick_white", flash, {}, {2 * L.sideWallInner / 0.62f, 12}, 20, "Effect",
               {0.75f, 0.85f, 1, 0.28f});
        // The bolts are children of the effect's object and are drawn one order above the flash,
        // so switching that one object shows or hides everything together.
        for (float x : {-1.6f, 0.2f, 1.7f})
            Sprite("bolt", "icon_thunder", flash, {x, 1.2f, 0}, {1.2f, 1.2f}, 21, "Effect");
        flash->SetLive(false);
        thunder->particle = engine::Handle<SceneObject>(flash);
    }
    auto* undoClick = bUndo->Attach<FieldButton>();
    undoClick->onClick = [h = engine::Handle<GameManager>(gm)] {
        if (GameManager* m = h.Get()) m->OnClickUndo();
    };

    // --- the power-ball gauge
    {
        BoosterHandler* bh = gm->boosterHandler.Get();
        Sprite("GaugePill", "hud_pill", hud, {2.05f, topY, 0}, {0.95f, 1}, 7, "UI");
        Sprite("GaugeIcon", "icon_thunder", hud, {1.35f, topY, 0}, {0.46f, 0.46f}, 9, "UI");
        SceneObject* gauge = Make("PowerGauge", hud, {2.27f, topY, 0});
        Sprite("back", "gauge_well", gauge, {}, {1.18f / 1.28f, 1}, 8, "UI");
        // Works like the score bar's fill: the holder stands on the left end and its x scale is
        // the fill level. At scale 1 the art is centred on the gauge; at 0.5 its centre is at
        // -0.55 + 0.275 = -0.275.
        SceneObject* fillObj = Make("fill", gauge, {-0.55f, 0, 0});
        Sprite("fill", "gauge_fill", fillObj, {0.55f, 0, 0}, {1.1f / 1.28f, 0.9f}, 9, "UI");
        fillObj->SetLocalScale({0, 1, 1});
        bh->boosterGauge = engine::Handle<SceneObject>(fillObj);
        const auto particle = [&](const char* name, Color c, float size) {
            // Each glow is half as high as it is wide and has order 7, below the gauge's well at
            // 8, so only its rim shows around the gauge.
            SpriteView* r = Sprite(name, "fx_glow", gauge, {}, {size, size * 0.5f}, 7, "UI", c);
            r->GetObject()->SetLive(false);
            return engine::Handle<SceneObject>(r->GetObject());
        };
        bh->boosterGetParticle = particle("get", Color::FromBytes(0xff, 0xb0, 0x20), 1.6f);
        bh->boosterCompleteParticle = particle("complete", Color::FromBytes(0xff, 0xe0, 0x60), 2.2f);
        bh->boosterIdleParticle = particle("idle", Color::FromBytes(0xff, 0xd2, 0x3f, 0x80), 1.4f);
        // Unlike the other three glows this one has no parent, so it does not move or hide with
        // the gauge.
        SpriteView* ballMark = Sprite("PowerBallMark", "fx_glow", nullptr, {}, {0.8f, 0.8f}, 5, "Effect",
                                      Color::FromBytes(0xff, 0xb0, 0x20));
        ballMark->GetObject()->SetLive(false);
        bh->boosterBallParticle = engine::Handle<SceneObject>(ballMark->GetObject());
        // The offer lies on the gauge it fills (under it, it would cover the star bar's last star).
        SceneObject* video = Make("video", gauge, {0, 0, 0});
        Sprite("pill", "badge_free", video, {}, {1, 0.9f}, 11, "UI");
        Text("text", "看视频", video, {0, 0.01f, 0}, 20, 12, "UI", Color::White());
        video->SetLive(false);
        bh->btnVideo = engine::Handle<SceneObject>(video);
        // The tap belongs to the gauge and not to the video offer, so it works whether or not the
        // offer is shown; OnClickBooster decides what a tap means.
        auto* tap = gauge->Attach<FieldButton>();
        tap->size = {1.9f, 0.7f};
        tap->onClick = [h = engine::Handle<BoosterHandler>(bh)] {
            if (BoosterHandler* b = h.Get()) b->OnClickBooster();
        };
    }

    // --- the in-play tutorials
    {
        TutorialHandler* th = gm->tutorialHandler.Get();
        th->camera = gm->camera;
        th->ballTextSortingGroup = engine::Handle<engine::WorldText>(texts->balls);
        // The tutorial gets the sprites of both launcher arrows, while the shooter's handles hold
        // their objects; hence the lookup of the component on each.
        for (SceneObject* o : {shooter->imgShooter.Get(), shooter->imgDoubleShooter.Get()})
            if (o) th->shooters.emplace_back(o->Attached<SpriteView>());
        SceneObject* root = Make("Tutorial", nullptr, {0, -1.2f, 0});
        // The hand moves in the tutorial's own units: 100 of them are one world unit.
        SceneObject* handSpace = Make("handSpace", root, {0, 0, 0});
        handSpace->SetLocalScale({0.01f, 0.01f, 1});
        // In the hand's units y 95 is 0.95 above the tutorial's root, which stands at -1.2, so the
        // hand is at world y -0.25; its art scale of 80 comes to 0.8.
        SpriteView* hand = Sprite("hand", "tut_hand", handSpace, {0, 95, 0}, {80, 80}, 30, "UI");
        hand->GetObject()->SetLive(false);
        th->hand = engine::Handle<SceneObject>(hand->GetObject());
        // The step text stands in a bubble above the hand and the launcher.
        engine::WorldText* stepText =
            Text("text", "", root, {0, 1.95f, 0}, 32, 30, "UI", Color::FromBytes(0xff, 0xfb, 0xee));
        // The bubble is a child of the text, so switching the text's object shows and hides both.
        // It has order 29 to lie under the words at 30.
        Sprite("bubble", "tut_bubble", stepText->GetObject(), {0, -0.02f, 0}, {1, 1}, 29, "UI");
        stepText->GetObject()->SetLive(false);
        th->text = engine::Handle<engine::WorldText>(stepText);

        const auto backdrop = [&](SceneObject* panel) {
            // The shade is on the Default layer at order 2, below the launcher arrows at order 4,
            // so these stay bright in front of it.
            Sprite("backdrop", "obj_brick_white", panel, {0, 1.2f, 0}, {12, 30}, 2, "Default",
                   {0, 0, 0, 0.6f});
        };
        // A panel stands in the middle of the field, clear of the launcher and the ball count; its
        // button sits on the panel's lower edge.
        const float panelY = 1.1f, buttonY = 0.16f;
        const Vec2 buttonSize{1.8f, 0.66f};
        const auto panel = [&](SceneObject* host) {
            // Every panel brings its own shade, so hiding the panel's object removes both. The
            // face is returned for the one panel that changes its alpha.
            backdrop(host);
            return Sprite("panel", "tut_panel", host, {0, panelY, 0}, {1, 1}, 28, "UI");
        };
        const auto panelButton = [&](SceneObject* host, const char* name, const char* art, const char* words,
                                     Color shade) {
            SceneObject* b = Make(name, host, {0, buttonY, 0});
            Sprite("back", art, b, {}, {1, 1}, 29, "UI");
            SceneObject* outline = Make("outline", b);
            engine::WorldText* caption = Text("text", words, b, {0, 0.03f, 0}, 28, 30);
            // The last argument asks for a drop shadow: one copy below the caption instead of a
            // ring of eight.
            OutlinedText::Decorate(outline, caption, shade, 2.5f, true);
            auto* click = b->Attach<FieldButton>();
            click->size = buttonSize;
            // The button is returned without an action and does nothing until the caller sets
            // onClick.
            return click;
        };
        const Color panelText = Color::FromBytes(0xff, 0xfb, 0xee);
        SceneObject* device = Make("DeviceTutorial", root, {0, 0, 0});
        SpriteView* deviceFace = panel(device);
        th->textDeviceTutorial = engine::Handle<engine::WorldText>(
            Text("text", "", device, {0, panelY + 0.2f, 0}, 30, 29, "UI", panelText));
        auto* okClick = panelButton(device, "OK", "btn_green_wide", "OK", Color::FromBytes(0x1c, 0x6a, 0x2e));
        okClick->onClick = [h = engine::Handle<TutorialHandler>(th)] {
            // The click counts only while the tutorial is running, so a release inside the
            // button's box at another time does not advance it.
            if (TutorialHandler* handler = h.Get(); handler && handler->IsTutorial) handler->OnClickOK();
        };
        th->deviceBtnOK = engine::Handle<SceneObject>(okClick->GetObject());
        auto* aimThrough = device->Attach<AimThroughPanel>();
        // Takes the handle set just above; assigned earlier, it would be empty and the panel would
        // stay faded for good.
        aimThrough->button = th->deviceBtnOK;
        aimThrough->face = engine::Handle<SpriteView>(deviceFace);
        // As large as the touch area and on the same layer. The tutorial handler gets it as a
        // handle of its own, apart from the manager's touch area.
        auto* guard = device->Attach<engine::BoxHitbox>(Vec2{2 * L.sideWallInner, playH});
        guard->SetTrigger(true);
        device->SetLayer(engine::PhysicsQueries::LayerIndex("touch"));
        th->deviceBoxCollider2D = engine::Handle<engine::BoxHitbox>(guard);
        device->SetLive(false);
        th->deviceTutorial = engine::Handle<SceneObject>(device);

        SceneObject* power = Make("BoosterTutorial", root, {0, 0, 0});
        panel(power);
        Text("text", "收集所有能量道具\n填满能量槽!", power, {0, panelY + 0.2f, 0}, 30, 29, "UI", panelText);
        auto* ok1Click = panelButton(power, "OK", "btn_green_wide", "OK", Color::FromBytes(0x1c, 0x6a, 0x2e));
        ok1Click->onClick = [h = engine::Handle<TutorialHandler>(th)] {
            if (TutorialHandler* handler = h.Get(); handler && handler->IsTutorial) handler->OnClickOK();
        };
        power->SetLive(false);
        th->boosterTutorial = engine::Handle<SceneObject>(power);

        SceneObject* power2 = Make("BoosterTutorial2", root, {0, 0, 0});
        panel(power2);
        Text("text", "能量槽已满!\n点击使用能量球", power2, {0, panelY + 0.2f, 0}, 30, 29, "UI", panelText);
        auto* useClick =
            panelButton(power2, "Use", "btn_orange_wide", "使用", Color::FromBytes(0x8a, 0x3a, 0x06));
        // This button calls OnClickBooster, where the other two panels' buttons call OnClickOK.
        useClick->onClick = [h = engine::Handle<TutorialHandler>(th)] {
            if (TutorialHandler* handler = h.Get(); handler && handler->IsTutorial) handler->OnClickBooster();
        };
        power2->SetLive(false);
        th->boosterTutorial2 = engine::Handle<SceneObject>(power2);
    }

    auto* stop = bStop->Attach<StopBallHandler>();
    // Children 0 and 1 are the unscaled holders of the glow and the icon, so the handler can set
    // their scale outright without changing the size of the art.
    stop->glow = engine::Handle<SceneObject>(bStop->GetChild(0));
    stop->pivot = engine::Handle<SceneObject>(bStop->GetChild(1));
    gm->stopBallHandler = engine::Handle<StopBallHandler>(stop);
    auto* stopClick = bStop->Attach<FieldButton>();
    stopClick->onClick = [h = engine::Handle<GameManager>(gm)] {
        GameManager* m = h.Get();
        // While the manager is already in the STOPBALL state a second tap is ignored, and it makes
        // no sound either.
        if (!m || m->State() == GameManager::STATE::STOPBALL) return;
        GameSound::Play("btn");
        m->StopAllBall();
    };
    // Both buttons start below the bar, at the hidden offset given to the joystick, so the row
    // shows only the four boosters at first.
    bStop->SetLocalPosition({-2.2f, -3, 0});
    bUndo->SetLocalPosition({2.2f, -3, 0});
    return gm;
}

// The way to a running level: the field is built, the new manager is released to a clean state and
// only then given the level. When Build fails, null is returned and nothing is started.
GameManager* BuildAndStart(Data::LevelData& level, const Layout& layout) {
    GameManager* gm = Build(layout);
    if (!gm) return nullptr;
    gm->Release();
    gm->Init(level);
    return gm;
}

// Only stores the builder. The level data is looked up when the scene is built, so it need not be
// loaded yet at registration; levelIndex is copied into the builder.
void RegisterScene(engine::SceneSwitcher& scenes, const std::string& name, int levelIndex) {
    scenes.RegisterScene(name, [levelIndex](engine::Scene&) {
        auto root = DataContainer<Data::Root>::Data();
        Data::LevelData* level = nullptr;
        if (root && root->pack && !root->pack->levels.empty()) {
            const auto& levels = root->pack->levels;
            // An index outside the list falls back to the first level: with three levels, 2 stays
            // 2, while 7 and -1 both become 0. The empty list is ruled out above, so levels[0]
            // exists.
            const std::size_t i = levelIndex >= 0 && static_cast<std::size_t>(levelIndex) < levels.size()
                                      ? static_cast<std::size_t>(levelIndex)
                                      : 0;
            level = levels[i].get();
        }
        // Reached without a data root, a pack or any levels, and also when the chosen entry is
        // null. The field is still built with the default layout, so the scene has a camera, but
        // Release and Init are not called.
        if (!level) {
            engine::Log::Error("PlayField: no level data; the play field stands empty");
            Build();
            return;
        }
        BuildAndStart(*level);
    });
}

}  // namespace PlayField
