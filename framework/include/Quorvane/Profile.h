#pragma once
// Facts about this device and player, all kept in the preference store: the install id, the
// advertising id, install time and versions, play-session figures, the frame-rate average and the
// user level (a 32-bit flag word set by the control center).
//
// Profile::Setup() is the profile's set-up (the stored user level comes into force); the launch
// calls it in its fixed order. Profile::Init is the start-up step of Platform::Init.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace Quorvane {

class Profile {
public:
    // User-level bits.
    static constexpr int SUPERUSER = 1073741824;    // bit 30
    static constexpr int LOG_LOCAL = 536870912;     // bit 29
    static constexpr int LOG_REMOTE = 268435456;    // bit 28
    static constexpr int ENABLE_CHEAT = 134217728;  // bit 27
    static constexpr int AD_TEST = 67108864;        // bit 26
    static constexpr int DUMMY_AD = 16777216;       // bit 24
    static constexpr int ECHO_INPUT = 8388608;      // bit 23
    static constexpr int BIG_MOUTH = 4194304;       // bit 22
    static constexpr int AD_FREQ = 3840;            // bits 8 to 11, quarters
    static constexpr int F_QUARTER = 1, F_HALF = 2, F_ONE = 4, F_TWO = 8, F_THREE = 12;
    static constexpr int DEFAULT_USER_LV = 1024;

    // The set-up: defaults, then SetUserLv with the stored "Profile.userLv". Once per process
    // (a new engine in tests: call again after ResetForTests).
    static void Setup();
    static void ResetForTests();

    static int UserLv();
    static void SetUserLv(int level);
    static bool IsSuperUser();
    static bool IsLogLocal();
    static bool IsLogRemote();
    static bool IsEnableCheat();
    static bool IsAdTest();
    static bool IsDummyAD();
    static bool IsEchoInput();
    static bool IsBigMouth();
    static float AdFrequency();
    static float GetFloat4Bit(int value) { return static_cast<float>(value) * 0.25f; }
    static std::string ToString();

    static std::string UUID();
    static std::string ADID();
    // Install time, seconds since the epoch (UTC).
    static std::int64_t InstallTime();
    static void SetInstallTime(std::int64_t epochSeconds);
    static std::string InstallTimeStr();
    static std::string InstallVersion();

    static void CheckCurrentVersion();
    static bool IsVersionChanged();
    static const std::string& OldVersion();
    static const std::string& CurrentVersion();

    static void Init();
    static void UpdateSessionStartTime();
    static void UpdateExtraDailySessionTime();
    static float ElapseTime();
    static float DailySessionTime();
    static int DailySessionCount();
    static void SetDailySessionCount(int count);
    static float AccumSessionTime();
    static void SetAccumSessionTime(float seconds);
    static int AccumSessionCount();
    static void SetAccumSessionCount(int count);

    static std::string LastStageName();
    static void SetLastStageName(const std::string& name);

    static float UsedMemory();
    // The mean of the samples; 0 before the first.
    static float FPS();
    static void UpdateFPSHistory(float fps);
    static std::size_t FPSSampleCount();

    static bool IsServerReportDate();
    static std::int16_t DaysAfterInstall();
    static std::string IntegrityCheckKey();
    static void SetIntegrityCheckKey(const std::string& key);
};

}  // namespace Quorvane
