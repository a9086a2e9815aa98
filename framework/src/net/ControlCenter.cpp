/*
 * Fetches the user level and a list of messages from the control-center service, takes further
 * messages by push, and turns accepted ones into alerts and gifts. GetControlCenterInfo sends the
 * request; OnReply parses the answer, passes on the level and hands each remaining message to
 * OnMessageArrived or, without one, to ShowAlert. Push messages join at the same hand-over after
 * moving to the main thread. An OK in the alert leads to UseMessage, which grants the gift and
 * stores 1 in the preferences under the message id. Ids therefore share the key space with game
 * state and are checked against it.
 */
#include "Quorvane/ControlCenter.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>

#include "Quorvane/Debugger.h"
#include "Quorvane/NativeInterface.h"
#include "Quorvane/QuorvaneRequest.h"
#include "Quorvane/TaskManager.h"
#include "Quorvane/Utils.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/Routine.h"
#include "platform/BoundedJson.h"
#include "platform/Firebase.h"
#include "platform/Settings.h"

namespace Quorvane {
namespace {

constexpr const char* kProtocolVersion = "2.1";
constexpr int kDefaultUserLv = 1024;

// isDataDownLoading is true from just before a request until its reply has been handled.
// requestParam is built once and reused. data holds the last parsed reply, or none after a reply
// that failed to parse. A messagingListener of 0 means none is registered.
struct State {
    ControlCenterEnvironment env;
    bool setUp = false;
    bool isDataDownLoading = false;
    std::string protocolVersion;
    std::string requestParam;
    std::optional<ControlCenter::Data> data;
    int messagingListener = 0;
};
State g;

// The game's own preference keys and key families. A message id must never name one of them: its
// OK would write 1 over game state.
constexpr std::array kGameKeys = {"wallet_inventory",
                                  "wallet_balance",
                                  "UUID",
                                  "InstallTime",
                                  "InstallVersion",
                                  "CurrentVersion",
                                  "lastPlayed",
                                  "installed",
                                  "TOS_Agreed",
                                  "Targeting_Ads_Agreed",
                                  "GDPR_Agreed",
                                  "QV_TermsAgree",
                                  "LOCAL_NOTIFICATION",
                                  "Alarm",
                                  "LAST_PUSH_MESSAGE",
                                  "DeviceUniqueId",
                                  "UserStaticsReportTime",
                                  "VUDAZ_AVOZI_VAD",
                                  "ROZUZ_OZIRO_ZUR",
                                  "SELECT_BALL_NAME",
                                  "DataSet",
                                  "UPDATE_ABTEST_COUNT_KEY",
                                  "first_run_time",
                                  "EDIT_MODE",
                                  "FIRST_REVIVAL",
                                  "FIRST_REVIVAL_LEVEL",
                                  "REWARD_GET_COUNT",
                                  "SHOW_RATE",
                                  "STAR_QUEST_TUTORIAL_COUNT_KEY",
                                  "MISSION_START_DAY_KEY",
                                  "MISSION_END_DAY_KEY",
                                  "MISSION_COMPLETE_KEY",
                                  "LAST_MISSION_INDEX_KEY",
                                  "MISSION_COLLECT_COUNT_KEY",
                                  "SHOW_DAILY_MISSION_KEY",
                                  "DAILY_MISSION_RESET",
                                  "REWARD7_GET_DAY",
                                  "REARD7_GET_COUNT",
                                  "REWARD_GET_DAY",
                                  "UPDATE_NUMBER",
                                  "UPDATE_NUM",
                                  "InterstitialZone",
                                  "FIREBASE_SYNC_ID",
                                  "USE_HAMMER_ITEM",
                                  "USE_LASERBALL_ITEM",
                                  "USE_THUNDER_ITEM",
                                  "USE_DOUBLEBALL_ITEM",
                                  "SHOW_BOOSTER_TUTORIAL",
                                  "SHOW_BOOSTER2_TUTORIAL",
                                  "THEME_KEY",
                                  "DATASYNC_FB_USERID",
                                  "FB_EMAIL",
                                  "FB_TOKEN",
                                  "GOOGLE_ACCESS_TOKEN",
                                  "GOOGLE_ID_TOKEN",
                                  "debuger_EventLog"};
// Compared with the start of the id, case included: "Daily7" is refused, "MyDaily" does not match.
constexpr std::array kGamePrefixes = {"QV_ALARM_", "Profile.",           "Daily",  "Accum", "UserStatics.",
                                      "ZELTH",     "FirebaseAnalytics.", "wallet_"};

// Lets the service write a field as text, number or boolean: 17 and "17" give the same id. Null,
// lists and objects become empty text.
std::string Text(const nlohmann::json& j) {
    if (j.is_string()) return j.get<std::string>();
    if (j.is_number() || j.is_boolean()) return j.dump();
    return {};
}

// A decimal integer as the service writes it: optional blanks and sign, digits, in 32 bits.
std::optional<int> ParseAmount(const std::string& text, std::string* error) {
    std::string_view s = text;
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    // from_chars takes a minus but no plus, so a plus is removed by hand.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole text must be used up: "12a" stops at the a and fails, and "2147483648" is out of
    // range with its own message. error is written without a null check, so callers must pass one.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) {
        *error = ec == std::errc::result_out_of_range
                     ? "Value was either too large or too small for an Int32."
                     : "Input string was not in a correct format.";
        return std::nullopt;
    }
    return value;
}

// The reader's message quotes the token it failed on, which a bad reply may make huge.
std::string Clip(std::string text) {
    constexpr std::size_t kLongest = 200;
    if (text.size() > kLongest) text = text.substr(0, kLongest) + "...";
    return text;
}

// The user level of a reply: a JSON integer, or a text of decimal digits with an optional minus,
// in 32 bits. Anything else (a fraction, an exponent, blanks, trailing characters, a wider number,
// which would otherwise wrap into another bit pattern) is none.
std::optional<int> UserLv(const nlohmann::json& v) {
    // Unsigned comes first because the library also reports such numbers as integers; read as
    // signed, one above the signed 64-bit range would wrap. 2147483647 passes, 2147483648 is
    // refused.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT_MAX)) return std::nullopt;
        return static_cast<int>(u);
    }
    if (v.is_number_integer()) {
        const auto i = v.get<std::int64_t>();
        if (i < INT_MIN || i > INT_MAX) return std::nullopt;
        return static_cast<int>(i);
    }
    if (!v.is_string()) return std::nullopt;
    const std::string& s = v.get_ref<const std::string&>();
    int value = 0;
    // from_chars takes no plus sign and skips no blanks, so "+5" and " 5" are refused while "-5"
    // gives -5.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

engine::Preferences* Prefs() {
    auto* p = engine::Preferences::Current();
    if (!p) Debugger::LogError("ControlCenter: no preference store");
    return p;
}

// Tests only that the key exists, not that it holds 1, so callers run IsReservedIdx first to rule
// out game state. Without a preference store nothing counts as marked.
bool IsMarked(const std::string& idx) {
    auto* p = engine::Preferences::Current();
    return p && p->HasEntry(idx);
}

// An unset hook yields empty text, so its request parameter stays present but empty.
std::string Call(const std::function<std::string()>& f) { return f ? f() : std::string(); }

std::string PlatformCode(const std::string& storeType) {
    if (storeType == "AppleStore") return "ap";
    if (storeType == "GoogleStore") return "go";
    if (storeType == "AmazonStore") return "az";
    Debugger::Assert(false, "storeType unknown : " + storeType);
    return {};
}

// Waits frame by frame until firebaseFinished reports true, then adds the push listener if
// firebase can be used. An unset hook counts as not finished, so the environment may still be set
// after the routine has started.
engine::Routine CoRegisterFIRMessageReceived() {
    while (!(g.env.firebaseFinished && g.env.firebaseFinished())) co_await engine::NextFrame();
    if (g.env.firebaseUsable && g.env.firebaseUsable()) {
        g.messagingListener = platform::Firebase::Current().CloudMessaging().AddMessageListener(
            [](const platform::PushMessage& m) { ControlCenter::OnFIRMessageReceived(m); });
    } else {
        Debugger::Log("Can not use firebase at ControlCenter.CoRegisterFIRMessageReceived");
    }
}

void SetUp() {
    // Guards against a second routine, which would add a second listener and deliver each push
    // twice.
    if (g.setUp) return;
    g.setUp = true;
    g.protocolVersion = kProtocolVersion;
    g.isDataDownLoading = false;
    TaskManager::StartRoutine(CoRegisterFIRMessageReceived());
}

// Handles the answer to the profile request. Empty text leaves the former data as it was; text
// that cannot be parsed clears it. The level is passed on before the messages, so a message
// handler runs with the new one in place.
void OnReply(const std::string& text) {
    if (!text.empty()) {
        g.data = ControlCenter::ParseControlCenterInfo(text);
        if (g.data) {
            if (g.env.setUserLv) g.env.setUserLv(g.data->userLv);
            // Copied: an alert's answer may come while a later reply replaces the data.
            auto messages = g.data->message.value_or(std::vector<ControlCenter::Msg>{});
            for (auto& m : messages) ControlCenter::InvokeMessageCallback(&m);
        }
    }
    // Cleared last, also for an empty reply. A request made from inside a message handler is still
    // turned away as running.
    g.isDataDownLoading = false;
}

}  // namespace

std::function<void(const ControlCenter::Msg&)> ControlCenter::OnMessageArrived;

void ControlCenter::SetEnvironment(ControlCenterEnvironment env) { g.env = std::move(env); }
bool ControlCenter::IsDataDownLoading() { return g.isDataDownLoading; }
const std::optional<ControlCenter::Data>& ControlCenter::LastData() { return g.data; }
const std::string& ControlCenter::RequestParam() { return g.requestParam; }

// Goes back to a fresh state but keeps the environment hooks. The listener is removed first, since
// clearing the state forgets its id.
void ControlCenter::ResetForTests() {
    if (g.messagingListener)
        platform::Firebase::Current().CloudMessaging().RemoveListener(g.messagingListener);
    auto env = std::move(g.env);
    g = State{};
    g.env = std::move(env);
    OnMessageArrived = nullptr;
}

// GetControlCenterInfo builds this query once and reuses it, so a value that changes later does
// not reach a query already built.
QuorvaneQuery::Parameters ControlCenter::RequestParameters() {
    return {{"protocolVer", kProtocolVersion},
            {"appId", Call(g.env.appID)},
            {"UUID", Call(g.env.uuid)},
            {"aid", Call(g.env.adid)},
            {"it", Call(g.env.installTimeStr)},
            {"iv", Call(g.env.installVersion)},
            {"cv", NativeInterface::GetBundleVersion()},
            {"country", NativeInterface::GetCurrentLocaleID()},
            {"platform", PlatformCode(Call(g.env.storeType))},
            {"device", "phone"}};
}

QuorvaneQuery::Parameters ControlCenter::AckParameters(const Msg& msg) {
    return {{"protocolVer", kProtocolVersion}, {"aid", Call(g.env.adid)}, {"idx", msg.idx}};
}

// Tells whether an id must not be used as a mark. An id already marked 1 is not reserved, which
// lets callers go on to recognise it as used. Any code that stores a mark has to ask this first:
// an id such as "wallet_balance" would otherwise be overwritten with 1.
bool ControlCenter::IsReservedIdx(const std::string& idx) {
    if (idx.empty()) return true;
    if (std::find(kGameKeys.begin(), kGameKeys.end(), idx) != kGameKeys.end()) return true;
    for (std::string_view prefix : kGamePrefixes)
        if (idx.rfind(prefix, 0) == 0) return true;
    // Anything already stored under it that is not a mark (1) is game state.
    auto* p = engine::Preferences::Current();
    // The default INT_MIN cannot be mistaken for a mark.
    return p && p->HasEntry(idx) && p->IntValue(idx, INT_MIN) != 1;
}

// Asks the service for the level and messages unless a check stops it: no network, a request still
// running, an EU device, no address or no query. Each of these returns without setting the running
// flag, so a later call can try again.
void ControlCenter::GetControlCenterInfo() {
    // The first use sets the client up whatever follows: an EU device or one without network
    // sends no request, but still takes push messages.
    SetUp();
    if (g.env.isReachable && !g.env.isReachable()) return;
    if (g.isDataDownLoading) {
        Debugger::Log("ControlCenter.GetControlCenterInfo isDataDownLoading");
        return;
    }
    // Stands after the network check, so an offline EU device is not given the default level on
    // this call.
    if (g.env.isEU && g.env.isEU()) {
        if (g.env.setUserLv) g.env.setUserLv(kDefaultUserLv);
        Debugger::Log("ControlCenter.GetControlCenterInfo set default profile for eu");
        return;
    }
    std::string base = platform::Settings::Get(kAddressSetting, "");
    while (!base.empty() && base.back() == '/') base.pop_back();
    // A request that cannot be made is a failed request: no messages, the level unchanged. No
    // address is the ordinary offline game (an info line); the query is built only when one is set.
    if (base.empty()) {
        engine::Log::Info(
            "ControlCenter.GetControlCenterInfo no control-center address is set; playing offline");
        return;
    }
    // Only a non-empty query is kept, so a failed build is tried again on the next call.
    if (g.requestParam.empty())
        g.requestParam = QuorvaneQuery::GetParametar(ControlCenter::RequestParameters());
    if (g.requestParam.empty()) {
        Debugger::LogWarning("ControlCenter.GetControlCenterInfo the query cannot be built");
        return;
    }
    // Set before the GET because OnReply clears it: if the reply came during the call, setting it
    // afterwards would leave it true and block further requests.
    g.isDataDownLoading = true;
    QuorvaneRequest::GET(base + kProfilePath + "?data=" + g.requestParam, OnReply);
}

// Turns a reply into Data, or gives none if the text is not valid JSON, is not an object or has a
// bad level. Messages have already been through ValidateMessage when the caller gets them.
std::optional<ControlCenter::Data> ControlCenter::ParseControlCenterInfo(const std::string& text) {
    Debugger::Assert(!text.empty(), "ControlCenter.ParseControlCenterInfo - json is NullOrEmpty");
    nlohmann::json j;
    std::string why;
    // The size limit is 4 << 20 = 4194304 bytes, which bounds what one reply can make the reader
    // parse.
    if (!platform::ReadJson(text, j, why, {.maxBytes = std::size_t{4} << 20})) {
        Debugger::LogError("ControlCenter.ParseControlCenterInfo - JsonDeserializationException - " +
                           Clip(why));
        return std::nullopt;
    }
    if (j.is_null()) {
        Debugger::Assert(false, "ControlCenter.ParseControlCenterInfo json parse fail : " + text);
        return std::nullopt;
    }
    Data data;
    try {
        if (!j.is_object()) throw std::runtime_error("the reply is not a JSON object");
        if (j.contains("protocolVer")) data.protocolVer = Text(j["protocolVer"]);
        if (j.contains("userLv") && !j["userLv"].is_null()) {
            // Its bits switch the cheat and the test agent: only a whole 32-bit integer is taken.
            auto lv = UserLv(j["userLv"]);
            // A bad level refuses the whole reply, messages included; a missing or null one leaves
            // the default of Data.
            if (!lv) throw std::runtime_error("userLv is not a 32-bit integer");
            data.userLv = *lv;
        }
        if (j.contains("message") && j["message"].is_array()) {
            data.message.emplace();
            for (auto& m : j["message"]) {
                // An entry of the wrong kind is skipped without losing the rest.
                if (!m.is_object()) continue;
                Msg msg;
                // A field the service left out becomes empty text, so later checks need only test
                // for empty.
                auto field = [&](const char* key) { return m.contains(key) ? Text(m[key]) : std::string(); };
                msg.idx = field("idx");
                msg.title = field("title");
                msg.desc = field("desc");
                msg.item = field("item");
                msg.amount = field("amount");
                msg.needAck = field("needAck");
                msg.url = field("url");
                data.message->push_back(std::move(msg));
            }
        }
    } catch (const std::exception& e) {
        Debugger::LogError("ControlCenter.ParseControlCenterInfo - JsonDeserializationException - " +
                           Clip(e.what()));
        return std::nullopt;
    }
    ValidateMessage(data);
    return data;
}

// Keeps, in their order, the messages that have an item or a description, a usable id and no mark
// yet. The reserved check runs before the mark check because IsMarked also says yes to a stored
// game key. Ids are compared with the store, not with each other: two gifts with one id both pass
// here, and UseMessage grants only the first one accepted.
void ControlCenter::ValidateMessage(Data& data) {
    if (!data.message) return;
    std::vector<Msg> kept;
    for (auto& m : *data.message) {
        if (m.item.empty() && m.desc.empty()) {
            Debugger::Assert(false, "ControlCenter.ValidateMessage item or desc is null");
            continue;
        }
        if (IsReservedIdx(m.idx)) {
            Debugger::LogWarning("ControlCenter.ValidateMessage invalid idx - " + m.idx);
            continue;
        }
        if (IsMarked(m.idx)) {
            Debugger::Log("ControlCenter.ValidateMessage already use message - " + m.idx);
            continue;
        }
        kept.push_back(std::move(m));
    }
    *data.message = std::move(kept);
}

// The common hand-over for replies and pushes. A set OnMessageArrived replaces the alert, and with
// it the call to UseMessage, so granting and marking are then up to the handler.
void ControlCenter::InvokeMessageCallback(const Msg* msg) {
    Debugger::Assert(msg != nullptr);
    if (!msg) return;
    if (OnMessageArrived)
        OnMessageArrived(*msg);
    else
        ShowAlert(*msg);
}

// Builds the alert and uses the message on OK; any other answer leaves it unmarked, so it can come
// again. Description "Thanks" with item "gamemoney" and amount "50" shows "Thanks", a line break,
// then "coin x 50". An unreadable amount or an item the inventory does not know shows no alert.
void ControlCenter::ShowAlert(const Msg& msg) {
    if (msg.item.empty() && msg.desc.empty()) {
        Debugger::Assert(false, "ControlCenter.ShowMessage item and desc is null");
        return;
    }
    Debugger::Log("ControlCenter.ShowMessage - " + msg.idx);
    std::string body = UrlUnescape(msg.desc);
    if (!msg.item.empty()) {
        std::string error;
        // A missing amount becomes 0 and not an error; only text that is present has to parse.
        auto amount = msg.amount.empty() ? std::optional<int>(0) : ParseAmount(msg.amount, &error);
        if (!amount) {
            Debugger::LogError("ControlCenter.ShowMessage " + error);
            return;
        }
        Debugger::Assert(*amount > 0, "ControlCenter.ShowMessage amount is Zero");
        std::string name;
        if (msg.item == "gamemoney") {
            name = "coin";
        } else {
            auto found = g.env.inventoryItemName ? g.env.inventoryItemName(msg.item) : std::nullopt;
            if (!found) {
                Debugger::Assert(false, "ControlCenter.Showmessage inventory item not found " + msg.item);
                return;
            }
            name = *found;
        }
        if (!msg.desc.empty()) body += "\n";
        body += name + " x " + std::to_string(*amount);
    }
    std::string title = UrlUnescape(msg.title);
    // The message is captured by value because the answer may come after this method has returned,
    // when the caller's msg can be gone. UseMessage gets a pointer to that copy.
    NativeInterface::ShowAlert(title, body, "OK", [msg](bool ok) {
        if (ok) UseMessage(&msg);
    });
}

// Applies an accepted message: checks it again, grants its item if it has one, and marks its id.
// The checks repeat those of ValidateMessage because pushes do not pass through it and because the
// store may have changed while the alert was open.
void ControlCenter::UseMessage(const Msg* msg) {
    Debugger::Assert(msg != nullptr, "ControlCenter.UseMessage msg is null");
    if (!msg) return;
    Debugger::Log("ControlCenter.UseMessage - " + msg->idx);
    if (msg->item.empty() && msg->desc.empty()) {
        Debugger::Assert(false, "ControlCenter.UseMessage item or desc is null");
        return;
    }
    if (IsReservedIdx(msg->idx)) {
        Debugger::LogWarning("ControlCenter.UseMessage invalid idx - " + msg->idx);
        return;
    }
    auto* prefs = Prefs();
    // Without a store nothing is granted, since the grant could not be marked and might be
    // repeated.
    if (!prefs) return;
    if (!msg->item.empty()) {
        if (IsMarked(msg->idx)) {
            // A gift is granted once per id, whichever road (reply or push) brought it again.
            Debugger::Log("ControlCenter.UseMessage already granted - " + msg->idx);
            return;
        }
        std::string error;
        auto amount = msg->amount.empty() ? std::optional<int>(0) : ParseAmount(msg->amount, &error);
        if (!amount) {
            Debugger::LogError("ControlCenter.UseMessage " + error);
        } else {
            Debugger::Assert(*amount > 0, "ControlCenter.UseMessage amount is Zero");
            // Returns before any mark is written, so the id stays unused.
            if (*amount < 1) return;
            // The service's "gamemoney" is the inventory's "coin"; other ids pass unchanged. The
            // inventory has to know the result, "coin" included.
            std::string id = msg->item == "gamemoney" ? "coin" : msg->item;
            if (!(g.env.inventoryItemName && g.env.inventoryItemName(id))) {
                Debugger::Assert(false, "ControlCenter.Showmessage inventory item not found " + id);
                return;
            }
            // The mark goes in before the grant, so the wallet's save writes both at once: a crash
            // between them can neither lose the gift nor grant it again.
            prefs->StoreInt(msg->idx, 1);
            if (g.env.walletGain) g.env.walletGain(id, *amount, "ControlCenter_" + msg->idx);
            if (g.env.walletSave) g.env.walletSave();
            if (id == "coin" && g.env.cloudCopy) g.env.cloudCopy("coin");
        }
    }
    // For a message without an item this is the only mark. After a grant it repeats the one above,
    // and the Save() below still writes it out when no walletSave hook is set.
    prefs->StoreInt(msg->idx, 1);
    prefs->Save();
    if (msg->needAck == "1") Debugger::Log("ControlCenter.UseMessage needAck - " + msg->idx);
}

// Moves the work to the main thread and takes its own copy of the message, since the caller's may
// be gone by then. A data message must carry both title and desc; a plain notification gives only
// text, so it never brings a gift. Used ids are not filtered here: such a push is shown again, but
// UseMessage does not grant its item twice.
void ControlCenter::OnFIRMessageReceived(const platform::PushMessage& message) {
    TaskManager::ExecuteOnMainThread([message] {
        Msg msg;
        // Stands for a push that brings no id of its own, which includes every plain notification.
        msg.idx = "fbmessage";
        if (!message.data.empty()) {
            bool hasTitle = false, hasDesc = false;
            // Copies a field only if its key is present, so a missing idx leaves the default in
            // place. The flags record presence, not content: an empty title still counts.
            auto take = [&](const char* key, std::string& into, bool* seen = nullptr) {
                if (auto it = message.data.find(key); it != message.data.end()) {
                    into = it->second;
                    if (seen) *seen = true;
                }
            };
            take("idx", msg.idx);
            take("title", msg.title, &hasTitle);
            take("desc", msg.desc, &hasDesc);
            take("item", msg.item);
            take("amount", msg.amount);
            take("url", msg.url);
            if (!hasTitle || !hasDesc) return;
        } else if (message.notification) {
            msg.title = message.notification->title;
            msg.desc = message.notification->body;
        } else {
            return;
        }
        if (IsReservedIdx(msg.idx)) {
            Debugger::LogWarning("ControlCenter.OnFIRMessageReceived invalid idx - " + msg.idx);
            return;
        }
        InvokeMessageCallback(&msg);
    });
}

}  // namespace Quorvane
