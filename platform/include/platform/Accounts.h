#pragma once
// The seams of sign-in: the account provider (Firebase Auth: sign-in with a credential, sign-out),
// the social SDK's login and graph requests, and the device's protected credential store.
//
// On the desktop:
//   LocalAccountProvider  a stand-in that gives each credential a stable user id (a digest of the
//                         provider and the token); an empty token is refused as invalid.
//   DesktopSocialLogin    no login dialog: a login answers with the token of the setting
//                         "signin.facebook_token" when one is set, else as dismissed; it
//                         publishes nothing (see the publishing defaults below).
//   CredentialStore       a JSON file in the data folder that only the user can read (0600),
//                         replaced atomically; its values are never logged.
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform {

struct AuthCredential {
    std::string provider;  // "facebook.com" or "google.com"
    std::string idToken;
    std::string accessToken;
};

struct AuthResult {
    enum class Status { Succeeded, Cancelled, Faulted };
    Status status = Status::Faulted;
    std::string fault;                     // the failure's text
    std::vector<std::string> innerFaults;  // the messages of an aggregate failure
    std::string userId;
    std::string displayName;
};

class AccountProvider {
public:
    virtual ~AccountProvider() = default;
    // `done` runs once, on a worker thread.
    virtual void SignInWithCredential(const AuthCredential& credential,
                                      std::function<void(AuthResult)> done) = 0;
    virtual void SignOut() = 0;

    static AccountProvider& Current();
    static void SetCurrent(AccountProvider* provider);
};

class LocalAccountProvider final : public AccountProvider {
public:
    ~LocalAccountProvider() override;  // waits for running sign-ins
    void SignInWithCredential(const AuthCredential& credential,
                              std::function<void(AuthResult)> done) override;
    void SignOut() override {}
    // The stable user id of a credential (32 lower-case hex digits).
    static std::string UserIdFor(const AuthCredential& credential);

private:
    std::mutex mutex_;
    std::vector<std::thread> threads_;
};

struct SocialLoginResult {
    bool loggedIn = false;
    std::string accessToken;
    std::string userId;
};

class SocialLogin {
public:
    virtual ~SocialLogin() = default;
    // Answers on the main thread's call stack or later; never on another thread.
    virtual void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                          std::function<void(SocialLoginResult)> done) = 0;
    // The answer's JSON object text, and an error text (empty on success).
    virtual void GraphGet(const std::string& query, const std::string& accessToken,
                          std::function<void(const std::string& json, const std::string& error)> done) = 0;
    virtual void LogOut() = 0;

    // --- publishing: every answer is the SDK's raw JSON text and an error text (empty on success),
    // on the main thread. The defaults are the desktop's: nobody is logged in, a login is dismissed
    // and every request fails, so nothing is ever published from here.
    using RawAnswer = std::function<void(const std::string& raw, const std::string& error)>;
    enum class GraphMethod { Get, Post, Delete };
    struct GraphForm {
        std::map<std::string, std::string> fields;
        std::string binaryField, binaryFileName, binary;  // a multipart form when binaryField is set
    };
    struct FeedShare {
        std::string toId, link, linkName, linkCaption, linkDescription, picture, mediaSource;
    };
    virtual bool IsLoggedIn() const { return false; }
    virtual void LogInWithPublishPermissions(const std::vector<std::string>& /*permissions*/,
                                             RawAnswer done) {
        if (done) done(R"({"is_logged_in":false,"cancelled":true})", "");
    }
    virtual void GraphRequest(const std::string& /*path*/, GraphMethod /*method*/, const GraphForm& /*form*/,
                              RawAnswer done) {
        if (done) done("{}", "no social network on this device");
    }
    virtual void ShareFeed(const FeedShare& /*share*/, RawAnswer done) {
        if (done) done("{}", "no social network on this device");
    }

    static SocialLogin& Current();
    static void SetCurrent(SocialLogin* sdk);
};

class DesktopSocialLogin final : public SocialLogin {
public:
    void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                  std::function<void(SocialLoginResult)> done) override;
    void GraphGet(const std::string& query, const std::string& accessToken,
                  std::function<void(const std::string&, const std::string&)> done) override;
    void LogOut() override {}
};

class CredentialStore {
public:
    CredentialStore();  // DataDir()/credentials.json
    explicit CredentialStore(std::string file);
    std::string Get(const std::string& key, const std::string& defaultValue) const;
    // Writes the whole file at once; false (and a log line without the value) on failure.
    bool Set(const std::string& key, const std::string& value);
    const std::string& Path() const { return file_; }

    static CredentialStore& Current();
    static void SetCurrent(CredentialStore* store);

private:
    // The entries; none when the file may not be read or written (not a file, or damaged and not
    // movable aside).
    std::optional<std::map<std::string, std::string>> LoadLocked() const;
    std::string file_;
    mutable std::mutex mutex_;
};

}  // namespace platform
