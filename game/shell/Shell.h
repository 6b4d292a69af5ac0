#pragma once
// The app shell in one include: start-up and the long-lived managers, the menu hub, the
// dialogs and header bar, and the sign-in screens.
//
// Call RegisterShellComponents() once at start-up so scene and prefab files can name these
// types (it registers the UI, world and server client components too).

#include "game/records/SingeltonBase.h"
#include "game/shell/AdsManager.h"
#include "game/shell/AssignLogo.h"
#include "game/shell/ForgotPasswordMenu.h"
#include "game/shell/GameManager.h"
#include "game/shell/GenericButtons.h"
#include "game/shell/LoginMenu.h"
#include "game/shell/LogoCreationMenu.h"
#include "game/shell/MainMenu.h"
#include "game/shell/MenuManager.h"
#include "game/shell/MenuScreen.h"
#include "game/shell/Menus.h"
#include "game/shell/Note.h"
#include "game/shell/PlaceholderScreen.h"
#include "game/shell/PlayerProfileMenu.h"
#include "game/shell/RaceServices.h"
#include "game/shell/ServicesOverlay.h"
#include "game/shell/SettingsMenu.h"
#include "game/shell/ShellUi.h"
#include "game/shell/SignUpMenu.h"
#include "game/shell/SoundManager.h"
#include "game/shell/SplashScene.h"
#include "game/shell/StartupMenu.h"
#include "game/shell/VideoPlayer.h"

void RegisterShellComponents();
