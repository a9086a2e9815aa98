#pragma once
// Our own blend of art with per-pixel alpha over a 32-bit target, for the software renderer: it
// gives the very bytes SDL's blitter gives (checked against it once, see BlendMatchesSdl) at a
// fraction of its cost.
#include <SDL2/SDL.h>

#include <cstdint>

namespace engine::media {

// Blends `n` ARGB8888 pixels over `dst` (ARGB8888 or RGB888, whose top byte is blended alike):
// alpha 0 leaves the target, 255 copies the pixel whole, else each channel is
// (s * a >> 8) + (d * (255 - a) >> 8), the alpha channel's with 255 for a.
void BlendRow(const std::uint32_t* src, std::uint32_t* dst, int n);
// The same, one pixel at a time (the path without vector instructions).
void BlendRowScalar(const std::uint32_t* src, std::uint32_t* dst, int n);

// Copies `n` pixels with plain stores, which leave the target's lines in the cache for the blends
// drawn over them next (the C library's copy of long rows may go past the cache, or crawl where the
// rows of both sides fall on the same cache sets).
void CopyRow(const std::uint32_t* src, std::uint32_t* dst, int n);

// Whether BlendRow gives what SDL's own blit of ARGB8888 art over a surface of `targetFormat`
// gives, over a table of pixels of every alpha; false for a target we do not handle.
bool BlendMatchesSdl(Uint32 targetFormat);

}  // namespace engine::media
