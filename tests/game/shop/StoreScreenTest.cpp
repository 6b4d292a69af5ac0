// The store's detail frame: the Arabic descriptions follow the list position, not the item;
// names in Arabic; what the frame shows for each kind of category; a sale from the own
// camels against a scripted server on loopback.

#include "ShellTestSupport.h"
#include "game/shop/StoreMenu.h"

namespace {

// An item with the fields the detail frame needs. The fixed effect of 5 is what later appears as
// "5%"; the sub id is left for the caller to set.
AttributesBO Item(std::int64_t id, std::string name, std::string message, std::string nameAr = "") {
    AttributesBO a;
    a.Id = id;
    a.Name = std::move(name);
    a.NameAr = std::move(nameAr);
    a.Message = std::move(message);
    a.Coins = 10;
    a.Effect = 5;
    return a;
}

class StoreScreenTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        hub = MakeHub(server.base());  // the managers start from a fresh game state
        // A new profile for each test, set after the hub is made, so a camel put in use by one
        // test is not seen by the next.
        UserPrefs::PlayerProfile = std::make_shared<PlayerProfileBO>();
    }
    // Opens the store screen under the hub. Tests fill UserPrefs::Store before calling it, so the
    // screen finds its categories when it wakes.
    StoreMenu* Open() {
        // With the hub inactive the new screen does not wake until it has its name. Label and the
        // tests find it as "Store", so the name is set before the hub is switched on again.
        hub->SetActive(false);
        GameObject* go = Object::Instantiate(Resources::Load<GameObject>("Screens/Store"), &hub->transform());
        go->name = "Store";
        hub->SetActive(true);
        Frames(2);
        return go->GetComponent<StoreMenu>();
    }
    static std::string Label(const char* path) {
        Transform* t = GameObject::Find("Store")->transform().Find(path);
        return t ? t->gameObject().GetComponent<Text>()->text : "<none>";
    }
    ScriptedServer server;
    GameObject* hub = nullptr;
};

// Honey stands at position 0 but must get the water text, which proves that the place in the list,
// not the item, picks the Arabic description.
TEST_F(StoreScreenTest, InArabicAFoodsDescriptionFollowsItsPlaceInTheList) {
    // Eight foods in an order of their own: honey first, water second.
    StoreBO foods{"Foods", {}};
    foods.Attributes.push_back(Item(10013, "Honey", "Sweet honey"));
    foods.Attributes.push_back(Item(10011, "Water", "Clear water"));
    // Ids 10022 to 10027 fill positions 2 to 7. That makes eight foods, one more than the seven
    // positions that have a description.
    for (int i = 2; i < 8; ++i) foods.Attributes.push_back(Item(10020 + i, "Food" + std::to_string(i), "Text"));
    UserPrefs::Store = {foods, StoreBO{"Medicines", {Item(20011, "Shot", "A shot")}}};
    Localization::SetCurrentLanguage("ARABIC VERSE");
    StoreMenu* store = Open();
    // Categories are matched without regard to case: "foods" here and "Foods" further down open
    // the same one.
    store->setCurrentCategory("foods");
    // The order of the cases matters: position 7 has no term of its own, so it expects the text
    // that position 6 has just put in the label.
    const std::pair<int, const char*> cases[] = {
        {0, "Water is important to energize the camels. This will add a 5 increase to the camel s health"},
        {1,
         "Soft branches and thorns are a common food source for camels. This will add a 10 increase to the camel s "
         "health"},
        {6, "Honey_Source_Antioxidants"},
        {7, "Honey_Source_Antioxidants"},  // past the table: the label keeps its text
    };
    for (const auto& [position, term] : cases) {
        store->showsubData(position);
        EXPECT_EQ(Label("Frame/MessageLbl"), Localization::GetTranslation(term)) << position;
        // Makes sure the term really is translated; otherwise the check above could pass by
        // comparing the bare term with itself.
        EXPECT_NE(Localization::GetTranslation(term), term) << "no translation for " << term;
    }
    // Changing category details its first item, so the lone medicine gets the first medicine term
    // without a call to showsubData.
    store->setCurrentCategory("Medicines");
    EXPECT_EQ(Label("Frame/MessageLbl"), Localization::GetTranslation("Iron_Dex_Lot_Energy"));
    EXPECT_EQ(Label("Frame/Impact"), Localization::GetTranslation("ENERGY IMPACT"));

    Localization::SetCurrentLanguage("ENGLISH");
    // The category is set again after the language change so that the frame is filled anew, now
    // with the item's own message.
    store->setCurrentCategory("Foods");
    EXPECT_EQ(Label("Frame/MessageLbl"), "Sweet honey");
    EXPECT_EQ(Label("Frame/Impact"), "HEALTH IMPACT");
    EXPECT_EQ(Label("Frame/Impact/Lbl"), "5%");
}

// The Arabic name is tried in order: a translation term, then the catalogue's Arabic name, then
// the plain name, as "Nameless" shows with neither of the first two.
TEST_F(StoreScreenTest, NamesInArabicUseTheirTermOrElseTheCataloguesArabicName) {
    // Arabic must be current before the table is built, because its expected names are translated
    // while it is being initialised.
    Localization::SetCurrentLanguage("ARABIC VERSE");
    const struct {
        AttributesBO item;
        std::string english, arabic;
    } cases[] = {
        {Item(1, "Bint Zibyan", ""), "Bint Zibyan", Localization::GetTranslation("Bint_Zibyan1")},
        {Item(2, "Bint Sogan", ""), "Bint Sogan", Localization::GetTranslation("Bint-Sogan")},
        {Item(3, "Sahara", "", "صحراء"), "Sahara", "صحراء"},
        {Item(4, "Nameless", ""), "Nameless", "Nameless"},
    };
    for (const auto& c : cases) {
        // The language is set before each call, as NameText answers in the current one and the
        // previous round ended in Arabic.
        Localization::SetCurrentLanguage("ENGLISH");
        EXPECT_EQ(StoreMenu::NameText(c.item), c.english);
        Localization::SetCurrentLanguage("ARABIC VERSE");
        EXPECT_EQ(StoreMenu::NameText(c.item), c.arabic) << c.english;
    }
}

TEST_F(StoreScreenTest, TheOwnCamelsShowTheirValueAndSellButtonAndAMissingCategoryLeavesTheListEmpty) {
    AttributesBO camel = Item(4000, "Sahara", "");
    camel.SubId = 3;
    // The value shown must come from the market value: the frame reads 850, not the 10 coins that
    // Item gives every item.
    camel.MarketValueCoins = 850;
    camel.MarketValueGems = 2;
    camel.Height = 1.8f;
    camel.Energy = 72.5f;
    UserPrefs::Store = {StoreBO{"CamelsOnSale", {camel}}};
    StoreMenu* store = Open();
    // No "Camels" in the catalogue: nothing to list or buy.
    EXPECT_EQ(GameObject::Find("Store")->transform().Find("List/Viewport/Content")->childCount(), 0);
    store->setCurrentCategory("CAMELSONSALE");
    EXPECT_EQ(Label("Frame/PriceLbl"), "VALUE:");
    EXPECT_EQ(Label("Frame/CoinsLbl"), "850");
    EXPECT_EQ(Label("Frame/GemsLbl"), "2");
    EXPECT_EQ(Label("BuyBtn/Lbl"), "SELL");
    EXPECT_EQ(Label("Frame/Camels_info/Height/Lbl"), "1.8");
    EXPECT_EQ(Label("Frame/Camels_info/Stamina/Lbl"), "72.5%");
    // Both ids follow the camel detailed; a sale sends the two together to tell the server which
    // camel goes.
    EXPECT_EQ(store->currentID, 4000);
    EXPECT_EQ(store->subID, 3);
}

// The terms are lookup keys and must match to the letter, including the space inside the dates
// term. Positions 0 to 6 have one; from 7 on, and for camels at any position, the answer is empty
// rather than an error.
TEST(StoreDescriptions, EachPositionHasItsTermForFoodsAndMedicinesAndNoneBeyondTheTable) {
    using C = StoreMenu::Category;
    const struct {
        std::size_t position;
        std::string_view food, medicine;
    } cases[] = {
        {0, "Water is important to energize the camels. This will add a 5 increase to the camel s health",
         "Iron_Dex_Lot_Energy"},
        {3, "Barley_Packed_Minerals_Promote_Growth", "Multi_Vitamin_Diverse_Source_Energy"},
        {5, "Dates_Rich _Carbohydrates_And_Nitrogen", "Age_Booster_Increases_Age_1year"},
        {6, "Honey_Source_Antioxidants", "Calcium_Provides_Lot_Energy"},
        {7, "", ""},
        {100, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StoreMenu::DescriptionTerm(C::Foods, c.position), c.food) << c.position;
        EXPECT_EQ(StoreMenu::DescriptionTerm(C::Medicines, c.position), c.medicine) << c.position;
        EXPECT_EQ(StoreMenu::DescriptionTerm(C::Camels, c.position), "") << c.position;
    }
}

// Najma is sold while Barq, the last in the list, is in use. Barq is not sold, yet the camel in
// use still moves to the first one left.
TEST_F(StoreScreenTest, ASaleMakesTheFirstCamelLeftTheOneInUseEvenWhenAnotherWasInUse) {
    const auto camel = [](std::int64_t id, std::int64_t subId, const char* name) {
        AttributesBO a = Item(id, name, "");
        a.SubId = subId;
        return a;
    };
    UserPrefs::UserId = "u1";
    UserPrefs::Store = {
        StoreBO{"CamelsOnSale", {camel(4000, 1, "Sahara"), camel(4001, 2, "Najma"), camel(4002, 3, "Barq")}}};
    UserPrefs::PlayerProfile->currentHiredCamel = {.isCurrentlyHired = true, .CamelId = 4002, .CamelSubId = 3};
    server.On("/sell", R"({"status":true,"result":"Sold"})");
    // The profile read after the sale lists the two camels left but names none as in use, so
    // Sahara's new place cannot come from this reply.
    server.On("/users/id", R"({"status":true,"result":{"user":{"_id":"u1","name":"Rider","camels":[)"
                           R"({"_id":4000,"sub_id":1,"name":"Sahara"},{"_id":4002,"sub_id":3,"name":"Barq"}]}}})");
    StoreMenu* store = Open();
    store->setCurrentCategory("CamelsOnSale");
    // Rows are named by position from 0, so "1" is the second camel, Najma.
    GameObject::Find("Store")
        ->transform()
        .Find("List/Viewport/CamelsOnSale/1")
        ->gameObject()
        .GetComponent<Button>()
        ->Press();
    ASSERT_EQ(Label("Frame/NameLbl"), "Najma");
    // The buy button also sells: in the own camels' category it carries the sell label.
    store->BuyBtn->Press();
    ASSERT_TRUE(RunUntil([&] { return GameObject::Find("DialogueBox(Clone)") != nullptr; }));
    EXPECT_EQ(server.paths(), (std::vector<std::string>{"/sell", "/users/id"}));
    // Compared as raw text, so the order of the fields counts as well as their values.
    EXPECT_EQ(server.body(0), R"({"category":"CamelsOnSale","_id":4001,"sub_id":2,"id":"u1"})");
    EXPECT_EQ(GameObject::Find("DialogueBox(Clone)")
                  ->transform()
                  .Find("Panel/MessageLbl")
                  ->gameObject()
                  .GetComponent<Text>()
                  ->text,
              "Sold Successfully!");
    // Barq was in use; the first camel left, Sahara, is now, and it is detailed.
    const CurrentHiredCamelBO& hired = UserPrefs::PlayerProfile->currentHiredCamel;
    EXPECT_EQ(std::make_pair(hired.CamelId, hired.CamelSubId), std::make_pair(std::int64_t{4000}, std::int64_t{1}));
    // The sale was made from index 1; the frame must return to 0 and not stay on the place Najma
    // left.
    EXPECT_EQ(store->currentIndex, 0);
    EXPECT_EQ(Label("Frame/NameLbl"), "Sahara");
    EXPECT_EQ(GameObject::Find("Store")->transform().Find("List/Viewport/CamelsOnSale")->childCount(), 2);
}

}  // namespace
