// The store's, the camel market's and the care screen's 3D previews on the real menu scene,
// drawn offscreen: the camel chosen turns in its own coat inside the preview's rectangle and
// nowhere else, another choice changes the picture there, and only the screen in front draws
// a 3D view.

#include "OffscreenGameTest.h"
#include "engine/world/MeshRenderer.h"
#include "game/farm/AssignUserCamelSkins.h"

namespace {

class ShopPreviewTest : public OffscreenGameTest {
protected:
    // The preview widget at `path`, held still so that only what a test changes changes
    // its picture.
    struct Preview {
        GameObject* root = nullptr;
        WorldView* view = nullptr;
        AssignUserCamelSkins* skins = nullptr;
        Transform* turntable = nullptr;
        void Still() const { turntable->SetLocalRotation(Quaternion::identity()); }
        std::string Worn(const char* part) const {
            Transform* t = skins->transform().Find(part);
            return t ? t->gameObject().GetComponent<MeshRenderer>()->material : "<none>";
        }
        // The coat a catalogue camel id gives.
        std::string Coat(std::int64_t id) const { return skins->CamelsTxt.at(static_cast<std::size_t>(id - 4000)); }
    };
    // The object at `path`, from a shown screen's name down.
    static GameObject* At(const std::string& path) {
        GameObject* screen = GameObject::Find(path.substr(0, path.find('/')));
        Transform* t = screen ? screen->transform().Find(path.substr(path.find('/') + 1)) : nullptr;
        return t ? &t->gameObject() : nullptr;
    }
    static Preview Find(const std::string& path) {
        Preview p;
        p.root = At(path);
        if (!p.root) return p;
        p.view = p.root->GetComponent<WorldView>();
        p.skins = p.root->GetComponentInChildren<AssignUserCamelSkins>(true);
        p.turntable = p.root->transform().Find("Stage/Turntable");
        p.turntable->gameObject().GetComponent<ConstantRotation>()->SetEnabled(false);
        p.Still();
        return p;
    }
    // The camel is drawn inside the preview's rectangle, and only there; the preview is the
    // one 3D view on the screen.
    void ExpectDrawnInside(OffscreenWindow& window, const Preview& p, const Texture2D& frame) {
        const std::vector<const WorldView*> views = window.DrawnWorldViews();
        ASSERT_EQ(views.size(), 1u) << "more than one 3D view draws";
        EXPECT_EQ(views[0], p.view);
        const PixelRect rect = window.DrawnRect(p.view);
        const auto [camel, stray] = window.WhatViewDraws(p.view, frame);
        EXPECT_GT(camel, int(rect.w * rect.h) / 20) << "almost nothing of the camel shows";
        EXPECT_EQ(stray, 0) << "the preview draws outside its rectangle";
    }
};

TEST_F(ShopPreviewTest, TheStoreShowsTheChosenCamelInItsCoatAndFoodsInTheirPicture) {
    ReachMainMenuAsNewGuest();
    if (HasFatalFailure()) return;
    GameObject* menuCamera = At("MainMenu/CamelPreview/Stage/Camera");
    ASSERT_NE(menuCamera, nullptr);
    Run("click //MainMenu/Buttons/storeBtn\nuntil //Store active within 5\nframes 2\n");
    if (HasFatalFailure()) return;
    EXPECT_FALSE(menuCamera->activeInHierarchy()) << "the menu's camera still draws behind the store";
    const Preview preview = Find("Store/Frame/CamelPreview");
    ASSERT_NE(preview.view, nullptr);
    ASSERT_NE(preview.skins, nullptr);
    EXPECT_FALSE(At("Store/Frame/Img")->activeSelf()) << "the flat picture shows beside the camel";
    // The preview drew a coat of its own when shown; the camel detailed wears its own.
    EXPECT_EQ(preview.Worn("Body"), preview.Coat(4000));  // Sahara, the first for sale

    OffscreenWindow window;
    ASSERT_TRUE(window.ok()) << window.error;
    const Texture2D sahara = window.Draw();
    ExpectDrawnInside(window, preview, sahara);
    const PixelRect rect = window.DrawnRect(preview.view);

    // Another camel tapped: its coat, in the same place.
    Run("click //Store//Camels/1\nframes 2\n");
    if (HasFatalFailure()) return;
    EXPECT_EQ(preview.Worn("Body"), preview.Coat(4001));  // Najma
    preview.Still();
    const Texture2D najma = window.Draw();
    ExpectDrawnInside(window, preview, najma);
    EXPECT_GT(Differences(sahara, najma, rect).first, 200) << "the new coat does not show";

    // The own camels: the starter, Sahara, again.
    Run("click //Store/Tabs/CamelsOnSaleBtn\nframes 2\n");
    if (HasFatalFailure()) return;
    EXPECT_EQ(preview.Worn("Body"), preview.Coat(4000));
    preview.Still();
    ExpectDrawnInside(window, preview, window.Draw());

    // Foods show their picture, and no camera of the store draws.
    Run("click //Store/Tabs/FoodsBtn\nframes 2\n");
    if (HasFatalFailure()) return;
    EXPECT_FALSE(preview.root->activeSelf());
    EXPECT_TRUE(At("Store/Frame/Img")->activeSelf());
    window.Draw();
    EXPECT_TRUE(window.DrawnWorldViews().empty());

    // Back on the camels, and back to the menu: its camel alone turns.
    Run("click //Store/Tabs/CamelsBtn\nframes 2\n");
    if (HasFatalFailure()) return;
    EXPECT_TRUE(preview.root->activeSelf());
    EXPECT_EQ(preview.Worn("Body"), preview.Coat(4000));
    Run("click //Store/BackBtn\nuntil //MainMenu active within 5\nframes 2\n");
    if (HasFatalFailure()) return;
    window.Draw();
    const std::vector<const WorldView*> views = window.DrawnWorldViews();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0], At("MainMenu/CamelPreview")->GetComponent<WorldView>());
}

TEST_F(ShopPreviewTest, TheCamelMarketShowsTheCamelOfEachPageInTheGearInUse) {
    ReachMainMenuAsNewGuest();
    if (HasFatalFailure()) return;
    // A second camel, Najma, bought in the store.
    Run("click //MainMenu/Buttons/storeBtn\nuntil //Store active within 5\nframes 2\n"
        "click //Store//Camels/1\nframes 1\nclick //Store/BuyBtn\nuntil //DialogueBox(Clone) active within 30\n"
        "expect-text //DialogueBox(Clone)//MessageLbl \"Purchased Successfully!\"\nclick //DialogueBox(Clone)//Ok\n"
        "frames 2\nclick //Store/BackBtn\nuntil //MainMenu active within 5\n"
        "click //MainMenu/Buttons/myFarmBtn\nuntil //MyFarm active within 5\nframes 2\n");
    if (HasFatalFailure()) return;
    GameObject* farmCamera = At("MyFarm/Farm/Stage/Camera");
    ASSERT_NE(farmCamera, nullptr);
    EXPECT_TRUE(farmCamera->activeInHierarchy());
    Run("click //MyFarm/MainButtons/Bar/CamelBtn\nuntil //MyFarm/Camels active within 5\nframes 2\n");
    if (HasFatalFailure()) return;
    EXPECT_FALSE(farmCamera->activeInHierarchy()) << "the farm still draws behind the market";

    const Preview preview = Find("MyFarm/Camels/CamelPreview");
    ASSERT_NE(preview.view, nullptr);
    ASSERT_NE(preview.skins, nullptr);
    // The camel in use, in the gear the farm's camel wears.
    const auto farmWorn = [](const char* part) {
        return At(std::string("MyFarm/Farm/Stage/Ezba/Camel/") + part)->GetComponent<MeshRenderer>()->material;
    };
    EXPECT_EQ(preview.Worn("Body"), preview.Coat(4000));
    for (const char* part : {"Saddle", "Reins", "Jockey"}) {
        EXPECT_NE(preview.Worn(part), "") << part;
        EXPECT_EQ(preview.Worn(part), farmWorn(part)) << part;
    }

    OffscreenWindow window;
    ASSERT_TRUE(window.ok()) << window.error;
    const Texture2D sahara = window.Draw();
    ExpectDrawnInside(window, preview, sahara);
    const PixelRect rect = window.DrawnRect(preview.view);

    // The next page: Najma's coat, the same gear.
    Run("click //MyFarm/Camels/Market/Forward\nframes 2\nexpect-text //MyFarm/Camels/Market/NameLbl Najma\n");
    if (HasFatalFailure()) return;
    EXPECT_EQ(preview.Worn("Body"), preview.Coat(4001));
    EXPECT_EQ(preview.Worn("Saddle"), farmWorn("Saddle"));
    preview.Still();
    const Texture2D najma = window.Draw();
    ExpectDrawnInside(window, preview, najma);
    EXPECT_GT(Differences(sahara, najma, rect).first, 200) << "the page's coat does not show";

    // Chosen, Najma stays; a page back shows Sahara again.
    Run("click //MyFarm/Camels/Market/SelectBtn\nframes 2\n"
        "expect-text //MyFarm/Camels/Market/SelectBtn/Lbl Selected\n");
    if (HasFatalFailure()) return;
    EXPECT_EQ(preview.Worn("Body"), preview.Coat(4001));
    Run("click //MyFarm/Camels/Market/Previous\nframes 2\n");
    if (HasFatalFailure()) return;
    EXPECT_EQ(preview.Worn("Body"), preview.Coat(4000));

    // Back on the farm's main bar, the farm's own view draws again, alone.
    Run("click //MyFarm/BackBtn\nframes 2\n");
    if (HasFatalFailure()) return;
    EXPECT_TRUE(farmCamera->activeInHierarchy());
    window.Draw();
    const std::vector<const WorldView*> views = window.DrawnWorldViews();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0], At("MyFarm/Farm")->GetComponent<WorldView>());
}

TEST_F(ShopPreviewTest, TheCareScreenDrawsOnlyItsOwnCamelAndBackBringsTheFarmBack) {
    ReachMainMenuAsNewGuest();
    if (HasFatalFailure()) return;
    Run("click //MainMenu/Buttons/myFarmBtn\nuntil //MyFarm active within 5\nframes 2\n");
    if (HasFatalFailure()) return;
    GameObject* farmCamera = At("MyFarm/Farm/Stage/Camera");
    ASSERT_NE(farmCamera, nullptr);
    OffscreenWindow window;
    ASSERT_TRUE(window.ok()) << window.error;
    const WorldView* farmView = At("MyFarm/Farm")->GetComponent<WorldView>();
    const auto expectOnlyView = [&](const WorldView* view, const char* where) {
        window.Draw();
        const std::vector<const WorldView*> views = window.DrawnWorldViews();
        ASSERT_EQ(views.size(), 1u) << where << ": more than one 3D view draws";
        EXPECT_EQ(views[0], view) << where;
    };
    expectOnlyView(farmView, "the farm");

    // The care screen, then its food and drink: the camel beside the bars draws, the farm
    // it covers does not.
    Run("click //MyFarm/MainButtons/Bar/FeedingNCleaningBtn\nframes 2\n");
    if (HasFatalFailure()) return;
    EXPECT_FALSE(farmCamera->activeInHierarchy()) << "the farm still draws behind the care screen";
    const Preview camel = Find("MyFarm/camel2");
    ASSERT_NE(camel.view, nullptr);
    expectOnlyView(camel.view, "care");
    ExpectDrawnInside(window, camel, window.Draw());
    Run("click //MyFarm//Panel/FoodNDrinkBtns\nframes 2\n");
    if (HasFatalFailure()) return;
    expectOnlyView(camel.view, "food and drink");
    Run("click \"//MyFarm//Food & Drink/BackBtn\"\nframes 2\n");
    if (HasFatalFailure()) return;
    EXPECT_FALSE(farmCamera->activeInHierarchy());

    // Back on the main bar the farm draws again, alone.
    Run("click //MyFarm//Panel/BackBtn\nframes 2\n");
    if (HasFatalFailure()) return;
    EXPECT_TRUE(farmCamera->activeInHierarchy());
    expectOnlyView(farmView, "back on the farm");
}

}  // namespace
