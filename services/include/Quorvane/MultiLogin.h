#pragma once
// Sign-in: the player signs in with a social login's access token or with a Google id token and
// access token; the account provider's user id becomes the cloud sync id "FIREBASE_SYNC_ID", under
// which the cloud mirror copies records and coins (and which it checks before its first write).
//
//   LoginFirebase(cb)                   the remembered kind of sign-in, without a dialog when a token is kept
//   LoginFaceBook(sync, cb)             the social flow: dialog, picture and e-mail, then the account
//   FirebaseLoginWithGoogle(id, access, refresh, cb)
//   LogOut()                            forgets the remembered values (the sync id stays)
//
// Tokens live in the device's protected credential store (platform/Accounts.h) and never reach a
// log line. Every callback takes one bool and runs on the main thread. No game code starts a sign-in.
#include <functional>
#include <string>

#include "platform/Accounts.h"

namespace Quorvane {

class MultiLogin {
public:
    using Callback = std::function<void(bool)>;

    static std::string GetMyId();
    static bool IsLogin();
    static std::string GetWhereLogin();  // "google", "fb" or "none"
    static void LoginFirebase(Callback callback);
    static void LoginFaceBook(bool dataSync, Callback callback);
    static void AuthCallback(const platform::SocialLoginResult& result);
    static void FirebaseLoginWithFB(const std::string& accessToken, const std::string& email,
                                    const std::string& picture, Callback callback);
    static void FirebaseLoginWithGoogle(const std::string& idToken, const std::string& accessToken,
                                        bool refresh, Callback callback);
    static void FirebaseAuth(const platform::AuthCredential& credential, const std::string& email,
                             bool isRefresh, Callback callback);
    static void LogOut();

    static void ResetForTests();
};

}  // namespace Quorvane
