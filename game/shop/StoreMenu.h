#pragma once
// StoreMenu: the store (object "Store"), opened from the main menu. Camels, foods and
// medicines for sale, and the player's own camels ("CamelsOnSale") to sell at their market
// value. Each category is a list of entries and a detail frame for the chosen one, with one
// action button: BUY, or SELL on the own camels. The store asks the server and shows what
// it answers; it checks no balance first. After a camel is bought or sold the profile is
// read again, since the own camels and the balances changed on the server.
//
// Layout the screen reads: `Content` (the entries' parent, renamed after the category),
// `entryTemplate` (inactive; a clone is named after its position and shows its picture in
// "Img"), the detail `Frame` with "Img", "NameLbl", "MessageLbl", "Impact" ("Impact/Lbl"),
// "Owned" ("Owned/Lbl"), "Camels_info" (".../Height/Lbl", "Weight", "Age", "Gender",
// "Stamina", "Health") and "Camels_Sale_info"; the price caption and amounts, the action
// button `BuyBtn` with its "Lbl", `BackBtn`, and the four category tabs (each a Tab widget
// whose "Selected" child marks the one shown). `camelPreview` is a camel-preview widget in
// the frame: the camel categories show the detailed camel turning in its coat there, in
// place of the flat picture "Img", which foods and medicines keep.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Reflect.h"
#include "game/records/Categories.h"
#include "game/server/ServerReplies.h"
#include "game/shell/MenuScreen.h"

class AssignUserCamelSkins;
class Image;
class Text;
struct AttributesBO;
struct Sprite;
struct StoreBO;

class StoreMenu : public MenuScreen, public ProfileReply, public PurchaseReply, public SellFailureReply {
public:
    using Category = StoreMenuCategory;

    Ref<GameObject> Content, entryTemplate, Frame, loadingScreen;
    Ref<GameObject> camelPreview;                       // the 3D camel of the detail frame; may be absent
    std::vector<std::shared_ptr<Sprite>> btnSprites;    // [0] normal, [1] chosen
    Ref<Image> frame;                                   // the detail frame's background
    std::vector<std::shared_ptr<Sprite>> frameSprites;  // [0] camels, [1] foods and medicines
    Ref<Text> PriceLbl, CoinsLbl, GemsLbl;
    Ref<Button> BuyBtn, BuyTutorialButton, BackBtn;
    Ref<Button> CamelsBtn, FoodsBtn, MedicinesBtn, CamelsOnSaleBtn;  // the tabs

    Category currentCategory = Category::Camels;
    std::int32_t currentIndex = 0;
    std::int64_t currentID = 0;
    std::int64_t subID = 0;

    // A Category value's name, ignoring letter case; "" is Camels. An unknown name is
    // logged and changes nothing.
    void setCurrentCategory(std::string_view category);
    void showData();
    void showsubData(std::int32_t index);
    // The action button: a purchase, or a sale on the own camels.
    void BuyTutorialBtn();

    void isBuyDone(const AnswerMap& data) override;
    void UserProfileResponse(const std::string& response) override;
    void FailedSelling() override;

    // The term of a food's or medicine's Arabic description by its position in the list
    // ("" past the table's end and for the camel categories: the label keeps its text).
    static std::string_view DescriptionTerm(Category category, std::size_t position);
    // The name label's text: the English name, or in Arabic the term of the name (two
    // camels have terms of their own), else the catalogue's Arabic name.
    static std::string NameText(const AttributesBO& item);

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    static void Reflect(TypeBuilder<StoreMenu>& t);

private:
    StoreBO* Shown() const;
    const AttributesBO* Detailed() const;
    void MarkTabs();
    void MarkEntry(std::int32_t index);
    void ShowPreview(bool camel);
    AssignUserCamelSkins* PreviewSkins() const;
    void DressPreview();
    Ref<GameObject> mainMenu_;
    bool detailed_ = false;  // an item is in the frame
    bool waitingForPictures_ = false;
    // The preview camel draws a random coat of its own when it is shown or first started,
    // which may come after the detail: the detailed camel's coat goes on again once then.
    bool previewPending_ = false;
};
