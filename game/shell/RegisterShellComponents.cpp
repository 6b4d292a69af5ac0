#include "engine/core/Core.h"
#include "engine/ui/UI.h"
#include "engine/world/World.h"
#include "game/shell/Shell.h"

namespace {
// The dialog's character pictures until drawn art arrives: flat portraits in four colours,
// registered in memory under the paths the dialog template names.
void RegisterGeneratedArt() {
    const Color colours[] = {{0.80f, 0.52f, 0.25f, 1}, {0.55f, 0.35f, 0.20f, 1}, {0.90f, 0.75f, 0.45f, 1},
                             {0.35f, 0.25f, 0.15f, 1}};
    for (int i = 0; i < 4; ++i) {
        const std::string path = "Characters/Char" + std::to_string(i + 1);
        auto tex = std::make_shared<Texture2D>(32, 48);
        tex->name = path;
        for (int y = 0; y < tex->height; ++y)
            for (int x = 0; x < tex->width; ++x) {
                const float dx = (x - 16) / 10.0f, dy = (y - 14) / 10.0f;
                const bool head = dx * dx + dy * dy < 1.0f;
                const bool body = y > 24 && x > 4 && x < 28;
                tex->SetPixel(x, y, head || body ? colours[i] : Color::clear());
            }
        Resources::Register(path, tex);
    }
}
}  // namespace

void RegisterShellComponents() {
    RegisterGeneratedArt();
    RegisterUiComponents();
    RegisterWorldComponents();
    RegisterServerComponents();
    ComponentRegistry::Register<GameManager, Behaviour>("GameManager");
    ComponentRegistry::Register<SoundManager, Behaviour>("SoundManager");
    ComponentRegistry::Register<MenuManager, Behaviour>("MenuManager");
    ComponentRegistry::Register<InitManagers, Behaviour>("InitManagers");
    ComponentRegistry::Register<AdsManager, Behaviour>("AdsManager");
    ComponentRegistry::Register<PushMessaging, Behaviour>("PushMessaging");
    ComponentRegistry::Register<VideoPlayer, Behaviour>("VideoPlayer");
    ComponentRegistry::Register<SplashScene, Behaviour>("SplashScene");
    ComponentRegistry::Register<Menus, Behaviour>("Menus");
    ComponentRegistry::Register<Note, Behaviour>("Note");
    ComponentRegistry::Register<GenericButtons, Behaviour>("GenericButtons");
    ComponentRegistry::Register<Localize, Behaviour>("Localize");
    ComponentRegistry::Register<StartupMenu, Behaviour>("StartupMenu");
    ComponentRegistry::Register<LoginMenu, Behaviour>("LoginMenu");
    ComponentRegistry::Register<SignUpMenu, Behaviour>("SignUpMenu");
    ComponentRegistry::Register<ForgotPasswordMenu, Behaviour>("ForgotPasswordMenu");
}
