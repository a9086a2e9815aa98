/*
 * Brings the level editor into the program, either as a scene of its own or as a page added to the
 * game's pages. Both ways store the level file settings first, make sure that templates, pool and
 * physics are there for the minimap's blocks, and then build the edit page. The scene of its own
 * also gets a trial page with a side panel. A guard component on the page object ends the progress
 * sandbox when that object is torn down. Command line options are split off beforehand and reach
 * either way as one options value.
 */
#include <memory>

#include "../HandleOf.h"
#include "../page/EditPageView.h"
#include "Quill/EditPage.h"
#include "Quill/Editor.h"
#include "Quill/EditorField.h"
#include "Quill/ProgressSandbox.h"
#include "Quill/TrialPlayPage.h"
#include "Quorvane/ObjectPoolManager.h"
#include "Zozid/APPageManager.h"
#include "data/DataContainer.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/media/Renderer.h"
#include "engine/physics/PhysicsQueries.h"
#include "engine/ui/Ui.h"
#include "gameplay/CBlock.h"
#include "gameplay/PlayField.h"

namespace Quill {

namespace {

// Keeps the physics service that the minimap's blocks (and a trial play) stand on.
class PhysicsHost : public engine::Component {
public:
    // Owned by the component, so the service lives as long as the host object, which is kept
    // across scenes.
    std::unique_ptr<engine::PhysicsQueries> physics;
};

// Ends a trial when the editor scene goes, whatever page was shown; in the game's own scene also
// as soon as a page other than the play page and the editor is shown (the player left the trial
// through the game's own ways), so that no real play ever runs in the sandbox.
class SandboxGuard : public engine::Component {
public:
    std::string playPage;  // empty: only the scene's end ends the trial
    void OnTeardown() override { ProgressSandbox::End(); }
    void Update() override {
        // During a transition the current page may not be settled yet, so the check waits rather
        // than end a trial that is just opening.
        if (playPage.empty() || !ProgressSandbox::IsActive() || Zozid::APPageManager::IsPlayingTransition())
            return;
        Zozid::APPageHandler* page = Zozid::APPageManager::CurrentPage();
        // No current page gives an empty name, which matches neither page and so ends the trial as
        // well.
        const std::string name = page ? page->GetObject()->Name() : std::string();
        if (name != playPage && name != "EditPage") ProgressSandbox::End();
    }
};

// May be called again for each scene: physics is created only if none is current, and the
// templates are registered only if they are not there yet.
void EnsurePlayFieldServices() {
    engine::Engine* eng = engine::Engine::Current();
    if (!eng) return;
    engine::DrawLayers::SetLayers({"Background", "Default", "Effect", "UI"});
    if (!engine::PhysicsQueries::Current()) {
        engine::SceneObject* host = engine::SceneObject::Create("EditorPhysics");
        engine::SceneObject::KeepAcrossScenes(host);
        host->Attach<PhysicsHost>()->physics = std::make_unique<engine::PhysicsQueries>(*eng);
    }
    const std::vector<std::string> names = PlayField::TemplateNames();
    // The first name stands for the whole set, since all the templates are registered together.
    if (!names.empty() && !eng->ObjectTemplates().Has(names.front()))
        PlayField::RegisterTemplates(eng->ObjectTemplates());
    if (auto* pool = Quorvane::ObjectPoolManager::Instance())
        for (const std::string& name : names) pool->AddTemplate(name);
}

}  // namespace

// The scene is built when it is opened, not here, so the lambda keeps its own copy of the options.
void RegisterEditorScene(engine::SceneSwitcher& scenes, EditorOptions options) {
    scenes.RegisterScene("Editor", [options](engine::Scene&) {
        // Stored before the edit page is built, so that the page can already rely on them.
        LevelFiles::Settings() = options.settings;
        EnsurePlayFieldServices();
        engine::SceneObject* managerObject = engine::SceneObject::Create("PageManager");
        // No play page is named here, so only the teardown of the scene ends a trial.
        managerObject->Attach<SandboxGuard>();
        EditPage* page = BuildEditPage(managerObject);
        // Levels count from 1; a level of 0 or less opens the first.
        page->levelIndex = std::max(options.level, 1);
        engine::SceneObject* trialObject = engine::SceneObject::Create("TrialPlayPage", managerObject);
        auto* trial = trialObject->Attach<TrialPlayPage>();
        auto* canvas =
            engine::ui::StandardControls::CreateCanvas("TrialCanvas", engine::ui::CanvasMode::Overlay, 20);
        canvas->GetObject()->SetParent(trialObject, false);
        if (auto* scaler = canvas->GetObject()->Attached<engine::ui::CanvasFit>()) {
            scaler->designSize = {1280, 800};
            scaler->widthHeightBlend = 0.5f;
        }
        // The trial's side panel: what this is, how it ended, the way back.
        auto* text = engine::ui::StandardControls::CreateText("Banner", canvas->GetObject(), "", 20,
                                                              engine::Color::FromBytes(0xff, 0xe0, 0x8a));
        // Banner and button both hang from the middle of the left edge. The banner is 200 high and
        // centred at 60, so it reaches down to -40; the button is 40 high at -80 and begins at
        // -60, which leaves a gap of 20.
        auto* rt = engine::ui::RectTransform::Of(text->GetObject());
        rt->SetAnchors({0, 0.5f}, {0, 0.5f});
        rt->SetPivot({0, 0.5f});
        rt->SetExtraSize({360, 200});
        rt->SetAnchorOffset({24, 60});
        text->SetWrap(true);
        text->SetAlignment(engine::BoxAlign::UpperLeft);
        auto* back =
            engine::ui::StandardControls::CreateButton("Back", canvas->GetObject(), "Back to the editor");
        auto* brt = engine::ui::RectTransform::Of(back->GetObject());
        brt->SetAnchors({0, 0.5f}, {0, 0.5f});
        brt->SetPivot({0, 0.5f});
        brt->SetExtraSize({220, 40});
        brt->SetAnchorOffset({24, -80});
        if (auto* img = back->GetObject()->Attached<engine::ui::Image>())
            img->SetColor(engine::Color::FromBytes(0x3a, 0x5f, 0xb8));
        if (auto* label = back->GetObject()->AttachedBelow<engine::ui::Text>()) {
            label->SetColor(engine::Color::White());
            label->SetFontSize(17);
        }
        // The handle keeps a late click harmless once the trial page is gone.
        back->onClick().AddListener([t = HandleOf(trial)] {
            if (TrialPlayPage* p = t.Get()) p->BackToEditor();
        });
        trial->banner = HandleOf(text);
        trial->SetPageCanvas(canvas);
        // The page manager is attached after both pages stand under the object, and the editor is
        // the first page shown.
        managerObject->Attach<Zozid::APPageManager>();
        Zozid::APPageManager::Change("EditPage");
    });
}

void AddEditPage(engine::SceneObject* pages, EditorOptions options) {
    if (!pages) return;
    // A root given in the options wins; the stored preference is asked only when it is empty, and
    // may leave it empty too.
    if (options.settings.root.empty())
        if (engine::Preferences* prefs = engine::Preferences::Current())
            options.settings.root = prefs->TextValue("EditorRoot", "");
    options.settings.playPage = "PlayPage";
    LevelFiles::Settings() = options.settings;
    // The play scene has the play field's templates, pool and physics already; this only fills
    // what a scene without a play field lacks.
    EnsurePlayFieldServices();
    // Naming the play page turns on the guard's check in each update: showing any page but that
    // one and the editor ends the trial.
    pages->Attach<SandboxGuard>()->playPage = options.settings.playPage;
    EditPage* page = BuildEditPage(pages);
    page->levelIndex = std::max(options.level, 1);
}

// Opens the editor as the program's scene. A level set chosen earlier is kept; the default applies
// only when none is set.
void OpenEditor(engine::SceneSwitcher& scenes, EditorOptions options) {
    // The level files of the shipped set; the game's start-up picks the same set.
    if (DataContainer<Data::Root>::GetPostfix().empty()) DataContainer<Data::Root>::SetPostfix("B");
    if (options.settings.root.empty())
        if (engine::Preferences* prefs = engine::Preferences::Current())
            options.settings.root = prefs->TextValue("EditorRoot", "");
    engine::Log::Info("Level editor: levels under " + (options.settings.root.empty()
                                                           ? std::string("the working folder")
                                                           : options.settings.root));
    // The options are moved away here, so the log line above has to read the root first.
    RegisterEditorScene(scenes, std::move(options));
    scenes.OpenScene("Editor");
}

// Takes out the editor's own options and passes everything else on in its old order:
// "--editor-level 12 demo" sets level 12 and leaves "demo" in rest. On an error it returns false
// at once, and options read before that point stay set.
bool ParseEditorOptions(const std::vector<std::string>& args, EditorOptions& options,
                        std::vector<std::string>& rest, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Steps the loop's own index, so a value is not read again as an argument. It gives null
        // when the option stands last. The next argument is taken as it is, even if it looks like
        // an option.
        auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
        if (a == "--editor-root" || a == "--editor-author" || a == "--editor-level") {
            const std::string* v = value();
            if (!v) {
                error = a + " needs a value";
                return false;
            }
            if (a == "--editor-root")
                options.settings.root = *v;
            else if (a == "--editor-author")
                options.settings.author = *v;
            else if (!ParseWholeNumber(*v, options.level) || options.level < 1) {
                error = "--editor-level needs a level number from 1";
                return false;
            }
        } else if (a == "--editor-pack") {
            options.settings.packAfterSave = true;
        } else {
            rest.push_back(a);
        }
    }
    return true;
}

}  // namespace Quill
