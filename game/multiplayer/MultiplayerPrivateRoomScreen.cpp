/*
 * Lets the player create a room, pick one from a list or search for one, in the private or the
 * custom lobby depending on UserPrefs::modeSelected. Room lists from the service go through
 * ListUpdated, which keeps a copy in rooms for searching and brings the rows under content into
 * line with it. A row is tied to its room by its object name alone, which is the full room name.
 * Creating, joining and leaving are requests, and the handlers set in OnEnable change the screen
 * when the answer comes.
 */
#include "game/multiplayer/MultiplayerPrivateRoomScreen.h"

#include <spdlog/spdlog.h>

#include "engine/core/Core.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Settings.h"
#include "engine/realtime/RoomClient.h"
#include "engine/ui/UI.h"
#include "game/multiplayer/RoomRules.h"
#include "game/records/UserPrefs.h"

#ifndef CAMELRACE_VERSION
// Used when the build sets no version, so the label in OnEnable still has something to show.
#define CAMELRACE_VERSION "0"
#endif

namespace {
using Mode = UserPrefs::Mode;
constexpr const char* kJoiningRoom = "Joinging Room.\nPlease Wait!";
constexpr const char* kUnableToJoin = "Unable to join room at this moment. Please try again later!";
constexpr const char* kUnableToCreate = "Unable to create room at this moment. Please try again later!";
// Null when the root, the child or its Text is missing; callers test for that, so a layout without
// one of the labels still works.
Text* TextAt(GameObject* root, std::string_view path) {
    if (!root) return nullptr;
    Transform* t = root->transform().Find(path);
    return t ? t->gameObject().GetComponent<Text>() : nullptr;
}
// A plain, case-sensitive substring test. An empty `what` is found in every string, which is why
// OnSearch checks for empty text separately.
bool Contains(const std::string& s, const std::string& what) { return s.find(what) != std::string::npos; }
}  // namespace

void MultiplayerPrivateRoomScreen::Reflect(TypeBuilder<MultiplayerPrivateRoomScreen>& t) {
    t.Field("Title", &MultiplayerPrivateRoomScreen::Title)
        .Field("content", &MultiplayerPrivateRoomScreen::content)
        .Field("roomObj", &MultiplayerPrivateRoomScreen::roomObj)
        .Field("roomName", &MultiplayerPrivateRoomScreen::roomName)
        .Field("searchRoom", &MultiplayerPrivateRoomScreen::searchRoom)
        .Field("raceTrackType", &MultiplayerPrivateRoomScreen::raceTrackType)
        .Field("raceTrackLength", &MultiplayerPrivateRoomScreen::raceTrackLength)
        .Field("continueBtn", &MultiplayerPrivateRoomScreen::continueBtn)
        .Field("searchBtn", &MultiplayerPrivateRoomScreen::searchBtn)
        .Field("cancelBtn", &MultiplayerPrivateRoomScreen::cancelBtn)
        .Field("backBtn", &MultiplayerPrivateRoomScreen::backBtn)
        .Field("VersionLbl", &MultiplayerPrivateRoomScreen::VersionLbl)
        .Field("loadingScreen", &MultiplayerPrivateRoomScreen::loadingScreen);
}

void MultiplayerPrivateRoomScreen::Awake() {
    modeScreen_ = FindSibling("MultiplayerScreen");
    waitingScreen_ = FindSibling("MatchMakingScreen");
    if (!loadingScreen) loadingScreen = FindSibling("LoadingScene_2");
    const bool ar = Localization::IsArabic();
    auto tr = [ar](const char* english, const char* term) {
        return ar ? Localization::GetTranslation(term) : std::string(english);
    };
    if (Dropdown* d = raceTrackType.Get()) {
        d->ClearOptions();
        // Entry 0 is a prompt, not a track, and the tracks follow as 1 to 3. The chosen index goes
        // straight into the room's name and AddRow turns it back into a track, so this order must
        // not change on its own.
        d->AddOptions({tr("Select Track", "Select_Track"), tr("Al-Marmoom", "Al-Marmoom"), tr("Al-Wathba", "Al-Wathba"),
                       tr("Al-Rehma", "Al-Rehma")});
    }
    if (Dropdown* d = raceTrackLength.Get()) {
        // Options 1..3 come with the layout.
        if (d->options.empty()) d->AddOptions({"", "4 KM", "6 KM", "8 KM"});
        // The prompt's text is replaced in place, which leaves the lengths at indices 1 to 3. The
        // dropdown is then told to redraw, since its option was changed directly.
        d->options[0].text = tr("Track Length", "Track_Length");
        d->RefreshShownValue();
    }
    Bind(continueBtn, [this] { OnContinue(); });
    Bind(searchBtn, [this] { OnSearch(); });
    Bind(cancelBtn, [this] { OnCancel(); });
    Bind(backBtn, [this] { OnBack(); });
}

void MultiplayerPrivateRoomScreen::OnEnable() {
    const bool isPrivate = UserPrefs::modeSelected == Mode::PRIVATE;
    if (Text* t = Title.Get())
        Localize::SetText(
            t, isPrivate ? Localized("PRIVATE ROOM", "PRIVATE ROOM") : Localized("CUSTOM ROOM", "CUSTOM ROOM"));
    // Remembered for OnContinue, which creates the new room in this same lobby.
    typedLobby = isPrivate ? RoomRules::kPrivateLobby : RoomRules::kCustomLobby;
    realtime::RoomClient& net = realtime::Network();
    if (!(net.InLobby() && net.Lobby() == typedLobby)) net.JoinLobby(typedLobby);
    if (InputField* f = roomName.Get()) f->SetText("");
    if (InputField* f = searchRoom.Get()) f->SetText("");
    // Back to the prompts: value 0 counts as nothing picked, so Continue stays disabled until both
    // are chosen again.
    if (Dropdown* d = raceTrackType.Get()) d->SetValue(0);
    if (Dropdown* d = raceTrackLength.Get()) d->SetValue(0);
    service_.clear();
    service_.push_back(
        net.OnRoomListUpdate.Subscribe([this](const std::vector<realtime::RoomEntry>&) { ListUpdated(); }));
    auto entered = [this] {
        HideLoading(loadingScreen);
        SwitchTo(waitingScreen_);
    };
    service_.push_back(net.OnJoinedRoom.Subscribe(entered));
    service_.push_back(net.OnJoinRoomFailed.Subscribe([this](realtime::Code, const std::string&) {
        HideLoading(loadingScreen);
        ShowDialog(Words::ErrorTitle, Words::SameKey(kUnableToJoin));
    }));
    service_.push_back(net.OnCreateRoomFailed.Subscribe([this](realtime::Code, const std::string&) {
        HideLoading(loadingScreen);
        ShowDialog(Words::ErrorTitle, Words::SameKey(kUnableToCreate));
    }));
    // The way back to the mode screen. OnBack merely asks to leave the lobby; the switch waits for
    // this answer.
    service_.push_back(net.OnLeftLobby.Subscribe([this] {
        HideLoading(loadingScreen);
        SwitchTo(modeScreen_);
    }));
    // Rows of an earlier visit may belong to the other lobby. Their button subscriptions go with
    // them, and the next list builds new ones.
    for (GameObject* row : Rows()) Object::Destroy(row);
    rowButtons_.clear();
    // Version and server address joined by ':'. With neither of them set, the label reads "0:".
    if (Text* v = VersionLbl.Get())
        v->text = std::string(CAMELRACE_VERSION) + ":" + Settings::Global().GetString("rooms.address", "");
}

void MultiplayerPrivateRoomScreen::OnDisable() { service_.clear(); }

// Collects the room rows into a list of their own, so callers can destroy or add rows while they
// loop over it.
std::vector<GameObject*> MultiplayerPrivateRoomScreen::Rows() {
    std::vector<GameObject*> rows;
    if (GameObject* c = content.Get()) {
        Transform& t = c->transform();
        for (int i = 0; i < t.childCount(); ++i) {
            GameObject& g = t.GetChild(i)->gameObject();
            // The child named "Default" is not a room. Rows marked for destruction may still be
            // children for a while; returning them would let ListUpdated update a dying row
            // instead of adding a fresh one.
            if (g.name != "Default" && !g.IsDestroyMarked()) rows.push_back(&g);
        }
    }
    return rows;
}

// Polled every frame, so the buttons follow the fields without change handlers. Continue needs a
// name and both picks, search needs some text.
void MultiplayerPrivateRoomScreen::Update() {
    const bool named = roomName && !roomName->text().empty();
    const bool picked = raceTrackType && raceTrackType->value() > 0 && raceTrackLength && raceTrackLength->value() > 0;
    if (Button* b = continueBtn.Get()) b->interactable = named && picked;
    if (Button* b = searchBtn.Get()) b->interactable = searchRoom && !searchRoom->text().empty();
}

void MultiplayerPrivateRoomScreen::OnContinue() {
    realtime::RoomClient& net = realtime::Network();
    // Repeats the tests of Update, since the fields may have changed after the button was last
    // enabled, and adds that the client must be online.
    if (!roomName || roomName->text().empty() || !raceTrackType || raceTrackType->value() <= 0 || !raceTrackLength ||
        raceTrackLength->value() <= 0 || !net.IsConnected() || net.OfflineMode())
        return;
    // The code is kept for this screen and also handed to the name below. OnSearch matches against
    // room names.
    RoomInviteCode = Random::Shared().RangeInclusive(0, RoomRules::kMaxRoomNumber);
    // The name's parts are separated by ':'; one typed into the room's own name would shift them.
    const std::string typed = RoomRules::WithoutSeparators(roomName->text());
    // A name typed with nothing but separators is empty by now, though it passed the first test.
    if (typed.empty()) return;
    const std::string name =
        RoomRules::MenuRoomName(typed, raceTrackType->value(), raceTrackLength->value(), RoomInviteCode);
    ShowLoading(loadingScreen, Localized("Creating Room.\nPlease Wait!", "Creating Room.Please Wait!"));
    realtime::RoomOptions options;
    options.maxPlayers = RoomRules::kRoomPlayers;
    net.CreateRoom(name, options, typedLobby);
}

// Brings the rows into line with the new list in two passes: the first updates, removes or adds a
// row for each listed room, the second removes rows whose room is no longer listed. With rows A, B
// and C and a list of A (3 players) and B (0 players), A's count becomes 3, B goes in the first
// pass and C in the second.
void MultiplayerPrivateRoomScreen::ListUpdated() {
    // Copied in private mode too: no rows are added for those rooms here, but OnSearch looks for
    // them in this copy.
    rooms = realtime::Network().RoomList();
    for (const realtime::RoomEntry& r : rooms) {
        GameObject* row = nullptr;
        for (GameObject* g : Rows())
            if (g->name == r.name) row = g;
        if (row) {
            if (r.playerCount <= 0)
                Object::Destroy(row);
            else if (Text* t = TextAt(row, "PlayersInRoom"))
                t->text = std::to_string(r.playerCount);
        } else if (UserPrefs::modeSelected != Mode::PRIVATE && r.playerCount >= 1) {
            AddRow(r);
        }
    }
    // Rooms gone from the lobby (closed, hidden or empty) lose their rows.
    for (GameObject* g : Rows()) {
        bool listed = false;
        for (const realtime::RoomEntry& r : rooms) listed = listed || r.name == g->name;
        if (!listed) Object::Destroy(g);
    }
}

void MultiplayerPrivateRoomScreen::AddRow(const realtime::RoomEntry& room) {
    GameObject* tmpl = roomObj.Get();
    GameObject* c = content.Get();
    if (!tmpl || !c) return;
    GameObject* row = Object::Instantiate(tmpl, &c->transform());
    // The key by which ListUpdated, JoinRow and OnSearch find the row again, so it has to be the
    // full name and not the part shown to the player.
    row->name = room.name;
    // The copy takes over the template's state, which may be inactive.
    row->SetActive(true);
    // The first part is the name the player typed and the second the track number. A name
    // beginning "Desert:2:" shows as "Desert" on "Al-Wathba".
    const std::vector<std::string> parts = RoomRules::SplitName(room.name);
    if (Text* t = TextAt(row, "RoomName")) Localize::SetDataText(t, parts.empty() ? "" : parts[0]);
    const std::string second = parts.size() > 1 ? parts[1] : "";
    if (Text* t = TextAt(row, "Track"))
        Localize::SetDataText(t, second == "1" ? "Al-Marmoom" : second == "2" ? "Al-Wathba" : "Al-Rehma");
    if (Text* t = TextAt(row, "PlayersInRoom")) t->text = std::to_string(room.playerCount);
    if (Transform* j = row->transform().Find("JoinBtn"))
        if (auto* b = j->gameObject().GetComponent<Button>()) {
            // The handler keeps its own copy, because `room` refers to an entry of rooms, and
            // ListUpdated replaces that list while the row lives on.
            const std::string name = room.name;
            rowButtons_.push_back(b->onClick.Subscribe([this, name] { JoinRow(name); }));
        }
}

void MultiplayerPrivateRoomScreen::JoinRow(const std::string& name) {
    int players = 0;
    // The count is read back from the row's label, so it is as fresh as the last list. Without a
    // row or label it stays 0 and the join is tried.
    for (GameObject* g : Rows())
        if (g->name == name)
            if (Text* t = TextAt(g, "PlayersInRoom")) players = std::atoi(t->text.c_str());
    // Five players still let the join through, six do not. The service has the last word, and a
    // refusal arrives through OnJoinRoomFailed.
    if (players > 5) {
        ShowDialog(Words::InfoTitle, Words::SameKey("Room is full with maximum players you can't join the room."));
        return;
    }
    ShowLoading(loadingScreen, Localized(kJoiningRoom, "Joinging Room.Please Wait!"));
    realtime::Network().JoinRoom(name);
}

// Finds the first listed room whose name contains the typed text, then narrows the rows down to
// it. `found` points into rooms, so that list must not be replaced before this method ends.
void MultiplayerPrivateRoomScreen::OnSearch() {
    const std::string text = searchRoom ? searchRoom->text() : std::string();
    const realtime::RoomEntry* found = nullptr;
    for (const realtime::RoomEntry& r : rooms)
        if (Contains(r.name, text)) {
            found = &r;
            break;
        }
    // Empty text would match the first room in the loop above, so it is turned away here.
    if (!found || text.empty()) {
        ShowDialog(Words::InfoTitle, Words::SameKey("Room not available at the moment. Please try again later!"));
        return;
    }
    bool shown = false;
    for (GameObject* g : Rows()) {
        const bool match = Contains(g->name, found->name);
        // Rows are hidden rather than destroyed, so that OnCancel can bring them back with their
        // buttons still working.
        g->SetActive(match);
        shown = shown || match;
    }
    // The usual case in private mode, where a room gets its row by being searched for.
    if (!shown) AddRow(*found);
}

// Ends a search. In private mode the rows exist because of searches, so they are removed; in the
// other mode they mirror the lobby, so the hidden ones are shown again.
void MultiplayerPrivateRoomScreen::OnCancel() {
    for (GameObject* g : Rows()) {
        if (UserPrefs::modeSelected == Mode::PRIVATE)
            Object::Destroy(g);
        else
            g->SetActive(true);
    }
    if (InputField* f = searchRoom.Get()) f->SetText("");
}

void MultiplayerPrivateRoomScreen::OnBack() {
    // The screen stays up under the overlay until OnLeftLobby arrives, and its handler then
    // switches to the mode screen.
    realtime::Network().LeaveLobby();
    ShowLoading(loadingScreen, Localized("Leaving Private Room.\nPlease Wait!", "Leaving Race Please Wait!"));
}
