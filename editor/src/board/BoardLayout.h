#pragma once
// Where the editor board puts things, in local units under its `tiles` parent.
namespace Quill::layout {

constexpr float kRowPitch = 0.42f;
constexpr float kCellScale = 0.7f;
constexpr float kLineScale = 1.2f;
constexpr float kCellsLeft = 6.4f;  // the cells stand this far left of the minimap's offset
constexpr float kLineX = -9.0f;
constexpr int kCellNewLife = 10;

}  // namespace Quill::layout
