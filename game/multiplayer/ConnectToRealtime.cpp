/*
 * Connects the player to the room server for online races and tells the lobby how it went.
 * ConnectToRealtimeServer starts a coroutine that gets a ticket from the game server over HTTP and
 * passes it with the room address to the shared RoomClient. The client's events, subscribed in
 * Awake, lead to ConnectedToMaster, which publishes the player's properties and raises
 * OnNetworkConnected, or to Disconnected, which also serves the failures before the connection and
 * shows the error dialogue.
 */
#include "game/multiplayer/ConnectToRealtime.h"

#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include "engine/core/Core.h"
#include "engine/platform/HttpClient.h"
#include "engine/platform/Settings.h"
#include "engine/realtime/RoomClient.h"
#include "game/multiplayer/Multiplayer.h"
#include "game/multiplayer/PingStatusHandler.h"
#include "game/race/RaceGates.h"
#include "game/records/UserPrefs.h"
#include "game/server/NetworkManager.h"
#include "game/shell/GameManager.h"

#ifndef CAMELRACE_VERSION
#define CAMELRACE_VERSION "0"
#endif

std::string MultiplayerHooks::RoomServerAddress(std::string* why) {
    // A hook that is set replaces the setting entirely, and filling in the reason is then its job.
    if (roomServerAddress) return roomServerAddress(why);
    std::string address = Settings::Global().GetString("rooms.address", "");
    if (address.empty() && why) *why = "no room server is configured (rooms.address)";
    return address;
}

void ConnectToRealtime::Reflect(TypeBuilder<ConnectToRealtime>& t) {
    t.Field("Canvas", &ConnectToRealtime::Canvas)
        .Field("ConnectScreen", &ConnectToRealtime::ConnectScreen)
        .Field("LobbyScreens", &ConnectToRealtime::LobbyScreens)
        .Field("ExitScene", &ConnectToRealtime::ExitScene);
}

void ConnectToRealtime::Awake() {
    realtime::RoomClient& rooms = realtime::Network();
    service_.push_back(rooms.OnConnectedToMaster.Subscribe([this] { ConnectedToMaster(); }));
    service_.push_back(rooms.OnDisconnected.Subscribe([this](realtime::DisconnectCause) { Disconnected(); }));
    // Sends the properties again on each online join. It captures no component and reads the
    // shared value, which is empty until a connection has filled it.
    service_.push_back(rooms.OnJoinedRoom.Subscribe([] {
        realtime::RoomClient& net = realtime::Network();
        if (!net.OfflineMode() && !published.empty()) net.SetLocalPlayerProperties(published);
    }));
}

// The connect and disconnect handlers hold a raw pointer to this component, so their subscriptions
// must not outlive it.
void ConnectToRealtime::OnDestroy() { service_.clear(); }

GameObject* ConnectToRealtime::Under(const char* name) const {
    GameObject* root = Canvas.Get();
    if (!root) return nullptr;
    if (root->name == name) return root;
    // Inactive objects are searched too, since callers look up hidden screens in order to show
    // them. If several share a name, the first found wins.
    for (Transform* t : root->GetComponentsInChildren<Transform>(true))
        if (t->gameObject().name == name) return &t->gameObject();
    return nullptr;
}

void ConnectToRealtime::ConnectToRealtimeServer() {
    realtime::RoomClient& rooms = realtime::Network();
    // Cleared ahead of the early returns, so asking again while a cancelled ticket request is
    // still pending lets that request carry on to the connection.
    cancelled_ = false;
    if (rooms.IsConnected() && !rooms.OfflineMode()) {
        OnNetworkConnected.Invoke();
        return;
    }
    // The flag covers the wait for the ticket and the client's state covers the sign-in after it,
    // so a repeated press starts no second attempt.
    if (fetching_ || rooms.State() == realtime::ClientState::Connecting ||
        rooms.State() == realtime::ClientState::SigningIn)
        return;
    StartCoroutine(FetchTicketAndConnect());
}

// Each exit clears the fetching flag, or later attempts would be turned away. Failures end in
// Disconnected, so the player gets the same dialogue as for a lost connection; a cancelled request
// ends silently.
Routine ConnectToRealtime::FetchTicketAndConnect() {
    fetching_ = true;
    std::string why;
    const std::string address = MultiplayerHooks::RoomServerAddress(&why);
    if (address.empty()) {
        spdlog::warn("ConnectToRealtime: online races are unavailable: {}", why);
        fetching_ = false;
        Disconnected();
        co_return;
    }
    // The room server admits the player on a ticket the game server signs for the account
    // signed in here; the token that proves it goes in a header, never into the log.
    HttpRequest req;
    req.method = HttpRequest::Method::Post;
    req.url = NetworkManager::BaseUrl() + NetworkConstants::RoomTicket;
    req.headers = {{"Content-Type", "application/json"}, {"token", UserPrefs::AuthToken}};
    req.body = nlohmann::json{{"id", UserPrefs::UserId}}.dump();
    const double connectS = Settings::Global().GetDouble(NetworkManager::SettingKeys::ConnectTimeout,
                                                         NetworkManager::DefaultConnectTimeoutSeconds);
    const double requestS = Settings::Global().GetDouble(NetworkManager::SettingKeys::RequestTimeout,
                                                         NetworkManager::DefaultRequestTimeoutSeconds);
    // Timeouts are held to at least one second: a setting of 0.25 gives 1000 ms, 2.5 gives 2500
    // ms.
    req.connectTimeout = std::chrono::milliseconds(static_cast<long>(std::max(1.0, connectS) * 1000));
    req.requestTimeout = std::chrono::milliseconds(static_cast<long>(std::max(1.0, requestS) * 1000));
    req.extraCaFile = Settings::Global().GetString(NetworkManager::SettingKeys::CaFile, "");
    NetworkManager* transport = NetworkManager::Instance();
    if (!transport) {
        spdlog::error("ConnectToRealtime: no network manager; cannot ask for a room ticket");
        fetching_ = false;
        Disconnected();
        co_return;
    }
    std::shared_ptr<HttpCall> call = transport->client().Send(std::move(req));
    // The coroutine's own shared pointer keeps the call alive across the wait, so the raw pointer
    // in the condition stays valid.
    co_await WaitUntil([pending = call.get()] { return pending->done(); });
    fetching_ = false;
    if (cancelled_) co_return;

    const HttpResponse& r = call->response();
    const nlohmann::json answer = nlohmann::json::parse(r.body, nullptr, false);
    // The result text has two roles: the ticket when status is true, the server's reason when it
    // is not.
    const bool ok = r.status == 200 && answer.is_object() && answer.value("status", false) &&
                    answer.contains("result") && answer["result"].is_string();
    if (!ok) {
        // The server's own words win over the transport error, and that over the bare status. A
        // 503 with an HTML body and no transport error is logged as "HTTP 503".
        std::string reason = r.error.empty() ? "HTTP " + std::to_string(r.status) : r.error;
        if (answer.is_object() && answer.contains("result") && answer["result"].is_string())
            reason = answer["result"].get<std::string>();
        spdlog::warn("ConnectToRealtime: the game server gave no room ticket: {}", reason);
        Disconnected();
        co_return;
    }
    realtime::ConnectSettings settings;
    settings.address = address;
    settings.ticket = answer["result"].get<std::string>();
    settings.gameVersion = CAMELRACE_VERSION;
    realtime::RoomClient& rooms = realtime::Network();
    rooms.Connect(settings);
    rooms.SetOfflineMode(false);
}

realtime::Value ConnectToRealtime::PlayerProperties() {
    realtime::Value p = realtime::Value::object();
    const PlayerProfileBO* profile = UserPrefs::PlayerProfile.get();
    // Without a profile the object stays empty, and the join handler then sends nothing.
    if (!profile) return p;
    const AttributesBO* camel = RaceGates::CurrentCamel(true);
    const CurrentHiredCamelBO& hired = profile->currentHiredCamel;
    p["Level"] = profile->Level();
    p["CamelName"] = camel ? camel->Name : std::string();
    p["CamelId"] = hired.CamelId;
    p["CamelSubId"] = hired.CamelSubId;
    p["ReinsId"] = hired.ReinsId;
    p["SaddleId"] = hired.SaddleId;
    p["JockeyId"] = hired.JockeyId;
    p["ShapeId"] = profile->LogoShape;  // the team logo
    p["ColorId"] = profile->LogoColor;
    p["UserId"] = profile->ProfilePic;
    // Drawn once per connection, not per room: the value stays in the published set until the next
    // connection rebuilds it.
    p["Number"] = Random::Shared().RangeInclusive(1, 99);
    return p;
}

void ConnectToRealtime::ConnectedToMaster() {
    realtime::RoomClient& rooms = realtime::Network();
    if (rooms.OfflineMode()) return;
    spdlog::info("Connected to master server... version {}, region {}", CAMELRACE_VERSION,
                 Settings::Global().GetString("rooms.address", ""));
    GameObject* lobby = Under(ConnectScreen.c_str());
    // If the connect screen is not showing, the player has moved on, so nothing is published and
    // no listener is told.
    if (!lobby || !lobby->activeInHierarchy()) return;
    rooms.automaticallySyncScene = true;
    // The properties go with the player into every room it joins (the service keeps a
    // player's properties per room).
    published = PlayerProperties();
    // A player already in a room gets no further join event for it, so the fresh properties are
    // sent at once.
    if (rooms.InRoom()) rooms.SetLocalPlayerProperties(published);
    PingStatusHandler::EnsureIndicator();
    OnNetworkConnected.Invoke();
}

void ConnectToRealtime::Disconnected() {
    spdlog::info("Disconnected to master server...");
    GameObject* canvas = Canvas.Get();
    if (GameObject* loading = Under("LoadingScene_2")) loading->SetActive(false);
    // Any of the lobby's screens: a player waiting in a room whose service went away is
    // told so too, not left before a countdown that never ends.
    bool inLobby = false;
    // A screen counts only when its parents are active too. With none showing, the loss is logged
    // but no dialogue opens.
    for (const std::string& name : LobbyScreens)
        if (GameObject* s = Under(name.c_str())) inLobby = inLobby || s->activeInHierarchy();
    if (!canvas || !inLobby) return;
    Note* note = GameManager::CreateDialogue(&canvas->transform(), "Error", UnableToConnect, {Note::ButtonType::Ok});
    if (!note) return;
    // The dialogue may be answered after this component is gone, so the handler holds a checked
    // reference instead of a raw pointer.
    Ref<ConnectToRealtime> self(this);
    dialogOk_ = note->OKClickEvent.Subscribe([self](GameObject&) {
        ConnectToRealtime* c = self.Get();
        if (!c) return;
        UserPrefs::modeSelected = UserPrefs::Mode::QUICK;
        // A negative ExitScene means the main menu is in this same scene and is simply shown.
        // Hiding the lobby screens before the disconnect below also means that a disconnect event
        // finds none showing and opens no second dialogue.
        if (c->ExitScene < 0) {
            if (GameObject* m = c->Under("MainMenu")) m->SetActive(true);
            for (const std::string& name : c->LobbyScreens)
                if (GameObject* s = c->Under(name.c_str())) s->SetActive(false);
        }
        realtime::RoomClient& rooms = realtime::Network();
        if (rooms.InRoom()) rooms.LeaveRoom(true);
        if (rooms.InLobby()) rooms.LeaveLobby();
        rooms.Disconnect();
        // Scene 0 is a valid target. Loading waits until the room, lobby and connection have been
        // left.
        if (c->ExitScene >= 0) SceneManager::LoadScene(c->ExitScene);
    });
}
