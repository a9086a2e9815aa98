#pragma once
// The daily mission: once the player reaches level 45, one mission per local calendar day
// (destroy a number of blocks of one kind, claim 10 coins).
//
// "MissionPopup" draws the day's mission on its first opening of a day, shows the progress and the
// time left, and pays the reward; its static queries serve the mission buttons, the overlay and the
// board, which counts every removed block. "MissionTutorialPopup" is the one-time introduction that
// unlocks the feature. "MissionOverlay" is the banner that slides in over the result popups when
// today's target is reached and not yet claimed.
//
// Days are local calendar dates. Both stored days are written as "yyyy/MM/dd HH:mm:ss"; a stored
// day that cannot be read counts as absent, and days are counted on dates, never on elapsed hours,
// so a daylight-saving change cannot make the next day count as the same one. A stored mission
// index outside the mission list counts as no mission.
#include <any>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Zozid/APOverlayHandler.h"
#include "Zozid/APPopupHandler.h"
#include "data/TileType.h"
#include "engine/Handle.h"
#include "engine/Routine.h"
#include "engine/Tween.h"

class CBlock;
namespace engine::ui {
class Image;
class Text;
class RectTransform;
class Canvas;
}  // namespace engine::ui

namespace tarnwhistle {

// A local calendar date.
struct LocalDate {
    int year = 1970;
    int month = 1;
    int day = 1;
    bool operator==(const LocalDate&) const = default;
};

namespace MissionDays {
// Today in the zone TZ names now, on WallClock::Current().
LocalDate Today();
// "yyyy/MM/dd HH:mm:ss" with the given time of day.
std::string Format(const LocalDate& date, int hour, int minute, int second);
// The date of a stored day: the fixed form above, else a date text of an earlier version (ISO or a
// culture form, read as local time). None for anything else or an impossible date.
std::optional<LocalDate> Parse(const std::string& text);
// Whole calendar days from `from` to `to` (negative when `to` is earlier).
int DaysBetween(const LocalDate& from, const LocalDate& to);
}  // namespace MissionDays

class MissionPopup : public Zozid::APPopupHandler {
public:
    enum class CATEGORY : int { NORMAL, BOOSTER, LASER, ROT, GHOST, CHAIN, TXT, MOVE, BOMB, KEY };
    enum class STATE : int {
        NONE = -1,
        NEWMISSION = 0,
        CONTINUEMISSION = 1,
        COMPLETEMISSION = 2,
        CANREWARD = 3
    };

    static constexpr const char* kName = "MissionPopup";
    static constexpr const char* SHOW_DAILY_MISSION_KEY = "SHOW_DAILY_MISSION_KEY";
    static constexpr const char* DAILY_MISSION_RESET = "DAILY_MISSION_RESET";
    static constexpr int kRewardCoins = 10;

    // The stored keys' names.
    std::string MISSION_START_DAY = "MISSION_START_DAY_KEY";
    std::string MISSION_END_DAY = "MISSION_END_DAY_KEY";
    std::string MISSION_COMPLETE = "MISSION_COMPLETE_KEY";
    std::string LAST_MISSION_INDEX = "LAST_MISSION_INDEX_KEY";
    std::string MISSION_COLLECT_COUNT = "MISSION_COLLECT_COUNT_KEY";

    // One picture per mission kind, by kind index.
    std::vector<std::string> spriteMission;
    engine::Handle<engine::ui::Text> textMissionTitle;
    engine::Handle<engine::ui::Text> textTime;
    engine::Handle<engine::ui::Text> textMissionCount;
    engine::Handle<engine::ui::Text> textCoin;
    engine::Handle<engine::ui::Image> imgProgress;
    engine::Handle<engine::ui::Image> imgMission;
    engine::Handle<engine::SceneObject> goMission;
    engine::Handle<engine::SceneObject> goMissionComplete;
    engine::Handle<engine::SceneObject> goNoMission;  // no kind could be drawn, or the clock went back
    engine::Handle<engine::SceneObject> goBtnOK;
    engine::Handle<engine::SceneObject> goBtnClaim;
    engine::Handle<engine::ui::RectTransform> transCoinStart;
    engine::Handle<engine::ui::RectTransform> transCoinEnd;

    bool isAnimation = false;
    STATE state = STATE::NONE;

    // The draw of a mission: an index in [0, n). Uniform by default; tests fix it.
    static inline std::function<int(int n)> drawIndex;

    static MissionPopup* Build(engine::SceneObject* manager);

    // The feature is unlocked: level 45 reached and the introduction shown.
    static bool IsOpen();
    // 0 no mission, in progress or expired; 1 target reached, not claimed; 2 claimed today.
    static int IsComplete();
    // Removed blocks count now.
    static bool HasMission();
    static void UpdateBlockCount(CBlock& block);
    // Whether a removed block of that look counts for the mission kind.
    static bool Counts(int kind, Data::TileType type, bool hasRotationDir, bool hasMoveRange);
    // The one clean start of an installation.
    static void ResetDailyMission();

    void OnWillEnter(const std::any& param) override;
    void OnWillLeave() override;
    void OnBackKey() override;

    void OnClickClose();
    void OnClickClaim();

private:
    engine::Routine CoTime();
    void Fill(int kind, int target, int count);
    engine::RoutineHandle timeRoutine_;
    int showing_ = 0;  // one per showing, so a late coin closes only its own
};

class MissionTutorialPopup : public Zozid::APPopupHandler {
public:
    static constexpr const char* kName = "MissionTutorialPopup";

    static MissionTutorialPopup* Build(engine::SceneObject* manager);

    void OnWillEnter(const std::any& param) override;
    void OnWillLeave() override;
    void OnClickMission();
};

class MissionOverlay : public Zozid::APOverlayHandler {
public:
    static constexpr const char* kName = "MissionOverlay";

    engine::Handle<engine::ui::RectTransform> rtransPivot;
    engine::Handle<engine::ui::Canvas> canvas;

    static MissionOverlay* Build(engine::SceneObject* manager);

    void OnWillEnter(const std::any& param) override;
    void OnDidEnter(const std::any& /*param*/) override { AnimationIn(); }
    void OnClickMission();
    void AnimationIn();
    void AnimationOut();

private:
    float HiddenY() const;
    void Slide(float y);
    engine::Tween slide_;
};

}  // namespace tarnwhistle
