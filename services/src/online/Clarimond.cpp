/*
 * Logs a player in to Facebook, obtains the publish permission, and then shares to the feed,
 * uploads a photo or likes a page, reporting the outcome as a bool through a callback. The
 * operations run as routines that first go through coFacebookReadyForPublish, which leaves its
 * verdict in fbInit. SDK answers arrive in callbacks while the routines poll once a frame until a
 * deadline. Share and upload answers travel through the shared flags fbDone and fbCancel, which
 * must be cleared before the request goes out. Request numbers keep late answers away from those
 * flags, and answers pass through Loggable before they are logged.
 */
#include "Quorvane/SocialAPI/Clarimond.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "Quorvane/Debugger.h"
#include "Quorvane/Platform.h"
#include "Quorvane/TaskManager.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Time.h"
#include "platform/Accounts.h"
#include "platform/BoundedJson.h"

namespace Quorvane::SocialAPI {
namespace {

using Json = nlohmann::json;

// The social SDK's answers are outside text: bounded before anything parses, scrubs or dumps them.
// A refused answer reads as a discarded value, like text that is not JSON.
Json ReadAnswer(const std::string& raw) {
    // The limit is 4 << 20 = 4194304 bytes, so a longer answer is refused even when it is valid
    // JSON. Callers must test is_object or is_discarded before reading fields, since a refused
    // answer holds none.
    Json j;
    std::string why;
    if (!platform::ReadJson(raw, j, why, {.maxBytes = std::size_t{4} << 20}))
        return Json(Json::value_t::discarded);
    return j;
}
using Sdk = platform::SocialLogin;
constexpr const char* kPublish = "publish_actions";

Sdk& Social() { return Sdk::Current(); }

// Every request gets a number; an answer whose number is no longer the latest came after its
// wait gave up and must not touch the shared flags of a later operation.
int g_request = 0;
int g_lastPermissionRead = 0;  // the request number of the last permission read that answered

// Every line of this service goes to the device log directly.
void Line(const std::string& text) { engine::Log::Info(text); }

// A wait that gives up after `seconds` of real time.
struct Deadline {
    double end;
    // The end is fixed once, in engine real time: created at 100 with 30 seconds, Passed turns
    // true from 130 on.
    explicit Deadline(double seconds) : end(engine::Time::realTime() + seconds) {}
    bool Passed() const { return engine::Time::realTime() >= end; }
};

bool IsAbsoluteUrl(const std::string& url) {
    for (const char* scheme : {"https://", "http://"}) {
        const std::string s = scheme;
        if (url.rfind(s, 0) == 0 && url.size() > s.size() && url[s.size()] != '/') return true;
    }
    return false;
}

// Removes, at every depth, object entries whose key contains "token" in any letter case, so both
// "access_token" and "userToken" go. Only keys are examined, not the text of values.
void Scrub(Json& j) {
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end();) {
            std::string key = it.key();
            // The detour through unsigned char matters: std::tolower is undefined for negative
            // values, which a plain char can hold for non-ASCII bytes.
            for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (key.find("token") != std::string::npos) {
                // erase returns the iterator after the removed entry, so this branch must not
                // advance it again.
                it = j.erase(it);
            } else {
                Scrub(it.value());
                ++it;
            }
        }
    } else if (j.is_array()) {
        for (auto& e : j) Scrub(e);
    }
}

// The permission read; answers on the main thread. Returns the request number.
int RequestPermissions() {
    // The callback captures this number, which lets a waiting routine tell its own read from an
    // earlier one. Taking a number also makes every number handed out before it stale for the
    // checks against g_request.
    const int id = ++g_request;
    Social().GraphRequest(
        "/me/permissions", Sdk::GraphMethod::Get, {}, [id](const std::string& raw, const std::string&) {
            Line("Clarimond.buildPermissionList response : " + Clarimond::Loggable(raw));
            const Json j = ReadAnswer(raw);
            // The contains test has to come first: j is const, and operator[] on a const object
            // requires the key to exist.
            const bool hasData = j.is_object() && j.contains("data") && j["data"].is_array();
            Debugger::Assert(hasData, "Clarimond.buildPermissionList response has no data");
            if (hasData) {
                // Collected aside and published only when complete. An answer without data leaves
                // the previous list in place but still counts as answered below.
                std::vector<std::string> names;
                for (const auto& e : j["data"]) {
                    // A malformed entry is skipped alone; the remaining entries still count. An
                    // entry without a status is taken as granted.
                    if (!e.is_object() || !e.contains("permission") || !e["permission"].is_string()) continue;
                    // A declined or expired permission is listed with its status; only granted ones count.
                    if (e.contains("status") && e["status"] != "granted") continue;
                    names.push_back(e["permission"].get<std::string>());
                }
                std::string joined;
                for (const auto& n : names) joined += (joined.empty() ? "" : ", ") + n;
                // The move comes after the joined text is built, because names can no longer be
                // relied on afterwards.
                Clarimond::permissions = std::move(names);
                Line("permissionList : " + joined);
            }
            // Answers may arrive out of order. If read 7 answers before read 5, the value stays 7
            // and does not fall back.
            g_lastPermissionRead = std::max(g_lastPermissionRead, id);
        });
    return id;
}

// Reads the permissions and waits (bounded) for that read's answer; false when none came.
engine::Routine AwaitPermissionRead(std::shared_ptr<bool> answered) {
    // The wait also ends when a later read answers, since that number is higher than this one.
    const int id = RequestPermissions();
    const Deadline deadline(Clarimond::kRequestWaitSeconds);
    while (g_lastPermissionRead < id && !deadline.Passed()) co_await engine::NextFrame();
    *answered = g_lastPermissionRead >= id;
    if (!*answered) engine::Log::Warning("Clarimond: the permission read did not answer in time");
}

// A login answer: refused when it says so, when it is cancelled or when it carries an error.
bool LoginRefused(const std::string& raw, const std::string& error) {
    if (!error.empty()) return true;
    const Json j = ReadAnswer(raw);
    // Anything but a JSON object counts as a refusal. An object with neither field is accepted, so
    // {} passes and {"cancelled":true} does not.
    if (!j.is_object()) return true;
    if (j.contains("cancelled") && j["cancelled"] == true) return true;
    return j.contains("is_logged_in") && j["is_logged_in"] == false;
}

// Feed share: the answer sets the shared flags (while its request is still the latest).
void Share(const std::string& message, const std::string& picture) {
    Platform::SetRecoverPoint("fb");
    Sdk::FeedShare share;
    share.linkDescription = message;
    // A picture that is not an absolute web address is left out, and the share goes ahead with the
    // text alone.
    share.picture = IsAbsoluteUrl(picture) ? picture : "";
    const int id = ++g_request;
    Social().ShareFeed(share, [id](const std::string& raw, const std::string& error) {
        // The number differs once AwaitFlags has given up or another request has started; the
        // flags then belong to someone else.
        if (id != g_request) return;
        if (!error.empty()) {
            Clarimond::fbDone = false;
            Clarimond::fbCancel = true;
            return;
        }
        const Json j = ReadAnswer(raw);
        // Without a "cancelled" field fbCancel keeps its value, which is why the caller clears it
        // before sharing. A cancelled dialog ends with both flags set, so callers judge the
        // outcome by fbCancel and not by fbDone.
        if (j.is_object() && j.contains("cancelled")) Clarimond::fbCancel = j["cancelled"] == true;
        Clarimond::fbDone = true;
    });
}

// Waits (bounded) for the shared flags; a wait that gives up counts as cancelled.
engine::Routine AwaitFlags(double seconds) {
    // The caller clears both flags and sends its request before awaiting this; a flag left over
    // from an earlier operation would end the wait at once.
    const Deadline deadline(seconds);
    while (!Clarimond::fbDone && !Clarimond::fbCancel) {
        if (deadline.Passed()) {
            engine::Log::Warning("Clarimond: no answer in time; the operation counts as cancelled");
            ++g_request;  // a late answer is ignored
            Clarimond::fbCancel = true;
            break;
        }
        co_await engine::NextFrame();
    }
}

}  // namespace

// ---------------------------------------------------------------- public operations

void Clarimond::FacebookReadyToPublish(Callback callback) {
    TaskManager::StartRoutine(coFacebookReadyForPublish(std::move(callback)));
}

// The routine takes its strings by value, because it goes on after this call has returned and the
// references may no longer be valid.
void Clarimond::FacebookPost(const std::string& message, const std::string& picture, Callback callback) {
    TaskManager::StartRoutine(coFacebookPostMessage(message, picture, std::move(callback)));
}

void Clarimond::FacebookPostImage(std::weak_ptr<const Picture> image, const std::string& message,
                                  Callback callback) {
    // Refuses only an image that is already gone. The routine holds it weakly and checks again
    // after the login, since the image can disappear while the dialog is open.
    if (image.expired()) {
        engine::Log::Error("FacebookPostImage Fail : image is null");
        Platform::SafeCallback(callback, false);
        return;
    }
    TaskManager::StartRoutine(coFacebookPostImage(message, std::move(image), std::move(callback)));
}

void Clarimond::FacebookLikePage(const std::string& page, Callback callback) {
    TaskManager::StartRoutine(coFacebookLikePage(page, std::move(callback)));
}

void Clarimond::Twit(const std::string&, Callback) {}

// ---------------------------------------------------------------- inner operations

bool Clarimond::isPermissionExist(const std::string& name) {
    // An unset list means that no read has delivered one yet, which counts as not having the
    // permission.
    if (!permissions) return false;
    for (const auto& p : *permissions)
        if (p == name) return true;
    return false;
}

void Clarimond::buildPermissionList() { RequestPermissions(); }

// Flattens the top level of an answer into text: strings lose their quotes, other values keep
// their JSON form. {"id":"12","ok":true} gives id = 12 and ok = true. Anything but an object gives
// an empty map.
std::map<std::string, std::string> Clarimond::parseResult(const std::string& text) {
    std::map<std::string, std::string> out;
    const Json j = ReadAnswer(text);
    if (!j.is_object()) return out;
    for (auto& [k, v] : j.items()) out[k] = v.is_string() ? v.get<std::string>() : v.dump();
    return out;
}

std::string Clarimond::Loggable(const std::string& raw) {
    Json j = ReadAnswer(raw);
    // Only the size is reported here, because text that cannot be parsed cannot be scrubbed of its
    // tokens either.
    if (j.is_discarded()) return "(an answer of " + std::to_string(raw.size()) + " bytes that is not JSON)";
    Scrub(j);
    return j.dump();
}

// Encodes the image, posts it as a binary form field and hands the new photo's id to the callback.
// An empty id stands for every failure: encoding, reading back, the request itself, or an answer
// without an id. The image is used only until this call returns, not by the later answer.
void Clarimond::facebookUploadImage(const std::string& message, const Picture& image,
                                    std::function<void(const std::string&)> callback) {
    // The encoder writes files: the PNG goes through a scratch file of this process.
    static int scratchCount = 0;
    // The process id and the counter keep names apart between processes and between calls, as in
    // upload-4321-1.png and upload-4321-2.png.
    const auto scratch =
        std::filesystem::path(engine::Paths::DataDir()) /
        ("upload-" + std::to_string(::getpid()) + "-" + std::to_string(++scratchCount) + ".png");
    std::string png;
    if (image.image.SavePng(scratch.string())) {
        std::ifstream in(scratch, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        png = s.str();
    }
    // Runs whether or not the save worked, so a partly written file goes too. With the error code,
    // a file that was never created does not raise an exception.
    std::error_code ec;
    std::filesystem::remove(scratch, ec);
    if (png.empty()) {
        Platform::SafeCallback(callback, std::string());
        return;
    }
    Sdk::GraphForm form;
    form.fields["message"] = message;
    form.binaryField = "image";
    form.binaryFileName = image.name + ".png";
    form.binary = std::move(png);
    Social().GraphRequest("me/photos", Sdk::GraphMethod::Post, form,
                          [callback](const std::string& raw, const std::string& error) {
                              std::string id;
                              if (error.empty()) {
                                  auto fields = parseResult(raw);
                                  if (auto it = fields.find("id"); it != fields.end()) id = it->second;
                              }
                              Platform::SafeCallback(callback, id);
                          });
}

// ---------------------------------------------------------------- routines

engine::Routine Clarimond::coFacebookReadyForPublish(Callback callback) {
    // Once granted, readiness is remembered, and later operations skip the login and both dialogs.
    if (fbInit) {
        Platform::SafeCallback(callback, true);
        co_return;
    }
    fbCancel = false;
    fbDone = false;
    co_await coFacebookLogin();
    // coFacebookLogin returns no result, so its success is read from the SDK's own login state.
    if (!Social().IsLoggedIn()) {
        Platform::SafeCallback(callback, fbInit);
        co_return;
    }
    // The login already asked for this permission and read the list, so a player who granted it
    // there sees no second dialog.
    if (isPermissionExist(kPublish)) {
        fbInit = true;
        Platform::SafeCallback(callback, true);
        co_return;
    }
    // Ask for the publish permission on top of what the player granted; nothing is revoked.
    Platform::SetRecoverPoint("fb");
    // Taken before the request goes out, so that an answer arriving at once already finds its own
    // number to be the latest.
    const int id = ++g_request;
    Social().LogInWithPublishPermissions({kPublish}, [id](const std::string& raw, const std::string& error) {
        Line("FB.Login2 result:" + Loggable(raw));
        if (id != g_request) return;
        if (LoginRefused(raw, error))
            fbCancel = true;
        else
            fbDone = true;
    });
    co_await AwaitFlags(kDialogWaitSeconds);
    if (fbCancel) {
        Platform::SafeCallback(callback, fbInit);
        co_return;
    }
    // Ready only when the permission shows up as granted.
    auto answered = std::make_shared<bool>(false);
    co_await AwaitPermissionRead(answered);
    // Both conditions are needed: without an answer to this read, the list could still be the one
    // from before the dialog.
    fbInit = *answered && isPermissionExist(kPublish);
    if (!fbInit) Line("Clarimond: the publish permission was not granted");
    Platform::SafeCallback(callback, fbInit);
}

engine::Routine Clarimond::coFacebookLogin() {
    if (Social().IsLoggedIn()) co_return;
    // Shared with the callback so that the storage outlives this routine if the answer comes late.
    // No value means still waiting, true refused, false accepted.
    auto answer = std::make_shared<std::optional<bool>>();  // refused?
    const int id = ++g_request;
    Social().LogInWithPublishPermissions({kPublish},
                                         [answer, id](const std::string& raw, const std::string& error) {
                                             Line("FB.Login result:" + Loggable(raw));
                                             if (id == g_request) *answer = LoginRefused(raw, error);
                                         });
    {
        const Deadline deadline(kDialogWaitSeconds);
        while (!answer->has_value() && !deadline.Passed()) co_await engine::NextFrame();
    }
    if (!answer->has_value()) {
        // Moving the number on makes the callback skip its write when the answer arrives after
        // all.
        ++g_request;
        engine::Log::Warning("Clarimond: the login did not answer in time");
        co_return;
    }
    if (**answer) co_return;
    {
        // An accepted answer can come before the SDK reports the player as logged in, so that
        // state gets its own, separate wait.
        const Deadline deadline(kRequestWaitSeconds);
        while (!Social().IsLoggedIn() && !deadline.Passed()) co_await engine::NextFrame();
    }
    if (!Social().IsLoggedIn()) co_return;
    auto read = std::make_shared<bool>(false);
    // Awaited so that the caller finds the permission list filled in. Its result is not needed
    // here: a read that fails leaves the permission missing, and the caller then asks for it.
    co_await AwaitPermissionRead(read);
}

engine::Routine Clarimond::coFacebookPostMessage(std::string message, std::string picture,
                                                 Callback callback) {
    // The null callback is deliberate: the verdict is read from fbInit, and the player's callback
    // fires once, at the end of this routine.
    co_await coFacebookReadyForPublish(nullptr);
    if (!fbInit) {
        Platform::SafeCallback(callback, false);
        co_return;
    }
    // Cleared again because the login steps use the same flags, and a leftover fbDone would end
    // the wait before the share is answered.
    fbCancel = false;
    fbDone = false;
    Share(message, picture);
    co_await AwaitFlags(kDialogWaitSeconds);
    Platform::SafeCallback(callback, !fbCancel);
}

engine::Routine Clarimond::coFacebookPostImage(std::string message, std::weak_ptr<const Picture> image,
                                               Callback callback) {
    co_await coFacebookReadyForPublish(nullptr);
    if (!fbInit) {
        Platform::SafeCallback(callback, false);
        co_return;
    }
    fbCancel = false;
    fbDone = false;
    // The image may have been released during the login. The message is then still shared, without
    // a picture.
    if (auto picture = image.lock()) {
        const int id = ++g_request;
        facebookUploadImage(message, *picture, [id](const std::string& photo) {
            Line("_imageID  : " + photo);
            if (id != g_request) return;
            // An empty id means that the upload failed. Exactly one of the two flags ends up true,
            // and that releases AwaitFlags.
            fbCancel = photo.empty();
            fbDone = !photo.empty();
        });
        co_await AwaitFlags(kRequestWaitSeconds);
    } else {
        Share(message, "");
        co_await AwaitFlags(kDialogWaitSeconds);
    }
    Platform::SafeCallback(callback, !fbCancel);
}

engine::Routine Clarimond::coFacebookLikePage(std::string page, Callback callback) {
    co_await coFacebookReadyForPublish(nullptr);
    if (!fbInit) {
        Platform::SafeCallback(callback, false);
        co_return;
    }
    // The like keeps its own answer and stays off the shared flags, so it needs no request number.
    // A late answer writes into this shared object, which nobody reads any more.
    struct Answer {
        bool answered = false;
        bool failed = false;
    };
    auto answer = std::make_shared<Answer>();
    Sdk::GraphForm form;
    form.fields["object"] = page;
    Social().GraphRequest("/me/og.likes", Sdk::GraphMethod::Post, form,
                          [answer](const std::string& raw, const std::string& error) {
                              Line(Loggable(raw));
                              answer->failed = !error.empty();
                              answer->answered = true;
                          });
    const Deadline deadline(kRequestWaitSeconds);
    while (!answer->answered && !deadline.Passed()) co_await engine::NextFrame();
    if (!answer->answered) engine::Log::Warning("Clarimond: the like did not answer in time");
    // A timeout and a reported error both give false; failed alone would not show the timeout.
    Platform::SafeCallback(callback, answer->answered && !answer->failed);
}

// ---------------------------------------------------------------- event handlers

void Clarimond::facebookLoginFailed(const std::string& error) {
    Line("Facebook login failed: " + error);
    fbCancel = true;
}
void Clarimond::facebookReauthorizationFailed(const std::string& error) {
    Line("facebookReauthorizationFailed : " + error);
    fbCancel = true;
}
void Clarimond::facebookDialogFailed(const std::string& error) {
    Line("facebookDialogFailed: " + error);
    fbCancel = true;
}
// Raises one flag and leaves the other as it was. The conditional yields the variable itself, so
// the assignment lands in the flag that was chosen.
void Clarimond::facebookComposerCompleted(bool succeeded) {
    Line(std::string("facebookComposerCompletedEvent did succeed: ") + (succeeded ? "True" : "False"));
    (succeeded ? fbDone : fbCancel) = true;
}
void Clarimond::facebookDialogCompletedWithUrl(const std::string& url) {
    // Everything from '#' on is kept out of the log, since OAuth redirects can carry the access
    // token there. Without a '#', find gives npos and the whole address is logged.
    Line("facebookDialogCompletedWithUrl: " + url.substr(0, url.find('#')));
    fbDone = true;
}
void Clarimond::facebookGraphRequestCompleted(const std::string& answer) {
    Line("facebookGraphRequestCompleted succeed: " + Loggable(answer));
    fbDone = true;
}
void Clarimond::facebookGraphRequestFailed(const std::string& error) {
    Line("facebookGraphRequestFailed failed : " + error);
    fbCancel = true;
}
void Clarimond::twitterLoginFailed(const std::string& error) {
    Line("twitterLoginFailed : " + error);
    twCancel = true;
}
void Clarimond::twitterPostFailed(const std::string& error) {
    Line("twitterPostFailed : " + error);
    twCancel = true;
}
void Clarimond::twitterRequestSucceeded() { twDone = true; }
void Clarimond::twitterPostSucceeded() { twDone = true; }
void Clarimond::twitterSheetCompleted(bool succeeded) { (succeeded ? twDone : twCancel) = true; }

void Clarimond::ResetForTests() {
    fbInit = fbCancel = fbDone = false;
    twInit = twCancel = twDone = false;
    // Back to "never read", which is not the same state as a list that was read and came back
    // empty.
    permissions.reset();
    g_request = 0;
    g_lastPermissionRead = 0;
}

}  // namespace Quorvane::SocialAPI
