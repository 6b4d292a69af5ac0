#pragma once
// A pick-one list. Clicking it opens the list below it (`IsExpanded`); while open, a click
// on an item picks it, a click anywhere else closes the list. The list's item rectangles
// (`ItemCanvasRect`) are what the renderer draws and the event system hits.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Sprite.h"
#include "engine/ui/Selectable.h"

class Text;
class Image;

class Dropdown : public Selectable {
public:
    struct OptionData {
        std::string text;
        std::shared_ptr<Sprite> image;
        static void Reflect(TypeBuilder<OptionData>& t);
    };

    std::vector<OptionData> options;
    Ref<Text> captionText;
    Ref<Image> captionImage;
    float itemHeight = 30.0f;  // canvas units per list row
    Event<int> onValueChanged;

    int value() const { return value_; }
    // Clamped to the options; raises onValueChanged when it changes.
    void SetValue(int v);
    void SetValueWithoutNotify(int v);
    void AddOptions(const std::vector<std::string>& texts);
    void ClearOptions();
    void RefreshShownValue();

    bool IsExpanded() const { return expanded_; }
    void Show();
    void Hide();
    Rect ListCanvasRect() const;
    Rect ItemCanvasRect(int index) const;
    // The option row under a canvas point while open, or -1.
    int ItemAt(Vector2 canvasPoint) const;

    bool HandlesClick() const override { return true; }
    void OnPointerClick(PointerEventData&) override;
    void OnSubmit() override;
    void OnDisable() override;
    void Start() override { RefreshShownValue(); }
    static void Reflect(TypeBuilder<Dropdown>& t);

private:
    int value_ = 0;
    bool expanded_ = false;
};
