// The play field scene: what the play scene's page stands on.
#include "PlayField.h"

#include <memory>

#include "Ball.h"
#include "Boosters.h"
#include "GameManager.h"
#include "GameSound.h"
#include "GuideLine.h"
#include "Quorvane/ObjectPoolManager.h"
#include "ScoreHandler.h"
#include "TurnAids.h"
#include "TutorialHandler.h"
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
#include "engine/media/SpriteRenderer.h"
#include "engine/media/Text.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"

using engine::Color;
using engine::SceneObject;
using engine::SpriteRenderer;
using engine::Vec2;
using engine::Vec3;

namespace {

// Keeps the process's physics service when the play field had to make it.
class PhysicsHost : public engine::Component {
public:
    std::unique_ptr<engine::Physics2D> physics;
};

// Keeps the process's audio when the play field had to make it.
class AudioHost : public engine::Component {
public:
    std::unique_ptr<engine::AudioSystem> audio;
};

// A world-space button: a release of the pointer inside its box runs the action.
class FieldButton : public engine::Component {
public:
    Vec2 size{0.9f, 0.9f};
    std::function<void()> onClick;
    void Update() override {
        engine::InputSystem* input = engine::Input::Current();
        engine::Camera* cam = engine::Camera::Main();
        if (!input || !cam || !onClick) return;
        const engine::PointerState p = input->GamePointer();
        if (!p.up) return;
        const Vec3 w = cam->ScreenToWorldPoint({p.position.x, p.position.y, 0});
        const Vec3 c = GetObject()->Position();
        if (std::fabs(w.x - c.x) <= size.x / 2 && std::fabs(w.y - c.y) <= size.y / 2) onClick();
    }
};

// The level banner: pops in when shown and leaves after a moment.
class GameStartBanner : public engine::Component {
public:
    engine::TextMesh* text = nullptr;
    void OnEnable() override {
        if (GameManager* gm = GameManager::Current(); gm && text)
            text->SetText("第 " + std::to_string(gm->currentLevel) + " 关");
        GetObject()->SetLocalScale({0.4f, 0.4f, 1});
        engine::DoScale(GetObject(), 1.0f, 0.35f).SetEase(engine::Ease::OutBack);
        StartRoutine(Leave());
    }

private:
    engine::Routine Leave() {
        co_await engine::WaitForSeconds(1.3f);
        GetObject()->SetActive(false);
    }
};

// The HUD texts that follow the level: its number and the balls at the launch point.
class HudTexts : public engine::Component {
public:
    engine::TextMesh* level = nullptr;
    engine::TextMesh* balls = nullptr;
    int listener = 0;
    engine::Handle<GameManager> manager;
    void Listen() {
        if (GameManager* gm = manager.Get())
            listener = gm->OnUpdateBallCount.Add([this](int count, int) {
                if (balls) balls->SetText("x" + std::to_string(count));
            });
    }
    void Update() override {
        if (GameManager* gm = manager.Get(); gm && level)
            level->SetText("第 " + std::to_string(gm->currentLevel) + " 关");
    }
    void OnDestroy() override {
        if (GameManager* gm = manager.Get()) gm->OnUpdateBallCount.Remove(listener);
    }
};

SceneObject* Make(const char* name, SceneObject* parent = nullptr, Vec3 pos = {}) {
    SceneObject* o = SceneObject::Create(name, parent);
    o->SetLocalPosition(pos);
    return o;
}

SpriteRenderer* Sprite(const char* name, const char* sprite, SceneObject* parent, Vec3 pos, Vec2 scale,
                       int order, const char* layer = "Default", Color color = Color::White()) {
    SceneObject* o = Make(name, parent, pos);
    o->SetLocalScale({scale.x, scale.y, 1});
    auto* r = o->AddComponent<SpriteRenderer>();
    r->SetSprite(sprite);
    r->SetSortingOrder(order);
    r->SetSortingLayerName(layer);
    r->SetColor(color);
    return r;
}

engine::TextMesh* Text(const char* name, std::string text, SceneObject* parent, Vec3 pos, float size,
                       int order = 10, const char* layer = "UI", Color color = Color::White()) {
    SceneObject* o = Make(name, parent, pos);
    auto* t = o->AddComponent<engine::TextMesh>(std::move(text));
    t->SetFontSize(size);
    t->SetSortingOrder(order);
    t->SetSortingLayerName(layer);
    t->SetColor(color);
    return t;
}

SceneObject* Wall(const char* name, Vec3 at, Vec2 size, int bgLayer) {
    SceneObject* o = Make(name, nullptr, at);
    o->SetLayer(bgLayer);
    o->AddComponent<engine::BoxCollider2D>(size);
    Sprite("look", "obj_wall", o, {}, {size.x / 0.16f, size.y / 0.16f}, 1, "Background");
    return o;
}

void EnsureServices() {
    engine::Engine* eng = engine::Engine::Current();
    if (!engine::Physics2D::Current() && eng) {
        SceneObject* host = Make("Physics");
        SceneObject::DontDestroyOnLoad(host);
        host->AddComponent<PhysicsHost>()->physics = std::make_unique<engine::Physics2D>(*eng);
    }
    if (!engine::AudioSystem::Current()) {
        SceneObject* host = Make("Audio");
        SceneObject::DontDestroyOnLoad(host);
        host->AddComponent<AudioHost>()->audio = std::make_unique<engine::AudioSystem>();
    }
    const int touch = engine::Physics2D::AddLayer("touch");
    if (touch >= 0)
        for (int i = 0; i < engine::kMaxLayers; ++i) engine::Physics2D::IgnoreLayerCollision(touch, i, true);
}

}  // namespace

namespace PlayField {

GameManager* Build(const Layout& L) {
    engine::Engine* eng = engine::Engine::Current();
    if (!eng) {
        engine::Log::Error("PlayField.Build: no engine");
        return nullptr;
    }
    engine::SortingLayers::SetLayers({"Background", "Default", "Effect", "UI"});
    EnsureServices();
    RegisterTemplates(eng->ObjectTemplates());
    auto* pool = Quorvane::ObjectPoolManager::Instance();
    if (!pool) return nullptr;
    for (auto& name : TemplateNames()) pool->AddTemplate(name);

    // --- camera and background
    SceneObject* camObj = Make("Main Camera", nullptr, {0, 0, -10});
    camObj->SetTag("MainCamera");
    auto* cam = camObj->AddComponent<engine::Camera>();
    cam->orthographicSize = L.cameraSize;
    cam->backgroundColor = Color::FromBytes(0x12, 0x15, 0x2b);
    const float playH = L.topWallBottom - L.bottomWallTop;
    Sprite("PlayArea", "bg_playfield", nullptr, {0, (L.topWallBottom + L.bottomWallTop) / 2, 0},
           {2 * L.sideWallInner / 0.64f, playH / 0.64f}, 0, "Background");

    // --- walls: 0 top, 1 bottom ("down"), 2 left, 3 right
    const int bg = engine::Physics2D::NameToLayer("BG");
    const float t = 0.15f;
    SceneObject* top = Wall("up", {0, L.topWallBottom + t / 2, 0}, {6.4f, t}, bg);
    SceneObject* down = Wall("down", {0, L.bottomWallTop - t / 2, 0}, {6.4f, t}, bg);
    down->AddComponent<BgBottomCollider>();
    SceneObject* left = Wall("left", {-(L.sideWallInner + t / 2), (L.topWallBottom + L.bottomWallTop) / 2, 0},
                             {t, 11.36f}, bg);
    SceneObject* right =
        Wall("right", {L.sideWallInner + t / 2, (L.topWallBottom + L.bottomWallTop) / 2, 0}, {t, 11.36f}, bg);
    // The side walls reach only over the play area; the screen-sized walls of BgHandler would
    // cover the HUD.
    for (SceneObject* w : {left, right}) {
        w->GetComponent<engine::BoxCollider2D>()->SetSize({t, playH + 2 * t});
        w->GetChild(0)->SetLocalScale({t / 0.16f, (playH + 2 * t) / 0.16f, 1});
    }
    (void)top;

    // --- the manager and its parents
    SceneObject* gmObj = Make("GameManager");
    auto* gm = gmObj->AddComponent<GameManager>();
    gm->camera = engine::Handle<engine::Camera>(cam);
    gm->blockParent = engine::Handle<SceneObject>(Make("Blocks", nullptr, {0, L.boardRowZeroY, 0}));
    gm->ballParent = engine::Handle<SceneObject>(Make("Balls", nullptr, {0, L.bottomWallTop + 0.12f, 0}));
    gm->tutorialHandler = engine::Handle<TutorialHandler>(gmObj->AddComponent<TutorialHandler>());
    gm->boosterHandler = engine::Handle<BoosterHandler>(gmObj->AddComponent<BoosterHandler>());

    // --- aim
    SceneObject* guideObj = Make("Guide");
    auto* guide = guideObj->AddComponent<GuideLine>();
    guide->camera = gm->camera;
    guide->ratio = std::min(L.cameraSize / 5.68f, 1.0f);
    gm->guideLine = engine::Handle<GuideLine>(guide);

    SceneObject* shooterObj = Make("Shooter");
    auto* shooter = shooterObj->AddComponent<ShooterHandler>();
    shooter->imgShooter = engine::Handle<SceneObject>(
        Sprite("arrow", "obj_shooter", shooterObj, {}, {0.9f, 0.9f}, 4, "Default", {1, 1, 1, 0.8f})
            ->GetObject());
    shooter->imgDoubleShooter = engine::Handle<SceneObject>(
        Sprite("arrow2", "obj_shooter", shooterObj, {}, {0.9f, 0.9f}, 4, "Default", {1, 1, 1, 0.5f})
            ->GetObject());
    gm->shooterHandler = engine::Handle<ShooterHandler>(shooter);

    SceneObject* touchObj = Make("TouchArea", nullptr, {0, (L.topWallBottom + L.bottomWallTop) / 2, 0});
    touchObj->SetLayer(engine::Physics2D::NameToLayer("touch"));
    auto* touch = touchObj->AddComponent<engine::BoxCollider2D>(Vec2{2 * L.sideWallInner, playH});
    touch->SetTrigger(true);
    gm->boxCollider2D = engine::Handle<engine::BoxCollider2D>(touch);

    // --- HUD
    SceneObject* hud = Make("HUD");
    auto* texts = hud->AddComponent<HudTexts>();
    texts->manager = engine::Handle<GameManager>(gm);
    texts->level =
        Text("Level", "", hud, {-2.45f, 5.05f, 0}, 34, 10, "UI", Color::FromBytes(0xc9, 0xd1, 0xe6));
    texts->level->Settings().alignment = engine::TextAnchor::MiddleLeft;
    SceneObject* label = Make("BallCount", hud);
    texts->balls = label->AddComponent<engine::TextMesh>("x0");
    texts->balls->SetFontSize(24);
    texts->balls->SetSortingLayerName("UI");
    gm->ballTextTrans = engine::Handle<SceneObject>(label);
    texts->Listen();

    auto* score = hud->AddComponent<ScoreHandler>();
    score->score = engine::Handle<engine::TextMesh>(Text("Score", "0", hud, {0, 5.05f, 0}, 44, 10));
    const float barLeft = -2.0f, barWidth = 4.0f, barY = 4.25f;
    Sprite("BarBack", "obj_brick_white", hud, {0, barY, 0}, {barWidth / 0.62f, 0.16f / 0.47f}, 8, "UI",
           Color::FromBytes(0x0c, 0x0f, 0x22));
    SceneObject* fill = Make("BarFill", hud, {barLeft, barY, 0});
    Sprite("fill", "bar_fill", fill, {barWidth / 2, 0, 0}, {barWidth, 0.8f}, 9, "UI");
    fill->SetLocalScale({0, 1, 1});
    score->progress = engine::Handle<SceneObject>(fill);
    const float marks[3] = {0.2f, 0.8f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        Sprite("StarSlot", "icon_star", hud, {barLeft + barWidth * marks[i], barY, 0}, {0.36f, 0.36f}, 10,
               "UI", {0.3f, 0.3f, 0.4f, 1});
        SpriteRenderer* star = Sprite("Star", "icon_star", hud, {barLeft + barWidth * marks[i], barY, 0},
                                      {0.36f, 0.36f}, 11, "UI");
        score->stars[i] = engine::Handle<SceneObject>(star->GetObject());
    }
    gm->scoreHandler = engine::Handle<ScoreHandler>(score);

    SceneObject* banner = Make("GameStart", hud, {0, 1.2f, 0});
    auto* bannerComp = banner->AddComponent<GameStartBanner>();
    Sprite("back", "obj_brick_white", banner, {}, {6.4f / 0.62f, 1.0f / 0.47f}, 12, "UI", {0, 0, 0, 0.45f});
    bannerComp->text = Text("text", "", banner, {}, 56, 13);
    banner->SetActive(false);
    gm->gameStart = engine::Handle<SceneObject>(banner);

    // --- turn aids
    SceneObject* warnObj = Make("Warning", nullptr, {0, L.boardRowZeroY, 0});
    auto* warning = warnObj->AddComponent<WarningHandler>();
    warning->bg = engine::Handle<SpriteRenderer>(
        Sprite("bg", "bg_warning", warnObj, {}, {2 * L.sideWallInner, 1.6f}, -3, "Default", {1, 1, 1, 0}));
    warning->iconParent = engine::Handle<SceneObject>(Make("icons", warnObj));
    gm->warningHandler = engine::Handle<WarningHandler>(warning);

    SceneObject* ffObj = Make("FastForward", hud);
    auto* ff = ffObj->AddComponent<FastForwardHandler>();
    ff->image = engine::Handle<SpriteRenderer>(
        Sprite("flash", "obj_brick_white", ffObj, {0, 0, 0}, {12, 30}, 20, "UI", {1, 1, 1, 0}));
    SceneObject* info = Make("info", ffObj, {2.3f, 3.85f, 0});
    ff->info = engine::Handle<SceneObject>(info);
    auto* infoText = info->AddComponent<engine::TextMesh>("x2");
    infoText->SetFontSize(30);
    infoText->SetSortingLayerName("UI");
    infoText->SetColor(Color::FromBytes(0xff, 0xd2, 0x3f));
    ff->infoText = engine::Handle<engine::TextMesh>(infoText);
    info->SetActive(false);
    gm->fastForwardHandler = engine::Handle<FastForwardHandler>(ff);

    // --- the button bar
    SceneObject* bar = Make("ButtonBar", nullptr, {0, L.bottomWallTop - 0.95f, 0});
    auto* joystick = bar->AddComponent<JoystickHandler>();
    joystick->touchArea = engine::Handle<SceneObject>(touchObj);
    joystick->buttonShownY = 0;
    joystick->buttonHiddenOffset = -3;
    const auto button = [&](const char* name, const char* icon, float x) {
        SceneObject* b = Make(name, bar, {x, 0, 0});
        SpriteRenderer* glow =
            Sprite("glow", "fx_glow", b, {}, {1.3f, 1.3f}, 9, "UI", Color::FromBytes(0xff, 0xd2, 0x3f));
        glow->GetObject()->SetActive(false);
        Sprite("icon", icon, b, {}, {0.85f, 0.85f}, 10, "UI");
        return b;
    };
    SceneObject* bHammer = button("Hammer", "icon_hammer", -2.2f);
    SceneObject* bLaser = button("Laser", "icon_laser", -1.1f);
    SceneObject* bDouble = button("DoubleBall", "icon_doubleball", 0);
    SceneObject* bThunder = button("Thunder", "icon_thunder", 1.1f);
    SceneObject* bUndo = button("Undo", "icon_undo", 2.2f);
    SceneObject* bStop = button("StopBall", "icon_stopball", -2.2f);
    joystick->btnHammer = engine::Handle<SceneObject>(bHammer);
    joystick->btnLaser = engine::Handle<SceneObject>(bLaser);
    joystick->btnAddBall = engine::Handle<SceneObject>(bDouble);
    joystick->btnThunder = engine::Handle<SceneObject>(bThunder);
    joystick->btnUndo = engine::Handle<SceneObject>(bUndo);
    joystick->btnStopBall = engine::Handle<SceneObject>(bStop);
    gm->joystickHandler = engine::Handle<JoystickHandler>(joystick);

    const auto booster = [&](auto* handler, SceneObject* b) {
        handler->goGlow = engine::Handle<SceneObject>(b->GetChild(0));
        return handler;
    };
    gm->hammerHandler =
        engine::Handle<HammerHandler>(booster(bHammer->AddComponent<HammerHandler>(), bHammer));
    gm->laserBallHandler =
        engine::Handle<LaserBallHandler>(booster(bLaser->AddComponent<LaserBallHandler>(), bLaser));
    gm->doubleBallHandler =
        engine::Handle<DoubleBallHandler>(booster(bDouble->AddComponent<DoubleBallHandler>(), bDouble));
    gm->thunderHandler =
        engine::Handle<ThunderHandler>(booster(bThunder->AddComponent<ThunderHandler>(), bThunder));

    auto* stop = bStop->AddComponent<StopBallHandler>();
    stop->glow = engine::Handle<SceneObject>(bStop->GetChild(0));
    stop->pivot = engine::Handle<SceneObject>(bStop->GetChild(1));
    gm->stopBallHandler = engine::Handle<StopBallHandler>(stop);
    auto* stopClick = bStop->AddComponent<FieldButton>();
    stopClick->onClick = [h = engine::Handle<GameManager>(gm)] {
        GameManager* m = h.Get();
        if (!m || m->State() == GameManager::STATE::STOPBALL) return;
        GameSound::Play("btn");
        m->StopAllBall();
    };
    bStop->SetLocalPosition({-2.2f, -3, 0});
    bUndo->SetLocalPosition({2.2f, -3, 0});
    return gm;
}

GameManager* BuildAndStart(Data::LevelData& level, const Layout& layout) {
    GameManager* gm = Build(layout);
    if (!gm) return nullptr;
    gm->Release();
    gm->Init(level);
    return gm;
}

void RegisterScene(engine::SceneManager& scenes, const std::string& name, int levelIndex) {
    scenes.RegisterScene(name, [levelIndex](engine::Scene&) {
        auto root = DataContainer<Data::Root>::Data();
        Data::LevelData* level = nullptr;
        if (root && root->pack && !root->pack->levels.empty()) {
            const auto& levels = root->pack->levels;
            const std::size_t i = levelIndex >= 0 && static_cast<std::size_t>(levelIndex) < levels.size()
                                      ? static_cast<std::size_t>(levelIndex)
                                      : 0;
            level = levels[i].get();
        }
        if (!level) {
            engine::Log::Error("PlayField: no level data; the play field stands empty");
            Build();
            return;
        }
        BuildAndStart(*level);
    });
}

}  // namespace PlayField
