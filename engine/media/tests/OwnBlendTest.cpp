// Our own blend of art over the window must give SDL's very bytes: the row loop against SDL's
// blitter over every alpha, channel and target value, and whole frames drawn with it against the
// same frames blended by SDL (clipped, off the view's edges, in parts around an opaque core, in a
// view that does not start at the window's corner).
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Blend.h"
#include "MediaTestSupport.h"
#include "engine/media/Renderer.h"
#include "engine/media/SpriteView.h"

namespace engine::testing {
namespace {

struct RowCase {
    const char* name;
    Uint32 target;
    void (*blend)(const std::uint32_t*, std::uint32_t*, int);
};

class BlendRowTest : public ::testing::TestWithParam<RowCase> {};

// For each alpha, a surface of every source channel value against every target channel value
// (red; green and blue and the target's top byte vary alongside), blitted by SDL and by us.
TEST_P(BlendRowTest, GivesSdlsBytesForEveryAlphaAndChannel) {
    const RowCase& tc = GetParam();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    constexpr int kW = 256, kH = 256;
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, tc.target);
    ASSERT_TRUE(src && dst);
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
    std::vector<std::uint32_t> under(kW * kH), ours;
    long wrong = 0;
    for (std::uint32_t a = 0; a < 256; ++a) {
        auto* s = static_cast<std::uint32_t*>(src->pixels);
        auto* d = static_cast<std::uint32_t*>(dst->pixels);
        for (std::uint32_t y = 0; y < kH; ++y)
            for (std::uint32_t x = 0; x < kW; ++x) {
                const std::uint32_t mix = (x * 31 + y * 17 + a * 7) & 255;
                s[y * kW + x] = (a << 24) | (x << 16) | (mix << 8) | (255 - mix);
                under[y * kW + x] = d[y * kW + x] =
                    (((mix * 3) & 255) << 24) | (y << 16) | ((255 - mix) << 8) | mix;
            }
        ASSERT_EQ(SDL_BlitSurface(src, nullptr, dst, nullptr), 0);
        ours = under;
        // Rows cut at every length from 1 to 9 and the rest, so that the vector loop's tail and
        // every offset of a row are covered.
        for (int y = 0; y < kH; ++y) {
            int x = 0;
            for (int n = 1 + y % 9; x < kW; n = kW - x) {
                tc.blend(s + y * kW + x, ours.data() + y * kW + x, std::min(n, kW - x));
                x += std::min(n, kW - x);
            }
        }
        for (int i = 0; i < kW * kH; ++i)
            if (ours[static_cast<std::size_t>(i)] != d[i] && ++wrong <= 5)
                ADD_FAILURE() << std::hex << "source " << s[i] << " over "
                              << under[static_cast<std::size_t>(i)] << ": ours "
                              << ours[static_cast<std::size_t>(i)] << ", SDL's " << d[i];
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(media::BlendMatchesSdl(tc.target));
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

INSTANTIATE_TEST_SUITE_P(Targets, BlendRowTest,
                         ::testing::ValuesIn(std::vector<RowCase>{
                             {"OverArgb", SDL_PIXELFORMAT_ARGB8888, media::BlendRow},
                             {"OverRgb", SDL_PIXELFORMAT_RGB888, media::BlendRow},
                             {"OverArgbScalar", SDL_PIXELFORMAT_ARGB8888, media::BlendRowScalar},
                             {"OverRgbScalar", SDL_PIXELFORMAT_RGB888, media::BlendRowScalar},
                         }),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(BlendRowTest, RefusesTargetsItDoesNotMatch) {
    for (Uint32 f : {SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_BGR888})
        EXPECT_FALSE(media::BlendMatchesSdl(f)) << SDL_GetPixelFormatName(f);
}

struct FrameCase {
    const char* name;
    std::optional<Rect> clip;  // from the second spot on, across art (view pixels, y up)
    int windowWidth;           // wider than the view's proportions: the view starts off the corner
};

class OwnBlendFrameTest : public MediaTest, public ::testing::WithParamInterface<FrameCase> {};

// Draws straight through the graphics, as the scene's renderers do.
class Painter : public Renderer {
public:
    explicit Painter(std::function<void(Graphics&)> paint) : paint_(std::move(paint)) {}
    void Render(Graphics& graphics, const Camera&) override { paint_(graphics); }

private:
    std::function<void(Graphics&)> paint_;
};

// Art of soft edges (every alpha from 0 to 255), tinted see-through art, and art opaque inside a
// see-through rim, over stripes, some of it off the view's edges, drawn with and without our blend.
TEST_P(OwnBlendFrameTest, FramesEqualSdlsBlend) {
    const FrameCase& tc = GetParam();
    if (tc.windowWidth) window_.Resize(tc.windowWidth, 1136);
    auto stripes = Sprite::FromSvg(
        "own_blend_stripes",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\">"
        "<rect width=\"64\" height=\"64\" fill=\"#203040\"/><rect x=\"8\" width=\"16\" height=\"64\" "
        "fill=\"#f0e0d0\"/><rect x=\"40\" width=\"8\" height=\"64\" fill=\"#10ff80\"/></svg>");
    auto soft = Sprite::FromSvg(
        "own_blend_soft",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"90\" height=\"90\"><defs><radialGradient "
        "id=\"g\"><stop offset=\"0\" stop-color=\"#ff8000\"/><stop offset=\"0.7\" stop-color=\"#40a0ff\" "
        "stop-opacity=\"0.6\"/><stop offset=\"1\" stop-color=\"#ffffff\" stop-opacity=\"0\"/>"
        "</radialGradient></defs><rect width=\"90\" height=\"90\" fill=\"url(#g)\"/></svg>");
    auto rimmed = Sprite::FromSvg("own_blend_rimmed",
                                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"120\">"
                                  "<rect width=\"120\" height=\"120\" rx=\"30\" fill=\"#c03060\" "
                                  "fill-opacity=\"0.8\"/><rect x=\"20\" y=\"20\" width=\"80\" height=\"80\" "
                                  "fill=\"#3060c0\"/></svg>");
    for (auto& s : {stripes, soft, rimmed}) Sprites::Register(s);
    Graphics& g = window_.GetGraphics();
    const float w = static_cast<float>(g.Width()), h = static_cast<float>(g.Height());
    // Inside the view, across each of its edges and past a corner.
    const Vec2 spots[] = {{100, 100},  {300, 500}, {-40, 700}, {600, 300},
                          {200, 1100}, {400, -50}, {610, 1110}};
    SceneObject::Create("painter")->Attach<Painter>([&](Graphics& to) {
        to.DrawSprite(*stripes, Rect{0, 0, w, h}, Color::White());
        int n = 0;
        for (const Vec2& p : spots) {
            if (n++ == 1 && tc.clip) to.SetClip(tc.clip);
            to.DrawSprite(*soft, Rect{p.x, p.y, 90, 90}, Color::White());
            to.DrawSprite(*soft, Rect{p.x + 50, p.y + 50, 90, 90}, Color(1, 1, 1, 0.45f));
            to.DrawSprite(*rimmed, Rect{p.x + 100, p.y + 40, 120, 120}, Color::White());
        }
        if (tc.clip) to.SetClip(std::nullopt);
    });
    auto frame = [&](bool own) {
        g.ClearCaches();
        g.SetOwnBlend(own);
        Draw();
        return Draw();  // from the rasters made for the frame before
    };
    const Image bySdl = frame(false);
    const Image byUs = frame(true);
    g.SetOwnBlend(true);
    ASSERT_EQ(byUs.Pixels().size(), bySdl.Pixels().size());
    long differing = 0;
    for (int y = 0; y < byUs.Height(); ++y)
        for (int x = 0; x < byUs.Width(); ++x) {
            const Rgba8 a = byUs.At(x, y), b = bySdl.At(x, y);
            if ((a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a) && ++differing <= 5)
                ADD_FAILURE() << "at " << x << "," << y << ": ours " << ToString(a) << ", SDL's "
                              << ToString(b);
        }
    EXPECT_EQ(differing, 0);
    // The art was drawn at all (else this proves nothing): the soft art's centre is orange.
    EXPECT_TRUE(Near(byUs.At(145, static_cast<int>(h) - 145), Rgba8{255, 128, 0, 255}, 40))
        << ToString(byUs.At(145, static_cast<int>(h) - 145));
}

INSTANTIATE_TEST_SUITE_P(Frames, OwnBlendFrameTest,
                         ::testing::ValuesIn(std::vector<FrameCase>{
                             {"WholeView", std::nullopt, 0},
                             {"Clipped", Rect{340, 560, 300, 700}, 0},
                             {"ClippedPastTheView", Rect{-100, 640, 420, 600}, 0},
                             {"ViewOffTheWindowsCorner", Rect{340, 560, 300, 700}, 800},
                         }),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace engine::testing
