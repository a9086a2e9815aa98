#pragma once
// The edit page ("EditPage"): one level at a time on the editor board, its numeric fields, and
// the file actions: load by number, previous and next, save, merge, bulk re-save, statistics
// export, pack the level set, play the saved level. The page recounts the board every frame.
//
// Entering: the board is published, ads stop, the fields reset, level `levelIndex` loads.
// Leaving: the board goes. While a bulk routine runs (re-save, export) the page and the board
// take no input. Playing a level runs in a progress sandbox (ProgressSandbox.h) that ends when
// the page is entered again.
#include <functional>
#include <string>
#include <vector>

#include "Quill/LevelStats.h"
#include "Zozid/APPageHandler.h"
#include "data/Contracts.h"
#include "engine/Handle.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class Text;
}

namespace Quill {

class EditorManager;
class EditorField;

class EditPage : public Zozid::APPageHandler {
public:
    int levelIndex = 1;
    engine::Handle<EditorManager> editorManager;
    engine::Handle<EditorField> inputBallCount, inputStar1, inputStar2, inputStar3, inputHeight, inputWidth,
        inputvisibleHeight, reward, level, inputLife, inputMulti;
    engine::Handle<engine::ui::Text> avgBlock, blockCount, status, title;
    engine::Handle<engine::SceneObject> line;  // marker of the visible height

    int ballCount = 0, star1Score = 0, star2Score = 0, star3Score = 0, rewardCount = 0;
    int height = 11, visibleHeight = 8, width = 9;
    BoardStats stats;  // of the board shown, recounted every frame

    static engine::Handle<EditorManager> sEditorManager;
    static int selectType;

    // --- page hooks
    void OnWillEnter(const std::any& param) override;
    void OnDidEnter(const std::any& param) override;
    void OnWillLeave() override;
    void OnDidLeave() override {}
    void Update() override;

    // --- files
    void Save();
    void Load();
    // False when nothing was applied (no file, or a file that does not read).
    bool Load(int number, bool isMulti);
    std::unique_ptr<Data::LevelData> LoadForPlay();

    // --- actions
    void OnClickMakeBoard();
    void OnClickUnderLine();
    void OnClickRemoveUnderLine();
    void OnClickSave() { Save(); }
    void OnClickLoad() { Load(); }
    void OnClickPrevLevelLoad();
    void OnClickNextLevelLoad();
    void OnClickPlay();
    void OnClickAuthor();
    void SaveCSV();
    void OnClickPack();
    void OnClickObstacles(const std::string& buttonName);
    void OnClickUp();
    void OnClickDown();
    void OnChangeBoard();
    void OnMultiLevel(const std::string& text);
    void OnBallCountEndEdit(const std::string& text);
    void OnRewardEndEdit(const std::string& text);
    void OnStar1EndEdit(const std::string& text);
    void OnStar2EndEdit(const std::string& text);
    void OnStar3EndEdit(const std::string& text);
    void OnLifeEndEdit(const std::string& text);
    void OnHeightEndEdit(const std::string& text);
    void OnWidthEndEdit(const std::string& text);
    void OnVisibleHeightEndEdit(const std::string& text);
    void OnLevelEndEdit(const std::string& text);

    // True while the bulk re-save or the export runs: page and board ignore input.
    bool IsBusy() const { return busy_; }
    // The last message of the status line (saved, refused, errors).
    const std::string& StatusText() const { return statusText_; }
    // What the packer would refuse the level for, as of the last save (empty after a load), and
    // the same as the page shows it beside the board: one line per reason with its cells.
    const std::vector<std::string>& Problems() const { return problems_; }
    const std::string& ProblemText() const { return problemText_; }
    engine::Handle<engine::ui::Text> problemsView;

    // Where the board is drawn, in the page's world units (the view sets it): the cells are made
    // smaller when their rows would pass the top; the left edge and the floor stay.
    float boardLeft = -4.8f, boardBottom = -4.3f, boardTop = 3.9f;
    float boardLeftLocal = -9.5f;  // the board's leftmost point in its own units (the row handles)
    void FitBoard();
    // Raised whenever the page shows another level or its fields change (the view refreshes).
    std::function<void()> onShown;

private:
    engine::Routine CoAuthor();
    engine::Routine CoSaveCSV();
    void SaveNow(bool check = true);  // check: with the packer's rules
    void ShowFields();
    void PlaceLine();
    void Say(const std::string& text, bool error = false);
    void ShowProblems();
    void Recount();
    bool Hold() const;  // refuses an action while busy

    bool busy_ = false;
    std::string statusText_;
    std::vector<std::string> problems_;
    std::string problemText_;
};

}  // namespace Quill
