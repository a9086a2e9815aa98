// The daily mission: its stored day, the draw, the board's count, the popup, the introduction and
// the banner over the result popups.
#include "tarnwhistle/MissionPopup.h"

#include <charconv>
#include <cstdio>
#include <random>

#include "MetaLook.h"
#include "Quorvane/Utils.h"
#include "Quorvane/Wallet.h"
#include "UiKit.h"
#include "Zozid/APOverlayManager.h"
#include "Zozid/APPageManager.h"
#include "Zozid/APPopupManager.h"
#include "Zozid/APSound.h"
#include "data/Contracts.h"
#include "data/DataContainer.h"
#include "engine/DateStamp.h"
#include "engine/Preferences.h"
#include "engine/SceneObject.h"
#include "engine/WallClock.h"
#include "engine/ui/UiTweens.h"
#include "gameplay/CBlock.h"
#include "tarnwhistle/AppServices.h"
#include "tarnwhistle/RevivalPopup.h"

namespace tarnwhistle {

namespace eui = engine::ui;
using engine::Color;
using engine::Handle;
using engine::SceneObject;

// ---------------------------------------------------------------- days

namespace MissionDays {

// The day comes from the device's local time, so it turns at local midnight, and setting the clock
// moves it forward or back. The queries and the popup both handle a mission whose day lies ahead
// of today.
LocalDate Today() {
    const engine::DateTime d = engine::WallClock::Current().LocalNow().dateTime;
    return {d.year, d.month, d.day};
}

namespace {

// Builds a local date and time. With the defaults it is midnight, so two dates built this way
// differ by whole days.
engine::DateTime At(const LocalDate& date, int hour = 0, int minute = 0, int second = 0) {
    engine::DateTime t;
    t.year = date.year, t.month = date.month, t.day = date.day;
    t.hour = hour, t.minute = minute, t.second = second;
    return t;
}

}  // namespace

// Writes the form that Parse tries first, so a day stored through here reads back as the same
// date.
std::string Format(const LocalDate& date, int hour, int minute, int second) {
    return engine::FormatStamp(At(date, hour, minute, second), engine::StampForm::SlashDateTime);
}

// Only the calendar day is kept; a time of day in the text is dropped. An end day stored with
// 23:59:59 therefore reads back as plain that day.
std::optional<LocalDate> Parse(const std::string& text) {
    if (auto d = engine::ParseStamp(text, engine::StampForm::SlashDateTime))
        return LocalDate{d->year, d->month, d->day};
    // A date text of an earlier version; its moment read as a local date.
    if (std::optional<std::int64_t> at = Quorvane::DateText::Parse(text)) {
        // The older text gives a moment, not a day, so it has to pass through local time before it
        // has a date. The result is checked because a moment can convert to something that is no
        // real date.
        const engine::DateTime d = engine::WallClock::ToLocal(*at);
        if (engine::IsRealDate(d)) return LocalDate{d.year, d.month, d.day};
    }
    return std::nullopt;
}

// Positive when `to` is the later day, negative when it is the earlier. From the 3rd to the 5th of
// a month gives 2. Both ends are taken at midnight, so the hour never shifts the result.
int DaysBetween(const LocalDate& from, const LocalDate& to) {
    return static_cast<int>(engine::DaysBetween(At(from), At(to)));
}

}  // namespace MissionDays

// ---------------------------------------------------------------- stored mission

namespace {

// The start day, the end day and the index are stored as text, the claimed mark and the collected
// count as whole numbers. The claimed mark is 1 once the reward has been paid; reaching the target
// alone leaves it at 0.
constexpr const char* kStartKey = "MISSION_START_DAY_KEY";
constexpr const char* kEndKey = "MISSION_END_DAY_KEY";
constexpr const char* kCompleteKey = "MISSION_COMPLETE_KEY";
constexpr const char* kIndexKey = "LAST_MISSION_INDEX_KEY";
constexpr const char* kCollectKey = "MISSION_COLLECT_COUNT_KEY";

// May be null, so callers test it before use, or rely on a query that has already done so.
engine::Preferences* Prefs() { return engine::Preferences::Current(); }
Data::Root* Root() { return DataContainer<Data::Root>::Data().Get(); }

// Null when the data root or its mission part is not there. Entries are reached by position, and
// that position is the kind stored in the index text.
const std::vector<Data::MissionInfo>* Missions() {
    Data::Root* root = Root();
    return root && root->mission ? &root->mission->missions : nullptr;
}

// The stored level index counts from 0, the level number from 1. Without game data the number is
// 1, so only kinds that start at level 1 or below can qualify.
int LevelNumber() {
    Data::Root* root = Root();
    return root && root->gameData ? root->gameData->record().currentLevelIndex + 1 : 1;
}

// "kind/target" split and parsed; none when either half is not a whole number.
std::optional<std::pair<int, int>> ParseIndex(const std::string& text) {
    // "3/1" gives kind 3 and target position 1. The second number is a position in the kind's list
    // of targets, not the amount to collect.
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos) return std::nullopt;
    int kind = 0, target = 0;
    const std::string_view v(text);
    const auto a = std::from_chars(v.data(), v.data() + slash, kind);
    const auto b = std::from_chars(v.data() + slash + 1, v.data() + v.size(), target);
    // Each number must use up its whole half: from_chars stops at the first character it cannot
    // read, so "3/1x" would otherwise pass as 3 and 1. An empty half, as in "3/", fails with an
    // error code. A minus sign is accepted here; Read turns negative values down by range.
    if (a.ec != std::errc() || a.ptr != v.data() + slash || b.ec != std::errc() ||
        b.ptr != v.data() + v.size())
        return std::nullopt;
    return std::pair{kind, target};
}

// The stored mission as the queries see it.
struct Stored {
    bool started = false;  // a start day is stored
    std::optional<int> D;  // days from the mission's day to today; none: no readable end day
    bool valid = false;    // the index names a kind and a target of the mission list
    int kind = 0;
    int targetIndex = 0;
    int target = 0;
    int count = 0;
    int claimed = 0;
    // Points into the loaded mission list and owns nothing. It is set only together with `valid`.
    const Data::MissionInfo* info = nullptr;
};

// Gathers the stored values and checks the index against the mission list; the queries and the
// popup decide from the result. Without preferences the defaults remain: not started, no day, not
// valid. The count and the claimed mark are filled in even when the index is not valid, so test
// `started`, `D` and `valid` before relying on them.
Stored Read() {
    Stored s;
    engine::Preferences* prefs = Prefs();
    if (!prefs) return s;
    s.started = !prefs->TextValue(kStartKey, "").empty();
    if (std::optional<LocalDate> end = MissionDays::Parse(prefs->TextValue(kEndKey, "")))
        s.D = MissionDays::DaysBetween(*end, MissionDays::Today());
    const std::string index = prefs->TextValue(kIndexKey, "");
    // An empty index counts as kind 0, target 0, while a text that cannot be parsed leaves the
    // mission invalid. Code that needs to know whether an index was really stored has to look at
    // the text itself, as OnWillEnter and OnClickClaim do.
    std::optional<std::pair<int, int>> parsed = index.empty() ? std::pair{0, 0} : ParseIndex(index);
    if (parsed) {
        s.kind = parsed->first;
        s.targetIndex = parsed->second;
        const auto* missions = Missions();
        if (missions && s.kind >= 0 && s.kind < static_cast<int>(missions->size())) {
            const Data::MissionInfo& info = (*missions)[static_cast<std::size_t>(s.kind)];
            // Both numbers are checked against the present list, because a stored index can
            // outlive a change of the mission data.
            if (info.count && s.targetIndex >= 0 && s.targetIndex < static_cast<int>(info.count->size())) {
                s.valid = true;
                s.info = &info;
                s.target = (*info.count)[static_cast<std::size_t>(s.targetIndex)];
            }
        }
    }
    s.count = prefs->IntValue(kCollectKey, 0);
    s.claimed = prefs->IntValue(kCompleteKey, 0);
    return s;
}

std::string Category(const Data::MissionInfo* info) { return info && info->category ? *info->category : ""; }

// `what` must not be empty, since an empty text is found at every position. The search goes on
// behind the inserted text, so a replacement that itself contains `what` is not replaced again.
std::string Replace(std::string text, const std::string& what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

int Coins() { return Quorvane::Wallet::GetItemCount("coin"); }

// Gives a position from 0 to n - 1; n must be at least 1. When the drawIndex hook is set it
// decides instead of chance, and an answer outside the range becomes 0.
int Draw(int n) {
    if (MissionPopup::drawIndex) {
        const int i = MissionPopup::drawIndex(n);
        return i >= 0 && i < n ? i : 0;
    }
    // Static, so it is seeded once, at the first random draw, and carries on from there.
    static std::mt19937 rng{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, n - 1)(rng);
}

}  // namespace

// ---------------------------------------------------------------- queries

bool MissionPopup::IsOpen() {
    // Two conditions: level index 44, which is level number 45, must be reached, and the
    // introduction must have been shown, since MissionTutorialPopup stores this entry when it
    // enters. Only the entry's presence counts, not its value.
    Data::Root* root = Root();
    engine::Preferences* prefs = Prefs();
    return root && root->gameData && prefs && root->gameData->record().currentLevelIndex >= 44 &&
           prefs->HasEntry(SHOW_DAILY_MISSION_KEY);
}

// Returns 1 when today's reward can be claimed, 2 when it has been claimed, and 0 otherwise. A
// mission of another day gives 0 even if its target was reached, so an unclaimed reward ends with
// its day.
int MissionPopup::IsComplete() {
    const Stored s = Read();
    if (!s.started || !s.D || !s.valid || *s.D != 0) return 0;
    if (s.claimed == 0 && s.count >= s.target) return 1;
    if (s.claimed == 1) return 2;
    return 0;
}

// True when there is something to do: today's mission is short of its target, or the stored one is
// from an earlier day and a new one is due. For the earlier day neither the claimed mark nor the
// count matters. A mission dated after today gives false.
bool MissionPopup::HasMission() {
    const Stored s = Read();
    if (!s.started || !s.D || !s.valid) return false;
    if (*s.D > 0) return true;
    if (*s.D < 0 || s.claimed != 0) return false;
    return s.count < s.target;
}

// Tells whether one block counts for a mission of this kind. ROT and MOVE look at what the block
// can do and ignore its type, so a NORMAL block with a rotation direction counts for a NORMAL
// mission and for a ROT mission alike. A kind outside the listed categories counts nothing.
bool MissionPopup::Counts(int kind, Data::TileType type, bool hasRotationDir, bool hasMoveRange) {
    using Data::TileType;
    switch (static_cast<CATEGORY>(kind)) {
        case CATEGORY::NORMAL: return type == TileType::NORMAL;
        case CATEGORY::BOOSTER: return type == TileType::BOOSTER;
        case CATEGORY::LASER: return type == TileType::ROWHIT || type == TileType::COLUMNHIT;
        case CATEGORY::ROT: return hasRotationDir;
        case CATEGORY::GHOST: return type == TileType::GO || type == TileType::GC;
        case CATEGORY::CHAIN: return type == TileType::CHAIN;
        case CATEGORY::TXT: return type == TileType::TXT;
        case CATEGORY::MOVE: return hasMoveRange;
        case CATEGORY::BOMB:
            return type == TileType::BOMB || type == TileType::COLUMNBOMB || type == TileType::CROSSBOMB ||
                   type == TileType::AROUNDBOMB;
        case CATEGORY::KEY: return type == TileType::KEY;
    }
    return false;
}

void MissionPopup::UpdateBlockCount(CBlock& block) {
    // This also covers the null test: HasMission is true only if Read found the preferences, so
    // `prefs` can be used below. Once today's target is reached it turns false, so the count stops
    // there and does not run past it.
    if (!HasMission()) return;
    engine::Preferences* prefs = Prefs();
    const Stored s = Read();
    const int before = prefs->IntValue(kCollectKey, 0);
    const int count =
        before + (Counts(s.kind, block.TT(), block.HasRotationDir(), block.HasMoveRange()) ? 1 : 0);
    // Only a change is written; the flush of an unchanged store costs nothing.
    if (count != before) prefs->StoreInt(kCollectKey, count);
    prefs->Save();
}

// Clears the stored mission once per store. The DAILY_MISSION_RESET entry marks it as done by
// being present; its value of 0 means nothing. With the start day empty, the popup draws a new
// mission the next time it enters.
void MissionPopup::ResetDailyMission() {
    engine::Preferences* prefs = Prefs();
    if (!prefs || prefs->HasEntry(DAILY_MISSION_RESET)) return;
    prefs->StoreText(kStartKey, "");
    prefs->StoreText(kEndKey, "");
    prefs->StoreText(kIndexKey, "");
    prefs->StoreInt(kCompleteKey, 0);
    prefs->StoreInt(kCollectKey, 0);
    prefs->StoreInt(DAILY_MISSION_RESET, 0);
    prefs->Save();
}

// ---------------------------------------------------------------- the popup

MissionPopup* MissionPopup::Build(SceneObject* manager) {
    SceneObject* o = ui::ScreenObject(manager, kName, 24);
    auto* popup = o->Attach<MissionPopup>();
    SceneObject* b = meta::PopupBody(o, "每日任务", {560, 700});
    // Indexed by kind, so the order must follow the mission list and the CATEGORY values. A new
    // kind needs its picture at the same position.
    popup->spriteMission = {"obj_brick_1",       "item_booster", "item_rowhit", "obj_brick_2_tri",
                            "brick_ghost_on",    "brick_chain",  "obj_brick_5", "obj_brick_4",
                            "brick_bomb_around", "brick_key"};

    // textCoin and transCoinEnd are handed over here and set nowhere else in this method. A
    // claimed coin flies to transCoinEnd, and textCoin shows the new sum once it lands.
    ui::CoinCounter(b, {0.5f, 1}, {0, -130}, {180, 52}, popup->textCoin, popup->transCoinEnd);

    // The mission: the kind's picture, the title, the bar and the count, the reward, the time left.
    SceneObject* m =
        ui::Sprite(b, "Mission", "ui_card", {0.5f, 1}, {0, -330}, {480, 300}, {24, 24, 24, 24})->GetObject();
    ui::Sprite(m, "IconWell", "ui_well", {0, 1}, {80, -80}, {110, 110}, ui::kWellSlices,
               Color(0, 0, 0, 0.12f));
    popup->imgMission = Handle<eui::Image>(ui::Sprite(m, "Icon", "obj_brick_1", {0, 1}, {80, -80}, {84, 84}));
    popup->textMissionTitle =
        Handle<eui::Text>(ui::Label(m, "Title", "", 32, ui::kBrown, {0, 1}, {300, -80}, {290, 110}));
    ui::Sprite(m, "BarBack", "hud_bar_well", {0.5f, 1}, {0, -170}, {420, 40});
    eui::Image* fill = ui::Sprite(m, "BarFill", "bar_fill", {0.5f, 1}, {0, -168}, {406, 26});
    fill->keepAspect = false;
    // A filled image shows a part of itself by its fill amount, so the bar grows without being
    // resized. It starts at 0 until Fill sets the share.
    fill->SetType(eui::Image::Type::Filled);
    fill->SetFillAmount(0);
    popup->imgProgress = Handle<eui::Image>(fill);
    popup->textMissionCount = Handle<eui::Text>(
        ui::Label(m, "Count", "0/0", 26, Color::White(), {0.5f, 1}, {0, -168}, {300, 36}, true));
    SceneObject* reward = ui::Sprite(m, "Reward", "ui_well", {0.5f, 0}, {-110, 50}, {170, 56},
                                     ui::kWellSlices, Color(0, 0, 0, 0.15f))
                              ->GetObject();
    ui::Sprite(reward, "Coin", "ui_coin", {0, 0.5f}, {30, 2}, {48, 48});
    // The claimed coin starts its flight from this picture, found by the name given just above;
    // the two names must stay the same.
    popup->transCoinStart = Handle<eui::RectTransform>(eui::RectTransform::Of(reward->Find("Coin")));
    // Fixed text, not taken from kRewardCoins, which is the amount the claim pays. A change of the
    // reward has to reach this label and the ones in the introduction and the banner too.
    ui::Label(reward, "Amount", "x10", 32, Color::FromBytes(0xe0, 0x80, 0x10), {0.5f, 0.5f}, {24, 0},
              {100, 50});
    popup->textTime = Handle<eui::Text>(
        ui::Label(m, "Time", "", 24, Color::FromBytes(0xa0, 0x70, 0x40), {0.5f, 0}, {90, 50}, {240, 40}));
    popup->goMission = Handle<SceneObject>(m);

    // Claimed today.
    SceneObject* done = eui::CreateElement("Complete", b);
    ui::Place(eui::RectTransform::Of(done), {0.5f, 1}, {0, -330}, {480, 300});
    ui::Sprite(done, "Glow", "fx_glow", {0.5f, 0.5f}, {0, 40}, {340, 220}, {},
               Color::FromBytes(0xff, 0xd8, 0x60, 0x90));
    ui::Sprite(done, "Star", "ui_star", {0.5f, 0.5f}, {0, 40}, {150, 150});
    ui::Label(done, "Text", "今日任务已完成!", 38, ui::kBrown, {0.5f, 0.5f}, {0, -80}, {460, 56});
    ui::Label(done, "Hint", "明天再来领取新任务", 26, Color::FromBytes(0xa0, 0x70, 0x40), {0.5f, 0.5f},
              {0, -126}, {460, 40});
    popup->goMissionComplete = Handle<SceneObject>(done);

    // No mission could be drawn today, or the clock went back before the mission's day.
    SceneObject* none = eui::CreateElement("NoMission", b);
    ui::Place(eui::RectTransform::Of(none), {0.5f, 1}, {0, -330}, {480, 300});
    ui::Sprite(none, "Ball", "obj_ball", {0.5f, 0.5f}, {0, 40}, {110, 110});
    ui::Label(none, "Text", "今天没有新任务", 36, ui::kBrown, {0.5f, 0.5f}, {0, -70}, {460, 56});
    ui::Label(none, "Hint", "明天再来看看吧!", 26, Color::FromBytes(0xa0, 0x70, 0x40), {0.5f, 0.5f},
              {0, -116}, {460, 40});
    popup->goNoMission = Handle<SceneObject>(none);

    eui::Button* ok = ui::Button(b,
                                 {.name = "OK",
                                  .sprite = "ui_btn_green",
                                  .caption = "确定",
                                  .anchor = {0.5f, 0},
                                  .pos = {0, 100},
                                  .size = {260, 96},
                                  .fontSize = 38},
                                 ui::On(popup, &MissionPopup::OnClickClose));
    popup->goBtnOK = Handle<SceneObject>(ok->GetObject());
    eui::Button* claim = ui::Button(b,
                                    {.name = "Claim",
                                     .sprite = "ui_btn_orange",
                                     .caption = "领取",
                                     .anchor = {0.5f, 0},
                                     .pos = {0, 100},
                                     .size = {260, 96},
                                     .fontSize = 38,
                                     .icon = "ui_coin",
                                     .iconSize = {50, 50}},
                                    ui::On(popup, &MissionPopup::OnClickClaim));
    popup->goBtnClaim = Handle<SceneObject>(claim->GetObject());
    ui::CornerCloseButton(b, ui::On(popup, &MissionPopup::OnClickClose));
    o->SetLive(false);
    return popup;
}

// Puts a mission on the card: the description with "{0}" replaced by the target, the bar, the
// count and the picture. A kind outside the mission list leaves the title empty, and one without a
// picture keeps the last picture.
void MissionPopup::Fill(int kind, int target, int count) {
    const auto* missions = Missions();
    const Data::MissionInfo* info = missions && kind >= 0 && kind < static_cast<int>(missions->size())
                                        ? &(*missions)[static_cast<std::size_t>(kind)]
                                        : nullptr;
    if (textMissionTitle)
        textMissionTitle->SetText(
            Replace(info && info->desc ? *info->desc : "", "{0}", std::to_string(target)));
    // A target of 0 would divide by zero, so it shows a full bar instead. With 4 of 10 the share
    // is 0.4 and the count is white; with 5 of 10 it is 0.5 and the count turns brown.
    const float filled = target > 0 ? static_cast<float>(count) / static_cast<float>(target) : 1.0f;
    if (imgProgress) imgProgress->SetFillAmount(filled);
    if (eui::Text* t = textMissionCount.Get()) {
        t->SetText(std::to_string(count) + "/" + std::to_string(target));
        // The count sits on the middle of the bar: white over the dark well, brown once the yellow
        // fill reaches under it (white on yellow cannot be read).
        const bool onFill = filled >= 0.5f;
        t->SetColor(onFill ? ui::kBrown : Color::White());
        if (auto* shadow = t->GetObject()->Attached<eui::DropShadow>())
            shadow->shadowColor = onFill ? Color(1, 1, 1, 0.45f) : Color(0, 0, 0, 0.35f);
    }
    if (imgMission && kind >= 0 && kind < static_cast<int>(spriteMission.size()))
        imgMission->SetSprite(spriteMission[static_cast<std::size_t>(kind)]);
}

// Decides what this showing is about. It first draws and stores a new mission if one is due, then
// picks the view, the button and the state. Both no-mission cases and the claimed case return
// early, so the card and its clock run only for a mission that is open or ready to claim.
void MissionPopup::OnWillEnter(const std::any&) {
    Zozid::APSound::Play("popup");
    // Numbers the showings, so that a coin still flying from an earlier one can tell that it no
    // longer belongs here.
    ++showing_;
    if (textCoin) textCoin->SetText(std::to_string(Coins()));
    // The object is kept between showings, so what the last one switched on must go off before a
    // view is picked.
    for (SceneObject* g :
         {goMission.Get(), goMissionComplete.Get(), goNoMission.Get(), goBtnOK.Get(), goBtnClaim.Get()})
        if (g) g->SetLive(false);
    isAnimation = false;
    state = STATE::NONE;

    engine::Preferences* prefs = Prefs();
    if (!prefs) return;
    Stored s = Read();
    // A new mission is due on a new day, and also when no readable mission is stored.
    if (!s.started || !s.D || !s.valid || *s.D > 0) {
        const LocalDate today = MissionDays::Today();
        prefs->StoreText(MISSION_START_DAY, MissionDays::Format(today, 0, 0, 0));
        // The kind of the last mission is left out of the draw, so the same kind does not come
        // twice running. -1 matches no kind and leaves all of them open. The index text is tested
        // because Read takes an empty one for kind 0, which would shut out that kind without
        // reason.
        const int last =
            s.valid && s.started && !prefs->TextValue(LAST_MISSION_INDEX, "").empty() ? s.kind : -1;
        std::vector<int> candidates;
        if (const auto* missions = Missions())
            for (int i = 0; i < static_cast<int>(missions->size()); ++i) {
                const Data::MissionInfo& info = (*missions)[static_cast<std::size_t>(i)];
                // Kinds without a start level or without targets are passed over. This also keeps
                // the target draw below from being asked to choose among zero entries.
                if (i == last || !info.startlevel || info.startlevel->empty() || !info.count ||
                    info.count->empty())
                    continue;
                // Only the first start level is compared. A kind whose first entry is 20 joins the
                // draw from level number 20 on.
                if (LevelNumber() >= info.startlevel->front()) candidates.push_back(i);
            }
        if (!candidates.empty()) {
            // The draw gives a position among the candidates, which is then turned into the kind.
            // With candidates 0, 2 and 5, a draw of 1 means kind 2. A drawIndex hook is thus asked
            // twice: for the candidate first, then for the target.
            const int kind = candidates[static_cast<std::size_t>(Draw(static_cast<int>(candidates.size())))];
            const Data::MissionInfo& info = (*Missions())[static_cast<std::size_t>(kind)];
            const int targetIndex = Draw(static_cast<int>(info.count->size()));
            // The mission ends on the day it is drawn, so the day difference in Read is 0 today
            // and 1 tomorrow, when the next one is due.
            prefs->StoreText(MISSION_END_DAY, MissionDays::Format(today, 23, 59, 59));
            prefs->StoreInt(MISSION_COMPLETE, 0);
            prefs->StoreInt(MISSION_COLLECT_COUNT, 0);
            prefs->StoreText(LAST_MISSION_INDEX, std::to_string(kind) + "/" + std::to_string(targetIndex));
            prefs->Save();
            // The last value tells the two uses of this event apart: "0" when a mission is drawn,
            // "1" when its reward is claimed.
            Analytics::logEvent(
                "dailymission",
                {Category(&info), std::to_string((*info.count)[static_cast<std::size_t>(targetIndex)]), "0"});
            state = STATE::NEWMISSION;
            // The snapshot still holds the old mission; it has to be read again so that Fill below
            // shows the new kind, target and count.
            s = Read();
        } else {
            // No kind qualifies today: the day is taken, and no mission shows until tomorrow. The old
            // mission's end day goes, so the queries see no mission either.
            prefs->StoreText(MISSION_END_DAY, "");
            prefs->Save();
            if (goNoMission) goNoMission->SetLive(true);
            if (goBtnOK) goBtnOK->SetLive(true);
            return;
        }
    } else if (*s.D == 0 && s.claimed == 1) {
        state = STATE::COMPLETEMISSION;
        if (goMissionComplete) goMissionComplete->SetLive(true);
        if (goBtnOK) goBtnOK->SetLive(true);
        return;
    } else if (*s.D == 0 && s.claimed == 0) {
        // With a target of 10, a count of 9 continues the mission and a count of 10 offers the
        // reward.
        state = s.count < s.target ? STATE::CONTINUEMISSION : STATE::CANREWARD;
    } else {
        // The clock was set back before the mission's day.
        if (goNoMission) goNoMission->SetLive(true);
        if (goBtnOK) goBtnOK->SetLive(true);
        return;
    }
    if (goMission) goMission->SetLive(true);
    Fill(s.kind, s.target, s.count);
    // Stops a clock that may still run from an earlier showing, so that two do not write the same
    // text. CoTime reads the stored end day, so it must start after a new mission has been saved.
    if (timeRoutine_) StopRoutine(timeRoutine_);
    timeRoutine_ = StartRoutine(CoTime());
    // The claim button takes the place of OK; the corner button still closes the popup without
    // claiming.
    if (state == STATE::CANREWARD) {
        if (goBtnClaim) goBtnClaim->SetLive(true);
    } else if (goBtnOK) {
        goBtnOK->SetLive(true);
    }
}

// Writes the remaining time about once a second. It ends by itself only when there is no readable
// end day; otherwise it runs until OnWillLeave stops it.
engine::Routine MissionPopup::CoTime() {
    engine::Preferences* prefs = Prefs();
    const std::optional<LocalDate> end =
        prefs ? MissionDays::Parse(prefs->TextValue(MISSION_END_DAY, "")) : std::nullopt;
    if (!end) co_return;
    engine::DateTime last{};
    last.year = end->year;
    last.month = end->month;
    last.day = end->day;
    // The stored time of day was dropped in parsing, so the end is set to the last second of that
    // day again.
    last.hour = 23;
    last.minute = 59;
    last.second = 59;
    const std::int64_t endAt = engine::WallClock::FromLocal(last);
    while (true) {
        // The clock is read anew on each pass rather than counted down, so a delayed pass or a
        // pause does not make the display drift.
        const std::int64_t now = engine::WallClock::Current().NowMillis() / 1000;
        // Past midnight the mission has ended: the clock stays at zero.
        const std::int64_t left = std::max<std::int64_t>(0, endAt - now);
        char b[64];
        // Whole hours, then minutes and seconds within them: 3725 seconds left give 01:02:05.
        std::snprintf(b, sizeof b, "Time left: %02d:%02d:%02d", static_cast<int>(left / 3600),
                      static_cast<int>(left / 60 % 60), static_cast<int>(left % 60));
        if (textTime) textTime->SetText(b);
        co_await engine::Sleep(1);
    }
}

void MissionPopup::OnWillLeave() {
    Zozid::APSound::Play("popup");
    if (timeRoutine_) StopRoutine(timeRoutine_);
    timeRoutine_ = {};
}

// As the close button, the back key may close the popup while a claimed coin flies.
void MissionPopup::OnBackKey() {
    // The back key is ignored during the popup's own animation and when another popup is on top,
    // so one press does not close this one underneath.
    if (IsPlayingAnimation() || Zozid::APPopupManager::CurrentPopup() != this) return;
    Hide();
}

void MissionPopup::OnClickClose() {
    if (!IsShowing()) return;
    Zozid::APSound::Play("btn");
    Hide();
}

// Pays the reward first and shows it afterwards: the coins and the mark are stored before the coin
// starts to fly, so closing the popup during the flight loses nothing.
void MissionPopup::OnClickClaim() {
    // A second press during the flight would pay again. The flag stays set for the rest of this
    // showing, and OnWillEnter clears it.
    if (isAnimation) return;
    isAnimation = true;
    Zozid::APSound::Play("btn");
    engine::Preferences* prefs = Prefs();
    if (!prefs) return;
    const Stored s = Read();
    if (!prefs->TextValue(LAST_MISSION_INDEX, "").empty() && s.valid)
        Analytics::logEvent("dailymission", {Category(s.info), std::to_string(s.target), "1"});
    Analytics::logEvent("Economy", {"MISSION_CLEAR", "Coin", "0", std::to_string(kRewardCoins)});
    {
        // The coins and the claimed mark are one commit.
        engine::Preferences::Batch batch(prefs);
        Quorvane::Wallet::Gain("coin", kRewardCoins, "dailymission");
        prefs->StoreInt(MISSION_COMPLETE, 1);
        Quorvane::Wallet::SaveAndCopyToCloud("coin");
    }
    // The flight outlasts this call, so the callback holds a handle and the showing's number
    // instead of a bare pointer. If the coin starts in showing 3 and lands in showing 4, the
    // numbers differ and it does nothing.
    Handle<MissionPopup> self(this);
    const int showing = showing_;
    FlyCoin(UiWorldPoint(transCoinStart.Get()), UiWorldPoint(transCoinEnd.Get()), [self, showing] {
        MissionPopup* p = self.Get();
        // Closed meanwhile (and perhaps shown again): that showing is not this coin's to close.
        if (!p || !p->IsShowing() || p->showing_ != showing) return;
        // The counter changes only now, as the coin arrives; the wallet has held the new sum since
        // the claim.
        if (p->textCoin) p->textCoin->SetText(std::to_string(Coins()));
        p->Hide();
    });
}

// ---------------------------------------------------------------- introduction

MissionTutorialPopup* MissionTutorialPopup::Build(SceneObject* manager) {
    SceneObject* o = ui::ScreenObject(manager, kName, 23);
    auto* popup = o->Attach<MissionTutorialPopup>();
    SceneObject* b = meta::PopupBody(o, "每日任务", {540, 640});
    ui::Sprite(b, "Glow", "fx_glow", {0.5f, 1}, {0, -205}, {360, 220}, {},
               Color::FromBytes(0xff, 0xd8, 0x60, 0x90));
    const char* icons[3] = {"brick_bomb_around", "obj_brick_1", "item_booster"};
    // Three pictures in a row around the middle, at x = -120, 0 and 120.
    for (int i = 0; i < 3; ++i)
        ui::Sprite(b, "Icon", icons[i], {0.5f, 1}, {-120.0f + i * 120, -205}, {96, 96});
    ui::Label(b, "Text", "每天一个新任务!\n打破指定的砖块，领取金币奖励。", 30, ui::kBrown, {0.5f, 1},
              {0, -335}, {470, 110});
    SceneObject* reward = ui::Sprite(b, "Reward", "ui_well", {0.5f, 0}, {0, 200}, {180, 60}, ui::kWellSlices,
                                     Color(0, 0, 0, 0.15f))
                              ->GetObject();
    ui::Sprite(reward, "Coin", "ui_coin", {0, 0.5f}, {32, 2}, {50, 50});
    ui::Label(reward, "Amount", "x10", 34, Color::FromBytes(0xe0, 0x80, 0x10), {0.5f, 0.5f}, {24, 0},
              {100, 50});
    ui::Button(b,
               {.name = "Mission",
                .sprite = "ui_btn_green",
                .caption = "去看看",
                .anchor = {0.5f, 0},
                .pos = {0, 96},
                .size = {260, 96},
                .fontSize = 38},
               ui::On(popup, &MissionTutorialPopup::OnClickMission));
    o->SetLive(false);
    return popup;
}

void MissionTutorialPopup::OnWillEnter(const std::any&) {
    Zozid::APSound::Play("popup");
    // Being shown is enough to open the daily mission, whichever way the player leaves.
    // MissionPopup::IsOpen looks for this entry, and it is saved at once so that it outlasts a
    // sudden end of the app.
    if (engine::Preferences* prefs = Prefs()) {
        prefs->StoreInt(MissionPopup::SHOW_DAILY_MISSION_KEY, 1);
        prefs->Save();
    }
}

void MissionTutorialPopup::OnWillLeave() { Zozid::APSound::Play("popup"); }

void MissionTutorialPopup::OnClickMission() {
    if (!IsShowing()) return;
    Zozid::APSound::Play("btn");
    Hide();
}

// ---------------------------------------------------------------- banner

MissionOverlay* MissionOverlay::Build(SceneObject* manager) {
    SceneObject* o = ui::ScreenObject(manager, kName, 60);
    auto* overlay = o->Attach<MissionOverlay>();
    overlay->canvas = Handle<eui::Canvas>(o->Attached<eui::Canvas>());
    SceneObject* pivot = eui::CreateElement("Pivot", o);
    auto* prt = eui::RectTransform::Of(pivot);
    // The pivot spans the full width along the top edge and is 150 high. Hung by its top middle,
    // it rests in view at offset 0, and a positive y lifts it out above the screen.
    prt->SetAnchors({0, 1}, {1, 1});
    prt->SetPivot({0.5f, 1});
    prt->SetExtraSize({0, 150});
    prt->SetAnchorOffset({0, 0});
    overlay->rtransPivot = Handle<eui::RectTransform>(prt);
    eui::Button* banner =
        ui::Button(pivot, {.name = "Banner", .anchor = {0.5f, 0.5f}, .pos = {0, -10}, .size = {600, 124}},
                   ui::On(overlay, &MissionOverlay::OnClickMission));
    // The banner's parts go under the button's "Look" child, which is looked up by that name.
    SceneObject* look = banner->GetObject()->Find("Look");
    eui::Image* back =
        ui::Sprite(look, "Back", "ui_panel", {0.5f, 0.5f}, {0, 0}, {600, 124}, ui::kPanelSlices);
    eui::RectTransform::Of(back->GetObject())->Stretch();
    auto* shadow = back->GetObject()->Attach<eui::DropShadow>();
    shadow->shadowColor = Color(0, 0, 0, 0.35f);
    shadow->shadowOffset = {0, -8};
    ui::Sprite(look, "Star", "ui_star", {0, 0.5f}, {70, 2}, {84, 84});
    ui::Label(look, "Title", "每日任务完成!", 34, ui::kBrown, {0.5f, 0.5f}, {10, 20}, {320, 48});
    ui::Label(look, "Hint", "点击领取奖励", 24, Color::FromBytes(0xa0, 0x70, 0x40), {0.5f, 0.5f}, {10, -22},
              {320, 36});
    SceneObject* reward = ui::Sprite(look, "Reward", "ui_well", {1, 0.5f}, {-80, 0}, {120, 56},
                                     ui::kWellSlices, Color(0, 0, 0, 0.15f))
                              ->GetObject();
    ui::Sprite(reward, "Coin", "ui_coin", {0, 0.5f}, {26, 2}, {44, 44});
    ui::Label(reward, "Amount", "x10", 28, Color::FromBytes(0xe0, 0x80, 0x10), {0.5f, 0.5f}, {18, 0},
              {80, 50});
    o->SetLive(false);
    return overlay;
}

// A lift by the full canvas height puts the strip out of view at any screen size. 1136 stands in
// when the canvas is gone.
float MissionOverlay::HiddenY() const {
    const eui::Canvas* c = canvas.Get();
    return c ? eui::RectTransform::Of(c->GetObject())->size().y : 1136.0f;
}

// Puts the banner at its hidden place before AnimationIn slides it down. A slide still running
// from before is stopped first, as it would go on moving the pivot.
void MissionOverlay::OnWillEnter(const std::any&) {
    Zozid::APSound::Play("minipopup");
    slide_.Kill();
    if (eui::RectTransform* rt = rtransPivot.Get()) rt->SetAnchorOffset({0, HiddenY()});
}

// Moves from wherever the pivot is now, so turning round halfway does not jump. The earlier slide
// is stopped so that two do not pull at the same offset; each takes half a second.
void MissionOverlay::Slide(float y) {
    slide_.Kill();
    if (eui::RectTransform* rt = rtransPivot.Get()) slide_ = eui::tweens::TweenAnchorOffset(rt, {0, y}, 0.5f);
}

void MissionOverlay::AnimationIn() { Slide(0); }

void MissionOverlay::AnimationOut() { Slide(HiddenY()); }

// Slides the banner away and opens the mission popup over the current page.
void MissionOverlay::OnClickMission() {
    Zozid::APSound::Play("btn");
    AnimationOut();
    Zozid::APPopupManager::Show(MissionPopup::kName, Zozid::APPageManager::CurrentPage(),
                                [](const std::any&) {
                                    // The mark is read from the store when the callback runs,
                                    // because the claim may happen after this click. The overlay
                                    // is hidden only if the reward was claimed; sliding out by
                                    // itself moves the banner but does not hide the overlay.
                                    engine::Preferences* prefs = Prefs();
                                    if (prefs && prefs->IntValue(kCompleteKey, 0) == 1)
                                        Zozid::APOverlayManager::Hide(kName);
                                });
}

}  // namespace tarnwhistle
