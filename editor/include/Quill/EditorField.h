#pragma once
// A one-line text field for numbers and short lists ("12", "-3", "4,5,6"): it takes the keyboard
// while it has the focus (one field at a time), shows its text on a world text or a UI text, and
// reports each change and the end of editing (Return, Tab, a click elsewhere, losing the focus).
#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/Handle.h"

namespace engine {
class WorldText;
}
namespace engine::ui {
class Text;
class Image;
}  // namespace engine::ui

namespace Quill {

class EditorField : public engine::Component {
public:
    engine::Handle<engine::WorldText> worldText;
    engine::Handle<engine::ui::Text> uiText;
    engine::Handle<engine::ui::Image> background;  // lit while the field has the focus
    std::string placeholder;

    std::function<void(const std::string&)> onValueChanged;
    std::function<void(const std::string&)> onEndEdit;

    const std::string& text() const { return text_; }
    // Sets the text without raising an event.
    void SetText(std::string text);
    // Typing as the keyboard does (tests and the key handler): digits, '-' and ','.
    void Type(char c);
    void Backspace();

    bool IsFocused() const { return Focused() == this; }
    // Takes the keyboard with the whole text selected: the first key typed replaces it.
    void Focus();
    // Selects the whole text again (the next key replaces it, a backspace clears it).
    void SelectAll();
    bool AllSelected() const { return selected_; }
    // Ends editing: raises onEndEdit with the text.
    void EndEdit();
    static EditorField* Focused();
    static void ClearFocus();  // ends the focused field's editing

    void Update() override;
    void OnDeactivate() override;

private:
    void Show();
    std::string text_;
    bool selected_ = false;
};

// A whole number from a field's text; false for anything else ("", "12a", "1.5").
bool ParseWholeNumber(const std::string& text, int& out);

}  // namespace Quill
