#pragma once
// Social publishing on Facebook through the social SDK's seam (platform/Accounts.h): make sure the
// player is logged in with the publish permission, post a message with a picture link to the
// feed, post an image to the photos, like a page. Each operation runs as a routine on the task
// runner and answers its callback with one bool (true: done). No game screen calls it.
//
//   FacebookReadyToPublish(cb)                      the readiness alone
//   FacebookPost(message, pictureUrl, cb)           readiness, then the feed share dialog
//   FacebookPostImage(picture, message, cb)         readiness, then the photo upload
//   FacebookLikePage(pageUrl, cb)                   readiness, then the like
//
// Readiness asks for the publish permission on top of what the player granted (nothing is revoked)
// and reports ready only when a fresh permission read shows it granted. Every wait for the SDK or
// the player has a bound; an answer that comes after it is ignored. Access tokens never reach the
// log. One Facebook operation runs at a time: the flags below are shared.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Routine.h"
#include "engine/media/Image.h"

namespace Quorvane::SocialAPI {

class Clarimond {
public:
    using Callback = std::function<void(bool)>;
    // A picture to upload; the upload's file name is its name + ".png".
    struct Picture {
        std::string name;
        engine::Image image;
    };

    // Seconds of real time: a dialog waits for the player, a request for the network.
    static constexpr double kDialogWaitSeconds = 120;
    static constexpr double kRequestWaitSeconds = 30;

    static inline bool fbInit = false;
    static inline bool fbCancel = false;
    static inline bool fbDone = false;
    static inline std::optional<std::vector<std::string>> permissions;  // granted, from the last read
    static inline bool twInit = false, twCancel = false, twDone = false;

    static void FacebookReadyToPublish(Callback callback);
    static void FacebookPost(const std::string& message, const std::string& picture, Callback callback);
    static void FacebookPostImage(std::weak_ptr<const Picture> image, const std::string& message,
                                  Callback callback);
    static void FacebookLikePage(const std::string& page, Callback callback);
    static void Twit(const std::string& message, Callback callback);  // no Twitter: never answers

    static bool isPermissionExist(const std::string& name);
    static void buildPermissionList();
    // The answer text's JSON object as key -> value (texts as they stand, anything else as JSON).
    static std::map<std::string, std::string> parseResult(const std::string& text);
    static void facebookUploadImage(const std::string& message, const Picture& image,
                                    std::function<void(const std::string& id)> callback);

    static engine::Routine coFacebookReadyForPublish(Callback callback);
    static engine::Routine coFacebookLogin();
    static engine::Routine coFacebookPostMessage(std::string message, std::string picture, Callback callback);
    static engine::Routine coFacebookPostImage(std::string message, std::weak_ptr<const Picture> image,
                                               Callback callback);
    static engine::Routine coFacebookLikePage(std::string page, Callback callback);

    // Handlers of a social plugin's events (nothing connects them yet).
    static void facebookLoginFailed(const std::string& error);
    static void facebookReauthorizationFailed(const std::string& error);
    static void facebookDialogFailed(const std::string& error);
    static void facebookComposerCompleted(bool succeeded);
    static void facebookDialogCompletedWithUrl(const std::string& url);
    static void facebookGraphRequestCompleted(const std::string& answer);
    static void facebookGraphRequestFailed(const std::string& error);
    static void twitterLoginFailed(const std::string& error);
    static void twitterPostFailed(const std::string& error);
    static void twitterRequestSucceeded();
    static void twitterPostSucceeded();
    static void twitterSheetCompleted(bool succeeded);

    // The answer text as the log may show it: no member whose name holds "token".
    static std::string Loggable(const std::string& raw);
    static void ResetForTests();
};

}  // namespace Quorvane::SocialAPI
