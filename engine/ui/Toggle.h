#pragma once
// An on/off switch (settings). Its `graphic` (the check mark) is enabled while on.

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

class Toggle : public Selectable {
public:
    Ref<Graphic> graphic;
    Event<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    void SetIsOn(bool value);
    void SetIsOnWithoutNotify(bool value);

    bool HandlesClick() const override { return true; }
    void OnPointerClick(PointerEventData&) override;
    void OnSubmit() override;
    void OnEnable() override;
    static void Reflect(TypeBuilder<Toggle>& t);

private:
    void UpdateGraphic();
    bool isOn_ = true;
};
