/*
 * Registers component types with ComponentRegistry under string names. The texture loader and the
 * UI, world and server groups come first, then the classes of the shell, each given with Behaviour
 * as its base. Localize and RightToLeftMirror do it through their own Register functions.
 */
#include "engine/core/Core.h"
#include "engine/platform/ImageDecoder.h"
#include "engine/ui/UI.h"
#include "engine/world/World.h"
#include "game/records/RightToLeftMirror.h"
#include "game/shell/Shell.h"

void RegisterShellComponents() {
    ImageDecoder::InstallAsTextureLoader();
    RegisterUiComponents();
    RegisterWorldComponents();
    RegisterServerComponents();
    // The name is a separate literal, so renaming a class does not change the name it is
    // registered under.
    ComponentRegistry::Register<GameManager, Behaviour>("GameManager");
    ComponentRegistry::Register<SoundManager, Behaviour>("SoundManager");
    ComponentRegistry::Register<MenuManager, Behaviour>("MenuManager");
    ComponentRegistry::Register<InitManagers, Behaviour>("InitManagers");
    ComponentRegistry::Register<AdsManager, Behaviour>("AdsManager");
    ComponentRegistry::Register<PushMessaging, Behaviour>("PushMessaging");
    ComponentRegistry::Register<AnalyticsSetUp, Behaviour>("AnalyticsSetUp");
    ComponentRegistry::Register<ServicesOverlay, Behaviour>("ServicesOverlay");
    // ServicesOverlay looks for this component on its advert template and turns the advert down
    // when it is not there.
    ComponentRegistry::Register<HouseAdvert, Behaviour>("HouseAdvert");
    ComponentRegistry::Register<VideoPlayer, Behaviour>("VideoPlayer");
    ComponentRegistry::Register<SplashScene, Behaviour>("SplashScene");
    ComponentRegistry::Register<Menus, Behaviour>("Menus");
    ComponentRegistry::Register<MainMenu, Behaviour>("MainMenu");
    ComponentRegistry::Register<PlaceholderScreen, Behaviour>("PlaceholderScreen");
    ComponentRegistry::Register<Note, Behaviour>("Note");
    ComponentRegistry::Register<GenericButtons, Behaviour>("GenericButtons");
    Localize::Register();
    RightToLeftMirror::Register();
    ComponentRegistry::Register<StartupMenu, Behaviour>("StartupMenu");
    ComponentRegistry::Register<LoginMenu, Behaviour>("LoginMenu");
    ComponentRegistry::Register<SignUpMenu, Behaviour>("SignUpMenu");
    ComponentRegistry::Register<ForgotPasswordMenu, Behaviour>("ForgotPasswordMenu");
    // The class derives from MenuScreen and several reply interfaces, but Behaviour is the base
    // named here, as for the other screens.
    ComponentRegistry::Register<PlayerProfileMenu, Behaviour>("PlayerProfileMenu");
    ComponentRegistry::Register<SettingsMenu, Behaviour>("SettingsMenu");
    ComponentRegistry::Register<LogoCreationMenu, Behaviour>("LogoCreationMenu");
}
