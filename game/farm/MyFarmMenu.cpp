/*
 * Runs the farm screen as panels shown and hidden by button name, along with the shop for
 * decorations, farm upgrades and the age booster. LoadItems fills the list, a tap previews an
 * entry and stores it in currentCategory and currentID, and those two fields decide what Select
 * saves and Buy sends. Answers come later: isBuyDone books a purchase into the local profile or,
 * for an upgrade, requests the profile again, which ends in UserProfileResponse. The flags
 * isBuyingBooster and isBoostingAge tell the answers which request they belong to.
 */
#include "game/farm/MyFarmMenu.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include <spdlog/spdlog.h>

#include "engine/core/ChildLookup.h"
#include "engine/core/Core.h"
#include "engine/platform/Localization.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/ui/UI.h"
#include "game/farm/AssignEzbaSkins.h"
#include "game/farm/AssignUserCamelSkins.h"
#include "game/farm/CareRules.h"
#include "game/farm/FarmGrade.h"
#include "game/farm/SkinTables.h"
#include "game/records/Constants.h"
#include "game/records/Localize.h"
#include "game/records/UserPrefs.h"
#include "game/server/ParseManager.h"
#include "game/server/ServerRequests.h"
#include "game/shell/AdsManager.h"
#include "game/shell/GameManager.h"

namespace {

using lookup::Child;
using lookup::ChildComponent;
void SetLabel(GameObject* go, std::string_view path, const std::string& text) {
    if (auto* t = ChildComponent<Text>(go, path)) Localize::SetText(t, text);
}
using lookup::SetActive;

// Accepts a text only if all of it is one number that fits: "90017" passes, while "", "12x" and an
// overflowing value give nullopt. ItemClicked uses it to get an item's id back from the entry's
// name.
std::optional<std::int64_t> Number(std::string_view s) {
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

bool SameLetters(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters from `b` as `a`
    // has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values, which a plain char can hold, hence the
               // casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Letter case is ignored. A name outside these four, such as "Medicines" or an empty one, gives
// None.
MyFarmMenuCategory CategoryNamed(std::string_view name) {
    for (MyFarmMenuCategory c : {MyFarmMenuCategory::Ezba, MyFarmMenuCategory::WallTextures,
                                 MyFarmMenuCategory::WallHangings, MyFarmMenuCategory::Pots})
        if (SameLetters(ToString(c), name)) return c;
    return MyFarmMenuCategory::None;
}

// Ezba and None have no texture on the farm and give nullopt, which tells ItemClicked that there
// is nothing to preview.
std::optional<AssignEzbaSkinsCategory> FarmPart(MyFarmMenuCategory c) {
    switch (c) {
        case MyFarmMenuCategory::WallTextures:
            return AssignEzbaSkinsCategory::Walls;
        case MyFarmMenuCategory::WallHangings:
            return AssignEzbaSkinsCategory::Hangings;
        case MyFarmMenuCategory::Pots:
            return AssignEzbaSkinsCategory::Pots;
        default:
            return std::nullopt;
    }
}

// Null when the store or the id is unknown. The pointer leads into the store's own list, so use it
// at once and do not keep it across a server answer.
const AttributesBO* Find(std::string_view category, std::int64_t id) {
    const StoreBO* store = UserPrefs::FindStore(category);
    if (!store) return nullptr;
    for (const AttributesBO& a : store->Attributes)
        if (a.Id == id) return &a;
    return nullptr;
}

const AttributesBO* AgeBooster() { return Find("Medicines", ServerRequests::AgeBoosterId); }

// Adds one unit to the local inventory. Units are not merged, so buying the same item twice leaves
// two entries with the same id.
void AddOwned(PlayerProfileBO& p, std::string_view category, std::int64_t id) {
    auto inv = std::find_if(p.Inventory.begin(), p.Inventory.end(),
                            [&](const InventoryBO& i) { return i.ItemName == category; });
    if (inv == p.Inventory.end()) {
        p.Inventory.push_back(InventoryBO{std::string(category), {}});
        // push_back may move the whole inventory and invalidate `inv`, so it is taken anew from
        // the end.
        inv = std::prev(p.Inventory.end());
    }
    auto& units = inv->InventoryAttributes;
    // Keeps the units sorted by Id, which upper_bound also relies on being true beforehand: adding
    // 5 to 3, 5, 9 gives 3, 5, 5, 9.
    units.insert(std::upper_bound(units.begin(), units.end(), id,
                                  [](std::int64_t v, const InventoryAttributesBO& u) { return v < u.Id; }),
                 InventoryAttributesBO{id});
}

// The texture a decoration dresses the farm with, by the farm skin tables.
std::shared_ptr<Texture2D> LookOf(MyFarmMenuCategory c, std::int64_t id) {
    struct Look {
        MyFarmMenuCategory category;
        const char* table;
        std::int64_t first, last;
    };
    // Both ends of each id range are included, and the first id maps to the first row of its
    // table.
    static constexpr Look kLooks[] = {{MyFarmMenuCategory::WallTextures, "WallsTexturesTxt", 90017, 90020},
                                      {MyFarmMenuCategory::WallHangings, "WallsHangingTxt", 90011, 90016},
                                      {MyFarmMenuCategory::Pots, "PotsTxt", 90022, 90027}};
    for (const Look& l : kLooks) {
        if (l.category != c || id < l.first || id > l.last) continue;
        const SkinTables::Table& table = SkinTables::FromManifest(l.table);
        // Wall 90019 gives 90019 - 90017 = 2, the third row. A table shorter than its range falls
        // through to null.
        const auto index = static_cast<std::size_t>(id - l.first);
        if (index < table.size()) return Resources::Load<Texture2D>(table[index]);
    }
    return nullptr;
}

std::string Term(std::string_view english) {
    return Localization::IsArabic() ? Localization::GetTranslation(english) : std::string(english);
}

}  // namespace

void MyFarmMenu::Reflect(TypeBuilder<MyFarmMenu>& t) {
    t.Field("MainButtonsObject", &MyFarmMenu::MainButtonsObject, Required)
        .Field("EzbaUpgradesObject", &MyFarmMenu::EzbaUpgradesObject, Required)
        .Field("OtherPanel", &MyFarmMenu::OtherPanel, Required)
        .Field("EzbaObjectPanel", &MyFarmMenu::EzbaObjectPanel, Required)
        .Field("ContentObject", &MyFarmMenu::ContentObject, Required)
        .Field("Item", &MyFarmMenu::Item, Required)
        .Field("itemsMain", &MyFarmMenu::itemsMain, Required)
        .Field("SelectBtn", &MyFarmMenu::SelectBtn, Required)
        .Field("BuyBtn", &MyFarmMenu::BuyBtn, Required)
        .Field("WallsImg", &MyFarmMenu::WallsImg, Required)
        .Field("PotsImg", &MyFarmMenu::PotsImg, Required)
        .Field("DecorImg", &MyFarmMenu::DecorImg, Required)
        .Field("UpgradesImg", &MyFarmMenu::UpgradesImg, Required)
        .Field("spritesBtn", &MyFarmMenu::spritesBtn)
        .Field("btnStates", &MyFarmMenu::btnStates)
        .Field("FeedNCleanObject", &MyFarmMenu::FeedNCleanObject, Required)
        .Field("CamelsObject", &MyFarmMenu::CamelsObject, Required)
        .Field("camel2", &MyFarmMenu::camel2)
        .Field("bgMain", &MyFarmMenu::bgMain)
        .Field("feedingMain", &MyFarmMenu::feedingMain)
        .Field("hide_racks", &MyFarmMenu::hide_racks)
        .Field("AgeBoosterMain", &MyFarmMenu::AgeBoosterMain, Required)
        .Field("infoBtn", &MyFarmMenu::infoBtn)
        .Field("FeedingTutorialBtn", &MyFarmMenu::FeedingTutorialBtn)
        .Field("FoodTutorialBtn", &MyFarmMenu::FoodTutorialBtn)
        .Field("BackBtn", &MyFarmMenu::BackBtn, Required)
        .Field("FeedCleanBackBtn", &MyFarmMenu::FeedCleanBackBtn)
        .Field("MedicineBackBtn", &MyFarmMenu::MedicineBackBtn)
        .Field("FoodDrinkBackBtn", &MyFarmMenu::FoodDrinkBackBtn)
        .Field("EzbaUpgradeBtn", &MyFarmMenu::EzbaUpgradeBtn, Required)
        .Field("UpgradeBtn", &MyFarmMenu::UpgradeBtn, Required)
        .Field("UpgradeListBtn", &MyFarmMenu::UpgradeListBtn, Required)
        .Field("CamelsBtn", &MyFarmMenu::CamelsBtn)
        .Field("FeedNCleanBtn", &MyFarmMenu::FeedNCleanBtn, Required)
        .Field("WallsBtn", &MyFarmMenu::WallsBtn, Required)
        .Field("DecorBtn", &MyFarmMenu::DecorBtn, Required)
        .Field("PotsBtn", &MyFarmMenu::PotsBtn, Required)
        .Field("ezba", &MyFarmMenu::ezba)
        .Field("farmGrade", &MyFarmMenu::farmGrade)
        .Field("loadingScreen", &MyFarmMenu::loadingScreen);
}

void MyFarmMenu::Awake() {
    mainMenu_ = FindSibling("MainMenu");
    if (!loadingScreen) loadingScreen = FindOverlay(transform());
    if (GameObject* tpl = Item.Get()) tpl->SetActive(false);
    // Every control passes its own object name; the click sound is ButtonClicked's.
    for (const Ref<Button>* b : {&EzbaUpgradeBtn, &UpgradeBtn, &UpgradeListBtn, &CamelsBtn, &FeedNCleanBtn, &WallsBtn,
                                 &DecorBtn, &PotsBtn, &BackBtn, &BuyBtn}) {
        // An unset button is skipped here; CamelsBtn, for one, is not marked Required.
        if (!*b) continue;
        // The object's name, not the field's, picks the branch in ButtonClicked: the WallsBtn
        // field needs an object called "WallBtn", and the upgrade branch answers to
        // "UpgradeEzbaBtn". Renaming such an object in the scene leaves its button without effect.
        const std::string name = (*b)->gameObject().name;
        Bind(
            *b, [this, name] { ButtonClicked(name); }, Click::Silent);
    }
    // Bound without Click::Silent, as SelectClicked plays no click sound itself.
    Bind(SelectBtn, [this] { SelectClicked(); });
    if (GameObject* boost = Child(AgeBoosterMain.Get(), "AgeBoostBtn"))
        Bind(Ref<Button>(boost->GetComponent<Button>()), [this] { UseAgeBooster(); });
    Bind(infoBtn, [this] {
        ShowDialog(Words::InfoTitle, {"Age booster injection increases camel\u2019s age to 1 year. Consume it & boost "
                                      "your camel\u2019s age!",
                                      "Info_Booster"});
    });
    ResetScreen();
}

void MyFarmMenu::OnEnable() { SetAgeBoosterValues(); }

// Climbs from the parent upwards and looks among the direct children of each ancestor, so the
// nearest overlay wins. When none is found it warns and returns an empty Ref. FeedNCleanMenu uses
// it as well.
Ref<GameObject> MyFarmMenu::FindOverlay(Transform& from) {
    for (Transform* t = from.parent(); t; t = t->parent())
        if (Transform* overlay = t->Find("LoadingScene_2")) return Ref<GameObject>(&overlay->gameObject());
    spdlog::warn("{}: no busy overlay \"LoadingScene_2\" above it", from.gameObject().name);
    return {};
}

void MyFarmMenu::ResetScreen() {
    isMainScreen = true;
    Hide(EzbaUpgradesObject);
    Hide(FeedNCleanObject);
    Hide(CamelsObject);
    Show(MainButtonsObject);
}

// Derived from what is showing, with no state of its own. If several panels were open at once,
// care would win over camels, and camels over decoration.
MyFarmMenu::View MyFarmMenu::view() const {
    if (IsShowing(FeedNCleanObject)) return View::Care;
    if (IsShowing(CamelsObject)) return View::Camels;
    if (IsShowing(EzbaUpgradesObject)) return View::Decoration;
    return View::MainBar;
}

// Covers the sub-screens' back buttons too, so a running cleaning cannot be left halfway through
// any of them.
void MyFarmMenu::SetBackButtonsInteractable(bool on) {
    for (const Ref<Button>* b : {&BackBtn, &FeedCleanBackBtn, &MedicineBackBtn, &FoodDrinkBackBtn})
        if (Button* button = b->Get()) button->interactable = on;
}

// Marks one of the four tabs and resets the others; passing null resets them all.
void MyFarmMenu::ShowTab(Image* chosen) {
    const std::shared_ptr<Sprite> normal = spritesBtn.size() > 0 ? spritesBtn[0] : nullptr;
    const std::shared_ptr<Sprite> picked = spritesBtn.size() > 1 ? spritesBtn[1] : nullptr;
    for (const Ref<Image>* tab : {&WallsImg, &PotsImg, &DecorImg, &UpgradesImg}) {
        Image* img = tab->Get();
        if (!img) continue;
        // Sprites are swapped only when both are supplied, since with one missing a tab would lose
        // its picture.
        if (normal && picked) img->sprite = img == chosen ? picked : normal;
        // The tab's "Selected" look, where the tab has one.
        SetActive(Child(&img->gameObject(), "Selected"), img == chosen);
    }
}

// The single entry point for the screen's named buttons. Each branch sets the full combination of
// panels it needs, because the previous branch may have left others open. A name without a branch
// only plays the click.
void MyFarmMenu::ButtonClicked(std::string_view name) {
    GameManager::PlayClick();
    GameObject* listPanel = ContentObject && ContentObject->transform().parent()
                                ? &ContentObject->transform().parent()->gameObject()
                                : nullptr;
    // The list panel is the scroll view around the content, two levels up when the content
    // sits in a viewport.
    if (listPanel && listPanel->name == "Viewport" && listPanel->transform().parent())
        listPanel = &listPanel->transform().parent()->gameObject();
    const PlayerProfileBO* p = UserPrefs::PlayerProfile.get();
    // 0 stands for no further upgrade, or no profile.
    const std::int64_t next = p ? p->NextEzbaId : 0;
    if (name == "EzbaUpgradeBtn") {
        if (Button* up = UpgradeBtn.Get()) up->interactable = next != 0;
        // The screen opens on the wall list but with the upgrade in hand; the category changes
        // only once an entry is tapped.
        currentCategory = Category::Ezba;
        currentID = next;
        isMainScreen = false;
        Hide(MainButtonsObject);
        Show(OtherPanel);
        Show(EzbaUpgradesObject);
        LoadItems("WallTextures");
        ShowTab(WallsImg.Get());
        Hide(EzbaObjectPanel);
        SetActive(listPanel, true);
        Hide(bgMain);
        Show(feedingMain);
        Show(itemsMain);
        return;
    }
    if (name == "WallBtn" || name == "PotsBtn" || name == "DecorBtn") {
        const char* category = name == "WallBtn" ? "WallTextures" : name == "PotsBtn" ? "Pots" : "WallHangings";
        Image* tab = name == "WallBtn" ? WallsImg.Get() : name == "PotsBtn" ? PotsImg.Get() : DecorImg.Get();
        // Hidden before LoadItems on purpose: when the list contains the decoration in use,
        // LoadItems shows the button again as "Selected".
        Hide(SelectBtn ? Ref<GameObject>(&SelectBtn->gameObject()) : Ref<GameObject>());
        LoadItems(category);
        ShowTab(tab);
        Hide(BuyBtn ? Ref<GameObject>(&BuyBtn->gameObject()) : Ref<GameObject>());
        Hide(EzbaObjectPanel);
        SetActive(listPanel, true);
        Show(itemsMain);
        return;
    }
    if (name == "UpgradeListBtn") {
        ShowTab(UpgradesImg.Get());
        Hide(SelectBtn ? Ref<GameObject>(&SelectBtn->gameObject()) : Ref<GameObject>());
        Hide(BuyBtn ? Ref<GameObject>(&BuyBtn->gameObject()) : Ref<GameObject>());
        Show(EzbaObjectPanel);
        SetActive(listPanel, false);
        Hide(itemsMain);
        // Also puts the next upgrade into currentCategory and currentID when there is one.
        SetEzbaUpgradeValues();
        return;
    }
    if (name == "UpgradeEzbaBtn") {
        // The upgrade is set again here, since an entry tapped in a list may have replaced it
        // since the screen was opened.
        currentCategory = Category::Ezba;
        currentID = next;
        BuyButtonClicked();
        return;
    }
    if (name == "BuyBtn") {
        BuyButtonClicked();
        return;
    }
    if (name == "FeedingNCleaningBtn") {
        isMainScreen = false;
        Show(FeedNCleanObject);
        Show(feedingMain);
        Show(camel2);
        Hide(MainButtonsObject);
        Hide(bgMain);
        if (GameObject* camel = camel2.Get())
            if (auto* skins = camel->GetComponentInChildren<AssignUserCamelSkins>(true)) skins->UserTexture();
        if (CareRules::TutorialRunning()) {
            Hide(FeedingTutorialBtn);
            Show(FoodTutorialBtn);
        }
        return;
    }
    if (name == "CamelBtn") {
        Hide(hide_racks);
        isMainScreen = false;
        Show(CamelsObject);
        Show(feedingMain);
        Hide(MainButtonsObject);
        Hide(bgMain);
        return;
    }
    if (name == "BackBtn") {
        Show(hide_racks);
        // From the main bar, back leaves the farm; from any panel it only returns to the main bar.
        if (isMainScreen) {
            SwitchTo(mainMenu_);
            return;
        }
        ShowMainBar();
    }
}

// Returns from any panel to the main bar. The care screen's own back button calls it too, so it
// has to close everything that either route can leave open.
void MyFarmMenu::ShowMainBar() {
    isMainScreen = true;
    Hide(FeedNCleanObject);
    Hide(CamelsObject);
    Hide(camel2);
    Show(MainButtonsObject);
    Show(hide_racks);
    if (GameObject* booster = AgeBoosterMain.Get())
        if (Transform* parent = booster->transform().parent()) SetActive(Child(&parent->gameObject(), "BG"), false);
    // Tapping an entry dresses the farm with it even if it is not owned or selected; this puts the
    // profile's decorations back.
    ApplyDecorations();
    Hide(BuyBtn ? Ref<GameObject>(&BuyBtn->gameObject()) : Ref<GameObject>());
    Hide(SelectBtn ? Ref<GameObject>(&SelectBtn->gameObject()) : Ref<GameObject>());
    Hide(OtherPanel);
    Hide(EzbaObjectPanel);
    Show(bgMain);
    Hide(feedingMain);
    Hide(EzbaUpgradesObject);
}

// Only components flagged isUser are redressed; other camels under the farm keep their look.
void MyFarmMenu::DressCamels() {
    for (AssignUserCamelSkins* skins : gameObject().GetComponentsInChildren<AssignUserCamelSkins>(true))
        if (skins->isUser) skins->UserTexture();
}

void MyFarmMenu::ApplyDecorations() {
    AssignEzbaSkins* farm = ezba.Get();
    if (!farm || !UserPrefs::PlayerProfile) return;
    const CurrentHiredCamelBO& hired = UserPrefs::PlayerProfile->currentHiredCamel;
    farm->AssignTextures(AssignEzbaSkinsCategory::Pots, hired.PotsId);
    farm->AssignTextures(AssignEzbaSkinsCategory::Hangings, hired.WallHangingsId);
    farm->AssignTextures(AssignEzbaSkinsCategory::Walls, hired.WallTexturesId);
}

// The id in use for a decoration category; 0 without a profile and for categories that are not
// decorations.
std::int64_t MyFarmMenu::AppliedId(Category c) const {
    if (!UserPrefs::PlayerProfile) return 0;
    const CurrentHiredCamelBO& hired = UserPrefs::PlayerProfile->currentHiredCamel;
    switch (c) {
        case Category::WallTextures:
            return hired.WallTexturesId;
        case Category::WallHangings:
            return hired.WallHangingsId;
        case Category::Pots:
            return hired.PotsId;
        default:
            return 0;
    }
}

// btnStates holds the plain sprite at 0 and the highlighted one at 1; with fewer than two nothing
// is changed. A null entry is allowed, which ItemClicked relies on for its first tap.
void MyFarmMenu::Highlight(GameObject* entry, bool on) {
    if (!entry || btnStates.size() < 2) return;
    if (auto* img = entry->GetComponent<Image>()) img->sprite = btnStates[on ? 1 : 0];
}

// Removes the price tag and moves the picture to the centre. LoadItems makes fresh entries each
// time, so nothing has to undo this.
void MyFarmMenu::MarkOwned(GameObject* entry) {
    SetActive(Child(entry, "Img"), false);
    if (GameObject* image = Child(entry, "Image"))
        if (auto* rt = dynamic_cast<RectTransform*>(&image->transform())) rt->anchoredPosition = Vector2{0, 0};
}

// Always makes the button visible; `applied` only chooses between "Selected" with the highlight
// and "Select" without it.
void MyFarmMenu::ShowSelect(bool applied) {
    Button* select = SelectBtn.Get();
    if (!select) return;
    select->gameObject().SetActive(true);
    SetLabel(&select->gameObject(), "Lbl", applied ? Localized("Selected", "Selected") : Localized("Select", "Select"));
    Highlight(&select->gameObject(), applied);
}

// Empties the list and fills it from one store. An unknown store leaves it empty, but already
// renamed.
void MyFarmMenu::LoadItems(std::string_view ItemName) {
    GameObject* content = ContentObject.Get();
    GameObject* tpl = Item.Get();
    if (!content || !tpl) return;
    Transform& rows = content->transform();
    // Handlers and the highlighted entry refer to rows about to be destroyed, so both are released
    // first.
    entryBindings_.clear();
    highlighted_.Reset();
    // Counts down because DestroyImmediate shifts the later children forward.
    for (int i = rows.childCount() - 1; i >= 0; --i) Object::DestroyImmediate(&rows.GetChild(i)->gameObject());
    // The content object's name carries the category: ItemClicked reads it back to know which list
    // was tapped.
    content->name = std::string(ItemName);
    const StoreBO* store = UserPrefs::FindStore(ItemName);
    if (!store) return;
    const Category category = CategoryNamed(ItemName);
    const std::int64_t applied = AppliedId(category);
    for (const AttributesBO& item : store->Attributes) {
        GameObject* entry = Object::Instantiate(tpl, &rows);
        // The bare id as a name serves two readers: ItemClicked parses it, and isBuyDone finds the
        // bought entry by it.
        entry->name = std::to_string(item.Id);
        entry->SetActive(true);
        if (item.Img) {
            if (auto* raw = ChildComponent<RawImage>(entry, "Image")) raw->texture = item.Img;
        } else if (GameObject* image = Child(entry, "Image")) {
            // Until the catalogue's picture arrives (if it has one) the entry shows the look
            // the decoration gives the farm.
            if (auto* raw = image->GetComponent<RawImage>()) raw->texture = LookOf(category, item.Id);
            // Name and id tell the download which store item the picture belongs to, as the answer
            // comes after this loop has moved on.
            PictureOwner owner;
            owner.Name = std::string(ItemName);
            owner.Id = item.Id;
            ParseManager::StartPictureDownload(item.ImgLink, owner, image, false);
        }
        // Three states: in use, owned, or for sale with its price. The item in use is tested
        // first, so it counts as owned even if the inventory does not list it.
        if (item.Id == applied) {
            ShowSelect(true);
            highlighted_ = Ref<GameObject>(entry);
            MarkOwned(entry);
        } else if (CareRules::OwnedCount(ItemName, item.Id) > 0) {
            MarkOwned(entry);
        } else {
            SetActive(Child(entry, "Img"), true);
            SetLabel(entry, "Img/Lbl", std::to_string(item.Coins));
        }
        // The handler checks the entry through a Ref instead of holding a raw pointer.
        Ref<GameObject> self(entry);
        if (auto* button = entry->GetComponent<Button>())
            entryBindings_.push_back(button->onClick.Subscribe([this, self] {
                if (GameObject* e = self.Get()) ItemClicked(*e);
            }));
    }
}

// Offers Select for an owned item and Buy for any other, previews it on the farm and puts it in
// hand. Nothing is written to the profile here.
void MyFarmMenu::ItemClicked(GameObject& entry) {
    GameManager::PlayClick();
    const std::optional<std::int64_t> id = Number(entry.name);
    if (!id) return;
    const std::string listName = ContentObject ? ContentObject->name : std::string();
    currentCategory = CategoryNamed(listName);
    if (CareRules::OwnedCount(listName, *id) > 0) {
        Hide(BuyBtn ? Ref<GameObject>(&BuyBtn->gameObject()) : Ref<GameObject>());
        MarkOwned(&entry);
        ShowSelect(*id == AppliedId(currentCategory));
    } else {
        Hide(SelectBtn ? Ref<GameObject>(&SelectBtn->gameObject()) : Ref<GameObject>());
        Show(BuyBtn ? Ref<GameObject>(&BuyBtn->gameObject()) : Ref<GameObject>());
    }
    // Done for unowned items too, so the player sees a decoration before paying.
    if (const auto part = FarmPart(currentCategory))
        if (AssignEzbaSkins* farm = ezba.Get()) farm->AssignTextures(*part, *id);
    currentID = *id;
    // The old entry is cleared before the new one is set; the other way round, tapping the same
    // entry twice would leave it unlit.
    Highlight(highlighted_.Get(), false);
    Highlight(&entry, true);
    highlighted_ = Ref<GameObject>(&entry);
}

// Stores the item in hand as the decoration in use. The tests on the category let only the
// matching field change; with Ezba or None in hand no id is altered.
void MyFarmMenu::SelectClicked() {
    ShowSelect(true);
    if (PlayerProfileBO* p = UserPrefs::PlayerProfile.get()) {
        CurrentHiredCamelBO& hired = p->currentHiredCamel;
        if (currentCategory == Category::WallTextures) hired.WallTexturesId = currentID;
        if (currentCategory == Category::WallHangings) hired.WallHangingsId = currentID;
        if (currentCategory == Category::Pots) hired.PotsId = currentID;
    }
    // The profile in memory is updated first, as this call takes no arguments and saves from
    // there.
    UserPrefs::SaveCurrentCamelPrefs();
    PlayerPrefs::Save();
}

const AttributesBO* MyFarmMenu::InHand() const { return Find(ToString(currentCategory), currentID); }

void MyFarmMenu::Refuse(const char* english, const char* term) { ShowDialog(Words::ErrorTitle, {english, term}); }

// Sends the item in hand to be bought, after a local check of the coins. Having exactly the price
// is enough. Nothing is deducted yet; isBuyDone does that once the server agrees.
void MyFarmMenu::BuyButtonClicked() {
    const AttributesBO* item = InHand();
    const PlayerProfileBO* p = UserPrefs::PlayerProfile.get();
    if (!item || !p) return;
    if (p->Coins() < item->Coins) {
        Refuse(Constants::NotEnoughCoins, "You don t have enough coins to purchase the item");
        return;
    }
    ShowLoading(loadingScreen,
                Localization::Format(Constants::PurchasingItem, {std::string(ToString(currentCategory))}));
    Send(ServerRequests::Buy(currentCategory, currentID));
}

// Answers both kinds of purchase, the booster's and that of the item in hand. The latter is
// identified by currentCategory and currentID, so those must still be the ones that were sent.
void MyFarmMenu::isBuyDone(const AnswerMap& data) {
    HideLoading(loadingScreen);
    const std::string result = data.result.value_or("");
    // An answer without a status counts as a failure.
    if (!data.status.value_or(false)) {
        // Cleared on failure too; left set, the next decoration bought would be booked as a
        // booster.
        isBuyingBooster = false;
        ShowDialog(Words::ErrorTitle, Words::SameKey(result));
        return;
    }
    PlayerProfileBO* p = UserPrefs::PlayerProfile.get();
    if (isBuyingBooster) {
        isBuyingBooster = false;
        if (const AttributesBO* booster = AgeBooster(); booster && p) {
            // The local profile is adjusted by hand so coins, gems and the booster count are right
            // without reading the profile again.
            p->SetCoins(p->Coins() - booster->Coins);
            p->SetGems(p->Gems() - booster->Gems);
            AddOwned(*p, "Medicines", ServerRequests::AgeBoosterId);
        }
        Note* note = ShowDialog({"", ""}, Words::SameKey(result));
        if (note) {
            // Two dialogs follow each other, the result and then the offer to use the booster.
            // Each handler checks the Ref, since the screen may be gone by the time OK is pressed.
            Ref<MyFarmMenu> self(this);
            note->Keep(note->OKClickEvent.Subscribe([self](GameObject&) {
                MyFarmMenu* s = self.Get();
                if (!s) return;
                Note* ask = s->ShowDialog({"", ""}, {Constants::UseAgeBooster, "User_Booster"},
                                          {Note::ButtonType::Ok, Note::ButtonType::Cancel});
                if (!ask) return;
                ask->Keep(ask->OKClickEvent.Subscribe([self](GameObject&) {
                    if (MyFarmMenu* m = self.Get()) m->UseAgeBooster();
                }));
            }));
        }
        // Redraws the count on the button, so it must follow AddOwned.
        SetAgeBoosterValues();
        return;
    }
    if (currentCategory == Category::Ezba) {
        // An upgrade is not booked locally: the new grade and the next upgrade come with the fresh
        // profile. The cover hidden at the top is shown again until UserProfileResponse.
        ShowLoading(loadingScreen, Constants::UpgradeData);
        Send(ServerRequests::UserProfile());
        return;
    }
    const AttributesBO* item = InHand();
    if (item && p) {
        p->SetCoins(p->Coins() - item->Coins);
        AddOwned(*p, ToString(currentCategory), currentID);
    }
    ShowDialog({"", ""}, Words::SameKey(result));
    Hide(BuyBtn ? Ref<GameObject>(&BuyBtn->gameObject()) : Ref<GameObject>());
    // The list may show another category by now or have lost the entry, so a missing one is simply
    // skipped.
    if (GameObject* content = ContentObject.Get())
        if (Transform* entry = content->transform().Find(std::to_string(currentID))) MarkOwned(&entry->gameObject());
    ShowSelect(false);
    Highlight(SelectBtn ? &SelectBtn->gameObject() : nullptr, true);
}

// Fills the panel that compares the current farm with the next grade, and puts that next grade in
// hand.
void MyFarmMenu::SetEzbaUpgradeValues() {
    GameObject* panel = EzbaObjectPanel.Get();
    const PlayerProfileBO* p = UserPrefs::PlayerProfile.get();
    if (!panel || !p) return;
    SetLabel(panel, "ExistingBase/EzbaType/Lbl", Term(p->CurrentEzbaType));
    const StoreBO* own = UserPrefs::FindStore("CamelsOnSale");
    SetLabel(panel, "ExistingBase/EzbaCurrentCamels/Lbl", std::to_string(own ? own->Attributes.size() : 0));
    GameObject* gems = Child(panel, "UpdatedBase/Gems");
    GameObject* coins = Child(panel, "UpdatedBase/Coins");
    GameObject* upgrade = UpgradeBtn ? &UpgradeBtn->gameObject() : nullptr;
    // Two cases end up here as null: no further grade, and a grade id the "Ezba" store does not
    // list. Both show "--" and take the upgrade button away.
    const AttributesBO* next = p->NextEzbaId != 0 ? Find("Ezba", p->NextEzbaId) : nullptr;
    if (!next) {
        SetActive(gems, false);
        SetActive(coins, false);
        SetActive(upgrade, false);
        if (UpgradeBtn) UpgradeBtn->interactable = false;
        SetLabel(panel, "UpdatedBase/EzbaType/Lbl", "--");
        SetLabel(panel, "UpdatedBase/EzbaTotalCamels/Lbl", "--");
        return;
    }
    // Shown again explicitly, since an earlier call without a next grade may have hidden them.
    SetActive(gems, true);
    SetActive(coins, true);
    SetActive(upgrade, true);
    SetLabel(panel, "UpdatedBase/Gems/lbl", std::to_string(next->Gems));
    SetLabel(panel, "UpdatedBase/Coins/lbl", std::to_string(next->Coins));
    SetLabel(panel, "UpdatedBase/EzbaType/Lbl", Term(next->Type));
    SetLabel(panel, "UpdatedBase/EzbaTotalCamels/Lbl", std::to_string(next->Quantity));
    if (UpgradeBtn) UpgradeBtn->interactable = p->NextEzbaId != 0;
    // Sets what BuyButtonClicked will send, replacing any decoration tapped before.
    currentCategory = Category::Ezba;
    currentID = p->NextEzbaId;
}

// Redraws the booster's text, count and button. It also clears isBoostingAge, so call it only once
// a boost has been answered.
void MyFarmMenu::SetAgeBoosterValues() {
    isBoostingAge = false;
    GameObject* panel = AgeBoosterMain.Get();
    if (!panel) return;
    GameObject* button = Child(panel, "AgeBoostBtn");
    const int count = CareRules::OwnedCount("Medicines", ServerRequests::AgeBoosterId);
    const AttributesBO* booster = AgeBooster();
    // Without the catalogue entry there is neither effect nor price to show, so the button is
    // disabled even if the player owns a booster.
    if (!UserPrefs::FindStore("Medicines") || !booster) {
        SetLabel(panel, "Lbl",
                 Localized("Age Booster Not Available at the Moment!", "Age Booster Not Available at the Moment!"));
        if (button)
            if (auto* b = button->GetComponent<Button>()) b->interactable = false;
        return;
    }
    if (button)
        if (auto* b = button->GetComponent<Button>()) b->interactable = true;
    if (auto* lbl = ChildComponent<Text>(panel, "Lbl")) lbl->lineSpacing = 1.5f;
    const bool ar = Localization::IsArabic();
    // An Effect of 1 reads "+1" on a second line in English; the Arabic text shows the number
    // without the plus sign.
    SetLabel(panel, "Lbl",
             ar ? Localization::GetTranslation("Increase_Camels_Age") + "\n" + std::to_string(booster->Effect)
                : "Increase Camel's Age:\n+" + std::to_string(booster->Effect));
    SetLabel(panel, "AgeBoostBtn/Text",
             (ar ? Localization::GetTranslation("Boost_Age") : std::string("Boost Age")) + "(" + std::to_string(count) +
                 ")");
}

// Uses a booster the player owns, or else offers to buy one. After a purchase the flow returns
// here through the dialogs in isBuyDone, this time with a count above zero.
void MyFarmMenu::UseAgeBooster() {
    if (CareRules::OwnedCount("Medicines", ServerRequests::AgeBoosterId) > 0) {
        BoostAge();
        return;
    }
    const AttributesBO* booster = AgeBooster();
    if (!booster) return;
    const bool ar = Localization::IsArabic();
    const CareRules::BoosterPrice price = CareRules::AgeBoosterPrice(*booster, ar);
    // The term carries the price's place.
    const std::string message = ar ? Localization::Format(Localization::GetTranslation("No_Age_Booster"), {price.text})
                                   : Localization::Format(Constants::NoAgeBooster, {price.text});
    Note* note = ShowDialog(Words::ErrorTitle, {message, ""}, {Note::ButtonType::Ok, Note::ButtonType::Cancel});
    if (!note) return;
    Ref<MyFarmMenu> self(this);
    // The price is captured by value, so the amount checked is the one the dialog named. The
    // profile is read anew, because the funds may have changed while the dialog was open.
    note->Keep(note->OKClickEvent.Subscribe([self, price](GameObject&) {
        MyFarmMenu* s = self.Get();
        const PlayerProfileBO* p = UserPrefs::PlayerProfile.get();
        if (!s || !p) return;
        if (!CareRules::CanPay(p->Coins(), p->Gems(), price.coins, price.gems)) {
            s->Refuse(Constants::NotEnoughCoins, "You don t have enough coins to purchase the item");
            return;
        }
        s->ShowLoading(s->loadingScreen, Localized(Localization::Format(Constants::PurchasingItem, {"Age Booster"}),
                                                   "Purchasing Age Booster in progress please wait"));
        // Set before sending, so the answer finds it; isBuyDone would otherwise book the item in
        // hand instead.
        s->isBuyingBooster = true;
        s->Send(ServerRequests::Buy("Medicines", ServerRequests::AgeBoosterId));
    }));
}

// The flag makes UserProfileResponse report a boost and not a purchase; ConsumeResponse clears it
// when the boost fails.
void MyFarmMenu::BoostAge() {
    isBoostingAge = true;
    ShowLoading(loadingScreen, Localized(Constants::UpgradeData, "Upgraded_Data_Wait"));
    Send(ServerRequests::ConsumeMedicine(ServerRequests::AgeBoosterId));
}

// Serves two requests, the profile read after an upgrade and a used age booster. isBoostingAge
// tells them apart, and the text passed in is ignored.
void MyFarmMenu::UserProfileResponse(const std::string&) {
    HideLoading(loadingScreen);
    SetEzbaUpgradeValues();
    // A new grade (and an older camel) start from the grade's own wall.
    if (FarmGrade* grade = farmGrade.Get()) grade->Show();
    if (AssignEzbaSkins* farm = ezba.Get()) farm->AssignTextures(AssignEzbaSkinsCategory::Walls, 0);
    if (PlayerProfileBO* p = UserPrefs::PlayerProfile.get()) {
        // The reset is saved as well; otherwise ApplyDecorations would bring the former wall back
        // on the next return to the main bar.
        p->currentHiredCamel.WallTexturesId = 0;
        UserPrefs::SaveCurrentCamelPrefs();
        PlayerPrefs::Save();
    }
    // Read into a local once, so the message and the clean-up below agree on which request was
    // answered.
    const bool boosted = isBoostingAge;
    ShowDialog({"", ""}, boosted ? Words{Constants::UpgradeSuccessfully, "Upgraded_Data_Successfully!"}
                                 : Words{Constants::PurchasedSuccessfully, "Purchase_Successfully"});
    if (boosted) {
        isBoostingAge = false;
        // The count on the booster button has to be drawn again from the inventory.
        SetAgeBoosterValues();
    }
    AdsManager::LogEvent("Upgrade");
}

// Reports failure whatever the text says; a successful boost is reported by UserProfileResponse.
// Clearing the flag keeps a later upgrade from being announced as a boost.
void MyFarmMenu::ConsumeResponse(const std::string&) {
    HideLoading(loadingScreen);
    isBoostingAge = false;
    ShowDialog({"", ""}, {Constants::PurchasedUnSuccessfully, "Purchase UnSuccessfully!"});
    AdsManager::LogEvent("Upgrade");
}
