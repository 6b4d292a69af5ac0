/*
 * Turns a chosen play mode into a joined room or a move to the room screen. Opening the screen
 * hooks it to the room service's events and starts the connection; the mode buttons change
 * UserPrefs::modeSelected, and Continue acts on it. A quick play runs across several events:
 * quickAsked_ remembers the player's wish until a room list or a short wait leads to QuickLaunch,
 * and isJoiningRoom keeps that from firing twice. The attempt ends in the joined-room handler or
 * in JoinFailed, so a new way out has to leave both flags fit for another try.
 */
#include "game/multiplayer/MultiPlayerScreen.h"

#include <spdlog/spdlog.h>

#include "engine/core/Core.h"
#include "engine/platform/Localization.h"
#include "engine/realtime/RoomClient.h"
#include "engine/ui/UI.h"
#include "game/multiplayer/ConnectToRealtime.h"
#include "game/multiplayer/RoomRules.h"
#include "game/records/UserPrefs.h"

namespace {
constexpr const char* kTryingToConnect = "Trying to connect to a server please wait.";
constexpr const char* kJoiningRoom = "Joinging Room.\nPlease Wait!";
constexpr const char* kUnableToJoin = "Unable to join room at this moment. Please try again later!";
}  // namespace

void MultiPlayerScreen::Reflect(TypeBuilder<MultiPlayerScreen>& t) {
    t.Field("connectToRealtime", &MultiPlayerScreen::connectToRealtime)
        .Field("quickPlay", &MultiPlayerScreen::quickPlay)
        .Field("privatePlay", &MultiPlayerScreen::privatePlay)
        .Field("customPlay", &MultiPlayerScreen::customPlay)
        .Field("continueBtn", &MultiPlayerScreen::continueBtn)
        .Field("BackBtn", &MultiPlayerScreen::BackBtn)
        .Field("selectedSprite", &MultiPlayerScreen::selectedSprite)
        .Field("info", &MultiPlayerScreen::info)
        .Field("ModeInfo", &MultiPlayerScreen::ModeInfo)
        .Field("playNormalSprites", &MultiPlayerScreen::playNormalSprites)
        .Field("playSelectedSprites", &MultiPlayerScreen::playSelectedSprites)
        .Field("ModeSprites", &MultiPlayerScreen::ModeSprites)
        .Field("loadingScreen", &MultiPlayerScreen::loadingScreen)
        .Field("isJoiningRoom", &MultiPlayerScreen::isJoiningRoom);
}

void MultiPlayerScreen::Awake() {
    mainMenu_ = FindSibling("MainMenu");
    roomScreen_ = FindSibling("PrivatePlayScreen");
    waitingScreen_ = FindSibling("MatchMakingScreen");
    // A reference set in the scene wins; the lookup by name is a fallback. The same goes for
    // connectToRealtime below, which is looked for on the parent object.
    if (!loadingScreen) loadingScreen = FindSibling("LoadingScene_2");
    if (!connectToRealtime)
        if (Transform* parent = transform().parent())
            connectToRealtime = parent->gameObject().GetComponent<ConnectToRealtime>();
    Bind(quickPlay, [this] { SelectMode(static_cast<int>(UserPrefs::Mode::QUICK)); });
    Bind(privatePlay, [this] { SelectMode(static_cast<int>(UserPrefs::Mode::PRIVATE)); });
    Bind(customPlay, [this] { SelectMode(static_cast<int>(UserPrefs::Mode::CUSTOM)); });
    Bind(continueBtn, [this] { OnContinue(); });
    Bind(BackBtn, [this] { OnBack(); });
}

void MultiPlayerScreen::OnEnable() {
    // A successful join leaves isJoiningRoom true, so this reset is what lets QuickLaunch work
    // again when the player comes back from a room.
    isJoiningRoom = false;
    quickAsked_ = false;
    ShowLoading(loadingScreen, Localized(kTryingToConnect, kTryingToConnect));
    // Each visit starts on private mode, whatever was chosen before. RefreshMode has to follow so
    // that the buttons, picture and text agree with it.
    UserPrefs::modeSelected = UserPrefs::Mode::PRIVATE;
    RefreshMode();

    realtime::RoomClient& net = realtime::Network();
    // OnDisable empties the list as well; clearing here keeps handlers from doubling up before the
    // new set is added.
    service_.clear();
    // A player back from a room is still in its lobby, whose lists keep coming: only a
    // quick play the player asked for goes on with them, never one of its own accord.
    service_.push_back(net.OnRoomListUpdate.Subscribe([this](const std::vector<realtime::RoomEntry>&) {
        // The rooms are read even when no quick play is pending. Lists that arrive during a join
        // are harmless, since QuickLaunch returns at once while isJoiningRoom is set.
        ReadRooms();
        if (quickAsked_) QuickLaunch();
    }));
    // The service sends no list for a lobby without rooms: a quick launch then goes on
    // once the list had its moment to arrive.
    service_.push_back(net.OnJoinedLobby.Subscribe([this] {
        if (quickAsked_ && UserPrefs::modeSelected == UserPrefs::Mode::QUICK) StartCoroutine(LaunchWhenNoListCame());
    }));
    service_.push_back(net.OnJoinedRoom.Subscribe([this] {
        // The wish is fulfilled; left set, it would let a later list start another launch.
        quickAsked_ = false;
        HideLoading(loadingScreen);
        SwitchTo(waitingScreen_);
    }));
    service_.push_back(net.OnJoinRoomFailed.Subscribe([this](realtime::Code code, const std::string& why) {
        spdlog::warn("MultiPlayerScreen: the room could not be joined ({}: {})", static_cast<int>(code), why);
        JoinFailed();
    }));
    // A quick room that cannot be made is a failed join too: the overlay goes and the
    // player may try again.
    service_.push_back(net.OnCreateRoomFailed.Subscribe([this](realtime::Code code, const std::string& why) {
        spdlog::warn("MultiPlayerScreen: the quick room could not be made ({}: {})", static_cast<int>(code), why);
        JoinFailed();
    }));
    if (ConnectToRealtime* c = connectToRealtime.Get()) {
        // Subscribed before the connect call below, so the overlay is lifted even if the event is
        // raised within that call.
        service_.push_back(c->OnNetworkConnected.Subscribe([this] { HideLoading(loadingScreen); }));
        c->ConnectToRealtimeServer();
    } else {
        spdlog::warn("MultiPlayerScreen: no ConnectToRealtime beside the screen; cannot go online");
    }
}

// The room screen handles the same join events with its own subscriptions. Dropping these on
// leaving keeps two screens from both switching or showing a dialog for one answer.
void MultiPlayerScreen::OnDisable() { service_.clear(); }

void MultiPlayerScreen::SelectMode(int mode) {
    UserPrefs::modeSelected = static_cast<UserPrefs::Mode>(mode);
    RefreshMode();
}

// Repaints everything that depends on the mode. The mode's number serves as index into the
// buttons, sprite lists and texts, so the order quick, private, custom here has to agree with the
// numbers of UserPrefs::Mode and with the lists filled in the scene.
void MultiPlayerScreen::RefreshMode() {
    const int m = static_cast<int>(UserPrefs::modeSelected);
    const Ref<Button>* buttons[] = {&quickPlay, &privatePlay, &customPlay};
    // Gives null for an index outside the list, and the callers then leave the image as it is. A
    // list shorter than the number of modes therefore does no harm.
    auto sprite = [](const std::vector<std::shared_ptr<Sprite>>& v, int i) {
        return i >= 0 && i < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(i)] : nullptr;
    };
    for (int i = 0; i < 3; ++i)
        if (Button* b = buttons[i]->Get())
            if (auto* img = b->gameObject().GetComponent<Image>()) {
                // The normal sprite goes on first and the selected one over it, so a mode without
                // a selected sprite still shows its normal one.
                if (auto s = sprite(playNormalSprites, i)) img->sprite = s;
                if (i == m)
                    if (auto s = sprite(playSelectedSprites, i)) img->sprite = s;
            }
    if (Image* img = selectedSprite.Get())
        if (auto s = sprite(ModeSprites, m)) img->sprite = s;
    if (Text* t = info.Get()) {
        static const char* kTerms[] = {"Create Quick Room", "Create Private Room", "Create Custom Room_1"};
        // A mode without an entry in ModeInfo gives an empty text. With two entries, for example,
        // modes 0 and 1 have a text and mode 2 shows nothing, unless the language is Arabic, where
        // the term from kTerms is translated instead.
        const std::string english = m >= 0 && m < static_cast<int>(ModeInfo.size()) ? ModeInfo[m] : std::string();
        Localize::SetText(
            t, Localization::IsArabic() && m >= 0 && m < 3 ? Localization::GetTranslation(kTerms[m]) : english);
    }
}

void MultiPlayerScreen::OnContinue() {
    realtime::RoomClient& net = realtime::Network();
    switch (UserPrefs::modeSelected) {
        case UserPrefs::Mode::QUICK:
            // Set before the lobby is looked at, because the list and lobby handlers from OnEnable
            // test this flag to decide whether to go on.
            quickAsked_ = true;
            // Already in the quick lobby, there is no lobby join to wait for, so the launch
            // happens right here. Otherwise JoinLobby is asked for and the handlers carry on from
            // its answer.
            if (net.InLobby() && net.Lobby() == QuickLobby) {
                // The lobby as the service last described it, not a list of an earlier visit.
                ReadRooms();
                QuickLaunch();
            } else
                net.JoinLobby(QuickLobby);
            ShowLoading(loadingScreen, Localized(kJoiningRoom, "Joinging Room.Please Wait!"));
            break;
        case UserPrefs::Mode::PRIVATE:
        // Both modes share one screen, which reads UserPrefs::modeSelected itself to pick its
        // title and lobby.
        case UserPrefs::Mode::CUSTOM:
            SwitchTo(roomScreen_);
            break;
    }
}

void MultiPlayerScreen::OnBack() {
    realtime::RoomClient& net = realtime::Network();
    // Goes from the inside out: room, then lobby, then connection. The first two are asked for
    // only where the client is actually in one.
    if (net.InRoom()) net.LeaveRoom();
    if (net.InLobby()) net.LeaveLobby();
    net.Disconnect();
    if (ConnectToRealtime* c = connectToRealtime.Get()) c->CancelConnect();
    HideLoading(loadingScreen);
    SwitchTo(mainMenu_);
}

Routine MultiPlayerScreen::LaunchWhenNoListCame() {
    // Real time, so a paused or slowed game clock does not stretch the wait.
    co_await WaitForSecondsRealtime(0.5f);
    // Everything is checked again because half a second has passed: the player may have picked
    // another mode or left the lobby, or a list may have come and started a join already.
    if (quickAsked_ && UserPrefs::modeSelected == UserPrefs::Mode::QUICK && realtime::Network().InLobby() &&
        !isJoiningRoom)
        QuickLaunch();
}

// Refills rooms from the client's current list, without the empty ones. In private mode it stays
// empty, so private rooms are never candidates for a quick join.
void MultiPlayerScreen::ReadRooms() {
    rooms.clear();
    if (UserPrefs::modeSelected != UserPrefs::Mode::PRIVATE)
        for (const realtime::RoomEntry& r : realtime::Network().RoomList())
            if (r.playerCount >= 1) rooms.push_back(r);
}

// Joins the first room with players, or else makes one. Neither call gives a result here: the
// outcome arrives through the handlers set in OnEnable. With a list of A (0 players) and B (2
// players), ReadRooms has already dropped A and B is joined.
void MultiPlayerScreen::QuickLaunch() {
    if (isJoiningRoom) return;
    isJoiningRoom = true;
    realtime::RoomClient& net = realtime::Network();
    if (UserPrefs::modeSelected != UserPrefs::Mode::PRIVATE)
        for (const realtime::RoomEntry& r : rooms)
            if (r.playerCount >= 1) {
                net.JoinRoom(r.name);
                return;
            }
    Random& rnd = Random::Shared();
    // The race is drawn at random, track and length each from 1 to 3 with both ends included, and
    // goes into the room's name, from which the waiting screen reads it.
    const int t = rnd.RangeInclusive(1, 3);
    const int l = rnd.RangeInclusive(1, 3);
    const int n = rnd.RangeInclusive(0, RoomRules::kMaxRoomNumber);
    realtime::RoomOptions options;
    options.maxPlayers = RoomRules::kRoomPlayers;
    options.isVisible = true;
    options.isOpen = true;
    // Made in the same lobby that Continue searches, so that other quick players find it in their
    // lists.
    net.CreateRoom(RoomRules::QuickRoomName(t, l, n), options, QuickLobby);
}

// Common end of a failed join and a failed creation. Both flags have to fall: with isJoiningRoom
// still set Continue would do nothing, and with quickAsked_ still set the next room list would
// start a launch unasked.
void MultiPlayerScreen::JoinFailed() {
    isJoiningRoom = false;
    // The player tries again with Continue.
    quickAsked_ = false;
    HideLoading(loadingScreen);
    ShowDialog(Words::ErrorTitle, Words::SameKey(kUnableToJoin));
}
