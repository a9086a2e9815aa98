#pragma once
// The drawing surface of the game view. Coordinates are screen pixels of the game view with the
// origin at its bottom-left corner and y up (the same space as Camera::ScreenFromWorld and
// the pointer). Renderers and, later, the UI toolkit draw through this; SDL stays inside.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Math.h"
#include "engine/SceneObject.h"
#include "engine/media/Image.h"
#include "engine/media/Sprite.h"

namespace engine {

struct TextSettings;

namespace media {
struct GraphicsData;
}

class Graphics {
public:
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    int Width() const;  // the game view in pixels
    int Height() const;

    // Fills the whole game view (the current clip applies).
    void Clear(Color color);
    void FillRect(const Rect& screenRect, Color color);
    // Draws the sprite's rectangle (LocalBounds, world units around the pivot) through
    // `localToScreen`. The art is rasterised at the size it covers on screen and cached.
    void DrawSprite(const Sprite& sprite, const Affine& localToScreen, Color color, bool flipX = false,
                    bool flipY = false);
    // Stretches the sprite over a screen rectangle (UI images).
    void DrawSprite(const Sprite& sprite, const Rect& screenRect, Color color);
    // Lays the text out in its box (text units, centred on the local origin) and draws it through
    // `localToScreen`; glyphs are rasterised at the on-screen size.
    void DrawText(const TextSettings& settings, std::string_view text, const Affine& localToScreen,
                  Color tint = Color::White());
    // Clips later drawing to a screen rectangle; nullopt clears the clip.
    void SetClip(const std::optional<Rect>& screenRect);

    // Draw calls since the frame began (for the benchmark and diagnostics).
    int DrawCalls() const;
    // Number of rasterised sprite and text textures held.
    int CachedTextures() const;
    void ClearCaches();
    // Where blending costs (the software renderer), a run of steps at the start of the frame that
    // holds still while later ones change (the page under a popup) is kept as one picture and copied
    // in their place. Off, every step is drawn; the pictures are the same.
    void SetStillLayers(bool on);
    // Where the software renderer draws, art is blended by our own row loop (the same pixels as
    // SDL's blitter, checked against it, at a fraction of its cost). Off, SDL blends every copy.
    void SetOwnBlend(bool on);
    // Keeps the rasters of large art in `folder` (made when missing) between runs, so that a start
    // draws its first screens without rasterising them again; empty keeps none (the default).
    void KeepRastersIn(const std::string& folder);
    // Rasters read from that folder instead of rasterised, since the graphics were made.
    int RastersFromDisk() const;

    // Finishes the queued drawing. A frame is recorded and drawn here (or at read-back or
    // present) from its last opaque cover of the whole view: what that hides is never drawn.
    void Flush();

    // The picture drawn so far this frame.
    Image ReadBack() const;
    // The target's pixels as they stand, with nothing recorded drawn first.
    Image ReadShown() const;

private:
    friend class Window;
    explicit Graphics(std::unique_ptr<media::GraphicsData> data);
    // A new frame: nothing recorded yet; the letterbox is cleared unless the view is covered.
    void BeginFrame(Color letterbox);
    // Draws what was recorded.
    void Submit();
    // Draws what was recorded unless it is the frame last drawn again (only where the window skips
    // unchanged frames); true when it drew.
    bool SubmitIfChanged();
    std::unique_ptr<media::GraphicsData> d_;
};

}  // namespace engine
