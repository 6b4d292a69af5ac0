#pragma once
// An engine with the widget test scene loaded, and helpers to draw it headless.

#include <filesystem>
#include <memory>

#include "EngineTestSupport.h"
#include "engine/render/Render.h"
#include "engine/ui/UI.h"

// A 4x4 checker of two colours, 8 pixels a square.
inline std::shared_ptr<Texture2D> CheckerTexture() {
    auto t = std::make_shared<Texture2D>(32, 32);
    t->name = "checker";
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            t->SetPixel(x, y, ((x / 8 + y / 8) % 2) ? Color{0.9f, 0.3f, 0.2f, 1} : Color{0.2f, 0.8f, 0.3f, 1});
    return t;
}

class SceneTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterUiComponents();
        Resources::Register("test/checker", CheckerTexture());
    }
    // Loads a scene of assets/tests/render/scenes and runs its first frame (Start).
    void Load(const char* name) {
        SceneManager::LoadScene(name);
        engine->Tick(1.0f / 60);
        engine->Tick(1.0f / 60);
    }
    static EventSystem* events() { return EventSystem::current(); }
    // Canvas point at the middle of an object's rectangle.
    static Vector2 UiCentre(const char* path) {
        GameObject* go = GameObject::Find(path);
        const auto* rt = go ? dynamic_cast<const RectTransform*>(&go->transform()) : nullptr;
        EXPECT_NE(rt, nullptr) << path;
        return rt ? rt->GetCanvasRect().center() : Vector2{};
    }
    template <typename T>
    T* Get(const char* path) {
        GameObject* go = GameObject::Find(path);
        EXPECT_NE(go, nullptr) << path;
        return go ? go->GetComponent<T>() : nullptr;
    }
};

// The default fonts, or a skip when the machine lacks them.
inline FontFiles TestFonts() { return FontFiles::Find(); }
#define REQUIRE_FONTS()                                                                  \
    do {                                                                                 \
        if (!TestFonts().complete()) GTEST_SKIP() << "fonts-noto-core is not installed"; \
    } while (0)
