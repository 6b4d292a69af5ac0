/*
 * Edits text held in two forms: code points in chars_, which the caret and anchor index, and UTF-8
 * in text_, which callers and events receive. Whole-string sets and typed input both decode UTF-8
 * and pass each code point through the same acceptance test, then re-encode and refresh the
 * visible components before listeners hear of a change. Focus gates typing and keys: gaining it
 * snapshots the text so that Escape can put it back, and losing it raises onEndEdit.
 */
#include "engine/ui/InputField.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Utf8.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"

namespace {
// Decodes UTF-8; malformed bytes are dropped rather than trusted.
std::u32string Decode(std::string_view s) {
    std::u32string out;
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        int len = 0;
        char32_t cp = 0;
        if (b < 0x80) {
            len = 1;
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4;
            cp = b & 0x07;
        } else {
            ++i;
            continue;
        }
        // A sequence cut short by the end of the input ends decoding: "a" followed by 0xE2 0x82
        // yields just "a".
        if (i + static_cast<std::size_t>(len) > s.size()) break;
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((c & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms spell a character in more bytes than it needs: 0xC1 0x81 would give 0x41,
        // which fits in one byte, so it is refused.
        const bool overlong = (len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
        if (!ok || overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            // Only the lead byte is skipped. Leftover continuation bytes then fall into the else
            // branch above, while a valid character that interrupted the sequence is still
            // decoded.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(len);
    }
    return out;
}

bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool IsAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
}  // namespace

// `cur` is the text without the selection and `pos` the insertion index in it, so a '-' or '.'
// about to be replaced does not block its replacement.
bool InputField::Accepts(char32_t c, int pos, const std::u32string& cur) const {
    if (c == U'\n' || c == U'\r') return lineType == LineType::MultiLineNewline;
    if (c < 0x20 || c == 0x7F) return false;
    switch (contentType) {
        case ContentType::Standard:
        case ContentType::Autocorrected:
        case ContentType::Password:
            return true;
        case ContentType::Pin:
            return IsDigit(c);
        case ContentType::IntegerNumber:
            // With "-5" and the caret at 0, a digit is refused because it would land before the
            // minus sign.
            if (IsDigit(c)) return !(pos == 0 && !cur.empty() && cur[0] == U'-');
            return c == U'-' && pos == 0 && cur.find(U'-') == std::u32string::npos;
        case ContentType::DecimalNumber:
            if (IsDigit(c)) return !(pos == 0 && !cur.empty() && cur[0] == U'-');
            if (c == U'-') return pos == 0 && cur.find(U'-') == std::u32string::npos;
            return c == U'.' && cur.find(U'.') == std::u32string::npos;
        case ContentType::Alphanumeric:
            return IsDigit(c) || IsAsciiLetter(c);
        case ContentType::Name:
            return c != U'\t';
        case ContentType::EmailAddress: {
            if (IsDigit(c) || IsAsciiLetter(c)) return true;
            if (c == U'@') return cur.find(U'@') == std::u32string::npos;
            static const std::u32string allowed = U"!#$%&'*+-/=?^_`{|}~";
            if (allowed.find(c) != std::u32string::npos) return true;
            if (c == U'.') {
                // A dot needs a character before it that is neither a dot nor '@'. The pos > 0
                // test also guards the index pos - 1.
                const char32_t before = pos > 0 ? cur[static_cast<std::size_t>(pos - 1)] : U'\0';
                return pos > 0 && before != U'.' && before != U'@';
            }
            return false;
        }
    }
    return false;
}

void InputField::AssignFiltered(std::string_view utf8) {
    const std::u32string in = Decode(utf8);
    std::u32string out;
    for (char32_t c : in) {
        // The limit counts accepted characters, not input: with IntegerNumber and a limit of 3,
        // "1a2b34" becomes "123".
        if (characterLimit > 0 && static_cast<int>(out.size()) >= characterLimit) break;
        if (Accepts(c, static_cast<int>(out.size()), out)) out.push_back(c);
    }
    chars_ = std::move(out);
    text_ = EncodeUtf8(chars_);
    // The new text may be shorter, and erasing and inserting rely on both positions staying within
    // 0..length().
    caret_ = std::min(caret_, length());
    anchor_ = std::min(anchor_, length());
}

void InputField::SetText(std::string_view utf8) {
    // The comparison uses the filtered result, so input whose differences are all filtered out
    // raises no event.
    const std::string before = text_;
    AssignFiltered(utf8);
    Refresh();
    if (text_ != before) onValueChanged.Invoke(text_);
}

void InputField::SetTextWithoutNotify(std::string_view utf8) {
    AssignFiltered(utf8);
    Refresh();
}

std::string InputField::displayText() const {
    // Counts code points rather than bytes, so a two-byte "é" shows one star and the mask matches
    // the caret positions.
    if (contentType == ContentType::Password || contentType == ContentType::Pin) return std::string(chars_.size(), '*');
    return text_;
}

void InputField::Refresh() {
    if (Text* t = textComponent.Get()) t->text = displayText();
    if (Graphic* p = placeholder.Get()) p->SetEnabled(chars_.empty());
}

// Callers edit chars_ first. text_ must be re-encoded before the other two steps, as both read it.
void InputField::Changed() {
    text_ = EncodeUtf8(chars_);
    Refresh();
    onValueChanged.Invoke(text_);
}

void InputField::SetCaretPosition(int pos) { caret_ = anchor_ = std::clamp(pos, 0, length()); }

void InputField::ActivateInputField() {
    // Returning when already focused matters: a second activation would overwrite the snapshot
    // that Escape restores and move the caret.
    if (focused_ || !isActiveAndEnabled() || !IsInteractable()) return;
    focused_ = true;
    originalText_ = text_;
    caret_ = length();
    anchor_ = onFocusSelectAll ? 0 : caret_;
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // Cleared before the event, so a listener that deactivates the field again returns at once and
    // onEndEdit is not raised twice.
    focused_ = false;
    anchor_ = caret_;
    onEndEdit.Invoke(text_);
}

void InputField::OnSelect() { ActivateInputField(); }
void InputField::OnDeselect() { DeactivateInputField(); }

void InputField::OnDisable() {
    DeactivateInputField();
    Selectable::OnDisable();
}

void InputField::DeleteSelection() {
    // The anchor may lie on either side of the caret, depending on the direction of selection.
    const int a = std::min(anchor_, caret_), b = std::max(anchor_, caret_);
    chars_.erase(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a));
    caret_ = anchor_ = a;
}

void InputField::ProcessText(std::string_view utf8) {
    if (!focused_ || readOnly) return;
    bool changed = false;
    for (char32_t c : Decode(utf8)) {
        if ((c == U'\n' || c == U'\r') && lineType != LineType::MultiLineNewline) {
            // Enter typed as text on a single line ends the edit, as the Enter key does.
            if (changed) Changed();
            changed = false;
            // Characters before the newline were reported above, so onValueChanged precedes
            // onEndEdit. Input after the newline is dropped.
            ProcessKey(Key::Enter);
            return;
        }
        // Each character is tested against the text as it would be with the selection gone. The
        // real selection is deleted only after acceptance, so a refused character leaves it
        // intact, and a full field still accepts a replacement.
        std::u32string without = chars_;
        int pos = caret_;
        if (hasSelection()) {
            const int a = std::min(anchor_, caret_), b = std::max(anchor_, caret_);
            without.erase(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a));
            pos = a;
        }
        if (characterLimit > 0 && static_cast<int>(without.size()) >= characterLimit) continue;
        if (!Accepts(c, pos, without)) continue;
        if (hasSelection()) DeleteSelection();
        chars_.insert(chars_.begin() + caret_, c);
        caret_ = anchor_ = caret_ + 1;
        changed = true;
    }
    // One event covers the whole batch: "abc" arriving in one call raises onValueChanged once.
    if (changed) Changed();
}

bool InputField::ProcessKey(Key key, KeyMods mods) {
    if (!focused_) return false;
    // Callers may pass -1 or length() + 1; clamping absorbs it. With shift the anchor stays put,
    // which extends the selection.
    auto move = [&](int to) {
        if (mods.shift)
            caret_ = std::clamp(to, 0, length());
        else
            caret_ = anchor_ = std::clamp(to, 0, length());
    };
    switch (key) {
        case Key::Backspace:
            // Returns true although nothing changes, as when there is nothing to delete. False is
            // left to an unfocused field and to keys without an action here, such as Tab.
            if (readOnly) return true;
            if (hasSelection())
                DeleteSelection();
            else if (caret_ > 0) {
                chars_.erase(static_cast<std::size_t>(caret_ - 1), 1);
                caret_ = anchor_ = caret_ - 1;
            } else
                return true;
            Changed();
            return true;
        case Key::Delete:
            if (readOnly) return true;
            if (hasSelection())
                DeleteSelection();
            else if (caret_ < length())
                chars_.erase(static_cast<std::size_t>(caret_), 1);
            else
                return true;
            Changed();
            return true;
        case Key::Left:
            // Without shift an arrow collapses the selection to its edge: anchor 2 and caret 5 go
            // to 2, not 4.
            if (hasSelection() && !mods.shift)
                move(std::min(anchor_, caret_));
            else
                move(caret_ - 1);
            return true;
        case Key::Right:
            if (hasSelection() && !mods.shift)
                move(std::max(anchor_, caret_));
            else
                move(caret_ + 1);
            return true;
        case Key::Home:
        case Key::Up:
            move(0);
            return true;
        case Key::End:
        case Key::Down:
            move(length());
            return true;
        case Key::SelectAll:
            anchor_ = 0;
            caret_ = length();
            return true;
        case Key::Enter:
            if (lineType == LineType::MultiLineNewline) {
                ProcessText("\n");
                return true;
            }
            DeactivateInputField();
            return true;
        case Key::Escape: {
            // Taken before the restore overwrites text_. Both events that follow carry the
            // restored text.
            const bool differs = text_ != originalText_;
            SetTextWithoutNotify(originalText_);
            if (differs) onValueChanged.Invoke(text_);
            DeactivateInputField();
            return true;
        }
        case Key::Tab:
            return false;
    }
    return false;
}
