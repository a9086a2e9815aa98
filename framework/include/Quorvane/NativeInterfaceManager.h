#pragma once
// The plugin's listener: forwards each answer to the callback of the same meaning when it is set.
// The plugin may call it on a thread of its own; the callbacks hand the answer to the main thread.
#include <functional>
#include <string>

#include "platform/NativePlugin.h"

namespace Quorvane {

class NativeInterfaceManager final : public platform::NativeInterfaceListener {
public:
    std::function<void(const std::string&)> onAlertButtonClicked;
    std::function<void()> onAlertButtonCanceled;
    std::function<void(bool)> onShareClosed;
    std::function<void(const std::string&)> onTakePhotoSucceeded;
    std::function<void()> onTakePhotoCanceled;
    std::function<void(const std::string&)> onSelectAlbumSucceeded;
    std::function<void()> onSelectAlbumCanceled;
    std::function<void(int)> onPermissionGranted;

    void alertButtonClicked(const std::string& button) override {
        if (onAlertButtonClicked) onAlertButtonClicked(button);
    }
    void alertButtonCanceled() override {
        if (onAlertButtonCanceled) onAlertButtonCanceled();
    }
    void showShareClosed(bool isCanceled) override {
        if (onShareClosed) onShareClosed(isCanceled);
    }
    void takePhotoSucceeded(const std::string& path) override {
        if (onTakePhotoSucceeded) onTakePhotoSucceeded(path);
    }
    void takePhotoCanceled() override {
        if (onTakePhotoCanceled) onTakePhotoCanceled();
    }
    void selectAlbumSucceeded(const std::string& path) override {
        if (onSelectAlbumSucceeded) onSelectAlbumSucceeded(path);
    }
    void selectAlbumCanceled() override {
        if (onSelectAlbumCanceled) onSelectAlbumCanceled();
    }
    void OnPermissionGranted(int status) override {
        if (onPermissionGranted) onPermissionGranted(status);
    }
};

}  // namespace Quorvane
