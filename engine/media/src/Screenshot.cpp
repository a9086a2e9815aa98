/*
 * Both captures act on the current window: the file request fails with a logged error unless it is
 * open, the image grab yields a default Image without one.
 */
#include "engine/media/Screenshot.h"

#include "engine/Log.h"
#include "engine/media/Window.h"

namespace engine {

bool FrameGrab::CaptureScreenshot(const std::string& path) {
    Window* w = Window::Current();
    if (!w || !w->IsOpen()) {
        Log::Error("Screenshot " + path + ": no window");
        return false;
    }
    w->RequestScreenshot(path);
    return true;
}

Image FrameGrab::CaptureImage() {
    Window* w = Window::Current();
    return w ? w->CaptureFrame() : Image{};
}

}  // namespace engine
