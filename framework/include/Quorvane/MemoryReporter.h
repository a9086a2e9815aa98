#pragma once
// Listens for the system's memory warnings and writes each one to the device log with the memory in
// use and the device's whole memory. One reporter per process; nothing in the game starts it.
#include <memory>
#include <string>

#include "platform/NativePlugin.h"

namespace Quorvane {

class MemoryReporter final : public platform::MemoryListener {
public:
    // A second start only warns. False when the system gives no memory warnings.
    static bool StartReporting();
    static bool IsReporting();
    // Forgets the reporter (the plugin it was given to may be gone).
    static void ResetForTests();

    // From the plugin's thread: one information line.
    void onTrimMemory(int level, const std::string& pss) override;
    static std::string TrimLine(int level, const std::string& pss, float totalMegabytes);
};

}  // namespace Quorvane
