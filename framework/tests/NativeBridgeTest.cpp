#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include <functional>
#include "NetTestSupport.h"
#include "Quorvane/MemoryReporter.h"

#include "Quorvane/DeviceServices.h"
#include "Quorvane/NativeInterface.h"
#include "Quorvane/Platform.h"
#include "Quorvane/PlatformContext.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"

using Quorvane::NativeInterface;

class NativeBridge : public nettest::FrameworkFixture {
protected:
    void SetUp() override {
        FrameworkFixture::SetUp();
        Quorvane::NativeEnvironment env;
        env.setRecoverPoint = [this](const std::string& r) { recoverPoints.push_back(r); };
        env.installId = [] { return "install_GUID"; };
        NativeInterface::SetEnvironment(env);
        Quorvane::Native::AndroidExt::Reset();
    }
    void TearDown() override {
        NativeInterface::SetEnvironment({});
        FrameworkFixture::TearDown();
    }
    std::vector<std::string> recoverPoints;
};

TEST_F(NativeBridge, OneAlertAtATimeAndTheAnswerReachesTheMainThread) {
    std::vector<bool> first, second;
    NativeInterface::ShowAlert("A", "a", "OK", "No", [&](bool ok) { first.push_back(ok); });
    NativeInterface::ShowAlert("B", "b", "OK", [&](bool ok) { second.push_back(ok); });
    EXPECT_EQ(plugin_.alerts.size(), 1u);
    EXPECT_TRUE(LogHas("alertCallBack is not null!! 2nd call is ignored.."));
    std::thread([&] { plugin_.AnswerAlert("OK"); }).join();  // the plugin's own thread
    EXPECT_TRUE(first.empty());
    Frames(1);
    EXPECT_EQ(first, std::vector<bool>{true});
    plugin_.AnswerAlert("OK");  // a late second answer finds no callback
    Frames(1);
    EXPECT_EQ(first, std::vector<bool>{true});
    EXPECT_TRUE(second.empty());
    EXPECT_EQ(recoverPoints, (std::vector<std::string>{"showalert", "showalert"}));
}

TEST_F(NativeBridge, NegativeButtonAndCancelGiveFalse) {
    struct Case {
        bool cancel;
        std::string button;
    } cases[] = {{false, "No"}, {true, ""}, {false, "OK"}};
    std::vector<bool> got;
    for (auto& c : cases) {
        NativeInterface::SystemAlert("T", "M", "OK", "No", [&](bool ok) { got.push_back(ok); });
        c.cancel ? plugin_.CancelAlert() : plugin_.AnswerAlert(c.button);
        Frames(1);
    }
    EXPECT_EQ(got, (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(LogHas("alertCanceledEvent"));
}

TEST_F(NativeBridge, AlertAskedFromInsideTheCallbackIsDropped) {
    int inner = 0;
    NativeInterface::ShowAlert(
        "A", "a", "OK", [&](bool) { NativeInterface::ShowAlert("B", "b", "OK", [&](bool) { ++inner; }); });
    plugin_.AnswerAlert("OK");
    Frames(1);
    EXPECT_EQ(plugin_.alerts.size(), 1u);
    EXPECT_FALSE(Quorvane::Native::AndroidExt::AlertPending());
}

TEST_F(NativeBridge, DeviceIdIsMadeOnceAndKept) {
    plugin_.advertisingId = "";  // not available on the first start
    std::string first = NativeInterface::StaticAdvertiserIdentifier();
    EXPECT_EQ(first.size(), 36u + 5u);
    EXPECT_EQ(first.substr(36), "_GUID");
    EXPECT_EQ(Prefs().TextValue("DeviceUniqueId"), first);
    plugin_.advertisingId = "real-id";
    EXPECT_EQ(NativeInterface::StaticAdvertiserIdentifier(), first);
    EXPECT_EQ(NativeInterface::AdvertiserIdentifier(), "real-id");
    plugin_.advertisingId = "";
    EXPECT_EQ(NativeInterface::AdvertiserIdentifier(), "install_GUID");
    EXPECT_TRUE(LogHas("AndroidExt.AdvertiserIdentifier fail : "));
}

TEST_F(NativeBridge, WebPageSetsTheRecoverPointOnlyWhenOpened) {
    plugin_.openResult = false;
    EXPECT_FALSE(NativeInterface::ShowWebPage("https://example.com/terms"));
    EXPECT_TRUE(recoverPoints.empty());
    plugin_.openResult = true;
    EXPECT_TRUE(NativeInterface::ShowWebPage("https://example.com/terms"));
    EXPECT_EQ(recoverPoints, std::vector<std::string>{"webpage"});
    NativeInterface::OpenStore("com.a.b");  // the store page sets its own reason elsewhere
    NativeInterface::OpenReviewPage("com.a.b");
    EXPECT_EQ(recoverPoints, (std::vector<std::string>{"webpage", "openReviewPage"}));
}

TEST_F(NativeBridge, FactsAreCachedPerPlugin) {
    EXPECT_EQ(NativeInterface::GetCurrentLocaleID(), "US");
    plugin_.localeCountry = "KR";
    EXPECT_EQ(NativeInterface::GetCurrentLocaleID(), "US");
    EXPECT_EQ(plugin_.localeCalls, 1);
    platform::FakeNativePlugin other;
    other.localeCountry = "HR";
    platform::NativePlugin::SetCurrent(&other);
    EXPECT_EQ(NativeInterface::GetCurrentLocaleID(), "HR");
    platform::NativePlugin::SetCurrent(&plugin_);
}

TEST_F(NativeBridge, ScreenDpiIsReadAgainWhileZero) {
    plugin_.metrics.ydpi = 0;
    EXPECT_EQ(NativeInterface::ScreenDPI(), 0.0f);
    plugin_.metrics.ydpi = 440;
    EXPECT_EQ(NativeInterface::ScreenDPI(), 440.0f);
    plugin_.metrics.ydpi = 300;
    EXPECT_EQ(NativeInterface::ScreenDPI(), 440.0f);
}

TEST(NativeBridgeTablet, DiagonalOfSixInchesOrMore) {
    struct Case {
        platform::DisplayMetrics m;
        bool tablet;
    } cases[] = {
        {{1080, 1920, 480, 480, 3}, false},  // about 4.6 inches
        {{1600, 2560, 320, 320, 2}, true},   // about 9.4 inches
        {{1080, 1920, 0, 0, 0}, false},      // density unknown
    };
    for (auto& c : cases) EXPECT_EQ(NativeInterface::IsTablet(c.m), c.tablet) << c.m.widthPixels;
}

TEST_F(NativeBridge, PermissionAnswerComesBackWithItsStatus) {
    std::vector<int> got;
    NativeInterface::GrantPermission("android.permission.CAMERA", [&](int s) { got.push_back(s); });
    EXPECT_EQ(plugin_.permissionRequests, std::vector<std::string>{"android.permission.CAMERA"});
    plugin_.AnswerPermission(2);
    Frames(1);
    EXPECT_EQ(got, std::vector<int>{2});
}

TEST_F(NativeBridge, PhotoAlbumAnswersOfBothSides) {
    int calls = 0;
    bool gotNothing = false;
    NativeInterface::ChoosePhotoAlbum([&](std::shared_ptr<engine::Image>) { ++calls; });
    Frames(1);
    EXPECT_EQ(calls, 0) << "the plugin side has no picker";
    EXPECT_TRUE(LogHas("ChoosePhotoAlbum need Etcetera Module Installed"));
    EXPECT_EQ(recoverPoints, std::vector<std::string>{"photoalbum"});

    Quorvane::Native::DummyExt::ChoosePhotoAlbum([&](std::shared_ptr<engine::Image> image) {
        ++calls;
        gotNothing = image == nullptr;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(gotNothing);
    EXPECT_TRUE(LogHas("ChoosePhotoAlbum is not implemented here"));
    Quorvane::Native::DummyExt::ChoosePhotoAlbum(nullptr);  // no callback: only the line
}

TEST_F(NativeBridge, FixedAnswersOfTheDeviceLessSide) {
    using Quorvane::Native::DummyExt;
    const std::vector<std::pair<std::string, std::string>> texts = {
        {DummyExt::GetCurrentLocaleID(), "KR"},
        {DummyExt::GetBundleVersion(), "1.0"},
        {DummyExt::GetBundleIdentifier(), "com.quorvane.platform"},
        {DummyExt::AdvertiserIdentifier(), "empty"},
        {DummyExt::VendorIdentifier(), "empty"},
    };
    for (auto& [got, want] : texts) EXPECT_EQ(got, want);
    EXPECT_EQ(DummyExt::GetBannerHeightInPixel("BANNER"), 60);
    EXPECT_EQ(DummyExt::HasPermission("x"), 0);
    EXPECT_TRUE(DummyExt::HasCamera());
    EXPECT_TRUE(DummyExt::CanOpenURL("x"));
    DummyExt::SystemAlert("T", "M", "OK", "No", [](bool) { FAIL() << "never answered"; });
    EXPECT_TRUE(LogHas("DummyExt.SystemAlert Fail : Not Impl."));
    EXPECT_FALSE(Quorvane::Native::AndroidExt::SaveUserDataToCloud());
    EXPECT_FALSE(Quorvane::Native::AndroidExt::LoadUserDataFromCloud());
}

TEST_F(NativeBridge, PlusOneButtonGoesToThePluginInArgumentOrder) {
    Quorvane::Native::AndroidExt::MakePlusOneButton("https://example.org/t", 1, 2, 30, 40);
    Quorvane::Native::AndroidExt::RemovePlusOneButton();
    EXPECT_EQ(plugin_.plusOneCalls,
              (std::vector<std::string>{"make https://example.org/t 1 2 30 40", "remove"}));
}

TEST_F(NativeBridge, MemoryReporterStartsOnceAndReportsFromThePluginThread) {
    using Quorvane::MemoryReporter;
    MemoryReporter::ResetForTests();
    plugin_.acceptsMemoryListener = false;
    EXPECT_FALSE(MemoryReporter::StartReporting());
    EXPECT_FALSE(plugin_.TrimMemory(5, "1"));
    plugin_.acceptsMemoryListener = true;
    EXPECT_TRUE(MemoryReporter::StartReporting());
    EXPECT_FALSE(LogHas("MemoryReporter aleady running..."));
    EXPECT_TRUE(MemoryReporter::StartReporting());
    EXPECT_TRUE(LogHas("MemoryReporter aleady running..."));
    std::thread([&] { EXPECT_TRUE(plugin_.TrimMemory(15, "212")); }).join();
    EXPECT_TRUE(LogHas("MemoryReporter.OnTrimMemory(15) : 212/3840mb"));
    MemoryReporter::ResetForTests();
}

TEST_F(NativeBridge, PictureShareAsksForStorageAndFallsBackToText) {
    struct Case {
        int status;  // what HasPermission says
        int answer;  // the permission request's answer (-1: none asked)
        bool picture;
    } cases[] = {{2, -1, true}, {1, 2, true}, {1, 0, false}, {0, -1, false}};
    engine::Image image(2, 2);
    image.Set(0, 0, {255, 0, 0, 255});
    for (auto& c : cases) {
        plugin_.activities.clear();
        plugin_.shares.clear();
        plugin_.permissionRequests.clear();
        plugin_.permissionStatus = c.status;
        std::vector<bool> closed;
        NativeInterface::ShowShare("Title", "Look", image,
                                   [&](bool canceled) { closed.push_back(canceled); });
        if (c.answer >= 0) {
            EXPECT_EQ(plugin_.permissionRequests,
                      std::vector<std::string>{"android.permission.WRITE_EXTERNAL_STORAGE"});
            EXPECT_TRUE(plugin_.activities.empty()) << "nothing goes out before the answer";
            plugin_.AnswerPermission(c.answer);
            Frames(1);
        }
        if (c.picture) {
            ASSERT_EQ(plugin_.activities.size(), 1u) << c.status;
            const platform::Intent& sent = plugin_.activities[0];
            EXPECT_EQ(sent.action, platform::Intent::ACTION_SEND);
            EXPECT_EQ(sent.type, "image/*");
            EXPECT_EQ(*sent.Extra(platform::Intent::EXTRA_SUBJECT), "Title");
            EXPECT_EQ(*sent.Extra(platform::Intent::EXTRA_TITLE), "Title");
            EXPECT_EQ(*sent.Extra(platform::Intent::EXTRA_TEXT), "Look");
            const std::string shot = (dir_ / "shot.png").string();
            ASSERT_NE(sent.Extra(platform::Intent::EXTRA_STREAM), nullptr);
            EXPECT_EQ(*sent.Extra(platform::Intent::EXTRA_STREAM), "file://" + shot);
            EXPECT_TRUE(std::filesystem::exists(shot));
            EXPECT_TRUE(plugin_.shares.empty());
        } else {
            EXPECT_TRUE(plugin_.activities.empty()) << c.status;
            EXPECT_EQ(plugin_.shares, std::vector<std::string>{"Title|Look"});
            plugin_.AnswerShare(true);
            Frames(1);
            EXPECT_EQ(closed, std::vector<bool>{true}) << "the text share answers the callback";
        }
    }
    EXPECT_TRUE(LogHas(
        "AndroidExt.HasImageSharePermission : permissionKey - android.permission.WRITE_EXTERNAL_STORAGE"));
    // An address nothing on the machine opens is no departure: its recover point is cleared again, so
    // the next return to the app is handled as a return, and the log says what did not open.
    TEST_F(NativeBridge, ALinkThatOpensNothingClearsItsRecoverPoint) {
        auto* ctx = engine::SceneObject::Create("F")->Attach<Quorvane::PlatformContext>();
        Quorvane::LaunchOptions options;
        Quorvane::UseDeviceServices(options);  // the device's own bridge and environment
        plugin_.openResult = false;
        struct Case {
            const char* name;
            std::function<void()> open;
        };
        const Case cases[] = {
            {"the bridge's opener",
             [&] {
                 Quorvane::Platform::SetRecoverPoint("support");
                 options.nativeBridge->OpenURL("mailto:help@example.com");
             }},
            {"an address", [] { NativeInterface::OpenURL("https://example.com/terms"); }},
            {"the review page", [] { NativeInterface::OpenReviewPage("com.a.b"); }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            engine::Log::ClearRecent();
            c.open();
            EXPECT_FALSE(ctx->recoverPoint.has_value()) << ctx->recoverPoint.value_or("");
            EXPECT_TRUE(LogHas("open")) << engine::Log::Recent(5);
        }
        plugin_.openResult = true;
        NativeInterface::OpenURL("https://example.com/terms");
        EXPECT_EQ(ctx->recoverPoint.value_or(""), "openurl") << "an opened page keeps its point";
        NativeInterface::SetEnvironment({});
    }
