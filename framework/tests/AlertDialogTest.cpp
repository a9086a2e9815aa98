// The desktop's native alert drawn in the game: the player answers it with the pointer.
#include <gtest/gtest.h>

#include <filesystem>

#include "NetTestSupport.h"
#include "Quorvane/NativeInterface.h"
#include "engine/SceneObject.h"
#include "engine/media/Window.h"
#include "engine/ui/InputRouter.h"
#include "platform/DesktopPlugin.h"

using Quorvane::NativeInterface;

class AlertDialog : public nettest::FrameworkFixture {
protected:
    void SetUp() override {
        FrameworkFixture::SetUp();
        // Set after the base set-up, so the desktop plugin is the current one whatever the base
        // installs.
        platform::NativePlugin::SetCurrent(&desktop);
        Quorvane::Native::AndroidExt::Reset();
    }
    void TearDown() override {
        // The base's plugin returns before the base tears down and before the desktop member is
        // destroyed, so the current plugin never points at a dead object.
        platform::NativePlugin::SetCurrent(&plugin_);
        FrameworkFixture::TearDown();
    }
    platform::DesktopPlugin desktop;
};

TEST_F(AlertDialog, ThePlayerAnswersWithThePointerAndTheNextAlertShows) {
    struct Case {
        const char* button;
        bool answer;
    } cases[] = {{"NativeAlert/Panel/PositiveButton", true}, {"NativeAlert/Panel/NegativeButton", false}};
    std::vector<bool> got;
    for (auto& c : cases) {
        NativeInterface::ShowAlert("更新", "有新版本可用", "确定", "取消",
                                   [&](bool ok) { got.push_back(ok); });
        // The dialog is looked up by its object path, so it gets a frame to appear first.
        Frames(1);
        auto* button = engine::SceneObject::FindByName(c.button);
        ASSERT_NE(button, nullptr) << c.button;
        ASSERT_TRUE(engine::ui::InputRouter::current()->Click(button));
        // The click's answer and the closing of the dialog are checked after two more frames, not
        // right after the click.
        Frames(2);
        EXPECT_EQ(engine::SceneObject::FindByName("NativeAlert"), nullptr)
            << "the dialog closes with its answer";
        EXPECT_FALSE(desktop.Pending().has_value());
    }
    EXPECT_EQ(got, (std::vector<bool>{true, false})) << "the slot is free again for the second alert";
}

TEST_F(AlertDialog, AnAnswerFromElsewhereClosesTheDialog) {
    bool answered = false;
    // This overload takes no negative label, so the dialog must come up without a NegativeButton
    // object.
    NativeInterface::ShowAlert("T", "M", "OK", [&](bool ok) { answered = ok; });
    Frames(1);
    ASSERT_NE(engine::SceneObject::FindByName("NativeAlert"), nullptr);
    EXPECT_EQ(engine::SceneObject::FindByName("NativeAlert/Panel/NegativeButton"), nullptr)
        << "one button only";
    // The answer goes straight to the plugin, past the drawn buttons; the dialog has to notice
    // that its alert is gone and close by itself.
    desktop.AnswerAlert("OK");
    Frames(2);
    EXPECT_TRUE(answered);
    EXPECT_EQ(engine::SceneObject::FindByName("NativeAlert"), nullptr);
}

TEST_F(AlertDialog, Screenshot) {
    engine::Window window(engine::WindowOptions{.mode = engine::WindowMode::Headless});
    if (!window.IsOpen()) GTEST_SKIP() << "no offscreen video";
    NativeInterface::ShowAlert("网络错误", "无法连接服务器，请稍后再试。", "重试", "取消", [](bool) {});
    Frames(2);
    std::string path = std::string(TW_BINARY_DIR) + "/screenshots/native_alert.png";
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // A picture left by an earlier run would satisfy the existence check below.
    std::filesystem::remove(path);
    window.RequestScreenshot(path);
    // The picture is looked for after a further frame, since the request comes before the frame it
    // captures.
    Frames(1);
    EXPECT_TRUE(std::filesystem::exists(path));
    // Answered so that the test does not end with an alert still pending.
    desktop.AnswerAlert("取消");
    Frames(2);
}
