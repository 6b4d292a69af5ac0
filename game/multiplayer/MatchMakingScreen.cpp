/*
 * Runs the waiting room between joining a room and starting its race. Enabling the page rebuilds
 * it from the current room: player rows, the race read from the room's name, and either an
 * invitation code or a countdown. Room events then keep rows, chat and master controls up to date.
 * In rooms that are not private the master publishes a start time, the clients count down to it on
 * the server's clock, and the master hands out bots and starts the race. A private race waits for
 * its master to press start. Leaving the room leads back to the mode screen.
 */
#include "game/multiplayer/MatchMakingScreen.h"

#include <spdlog/spdlog.h>

#include <cmath>

#include "engine/core/Core.h"
#include "engine/platform/Localization.h"
#include "engine/realtime/RoomClient.h"
#include "engine/ui/UI.h"
#include "game/multiplayer/Multiplayer.h"
#include "game/multiplayer/MultiplayerChatManager.h"
#include "game/multiplayer/MultiplayerMatchProfile.h"
#include "game/multiplayer/RoomRules.h"
#include "game/records/UserPrefs.h"

namespace {
using Mode = UserPrefs::Mode;
// Gives null for a missing root, path or Text, so a layout lacking one of these labels simply goes
// without it.
Text* TextAt(GameObject* root, std::string_view path) {
    if (!root) return nullptr;
    Transform* t = root->transform().Find(path);
    return t ? t->gameObject().GetComponent<Text>() : nullptr;
}
// The upward count relies on Destroy leaving children in place until later. Marked children can
// therefore still be found under the parent, which is why PlayerRowOf skips them.
void ClearChildren(GameObject* parent) {
    if (!parent) return;
    Transform& t = parent->transform();
    for (int i = 0; i < t.childCount(); ++i) Object::Destroy(&t.GetChild(i)->gameObject());
}
// Rounded as the game rounds timers: to the nearest whole number, halves to even.
double RoundEven(double v) { return std::nearbyint(v); }
}  // namespace

void MatchMakingScreen::Reflect(TypeBuilder<MatchMakingScreen>& t) {
    t.Field("playerRow", &MatchMakingScreen::playerRow)
        .Field("privateContent", &MatchMakingScreen::privateContent)
        .Field("messageObj", &MatchMakingScreen::messageObj)
        .Field("contentChat", &MatchMakingScreen::contentChat)
        .Field("InputFieldChat", &MatchMakingScreen::InputFieldChat)
        .Field("privateInvite", &MatchMakingScreen::privateInvite)
        .Field("privateStart", &MatchMakingScreen::privateStart)
        .Field("privateSend", &MatchMakingScreen::privateSend)
        .Field("BackBtn", &MatchMakingScreen::BackBtn)
        .Field("privateRoomInfo", &MatchMakingScreen::privateRoomInfo)
        .Field("privateRoomInfo2", &MatchMakingScreen::privateRoomInfo2)
        .Field("privatePlayObj", &MatchMakingScreen::privatePlayObj)
        .Field("trackSprites", &MatchMakingScreen::trackSprites)
        .Field("loadingScreen", &MatchMakingScreen::loadingScreen)
        .Field("codeLbl", &MatchMakingScreen::codeLbl)
        .Field("isStartGame", &MatchMakingScreen::isStartGame)
        .Field("startTimer", &MatchMakingScreen::startTimer)
        .Field("isSentRequest", &MatchMakingScreen::isSentRequest);
}

void MatchMakingScreen::Awake() {
    realtime::Network().automaticallySyncScene = true;
    modeScreen_ = FindSibling("MultiplayerScreen");
    if (!loadingScreen) loadingScreen = FindSibling("LoadingScene_2");
    Bind(privateInvite, [this] { OnInvite(); });
    Bind(privateStart, [this] { StartRace(); });
    Bind(privateSend, [this] { OnSend(); });
    Bind(BackBtn, [this] { OnBack(); });
}

// Everything from the previous visit is reset before the new room is read, since the same page
// object serves one room after another.
void MatchMakingScreen::OnEnable() {
    realtime::RoomClient& net = realtime::Network();
    const realtime::RoomInfo* room = net.CurrentRoom();
    isStartGame = false;
    // Every room gets its own bots, also the second room of one visit to the lobby.
    isSentRequest = false;
    startTimer = false;
    // Remembered so that MasterSwitched can tell a real change of master from a repeated notice.
    MasterClientId = room ? room->masterClientId : 0;
    ClearChildren(privateContent.Get());
    ClearChildren(contentChat.Get());
    // A new room's bot list starts afresh; the master's list arrives after the join.
    if (!net.IsMasterClient()) UserPrefs::bots.clear();
    // Zero means that no bot list has been received yet, so the first sender of this visit starts
    // a fresh list in OnCall.
    botsFrom_ = 0;

    service_.clear();
    service_.push_back(net.OnCall.Subscribe([this](const realtime::CallInfo& c) { OnCall(c); }));
    service_.push_back(net.OnPlayerEnteredRoom.Subscribe([this](const realtime::Player& p) {
        AddPlayerRow(p);
        SendMessageToChat(p.nickName + " joined the room.", Color::white());
    }));
    service_.push_back(net.OnPlayerLeftRoom.Subscribe([this](const realtime::Player& p) { PlayerLeft(p); }));
    // The room server names the new master just after the old one has left.
    service_.push_back(net.OnMasterClientSwitched.Subscribe([this](const realtime::Player&) { MasterSwitched(); }));
    service_.push_back(net.OnPlayerPropertiesUpdate.Subscribe(
        [this](const realtime::Player& p, const realtime::Value&) { FillPlayerRow(p); }));
    // The master set the start time itself. Other clients may enter before the property reaches
    // them, and this is where they pick it up.
    service_.push_back(net.OnRoomPropertiesUpdate.Subscribe([this](const realtime::Value&) {
        if (!realtime::Network().IsMasterClient() && UserPrefs::modeSelected != Mode::PRIVATE) ReadStartTime();
    }));
    // The one place where this page gives way to the mode screen. OnBack only asks to leave and
    // waits for this event.
    service_.push_back(net.OnLeftRoom.Subscribe([this] {
        HideLoading(loadingScreen);
        SwitchTo(modeScreen_);
    }));
    if (!room) {
        spdlog::warn("MatchMakingScreen: shown outside a room");
        return;
    }
    for (const realtime::Player* p : net.PlayerList()) AddPlayerRow(*p);

    const std::vector<std::string> parts = RoomRules::SplitName(room->name);
    // Missing parts read as empty: a name of three parts gives a track and a length but an empty
    // selectedCode.
    auto part = [&](std::size_t i) { return i < parts.size() ? parts[i] : std::string(); };
    selectedName = part(0);
    selectedTrack = part(1);
    selectedLength = part(2);
    selectedCode = part(3);
    const RoomRules::RaceOfRoom race = RoomRules::MenuRace(selectedTrack, selectedLength);
    // Done on each client that enters, not just the master. StartRace takes its scene number from
    // currentRaceInfo, and whoever becomes master later needs it too.
    UserPrefs::setCurrentRaceInformation(static_cast<std::int32_t>(race.track), race.staminaSteps, 0.25f, 0, 0, false);

    const bool isPrivate = UserPrefs::modeSelected == Mode::PRIVATE;
    const bool master = net.IsMasterClient();
    // Invite and start belong to the master of a private room. MasterSwitched shows them to a
    // successor.
    if (privateInvite) privateInvite->gameObject().SetActive(isPrivate && master);
    if (privateStart) privateStart->gameObject().SetActive(isPrivate && master);
    Show(privatePlayObj);
    GameObject* info = privateRoomInfo.Get();
    const std::string trackName = RoomRules::TrackNameOf(race.t);
    if (Text* t = TextAt(info, "TrackName"))
        Localize::SetText(t, Localization::IsArabic() ? Localization::GetTranslation(trackName) : trackName);
    if (Text* t = TextAt(info, "TrackLength")) Localize::SetDataText(t, RoomRules::LengthTextOf(race.l));
    if (info)
        if (Transform* img = info->transform().Find("TrackImage"))
            if (auto* image = img->gameObject().GetComponent<Image>()) {
                // Track 1 uses sprite 0, track 2 uses sprite 1, and any other value uses sprite 2.
                // When the list is too short or the slot is empty, the image keeps the sprite it
                // has.
                const std::size_t k = race.t == 1 ? 0 : race.t == 2 ? 1 : 2;
                if (k < trackSprites.size() && trackSprites[k]) image->sprite = trackSprites[k];
            }
    // One label serves two purposes: codeLbl holds the invitation code in a private room and the
    // seconds left in the others, where LateUpdate rewrites it.
    Text* codeCaption = TextAt(privateRoomInfo2.Get(), "CodeLbl");
    if (isPrivate) {
        if (codeCaption) Localize::SetText(codeCaption, Localized("Invitation Code:", "Invitation Code:"));
        if (Text* c = codeLbl.Get()) Localize::SetDataText(c, selectedCode);
    } else {
        if (codeCaption) Localize::SetText(codeCaption, Localized("Game Starts In:", "Starts_In"));
        if (master) {
            // What is shared is a moment on the server's clock, not a number of seconds, so a
            // client joining late shows the same time left. With a start at 1030, a client that
            // arrives at 1012 begins at 18.
            startTime = net.ServerTime() + kWaitSeconds;
            net.SetRoomProperties(realtime::Value{{"StartTime", startTime}});
            startTimer = true;
        } else {
            ReadStartTime();
        }
    }
    if (auto* chat = gameObject().GetComponent<MultiplayerChatManager>()) chat->JoinRoomChannel();
}

// The handlers capture this page directly, so they are dropped when it is hidden. Clearing
// startTimer stops the countdown as well.
void MatchMakingScreen::OnDisable() {
    service_.clear();
    leaveAnswer_.Reset();
    startTimer = false;
}

// Leaves the countdown untouched when the property is absent or not a number; the next room
// property update tries again.
void MatchMakingScreen::ReadStartTime() {
    const realtime::RoomInfo* room = realtime::Network().CurrentRoom();
    if (!room) return;
    const realtime::Value& props = room->options.customRoomProperties;
    auto it = props.find("StartTime");
    if (it == props.end() || !it->is_number()) return;  // the master's value is on its way
    startTime = it->get<double>();
    startTimer = true;
}

void MatchMakingScreen::Update() {
    if (Button* b = privateStart.Get()) {
        const realtime::RoomInfo* room = realtime::Network().CurrentRoom();
        // Worked out anew each frame because players come and go. A private race needs at least
        // two people, and the button goes dead once the start has been asked for.
        b->interactable = UserPrefs::modeSelected == Mode::PRIVATE && room && room->PlayerCount() >= 2 && !isStartGame;
    }
}

// Clients with a known start time draw the countdown, but only the master acts on it. The master
// check is made each frame, so a successor carries on with the start time it already has.
void MatchMakingScreen::LateUpdate() {
    realtime::RoomClient& net = realtime::Network();
    if (!startTimer || !net.InRoom()) return;
    // Both times are rounded before the subtraction, which can differ from rounding the
    // difference: 100.5 becomes 100 and 97.5 becomes 98, leaving 2 and not 3.
    const int remaining = static_cast<int>(RoundEven(startTime) - RoundEven(net.ServerTime()));
    if (Text* c = codeLbl.Get()) c->text = std::to_string(std::max(0, remaining));
    // Five is a lower limit, not the moment of sending: the master normally sends the bots on the
    // first frame of the countdown. A master taking over with five or more seconds left makes its
    // own list, while one with less time keeps the bots it has received.
    if (remaining >= 5 && net.IsMasterClient() && !isSentRequest) {
        isSentRequest = true;
        FillWithBots();
    }
    if (remaining <= 0 && net.IsMasterClient()) {
        ShowLoading(loadingScreen, Localized("Loading Race Please Wait!", "Loading Race Please Wait!"));
        // Cleared before StartRace so that later frames do not come back here while the race
        // loads.
        startTimer = false;
        StartRace();
    }
}

void MatchMakingScreen::FillWithBots() {
    if (UserPrefs::modeSelected == Mode::PRIVATE) return;
    realtime::RoomClient& net = realtime::Network();
    const realtime::RoomInfo* room = net.CurrentRoom();
    if (!room) return;
    // One bot for each free seat: a room for 6 holding 2 players gets 4. A full room gives 0, and
    // the clamp below keeps a negative count from being asked for.
    const int count = room->options.maxPlayers - room->PlayerCount();
    UserPrefs::GenerateBots(std::max(0, count));
    std::string names;
    for (const PlayerPropertiesHandler& bot : UserPrefs::bots) names += (names.empty() ? "" : ", ") + bot.Name;
    spdlog::info("MatchMakingScreen: {} computer opponents for room \"{}\": {}", UserPrefs::bots.size(), room->name,
                 names);
    // Each bot travels in a message of its own, and OnCall on the other clients puts the list
    // together again. The sender is left out because it already holds the bots.
    for (const PlayerPropertiesHandler& bot : UserPrefs::bots) {
        const int number = Random::Shared().RangeInclusive(1, 99);
        net.Call("SetBotsList", realtime::Value::array({RoomRules::BotMessage(bot, number)}), realtime::Target::Others,
                 true);
    }
}

// Takes a bot only from the actor who is master right now and only as a text argument. Other call
// names pass without a warning, since they are not meant for this page.
void MatchMakingScreen::OnCall(const realtime::CallInfo& call) {
    if (call.name != "SetBotsList") return;
    const realtime::RoomInfo* room = realtime::Network().CurrentRoom();
    // Only the room's master hands out bots.
    if (!room || call.sender != room->masterClientId) {
        spdlog::warn("MatchMakingScreen: a bot list from actor {}, who is not the master, is ignored", call.sender);
        return;
    }
    if (!call.args.is_array() || call.args.empty() || !call.args[0].is_string()) {
        spdlog::warn("MatchMakingScreen: a bot list message without its text is ignored");
        return;
    }
    // A master that took the room over sends a list of its own: it replaces the one before,
    // so that this client races the bots of the master it may yet succeed.
    if (botsFrom_ != call.sender) {
        // Clearing happens once per sender, so the bots of one master add up. After four from
        // actor 1, the first from actor 2 leaves one in the list, not five.
        botsFrom_ = call.sender;
        UserPrefs::bots.clear();
    }
    SetBotsList(call.args[0].get<std::string>());
}

void MatchMakingScreen::SetBotsList(const std::string& data) {
    std::optional<PlayerPropertiesHandler> bot = RoomRules::BotFromMessage(data);
    if (!bot) {
        spdlog::warn("MatchMakingScreen: a bot list message that is not a bot is ignored");
        return;
    }
    // Bots beyond the number of seats in a room are dropped, which keeps repeated messages from
    // growing the list without limit.
    if (UserPrefs::bots.size() >= static_cast<std::size_t>(RoomRules::kRoomPlayers)) return;
    UserPrefs::bots.push_back(*bot);
}

// Reached from the private start button and from the countdown. The isStartGame flag makes the
// second call do nothing, and it is reset only when the page is enabled again.
void MatchMakingScreen::StartRace() {
    if (isStartGame) return;
    realtime::RoomClient& net = realtime::Network();
    if (!net.IsMasterClient()) return;
    isStartGame = true;
    // The room is closed and hidden before the level loads, so that nobody joins a race that is
    // already starting.
    net.SetRoomOpen(false);
    net.SetRoomVisible(false);
    // Without race information the scene number is 0, which the range check below turns away.
    const int scene = UserPrefs::currentRaceInfo ? UserPrefs::currentRaceInfo->sceneNo : 0;
    if (scene < 1 || scene > 3) {
        spdlog::error("MatchMakingScreen: the room's name names no race track; the race cannot start");
        return;
    }
    net.LoadLevel(std::to_string(scene));
}

void MatchMakingScreen::AddPlayerRow(const realtime::Player& player) {
    GameObject* tmpl = playerRow.Get();
    GameObject* content = privateContent.Get();
    if (!tmpl || !content) return;
    GameObject* row = Object::Instantiate(tmpl, &content->transform());
    // The actor number is the key by which PlayerRowOf finds the row, so it has to be set before
    // FillPlayerRow runs.
    row->name = std::to_string(player.actorNr);
    row->SetActive(true);
    FillPlayerRow(player);
}

GameObject* MatchMakingScreen::PlayerRowOf(int actorNr) {
    GameObject* content = privateContent.Get();
    if (!content) return nullptr;
    Transform& rows = content->transform();
    for (int i = 0; i < rows.childCount(); ++i) {
        GameObject& row = rows.GetChild(i)->gameObject();
        // A row marked for destruction may still be a child, and without this test a new row with
        // the same number could be missed in favour of the old one.
        if (row.name == std::to_string(actorNr) && !row.IsDestroyMarked()) return &row;
    }
    return nullptr;
}

// Fills new rows and also refreshes existing ones when a player's properties change. A player
// without a row is skipped.
void MatchMakingScreen::FillPlayerRow(const realtime::Player& player) {
    GameObject* row = PlayerRowOf(player.actorNr);
    if (!row) return;
    const realtime::Value& props = player.customProperties;
    // Properties may arrive as text or as whole numbers: a Level of 12 and a Level of "12" both
    // show 12. Missing values and other types give an empty string.
    auto prop = [&](const char* key) -> std::string {
        auto it = props.find(key);
        if (it == props.end()) return "";
        return it->is_string()           ? it->get<std::string>()
               : it->is_number_integer() ? std::to_string(it->get<long long>())
                                         : "";
    };
    if (Text* t = TextAt(row, "Name")) Localize::SetDataText(t, player.nickName);
    if (Text* t = TextAt(row, "Camel")) Localize::SetDataText(t, prop("CamelName"));
    if (Text* t = TextAt(row, "Image/Rank")) Localize::SetDataText(t, prop("Level"));
    // "UserId" carries the address of the player's picture.
    if (Transform* pic = row->transform().Find("Name/Mask/pic/pic"))
        if (auto* profile = pic->gameObject().GetComponent<MultiplayerMatchProfile>())
            profile->SetProfilePic(prop("UserId"));
}

void MatchMakingScreen::PlayerLeft(const realtime::Player& player) {
    if (GameObject* row = PlayerRowOf(player.actorNr)) Object::Destroy(row);
    SendMessageToChat(player.nickName + " left the room.", Color::white());
    // The departed player may have been the master. If the room does not name a successor yet,
    // this call changes nothing and the switch event does the work; if it does, that later event
    // finds nothing new.
    MasterSwitched();
}

void MatchMakingScreen::MasterSwitched() {
    realtime::RoomClient& net = realtime::Network();
    const realtime::RoomInfo* room = net.CurrentRoom();
    // Gets past this line only on the client that has just become master, and once per change,
    // because the id is stored right after.
    if (!room || room->masterClientId == MasterClientId || !net.IsMasterClient()) return;
    MasterClientId = room->masterClientId;
    if (UserPrefs::modeSelected == Mode::PRIVATE) {
        if (privateStart) privateStart->gameObject().SetActive(true);
        if (privateInvite) privateInvite->gameObject().SetActive(true);
    }
    SendMessageToChat(net.NickName() + " is new admin.", Color::white());
}

// Adds a line to this client's own chat list and sends nothing. Lines from the player go out
// through OnSend instead.
void MatchMakingScreen::SendMessageToChat(const std::string& message, Color colour) {
    GameObject* tmpl = messageObj.Get();
    GameObject* content = contentChat.Get();
    if (!tmpl || !content) return;
    GameObject* line = Object::Instantiate(tmpl, &content->transform());
    line->SetActive(true);
    Text* text = line->GetComponent<Text>();
    if (!text) text = line->GetComponentInChildren<Text>(true);
    if (!text) return;
    Localize::SetText(text, Localization::IsArabic() ? Localization::GetTranslation(message) : message);
    text->color = colour;
    // Moves the list to its end so that the line just added is in view.
    if (auto* scroll = content->GetComponentInParent<ScrollRect>()) scroll->SetVerticalNormalizedPosition(0);
}

void MatchMakingScreen::OnInvite() {
    // The code is the fourth part of the room's name, read in OnEnable.
    const std::string text = "Use " + selectedCode + " to Join Race";
    MultiplayerHooks::Share("JOIN RACE", text);
    ShowDialog(Words::InfoTitle, Words::SameKey(text));
}

void MatchMakingScreen::OnSend() {
    InputField* in = InputFieldChat.Get();
    if (!in || in->text().empty()) return;
    const std::string name = UserPrefs::PlayerProfile ? UserPrefs::PlayerProfile->Name() : std::string();
    // A line longer than the room service carries goes out cut, rather than not at all.
    const std::string line = RoomRules::FitChatLine(name + ": " + in->text());
    auto* chat = gameObject().GetComponent<MultiplayerChatManager>();
    if (!chat || !chat->sendMessage(line)) {
        spdlog::warn("MatchMakingScreen: the chat line could not be sent; it stays in the input");
        return;
    }
    // Emptied only after a successful send, so a failed line can be sent again without retyping.
    in->SetText("");
}

void MatchMakingScreen::OnBack() {
    Note* note = ShowDialog(Words::InfoTitle, Words::SameKey("Are you sure you want to leave the Game?"),
                            {Note::ButtonType::Yes, Note::ButtonType::No});
    if (!note) return;
    // Held in a member rather than by the dialog, so OnDisable can drop it: a Yes pressed after
    // the page is hidden leaves no room. Answering No has no handler here, and the player stays.
    leaveAnswer_ = note->YesClickEvent.Subscribe([this](GameObject&) {
        ShowLoading(loadingScreen, Localized("Leaving Race.\nPlease Wait!", "Leaving Race Please Wait!"));
        realtime::Network().LeaveRoom(true);
    });
}
