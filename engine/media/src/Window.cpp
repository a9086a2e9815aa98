/*
 * Opens an SDL window with a renderer, feeds its events to the input system and puts frames on the
 * screen. The constructor picks shown or headless, builds the renderer and registers three engine
 * systems: PollEvents for the Input phase, Draw for Render and EndFrame for EndOfFrame. Events
 * become key ids and positions in the game view, the largest centred rectangle with the design's
 * proportions. Draw counts the frame; EndFrame adds what lies over the canvases, saves the
 * screenshots that are due and presents. The Screen functions read the window through g_window and
 * answer with fixed defaults when there is none.
 */
#include "engine/media/Window.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "MediaInternal.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/media/Input.h"
#include "engine/media/Renderer.h"

namespace engine {
namespace {

// The window that opened last, not owned. The constructor sets it only after the renderer and
// graphics exist, and a destructor clears it only if it still points to the window being
// destroyed.
Window* g_window = nullptr;

// A skipped frame under vsync sleeps about one display interval, as its present would have.
constexpr Uint32 kSkippedFrameMs = 15;

// True when the renderer draws through OpenGL on a software rasteriser (llvmpipe and the like):
// SDL's own software renderer is then several times cheaper for our 2D drawing.
bool OnSoftwareGl(SDL_Renderer* r) {
    SDL_RendererInfo info{};
    // The name has to begin with "opengl", so "opengles2" passes as well while "direct3d" does
    // not.
    if (SDL_GetRendererInfo(r, &info) != 0 || !info.name || std::string_view(info.name).find("opengl") != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned);
    // glGetString needs a current GL context, which creating the renderer leaves behind. A missing
    // function or a null answer counts as not software.
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return false;
    constexpr unsigned kGlRenderer = 0x1F01;
    const unsigned char* name = getString(kGlRenderer);
    if (!name) return false;
    const std::string_view n(reinterpret_cast<const char*>(name));
    for (std::string_view soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
        if (n.find(soft) != std::string_view::npos) return true;
    return false;
}

// Letters, 1 to 9 and F1 to F12 are mapped by their distance from the first of the run, so KeyId
// must keep these runs in the same order without gaps: SDL_SCANCODE_C lies 2 past A and becomes
// KeyId::A + 2. A key not listed gives None.
KeyId FromScancode(SDL_Scancode s) {
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z)
        return static_cast<KeyId>(static_cast<int>(KeyId::A) + (s - SDL_SCANCODE_A));
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9)
        return static_cast<KeyId>(static_cast<int>(KeyId::Alpha1) + (s - SDL_SCANCODE_1));
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12)
        return static_cast<KeyId>(static_cast<int>(KeyId::F1) + (s - SDL_SCANCODE_F1));
    switch (s) {
        // SDL numbers the 0 key after 9, outside the run that starts at 1, so it needs a case of
        // its own.
        case SDL_SCANCODE_0: return KeyId::Alpha0;
        case SDL_SCANCODE_ESCAPE:
        case SDL_SCANCODE_AC_BACK: return KeyId::Escape;  // the phone's back key reads as Escape
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER: return KeyId::Return;
        case SDL_SCANCODE_SPACE: return KeyId::Space;
        case SDL_SCANCODE_BACKSPACE: return KeyId::Backspace;
        case SDL_SCANCODE_TAB: return KeyId::Tab;
        case SDL_SCANCODE_DELETE: return KeyId::Delete;
        case SDL_SCANCODE_INSERT: return KeyId::Insert;
        case SDL_SCANCODE_HOME: return KeyId::Home;
        case SDL_SCANCODE_END: return KeyId::End;
        case SDL_SCANCODE_PAGEUP: return KeyId::PageUp;
        case SDL_SCANCODE_PAGEDOWN: return KeyId::PageDown;
        case SDL_SCANCODE_LEFT: return KeyId::Left;
        case SDL_SCANCODE_RIGHT: return KeyId::Right;
        case SDL_SCANCODE_UP: return KeyId::Up;
        case SDL_SCANCODE_DOWN: return KeyId::Down;
        case SDL_SCANCODE_LSHIFT: return KeyId::LeftShift;
        case SDL_SCANCODE_RSHIFT: return KeyId::RightShift;
        case SDL_SCANCODE_LCTRL: return KeyId::LeftControl;
        case SDL_SCANCODE_RCTRL: return KeyId::RightControl;
        case SDL_SCANCODE_LALT: return KeyId::LeftAlt;
        case SDL_SCANCODE_RALT: return KeyId::RightAlt;
        case SDL_SCANCODE_MINUS: return KeyId::Minus;
        case SDL_SCANCODE_EQUALS: return KeyId::Equals;
        case SDL_SCANCODE_COMMA: return KeyId::Comma;
        case SDL_SCANCODE_PERIOD: return KeyId::Period;
        case SDL_SCANCODE_SLASH: return KeyId::Slash;
        default: return KeyId::None;
    }
}

// A variable that is set but empty counts as not set.
bool EnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// The program's own start: set while the program loads, before main runs. The process may be older
// than the program (a script that builds the game and then execs it keeps its process), so the
// process's start time is not the figure.
const std::chrono::steady_clock::time_point kProgramStart = std::chrono::steady_clock::now();

double MsSinceProgramStart() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kProgramStart)
        .count();
}

}  // namespace

struct Window::Impl {
    WindowOptions options;
    // Turned on once window, renderer and graphics all exist. Until then gd and graphics are null,
    // so methods that use them test this first.
    bool open = false;
    bool headless = false;
    bool vsync = false;
    // Stays at this value for a headless window or when SDL cannot tell the display's density.
    float dpi = 160;
    SDL_Window* window = nullptr;
    media::GraphicsData* gd = nullptr;  // owned by graphics
    std::unique_ptr<Graphics> graphics;
    InputSystem input;
    // Ids of the engine callbacks. They capture the Window's this, so the destructor must remove
    // them.
    std::vector<int> systems;
    int pauseListener = -1;
    // Paths asked for during an engine frame; the next EndFrame saves them and empties the list.
    std::vector<std::string> pendingShots;
    // A screenshot waiting for its moment. frames is an absolute framesDrawn count and seconds
    // runs from openedAt; a negative value switches that condition off, and with both in use the
    // first one reached triggers the shot.
    struct Scheduled {
        std::string path;
        long long frames;
        double seconds;
        std::function<void(bool)> done;
    };
    std::vector<Scheduled> scheduled;
    // Counts calls to Draw, including those made by RenderScene; framesPresented rises only when
    // EndFrame really presents.
    long long framesDrawn = 0;
    long long framesPresented = 0;
    double openedAt = 0;

    // Fits the design's proportions into the output and centres the result. With a 640x1136 design
    // (ratio about 0.563) on a 1920x1080 output, the output is the wider one, so v.w = lround(1080
    // * 0.563) = 608 and v.x = (1920 - 608) / 2 = 656, with the full height kept.
    void UpdateView() {
        int w = 0, h = 0;
        // A failed query or an empty output leaves the previous view in place.
        if (SDL_GetRendererOutputSize(gd->renderer, &w, &h) != 0 || w <= 0 || h <= 0) return;
        float ref = static_cast<float>(options.designWidth) / options.designHeight;
        SDL_Rect v{0, 0, w, h};
        if (static_cast<float>(w) / h > ref) {
            // At least one pixel, so that rounding cannot give the view an empty side.
            v.w = std::max(1, static_cast<int>(std::lround(h * ref)));
            v.x = (w - v.w) / 2;
        } else {
            v.h = std::max(1, static_cast<int>(std::lround(w / ref)));
            v.y = (h - v.h) / 2;
        }
        gd->view = v;
    }

    // Window coordinates (points) to game-view pixels, origin bottom-left, y up.
    Vec2 ToView(float x, float y) const {
        // On a high-density display the output has more pixels than the window has points, so the
        // point is scaled before the view's offset is taken off: x = 150 in a window 400 points
        // wide with 800 pixels of output and view.x = 100 gives 150 * 800 / 400 - 100 = 200.
        int ww = 1, wh = 1, dw = 1, dh = 1;
        SDL_GetWindowSize(window, &ww, &wh);
        SDL_GetRendererOutputSize(gd->renderer, &dw, &dh);
        float px = x * dw / std::max(1, ww) - gd->view.x;
        float py = y * dh / std::max(1, wh) - gd->view.y;
        // SDL's y grows downwards from the top; subtracting from the view's height turns it round.
        // A point on the letterbox bars comes out negative or beyond the view's size, as nothing
        // is clamped.
        return {px, gd->view.h - py};
    }
    // SDL gives finger positions as fractions of the window from 0 to 1, so they are scaled by the
    // output size alone; the offset and the flip of y are those of ToView.
    Vec2 FingerToView(float nx, float ny) const {
        int dw = 1, dh = 1;
        SDL_GetRendererOutputSize(gd->renderer, &dw, &dh);
        return {nx * dw - gd->view.x, gd->view.h - (ny * dh - gd->view.y)};
    }

    void Pause(bool paused) {
        // Once the window loses focus, the release of a held key may not arrive here, so input is
        // reset instead of waiting for it.
        if (paused) input.Reset();
        if (Engine* e = Engine::Current()) e->SetPaused(paused);
    }

    void PollEvents() {
        // BeginFrame and EndEvents must enclose the whole queue, so that input takes the events of
        // one frame as one batch.
        input.BeginFrame();
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) Handle(ev);
        input.EndEvents();
    }

    void Handle(const SDL_Event& ev) {
        switch (ev.type) {
            case SDL_QUIT:
                if (Engine* e = Engine::Current()) e->Quit();
                break;
            case SDL_APP_WILLENTERBACKGROUND: Pause(true); break;
            case SDL_APP_DIDENTERFOREGROUND: Pause(false); break;
            case SDL_WINDOWEVENT:
                switch (ev.window.event) {
                    // SDL can send both events for a single change of size; computing the view
                    // twice gives the same result.
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED: UpdateView(); break;
                    // An uncovered window may need its picture again although the scene has not
                    // changed.
                    case SDL_WINDOWEVENT_EXPOSED: gd->redraw = true; break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                    case SDL_WINDOWEVENT_MINIMIZED: Pause(true); break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                    case SDL_WINDOWEVENT_RESTORED:
                        // Focus can come back while the window is still minimised; the engine
                        // resumes only when that flag is clear.
                        if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED)) Pause(false);
                        break;
                    default: break;
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                KeyId k = FromScancode(ev.key.keysym.scancode);
                // Some devices report the back key only by its key code, with a scancode that
                // FromScancode does not know.
                if (k == KeyId::None && ev.key.keysym.sym == SDLK_AC_BACK) k = KeyId::Escape;
                // Repeats of a held key arrive as further SDL_KEYDOWN events and unmapped keys as
                // KeyId::None; both are passed on unfiltered.
                input.OnKey(k, ev.type == SDL_KEYDOWN);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (ev.button.which == SDL_TOUCH_MOUSEID) break;  // the finger events carry touches
                // These numbers are cast to MouseButton below and must match its values. Other
                // buttons get -1 and are dropped.
                int b = ev.button.button == SDL_BUTTON_LEFT     ? 0
                        : ev.button.button == SDL_BUTTON_RIGHT  ? 1
                        : ev.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                : -1;
                if (b < 0) break;
                input.OnMouseButton(static_cast<MouseButton>(b), ev.type == SDL_MOUSEBUTTONDOWN,
                                    ToView(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)));
                break;
            }
            case SDL_MOUSEMOTION:
                if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
                input.OnMouseMove(ToView(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y)));
                break;
            // The precise values keep the fractions of a step that trackpads and smooth wheels
            // report.
            case SDL_MOUSEWHEEL: input.OnMouseWheel({ev.wheel.preciseX, ev.wheel.preciseY}); break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Phase 0 is down, 1 is motion and 2 is up.
                int phase = ev.type == SDL_FINGERDOWN ? 0 : ev.type == SDL_FINGERMOTION ? 1 : 2;
                // The finger id tells touches that are down at the same time apart.
                input.OnTouch(static_cast<long long>(ev.tfinger.fingerId), phase,
                              FingerToView(ev.tfinger.x, ev.tfinger.y));
                break;
            }
            default: break;
        }
    }

    // The count rises here, before EndFrame runs, so the first frame is number 1 when EndFrame
    // compares it with the scheduled shots.
    void Draw() {
        graphics->BeginFrame(options.letterboxColor);
        RenderCameras(*graphics);
        ++framesDrawn;
    }

    void EndFrame() {
        // The canvases drew in the Render phase after the cameras; these draw over them.
        RenderCamerasOverCanvases(*graphics);
        // Shots are gathered in a list of their own before any is saved, so a done callback that
        // schedules another screenshot does not change scheduled while it is being walked.
        std::vector<std::pair<std::string, std::function<void(bool)>>> shots;
        for (auto& p : pendingShots) shots.push_back({p, {}});
        pendingShots.clear();
        double elapsed = Time::secondsSinceLaunch() - openedAt;
        for (auto it = scheduled.begin(); it != scheduled.end();) {
            bool due = (it->frames >= 0 && framesDrawn >= it->frames) ||
                       (it->seconds >= 0 && elapsed >= it->seconds);
            if (due) {
                // The callback is moved out before erase destroys its entry. erase returns the
                // next entry, so only the other branch steps forward.
                shots.push_back({it->path, std::move(it->done)});
                it = scheduled.erase(it);
            } else {
                ++it;
            }
        }
        if (!shots.empty()) {
            // One read-back serves all the shots of this frame.
            Image img = graphics->ReadBack();  // draws the frame first
            for (auto& [path, done] : shots) {
                bool ok = img.SavePng(path);
                if (ok) Log::Info("Screenshot saved: " + path);
                // The callback also runs when saving failed, with false. Shots from pendingShots
                // carry none.
                if (done) done(ok);
            }
        }
        // A shown window whose frame is the last one again presents nothing: an idle screen costs
        // the frame's logic only.
        if (graphics->SubmitIfChanged() || !shots.empty()) {
            // ReadBack has already drawn the frame, so when shots were taken it is presented
            // whatever SubmitIfChanged answers.
            SDL_RenderPresent(gd->renderer);
            ++framesPresented;
        } else if (vsync) {
            // Without vsync there is no sleep here, because the engine's own frame pacing was left
            // on.
            SDL_Delay(kSkippedFrameMs);  // no present waits for the display this frame
        }
        if (framesDrawn == 1) {
            // How soon the game shows something (the figure the start-up benchmark reads).
            const double ms = MsSinceProgramStart();
            Log::Info("First frame shown " + std::to_string(static_cast<int>(std::lround(ms))) +
                      " ms after the program started");
        }
    }
};

// Works in a fixed order: hints, SDL, window, renderer, graphics, engine systems. When a step
// fails it logs, takes back what it had made and returns with open still false, so the caller has
// to ask IsOpen().
Window::Window(WindowOptions options) : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.options = options;
    // One bad side replaces both. This also keeps UpdateView's ratio from dividing by zero.
    if (m.options.designWidth <= 0 || m.options.designHeight <= 0) {
        m.options.designWidth = 640;
        m.options.designHeight = 1136;
    }
    if (g_window) Log::Warning("A second window was opened; it replaces the first as Window::Current()");

    switch (options.mode) {
        case WindowMode::Headless: m.headless = true; break;
        case WindowMode::Windowed: m.headless = false; break;
        case WindowMode::Auto:
            // An explicit SDL_VIDEODRIVER decides first. Without it the window is shown if either
            // display variable is set: DISPLAY=:0 alone is enough.
            if (EnvSet("SDL_VIDEODRIVER")) {
                std::string d = std::getenv("SDL_VIDEODRIVER");
                m.headless = d == "offscreen" || d == "dummy";
            } else {
                m.headless = !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY");
            }
            break;
    }
    if (m.headless) {
        // SDL reads the driver hints when its subsystems start, so they must be set before
        // SDL_InitSubSystem. The override priority makes them win over environment variables.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        // Nobody sees a headless window: without this SDL shows its surface through a GL texture
        // (llvmpipe threads and an upload of the whole view every frame).
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    }
#if defined(__GLIBC__)
    // Textures and rasters are large blocks made and freed as the caches turn over. glibc raises
    // its mmap threshold to the largest block freed so far, after which such blocks come from the
    // heap and their holes stay resident; a fixed threshold maps each one apart and returns its
    // pages when it is freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    // Stops SDL from making mouse events out of touches and touches out of the mouse, so one press
    // does not arrive twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Lets Android's back button arrive as a key event, which becomes Escape.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    // SDL counts the users of a subsystem, so each failure path below and the destructor must
    // match this call with one SDL_QuitSubSystem.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::Error(std::string("The window cannot open: ") + SDL_GetError());
        return;
    }
    int w = m.options.designWidth, h = m.options.designHeight;
    if (!m.headless) {
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0) {
            // Shrinks the window to 92% of the usable display but never enlarges it. One factor
            // for both sides keeps the proportions: 640x1136 on a usable 1920x1040 gives s = 0.92
            // * 1040 / 1136 = 0.842, so 539x956.
            float s = std::min({1.0f, 0.92f * usable.h / h, 0.92f * usable.w / w});
            w = static_cast<int>(w * s);
            h = static_cast<int>(h * s);
        }
    }
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | (options.resizable ? SDL_WINDOW_RESIZABLE : 0);
    m.window =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!m.window) {
        Log::Error(std::string("The window cannot open: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return;
    }
    // Stays null for a headless window, after a failed accelerated renderer and after a rejected
    // software OpenGL one; all three then reach the software renderer below.
    SDL_Renderer* r = nullptr;
    if (!m.headless) {
        r = SDL_CreateRenderer(m.window, -1,
                               SDL_RENDERER_ACCELERATED | (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0));
        if (!r) {
            Log::Warning(std::string("No accelerated renderer, drawing in software: ") + SDL_GetError());
        } else if (OnSoftwareGl(r)) {
            Log::Info("OpenGL runs on a software rasteriser here: drawing with the software renderer");
            // SDL allows a window one renderer at a time, so this one must go before the next is
            // created.
            SDL_DestroyRenderer(r);
            r = nullptr;
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        }
    }
    if (!r) r = SDL_CreateRenderer(m.window, -1, SDL_RENDERER_SOFTWARE);
    if (!r) {
        Log::Error(std::string("No renderer: ") + SDL_GetError());
        SDL_DestroyWindow(m.window);
        m.window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(r, &info);
    // The software renderer reports vsync without waiting for the display: only trust an accelerated one.
    m.vsync =
        !m.headless && (info.flags & SDL_RENDERER_ACCELERATED) && (info.flags & SDL_RENDERER_PRESENTVSYNC);
    float ddpi = 0;
    // Only the diagonal density is asked for; a failure or a zero keeps the default.
    if (!m.headless && SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(m.window), &ddpi, nullptr, nullptr) == 0 &&
        ddpi > 0)
        m.dpi = ddpi;

    auto gd = std::make_unique<media::GraphicsData>();
    gd->renderer = r;
    gd->skipUnchanged = !m.headless;
    gd->keepsPixels = !m.headless && (info.flags & SDL_RENDERER_SOFTWARE);
    gd->cutsToWholePixels = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    if (info.flags & SDL_RENDERER_SOFTWARE) {
        gd->software = true;
        // The software renderer draws into the window's own surface: the still layer in its format
        // is shown with a copy of rows.
        Uint32 surface = SDL_GetWindowPixelFormat(m.window);
        // Only formats of four bytes per pixel are taken; otherwise layerFormat keeps its initial
        // value.
        if (surface != SDL_PIXELFORMAT_UNKNOWN && SDL_BYTESPERPIXEL(surface) == 4) gd->layerFormat = surface;
        // Every blended pixel costs here: a still run of steps is kept as one picture.
        gd->stillLayers = SDL_RenderTargetSupported(r);
    }
    // The plain pointer is taken before ownership moves into Graphics on the next line.
    m.gd = gd.get();
    m.graphics.reset(new Graphics(std::move(gd)));
    // Needs m.gd. Done here, it lets Width() and Height() answer before the first event arrives.
    m.UpdateView();
    m.open = true;
    g_window = this;
    Log::Info(std::string("Window open: ") + (m.headless ? "headless, " : "") + info.name + " renderer, " +
              std::to_string(m.gd->view.w) + "x" + std::to_string(m.gd->view.h) + (m.vsync ? ", vsync" : ""));

    if (Engine* e = Engine::Current()) {
        // Screenshots scheduled by seconds count from this moment.
        m.openedAt = Time::secondsSinceLaunch();
        m.systems.push_back(e->AddSystem(FramePhase::Input, [this] { impl_->PollEvents(); }));
        m.systems.push_back(e->AddSystem(FramePhase::Render, [this] { impl_->Draw(); }));
        m.systems.push_back(e->AddSystem(FramePhase::EndOfFrame, [this] { impl_->EndFrame(); }));
        // With vsync the present waits for the display; the engine then does not sleep as well.
        if (m.vsync) e->SetFramePacing(false);
    } else {
        Log::Warning("A window opened without an engine: nothing draws it each frame");
    }
}

// Takes things down in the reverse of their construction. A window that never opened has nothing
// left to free, since the constructor already cleaned up.
Window::~Window() {
    Impl& m = *impl_;
    if (g_window == this) g_window = nullptr;
    if (!m.open) return;
    if (Engine* e = Engine::Current()) {
        for (int id : m.systems) e->RemoveSystem(id);
        // Gives the engine back the pacing that the constructor turned off.
        if (m.vsync) e->SetFramePacing(true);
    }
    // Read before graphics goes, because gd is destroyed with it.
    SDL_Renderer* r = m.gd->renderer;
    m.graphics.reset();  // textures go before their renderer
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(m.window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

Window* Window::Current() { return g_window; }
bool Window::IsOpen() const { return impl_->open; }
bool Window::IsHeadless() const { return impl_->headless; }
bool Window::HasVsync() const { return impl_->vsync; }
// The size of the game view without the letterbox bars, or 0 while not open; DrawableWidth() and
// DrawableHeight() give the whole output.
int Window::Width() const { return impl_->open ? impl_->gd->view.w : 0; }
int Window::Height() const { return impl_->open ? impl_->gd->view.h : 0; }
float Window::Dpi() const { return impl_->dpi; }

int Window::DrawableWidth() const {
    int w = 0, h = 0;
    if (impl_->open) SDL_GetRendererOutputSize(impl_->gd->renderer, &w, &h);
    return w;
}
int Window::DrawableHeight() const {
    int w = 0, h = 0;
    if (impl_->open) SDL_GetRendererOutputSize(impl_->gd->renderer, &w, &h);
    return h;
}

// Takes the size of the window, not of the view. The view is computed again at once, so Width()
// and Height() do not have to wait for the resize event in the next PollEvents.
void Window::Resize(int width, int height) {
    if (!impl_->open || width <= 0 || height <= 0) return;
    SDL_SetWindowSize(impl_->window, width, height);
    SDL_PumpEvents();
    impl_->UpdateView();
}

// Needs an open window: graphics is created only when construction succeeds.
Graphics& Window::GetGraphics() { return *impl_->graphics; }
InputSystem& Window::Input() { return impl_->input; }

// Draws both camera passes outside the engine's phases, with nothing run between them, and does
// not present. The call still counts in framesDrawn, so it brings scheduled shots closer.
void Window::RenderScene() {
    if (!impl_->open) return;
    impl_->Draw();
    RenderCamerasOverCanvases(*impl_->graphics);
}

Image Window::CaptureFrame() const { return impl_->open ? impl_->graphics->ReadBack() : Image{}; }
long long Window::FramesPresented() const { return impl_->framesPresented; }
Image Window::ShownPicture() const { return impl_->open ? impl_->graphics->ReadShown() : Image{}; }

void Window::RequestScreenshot(std::string path) {
    if (!impl_->open) {
        Log::Error("Screenshot " + path + ": no window");
        return;
    }
    Engine* e = Engine::Current();
    // Inside a frame the picture is not finished yet, so the path waits for EndFrame; outside one
    // it is captured straight away.
    if (e && e->InFrame()) {
        impl_->pendingShots.push_back(std::move(path));
    } else {
        Image img = CaptureFrame();
        if (img.SavePng(path)) Log::Info("Screenshot saved: " + path);
    }
}

void Window::ScheduleScreenshot(std::string path, long long frames, double seconds,
                                std::function<void(bool)> done) {
    // With neither limit given, the shot is due on the next frame. The count is made absolute
    // below: 3 frames asked for at framesDrawn 10 are stored as 13.
    if (frames < 0 && seconds < 0) frames = 1;
    impl_->scheduled.push_back(
        {std::move(path), impl_->framesDrawn + frames, seconds >= 0 ? seconds : -1, std::move(done)});
    // A negative count was added to framesDrawn above and could look like a real one, such as 10 -
    // 1 = 9. Setting it back to -1 leaves only the time condition.
    if (frames < 0) impl_->scheduled.back().frames = -1;
}

// ---------------------------------------------------------------- Screen

int Screen::width() {
    Window* w = Window::Current();
    // The same default as the design size the constructor falls back to.
    return w && w->IsOpen() ? w->Width() : 640;
}
int Screen::height() {
    Window* w = Window::Current();
    return w && w->IsOpen() ? w->Height() : 1136;
}
float Screen::dpi() {
    Window* w = Window::Current();
    return w ? w->Dpi() : 160.0f;
}
ScreenOrientation Screen::orientation() {
    // A square view counts as portrait.
    return width() > height() ? ScreenOrientation::Landscape : ScreenOrientation::Portrait;
}

}  // namespace engine
