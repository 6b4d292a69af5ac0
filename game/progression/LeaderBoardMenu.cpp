/*
 * Requests the rankings each time the screen is enabled, reads the answers into four lists and
 * draws one list at a time as rows cloned from a template. APIResponse passes each board it finds
 * through SetLeaderBoardData to ReadEntries, while LoadDateForGlobal orders a list with Ranked and
 * rebuilds the rows. The tab buttons only redraw from the stored lists, without a new request.
 */
#include "game/progression/LeaderBoardMenu.h"

#include <algorithm>
#include <array>
#include <cctype>

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include "engine/core/Core.h"
#include "engine/core/Resources.h"
#include "engine/ui/UI.h"
#include "game/records/JsonRead.h"
#include "game/records/Localize.h"
#include "game/records/UserPrefs.h"
#include "game/server/ServerRequests.h"

namespace {

using Type = LeaderBoardMenu::LeaderboardType;

// Ties one ranking's enum value to the name used inside the screen and the key used in the
// server's answer.
struct Board {
    Type type;
    const char* name;  // the list's name and the tab's
    const char* key;   // the answer's key
};
// Keep this order equal to the LeaderboardType values: Select indexes the array by the enum's
// number, and ChangeSpritesOfButton pairs it by position with its list of tab buttons.
constexpr std::array<Board, 4> kBoards{{{Type::Global, "Global", "global"},
                                        {Type::Local, "Local", "local"},
                                        {Type::Daily, "Daily", "daily_leaderboard"},
                                        {Type::Weekly, "Weekly", "weekly_leaderboard"}}};

GameObject* Child(GameObject& row, std::string_view path) {
    Transform* t = row.transform().Find(path);
    return t ? &t->gameObject() : nullptr;
}
void SetLabel(GameObject& row, std::string_view path, const std::string& text) {
    if (GameObject* c = Child(row, path))
        if (auto* t = c->GetComponent<Text>()) Localize::SetDataText(t, text);
}
void SetActive(GameObject* go, bool on) {
    if (go) go->SetActive(on);
}
void Tint(GameObject* go, Color c) {
    if (!go) return;
    if (auto* g = go->GetComponent<Graphic>()) g->color = c;
}
// Null stands for both a missing index and an empty slot. The pointer refers into the caller's
// vector, so it is valid only while that vector is unchanged.
const std::shared_ptr<Sprite>* SpriteAt(const std::vector<std::shared_ptr<Sprite>>& sprites, std::size_t i) {
    return i < sprites.size() && sprites[i] ? &sprites[i] : nullptr;
}
void Interactable(const Ref<Button>& b, bool on) {
    if (Button* x = b.Get()) x->interactable = on;
}

}  // namespace

// The sprite lists and the two colours are not marked Required. Missing sprites leave the existing
// pictures in place, and the colours have defaults in the class.
void LeaderBoardMenu::Reflect(TypeBuilder<LeaderBoardMenu>& t) {
    t.Field("GlobalBtn", &LeaderBoardMenu::GlobalBtn, Required)
        .Field("LocalBtn", &LeaderBoardMenu::LocalBtn, Required)
        .Field("DailyBtn", &LeaderBoardMenu::DailyBtn, Required)
        .Field("WeeklyBtn", &LeaderBoardMenu::WeeklyBtn, Required)
        .Field("OkBtn", &LeaderBoardMenu::OkBtn, Required)
        .Field("spritesOnOff", &LeaderBoardMenu::spritesOnOff)
        .Field("rowTemplate", &LeaderBoardMenu::rowTemplate, Required)
        .Field("Content", &LeaderBoardMenu::Content, Required)
        .Field("NotEnoughData", &LeaderBoardMenu::NotEnoughData, Required)
        .Field("First", &LeaderBoardMenu::First)
        .Field("Second", &LeaderBoardMenu::Second)
        .Field("Third", &LeaderBoardMenu::Third)
        .Field("normalColor", &LeaderBoardMenu::normalColor)
        .Field("pressedColor", &LeaderBoardMenu::pressedColor);
}

// ---- reading the answers -------------------------------------------------------------------

std::vector<LeaderBoardDataBO> LeaderBoardMenu::ReadEntries(const nlohmann::json& data) {
    std::vector<LeaderBoardDataBO> out;
    if (!data.is_array()) {
        spdlog::warn("Leaderboard: a board that is not a list was left out");
        return out;
    }
    // The cap limits only the memory set aside up front; a longer list is still read in full.
    out.reserve(std::min<std::size_t>(data.size(), 1000));
    for (std::size_t i = 0; i < data.size(); ++i) {
        // The try block sits inside the loop, so a row that fails to parse is dropped alone and
        // the rows around it are kept.
        try {
            const JsonReader r(data[i]);
            LeaderBoardDataBO e;
            r.Read("name", e.Name, NullIs::Empty);
            r.Read("country", e.Country, NullIs::Empty);
            r.Read("rank", e.Rank);
            // This total stands only for rows without "stats"; when that object is present, the
            // sum below replaces it.
            r.Read("races_won", e.Totals);
            if (auto stats = r.Child("stats")) {
                stats->Read("racesWon", e.RacesWon);
                stats->Read("racesLost", e.RacesLost);
                stats->Read("tournamentsWon", e.TournamentsWon);
                // Wider arithmetic: two large counts must not wrap into a negative score.
                const std::int64_t sum = std::int64_t{e.RacesWon} + e.TournamentsWon;
                // Two counts of 2,000,000,000 add up to 4,000,000,000 and are clamped to
                // 2,147,483,647, so such a row still sorts at the top.
                e.Totals = static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
            }
            out.push_back(std::move(e));
        } catch (const ParseError& err) {
            spdlog::warn("Leaderboard: row {} left out: {}", i, err.what());
        }
    }
    return out;
}

std::vector<LeaderBoardDataBO> LeaderBoardMenu::Ranked(const std::vector<LeaderBoardDataBO>& list) {
    // The cut comes before the sort: with 150 entries, the one at place 101 is not shown even if
    // its total is the highest. The input list is copied and keeps its order.
    std::vector<LeaderBoardDataBO> rows(list.begin(), list.begin() + std::min(list.size(), kShownRows));
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.Totals > b.Totals; });
    return rows;
}

std::string LeaderBoardMenu::FlagPath(std::string_view country) {
    // Taking unsigned char matters: the cctype functions are undefined for negative values, which
    // the bytes of non-ASCII text can become as plain char.
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    // An empty text also returns here, since all_of is true for an empty range.
    if (std::all_of(country.begin(), country.end(), blank)) return "";
    // The country is the server's text: only a plain name may become a picture's path.
    const auto plain = [](unsigned char c) { return std::isalnum(c) || c == ' ' || c == '-' || c == '_'; };
    // "Saudi Arabia" becomes "Countries/Saudi Arabia", while "../x" is refused for its dots and
    // slash, so the text cannot lead out of the Countries folder.
    if (country.size() > 64 || !std::all_of(country.begin(), country.end(), plain)) return "";
    return "Countries/" + std::string(country);
}

// ---- the screen ------------------------------------------------------------------------------

void LeaderBoardMenu::Awake() {
    // The template itself stays hidden; each copy made from it is switched on separately.
    if (GameObject* tpl = rowTemplate.Get()) tpl->SetActive(false);
    Bind(GlobalBtn, [this] { Select(Type::Global); });
    Bind(LocalBtn, [this] { Select(Type::Local); });
    Bind(DailyBtn, [this] { Select(Type::Daily); });
    Bind(WeeklyBtn, [this] { Select(Type::Weekly); });
    Bind(OkBtn, [this] { Hide(Ref<GameObject>(&gameObject())); });
}

// Old rows are removed first so that a reopened screen does not show them under the waiting
// message. The lists themselves are kept until an answer replaces them.
void LeaderBoardMenu::OnEnable() {
    ClearRows();
    shown_ = Type::Global;
    ChangeSpritesOfButton("Global");
    Send(ServerRequests::Leaderboard());
    Send(ServerRequests::EventsLeaderboard());
    if (Text* t = NotEnoughData.Get()) {
        Localize::SetText(t, Localized("Requesting Data Please Wait...!", "Loading_Data_Wait"));
        t->gameObject().SetActive(true);
    }
    SetWaiting(true);
}

void LeaderBoardMenu::SetWaiting(bool waiting) {
    // The event boards stay usable: they may well arrive first.
    Interactable(GlobalBtn, !waiting);
    Interactable(LocalBtn, !waiting);
    Interactable(OkBtn, !waiting);
}

// Looks for all four keys and takes those present, so an answer with only some boards leaves the
// other lists as they were. A null or non-object answer changes no list but still ends the waiting
// state, which makes the close button usable again.
void LeaderBoardMenu::APIResponse(const nlohmann::json* answer) {
    if (answer && answer->is_object()) {
        for (const Board& b : kBoards)
            if (auto it = answer->find(b.key); it != answer->end()) SetLeaderBoardData(b.name, *it);
    }
    SetWaiting(false);
    shown_ = Type::Global;
    ChangeSpritesOfButton("Global");
    // While GlobalList is empty, as when the event boards arrive first, the rows and the message
    // are left as they are.
    if (!GlobalList.empty()) LoadDateForGlobal(Type::Global);
}

std::vector<LeaderBoardDataBO>& LeaderBoardMenu::List(Type type) {
    switch (type) {
        case Type::Local:
            return LocalList;
        case Type::Daily:
            return DailyList;
        case Type::Weekly:
            return WeeklyList;
        case Type::Global:
            break;
    }
    // Global leaves the switch and is returned here, so every path yields a real list.
    return GlobalList;
}

// The list is replaced, not extended, so repeated answers do not add duplicate rows. Data that is
// not an array empties it.
void LeaderBoardMenu::SetLeaderBoardData(std::string_view leaderboard, const nlohmann::json& data) {
    for (const Board& b : kBoards)
        if (leaderboard == b.name) {
            List(b.type) = ReadEntries(data);
            return;
        }
    spdlog::warn("Leaderboard: no ranking named \"{}\"", leaderboard);
}

void LeaderBoardMenu::Select(Type type) {
    shown_ = type;
    ChangeSpritesOfButton(kBoards[static_cast<std::size_t>(type)].name);
    LoadDateForGlobal(type);
}

// Goes through every tab, not just the pressed one, so the previous tab is switched off in the
// same pass. A name matching no board turns them all off.
void LeaderBoardMenu::ChangeSpritesOfButton(std::string_view btnName) {
    const Ref<Button>* tabs[] = {&GlobalBtn, &LocalBtn, &DailyBtn, &WeeklyBtn};
    for (std::size_t i = 0; i < kBoards.size(); ++i) {
        Button* tab = tabs[i]->Get();
        if (!tab) continue;
        const bool on = btnName == kBoards[i].name;
        if (auto* img = tab->GetComponent<Image>())
            if (const auto* s = SpriteAt(spritesOnOff, on ? 0 : 1)) img->sprite = *s;
        GameObject& go = tab->gameObject();
        SetActive(Child(go, "Selected"), on);
        Tint(Child(go, "Lbl"), on ? pressedColor : normalColor);
    }
}

void LeaderBoardMenu::ClearRows() {
    GameObject* content = Content.Get();
    if (!content) return;
    Transform& t = content->transform();
    // Runs from last to first because each child is destroyed at once; counting upwards would skip
    // children as the remaining indices shift.
    for (int i = t.childCount() - 1; i >= 0; --i) Object::DestroyImmediate(&t.GetChild(i)->gameObject());
}

void LeaderBoardMenu::LoadDateForGlobal(Type leaderboardType) {
    // Ranked returns a separate vector, so the stored list keeps the order received.
    const std::vector<LeaderBoardDataBO> rows = Ranked(List(leaderboardType));
    // Clearing comes before the empty check, so a board without entries does not leave the
    // previous board's rows on screen.
    ClearRows();
    GameObject* content = Content.Get();
    // The scroll view is two parents above Content, and both steps are checked for null. Position
    // 1 is the top, so a newly chosen board starts at its first row.
    if (content)
        if (Transform* view = content->transform().parent() ? content->transform().parent()->parent() : nullptr)
            if (auto* scroll = view->gameObject().GetComponent<ScrollRect>()) scroll->SetVerticalNormalizedPosition(1);
    if (rows.empty()) {
        if (Text* t = NotEnoughData.Get()) {
            Localize::SetText(t, Localized("Data Not Available.", "Data_Not_Available"));
            t->gameObject().SetActive(true);
        }
        return;
    }
    if (Text* t = NotEnoughData.Get()) t->gameObject().SetActive(false);
    GameObject* tpl = rowTemplate.Get();
    if (!content || !tpl) return;
    const std::vector<std::shared_ptr<Sprite>>* medals[] = {&First, &Second, &Third};
    // p is the place shown, starting at 1, while rows and medals are indexed from 0: p = 3 reads
    // rows[2] and the Third sprites. It comes from the sorted order, not from the Rank the server
    // sent.
    for (std::size_t p = 1; p <= rows.size(); ++p) {
        const LeaderBoardDataBO& e = rows[p - 1];
        GameObject* row = Object::Instantiate(tpl, &content->transform());
        row->name = "Row" + std::to_string(p);
        row->SetActive(true);
        const bool podium = p <= 3;
        if (podium) {
            const auto& pair = *medals[p - 1];
            if (const auto* bg = SpriteAt(pair, 0))
                if (auto* img = row->GetComponent<Image>()) img->sprite = *bg;
            if (GameObject* pos = Child(*row, "Pos")) {
                if (const auto* badge = SpriteAt(pair, 1))
                    if (auto* img = pos->GetComponent<Image>()) img->sprite = *badge;
                pos->SetActive(true);
            }
        } else {
            SetActive(Child(*row, "Pos"), false);
        }
        // A row shows either the badge or the number: places 1 to 3 use "Pos", the rest use
        // "Position".
        SetActive(Child(*row, "Position"), !podium);
        SetLabel(*row, "Position", std::to_string(p));
        SetLabel(*row, "Name", e.Name);
        SetLabel(*row, "Country", e.Country);
        // The label named "RacesWon" gets Totals, the value the rows are sorted by, which can
        // include tournaments won.
        SetLabel(*row, "RacesWon", std::to_string(e.Totals));
        if (GameObject* flag = Child(*row, "Flag")) {
            const std::string path = FlagPath(e.Country);
            std::shared_ptr<Sprite> sprite = path.empty() ? nullptr : Resources::Load<Sprite>(path);
            if (auto* img = flag->GetComponent<Image>(); img && sprite) img->sprite = sprite;
            // The flag is hidden when the country gives no path or no picture loads, so the
            // template's own picture never stands in for a country.
            flag->SetActive(sprite != nullptr);
        }
    }
}
