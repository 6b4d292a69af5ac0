/*
 * Lets the player try gear on a preview camel, buy it, put it in use, and buy the next jockey
 * level. A tab builds its list through setInitialData, and ResetCategory then marks the item in
 * use; a tap only dresses the preview, and OnSelect stores the choice in the profile. currentID is
 * the item last tapped and selectedID the one in use, and the shared Buy and Select buttons follow
 * from them. A jockey upgrade borrows currentCategory while its request is out, which is how
 * isBuyDone tells it from ordinary gear.
 */
#include "game/shop/UpgradeScreen.h"

#include <spdlog/spdlog.h>

#include <array>
#include <charconv>

#include "engine/core/Core.h"
#include "engine/platform/Localization.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/ui/UI.h"
#include "game/farm/AssignUserCamelSkins.h"
#include "game/race/RaceHooks.h"
#include "game/records/Localize.h"
#include "game/records/UserPrefs.h"
#include "game/server/ServerRequests.h"
#include "game/shell/GameManager.h"
#include "game/shop/ShopUi.h"

using namespace ShopUi;

namespace {

using Category = UpgradeScreen::Category;

// The names setCurrentCategory accepts. Camel and JockeyUpgrades are among them although Awake
// binds no tab to either.
constexpr std::array<Category, 5> kNamed{Category::Reins, Category::Jockies, Category::Saddle, Category::Camel,
                                         Category::JockeyUpgrades};

// Accepts only a text that is a number from end to end: "12" gives 12, while "", "12a" and a value
// too large for 64 bits give nothing.
std::optional<std::int64_t> ParseId(std::string_view s) {
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

// Returns 0 for a missing or empty category, the same value the profile uses for gear not yet
// chosen.
std::int64_t FirstId(std::string_view category) {
    const StoreBO* store = UserPrefs::FindStore(category);
    return store && !store->Attributes.empty() ? store->Attributes.front().Id : 0;
}

// Shared by both ways of buying, which compare the coins here before they ask the server.
const Words kNotEnoughCoins{"You dont have enough coins to purchase the Item",
                            "You don t have enough coins to purchase the item"};

}  // namespace

// The fields not marked Required may be absent: AssignTextures tests preview, and Awake looks for
// a loading screen when none is set.
void UpgradeScreen::Reflect(TypeBuilder<UpgradeScreen>& t) {
    t.Field("entryTemplate", &UpgradeScreen::entryTemplate, Required)
        .Field("content", &UpgradeScreen::content, Required)
        .Field("SelectBtn", &UpgradeScreen::SelectBtn, Required)
        .Field("BuyBtn", &UpgradeScreen::BuyBtn, Required)
        .Field("BackBtn", &UpgradeScreen::BackBtn, Required)
        .Field("saddleImg", &UpgradeScreen::saddleImg, Required)
        .Field("reinsImg", &UpgradeScreen::reinsImg, Required)
        .Field("jockeyImg", &UpgradeScreen::jockeyImg, Required)
        .Field("spritesBtn", &UpgradeScreen::spritesBtn)
        .Field("btnStates", &UpgradeScreen::btnStates)
        .Field("JockeyUpgradesObject", &UpgradeScreen::JockeyUpgradesObject, Required)
        .Field("JockeyUpgradeBtn", &UpgradeScreen::JockeyUpgradeBtn, Required)
        .Field("preview", &UpgradeScreen::preview)
        .Field("loadingScreen", &UpgradeScreen::loadingScreen);
}

// ---- creation and showing -----------------------------------------------------------------------

void UpgradeScreen::Awake() {
    if (!loadingScreen) loadingScreen = FindSibling("LoadingScene_2");
    mainMenu_ = FindSibling("MainMenu");
    SetActive(entryTemplate.Get(), false);
    // The tabs are images whose Button sits on the same object; a tab whose image is missing is
    // skipped.
    const std::pair<Ref<Image>*, const char*> tabs[] = {
        {&saddleImg, "Saddle"}, {&reinsImg, "Reins"}, {&jockeyImg, "Jockies"}};
    for (const auto& [img, name] : tabs)
        if (Image* i = img->Get()) {
            // Copied into the handler, which runs after this loop is over.
            const std::string category = name;
            Bind(Ref<Button>(i->GetComponent<Button>()), [this, category] { setCurrentCategory(category); });
        }
    Bind(SelectBtn, [this] { OnSelect(); });
    Bind(BuyBtn, [this] { OnBuy(); });
    // Silent because the handler plays the click itself, and only when there is a next level to
    // buy.
    Bind(
        JockeyUpgradeBtn, [this] { EzbaUpgradeButtonClicked(); }, Click::Silent);
    Bind(BackBtn, [this] {
        SwitchTo(mainMenu_);
        ShowButton(SelectBtn, false);
        ShowButton(BuyBtn, false);
        // Set before the list is refilled, because ShowOwnedState looks prices up under
        // currentCategory and not under the name passed to setInitialData.
        currentCategory = Category::Saddle;
        setInitialData("Saddle");
        SetActive(JockeyUpgradesObject.Get(), false);
        // Takes off gear that was only tried on: the preview is dressed again from the ids in the
        // profile.
        LoadCurrentUserTextures();
    });
}

void UpgradeScreen::OnEnable() {
    currentID = 0;
    selectedID = 0;
    // Goes before the tab is opened. It may write default ids into the profile, and ResetCategory
    // reads those ids to find the entry to mark.
    LoadCurrentUserTextures();
    setCurrentCategory("Saddle");
}

void UpgradeScreen::LoadCurrentUserTextures() {
    if (!UserPrefs::PlayerProfile) return;
    // Read before any is dressed: dressing a default writes back into the record.
    const CurrentHiredCamelBO hired = UserPrefs::PlayerProfile->currentHiredCamel;
    // Passing true stores each id back unchanged, except that a 0 is replaced by that category's
    // default.
    AssignTextures(Category::Reins, hired.ReinsId, true);
    AssignTextures(Category::Jockies, hired.JockeyId, true);
    AssignTextures(Category::Saddle, hired.SaddleId, true);
    AssignTextures(Category::Camel, hired.CamelId, true);
}

// Dresses the preview in one item and, when isSelected is true, also makes it the hired camel's
// gear in the profile. Trying an item on passes false.
void UpgradeScreen::AssignTextures(Category CG, std::int64_t ID, bool isSelected) {
    if (!UserPrefs::PlayerProfile) return;
    CurrentHiredCamelBO& hired = UserPrefs::PlayerProfile->currentHiredCamel;
    // Stays null for Camel, so the camel's id is never written here and gets no default.
    std::int64_t* stored = nullptr;
    std::int64_t fallback = 0;
    AssignUserCamelSkins::Category look = AssignUserCamelSkins::Category::None;
    switch (CG) {
        case Category::Reins:
            stored = &hired.ReinsId;
            fallback = FirstId("Reins");
            look = AssignUserCamelSkins::Category::Reins;
            break;
        case Category::Jockies:
            stored = &hired.JockeyId;
            // Jockeys fall back to a fixed id, while reins and saddles take the first item the
            // catalogue lists.
            fallback = DefaultJockeyId;
            look = AssignUserCamelSkins::Category::Jockies;
            break;
        case Category::Saddle:
            stored = &hired.SaddleId;
            fallback = FirstId("Saddle");
            look = AssignUserCamelSkins::Category::Saddle;
            break;
        case Category::Camel:
            look = AssignUserCamelSkins::Category::Camel;
            break;
        // Any other category, JockeyUpgrades included, has nothing to wear and leaves both profile
        // and preview alone.
        default:
            return;
    }
    if (stored && isSelected) *stored = ID;
    // An id of 0 means nothing chosen yet. With ReinsId 0 and a catalogue that starts with id 4,
    // the record becomes 4 and the preview wears 4; with an empty catalogue both stay 0.
    if (stored && ID == 0) {
        ID = fallback;
        *stored = ID;
    }
    if (AssignUserCamelSkins* skins = preview.Get()) skins->AssignTextures(look, ID);
}

void UpgradeScreen::setCurrentCategory(std::string_view category) {
    // An unknown name leaves the open tab, its list and the tapped item as they were.
    bool known = false;
    for (Category c : kNamed)
        if (SameIgnoringCase(category, ToString(c))) {
            currentCategory = c;
            known = true;
        }
    if (!known) {
        spdlog::warn("Upgrades: no category named \"{}\"", category);
        return;
    }
    // An item tapped on another tab is not this tab's to buy or select.
    currentID = 0;
    // The entries must exist before ResetCategory below can mark one of them.
    setInitialData(ToString(currentCategory));
    const bool jockeys = currentCategory == Category::Jockies;
    if (jockeys) SetJockeyUpgradeData();
    SetActive(JockeyUpgradesObject.Get(), jockeys);
    // Comes after the list is built, since each entry made there sets the shared buttons; here the
    // item in use, if there is one, has the last word.
    ResetCategory();
    const std::pair<Ref<Image>*, Category> tabs[] = {
        {&reinsImg, Category::Reins}, {&jockeyImg, Category::Jockies}, {&saddleImg, Category::Saddle}};
    // Camel and JockeyUpgrades have no tab image, so for them the marks stay on the tab shown
    // before.
    const bool gear = currentCategory == Category::Reins || jockeys || currentCategory == Category::Saddle;
    if (!gear) return;
    for (const auto& [img, c] : tabs)
        if (Image* i = img->Get()) {
            Paint(i, spritesBtn, c == currentCategory ? 1 : 0);
            SetActive(Child(&i->gameObject(), "Selected"), c == currentCategory);
        }
}

// ---- the list -----------------------------------------------------------------------------------

void UpgradeScreen::setInitialData(std::string_view itemNameTemp) {
    GameObject* list = content.Get();
    if (list) {
        Transform& t = list->transform();
        // Runs downwards because removing a child moves the later ones up, and an upward loop
        // would skip some.
        for (int i = t.childCount() - 1; i >= 0; --i) Object::DestroyImmediate(&t.GetChild(i)->gameObject());
    }
    // The marked entry was just destroyed with the rest, so the reference must not be kept.
    highlighted_ = {};
    waitingForPictures_ = false;
    const StoreBO* store = UserPrefs::FindStore(itemNameTemp);
    GameObject* tpl = entryTemplate.Get();
    if (!store || !list || !tpl) return;
    // Pictures are requested only while the screen is visible. A hidden refill still sets the
    // flag, so entries are completed if the pictures turn up.
    const bool active = gameObject().activeInHierarchy();
    for (const AttributesBO& item : store->Attributes) {
        GameObject* entry = Object::Instantiate(tpl, &list->transform());
        // The name is the item's id: Entry finds the entry by it, ResetCategory compares it, and
        // OnEntryTapped turns it back into a number.
        entry->name = std::to_string(item.Id);
        entry->SetActive(true);
        Paint(entry, btnStates, 0);
        if (!ShowPicture(Child(entry, "Image"), item)) {
            waitingForPictures_ = true;
            if (active) RequestPicture(store->ItemName, item);
        }
        // Sets this entry's price tag and also the shared buttons, so after the loop those reflect
        // the last item in the list.
        ShowOwnedState(entry, OwnedQuantity(itemNameTemp, item.Id) > 0, item.Id);
        const std::string name = entry->name;
        Bind(
            Ref<Button>(entry->GetComponent<Button>()), [this, name] { OnEntryTapped(name); }, Click::Silent);
    }
}

// Brings one entry and the shared buttons in line with ownership: an owned item offers Select, any
// other shows its price and offers Buy.
void UpgradeScreen::ShowOwnedState(GameObject* entry, bool owned, std::int64_t id) {
    GameObject* tag = Child(entry, "Img");
    if (owned) {
        ShowButton(BuyBtn, false);
        SetActive(tag, false);
        // With the price tag hidden the picture moves to the entry's origin. isBuyDone repeats
        // this for an item just bought.
        if (GameObject* image = Child(entry, "Image")) image->transform().SetLocalPosition(Vector3(0, 0, 0));
        ShowButton(SelectBtn, true);
        SetSelectLabel(id == selectedID);
        return;
    }
    ShowButton(SelectBtn, false);
    ShowButton(BuyBtn, true);
    // An item the catalogue does not list under the open category keeps the text its tag already
    // has.
    if (const AttributesBO* item = FindItem(ToString(currentCategory), id))
        SetLabel(entry, "Img/Lbl", std::to_string(item->Coins));
    SetActive(tag, true);
}

// Text and paint change together, so the button cannot read "Selected" in the look of "Select".
void UpgradeScreen::SetSelectLabel(bool selected) {
    Button* b = SelectBtn.Get();
    if (!b) return;
    SetMessage(TextOf(Child(&b->gameObject(), "Lbl")),
               selected ? Localized("Selected", "Selected") : Localized("Select", "Select"));
    Paint(&b->gameObject(), btnStates, selected ? 1 : 0);
}

// Relies on the names given in setInitialData, so it finds entries of the open list only.
GameObject* UpgradeScreen::Entry(std::int64_t id) { return Child(content.Get(), std::to_string(id)); }

void UpgradeScreen::ResetCategory() {
    // Stays 0 without a profile and for categories other than the three tabs; then every entry is
    // painted plain and the buttons are left alone.
    std::int64_t inUse = 0;
    if (UserPrefs::PlayerProfile) {
        const CurrentHiredCamelBO& hired = UserPrefs::PlayerProfile->currentHiredCamel;
        if (currentCategory == Category::Reins) inUse = hired.ReinsId;
        if (currentCategory == Category::Jockies) inUse = hired.JockeyId;
        if (currentCategory == Category::Saddle) inUse = hired.SaddleId;
    }
    GameObject* list = content.Get();
    if (!list) return;
    Transform& t = list->transform();
    for (int i = 0; i < t.childCount(); ++i) {
        GameObject& entry = t.GetChild(i)->gameObject();
        const bool used = inUse != 0 && entry.name == std::to_string(inUse);
        Paint(&entry, btnStates, used ? 1 : 0);
        if (!used) continue;
        highlighted_ = Ref<GameObject>(&entry);
        // Gear in use is treated as owned without looking at the inventory, so Buy gives way to
        // Select.
        ShowButton(BuyBtn, false);
        ShowButton(SelectBtn, true);
        // Brings back the choice that OnEnable cleared, so a later tap on this entry reads
        // "Selected" again.
        selectedID = inUse;
        SetSelectLabel(true);
    }
}

void UpgradeScreen::OnEntryTapped(std::string_view entryName) {
    // The entries are bound silent, so the sound is made here, before any check can end the tap.
    GameManager::PlayClick();
    const auto id = ParseId(entryName);
    const std::string_view category = ToString(currentCategory);
    if (!id || !HasInventory(category)) return;
    ShowOwnedState(Entry(*id), OwnedQuantity(category, *id) > 0, *id);
    currentID = *id;
    // False means trying on: the preview changes, but the profile keeps the gear in use until
    // OnSelect.
    AssignTextures(currentCategory, currentID, false);
    // The old entry is cleared before the new one is painted. In the other order, tapping the same
    // entry twice would leave it unmarked.
    Paint(highlighted_.Get(), btnStates, 0);
    highlighted_ = Ref<GameObject>(Entry(*id));
    Paint(highlighted_.Get(), btnStates, 1);
}

void UpgradeScreen::OnSelect() {
    // Nothing tapped on this tab: the item in use stays in use.
    if (currentID == 0) return;
    SetSelectLabel(true);
    selectedID = currentID;
    // True writes the id into the profile record, which has to happen before the two saves below.
    AssignTextures(currentCategory, currentID, true);
    UserPrefs::SaveCurrentCamelPrefs();
    PlayerPrefs::Save();  // the choice outlives the game
}

void UpgradeScreen::Update() {
    // Costs nothing once every picture is in place; the flag goes up again when a list is built
    // with gaps.
    if (!waitingForPictures_) return;
    if (const StoreBO* store = UserPrefs::FindStore(ToString(currentCategory)))
        waitingForPictures_ = FillMissingPictures(content.Get(), *store, "Image");
}

// ---- buying -------------------------------------------------------------------------------------

void UpgradeScreen::OnBuy() {
    const std::string category(ToString(currentCategory));
    // currentID is 0 until something on this tab is tapped, and an id the catalogue does not list
    // ends the purchase here.
    const AttributesBO* item = FindItem(category, currentID);
    if (!item) return;
    // An exact balance is enough: 100 coins buy an item priced 100, while 99 bring up the message
    // and send nothing.
    if (Coins() < item->Coins) {
        ShowDialog(Words::ErrorTitle, kNotEnoughCoins);
        return;
    }
    ShowLoading(loadingScreen, Localization::Format("Purchasing {0} in Progress...\nPlease Wait", {category}));
    Send(ServerRequests::Buy(category, currentID));
}

// Fills the jockeys' panel from the profile: the present level, then either the next level with
// its effect and prices, or dashes and the present speed.
void UpgradeScreen::SetJockeyUpgradeData() {
    GameObject* panel = JockeyUpgradesObject.Get();
    const PlayerProfileBO* p = UserPrefs::PlayerProfile.get();
    if (!panel || !p) return;
    auto set = [panel](const char* path, const std::string& text) { SetMessage(TextOf(Child(panel, path)), text); };
    if (p->CurrentJockeyLevel == 0)
        set("Base/CurrentLevel", Localized("Current Level: Default", "CURRENT LEVEL: DEFAULT"));
    else
        set("Base/CurrentLevel",
            Localized("Current Level", "Current_Level") + ": " + std::to_string(p->CurrentJockeyLevel));
    // Null both when the profile names no next level and when the catalogue lacks it; the panel
    // then reads "--".
    const AttributesBO* next = p->NextJockeyId != 0 ? FindItem("JockeyUpgrades", p->NextJockeyId) : nullptr;
    GameObject* gems = Child(panel, "Gems");
    GameObject* coins = Child(panel, "Coins");
    Button* buy = JockeyUpgradeBtn.Get();
    if (next) {
        set("Base/NextLevel", Localized("Next Level", "NEXT LEVEL") + ": " + std::to_string(next->Level));
        set("Base/ChangeInSpeed",
            Localized("Effect In Speed", "INCREASE IN SPEED") + ": " + Shortest(next->Speed) + "%");
        SetActive(gems, true);
        SetActive(coins, true);
        SetLabel(panel, "Gems/lbl", std::to_string(next->Gems));
        SetLabel(panel, "Coins/lbl", std::to_string(next->Coins));
        if (buy) buy->interactable = p->NextJockeyId != 0;
        return;
    }
    set("Base/NextLevel", Localized("Next Level", "NEXT LEVEL") + ": --");
    set("Base/ChangeInSpeed", Localized("Currennt Increased Speed", "CURRENT INCREASED SPEED") + ": " +
                                  std::to_string(p->CurrentJockeySpeed) + "%");
    SetActive(gems, false);
    SetActive(coins, false);
    // With nothing to buy the button is switched off, along with the prices above.
    if (buy) buy->interactable = false;
}

void UpgradeScreen::EzbaUpgradeButtonClicked() {
    const PlayerProfileBO* p = UserPrefs::PlayerProfile.get();
    // A profile without a next level ends here, before the click sound.
    if (!p || p->NextJockeyId == 0) return;
    GameManager::PlayClick();
    const AttributesBO* next = FindItem("JockeyUpgrades", p->NextJockeyId);
    if (!next) return;
    if (Coins() < next->Coins) {
        ShowDialog(Words::ErrorTitle, kNotEnoughCoins);
        return;
    }
    ShowLoading(loadingScreen,
                Localization::Format("Purchasing {0} in Progress...\nPlease Wait", {"Upgrading Jockey Speed"}));
    // Switched only after the checks, so a lack of coins leaves the tab alone. A refusal in
    // isBuyDone or the profile's arrival sets it back to Jockies.
    currentCategory = Category::JockeyUpgrades;
    Send(ServerRequests::Buy(Category::JockeyUpgrades, p->NextJockeyId));
}

// Serves both gear and jockey upgrades, told apart by currentCategory. An answer without a status
// is taken as a refusal.
void UpgradeScreen::isBuyDone(const AnswerMap& data) {
    const std::string result = data.result.value_or("");
    if (!data.status.value_or(false)) {
        HideLoading(loadingScreen);
        // A refused jockey upgrade leaves the jockeys' tab as it was.
        if (currentCategory == Category::JockeyUpgrades) currentCategory = Category::Jockies;
        ShowDialog(Words::ErrorTitle, Words::SameKey(result));
        return;
    }
    if (currentCategory == Category::JockeyUpgrades) {
        // The server sets the new level and speed: the overlay stays up until they arrive.
        Send(ServerRequests::UserProfile());
        return;
    }
    HideLoading(loadingScreen);
    const std::string category(ToString(currentCategory));
    // Lowers the balance held here by the price, as the profile is not read again for gear: 300
    // coins less 120 leave 180.
    if (const AttributesBO* item = FindItem(category, currentID); item && UserPrefs::PlayerProfile)
        UserPrefs::PlayerProfile->SetCoins(UserPrefs::PlayerProfile->Coins() - item->Coins);
    AddOwned(category, currentID);
    ShowDialog({"", ""}, Words::SameKey(result));
    // The buttons and the one entry are changed by hand, so the list is not rebuilt and the tapped
    // entry keeps its mark.
    ShowButton(BuyBtn, false);
    if (GameObject* entry = Entry(currentID)) {
        SetActive(Child(entry, "Img"), false);
        if (GameObject* image = Child(entry, "Image")) image->transform().SetLocalPosition(Vector3(0, 0, 0));
    }
    ShowButton(SelectBtn, true);
    // Reads "Select" and not "Selected", because a bought item is not in use until the player
    // selects it.
    SetSelectLabel(false);
}

// Ends a jockey upgrade. The response text is not used; the panel is drawn again from the profile
// record.
void UpgradeScreen::UserProfileResponse(const std::string&) {
    HideLoading(loadingScreen);
    // Gives the borrowed category back, so that taps and purchases work on the jockeys' list
    // again.
    currentCategory = Category::Jockies;
    SetJockeyUpgradeData();
    ShowDialog({"", ""}, {"Upgraded Successfully!", "Upgraded_Data_Successfully!"});
    // The hook is optional and may be empty, so it is tested before the call.
    if (RaceHooks::advertBreak) RaceHooks::advertBreak("Upgrade");
}
