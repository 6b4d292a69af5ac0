/*
 * Fills the result panel when it is enabled and passes the player's prize on to be reported. An
 * offline race builds its rows once per showing, writes the player's prize over the race record's
 * reward fields, and only then unlocks the level and reports, because the report reads the record.
 * An online race goes to a separate table that Update redraws whenever the number of finish
 * entries changes. Member flags keep the online payment and advert from being repeated by those
 * redraws.
 */
#include "game/race/RaceResult.h"

#include <spdlog/spdlog.h>

#include "engine/core/Core.h"
#include "engine/ui/UI.h"
#include "game/race/GameplayScript.h"
#include "game/race/RaceHooks.h"
#include "game/records/Localize.h"
#include "game/records/UserPrefs.h"

namespace {
// Gives null when the row, the child or its Text is absent, so callers can treat a label as
// optional.
Text* Label(GameObject* row, const char* name) {
    if (!row) return nullptr;
    Transform* t = row->transform().Find(name);
    return t ? t->gameObject().GetComponent<Text>() : nullptr;
}
// A missing label costs a warning and nothing more; the rest of the row is still filled.
void SetLabel(GameObject* row, const char* name, const std::string& text) {
    if (Text* l = Label(row, name))
        Localize::SetDataText(l, text);
    else
        spdlog::warn("RaceResult: row \"{}\" has no label \"{}\"", row ? row->name : "?", name);
}
void Show(const Ref<GameObject>& go, bool on) {
    if (GameObject* g = go.Get()) g->SetActive(on);
}
}  // namespace

void RaceResult::Awake() {
    if (NextBtn) next_ = NextBtn->onClick.Subscribe([this] { OnNext(); });
}

void RaceResult::OnEnable() { setRaceData(); }

void RaceResult::setRaceData() {
    RaceHooks::Play(RaceHooks::Sound::Silence);
    for (const Ref<GameObject>& c : camels) Show(c, false);
    rows_.clear();

    CurrentRaceBO* race = UserPrefs::currentRaceInfo.get();
    GameplayScript* gps = FindObjectOfType<GameplayScript>(true);
    if (!race || !gps) {
        spdlog::error("RaceResult: {} when the result panel opened; nothing to show",
                      race ? "no race controller" : "no race is set up");
        return;
    }
    // The online branch leaves before the bots, the level unlock and the offline rows, so rows_
    // stays empty and the result is found in onlineRows_ instead.
    if (GameplayScript::IsOnlineRace()) {
        setOnlineRaceData(*race, *gps);
        return;
    }

    // Comes before the rows are built, because OfflineRows takes the computer camels' names from
    // UserPrefs::bots.
    UserPrefs::GenerateBots(5);
    const std::string playerName = UserPrefs::PlayerProfile ? UserPrefs::PlayerProfile->Name() : std::string();
    rows_ = RacePrizes::OfflineRows(gps->RaceEndRank, *race, UserPrefs::bots, playerName);

    const bool practice = race->isPractice;
    // Switches the text's parent rather than the text, so whatever else sits in that panel
    // disappears with the number.
    if (textXp)
        if (Transform* xpPanel = textXp->transform().parent()) xpPanel->gameObject().SetActive(!practice);

    for (std::size_t i = 0; i < gameObjectPlayers.size(); ++i) {
        GameObject* rowObj = gameObjectPlayers[i].Get();
        if (!rowObj) continue;
        // Rows below the last finisher stay empty rather than show an earlier race.
        rowObj->SetActive(i < rows_.size());
        if (i >= rows_.size()) continue;
        const RacePrizes::Row& row = rows_[i];
        SetLabel(rowObj, "Rank", std::to_string(row.rank));
        SetLabel(rowObj, "Coins", practice ? std::string() : std::to_string(row.prize.coins));
        SetLabel(rowObj, "Gems", practice ? std::string() : std::to_string(row.prize.gems));
        SetLabel(rowObj, "Time", row.time);
        SetLabel(rowObj, "Name", row.name);
    }

    for (const RacePrizes::Row& row : rows_) {
        if (!row.isPlayer) continue;
        const std::size_t i = static_cast<std::size_t>(row.rank - 1);
        if (imagePosition) {
            if (i < spritesPosition.size()) imagePosition->sprite = spritesPosition[i];
            // A badge without pictures for the places says the place in words.
            if (Text* lbl = Label(&imagePosition->gameObject(), "Lbl"))
                Localize::SetDataText(lbl, std::to_string(row.rank));
            imagePosition->gameObject().SetActive(true);
        }
        const std::size_t podium = row.rank <= 3 ? 1 : 0;
        // The size check lets a scene with fewer than two podium camels simply show none for that
        // case.
        if (podium < camels.size()) Show(camels[podium], true);
        // Practice stops here: the badge and the camel are set, but the race record, the level
        // unlock and the report are left alone.
        if (practice) break;
        if (textXp) textXp->text = std::to_string(row.prize.xp);
        // AddCurrency hands this record to the report, so the prize has to be in it first. Second
        // place in a plain race for 1000 coins leaves 600 here. The table is unaffected, as its
        // rows were computed from the full amounts earlier.
        race->rewardXP = row.prize.xp;
        race->rewardCoins = row.prize.coins;
        race->rewardGems = row.prize.gems;
        UserPrefs::unlockLevel(row.rank);
        AddCurrency(row.rank);
        RaceHooks::Log(" User Event : ", "Level Completed",
                       AnalyticsValue{"Tier: " + std::to_string(race->tierNo) + ", Level: " +
                                      std::to_string(race->tierLevel) + ", Position: " + std::to_string(row.rank)});
        break;
    }
    if (RaceHooks::advertBreak && !practice)
        RaceHooks::advertBreak(GameplayScript::IsOnlineRace() ? "MultiplayerRace"
                               : race->isTournament           ? "TournamentRace"
                                                              : "");
}

// Redraws the whole table on each call, so it can run again as finishers arrive; only the payment
// and the advert are held to one time by flags.
void RaceResult::setOnlineRaceData(CurrentRaceBO& race, const GameplayScript& gps) {
    if (textXp)
        if (Transform* xpPanel = textXp->transform().parent()) xpPanel->gameObject().SetActive(false);
    // The online table is looked for by climbing from the first offline row to its parent and on
    // to the panel, so an empty first row means no table is found.
    Transform* rowsParent =
        !gameObjectPlayers.empty() && gameObjectPlayers[0] ? gameObjectPlayers[0]->transform().parent() : nullptr;
    Transform* panel = rowsParent ? rowsParent->parent() : nullptr;
    if (rowsParent) rowsParent->gameObject().SetActive(false);
    Transform* ranks = panel ? panel->Find("MultiPlayerRanks") : nullptr;
    // Returning here leaves onlineAdvert_ unset, so Update does not try again every frame.
    if (!ranks) {
        spdlog::error("RaceResult: the panel has no \"MultiPlayerRanks\"; the online result cannot be shown");
        return;
    }
    ranks->gameObject().SetActive(true);
    // The prize is paid from the race's base once, however often the panel is shown.
    if (!onlineBase_) onlineBase_ = race.rewardCoins;
    onlineRows_ = RacePrizes::OnlineRows(gps.RaceEndRank, onlineBase_, gps.LocalViewId());
    // All rows go dark first, and only those with a finisher are lit again below.
    for (int i = 0; i < ranks->childCount(); ++i) ranks->GetChild(i)->gameObject().SetActive(false);
    for (const Ref<GameObject>& c : camels) Show(c, false);
    bool podiumShown = false;
    for (std::size_t i = 0; i < onlineRows_.size(); ++i) {
        const RacePrizes::OnlineRow& row = onlineRows_[i];
        // The row objects are named by zero-based index, so first place is the child "0". A
        // finisher without a row object is passed over.
        Transform* rowT = ranks->Find(std::to_string(i));
        if (!rowT) continue;
        GameObject* rowObj = &rowT->gameObject();
        rowObj->SetActive(true);
        SetLabel(rowObj, "Rank", std::to_string(row.rank));
        SetLabel(rowObj, "Name", row.isPlayer ? row.name + " (You)" : row.name);
        // In this table the label called "Time" carries the coins won.
        SetLabel(rowObj, "Time", std::to_string(row.coins));
        if (!row.isPlayer) continue;
        if (imagePosition) {
            if (i < spritesPosition.size()) imagePosition->sprite = spritesPosition[i];
            if (Text* lbl = Label(&imagePosition->gameObject(), "Lbl"))
                Localize::SetDataText(lbl, std::to_string(row.rank));
            imagePosition->gameObject().SetActive(true);
        }
        const std::size_t podium = i < 3 ? 1 : 0;
        if (podium < camels.size()) Show(camels[podium], true);
        podiumShown = true;
        if (!onlinePaid_) {
            // Set before the report goes out, so a redraw cannot pay a second time.
            onlinePaid_ = true;
            // From here the record holds the prize and no longer the base, which is why redraws
            // calculate from onlineBase_. With a base of 500 a winner gets 1000; starting again
            // from the record would give 2000.
            race.rewardCoins = row.coins;
            AddCurrency(row.rank);
        }
    }
    // While the player has no row yet, the off-podium camel stands in; a later redraw hides it and
    // chooses again.
    if (!podiumShown && !camels.empty()) Show(camels[0], true);
    onlineShown_ = gps.RaceEndRank.size();
    if (!onlineAdvert_ && RaceHooks::advertBreak) RaceHooks::advertBreak("MultiplayerRace");
    // Set even when no advert hook is installed, because Update also reads it as the sign that the
    // table has been shown once.
    onlineAdvert_ = true;
}

void RaceResult::Update() {
    if (!GameplayScript::IsOnlineRace() || !onlineAdvert_) return;
    CurrentRaceBO* race = UserPrefs::currentRaceInfo.get();
    const GameplayScript* gps = FindObjectOfType<GameplayScript>(true);
    // Compares counts only, so a redraw happens when an entry is added or removed, not when one
    // changes in place.
    if (race && gps && gps->RaceEndRank.size() != onlineShown_) setOnlineRaceData(*race, *gps);
}

// Reads the prize from the current race record, not from an argument, so callers must store it
// there beforehand. Practice races are not reported.
void RaceResult::AddCurrency(int place) {
    CurrentRaceBO* race = UserPrefs::currentRaceInfo.get();
    if (!race || race->isPractice) return;
    if (RaceHooks::raceResultDue) RaceHooks::raceResultDue(gameObject(), *race, place);
}

void RaceResult::OnNext() {
    RaceHooks::Play(RaceHooks::Sound::ButtonClick);
    if (GameplayScript::IsOnlineRace() && RaceHooks::leaveRoom) RaceHooks::leaveRoom();
    // The time scale is global, so a paused or slowed value is put back to normal before the menu
    // loads.
    Time::timeScale = 1.0f;
    SceneManager::LoadScene(MenuSceneIndex);
}

void RaceResult::Reflect(TypeBuilder<RaceResult>& t) {
    t.Field("imagePosition", &RaceResult::imagePosition)
        .Field("textXp", &RaceResult::textXp)
        .Field("spritesPosition", &RaceResult::spritesPosition)
        .Field("gameObjectPlayers", &RaceResult::gameObjectPlayers)
        .Field("camels", &RaceResult::camels)
        .Field("NextBtn", &RaceResult::NextBtn);
}
