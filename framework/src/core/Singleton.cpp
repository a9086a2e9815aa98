/*
 * Turns C++ type names into dotted names and keeps a process-wide list of singleton reset
 * functions. Resets are stored in registration order and run in that order for a new engine; they
 * stay in the list, so the next engine runs them again.
 */
#include "Quorvane/Singleton.h"

#include <cxxabi.h>

#include <cstdlib>
#include <vector>

namespace Quorvane {
namespace {
std::mutex g_resetMutex;
std::vector<std::function<void()>> g_resets;
}  // namespace

std::string DottedTypeName(const std::type_info& type) {
    int status = 0;
    char* d = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && d ? d : type.name();
    std::free(d);
    std::string dotted;
    dotted.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        // "A::B" becomes "A.B"; a single colon is copied unchanged.
        if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            dotted += '.';
            ++i;
        } else {
            dotted += name[i];
        }
    }
    return dotted;
}

void RegisterSingletonReset(std::function<void()> reset) {
    std::lock_guard lock(g_resetMutex);
    g_resets.push_back(std::move(reset));
}

void ResetSingletonsForNewEngine() {
    std::vector<std::function<void()>> resets;
    {
        std::lock_guard lock(g_resetMutex);
        // The copy runs after the lock is released, so a reset may register another one without
        // deadlocking.
        resets = g_resets;
    }
    for (auto& r : resets) r();
}

}  // namespace Quorvane
