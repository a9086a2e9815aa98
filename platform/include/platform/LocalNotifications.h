#pragma once
// The seam to the phone's notification class: a notification is registered under a small integer
// slot and cancelled by that slot. The desktop keeps the schedule and logs each change.
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

struct ScheduledNotification {
    std::string title;
    std::string message;
    std::string date;  // local date and time as given
    bool sound = false;
};

class LocalNotifications {
public:
    virtual ~LocalNotifications() = default;
    // False when the notification was refused.
    virtual bool RegistNotification(const std::string& message, const std::string& title,
                                    const std::string& date, bool sound, int slot) = 0;
    virtual bool UnregistNotification(int slot) = 0;

    // The process-wide notifications: the one set (owned by the caller), else the desktop's.
    static LocalNotifications& Current();
    static void SetCurrent(LocalNotifications* notifications);
};

class DesktopNotifications : public LocalNotifications {
public:
    bool RegistNotification(const std::string& message, const std::string& title, const std::string& date,
                            bool sound, int slot) override;
    // A slot with nothing scheduled cannot be cancelled.
    bool UnregistNotification(int slot) override;
    std::map<int, ScheduledNotification> Scheduled() const;

protected:
    mutable std::mutex mutex_;
    std::map<int, ScheduledNotification> scheduled_;
};

// The desktop schedule plus refusals on demand and a record of every call.
class FakeNotifications final : public DesktopNotifications {
public:
    bool refuseRegister = false;
    bool refuseUnregister = false;
    std::vector<int> registered;    // slots, in call order
    std::vector<int> unregistered;  // slots, in call order
    bool RegistNotification(const std::string& message, const std::string& title, const std::string& date,
                            bool sound, int slot) override;
    bool UnregistNotification(int slot) override;
};

}  // namespace platform
