#pragma once
// A popup that shows its parameter (a text) for 2 seconds of game time and closes itself.
#include "Zozid/APPopupHandler.h"
#include "engine/Handle.h"

namespace engine::ui {
class Text;
}

namespace Zozid {

class ToastPopup : public APPopupHandler {
public:
    static constexpr float kSeconds = 2.0f;
    engine::Handle<engine::ui::Text> messageText;

    void OnWillEnter(const std::any& param) override;
    void OnWillLeave() override;
    void DoDataExchange() {}

private:
    engine::Routine CloseLater();
};

}  // namespace Zozid
