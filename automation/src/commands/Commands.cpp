// The commands that are not element queries, and the table of all of them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "Ovix/Agent.h"
#include "Ovix/Element.h"
#include "Ovix/Reflection.h"
#include "Ovix/Requests.h"
#include "Ovix/Server.h"
#include "Quorvane/Context.h"
#include "Quorvane/Debugger.h"
#include "Quorvane/ItemCatalogue.h"
#include "Quorvane/NativeInterface.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/Time.h"
#include "engine/ui/EventData.h"
#include "engine/ui/InputRouter.h"
#include "engine/ui/Text.h"

namespace Ovix::Requests {

namespace {

using engine::SceneObject;
namespace ui = engine::ui;

// The lookup throws for an id it cannot resolve, and Object() on the result throws for a destroyed
// element. The callers below keep a SceneObject& past the temporary ElementRef, which works
// because it refers to the scene object itself.
ElementRef ElementParam(const JobRequest& r) {
    return JobRequest::GetElementById(r.TextParam("elementId").value_or(""));
}

// A pointer event for the running event system at the driver's point.
ui::PointerInfo PointerAt(SceneObject& target, float x, float y, bool withPress) {
    // Without a running InputRouter the event starts from a default PointerInfo, so the command
    // still reaches its target. The fields set below override whatever the router filled in.
    // Missing coordinates arrive here as 0.
    ui::PointerInfo e;
    if (auto* router = ui::InputRouter::current()) e = router->NewPointerInfo(&target);
    e.position = {x, y};
    e.pressPoint = withPress ? engine::Vec2{x, y} : engine::Vec2{};
    e.delta = {};
    return e;
}

// Sent to the handlers on the object itself, not its parents.
void Send(SceneObject& target, ui::PointerInfo& e, ui::EventKind kind) {
    ui::EventDispatch::Execute(&target, e, kind);
}

// An indent of -1 writes everything on one line, and the false flag keeps non-ASCII characters as
// they are. With the replace handler, invalid UTF-8 becomes a replacement character, where the
// default handler would throw.
std::string Compact(const Json& j) {
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The object is dumped to text and that text becomes the reply's value, so a client has to parse
// twice. For example, key "result" with "False" gives the value {"result":"False"} as one quoted,
// escaped text.
JobResponse JsonText(const char* key, Json value) {
    Json o = Json::object();
    o[key] = std::move(value);
    return JobResponse(Compact(o));
}

// Declares a command whose Process is defined further down. #Class turns the class name into the
// text that Name returns, so renaming the class also changes that text, while the string in
// CommandTable has to be changed by hand.
#define OVIX_COMMAND(Class)                                  \
    class Class final : public JobRequest {                  \
    public:                                                  \
        using JobRequest::JobRequest;                        \
        std::string Name() const override { return #Class; } \
        std::optional<JobResponse> Process() override;       \
    }

OVIX_COMMAND(AdShow);
OVIX_COMMAND(CallAdManagerMethod);
OVIX_COMMAND(CallStatic);
OVIX_COMMAND(ClearElementText);
OVIX_COMMAND(ClickElement);
OVIX_COMMAND(ComplexTapElement);
OVIX_COMMAND(GetAdConfig);
OVIX_COMMAND(GetAllShopItems);
OVIX_COMMAND(GetInterstitialZones);
OVIX_COMMAND(GetPlatformPerformance);
OVIX_COMMAND(GetProfile);
OVIX_COMMAND(GetCommandList);
OVIX_COMMAND(LoadLevel);
OVIX_COMMAND(SetElementText);
OVIX_COMMAND(SetTestDevice);
OVIX_COMMAND(TouchDownElement);
OVIX_COMMAND(TouchMoveElement);
OVIX_COMMAND(TouchUpElement);

// Pointer down, a wait of "duration" seconds of game time, pointer up. While game time stands
// still (a pause at time scale 0) the wait runs on real time, and the duration is bounded, so a
// press always ends.
class TouchLongClickElement final : public JobRequest {
public:
    enum class EState { STAGE_1 = 0, STAGE_2 = 1, STAGE_3 = 2 };
    // Stays below Job::kLongestRun (45 seconds), so at normal game speed the longest press still
    // ends before its job counts as overdue.
    static constexpr float kLongestPress = 30;  // seconds
    using JobRequest::JobRequest;
    std::string Name() const override { return "TouchLongClickElement"; }
    // The stage is derived from the fields, not stored. An m_endTime of 0 means the press has not
    // begun; after that only waited_ against duration_ decides, and m_endTime is not compared with
    // the clock.
    EState State() const {
        if (m_endTime == 0) return EState::STAGE_1;
        return waited_ < duration_ ? EState::STAGE_2 : EState::STAGE_3;
    }
    // Each call is one frame, and an empty return asks for another. With a duration of 0.5 and
    // frames of 0.2 seconds, the first call presses, the next two bring waited_ to 0.2 and 0.4,
    // and the fourth reaches 0.6 and releases. Even a duration of 0 releases one call after the
    // press, never in the same one.
    std::optional<JobResponse> Process() override {
        if (State() == EState::STAGE_1) {
            ProcessDown();
            return std::nullopt;
        }
        // Time is added before the stage is read, so the step that completes the duration releases
        // in this same frame.
        Advance();
        if (State() == EState::STAGE_2) return std::nullopt;
        return ProcessUp();
    }

private:
    void ProcessDown() {
        // Resolved first: if the element is gone this throws before any timing field is set or any
        // event is sent.
        SceneObject& target = ElementParam(*this).Object();
        float d = NumberParam("duration");
        // std::clamp would hand a NaN through unchanged, so it is turned into 0 beforehand.
        // Otherwise -2 becomes 0 and 45 becomes 30.
        duration_ = std::isnan(d) ? 0.0f : std::clamp(d, 0.0f, kLongestPress);
        m_startTime = engine::Time::time();
        // A start at time 0 would read as "not pressed": keep the end time above it.
        m_endTime = std::max(m_startTime + duration_, std::nextafter(0.0f, 1.0f));
        // Both clocks are recorded before the event is sent, so the first Advance measures from
        // the press, including any time its handlers take.
        lastGame_ = engine::Time::time();
        lastReal_ = engine::Time::realTime();
        waited_ = 0;
        auto e = PointerAt(target, NumberParam("x"), NumberParam("y"), true);
        Send(target, e, ui::EventKind::PointerDown);
    }
    // Adds one frame's step, choosing the clock anew each time: game time if it moved, real time
    // if it did not. A press that spans a pause therefore adds up both kinds of steps. Both
    // readings are renewed on every call, so real time that passed while the game ran is not
    // counted again when a pause begins.
    void Advance() {
        const float game = engine::Time::time();
        const float real = engine::Time::realTime();
        const float gameStep = game - lastGame_;
        waited_ += gameStep > 0 ? gameStep : std::max(0.0f, real - lastReal_);
        lastGame_ = game;
        lastReal_ = real;
    }
    JobResponse ProcessUp() {
        m_startTime = m_endTime = 0;
        // The element is resolved again because it may have been destroyed during the wait. In
        // that case this throws and no PointerUp is sent.
        SceneObject& target = ElementParam(*this).Object();
        auto e = PointerAt(target, NumberParam("x"), NumberParam("y"), true);
        Send(target, e, ui::EventKind::PointerUp);
        return StringResponse();
    }
    float m_endTime = 0;
    float m_startTime = 0;
    float duration_ = 0;
    float waited_ = 0;
    float lastGame_ = 0;
    float lastReal_ = 0;
};

std::string TrueFalse(bool b) { return b ? "True" : "False"; }

// The reply is the same empty success for a missing maker, an unknown type and a started ad. How
// loading and showing went can be read only in the log.
std::optional<JobResponse> AdShow::Process() {
    std::string type = TextParam("adtype").value_or("");
    std::string network = TextParam("network").value_or("");
    std::string key = TextParam("key1").value_or("");
    const AdUnitMaker& units = GetAdUnitMaker();
    if (type == "banner" || type == "interstitial" || type == "video") {
        // Checks the maker that belongs to the requested type, since a build may leave some unset
        // and the branches below call them unconditionally. An unknown type skips this check and
        // ends in the error log of the last branch.
        bool made = (type == "banner" && units.banner) || (type == "interstitial" && units.interstitial) ||
                    (type == "video" && units.video);
        if (!made) {
            engine::Log::Warning("AdShow: this build installs no " + type + " units");
            return StringResponse();
        }
    }
    if (type == "banner") {
        units.banner(network, key, [](bool loaded, AdUnitMaker::ShowBanner show) {
            engine::Log::Info("banner load : " + TrueFalse(loaded));
            if (loaded && show) show();
        });
    } else if (type == "interstitial") {
        // Both callbacks capture network by value, because they may run after Process has returned
        // and its locals are gone.
        units.interstitial(
            network, key, {"none"}, [network](bool loaded, AdUnitMaker::ShowInterstitial show) {
                engine::Log::Info("interstitial load : " + network + " res:" + TrueFalse(loaded));
                // show is tested as well as loaded, so an empty function is not called even when
                // the load is reported as successful.
                if (loaded && show)
                    show("appium", [network](bool clicked) {
                        engine::Log::Info("interstitial show : " + network + " click:" + TrueFalse(clicked));
                    });
            });
    } else if (type == "video") {
        units.video(network, key, {"none"});
    } else {
        Quorvane::Debugger::LogError("Unknown adType: " + type);
    }
    return StringResponse();
}

// Every path answers {"result":"False"}, so the reply does not tell whether an ad was shown.
std::optional<JobResponse> CallAdManagerMethod::Process() {
    std::string method = TextParam("mname").value_or("");
    if (method == "show_ad") {
        std::string type = TextParam("p1").value_or("");
        std::string zone = TextParam("p2").value_or("");
        auto* ads = Quorvane::Context::AdManager.Get();
        // The null check covers exactly the two types that use ads further down. Any other p1
        // falls through all branches without touching the pointer and without a log line.
        if (!ads && (type == "interstitial" || type == "video"))
            engine::Log::Warning("CallAdManagerMethod: no ad manager is running");
        else if (type == "interstitial")
            ads->ShowInterstitial(zone, true, nullptr);
        else if (type == "video")
            ads->ShowVideo(zone, nullptr, 0);
    } else {
        Quorvane::Debugger::LogError("Unknown method name in AdManagerV4 : " + method);
    }
    return JsonText("result", "False");
}

std::optional<JobResponse> CallStatic::Process() {
    std::string cls = TextParam("class").value_or("");
    std::string method = TextParam("method").value_or("");
    bool hasClass = Reflection::HasStaticClass(cls);
    Quorvane::Debugger::Assert(hasClass, "type not found : " + cls);
    // The throw ends the command even when Assert returns. Below, it likewise keeps a null m from
    // being dereferenced.
    if (!hasClass) throw std::runtime_error("type not found : " + cls);
    const StaticMethod* m = Reflection::FindStatic(cls, method);
    Quorvane::Debugger::Assert(m != nullptr, "method not found : " + method);
    if (!m) throw std::runtime_error("method not found : " + method);
    // Arguments are numbered by position, starting at p1, and a number parameter still takes up
    // its place with no value. For the parameters Text, Number, Text the call receives p1, none,
    // p3.
    std::vector<std::optional<std::string>> args;
    for (std::size_t i = 0; i < m->params.size(); ++i)
        args.push_back(m->params[i] == StaticMethod::Param::Text ? TextParam("p" + std::to_string(i + 1))
                                                                 : std::nullopt);
    // A method that yields no result is answered with an empty text, which a client cannot tell
    // from a result that is itself empty.
    return JobResponse(m->call(args).value_or(""));
}

std::optional<JobResponse> ClearElementText::Process() {
    auto* text = ElementParam(*this).Object().Attached<ui::Text>();
    if (!text) throw std::runtime_error("The element has no text");
    text->SetText("");
    return StringResponse();
}

// Sends PointerClick alone, with no PointerDown or PointerUp around it. Handlers that react to
// those need the touch commands instead.
std::optional<JobResponse> ClickElement::Process() {
    SceneObject& target = ElementParam(*this).Object();
    auto e = PointerAt(target, NumberParam("x"), NumberParam("y"), true);
    Send(target, e, ui::EventKind::PointerClick);
    return StringResponse();
}

// No element id is read: the click goes to the object that carries the Server component, with the
// given point in the event. When no server is found nothing is sent, and the reply is still a
// success.
std::optional<JobResponse> ComplexTapElement::Process() {
    if (auto* server = SceneObject::FindFirstOfKind<Server>(true)) {
        auto e = PointerAt(*server->GetObject(), NumberParam("x"), NumberParam("y"), true);
        Send(*server->GetObject(), e, ui::EventKind::PointerClick);
    }
    return StringResponse();
}

std::optional<JobResponse> GetAdConfig::Process() {
    Json config = Json::object();
    if (auto* ads = Quorvane::Context::AdManager.Get()) {
        // The false argument makes parse return a discarded value on malformed text instead of
        // throwing. That value is not an object, so config stays {} then, as it does when the text
        // holds an array or a plain number.
        Json parsed = Json::parse(ads->ConfigJson(), nullptr, false);
        if (parsed.is_object()) config = std::move(parsed);
    }
    // The zones are copied out of config, so they appear twice: {"zoneList":[1]} is answered as
    // {"config":{"zoneList":[1]},"zoneList":[1]}. With no ad manager the answer is
    // {"config":{},"zoneList":[]}.
    Json zones = config.contains("zoneList") ? config["zoneList"] : Json::array();
    Json o = Json::object();
    o["config"] = config;
    o["zoneList"] = zones;
    return JobResponse(Compact(o));
}

// Each name is followed by a comma, the last one too: items a and b give "a,b,". The text is empty
// when Penwick has no instance.
std::optional<JobResponse> GetAllShopItems::Process() {
    std::string items;
    if (auto* penwick = Quorvane::Context::Penwick.Get())
        for (auto& item : penwick->shopItems()) items += item.name + ",";
    return JsonText("items", items);
}

std::optional<JobResponse> GetInterstitialZones::Process() { return StringResponse(); }

// "{0:N2}": two decimals with digit grouping.
std::string TwoDecimalsGrouped(float v) {
    // 64 characters hold even the largest float, which has 39 digits before the point. The sign is
    // dropped here so that the grouping loop sees digits only, and it is put back at the end.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(std::fabs(v)));
    std::string s = buf;
    std::string whole = s.substr(0, s.find('.')), frac = s.substr(s.find('.'));
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A comma goes in wherever the digits still to come are a multiple of three. For 1234567
        // that is before the digits at index 1 and 4, which gives 1,234,567.00.
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
        grouped += whole[i];
    }
    // A small negative value that rounds to zero gets no minus: -0.001 gives "0.00", not "-0.00".
    return (v < 0 && s != "0.00" ? "-" : "") + grouped + frac;
}

std::optional<JobResponse> GetPlatformPerformance::Process() {
    auto* prefs = engine::Preferences::Current();
    float boot = prefs ? prefs->FloatValue("boottime", 0) : 0;
    return JsonText("boottime", TwoDecimalsGrouped(boot));
}

std::optional<JobResponse> GetProfile::Process() {
    float mb = Quorvane::NativeInterface::GetUsedMemoryByMegabytes();
    // A whole number is stored as an integer so that it is written as 512 and not 512.0. The bound
    // of 1e9 keeps the cast well within the range of long long.
    Json memory = std::floor(mb) == mb && std::fabs(mb) < 1e9f ? Json(static_cast<long long>(mb)) : Json(mb);
    return JsonText("memory", memory);
}

// The server is looked up by its object's name, so renaming that object empties the list. Every
// name, including the last, is followed by a comma and a blank.
std::optional<JobResponse> GetCommandList::Process() {
    std::string names;
    if (auto* obj = SceneObject::FindByName("AppiumServer", true))
        if (auto* server = obj->Attached<Server>())
            for (auto& n : server->requestCommands()) names += n + ", ";
    return JsonText("commands", names);
}

std::optional<JobResponse> LoadLevel::Process() {
    std::string name = TextParam("name").value_or("");
    // The index is only another way to give the name: 3 becomes the text "3" and is looked up as a
    // scene called "3", not as a position in a list. An unknown scene is logged and still answered
    // with success.
    if (name.empty()) name = TextParam("index").value_or("");
    auto* eng = engine::Engine::Current();
    if (!eng || !eng->Scenes().HasScene(name))
        engine::Log::Error("LoadLevel: no scene named \"" + name + "\" in this build");
    else
        eng->Scenes().OpenScene(name);
    return StringResponse();
}

std::optional<JobResponse> SetElementText::Process() {
    auto* text = ElementParam(*this).Object().Attached<ui::Text>();
    (void)TextParam("unicodeKeyboard");
    if (!text) throw std::runtime_error("The element has no text");
    std::string value = TextParam("text").value_or("");
    // Without the replace flag the text is appended: "ab" followed by "c" gives "abc". An absent
    // flag reads as false, so appending is the default.
    text->SetText(FlagParam("replace") ? value : text->text() + value);
    return StringResponse();
}

// Accepts the command and changes nothing; both parameters are read and dropped.
std::optional<JobResponse> SetTestDevice::Process() {
    (void)TextParam("audienceNetwork");
    (void)TextParam("admob");
    return StringResponse();
}

// Sends only the press and leaves pressPoint at its default. Nothing here ends the press later:
// the client has to send TouchUpElement itself, unlike with TouchLongClickElement.
std::optional<JobResponse> TouchDownElement::Process() {
    SceneObject& target = ElementParam(*this).Object();
    auto e = PointerAt(target, NumberParam("x"), NumberParam("y"), false);
    Send(target, e, ui::EventKind::PointerDown);
    return StringResponse();
}

// The toolkit has no navigation move: the element is checked and nothing else receives it.
std::optional<JobResponse> TouchMoveElement::Process() {
    // Called for its check alone: Object() throws when the element is gone, which makes the
    // command fail.
    ElementParam(*this).Object();
    return StringResponse();
}

std::optional<JobResponse> TouchUpElement::Process() {
    SceneObject& target = ElementParam(*this).Object();
    auto e = PointerAt(target, NumberParam("x"), NumberParam("y"), false);
    Send(target, e, ui::EventKind::PointerUp);
    return StringResponse();
}

// Ties a class from this file to its table name. T must be constructible from the params, and each
// call of the maker builds a fresh command, so no state carries over between requests.
template <class T>
CommandEntry Entry(const char* name) {
    return {name, Server::kRequestsNamespace,
            [](Json p) -> std::unique_ptr<JobRequest> { return std::make_unique<T>(std::move(p)); }};
}

// For commands whose classes live behind MakeElementQuery, which picks one by name. The lambda
// holds its own copy of the name because it stays in the table after this function returns.
CommandEntry Query(const char* name) {
    std::string n = name;
    return {n, Server::kRequestsNamespace, [n](Json p) { return MakeElementQuery(n, std::move(p)); }};
}

}  // namespace

// Searches the whole table, so it also makes the element queries. An unknown name gives nullptr,
// which the caller has to check.
std::unique_ptr<JobRequest> MakeCommand(const std::string& name, Json params) {
    for (auto& e : CommandTable())
        if (e.name == name) return e.make(std::move(params));
    return nullptr;
}

// Built on the first call and kept for the rest of the run, so the returned reference and pointers
// to its entries stay valid. The order here matters to clients, since it is the order in which
// commands are registered and listed.
const std::vector<CommandEntry>& CommandTable() {
    static const std::vector<CommandEntry> table = {
        Entry<AdShow>("AdShow"),
        Entry<CallAdManagerMethod>("CallAdManagerMethod"),
        Entry<CallStatic>("CallStatic"),
        Entry<ClearElementText>("ClearElementText"),
        Entry<ClickElement>("ClickElement"),
        Entry<ComplexTapElement>("ComplexTapElement"),
        Query("ElementReflection"),
        Query("FindElement"),
        Entry<GetAdConfig>("GetAdConfig"),
        Entry<GetAllShopItems>("GetAllShopItems"),
        Query("GetElementAttribute"),
        Query("GetElementLocation"),
        Query("GetElementSize"),
        Query("GetElementText"),
        Entry<GetInterstitialZones>("GetInterstitialZones"),
        Entry<GetPlatformPerformance>("GetPlatformPerformance"),
        Entry<GetProfile>("GetProfile"),
        Entry<GetCommandList>("GetCommandList"),
        Entry<LoadLevel>("LoadLevel"),
        Query("PageSource"),
        Entry<SetElementText>("SetElementText"),
        Entry<SetTestDevice>("SetTestDevice"),
        Entry<TouchDownElement>("TouchDownElement"),
        Entry<TouchLongClickElement>("TouchLongClickElement"),
        Entry<TouchMoveElement>("TouchMoveElement"),
        Entry<TouchUpElement>("TouchUpElement"),
    };
    return table;
}

}  // namespace Ovix::Requests
