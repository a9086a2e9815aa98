/*
 * Plays a level on an editor page with the game's own play field. OnWillEnter finds or builds the
 * field, gives it the sandbox's game data and starts the level passed as the page parameter, so
 * ProgressSandbox::Begin has to come first. Results only change the banner text, and leaving the
 * page releases the game manager.
 */
#include "Quill/TrialPlayPage.h"

#include <algorithm>

#include "../HandleOf.h"
#include "Quill/ProgressSandbox.h"
#include "Zozid/APPageManager.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/ui/Text.h"
#include "gameplay/GameManager.h"
#include "gameplay/PlayField.h"

namespace Quill {

GameManager* TrialPlayPage::EnsureField() {
    // Reuses the field only when both the manager and the holder object still exist; otherwise a
    // new one is built.
    if (GameManager* gm = GameManager::Current(); gm && field) return gm;
    engine::Engine* eng = engine::Engine::Current();
    engine::Scene* scene = eng ? &eng->Scenes().Active() : nullptr;
    if (!scene) return nullptr;
    // Build does not hand back the objects it makes, so the scene's roots are noted first and the
    // newcomers are found by comparison.
    const std::vector<engine::SceneObject*> before = scene->RootObjects();
    GameManager* gm = PlayField::Build();
    // Everything the play field made goes under the page, so that it shows only with it.
    engine::SceneObject* holder = engine::SceneObject::Create("TrialField", GetObject());
    for (engine::SceneObject* o : scene->RootObjects())
        if (std::find(before.begin(), before.end(), o) == before.end() && o != holder)
            o->SetParent(holder, true);
    field = HandleOf(holder);
    return gm;
}

void TrialPlayPage::OnWillEnter(const std::any& param) {
    // The pointer form of any_cast gives null for another type instead of throwing. The parameter
    // must hold exactly a Data::LevelData*, not a const one.
    Data::LevelData* const* level = std::any_cast<Data::LevelData*>(&param);
    GameManager* gm = EnsureField();
    if (!gm || !level || !*level) {
        engine::Log::Warning("TrialPlayPage.OnWillEnter without a level; back to the editor");
        return;
    }
    gm->SetGameData(ProgressSandbox::TrialGameData());
    // Answers false for each level number, so no earlier clear is reported to the field.
    gm->SetLevelClearedQuery([](int) { return false; });
    // A negative id means not yet subscribed. The page can be entered many times, and a second
    // listener would handle each result twice.
    if (resultListener_ < 0)
        resultListener_ =
            gm->OnGameResult.Add([h = engine::Handle<TrialPlayPage>(this)](bool clear, int stars) {
                // The handle is looked up at call time, so a result that arrives after the page is
                // gone is ignored.
                TrialPlayPage* page = h.Get();
                if (!page || !page->banner) return;
                page->banner->SetText(
                    clear ? "TRIAL PLAY\n\nCleared with " + std::to_string(stars) +
                                " star(s).\n\nEsc: back to the editor"
                          : "TRIAL PLAY\n\nThe blocks reached the bottom.\n\nEsc: back to the editor");
            });
    if (banner)
        banner->SetText(
            "TRIAL PLAY\n\nThe level as saved. The player's progress, stars and coins are not "
            "touched.\n\nEsc: back to the editor");
    gm->Release();
    gm->Init(**level);
}

void TrialPlayPage::OnWillLeave() {
    if (GameManager* gm = GameManager::Current()) gm->Release();
}

void TrialPlayPage::BackToEditor() { Zozid::APPageManager::Change("EditPage"); }

}  // namespace Quill
