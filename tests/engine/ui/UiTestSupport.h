#pragma once
// A canvas and a few widgets built in code for the UI tests.

#include "EngineTestSupport.h"
#include "engine/ui/UI.h"

class UiTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterUiComponents();
        canvasObject = GameObject::Create("Canvas");
        canvasObject->AddComponent<RectTransform>();
        canvas = canvasObject->AddComponent<Canvas>();
        events = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    }

    // A rectangle centred on `centre` (canvas units, with the parent being the canvas or a
    // centred parent), `size` big.
    GameObject* Rect(const std::string& name, Transform* parent, Vector2 pos, Vector2 size) {
        GameObject* go = GameObject::Create(name, parent ? parent : &canvasObject->transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        return go;
    }
    Button* MakeButton(const std::string& name, Vector2 pos, Vector2 size = {100, 40}, Transform* parent = nullptr) {
        GameObject* go = Rect(name, parent, pos, size);
        go->AddComponent<Image>();
        auto* b = go->AddComponent<Button>();
        GameObject* lbl = Rect("Lbl", &go->transform(), {0, 0}, size);
        lbl->AddComponent<Text>()->text = name;
        return b;
    }
    // Canvas point of a position given relative to the canvas centre.
    static Vector2 At(float x, float y) { return {640 + x, 360 + y}; }

    GameObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
    EventSystem* events = nullptr;
};
