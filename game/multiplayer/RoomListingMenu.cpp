/*
 * Shows the lobby's rooms as rows and lets the player join one for coins. The menu matches its
 * rows to the client's room list on each update, and each row reads its track and length from the
 * room's name. Pressing Join asks for confirmation, checks the coins and hands the room to the
 * CreateRoomScript page. The search handler hides rows that do not match the typed text and runs
 * again after each update.
 */
#include "game/multiplayer/RoomListingMenu.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/core/Core.h"
#include "engine/realtime/RoomClient.h"
#include "engine/ui/UI.h"
#include "game/multiplayer/CreateRoomScript.h"
#include "game/multiplayer/RoomRules.h"
#include "game/records/UserPrefs.h"
#include "game/shell/GameManager.h"

namespace {
constexpr Words kNoTitle{"", ""};
// The player count plays no part here, so a full room that is still marked open stays listed.
bool Listed(const realtime::RoomEntry& r) { return r.isOpen && !r.removedFromList; }
}  // namespace

// ---- RoomListing ------------------------------------------------------------------------

void RoomListing::Reflect(TypeBuilder<RoomListing>& t) {
    t.Field("RoomName", &RoomListing::RoomName, Required)
        .Field("CurrentMap", &RoomListing::CurrentMap, Required)
        .Field("RoomPlayers", &RoomListing::RoomPlayers, Required)
        .Field("JoinBtn", &RoomListing::JoinBtn, Required)
        .Field("numberOfStaminaSteps", &RoomListing::numberOfStaminaSteps);
}

void RoomListing::Awake() {
    Bind(JoinBtn, [this] { OnJoin(); });
}

// Can be null when the scene has no such page, so callers check the result.
CreateRoomScript* RoomListing::Page() const { return FindObjectOfType<CreateRoomScript>(true); }

void RoomListing::SetRoomInfo(const realtime::RoomEntry& info) {
    // Must be compared before currentRoom is overwritten below, or the row would never count as
    // new and its track would stay unset.
    const bool fresh = currentRoom != info.name;
    room = info;
    currentRoom = info.name;
    if (Text* t = RoomName.Get()) Localize::SetDataText(t, info.name);
    if (Text* t = RoomPlayers.Get())
        t->text = std::to_string(info.playerCount) + " / " + std::to_string(info.maxPlayers);
    // A row's name never changes; later updates bring only its player count.
    if (!fresh) return;
    // The order matters: the first call replaces the map label and the second appends to it. A
    // mapName "Track" with trackNo "4" ends as "Track-4KM"; the other way round the length would
    // be lost.
    PopulateRaceTrackNames(info.name);
    PopulateRaceTrackLength(info.name);
}

// A name that yields no track leaves both TrackName and the label unchanged.
void RoomListing::PopulateRaceTrackNames(const std::string& name) {
    const RoomRules::LobbyRow row = RoomRules::LobbyRowOf(name);
    if (row.trackName.empty()) return;
    TrackName = row.trackName;
    if (Text* t = CurrentMap.Get()) Localize::SetDataText(t, row.mapName);
}

// Appends to whatever the label shows, so calling it again without PopulateRaceTrackNames would
// add the length twice.
void RoomListing::PopulateRaceTrackLength(const std::string& name) {
    const RoomRules::LobbyRow row = RoomRules::LobbyRowOf(name);
    if (row.trackNo.empty()) return;
    TrackNo = row.trackNo;
    if (Text* t = CurrentMap.Get()) Localize::SetDataText(t, t->text + "-" + row.trackNo + "KM");
}

void RoomListing::OnJoin() {
    CreateRoomScript* page = Page();
    Transform* parent = page ? &page->transform() : nullptr;
    Note* note = ShowDialog(kNoTitle, {"Do you want to join Race for 500 coins?", "JoinRoomCoins"},
                            {Note::ButtonType::Yes, Note::ButtonType::No}, parent);
    if (!note) return;
    // The dialog keeps the answer: a list update may replace this row while it is open.
    Ref<RoomListing> self(this);
    Ref<CreateRoomScript> pageRef(page);
    note->Keep(note->YesClickEvent.Subscribe([self, pageRef](GameObject&) {
        CreateRoomScript* p = pageRef.Get();
        Transform* under = p ? &p->transform() : nullptr;
        // The balance is read when the player answers, not when the question opens. Without a
        // profile it counts as 0, and a balance equal to the price is enough.
        const std::int64_t coins = UserPrefs::PlayerProfile ? UserPrefs::PlayerProfile->Coins() : 0;
        if (coins < RoomRules::kLobbyRoomCoins) {
            GameManager::CreateDialogue(under, "",
                                        Localized("You dont have enough coins to Join a Race", "DontHaveCoinsToJoin"),
                                        {Note::ButtonType::Yes, Note::ButtonType::No});
            return;
        }
        RoomListing* row = self.Get();
        if (!row) {
            // The room left the list (closed, full or gone) while the player was asked.
            GameManager::CreateDialogue(
                under, Words::ErrorTitle.Text(),
                Words::SameKey("Unable to join room at this moment. Please try again later!").Text(),
                {Note::ButtonType::Ok});
            return;
        }
        row->JoinRoomNow();
    }));
}

// The race is stored before the page is asked to join, using the track and length read from the
// name earlier. PlayerJoinedRoom sets it again from the room's name when its page opens.
void RoomListing::JoinRoomNow() {
    const RoomRules::RaceOfRoom race = RoomRules::LobbyRowRace(TrackName, TrackNo, numberOfStaminaSteps);
    UserPrefs::setCurrentRaceInformation(static_cast<std::int32_t>(race.track), race.staminaSteps, 0.25f, 0, 0, false);
    if (CreateRoomScript* page = Page())
        page->PayAndJoin(currentRoom);
    else
        spdlog::warn("RoomListing: no CreateRoomScript in the scene; the room cannot be joined");
}

// ---- RoomListingMenu ----------------------------------------------------------------------

void RoomListingMenu::Reflect(TypeBuilder<RoomListingMenu>& t) {
    t.Field("_RoomListing", &RoomListingMenu::_RoomListing, Required)
        .Field("Content", &RoomListingMenu::Content, Required);
}

void RoomListingMenu::OnEnable() {
    list_ = realtime::Network().OnRoomListUpdate.Subscribe(
        [this](const std::vector<realtime::RoomEntry>&) { RoomListUpdated(); });
    // The list may already be held when the menu opens, so the rows are filled now and not only at
    // the next change.
    RoomListUpdated();
}

// Rows are kept while the menu is hidden; the update in OnEnable brings them up to date.
void RoomListingMenu::OnDisable() { list_.Reset(); }

void RoomListingMenu::RoomListUpdated() {
    // The service reports the rows that changed; the client keeps the whole list. Rows are
    // kept per room, so a join being confirmed on one survives the updates of the others.
    const std::vector<realtime::RoomEntry>& list = realtime::Network().RoomList();
    // Dead references go first, because the next pass and the search for a row below use each row
    // without a null check.
    std::erase_if(roomListings, [](const Ref<RoomListing>& r) { return !r.Get(); });
    std::erase_if(roomListings, [&](const Ref<RoomListing>& r) {
        RoomListing* row = r.Get();
        const auto it = std::find_if(list.begin(), list.end(),
                                     [&](const realtime::RoomEntry& e) { return e.name == row->currentRoom; });
        if (it != list.end() && Listed(*it)) return false;
        Object::Destroy(&row->gameObject());
        return true;
    });
    GameObject* tmpl = _RoomListing.Get();
    GameObject* content = Content.Get();
    for (const realtime::RoomEntry& entry : list) {
        if (!Listed(entry)) continue;
        RoomListing* row = nullptr;
        for (const Ref<RoomListing>& r : roomListings)
            if (r->currentRoom == entry.name) row = r.Get();
        if (!row) {
            // Without a template or container no rows are added, but existing ones still get their
            // new player counts.
            if (!tmpl || !content) continue;
            GameObject* go = Object::Instantiate(tmpl, &content->transform());
            go->name = entry.name;
            go->SetActive(true);
            row = go->GetComponent<RoomListing>();
            // The copy is destroyed so that no row without data stays in the list.
            if (!row) {
                spdlog::warn("RoomListingMenu: the row template has no RoomListing");
                Object::Destroy(go);
                continue;
            }
            roomListings.emplace_back(row);
        }
        row->SetRoomInfo(entry);
    }
    // New rows start active, so the filter is applied again; otherwise a new room would show
    // despite not matching the typed text.
    if (auto* search = gameObject().GetComponent<RoomSearchHandler>()) search->SearchRooms();
}

// ---- RoomSearchHandler --------------------------------------------------------------------

void RoomSearchHandler::Reflect(TypeBuilder<RoomSearchHandler>& t) {
    t.Field("SearchInputField", &RoomSearchHandler::SearchInputField, Required);
}

void RoomSearchHandler::Awake() {
    if (InputField* f = SearchInputField.Get())
        typed_ = f->onValueChanged.Subscribe([this](const std::string&) { SearchRooms(); });
}

// A row stays visible when its room name contains the typed text, in the same letter case: "Wath"
// finds "ALWathba" and "wath" does not. Empty text is found in any name, so clearing the field
// shows all rows again. Hidden rows are only switched off, and keep receiving updates.
void RoomSearchHandler::SearchRooms() {
    SearchInputFieldText = SearchInputField ? SearchInputField->text() : std::string();
    auto* menu = gameObject().GetComponent<RoomListingMenu>();
    if (!menu) return;
    for (const Ref<RoomListing>& r : menu->roomListings)
        if (RoomListing* row = r.Get())
            row->gameObject().SetActive(row->currentRoom.find(SearchInputFieldText) != std::string::npos);
}
