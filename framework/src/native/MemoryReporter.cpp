/*
 * Logs a line whenever the system asks the app to trim memory. StartReporting registers one shared
 * reporter with the platform plugin, and the plugin's calls to onTrimMemory produce the lines. A
 * mutex guards the reporter pointer, which also serves as the running flag.
 */
#include "Quorvane/MemoryReporter.h"

#include <cmath>
#include <mutex>

#include "engine/Log.h"

namespace Quorvane {
namespace {

std::mutex g_mutex;
std::shared_ptr<MemoryReporter> g_reporter;

}  // namespace

bool MemoryReporter::StartReporting() {
    std::lock_guard lock(g_mutex);
    if (g_reporter) {
        engine::Log::Warning("MemoryReporter aleady running...");
        return true;
    }
    auto reporter = std::make_shared<MemoryReporter>();
    if (!platform::NativePlugin::Current().SetMemoryListener(reporter)) {
        engine::Log::Info("MemoryReporter: this system gives no memory warnings");
        return false;
    }
    // Stored only once the plugin has accepted the listener, so a refused start can be tried
    // again.
    g_reporter = std::move(reporter);
    return true;
}

bool MemoryReporter::IsReporting() {
    std::lock_guard lock(g_mutex);
    return static_cast<bool>(g_reporter);
}

void MemoryReporter::ResetForTests() {
    std::lock_guard lock(g_mutex);
    g_reporter.reset();
}

std::string MemoryReporter::TrimLine(int level, const std::string& pss, float totalMegabytes) {
    // Level 15, pss "210" and a total of 3071.6 give "MemoryReporter.OnTrimMemory(15) :
    // 210/3072mb".
    return "MemoryReporter.OnTrimMemory(" + std::to_string(level) + ") : " + pss + "/" +
           std::to_string(static_cast<long long>(std::lround(totalMegabytes))) + "mb";
}

void MemoryReporter::onTrimMemory(int level, const std::string& pss) {
    engine::Log::Info(TrimLine(level, pss, platform::NativePlugin::Current().TotalMemoryMegabytes()));
}

}  // namespace Quorvane
