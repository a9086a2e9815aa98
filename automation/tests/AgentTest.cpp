// The agent over a real socket: a small scene of a main page and a play page on the manual clock,
// a client thread sending requests while the test steps frames.
#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "Ovix/Ovix.h"
#include "Quorvane/Context.h"
#include "Quorvane/ItemCatalogue.h"
#include "Quorvane/Profile.h"
#include "Quorvane/Services.h"
#include "engine/Engine.h"
#include "engine/Preferences.h"
#include "engine/media/Camera.h"
#include "engine/media/SpriteView.h"
#include "engine/media/Window.h"
#include "engine/ui/Ui.h"

using namespace engine;
using Ovix::Json;

namespace {

// The reply with no message, compared byte for byte, blanks before the line breaks included. A
// command that fails with its own message also has status "13", but with that text as the value.
const std::string kErrorReply = "{ \n  \"status\": \"13\", \n  \"value\": \"\"\n  }";

// Records each requested ad in shown, "i:" for an interstitial and "v:" for a video, followed by
// the zone. The completion callbacks are never called, so a command that waited for one would not
// finish here.
class FakeAds : public Quorvane::IAdManager {
public:
    std::vector<std::string> shown;
    bool VideoAdShown() const override { return false; }
    void SetVideoAdShown(bool) override {}
    void ShowInterstitial(const std::string& zone, bool, std::function<void(bool)>) override {
        shown.push_back("i:" + zone);
    }
    void ShowVideo(const std::string& zone, std::function<void(bool)>, int) override {
        shown.push_back("v:" + zone);
    }
    std::string ConfigJson() const override {
        // The ad configuration test looks for this order list and zone name in the agent's reply.
        return R"({"orderList":["admob"],"zoneList":[{"name":"clear","interval":60}]})";
    }
};

// Joins the recorder to Component so that it can be attached to a scene object and still be handed
// over as an IAdManager.
class FakeAdsComponent : public Component, public FakeAds {};

// Runs an engine with a live agent on the test's own thread. Requests are carried out only while
// frames are stepped, so a client that waits for an action's reply must sit on another thread;
// Send and Raw take care of both sides.
class AgentTest : public ::testing::Test {
protected:
    // The process id keeps test processes that run at the same time out of each other's
    // preferences.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("ovix_test_" + std::to_string(getpid()));
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<Engine> eng;
    Ovix::Server* server = nullptr;
    int port = 0;  // a free one, chosen by the listener: nothing else on the machine is disturbed
    SceneObject* mainPage = nullptr;
    SceneObject* playPage = nullptr;

    // The order counts: preferences are made current before the engine is built, the screens exist
    // before the agent starts, and the port is read once the agent accepts connections.
    void SetUp() override {
        std::filesystem::create_directories(dir);
        prefs = std::make_unique<Preferences>((dir / "prefs.json").string());
        Preferences::SetCurrent(prefs.get());
        eng = std::make_unique<Engine>(EngineOptions{.manualClock = true});
        // The table of elements is static and outlives an engine, so ids from an earlier test must
        // be dropped before new objects are made.
        Ovix::JobRequest::ForgetElementsForTests();
        // Only registers the builder; "PlayScene" comes into being when a test loads this level.
        eng->Scenes().RegisterScene("play", [](Scene&) { SceneObject::Create("PlayScene"); });
        BuildScreens();
        auto* agent = SceneObject::Create("AppiumServer");
        // The object stays inactive while the server is attached and given its port, so the server
        // first becomes active with the port already set. The tests that start a second agent
        // follow the same order.
        agent->SetLive(false);
        server = agent->Attach<Ovix::Server>();
        server->SetPort(0);
        agent->SetLive(true);
        // The agent has to survive a scene change, or the test that loads a level would lose its
        // connection partner.
        SceneObject::KeepAcrossScenes(agent);
        eng->Frame();
        ASSERT_TRUE(server->AcceptConnections());
        port = server->Port();
    }

    void TearDown() override {
        // The engine goes first, while the preferences it may use still exist. The context slots
        // are cleared after it, since they can hold pointers to components that went with the
        // engine, and the next test must not find them.
        eng.reset();
        Quorvane::Context::AdManager.Clear();
        Quorvane::Context::Penwick = nullptr;
        Preferences::SetCurrent(nullptr);
        prefs.reset();
        std::filesystem::remove_all(dir);
    }

    // Builds Canvas with MainPage (PlayButton, Title) and an inactive PlayPage (Score and two
    // objects with awkward names), then a camera and a sprite outside the UI. The tests rely on
    // these names, on their order and on the paths that follow from them.
    void BuildScreens() {
        auto* canvas = ui::StandardControls::CreateCanvas("Canvas");
        mainPage = ui::StandardControls::CreateImage("MainPage", canvas->GetObject())->GetObject();
        ui::RectTransform::Of(mainPage)->Stretch();
        auto* play = ui::StandardControls::CreateButton("PlayButton", mainPage, "开始");
        play->GetObject()->SetTag("Respawn");
        ui::StandardControls::CreateText("Title", mainPage, "Tarnwhistle");
        playPage = ui::StandardControls::CreateImage("PlayPage", canvas->GetObject())->GetObject();
        ui::StandardControls::CreateText("Score", playPage, "0");
        // Blanks, parentheses and brackets cannot stand in an XML name, so this object and the
        // next make the page source rewrite both kinds of name.
        ui::StandardControls::CreateImage("Bad Name (1)", playPage);
        ui::StandardControls::CreateImage("[SINGLETON] Pool", playPage);  // the framework's naming
        playPage->SetLive(false);
        // Swapping the pages gives a test proof that a click went through: PlayPage turns active
        // and appears in the page source.
        play->onClick().AddListener([this] {
            mainPage->SetLive(false);
            playPage->SetLive(true);
        });
        auto* cam = SceneObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->Attach<Camera>();
        auto* ball = SceneObject::Create("Ball");
        ball->Attach<SpriteView>();
        ball->SetPosition({1, 2, 0});
    }

    // Sends one request from another thread while frames run; the raw reply body.
    std::string Send(const std::string& path, const std::string& body, httplib::Headers headers = {},
                     int* status = nullptr, int* frames = nullptr) {
        // The lambda refers to the parameters and locals of this function. That holds because
        // reply.get() below does not return before the thread is done.
        auto reply = std::async(std::launch::async, [&] {
            httplib::Client client("127.0.0.1", port);
            client.set_read_timeout(20, 0);
            auto res = client.Post(path.c_str(), headers, body, "application/json");
            // -1 marks a request that got no HTTP reply at all, as distinct from an error status.
            if (status) *status = res ? res->status : -1;
            return res ? res->body : std::string("<no reply>");
        });
        int n = 0;
        // Each round waits up to 2 ms for the reply and then steps one frame, for at most 5000
        // rounds, or about 10 seconds of waiting. After that get() blocks until the client's own
        // 20 second read timeout ends it.
        while (reply.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready && n < 5000) {
            eng->Frame();
            ++n;
        }
        // The number of frames stepped while waiting, from which a test can tell how much game
        // time an action took.
        if (frames) *frames = n;
        return reply.get();
    }

    // Sends raw bytes (then half-closes when asked) while frames run; everything the agent sent back.
    std::string Raw(const std::string& bytes, bool v6 = false, bool halfClose = false) {
        auto reply = std::async(std::launch::async, [&] {
            int fd = ConnectTo(v6);
            std::string all;
            if (fd < 0) return std::string("<no connection>");
            // send may take part of the bytes, so it is repeated from where it stopped. When the
            // agent closes early the loop just ends, and the reply sent before that is still read;
            // MSG_NOSIGNAL keeps the broken connection from killing the process with SIGPIPE.
            for (std::size_t at = 0; at < bytes.size();) {
                ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
                if (n <= 0) break;
                at += static_cast<std::size_t>(n);
            }
            if (halfClose) ::shutdown(fd, SHUT_WR);
            // A silent agent makes read fail after 20 seconds, which ends the loop below with
            // whatever has arrived.
            timeval tv{20, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            char buf[4096];
            // Reads until the agent closes the connection, so the result holds head and body
            // exactly as sent, chunk sizes included.
            for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
                all.append(buf, static_cast<std::size_t>(n));
            ::close(fd);
            return all;
        });
        for (int i = 0; i < 5000 && reply.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready;
             ++i)
            eng->Frame();
        return reply.get();
    }

    // A connected socket to the agent (IPv4 or IPv6 loopback), or -1.
    int ConnectTo(bool v6) const {
        // The caller owns the returned descriptor and has to close it; on failure it is closed
        // here.
        int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
        if (fd < 0) return -1;
        int rc;
        if (v6) {
            sockaddr_in6 a{};
            a.sin6_family = AF_INET6;
            a.sin6_port = htons(static_cast<std::uint16_t>(port));
            a.sin6_addr = in6addr_loopback;
            rc = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        } else {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<std::uint16_t>(port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            rc = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        }
        if (rc != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    // The body of a chunked reply.
    static std::string Dechunk(const std::string& all) {
        // Everything up to the blank line is the head. Its headers are not examined, so this must
        // be used on chunked replies only.
        std::size_t at = all.find("\r\n\r\n");
        if (at == std::string::npos) return "<no head>";
        std::string body;
        // For "5\r\nhello\r\n0\r\n\r\n" and p at its start, eol is 1 and n is 5; the data begins
        // at 3 and p moves to 1 + 2 + 5 + 2 = 10, the "0" that ends the loop. Sizes are
        // hexadecimal.
        for (std::size_t p = at + 4;;) {
            std::size_t eol = all.find("\r\n", p);
            if (eol == std::string::npos) break;
            std::size_t n = std::stoul(all.substr(p, eol - p), nullptr, 16);
            if (n == 0) break;
            body += all.substr(eol + 2, n);
            p = eol + 2 + n + 2;
        }
        return body;
    }

    // Sends one command in the agent's envelope and returns the parsed reply.
    Json Action(const std::string& name, Json params = Json::object()) {
        Json body = {{"cmd", "action"}, {"action", name}, {"params", params}};
        std::string text = Send("/action/", body.dump());
        // Parsing without exceptions lets a malformed reply fail the test with its text shown,
        // instead of ending it with an exception.
        Json parsed = Json::parse(text, nullptr, false);
        EXPECT_FALSE(parsed.is_discarded()) << text;
        return parsed;
    }

    // Finds a single element and returns its id. A failed search is recorded as a test failure but
    // does not stop the test, which goes on with an empty id.
    std::string Find(const std::string& strategy, const std::string& selector) {
        Json r = Action("FindElement", {{"strategy", strategy}, {"selector", selector}});
        EXPECT_EQ(r["status"], "0") << r.dump();
        return r["value"].is_object() ? r["value"]["ELEMENT"].get<std::string>() : std::string();
    }
};

// ---------------------------------------------------------------- reply text and ids

TEST(AgentReplyText, IsWrittenByteForByte) {
    EXPECT_EQ(Ovix::ErrorResponse().Text(), kErrorReply);
    // Drivers may compare the text itself, so the expected strings fix each blank, line break and
    // indentation, first for an object and then for an array that holds it.
    Ovix::Json element = Ovix::Json::object();
    element["ELEMENT"] = "12";
    EXPECT_EQ(Ovix::JobResponse::FromJson(element).Text(),
              "{ \n  \"status\": \"0\", \n  \"value\": { \n    \"ELEMENT\": \"12\"\n    }\n  }");
    Ovix::Json list = Ovix::Json::array({element});
    EXPECT_EQ(
        Ovix::JobResponse::FromJson(list).Text(),
        "{ \n  \"status\": \"0\", \n  \"value\": [ \n    { \n      \"ELEMENT\": \"12\"\n      }\n    ]\n  }");
    // The quote, backslash and line break have to be escaped in the reply; parsing it back must
    // give the same text.
    auto odd = Ovix::StringResponse("say \"hi\"\\\nnext");
    Json back = Json::parse(odd.Text());
    EXPECT_EQ(back["value"], "say \"hi\"\\\nnext");
}

TEST(AgentElementId, SplitsObjectAndComponentParts) {
    struct Case {
        std::string id, object, component;
        bool sticky;
    };
    // The cases fix the splitting rules: no colon means "Transform", an empty component part
    // repeats the object part, "a:b:c" takes the first and the last part, and an index such as
    // "[2]" is dropped. A sticky id is recognised by its "Ovix-" prefix.
    std::vector<Case> cases = {
        {"Ok", "Ok", "Transform", false},
        {"Ok:Button", "Ok", "Button", false},
        {"PlayPage:", "PlayPage", "PlayPage", false},
        {"Ovix-1a2b-3c:Text", "Ovix-1a2b-3c", "Text", true},
        {"Ovix-UNSAFE-x:Image[2]", "Ovix-UNSAFE-x", "Image", true},
        {"a:b:c", "a", "c", false},
        {"42", "42", "Transform", false},
    };
    for (auto& c : cases) {
        EXPECT_EQ(Ovix::ElementId::ObjectPart(c.id).value_or(""), c.object) << c.id;
        EXPECT_EQ(Ovix::ElementId::ComponentPart(c.id), c.component) << c.id;
        EXPECT_EQ(Ovix::ElementId::IsSticky(c.id), c.sticky) << c.id;
    }
    // Nothing but colons leaves no object part at all, which is reported as no value rather than
    // as an empty string.
    EXPECT_FALSE(Ovix::ElementId::ObjectPart(":::").has_value());
}

TEST(AgentRequests, OnlyLoopbackWithoutBrowserOriginIsServed) {
    struct Case {
        std::string remote, host;
        bool origin, served;
    };
    // The first three are the accepted forms: IPv4, localhost and bracketed IPv6. Each later case
    // changes one thing about the first: a foreign host, an Origin header, a remote address off
    // the machine, and an empty host.
    std::vector<Case> cases = {
        {"127.0.0.1", "127.0.0.1:14813", false, true},
        {"127.0.0.1", "localhost:14813", false, true},
        {"::1", "[::1]:14813", false, true},
        {"127.0.0.1", "evil.example:14813", false, false},
        {"127.0.0.1", "127.0.0.1:14813", true, false},
        {"10.0.0.2", "127.0.0.1:14813", false, false},
        {"127.0.0.1", "", false, false},
    };
    for (auto& c : cases)
        EXPECT_EQ(Ovix::Server::IsLocalRequest(c.remote, c.host, c.origin), c.served)
            << c.remote << " " << c.host;
}

TEST(AgentRequests, ParsingRefusesMalformedBodies) {
    // Beyond text that is not a JSON object, the parser refuses a "cmd" other than "action",
    // missing params, and params that are not an object.
    for (std::string body : {"", "not json", "[1,2]", R"({"cmd":"other","action":"PageSource","params":{}})",
                             R"({"cmd":"action","action":"PageSource"})",
                             R"({"cmd":"action","action":"PageSource","params":3})"})
        EXPECT_FALSE(Ovix::ParseActionRequest(body, nullptr).has_value()) << body;
    auto ok = Ovix::ParseActionRequest(R"({"cmd":"action","action":"PageSource","params":{}})", nullptr);
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->action, "PageSource");
}

// ---------------------------------------------------------------- over the socket

TEST_F(AgentTest, AliveAndMalformedRequestsGetTheirFixedReplies) {
    // The query string plays no part in choosing the handler.
    EXPECT_EQ(Send("/alive?x=1", ""), "Appium-Ovix Socket Server Ready");
    EXPECT_EQ(Send("/action/", "{broken"), kErrorReply);
    EXPECT_EQ(Send("/action/", R"({"cmd":"other","action":"PageSource","params":{}})"), kErrorReply);
    // An unknown command, missing params and an unknown path all get the same reply without a
    // message, so a client cannot tell them apart by their text.
    EXPECT_EQ(Send("/action/", R"({"cmd":"action","action":"NoSuchCommand","params":{}})"), kErrorReply);
    EXPECT_EQ(Send("/action/", R"({"cmd":"action","action":"PageSource"})"), kErrorReply);
    EXPECT_EQ(Send("/elsewhere", ""), kErrorReply);
    int status = 0;
    // The checks on Origin and Host come before the path is served: even the harmless "/alive"
    // answers 403.
    Send("/alive", "", {{"Origin", "http://evil.example"}}, &status);
    EXPECT_EQ(status, 403);
    Send("/alive", "", {{"Host", "evil.example:" + std::to_string(port)}}, &status);
    EXPECT_EQ(status, 403);
    EXPECT_EQ(Action("PageSource")["status"], "0") << "later requests are still served";
}

TEST_F(AgentTest, CommandListNamesTheTwentySixInOrder) {
    Json r = Action("GetCommandList");
    // The value is a string that itself holds JSON, so it takes a second parse.
    Json inner = Json::parse(r["value"].get<std::string>());
    std::string names = inner["commands"];
    // Each name is followed by a comma and a blank, the last one too, which is why the ending
    // checked below has a trailing separator.
    EXPECT_EQ(names.rfind("AdShow, CallAdManagerMethod, ", 0), 0u) << names;
    EXPECT_TRUE(names.ends_with("TouchMoveElement, TouchUpElement, ")) << names;
    EXPECT_EQ(server->requestCommands().size(), 26u);
}

TEST_F(AgentTest, FindsByEveryLocatorAndClicksThroughToThePlayPage) {
    // Without a component part this is the id of the transform; the next line gets a different
    // element, the button component on the same object.
    std::string byName = Find("name", "PlayButton");
    std::string button = Find("name", "PlayButton:Button");
    // Finding an element again by tag, id or path must give the id it already has, so a client can
    // compare ids to see whether two searches met.
    EXPECT_EQ(Find("tag name", "Respawn"), byName);
    EXPECT_EQ(Find("id", byName), byName);
    EXPECT_EQ(Find("xpath", "/Canvas/MainPage/PlayButton"), byName);
    EXPECT_FALSE(Find("class name", "Button").empty());
    // A multiple search without a match succeeds with an empty array, where a single one would
    // fail.
    Json all = Action("FindElement", {{"strategy", "name"}, {"selector", "Nobody"}, {"multiple", true}});
    EXPECT_EQ(all["status"], "0");
    EXPECT_TRUE(all["value"].is_array() && all["value"].empty());
    // Neither A nor B exists, yet the refusal speaks of the component part: it comes before the
    // search.
    Json refused = Action("FindElement", {{"strategy", "name"}, {"selector", "A:B"}, {"multiple", true}});
    EXPECT_EQ(refused["value"],
              "FindElement - Multiple strategy does not currently support component selection");
    // Title exists but holds no button, so the message names both parts of the selector.
    Json missing = Action("FindElement", {{"strategy", "name"}, {"selector", "Title:Button"}});
    EXPECT_EQ(missing["status"], "13");
    EXPECT_EQ(missing["value"], "Could not find <Button> on <Title>");

    // For a component element the name is that of the component, not of the object that holds it.
    EXPECT_EQ(Action("GetElementAttribute", {{"elementId", button}, {"attribute", "name"}})["value"],
              "Button");
    EXPECT_EQ(Action("GetElementAttribute", {{"elementId", button}, {"attribute", "className"}})["value"],
              "engine.ui.Button");
    EXPECT_EQ(Action("GetElementAttribute", {{"elementId", byName}, {"attribute", "displayed"}})["value"],
              "true");

    // Taken before the click, so the play page is still inactive and must be missing.
    std::string source = Action("PageSource")["value"];
    EXPECT_NE(source.find("<hierarchy>"), std::string::npos) << source;
    EXPECT_NE(source.find("<MainPage "), std::string::npos);
    EXPECT_EQ(source.find("<PlayPage "), std::string::npos) << "an inactive page is left out";
    // Matches three attributes in one string, so it also fixes the order in which Visit writes
    // them. The index is 0 because PlayButton is the first child of MainPage.
    EXPECT_NE(source.find("name=\"PlayButton\" xpath=\"/Canvas/MainPage/PlayButton\" index=\"0\""),
              std::string::npos)
        << source;
    EXPECT_NE(source.find("clickable=\"true\""), std::string::npos);
    EXPECT_EQ(Action("ClickElement", {{"elementId", button}})["status"], "0");
    EXPECT_TRUE(playPage->IsLive());
    // The page source is built anew for each request, so the second one shows the page that the
    // click has turned on.
    source = Action("PageSource")["value"];
    EXPECT_NE(source.find("<PlayPage "), std::string::npos) << source;
    EXPECT_NE(source.find("<Bad.Name..1. "), std::string::npos) << source;
    EXPECT_NE(source.find("name=\"Bad Name (1)\""), std::string::npos);
    EXPECT_NE(source.find("<_.SINGLETON..Pool "), std::string::npos) << source;
    EXPECT_NE(source.find("name=\"[SINGLETON] Pool\""), std::string::npos) << source;
    // The numbers are left, top, width and height.
    EXPECT_NE(source.find("bounds=\"[0,0][640,1136]\""), std::string::npos)
        << "a canvas that fills the screen";
}

// The page source writes one path for siblings of the same name; the path finds the one on screen,
// also when a hidden sibling of that name comes first.
TEST_F(AgentTest, AnXPathFindsTheActiveOneOfSiblingsWithTheSameName) {
    // The order of creation matters: the card that gets hidden comes first, so a search that
    // followed only the first child of each name would end in the inactive branch.
    auto* hidden = ui::StandardControls::CreateImage("Card", mainPage)->GetObject();
    ui::StandardControls::CreateButton("Ok", hidden, "hidden");
    auto* shown = ui::StandardControls::CreateImage("Card", mainPage)->GetObject();
    auto* ok = ui::StandardControls::CreateButton("Ok", shown, "shown")->GetObject();
    hidden->SetLive(false);
    std::string source = Action("PageSource")["value"];
    EXPECT_NE(source.find("xpath=\"/Canvas/MainPage/Card/Ok\""), std::string::npos) << source;
    std::string id = Find("xpath", "/Canvas/MainPage/Card/Ok:Button");
    // Comparing component pointers proves that the second card's button was found; the two share
    // the same path and name.
    EXPECT_EQ(Ovix::JobRequest::GetElementById(id).Component(), ok->Attached<ui::Button>());
    shown->SetLive(false);
    Json none = Action("FindElement", {{"strategy", "xpath"}, {"selector", "/Canvas/MainPage/Card/Ok"}});
    // With both cards hidden the path leads nowhere. The selector had no component part, so the
    // message names the default, Transform.
    EXPECT_EQ(none["value"], "Could not find <Transform> on </Canvas/MainPage/Card/Ok>");
}

TEST_F(AgentTest, ReadsAndSetsTextAndReflectsThroughTheRegistry) {
    // Turned on directly, as a click would also hide the main page, whose size is read further
    // down.
    playPage->SetLive(true);
    std::string score = Find("name", "Score");
    EXPECT_EQ(Action("GetElementText", {{"elementId", score}})["value"], "0");
    // With "replace" the text is overwritten; the second call leaves it out and appends, which
    // gives "abcde".
    Action("SetElementText", {{"elementId", score}, {"text", "abc"}, {"replace", true}});
    Action("SetElementText", {{"elementId", score}, {"text", "de"}});
    EXPECT_EQ(Action("GetElementText", {{"elementId", score}})["value"], "abcde");
    std::string text = Find("name", "Score:Text");
    EXPECT_EQ(
        Action("ElementReflection", {{"elementId", text}, {"type", "property"}, {"name", "text"}})["value"],
        "abcde");
    // An unknown property is not an error to the agent: the status is "0" and the value is a
    // message that mentions the name.
    Json none = Action("ElementReflection", {{"elementId", text}, {"type", "property"}, {"name", "secret"}});
    EXPECT_EQ(none["status"], "0");
    EXPECT_NE(none["value"].get<std::string>().find("secret"), std::string::npos);
    EXPECT_EQ(Action("ElementReflection", {{"elementId", text}, {"type", "field"}, {"name", "x"}})["value"],
              "Unsupported element request");
    Action("ClearElementText", {{"elementId", score}});
    EXPECT_EQ(Action("GetElementText", {{"elementId", score}})["value"], "");
    // PlayPage has its text in the child Score, and children are not searched.
    Json noText = Action("GetElementText", {{"elementId", Find("name", "PlayPage")}});
    EXPECT_EQ(noText["status"], "13");

    Json lv = Action("CallStatic", {{"class", "Quorvane.Profile"}, {"method", "UserLv"}});
    EXPECT_EQ(lv["value"], std::to_string(Quorvane::Profile::UserLv()));
    Json unknown = Action("CallStatic", {{"class", "std.system"}, {"method", "run"}, {"p1", "rm -rf /"}});
    EXPECT_EQ(unknown["status"], "13") << "nothing outside the registry is reachable";
    Json size = Action("GetElementSize", {{"elementId", Find("name", "MainPage")}});
    // The page is stretched over a canvas 640 wide, and the numbers arrive as text.
    EXPECT_EQ(size["value"]["width"], "640");
    EXPECT_EQ(size["value"]["depth"], "0");
}

TEST_F(AgentTest, WorldSpriteRectangleGoesThroughItsCamera) {
    std::string ball = Find("name", "Ball");
    Json at = Action("GetElementLocation", {{"elementId", ball}});
    // The engine measures screen y from the bottom while the agent reports it from the top, hence
    // height minus y. Both sides cut off the fraction, so the comparison can be exact.
    Vec3 screen = Camera::Main()->ScreenFromWorld({1, 2, 0});
    EXPECT_EQ(at["value"]["x"], std::to_string(static_cast<int>(screen.x)));
    EXPECT_EQ(at["value"]["y"], std::to_string(static_cast<int>(Screen::height() - screen.y)));
}

TEST_F(AgentTest, ALoadedSceneLeavesStaleIdsAsErrorsAndTheAgentServing) {
    // Taken before the load on purpose: the id stays in the element table while its object goes
    // away with the scene.
    std::string title = Find("name", "Title");
    EXPECT_EQ(Action("LoadLevel", {{"name", "play"}})["status"], "0");
    eng->Frame();
    ASSERT_NE(SceneObject::FindByName("PlayScene"), nullptr);
    Json stale = Action("GetElementText", {{"elementId", title}});
    EXPECT_EQ(stale["status"], "13");
    // A registered id whose object is gone has its own message; the next line tries an id that was
    // never given out.
    EXPECT_EQ(stale["value"], "The element has been destroyed");
    EXPECT_EQ(Action("GetElementText", {{"elementId", "999999"}})["status"], "13");
    EXPECT_EQ(Send("/alive", ""), "Appium-Ovix Socket Server Ready");
}

TEST_F(AgentTest, AdsAndCatalogueGoThroughTheFrameworkSlots) {
    auto* holder = SceneObject::Create("Framework");
    auto* ads = holder->Attach<FakeAdsComponent>();
    // The same component is passed twice, once for each of its two bases. TearDown clears this
    // slot and the one below.
    Quorvane::Context::AdManager.Set(ads, ads);
    auto* penwick = holder->Attach<Quorvane::PenwickContext>();
    Quorvane::Context::Penwick = penwick;
    Json r = Action("CallAdManagerMethod", {{"mname", "show_ad"}, {"p1", "interstitial"}, {"p2", "clear"}});
    EXPECT_EQ(r["value"], "{\"result\":\"False\"}");
    Action("CallAdManagerMethod", {{"mname", "show_ad"}, {"p1", "video"}, {"p2", "store"}});
    // The recorder proves that the type and zone parameters of both calls reached the ad manager,
    // in order.
    EXPECT_EQ(ads->shown, (std::vector<std::string>{"i:clear", "v:store"}));
    // The configuration comes back rearranged: the zone list stands at the top level and the order
    // list under "config".
    Json config = Json::parse(Action("GetAdConfig")["value"].get<std::string>());
    EXPECT_EQ(config["zoneList"][0]["name"], "clear");
    EXPECT_EQ(config["config"]["orderList"][0], "admob");
    Json items = Json::parse(Action("GetAllShopItems")["value"].get<std::string>());
    std::string expected;
    // Each name is followed by a comma, the last one included, as in the agent's reply.
    for (auto& item : penwick->shopItems()) expected += item.name + ",";
    EXPECT_EQ(items["items"], expected);
    Json memory = Json::parse(Action("GetProfile")["value"].get<std::string>());
    // The amount differs from run to run, so only its type is checked.
    EXPECT_TRUE(memory["memory"].is_number());
    EXPECT_EQ(Action("GetPlatformPerformance")["value"], "{\"boottime\":\"0.00\"}");
}

TEST_F(AgentTest, LongPressAnswersAfterItsDurationAndRepliesComeInPiecesOf1000) {
    std::string button = Find("name", "PlayButton");
    int frames = 0;
    Json body = {{"cmd", "action"},
                 {"action", "TouchLongClickElement"},
                 {"params", {{"elementId", button}, {"duration", 0.5}}}};
    EXPECT_EQ(Json::parse(Send("/action/", body.dump(), {}, nullptr, &frames))["status"], "0");
    // 0.5 s times 60 frames is 30. The count can be higher, since frames also pass while the
    // client connects and reads.
    EXPECT_GE(frames, 30) << "half a second of game time at 60 frames per second";

    // The button's caption is a child object named Text, and that is where its text component
    // sits.
    std::string score = Find("xpath", "/Canvas/MainPage/PlayButton/Text");
    Action("SetElementText", {{"elementId", score}, {"text", std::string(2400, 'x')}, {"replace", true}});
    Json get = {{"cmd", "action"}, {"action", "GetElementText"}, {"params", {{"elementId", score}}}};
    // Written by hand because an HTTP client would join the chunks and hide their sizes.
    // "Connection: close" lets the reading loop end when the agent hangs up.
    std::string request =
        "POST /action/ HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(get.dump().size()) +
        "\r\nConnection: close\r\n\r\n" + get.dump();
    // The reader needs its own thread, as the reply depends on the frames stepped below.
    auto raw = std::async(std::launch::async, [&] {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::string all;
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            (void)!write(fd, request.data(), request.size());
            char buf[4096];
            for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
                all.append(buf, static_cast<std::size_t>(n));
        }
        close(fd);
        return all;
    });
    for (int i = 0; i < 5000 && raw.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready; ++i)
        eng->Frame();
    std::string all = raw.get();
    std::size_t at = all.find("\r\n\r\n");
    ASSERT_NE(at, std::string::npos) << all;
    EXPECT_NE(all.substr(0, at).find("Transfer-Encoding: chunked"), std::string::npos);
    std::vector<std::size_t> pieces;
    // Walks over the chunks as Dechunk does, but keeps their sizes instead of the data.
    for (std::size_t p = at + 4;;) {
        std::size_t eol = all.find("\r\n", p);
        if (eol == std::string::npos) break;
        std::size_t n = std::stoul(all.substr(p, eol - p), nullptr, 16);
        if (n == 0) break;
        pieces.push_back(n);
        p = eol + 2 + n + 2;
    }
    std::size_t total = 0;
    for (auto n : pieces) total += n;
    // Rounds up: a total of 2450 gives 3449 / 1000 = 3 pieces. Full pieces come first and only the
    // last may be shorter, so the loop below leaves it out.
    ASSERT_EQ(pieces.size(), (total + 999) / 1000);
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) EXPECT_EQ(pieces[i], 1000u);
}

TEST_F(AgentTest, StoppingAnswersAWaitingRequestWithTheErrorReply) {
    // Posts directly instead of through Send, which would step frames and let the request be
    // answered.
    auto reply = std::async(std::launch::async, [this] {
        httplib::Client client("127.0.0.1", port);
        auto res = client.Post("/action/", R"({"cmd":"action","action":"PageSource","params":{}})",
                               "application/json");
        return res ? res->body : std::string("<no reply>");
    });
    // Let the request reach the queue without a frame to pump it, then stop.
    while (reply.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready &&
           !server->AcceptConnections()) {
    }
    // Gives the request time to arrive while no frame runs, so it is still waiting when the agent
    // stops.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    server->GetObject()->SetLive(false);
    // The waiting client gets the fixed reply and is not left to its own timeout.
    EXPECT_EQ(reply.get(), kErrorReply);
    EXPECT_FALSE(server->AcceptConnections());
}

}  // namespace

namespace {

TEST_F(AgentTest, PersistentIdsAndPathsNameTheSameComponentAgain) {
    auto* title = SceneObject::FindByName("Canvas/MainPage/Title");
    auto* sticky = title->Attach<Ovix::Sticky>();
    // A stored identifier replaces the numeric id: it appears after "Ovix-", and the component is
    // added after a colon.
    sticky->SetStoredGuid("0f8fad5b-d9cb-469f-a165-70867728950e");
    std::string id = Find("name", "Title:Text");
    EXPECT_EQ(id, "Ovix-0f8fad5b-d9cb-469f-a165-70867728950e:Text");
    // With the table emptied, the id can only be resolved by searching the scene for the object
    // that carries it.
    Ovix::JobRequest::ForgetElementsForTests();
    Ovix::ElementRef again = Ovix::JobRequest::GetElementById(id);
    EXPECT_EQ(again.Component(), title->Attached<ui::Text>());
    EXPECT_EQ(Action("GetElementText", {{"elementId", id}})["value"], "Tarnwhistle");

    auto* button = SceneObject::FindByName("Canvas/MainPage/PlayButton");
    // A path names a component after a colon, and for the transform it stops at the object. Both
    // forms can be passed back as xpath selectors.
    EXPECT_EQ(Ovix::Element::ConstructXPath(Ovix::ElementRef::Of(button->Attached<ui::Button>())),
              "/Canvas/MainPage/PlayButton:Button");
    EXPECT_EQ(Ovix::Element::ConstructXPath(Ovix::ElementRef::Transform(button)),
              "/Canvas/MainPage/PlayButton");
    std::string source = Action("PageSource")["value"];
    EXPECT_NE(source.find("resource-id=\"Ovix-0f8fad5b-d9cb-469f-a165-70867728950e\""), std::string::npos);

    // No identifier was stored on this one, so it makes up its own after a frame; the "UNSAFE" in
    // the prefix marks such an id. The 36 below is the length of a GUID in text form.
    auto* runtime = SceneObject::Create("Runtime")->Attach<Ovix::Sticky>();
    eng->Frame();
    EXPECT_EQ(runtime->Id().rfind("Ovix-UNSAFE-", 0), 0u);
    EXPECT_EQ(runtime->Id().size(), std::string("Ovix-UNSAFE-").size() + 36);
}

}  // namespace

// ---------------------------------------------------------------- hostile and odd clients

namespace {

// Builds a raw request whose length header counts bytes, so bodies in other encodings stay
// correct. Each extra header must bring its own line end, since the blank line that closes the
// head follows directly.
std::string Post(const std::string& path, const std::string& body, const std::string& extraHeaders = "") {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n" + extraHeaders + "\r\n" + body;
}

TEST_F(AgentTest, DeepOrOversizedRequestsGetTheErrorReplyAndTheAgentKeepsServing) {
    // The braces balance, so this is well-formed JSON and its depth alone must make the agent
    // refuse it.
    std::string deep = R"({"cmd":"action","action":"PageSource","params":)";
    for (int i = 0; i < 60000; ++i) deep += R"({"a":)";
    deep += "1";
    for (int i = 0; i < 60000; ++i) deep += "}";
    deep += "}";
    EXPECT_EQ(Send("/action/", deep), kErrorReply) << "nested 60,000 levels";

    struct Case {
        const char* what;
        std::string request;
        const char* status;
    };
    // None of these requests is completed, so the agent must answer from what it has: the declared
    // length, the chunk size (hexadecimal 10000000 is 256 MB), the length of the head, or an empty
    // first line.
    const std::vector<Case> cases = {
        {"a declared body of 100 MB",
         "POST /action/ HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000000\r\n\r\n[[[[", "413"},
        {"a chunk of 256 MB",
         "POST /action/ HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n10000000\r\n[[[[",
         "413"},
        {"a head of 64 KB",
         "POST /action/ HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Filler: " + std::string(65536, 'a'), "431"},
        {"no request line", "\r\n\r\n", "400"},
    };
    for (auto& c : cases) {
        std::string all = Raw(c.request);
        EXPECT_EQ(all.rfind(std::string("HTTP/1.1 ") + c.status, 0), 0u)
            << c.what << ": " << all.substr(0, 80);
        std::size_t at = all.find("\r\n\r\n");
        // These early refusals are not chunked, so the body is simply what follows the head.
        EXPECT_EQ(at == std::string::npos ? "" : all.substr(at + 4), kErrorReply) << c.what;
    }
    // A body of a few MB sent whole is read to its end and still refused by the JSON reader, not the socket.
    std::string big(3 * 1024 * 1024, '[');
    EXPECT_EQ(Send("/action/", big), kErrorReply);
    EXPECT_EQ(Action("PageSource")["status"], "0") << "later requests are still served";
}

TEST_F(AgentTest, IdleAndTricklingClientsHoldNeitherOtherRequestsNorTheStop) {
    std::vector<int> idle;
    // Connections that never send a byte; one that stops in the middle of its request line joins
    // them below.
    for (int i = 0; i < 12; ++i) idle.push_back(ConnectTo(false));
    int trickle = ConnectTo(false);
    ASSERT_GE(trickle, 0);
    ASSERT_EQ(::send(trickle, "POST /action/ HT", 16, MSG_NOSIGNAL), 16);
    // One more sends a head that never ends, as fast as it can, until the agent closes on it.
    int flood = ConnectTo(false);
    ASSERT_GE(flood, 0);
    auto flooding = std::async(std::launch::async, [flood] {
        std::string junk = "GET /alive HTTP/1.1\r\nX: " + std::string(64 * 1024, 'x');
        // The loop ends when send fails because the agent has closed the connection. The wait for
        // this thread further down would hang if the agent read on for ever.
        while (::send(flood, junk.data(), junk.size(), MSG_NOSIGNAL) > 0) {
        }
        ::close(flood);
    });
    // Another driver is answered while they wait (the client would give up after 20 s).
    EXPECT_EQ(Send("/alive", ""), "Appium-Ovix Socket Server Ready");
    EXPECT_EQ(Action("GetInterstitialZones")["status"], "0");
    flooding.get();
    // A stop closes them all at once: each reads its end instead of waiting for a reply.
    server->GetObject()->SetLive(false);
    EXPECT_FALSE(server->AcceptConnections());
    idle.push_back(trickle);
    for (int fd : idle) {
        ASSERT_GE(fd, 0);
        timeval tv{20, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char c;
        // A result of 0 is the end of the connection. A connection left open would run into the
        // receive timeout and give -1, which fails the check.
        EXPECT_EQ(::read(fd, &c, 1), 0) << "the connection was closed";
        ::close(fd);
    }
}

TEST_F(AgentTest, ASecondListenerOnTheSamePortIsRefused) {
    auto* second = SceneObject::Create("SecondAgent");
    // Set up like the first agent, but with the port that is already taken instead of 0.
    second->SetLive(false);
    auto* other = second->Attach<Ovix::Server>();
    other->SetPort(port);
    second->SetLive(true);
    EXPECT_FALSE(other->AcceptConnections());
    // A failed start leaves the server stopped; nothing is thrown out of SetLive.
    EXPECT_EQ(other->State(), Ovix::Server::EServerState::STOPPED);

    // Nor can a listener that asks the kernel to share the port (as some HTTP libraries do).
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On Linux two sockets share a port only when both ask for it, so the failure shows that the
    // agent's own socket did not.
    EXPECT_NE(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::close(fd);
    EXPECT_EQ(Send("/alive", ""), "Appium-Ovix Socket Server Ready") << "the first one serves on";
}

TEST_F(AgentTest, LongPressesEndWhileGameTimeStandsStillAndHugeDurationsAreBounded) {
    std::string button = Find("name", "PlayButton");
    struct Case {
        const char* what;
        float timeScale;
        double duration;
    };
    // With a time scale of 0 game time stands still, so the press must end by some other measure.
    // 1e39 exceeds the largest float, about 3.4e38, and would turn infinite if narrowed to one.
    const std::vector<Case> cases = {
        {"paused, half a second", 0, 0.5},
        {"paused, 1e39 seconds", 0, 1e39},
        {"running, 1e39 seconds", 1, 1e39},
        {"running, not a number", 1, std::nan("")},
    };
    for (auto& c : cases) {
        Time::setTimeScale(c.timeScale);
        Json params = {{"elementId", button}, {"duration", c.duration}};
        // JSON has no way to write a number that is not a number, so it is sent as text.
        if (std::isnan(c.duration)) params["duration"] = "nan";
        Json body = {{"cmd", "action"}, {"action", "TouchLongClickElement"}, {"params", params}};
        EXPECT_EQ(Json::parse(Send("/action/", body.dump()), nullptr, false)["status"], "0") << c.what;
        // A press that held on to the agent would leave the next request without an answer.
        EXPECT_EQ(Send("/alive", ""), "Appium-Ovix Socket Server Ready")
            << c.what << ": the queue is free again";
    }
    // The time scale is global, so it is put back for the tests that follow.
    Time::setTimeScale(1);
}

TEST_F(AgentTest, BodiesAreReadInTheEncodingTheyDeclare) {
    std::string title = Find("xpath", "/Canvas/MainPage/Title");
    // Assembles the body by hand, because the JSON library would refuse to write the bytes that
    // are not UTF-8.
    auto setText = [&](const std::string& textJsonUtf8) {
        return R"({"cmd":"action","action":"SetElementText","params":{"elementId":")" + title +
               R"(","replace":true,"text":")" + textJsonUtf8 + R"("}})";
    };
    // Widens each character to two bytes: "C" becomes 00 43 in big-endian order and 43 00 in
    // little-endian. With mark set the text starts with a byte order mark, FE FF or FF FE.
    auto utf16 = [](const std::string& ascii, bool big, bool mark) {
        std::string out = mark ? (big ? std::string("\xFE\xFF") : std::string("\xFF\xFE")) : "";
        for (char ch : ascii) {
            if (ch == '\x01') {  // stands for U+00E9
                // The explicit length of 2 is needed, as a string made from the literal alone
                // would stop at its zero byte.
                out += big ? std::string("\x00\xE9", 2) : std::string("\xE9\x00", 2);
                continue;
            }
            out += big ? std::string{'\0', ch} : std::string{ch, '\0'};
        }
        return out;
    };
    struct Case {
        const char* contentType;
        std::string body;
    };
    // Each body carries the same text: the last letter is E9 in Latin-1, C3 A9 in UTF-8 and 00E9
    // in UTF-16. The charset names also vary in case and quoting, one is left out, and plain
    // utf-16 takes its byte order from the mark.
    const std::vector<Case> cases = {
        {"application/json; charset=ISO-8859-1", setText("Caf\xE9")},
        {"application/json; charset=\"latin1\"", setText("Caf\xE9")},
        {"application/json; charset=utf-8", setText("Caf\xC3\xA9")},
        {"application/json", setText("Caf\xC3\xA9")},
        {"application/json; charset=utf-16", utf16(setText("Caf\x01"), false, true)},
        {"application/json; charset=UTF-16BE", utf16(setText("Caf\x01"), true, false)},
        {"application/json; charset=utf-16le", utf16(setText("Caf\x01"), false, false)},
    };
    for (auto& c : cases) {
        // Sets a different text first, so a case that changes nothing cannot pass on the result of
        // the one before.
        Action("SetElementText", {{"elementId", title}, {"text", "reset"}, {"replace", true}});
        std::string all =
            Raw(Post("/action/", c.body, std::string("Content-Type: ") + c.contentType + "\r\n"));
        EXPECT_EQ(Json::parse(Dechunk(all), nullptr, false)["status"], "0") << c.contentType << "\n" << all;
        // Whatever encoding came in, the text is stored and sent back as UTF-8.
        EXPECT_EQ(Action("GetElementText", {{"elementId", title}})["value"], "Caf\xC3\xA9") << c.contentType;
    }
    std::string unknown =
        Raw(Post("/action/", setText("x"), "Content-Type: application/json; charset=klingon\r\n"));
    // A charset the agent does not know is refused; the body is not read as UTF-8 instead.
    EXPECT_EQ(Dechunk(unknown), kErrorReply);
}

TEST_F(AgentTest, AnyMethodReachesTheHandlerOnEitherLoopbackAndRepliesSayTheirType) {
    const std::string action = R"({"cmd":"action","action":"GetInterstitialZones","params":{}})";
    struct Case {
        std::string method, path, body, contentType, reply;
    };
    // An empty expected reply means that the body is parsed and only its status checked. The
    // methods are mixed on purpose, invented ones included, since the path alone selects the
    // handler.
    const std::vector<Case> cases = {
        {"GET", "/alive", "", "text/plain; charset=utf-8", "Appium-Ovix Socket Server Ready"},
        {"PROPFIND", "/alive/x?y", "", "text/plain; charset=utf-8", "Appium-Ovix Socket Server Ready"},
        {"PUT", "/action/", action, "application/json; charset=utf-8", ""},
        {"DELETE", "/action", action, "application/json; charset=utf-8", ""},
        {"BREW", "/elsewhere", "", "application/json; charset=utf-8", kErrorReply},
    };
    for (bool v6 : {false, true}) {
        // Tries a connection first, to tell a machine without IPv6 from an agent that does not
        // listen. A failure on IPv4 is always an error.
        int probe = ConnectTo(v6);
        if (probe < 0) {
            EXPECT_FALSE(v6) << "127.0.0.1 always serves";
            continue;  // this machine has no IPv6 loopback
        }
        ::close(probe);
        // An IPv6 address needs brackets in the Host header to set it apart from the port.
        const std::string host = v6 ? "[::1]:" + std::to_string(port) : "127.0.0.1:" + std::to_string(port);
        for (auto& c : cases) {
            std::string all =
                Raw(c.method + " " + c.path + " HTTP/1.1\r\nHost: " + host +
                        "\r\nContent-Length: " + std::to_string(c.body.size()) + "\r\n\r\n" + c.body,
                    v6);
            std::string head = all.substr(0, all.find("\r\n\r\n"));
            EXPECT_NE(head.find("Content-Type: " + c.contentType), std::string::npos) << c.method << "\n"
                                                                                      << head;
            std::string body = Dechunk(all);
            if (c.reply.empty()) {
                EXPECT_EQ(Json::parse(body, nullptr, false)["status"], "0") << c.method << " " << body;
            } else {
                EXPECT_EQ(body, c.reply) << c.method << " " << c.path;
            }
        }
        std::string foreign = Raw("GET /alive HTTP/1.1\r\nHost: evil.example\r\n\r\n", v6);
        EXPECT_EQ(foreign.rfind("HTTP/1.1 403", 0), 0u) << "the Host check holds on both addresses";
    }
}

TEST_F(AgentTest, CallStaticRefusesArgumentsOutOfRange) {
    struct Case {
        std::string p1;
        std::string status;
    };
    // No board takes input in this scene: a sound angle answers "False", a bad one is refused first.
    const std::vector<Case> cases = {{"nan", "13"}, {"inf", "13"}, {"-inf", "13"}, {"1e39", "13"},
                                     {"5", "13"},   {"171", "13"}, {"abc", "13"},  {"90x", "13"},
                                     {"90", "0"},   {"10", "0"},   {"", "0"}};
    for (auto& c : cases) {
        Json r = Action("CallStatic", {{"class", "GameManager"}, {"method", "Shoot"}, {"p1", c.p1}});
        EXPECT_EQ(r["status"], c.status) << "p1 " << c.p1 << ": " << r.dump();
        if (c.status == "0") {
            EXPECT_EQ(r["value"], "False");
        }
    }
}

// A command that never answers, as a faulty one would.
class Forever final : public Ovix::JobRequest {
public:
    using JobRequest::JobRequest;
    std::string Name() const override { return "Forever"; }
    // No value means "not finished yet", so the agent keeps this job at the head of its queue and
    // asks again.
    std::optional<Ovix::JobResponse> Process() override { return std::nullopt; }
};

TEST_F(AgentTest, ACommandThatNeverAnswersIsEndedAndTheQueueGoesOn) {
    auto* obj = SceneObject::Create("ForeverAgent");
    obj->SetLive(false);
    auto* other = obj->Attach<Ovix::Server>();
    other->SetPort(0);
    // The handler is entered while the object is still inactive, so it is in place before the
    // agent takes its first request.
    other->AddActionHandler("Forever", {"Forever", "Tests", [](Json p) -> std::unique_ptr<Ovix::JobRequest> {
                                            return std::make_unique<Forever>(std::move(p));
                                        }});
    obj->SetLive(true);
    eng->Frame();
    ASSERT_TRUE(other->AcceptConnections());
    // Send and Action use this field, so from here on requests go to the second agent; the
    // fixture's first one keeps running on its own port.
    port = other->Port();
    Json r =
        Json::parse(Send("/action/", R"({"cmd":"action","action":"Forever","params":{}})"), nullptr, false);
    EXPECT_EQ(r["status"], "13") << r.dump();
    // The agent's limit must be shorter than the 20 seconds the client in Send waits, or this
    // message would never arrive.
    EXPECT_EQ(r["value"], "Forever did not finish in time");
    EXPECT_EQ(Action("GetInterstitialZones")["status"], "0") << "the next job is served";
}

TEST(AgentRegistry, EntersTheNamespacesCommandsOnceAndRefusesWhatMakesNoCommand) {
    // A server that is attached to no object and never listens is enough to test the registry.
    Ovix::Server server;
    EXPECT_TRUE(server.requestCommands().empty());
    server.AddActionHandlers();
    // Both lists must agree in order as well as in content.
    EXPECT_EQ(server.requestCommands(), Ovix::Server::CommandNames());
    EXPECT_TRUE(server.GetTypesInNameSpace(Ovix::Requests::CommandTable(), "Ovix.Requests").empty())
        << "every type of the namespace is registered already";
    auto make = [](Json p) -> std::unique_ptr<Ovix::JobRequest> {
        return Ovix::Server::CreateRequest("PageSource", p);
    };
    // One new type, one from another namespace and one already registered: only the first may pass
    // the filter.
    std::vector<Ovix::HandlerType> types = {{"Extra", "Ovix.Requests", make},
                                            {"Elsewhere", "Other", make},
                                            {"PageSource", "Ovix.Requests", make}};
    auto fresh = server.GetTypesInNameSpace(types, "Ovix.Requests");
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh[0].name, "Extra");
    // A handler without a factory could not make a request, so it is refused on entry and not when
    // a client first calls it. A second handler under a known name is refused in the same way.
    EXPECT_THROW(server.AddActionHandler("NoMaker", {"NoMaker", "Ovix.Requests", nullptr}),
                 std::invalid_argument);
    EXPECT_THROW(server.AddActionHandler("PageSource", types[2]), std::invalid_argument);
    server.AddActionHandler("Extra", fresh[0]);
    // A new command goes to the end, so the order of the earlier ones stays as it was.
    EXPECT_EQ(server.requestCommands().back(), "Extra");
}

TEST(AgentReplyText, ArraysOfEntriesGoThroughTheirFormatter) {
    std::vector<int> ids = {4, 7};
    auto reply = Ovix::JSONResponse::FromArray<int>(ids, [](const int& id) {
        Json o = Json::object();
        // The id is a number here, yet the expected text has "4" in quotes: scalars are turned
        // into strings when the reply is made.
        o["ELEMENT"] = id;
        return o;
    });
    EXPECT_EQ(
        reply.Text(),
        "{ \n  \"status\": \"0\", \n  \"value\": [ \n    { \n      \"ELEMENT\": \"4\"\n      }, \n    { \n"
        "      \"ELEMENT\": \"7\"\n      }\n    ]\n  }");
    Json object = Json::object();
    object["x"] = 1.5;
    object["y"] = true;
    // The same holds for fractions and truth values: 1.5 becomes "1.5" and true becomes "true".
    EXPECT_EQ(Ovix::JSONResponse::FromObject(object).Content(), Json::parse(R"({"x":"1.5","y":"true"})"));
}

}  // namespace
