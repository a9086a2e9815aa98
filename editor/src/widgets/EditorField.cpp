/*
 * A small text field for numbers and comma lists, where one shared handle says which field has the
 * focus. Focus ends the edit of the previous field, Update feeds key presses to the focused one,
 * and Show redraws after a change. Typing and Backspace report through onValueChanged and EndEdit
 * through onEndEdit, while SetText reports nothing.
 */
#include "Quill/EditorField.h"

#include <charconv>

#include "engine/SceneObject.h"
#include "engine/media/Input.h"
#include "engine/media/Text.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace Quill {

namespace {

engine::Handle<EditorField> focused;

struct KeyChar {
    engine::KeyId key;
    char c;
};
// Keys outside this table type nothing.
constexpr KeyChar kKeys[] = {
    {engine::KeyId::Alpha0, '0'}, {engine::KeyId::Alpha1, '1'}, {engine::KeyId::Alpha2, '2'},
    {engine::KeyId::Alpha3, '3'}, {engine::KeyId::Alpha4, '4'}, {engine::KeyId::Alpha5, '5'},
    {engine::KeyId::Alpha6, '6'}, {engine::KeyId::Alpha7, '7'}, {engine::KeyId::Alpha8, '8'},
    {engine::KeyId::Alpha9, '9'}, {engine::KeyId::Minus, '-'},  {engine::KeyId::Comma, ','},
};

}  // namespace

// Leaves `out` untouched on failure. from_chars takes a minus but no plus, so a plus is skipped by
// hand: "+12" gives 12. "2x" fails because parsing stops before the end, and a number too large
// for int fails through the error code.
bool ParseWholeNumber(const std::string& text, int& out) {
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = first + text.size();
    if (*first == '+') ++first;
    int value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last) return false;
    out = value;
    return true;
}

void EditorField::SetText(std::string text) {
    text_ = std::move(text);
    Show();
}

void EditorField::Type(char c) {
    // After Focus or SelectAll the first key replaces the whole text instead of adding to it.
    if (selected_) text_.clear();
    selected_ = false;
    if (text_.size() >= 64) return;
    text_.push_back(c);
    Show();
    if (onValueChanged) onValueChanged(text_);
}

void EditorField::Backspace() {
    // A selected text is cleared whole, otherwise one character goes. With nothing selected and
    // nothing to delete, no change is reported.
    if (selected_)
        text_.clear();
    else if (!text_.empty())
        text_.pop_back();
    else
        return;
    selected_ = false;
    Show();
    if (onValueChanged) onValueChanged(text_);
}

EditorField* EditorField::Focused() { return focused.Get(); }

void EditorField::Focus() {
    if (IsFocused()) return;
    // The previous field ends its edit, callback included, before this one takes the focus.
    ClearFocus();
    focused = engine::Handle<EditorField>(this);
    selected_ = true;
    Show();
}

void EditorField::SelectAll() {
    selected_ = IsFocused();
    Show();
}

void EditorField::EndEdit() {
    // The focus is dropped before the callback runs, so a ClearFocus made from inside onEndEdit
    // does not end the same edit again.
    if (IsFocused()) focused = {};
    selected_ = false;
    Show();
    if (onEndEdit) onEndEdit(text_);
}

void EditorField::ClearFocus() {
    if (EditorField* f = focused.Get()) f->EndEdit();
    focused = {};
}

void EditorField::Update() {
    if (!IsFocused()) return;
    engine::InputSystem* input = engine::Input::Current();
    if (!input) return;
    // Several keys pressed in one frame are typed in table order.
    for (const KeyChar& k : kKeys)
        if (input->KeyPressed(k.key)) Type(k.c);
    if (input->KeyPressed(engine::KeyId::Backspace)) Backspace();
    // Escape ends the edit just as Return does: the typed text stays and is reported.
    if (input->KeyPressed(engine::KeyId::Return) || input->KeyPressed(engine::KeyId::Escape)) EndEdit();
}

void EditorField::OnDeactivate() {
    // A field that is switched off gives up the focus without calling onEndEdit.
    if (IsFocused()) focused = {};
}

void EditorField::Show() {
    const bool lit = IsFocused();
    // The placeholder shows only in an empty field without focus; a focused empty field shows just
    // the caret.
    std::string shown = text_.empty() && !lit ? placeholder : text_;
    // A selected text shows in brackets; the caret stands after the text otherwise.
    if (lit && selected_ && !text_.empty())
        shown = "[" + shown + "]";
    else if (lit)
        shown += "|";
    if (engine::WorldText* t = worldText.Get()) t->SetText(shown);
    if (engine::ui::Text* t = uiText.Get()) t->SetText(shown);
    if (engine::ui::Image* b = background.Get())
        b->SetColor(lit ? engine::Color{0.98f, 0.93f, 0.70f, 1} : engine::Color{0.93f, 0.94f, 0.96f, 1});
}

}  // namespace Quill
