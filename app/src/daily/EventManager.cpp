/*
 * Answers questions about the timed event running now, taken from a fixed table of events. Current
 * compares the local clock with each event's start and end, and most getters take their field from
 * what it returns, with a neutral value when no event is on. Nothing is cached between calls, so
 * answers change as soon as an event begins or ends.
 */
#include "tarnwhistle/EventManager.h"

#include <cstdio>
#include <tuple>

#include "Quorvane/Debugger.h"

namespace tarnwhistle {

namespace {

// Compares year first and seconds last. The tuple holds references into d, so d must outlive the
// comparison.
auto Key(const engine::DateTime& d) { return std::tie(d.year, d.month, d.day, d.hour, d.minute, d.second); }

engine::DateTime LocalNow() { return engine::WallClock::Current().LocalNow().dateTime; }

engine::DateTime At(int year, int month, int day) {
    engine::DateTime d;
    d.year = year;
    d.month = month;
    d.day = day;
    return d;
}

}  // namespace

EventInfo::EventInfo(int id_, engine::DateTime startDate_, engine::DateTime endDate_, std::string lastDay_,
                     EVENT_TYPE eventType_, EVENT_PLAY_TYPE playType_, std::string eventName_,
                     std::string eventDescription_, std::string eventCompleteDescription_)
    : id(id_),
      startDate(startDate_),
      endDate(endDate_),
      lastDay(std::move(lastDay_)),
      eventType(eventType_),
      playType(playType_),
      eventName(std::move(eventName_)),
      eventDescription(std::move(eventDescription_)),
      eventCompleteDescription(std::move(eventCompleteDescription_)) {}

// The start belongs to the event and the end does not: with an end of 1 November, 31 October
// 23:59:59 is still inside and the first moment of 1 November is not.
bool EventInfo::IsActivated(const engine::DateTime& now) const {
    // On the local calendar fields, so a clock change inside the event never moves its bounds.
    return Key(startDate) <= Key(now) && Key(now) < Key(endDate);
}

const std::vector<EventInfo>& EventManager::EVENTS() {
    // Built on the first call and kept until the program ends, so the pointers Current hands out
    // stay valid.
    static const std::vector<EventInfo> events{
        EventInfo(2, At(2019, 10, 17), At(2019, 11, 1), "31st October", EVENT_TYPE::HALLOWEEN,
                  EVENT_PLAY_TYPE::SEQUENCE, "Spooky Pop",
                  "Collect Candies for Halloween\nparty until October 31st",
                  "You've collected all candies. Thank you for playing!"),
    };
    return events;
}

// Should two events overlap, the earlier one in the table wins; null when none is running.
const EventInfo* EventManager::Current() {
    const engine::DateTime now = LocalNow();
    for (const EventInfo& e : EVENTS())
        if (e.IsActivated(now)) return &e;
    return nullptr;
}

int EventManager::GetEventId() {
    const EventInfo* e = Current();
    return e ? e->id : -1;
}

EVENT_TYPE EventManager::GetEventType() {
    if (const EventInfo* e = Current()) return e->eventType;
    Quorvane::Debugger::Log("Event not found");
    return EVENT_TYPE::NONE;
}

EVENT_PLAY_TYPE EventManager::GetPlayType() {
    const EventInfo* e = Current();
    return e ? e->playType : EVENT_PLAY_TYPE::NONE;
}

// -1, the value GetEventId gives for no event, asks for the running one. Other ids are looked up
// whatever the date, so 2 gives its name even outside its dates; an unknown id gives an empty
// name.
std::string EventManager::GetEventName(int eventId) {
    if (eventId == -1) {
        const EventInfo* e = Current();
        return e ? e->eventName : std::string();
    }
    for (const EventInfo& e : EVENTS())
        if (e.id == eventId) return e.eventName;
    return {};
}

std::string EventManager::GetEventDescription() {
    const EventInfo* e = Current();
    return e ? e->eventDescription : std::string();
}

std::string EventManager::GetEventAlarmDescription() { return GetEventDescription(); }

std::string EventManager::GetEventCompleteDescription() {
    const EventInfo* e = Current();
    return e ? e->eventCompleteDescription : std::string();
}

std::string EventManager::GetEventLastDay() {
    const EventInfo* e = Current();
    return e ? e->lastDay : std::string();
}

engine::DateTime EventManager::GetEndDate() {
    const EventInfo* e = Current();
    // Without an event the end is the present moment, so no time remains.
    return e ? e->endDate : LocalNow();
}

// Works in whole seconds. Without an event the end equals now and the text is 00:00:00.
std::string EventManager::GetRemainDate() {
    const std::int64_t now = engine::WallClock::Current().NowMillis() / 1000;
    const EventInfo* e = Current();
    const std::int64_t end = e ? engine::WallClock::FromLocal(e->endDate) : now;
    return RemainText(end - now);
}

// Above one day just whole days are shown, rounded down: 200000 seconds read "2 days". From a day
// downwards it is a clock: 5025 seconds read 01:23:45. Negative input counts as zero.
std::string EventManager::RemainText(long long seconds) {
    if (seconds < 0) seconds = 0;
    char buf[48];
    if (seconds > 86400) {
        std::snprintf(buf, sizeof buf, "%lld days", seconds / 86400);
        return buf;
    }
    // Up to one day left the hours count in full, so exactly a day reads 24:00:00, not 00:00:00.
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return buf;
}

}  // namespace tarnwhistle
