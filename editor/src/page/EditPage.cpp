/*
 * Drives the level editor's page: it loads a level file into the page's numbers and the board,
 * takes edits, and writes them back. The numbers hold what was typed or loaded, while the board
 * holds the cells and its own size, and the two meet on a load, a resize or a save. Failures reach
 * the designer through Say, and the packer's verdict on a save goes through ShowProblems. The bulk
 * routines walk over many levels with the same Load and SaveNow, and busy_ is set meanwhile so
 * that the actions which ask Hold() return early.
 */
#include "Quill/EditPage.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "Quill/EditorBoard.h"
#include "Quill/EditorField.h"
#include "Quill/LevelFiles.h"
#include "Quill/ProgressSandbox.h"
#include "Zozid/APPageManager.h"
#include "data/LevelBounds.h"
#include "data/TileType.h"
#include "datapack/LevelChecker.h"
#include "datapack/Packer.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/ui/Text.h"

namespace Quill {

engine::Handle<EditorManager> EditPage::sEditorManager;
int EditPage::selectType = 0;

namespace {

void Put(const engine::Handle<EditorField>& field, int value) {
    if (EditorField* f = field.Get()) f->SetText(std::to_string(value));
}

// A field action: a whole number goes to `member`; anything else is ignored.
bool Take(const std::string& text, int& member) {
    int value = 0;
    if (!ParseWholeNumber(text, value)) return false;
    member = value;
    return true;
}

}  // namespace

// ---- hooks ----

void EditPage::OnWillEnter(const std::any&) {
    // Back from a trial play: the player's own records, coins and preferences return first.
    ProgressSandbox::End();
    sEditorManager = editorManager;
    if (EditorManager* board = editorManager.Get()) {
        // The board asks for the type at each call, so a palette click takes effect on the next
        // painted cell without telling the board.
        board->paintType = [] { return EditPage::selectType; };
        engine::Handle<EditPage> self(this);
        board->onRefused = [self](const EditTile& cell, const std::string& why) {
            if (EditPage* p = self.Get())
                p->Say(
                    "Cell " + std::to_string(cell.x) + "/" + std::to_string(cell.y) + " not painted: " + why,
                    true);
        };
        // The preview shows the board as painted.
        board->onEdited = [self] {
            if (EditPage* p = self.Get())
                if (EditorManager* b = p->editorManager.Get()) b->UpdateMiniMap();
        };
    }
    if (LevelFiles::Settings().stopAds) LevelFiles::Settings().stopAds();
}

// Sets the values of an empty 9 x 11 level, then loads over them. If the level has no readable
// file these values stay, ready for a new board. levelIndex is not reset, so coming back from a
// trial play reopens the same level.
void EditPage::OnDidEnter(const std::any&) {
    star1Score = star2Score = star3Score = ballCount = rewardCount = 0;
    height = 11;
    visibleHeight = 8;
    width = 9;
    selectType = 0;
    Put(level, levelIndex);
    ShowFields();
    Load();
}

void EditPage::OnWillLeave() {
    if (EditorManager* board = editorManager.Get()) board->RemoveBoard();
    sEditorManager = {};
    busy_ = false;
}

// Runs each frame, so the statistics follow painting without an event, and the board is switched
// off for as long as a bulk routine holds the page.
void EditPage::Update() {
    Recount();
    if (EditorManager* board = editorManager.Get()) board->SetEnabled(!busy_);
}

void EditPage::Recount() {
    EditorManager* board = editorManager.Get();
    if (!board || board->tileList.empty()) return;
    stats = BoardStats::Count(board->TileDatas(), board->Width());
    if (stats.totalBlock >= 1)
        if (engine::ui::Text* t = avgBlock.Get()) t->SetText(stats.TotalText());
    if (engine::ui::Text* t = blockCount.Get()) t->SetText(stats.KindText());
}

// ---- files ----

void EditPage::Save() {
    // The guard sits here and not in SaveNow, because CoAuthor calls SaveNow while busy_ is set.
    if (!Hold()) SaveNow();
}

// Writes the page's numbers and the board's cells under levelIndex, whichever level they were
// loaded from. A failed write returns before the verdict and the packing, which both read the
// saved files.
void EditPage::SaveNow(bool check) {
    EditorManager* board = editorManager.Get();
    Data::LevelData data;
    // What is written is the board as it stands: its own size and every one of its cells.
    if (board && !board->tileList.empty()) {
        // The board's size replaces what was typed: a width of 7 entered but not applied with a
        // resize is dropped here, so width, height and the number of cells agree in the file.
        width = board->Width();
        height = board->Height();
        data.tiles = board->TileDatas();
    } else {
        data.tiles = std::vector<Data::TileData>();
    }
    data.height = height;
    data.width = width;
    data.visibleHeight = visibleHeight;
    data.ballCount = ballCount;
    data.star1 = star1Score;
    data.star2 = star2Score;
    data.star3 = star3Score;
    data.reward = rewardCount;
    data.author = LevelFiles::Settings().author;
    std::string error;
    if (!LevelFiles::SaveLevelData(data, levelIndex, error)) {
        Say("EditPage.Save level " + std::to_string(levelIndex) + " not saved: " + error, true);
        return;
    }
    ShowFields();
    const std::string saved =
        "Saved level " + std::to_string(levelIndex) + " to " + LevelFiles::LevelPath(levelIndex);
    // The build packs these files: every rule the packer would refuse the level for, at once.
    problems_ = check ? datapack::CheckLevelInSet(LevelFiles::TextDir(), levelIndex, data)
                      : std::vector<std::string>();
    ShowProblems();
    if (problems_.empty()) {
        Say(saved);
    } else {
        for (const std::string& p : problems_)
            engine::Log::Warning("EditPage.Save level " + std::to_string(levelIndex) + ": " + p);
        Say(saved + ", but the packer refuses it: " + std::to_string(problems_.size()) +
                " problem(s), every one listed beside the board",
            true);
    }
    // During CoAuthor busy_ is still set, so OnClickPack returns at once and the set is not packed
    // again after each re-saved level. After a single save, the pack result replaces the save
    // message in the status line.
    if (LevelFiles::Settings().packAfterSave) OnClickPack();
}

void EditPage::Load() { Load(levelIndex, false); }

// Returns false before any page number or cell has changed, so a failed load leaves the previous
// level on show. With isMulti the level's rows are added to the board already there, but the
// page's numbers are still overwritten, so after a merge they come from the last level read.
bool EditPage::Load(int number, bool isMulti) {
    Data::LevelData data;
    std::string error;
    switch (LevelFiles::ReadLevel(number, data, error)) {
        case LevelFiles::ReadResult::Missing:
            Say("No file for level " + std::to_string(number));
            return false;
        case LevelFiles::ReadResult::Broken:
            Say("EditPage.Load level " + std::to_string(number) + " does not read: " + error, true);
            return false;
        case LevelFiles::ReadResult::Read: break;
    }
    EditorManager* shown = editorManager.Get();
    if (isMulti && shown) {
        // The sum is made in long long so that two large heights cannot overflow before
        // SizeProblem judges them.
        const long long rows = static_cast<long long>(shown->Height()) + data.height;
        if (std::string why = LevelFiles::SizeProblem(9, rows); !why.empty()) {
            Say("EditPage.Load level " + std::to_string(number) + " not merged: " + why, true);
            return false;
        }
    }
    height = data.height;
    width = data.width;
    visibleHeight = data.visibleHeight;
    ballCount = data.ballCount;
    star1Score = data.star1;
    star2Score = data.star2;
    star3Score = data.star3;
    rewardCount = data.reward;
    const std::vector<Data::TileData> tiles = data.tiles.value_or(std::vector<Data::TileData>());
    if (EditorManager* board = editorManager.Get()) {
        if (isMulti)
            board->MultiMakeBoard(PageCamera(), data.height, tiles);
        else
            board->MakeBoard(PageCamera(), width, height, tiles);
    }
    // The verdict belonged to the level saved before this one, so it must not stay beside the
    // newly loaded board.
    problems_.clear();
    ShowProblems();
    FitBoard();
    ShowFields();
    PlaceLine();
    std::string notes;
    for (const std::string& n : LevelFiles::LoadNotes(data)) notes += "; " + n;
    // Notes are shown as a warning even in a merge. A merged level without notes stays silent,
    // leaving the closing message to OnMultiLevel.
    if (!notes.empty())
        Say("Level " + std::to_string(number) + " loaded from " + LevelFiles::LevelPath(number) + notes,
            true);
    else if (!isMulti)
        Say("Level " + std::to_string(number) + " loaded from " + LevelFiles::LevelPath(number));
    return true;
}

// Reads the saved file and not the board, so painting done since the last save is not part of the
// trial. Returns null when there is nothing to play, and reports only a file that is there but
// broken.
std::unique_ptr<Data::LevelData> EditPage::LoadForPlay() {
    auto data = std::make_unique<Data::LevelData>();
    std::string error;
    const auto result = LevelFiles::ReadLevel(levelIndex, *data, error);
    if (result == LevelFiles::ReadResult::Broken) Say("EditPage.LoadForPlay " + error, true);
    if (result != LevelFiles::ReadResult::Read) return nullptr;
    // The trial is a level of its own: no list position, no record key.
    data->index = 0;
    data->key = std::string();
    return data;
}

// ---- actions ----

bool EditPage::Hold() const { return busy_; }

void EditPage::OnClickMakeBoard() {
    if (Hold()) return;
    // Checked before levelIndex moves, so a refused size leaves the page on its current level.
    if (std::string why = LevelFiles::SizeProblem(width, height); !why.empty()) {
        Say("No new board: " + why, true);
        return;
    }
    levelIndex = LevelFiles::GetNextLevelIndex();
    // A coin reward belongs only to the last level of a pack; the previous level's stays with it.
    if (!datapack::EndsPack(levelIndex)) rewardCount = 0;
    problems_.clear();
    ShowProblems();
    if (EditorManager* board = editorManager.Get()) board->MakeBoard(PageCamera(), width, height);
    FitBoard();
    ShowFields();
    Say("New board " + std::to_string(width) + " x " + std::to_string(height) + " for level " +
        std::to_string(levelIndex));
}

// Adds one row and raises visibleHeight with it, so the marker moves up by a row too. The height
// is taken back from the board afterwards and not counted here, which keeps the page and the cells
// in step.
void EditPage::OnClickUnderLine() {
    if (Hold()) return;
    EditorManager* board = editorManager.Get();
    if (!board) return;
    if (std::string why =
            LevelFiles::SizeProblem(board->Width(), static_cast<long long>(board->Height()) + 1);
        !why.empty()) {
        Say("No row added: " + why, true);
        return;
    }
    board->AddUnderLine(PageCamera(), width, 1);
    FitBoard();
    height = board->Height();
    ++visibleHeight;
    ShowFields();
    PlaceLine();
}

void EditPage::OnClickRemoveUnderLine() {
    if (Hold()) return;
    EditorManager* board = editorManager.Get();
    if (!board || board->Height() == 0) return;
    board->RemoveUnderLine(width, 1);
    FitBoard();
    height = board->Height();
    visibleHeight = std::max(visibleHeight - 1, 0);
    ShowFields();
    PlaceLine();
}

void EditPage::OnClickPrevLevelLoad() {
    if (Hold()) return;
    levelIndex = std::max(levelIndex - 1, 1);
    Put(level, levelIndex);
    Load();
}

// Stops at the last number before the first gap: with files 1 to 5, stepping on from 5 gives 6,
// which is brought back to 5 and loaded again.
void EditPage::OnClickNextLevelLoad() {
    if (Hold()) return;
    ++levelIndex;
    const int next = LevelFiles::GetNextLevelIndex();
    if (levelIndex >= next) levelIndex = next - 1;
    Put(level, levelIndex);
    Load();
}

// The level is read and the target page looked up before the sandbox begins, so a trial that
// cannot start leaves the player's progress alone.
void EditPage::OnClickPlay() {
    if (Hold()) return;
    std::unique_ptr<Data::LevelData> data = LoadForPlay();
    if (!data) return;
    const std::string page = LevelFiles::Settings().playPage;
    auto* manager = Zozid::APPageManager::Instance();
    if (!manager || !manager->FindPage(page)) {
        Say("No page \"" + page + "\" to play on", true);
        return;
    }
    // The level and the sandbox live until the editor is entered again.
    ProgressSandbox::Begin();
    // Keep takes over the level; the page change gets a plain pointer, which is why the level must
    // outlive this call.
    Data::LevelData* trial = ProgressSandbox::Keep(std::move(data));
    Zozid::APPageManager::Change(page, trial);
}

void EditPage::OnClickAuthor() {
    if (Hold()) return;
    StartRoutine(CoAuthor());
}

void EditPage::SaveCSV() {
    if (Hold()) return;
    StartRoutine(CoSaveCSV());
}

// Reports every entry to the log, but the status line has room for one: the summary on success, or
// the first reason and a count of the rest on failure. Five reasons show as the first one with
// "(+4 more in the log)".
void EditPage::OnClickPack() {
    if (Hold()) return;
    std::vector<std::string> report;
    const bool ok = LevelFiles::PackLevelSet(report);
    for (const std::string& r : report)
        if (ok)
            engine::Log::Info("EditPage.Pack " + r);
        else
            engine::Log::Warning("EditPage.Pack " + r);
    if (ok)
        Say(report.empty() ? "Packed" : report.back());
    else
        Say("Not packed: " + (report.empty() ? std::string("unknown") : report.front()) +
                (report.size() > 1 ? " (+" + std::to_string(report.size() - 1) + " more in the log)" : ""),
            true);
}

// The palette passes the name that TileTypeName gave for a code, and this turns it back into the
// code. An unknown name leaves the selection as it is.
void EditPage::OnClickObstacles(const std::string& buttonName) {
    if (auto t = Data::TileTypeFromName(buttonName)) {
        selectType = static_cast<int>(*t);
        if (onShown) onShown();
    }
}

void EditPage::OnClickUp() {
    if (EditorManager* board = editorManager.Get(); board && !Hold()) board->MoveTilesUp();
}

void EditPage::OnClickDown() {
    if (EditorManager* board = editorManager.Get(); board && !Hold()) board->MoveTilesDown();
}

// Typed width and height reach the board only here or with a new board. A refused size puts the
// board's own size back into the fields, so they do not go on showing a size the board lacks.
void EditPage::OnChangeBoard() {
    if (Hold()) return;
    if (std::string why = LevelFiles::SizeProblem(width, height); !why.empty()) {
        Say("The board keeps its size: " + why, true);
        if (EditorManager* board = editorManager.Get(); board && !board->tileList.empty()) {
            width = board->Width();
            height = board->Height();
        }
        ShowFields();
        return;
    }
    if (EditorManager* board = editorManager.Get()) board->ChangeBoard(PageCamera(), width, height);
    FitBoard();
    ShowFields();
}

// Builds a new level from a list such as "4,5", adding the rows of each in turn. A level that does
// not load or would grow the board too far is left out and the merge goes on, while an entry that
// is not a number ends it.
void EditPage::OnMultiLevel(const std::string& text) {
    if (Hold() || text.empty()) return;
    levelIndex = LevelFiles::GetNextLevelIndex();
    Put(level, levelIndex);
    EditorManager* board = editorManager.Get();
    // The merge must start from an empty board, or the rows of the level on show would become part
    // of the result.
    if (board) board->RemoveBoard();
    std::stringstream parts(text);
    std::string part;
    std::vector<std::string> merged;
    while (std::getline(parts, part, ',')) {
        int number = 0;
        if (!ParseWholeNumber(part, number)) {
            Say("EditPage.OnMultiLevel \"" + part + "\" is not a level number; the merge stops there", true);
            break;
        }
        if (Load(number, true)) merged.push_back(part);
    }
    if (board) {
        // Each Load set height to that one level's height, so the total has to come from the
        // board.
        height = board->Height();
        width = board->Width();
    }
    FitBoard();
    ShowFields();
    PlaceLine();
    // "4,5" has one comma and so two entries; only when both were merged is success announced.
    // Otherwise the message of the failed one stays in the status line.
    if (merged.size() == static_cast<std::size_t>(std::count(text.begin(), text.end(), ',') + 1))
        Say("Merged levels " + text + " into " + std::to_string(height) + " rows as level " +
            std::to_string(levelIndex));
}

// Refuses the counts that ParseLevel would refuse, so a typed value cannot make the saved file
// unreadable. The field gets the old number back, because it still shows the refused text.
void EditPage::OnBallCountEndEdit(const std::string& text) {
    int value = 0;
    if (!ParseWholeNumber(text, value)) return;
    if (value < 0 || value > Data::LevelBounds::kMaxBallCount) {
        Say("Balls stay " + std::to_string(ballCount) + ": the game takes 0 to " +
                std::to_string(Data::LevelBounds::kMaxBallCount),
            true);
        Put(inputBallCount, ballCount);
        return;
    }
    ballCount = value;
}
void EditPage::OnRewardEndEdit(const std::string& text) { Take(text, rewardCount); }
void EditPage::OnStar1EndEdit(const std::string& text) { Take(text, star1Score); }
void EditPage::OnStar2EndEdit(const std::string& text) { Take(text, star2Score); }
void EditPage::OnStar3EndEdit(const std::string& text) { Take(text, star3Score); }
void EditPage::OnHeightEndEdit(const std::string& text) { Take(text, height); }
void EditPage::OnWidthEndEdit(const std::string& text) { Take(text, width); }
// Changes only the number. The board stays, so a save now writes it under the new number, while a
// load replaces it with that level's file.
void EditPage::OnLevelEndEdit(const std::string& text) { Take(text, levelIndex); }

void EditPage::OnLifeEndEdit(const std::string& text) {
    int value = 0;
    if (ParseWholeNumber(text, value))
        if (EditorManager* board = editorManager.Get()) board->ChangeAllLife(value);
}

void EditPage::OnVisibleHeightEndEdit(const std::string& text) {
    int value = 0;
    if (!ParseWholeNumber(text, value)) return;
    if (value < 1 || value > Data::LevelBounds::kMaxVisibleHeight) {
        Say("The visible height stays " + std::to_string(visibleHeight) + ": the game shows 1 to " +
                std::to_string(Data::LevelBounds::kMaxVisibleHeight) + " rows",
            true);
        Put(inputvisibleHeight, visibleHeight);
        return;
    }
    visibleHeight = value;
    PlaceLine();
}

// ---- routines ----

engine::Routine EditPage::CoAuthor() {
    busy_ = true;
    const int last = LevelFiles::Settings().bulkLastLevel;
    int saved = 0, skipped = 0;
    for (int n = 1; n <= last; ++n) {
        levelIndex = n;
        Put(level, levelIndex);
        // A number without a file, or a file that does not read, is left alone: re-saving it
        // would write the board of another level under its number.
        const bool loaded = Load(n, false);
        co_await engine::FrameEnd();
        if (!loaded) {
            ++skipped;
            continue;
        }
        // Each level is written back as it was read: the whole set's check is the packer's job.
        SaveNow(false);
        ++saved;
        Say("Re-saving: level " + std::to_string(n) + " of " + std::to_string(last));
        co_await engine::FrameEnd();
    }
    busy_ = false;
    Say("Re-saved " + std::to_string(saved) + " levels with author \"" + LevelFiles::Settings().author +
        "\"" + (skipped ? " (" + std::to_string(skipped) + " numbers without a readable file skipped)" : ""));
}

// Walks the levels up to the first gap in the numbering, loading each onto the board to count it.
// At 0.1 seconds a level, 300 levels take at least 30 seconds. A level that does not load keeps
// its row, with only the number filled in, so row n is still level n.
engine::Routine EditPage::CoSaveCSV() {
    busy_ = true;
    std::vector<LevelRow> rows;
    const int last = LevelFiles::GetNextLevelIndex();
    for (int n = 1; n < last; ++n) {
        levelIndex = n;
        Put(level, levelIndex);
        LevelRow row;
        row.number = n;
        // Each row comes from the level just read, never from what the board showed before.
        const bool loaded = Load(n, false);
        co_await engine::Sleep(0.1f);
        if (loaded) {
            row.height = height;
            row.ballCount = ballCount;
            row.rewardCount = rewardCount;
            if (EditorManager* board = editorManager.Get())
                row.stats = BoardStats::Count(board->TileDatas(), board->Width());
        }
        rows.push_back(row);
    }
    const std::string path = LevelFiles::StatisticsPath();
    std::string error;
    busy_ = false;
    if (LevelFiles::WriteText(path, CsvText(rows), error))
        Say("Statistics of " + std::to_string(rows.size()) + " levels written to " + path);
    else
        Say("EditPage.SaveCSV " + error, true);
}

// ---- view ----

void EditPage::ShowFields() {
    Put(inputBallCount, ballCount);
    Put(inputStar1, star1Score);
    Put(inputStar2, star2Score);
    Put(inputStar3, star3Score);
    Put(inputHeight, height);
    Put(inputWidth, width);
    Put(inputvisibleHeight, visibleHeight);
    Put(reward, rewardCount);
    Put(level, levelIndex);
    if (onShown) onShown();
}

// Two problems, "tile 9 (column 0, row 1): X" and "tile 11 (column 2, row 1): X", become one line,
// "- X (cells 0/1 2/1)". A problem that names no tile keeps its full text as the reason and has no
// cells. Reasons stay in the order they first appear, and an empty list clears the view.
void EditPage::ShowProblems() {
    // The packer names each cell ("tile 9 (column 0, row 1): ..."); one line per reason, with the
    // cells that share it, keeps a long verdict readable.
    std::vector<std::pair<std::string, std::string>> lines;  // reason, cells
    for (const std::string& p : problems_) {
        std::string reason = p, cell;
        const std::size_t open = p.find(" (column "), close = p.find("): ");
        if (p.rfind("tile ", 0) == 0 && open != std::string::npos && close != std::string::npos &&
            open < close) {
            int column = 0, row = 0;
            if (std::sscanf(p.c_str() + open, " (column %d, row %d)", &column, &row) == 2)
                cell = std::to_string(column) + "/" + std::to_string(row);
            // Skips the three characters of "): " so that equal reasons compare equal whatever
            // cell they came with.
            reason = p.substr(close + 3);
        }
        auto it = std::find_if(lines.begin(), lines.end(), [&](auto& l) { return l.first == reason; });
        if (it == lines.end()) {
            lines.emplace_back(reason, cell);
        } else if (!cell.empty()) {
            it->second += (it->second.empty() ? "" : " ") + cell;
        }
    }
    problemText_.clear();
    if (!lines.empty()) problemText_ = "THE PACKER REFUSES LEVEL " + std::to_string(levelIndex) + ":";
    for (const auto& [reason, cells] : lines)
        problemText_ += "\n- " + reason + (cells.empty() ? "" : " (cells " + cells + ")");
    if (engine::ui::Text* t = problemsView.Get()) t->SetText(problemText_);
}

void EditPage::FitBoard() {
    EditorManager* board = editorManager.Get();
    engine::SceneObject* cells = board ? board->tiles.Get() : nullptr;
    if (!cells || boardTop <= boardBottom) return;
    // Rows take their pitch until the board would pass the top of its frame; taller boards are
    // drawn smaller (down to a floor, beyond which the designer scrolls).
    constexpr float kRowPitch = 0.42f, kCellHalf = 0.25f, kSmallest = 0.4f;
    const int rows = std::max(board->Height(), 1);
    const float room = boardTop - boardBottom - 2 * kCellHalf;
    // In the frame set by BuildEditPage the room is 3.975 + 4.3 - 0.5 = 7.775. Then 19 rows (18
    // steps, 7.56) keep full size, 30 rows (12.18) are drawn at about 0.64, and from 48 rows on
    // the floor of 0.4 applies. A single row is handled apart, as it would divide by zero.
    const float scale =
        rows <= 1 ? 1.0f : std::clamp(room / (kRowPitch * static_cast<float>(rows - 1)), kSmallest, 1.0f);
    cells->SetLocalScale({scale, scale, 1});
    // The left edge (the row handles) stays where it is; the bottom row stands on the frame's floor.
    cells->SetLocalPosition({boardLeft - boardLeftLocal * scale, boardBottom + kCellHalf, 0});
}

// Sets only the height and keeps the marker's own x. With 8 visible rows it stands at 7 * 0.42 +
// 0.2 = 3.14 in the cells' own space, so the scale chosen by FitBoard applies to it as well.
void EditPage::PlaceLine() {
    if (engine::SceneObject* l = line.Get())
        l->SetLocalPosition({l->LocalPosition().x, static_cast<float>(visibleHeight - 1) * 0.42f + 0.2f, 0});
}

// Each message replaces the one before it in the status line, so when several steps report, the
// last is what stays visible. Errors are logged as well and can still be found there.
void EditPage::Say(const std::string& text, bool error) {
    statusText_ = text;
    if (error) engine::Log::Warning(text);
    if (engine::ui::Text* t = status.Get()) {
        t->SetText(text);
        t->SetColor(error ? engine::Color{1.0f, 0.55f, 0.5f, 1} : engine::Color{0.78f, 0.85f, 0.95f, 1});
    }
}

}  // namespace Quill
