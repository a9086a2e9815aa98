// The ad configuration and the zone list: readers that check types as well as syntax, and the
// zone list's life across launches, app updates and Remote Config answers.
#include <fstream>
#include <nlohmann/json.hpp>

#include "AdsFixture.h"
#include "engine/Preferences.h"

namespace adstest {
namespace {

// ---------------------------------------------------------------- the ad configuration

struct ConfigCase {
    std::string name;
    std::string json;
    std::vector<std::string> entries;  // "type key" per entry kept
    std::string error;                 // a part of the error line, "" = no error
};

std::vector<std::string> Entries(const Configuration& c) {
    std::vector<std::string> out;
    for (auto& o : c.order)
        out.push_back(std::string(AdTypeName(o.adType)) + " " + o.primaryKey.value_or("<none>"));
    return out;
}

class AdConfiguration : public AdsTest {};

// Each row pairs a text with the entries that must survive it. A bad entry costs only itself: with
// keys 7 and "b" the first is dropped and "BANNER b" stays. A syntax error ends the reading but
// keeps the entries completed before it. An entry with a readable key still goes if its placement
// ids are malformed.
TEST_F(AdConfiguration, KeepsWhatItCanReadAndReportsTheRest) {
    const std::vector<ConfigCase> cases = {
        {"well formed", kAdConfig, {"INTERSTITIAL unit/inter", "VIDEO unit/video", "BANNER NONE"}, ""},
        {"type as a number, other members ignored",
         R"({"order":[{"adNetwork":"x","adType":3,"primaryKey":"k","extra":[1]}],"more":1})",
         {"VIDEO k"},
         ""},
        {"syntax error after the first entry",
         "{\"order\":[{\"adType\":\"VIDEO\",\"primaryKey\":\"a\"},\n {\"adType\":\"BANNER\" "
         "\"primaryKey\":\"b\"}]}",
         {"VIDEO a"},
         "AdManager.LoadFromJson JsonDeserializationException : "},
        {"line and column of a syntax error", "{\"order\":[\n  {,}]}", {}, " on Line:2  Col:4"},
        {"a key that is a number",
         R"({"order":[{"adType":"VIDEO","primaryKey":7},{"adType":"BANNER","primaryKey":"b"}]})",
         {"BANNER b"},
         "\"primaryKey\" is not a text"},
        {"placement ids that are not a list",
         R"({"order":[{"adType":"VIDEO","primaryKey":"a","placementID":"p"}]})",
         {},
         "\"placementID\" is not an array"},
        {"placement ids that are not texts",
         R"({"order":[{"adType":"VIDEO","primaryKey":"a","placementID":["p",2]}]})",
         {},
         "not a text"},
        {"a type that names nothing",
         R"({"order":[{"adType":"POPUP","primaryKey":"a"}]})",
         {},
         "names no ad type"},
        {"a type of another kind",
         R"({"order":[{"adType":true,"primaryKey":"a"}]})",
         {},
         "neither a name nor a number"},
        {"an entry that is no object",
         R"({"order":["VIDEO",{"adType":"VIDEO","primaryKey":"a"}]})",
         {"VIDEO a"},
         "not an object"},
        {"order is not a list", R"({"order":{"adType":"VIDEO"}})", {}, ""},
        {"no object at all", R"([1,2])", {}, "not an object"},
        // Nesting is checked before the reader and its callback run: nothing of it is taken.
        {"nested 200,000 deep",
         R"({"order":[{"adType":"VIDEO","primaryKey":"a"},)" + std::string(200000, '[') +
             std::string(200000, ']') + "]}",
         {},
         "the configuration adconfig.android is refused: nested deeper than 64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is shared by the rows, so a line left by an earlier row could otherwise satisfy
        // or spoil the checks below.
        engine::Log::ClearRecent();
        std::shared_ptr<Configuration> config;
        EXPECT_NO_THROW(config = Configuration::LoadFromJson(c.json));
        // Unusable text still yields a configuration, just one without entries. Null is kept for
        // the case of no text at all, checked after the loop.
        ASSERT_NE(config, nullptr);
        EXPECT_EQ(Entries(*config), c.entries);
        // A row without an expected error demands silence, so it looks for the absence of the
        // reader's log prefix instead of a particular line.
        if (c.error.empty()) {
            EXPECT_FALSE(LogHas("AdManager.LoadFromJson")) << engine::Log::Recent(5);
        } else {
            EXPECT_TRUE(LogHas(c.error)) << engine::Log::Recent(5);
        }
    }
    EXPECT_EQ(Configuration::LoadFromJson(std::nullopt), nullptr);
}

// One zone text and its expected outcome. A refused text (-1) is kept apart from a valid array
// without elements (0).
struct ZoneCase {
    std::string name;
    std::string json;
    int zones;          // -1: refused
    std::string error;  // part of the reason
};

// What the test agent reads of the configuration: every entry and zone with its public members.
TEST_F(AdConfiguration, IsWrittenAsJsonWithItsEntriesAndZones) {
    Start();
    // Parsing the output first makes the checks independent of member order and spacing.
    auto written = nlohmann::json::parse(ads->ConfigJson());
    // Asserted rather than expected, because the lines below index into the array.
    ASSERT_EQ(written["order"].size(), 3u) << written.dump();
    EXPECT_EQ(written["order"][0]["adType"], "INTERSTITIAL");
    EXPECT_EQ(written["order"][0]["primaryKey"], "unit/inter");
    EXPECT_EQ(written["order"][1]["adNetwork"], "admob");
    EXPECT_TRUE(written["order"][0]["label"].is_null());
    ASSERT_EQ(written["zoneList"].size(), 6u);
    // Compares the whole object, so a zone must be written with exactly these three members, the
    // direction by its name and the interval as a number. A further member in the output breaks
    // this line.
    EXPECT_EQ(written["zoneList"][1],
              nlohmann::json({{"Name", "resume"}, {"When", "IN"}, {"Interval", 120}}));
    EXPECT_EQ(written["zoneList"][2]["When"], "NONE");
}

TEST_F(AdConfiguration, ZoneArraysAreCheckedMemberByMember) {
    // Directions may come as names or numbers: 2 is accepted, 7 is out of range. The interval
    // 18446744073709551615 guards the unsigned side: forced into a signed 64-bit value it would
    // turn into -1 and slip through a plain range check for int. Both ends of int itself must
    // still pass.
    const std::vector<ZoneCase> cases = {
        {"names and numbers", R"([{"Name":"a","When":"IN","Interval":5},{"Name":"b","When":2,"Interval":0}])",
         2, ""},
        {"empty", "[]", 0, ""},
        {"syntax", R"([{"Name":"a",}])", -1, "Line:1"},
        {"not an array", R"({"Name":"a"})", -1, "not an array"},
        {"interval as text", R"([{"Name":"a","When":"IN","Interval":"60"}])", -1, "\"Interval\""},
        {"interval with a fraction", R"([{"Name":"a","When":"IN","Interval":1.5}])", -1, "\"Interval\""},
        {"direction that names nothing", R"([{"Name":"a","When":"LATER","Interval":1}])", -1,
         "names no value"},
        {"direction out of range", R"([{"Name":"a","When":7,"Interval":1}])", -1, "\"When\""},
        {"name that is a number", R"([{"Name":3,"When":"IN","Interval":1}])", -1, "\"Name\""},
        {"element that is no object", R"([5])", -1, "not an object"},
        // Outside int: refused, not narrowed (2147483648 would wait a negative time).
        {"interval past int", R"([{"Name":"a","When":"IN","Interval":2147483648}])", -1, "32-bit range"},
        {"interval past uint64's half", R"([{"Name":"a","When":"IN","Interval":18446744073709551615}])", -1,
         "32-bit range"},
        {"interval below int", R"([{"Name":"a","When":"IN","Interval":-2147483649}])", -1, "32-bit range"},
        {"interval at the ends of int",
         R"([{"Name":"a","When":"IN","Interval":2147483647},{"Name":"b","When":"IN","Interval":-2147483648}])",
         2, ""},
        {"nested 200,000 deep", "[" + std::string(200000, '{'), -1, "nested deeper than 64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh result per row, so neither zones nor an error text carry over from the row
        // before.
        Configuration::ZoneParse p;
        EXPECT_NO_THROW(p = Configuration::ParseZones(c.json));
        // Maps an absent list to -1, which no list size can equal, so a refusal cannot pass for an
        // empty array.
        EXPECT_EQ(p.zones ? static_cast<int>(p.zones->size()) : -1, c.zones);
        EXPECT_NE(p.error.find(c.error), std::string::npos) << p.error;
    }
    InterstitialZone z{"clear", InterstitialZone::WHEN::OUT, 60};
    EXPECT_EQ(z.ToString(), "Zone (clear) When (OUT) Interval (60)");
}

// ---------------------------------------------------------------- the zone list across launches

const char* kRemoteZones = R"([{"Name":"clear","When":"OUT","Interval":5}])";

// Lists the zones the running manager holds as "name interval", in order and with duplicates. A
// missing manager, configuration or zone list gives an empty vector, so callers need no null
// checks. The direction is not part of the text.
std::vector<std::string> Zones(const AdManager* ads) {
    std::vector<std::string> out;
    if (ads && ads->Config() && ads->Config()->zoneList)
        for (auto& z : *ads->Config()->zoneList) out.push_back(z.Name + " " + std::to_string(z.Interval));
    return out;
}

// Gives the tests control over the remote value and a view of the stored preference, so they can
// tell which source a launch took its zones from.
class ZoneList : public AdsTest {
public:
    void WriteRemote(const std::string& value) { nlohmann_write(value); }
    // Writes the remote values as a JSON object whose "adconfig" member is a text. The zone list
    // is JSON itself, so its quotes need escaping: [{"Name" goes out as [{\"Name\". Only quotes,
    // backslashes and newlines are handled; a value with other control characters would not make
    // valid JSON.
    void nlohmann_write(const std::string& value) {
        // Opening truncates the file, so each call replaces the previous remote value. The stream
        // closes on return, which puts the full text on disk before a launch reads it.
        std::ofstream out(res / "remote_config.json", std::ios::binary);
        std::string escaped;
        for (char ch : value) {
            if (ch == '"' || ch == '\\') escaped += '\\';
            // A raw newline is not allowed inside a JSON text, so it becomes backslash and n, and
            // the loop skips the append below.
            if (ch == '\n') {
                escaped += "\\n";
                continue;
            }
            escaped += ch;
        }
        out << "{\"adconfig\": \"" << escaped << "\"}";
    }
    // The remote routine: Firebase's check answered at launch, the fetch ends on its thread, the
    // preference write comes back through the main-thread queue.
    void SettleRemote() {
        Frames(2);
        rc->Flush();
        // Without these frames the write would still wait in the queue and Stored() would show the
        // old value.
        Frames(2);
    }
    // The default tells a preference that was never written from one that holds an empty text.
    std::string Stored() const { return prefs->TextValue("InterstitialZone", "<none>"); }
};

TEST_F(ZoneList, LivesAcrossLaunchesUpdatesAndRemoteAnswers) {
    WriteRemote(kRemoteZones);
    // First launch: nothing stored, so the resource is read and stored; the remote list is stored
    // for the next launch and changes nothing now.
    Start();
    // The three "dup" zones all stay, in file order: reading the list does not merge equal names.
    EXPECT_EQ(Zones(ads), (std::vector<std::string>{"clear 60", "resume 120", "nowhere 0", "dup 10", "dup 99",
                                                    "dup 500"}));
    EXPECT_EQ(Stored(), kZones);
    SettleRemote();
    EXPECT_EQ(rc->FetchCount(), 1);
    // The two checks belong together: the preference already holds the remote list while the
    // manager keeps the one it launched with.
    EXPECT_EQ(Stored(), kRemoteZones);
    EXPECT_EQ(Zones(ads).front(), "clear 60");

    // Later launch of the same version: the stored (remote) list, also when the resource changed.
    WriteResource("InterstitialZone.json", R"([{"Name":"clear","When":"OUT","Interval":77}])");
    WriteRemote("");
    Relaunch();
    // The 5 can only come from the remote list stored during the first run; the changed resource
    // would give 77.
    EXPECT_EQ(Zones(ads), (std::vector<std::string>{"clear 5"}));
    SettleRemote();
    EXPECT_EQ(Stored(), kRemoteZones) << "an empty remote value is not stored";

    // First launch after an update: the resource again, replacing the remote copy.
    plugin.versionName = "1.3.0";
    // The version must change before the launch, since the launch decides between the stored copy
    // and the resource. The 77 ignored above is now taken.
    Relaunch();
    EXPECT_EQ(Zones(ads), (std::vector<std::string>{"clear 77"}));
    EXPECT_EQ(Stored(), R"([{"Name":"clear","When":"OUT","Interval":77}])");
}

// One scripted fetch and its effect: whether the remote value replaces the stored one, and a line
// the log must contain.
struct RemoteAnswer {
    std::string name;
    platform::DesktopRemoteConfig::Answer answer;
    std::string remoteValue;
    bool stored;
    std::string logLine;
};

TEST_F(ZoneList, EachRemoteAnswerLeavesTheStoredCopyAsItShould) {
    using S = platform::LastFetchStatus;
    using R = platform::FetchFailureReason;
    // Only the plain success with a usable list is stored. A log line about completion is no proof
    // of that: the "invalid" row logs one and keeps the old copy. An empty array is well formed
    // but must not wipe the stored zones. The cancelled and faulted tasks must be reported as
    // such, whatever fetch status they carry. The throttle end is given in milliseconds since the
    // epoch and logged as UTC time.
    const std::vector<RemoteAnswer> rows = {
        {"success", {}, kRemoteZones, true, "Fetch completed successfully at Configuration.FetchDataAsync"},
        {"pending", {S::Pending}, kRemoteZones, false, "Latest Fetch call still pending."},
        {"throttled",
         {S::Failure, R::Throttled, false, false, 1700000600000},
         kRemoteZones,
         false,
         "Fetch throttled until 2023-11-14 22:23:20 UTC"},
        {"failed", {S::Failure, R::Error}, kRemoteZones, false, "Fetch failed for unknown reason"},
        {"invalid", {S::Failure, R::Invalid}, kRemoteZones, false, "Fetch completed successfully"},
        {"cancelled task",
         {S::Pending, R::Invalid, true},
         kRemoteZones,
         false,
         "Fetch canceled at Configuration.FetchDataAsync"},
        {"faulted task",
         {S::Failure, R::Error, false, true},
         kRemoteZones,
         false,
         "Fetch encountered an error at Configuration.FetchDataAsync"},
        {"empty list", {}, "[]", false, "Remote data loaded and ready"},
        {"broken list", {}, "[{\"Name\":", false, "Configuration JsonDeserializationException : "},
        {"list of wrong types",
         {},
         R"([{"Name":"clear","When":"OUT","Interval":"5"}])",
         false,
         "Configuration JsonDeserializationException : type mismatch"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        WriteRemote(r.remoteValue);
        rc->ScriptFetch(r.answer);
        // Holds back Firebase's answer across the relaunch, so the steps up to Answer() take
        // effect before the remote routine goes on.
        firebase->deferred = true;
        Relaunch();
        Debugger::SetEnableLocalLog(true);
        // Puts the known list back, because the success row leaves the remote one behind and the
        // rows after it expect kZones.
        prefs->StoreText("InterstitialZone", kZones);
        engine::Log::ClearRecent();
        firebase->Answer();
        SettleRemote();
        EXPECT_EQ(Stored(), r.stored ? kRemoteZones : kZones);
        EXPECT_TRUE(LogHas(r.logLine)) << engine::Log::Recent(10);
    }
}

TEST_F(ZoneList, WaitsForFirebaseAndGivesUpWithOneLineWithoutIt) {
    // Set before the launch, because that is when the check of Firebase's dependencies is made.
    firebase->usable = false;
    Start();
    // Runs the frames and the flush of a normal fetch, so a count of zero means none was started,
    // not that it was looked for too early.
    SettleRemote();
    EXPECT_EQ(rc->FetchCount(), 0);
    EXPECT_EQ(LogCount("Could not resolve all Firebase dependencies: UnavailableOther"), 1u);
}

TEST_F(ZoneList, AnUnreadableResourceLeavesNoZonesAndEveryInterstitialIsRefused) {
    WriteResource("InterstitialZone.json", R"([{"Name":"clear","When":"OUT","Interval":"60"}])");
    Start();
    // The configuration itself exists; only its list is absent, which differs from a list without
    // zones.
    EXPECT_FALSE(ads->Config()->zoneList.has_value());
    // The unreadable text is not copied to the preference, so a later launch cannot pick it up
    // from there.
    EXPECT_EQ(Stored(), "<none>");
    ads->Run(272);
    Pump();
    // With no list, the name "clear" matches no zone, and that has to mean refusal, not showing
    // without limits.
    EXPECT_FALSE(ads->IsPossibleToShowInterstitial("clear", false));
}

}  // namespace
}  // namespace adstest
