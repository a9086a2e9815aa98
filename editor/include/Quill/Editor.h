#pragma once
// The level editor (namespace Quill), for level designers on the desktop; the shipped game never
// shows it. Its table of contents:
//
//   Editor.h          the entry: the editor scene and the desktop options
//   EditPage.h        the edit page: fields, file actions, merge, bulk re-save, statistics export
//   EditorBoard.h     the board of editable cells, its row handles, the authoring rules, the minimap
//   EditorField.h     the one-line number field of the page and the board
//   LevelFiles.h      the level files under <root>/Data/text/<set>/000_normal/000_normal and packing
//   LevelStats.h      board statistics and the statistics file
//   ProgressSandbox.h trial play that leaves the player's records, stars and coins alone
//   TrialPlayPage.h   the page that plays a level from the editor
//
// A frame of the editor: the page recounts the board (EditPage::Update), the board reads the
// pointer and the keys over its cells (EditorManager::Update), the focused field takes typing.
#include <functional>
#include <string>
#include <vector>

#include "Quill/LevelFiles.h"

namespace engine {
class SceneObject;
class SceneSwitcher;
}  // namespace engine

namespace Quill {

struct EditorOptions {
    EditorSettings settings;
    int level = 1;  // the level shown first
};

// Registers the scene "Editor": the page manager with the edit page and the trial play page. The
// caller loads it (SceneSwitcher::OpenScene("Editor")).
void RegisterEditorScene(engine::SceneSwitcher& scenes, EditorOptions options);

// Adds the edit page to the game's own page manager (its object `pages`, before the manager
// wakes): the main page's editor action enters it, and its play action plays on the game's
// "PlayPage" inside the progress sandbox, which ends when any other page than those two shows.
void AddEditPage(engine::SceneObject* pages, EditorOptions options);

// The whole entry for a program that already runs an engine and a window: settings, data set,
// scene. The game's `--editor` option calls this instead of loading its play scene.
void OpenEditor(engine::SceneSwitcher& scenes, EditorOptions options);

// Reads the editor's own command-line options into `options`: --editor-root DIR, --editor-author
// TEXT, --editor-level N, --editor-pack (repack after each save). Other arguments are left in
// `rest`. False with a message for a bad value.
bool ParseEditorOptions(const std::vector<std::string>& args, EditorOptions& options,
                        std::vector<std::string>& rest, std::string& error);

}  // namespace Quill
