/*
 * Blends and copies rows of 32-bit pixels, in groups where SSE2 is there and one at a time
 * elsewhere. The vector loop hands the end of each row to the scalar one, so both must do the same
 * integer arithmetic, or the last pixels of a row would differ from the rest. BlendMatchesSdl
 * compares BlendRow with a real SDL blit, and its answer decides whether the renderer may use this
 * blend in SDL's place.
 */
#include "Blend.h"

#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::media {

namespace {

inline std::uint32_t BlendPixel(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t a = s >> 24;
    // These two cases are needed for exact results: the shifts below lose a step, 255 * 255 >> 8
    // being 254, so opaque white would come out darker.
    if (a == 0) return d;
    if (a == 255) return s;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t sc = (s >> shift) & 255, dc = (d >> shift) & 255;
        // Each product is cut before the sum. 0x80FF0000 over 0xFF0000FF has a = 128: red 255 *
        // 128 >> 8 = 127, blue 255 * 127 >> 8 = 126, alpha 127 + 126 = 253, giving 0xFD7F007E.
        const std::uint32_t v = ((sc * (shift == 24 ? 255 : a)) >> 8) + ((dc * (255 - a)) >> 8);
        out |= (v > 255 ? 255 : v) << shift;
    }
    return out;
}

}  // namespace

void BlendRowScalar(const std::uint32_t* src, std::uint32_t* dst, int n) {
    for (int i = 0; i < n; ++i) dst[i] = BlendPixel(src[i], dst[i]);
}

#if defined(__SSE2__)
void BlendRow(const std::uint32_t* src, std::uint32_t* dst, int n) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i ff = _mm_set1_epi16(0xFF);
    // The alpha channel's lanes once the pixels are widened to 16 bits (bytes B, G, R, A).
    const __m128i alphaLanes = _mm_set_epi16(0xFF, 0, 0, 0, 0xFF, 0, 0, 0);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i a = _mm_and_si128(s, alphaMask);
        const __m128i none = _mm_cmpeq_epi32(a, zero), whole = _mm_cmpeq_epi32(a, alphaMask);
        // Four transparent pixels leave the target neither read nor written.
        if (_mm_movemask_epi8(none) == 0xFFFF) continue;
        __m128i* to = reinterpret_cast<__m128i*>(dst + i);
        if (_mm_movemask_epi8(whole) == 0xFFFF) {
            _mm_storeu_si128(to, s);
            continue;
        }
        const __m128i d = _mm_loadu_si128(to);
        const __m128i a32 = _mm_srli_epi32(s, 24);
        // Puts the alpha in both 16-bit halves of its lane, 0x00000080 becoming 0x00800080, so
        // that unpacking the lanes with themselves below gives each of a pixel's four channels its
        // alpha.
        const __m128i a16 = _mm_or_si128(a32, _mm_slli_epi32(a32, 16));
        auto half = [&](__m128i sw, __m128i dw, __m128i aw) {
            // The OR makes the source factor 255 in the alpha lanes, as BlendPixel does at shift
            // 24; the XOR with 0xFF is 255 - a. Products reach at most 65025, so the low 16 bits
            // hold them whole, and the shift must be the unsigned one.
            const __m128i sf = _mm_or_si128(aw, alphaLanes), df = _mm_xor_si128(aw, ff);
            return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(sw, sf), 8),
                                 _mm_srli_epi16(_mm_mullo_epi16(dw, df), 8));
        };
        const __m128i lo =
            half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(a16, a16));
        const __m128i hi =
            half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(a16, a16));
        __m128i out = _mm_packus_epi16(lo, hi);
        // A group can mix transparent, opaque and partial pixels: the masks put back the exact
        // source or target where BlendPixel would have returned early.
        out = _mm_or_si128(_mm_and_si128(whole, s), _mm_andnot_si128(whole, out));
        out = _mm_or_si128(_mm_and_si128(none, d), _mm_andnot_si128(none, out));
        _mm_storeu_si128(to, out);
    }
    // Up to three pixels are left over; a row shorter than four is blended here whole.
    BlendRowScalar(src + i, dst + i, n - i);
}

void CopyRow(const std::uint32_t* src, std::uint32_t* dst, int n) {
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const auto* from = reinterpret_cast<const __m128i*>(src + i);
        auto* to = reinterpret_cast<__m128i*>(dst + i);
        const __m128i a = _mm_loadu_si128(from), b = _mm_loadu_si128(from + 1), c = _mm_loadu_si128(from + 2),
                      e = _mm_loadu_si128(from + 3);
        _mm_storeu_si128(to, a);
        _mm_storeu_si128(to + 1, b);
        _mm_storeu_si128(to + 2, c);
        _mm_storeu_si128(to + 3, e);
    }
    for (; i < n; ++i) dst[i] = src[i];
}
#else
void BlendRow(const std::uint32_t* src, std::uint32_t* dst, int n) { BlendRowScalar(src, dst, n); }

void CopyRow(const std::uint32_t* src, std::uint32_t* dst, int n) {
    for (int i = 0; i < n; ++i) dst[i] = src[i];
}
#endif

bool BlendMatchesSdl(Uint32 targetFormat) {
    // Both formats keep red, green and blue in the same bits as the art, which a blend working
    // shift by shift relies on.
    if (targetFormat != SDL_PIXELFORMAT_ARGB8888 && targetFormat != SDL_PIXELFORMAT_RGB888) return false;
    // Every alpha over a spread of channels and targets, in rows of odd lengths.
    constexpr int kW = 67, kH = 256;
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, targetFormat);
    bool same = false;
    if (src && dst && !SDL_MUSTLOCK(src) && !SDL_MUSTLOCK(dst)) {
        std::vector<std::uint32_t> before;
        std::uint32_t seed = 0x9E3779B9u;
        // A xorshift generator from a fixed seed, so every run checks the same table.
        auto next = [&seed] {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            return seed;
        };
        for (int y = 0; y < kH; ++y) {
            auto* s = reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(src->pixels) + y * src->pitch);
            auto* d = reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(dst->pixels) + y * dst->pitch);
            for (int x = 0; x < kW; ++x) {
                // Down a column the 256 rows pass through each alpha once; the step of 97 mixes
                // alphas within a group of four, row 0 starting 0, 97, 194, 35.
                const std::uint32_t alpha =
                    (static_cast<std::uint32_t>(y) + static_cast<std::uint32_t>(x) * 97) & 255;
                s[x] = (alpha << 24) | (next() & 0xFFFFFF);
                // The first two columns blend over all zeros and all ones, the extremes of a
                // target.
                d[x] = x < 2 ? 0xFFFFFFFFu * static_cast<std::uint32_t>(x) : next();
                // The blit overwrites dst, so its first values are kept as the input for BlendRow.
                before.push_back(d[x]);
            }
        }
        SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
        if (SDL_BlitSurface(src, nullptr, dst, nullptr) == 0) {
            same = true;
            for (int y = 0; y < kH && same; ++y) {
                const auto* s =
                    reinterpret_cast<const std::uint32_t*>(static_cast<Uint8*>(src->pixels) + y * src->pitch);
                const auto* d =
                    reinterpret_cast<const std::uint32_t*>(static_cast<Uint8*>(dst->pixels) + y * dst->pitch);
                std::vector<std::uint32_t> ours(before.begin() + y * kW, before.begin() + (y + 1) * kW);
                // 67 pixels make sixteen groups of four and three over, so the vector loop and the
                // scalar tail are both checked.
                BlendRow(s, ours.data(), kW);
                for (int x = 0; x < kW; ++x) same = same && ours[static_cast<std::size_t>(x)] == d[x];
            }
        }
    }
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
    return same;
}

}  // namespace engine::media
