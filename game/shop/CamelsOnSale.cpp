/*
 * Shows one of the player's camels at a time and lets the player choose, sell or rename it. Almost
 * every change ends in SetCamelAttributes, which settles the index, then redraws the arrows,
 * buttons and labels from the store list and the profile. Selling and renaming go through the
 * server: waiting_ records which request is open, because a rename reply and a failed profile read
 * after a sale arrive in the same method. The camel in use is matched by both its Id and its
 * SubId.
 */
#include "game/shop/CamelsOnSale.h"

#include "engine/core/Core.h"
#include "engine/platform/Localization.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/ui/UI.h"
#include "game/farm/AssignUserCamelSkins.h"
#include "game/farm/FarmCamelsPanel.h"
#include "game/farm/FeedNCleanMenu.h"
#include "game/farm/MyFarmMenu.h"
#include "game/race/RaceHooks.h"
#include "game/records/Localize.h"
#include "game/records/UserPrefs.h"
#include "game/server/ServerRequests.h"
#include "game/shell/GameManager.h"
#include "game/shop/ShopUi.h"

using namespace ShopUi;

void CamelsOnSale::Reflect(TypeBuilder<CamelsOnSale>& t) {
    t.Field("Camel", &CamelsOnSale::Camel)
        .Field("NameLbl", &CamelsOnSale::NameLbl, Required)
        .Field("HeightLbl", &CamelsOnSale::HeightLbl, Required)
        .Field("WeightLbl", &CamelsOnSale::WeightLbl, Required)
        .Field("AgeLbl", &CamelsOnSale::AgeLbl, Required)
        .Field("GenderLbl", &CamelsOnSale::GenderLbl, Required)
        .Field("GamesWon", &CamelsOnSale::GamesWon, Required)
        .Field("StaminaBar", &CamelsOnSale::StaminaBar, Required)
        .Field("HealthBar", &CamelsOnSale::HealthBar, Required)
        .Field("ForwardBtn", &CamelsOnSale::ForwardBtn, Required)
        .Field("BackwardBtn", &CamelsOnSale::BackwardBtn, Required)
        .Field("SelectBtn", &CamelsOnSale::SelectBtn, Required)
        .Field("SellBtn", &CamelsOnSale::SellBtn, Required)
        .Field("EditName", &CamelsOnSale::EditName, Required)
        .Field("NameOkBtn", &CamelsOnSale::NameOkBtn, Required)
        .Field("NameCancelBtn", &CamelsOnSale::NameCancelBtn, Required)
        .Field("ChangeNameObj", &CamelsOnSale::ChangeNameObj, Required)
        .Field("farmCamera", &CamelsOnSale::farmCamera)
        .Field("normalItemState", &CamelsOnSale::normalItemState)
        .Field("PressedItemState", &CamelsOnSale::PressedItemState);
}

// Of three camels, index 0 gives forward only, index 1 both and index 2 backward only. With one
// camel or none, neither arrow shows.
CamelsOnSale::Arrows CamelsOnSale::ArrowsFor(std::int32_t count, std::int32_t index) {
    if (count <= 1) return {};
    return {.backward = index > 0, .forward = index < count - 1};
}

const StoreBO* CamelsOnSale::Camels() const { return UserPrefs::FindStore("CamelsOnSale"); }

void CamelsOnSale::Awake() {
    // The overlay sits two levels up, beside the farm.
    if (Transform* farm = transform().parent())
        if (Transform* menus = farm->parent())
            if (Transform* overlay = menus->Find("LoadingScene_2"))
                loadingScreen = Ref<GameObject>(&overlay->gameObject());
    const std::pair<Ref<Button>*, const char*> shared[] = {
        {&SellBtn, "SellBtn"}, {&SelectBtn, "SelectBtn"}, {&ForwardBtn, "Forward"}, {&BackwardBtn, "Previous"}};
    for (const auto& [button, name] : shared) {
        // Each handler needs its own copy of the name, as the loop variable is gone by the time of
        // a press. ButtonClicked plays the click itself, hence the silent binding.
        const std::string control = name;
        Bind(
            *button, [this, control] { ButtonClicked(control); }, Click::Silent);
    }
    Bind(EditName, [this] {
        if (GameObject* panel = ChangeNameObj.Get()) {
            // The field is emptied on opening, so the text of an earlier rename does not come
            // back.
            if (GameObject* field = Child(panel, "Bg/InputField"))
                if (auto* f = field->GetComponent<InputField>()) f->SetText("");
            panel->SetActive(true);
        }
    });
    Bind(NameCancelBtn, [this] { Hide(ChangeNameObj); });
    Bind(NameOkBtn, [this] { RenameClicked(); });
    if (auto* list = GetComponent<FarmCamelsPanel>())
        rowChosen_ = list->CamelChosen.Subscribe([this] { SetCamelAttributes(""); });
}

void CamelsOnSale::OnEnable() {
    // Opening the panel returns to the camel in use, whichever one was paged to before.
    SetCamelAttributes("");
    if (AssignUserCamelSkins* skins = Camel.Get()) skins->UserTexture();
    SetActive(farmCamera.Get(), false);
}

void CamelsOnSale::OnDisable() { SetActive(farmCamera.Get(), true); }

// Takes control names, not field names: the arrows arrive as "Forward" and "Previous". An unknown
// name only plays the click.
void CamelsOnSale::ButtonClicked(std::string_view name) {
    GameManager::PlayClick();
    if (name == "SelectBtn") SelectButtonClicked();
    if (name == "SellBtn") SellButtonClicked();
    if (name == "Forward") SetCamelAttributes("NEXT");
    if (name == "Previous") SetCamelAttributes("BACK");
}

// The index must equal selectedIndex as well as the ids matching, so of two entries with the same
// ids only the one last settled on counts as in use. Without a store list, a profile or a valid
// index the answer is false.
bool CamelsOnSale::ShowsCamelInUse() const {
    const StoreBO* own = Camels();
    if (!own || !UserPrefs::PlayerProfile || currentIndex < 0 ||
        currentIndex >= static_cast<std::int32_t>(own->Attributes.size()))
        return false;
    const AttributesBO& camel = own->Attributes[static_cast<std::size_t>(currentIndex)];
    const CurrentHiredCamelBO& hired = UserPrefs::PlayerProfile->currentHiredCamel;
    return camel.Id == hired.CamelId && camel.SubId == hired.CamelSubId && currentIndex == selectedIndex;
}

// Paging stops at the ends: with three camels, "NEXT" at index 2 stays at 2. If a sale then leaves
// two camels, the clamp below brings the index to 1.
void CamelsOnSale::SetCamelAttributes(std::string_view index) {
    const StoreBO* own = Camels();
    const std::int32_t count = own ? static_cast<std::int32_t>(own->Attributes.size()) : 0;
    if (index.empty() && own && UserPrefs::PlayerProfile) {
        const CurrentHiredCamelBO& hired = UserPrefs::PlayerProfile->currentHiredCamel;
        // The scan runs to the end, so the last match wins. Without a match both indexes keep
        // their values and the clamp below does the rest.
        for (std::int32_t i = 0; i < count; ++i) {
            const AttributesBO& c = own->Attributes[static_cast<std::size_t>(i)];
            if (c.Id == hired.CamelId && c.SubId == hired.CamelSubId) currentIndex = selectedIndex = i;
        }
    } else if (index == "NEXT" && currentIndex < count - 1) {
        ++currentIndex;
    } else if (index == "BACK" && currentIndex > 0) {
        --currentIndex;
    }
    // A sale may have shortened the list.
    currentIndex = std::clamp(currentIndex, 0, std::max(0, count - 1));
    const Arrows arrows = ArrowsFor(count, currentIndex);
    ShowButton(BackwardBtn, arrows.backward);
    ShowButton(ForwardBtn, arrows.forward);

    Button* select = SelectBtn.Get();
    Button* sell = SellBtn.Get();
    // An empty list is treated like the camel in use, which turns SELL off when there is nothing
    // to sell.
    const bool inUse = count == 0 || ShowsCamelInUse();
    if (select) {
        SetMessage(TextOf(Child(&select->gameObject(), "Lbl")),
                   inUse ? Localized("Selected", "Selected") : Localized("Select", "Select"));
        if (auto* img = select->GetComponent<Image>()) img->color = inUse ? PressedItemState : normalItemState;
    }
    if (sell) {
        // The camel in use is never sold from here.
        sell->interactable = !inUse;
        if (auto* img = sell->GetComponent<Image>()) img->color = inUse ? PressedItemState : normalItemState;
    }
    // From here on the code reads the entry at currentIndex, which exists only when the list is
    // not empty. For an empty list the labels keep their earlier text.
    if (count == 0) return;
    const AttributesBO& camel = own->Attributes[static_cast<std::size_t>(currentIndex)];
    // The Arabic name is used only when there is one, so a camel without it still shows a name.
    SetLabel(NameLbl.Get(), Localization::IsArabic() && !camel.NameAr.empty() ? camel.NameAr : camel.Name);
    SetLabel(HeightLbl.Get(), Shortest(camel.Height));
    SetLabel(WeightLbl.Get(), Shortest(camel.Weight));
    SetLabel(AgeLbl.Get(), std::to_string(camel.Age));
    // Shown as won out of total, for example "3/10".
    SetLabel(GamesWon.Get(), std::to_string(camel.RacesWon) + "/" + std::to_string(camel.TotalRaces));
    SetLabel(GenderLbl.Get(), camel.Gender);
    SetLabel(StaminaBar.Get(), Shortest(camel.Energy) + "%");
    SetLabel(HealthBar.Get(), Shortest(camel.Health) + "%");
    if (AssignUserCamelSkins* skins = Camel.Get())
        skins->AssignTextures(AssignUserCamelSkins::Category::Camel, camel.Id);
}

// Makes the camel shown the one in use. The profile is changed first because the redraw, the care
// menu, the list and the farm's camel are refreshed after it, and the redraw finds its camel by
// the profile's ids.
void CamelsOnSale::SelectButtonClicked() {
    const StoreBO* own = Camels();
    if (!own || own->Attributes.empty() || !UserPrefs::PlayerProfile) return;
    selectedIndex = currentIndex;
    const AttributesBO& camel = own->Attributes[static_cast<std::size_t>(currentIndex)];
    CurrentHiredCamelBO& hired = UserPrefs::PlayerProfile->currentHiredCamel;
    hired.CamelId = camel.Id;
    hired.CamelSubId = camel.SubId;
    UserPrefs::SaveCurrentCamelPrefs();
    PlayerPrefs::Save();
    // The redraw finds the pair just stored, so the button changes to "Selected" and SELL goes
    // off.
    SetCamelAttributes("");
    if (Transform* farm = transform().parent())
        if (Transform* care = farm->Find("Feeding & Cleaning"))
            if (auto* menu = care->gameObject().GetComponent<FeedNCleanMenu>()) menu->UpdateCamelStats();
    if (auto* list = GetComponent<FarmCamelsPanel>()) list->MarkInUse();
    // The farm's own camel wears the new choice too.
    if (Transform* farm = transform().parent())
        if (auto* menu = farm->gameObject().GetComponent<MyFarmMenu>()) menu->DressCamels();
}

void CamelsOnSale::SellButtonClicked() {
    const StoreBO* own = Camels();
    // Checked here too, as this method is public and can be called without the button whose state
    // normally prevents it.
    if (!own || own->Attributes.empty() || ShowsCamelInUse()) return;
    const AttributesBO& camel = own->Attributes[static_cast<std::size_t>(currentIndex)];
    // The state and the ids are stored before sending, so whichever reply comes finds them. The
    // ids are copied because the player's position in the list may no longer point to the sold
    // camel by then.
    waiting_ = Waiting::Sale;
    soldId_ = camel.Id;
    soldSubId_ = camel.SubId;
    Show(loadingScreen);
    Send(ServerRequests::Sell(camel.Id, camel.SubId));
}

// Finishes a sale, either after the profile has been read again or when ChangeNameResponse has
// removed the camel itself. The text of the reply is not used. The index is settled against the
// new list before the rows are rebuilt.
void CamelsOnSale::UserProfileResponse(const std::string&) {
    waiting_ = Waiting::Nothing;
    HideLoading(loadingScreen);
    SetCamelAttributes("");
    if (auto* list = GetComponent<FarmCamelsPanel>()) list->Rebuild();
    ShowDialog({"", ""}, {"Sold Successfully!", "Sold Successfully"});
    // The hook is optional and is called only when one has been set.
    if (RaceHooks::advertBreak) RaceHooks::advertBreak("Sell");
}

// The list and the index stay as they were, so the camel remains on offer.
void CamelsOnSale::FailedSelling() {
    waiting_ = Waiting::Nothing;
    HideLoading(loadingScreen);
    ShowDialog(Words::ErrorTitle, {"Selling Failed!", "Selling Failed"});
}

// Closes the rename panel in any case. An empty name or an empty list ends it there, with nothing
// sent.
void CamelsOnSale::RenameClicked() {
    Hide(ChangeNameObj);
    GameObject* field = Child(ChangeNameObj.Get(), "Bg/InputField");
    auto* f = field ? field->GetComponent<InputField>() : nullptr;
    const std::string name = f ? f->text() : std::string();
    const StoreBO* own = Camels();
    if (name.empty() || !own || own->Attributes.empty()) return;
    const AttributesBO& camel = own->Attributes[static_cast<std::size_t>(currentIndex)];
    waiting_ = Waiting::Rename;
    Send(ServerRequests::UpdateName(camel.Id, camel.SubId, name));
    // The label takes the new name before the server answers, but the store entry is left alone
    // here, so a refusal can restore the old name from it.
    SetLabel(NameLbl.Get(), name);
    ShowLoading(loadingScreen, "Changing Name...\nPlease Wait");
}

// Answers for two requests, told apart by waiting_. During a sale the reply is about the profile
// read, so its text does not decide the outcome.
void CamelsOnSale::ChangeNameResponse(const std::string& response) {
    if (waiting_ == Waiting::Sale) {
        // The profile could not be read after a sale the server made: the camel is sold all
        // the same, so it leaves the list here rather than stay on offer until the next read.
        if (StoreBO* own = UserPrefs::FindStore("CamelsOnSale"))
            std::erase_if(own->Attributes,
                          [this](const AttributesBO& c) { return c.Id == soldId_ && c.SubId == soldSubId_; });
        UserProfileResponse(response);
        return;
    }
    waiting_ = Waiting::Nothing;
    HideLoading(loadingScreen);
    if (response == "true") {
        ShowDialog(Words::InfoTitle, {"Updated Name Successfully!", "Upgraded_Data_Successfully!"});
        return;
    }
    // Only a refused rename gets here. The stored entry supplies the old name, after a check that
    // the index still lies within the list.
    const StoreBO* own = Camels();
    if (own && currentIndex < static_cast<std::int32_t>(own->Attributes.size())) {
        const AttributesBO& camel = own->Attributes[static_cast<std::size_t>(currentIndex)];
        SetLabel(NameLbl.Get(), Localization::IsArabic() && !camel.NameAr.empty() ? camel.NameAr : camel.Name);
    }
    ShowDialog(Words::ErrorTitle, {"Unable To Update Name\nTry Again Later!", "Try_Again_Later"});
}
