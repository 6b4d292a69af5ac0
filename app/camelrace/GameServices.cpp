#include "app/camelrace/GameServices.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "engine/core/Core.h"
#include "engine/platform/Analytics.h"
#include "engine/platform/ImageDecoder.h"
#include "engine/platform/PushService.h"
#include "engine/platform/Settings.h"
#include "engine/realtime/RoomClient.h"
#include "game/farm/Farm.h"
#include "game/multiplayer/Multiplayer.h"
#include "game/progression/Progression.h"
#include "game/race/RaceAssets.h"
#include "game/race/RaceHooks.h"
#include "game/race/RaceRoom.h"
#include "game/records/UserPrefs.h"
#include "game/server/ParseManager.h"
#include "game/services/BillboardsScript.h"
#include "game/shell/Shell.h"
#include "game/shop/Shop.h"
#include "game/training/Training.h"

namespace {

void PlayRaceSound(RaceHooks::Sound s) {
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    switch (s) {
        case RaceHooks::Sound::ButtonClick:
            gm->SetSoundState(GameManager::SoundState::ButtonClick);
            break;
        case RaceHooks::Sound::GameStart:
            gm->SetSoundState(GameManager::SoundState::GameStart);
            break;
        case RaceHooks::Sound::Silence:
            gm->SetSoundState(GameManager::SoundState::None);
            break;
    }
}

bool Registered(const char* name) { return ComponentRegistry::Find(name) != nullptr; }

const GameService kServices[] = {
    {"scene components (shell, farm, race)",
     [] {
         return Registered("Menus") && Registered("AssignUserCamelSkins") && Registered("GameplayScript") &&
                Registered("TiersMenue") && Registered("RaceResult");
     },
     nullptr},
    {"stored camel reader (UserPrefs::currentCamelLoader)", [] { return bool(UserPrefs::currentCamelLoader); },
     [] { UserPrefs::currentCamelLoader = nullptr; }},
    {"server error dialogs (ParseManager::SetDialogs)", [] { return ParseManager::GetDialogs() != nullptr; },
     [] { ParseManager::SetDialogs(nullptr); }},
    {"race sounds (RaceHooks::playSound)", [] { return bool(RaceHooks::playSound); },
     [] { RaceHooks::playSound = nullptr; }},
    {"online or offline race (RaceHooks::offlineMode)", [] { return bool(RaceHooks::offlineMode); },
     [] { RaceHooks::offlineMode = nullptr; }},
    {"offline mode switch (RaceHooks::setOfflineMode)", [] { return bool(RaceHooks::setOfflineMode); },
     [] { RaceHooks::setOfflineMode = nullptr; }},
    {"race cost report (RaceHooks::raceCostsDue)", [] { return bool(RaceHooks::raceCostsDue); },
     [] { RaceHooks::raceCostsDue = nullptr; }},
    {"race result report (RaceHooks::raceResultDue)", [] { return bool(RaceHooks::raceResultDue); },
     [] { RaceHooks::raceResultDue = nullptr; }},
    {"pause dialog (RaceHooks::pauseDialog)", [] { return bool(RaceHooks::pauseDialog); },
     [] { RaceHooks::pauseDialog = nullptr; }},
    {"lost room link dialog (RaceHooks::connectionLostDialog)", [] { return bool(RaceHooks::connectionLostDialog); },
     [] { RaceHooks::connectionLostDialog = nullptr; }},
};

}  // namespace

void InstallGameServices() {
    // Component types build on the engine's own (Transform, Behaviour), which a running
    // engine registers first.
    if (Engine::Current()) {
        RegisterShellComponents();
        RegisterFarmComponents();
        RegisterProgressionComponents();
        RegisterShopComponents();
        RegisterTrainingComponents();
        RaceAssets::RegisterRaceComponents();
        RegisterServicesComponents();
        RaceAssets::RegisterPrefabs();
        RegisterMultiplayerComponents();
        // Room-service callbacks arrive between frames, with the other network events.
        static Subscription roomPoll;
        roomPoll = Engine::Current()->AddPoller([] { realtime::Network().Service(); });
    }
    // The online race's calls are kept from the moment they arrive.
    RaceRoom::Install();
    // Leaving an online race leaves its room and lobby and the service.
    RaceHooks::leaveRoom = [] {
        realtime::RoomClient& net = realtime::Network();
        if (net.InRoom()) net.LeaveRoom();
        if (net.InLobby()) net.LeaveLobby();
        net.Disconnect();
    };
    // Every client of a room follows the race scene its master loads (late joiners too).
    // The scene travels as the race scene's build index; anything else is not loaded.
    static Subscription followScene = realtime::Network().OnSceneLoad.Subscribe([](const std::string& scene) {
        const int index = scene.size() == 1 && scene[0] >= '1' && scene[0] <= '3' ? scene[0] - '0' : 0;
        if (!index) {
            spdlog::warn("camelrace: the room's master loads a scene that is no race; staying");
            return;
        }
        SceneManager::LoadScene(index);
    });
    ImageDecoder::InstallAsTextureLoader();
    ParseManager::Install();
    ParseManager::SetDialogs(&GameManager::ServerErrorDialogs());
    // The race's clicks, start fanfare and silence go through the sound manager like every
    // other sound, so the player's sound setting holds for them too.
    RaceHooks::playSound = PlayRaceSound;
    // The race's server reports, pause dialog, advert breaks and analytics.
    InstallRaceServices();
    // A race is online only inside a room of the room server; everything else (offline
    // mode, no connection) races offline.
    RaceHooks::offlineMode = [] {
        const auto& rooms = realtime::Network();
        return rooms.OfflineMode() || !rooms.InRoom();
    };
    RaceHooks::setOfflineMode = [](bool on) { realtime::Network().SetOfflineMode(on); };
}

void InstallDeviceServices(const std::filesystem::path& dataDir, const std::filesystem::path& stateDir) {
    const Settings& s = Settings::Global();
    LocalAnalytics::Options o;
    o.folder = stateDir / "analytics";
    o.maxBytes =
        static_cast<std::uintmax_t>(std::clamp<std::int64_t>(s.GetInt("analytics.max_kb", 1024), 1, 1 << 20)) * 1024;
    o.keepFiles = static_cast<int>(std::clamp<std::int64_t>(s.GetInt("analytics.keep_files", 3), 1, 100));
    o.enabled = [] { return Settings::Global().GetBool("analytics.enabled", true); };
    Analytics::SetCurrent(std::make_unique<LocalAnalytics>(std::move(o)));
    PushService::SetCurrent(std::make_unique<LocalPushService>(dataDir / "push-token"));
}

std::span<const GameService> GameServices() { return kServices; }

std::vector<std::string> MissingGameServices() {
    std::vector<std::string> missing;
    for (const GameService& s : kServices)
        if (!s.installed()) missing.emplace_back(s.name);
    return missing;
}

bool CheckGameServices() {
    const std::vector<std::string> missing = MissingGameServices();
    for (const std::string& name : missing)
        spdlog::error("camelrace: the game cannot start without {}; InstallGameServices() installs it", name);
    return missing.empty();
}
