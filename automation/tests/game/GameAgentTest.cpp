// The agent inside the running game: the real game binary, started headless with --agent on a fresh
// data folder, driven over the real socket as a test driver drives it, on a free port of the test's
// own (the game keeps its fixed port; a test run names another through TW_AGENT_PORT). The game
// runs on its own clock; the test only waits (with generous limits) for what it asked for.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Ovix/Agent.h"
#include "Ovix/Server.h"
#include "Quorvane/Profile.h"
#include "Quorvane/Services.h"
#include "engine/Engine.h"
#include "engine/Preferences.h"
#include "engine/SceneObject.h"

// Each RunningGame test launches its own game process in SetUp, polls /alive until it answers, and
// then works through JSON commands. Action wraps a command in its envelope and sends it through
// Post; Find, Text, Property, Click and Source are built on Action. Find turns a locator into an
// element id, which later commands take, while Source fetches the whole page as XML for checking
// what is displayed. Commands are accepted before their effect is visible, so the tests poll with
// WaitUntil between steps. The last test starts no process and switches the agent on inside the
// test program.
extern char** environ;

namespace {

using Json = nlohmann::ordered_json;
// The static helpers and the captureless lambdas given to WaitUntil read the port here, which a
// fixture member would not allow. It holds one port, so only one game can be driven at a time.
int g_port = Ovix::Server::kPort;  // the running game's, chosen afresh for each

// A port nothing listens on now (the kernel's choice; released for the game to take).
int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zero-initialising leaves sin_port at 0, which asks bind for a free port; getsockname then
    // reads back the one chosen.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // Stays -1 when bind or getsockname fails, which SetUp's port check turns into a fatal
    // failure.
    int port = -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}
// Compared byte for byte, so the spaces and line breaks count, and the status is the text "13",
// not a number.
const std::string kErrorReply = "{ \n  \"status\": \"13\", \n  \"value\": \"\"\n  }";
const std::string kReady = "Appium-Ovix Socket Server Ready";

// gtest builds a new fixture object for each test, so no test inherits another's process, data
// folder or consent answer.
class RunningGame : public ::testing::Test {
protected:
    std::filesystem::path dir;
    // A pid of -1 must never reach kill, which would take it as every process the user may signal;
    // TearDown checks for that.
    pid_t pid = -1;

    void SetUp() override {
        // The process id keeps parallel test runs apart, the test name keeps the tests of one run
        // apart.
        dir = std::filesystem::temp_directory_path() /
              ("tw-agent-game-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A failed test leaves its folder behind, and process ids are reused, so an old folder of
        // the same name may exist.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "data");
        const std::string log = (dir / "game.log").string();
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // File actions run in order: descriptor 1 is already the log here, so stderr joins it.
        // Before the open, this would copy the inherited stdout instead.
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        std::vector<std::string> args = {TW_GAME_BINARY, "--agent", "--headless", "--data-dir",
                                         (dir / "data").string()};
        // argv points into the strings of args, so args must be complete before this loop and stay
        // unchanged until the spawn. The null pointer ends the list.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        g_port = FreePort();
        ASSERT_GT(g_port, 0);
        // The test's own two values go in first and the inherited ones of the same names are
        // skipped below, so each name occurs once and the game cannot read a stale port.
        std::vector<std::string> env = {"TW_TEST=1", "TW_AGENT_PORT=" + std::to_string(g_port)};
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("TW_AGENT_PORT=", 0) != 0 && std::string(*e).rfind("TW_TEST=", 0) != 0)
                env.push_back(*e);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        // posix_spawn returns the error number itself rather than setting errno, and takes the
        // binary as a path without searching PATH.
        const int rc = posix_spawn(&pid, TW_GAME_BINARY, &files, nullptr, argv.data(), envp.data());
        // Released before the assertion, which returns from SetUp on failure.
        posix_spawn_file_actions_destroy(&files);
        ASSERT_EQ(rc, 0) << "cannot start " << TW_GAME_BINARY;
        // A fatal failure here skips the test body, but gtest still calls TearDown, so a game that
        // started without answering is ended too.
        ASSERT_TRUE(WaitUntil([&] { return Alive(); }, 60)) << "the agent never answered\n" << GameLog();
    }

    void TearDown() override {
        // The pid is still -1 when SetUp stopped before the spawn, for example at the port check.
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            int status = 0;
            bool ended = false;
            // 200 polls 50 ms apart give the game about 10 seconds to end. With WNOHANG waitpid
            // returns 0 while the child runs, and the pid once it has been reaped.
            for (int i = 0; i < 200 && !ended; ++i) {
                ended = ::waitpid(pid, &status, WNOHANG) == pid;
                if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            // SIGKILL cannot be caught or ignored, so the blocking waitpid after it returns and
            // leaves no zombie.
            if (!ended) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                ADD_FAILURE() << "the game did not end when asked\n" << GameLog();
            } else {
                // A process that SIGTERM kills outright does not count as exited, so the game has
                // to handle the signal and return 0.
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << GameLog();
            }
        }
        std::error_code ec;
        // After a failure the folder stays, with the full log and the data. The error_code
        // overload keeps a failed removal from throwing out of TearDown.
        if (!HasFailure()) std::filesystem::remove_all(dir, ec);
    }

    // Gives at most the last 6000 bytes, read afresh on each call while the game may still be
    // writing. Besides failure messages, the banner test searches this text, so the line it wants
    // must lie within that tail.
    std::string GameLog() const {
        std::ifstream in(dir / "game.log");
        std::stringstream s;
        s << in.rdbuf();
        std::string all = s.str();
        return all.size() > 6000 ? all.substr(all.size() - 6000) : all;
    }

    // Checks before each 100 ms sleep and once more after the limit, so a condition met during the
    // last sleep still counts. The limit does not interrupt a running check: one that waits 3
    // seconds itself can carry the total past the limit.
    static bool WaitUntil(const std::function<bool()>& done, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return done();
    }

    // A new client for each request, so no connection outlives a reply and the port is read at the
    // moment of the call.
    static httplib::Client Client() {
        httplib::Client c("127.0.0.1", g_port);
        c.set_connection_timeout(2, 0);
        c.set_read_timeout(30, 0);
        return c;
    }
    // While the game is still starting the connection is refused and res is empty, which counts as
    // not alive yet rather than as a failure.
    static bool Alive() {
        auto res = Client().Get("/alive");
        return res && res->status == 200 && res->body == kReady;
    }
    // Without a reply the status becomes -1 and the body a text that is not JSON, so a lost
    // connection also shows up as a failure in Action.
    static std::string Post(const std::string& path, const std::string& body, httplib::Headers headers = {},
                            int* status = nullptr) {
        auto res = Client().Post(path, headers, body, "application/json");
        if (status) *status = res ? res->status : -1;
        return res ? res->body : std::string("<no reply>");
    }
    static Json Action(const std::string& name, Json params = Json::object()) {
        Json body = {{"cmd", "action"}, {"action", name}, {"params", std::move(params)}};
        std::string text = Post("/action/", body.dump());
        // With exceptions off, parse returns a discarded value for bad text. The failure is
        // recorded with ADD_FAILURE because ASSERT macros need a function returning void.
        Json reply = Json::parse(text, nullptr, false);
        if (reply.is_discarded()) ADD_FAILURE() << name << ": not JSON: " << text;
        return reply;
    }
    // The element id, or "" (with a failure) when nothing is found.
    static std::string Find(const std::string& strategy, const std::string& selector) {
        // Status is compared as text. Use Action directly for a search that is meant to fail,
        // since this check would record a failure.
        Json r = Action("FindElement", {{"strategy", strategy}, {"selector", selector}});
        EXPECT_EQ(r["status"], "0") << strategy << " " << selector << ": " << r.dump();
        // An error reply carries no object here, so the guard gives an empty id instead of reading
        // ELEMENT from the wrong type.
        return r["value"].is_object() ? r["value"]["ELEMENT"].get<std::string>() : std::string();
    }
    // A value that is not a string makes get throw, which gtest reports as a failure of the test.
    static std::string Text(const std::string& id) {
        return Action("GetElementText", {{"elementId", id}})["value"].get<std::string>();
    }
    // Values come back as text, a boolean as "True" or "False", so compare with those spellings.
    static std::string Property(const std::string& id, const std::string& name) {
        return Action("ElementReflection", {{"elementId", id}, {"type", "property"}, {"name", name}})["value"]
            .get<std::string>();
    }
    // Checks only that the click was accepted; what it leads to has to be waited for separately.
    static void Click(const std::string& id) {
        EXPECT_EQ(Action("ClickElement", {{"elementId", id}, {"x", 0}, {"y", 0}})["status"], "0");
    }

    // The page source as a tree; an empty document when the reply is not XML.
    static std::unique_ptr<pugi::xml_document> Source() {
        // pugi nodes are handles into their document, so the caller must keep this pointer for as
        // long as it uses any node from it.
        auto doc = std::make_unique<pugi::xml_document>();
        Json r = Action("PageSource");
        EXPECT_EQ(r["status"], "0");
        if (r["value"].is_string()) {
            EXPECT_TRUE(doc->load_string(r["value"].get<std::string>().c_str()));
        }
        return doc;
    }
    // The displayed element of that object name in the page source.
    static pugi::xml_node Shown(const pugi::xml_document& doc, const std::string& name) {
        // The search runs depth first and returns the first match. A missing attribute reads as an
        // empty string, and no match gives a null node, which tests as false.
        return doc.find_node([&](pugi::xml_node n) {
            return std::string(n.attribute("name").value()) == name &&
                   std::string(n.attribute("displayed").value()) == "true";
        });
    }
    // The node is turned into a bool while the temporary document still exists. Each call fetches
    // a new page source, so two calls in one condition look at two moments.
    static bool Shows(const std::string& name) { return static_cast<bool>(Shown(*Source(), name)); }

    // A first launch asks for consent before anything else; the test answers it as a player would.
    void PassConsent() {
        ASSERT_TRUE(WaitUntil([] { return Shows("QVConsent"); }, 30)) << GameLog();
        const std::string toggle = Find("xpath", "/QVConsent/ConsentWorld/Card/TermsOfServiceToggle:Toggle");
        // Clicked only when off, so a box that starts ticked stays ticked.
        if (Property(toggle, "isOn") != "True") Click(toggle);
        Click(Find("xpath", "/QVConsent/ConsentWorld/Card/StartButton"));
        // Both halves are needed: the consent screen must be gone and the play page displayed
        // before a test acts on the page.
        ASSERT_TRUE(WaitUntil([] { return !Shows("QVConsent") && Shows("PlayPage"); }, 60)) << GameLog();
    }
};

TEST_F(RunningGame, AnswersAliveAndRefusesMalformedRequestsWithTheErrorReply) {
    auto client = Client();
    auto get = client.Get("/alive/?from=driver");
    ASSERT_TRUE(get);
    EXPECT_EQ(get->body, kReady) << "any method, also with a query";
    EXPECT_EQ(Post("/alive", "ignored"), kReady);

    // In order: broken text, an array instead of an object, a wrong cmd, an unknown action, no
    // params, and params of the wrong type.
    const std::string refused[] = {
        "{broken",
        R"([1,2,3])",
        R"({"cmd":"other","action":"PageSource","params":{}})",
        R"({"cmd":"action","action":"NoSuchCommand","params":{}})",
        R"({"cmd":"action","action":"PageSource"})",
        R"({"cmd":"action","action":"PageSource","params":"x"})",
    };
    for (const std::string& body : refused) {
        int status = 0;
        EXPECT_EQ(Post("/action/", body, {}, &status), kErrorReply) << body;
        EXPECT_EQ(status, 200) << "the outcome is in the body, not in the status line";
    }
    EXPECT_EQ(Post("/elsewhere", "{}"), kErrorReply);

    // A web page in a browser on this machine must not drive the game.
    int status = 0;
    // The body is a valid command, which succeeds at the end of this test without the header, so
    // the 403 comes from Origin alone.
    Post("/action/", R"({"cmd":"action","action":"PageSource","params":{}})",
         {{"Origin", "http://evil.example"}}, &status);
    EXPECT_EQ(status, 403);
    // The port in Host is the right one, so the foreign name alone causes the refusal.
    Post("/alive", "", {{"Host", "evil.example:" + std::to_string(g_port)}}, &status);
    EXPECT_EQ(status, 403);

    // The value is a string that itself holds JSON, hence the second parse. The names inside are
    // one string with ", " after each, including the last.
    Json list = Json::parse(Action("GetCommandList")["value"].get<std::string>());
    const std::string names = list["commands"];
    EXPECT_EQ(names.rfind("AdShow, CallAdManagerMethod, ", 0), 0u) << names;
    EXPECT_TRUE(names.ends_with("TouchMoveElement, TouchUpElement, ")) << names;
    EXPECT_EQ(Action("PageSource")["status"], "0") << "later requests are still served";
}

TEST_F(RunningGame, FindsTheConsentScreenByEveryLocatorAndItsStartButtonLeadsToThePlayPage) {
    ASSERT_TRUE(WaitUntil([] { return Shows("QVConsent"); }, 30)) << GameLog();
    auto doc = Source();
    // start points into doc and is used until the end of the test, so doc must not be replaced
    // meanwhile.
    pugi::xml_node start = Shown(*doc, "StartButton");
    ASSERT_TRUE(start) << "the consent screen comes first on a fresh data folder";
    EXPECT_STREQ(start.attribute("clickable").value(), "true");

    const std::string byXpath = Find("xpath", start.attribute("xpath").value());
    // The id strategy takes an id already handed out and returns the same one.
    EXPECT_EQ(Find("id", byXpath), byXpath);
    EXPECT_FALSE(Find("name", "StartButton").empty());
    // A selector of the form object:component yields the component, so its name is "Toggle" and
    // not the object's name.
    const std::string toggleId = Find("name", "TermsOfServiceToggle:Toggle");
    EXPECT_EQ(Action("GetElementAttribute", {{"elementId", toggleId}, {"attribute", "name"}})["value"],
              "Toggle");
    EXPECT_EQ(Action("GetElementAttribute", {{"elementId", toggleId}, {"attribute", "className"}})["value"],
              "engine.ui.Toggle");
    EXPECT_FALSE(Find("class name", "Toggle").empty());
    // With multiple set the value is an array instead of a single object, so Find cannot be used
    // for it.
    Json all =
        Action("FindElement", {{"strategy", "class name"}, {"selector", "Button"}, {"multiple", true}});
    ASSERT_TRUE(all["value"].is_array());
    EXPECT_GE(all["value"].size(), 2u) << "the start button and the links";
    Json noTag = Action("FindElement", {{"strategy", "tag name"}, {"selector", "NoSuchTag"}});
    EXPECT_EQ(noTag["status"], "13");

    // The element's rectangle is the one the page source gives.
    Json at = Action("GetElementLocation", {{"elementId", byXpath}})["value"];
    Json size = Action("GetElementSize", {{"elementId", byXpath}})["value"];
    // The second pair is width and height, not the far corner: x 10, y 20, width 300 and height 80
    // give "[10,20][300,80]".
    const std::string bounds = "[" + at["x"].get<std::string>() + "," + at["y"].get<std::string>() + "][" +
                               size["width"].get<std::string>() + "," + size["height"].get<std::string>() +
                               "]";
    EXPECT_EQ(bounds, start.attribute("bounds").value());

    // The terms box ticks, the start button leads on: the consent screen leaves, the play page comes.
    const std::string toggle = Find("xpath", "/QVConsent/ConsentWorld/Card/TermsOfServiceToggle:Toggle");
    if (Property(toggle, "isOn") != "True") Click(toggle);
    EXPECT_EQ(Property(toggle, "isOn"), "True");
    // The path from the page source takes a component suffix too, and the component's id can be
    // clicked like the object's.
    Click(Find("xpath", std::string(start.attribute("xpath").value()) + ":Button"));
    ASSERT_TRUE(WaitUntil([] { return !Shows("QVConsent") && Shows("PlayPage"); }, 60)) << GameLog();
    EXPECT_FALSE(Find("tag name", "MainCamera").empty()) << "the board's camera";
}

TEST_F(RunningGame, ReadsAndSetsTextCallsMethodsAndOpensAndClosesAPopup) {
    PassConsent();
    const std::string info = Find("xpath", "/APPageManager/PlayPage/LevelInfo");
    EXPECT_EQ(Text(info), "关卡 1");
    // info is the object and label its Text component; text set through the first must show up in
    // the second.
    const std::string label = Find("xpath", "/APPageManager/PlayPage/LevelInfo:Text");
    Action("SetElementText", {{"elementId", info}, {"text", "abc"}, {"replace", true}});
    // Without replace the text is appended: "abc" and then "de" read back as "abcde".
    Action("SetElementText", {{"elementId", info}, {"text", "de"}});
    EXPECT_EQ(Property(label, "text"), "abcde");
    Action("ClearElementText", {{"elementId", info}});
    EXPECT_EQ(Text(info), "");
    Json noText = Action("GetElementText", {{"elementId", Find("xpath", "/APPageManager/PlayPage")}});
    EXPECT_EQ(noText["status"], "13");

    EXPECT_EQ(Action("CallStatic", {{"class", "Profile"}, {"method", "IsAdTest"}})["value"], "True")
        << "--agent sets the agent's user-level bit for this run";
    EXPECT_EQ(Action("CallStatic", {{"class", "std.system"}, {"method", "run"}, {"p1", "true"}})["status"],
              "13")
        << "nothing outside the registry is reachable";
    // A volley through the board's own method: it takes it once the board waits for input.
    ASSERT_TRUE(WaitUntil(
        [] {
            // Repeated until the first "True", so exactly one accepted volley ends the wait.
            return Action("CallStatic",
                          {{"class", "GameManager"}, {"method", "Shoot"}, {"p1", "80"}})["value"] == "True";
        },
        30));

    // The store button opens the store popup; its close button takes it away again.
    ASSERT_TRUE(WaitUntil([] { return Shows("PlayPage") && !Shows("StorePopup"); }, 30));
    auto doc = Source();
    pugi::xml_node store = Shown(*doc, "Store");
    ASSERT_TRUE(store);
    ASSERT_TRUE(WaitUntil(
        [&] {
            // Each round clicks again and watches for up to 3 seconds, because a click made while
            // the volley is still out does not open the popup.
            Click(Find("xpath", store.attribute("xpath").value()));
            return WaitUntil([] { return Shows("StorePopup"); }, 3);
        },
        40))
        << "the store opens once the volley has come back";
    pugi::xml_node close;
    ASSERT_TRUE(WaitUntil(
        [&] {
            // Replacing doc frees the earlier tree, so store must not be used from here on. close
            // lives outside the lambda, and its tree stays in doc after the wait.
            doc = Source();
            pugi::xml_node popup = Shown(*doc, "StorePopup");
            // Searched below the popup only, so another page's Close is not taken. If the popup is
            // not displayed yet, the null node finds nothing and the wait goes on.
            close = popup.find_node([](pugi::xml_node n) {
                return std::string(n.attribute("name").value()) == "Close" &&
                       std::string(n.attribute("displayed").value()) == "true";
            });
            return static_cast<bool>(close);
        },
        10));
    Click(Find("xpath", close.attribute("xpath").value()));
    EXPECT_TRUE(WaitUntil([] { return !Shows("StorePopup"); }, 10));
}

TEST_F(RunningGame, QueriesTheAdsAndTheCatalogueAndClosesAVideoItAskedFor) {
    PassConsent();
    Json config = Json::parse(Action("GetAdConfig")["value"].get<std::string>());
    std::vector<std::string> zones;
    // Takes either spelling of the key, "Name" first, and an empty string when a zone has neither.
    for (auto& z : config["zoneList"]) zones.push_back(z.value("Name", z.value("name", "")));
    EXPECT_NE(std::find(zones.begin(), zones.end(), "clear"), zones.end()) << config.dump();
    EXPECT_NE(std::find(zones.begin(), zones.end(), "resume"), zones.end()) << config.dump();
    EXPECT_TRUE(config.contains("config")) << config.dump();

    const std::string items = Json::parse(Action("GetAllShopItems")["value"].get<std::string>())["items"];
    EXPECT_FALSE(items.empty());
    EXPECT_TRUE(items.ends_with(",")) << items;
    EXPECT_TRUE(Json::parse(Action("GetProfile")["value"].get<std::string>())["memory"].is_number());
    EXPECT_EQ(Action("GetPlatformPerformance")["value"], "{\"boottime\":\"0.00\"}");

    // The rewarded video loads at wake; once it has, the ad manager shows it over the game.
    ASSERT_TRUE(WaitUntil(
        [] {
            // The reply is "False" even in the round where the video appears, so only the page
            // source tells whether it is showing. The request is repeated until then.
            Json r =
                Action("CallAdManagerMethod", {{"mname", "show_ad"}, {"p1", "video"}, {"p2", "rewardad"}});
            EXPECT_EQ(r["value"], "{\"result\":\"False\"}");
            return WaitUntil([] { return Shows("DesktopFullScreenAd"); }, 2);
        },
        40))
        << GameLog();
    auto doc = Source();
    // Looks at direct children of the ad only, unlike the deeper search for the store popup's
    // button.
    pugi::xml_node close = Shown(*doc, "DesktopFullScreenAd").find_child_by_attribute("name", "Close");
    ASSERT_TRUE(close);
    Click(Find("xpath", close.attribute("xpath").value()));
    EXPECT_TRUE(WaitUntil([] { return !Shows("DesktopFullScreenAd") && Shows("PlayPage"); }, 10))
        << GameLog();
}

// A scene loaded again builds its page manager and pool again: after each load the level plays.
// The ids of the closed scene answer as errors, and the new scene's objects are found.
TEST_F(RunningGame, LoadsTheSceneAgainAndAgainEachTimeAPlayableLevel) {
    PassConsent();
    std::string info = Find("xpath", "/APPageManager/PlayPage/LevelInfo");
    std::string director = Find("name", "Director");
    for (int load = 1; load <= 2; ++load) {
        SCOPED_TRACE("load " + std::to_string(load));
        EXPECT_EQ(Action("LoadLevel", {{"name", "play"}})["status"], "0");
        ASSERT_TRUE(WaitUntil(
            [&] {
                // The old id turning into an error proves that the old scene is gone. Without this
                // wait the searches below could still find its objects.
                Json stale = Action("GetElementText", {{"elementId", info}});
                return stale["status"] == "13" && stale["value"] == "The element has been destroyed";
            },
            20));
        const std::string nextDirector = Find("name", "Director");
        EXPECT_NE(nextDirector, director) << "the new scene's own director";
        director = nextDirector;
        ASSERT_TRUE(WaitUntil([] { return Shows("PlayPage"); }, 30)) << GameLog();
        // Fetched anew each round, because the next load waits for this id to go stale.
        info = Find("xpath", "/APPageManager/PlayPage/LevelInfo");
        EXPECT_EQ(Text(info), "关卡 1");
        EXPECT_TRUE(WaitUntil(
            [] {
                return Action("CallStatic",
                              {{"class", "GameManager"}, {"method", "Shoot"}, {"p1", "80"}})["value"] ==
                       "True";
            },
            30))
            << "the board takes a volley\n"
            << GameLog();
    }
    // Status "0" covers only the command itself, so even a refused scene gives it; the Alive check
    // below shows that the game goes on.
    EXPECT_EQ(Action("LoadLevel", {{"name", ""}, {"index", 7}})["status"], "0")
        << "no scene \"7\": the engine's scene loading refuses it";
    EXPECT_EQ(Action("GetElementText", {{"elementId", "99999999"}})["status"], "13");
    EXPECT_TRUE(Alive());
}

// AdShow makes a real unit through the ad manager's factories: the desktop network's test banner
// comes up once it has loaded.
TEST_F(RunningGame, ShowsABannerItMakesThroughTheAdFactories) {
    PassConsent();
    // Counts the banners by name at the moment of each call; a reply without an array counts as
    // none.
    auto banners = [] {
        Json all = Action("FindElement",
                          {{"strategy", "name"}, {"selector", "DesktopBannerAd"}, {"multiple", true}});
        return all["value"].is_array() ? all["value"].size() : 0u;
    };
    // Taken before the request, so a banner already present is not mistaken for the new one.
    const std::size_t before = banners();
    EXPECT_EQ(
        Action("AdShow", {{"adtype", "banner"}, {"network", "admob"}, {"key1", "agent-banner"}})["status"],
        "0");
    EXPECT_TRUE(WaitUntil([&] { return banners() > before; }, 30)) << GameLog();
    EXPECT_TRUE(WaitUntil([&] { return GameLog().find("banner load : True") != std::string::npos; }, 10))
        << GameLog();
    EXPECT_EQ(
        Action("AdShow", {{"adtype", "video"}, {"network", "admob"}, {"key1", "agent-video"}})["status"],
        "0");
    EXPECT_TRUE(Alive());
}

// The --agent switch in-process: the factory makes the agent at once, and the stored user level
// keeps what it had (on a free port: the test runs name one as the game's tests do).
TEST(AgentSwitch, EnableForThisRunMakesTheAgentWithoutStoringTheBit) {
    ::setenv("TW_TEST", "1", 1);
    ::setenv("TW_AGENT_PORT", "0", 1);
    auto dir = std::filesystem::temp_directory_path() / ("ovix_switch_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    {
        // The inner block destroys the engine and then the store, in reverse order of
        // construction, before the folder is removed.
        engine::Preferences prefs((dir / "prefs.json").string());
        engine::Preferences::SetCurrent(&prefs);
        engine::Engine eng(engine::EngineOptions{.manualClock = true});
        Quorvane::ExternalServices::Reset();
        // A known level is stored first: IsAdTest turning true while 1024 stays in the store shows
        // that the switch was not written there.
        prefs.StoreInt("Profile.userLv", 1024);
        Ovix::EnableForThisRun();
        // No frame is stepped between the switch and this search, so the object must exist as soon
        // as the call returns.
        auto* agent = engine::SceneObject::FindByName("AppiumServer", true);
        ASSERT_NE(agent, nullptr);
        EXPECT_NE(agent->Attached<Ovix::Server>(), nullptr);
        EXPECT_TRUE(Quorvane::Profile::IsAdTest());
        EXPECT_EQ(prefs.IntValue("Profile.userLv", 0), 1024) << "the switch lasts for this run only";
        Quorvane::ExternalServices::Reset();
        Quorvane::Profile::ResetForTests();
        // prefs is a local, so the shared pointer to it is cleared before it goes out of scope.
        engine::Preferences::SetCurrent(nullptr);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
