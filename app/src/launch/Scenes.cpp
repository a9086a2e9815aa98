// The loading scene and the play scene.
#include "tarnwhistle/Scenes.h"

#include <random>

#include "Quorvane/ObjectPoolManager.h"
#include "UiKit.h"
#include "Zozid/APOverlayManager.h"
#include "Zozid/APPageManager.h"
#include "Zozid/APPopupManager.h"
#include "Zozid/RubyItem.h"
#include "Zozid/ScreenLock.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/media/Camera.h"
#include "engine/media/SpriteView.h"
#include "engine/physics/PhysicsQueries.h"
#include "gameplay/Boosters.h"
#include "gameplay/GameManager.h"
#include "gameplay/PlayField.h"
#include "tarnwhistle/AppServices.h"
#include "tarnwhistle/Daily7RewardPopup.h"
#include "tarnwhistle/DailyRewardPopup.h"
#include "tarnwhistle/Director.h"
#include "tarnwhistle/HomeHooks.h"
#include "tarnwhistle/LevelPage.h"
#include "tarnwhistle/MainPage.h"
#include "tarnwhistle/MissionPopup.h"
#include "tarnwhistle/PackageClearPopup.h"
#include "tarnwhistle/PlayPage.h"
#include "tarnwhistle/Prompts.h"
#include "tarnwhistle/ResultPopup.h"
#include "tarnwhistle/RevivalPopup.h"
#include "tarnwhistle/Rules.h"
#include "tarnwhistle/SettingPopups.h"
#include "tarnwhistle/StarQuestPopup.h"

namespace tarnwhistle {

namespace eui = engine::ui;
using engine::Color;
using engine::SceneObject;

// ---------------------------------------------------------------- loading

std::vector<std::string> LoadingHandler::DefaultTips() {
    return {"尽可能多地打破砖块，赢得连击得分.", "需要强有力的帮助吗？\n使用锤子移除底部线条.",
            "不要保存助推器！它每一轮都会溜走.", "使用能击碎3x3砖块的强力球.",
            "错误\n点击“撤消”按钮返回到错误前.", "点击快进按钮以提高球的速度!"};
}

// Shows one tip at random. The generator is seeded once and kept for later calls; without tips or
// a label the text stays as the scene builder left it.
void LoadingHandler::OnCreate() {
    if (tips.empty() || !textTip) return;
    static std::mt19937 rng{std::random_device{}()};
    // Both bounds of the distribution are inclusive, hence the size minus one. The empty check
    // above matters here, because an empty list would give an upper bound of -1.
    const int r = std::uniform_int_distribution<int>(0, static_cast<int>(tips.size()) - 1)(rng);
    textTip->SetText(tips[static_cast<std::size_t>(r)]);
}

// The load does not begin until the consent step calls back. That can happen after this object is
// gone, so the callback holds a handle and checks it instead of keeping a bare pointer.
void LoadingHandler::Start() {
    if (progress) progress->SetFillAmount(0);
    engine::Handle<LoadingHandler> self(this);
    AppServices::Consent().Begin([self] {
        LoadingHandler* h = self.Get();
        if (!h) return;
        Zozid::ScreenLock::Lock();  // the activity indicator, until the first page is up
        h->StartRoutine(h->CoLoading());
    });
}

// Loads the next scene in the background while the bar fills, one step a frame, and lets it take
// over only once Rules::LoadingFill says so. Without an engine or a load operation it ends at once
// and no scene change follows.
engine::Routine LoadingHandler::CoLoading() {
    engine::Engine* eng = engine::Engine::Current();
    if (!eng) co_return;
    std::shared_ptr<engine::SceneLoad> op = eng->Scenes().OpenSceneInBackground(nextScene);
    if (!op) co_return;
    // Held back before the first wait, otherwise the new scene could take over as soon as it is
    // ready, while the bar is still short of full.
    op->activationAllowed = false;
    float t = 0;
    if (progress) progress->SetFillAmount(0);
    co_await engine::NextFrame();
    while (true) {
        // Frame times are summed from zero here, so the time spent on the consent step does not
        // count. At 0.02 a frame, a load that is ready early still runs for about 45 frames before
        // the step asks for activation.
        t += engine::Time::deltaTime();
        const Rules::LoadingStep step = Rules::LoadingFill(t, op->progress);
        if (progress) progress->SetFillAmount(step.fill);
        // The break comes after the fill is set, so the bar already shows full when the loop ends,
        // and no further frame is spent before activation is allowed.
        if (step.activate) break;
        co_await engine::NextFrame();
    }
    op->activationAllowed = true;
    if (progress) progress->SetFillAmount(1);
    while (!op->isDone) co_await engine::NextFrame();
}

namespace {

void BuildLoadingScene(engine::Scene&) {
    eui::Canvas* canvas = eui::StandardControls::CreateCanvas("Loading");
    SceneObject* root = canvas->GetObject();
    // The backdrop gives up its proportions because it is stretched over the whole canvas just
    // below; its 640 by 1136 size is only the starting value.
    ui::Sprite(root, "Backdrop", "ui_bg_menu", {0.5f, 0.5f}, {0, 0}, {640, 1136}, {})->keepAspect = false;
    eui::RectTransform::Of(root->Find("Backdrop"))->Stretch();

    // The title: a big ball over a wall of bricks, and the name.
    const char* bricks[5] = {"obj_brick_1", "obj_brick_3", "obj_brick_5", "obj_brick_2", "obj_brick_4"};
    // Five bricks at a step of 86, centred on the canvas: x runs -172, -86, 0, 86, 172. Each is 80
    // wide, which leaves a gap of 6 between neighbours.
    for (int i = 0; i < 5; ++i)
        ui::Sprite(root, "Brick", bricks[i], {0.5f, 0.5f}, {-172.0f + i * 86, 250}, {80, 61});
    ui::Sprite(root, "Glow", "fx_glow", {0.5f, 0.5f}, {0, 120}, {420, 260}, {},
               Color::FromBytes(0xff, 0xd8, 0x60, 0x80));
    ui::Sprite(root, "Ball", "obj_ball_power", {0.5f, 0.5f}, {0, 120}, {130, 130});
    ui::Label(root, "Title", "弹球砖块", 72, Color::White(), {0.5f, 0.5f}, {0, -20}, {600, 100}, true);
    ui::Label(root, "Subtitle", "Tarnwhistle", 34, Color::FromBytes(0xb8, 0xc6, 0xff), {0.5f, 0.5f}, {0, -86},
              {600, 50});

    // The tip in a card, the bar under it.
    SceneObject* card = ui::Sprite(root, "TipCard", "ui_well", {0.5f, 0}, {0, 330}, {560, 150},
                                   ui::kWellSlices, Color(0, 0, 0, 0.35f))
                            ->GetObject();
    // Left empty on purpose: the handler writes the chosen tip into it.
    eui::Text* tip = ui::Label(card, "Tip", "", 28, ui::kCream, {0.5f, 0.5f}, {0, 0}, {520, 130});
    ui::Sprite(root, "BarBack", "hud_bar_well", {0.5f, 0}, {0, 200}, {470, 46}, {});
    eui::Image* fill = ui::Sprite(root, "BarFill", "bar_fill", {0.5f, 0}, {0, 204}, {456, 32});
    fill->keepAspect = false;
    // The fill amount that the loading routine sets each frame needs the Filled type to show as a
    // partly drawn bar. It starts at zero so that no full bar is seen before the load begins.
    fill->SetType(eui::Image::Type::Filled);
    fill->SetFillAmount(0);
    ui::Label(root, "Loading", "加载中...", 26, Color::FromBytes(0xb8, 0xc6, 0xff), {0.5f, 0}, {0, 150},
              {300, 40});

    SceneObject* handlerObj = SceneObject::Create("LoadingHandler");
    // The object is off while its handles are filled in, so the handler goes live with the bar and
    // the tip label already in place. Setting them after it went live could leave the tip blank,
    // since OnCreate gives up without a label.
    handlerObj->SetLive(false);
    auto* handler = handlerObj->Attach<LoadingHandler>();
    handler->progress = engine::Handle<eui::Image>(fill);
    handler->textTip = engine::Handle<eui::Text>(tip);
    handlerObj->SetLive(true);
}

// The object layer of the effects that fly over the UI (the coins on their way to a counter);
// -1 without a physics service to name it.
int OverUiLayer() { return engine::PhysicsQueries::AddLayer("OverUI"); }

// The pooled coin that flies to the coin counters.
void RegisterRubyTemplate() {
    engine::Engine* eng = engine::Engine::Current();
    // Building the play scene again finds the name already taken and leaves the first template in
    // place.
    if (!eng || eng->ObjectTemplates().Has(Zozid::RubyItem::kPoolName)) return;
    eng->ObjectTemplates().Register(Zozid::RubyItem::kPoolName, [](SceneObject& root) {
        auto* r = root.Attach<engine::SpriteView>();
        r->SetSprite("ui_coin");
        r->SetDrawLayerName("UI");
        r->SetSortingOrder(40);
        root.SetLocalScale({0.5f, 0.5f, 1});
        // With no layer to be had, the coin keeps the layer it was created with, and
        // AddOverUiCamera makes no extra camera either, so the two fall back together.
        if (const int layer = OverUiLayer(); layer >= 0) root.SetLayer(layer);
        root.Attach<Zozid::RubyItem>();
    });
}

// The coins fly inside the popups toward their counters, and the canvases draw after the play
// camera: a camera riding on it (the same view) draws their layer over the canvases.
void AddOverUiCamera() {
    engine::Camera* play = engine::Camera::Main();
    const int layer = OverUiLayer();
    if (!play || layer < 0) return;
    // Cameras select layers by a bit mask while OverUiLayer gives an index: layer 5 becomes 1 <<
    // 5, which is 32.
    const unsigned bit = 1u << layer;
    // The play camera must drop this layer, or the coins would be drawn a second time, underneath
    // the canvases.
    play->visibleLayers &= ~bit;
    SceneObject* o = SceneObject::Create("Over UI Camera", play->GetObject());
    auto* cam = o->Attach<engine::Camera>();
    // The view height is copied once, here. Code that changes the play camera's height later has
    // to change this one too, or the coins will no longer line up with the counters.
    cam->viewHalfHeight = play->viewHalfHeight;
    // Nothing is cleared, because this camera draws on top of the picture that the play camera and
    // the canvases have already made.
    cam->clearMode = engine::ClearMode::Nothing;
    cam->visibleLayers = bit;
    cam->overCanvases = true;
}

// The home screen's questions, answered by the features this build holds (a test may have
// answered one already).
void ConnectHomeHooks() {
    // The hooks are static and outlive the scene. The lambdas capture nothing, so those set by an
    // earlier build of the scene stay valid and need no replacing.
    if (!HomeHooks::checkUpdatePopup)
        HomeHooks::checkUpdatePopup = [] { return UpdatePopup::CheckUpdatePopup(); };
    if (!HomeHooks::isGetDailyReward)
        HomeHooks::isGetDailyReward = [] { return Daily7RewardPopup::IsGetDailyReward(); };
    if (!HomeHooks::isMissionOpen) HomeHooks::isMissionOpen = [] { return MissionPopup::IsOpen(); };
    if (!HomeHooks::missionComplete) HomeHooks::missionComplete = [] { return MissionPopup::IsComplete(); };
    if (!HomeHooks::hasClearStarQuest)
        HomeHooks::hasClearStarQuest = [] { return StarQuestPopup::HasClearStarQuest(); };
    if (!LevelPage::missionIsOpen) LevelPage::missionIsOpen = [] { return MissionPopup::IsOpen(); };
    if (!LevelPage::missionIsComplete)
        LevelPage::missionIsComplete = [] { return MissionPopup::IsComplete(); };
}

void BuildPlayScene(engine::Scene&) {
    ConnectHomeHooks();
    // First: the start-up controller's creation hook installs the record store and starts the
    // framework before anything else of the scene reads either.
    SceneObject::Create("Director")->Attach<Director>();

    GameManager* gm = PlayField::Build();
    // This gives up when there is no main camera, so whatever makes one has to run earlier.
    AddOverUiCamera();
    RegisterRubyTemplate();
    // The pool is given only a name, so the template has to be registered under that name first.
    if (auto* pool = Quorvane::ObjectPoolManager::Instance()) pool->AddTemplate(Zozid::RubyItem::kPoolName);
    // The name of the bought item is static, so it would carry over from one game to the next if
    // it were not wiped on release.
    if (gm) gm->OnRelease.Add([] { StorePopup::boughtItemName.clear(); });
    if (gm) gm->OnBlockRemoved.Add([](CBlock& block) { MissionPopup::UpdateBlockCount(block); });
    // The board's popups (the store, the booster introductions) open over the current page; one
    // that this build does not hold yet is skipped quietly and the board goes on without it.
    Boosters::SetPopupOpener([](const std::string& name, std::function<void()> onClose) {
        if (!Zozid::APPopupManager::Find(name)) {
            engine::Log::Info("PlayScene: no popup " + name + " in this build; skipped");
            return false;
        }
        return Zozid::APPopupManager::Show(name, Zozid::APPageManager::CurrentPage(),
                                           [onClose](const std::any&) {
                                               if (onClose) onClose();
                                           });
    });

    // The pages are built under an object that is off, and the manager is attached last. When the
    // object goes live, every page is already beneath it; a new page belongs before the attach.
    SceneObject* pages = SceneObject::Create("APPageManager");
    pages->SetLive(false);
    PlayPage::Build(pages);
    MainPage::Build(pages);
    LevelPage::Build(pages);
    pages->Attach<Zozid::APPageManager>();
    pages->SetLive(true);

    // Same order as for the pages. The board's opener and the level page look popups up by name
    // before showing them, so one left out of this list is skipped with a log line.
    SceneObject* popups = SceneObject::Create("APPopupManager");
    popups->SetLive(false);
    ResultPopup::Build(popups);
    RevivalPopup::Build(popups);
    StorePopup::Build(popups);
    PackageClearPopup::Build(popups);
    Daily7RewardPopup::Build(popups);
    DailyRewardPopup::Build(popups);
    PlaySettingPopup::Build(popups);
    LevelSettingPopup::Build(popups);
    QuitPopup::Build(popups);
    HowToPlayPopup::Build(popups);
    HavingFunPopup::Build(popups);
    RatePopup::Build(popups);
    FeedbackPopup::Build(popups);
    ThankyouPopup::Build(popups);
    UpdatePopup::Build(popups);
    MissionPopup::Build(popups);
    MissionTutorialPopup::Build(popups);
    StarQuestPopup::Build(popups);
    StarQuestRewardPopup::Build(popups);
    StarQuestTutorialPopup::Build(popups);
    popups->Attach<Zozid::APPopupManager>();
    popups->SetLive(true);

    // The overlays follow the same pattern under a manager of their own: built while the object is
    // off, live only once the manager is attached.
    SceneObject* overlays = SceneObject::Create("APOverlayManager");
    overlays->SetLive(false);
    MissionOverlay::Build(overlays);
    overlays->Attach<Zozid::APOverlayManager>();
    overlays->SetLive(true);
}

}  // namespace

// Scenes are opened by name, so the loading handler's nextScene has to match a name registered
// here.
void RegisterGameScenes(engine::SceneSwitcher& scenes) {
    scenes.RegisterScene("loading", BuildLoadingScene);
    scenes.RegisterScene("play", BuildPlayScene);
}

}  // namespace tarnwhistle
