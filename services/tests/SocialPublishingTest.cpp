// Social publishing: readiness that asks for the publish permission without revoking anything
// and reports ready only when it was granted, the feed post, the image post, the page like, the
// bounded waits, and access tokens kept out of the log. A scripted social SDK answers on the
// main thread a frame later, as the real one does.
#include <deque>

#include "Quorvane/SocialAPI/Clarimond.h"
#include "Quorvane/TaskManager.h"
#include "ServicesFixture.h"

namespace svctest {
namespace {

using Quorvane::SocialAPI::Clarimond;
using Sdk = platform::SocialLogin;

// The flags and answers script what the SDK says, while logins, requests and shares record what it
// was asked. Assigning a fresh FakeSocial{} resets both at once and keeps the object's address, so
// the pointer given to SetCurrent stays valid.
struct FakeSocial : Sdk {
    struct Request {
        std::string path;
        GraphMethod method;
        GraphForm form;
    };
    bool loggedIn = false;
    bool acceptLogin = true;   // the login dialog
    bool grantPublish = true;  // the publish permission in it
    bool answerLogin = true;   // false: the dialog never answers
    bool answerGraph = true;
    // Permission name and status, as served for /me/permissions. A new player starts without
    // publish_actions.
    std::vector<std::pair<std::string, std::string>> granted = {{"public_profile", "granted"}};
    // Result text and error text, in the order the callback takes them. An empty optional means
    // the share dialog never answers.
    std::optional<std::pair<std::string, std::string>> shareAnswer = std::pair{R"({"postId":"9"})", ""};
    std::pair<std::string, std::string> photoAnswer{R"({"id":"photo-1"})", ""};
    std::pair<std::string, std::string> likeAnswer{R"({"success":true})", ""};
    int logins = 0;
    std::vector<Request> requests;
    std::vector<FeedShare> shares;

    // Queues the answer for the main thread, so a callback never runs inside the call that asked
    // for it.
    static void Later(std::function<void()> f) { Quorvane::TaskManager::ExecuteOnMainThread(std::move(f)); }

    // Left empty, like GraphGet below: a call to either one gets no answer.
    void LogInWithReadPermissions(const std::vector<std::string>&,
                                  std::function<void(platform::SocialLoginResult)>) override {}
    void GraphGet(const std::string&, const std::string&,
                  std::function<void(const std::string&, const std::string&)>) override {}
    void LogOut() override {}
    bool IsLoggedIn() const override { return loggedIn; }
    void LogInWithPublishPermissions(const std::vector<std::string>&, RawAnswer done) override {
        // Counted before the check below, so a dialog that never answers still counts as one
        // login.
        ++logins;
        if (!answerLogin) return;
        Later([this, done] {
            // A dismissed dialog changes neither loggedIn nor the granted list.
            if (!acceptLogin) return done(R"({"is_logged_in":false,"cancelled":true})", "");
            loggedIn = true;
            bool has = false;
            // The permission is added only once, so a first "declined" sticks. For a player who
            // declines, the second dialog finds the entry and leaves it, which gives two logins
            // and still no permission.
            for (auto& [p, s] : granted) has |= p == "publish_actions";
            if (!has) granted.push_back({"publish_actions", grantPublish ? "granted" : "declined"});
            // The token is in the answer on purpose: the tests search the log for it.
            done(R"({"is_logged_in":true,"access_token":"EAAB-secret-token","user_id":"42"})", "");
        });
    }
    void GraphRequest(const std::string& path, GraphMethod method, const GraphForm& form,
                      RawAnswer done) override {
        // Recorded before the check below, so unanswered requests can be counted too.
        requests.push_back({path, method, form});
        if (!answerGraph) return;
        Later([this, path, done] {
            if (path == "/me/permissions") {
                Json data = Json::array();
                for (auto& [p, s] : granted) data.push_back({{"permission", p}, {"status", s}});
                return done(Json{{"data", data}}.dump(), "");
            }
            // Paths are compared exactly, and this one has no leading slash while the other two
            // do.
            if (path == "me/photos") return done(photoAnswer.first, photoAnswer.second);
            if (path == "/me/og.likes") return done(likeAnswer.first, likeAnswer.second);
            // A path the script does not know is answered with an error, so a mistyped one fails
            // instead of passing unnoticed.
            done("{}", "unknown path");
        });
    }
    void ShareFeed(const FeedShare& share, RawAnswer done) override {
        shares.push_back(share);
        if (!shareAnswer) return;
        // shareAnswer is read when the task runs, so it has to stay filled until then.
        Later([this, done] { done(shareAnswer->first, shareAnswer->second); });
    }
    // Counts the recorded requests that match both path and method, answered or not.
    int Requests(const std::string& path, GraphMethod method) const {
        int n = 0;
        for (auto& r : requests) n += r.path == path && r.method == method;
        return n;
    }
};

// Puts the scripted SDK in place of the real one around each test. Clarimond keeps its state in
// static members that outlive a test, so it is reset both before and after.
class SocialPublishingTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        LaunchGame();
        Clarimond::ResetForTests();
        platform::SocialLogin::SetCurrent(&sdk);
    }
    void TearDown() override {
        // Queued answers hold a pointer to sdk. These frames let them run while it is still the
        // current SDK.
        eng->RunFrames(2);
        platform::SocialLogin::SetCurrent(nullptr);
        Clarimond::ResetForTests();
        ServicesTest::TearDown();
    }
    // Frames until the callback has answered, at most past every wait's bound.
    std::optional<bool> Run(const std::function<void(Clarimond::Callback)>& start) {
        std::optional<bool> answer;
        start([&](bool ok) { answer = ok; });
        // Room for three dialog waits at 60 frames a second, plus 600 spare frames. With a wait of
        // 10 seconds this would be 10 * 3 * 60 + 600 = 2400 frames.
        const int limit = static_cast<int>(Clarimond::kDialogWaitSeconds * 3 * 60) + 600;
        // Frames run in blocks of ten, so up to nine more may pass after the answer.
        for (int i = 0; i < limit && !answer; i += 10) eng->RunFrames(10);
        return answer;
    }
    std::optional<bool> Ready() {
        return Run([](Clarimond::Callback cb) { Clarimond::FacebookReadyToPublish(std::move(cb)); });
    }
    FakeSocial sdk;
};

TEST_F(SocialPublishingTest, ReadyOnlyWhenThePublishPermissionIsGrantedAndNothingIsRevoked) {
    // The four flags after the name script the player; ready and logins are the expected outcome
    // and number of login dialogs.
    struct Case {
        std::string name;
        bool loggedIn, accept, grant, answerLogin;
        bool ready;
        int logins;
    };
    // Players who are already logged in still see one dialog, because their granted list starts
    // with public_profile alone.
    const std::vector<Case> cases = {
        {"new player grants it", false, true, true, true, true, 1},
        {"new player dismisses the login", false, false, true, true, false, 1},
        // Declined in the first dialog: asked once more, then not ready.
        {"new player declines the permission", false, true, false, true, false, 2},
        {"logged in from an earlier run", true, true, true, true, true, 1},
        {"logged in, declines the permission", true, true, false, true, false, 1},
        {"the login never answers", false, true, true, false, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this reset, a row that ended ready would make the next one ready at once,
        // whatever its flags say.
        Clarimond::ResetForTests();
        sdk = FakeSocial{};
        // The flags go in after the fresh fake is assigned, since the assignment puts them back to
        // their defaults.
        sdk.loggedIn = c.loggedIn;
        sdk.acceptLogin = c.accept;
        sdk.grantPublish = c.grant;
        sdk.answerLogin = c.answerLogin;
        // An empty optional is not equal to false, so the row that never answers passes only if
        // the wait gives up and reports failure itself.
        EXPECT_EQ(Ready(), c.ready);
        EXPECT_EQ(Clarimond::fbInit, c.ready);
        EXPECT_EQ(sdk.logins, c.logins);
        // Revoking a permission would be a DELETE on this path.
        EXPECT_EQ(sdk.Requests("/me/permissions", Sdk::GraphMethod::Delete), 0);
        if (c.ready) {
            EXPECT_TRUE(Clarimond::isPermissionExist("publish_actions"));
            // Once ready, ready at once without a request.
            const auto before = sdk.requests.size();
            std::optional<bool> again;
            Clarimond::FacebookReadyToPublish([&](bool ok) { again = ok; });
            eng->RunFrames(1);
            EXPECT_EQ(again, true);
            EXPECT_EQ(sdk.requests.size(), before);
        }
    }
    EXPECT_FALSE(LogHas("secret-token"));
    // The login answer is logged with its access_token removed and the other fields kept.
    EXPECT_TRUE(LogHas("FB.Login result:{\"is_logged_in\":true,\"user_id\":\"42\"}"));
}

TEST_F(SocialPublishingTest, TheFeedPostAnswersWhatTheShareSays) {
    using Answer = std::optional<std::pair<std::string, std::string>>;
    // picture is what the caller passes, sentPicture what must reach the share dialog.
    struct Case {
        std::string name;
        Answer share;
        std::string picture, sentPicture;
        bool posted;
    };
    // Only a true "cancelled", an error text or silence counts as not posted. "{}" without an
    // error is a success, and "p.png" is dropped from the share while the post still goes out.
    const std::vector<Case> cases = {
        {"shared", std::pair{R"({"postId":"1"})", ""}, "https://cdn.example.org/p.png",
         "https://cdn.example.org/p.png", true},
        {"cancelled", std::pair{R"({"cancelled":true})", ""}, "", "", false},
        {"not cancelled", std::pair{R"({"cancelled":false})", ""}, "", "", true},
        {"an error", std::pair{"{}", "network down"}, "", "", false},
        {"never answers", std::nullopt, "", "", false},
        {"no absolute picture address", std::pair{"{}", ""}, "p.png", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Clarimond::ResetForTests();
        sdk = FakeSocial{};
        sdk.shareAnswer = c.share;
        EXPECT_EQ(Run([&](Clarimond::Callback cb) { Clarimond::FacebookPost("Level 12!", c.picture, cb); }),
                  c.posted);
        // Exactly one share whatever the answer was: a failed post is not tried again.
        ASSERT_EQ(sdk.shares.size(), 1u);
        EXPECT_EQ(sdk.shares[0].linkDescription, "Level 12!");
        EXPECT_EQ(sdk.shares[0].picture, c.sentPicture);
    }
    // Not ready: no share at all.
    Clarimond::ResetForTests();
    sdk = FakeSocial{};
    sdk.acceptLogin = false;
    EXPECT_EQ(Run([](Clarimond::Callback cb) { Clarimond::FacebookPost("x", "", cb); }), false);
    EXPECT_TRUE(sdk.shares.empty());
}

TEST_F(SocialPublishingTest, TheImagePostUploadsAPngAndNeedsAnId) {
    std::optional<bool> none;
    Clarimond::FacebookPostImage({}, "m", [&](bool ok) { none = ok; });
    EXPECT_EQ(none, false);  // at once, without a routine
    EXPECT_TRUE(LogHas("FacebookPostImage Fail : image is null"));
    // The missing image is found before any login dialog is opened.
    EXPECT_EQ(sdk.logins, 0);

    // Held by the test through the whole loop, so the image is still there when each upload
    // starts.
    auto picture = std::make_shared<Clarimond::Picture>();
    picture->name = "stage12";
    picture->image = engine::Image(4, 4);
    struct Case {
        std::string name;
        std::pair<std::string, std::string> answer;
        bool posted;
    };
    // Success needs an "id" and an empty error text. The last row has the id but also an error, so
    // it fails.
    const std::vector<Case> cases = {
        {"an id", {R"({"id":"photo-1"})", ""}, true},
        {"no id", {R"({"post":"x"})", ""}, false},
        {"an error", {R"({"id":"photo-1"})", "denied"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Clarimond::ResetForTests();
        sdk = FakeSocial{};
        sdk.photoAnswer = c.answer;
        EXPECT_EQ(Run([&](Clarimond::Callback cb) { Clarimond::FacebookPostImage(picture, "My board", cb); }),
                  c.posted);
        // Points into sdk.requests, which stays valid because no request is added before the next
        // row replaces the fake.
        const FakeSocial::Request* upload = nullptr;
        for (auto& r : sdk.requests)
            if (r.path == "me/photos") upload = &r;
        ASSERT_TRUE(upload);
        EXPECT_EQ(upload->method, Sdk::GraphMethod::Post);
        EXPECT_EQ(upload->form.fields.at("message"), "My board");
        EXPECT_EQ(upload->form.binaryField, "image");
        // The file name is the picture's name with ".png" added.
        EXPECT_EQ(upload->form.binaryFileName, "stage12.png");
        // A PNG file starts with the byte 0x89 followed by the letters "PNG", hence the offset of
        // one.
        EXPECT_EQ(upload->form.binary.substr(1, 3), "PNG");
    }

    // The picture is gone by the time the player is ready: the message goes to the feed instead.
    Clarimond::ResetForTests();
    sdk = FakeSocial{};
    auto brief = std::make_shared<Clarimond::Picture>();
    std::optional<bool> answer;
    Clarimond::FacebookPostImage(brief, "text only", [&](bool ok) { answer = ok; });
    // Dropped before any frame has run, while the post still waits for the login. The test depends
    // on FacebookPostImage not keeping the picture alive itself.
    brief.reset();
    // Run() is not used because the picture has to go between the call and the first frame.
    for (int i = 0; i < 600 && !answer; ++i) eng->RunFrames(1);
    EXPECT_EQ(answer, true);
    ASSERT_EQ(sdk.shares.size(), 1u);
    EXPECT_EQ(sdk.shares[0].linkDescription, "text only");
    EXPECT_EQ(sdk.shares[0].picture, "");
}

TEST_F(SocialPublishingTest, TheLikeAndItsBound) {
    EXPECT_EQ(
        Run([](Clarimond::Callback cb) { Clarimond::FacebookLikePage("https://fb.com/tarnwhistle", cb); }),
        true);
    // Asserted, because back() on the next line needs at least one request. The permission query
    // comes earlier, so the like is the last entry.
    ASSERT_EQ(sdk.Requests("/me/og.likes", Sdk::GraphMethod::Post), 1);
    EXPECT_EQ(sdk.requests.back().form.fields.at("object"), "https://fb.com/tarnwhistle");

    // No reset here: the player stays ready from the first like, and only the like's answer
    // changes.
    sdk.likeAnswer = {"{}", "not allowed"};
    EXPECT_EQ(Run([](Clarimond::Callback cb) { Clarimond::FacebookLikePage("p", cb); }), false);

    // This would silence the permission query too, but a ready player skips it. So it is the
    // like's own wait that runs out.
    sdk.answerGraph = false;
    EXPECT_EQ(Run([](Clarimond::Callback cb) { Clarimond::FacebookLikePage("p", cb); }), false);
    EXPECT_TRUE(LogHas("the like did not answer in time"));
}

TEST_F(SocialPublishingTest, ThePermissionListHoldsTheGrantedNamesInOrder) {
    struct Case {
        std::string answer;
        // An empty optional means no list was built, which is different from an empty list.
        std::optional<std::vector<std::string>> list;
        std::string line;
    };
    // An entry without a status counts as granted, and a declined one is left out. Text that
    // cannot be parsed is logged only by its length: "not json" has 8 characters.
    const std::vector<Case> cases = {
        {R"({"data":[{"permission":"public_profile"},{"permission":"publish_actions"}]})",
         std::vector<std::string>{"public_profile", "publish_actions"},
         "permissionList : public_profile, publish_actions"},
        {R"({"data":[{"permission":"email","status":"granted"},{"permission":"publish_actions","status":"declined"}]})",
         std::vector<std::string>{"email"}, "permissionList : email"},
        {R"({"error":{"message":"expired"}})", std::nullopt, "[ASSERT]"},
        {"not json", std::nullopt, "(an answer of 8 bytes that is not JSON)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        Clarimond::ResetForTests();
        // Answers inside the call instead of a frame later, so the list can be checked without
        // running frames.
        struct OneAnswer : FakeSocial {
            std::string text;
            void GraphRequest(const std::string&, GraphMethod, const GraphForm&, RawAnswer done) override {
                done(text, "");
            }
        } one;
        one.text = c.answer;
        platform::SocialLogin::SetCurrent(&one);
        // Otherwise a line logged by an earlier row could satisfy this one.
        engine::Log::ClearRecent();
        Clarimond::buildPermissionList();
        EXPECT_EQ(Clarimond::permissions, c.list);
        EXPECT_TRUE(LogHas(c.line));
        // one ends with this pass of the loop, so the fixture's fake must be current again before
        // that.
        platform::SocialLogin::SetCurrent(&sdk);
    }
    // Values that are not text are turned into text: 3 becomes "3" and true becomes "true".
    EXPECT_EQ(Clarimond::parseResult(R"({"id":"7","n":3,"ok":true})"),
              (std::map<std::string, std::string>{{"id", "7"}, {"n", "3"}, {"ok", "true"}}));
    // Token fields are removed at any depth, also inside arrays. Their neighbours stay, as "c"
    // does here.
    EXPECT_EQ(Clarimond::Loggable(R"({"a":{"access_token":"x","b":[{"refreshToken":"y","c":1}]}})"),
              R"({"a":{"b":[{"c":1}]}})");
    // An answer nested past the reader's bound is neither parsed nor scrubbed nor dumped.
    const std::string deep = R"({"a":)" + std::string(200000, '[') + std::string(200000, ']') + "}";
    // The text is well-formed JSON with 200000 nested arrays, so it is refused for its depth
    // alone.
    EXPECT_TRUE(Clarimond::parseResult(deep).empty());
    EXPECT_NE(Clarimond::Loggable(deep).find("is not JSON"), std::string::npos);
}

}  // namespace
}  // namespace svctest
