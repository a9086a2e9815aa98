/*
 * Keeps scheduled notifications in a map by slot and logs each change; nothing here displays one.
 * FakeNotifications notes the slot of every call and may refuse it before passing it to
 * DesktopNotifications. LocalNotifications::Current gives the instance from SetCurrent, or else a
 * DesktopNotifications built on first use.
 */
#include "platform/LocalNotifications.h"

#include <memory>

#include "engine/Log.h"

namespace platform {

bool DesktopNotifications::RegistNotification(const std::string& message, const std::string& title,
                                              const std::string& date, bool sound, int slot) {
    std::lock_guard lock(mutex_);
    // A slot holds one notification, so registering slot 3 twice keeps only the second. The date
    // is stored as given, without parsing.
    scheduled_[slot] = {title, message, date, sound};
    engine::Log::Info("LocalNotification " + std::to_string(slot) + " at " + date + ": " + title);
    return true;
}

bool DesktopNotifications::UnregistNotification(int slot) {
    std::lock_guard lock(mutex_);
    if (scheduled_.erase(slot) == 0) return false;
    engine::Log::Info("LocalNotification " + std::to_string(slot) + " cancelled");
    return true;
}

std::map<int, ScheduledNotification> DesktopNotifications::Scheduled() const {
    std::lock_guard lock(mutex_);
    return scheduled_;
}

bool FakeNotifications::RegistNotification(const std::string& message, const std::string& title,
                                           const std::string& date, bool sound, int slot) {
    // Noted before the refusal, so refused calls are listed too while the schedule stays
    // unchanged.
    registered.push_back(slot);
    if (refuseRegister) return false;
    return DesktopNotifications::RegistNotification(message, title, date, sound, slot);
}

bool FakeNotifications::UnregistNotification(int slot) {
    unregistered.push_back(slot);
    if (refuseUnregister) return false;
    return DesktopNotifications::UnregistNotification(slot);
}

namespace {
std::mutex currentMutex;
LocalNotifications* current = nullptr;
std::unique_ptr<DesktopNotifications> builtIn;
}  // namespace

LocalNotifications& LocalNotifications::Current() {
    std::lock_guard lock(currentMutex);
    if (current) return *current;
    if (!builtIn) builtIn = std::make_unique<DesktopNotifications>();
    return *builtIn;
}

// Not owned; null brings back the built-in one with its schedule intact.
void LocalNotifications::SetCurrent(LocalNotifications* notifications) {
    std::lock_guard lock(currentMutex);
    current = notifications;
}

}  // namespace platform
