/*
 * Signs the player in to Firebase with a Facebook or Google credential and records who is signed
 * in. LoginFaceBook reuses a stored token or opens the social login, whose answer goes through
 * AuthCallback to collect picture and email; both routes, like FirebaseLoginWithGoogle, end in
 * FirebaseAuth. There the result is handled on the main thread: g_login, the sync id and the
 * database token are set before FirebaseSync is told and the caller's callback runs. Tokens live
 * in the credential store, while the user id, picture and email live in preferences.
 */
#include "Quorvane/MultiLogin.h"

#include <nlohmann/json.hpp>

#include "Quorvane/FirebaseSync.h"
#include "Quorvane/Platform.h"
#include "Quorvane/TaskManager.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "platform/BoundedJson.h"
#include "platform/CloudDatabase.h"

namespace Quorvane {
namespace {

// Marks an absent token. It is both the default for reads and the value LogOut writes, so a token
// never stored and one cleared look the same. It is distinct from the lowercase "none" that
// GetWhereLogin returns.
constexpr const char* kNone = "NONE";
// Read by the cloud database client at its start (platform/CloudDatabase.h).
constexpr const char* kDatabaseTokenKey = "DATABASE_AUTH_TOKEN";

struct LoginState {
    bool signedIn = false;
    platform::AuthResult newUser;
    // Kept here because AuthCallback is passed as a plain function and can't capture the caller's
    // callback. There is one slot, so a new LoginFaceBook call replaces what it holds.
    MultiLogin::Callback firebaseloginCallback;
};
LoginState g_login;

engine::Preferences* Prefs() { return engine::Preferences::Current(); }
platform::CredentialStore& Vault() { return platform::CredentialStore::Current(); }

// Without a preferences object, reads give the default and StoreText drops the value, so callers
// need no null check of their own.
std::string Text(const char* key, const std::string& def) {
    auto* p = Prefs();
    return p ? p->TextValue(key, def) : def;
}
void StoreText(const char* key, const std::string& value) {
    if (auto* p = Prefs()) p->StoreText(key, value);
}

// Follows the keys in path down through nested objects and returns the text at the end. For
// {"data":{"url":"x"}} and the path data, url it gives "x". Empty or refused JSON, a missing key
// or a value that isn't a string gives "", so callers can't tell these cases apart.
std::string JsonText(const std::string& json, std::initializer_list<const char*> path) {
    nlohmann::json j;
    std::string why;
    if (json.empty()) return "";
    if (!platform::ReadJson(json, j, why, {std::size_t{1} << 20, 16})) {
        engine::Log::Warning("MultiLogin: a social network answer is refused (" + why + ")");
        return "";
    }
    const nlohmann::json* at = &j;
    for (const char* k : path) {
        // Both tests guard the lookup below: on a const value, operator[] throws for a non-object
        // and is undefined for a missing key.
        if (!at->is_object() || !at->contains(k)) return "";
        at = &(*at)[k];
    }
    return at->is_string() ? at->get<std::string>() : "";
}

}  // namespace

std::string MultiLogin::GetMyId() { return g_login.signedIn ? g_login.newUser.userId : ""; }
bool MultiLogin::IsLogin() { return g_login.signedIn; }

// Google is tested first, so it wins when both tokens are stored.
std::string MultiLogin::GetWhereLogin() {
    if (Vault().Get("GOOGLE_ID_TOKEN", kNone) != kNone) return "google";
    if (Vault().Get("FB_TOKEN", kNone) != kNone) return "fb";
    return "none";
}

void MultiLogin::LoginFirebase(Callback callback) {
    if (GetWhereLogin() == "fb") LoginFaceBook(true, std::move(callback));
}

void MultiLogin::LoginFaceBook(bool /*dataSync*/, Callback callback) {
    g_login.firebaseloginCallback = std::move(callback);
    // A stored token skips the login dialog and both Graph requests; the email then comes from
    // preferences and may be empty.
    const std::string token = Vault().Get("FB_TOKEN", kNone);
    if (token == kNone) {
        platform::SocialLogin::Current().LogInWithReadPermissions({"public_profile", "email"},
                                                                  &MultiLogin::AuthCallback);
        return;
    }
    FirebaseLoginWithFB(token, Text("FB_EMAIL", ""), "", g_login.firebaseloginCallback);
}

void MultiLogin::AuthCallback(const platform::SocialLoginResult& result) {
    // Copied so that the requests below carry their own callback, even if another login replaces
    // the shared one meanwhile.
    Callback cb = g_login.firebaseloginCallback;
    if (!result.loggedIn) {
        engine::Log::Info("User cancelled login");
        Platform::SafeCallback(cb, false);
        return;
    }
    const std::string token = result.accessToken;
    const std::string userId = result.userId;
    auto& social = platform::SocialLogin::Current();
    social.GraphGet("me/picture?type=normal&redirect=false", token,
                    [cb, token, userId](const std::string& json, const std::string& error) {
                        // A failed picture request ends the login before anything is stored. An
                        // answer without a picture address doesn't: PICTURE is then stored as "".
                        if (!error.empty()) return Platform::SafeCallback(cb, false);
                        StoreText("DATASYNC_FB_USERID", userId);
                        StoreText("PICTURE", JsonText(json, {"data", "url"}));
                        // Stored before Firebase has accepted the token. If the sign-in is then
                        // refused, FirebaseAuth overwrites it with NONE.
                        Vault().Set("FB_TOKEN", token);
                        // An email kept from an earlier login saves the second request.
                        if (!Text("FB_EMAIL", "").empty()) {
                            return FirebaseLoginWithFB(token, Text("FB_EMAIL", ""), Text("PICTURE", ""), cb);
                        }
                        platform::SocialLogin::Current().GraphGet(
                            "me?fields=email", token,
                            [cb, token](const std::string& answer, const std::string&) {
                                // The error argument is ignored here: an empty or unusable answer
                                // gives "", and the sign-in goes on without an email.
                                const std::string email = JsonText(answer, {"email"});
                                engine::Log::Info("getemail : " + email);
                                StoreText("FB_EMAIL", email);
                                FirebaseLoginWithFB(token, email, Text("PICTURE", ""), cb);
                            });
                    });
}

void MultiLogin::FirebaseLoginWithFB(const std::string& accessToken, const std::string& email,
                                     const std::string& /*picture*/, Callback callback) {
    // The ID token is left empty, which makes FirebaseAuth take the Facebook access token for the
    // database.
    FirebaseAuth({"facebook.com", "", accessToken}, email, false, std::move(callback));
}

void MultiLogin::FirebaseLoginWithGoogle(const std::string& idToken, const std::string& accessToken,
                                         bool refresh, Callback callback) {
    FirebaseAuth({"google.com", idToken, accessToken}, "", refresh, std::move(callback));
}

void MultiLogin::FirebaseAuth(const platform::AuthCredential& credential, const std::string& /*email*/,
                              bool isRefresh, Callback callback) {
    // The credential the account was signed in with is what the cloud database's requests carry.
    const std::string databaseToken =
        credential.idToken.empty() ? credential.accessToken : credential.idToken;
    // The result is handed to the main thread, which does all the work below. Everything needed is
    // captured by value, because FirebaseAuth may have returned by then.
    platform::AccountProvider::Current().SignInWithCredential(
        credential, [isRefresh, callback, databaseToken](platform::AuthResult result) {
            TaskManager::ExecuteOnMainThread([isRefresh, callback, databaseToken,
                                              result = std::move(result)] {
                using S = platform::AuthResult::Status;
                // A cancelled sign-in reports false and keeps the stored tokens, unlike the fault
                // path, which can clear them.
                if (result.status == S::Cancelled) {
                    engine::Log::Error("SignInWithCredentialAsync was canceled.");
                    return Platform::SafeCallback(callback, false);
                }
                if (result.status == S::Faulted) {
                    // The word "Aggregate" in the fault only changes the logging, adding one line
                    // per inner fault.
                    if (result.fault.find("Aggregate") != std::string::npos) {
                        engine::Log::Error("SignInWithCredentialAsync encountered an Aggregate Exception: " +
                                           result.fault);
                        for (auto& inner : result.innerFaults)
                            engine::Log::Error("SignInWithCredentialAsync encountered an inner Exception: " +
                                               inner);
                    } else {
                        engine::Log::Error("SignInWithCredentialAsync encountered an error: " + result.fault);
                    }
                    // Needs both a stored Google token and this text in the fault. After SignOut,
                    // a refresh goes on to clear the tokens below, while a first sign-in returns
                    // here with them kept.
                    if (Vault().Get("GOOGLE_ID_TOKEN", kNone) != kNone &&
                        result.fault.find("Invalid id_token") != std::string::npos) {
                        platform::AccountProvider::Current().SignOut();
                        if (!isRefresh) return Platform::SafeCallback(callback, false);
                    }
                    // With both set to NONE, GetWhereLogin answers "none" and the next
                    // LoginFaceBook opens the social login instead of reusing the refused token.
                    Vault().Set("GOOGLE_ID_TOKEN", kNone);
                    Vault().Set("FB_TOKEN", kNone);
                    return Platform::SafeCallback(callback, false);
                }
                // Set first, so that GetMyId and IsLogin already answer for the new account when
                // the sync and the callback run.
                g_login.signedIn = true;
                g_login.newUser = result;
                engine::Log::Info("User signed in successfully: " + result.displayName + " (" +
                                  result.userId + ")");
                // The new id must be in place before OnSyncIdChanged below announces the change.
                StoreText(FirebaseSync::kSyncIdKey, result.userId);
                if (auto* p = Prefs()) p->Save();
                // Two destinations: the stored copy serves the database client's next start, and
                // SetAuthToken reaches the one now running.
                Vault().Set(kDatabaseTokenKey, databaseToken);
                platform::CloudDatabase::Current().SetAuthToken(databaseToken);
                // The account's copy is brought in (or the local state uploaded) before anything
                // else is written to it.
                if (FirebaseSync* sync = FirebaseSync::Instance()) sync->OnSyncIdChanged();
                Platform::SafeCallback(callback, true);
            });
        });
}

void MultiLogin::LogOut() {
    if (auto* p = Prefs()) p->StoreInt("DATA_SYNC_FIREBASE", 0);
    Vault().Set("GOOGLE_ID_TOKEN", kNone);
    Vault().Set("GOOGLE_ACCESS_TOKEN", kNone);
    StoreText("DATASYNC_FB_USERID", "none");
    Vault().Set("FB_TOKEN", kNone);
    StoreText("PICTURE", "");
    // Must be cleared, or AuthCallback would find it at the next login and use the previous
    // account's email instead of asking for the new one.
    StoreText("FB_EMAIL", "");
    // Follows the last preference write so that one save covers them all.
    if (auto* p = Prefs()) p->Save();
    platform::SocialLogin::Current().LogOut();
}

// Also drops a callback still held from an unfinished login.
void MultiLogin::ResetForTests() { g_login = LoginState{}; }

}  // namespace Quorvane
