// Sign-in: stable account ids, the remembered kind of sign-in, failures that clear tokens, log-out,
// and the credential file that only the user can read and no log line shows.
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "ServicesFixture.h"

namespace svctest {
namespace {

using Quorvane::MultiLogin;

// Fixture for sign-in tests: the game is already launched when a test body starts, and Google()
// turns the callback-style sign-in into a value that can be compared.
class SigninTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        LaunchGame();
    }
    // Returns what the callback said, or an empty optional when no answer came. Comparing the
    // result with true or false therefore also fails on silence.
    std::optional<bool> Google(const std::string& id, const std::string& access, bool refresh) {
        std::optional<bool> answer;
        MultiLogin::FirebaseLoginWithGoogle(id, access, refresh, [&](bool ok) { answer = ok; });
        // Each pass runs one frame and then gives up a millisecond of real time. The wait ends at
        // the first answer or after 2000 passes, at least two seconds.
        for (int i = 0; i < 2000 && !answer; ++i) {
            eng->RunFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return answer;
    }
};

TEST_F(SigninTest, EachCredentialHasAStableUserId) {
    using P = platform::LocalAccountProvider;
    // With an id token present the third value does not count: "x" and "y" give the same id.
    EXPECT_EQ(P::UserIdFor({"google.com", "a", "x"}), P::UserIdFor({"google.com", "a", "y"}));
    EXPECT_NE(P::UserIdFor({"google.com", "a", ""}), P::UserIdFor({"google.com", "b", ""}));
    // The same text "a" under another provider must not collide. Facebook credentials leave the
    // second field empty and carry their token in the third.
    EXPECT_NE(P::UserIdFor({"google.com", "a", ""}), P::UserIdFor({"facebook.com", "", "a"}));
    EXPECT_EQ(P::UserIdFor({"facebook.com", "", "tok"}).size(), 32u);

    ASSERT_EQ(Google("id-token-1", "access-1", false), true);
    // The sign-in used "access-1" while the expected id is built with an empty access token; they
    // match because only the id token counts.
    EXPECT_EQ(prefs->TextValue("FIREBASE_SYNC_ID"), P::UserIdFor({"google.com", "id-token-1", ""}));
    EXPECT_EQ(MultiLogin::GetMyId(), prefs->TextValue("FIREBASE_SYNC_ID"));
    EXPECT_TRUE(MultiLogin::IsLogin());
    EXPECT_FALSE(LogHas("id-token-1"));
}

TEST_F(SigninTest, WhereLoginFollowsTheStoredTokens) {
    struct Case {
        std::string google, fb, where;
    };
    // "NONE" is the stored text for no token. Google wins when both tokens are present.
    const std::vector<Case> cases = {{"NONE", "NONE", "none"},
                                     {"NONE", "fbtok", "fb"},
                                     {"gid", "fbtok", "google"},
                                     {"gid", "NONE", "google"}};
    for (auto& c : cases) {
        vault->Set("GOOGLE_ID_TOKEN", c.google);
        vault->Set("FB_TOKEN", c.fb);
        EXPECT_EQ(MultiLogin::GetWhereLogin(), c.where);
    }
    // The last row left "gid" and "NONE" in the vault, so the call below runs as a Google sign-in.
    // Reordering the rows would change what is tested here.
    bool called = false;
    MultiLogin::LoginFirebase([&](bool) { called = true; });  // "google": nothing happens
    eng->RunFrames(3);
    EXPECT_FALSE(called);
}

TEST_F(SigninTest, AStoredSocialTokenSignsInWithoutTheDialog) {
    vault->Set("FB_TOKEN", "stored-token");
    prefs->StoreText("FB_EMAIL", "p@example.org");
    std::optional<bool> answer;
    MultiLogin::LoginFirebase([&](bool ok) { answer = ok; });
    for (int i = 0; i < 2000 && !answer; ++i) {
        eng->RunFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(answer, true);
    EXPECT_EQ(prefs->TextValue("FIREBASE_SYNC_ID"),
              platform::LocalAccountProvider::UserIdFor({"facebook.com", "", "stored-token"}));
}

TEST_F(SigninTest, TheDesktopDialogIsDismissed) {
    std::optional<bool> answer;
    MultiLogin::LoginFaceBook(true, [&](bool ok) { answer = ok; });
    // Read without running a frame, so the dismissal has to be answered inside the call itself.
    EXPECT_EQ(answer, false);
    EXPECT_TRUE(LogHas("User cancelled login"));
    EXPECT_FALSE(prefs->HasEntry("FIREBASE_SYNC_ID"));
}

// An invalid Google id token: a first sign-in keeps the stored tokens, a refresh clears both.
TEST_F(SigninTest, AnInvalidIdTokenClearsTheTokensOnlyOnARefresh) {
    vault->Set("GOOGLE_ID_TOKEN", "old-id");
    vault->Set("FB_TOKEN", "old-fb");
    // The empty id token is the invalid one. This call and the next differ only in the refresh
    // flag.
    EXPECT_EQ(Google("", "access", false), false);
    EXPECT_EQ(vault->Get("GOOGLE_ID_TOKEN", ""), "old-id");
    EXPECT_EQ(vault->Get("FB_TOKEN", ""), "old-fb");
    EXPECT_EQ(Google("", "access", true), false);
    // Cleared means the text "NONE" was written; a missing entry would return the fallback "".
    EXPECT_EQ(vault->Get("GOOGLE_ID_TOKEN", ""), "NONE");
    EXPECT_EQ(vault->Get("FB_TOKEN", ""), "NONE");
    EXPECT_TRUE(LogHas("SignInWithCredentialAsync encountered an error: "));
}

TEST_F(SigninTest, LogOutForgetsTheRememberedValuesButNotTheSyncId) {
    ASSERT_EQ(Google("gid", "gacc", false), true);
    const std::string id = prefs->TextValue("FIREBASE_SYNC_ID");
    // A second token beside the Google one: "none" below is reached only if both are cleared.
    vault->Set("FB_TOKEN", "fbtok");
    prefs->StoreText("FB_EMAIL", "p@example.org");
    prefs->StoreInt("DATA_SYNC_FIREBASE", 1);
    MultiLogin::LogOut();
    EXPECT_EQ(MultiLogin::GetWhereLogin(), "none");
    // The fallback -1 tells a written 0 from a missing entry, as "x" does for the e-mail below.
    EXPECT_EQ(prefs->IntValue("DATA_SYNC_FIREBASE", -1), 0);
    EXPECT_EQ(prefs->TextValue("FB_EMAIL", "x"), "");
    EXPECT_EQ(prefs->TextValue("DATASYNC_FB_USERID"), "none");
    EXPECT_EQ(prefs->TextValue("FIREBASE_SYNC_ID"), id);
}

TEST_F(SigninTest, TheCredentialFileIsTheUsersAloneAndSurvivesARestart) {
    ASSERT_TRUE(vault->Set("FB_TOKEN", "secret-token"));
    struct stat st {};
    ASSERT_EQ(::stat(vault->Path().c_str(), &st), 0);
    // The mask drops the file type bits; 0600 is read and write for the owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600);
    // A second store on the same path plays the restart. Nothing is flushed first, so Set must
    // already have written the file.
    platform::CredentialStore again(vault->Path());
    EXPECT_EQ(again.Get("FB_TOKEN", "NONE"), "secret-token");
    EXPECT_FALSE(LogHas("secret-token"));
}

}  // namespace
}  // namespace svctest
