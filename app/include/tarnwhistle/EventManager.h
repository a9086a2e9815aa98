#pragma once
// The seasonal event table: which event runs at the device's local time now, its texts and the time
// left. Nothing in the game asks it yet.
#include <string>
#include <vector>

#include "Quorvane/Singleton.h"
#include "engine/WallClock.h"

namespace tarnwhistle {

enum class EVENT_TYPE : int {
    NONE = -1,
    VALENTINE = 0,
    EASTER = 1,
    SUMMER = 2,
    HALLOWEEN = 3,
    CHRISTMAS = 4
};
enum class EVENT_PLAY_TYPE : int { NONE = -1, DAILY = 0, SEQUENCE = 1 };

class EventInfo {
public:
    EventInfo(int id, engine::DateTime startDate, engine::DateTime endDate, std::string lastDay,
              EVENT_TYPE eventType, EVENT_PLAY_TYPE playType, std::string eventName,
              std::string eventDescription, std::string eventCompleteDescription);

    // startDate <= now < endDate, on local date-times.
    bool IsActivated(const engine::DateTime& now) const;

    const int id;
    const engine::DateTime startDate;  // local, included
    const engine::DateTime endDate;    // local, excluded
    const std::string lastDay;
    const EVENT_TYPE eventType;
    const EVENT_PLAY_TYPE playType;
    const std::string eventName;
    const std::string eventDescription;
    const std::string eventCompleteDescription;
};

class EventManager : public Quorvane::Singleton<EventManager> {
public:
    static const std::vector<EventInfo>& EVENTS();

    static int GetEventId();
    static EVENT_TYPE GetEventType();
    static EVENT_PLAY_TYPE GetPlayType();
    static std::string GetEventName(int eventId = -1);
    static std::string GetEventDescription();
    static std::string GetEventAlarmDescription();
    static std::string GetEventCompleteDescription();
    static std::string GetEventLastDay();
    // The current event's end, or now (local) without one.
    static engine::DateTime GetEndDate();
    // "{n} days" while more than a day is left, else "hh:mm:ss".
    static std::string GetRemainDate();
    // The same text for a span of seconds.
    static std::string RemainText(long long seconds);

private:
    static const EventInfo* Current();
};

}  // namespace tarnwhistle
