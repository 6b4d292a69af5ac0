#pragma once
// The whole game on the real scenes against an embedded game server on loopback, walked
// the way a player goes (script lines through the automation driver) and drawn headless by
// the software renderer, for tests that look at the pixels of a screen.

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "ShellTestSupport.h"
#include "TempDir.h"
#include "app/camelrace/ScriptDriver.h"
#include "engine/render/Render.h"
#include "engine/world/World.h"
#include "tools/gameserver/GameServer.h"

class OffscreenGameTest : public ShellTest {
protected:
    void SetUp() override {
        if (!FontFiles::Find().complete()) GTEST_SKIP() << "fonts-noto-core is not installed";
        ShellTest::SetUp();
        server = gameserver::StartEmbedded(dir.path() / "server");
        Settings::Global().SetOverride("server.base_url", server.BaseUrl());
    }
    void TearDown() override {
        if (engine) engine->Shutdown();
        ShellTest::TearDown();
        server.Stop();
    }
    // Starts the game as a first-time player in the stored language and takes `steps`.
    void StartGame(bool arabic, const std::string& steps) {
        PlayerPrefs::SetInt(UserPrefs::Keys::Language, arabic ? 0 : 1);
        SceneManager::LoadScene(0);
        Run("until //StartupScene active within 30\n" + steps);
    }
    // A fresh game, signed up as a guest on its first start, on the main menu.
    void ReachMainMenuAsNewGuest(bool arabic = false) {
        engine.reset();
        engine = std::make_unique<Engine>(EngineSettings{});
        InstallGameServices();
        StartGame(arabic,
                  "click //StartupScene/GuestBtn\nuntil //MainMenu active within 30\nframes 2\nanswer-native Ok\n"
                  "click //LogoCreation/BackBtn\nuntil //LogoCreation inactive\nuntil //MainMenu active within 30\n"
                  "frames 2\n");
    }
    void Run(const std::string& script) {
        ScriptParse p = ScriptDriver::Parse(script);
        ASSERT_TRUE(p.ok()) << p.error;
        ScriptOptions o;
        o.speed = 0;
        ScriptDriver driver(*engine, o);
        ScriptResult r = driver.Run(p.lines);
        ASSERT_EQ(r.exitCode, 0) << r.message;
    }

    TempDir dir;
    gameserver::EmbeddedServer server;
};

// A 1280 x 720 window drawn offscreen, read back after each frame.
class OffscreenWindow {
public:
    OffscreenWindow() : sdl_(SdlRenderer::CreateOffscreen(1280, 720, FontFiles::Find(), &error)) {
        if (!sdl_) return;
        frame_ = std::make_unique<FrameRenderer>(*sdl_);
        frame_->canvases().SetCaretBlink(false);
        // The first frame fills the drawing caches (scaled pictures are kept at their drawn
        // size); frames after it are drawn from them.
        frame_->DrawFrame();
    }
    bool ok() const { return frame_ != nullptr; }
    Texture2D Draw() {
        frame_->DrawFrame();
        Texture2D t;
        EXPECT_TRUE(sdl_->ReadPixels(t));
        return t;
    }
    FrameRenderer& frame() { return *frame_; }
    // The last frame as a PNG file.
    bool Save(const std::filesystem::path& file) { return Screenshot::Capture(*sdl_, file, &error); }
    // Where the last frame drew `g` (empty when it did not).
    PixelRect DrawnRect(const Graphic* g) const {
        for (const auto& d : frame_->canvases().drawn())
            if (d.graphic == g) return d.visible;
        return {};
    }
    // The 3D views the last frame drew (a view whose camera is off draws nothing).
    std::vector<const WorldView*> DrawnWorldViews() const {
        std::vector<const WorldView*> views;
        for (const auto& d : frame_->canvases().drawn())
            if (auto* v = dynamic_cast<const WorldView*>(d.graphic)) views.push_back(v);
        return views;
    }
    // The frame with and without `view`: pixels that differ inside its rectangle, and outside.
    // The frame is drawn again with the view after, so the last frame is as it was.
    std::pair<int, int> WhatViewDraws(const WorldView* view, const Texture2D& with);

    std::string error;

private:
    std::unique_ptr<SdlRenderer> sdl_;
    std::unique_ptr<FrameRenderer> frame_;
};

// Pixels that differ between two frames, inside and outside a rectangle.
inline std::pair<int, int> Differences(const Texture2D& a, const Texture2D& b, const PixelRect& r) {
    int inside = 0, outside = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const std::size_t i = (std::size_t(y) * a.width + x) * 4;
            if (a.pixels[i] == b.pixels[i] && a.pixels[i + 1] == b.pixels[i + 1] && a.pixels[i + 2] == b.pixels[i + 2])
                continue;
            (r.Contains({x + 0.5f, y + 0.5f}) ? inside : outside)++;
        }
    return {inside, outside};
}

inline std::pair<int, int> OffscreenWindow::WhatViewDraws(const WorldView* view, const Texture2D& with) {
    const PixelRect rect = DrawnRect(view);
    frame_->canvases().SetSkipped(view);
    const Texture2D without = Draw();
    frame_->canvases().SetSkipped(nullptr);
    Draw();
    return Differences(with, without, rect);
}
