/*
 * Runs the page where a player makes or enters a paid race room. Enabling it starts the
 * connection, and the lobby is joined once that stands. Making and joining then share one path:
 * coins come off the local profile, entering_ records which of the two is under way, and the room
 * service answers through Entered or EntryFailed. Entered asks the server for the price, and the
 * answer arrives in UserProfileResponse or UpdateCurrencyFailed. These four handlers act or stay
 * silent by entering_ and charging_, so each flag has to be set before the request it belongs to
 * goes out.
 */
#include "game/multiplayer/CreateRoomScript.h"

#include <spdlog/spdlog.h>

#include "engine/core/Core.h"
#include "engine/platform/Localization.h"
#include "engine/realtime/RoomClient.h"
#include "engine/ui/UI.h"
#include "game/multiplayer/ConnectToRealtime.h"
#include "game/multiplayer/RoomRules.h"
#include "game/records/UserPrefs.h"
#include "game/server/ParseManager.h"
#include "game/shell/GameManager.h"

namespace {
constexpr int kMenuScene = 4;
constexpr const char* kTryingToConnect = "Trying to connect to a server please wait.";
constexpr const char* kUnableToJoin = "Unable to join room at this moment. Please try again later!";
constexpr const char* kUnableToCreate = "Unable to create room at this moment. Please try again later!";
constexpr Words kNoTitle{"", ""};
// Zero when no profile is loaded, so ConfirmedCreate then declines for lack of coins.
std::int64_t Coins() { return UserPrefs::PlayerProfile ? UserPrefs::PlayerProfile->Coins() : 0; }
// Changes the balance in the local profile and does nothing without one. The server's charge is a
// separate request, sent by Entered. At a price of 500, a balance of 700 shows 200 from here on,
// and 700 again if EntryFailed hands the coins back.
void AddCoins(std::int64_t delta) {
    if (PlayerProfileBO* p = UserPrefs::PlayerProfile.get()) p->SetCoins(p->Coins() + delta);
}
}  // namespace

void CreateRoomScript::Reflect(TypeBuilder<CreateRoomScript>& t) {
    t.Field("RoomName", &CreateRoomScript::RoomName, Required)
        .Field("RaceTrackType", &CreateRoomScript::RaceTrackType, Required)
        .Field("RaceTrackLength", &CreateRoomScript::RaceTrackLength, Required)
        .Field("CreateRoomBtn", &CreateRoomScript::CreateRoomBtn, Required)
        .Field("BackBtn", &CreateRoomScript::BackBtn, Required)
        .Field("RoomCanvas", &CreateRoomScript::RoomCanvas)
        .Field("loadingScreen", &CreateRoomScript::loadingScreen)
        .Field("lable", &CreateRoomScript::lable)
        .Field("connectToRealtime", &CreateRoomScript::connectToRealtime)
        .Field("RaceTrack", &CreateRoomScript::RaceTrack)
        .Field("RaceLength", &CreateRoomScript::RaceLength);
}

void CreateRoomScript::Awake() {
    roomOptions.maxPlayers = RoomRules::kRoomPlayers;
    roomOptions.isVisible = true;
    roomOptions.isOpen = true;
    if (!loadingScreen) loadingScreen = FindSibling("LoadingScene");
    if (!RoomCanvas) RoomCanvas = FindSibling("RoomCanvas");
    // The component is looked up on the parent object. If it is not there either, OnEnable logs a
    // warning and asks for no connection.
    if (!connectToRealtime)
        if (Transform* parent = transform().parent())
            connectToRealtime = parent->gameObject().GetComponent<ConnectToRealtime>();
    const std::string selectTrack = Localized("Select Track", "Select_Track");
    if (Text* t = lable.Get()) Localize::SetText(t, selectTrack);
    if (Dropdown* d = RaceTrackType.Get()) {
        d->ClearOptions();
        // Entry 0 is a prompt, not a track. ChangeRaceTrack passes the bare index to
        // RoomRules::LobbyTrackKey, so the order of these entries must match the one that function
        // expects.
        d->AddOptions({selectTrack, Localized("Al-Marmoom", "Al-Marmoom"), Localized("Al-Wathba", "Al-Wathba"),
                       Localized("Al-Rehma", "Al-Rehma")});
        // Kept apart from service_, which OnDisable empties: these subscriptions are made in Awake
        // and must survive the page being hidden and shown again.
        selectors_.push_back(d->onValueChanged.Subscribe([this](int) {
            GameManager::PlayClick();
            ChangeRaceTrack();
        }));
    }
    if (Dropdown* d = RaceTrackLength.Get())
        selectors_.push_back(d->onValueChanged.Subscribe([this](int) {
            GameManager::PlayClick();
            ChangeRaceTrackLength();
        }));
    Bind(CreateRoomBtn, [this] { CreateRoomButtonEvent(); });
    Bind(BackBtn, [this] { OnBack(); });
}

void CreateRoomScript::OnEnable() {
    // The lobby scene's rooms are topped up with computer camels, as custom rooms are.
    UserPrefs::modeSelected = UserPrefs::Mode::CUSTOM;
    entering_ = Entry::None;
    charging_ = false;
    realtime::RoomClient& net = realtime::Network();
    // Dropping the old subscriptions first keeps a page enabled twice from handling one join
    // twice.
    service_.clear();
    service_.push_back(net.OnJoinedRoom.Subscribe([this] { Entered(); }));
    service_.push_back(net.OnJoinRoomFailed.Subscribe([this](realtime::Code, const std::string&) { EntryFailed(); }));
    service_.push_back(net.OnCreateRoomFailed.Subscribe([this](realtime::Code, const std::string&) { EntryFailed(); }));
    // The scene may open without a connection (the tiers screen leads here): make one, and
    // list the default lobby's rooms once it stands.
    ConnectToRealtime* c = connectToRealtime.Get();
    if (!c) {
        spdlog::warn("CreateRoomScript: no ConnectToRealtime beside the page; cannot go online");
        return;
    }
    // Subscribed before the connect call below, because an existing connection raises
    // OnNetworkConnected from inside that call.
    service_.push_back(c->OnNetworkConnected.Subscribe([this] {
        HideLoading(loadingScreen);
        realtime::RoomClient& rooms = realtime::Network();
        // A client already in a lobby or a room stays where it is.
        if (!rooms.InLobby() && !rooms.InRoom()) rooms.JoinLobby();
    }));
    // The overlay goes up before connecting. With a connection already standing, the handler above
    // hides it during the call, and showing it afterwards would leave it up.
    ShowLoading(loadingScreen, Localized(kTryingToConnect, kTryingToConnect));
    c->ConnectToRealtimeServer();
}

void CreateRoomScript::OnDisable() { service_.clear(); }

void CreateRoomScript::ChangeRaceTrack() {
    if (Dropdown* d = RaceTrackType.Get()) {
        // An index without a key leaves RaceTrack as it was, so an earlier pick stays in force.
        const std::string key = RoomRules::LobbyTrackKey(d->value());
        if (!key.empty()) RaceTrack = key;
    }
}

// Stores the caption of the chosen option, not its index. The range check leaves RaceLength alone
// when the selector has no such option; until a change is made it holds its default, "4".
void CreateRoomScript::ChangeRaceTrackLength() {
    if (Dropdown* d = RaceTrackLength.Get())
        if (d->value() >= 0 && d->value() < static_cast<int>(d->options.size()))
            RaceLength = d->options[static_cast<std::size_t>(d->value())].text;
}

void CreateRoomScript::CreateRoomButtonEvent() {
    Note* note = ShowDialog(kNoTitle, {"Do you want to create Race for 500 coins?", "CreateRoomCoins"},
                            {Note::ButtonType::Yes, Note::ButtonType::No}, &transform());
    if (!note) return;
    // The dialog's handler goes through a Ref instead of a bare this, so a Yes that comes after
    // the page is gone does nothing.
    Ref<CreateRoomScript> self(this);
    note->Keep(note->YesClickEvent.Subscribe([self](GameObject&) {
        if (CreateRoomScript* s = self.Get()) s->ConfirmedCreate();
    }));
}

void CreateRoomScript::ConfirmedCreate() {
    // Tested when Yes is pressed, against the balance of that moment. Exactly the price is enough:
    // with a price of 500, 500 coins pass and 499 do not.
    if (Coins() < RoomRules::kLobbyRoomCoins) {
        ShowDialog(kNoTitle, {"You dont have enough coins to create a Race", "DontHaveCoinsToCreate"},
                   {Note::ButtonType::Yes, Note::ButtonType::No}, &transform());
        return;
    }
    CreateRoom();
}

void CreateRoomScript::Refuse(Words message) {
    ShowDialog(Words::ErrorTitle, message, {Note::ButtonType::Ok}, &transform());
}

// Returns without a message when there is no online connection or when an entry is already under
// way; the latter keeps a second press from paying twice.
void CreateRoomScript::CreateRoom() {
    realtime::RoomClient& net = realtime::Network();
    if (!net.IsConnected() || net.OfflineMode() || entering_ != Entry::None) return;
    FinalRoomName = RoomName ? RoomName->text() : std::string();
    // The checks come before the price, so a refused room costs nothing.
    switch (RoomRules::CheckLobbyRoom(RaceTrack, RaceLength, FinalRoomName)) {
        case RoomRules::LobbyRefusal::Track:
            return Refuse({"Please select the race track.", "Please select the race track"});
        case RoomRules::LobbyRefusal::Length:
            return Refuse({"Please select the length of race track.", "Please select the length of race track"});
        case RoomRules::LobbyRefusal::Name:
            return Refuse({"Room name cannot be empty.", "Room name cannot be empty"});
        case RoomRules::LobbyRefusal::None:
            break;
    }
    // Track and length travel inside the room's name. Separators are taken out of the typed part
    // so that it cannot be read as more than one part, and the random number tells apart rooms
    // given the same name.
    const std::string name =
        RoomRules::LobbyRoomName(RoomRules::WithoutSeparators(FinalRoomName), RaceTrack, RaceLength,
                                 Random::Shared().RangeInclusive(0, RoomRules::kMaxRoomNumber));
    spdlog::info("CreateRoomScript: making the room \"{}\"", name);
    AddCoins(-RoomRules::kLobbyRoomCoins);
    // Set before the request, since EntryFailed gives no coins back while entering_ is None.
    entering_ = Entry::Creating;
    ShowLoading(loadingScreen, Localized("Creating Room.\nPlease Wait!", "Creating Room.Please Wait!"));
    net.JoinOrCreateRoom(name, roomOptions, "");
}

// Does not look at the balance itself: the caller must have checked it. A call during another
// entry is dropped before any coins move.
void CreateRoomScript::PayAndJoin(const std::string& roomName) {
    realtime::RoomClient& net = realtime::Network();
    if (entering_ != Entry::None) return;
    AddCoins(-RoomRules::kLobbyRoomCoins);
    entering_ = Entry::Joining;
    ShowLoading(loadingScreen, Localized("Joinging Room.\nPlease Wait!", "Joinging Room.Please Wait!"));
    net.JoinRoom(roomName);
}

// A join that this page did not start leaves entering_ at None and costs nothing here; charging_
// stops a repeated join event from charging again.
void CreateRoomScript::Entered() {
    if (entering_ == Entry::None || charging_) return;
    // In the room: now the server takes the price, and the room page opens once it has.
    charging_ = true;
    // A request that cannot be sent takes the same way out as a refused one. charging_ must
    // already be true, or UpdateCurrencyFailed would return at once.
    if (!Send(ServerRequests::DeductCurrency(RoomRules::kLobbyRoomCoins, 0))) UpdateCurrencyFailed();
}

// Profile replies that arrive with no charge pending are ignored, so an ordinary profile refresh
// does not open the room page.
void CreateRoomScript::UserProfileResponse(const std::string&) {
    if (!charging_) return;
    charging_ = false;
    entering_ = Entry::None;
    HideLoading(loadingScreen);
    if (!realtime::Network().InRoom()) return;  // the connection went while paying; it says so itself
    SwitchTo(RoomCanvas);
}

// Undoes an entry whose price was not taken: the player leaves the room, and the balance comes
// from a fresh profile. No coins are added locally, unlike in EntryFailed, where the server was
// never asked. The entry kind is saved before the reset because it picks the message.
void CreateRoomScript::UpdateCurrencyFailed() {
    if (!charging_) return;
    const Entry was = entering_;
    charging_ = false;
    entering_ = Entry::None;
    realtime::RoomClient& net = realtime::Network();
    if (net.InRoom()) net.LeaveRoom();
    // The server's balance is the one that counts: it brings the coins back on screen.
    ParseManager::RefreshProfile(nullptr);
    HideLoading(loadingScreen);
    Refuse(Words::SameKey(was == Entry::Creating ? kUnableToCreate : kUnableToJoin));
}

// Handles failures before the room is entered. Once charging_ is set the outcome belongs to the
// server's reply, and returning coins here as well would credit them twice.
void CreateRoomScript::EntryFailed() {
    if (entering_ == Entry::None || charging_) return;
    const Entry was = entering_;
    entering_ = Entry::None;
    AddCoins(RoomRules::kLobbyRoomCoins);  // never charged
    HideLoading(loadingScreen);
    Refuse(Words::SameKey(was == Entry::Creating ? kUnableToCreate : kUnableToJoin));
}

void CreateRoomScript::OnBack() {
    Note* note = ShowDialog(kNoTitle, {kExitScene, "Do you really want to exit game?"},
                            {Note::ButtonType::Yes, Note::ButtonType::No}, &transform());
    if (!note) return;
    Ref<CreateRoomScript> self(this);
    note->Keep(note->YesClickEvent.Subscribe([self](GameObject&) {
        CreateRoomScript* s = self.Get();
        if (!s) return;
        ShowLoading(s->loadingScreen, Localized("Leaving Race.\nPlease Wait!", "Leaving Race Please Wait!"));
        // Cancelled first, so that a ticket still being fetched does not open a new connection
        // after the player has left.
        if (ConnectToRealtime* c = s->connectToRealtime.Get()) c->CancelConnect();
        // Off the lobby's screens first: leaving on purpose is no lost connection.
        s->gameObject().SetActive(false);
        realtime::RoomClient& net = realtime::Network();
        // Hiding the page has already dropped its service_ subscriptions through OnDisable, so
        // these steps no longer reach its handlers. Room and lobby are left while the connection
        // still stands, and the scene changes last.
        if (net.InRoom()) net.LeaveRoom();
        if (net.InLobby()) net.LeaveLobby();
        net.Disconnect();
        SceneManager::LoadScene(kMenuScene);
    }));
}
