/*
 * Provides desktop versions of account sign-in and social login, and a credential store kept in
 * one JSON file. Sign-in derives a user id from the token by hashing and answers on a worker
 * thread, while social login answers within the call. The store reads its file again for each Get
 * and Set and replaces it as a whole, so nothing is cached between calls. The Current() functions
 * hand out a replacement when one is set and otherwise a built-in object made on first use, all
 * guarded by one mutex.
 */
#include "platform/Accounts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "platform/BoundedJson.h"
#include "platform/Settings.h"

namespace platform {
namespace {

// FNV-1a over the text with a seed; two seeds give the 128 bits of a user id.
std::uint64_t Fnv(const std::string& s, std::uint64_t seed) {
    std::uint64_t h = 14695981039346656037ull ^ seed;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Pads to 16 digits so that ids keep one length: 255 becomes "00000000000000ff". The buffer has
// room for these and the closing zero.
std::string Hex(std::uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

}  // namespace

// ---------------------------------------------------------------- account provider

std::string LocalAccountProvider::UserIdFor(const AuthCredential& c) {
    // The provider's name is part of the hashed text, so one token used with two providers gives
    // two ids. The id token wins over the access token when both are present. The same input gives
    // the same id again, 16 + 16 = 32 hex digits.
    const std::string text = c.provider + "\n" + (c.idToken.empty() ? c.accessToken : c.idToken);
    return Hex(Fnv(text, 0)) + Hex(Fnv(text, 0x9e3779b97f4a7c15ull));
}

// Waits for the sign-ins still running, because destroying a joinable std::thread ends the
// program. Finished threads also stay in the list until here.
LocalAccountProvider::~LocalAccountProvider() {
    std::lock_guard lock(mutex_);
    for (auto& t : threads_)
        if (t.joinable()) t.join();
}

void LocalAccountProvider::SignInWithCredential(const AuthCredential& credential,
                                                std::function<void(AuthResult)> done) {
    // Guards the thread list only. The worker takes copies of the credential and the callback, so
    // the caller's objects may go away at once, and `done` runs on the worker without this lock.
    std::lock_guard lock(mutex_);
    threads_.emplace_back([credential, done = std::move(done)] {
        AuthResult r;
        // Google needs an id token; every other provider needs an access token. When the needed
        // one is missing, only `fault` is filled in and the status keeps its default.
        const bool google = credential.provider == "google.com";
        if (google && credential.idToken.empty()) {
            r.fault = "FirebaseException: Invalid id_token in IdP response";
        } else if (!google && credential.accessToken.empty()) {
            r.fault = "FirebaseException: Invalid access token";
        } else {
            r.status = AuthResult::Status::Succeeded;
            r.userId = LocalAccountProvider::UserIdFor(credential);
            r.displayName = google ? "Google player" : "Facebook player";
        }
        if (done) done(std::move(r));
    });
}

// ---------------------------------------------------------------- social login

void DesktopSocialLogin::LogInWithReadPermissions(const std::vector<std::string>& /*permissions*/,
                                                  std::function<void(SocialLoginResult)> done) {
    // The login comes from a setting instead of a dialog: without a configured token the default
    // result is returned. `done` runs before this call returns, on the caller's thread.
    SocialLoginResult r;
    const std::string token = Settings::Get("signin.facebook_token", "");
    if (!token.empty()) {
        r.loggedIn = true;
        r.accessToken = token;
        // The first 16 of the 32 digits, which is the half made with seed 0.
        r.userId = LocalAccountProvider::UserIdFor({"facebook.com", "", token}).substr(0, 16);
    }
    if (done) done(r);
}

void DesktopSocialLogin::GraphGet(const std::string& query, const std::string& accessToken,
                                  std::function<void(const std::string&, const std::string&)> done) {
    // Answers with fixed JSON, matched by the start of the query. The second argument of `done` is
    // the error, empty on success; a query matching neither prefix gets an empty object and no
    // error.
    if (!done) return;
    if (accessToken.empty()) return done("{}", "no access token");
    if (query.rfind("me/picture", 0) == 0) return done(R"({"data":{"url":""}})", "");
    if (query.rfind("me?fields=email", 0) == 0) return done(R"({"email":""})", "");
    done("{}", "");
}

// ---------------------------------------------------------------- credential store

CredentialStore::CredentialStore()
    : CredentialStore((std::filesystem::path(engine::Paths::DataDir()) / "credentials.json").string()) {}
CredentialStore::CredentialStore(std::string file) : file_(std::move(file)) {}

// The caller holds mutex_. The two empty-looking results differ: an empty map means that nothing
// is stored and Set may write the file, while nullopt means that the file has to stay as it is, so
// Set refuses.
std::optional<std::map<std::string, std::string>> CredentialStore::LoadLocked() const {
    std::map<std::string, std::string> values;
    std::error_code ec;
    if (std::filesystem::exists(file_, ec) && !std::filesystem::is_regular_file(file_, ec)) {
        // Not moved: it is not a damaged credential file but something else of that name.
        engine::Log::Warning("CredentialStore: " + file_ + " is not a file; no credentials are read");
        return std::nullopt;
    }
    std::ifstream in(file_, std::ios::binary);
    if (!in) return values;
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    nlohmann::json j;
    std::string why;
    // At most 1048576 bytes and one level of nesting: {"a":"b"} passes, {"a":{"b":"c"}} has depth
    // 2 and is refused.
    constexpr std::size_t kLargest = std::size_t{1} << 20;
    // The parser's own message quotes the text it stopped at: a secret must not reach the log.
    if (!ReadJson(text.str(), j, why, {.maxBytes = kLargest, .maxDepth = 1}))
        why = why.starts_with("larger") || why.starts_with("nested") ? why : "not JSON";
    else if (!j.is_object())
        why = "not a JSON object";
    else
        for (auto& [k, v] : j.items()) {
            if (!v.is_string()) {
                why = "an entry is not a text";
                break;
            }
            values[k] = v.get<std::string>();
        }
    if (why.empty()) return values;
    // Never read as empty and then written over: the damaged file is kept beside for a look, and
    // the store starts again from nothing.
    const std::string aside = file_ + ".damaged";
    std::error_code moved;
    std::filesystem::rename(file_, aside, moved);
    engine::Log::Warning(
        "CredentialStore: " + std::filesystem::path(file_).filename().string() + " is damaged (" + why +
        "); " + (moved ? "it cannot be moved aside: " + moved.message() : "moved aside to " + aside));
    // Still in place: nothing may be written over it.
    if (moved) return std::nullopt;
    // Entries read before the bad one was met are already in the map and must not survive.
    values.clear();
    return values;
}

// The default covers both a missing key and a file that cannot be used. A key stored with an empty
// value gives the empty text, not the default.
std::string CredentialStore::Get(const std::string& key, const std::string& defaultValue) const {
    std::lock_guard lock(mutex_);
    const auto values = LoadLocked();
    if (!values) return defaultValue;
    auto it = values->find(key);
    return it == values->end() ? defaultValue : it->second;
}

// Reads all entries, changes one and writes all of them back. The lock spans the whole sequence;
// without it two Sets on this object could each start from the old entries and one change would be
// lost.
bool CredentialStore::Set(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    auto values = LoadLocked();
    if (!values) {
        engine::Log::Error("CredentialStore: cannot store the entry " + key + ": the file stays as it is");
        return false;
    }
    (*values)[key] = value;
    std::string text;
    try {
        text = nlohmann::json(*values).dump();
    } catch (const nlohmann::json::exception&) {
        // Only a text that is not UTF-8 fails here; neither it nor its key is written to the log.
        engine::Log::Error("CredentialStore: an entry is not UTF-8 text and is not stored");
        return false;
    }
    // A failure to create the folder is not checked here, since the write below then fails and
    // reports it.
    std::error_code ec;
    auto parent = std::filesystem::path(file_).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    // Readable by the user only, through an exclusive temporary that a planted link cannot be.
    std::string error;
    if (!engine::WriteFileAtomically(file_, text, error, 0600)) {
        engine::Log::Error("CredentialStore: cannot store the entry " + key + ": " + error);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the process-wide ones

namespace {
// Guards the pointers and built-in objects below. It is held only while one is chosen or made, not
// while the caller uses the returned reference.
std::mutex accountsMutex;
AccountProvider* currentProvider = nullptr;
SocialLogin* currentSocial = nullptr;
CredentialStore* currentStore = nullptr;
std::unique_ptr<LocalAccountProvider> builtInProvider;
std::unique_ptr<DesktopSocialLogin> builtInSocial;
std::unique_ptr<CredentialStore> builtInStore;
}  // namespace

AccountProvider& AccountProvider::Current() {
    std::lock_guard lock(accountsMutex);
    if (currentProvider) return *currentProvider;
    if (!builtInProvider) builtInProvider = std::make_unique<LocalAccountProvider>();
    return *builtInProvider;
}
// The pointer is borrowed: the caller keeps the object alive until another one is set. nullptr
// brings the built-in one back. The same holds for the two other setters.
void AccountProvider::SetCurrent(AccountProvider* provider) {
    std::lock_guard lock(accountsMutex);
    currentProvider = provider;
}

SocialLogin& SocialLogin::Current() {
    std::lock_guard lock(accountsMutex);
    if (currentSocial) return *currentSocial;
    if (!builtInSocial) builtInSocial = std::make_unique<DesktopSocialLogin>();
    return *builtInSocial;
}
void SocialLogin::SetCurrent(SocialLogin* sdk) {
    std::lock_guard lock(accountsMutex);
    currentSocial = sdk;
}

CredentialStore& CredentialStore::Current() {
    std::lock_guard lock(accountsMutex);
    if (currentStore) return *currentStore;
    // The default constructor asks for the data folder, so the file's place is settled at the
    // first use and not at program start.
    if (!builtInStore) builtInStore = std::make_unique<CredentialStore>();
    return *builtInStore;
}
void CredentialStore::SetCurrent(CredentialStore* store) {
    std::lock_guard lock(accountsMutex);
    currentStore = store;
}

}  // namespace platform
