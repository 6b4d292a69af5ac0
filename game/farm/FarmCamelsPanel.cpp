/*
 * Lists the camels of the "CamelsOnSale" store and turns a tap on a row into the camel in use.
 * Enabling the panel rebuilds the rows from a hidden template; a tap writes the choice to the
 * profile, saves it, refreshes the care screen and the farm, and then only moves the mark between
 * the rows already there. A row's object name, built from the camel's two ids, links the row to
 * the choice kept in the profile.
 */
#include "game/farm/FarmCamelsPanel.h"

#include "engine/core/Core.h"
#include "engine/platform/Localization.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/ui/UI.h"
#include "game/farm/FeedNCleanMenu.h"
#include "game/farm/MyFarmMenu.h"
#include "game/race/RaceGates.h"
#include "game/records/Localize.h"
#include "game/records/UserPrefs.h"
#include "game/shell/GameManager.h"

namespace {

void SetLabel(GameObject& row, std::string_view path, const std::string& text) {
    if (Transform* t = row.transform().Find(path))
        if (auto* label = t->gameObject().GetComponent<Text>()) Localize::SetText(label, text);
}

// Adding a half before the cast rounds to the nearest whole for values from zero up: 71.5 gives
// "72%", 71.4 gives "71%".
std::string Percent(float v) { return std::to_string(static_cast<int>(v + 0.5f)) + "%"; }

}  // namespace

void FarmCamelsPanel::Reflect(TypeBuilder<FarmCamelsPanel>& t) {
    t.Field("Content", &FarmCamelsPanel::Content, Required)
        .Field("rowTemplate", &FarmCamelsPanel::rowTemplate, Required)
        .Field("MarketBtn", &FarmCamelsPanel::MarketBtn)
        .Field("care", &FarmCamelsPanel::care);
}

void FarmCamelsPanel::Awake() {
    if (GameObject* tpl = rowTemplate.Get()) tpl->SetActive(false);
    // The market sits beside the farm, one level above this panel.
    if (Transform* farm = transform().parent())
        if (Transform* menus = farm->parent())
            if (Transform* store = menus->Find("Store")) market_ = Ref<GameObject>(&store->gameObject());
    // The market is shown before the farm is hidden, and with either of them absent nothing
    // changes, so the player is not left without a screen.
    Bind(MarketBtn, [this] {
        Transform* farm = transform().parent();
        if (!market_ || !farm) return;
        market_->SetActive(true);
        farm->gameObject().SetActive(false);
    });
}

void FarmCamelsPanel::OnEnable() { Rebuild(); }

// A camel without an Arabic name keeps its plain Name even when the language is Arabic.
void FarmCamelsPanel::FillRow(GameObject& row, const AttributesBO& camel, bool inUse) {
    const bool ar = Localization::IsArabic();
    SetLabel(row, "Name", ar && !camel.NameAr.empty() ? camel.NameAr : camel.Name);
    SetLabel(row, "Age", Localized("Age", "Age") + ": " + std::to_string(camel.Age));
    SetLabel(row, "Health", Localized("HEALTH", "HEALTH") + " " + Percent(camel.Health));
    SetLabel(row, "Energy", Localized("ENERGY", "ENERGY") + " " + Percent(camel.Energy));
    if (Transform* mark = row.transform().Find("InUse")) mark->gameObject().SetActive(inUse);
}

// Destroys and remakes all rows, so it must not run from a row's own click; Choose uses MarkInUse
// for that reason.
void FarmCamelsPanel::Rebuild() {
    GameObject* content = Content.Get();
    GameObject* tpl = rowTemplate.Get();
    if (!content || !tpl) return;
    Transform& rows = content->transform();
    // The subscriptions are dropped first, while the buttons they belong to still exist.
    rowBindings_.clear();
    // Runs from the last child down because each immediate destroy shortens the list; counting up
    // would skip every second row.
    for (int i = rows.childCount() - 1; i >= 0; --i) Object::DestroyImmediate(&rows.GetChild(i)->gameObject());
    const AttributesBO* current = RaceGates::CurrentCamel(true);
    const StoreBO* own = UserPrefs::FindStore("CamelsOnSale");
    if (!own) return;
    for (const AttributesBO& camel : own->Attributes) {
        GameObject* row = Object::Instantiate(tpl, &rows);
        row->name = std::to_string(camel.Id) + "_" + std::to_string(camel.SubId);
        row->SetActive(true);
        // Both ids have to match: camels may share an Id and differ in SubId.
        FillRow(*row, camel, current && current->Id == camel.Id && current->SubId == camel.SubId);
        // The click handler outlives this loop, so it takes the ids by value and not a reference
        // to the store's entry.
        const std::int64_t id = camel.Id, subId = camel.SubId;
        if (auto* button = row->GetComponent<Button>())
            rowBindings_.push_back(button->onClick.Subscribe([this, id, subId] {
                GameManager::PlayClick();
                Choose(id, subId);
            }));
    }
}

void FarmCamelsPanel::Choose(std::int64_t id, std::int64_t subId) {
    PlayerProfileBO* p = UserPrefs::PlayerProfile.get();
    if (!p) return;
    p->currentHiredCamel.CamelId = id;
    p->currentHiredCamel.CamelSubId = subId;
    p->currentHiredCamel.isCurrentlyHired = true;
    UserPrefs::SaveCurrentCamelPrefs();
    PlayerPrefs::Save();
    if (GameObject* c = care.Get())
        if (auto* menu = c->GetComponent<FeedNCleanMenu>()) menu->UpdateCamelStats();
    // The farm shows the new camel at once.
    if (Transform* farm = transform().parent())
        if (auto* menu = farm->gameObject().GetComponent<MyFarmMenu>()) menu->DressCamels();
    // The tapped row stays: it is the one whose click is running.
    MarkInUse();
    // Raised last, so listeners find the choice already saved and the rows already marked.
    CamelChosen.Invoke();
}

void FarmCamelsPanel::MarkInUse() {
    GameObject* content = Content.Get();
    if (!content) return;
    const PlayerProfileBO* p = UserPrefs::PlayerProfile.get();
    // Must be built exactly as Rebuild names the rows: CamelId 12 with CamelSubId 3 gives "12_3".
    // Without a profile it is empty, matches none of those names and so clears every mark.
    const std::string inUse =
        p ? std::to_string(p->currentHiredCamel.CamelId) + "_" + std::to_string(p->currentHiredCamel.CamelSubId) : "";
    Transform& rows = content->transform();
    for (int i = 0; i < rows.childCount(); ++i) {
        GameObject& row = rows.GetChild(i)->gameObject();
        if (Transform* mark = row.transform().Find("InUse")) mark->gameObject().SetActive(row.name == inUse);
    }
}
