#pragma once
// A single- or multi-line text entry with a caret and a selection.
//
// Text is UTF-8; caret and selection positions count characters (code points). Typed text
// passes the content type's rule (digits for IntegerNumber and Pin, one '@' for
// EmailAddress...) and the character limit; Password and Pin show '*' for each character
// in `textComponent`. Selecting the field focuses it (all text selected), Enter on a
// single line or leaving the field ends the edit (`onEndEdit`), Escape restores the text
// from when the edit began and ends it.

#include <string>
#include <string_view>

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

class Text;

class InputField : public Selectable {
public:
    enum class ContentType {
        Standard,
        Autocorrected,
        IntegerNumber,
        DecimalNumber,
        Alphanumeric,
        Name,
        EmailAddress,
        Password,
        Pin
    };
    enum class LineType { SingleLine, MultiLineSubmit, MultiLineNewline };

    Ref<Text> textComponent;
    Ref<Graphic> placeholder;
    ContentType contentType = ContentType::Standard;
    LineType lineType = LineType::SingleLine;
    int characterLimit = 0;  // 0: no limit
    bool readOnly = false;
    bool onFocusSelectAll = true;
    Event<std::string> onValueChanged;
    Event<std::string> onEndEdit;

    const std::string& text() const { return text_; }
    // Sets the text through the content rule and limit, then raises onValueChanged if it
    // changed.
    void SetText(std::string_view utf8);
    void SetTextWithoutNotify(std::string_view utf8);
    // What the text component shows: the text, masked for passwords and pins.
    std::string displayText() const;

    bool isFocused() const { return focused_; }
    void ActivateInputField();
    void DeactivateInputField();
    int caretPosition() const { return caret_; }
    void SetCaretPosition(int pos);
    int selectionAnchorPosition() const { return anchor_; }
    int selectionFocusPosition() const { return caret_; }
    bool hasSelection() const { return anchor_ != caret_; }
    int length() const { return static_cast<int>(chars_.size()); }

    // Editing, as the keyboard drives it (focused only).
    void ProcessText(std::string_view utf8);
    bool ProcessKey(Key key, KeyMods mods = {});

    bool HandlesClick() const override { return true; }
    void OnPointerClick(PointerEventData&) override {}
    void OnSelect() override;
    void OnDeselect() override;
    void OnSubmit() override { ActivateInputField(); }
    bool OnKey(Key key, KeyMods mods) override { return ProcessKey(key, mods); }
    void OnTextInput(std::string_view utf8) override { ProcessText(utf8); }
    void OnDisable() override;
    void Start() override { Refresh(); }
    static void Reflect(TypeBuilder<InputField>& t);

private:
    // Value-typed accessors for the field list.
    std::string textCopy() const { return text_; }
    void SetTextWithoutNotifyCopy(std::string s) { SetTextWithoutNotify(s); }
    bool Accepts(char32_t c, int pos, const std::u32string& current) const;
    void DeleteSelection();
    void Changed();
    void Refresh();
    void AssignFiltered(std::string_view utf8);

    std::u32string chars_;
    std::string text_;
    std::string originalText_;
    bool focused_ = false;
    int caret_ = 0;
    int anchor_ = 0;
};
