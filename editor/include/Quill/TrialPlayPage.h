#pragma once
// "TrialPlayPage": plays a level handed over by the edit page on the play field, inside the
// progress sandbox, with a bar that says it is a trial and leads back to the editor. The play
// field is built on the first visit and kept under the page.
#include "Zozid/APPageHandler.h"
#include "engine/Handle.h"

namespace engine::ui {
class Text;
}
class GameManager;

namespace Quill {

class TrialPlayPage : public Zozid::APPageHandler {
public:
    engine::Handle<engine::ui::Text> banner;
    engine::Handle<engine::SceneObject> field;  // the play field's objects

    void OnWillEnter(const std::any& param) override;
    void OnWillLeave() override;
    void OnBackKey() override { BackToEditor(); }
    void BackToEditor();

private:
    GameManager* EnsureField();
    int resultListener_ = -1;
};

}  // namespace Quill
