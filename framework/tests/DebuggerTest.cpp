/*
 * Tests the debug logger and the trace listener behind it: which lines reach the engine log, how
 * texts and stack traces are shaped, the default table, log callbacks, the rate limit and the
 * choice of exceptions to report. Most checks read the engine's recent log or the listener's
 * static state. That state outlives a single test, so the tests lean on the fixture's reset; the
 * first one, for example, leaves the local log switched on.
 */
#include "FrameworkFixture.h"
#include "Quorvane/Debugger.h"

using namespace Quorvane;
using Diagnostics::TraceListener;

namespace {

class DebuggerTest : public fwtest::FrameworkTest {};

TEST_F(DebuggerTest, InformationLinesFollowTheLocalLogSwitch) {
    // The switch is off after the reset and holds back information lines alone; warnings and
    // errors pass without it.
    Debugger::Log("quiet line");
    Debugger::LogWarning("warning line");
    Debugger::LogError("error line");
    EXPECT_FALSE(LogHas("quiet line"));
    EXPECT_TRUE(LogHas("[warning] warning line"));
    EXPECT_TRUE(LogHas("[error] error line"));
    Debugger::SetEnableLocalLog(true);
    Debugger::Log("loud line");
    EXPECT_TRUE(LogHas("[info] loud line"));
}

TEST_F(DebuggerTest, AssertionText) {
    Debugger::Assert(true, "never");
    EXPECT_FALSE(LogHas("[ASSERT]"));
    Debugger::Assert(false, "amount  is zero");
    std::string log = engine::Log::Recent(5);
    // Each space turns into an underscore, so the double space in the message gives two in a row.
    auto at = log.find("[exception] Exception: [ASSERT]_amount__is_zero\n");
    ASSERT_NE(at, std::string::npos) << log;
    Debugger::Assert(false);
    EXPECT_TRUE(LogHas("Exception: [ASSERT]_"));
}

TEST_F(DebuggerTest, DropLines) {
    struct Case {
        std::string in;
        int skip;
        std::string out;
    };
    // Skipping stops at the last line: taking five lines off "a\nb" still leaves "b", and "single"
    // comes back whole. The cut falls after '\n', so a kept line keeps its '\r'.
    for (const Case& c : {Case{"a\nb\nc\n", 2, "c\n"}, Case{"a\r\nb\r\nc", 1, "b\r\nc"},
                          Case{"single", 2, "single"}, Case{"a\nb", 5, "b"}, Case{"a\nb", 0, "a\nb"}})
        EXPECT_EQ(Debugger::DropLines(c.in, c.skip), c.out) << c.in;
    std::string full = Debugger::BuildStackTrace(0);
    std::string cut = Debugger::BuildStackTrace(1);
    // Just the lengths are compared, as the text of the frames depends on the build.
    EXPECT_LT(cut.size(), full.size());
}

TEST_F(DebuggerTest, InitBuildsTheTableOnce) {
    Debugger::Init({}, nullptr, {{"app_id", "com.x"}, {"startup", "overwritten"}});
    auto table = TraceListener::DefaultTable();
    EXPECT_EQ(table["app_id"], "com.x");
    EXPECT_EQ(table["startup"], "overwritten");
    // No session was passed in, so Init adds it; 36 characters is the length of a UUID with its
    // hyphens.
    EXPECT_EQ(table["session"].size(), 36u);
    Debugger::SetADID("ad-1");
    // Taken before the second Init, which must neither replace app_id, nor drop the adid set in
    // between, nor register another callback that would handle every log line twice.
    const std::size_t callbacks = Debugger::Application::CallbackCount();
    EXPECT_EQ(callbacks, 1u);
    TraceListener::Init({{"app_id", "other"}});
    EXPECT_EQ(TraceListener::DefaultTable()["app_id"], "com.x");
    EXPECT_EQ(TraceListener::DefaultTable()["adid"], "ad-1");
    EXPECT_EQ(Debugger::Application::CallbackCount(), callbacks);
}

TEST_F(DebuggerTest, TableBeforeInitAndBlockedInit) {
    // There is no table yet, so the log line with key and value is what shows the call.
    Debugger::SetADID("early");
    EXPECT_TRUE(LogHas("AddDefaultTable defaultTable is null : adid/early"));
    Diagnostics::DebuggerEnvironment env;
    // A blocked player still counts as initialized, but Init registers no log callback.
    env.reportingBlocked = [] { return true; };
    Debugger::Init(env, nullptr, {});
    EXPECT_TRUE(TraceListener::IsInitialized());
    EXPECT_EQ(Debugger::Application::CallbackCount(), 0u) << "no listeners for a blocked player";
}

TEST_F(DebuggerTest, RegisterLogCallback) {
    // A null handle is reported in the log for both values of the flag and leaves the callback
    // count at zero.
    Debugger::Application::RegisterLogCallback(nullptr, true);
    EXPECT_TRUE(LogHas(
        "Quorvane.Diagnostics.Debugger.Application::RegisterLogCallback - invalid handle, register : True"));
    Debugger::Application::RegisterLogCallback(nullptr, false);
    EXPECT_TRUE(LogHas("invalid handle, register : False"));
    EXPECT_EQ(Debugger::Application::CallbackCount(), 0u);

    std::vector<std::string> seen;
    // The same shared pointer must be used to register and to unregister. The lambda refers to a
    // local vector, so it has to be unregistered before the test ends.
    auto cb = std::make_shared<const Debugger::Application::LogCallback>(
        [&](std::string_view c, std::string_view, engine::LogLevel) { seen.emplace_back(c); });
    Debugger::Application::RegisterLogCallback(cb, true);
    engine::Log::Info("hello");
    Debugger::Application::RegisterLogCallback(cb, false);
    engine::Log::Info("gone");
    EXPECT_EQ(seen, std::vector<std::string>{"hello"});
}

TEST_F(DebuggerTest, RateLimiter) {
    using E = TraceListener::EventLog;
    E a{0, "a", "s", "Error"};
    // The duplicate filter: two equal entries within 5 s.
    EXPECT_TRUE(TraceListener::FilterPolicyAdd({1, "a", "s", "Error"}, 1));
    EXPECT_TRUE(TraceListener::FilterPolicyAdd({2, "a", "s", "Error"}, 2));
    // The entries of seconds 1 and 2 already fill the quota of two, so a third equal one at second
    // 3 is refused. At second 9 both are more than 5 s old and no longer count.
    EXPECT_FALSE(TraceListener::FilterPolicyAdd(a, 3));
    EXPECT_TRUE(TraceListener::FilterPolicyAdd({9, "a", "s", "Error"}, 9)) << "older than 5 s";
    // Emptied so that the entries above do not use up part of the quota of five.
    TraceListener::ClearQueue();
    // Five entries of any kind within 5 s.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(TraceListener::FilterPolicyAdd({1, "m" + std::to_string(i), "", ""}, 1));
    // All six texts differ, so the duplicate filter stays out of it and the overall limit refuses
    // the sixth.
    EXPECT_FALSE(TraceListener::FilterPolicyAdd({1, "m5", "", ""}, 1));
    // Removal keeps the newest entries of each duration.
    TraceListener::FilterPolicyRemove(400);
    EXPECT_TRUE(TraceListener::QueuedMessages().empty()) << "older than 320 s";
    // The time and the type, which is the last field, share the first line; the two texts follow
    // in field order.
    EXPECT_EQ(E({1.5f, "c", "s", "t"}).ToString(), "1.5:t\r\nc\r\ns");
}

TEST_F(DebuggerTest, MessageParts) {
    // The spaces around the separator are dropped; a text without one becomes the message, under
    // the type "Exception".
    EXPECT_EQ(TraceListener::GetMessageParts("NullRef : at Foo", ":"),
              (std::pair<std::string, std::string>{"NullRef", "at Foo"}));
    EXPECT_EQ(TraceListener::GetMessageParts("plain", ":"),
              (std::pair<std::string, std::string>{"Exception", "plain"}));
}

TEST_F(DebuggerTest, UnresolvedExceptionsReportOnlyThePlainErrorType) {
    // Records the non-fatal reports as type and text joined by a colon; the other calls do not
    // matter to this test.
    struct Crash : Diagnostics::ICrashReporter {
        std::vector<std::string> got;
        void SetUserId(const std::string&) override {}
        void SetCustomKey(const std::string&, const std::string&) override {}
        void Log(const std::string&) override {}
        void RecordNonFatal(const std::string& t, const std::string& w) override {
            got.push_back(t + ":" + w);
        }
    };
    auto crash = std::make_shared<Crash>();
    Diagnostics::DebuggerEnvironment env;
    env.firebaseUsable = [] { return true; };
    Debugger::SetEnvironment(env, crash);
    TraceListener::OnUnresolvedExceptionHandler(std::make_exception_ptr(std::runtime_error("plain")));
    // The match is on the exact type: range_error derives from runtime_error and is still passed
    // over, as are a thrown int and a null pointer.
    TraceListener::OnUnresolvedExceptionHandler(std::make_exception_ptr(std::range_error("derived")));
    TraceListener::OnUnresolvedExceptionHandler(std::make_exception_ptr(42));
    TraceListener::OnUnresolvedExceptionHandler(nullptr);
    EXPECT_EQ(crash->got, std::vector<std::string>{"Exception:plain"});
}

}  // namespace
