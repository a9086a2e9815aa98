// The pause, settings, quit and help popups.
#include "tarnwhistle/SettingPopups.h"

#include "PopupLook.h"
#include "Quorvane/APLNManager.h"
#include "Quorvane/Platform.h"
#include "Zozid/APPageManager.h"
#include "Zozid/APPopupManager.h"
#include "Zozid/APSound.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/SceneObject.h"
#include "engine/ui/Toggle.h"
#include "tarnwhistle/Prompts.h"

namespace tarnwhistle {

namespace eui = engine::ui;
using engine::Color;
using engine::Handle;
using engine::SceneObject;
using Zozid::APPopupManager;
using Zozid::APSound;

namespace {

// One toggle drives music and effects together; the click is heard only when sound is now on.
void ApplySoundSwitch(eui::Toggle* toggle) {
    // Without a toggle the music setting is used, so the effects are brought in line with the
    // music.
    const bool on = toggle ? toggle->isOn() : APSound::EnableBGM();
    // Both switches must be set before Play below. In the reverse order, turning sound off would
    // click and turning it on would be silent.
    APSound::SetEnableSFX(on);
    APSound::SetEnableBGM(on);
    APSound::Save();
    APSound::Play("btn");
}

// A caption that reads as a link at the foot of a panel.
eui::Button* LinkButton(SceneObject* panel, const std::string& name, const std::string& caption,
                        std::function<void()> onClick) {
    eui::Button* b = ui::Button(panel, {.name = name, .anchor = {0.5f, 0}, .pos = {0, 44}, .size = {260, 52}},
                                std::move(onClick));
    // The text and underline go under "Look", the button's visible child, so they move with it.
    SceneObject* look = b->GetObject()->Find("Look");
    ui::Label(look, "Text", caption, 26, Color::FromBytes(0xa0, 0x70, 0x40), {0.5f, 0.5f}, {0, 2}, {260, 40});
    // The width comes from the caption's byte count, not its characters. A four-character Chinese
    // caption is 12 bytes in UTF-8, giving 108, close to four glyphs at size 26; a Latin caption
    // would get 9 per letter.
    ui::Plain(look, "Underline", Color::FromBytes(0xc8, 0x9a, 0x60), {0.5f, 0.5f}, {0, -15},
              {static_cast<float>(caption.size()) * 9.0f, 2});
    return b;
}

// Guards the escape key: a popup still animating, or covered by another popup, must not close.
// Without it one key press could hide a popup below the one the player is looking at.
bool OnTop(const Zozid::APPopupHandler* p) {
    return !p->IsPlayingAnimation() && APPopupManager::CurrentPopup() == p;
}

}  // namespace

// ---------------------------------------------------------------- pause

PlaySettingPopup* PlaySettingPopup::Build(SceneObject* manager) {
    // The component sits on the screen object, while the controls go under the panel that
    // PopupPanel returns. The popup is built once, left inactive at the end, and reads its
    // settings when it enters.
    SceneObject* o = ui::ScreenObject(manager, "PlaySettingPopup", 20);
    auto* popup = o->Attach<PlaySettingPopup>();
    SceneObject* b = ui::PopupPanel(o, "暂停", {560, 630});

    ui::Button(b,
               {.name = "Play",
                .sprite = "ui_btn_green",
                .caption = "继续游戏",
                .anchor = {0.5f, 1},
                .pos = {0, -175},
                .size = {360, 104},
                .fontSize = 42,
                .icon = "set_icon_play",
                .iconSize = {54, 54}},
               ui::On(popup, &PlaySettingPopup::OnClickPlay));

    // The four round buttons stand 120 apart and are 104 wide, leaving gaps of 16. The outer edges
    // reach 232 from the centre, inside the panel's 280.
    ui::RoundButton(b, "Home", "ui_btn_orange", "set_icon_home", "主页", {-180, -290},
                    ui::On(popup, &PlaySettingPopup::OnClickHome));
    ui::RoundButton(b, "Level", "ui_btn_orange", "set_icon_levels", "关卡", {-60, -290},
                    ui::On(popup, &PlaySettingPopup::OnClickLevel));
    ui::RoundButton(b, "Reset", "ui_btn_orange", "set_icon_restart", "重玩", {60, -290},
                    ui::On(popup, &PlaySettingPopup::OnClickReset));
    ui::RoundButton(b, "Help", "ui_btn_orange", "set_icon_help", "帮助", {180, -290},
                    ui::On(popup, &PlaySettingPopup::OnClickHelp));

    SceneObject* sound = ui::Row(b, "Sound", "set_icon_sound", ui::kOrange, "声音", {0, -475}, {470, 96});
    // Anchored to the row's right edge: the 128-wide switch centred at -86 ends 22 short of it.
    // The handle is kept so entering can refresh the switch.
    popup->soundToggle = Handle<eui::Toggle>(
        ui::Switch(sound, "Toggle", {1, 0.5f}, {-86, 0}, ui::On(popup, &PlaySettingPopup::OnClickSound)));

    LinkButton(b, "GDPR", "服务条款", ui::On(popup, &PlaySettingPopup::OnClickGDPR));
    ui::CornerCloseButton(b, ui::On(popup, &PlaySettingPopup::OnClickClose));
    o->SetLive(false);
    return popup;
}

void PlaySettingPopup::OnWillEnter(const std::any&) {
    APSound::Play("popup");
    // Set quietly, because an ordinary change would run OnClickSound, which saves and plays a
    // click. The music setting can stand for both, since ApplySoundSwitch writes them alike.
    if (eui::Toggle* t = soundToggle.Get()) t->SetOnQuietly(APSound::EnableBGM());
}

void PlaySettingPopup::OnWillLeave() { APSound::Play("popup"); }

// Shared by the buttons that lead elsewhere. The popup does not navigate itself; the word goes out
// with Hide, and the opener must know the same words.
void PlaySettingPopup::Close(const char* result) {
    APSound::Play("btn");
    Hide(result);
}

// Closing and continuing both hide without a result, so neither asks for anything beyond leaving
// the pause.
void PlaySettingPopup::OnClickClose() {
    APSound::Play("btn");
    Hide();
}
void PlaySettingPopup::OnClickPlay() {
    APSound::Play("btn");
    Hide();
}
// Escape hides without the button click; the popup's own leaving sound still plays.
void PlaySettingPopup::OnEscape() {
    if (OnTop(this)) Hide();
}
void PlaySettingPopup::OnClickHome() { Close("home"); }
void PlaySettingPopup::OnClickLevel() { Close("level"); }
void PlaySettingPopup::OnClickHelp() { Close("help"); }
void PlaySettingPopup::OnClickReset() { Close("reset"); }
void PlaySettingPopup::OnClickSound() { ApplySoundSwitch(soundToggle.Get()); }

void PlaySettingPopup::OnClickGDPR() {
    // Marked before the address opens, since opening it takes the player out of the app and the
    // return has to be recognised.
    Quorvane::Platform::SetRecoverPoint("privacypolicynotice");
    OpenAddress(AppLinks::termsPageURL + "/faq/terms_private?os=" + RunningPlatformName());
}

// ---------------------------------------------------------------- settings

LevelSettingPopup* LevelSettingPopup::Build(SceneObject* manager) {
    SceneObject* o = ui::ScreenObject(manager, "LevelSettingPopup", 20);
    auto* popup = o->Attach<LevelSettingPopup>();
    // The 700 height is the one DrawConnectButton uses while the cloud section is offered; change
    // both together.
    SceneObject* b = ui::PopupPanel(o, "设置", {560, 700});

    // The main page's own section of the scene stays hidden; both openers see the same popup.
    SceneObject* mainPart = eui::CreateElement("MainPageParent", b);
    eui::RectTransform::Of(mainPart)->Stretch();
    mainPart->SetLive(false);
    popup->mainPageParent = Handle<SceneObject>(mainPart);
    SceneObject* part = eui::CreateElement("LevelPageParent", b);
    // Stretched over the panel so that children anchored to this part line up as if they were
    // placed on the panel directly.
    eui::RectTransform::Of(part)->Stretch();
    popup->levelPageParent = Handle<SceneObject>(part);

    SceneObject* sound = ui::Row(part, "Sound", "set_icon_sound", ui::kOrange, "声音", {0, -170}, {470, 96});
    popup->soundToggle = Handle<eui::Toggle>(
        ui::Switch(sound, "Toggle", {1, 0.5f}, {-86, 0}, ui::On(popup, &LevelSettingPopup::OnClickSound)));
    // The rows are 110 apart and 96 high, which leaves 14 between them.
    SceneObject* push = ui::Row(part, "Push", "set_icon_bell", ui::kBlue, "每日提醒", {0, -280}, {470, 96});
    popup->pushToggle = Handle<eui::Toggle>(
        ui::Switch(push, "Toggle", {1, 0.5f}, {-86, 0}, ui::On(popup, &LevelSettingPopup::OnClickPush)));

    ui::Button(part,
               {.name = "Help",
                .sprite = "ui_btn_orange",
                .caption = "帮助",
                .anchor = {0.5f, 1},
                .pos = {-118, -415},
                .size = {226, 92},
                .fontSize = 34,
                .icon = "set_icon_help",
                .iconSize = {46, 46}},
               ui::On(popup, &LevelSettingPopup::OnClickHelp));
    // Help and Contact are 226 wide and centred at -118 and 118, so they leave 10 between them and
    // together span 462, nearly the rows' 470.
    ui::Button(part,
               {.name = "Contact",
                .sprite = "ui_btn_green",
                .caption = "联系我们",
                .anchor = {0.5f, 1},
                .pos = {118, -415},
                .size = {226, 92},
                .fontSize = 32,
                .icon = "set_icon_mail",
                .iconSize = {46, 46}},
               ui::On(popup, &LevelSettingPopup::OnClickContact));

    // A container of its own lets the two cloud buttons be hidden together without touching which
    // of them is current.
    SceneObject* cloud = eui::CreateElement("Cloud", part);
    eui::RectTransform::Of(cloud)->Stretch();
    popup->cloudSection = Handle<SceneObject>(cloud);
    eui::Button* connect = ui::Button(cloud,
                                      {.name = "Connect",
                                       .sprite = "ui_btn_green",
                                       .caption = "连接云存档",
                                       .anchor = {0.5f, 1},
                                       .pos = {0, -525},
                                       .size = {460, 88},
                                       .fontSize = 32},
                                      ui::On(popup, &LevelSettingPopup::OnClickConnect));
    popup->connectButton = Handle<SceneObject>(connect->GetObject());
    // Occupies the same place as the connect button. DrawConnectButton keeps one of the two live
    // at a time, so they do not overlap on screen.
    eui::Button* disconnect = ui::Button(cloud,
                                         {.name = "Disconnect",
                                          .sprite = "ui_btn_orange",
                                          .caption = "断开云存档",
                                          .anchor = {0.5f, 1},
                                          .pos = {0, -525},
                                          .size = {460, 88},
                                          .fontSize = 32},
                                         ui::On(popup, &LevelSettingPopup::OnClickDisconnect));
    popup->disconnectButton = Handle<SceneObject>(disconnect->GetObject());

    LinkButton(b, "GDPR", "隐私政策", ui::On(popup, &LevelSettingPopup::OnClickGDPR));
    ui::CornerCloseButton(b, ui::On(popup, &LevelSettingPopup::OnClickClose));
    o->SetLive(false);
    return popup;
}

void LevelSettingPopup::OnWillEnter(const std::any&) {
    APSound::Play("popup");
    // The toggles are reloaded on each entry because the settings may have changed since the last
    // one. Quiet setting keeps the sound and push handlers from running as if the player had
    // tapped.
    if (eui::Toggle* t = soundToggle.Get()) t->SetOnQuietly(APSound::EnableBGM());
    if (eui::Toggle* t = pushToggle.Get()) t->SetOnQuietly(Zozid::APLNManager::IsEnabled());
    DrawConnectButton();
    // Whatever state the two sections were left in, entering puts the popup back on the level
    // page's section.
    if (mainPageParent) mainPageParent->SetLive(false);
    if (levelPageParent) levelPageParent->SetLive(true);
}

void LevelSettingPopup::OnWillLeave() { APSound::Play("popup"); }

void LevelSettingPopup::DrawConnectButton() {
    engine::Preferences* prefs = engine::Preferences::Current();
    // A missing store or key counts as not connected, so the connect button is the one shown.
    const bool connected = prefs && prefs->IntValue("DATA_SYNC_FIREBASE", 0) != 0;
    if (connectButton) connectButton->SetLive(!connected);
    if (disconnectButton) disconnectButton->SetLive(connected);
    // Without the cloud-save screens the section would lead nowhere.
    const bool offered = APPopupManager::Find(kConnectPopup) && APPopupManager::Find(kDisconnectPopup);
    // Both cloud popups must be registered; with just one of them, the section stays hidden.
    if (cloudSection) cloudSection->SetLive(offered);
    // The section's parent is the panel itself. Without the cloud buttons it shrinks by 100, from
    // 700 to 600. Controls anchored to the top keep their place, while the link at the foot moves
    // up with the bottom edge.
    if (SceneObject* body = levelPageParent ? levelPageParent->Parent() : nullptr)
        eui::RectTransform::Of(body)->SetExtraSize({560, offered ? 700.0f : 600.0f});
}

void LevelSettingPopup::OnClickClose() {
    APSound::Play("btn");
    Hide();
}
void LevelSettingPopup::OnEscape() {
    if (OnTop(this)) Hide();
}
// Hides first and hands "help" to the opener, so the help popup is not stacked on this one from
// here.
void LevelSettingPopup::OnClickHelp() {
    APSound::Play("btn");
    Hide("help");
}
void LevelSettingPopup::OnClickSound() { ApplySoundSwitch(soundToggle.Get()); }

void LevelSettingPopup::OnClickPush() {
    eui::Toggle* t = pushToggle.Get();
    // Does nothing when the toggle already agrees with the stored setting, which avoids
    // registering or cancelling the reminders a second time. The click is skipped too.
    if (!t || t->isOn() == Zozid::APLNManager::IsEnabled()) return;
    Zozid::APLNManager::SetIsEnabled(t->isOn());
    if (t->isOn())
        Zozid::APLNManager::RegisterInOrder();
    else
        Zozid::APLNManager::Unregister();
    APSound::Play("btn");
}

void LevelSettingPopup::OnClickContact() {
    APSound::Play("btn");
    SendFeedback();
}

void LevelSettingPopup::OnClickConnect() {
    // The callback runs later, when this popup may already be gone; the handle then gives null and
    // nothing is redrawn.
    Handle<LevelSettingPopup> self(this);
    // This popup is not hidden here. When the callback comes, the stored sync flag is read again
    // and the buttons swap if the player connected.
    APPopupManager::Show(kConnectPopup, Zozid::APPageManager::CurrentPage(), [self](const std::any&) {
        if (LevelSettingPopup* p = self.Get()) p->DrawConnectButton();
    });
}

void LevelSettingPopup::OnClickDisconnect() {
    Handle<LevelSettingPopup> self(this);
    // Mirrors the connect path: the redraw relies on the stored flag, not on the result handed to
    // the callback, so a cancelled disconnect leaves the same button showing.
    APPopupManager::Show(kDisconnectPopup, Zozid::APPageManager::CurrentPage(), [self](const std::any&) {
        if (LevelSettingPopup* p = self.Get()) p->DrawConnectButton();
    });
}

void LevelSettingPopup::OnClickGDPR() {
    // The same recover point name as in the pause popup, so a return from either page is treated
    // alike.
    Quorvane::Platform::SetRecoverPoint("privacypolicynotice");
    OpenAddress(AppLinks::privacyPageURL);
}

// This and the two functions below only forward to SupportMail, so changes to the mail's content
// belong there.
void LevelSettingPopup::SendFeedback() { SupportMail::Send(); }
std::string LevelSettingPopup::GetPubId() { return SupportMail::GetPubId(); }
std::string LevelSettingPopup::EscapeURL(const std::string& text) { return SupportMail::EscapeURL(text); }

// ---------------------------------------------------------------- quit

QuitPopup* QuitPopup::Build(SceneObject* manager) {
    SceneObject* o = ui::ScreenObject(manager, "QuitPopup", 22);
    auto* popup = o->Attach<QuitPopup>();
    SceneObject* b = ui::PopupPanel(o, "退出", {520, 440});
    // Kept in a handle because OnWillEnter swaps the question to suit the page that asks; the app
    // question is just the starting text.
    popup->text = Handle<eui::Text>(
        ui::Label(b, "Text", kAppQuestion, 38, ui::kBrown, {0.5f, 0.5f}, {0, 30}, {440, 130}));
    ui::Button(b,
               {.name = "Yes",
                .sprite = "ui_btn_orange",
                .caption = "确定",
                .anchor = {0.5f, 0},
                .pos = {-115, 92},
                .size = {200, 92},
                .fontSize = 38},
               ui::On(popup, &QuitPopup::OnClickYes));
    ui::Button(b,
               {.name = "No",
                .sprite = "ui_btn_green",
                .caption = "取消",
                .anchor = {0.5f, 0},
                .pos = {115, 92},
                .size = {200, 92},
                .fontSize = 38},
               ui::On(popup, &QuitPopup::OnClickNo));
    ui::CornerCloseButton(b, ui::On(popup, &QuitPopup::OnClickClose));
    o->SetLive(false);
    return popup;
}

void QuitPopup::OnWillEnter(const std::any& param) {
    APSound::Play("popup");
    // The early return leaves callParam, isPlayPage and the text untouched, so the question and
    // the meaning of Yes stay paired.
    if (!param.has_value()) return;  // shown again without a word: as it was last time
    // The pointer form of any_cast gives null on a type mismatch instead of throwing. Both types
    // are tried because a string literal put in std::any is held as const char*. A null char
    // pointer or another type clears the word, which makes this the quit-the-app question.
    if (const auto* s = std::any_cast<std::string>(&param))
        callParam = *s;
    else if (const auto* c = std::any_cast<const char*>(&param); c && *c)
        callParam = std::string(*c);
    else
        callParam.reset();
    // "play" and "level" share one question but not one outcome, so OnClickYes looks at callParam
    // and not at this flag. An empty callParam equals neither.
    isPlayPage = callParam == "play" || callParam == "level";
    if (text) text->SetText(isPlayPage ? kPlayQuestion : kAppQuestion);
}

void QuitPopup::OnWillLeave() { APSound::Play("popup"); }

void QuitPopup::OnClickYes() {
    APSound::Play("btn");
    // The word received decides the word sent: "play" answers "main" and "level" answers "level".
    // Anything else, an empty callParam included, ends the app through the engine without hiding
    // the popup.
    if (callParam == "play") {
        Hide("main");
    } else if (callParam == "level") {
        Hide("level");
    } else if (engine::Engine* eng = engine::Engine::Current()) {
        engine::Log::Info("QuitPopup: the player quits the app");
        eng->Quit();  // the quit hooks store "lastPlayed" and save the wallet
    }
}

// No, the corner button and Escape all answer "no", so the opener has one word to test for a
// refusal.
void QuitPopup::OnClickNo() {
    APSound::Play("btn");
    Hide("no");
}
void QuitPopup::OnClickClose() { OnClickNo(); }
// Calls Hide directly, not OnClickNo, so the key press makes no button click.
void QuitPopup::OnEscape() {
    if (OnTop(this)) Hide("no");
}

// ---------------------------------------------------------------- help

HowToPlayPopup* HowToPlayPopup::Build(SceneObject* manager) {
    SceneObject* o = ui::ScreenObject(manager, "HowToPlayPopup", 22);
    auto* popup = o->Attach<HowToPlayPopup>();
    SceneObject* b = ui::PopupPanel(o, "玩法说明", {580, 830});

    // y is the card's centre, measured down from the panel's top edge.
    struct Step {
        const char* text;
        float y;
    };
    // The cards are 185 apart and 166 high, so 19 shows between them. The last ends at 653 of the
    // panel's 830; the button's top is 134 above the bottom, which leaves 43 between card and
    // button.
    const Step steps[3] = {{"拖动手指瞄准，\n松开即可发射小球。", -200},
                           {"小球每击中砖块一次，\n砖块上的数字减1，\n减到0砖块就会破碎。", -385},
                           {"每回合砖块下移一行，\n别让砖块碰到底线!", -570}};
    // The index also selects the drawing below, so the order of steps must match the branches.
    // Object names and badges count from 1.
    for (int i = 0; i < 3; ++i) {
        SceneObject* card =
            ui::Sprite(b, "Step" + std::to_string(i + 1), "ui_well", {0.5f, 1}, {0, steps[i].y}, {500, 166},
                       ui::kWellSlices, Color(0.88f, 0.66f, 0.36f, 0.25f))
                ->GetObject();
        SceneObject* pic = ui::Sprite(card, "Picture", "ui_well", {0, 0.5f}, {90, 0}, {150, 140},
                                      ui::kWellSlices, Color::FromBytes(0x23, 0x2a, 0x5c))
                               ->GetObject();
        // Centred at 340 and 300 wide, the text runs from 190 to 490 inside the 500-wide card. The
        // picture ends at 165, so the two stay 25 apart.
        eui::Text* t =
            ui::Label(card, "Text", steps[i].text, 28, ui::kBrown, {0, 0.5f}, {340, 0}, {300, 150});
        t->SetAlignment(engine::BoxAlign::MiddleLeft);
        // Aiming: four guide dots climb from (12, 44) to (42, 104) in steps of 10 across and 20
        // up, leading from the shooter at the bottom to the ball near the top.
        if (i == 0) {
            for (int d = 0; d < 4; ++d)
                ui::Sprite(pic, "Guide", "obj_guide", {0.5f, 0}, {12.0f + d * 10, 44.0f + d * 20}, {12, 12});
            ui::Sprite(pic, "Ball", "obj_ball", {0.5f, 0}, {52, 118}, {22, 22});
            ui::Sprite(pic, "Shooter", "obj_shooter", {0.5f, 0}, {0, 16}, {46, 40});
            ui::Sprite(pic, "Hand", "tut_hand", {0.5f, 0}, {-34, 12}, {50, 56});
        } else if (i == 1) {
            // Hitting: the brick covers heights -13 to 57, so the spark at -14 sits on its lower
            // edge with the ball just beneath. The number is a child of the brick and moves with
            // it.
            SceneObject* brick =
                ui::Sprite(pic, "Brick", "obj_brick_3", {0.5f, 0.5f}, {0, 22}, {92, 70})->GetObject();
            ui::Label(brick, "Life", "3", 34, Color::White(), {0.5f, 0.5f}, {0, 0}, {80, 60}, true);
            ui::Sprite(pic, "Ball", "obj_ball", {0.5f, 0.5f}, {-26, -42}, {22, 22});
            ui::Sprite(pic, "Spark", "fx_star", {0.5f, 0.5f}, {-14, -14}, {34, 34}, {},
                       Color::FromBytes(0xff, 0xe0, 0x70));
        } else {
            // Losing: the second brick hangs 28 lower than the first. Its bottom edge is at -23.5,
            // still 16.5 above the centre of the line at -40, so it is drawn close to the line but
            // not touching it.
            ui::Sprite(pic, "Brick1", "obj_brick_1", {0.5f, 0.5f}, {-36, 28}, {62, 47});
            ui::Sprite(pic, "Brick2", "obj_brick_5", {0.5f, 0.5f}, {30, 0}, {62, 47});
            ui::Plain(pic, "Line", Color::FromBytes(0xff, 0x3b, 0x3b), {0.5f, 0.5f}, {0, -40}, {130, 4});
            ui::Sprite(pic, "Warning", "icon_warning", {0.5f, 0.5f}, {-46, -18}, {30, 30});
        }
        // The step's number on a badge over the picture's corner.
        SceneObject* badge =
            ui::Sprite(card, "Number", "ui_well", {0, 1}, {22, -20}, {46, 46}, ui::kWellSlices, ui::kOrange)
                ->GetObject();
        ui::Label(badge, "Text", std::to_string(i + 1), 28, Color::White(), {0.5f, 0.5f}, {0, 1}, {46, 46},
                  true);
    }
    // The button and the corner cross share one handler, since the page has nothing to confirm or
    // cancel.
    ui::Button(b,
               {.name = "OK",
                .sprite = "ui_btn_green",
                .caption = "知道了",
                .anchor = {0.5f, 0},
                .pos = {0, 86},
                .size = {260, 96},
                .fontSize = 38},
               ui::On(popup, &HowToPlayPopup::OnClickClose));
    ui::CornerCloseButton(b, ui::On(popup, &HowToPlayPopup::OnClickClose));
    o->SetLive(false);
    return popup;
}

// The parameter is ignored and nothing is refreshed, because the page's content is fixed when it
// is built.
void HowToPlayPopup::OnWillEnter(const std::any&) { APSound::Play("popup"); }
void HowToPlayPopup::OnWillLeave() { APSound::Play("popup"); }
void HowToPlayPopup::OnClickClose() {
    APSound::Play("btn");
    Hide();
}
// Uses the same guard as the other popups, so Escape closes the help page before whatever lies
// beneath it.
void HowToPlayPopup::OnEscape() {
    if (OnTop(this)) Hide();
}

}  // namespace tarnwhistle
