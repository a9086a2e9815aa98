/*
 * Offers the same three calls as AlarmAndroid but ignores their arguments and only writes a log
 * line, so no notification is set or cancelled.
 */
#include "Quorvane/AlarmDummy.h"

#include "engine/Log.h"

namespace Quorvane {

void AlarmDummy::Register(int, const std::string&, const std::string&, std::int64_t, bool) {
    engine::Log::Info("Quorvane.Alarm - Register");
}

void AlarmDummy::Unregister(const std::vector<Alarm::Entry>&) {
    engine::Log::Info("Quorvane.Alarm - Unregister");
}

void AlarmDummy::AllUnregister(const std::vector<Alarm::Entry>&) {
    engine::Log::Info("Quorvane.Alarm - AllUnregister");
}

}  // namespace Quorvane
