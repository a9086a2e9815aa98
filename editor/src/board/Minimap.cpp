// The minimap: the board built from the play field's pooled blocks.
#include <algorithm>
#include <string>

#include "../HandleOf.h"
#include "Quill/EditorBoard.h"
#include "Quorvane/ObjectPoolManager.h"
#include "data/TileType.h"
#include "engine/SceneObject.h"
#include "engine/media/Camera.h"
#include "engine/media/Particles.h"
#include "gameplay/CBlock.h"

namespace Quill {

using engine::SceneObject;
using engine::Vec3;
using TT = Data::TileType;

namespace {
// Handed to each block's Init as the number of visible rows, whatever the board's real height.
constexpr int kMinimapVisibleRows = 20;
// The area, in cells, that a larger board is shrunk to fit.
constexpr int kMinimapColumns = 9, kMinimapRows = 20;
}  // namespace

// Several codes share one template; the tile data given to the block later carries the exact code.
// A code not listed gives an empty name, for which CreateBlock makes no block.
const char* EditorManager::BlockTemplateName(int code) {
    switch (static_cast<TT>(code)) {
        case TT::NONE: return "EmptyBlock";
        case TT::NORMAL: return "BoxBlock";
        case TT::LD: return "LDBlock";
        case TT::LU: return "LUBlock";
        case TT::RD: return "RDBlock";
        case TT::RU: return "RUBlock";
        case TT::ROWHIT: return "RowHitBlock";
        case TT::COLUMNHIT: return "ColumnHitBlock";
        case TT::MOVEUP: return "MoveUpBlock";
        case TT::FIXED: return "FixedBlock";
        case TT::INFINITYFIXED: return "InfinityFixedBlock";
        case TT::CO:
        case TT::CC: return "ChangeBlock";
        case TT::FCO:
        case TT::FCC: return "FixedChangeBlock";
        case TT::BOMB:
        case TT::COLUMNBOMB:
        case TT::CROSSBOMB:
        case TT::AROUNDBOMB: return "BombBlock";
        case TT::BALLADD:
        case TT::BALLADD2:
        case TT::BALLADD3: return "BallAddBlock";
        case TT::BOOSTER: return "BoosterBlock";
        case TT::COINADD: return "CoinAddBlock";
        case TT::KEY: return "KeyBlock";
        case TT::LOCK: return "LockBlock";
        case TT::GO:
        case TT::GC: return "GhostBlock";
        case TT::CHAIN: return "ChainBlock";
        case TT::TXT: return "TxTBlock";
        case TT::ROT: return "RotBlock";
        case TT::ALLBOMB: return "AllBlock";
        case TT::RANDOMBOMB: return "RandomBombBlock";
        case TT::LOCKDROP1:
        case TT::LOCKDROP2:
        case TT::LOCKDROP3: return "LockDropBlock";
        case TT::BALLCOPY: return "BallCopyBlock";
        case TT::PORTALIN:
        case TT::PORTALOUT: return "PortalBlock";
    }
    return "";
}

// ---- minimap ----

namespace {

// A block's sparkles belong to the play field: in the scaled minimap they would fly off it. The
// block goes back to the pool with them switched on again.
void SetSparkles(engine::SceneObject* block, bool on) {
    for (engine::ParticleEmitter* p : block->AllAttachedBelow<engine::ParticleEmitter>(true))
        p->SetEnabled(on);
}

}  // namespace

// Rebuilds from nothing on each call: the old blocks go back to the pool first, even when there is
// no minimap to fill.
void EditorManager::UpdateMiniMap() {
    for (auto& h : blockList)
        if (CBlock* b = h.Get()) {
            SetSparkles(b->GetObject(), true);
            Quorvane::ObjectPoolManager::Release(b->GetObject());
        }
    blockList.clear();
    if (!minimap) return;  // a board without a minimap (tests of the rules)
    for (std::size_t i = 0; i < tileList.size(); ++i) {
        EditTile* c = tileList[i].Get();
        if (!c) continue;
        // Only type and life are passed on; move range and turn are set to 0. The copy also keeps
        // block code from changing the edited tile.
        Data::TileData data(c->tileData.type, c->tileData.life, 0, 0);
        if (CBlock* b = CreateBlock(static_cast<int>(i), data)) {
            b->Show();
            // Cells without a block are skipped, so an index into this list is not a cell index.
            blockList.emplace_back(b);
        }
    }
}

// Gives null when the code has no template, there is no minimap or pool, or the pooled object
// carries no block; the caller then leaves that cell blank.
CBlock* EditorManager::CreateBlock(int index, Data::TileData& data) {
    const std::string name = BlockTemplateName(data.type);
    if (name.empty() || !minimap) return nullptr;
    auto* pool = Quorvane::ObjectPoolManager::Instance();
    SceneObject* o = pool ? pool->GetObject(name) : nullptr;
    CBlock* block = o ? o->Attached<CBlock>() : nullptr;
    if (!block) return nullptr;
    // The two states of a changing block share a template, so the state is set here before the
    // tile data is applied: 1 for the CO and FCO codes, 0 for CC, FCC and TXT.
    const auto t = static_cast<TT>(data.type);
    if (t == TT::CO || t == TT::FCO)
        block->ChangeInfoPerTurn(1);
    else if (t == TT::CC || t == TT::FCC || t == TT::TXT)
        block->ChangeInfoPerTurn(0);
    o->SetParent(minimap.Get(), false);
    SetSparkles(o, false);
    const int column = index % width_, row = index / width_;
    block->SetLayer();
    block->SetInfo(data);
    engine::Camera* cam = cam_.Get();
    // The blocks size themselves by the view they stand in: the page's own, not the camera's
    // where it was widened for a narrow window.
    const float view = blockViewSize > 0 ? blockViewSize : cam ? cam->viewHalfHeight : 5.68f;
    block->Init(view, index, column, row, kMinimapVisibleRows);
    // The tighter side decides, and 1 is the upper bound, so small boards are not enlarged. Nine
    // columns by 40 rows gives min(1, 1, 0.5) = 0.5. The max avoids dividing by zero rows.
    const float s = std::min({1.0f, static_cast<float>(kMinimapColumns) / static_cast<float>(width_),
                              static_cast<float>(kMinimapRows) / static_cast<float>(std::max(height_, 1))});
    // Multiplies the scale the block has after Init, so this must come after that call.
    const Vec3 scale = o->LocalScale();
    o->SetLocalScale({scale.x * s, scale.y * s, scale.z});
    // The spacing shrinks by the same factor, keeping neighbours in touch: at 0.5, column 4 stands
    // two cell widths from the left edge.
    o->SetLocalPosition({s * CBlock::kCellWidth * static_cast<float>(column) - widthGap,
                         s * CBlock::kCellHeight * static_cast<float>(row), 0});
    return block;
}

}  // namespace Quill
