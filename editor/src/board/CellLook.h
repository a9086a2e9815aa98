#pragma once
// How a cell of the editor board looks: one picture per tile code, and the frame colours.
#include "engine/Math.h"

namespace Quill::look {

// The sprite of a tile code's picture; empty for NONE and unknown codes.
const char* TilePicture(int code);

inline const engine::Color kRemoved{0.45f, 0.17f, 0.19f, 1};  // red: marked removed
inline const engine::Color kNormal{1, 1, 1, 1};
inline const engine::Color kLocked{0.42f, 0.44f, 0.48f, 1};  // grey: inside a footprint
inline const engine::Color kBlue{0.45f, 0.62f, 1.0f, 1};     // FCO and FCC
inline const engine::Color kRefused{1.0f, 0.62f, 0.18f, 1};  // data the rules would refuse
inline const engine::Color kEmptySlot{0.16f, 0.18f, 0.22f, 1};

}  // namespace Quill::look
