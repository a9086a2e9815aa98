/*
 * Gives the editor board a sprite name for each tile code through one switch, with no state of its
 * own. EditTile::Refresh asks for the name on every redraw and reads an empty one as "no picture",
 * hiding the cell's sprite instead of setting it.
 */
#include "CellLook.h"

#include "data/TileType.h"

namespace Quill::look {

// Returns string literals, so the caller frees nothing and may keep the pointer. The result must
// never be null, because Refresh reads its first character without a check.
const char* TilePicture(int code) {
    using TT = Data::TileType;
    switch (static_cast<TT>(code)) {
        case TT::NORMAL: return "obj_brick_1";
        case TT::LD: return "obj_brick_1_ld";
        case TT::LU: return "obj_brick_1_lu";
        case TT::RD: return "obj_brick_1_rd";
        case TT::RU: return "obj_brick_1_ru";
        case TT::ROWHIT: return "item_rowhit";
        case TT::COLUMNHIT: return "item_columnhit";
        case TT::MOVEUP: return "item_moveup";
        case TT::FIXED: return "brick_fixed";
        case TT::INFINITYFIXED: return "brick_infinity";
        case TT::CO: return "obj_brick_2";
        case TT::CC: return "obj_brick_disable";
        case TT::FCO: return "obj_brick_4";
        // The same picture as CC; the blue frame that Refresh gives FCC tells the two apart.
        case TT::FCC: return "obj_brick_disable";
        case TT::BOMB: return "brick_bomb_horiznontal";
        case TT::BALLADD: return "item_addball_1";
        case TT::BOOSTER: return "item_booster";
        case TT::COINADD: return "brick_coin";
        case TT::KEY: return "brick_key";
        case TT::LOCK: return "brick_lock";
        case TT::GO: return "brick_ghost_on";
        case TT::GC: return "brick_ghost_off";
        case TT::CHAIN: return "brick_chain";
        case TT::TXT: return "obj_brick_3";
        case TT::BALLADD2: return "item_addball_2";
        case TT::BALLADD3: return "item_addball_3";
        case TT::COLUMNBOMB: return "brick_bomb_vertical";
        case TT::CROSSBOMB: return "brick_bomb_cross";
        case TT::AROUNDBOMB: return "brick_bomb_around";
        case TT::ROT: return "obj_brick_1_tri";
        case TT::ALLBOMB: return "brick_allbomb";
        case TT::RANDOMBOMB: return "brick_bomb_random";
        case TT::LOCKDROP1: return "brick_land_0";
        case TT::BALLCOPY: return "item_ballcopy";
        case TT::LOCKDROP2: return "brick_land_1";
        case TT::LOCKDROP3: return "brick_land_2";
        case TT::PORTALIN: return "item_in";
        case TT::PORTALOUT: return "item_out";
        // Must stay an empty string: a code from a level file may match no case.
        default: return "";
    }
}

}  // namespace Quill::look
