/*
 * Runs the room page from the moment a room is entered until its race loads. OnEnable subscribes
 * to the service's events, rebuilds the roster from the current players and derives the race from
 * the room's name. The master's CreateBotsInRoom fills the free places by remote calls, which come
 * back through OnCall on the receiving clients. UserPrefs::bots holds the computer camels and
 * ConnectedPlayers the rows; a row finds its camel by its index in the list, so records must
 * arrive before the rows that use them. StartRace then ends the page's work.
 */
#include "game/multiplayer/PlayerJoinedRoom.h"

#include <spdlog/spdlog.h>

#include "engine/core/Core.h"
#include "engine/realtime/RoomClient.h"
#include "engine/ui/UI.h"
#include "game/multiplayer/RoomRules.h"
#include "game/records/UserPrefs.h"
#include "game/shell/GameManager.h"

namespace {
// Goes into both BotMessage and BotFromMessage, so the two sides must agree on it. It is not the
// "Level" key read from a player's properties.
constexpr const char* kLevelKey = "level";
Text* TextAt(GameObject* root, std::string_view path) {
    if (!root) return nullptr;
    Transform* t = root->transform().Find(path);
    return t ? t->gameObject().GetComponent<Text>() : nullptr;
}
// Text is returned as it is and an integer as decimal digits, so 7 becomes "7". A missing key or a
// value of another kind gives an empty string, which leaves the label blank instead of failing.
std::string Property(const realtime::Player& player, const char* key) {
    const realtime::Value& props = player.customProperties;
    auto it = props.find(key);
    if (it == props.end()) return "";
    return it->is_string()           ? it->get<std::string>()
           : it->is_number_integer() ? std::to_string(it->get<long long>())
                                     : "";
}
// A null row or a template without one of these labels is tolerated, because TextAt returns null
// and that label is skipped. Callers may therefore pass a row that has already been destroyed.
void FillRow(GameObject* row, const std::string& rank, const std::string& camel, const std::string& name) {
    if (Text* t = TextAt(row, "PlayerRank")) Localize::SetDataText(t, rank);
    if (Text* t = TextAt(row, "PlayerCamel")) Localize::SetDataText(t, camel);
    if (Text* t = TextAt(row, "PlayerName")) Localize::SetDataText(t, name);
}
// The room's name is the only input, so clients that hold the same name work out the race without
// a further message.
void SetUpRace(const std::string& roomName) {
    const RoomRules::RaceOfRoom race = RoomRules::LobbyRace(roomName);
    UserPrefs::setCurrentRaceInformation(static_cast<std::int32_t>(race.track), race.staminaSteps, 0.25f, 0, 0, false);
}
}  // namespace

void PlayerJoinedRoom::Reflect(TypeBuilder<PlayerJoinedRoom>& t) {
    t.Field("PlayersContent", &PlayerJoinedRoom::PlayersContent, Required)
        .Field("PlayerListing", &PlayerJoinedRoom::PlayerListing, Required)
        .Field("RaceTypes", &PlayerJoinedRoom::RaceTypes)
        .Field("RacesImages", &PlayerJoinedRoom::RacesImages)
        .Field("MatchCountDown", &PlayerJoinedRoom::MatchCountDown)
        .Field("playersList", &PlayerJoinedRoom::playersList)
        .Field("LoadingScreen", &PlayerJoinedRoom::LoadingScreen)
        .Field("RoomTitle", &PlayerJoinedRoom::RoomTitle);
}

void PlayerJoinedRoom::Awake() {
    // Needed for StartRace: only the master calls LoadLevel, and the other clients follow it.
    realtime::Network().automaticallySyncScene = true;
    if (!LoadingScreen) LoadingScreen = FindSibling("LoadingScene");
}

void PlayerJoinedRoom::OnEnable() {
    realtime::RoomClient& net = realtime::Network();
    // Each opening of the page allows one start again. With botsFrom_ at 0, the first SetBotsList
    // that arrives counts as coming from a new master and begins a fresh list.
    started_ = false;
    botsFrom_ = 0;
    // A new room's computer camels come from its master; a list of an earlier room is no
    // use to the rows, which index the list from 0.
    if (!net.IsMasterClient()) UserPrefs::bots.clear();
    // Old subscriptions are dropped first, so enabling the page again does not handle each event
    // twice.
    service_.clear();
    service_.push_back(net.OnCall.Subscribe([this](const realtime::CallInfo& c) { OnCall(c); }));
    service_.push_back(net.OnPlayerEnteredRoom.Subscribe([this](const realtime::Player& p) { AddPlayerListing(p); }));
    service_.push_back(net.OnPlayerLeftRoom.Subscribe([this](const realtime::Player& p) { PlayerLeft(p); }));
    // A player's properties may follow the player into the room.
    service_.push_back(
        net.OnPlayerPropertiesUpdate.Subscribe([this](const realtime::Player& p, const realtime::Value&) {
            for (const Row& r : ConnectedPlayers)
                if (r.actorNr == p.actorNr)
                    FillRow(r.row.Get(), Property(p, "Level"), Property(p, "CamelName"), p.nickName);
        }));
    // Rows left from an earlier opening are destroyed before the list is cleared, since the list
    // holds the references needed to find them.
    for (const Row& r : ConnectedPlayers)
        if (GameObject* g = r.row.Get()) Object::Destroy(g);
    ConnectedPlayers.clear();
    Show(MatchCountDown);
    GetCurrentRoomPlayers();
    Show(playersList);
    CheckRoomRaceTypes();
    // Every client holds the race before the master's load may reach it.
    if (const realtime::RoomInfo* room = net.CurrentRoom()) {
        SetUpRace(room->name);
        const std::vector<std::string> parts = RoomRules::SplitName(room->name);
        if (Text* t = RoomTitle.Get())
            Localize::SetDataText(
                t, (parts.empty() ? std::string() : parts[0]) + "   " + RoomRules::LobbyRowOf(room->name).currentMap);
    }
}

// Dropping the subscriptions stops roster changes while the page is hidden; OnEnable rebuilds the
// roster from the service's player list.
void PlayerJoinedRoom::OnDisable() { service_.clear(); }

void PlayerJoinedRoom::GetCurrentRoomPlayers() {
    for (const realtime::Player* p : realtime::Network().PlayerList()) AddPlayerListing(*p);
}

// Picks the venue picture by a piece of the room's name: a name that contains "ALWathba" gives k =
// 1, the second entry of RacesImages. With no match, a list that is too short or an empty entry,
// the picture stays as it was.
void PlayerJoinedRoom::CheckRoomRaceTypes() {
    const realtime::RoomInfo* room = realtime::Network().CurrentRoom();
    Image* image = RaceTypes.Get();
    if (!room || !image) return;
    int k = -1;
    if (room->name.find("ALMarmoom") != std::string::npos)
        k = 0;
    else if (room->name.find("ALWathba") != std::string::npos)
        k = 1;
    else if (room->name.find("ALRehma") != std::string::npos)
        k = 2;
    if (k >= 0 && k < static_cast<int>(RacesImages.size()) && RacesImages[static_cast<std::size_t>(k)])
        image->sprite = RacesImages[static_cast<std::size_t>(k)];
}

// Returns null when the template or its container is not set, and callers then add no entry. The
// copy is named by its caller, and for computer camels that name is also how a duplicate is
// recognised.
GameObject* PlayerJoinedRoom::NewRow(const std::string& name) {
    GameObject* tmpl = PlayerListing.Get();
    GameObject* content = PlayersContent.Get();
    if (!tmpl || !content) return nullptr;
    GameObject* row = Object::Instantiate(tmpl, &content->transform());
    row->name = name;
    row->transform().SetLocalScale(Vector3::one());
    row->SetActive(true);
    return row;
}

void PlayerJoinedRoom::AddPlayerListing(const realtime::Player& player) {
    for (const Row& r : ConnectedPlayers)
        if (r.actorNr == player.actorNr && r.row.Get()) return;  // a rejoiner keeps its row
    GameObject* row = NewRow(std::to_string(player.actorNr));
    if (!row) return;
    FillRow(row, Property(player, "Level"), Property(player, "CamelName"), player.nickName);
    ConnectedPlayers.push_back({Ref<GameObject>(row), player.actorNr});
}

// Lists the computer camel at index i of UserPrefs::bots. The record must already be held: with
// two records, i = 2 is logged and skipped. These rows all have actorNr 0, so the object name,
// such as "Bot1", tells them apart and stops a repeated call from adding a second row.
void PlayerJoinedRoom::AddPlayerListing(int i) {
    if (i < 0 || i >= static_cast<int>(UserPrefs::bots.size())) {
        spdlog::warn("PlayerJoinedRoom: no computer camel {} to list (this client holds {})", i,
                     UserPrefs::bots.size());
        return;
    }
    const std::string name = "Bot" + std::to_string(i);
    for (const Row& r : ConnectedPlayers)
        if (GameObject* g = r.row.Get(); g && r.actorNr == 0 && g->name == name) return;
    GameObject* row = NewRow(name);
    if (!row) return;
    const PlayerPropertiesHandler& bot = UserPrefs::bots[static_cast<std::size_t>(i)];
    FillRow(row, std::to_string(bot.PlayerLevel), bot.CamelName, bot.Name);
    ConnectedPlayers.push_back({Ref<GameObject>(row), 0});
}

// Erasing invalidates the iterator, so the method returns at once. A player without a row is
// ignored.
void PlayerJoinedRoom::PlayerLeft(const realtime::Player& player) {
    for (auto it = ConnectedPlayers.begin(); it != ConnectedPlayers.end(); ++it)
        if (it->actorNr == player.actorNr) {
            if (GameObject* g = it->row.Get()) Object::Destroy(g);
            ConnectedPlayers.erase(it);
            return;
        }
}

// Only the master tops the room up, one camel for each free place: with maxPlayers 10 and 7
// players, count is 3 and the row calls carry 0, 1 and 2. A full room gives 0 or less, which is
// clamped for GenerateBots and sends nothing.
void PlayerJoinedRoom::CreateBotsInRoom() {
    realtime::RoomClient& net = realtime::Network();
    const realtime::RoomInfo* room = net.CurrentRoom();
    if (!room || !net.IsMasterClient()) return;
    const int count = room->options.maxPlayers - room->PlayerCount();
    UserPrefs::GenerateBots(std::max(0, count));
    if (count <= 0) return;
    // All records go out before the first row call, because a receiver refuses an index it has no
    // record for. The master is left out of these calls, as it already holds the generated list.
    for (const PlayerPropertiesHandler& bot : UserPrefs::bots) {
        const int number = Random::Shared().RangeInclusive(1, 99);
        net.Call("SetBotsList", realtime::Value::array({RoomRules::BotMessage(bot, number, kLevelKey)}),
                 realtime::Target::Others, true);
    }
    for (int i = 0; i < count; ++i) net.Call("AddPlayerListing", realtime::Value::array({i}), realtime::Target::All);
}

// Entry point for both remote calls. The arguments come from another client, so the sender, the
// array and the type of its first element are checked before use; a bad call is logged and
// dropped.
void PlayerJoinedRoom::OnCall(const realtime::CallInfo& call) {
    if (call.name != "SetBotsList" && call.name != "AddPlayerListing") return;
    const realtime::RoomInfo* room = realtime::Network().CurrentRoom();
    // Only the room's master hands out computer camels.
    if (!room || call.sender != room->masterClientId) {
        spdlog::warn("PlayerJoinedRoom: {} from actor {}, who is not the master, is ignored", call.name, call.sender);
        return;
    }
    if (call.name == "AddPlayerListing") {
        if (!call.args.is_array() || call.args.empty() || !call.args[0].is_number_integer()) {
            spdlog::warn("PlayerJoinedRoom: an AddPlayerListing without its index is ignored");
            return;
        }
        const auto i = call.args[0].get<long long>();
        // The range is checked while the value is still 64 bits wide, so a huge number cannot be
        // narrowed into a valid index. It becomes -1, which AddPlayerListing refuses.
        AddPlayerListing(i < 0 || i > RoomRules::kRoomPlayers ? -1 : static_cast<int>(i));
        return;
    }
    if (!call.args.is_array() || call.args.empty() || !call.args[0].is_string()) {
        spdlog::warn("PlayerJoinedRoom: a bot list message without its text is ignored");
        return;
    }
    // A master that took the room over sends its own list: it replaces the one before.
    if (botsFrom_ != call.sender) {
        // Recorded before the clearing, so only the first record from a master empties the list
        // and its later ones are appended.
        botsFrom_ = call.sender;
        UserPrefs::bots.clear();
        // Rows of computer camels go with the old records, since their indexes referred to that
        // list. Rows of players have a nonzero actorNr and stay.
        std::erase_if(ConnectedPlayers, [](const Row& r) {
            if (r.actorNr != 0) return false;
            if (GameObject* g = r.row.Get()) Object::Destroy(g);
            return true;
        });
    }
    SetBotsList(call.args[0].get<std::string>());
}

// A record's place in the list is the index that AddPlayerListing uses, so records are appended in
// order of arrival. Once kRoomPlayers are held, further ones are dropped without a message, which
// bounds the list.
void PlayerJoinedRoom::SetBotsList(const std::string& data) {
    std::optional<PlayerPropertiesHandler> bot = RoomRules::BotFromMessage(data, kLevelKey);
    if (!bot) {
        spdlog::warn("PlayerJoinedRoom: a bot list message that is not a bot is ignored");
        return;
    }
    if (UserPrefs::bots.size() >= static_cast<std::size_t>(RoomRules::kRoomPlayers)) return;
    UserPrefs::bots.push_back(*bot);
}

// The flag is set before any other work, so a second call does nothing until OnEnable resets it.
void PlayerJoinedRoom::StartRace() {
    if (started_) return;
    started_ = true;
    GameManager::PlayClick();
    realtime::RoomClient& net = realtime::Network();
    const realtime::RoomInfo* room = net.CurrentRoom();
    if (!room) return;
    SetUpRace(room->name);
    ShowLoading(LoadingScreen, Localized("Loading Race Please Wait!", "Loading Race Please Wait!"));
    // The master loads the race for the room; the others follow its load.
    if (!net.IsMasterClient()) return;
    // SetUpRace has just written this record. A missing one counts as scene 0, which the range
    // check refuses; scene 2 is loaded under the name "2".
    const int scene = UserPrefs::currentRaceInfo ? UserPrefs::currentRaceInfo->sceneNo : 0;
    if (scene < 1 || scene > 3) {
        spdlog::error("PlayerJoinedRoom: the room's name \"{}\" names no race track; the race cannot start",
                      room->name);
        return;
    }
    net.LoadLevel(std::to_string(scene));
}
