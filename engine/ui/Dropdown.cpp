/*
 * Keeps the chosen index, the caption that shows it and the open state of the list, and lays out
 * the rows. SetValueWithoutNotify clamps the index and refreshes the caption, and SetValue adds
 * the event on top. The list hangs directly below the control with row 0 uppermost, and ItemAt
 * reverses the layout that ItemCanvasRect produces.
 */
#include "engine/ui/Dropdown.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

void Dropdown::SetValueWithoutNotify(int v) {
    value_ = options.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options.size()) - 1);
    RefreshShownValue();
}

void Dropdown::SetValue(int v) {
    const int before = value_;
    SetValueWithoutNotify(v);
    // Compared after clamping: with three options and value 2, SetValue(9) ends at 2 again and
    // raises nothing.
    if (value_ != before) onValueChanged.Invoke(value_);
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const auto& t : texts) options.push_back(OptionData{t, nullptr});
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    options.clear();
    value_ = 0;
    RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
    // The options vector is public and may have shrunk since the index was clamped; an index out
    // of range blanks the caption.
    const bool has = value_ >= 0 && static_cast<std::size_t>(value_) < options.size();
    if (Text* t = captionText.Get()) t->text = has ? options[static_cast<std::size_t>(value_)].text : std::string();
    if (Image* i = captionImage.Get()) i->sprite = has ? options[static_cast<std::size_t>(value_)].image : nullptr;
}

void Dropdown::Show() {
    if (isActiveAndEnabled() && IsInteractable() && !options.empty()) expanded_ = true;
}

void Dropdown::Hide() { expanded_ = false; }

Rect Dropdown::ListCanvasRect() const {
    const auto* rt = dynamic_cast<const RectTransform*>(&transform());
    if (!rt) return Rect();
    const Rect own = rt->GetCanvasRect();
    const float h = itemHeight * static_cast<float>(options.size());
    return Rect(own.x, own.y - h, own.width, h);
}

Rect Dropdown::ItemCanvasRect(int index) const {
    const Rect list = ListCanvasRect();
    // Canvas y grows upwards, so with yMax 100 and itemHeight 30 row 0 starts at y 70 and row 1 at
    // y 40.
    return Rect(list.x, list.yMax() - itemHeight * static_cast<float>(index + 1), list.width, itemHeight);
}

int Dropdown::ItemAt(Vector2 p) const {
    if (!expanded_ || itemHeight <= 0) return -1;
    const Rect list = ListCanvasRect();
    if (!list.Contains(p)) return -1;
    const int row = static_cast<int>(std::floor((list.yMax() - p.y) / itemHeight));
    // A point exactly on the bottom edge computes to options.size(), one past the last row, and
    // must come back as -1.
    return row >= 0 && static_cast<std::size_t>(row) < options.size() ? row : -1;
}

void Dropdown::OnPointerClick(PointerEventData&) {
    if (!IsInteractable()) return;
    if (expanded_)
        Hide();
    else
        Show();
}

void Dropdown::OnSubmit() {
    if (!IsInteractable()) return;
    if (expanded_)
        Hide();
    else
        Show();
}

void Dropdown::OnDisable() {
    expanded_ = false;
    Selectable::OnDisable();
}
