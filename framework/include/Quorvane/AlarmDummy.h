#pragma once
// The notification backend of a build without a phone: the same four operations as AlarmAndroid,
// which only say what they were asked. The registry (Alarm) always uses the platform's class.
#include <cstdint>
#include <string>
#include <vector>

#include "Quorvane/Alarm.h"

namespace Quorvane {

class AlarmDummy {
public:
    static void Init() {}
    static void Register(int slot, const std::string& title, const std::string& message, std::int64_t date,
                         bool sound);
    static void Unregister(const std::vector<Alarm::Entry>& entries);
    static void AllUnregister(const std::vector<Alarm::Entry>& entries);
};

}  // namespace Quorvane
