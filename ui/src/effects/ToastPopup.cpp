/*
 * Sets the text and starts the closing timer on entry, so each showing gets its own countdown;
 * both entry and exit sound.
 */
#include "Zozid/ToastPopup.h"

#include "Zozid/APSound.h"
#include "engine/ui/Text.h"

namespace Zozid {

void ToastPopup::OnWillEnter(const std::any& param) {
    APSound::Play("popup");
    if (messageText) messageText->SetText(ResultText(param));
    StartRoutine(CloseLater());
}

void ToastPopup::OnWillLeave() { APSound::Play("popup"); }

engine::Routine ToastPopup::CloseLater() {
    co_await engine::Sleep(kSeconds);
    Hide();
}

}  // namespace Zozid
