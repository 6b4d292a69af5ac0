/*
 * Lists consumable items for the camel and carries a tap through to a server request. RebuildList
 * makes the entries; itemsClicked leads an owned item towards use and an unowned one towards
 * purchase. A confirmed use sets using_ and calls StartUse, Update fills the entry's bar, and
 * FinishUse sends the consume request. An accepted consume is answered in UserProfileResponse,
 * while isBuyDone takes a refused consume as well as both outcomes of a purchase, so
 * pendingConsume_ has to be right before a request goes out. Dialogs and the running use hold item
 * ids, not pointers, and look the item up again when they resume.
 */
#include "game/farm/CareItemsMenu.h"

#include <algorithm>
#include <charconv>

#include <spdlog/spdlog.h>

#include "engine/core/ChildLookup.h"
#include "engine/core/Core.h"
#include "engine/core/Time.h"
#include "engine/platform/Localization.h"
#include "engine/ui/UI.h"
#include "engine/world/Animator.h"
#include "game/farm/CareRules.h"
#include "game/farm/FeedNCleanMenu.h"
#include "game/farm/MyFarmMenu.h"
#include "game/records/Constants.h"
#include "game/records/Localize.h"
#include "game/records/UserPrefs.h"
#include "game/server/ParseManager.h"
#include "game/shell/GameManager.h"

// The category string is the key for the catalogue, the inventory count and the buy request alike,
// so it must match in all three. The empty arabicWaitTerm makes FinishUse show
// Constants::UpgradeData in Arabic too.
const CareItemsKind kFeedingKind{
    .category = "Foods",
    .objectName = "Food & Drink",
    .listsAgeBooster = true,
    .usesProps = true,
    .arabicWaitTerm = "",
    .consume = &ServerRequests::ConsumeFood,
    .offerButtons = {Note::ButtonType::Ok, Note::ButtonType::Cancel},
    .refusalTerm = "You can't consume this food. It will over-feed your camel. Take any other food with less effect",
};

// The offer's buttons stand in the reverse order of the feeding screen's. This changes only their
// places, because the purchase hangs on the note's OKClickEvent and not on a button position.
const CareItemsKind kMedicineKind{
    .category = "Medicines",
    .objectName = "Medicine",
    .listsAgeBooster = false,
    .usesProps = false,
    .arabicWaitTerm = "Upgrading Data. Please wait",
    .consume = &ServerRequests::ConsumeMedicine,
    .offerButtons = {Note::ButtonType::Cancel, Note::ButtonType::Ok},
    .refusalTerm =
        "You can't consume this medicine. It will over-medicate your camel. Take any other medicine with less effect",
};

namespace {

using lookup::Child;
using lookup::ChildComponent;

// Reads the whole text as a decimal number or gives nothing. "12" gives 12; "", "12a", " 12" and a
// value too large for 64 bits give nothing, the trailing text being caught by the test on `end`.
std::optional<std::int64_t> Number(std::string_view s) {
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// The Arabic name of an item: the catalogue's, else the term of its English name.
std::string ArabicName(const AttributesBO& item) {
    return item.NameAr.empty() ? Localization::GetTranslation(item.Name) : item.NameAr;
}

}  // namespace

// The four Required references are the ones the list and Back depend on. Run-time state such as
// countTemp, canPurchase and entryOnOffer is left out on purpose of the field list: it is filled
// by a tap and means nothing before one.
void CareItemsMenu::Reflect(TypeBuilder<CareItemsMenu>& t) {
    t.Field("FeedingNCleaningObject", &CareItemsMenu::FeedingNCleaningObject, Required)
        .Field("TutorialBackBtn", &CareItemsMenu::TutorialBackBtn)
        .Field("anim", &CareItemsMenu::anim)
        .Field("timeToComplete", &CareItemsMenu::timeToComplete)
        .Field("MedicineColorSprite", &CareItemsMenu::MedicineColorSprite)
        .Field("Content", &CareItemsMenu::Content, Required)
        .Field("entryTemplate", &CareItemsMenu::entryTemplate, Required)
        .Field("loadingScreen", &CareItemsMenu::loadingScreen)
        .Field("BackBtn", &CareItemsMenu::BackBtn, Required);
}

void FoodNDrinkMenu::Reflect(TypeBuilder<FoodNDrinkMenu>& t) {
    t.Field("FoodNDrinkObject", &FoodNDrinkMenu::FoodNDrinkObject)
        .Field("TutorialWaterBtn", &FoodNDrinkMenu::TutorialWaterBtn)
        .Field("prop_objects", &FoodNDrinkMenu::prop_objects)
        .Field("object_no", &FoodNDrinkMenu::object_no)
        .Field("tempcount", &FoodNDrinkMenu::tempcount);
}

void MedicineMenu::Reflect(TypeBuilder<MedicineMenu>& t) {
    t.Field("MedicineObject", &MedicineMenu::MedicineObject)
        .Field("TutorialMedicineBtn", &MedicineMenu::TutorialMedicineBtn);
}

// Without an explicit panel the screen's own object is the panel, so Back hides the object this
// component sits on.
GameObject* FoodNDrinkMenu::OwnPanel() { return FoodNDrinkObject ? FoodNDrinkObject.Get() : &gameObject(); }
GameObject* MedicineMenu::OwnPanel() { return MedicineObject ? MedicineObject.Get() : &gameObject(); }

void CareItemsMenu::Awake() {
    // A loading overlay set in the scene wins; the search runs only when none was given.
    if (!loadingScreen) loadingScreen = MyFarmMenu::FindOverlay(transform());
    // The template itself must not show as a row. Its copies are therefore switched on one by one
    // in RebuildList.
    if (GameObject* tpl = entryTemplate.Get()) tpl->SetActive(false);
    // Bound with Click::Silent because ButtonClicked plays the click itself; otherwise it would
    // sound twice.
    Bind(
        BackBtn, [this] { ButtonClicked("BackBtn"); }, Click::Silent);
}

// Rebuilding on every show picks up counts and pictures that changed while the screen was hidden.
void CareItemsMenu::OnEnable() { RebuildList(); }

// Returns a pointer into the catalogue's own list, or null when the category or the id is not
// there. Use it at once and keep the id, not the pointer, across a dialog or a server answer.
const AttributesBO* CareItemsMenu::Item(std::int64_t id) const {
    const StoreBO* store = UserPrefs::FindStore(kind().category);
    if (!store) return nullptr;
    for (const AttributesBO& a : store->Attributes)
        if (a.Id == id) return &a;
    return nullptr;
}

void CareItemsMenu::RebuildList() {
    GameObject* content = Content.Get();
    GameObject* tpl = entryTemplate.Get();
    if (!content || !tpl) return;
    Transform& rows = content->transform();
    // The click subscriptions belong to buttons about to be destroyed, so they go first.
    entryBindings_.clear();
    // Runs from the last child to the first, since DestroyImmediate shortens the child list and a
    // forward loop would skip entries.
    for (int i = rows.childCount() - 1; i >= 0; --i) Object::DestroyImmediate(&rows.GetChild(i)->gameObject());
    const StoreBO* store = UserPrefs::FindStore(kind().category);
    // Leaving after the old rows are gone means a missing catalogue shows an empty list, not a
    // stale one.
    if (!store) return;
    const bool arabic = Localization::IsArabic();
    for (const AttributesBO& item : store->Attributes) {
        if (!kind().listsAgeBooster && item.Id == ServerRequests::AgeBoosterId) continue;
        GameObject* entry = Object::Instantiate(tpl, &rows);
        // The object name carries the item id: itemsClicked parses it back to find the item, so
        // renaming an entry breaks its tap.
        entry->name = std::to_string(item.Id);
        entry->SetActive(true);
        if (MedicineColorSprite)
            if (auto* bg = entry->GetComponent<Image>()) bg->sprite = MedicineColorSprite;
        // No white square where a picture has not come.
        if (auto* img = ChildComponent<RawImage>(entry, "Img")) img->SetEnabled(item.Img != nullptr);
        if (item.Img) {
            if (auto* img = ChildComponent<RawImage>(entry, "Img")) img->texture = item.Img;
        } else if (!item.ImgLink.empty()) {
            // The picture lands in the catalogue and shows at the next rebuild.
            PictureOwner owner;
            owner.Name = kind().category;
            owner.Id = item.Id;
            ParseManager::StartPictureDownload(item.ImgLink, owner, nullptr, false);
        }
        if (auto* qty = ChildComponent<Text>(entry, "x12/Lbl"))
            Localize::SetDataText(qty, std::to_string(CareRules::OwnedCount(kind().category, item.Id)));
        if (auto* filler = ChildComponent<Image>(entry, "Filler")) filler->SetFillAmount(0);
        // Copied for the click handler, which runs long after this loop. It is the English name
        // even in Arabic, where itemsClicked works out the shown name afresh.
        const std::string name = item.Name;
        Ref<GameObject> self(entry);
        if (auto* button = entry->GetComponent<Button>())
            entryBindings_.push_back(button->onClick.Subscribe([this, name, self] {
                GameManager::PlayClick();
                if (GameObject* e = self.Get()) itemsClicked(name, *e);
            }));
        if (auto* label = ChildComponent<Text>(entry, "Name"))
            Localize::SetText(label, arabic ? ArabicName(item) : name);
    }
}

// Decides between use and purchase by the number on the entry's label, not by a fresh inventory
// count. FinishUse and isBuyDone must therefore keep that label current.
void CareItemsMenu::itemsClicked(const std::string& nameTemp, GameObject& Obj) {
    if (using_) return;  // a use is running
    // A label that does not read as a number counts as none owned.
    const Text* qty = ChildComponent<Text>(&Obj, "x12/Lbl");
    const std::int64_t count = qty ? Number(qty->text).value_or(0) : 0;
    countTemp = static_cast<std::int32_t>(count);
    const std::optional<std::int64_t> id = Number(Obj.name);
    const AttributesBO* item = id ? Item(*id) : nullptr;
    if (!item) {
        spdlog::warn("{}: the entry \"{}\" names no catalogue item", kind().objectName, Obj.name);
        return;
    }
    const bool arabic = Localization::IsArabic();
    const std::string shownName = arabic ? ArabicName(*item) : nameTemp;
    if (count > 0) {
        const std::string effect = std::to_string(item->Effect);
        const std::string message =
            arabic ? Localization::Format(Localization::GetTranslation("EffectOnCamel"), {shownName, effect})
                   : Localization::Format(Constants::EffectOnCamel, {nameTemp, effect});
        Note* note = ShowDialog(Words::InfoTitle, {message, ""}, {Note::ButtonType::Ok, Note::ButtonType::Cancel});
        if (!note) return;
        // The note may be answered after the screen or the entry is gone, so the handler holds
        // Refs and tests both. It takes the item's id for the same reason.
        Ref<CareItemsMenu> self(this);
        Ref<GameObject> entry(&Obj);
        const std::int64_t itemId = item->Id;
        // The count after this use, fixed at the tap: a label of 3 gives 2, which FinishUse writes
        // back.
        const std::int32_t lowered = countTemp - 1;
        note->Keep(note->OKClickEvent.Subscribe([self, entry, itemId, lowered](GameObject&) {
            CareItemsMenu* s = self.Get();
            if (!s || !entry) return;
            // Set only on OK, so a cancelled dialog leaves the list free. From here on further
            // taps are ignored and Update has an entry to fill.
            s->using_ = entry;
            s->StartUse(itemId, lowered);
        }));
        return;
    }
    // Held none: offer one on the spot.
    const PlayerProfileBO* p = UserPrefs::PlayerProfile.get();
    // With no profile both balances count as 0, so only an item priced at nothing could be bought.
    const CareRules::Offer offer = CareRules::ItemOffer(*item, p ? p->Coins() : 0, p ? p->Gems() : 0, arabic);
    // These three fields carry the offer over to DialogTemp_OKClickEvent and isBuyDone, which get
    // no item of their own.
    canPurchase = offer.canPurchase;
    currentSelectedObjectName = item->Id;
    entryOnOffer = Ref<GameObject>(&Obj);
    const std::string message =
        arabic
            ? Localization::Format(
                  Localization::GetTranslation("You don't have enough {0} to utilise. Do you want to purchase for {1}"),
                  {shownName, offer.priceText})
            : Localization::Format(Constants::DontHaveResource, {nameTemp, offer.priceText});
    Note* note = ShowDialog(Words::InfoTitle, {message, ""}, {kind().offerButtons[0], kind().offerButtons[1]});
    if (!note) return;
    Ref<CareItemsMenu> self(this);
    note->Keep(note->OKClickEvent.Subscribe([self](GameObject&) {
        if (CareItemsMenu* s = self.Get()) s->DialogTemp_OKClickEvent();
    }));
}

// Begins the use the caller has already marked in using_. If the item has left the catalogue
// meanwhile, using_ is cleared again, as otherwise Update would run the bar and ask for an item
// that is not there.
void CareItemsMenu::StartUse(std::int64_t id, std::int32_t lowered) {
    const AttributesBO* item = Item(id);
    if (!item || !using_) {
        using_.Reset();
        return;
    }
    countTemp = lowered;
    usingId_ = id;
    usingCount_ = lowered;
    SetEntriesInteractable(false);
    Animate(*item, true);
    if (auto* filler = ChildComponent<Image>(using_.Get(), "Filler")) filler->SetFillAmount(0);
}

void CareItemsMenu::Update() {
    GameObject* entry = using_.Get();
    if (!entry) return;
    Image* filler = ChildComponent<Image>(entry, "Filler");
    // The share of the bar for this frame: with 3 seconds and a frame of 0.03 seconds it is 0.01,
    // so about 100 frames fill it. A time of 0 or less gives 1 and ends the use on this frame, and
    // so does an entry without a filler.
    const float step = timeToComplete > 0 ? Time::deltaTime / timeToComplete : 1.0f;
    float amount = filler ? filler->fillAmount() + step : 1.0f;
    if (filler) filler->SetFillAmount(amount);
    if (amount >= 1.0f) FinishUse();
}

// Ends the animation, shows the lowered count before the server has answered, unlocks the list and
// sends the consume request. If the server refuses, isBuyDone rebuilds the list and so puts the
// count back.
void CareItemsMenu::FinishUse() {
    GameObject* entry = using_.Get();
    if (const AttributesBO* item = Item(usingId_)) Animate(*item, false);
    if (auto* filler = ChildComponent<Image>(entry, "Filler")) filler->SetFillAmount(0);
    if (auto* qty = ChildComponent<Text>(entry, "x12/Lbl")) Localize::SetDataText(qty, std::to_string(usingCount_));
    if (auto* food = dynamic_cast<FoodNDrinkMenu*>(this)) food->tempcount = usingCount_;
    using_.Reset();
    SetEntriesInteractable(true);
    const bool arabic = Localization::IsArabic();
    const std::string wait = arabic && *kind().arabicWaitTerm ? Localization::GetTranslation(kind().arabicWaitTerm)
                                                              : std::string(Constants::UpgradeData);
    ShowLoading(loadingScreen, wait);
    // Set before Send, so that isBuyDone can tell a refused consume from a refused purchase
    // whenever the answer comes.
    pendingConsume_ = true;
    pendingBuy_ = false;
    Send(kind().consume(usingId_));
    // In the tutorial the pointer moves on from the item just used to the Back button.
    if (CareRules::TutorialRunning()) {
        Show(TutorialBackBtn);
        if (GameObject* pointer = TutorialItemBtn()) pointer->SetActive(false);
    }
}

void CareItemsMenu::SetEntriesInteractable(bool on) {
    if (GameObject* content = Content.Get()) {
        Transform& rows = content->transform();
        for (int i = 0; i < rows.childCount(); ++i)
            if (auto* b = rows.GetChild(i)->gameObject().GetComponent<Button>()) b->interactable = on;
    }
    // Relies on the scene's nesting: this screen under the care panel, the care panel under the
    // object with MyFarmMenu. With another nesting the back buttons are simply not locked.
    Transform* care = transform().parent();
    Transform* farm = care ? care->parent() : nullptr;
    if (farm)
        if (auto* menu = farm->gameObject().GetComponent<MyFarmMenu>()) menu->SetBackButtonsInteractable(on);
}

void CareItemsMenu::Animate(const AttributesBO&, bool on) {
    if (Animator* a = anim.Get()) a->SetBool("injection", on);
}

void FoodNDrinkMenu::Animate(const AttributesBO& item, bool on) {
    if (on) {
        setAnimBool(item.Name, true);
        return;
    }
    // Both bools are cleared, so the end of a use needs no lookup of which one the food had
    // started.
    if (Animator* a = anim.Get()) {
        a->SetBool("drink", false);
        a->SetBool("eat", false);
    }
    // object_no can be set from outside through Reflect and the prop list may be shorter than the
    // prop table, hence the range test.
    if (object_no >= 0 && object_no < static_cast<std::int32_t>(prop_objects.size()))
        Hide(prop_objects[static_cast<std::size_t>(object_no)]);
}

void FoodNDrinkMenu::setAnimBool(const std::string& name, bool istrue) {
    if (const std::optional<CareRules::FoodProp> prop = CareRules::PropFor(name)) {
        object_no = prop->object_no;
        if (Animator* a = anim.Get()) a->SetBool(prop->animBool, istrue);
    }
    active_props();
}

// Shows the prop at object_no and hides the rest; an index outside the list hides them all.
void FoodNDrinkMenu::active_props() {
    for (std::size_t i = 0; i < prop_objects.size(); ++i)
        Show(prop_objects[i], static_cast<std::int32_t>(i) == object_no);
}

// Acts on the affordability worked out when the offer was made. When the balance falls short,
// nothing is sent to the server.
void CareItemsMenu::DialogTemp_OKClickEvent() {
    const bool arabic = Localization::IsArabic();
    if (!canPurchase) {
        ShowDialog(Words::ErrorTitle,
                   {Constants::NotEnoughCurrency, "You don t have enough coins to purchase the item"});
        return;
    }
    const AttributesBO* item = Item(currentSelectedObjectName);
    const std::string name = item ? (arabic ? ArabicName(*item) : item->Name) : std::string();
    ShowLoading(loadingScreen, Localization::Format(Constants::PurchasingItem, {name}));
    pendingBuy_ = true;
    pendingConsume_ = false;
    Send(ServerRequests::Buy(kind().category, currentSelectedObjectName));
}

// Settles a purchase, or a consume the server refused. An answer without a status counts as a
// failure.
void CareItemsMenu::isBuyDone(const AnswerMap& data) {
    const bool refusedConsume = pendingConsume_;
    pendingConsume_ = pendingBuy_ = false;
    if (data.status.value_or(false)) {
        const AttributesBO* item = Item(currentSelectedObjectName);
        if (PlayerProfileBO* p = UserPrefs::PlayerProfile.get(); p && item) {
            // The local profile is brought in line here, with the same prices the offer showed.
            p->SetCoins(p->Coins() - item->Coins);
            p->SetGems(p->Gems() - item->Gems);
            auto inv = std::find_if(p->Inventory.begin(), p->Inventory.end(),
                                    [&](const InventoryBO& i) { return i.ItemName == kind().category; });
            if (inv == p->Inventory.end()) {
                p->Inventory.push_back(InventoryBO{kind().category, {}});
                inv = std::prev(p->Inventory.end());
            }
            auto& units = inv->InventoryAttributes;
            // One record is one unit, and upper_bound keeps the ids ascending, provided they
            // already were: adding 7 to 5, 7, 9 gives 5, 7, 7, 9.
            units.insert(std::upper_bound(units.begin(), units.end(), item->Id,
                                          [](std::int64_t id, const InventoryAttributesBO& u) { return id < u.Id; }),
                         InventoryAttributesBO{item->Id});
        }
        // "1" is exact, because an offer is made only for an entry that counted none.
        if (auto* qty = ChildComponent<Text>(entryOnOffer.Get(), "x12/Lbl")) Localize::SetDataText(qty, "1");
        HideLoading(loadingScreen);
        ShowDialog({"", ""}, {Constants::PurchasedSuccessfully, "Purchase_Successfully"});
        return;
    }
    // The rebuild reads the inventory again, which undoes the lowered label of a refused consume.
    RebuildList();
    HideLoading(loadingScreen);
    RedrawCareBars();
    const std::string result = data.result.value_or("");
    // A refused consume reads as the over-feed or over-medication term in Arabic; a refused
    // purchase shows what the server said, looked up as a term.
    if (!Localization::IsArabic())
        ShowDialog({"", ""}, {result, ""});
    else if (refusedConsume)
        ShowDialog({"", ""}, {kind().refusalTerm, kind().refusalTerm});
    else
        ShowDialog({"", ""}, Words::SameKey(result));
}

// The answer to an accepted consume. The list is not rebuilt, as FinishUse has already written the
// new count; only the care bars need redrawing.
void CareItemsMenu::UserProfileResponse(const std::string&) {
    pendingConsume_ = false;
    HideLoading(loadingScreen);
    RedrawCareBars();
    ShowDialog(Words::InfoTitle, {Constants::UpgradeSuccessfully, "Upgraded_Data_Successfully!"});
}

void CareItemsMenu::RedrawCareBars() {
    Transform* care = transform().parent();
    if (!care) return;
    if (auto* menu = care->gameObject().GetComponent<FeedNCleanMenu>()) menu->UpdateCamelStats();
}

void CareItemsMenu::ButtonClicked(std::string_view name) {
    GameManager::PlayClick();
    if (name != "BackBtn") return;
    Show(FeedingNCleaningObject);
    if (GameObject* own = OwnPanel()) own->SetActive(false);
}
