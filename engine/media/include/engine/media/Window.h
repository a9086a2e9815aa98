#pragma once
// The game's window and its frame: a portrait picture laid out for a 640 x 1136 reference screen,
// letterboxed inside a resizable window, or an offscreen surface when there is no display.
// Opening a Window starts SDL's video, registers the frame systems with the current Engine
// (Input: events; Render: cameras and renderers; EndOfFrame: the cameras over the canvases,
// screenshots, then present) and makes it Window::Current(). One per process at a time.
#include <functional>
#include <memory>
#include <string>

#include "engine/Math.h"
#include "engine/media/Graphics.h"
#include "engine/media/Image.h"

namespace engine {

class InputSystem;

enum class WindowMode {
    Auto,      // a real window where there is a display, else headless
    Windowed,  // a real window
    Headless,  // SDL's offscreen driver and the software renderer; dummy audio
};

struct WindowOptions {
    std::string title = "Tarnwhistle";
    int designWidth = 640;  // the picture's shape and the headless size
    int designHeight = 1136;
    WindowMode mode = WindowMode::Auto;
    bool vsync = true;
    bool resizable = true;
    Color letterboxColor = Color::Black();
};

enum class ScreenOrientation { Portrait, Landscape };

// Static view of the game view (the letterboxed picture), for game code.
class Screen {
public:
    static int width();
    static int height();
    // Dots per inch of the display; 160 when unknown (headless).
    static float dpi();
    static float PixelsPerCentimetre() { return dpi() / 2.54f; }
    static ScreenOrientation orientation();
};

class Window {
public:
    explicit Window(WindowOptions options = {});
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    static Window* Current();

    // False when SDL could not start; everything then does nothing and the game runs blind.
    bool IsOpen() const;
    bool IsHeadless() const;
    bool HasVsync() const;

    // The game view (letterboxed picture) in pixels, and the whole window's drawable size.
    int Width() const;
    int Height() const;
    int DrawableWidth() const;
    int DrawableHeight() const;
    float Dpi() const;
    // Resizes the window (and the offscreen surface); the picture follows at once.
    void Resize(int width, int height);

    Graphics& GetGraphics();
    InputSystem& Input();

    // Draws the cameras' views now, those over the canvases last (tests read the pixels after it).
    void RenderScene();
    // The picture drawn so far this frame (after RenderScene or the Render phase).
    Image CaptureFrame() const;
    // Frames presented so far: a shown window presents only frames that differ from the last.
    long long FramesPresented() const;
    // What the window shows now, read without drawing anything (tests of the shown window).
    Image ShownPicture() const;
    // Saves the current frame at the end of this frame (or at once outside a frame).
    void RequestScreenshot(std::string path);
    // A shot taken once, after `frames` frames or `seconds` of real time (whichever is set,
    // >= 0); `done` runs after it was written (or failed) with the result.
    void ScheduleScreenshot(std::string path, long long frames, double seconds,
                            std::function<void(bool ok)> done = {});

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
