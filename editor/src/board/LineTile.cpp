/*
 * Ties one row's life field to its cells: a life entered there is written to the linked cells,
 * while SetLife changes only the number shown.
 */
#include <string>

#include "Quill/EditorBoard.h"
#include "Quill/EditorField.h"
#include "data/TileType.h"

namespace Quill {

void LineTile::Init(engine::Camera*, int row, int life, std::vector<EditTile*> cells) {
    life_ = life;
    index = row;
    editTiles.clear();
    for (EditTile* c : cells) editTiles.emplace_back(c);
    ShowLife();
    ChangeLinkTiles(life);
}

// Leaves the cells' lives alone; the caller sets the shown life afterwards.
void LineTile::Init(engine::Camera*, int row, std::vector<EditTile*> cells) {
    index = row;
    editTiles.clear();
    for (EditTile* c : cells) editTiles.emplace_back(c);
    ShowLife();
}

void LineTile::SetLife(int value) {
    life_ = value;
    ShowLife();
}

void LineTile::ChangeLife(int value) {
    SetLife(value);
    ChangeLinkTiles(value);
}

void LineTile::ChangeLinkTiles(int value) {
    using TT = Data::TileType;
    for (auto& h : editTiles) {
        EditTile* c = h.Get();
        if (!c) continue;
        const auto t = static_cast<TT>(c->tileData.type);
        // Ball-add tiles keep their own life when the row's changes.
        if (t == TT::BALLADD || t == TT::BALLADD2 || t == TT::BALLADD3) continue;
        c->ChangeLife(value);
    }
}

// Text that is no number, or the old value, only restores the display, so cells with differing
// lives are not levelled.
void LineTile::OnEndEdit(const std::string& text) {
    int value = 0;
    if (ParseWholeNumber(text, value) && value != life_)
        ChangeLife(value);
    else
        ShowLife();
}

void LineTile::ShowLife() {
    if (EditorField* f = inputField.Get()) f->SetText(std::to_string(life_));
}

}  // namespace Quill
