/*
 * Fills a list and a detail frame from one catalogue category at a time and turns the action
 * button into a buy or a sell request. A tab leads through setCurrentCategory to showData, which
 * rebuilds the entries and puts the first item in the frame through showsubData. The category,
 * index and two ids set on that path stay as the shared state: the request is built from them, and
 * the answer handlers use them to know what was traded. Update finishes what cannot be done at
 * once, namely pictures still downloading and the coat of the preview camel.
 */
#include "game/shop/StoreMenu.h"

#include <spdlog/spdlog.h>

#include <array>
#include <charconv>

#include "engine/core/Core.h"
#include "engine/platform/Localization.h"
#include "engine/ui/UI.h"
#include "game/farm/AssignUserCamelSkins.h"
#include "game/race/RaceGates.h"
#include "game/race/RaceHooks.h"
#include "game/records/Localize.h"
#include "game/records/UserPrefs.h"
#include "game/server/ParseManager.h"
#include "game/server/ServerRequests.h"
#include "game/shop/ShopUi.h"

using namespace ShopUi;

namespace {

using Category = StoreMenu::Category;

// The order is tied to the tab arrays in Awake and MarkTabs: position 1 is Foods here and FoodsBtn
// there. A category moved in one place only would make a tab open another tab's list.
constexpr std::array<Category, 4> kCategories{Category::Camels, Category::Foods, Category::Medicines,
                                              Category::CamelsOnSale};

// Goods and own camels share the background sprite, the 3D preview and the Camels_info panel; they
// differ in the prices and the action button.
bool IsCamels(Category c) { return c == Category::Camels || c == Category::CamelsOnSale; }

}  // namespace

// "frame" and "Frame" are two fields that differ only in case: the first is the background image,
// the second the object that holds the detail labels.
void StoreMenu::Reflect(TypeBuilder<StoreMenu>& t) {
    t.Field("Content", &StoreMenu::Content, Required)
        .Field("entryTemplate", &StoreMenu::entryTemplate, Required)
        .Field("btnSprites", &StoreMenu::btnSprites)
        .Field("frame", &StoreMenu::frame)
        .Field("frameSprites", &StoreMenu::frameSprites)
        .Field("Frame", &StoreMenu::Frame, Required)
        .Field("camelPreview", &StoreMenu::camelPreview)
        .Field("PriceLbl", &StoreMenu::PriceLbl, Required)
        .Field("CoinsLbl", &StoreMenu::CoinsLbl, Required)
        .Field("GemsLbl", &StoreMenu::GemsLbl, Required)
        .Field("BuyBtn", &StoreMenu::BuyBtn, Required)
        .Field("BuyTutorialButton", &StoreMenu::BuyTutorialButton)
        .Field("BackBtn", &StoreMenu::BackBtn, Required)
        .Field("CamelsBtn", &StoreMenu::CamelsBtn, Required)
        .Field("FoodsBtn", &StoreMenu::FoodsBtn, Required)
        .Field("MedicinesBtn", &StoreMenu::MedicinesBtn, Required)
        .Field("CamelsOnSaleBtn", &StoreMenu::CamelsOnSaleBtn, Required)
        .Field("loadingScreen", &StoreMenu::loadingScreen);
}

// ---- the descriptions and names ---------------------------------------------------------------

std::string_view StoreMenu::DescriptionTerm(Category category, std::size_t position) {
    // The Arabic texts follow the order the catalogue lists the items in, not the items.
    static constexpr std::array<std::string_view, 7> kFoods{
        "Water is important to energize the camels. This will add a 5 increase to the camel s health",
        "Soft branches and thorns are a common food source for camels. This will add a 10 increase to the camel s "
        "health",
        "Textured Grain Mix provides sound nutrition to the camels. This will add a 15 increase to the camel s "
        "health.",
        "Barley_Packed_Minerals_Promote_Growth",
        "Milk_Vitamins__Nutrition_Camels",
        "Dates_Rich _Carbohydrates_And_Nitrogen",
        "Honey_Source_Antioxidants"};
    static constexpr std::array<std::string_view, 7> kMedicines{"Iron_Dex_Lot_Energy",
                                                                "Vitamin_B_Complex_Provide_Lot_Energy",
                                                                "Vitamin_B-12_Energy_Booster",
                                                                "Multi_Vitamin_Diverse_Source_Energy",
                                                                "Vitamin_Shots_Provide_Lot_Of_Energy",
                                                                "Age_Booster_Increases_Age_1year",
                                                                "Calcium_Provides_Lot_Energy"};
    // One check covers both tables because both hold seven texts. If one grows or shrinks alone,
    // it needs a bound of its own.
    if (position >= kFoods.size()) return {};
    if (category == Category::Foods) return kFoods[position];
    if (category == Category::Medicines) return kMedicines[position];
    return {};
}

// Arabic names are tried in order: the term made from the English name, then NameAr, and the
// English name when NameAr is empty.
std::string StoreMenu::NameText(const AttributesBO& item) {
    if (!Localization::IsArabic()) return item.Name;
    // A view is enough, since it points into item.Name or at a literal and both outlast the
    // lookups below.
    std::string_view term = item.Name;
    if (term == "Bint Zibyan") term = "Bint_Zibyan1";
    if (term == "Bint Sogan") term = "Bint-Sogan";
    if (Localization::HasTerm(term)) return Localization::GetTranslation(term);
    // Names the tables do not translate (the server's own camels) read in the catalogue's
    // Arabic rather than in English.
    return item.NameAr.empty() ? item.Name : item.NameAr;
}

// ---- creation and showing -----------------------------------------------------------------------

void StoreMenu::Awake() {
    // A loading screen set by the layout wins; the sibling is looked for only when there is none.
    if (!loadingScreen) loadingScreen = FindSibling("LoadingScene_2");
    mainMenu_ = FindSibling("MainMenu");
    SetActive(entryTemplate.Get(), false);
    // The ids are cleared last because setCurrentCategory ends in showsubData, which would fill
    // them again with the first camel's.
    Bind(BackBtn, [this] {
        setCurrentCategory("");
        SwitchTo(mainMenu_);
        currentID = 0;
        subID = 0;
    });
    Bind(BuyBtn, [this] { BuyTutorialBtn(); });
    Bind(BuyTutorialButton, [this] { BuyTutorialBtn(); });
    // Must list the buttons in the order of kCategories, as the loop pairs them by position.
    const std::array<Ref<Button>*, 4> tabs{&CamelsBtn, &FoodsBtn, &MedicinesBtn, &CamelsOnSaleBtn};
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        // The handler keeps its own copy of the name, because it runs long after this loop has
        // ended.
        const std::string name(ToString(kCategories[i]));
        Bind(*tabs[i], [this, name] { setCurrentCategory(name); });
    }
}

// Each showing starts on the camels with a newly built list, whatever tab was open before.
void StoreMenu::OnEnable() {
    if (Button* back = BackBtn.Get()) Paint(&back->gameObject(), btnSprites, 1);
    setCurrentCategory("");
}

// Matches the name first and touches the screen's state only after a match, then redraws the
// background, the tabs and the list.
void StoreMenu::setCurrentCategory(std::string_view category) {
    Category chosen = Category::Camels;
    if (!category.empty()) {
        bool known = false;
        for (Category c : kCategories)
            if (SameIgnoringCase(category, ToString(c))) {
                chosen = c;
                known = true;
            }
        if (!known) {
            spdlog::warn("Store: no category named \"{}\"", category);
            return;
        }
    }
    // Set before MarkTabs and showData, which both read currentCategory to decide what to mark and
    // what to list.
    currentCategory = chosen;
    currentIndex = 0;
    if (Image* bg = frame.Get()) {
        // Foods and medicines share sprite 1. With fewer sprites than that, or an empty slot, the
        // background keeps the one it has.
        const std::size_t i = IsCamels(chosen) ? 0 : 1;
        if (i < frameSprites.size() && frameSprites[i]) bg->sprite = frameSprites[i];
    }
    MarkTabs();
    showData();
}

// Sets the mark on every tab, on or off, so the one shown before needs no remembering.
void StoreMenu::MarkTabs() {
    const std::array<Ref<Button>*, 4> tabs{&CamelsBtn, &FoodsBtn, &MedicinesBtn, &CamelsOnSaleBtn};
    for (std::size_t i = 0; i < tabs.size(); ++i)
        if (Button* tab = tabs[i]->Get())
            SetActive(Child(&tab->gameObject(), "Selected"), kCategories[i] == currentCategory);
}

// Looks the record up on each call instead of keeping a pointer, so a catalogue read again is seen
// at once. Callers must expect null.
StoreBO* StoreMenu::Shown() const { return UserPrefs::FindStore(ToString(currentCategory)); }

// Gives the item in the frame only while the catalogue still has it at the same position. If the
// camel at index 2 is sold and another takes its place, the ids differ and the result is null, so
// Update does not dress or picture the wrong item.
const AttributesBO* StoreMenu::Detailed() const {
    const StoreBO* store = Shown();
    if (!detailed_ || !store || currentIndex < 0 || currentIndex >= static_cast<std::int32_t>(store->Attributes.size()))
        return nullptr;
    const AttributesBO& item = store->Attributes[static_cast<std::size_t>(currentIndex)];
    return item.Id == currentID && item.SubId == subID ? &item : nullptr;
}

void StoreMenu::showData() {
    GameObject* content = Content.Get();
    if (content) {
        Transform& t = content->transform();
        // Runs from the last child down because each removal shifts the ones after it. Going up
        // through A, B, C would remove A, then C at index 1, and leave B.
        for (int i = t.childCount() - 1; i >= 0; --i) Object::DestroyImmediate(&t.GetChild(i)->gameObject());
    }
    // Cleared before the early returns, so a missing or empty category leaves nothing for the
    // action button to trade.
    detailed_ = false;
    StoreBO* store = Shown();
    if (!store) return;
    if (content) content->name = store->ItemName;
    // Done before the template is checked: the frame is filled even when no entries can be made.
    if (!store->Attributes.empty()) showsubData(0);
    GameObject* tpl = entryTemplate.Get();
    if (!content || !tpl) return;
    waitingForPictures_ = false;
    for (std::size_t i = 0; i < store->Attributes.size(); ++i) {
        const AttributesBO& item = store->Attributes[i];
        GameObject* entry = Object::Instantiate(tpl, &content->transform());
        // MarkEntry finds an entry by this name, which must stay the position in the catalogue
        // list.
        entry->name = std::to_string(i);
        entry->SetActive(true);
        Paint(entry, btnSprites, i == 0 ? 1 : 0);
        // A picture not there yet is requested, and the flag makes Update look for it on later
        // frames.
        if (!ShowPicture(Child(entry, "Img"), item)) {
            RequestPicture(store->ItemName, item);
            waitingForPictures_ = true;
        }
        // The handler keeps the position, not the item's address, so a tap reads the catalogue as
        // it is then.
        const std::int32_t index = static_cast<std::int32_t>(i);
        Bind(Ref<Button>(entry->GetComponent<Button>()), [this, index] {
            MarkEntry(index);
            showsubData(index);
        });
    }
}

void StoreMenu::MarkEntry(std::int32_t index) {
    GameObject* content = Content.Get();
    if (!content) return;
    Transform& t = content->transform();
    for (int i = 0; i < t.childCount(); ++i) {
        GameObject& entry = t.GetChild(i)->gameObject();
        // Every entry is painted, chosen or plain, so a single pass also clears the former choice.
        Paint(&entry, btnSprites, entry.name == std::to_string(index) ? 1 : 0);
    }
}

// Puts one item in the detail frame and makes it the one to be traded. An index outside the list
// returns before anything changes, so the former item stays current.
void StoreMenu::showsubData(std::int32_t index) {
    StoreBO* store = Shown();
    if (!store || index < 0 || index >= static_cast<std::int32_t>(store->Attributes.size())) return;
    const AttributesBO& item = store->Attributes[static_cast<std::size_t>(index)];
    currentIndex = index;
    GameObject* f = Frame.Get();
    if (!ShowPicture(Child(f, "Img"), item)) RequestPicture(store->ItemName, item);

    const std::int32_t owned = OwnedQuantity(store->ItemName, item.Id);
    SetLabel(TextOf(Child(f, "NameLbl")), NameText(item));

    // Own camels are quoted at their market value and sold; the other three categories show the
    // catalogue price and are bought.
    const bool own = currentCategory == Category::CamelsOnSale;
    SetMessage(PriceLbl.Get(), own ? Localized("VALUE:", "VALUE") : Localized("PRICE", "PRICE"));
    SetLabel(CoinsLbl.Get(), std::to_string(own ? item.MarketValueCoins : item.Coins));
    SetLabel(GemsLbl.Get(), std::to_string(own ? item.MarketValueGems : item.Gems));
    if (Button* b = BuyBtn.Get())
        SetMessage(TextOf(Child(&b->gameObject(), "Lbl")), own ? Localized("SELL", "SELL") : Localized("BUY", "Buy"));

    // These three must be set before ShowPreview: DressPreview asks Detailed for the item, which
    // answers null until the flag is up and both ids match.
    currentID = item.Id;
    subID = item.SubId;
    detailed_ = true;

    ShowPreview(IsCamels(currentCategory));
    // Camels show their traits and leave here; the message, impact and owned count below belong to
    // foods and medicines.
    if (IsCamels(currentCategory)) {
        for (const char* hidden : {"MessageLbl", "Impact", "Owned", "Camels_Sale_info"})
            SetActive(Child(f, hidden), false);
        SetLabel(f, "Camels_info/Height/Lbl", Shortest(item.Height));
        SetLabel(f, "Camels_info/Weight/Lbl", Shortest(item.Weight));
        SetLabel(f, "Camels_info/Age/Lbl", std::to_string(item.Age));
        SetLabel(f, "Camels_info/Gender/Lbl", item.Gender);
        SetLabel(f, "Camels_info/Stamina/Lbl", Shortest(item.Energy) + "%");
        SetLabel(f, "Camels_info/Health/Lbl", Shortest(item.Health) + "%");
        SetActive(Child(f, "Camels_info"), true);
        return;
    }
    SetActive(Child(f, "Camels_info"), false);
    SetActive(Child(f, "Camels_Sale_info"), false);
    const bool foods = currentCategory == Category::Foods;
    SetMessage(TextOf(Child(f, "Impact")),
               foods ? Localized("HEALTH IMPACT", "Health_Impact") : Localized("ENERGY IMPACT", "ENERGY IMPACT"));
    if (Text* message = TextOf(Child(f, "MessageLbl"))) {
        if (!Localization::IsArabic())
            SetLabel(message, item.Message);
        else if (std::string_view term = DescriptionTerm(currentCategory, static_cast<std::size_t>(index));
                 !term.empty())
            SetMessage(message, Localization::GetTranslation(term));
    }
    SetLabel(f, "Owned/Lbl", std::to_string(owned));
    SetLabel(f, "Impact/Lbl", std::to_string(item.Effect) + "%");
    for (const char* shown : {"MessageLbl", "Impact", "Owned"}) SetActive(Child(f, shown), true);
}

// Shows either the 3D camel or the flat picture, never both. Without a preview widget the picture
// is left as it is, so camels appear there too.
void StoreMenu::ShowPreview(bool camel) {
    GameObject* preview = camelPreview.Get();
    if (!preview) return;
    // Hidden with foods and medicines, the preview's camera is off with it.
    SetActive(preview, camel);
    SetActive(Child(Frame.Get(), "Img"), !camel);
    if (!camel) return;
    // Dressed now in case the preview is already running, and marked pending so that Update
    // repeats it.
    DressPreview();
    previewPending_ = true;
}

AssignUserCamelSkins* StoreMenu::PreviewSkins() const {
    GameObject* preview = camelPreview.Get();
    return preview ? preview->GetComponentInChildren<AssignUserCamelSkins>(true) : nullptr;
}

// The coat follows the item's Id alone; SubId plays no part. With no valid item in the frame the
// preview keeps its look.
void StoreMenu::DressPreview() {
    if (AssignUserCamelSkins* skins = PreviewSkins())
        if (const AttributesBO* item = Detailed())
            skins->AssignTextures(AssignUserCamelSkins::Category::Camel, item->Id);
}

void StoreMenu::Update() {
    // The pending mark is dropped only once the preview has started. On foods or medicines it
    // simply waits, since the category test fails.
    if (AssignUserCamelSkins* skins = PreviewSkins();
        previewPending_ && IsCamels(currentCategory) && skins && skins->hasStarted()) {
        DressPreview();
        previewPending_ = false;
    }
    // Pictures arrive after the screen is drawn: the detail frame and the entries take
    // theirs from the catalogue once the download has put it there.
    if (const AttributesBO* item = Detailed(); item && item->Img)
        if (RawImage* img = RawAt(Frame.Get(), "Img"); img && !img->texture) img->texture = item->Img;
    if (!waitingForPictures_) return;
    // The result becomes the flag, so the search through the entries ends once nothing is missing.
    if (const StoreBO* store = Shown()) waitingForPictures_ = FillMissingPictures(Content.Get(), *store, "Img");
}

// ---- buying and selling ------------------------------------------------------------------------

void StoreMenu::BuyTutorialBtn() {
    if (!detailed_) return;  // an empty category: nothing to buy or sell
    const bool sell = currentCategory == Category::CamelsOnSale;
    // Taken from the label so the overlay names the item just as the player sees it, in either
    // language.
    const std::string name = LabelText(TextOf(Child(Frame.Get(), "NameLbl")));
    ShowLoading(loadingScreen, Localization::Format(sell ? "Selling {0} in Progress...\nPlease Wait"
                                                         : "Purchasing {0} in Progress...\nPlease Wait",
                                                    {name}));
    // A sale needs both ids to name one own camel, while a purchase is made by the catalogue id
    // alone.
    Send(sell ? ServerRequests::Sell(currentID, subID) : ServerRequests::Buy(currentCategory, currentID));
}

// Answers a purchase. A missing status counts as a refusal, which only takes the overlay down and
// shows the server's text.
void StoreMenu::isBuyDone(const AnswerMap& data) {
    const std::string result = data.result.value_or("");
    if (!data.status.value_or(false)) {
        HideLoading(loadingScreen);
        ShowDialog(Words::ErrorTitle, Words::SameKey(result));
        return;
    }
    // Lowers the balances held here by the catalogue price: 500 coins and a price of 120 leave
    // 380.
    if (const AttributesBO* item = FindItem(Shown(), currentID); item && UserPrefs::PlayerProfile) {
        UserPrefs::PlayerProfile->SetCoins(UserPrefs::PlayerProfile->Coins() - item->Coins);
        UserPrefs::PlayerProfile->SetGems(UserPrefs::PlayerProfile->Gems() - item->Gems);
    }
    if (currentCategory == Category::Camels) {
        // The new camel comes with the profile; the overlay stays up until then.
        Send(ServerRequests::UserProfile());
        return;
    }
    HideLoading(loadingScreen);
    // The profile is not read again for foods and medicines, so the owned count is raised here and
    // on the label.
    AddOwned(ToString(currentCategory), currentID);
    if (Text* owned = TextOf(Child(Frame.Get(), "Owned/Lbl"))) {
        std::int64_t n = 0;
        const std::string& s = owned->text;
        // The whole label must be a number: "3" becomes "4", while an empty text or "3x" is left
        // alone.
        if (auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
            ec == std::errc() && p == s.data() + s.size())
            SetLabel(owned, std::to_string(n + 1));
    }
    ShowDialog({"", ""}, Words::SameKey(result));
}

// Ends a camel trade once the profile is in. The response text is not used; the category tells a
// sale from a purchase.
void StoreMenu::UserProfileResponse(const std::string&) {
    HideLoading(loadingScreen);
    const bool sold = currentCategory == Category::CamelsOnSale;
    if (sold) {
        currentIndex = 0;
        const StoreBO* own = UserPrefs::FindStore("CamelsOnSale");
        // After a sale the hired camel becomes the first one left, whichever was sold. An empty
        // list leaves the record alone.
        if (own && !own->Attributes.empty() && UserPrefs::PlayerProfile) {
            CurrentHiredCamelBO& hired = UserPrefs::PlayerProfile->currentHiredCamel;
            hired.CamelId = own->Attributes.front().Id;
            hired.CamelSubId = own->Attributes.front().SubId;
        }
    }
    // Update fills only an empty picture, so the old one is dropped before the list and frame are
    // rebuilt.
    if (RawImage* img = RawAt(Frame.Get(), "Img")) img->texture = nullptr;
    showData();
    ShowDialog({"", ""}, sold ? Words{"Sold Successfully!", "Sold Successfully"}
                              : Words{"Purchased Successfully!", "Purchase_Successfully"});
    // The hook may be unset, hence the test; a purchase does not call it.
    if (sold && RaceHooks::advertBreak) RaceHooks::advertBreak("Sell");
}

// Only the overlay goes and a message appears. The camel stays in the frame, so the sale can be
// tried again.
void StoreMenu::FailedSelling() {
    HideLoading(loadingScreen);
    ShowDialog(Words::ErrorTitle, {"Selling Failed!", "Selling Failed"});
}
