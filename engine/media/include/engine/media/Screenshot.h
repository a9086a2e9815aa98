#pragma once
// Screenshots of the current window's picture.
#include <string>

#include "engine/media/Image.h"

namespace engine {

class FrameGrab {
public:
    // Saves the frame as PNG at the end of this frame; false without a window.
    static bool CaptureScreenshot(const std::string& path);
    // The picture drawn so far this frame (empty without a window).
    static Image CaptureImage();
};

}  // namespace engine
