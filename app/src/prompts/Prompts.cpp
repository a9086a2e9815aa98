// The rating, feedback and update prompts, the support mail and the rating chain.
#include "tarnwhistle/Prompts.h"

#include "Quorvane/Context.h"
#include "Quorvane/ItemCatalogue.h"
#include "Quorvane/NativeInterface.h"
#include "Quorvane/Platform.h"
#include "Quorvane/PlatformContext.h"
#include "Quorvane/Profile.h"
#include "Quorvane/Services.h"
#include "Quorvane/Utils.h"
#include "Zozid/APPageManager.h"
#include "Zozid/APPopupManager.h"
#include "Zozid/APSound.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/SceneObject.h"
#include "settings/PopupLook.h"

namespace tarnwhistle {

namespace eui = engine::ui;
using engine::Color;
using engine::Handle;
using engine::SceneObject;
using Zozid::APPopupManager;
using Zozid::APSound;

// ---------------------------------------------------------------- addresses

std::string RunningPlatformName() {
#if defined(__ANDROID__)
    // Android has to be tested before Linux, because Android compilers define __linux__ as well
    // and would otherwise report "Linux".
    return "Android";
#elif defined(_WIN32)
    return "Windows";
#elif defined(__APPLE__)
    return "OSX";
#elif defined(__linux__)
    return "Linux";
#else
    return "Unknown";
#endif
}

void OpenAddress(const std::string& url) {
    // The bridge hands the address to the platform's opener as one argument, never to a shell.
    Quorvane::ExternalServices::NativeBridge()->OpenURL(url);
}

// ---------------------------------------------------------------- support mail

std::string SupportMail::GetPubId(const std::string& packageName) {
    // Splits the package name at its dots and picks one part by the first: "com.foo.bar" gives
    // "foo", and "kr.co.foo.bar" also gives "foo", since there the third part is taken. Any other
    // beginning, such as "org.foo", gives an empty string.
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (true) {
        const std::size_t dot = packageName.find('.', at);
        // The last part has no dot behind it and runs to the end of the string. An empty name
        // still yields one empty part, so parts[0] below exists for any input.
        parts.push_back(packageName.substr(at, dot == std::string::npos ? std::string::npos : dot - at));
        if (dot == std::string::npos) break;
        at = dot + 1;
    }
    std::size_t pick = 0;
    if (parts[0] == "kr")
        pick = 2;
    else if (parts[0] == "com")
        pick = 1;
    else
        return "";
    // A name can be too short for its rule: "kr.co" has two parts and no third, so the result is
    // empty.
    return pick < parts.size() ? parts[pick] : "";
}

std::string SupportMail::GetPubId() {
    engine::Log::Info("bundleId");
    return GetPubId(Quorvane::NativeInterface::GetBundleIdentifier());
}

// Rewrites each plus in the escaped text as %20, because a mail link, unlike a web form, does not
// read a plus as a space. Escaped text "a+b" comes out as "a%20b".
std::string SupportMail::EscapeURL(const std::string& text) {
    const std::string escaped = Quorvane::UrlEscape(text);
    std::string out;
    // A starting size only: each replaced plus adds two characters, and the string grows as
    // needed.
    out.reserve(escaped.size());
    for (char c : escaped) {
        if (c == '+')
            out += "%20";
        else
            out += c;
    }
    return out;
}

std::string SupportMail::Body() {
    // Read in the order adid, app version, platform, app id, publisher id.
    const std::string adid = Quorvane::Profile::ADID();
    const std::string version = Quorvane::NativeInterface::GetBundleVersion();
    const std::string os = RunningPlatformName();
    // Stays empty when there is no platform context; the mail then still has its appid line, with
    // nothing after the colon. Spaces inside the id are dropped, so "12 34" is sent as "1234".
    std::string appid;
    if (Quorvane::PlatformContext* info = Quorvane::Context::QVPlatform.Get())
        for (char c : info->appID)
            if (c != ' ') appid += c;
    const std::string pubid = GetPubId();
    // The blank lines leave the player room to write above the block of details. The order in the
    // text differs from the order of reading: appid stands before app_version here.
    return "How can we help?\n\n\n\n\n\n**************************\nadid : " + adid + "\nappid : " + appid +
           "\napp_version : " + version + "\nos : " + os + "\npubid : " + pubid +
           "\n**************************";
}

std::string SupportMail::Link() {
    // Only the body is escaped here. The address and kSubject go in as they stand, so both must
    // already be fit for a link.
    return "mailto:" + AppLinks::supportMailAddress + "?subject=" + kSubject + "&body=" + EscapeURL(Body());
}

void SupportMail::Send() {
    // The link is complete before the recover point is set, which leaves nothing but the opening
    // itself between that call and leaving the game.
    const std::string link = Link();
    Quorvane::Platform::SetRecoverPoint("support");
    OpenAddress(link);
}

// ---------------------------------------------------------------- rating chain

bool RatingChain::IsDue(int levelsDone, int gate) {
    engine::Preferences* prefs = engine::Preferences::Current();
    // The test is whether the key exists, not what it holds. With a gate of 20, 19 finished levels
    // are not enough and 20 are, until Start has written the key. Without preferences the chain is
    // not due, as its showing could not be remembered.
    return prefs && levelsDone >= gate && !prefs->HasEntry(kShownKey);
}

bool RatingChain::Start(int levelsDone, int gate) {
    // The popup is looked up before anything is stored, so a missing HavingFunPopup does not use
    // up the one showing. A true IsDue also proves that the preferences used below exist.
    if (!IsDue(levelsDone, gate) || !APPopupManager::Find("HavingFunPopup")) return false;
    engine::Preferences* prefs = engine::Preferences::Current();
    // Stored and saved before the first popup opens, so the chain counts as shown whatever the
    // player answers, even if the game ends midway.
    prefs->StoreInt(kShownKey, 1);
    prefs->Save();
    // Each step opens from the previous popup's close callback: that popup has finished its close
    // and left the stack, and the next one is on top within the same frame, so a back key never
    // falls through to what lies below the chain.
    const auto thanks = [](const std::any& r) {
        if (Zozid::ResultText(r) == "yes")
            APPopupManager::Show("ThankyouPopup", Zozid::APPageManager::CurrentPage());
    };
    return APPopupManager::Show(
        "HavingFunPopup", Zozid::APPageManager::CurrentPage(), [thanks](const std::any& r) {
            // A "yes" here leads to RatePopup and a "no" to FeedbackPopup. For example, "yes"
            // followed by "no" asks for a rating and then stops without thanks. The return value
            // of Start tells only about the opening of this first popup.
            const std::string a = Zozid::ResultText(r);
            if (a == "yes")
                APPopupManager::Show("RatePopup", Zozid::APPageManager::CurrentPage(), thanks);
            else if (a == "no")
                APPopupManager::Show("FeedbackPopup", Zozid::APPageManager::CurrentPage(), thanks);
        });
}

// ---------------------------------------------------------------- look

namespace {

// Describes one prompt for BuildPrompt. An empty cancel text means a prompt with a single button,
// and an empty art leaves the picture area blank. Prompts that set no size get 540 by 620.
struct PromptLook {
    std::string name{}, title{}, text{}, ok{}, cancel{};
    engine::Vec2 size{540, 620};
    std::function<void(SceneObject* picture)> art{};
};

// A prompt: the picture in a glow, the text, OK (green) and, when it has one, cancel (orange).
SceneObject* BuildPrompt(SceneObject* o, const PromptLook& look, std::function<void()> onOk,
                         std::function<void()> onCancel, std::function<void()> onClose) {
    // Puts the shared frame around each prompt's own text and picture. The popup classes differ in
    // the look they pass in and in the three callbacks.
    SceneObject* b = ui::PopupPanel(o, look.title, look.size);
    ui::Sprite(b, "Glow", "fx_glow", {0.5f, 1}, {0, -215}, {330, 200}, {},
               Color::FromBytes(0xff, 0xd8, 0x60, 0x90));
    // An empty holder centred on the same point as the glow. The art functions place their sprites
    // relative to its middle, so picture and glow stay aligned if both offsets are moved together.
    SceneObject* picture = eui::CreateElement("Picture", b);
    {
        auto* rt = eui::RectTransform::Of(picture);
        rt->SetAnchors({0.5f, 1}, {0.5f, 1});
        rt->SetExtraSize({200, 160});
        rt->SetAnchorOffset({0, -215});
    }
    if (look.art) look.art(picture);
    // The text follows the panel width with 80 units to spare: 460 wide on a panel of 540, 440 on
    // one of 520.
    ui::Label(b, "Text", look.text, 31, ui::kBrown, {0.5f, 0}, {0, 230}, {look.size.x - 80, 130});
    // Decides the layout of the lower row. Two buttons of 210 sit at 115 and -115, which leaves a
    // gap of 20 between them; a lone OK button is 250 wide and centred.
    const bool two = !look.cancel.empty();
    ui::Button(b,
               {.name = "OK",
                .sprite = "ui_btn_green",
                .caption = look.ok,
                .anchor = {0.5f, 0},
                .pos = {two ? 115.0f : 0.0f, 92},
                .size = {two ? 210.0f : 250.0f, 92},
                .fontSize = 36},
               std::move(onOk));
    if (two)
        ui::Button(b,
                   {.name = "Cancel",
                    .sprite = "ui_btn_orange",
                    .caption = look.cancel,
                    .anchor = {0.5f, 0},
                    .pos = {-115, 92},
                    .size = {210, 92},
                    .fontSize = 34},
                   std::move(onCancel));
    // The corner button has its own callback, so a prompt without a cancel button can still be
    // closed from the corner.
    ui::CornerCloseButton(b, std::move(onClose));
    return b;
}

// Used by the back key handlers below. A popup that is still moving or has another one above it
// must not react, or one key press could close the wrong popup.
bool OnTop(const Zozid::APPopupHandler* p) {
    return !p->IsPlayingAnimation() && APPopupManager::CurrentPopup() == p;
}

// Shared by the opening question and the thanks, so a change here shows in both.
void Heart(SceneObject* pic) {
    ui::Sprite(pic, "Heart", "set_heart", {0.5f, 0.5f}, {0, 0}, {140, 140});
    ui::Sprite(pic, "Star1", "ui_star", {0.5f, 0.5f}, {-90, 50}, {46, 46});
    ui::Sprite(pic, "Star2", "ui_star", {0.5f, 0.5f}, {92, 36}, {36, 36});
}

}  // namespace

// ---------------------------------------------------------------- having fun

HavingFunPopup* HavingFunPopup::Build(SceneObject* manager) {
    SceneObject* o = ui::ScreenObject(manager, "HavingFunPopup", 24);
    // The component is attached before the prompt is built, because the button callbacks are bound
    // to it.
    auto* popup = o->Attach<HavingFunPopup>();
    BuildPrompt(o,
                {.name = "HavingFunPopup",
                 .title = "玩得开心吗?",
                 .text = "你喜欢弹球砖块吗？\n告诉我们你的感受吧!",
                 .ok = "喜欢!",
                 .cancel = "不太喜欢",
                 .art = Heart},
                ui::On(popup, &HavingFunPopup::OnClickOK), ui::On(popup, &HavingFunPopup::OnClickCancel),
                ui::On(popup, &HavingFunPopup::OnClickClose));
    o->SetLive(false);
    return popup;
}
void HavingFunPopup::OnWillEnter(const std::any&) { APSound::Play("popup"); }
void HavingFunPopup::OnWillLeave() { APSound::Play("popup"); }
void HavingFunPopup::OnClickOK() {
    APSound::Play("btn");
    // The chain reads this string through ResultText, so it must stay exactly "yes"; likewise "no"
    // below.
    Hide("yes");
}
void HavingFunPopup::OnClickCancel() {
    APSound::Play("btn");
    Hide("no");
}
// Closing from the corner counts as a "no" and not as no answer, so within the chain it also leads
// to FeedbackPopup.
void HavingFunPopup::OnClickClose() { OnClickCancel(); }
void HavingFunPopup::OnEscape() {
    // Gives the same result as the cancel button, but without the button sound.
    if (OnTop(this)) Hide("no");
}

// ---------------------------------------------------------------- rate

RatePopup* RatePopup::Build(SceneObject* manager) {
    SceneObject* o = ui::ScreenObject(manager, "RatePopup", 24);
    auto* popup = o->Attach<RatePopup>();
    BuildPrompt(o,
                {.name = "RatePopup",
                 .title = "给我们评分",
                 .text = "喜欢这个游戏吗？\n给我们一个五星好评吧!",
                 .ok = "去评分",
                 .cancel = "以后再说",
                 .art =
                     [](SceneObject* pic) {
                         // Lays the five stars out as an arch, 75 apart from -150 to 150. The
                         // middle one (i = 2) sits highest at y 14 and is larger, 86 instead of
                         // 70; its neighbours are at 4 and the outer two at -10.
                         for (int i = 0; i < 5; ++i) {
                             const float x = -150.0f + i * 75;
                             const float y = i == 2 ? 14.0f : (i == 1 || i == 3 ? 4.0f : -10.0f);
                             ui::Sprite(pic, "Star" + std::to_string(i), "ui_star", {0.5f, 0.5f}, {x, y},
                                        {i == 2 ? 86.0f : 70.0f, i == 2 ? 86.0f : 70.0f});
                         }
                     }},
                ui::On(popup, &RatePopup::OnClickOK), ui::On(popup, &RatePopup::OnClickCancel),
                ui::On(popup, &RatePopup::OnClickClose));
    o->SetLive(false);
    return popup;
}
void RatePopup::OnWillEnter(const std::any&) { APSound::Play("popup"); }
void RatePopup::OnWillLeave() { APSound::Play("popup"); }
void RatePopup::SendRate() { Quorvane::Store::Penwick::OpenStore({}, true); }
void RatePopup::OnClickOK() {
    APSound::Play("btn");
    // The store is opened first and the popup then closes with "yes". That result says that the
    // player went to the store, not that a rating was left.
    SendRate();
    Hide("yes");
}
void RatePopup::OnClickCancel() {
    APSound::Play("btn");
    // In the chain this ends matters: the thanks follow a "yes" alone.
    Hide("no");
}
void RatePopup::OnClickClose() { OnClickCancel(); }
void RatePopup::OnEscape() {
    if (OnTop(this)) Hide("no");
}

// ---------------------------------------------------------------- feedback

FeedbackPopup* FeedbackPopup::Build(SceneObject* manager) {
    SceneObject* o = ui::ScreenObject(manager, "FeedbackPopup", 24);
    auto* popup = o->Attach<FeedbackPopup>();
    BuildPrompt(o,
                {.name = "FeedbackPopup",
                 .title = "意见反馈",
                 .text = "告诉我们哪里可以做得更好，\n我们会认真阅读每一条反馈。",
                 .ok = "写邮件",
                 .cancel = "算了",
                 .art =
                     [](SceneObject* pic) {
                         // The mail icon is a child of the badge, so it moves with the blue plate
                         // behind it.
                         SceneObject* badge = ui::Sprite(pic, "Badge", "ui_well", {0.5f, 0.5f}, {0, 0},
                                                         {150, 150}, ui::kWellSlices, ui::kBlue)
                                                  ->GetObject();
                         ui::Sprite(badge, "Mail", "set_icon_mail", {0.5f, 0.5f}, {0, 0}, {104, 104});
                     }},
                ui::On(popup, &FeedbackPopup::OnClickOK), ui::On(popup, &FeedbackPopup::OnClickCancel),
                ui::On(popup, &FeedbackPopup::OnClickClose));
    o->SetLive(false);
    return popup;
}
void FeedbackPopup::OnWillEnter(const std::any&) { APSound::Play("popup"); }
void FeedbackPopup::OnWillLeave() { APSound::Play("popup"); }
void FeedbackPopup::SendFeedback() { SupportMail::Send(); }
// This and EscapeURL only pass on to SupportMail, so the rules for the id and the escaping live in
// one place.
std::string FeedbackPopup::GetPubId() { return SupportMail::GetPubId(); }
std::string FeedbackPopup::EscapeURL(const std::string& text) { return SupportMail::EscapeURL(text); }
void FeedbackPopup::OnClickOK() {
    APSound::Play("btn");
    // Opens the mail link before closing. The "yes" that follows brings the thanks even if the
    // player then sends nothing.
    SendFeedback();
    Hide("yes");
}
void FeedbackPopup::OnClickCancel() {
    APSound::Play("btn");
    Hide("no");
}
void FeedbackPopup::OnClickClose() { OnClickCancel(); }
void FeedbackPopup::OnEscape() {
    if (OnTop(this)) Hide("no");
}

// ---------------------------------------------------------------- thank you

ThankyouPopup* ThankyouPopup::Build(SceneObject* manager) {
    SceneObject* o = ui::ScreenObject(manager, "ThankyouPopup", 24);
    auto* popup = o->Attach<ThankyouPopup>();
    // No cancel text is given, so BuildPrompt makes one centred button and the empty cancel
    // callback is not used.
    BuildPrompt(o,
                {.name = "ThankyouPopup",
                 .title = "谢谢!",
                 .text = "感谢你的支持!\n祝你玩得开心!",
                 .ok = "好的",
                 .size = {520, 580},
                 .art = Heart},
                ui::On(popup, &ThankyouPopup::OnClickOK), {}, ui::On(popup, &ThankyouPopup::OnClickClose));
    o->SetLive(false);
    return popup;
}
void ThankyouPopup::OnWillEnter(const std::any&) { APSound::Play("popup"); }
void ThankyouPopup::OnWillLeave() { APSound::Play("popup"); }
void ThankyouPopup::OnClickOK() {
    APSound::Play("btn");
    // Hides without a result, as this is the end of the chain and no callback was given when it
    // was opened there.
    Hide();
}
void ThankyouPopup::OnClickClose() { OnClickOK(); }
void ThankyouPopup::OnEscape() {
    if (OnTop(this)) Hide();
}

// ---------------------------------------------------------------- update notice

bool UpdatePopup::CheckUpdatePopup() {
    // Asking also marks the notice as seen, so a caller that gets true has to show the popup then;
    // the next call answers false. Without preferences nothing could be remembered and the notice
    // is held back.
    engine::Preferences* prefs = engine::Preferences::Current();
    if (!prefs) return false;
    // The old entry is removed and saved before the number is looked at, so it goes even when no
    // notice is due. Its value plays no part in the answer.
    if (prefs->HasEntry(kLegacyKey)) {
        prefs->RemoveEntry(kLegacyKey);
        prefs->Save();
    }
    // A missing entry counts as 0. If kNoticeNumber were 3, a stored 2 would give true and be
    // raised to 3, while a stored 3 or more would give false. Raising the constant is thus what
    // brings the notice up again.
    if (prefs->IntValue(kNumberKey, 0) >= kNoticeNumber) return false;
    prefs->StoreInt(kNumberKey, kNoticeNumber);
    prefs->Save();
    return true;
}

UpdatePopup* UpdatePopup::Build(SceneObject* manager) {
    SceneObject* o = ui::ScreenObject(manager, "UpdatePopup", 24);
    auto* popup = o->Attach<UpdatePopup>();
    // Like the thanks, a prompt with a single button: the cancel callback is empty, and OK and the
    // corner button do the same thing.
    BuildPrompt(o,
                {.name = "UpdatePopup",
                 .title = "新版本",
                 .text = "游戏已更新!\n全新关卡、更多球皮肤，\n运行更流畅。",
                 .ok = "好的",
                 .size = {540, 600},
                 .art =
                     [](SceneObject* pic) {
                         ui::Sprite(pic, "Rocket", "set_rocket", {0.5f, 0.5f}, {0, 4}, {150, 150});
                         ui::Sprite(pic, "Star1", "ui_star", {0.5f, 0.5f}, {-96, 40}, {40, 40});
                         ui::Sprite(pic, "Star2", "ui_star", {0.5f, 0.5f}, {94, -20}, {32, 32});
                     }},
                ui::On(popup, &UpdatePopup::OnClickOK), {}, ui::On(popup, &UpdatePopup::OnClickClose));
    o->SetLive(false);
    return popup;
}
void UpdatePopup::OnWillEnter(const std::any&) { APSound::Play("popup"); }
void UpdatePopup::OnWillLeave() { APSound::Play("popup"); }
void UpdatePopup::OnClickOK() {
    APSound::Play("btn");
    Hide();
}
// Goes through OnClickOK, so closing from the corner makes the same button sound and also hides
// without a result.
void UpdatePopup::OnClickClose() { OnClickOK(); }
void UpdatePopup::OnEscape() {
    if (OnTop(this)) Hide();
}

}  // namespace tarnwhistle
