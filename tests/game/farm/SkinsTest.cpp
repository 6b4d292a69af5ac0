// The skin appliers on camel and farm objects built in code: which look each catalogue id,
// level and type selects, the random looks of computer and preview camels, the offline
// creation and show rules, and the texture tables taken from the skin manifest.
//
// Sections: the fixture · the player's camel · computer camels and the store's preview ·
// the farm · texture tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameState.h"
#include "engine/core/Core.h"
#include "engine/world/World.h"
#include "game/farm/Farm.h"
#include "game/race/NetworkView.h"
#include "game/race/RaceHooks.h"
#include "game/shell/AssignLogo.h"

namespace {

using CamelCategory = AssignUserCamelSkins::Category;
using FarmCategory = AssignEzbaSkins::Category;

// Stands for a look that no assignment has touched. It matches no table folder, so IndexOf turns
// it into -1, and a part still holding it proves that the call under test wrote nothing there.
constexpr const char* kUntouched = "untouched";

// The shipped tables: field, resource folder, length.
struct ShippedTable {
    // Serves as the key in the manifest's JSON object and as the trace label in the
    // shipped-manifest test, so its spelling has to match the key the components look up.
    const char* field;
    const char* folder;
    // The number of entries, with valid looks running from 0 to length - 1. Random looks stop one
    // earlier: 18 camel coats give draws of 0 to 16, 16 reins give 0 to 14.
    int length;
};
// The order matters: ShippedManifestFillsEveryTable walks this array in parallel with its own list
// of table pointers, so a row added or moved here needs the same change there.
constexpr ShippedTable kTables[] = {{"CamelsTxt", "Skins/Camels", 18},       {"ReinsTxt", "Skins/Reins", 16},
                                    {"JockiesTxt", "Skins/Jockeys", 19},     {"WhipsTxt", "Skins/Whips", 17},
                                    {"SaddlesTxt", "Skins/Saddles", 19},     {"WallsTexturesTxt", "Farm/Walls", 9},
                                    {"WallsHangingTxt", "Farm/Hangings", 7}, {"PotsTxt", "Farm/Pots", 7}};

// Pads the index to two digits, so ("Skins/Reins", 4) gives "Skins/Reins/04". IndexOf relies on
// that fixed width to turn a path back into its number.
std::string Path(const std::string& folder, int index) {
    char number[8];
    std::snprintf(number, sizeof number, "%02d", index);
    return folder + "/" + number;
}

// Builds a manifest in which each entry's path ends in its own position. The material a part shows
// therefore tells which index the lookup used, with no texture files needed.
nlohmann::json FullManifest() {
    nlohmann::json m = nlohmann::json::object();
    for (const ShippedTable& t : kTables) {
        nlohmann::json list = nlohmann::json::array();
        for (int i = 0; i < t.length; ++i) list.push_back(Path(t.folder, i));
        m[t.field] = list;
    }
    return m;
}

// Writes the text as given, without checking it, so the broken-manifest test can pass malformed
// JSON through the same path.
void WriteManifest(const std::filesystem::path& root, const std::string& text) {
    const std::filesystem::path file = root / "textures" / "Skins" / "tables.json";
    // An ofstream creates a file but no directories, so without this step the write would fail
    // silently and the tables would come up empty.
    std::filesystem::create_directories(file.parent_path());
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the caller starts an engine.
    std::ofstream(file) << text;
}

// The look index a material shows from `folder`; -1 for anything else.
int IndexOf(const std::string& material, const std::string& folder) {
    const std::string prefix = folder + "/";
    // The folder has to match from the first character and exactly two characters must follow.
    // "Skins/Reins/04" passes for "Skins/Reins"; "untouched", an empty material and "Custom/B"
    // give -1 before stoi could throw on them.
    if (material.rfind(prefix, 0) != 0 || material.size() != prefix.size() + 2) return -1;
    return std::stoi(material.substr(prefix.size()));
}

// Both ends are included: Range(0, 17) holds 18 values. A first above last gives an empty set.
std::set<int> Range(int first, int last) {
    std::set<int> s;
    for (int i = first; i <= last; ++i) s.insert(i);
    return s;
}

// Makes a child object with a renderer that already carries the marker, so a part is in a known
// state even when the model is never woken.
MeshRenderer* Part(const char* name, GameObject& parent) {
    GameObject* go = GameObject::Create(name, &parent.transform());
    auto* r = go->AddComponent<MeshRenderer>();
    r->material = kUntouched;
    return r;
}

// Holds plain pointers into the scene and frees nothing, so copying the struct copies the handles
// and not the camel.
struct CamelModel {
    GameObject* root = nullptr;
    AssignUserCamelSkins* skins = nullptr;
    MeshRenderer *body = nullptr, *reins = nullptr, *jockey = nullptr, *whip = nullptr, *saddle = nullptr;
    AssignLogo* logo = nullptr;  // on the saddle, with shape pictures "Logo0".."Logo5"

    // The logo shown, "Logo<shape> r,g,b" in whole numbers, or "none".
    std::string LogoShown() const {
        // The picture and colour live on a SpriteRenderer beside the AssignLogo component. A
        // disabled renderer and a missing sprite both count as no logo.
        const auto* r = logo->gameObject().GetComponent<SpriteRenderer>();
        if (!r->enabled || !r->sprite) return "none";
        // Colour channels are floats from 0 to 1. The added half rounds to the nearest whole
        // number: 174 / 255 scaled back may land just below 174, and a bare cast would then give
        // 173.
        const auto c = [](float v) { return std::to_string(static_cast<int>(v * 255.0f + 0.5f)); };
        return r->sprite->name + " " + c(r->color.r) + "," + c(r->color.g) + "," + c(r->color.b);
    }

    // The logo is not among the parts, so Untouch leaves it as it was and the untouched check says
    // nothing about it. Tests that care about the logo set and read it separately.
    std::vector<MeshRenderer*> parts() const { return {body, reins, jockey, whip, saddle}; }
    void Untouch() const {
        for (MeshRenderer* p : parts()) p->material = kUntouched;
    }
    // Every part but `except` still shows what it showed before.
    void ExpectOthersUntouched(std::initializer_list<const MeshRenderer*> except) const {
        // Parts are excused by pointer identity. An empty list excuses none, which is how tests
        // assert that a call changed no part of the camel.
        for (MeshRenderer* p : parts()) {
            if (std::find(except.begin(), except.end(), p) != except.end()) continue;
            EXPECT_EQ(p->material, kUntouched) << "part " << p->gameObject().name;
        }
    }
};

// Walls are one renderer, while hangings and pots are lists whose members are expected to share
// one look. The tests therefore compare each member and not just the first.
struct FarmModel {
    GameObject* root = nullptr;
    AssignEzbaSkins* skins = nullptr;
    MeshRenderer* walls = nullptr;
    std::vector<MeshRenderer*> hangings, pots;

    // Gives the renderers a category is meant to dress. The farm test subtracts this set from
    // all() to know which parts must stay as they were; None dresses nothing and gives an empty
    // list.
    std::vector<MeshRenderer*> parts(FarmCategory cg) const {
        switch (cg) {
            case FarmCategory::Walls:
                return {walls};
            case FarmCategory::Hangings:
                return hangings;
            case FarmCategory::Pots:
                return pots;
            case FarmCategory::None:
                break;
        }
        return {};
    }
    std::vector<MeshRenderer*> all() const {
        std::vector<MeshRenderer*> out{walls};
        out.insert(out.end(), hangings.begin(), hangings.end());
        out.insert(out.end(), pots.begin(), pots.end());
        return out;
    }
    void Untouch() const {
        for (MeshRenderer* p : all()) p->material = kUntouched;
    }
};

class SkinsTest : public GameState {
protected:
    // The base set-up runs first, then the manifest is written, then the engine starts on that
    // folder. Starting the engine before the file exists would risk tables being read from an
    // empty folder.
    void SetUp() override {
        GameState::SetUp();
        WriteManifest(dir.path(), FullManifest().dump());
        StartEngine(dir.path());
    }
    // The engine goes first, while the base fixture's state still exists. The offline hook is
    // global, so a test that switched to online would carry over into later tests if it were not
    // cleared here.
    void TearDown() override {
        engine.reset();
        RaceHooks::offlineMode = nullptr;
        GameState::TearDown();
    }

    void StartEngine(const std::filesystem::path& root) {
        // Tests may call this again after SetUp. Dropping the old engine first keeps two from
        // being alive at once, because make_unique would otherwise build the new one before the
        // assignment released the old.
        engine.reset();
        EngineSettings s;
        s.assetsRoot = root;
        s.loadBuildTable = false;
        engine = std::make_unique<Engine>(s);
        // Runs after each engine is built, before any test adds farm components or loads a prefab
        // that names them by type.
        RegisterFarmComponents();
    }

    // A camel with its five parts. Woken (tables filled, show rules run) unless asked not
    // to; the parts are then reset, so a case sees only what it does itself.
    static CamelModel MakeCamel(bool isUser, bool isStore = false, bool wake = true) {
        CamelModel m;
        m.root = GameObject::Create("Camel");
        // The object stays inactive while it is assembled. Activating it runs the wake and show
        // steps, which need the part references, isUser, isStore and any tables of the model's own
        // to be set already.
        m.root->SetActive(false);
        m.body = Part("Body", *m.root);
        m.reins = Part("Reins", *m.root);
        m.jockey = Part("Jockey", *m.root);
        // The whip hangs below the jockey and not below the camel, the same shape as the
        // "Jockey/Whip" path in the prefab test.
        m.whip = Part("Whip", m.jockey->gameObject());
        m.saddle = Part("Saddle", *m.root);
        GameObject* logo = GameObject::Create("Logo", &m.saddle->transform());
        // Starts switched off so that LogoShown gives "none" until something has really assigned a
        // logo.
        logo->AddComponent<SpriteRenderer>()->enabled = false;
        m.logo = logo->AddComponent<AssignLogo>();
        // Six pictures make shapes 0 to 5 drawable. Shape 6 and negative shapes have none, which
        // the logo tests use as their out-of-range cases.
        for (int i = 0; i < 6; ++i)
            m.logo->logos.push_back(Sprite::Create(std::make_shared<Texture2D>(2, 2), "Logo" + std::to_string(i)));
        m.skins = m.root->AddComponent<AssignUserCamelSkins>();
        m.skins->isUser = isUser;
        m.skins->isStore = isStore;
        m.skins->camelObj = &m.body->gameObject();
        m.skins->reinsObj = &m.reins->gameObject();
        m.skins->jockeyObj = &m.jockey->gameObject();
        m.skins->whipObj = &m.whip->gameObject();
        m.skins->saddleObj = &m.saddle->gameObject();
        m.skins->Logo = logo;
        // With wake off the camel comes back inactive and never shown, so a test can set tables,
        // hooks or the profile first and then watch the first activation itself.
        if (wake) {
            m.root->SetActive(true);
            // Waking a player's camel offline already dresses it from the profile. Without this
            // reset a test could mistake that look for the result of its own call.
            m.Untouch();
        }
        return m;
    }

    static FarmModel MakeFarm(bool wake = true) {
        FarmModel m;
        m.root = GameObject::Create("Farm");
        // Kept inactive for the same reason as the camel: the component's references and tables
        // must be in place before waking reads them.
        m.root->SetActive(false);
        m.walls = Part("Walls", *m.root);
        for (const char* n : {"Hanging1", "Hanging2", "Hanging3"}) m.hangings.push_back(Part(n, *m.root));
        for (const char* n : {"Pot1", "Pot2"}) m.pots.push_back(Part(n, *m.root));
        m.skins = m.root->AddComponent<AssignEzbaSkins>();
        m.skins->WallsTexturesObj = m.walls;
        // The component holds lists of references and not raw renderer pointers, so each renderer
        // is wrapped as it is added.
        for (MeshRenderer* r : m.hangings) m.skins->WallsHangingObj.emplace_back(r);
        for (MeshRenderer* r : m.pots) m.skins->PotsObj.emplace_back(r);
        if (wake) {
            m.root->SetActive(true);
            m.Untouch();
        }
        return m;
    }

    // Appends without looking for an existing category of that name. Tests that set up several
    // catalogues in a loop clear the store first, or the earlier entries would still be there.
    static void AddCategory(const std::string& name, std::vector<AttributesBO> items) {
        UserPrefs::Store.push_back(StoreBO{name, std::move(items)});
    }
    // Removes each entry with the name, so duplicates go too; a name that is not in the store
    // changes nothing.
    static void RemoveCategory(const std::string& name) {
        std::erase_if(UserPrefs::Store, [&](const StoreBO& s) { return s.ItemName == name; });
    }
    static AttributesBO JockeyItem(std::int64_t id, std::int32_t level) {
        AttributesBO a = Item(id);
        a.Level = level;
        return a;
    }
    static AttributesBO SaddleItem(std::int64_t id, const char* type) {
        AttributesBO a = Item(id);
        a.Type = type;
        return a;
    }
    static AttributesBO CatalogueCamel(std::int64_t id, const char* gender) { return Camel(id, 0, 10.0f, gender); }
    // Makes a fresh race record each time, so nothing set on an earlier race is left over.
    static void RaceOfGender(const char* gender) {
        UserPrefs::currentRaceInfo = std::make_shared<CurrentRaceBO>();
        UserPrefs::currentRaceInfo->isCamelGender = gender;
    }
    // Each category holds the ids with looks plus one without: 90021 for walls, 90030 for
    // hangings, 90040 for pots. These separate "in the catalogue but no look" from "not in the
    // catalogue", which the farm treats differently. It appends, so the store should not already
    // hold these categories.
    static void FarmCatalogue() {
        std::vector<AttributesBO> walls, hangings, pots;
        for (std::int64_t id = 90017; id <= 90021; ++id) walls.push_back(Item(id));  // 90021: no look of its own
        for (std::int64_t id = 90011; id <= 90016; ++id) hangings.push_back(Item(id));
        hangings.push_back(Item(90030));
        for (std::int64_t id = 90022; id <= 90027; ++id) pots.push_back(Item(id));
        pots.push_back(Item(90040));
        AddCategory("WallTextures", walls);
        AddCategory("WallHangings", hangings);
        AddCategory("Pots", pots);
    }

    // The look indexes `part` shows from `folder` over `n` runs of `apply`; -1 for a run that
    // left it without a look from that folder.
    static std::set<int> Draws(int n, const std::function<void()>& apply, const MeshRenderer* part,
                               const std::string& folder) {
        // The part is not reset between runs. If a later run changes nothing, the earlier look is
        // counted again and no -1 appears; a caller that needs to detect idle runs calls Untouch
        // inside `apply`.
        std::set<int> seen;
        // The count must be large enough for each look to turn up. With 18 equally likely looks
        // and 300 runs, a given look is missed about 4 times in 100 million, so comparing with the
        // full range is dependable.
        for (int i = 0; i < n; ++i) {
            apply();
            seen.insert(IndexOf(part->material, folder));
        }
        return seen;
    }

    std::unique_ptr<Engine> engine;
};

// ---- The player's camel -------------------------------------------------------------------

TEST_F(SkinsTest, PlayerCamelBodyAndReinsFollowTheirIdRanges) {
    // Catalogue camels and a race exist, so a fall-through to the computer camels' rule
    // would show.
    AddCategory("Camels", {CatalogueCamel(4003, "M"), CatalogueCamel(4011, "F")});
    RaceOfGender("M");
    CamelModel m = MakeCamel(true);
    struct Case {
        CamelCategory cg;
        std::int64_t id;
        // A pointer to a member, so one table can name the body in some rows and the reins in
        // others; `m.*c.part` turns it into this camel's renderer.
        MeshRenderer* CamelModel::*part;
        std::string expected;
    };
    // The look is the id minus the start of its range: 4017 - 4000 = 17 and 70026 - 70011 = 15.
    // Each range is tried at both ends and one step outside. The last row uses a valid camel id
    // with category None, so it is the category that stops it.
    const Case cases[] = {
        {CamelCategory::Camel, 4000, &CamelModel::body, "Skins/Camels/00"},
        {CamelCategory::Camel, 4009, &CamelModel::body, "Skins/Camels/09"},
        {CamelCategory::Camel, 4017, &CamelModel::body, "Skins/Camels/17"},
        {CamelCategory::Camel, 3999, &CamelModel::body, kUntouched},
        {CamelCategory::Camel, 4018, &CamelModel::body, kUntouched},
        {CamelCategory::Camel, 0, &CamelModel::body, kUntouched},
        {CamelCategory::Reins, 70011, &CamelModel::reins, "Skins/Reins/00"},
        {CamelCategory::Reins, 70026, &CamelModel::reins, "Skins/Reins/15"},
        {CamelCategory::Reins, 70010, &CamelModel::reins, kUntouched},
        {CamelCategory::Reins, 70027, &CamelModel::reins, kUntouched},
        {CamelCategory::None, 4005, &CamelModel::body, kUntouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("id " + std::to_string(c.id));
        // The same camel serves each row, so it has to be reset or the look of the previous row
        // would pass for a result.
        m.Untouch();
        m.skins->AssignTextures(c.cg, c.id);
        EXPECT_EQ((m.*c.part)->material, c.expected);
        m.ExpectOthersUntouched({m.*c.part});
    }
}

// One jockey assignment dresses two parts. The item is found by id, and its Level, not the id,
// selects the looks.
TEST_F(SkinsTest, PlayerJockeyLevelPicksJockeyAndWhip) {
    struct Case {
        std::int32_t level;
        int jockey, whip;
    };
    // The jockey's look is the level minus one: level 17 gives 16. The whip follows the same rule
    // up to level 16, then stays at 15 for levels 17 and 18, and level 19 takes whip 16, the last
    // of the 17. The rows sit around that bend.
    const Case cases[] = {{1, 0, 0}, {15, 14, 14}, {16, 15, 15}, {17, 16, 15}, {18, 17, 15}, {19, 18, 16}};
    std::vector<AttributesBO> jockeys;
    // Ids are 800 plus the level, so level 16 is item 816 and the loop below can rebuild the id
    // from the row.
    for (const Case& c : cases) jockeys.push_back(JockeyItem(800 + c.level, c.level));
    AddCategory("Jockies", jockeys);
    CamelModel m = MakeCamel(true);
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        m.Untouch();
        m.skins->AssignTextures(CamelCategory::Jockies, 800 + c.level);
        EXPECT_EQ(m.jockey->material, Path("Skins/Jockeys", c.jockey));
        EXPECT_EQ(m.whip->material, Path("Skins/Whips", c.whip));
        m.ExpectOthersUntouched({m.jockey, m.whip});
    }
}

// A random look never takes a table's last entry.
TEST_F(SkinsTest, PlayerJockeyLevelOutsideRangeDrawsJockeyAndWhipAtRandom) {
    // Levels 0 and 20 lie just outside the valid range of 1 to 19, and -3 shows that a negative
    // level draws at random too and is not used as an index.
    AddCategory("Jockies", {JockeyItem(900, 0), JockeyItem(920, 20), JockeyItem(897, -3)});
    CamelModel m = MakeCamel(true);
    for (std::int64_t id : {900, 920, 897}) {
        SCOPED_TRACE("jockey " + std::to_string(id));
        // Draws watches a single part, while each assignment also sets the whip. The lambda
        // gathers the whip's look in the same run.
        std::set<int> whips;
        const auto jockeys = Draws(
            300,
            [&] {
                m.skins->AssignTextures(CamelCategory::Jockies, id);
                whips.insert(IndexOf(m.whip->material, "Skins/Whips"));
            },
            m.jockey, "Skins/Jockeys");
        // The jockey table has 19 entries and the whip table 17, so leaving out the last gives 0
        // to 17 and 0 to 15. A -1 from any run would also break the equality.
        EXPECT_EQ(jockeys, Range(0, 17));
        EXPECT_EQ(whips, Range(0, 15));
    }
}

TEST_F(SkinsTest, PlayerSaddleFollowsTheSaddleTable) {
    struct Case {
        const char* type;
        int index;  // -1: a random saddle
    };
    // The type is matched exactly, including case: "Cotton" is saddle 0, while "cotton" finds no
    // match and draws at random, as do an unknown type and an empty one.
    const Case cases[] = {{"Cotton", 0}, {"Leather", 1}, {"ZofiraRacing", 9}, {"UAE", 11}, {"Australia", 17},
                          {"Qatar", 18}, {"cotton", -1}, {"Camo", -1},        {"", -1}};
    std::vector<AttributesBO> saddles;
    // The item id is 600 plus the row number, so row 3 ("UAE") is item 603 here. The loop below
    // uses the same sum.
    for (std::size_t i = 0; i < std::size(cases); ++i) saddles.push_back(SaddleItem(600 + i, cases[i].type));
    AddCategory("Saddle", saddles);
    CamelModel m = MakeCamel(true);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string("type '") + c.type + "'");
        m.Untouch();
        if (c.index >= 0) {
            m.skins->AssignTextures(CamelCategory::Saddle, 600 + i);
            EXPECT_EQ(m.saddle->material, Path("Skins/Saddles", c.index));
        } else {
            const auto seen = Draws(
                300, [&] { m.skins->AssignTextures(CamelCategory::Saddle, 600 + i); }, m.saddle, "Skins/Saddles");
            // "Qatar" is saddle 18, the last entry, so in this test that look comes from its type
            // and never from a draw.
            EXPECT_EQ(seen, Range(0, 17));
        }
        m.ExpectOthersUntouched({m.saddle});
    }
}

// An item that cannot be found is a different case from one with an unmatched level or type: the
// former leaves the part alone, the latter draws a random look.
TEST_F(SkinsTest, PlayerGearMissingFromCatalogueChangesNothing) {
    struct Case {
        const char* name;
        bool withCategories;
        CamelCategory cg;
        std::int64_t id;
    };
    // In the rows without categories the ids are ones that would match if the category were there.
    // In the other rows the category exists and only the id, 999, is unknown.
    const Case cases[] = {
        {"no jockey category", false, CamelCategory::Jockies, 801},
        {"jockey not in catalogue", true, CamelCategory::Jockies, 999},
        {"no saddle category", false, CamelCategory::Saddle, 601},
        {"saddle not in catalogue", true, CamelCategory::Saddle, 999},
    };
    CamelModel m = MakeCamel(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from an empty store, so the categories added by one row cannot satisfy
        // the lookup of the next.
        UserPrefs::Store.clear();
        if (c.withCategories) {
            AddCategory("Jockies", {JockeyItem(801, 5)});
            AddCategory("Saddle", {SaddleItem(601, "Silk")});
        }
        m.Untouch();
        m.skins->AssignTextures(c.cg, c.id);
        m.ExpectOthersUntouched({});
    }
}

TEST_F(SkinsTest, UserTextureDressesTheCamelInUse) {
    AddCategory("Jockies", {JockeyItem(817, 17), JockeyItem(800, 0)});
    AddCategory("Saddle", {SaddleItem(603, "Silk"), SaddleItem(666, "Camo")});
    CamelModel m = MakeCamel(true);
    // A reference into the profile, so the changes further down are what UserTexture reads on its
    // next call.
    auto& hired = UserPrefs::PlayerProfile->currentHiredCamel;
    // Camel 4007 gives coat 7 and reins 70013 give 70013 - 70011 = 2. Saddle 603 is "Silk", entry
    // 3. Jockey 817 has level 17, which gives jockey 16 and whip 15.
    hired = {true, 4007, 1, 70013, 603, 817, 0, 0, 0};
    m.skins->UserTexture();
    EXPECT_EQ(m.body->material, "Skins/Camels/07");
    EXPECT_EQ(m.reins->material, "Skins/Reins/02");
    EXPECT_EQ(m.jockey->material, "Skins/Jockeys/16");
    EXPECT_EQ(m.whip->material, "Skins/Whips/15");
    EXPECT_EQ(m.saddle->material, "Skins/Saddles/03");

    // With an unmatched jockey level and saddle type the draws happen jockey, whip, then
    // saddle, so a seeded run shows the same camel every time.
    m.Untouch();
    // Item 800 has level 0 and item 666 has type "Camo", neither of which matches a look, so
    // jockey, whip and saddle are all drawn at random.
    hired.JockeyId = 800;
    hired.SaddleId = 666;
    Random::InitState(99);
    m.skins->UserTexture();
    // A separate generator with the same seed yields the same sequence. The match also proves that
    // body and reins, which have fixed looks here, use up no random numbers before the jockey.
    Random replay(99);
    // The three initialisers run from left to right, so the order of the names is the order of the
    // draws. The bounds have to equal the component's own, or the replay would drift from it.
    const int jockey = replay.RangeInclusive(0, 17), whip = replay.RangeInclusive(0, 15),
              saddle = replay.RangeInclusive(0, 17);
    EXPECT_EQ(m.jockey->material, Path("Skins/Jockeys", jockey));
    EXPECT_EQ(m.whip->material, Path("Skins/Whips", whip));
    EXPECT_EQ(m.saddle->material, Path("Skins/Saddles", saddle));

    m.Untouch();
    // With no profile, UserTexture has to return without changing a part. `hired` refers into the
    // profile just dropped and must not be used after this.
    UserPrefs::PlayerProfile.reset();
    m.skins->UserTexture();
    m.ExpectOthersUntouched({});
}

// A new player whose profile came before the catalogue has no gear chosen (ids 0): the camel
// wears what the upgrades screen shows for it, the first reins and saddle and the default
// jockey, rather than nothing.
TEST_F(SkinsTest, GearNeverChosenIsWornAsTheDefaults) {
    // The lists are ordered so that the rule shows. Reins 70012 stands first and gives look 1,
    // although 70011 is the lower id; so "first" means catalogue order.
    AddCategory("Reins", {Item(70012), Item(70011)});
    // The default jockey stands second, at level 2, which gives look 1. Taking the first jockey in
    // the list, at level 4, would give look 3 and fail the check.
    AddCategory("Jockies", {JockeyItem(30012, 4), JockeyItem(AssignUserCamelSkins::DefaultJockeyId, 2)});
    AddCategory("Saddle", {SaddleItem(60011, "Silk"), SaddleItem(60012, "Wool")});
    CamelModel m = MakeCamel(true);
    // The camel itself is chosen, 4003, while the reins, saddle and jockey ids are 0, the value
    // that means nothing has been picked.
    UserPrefs::PlayerProfile->currentHiredCamel = {true, 4003, 1, 0, 0, 0, 0, 0, 0};
    m.skins->UserTexture();
    EXPECT_EQ(m.reins->material, "Skins/Reins/01");
    EXPECT_EQ(m.jockey->material, "Skins/Jockeys/01");
    EXPECT_EQ(m.saddle->material, "Skins/Saddles/03");
    EXPECT_EQ(m.body->material, "Skins/Camels/03");
    // Nothing is chosen on the player's behalf.
    EXPECT_EQ(UserPrefs::PlayerProfile->currentHiredCamel.ReinsId, 0);
}

// The player's camel wears the profile's logo, drawn as the menus draw it; a shape without a
// picture shows none.
TEST_F(SkinsTest, ThePlayersCamelWearsTheProfilesLogo) {
    CamelModel m = MakeCamel(true);
    // Shapes 0 to 5 have pictures, and colours 1 to 14 make up the palette. Colour 1 is itself
    // black, so it looks the same as the black used for 0 and 15. A bad shape hides the logo; a
    // bad colour does not.
    const struct {
        std::int32_t shape, colour;
        const char* shown;
    } cases[] = {
        {3, 14, "Logo3 174,255,0"}, {0, 1, "Logo0 0,0,0"}, {5, 3, "Logo5 67,79,255"},
        {2, 0, "Logo2 0,0,0"},  // outside the palette: black, as on the menu
        {2, 15, "Logo2 0,0,0"},     {6, 4, "none"},        {-1, 4, "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.shape) + "/" + std::to_string(c.colour));
        UserPrefs::PlayerProfile->LogoShape = c.shape;
        UserPrefs::PlayerProfile->LogoColor = c.colour;
        m.skins->UserTexture();
        EXPECT_EQ(m.LogoShown(), c.shown);
    }
}

// ---- Computer camels and the store's preview -----------------------------------------------

// A computer camel gets a random logo when it is made: never the last shape or colour, and
// without drawing from the race's random numbers.
TEST_F(SkinsTest, ComputerCamelsGetARandomLogo) {
    CamelModel m = MakeCamel(false, false, /*wake=*/false);
    m.root->SetActive(true);
    // The random logo is part of the creation work that runs on the first tick after activation,
    // so the check needs a frame to pass.
    engine->Tick(0.02f);
    EXPECT_NE(m.LogoShown(), "none");
    Random::InitState(5);
    // Takes the first number that seed 5 yields, then seeds again to rewind. If 500 logos leave
    // the shared generator alone, its next number is still this one.
    const std::uint64_t raceNumber = Random::Shared().NextU64();
    Random::InitState(5);
    std::set<std::string> shapes, colours;
    for (int i = 0; i < 500; ++i) {
        m.logo->SetRandom();
        const std::string shown = m.LogoShown();
        // The text splits at its one space: "Logo3 174,255,0" becomes shape "Logo3" and colour
        // "174,255,0".
        shapes.insert(shown.substr(0, shown.find(' ')));
        colours.insert(shown.substr(shown.find(' ') + 1));
    }
    EXPECT_EQ(Random::Shared().NextU64(), raceNumber) << "a logo drawn moved the race's random numbers";
    // There are six pictures but "Logo5" never appears, the same last-entry rule as for the
    // texture tables.
    EXPECT_EQ(shapes, (std::set<std::string>{"Logo0", "Logo1", "Logo2", "Logo3", "Logo4"}));
    // Of the 14 palette colours the last is left out, so 13 remain, each with its own red, green
    // and blue values.
    EXPECT_EQ(colours.size(), 13u);
    EXPECT_EQ(colours.count("174,255,0"), 0u) << "colour 14 is never drawn";
}

TEST_F(SkinsTest, OtherCamelsDrawGearAtRandomWhateverTheItem) {
    // Items that would give the tables' last looks on the player's camel.
    AddCategory("Jockies", {JockeyItem(819, 19)});
    AddCategory("Saddle", {SaddleItem(618, "Qatar")});
    CamelModel m = MakeCamel(false);

    // Reins are the exception among the gear: an id with a look is followed here too, 70015 -
    // 70011 = 4. The draw starts with an id that has none, such as 0.
    m.skins->AssignTextures(CamelCategory::Reins, 70015);
    EXPECT_EQ(m.reins->material, "Skins/Reins/04");
    EXPECT_EQ(Draws(
                  300, [&] { m.skins->AssignTextures(CamelCategory::Reins, 0); }, m.reins, "Skins/Reins"),
              Range(0, 14));
    // On the player's camel item 819 at level 19 would give jockey 18 and whip 16. Neither turns
    // up here, because for other camels the item does not decide these looks.
    std::set<int> whips;
    EXPECT_EQ(Draws(
                  300,
                  [&] {
                      m.skins->AssignTextures(CamelCategory::Jockies, 819);
                      whips.insert(IndexOf(m.whip->material, "Skins/Whips"));
                  },
                  m.jockey, "Skins/Jockeys"),
              Range(0, 17));
    EXPECT_EQ(whips, Range(0, 15));
    EXPECT_EQ(Draws(
                  300, [&] { m.skins->AssignTextures(CamelCategory::Saddle, 618); }, m.saddle, "Skins/Saddles"),
              Range(0, 17));
}

TEST_F(SkinsTest, ComputerCamelLooksLikeACatalogueCamelOfTheRaceGender) {
    // Males cover looks 0 to 5 and females 10 to 13. The ranges do not overlap, so a camel of the
    // wrong gender would show at once in the set.
    std::vector<AttributesBO> camels;
    for (std::int64_t id = 4000; id <= 4005; ++id) camels.push_back(CatalogueCamel(id, "M"));
    for (std::int64_t id = 4010; id <= 4013; ++id) camels.push_back(CatalogueCamel(id, "F"));
    AddCategory("Camels", camels);
    CamelModel m = MakeCamel(false);
    struct Case {
        const char* gender;
        std::set<int> looks;
    };
    for (const Case& c : {Case{"F", Range(10, 13)}, Case{"M", Range(0, 5)}}) {
        SCOPED_TRACE(c.gender);
        RaceOfGender(c.gender);
        // Id 0 has no coat, which sends the call to the catalogue: it picks a camel of the race's
        // gender and shows that camel's look.
        EXPECT_EQ(Draws(
                      200, [&] { m.skins->AssignTextures(CamelCategory::Camel, 0); }, m.body, "Skins/Camels"),
                  c.looks);
        // A camel id with a look of its own is shown as it is.
        m.skins->AssignTextures(CamelCategory::Camel, 4016);
        // Coat 16 belongs to neither gender's catalogue ids, so neither the gender nor the
        // catalogue is consulted when the id itself has a look.
        EXPECT_EQ(m.body->material, "Skins/Camels/16");
    }
}

TEST_F(SkinsTest, ComputerCamelRedrawsPicksWithoutALookAndFallsBackToARandomCoat) {
    struct Case {
        const char* name;
        std::optional<std::vector<AttributesBO>> catalogue;  // none: no "Camels" category
        const char* gender;                                  // null: no race set up
        std::set<int> looks;                                 // {-1}: left as it was
    };
    // Ids 9000, 4100, 3999 and 12 fall outside 4000 to 4017 and have no coat. In the first row
    // only 4011 is both female and usable, so each run must end on 11. In the second no female is
    // usable, so a coat from 0 to 16 is drawn. With no candidate at all the body stays as it was.
    const Case cases[] = {
        {"picks without a look are drawn again",
         std::vector{CatalogueCamel(9000, "F"), CatalogueCamel(4011, "F"), CatalogueCamel(4100, "F"),
                     CatalogueCamel(12, "F"), CatalogueCamel(4002, "M")},
         "F",
         {11}},
        {"no camel of the gender has a look: a random coat",
         std::vector{CatalogueCamel(9000, "F"), CatalogueCamel(3999, "F"), CatalogueCamel(4002, "M")}, "F",
         Range(0, 16)},
        {"no camel of the gender", std::vector{CatalogueCamel(4002, "M")}, "F", {-1}},
        {"no catalogue camels", std::nullopt, "F", {-1}},
        {"outside a race any gender will do",
         std::vector{CatalogueCamel(4002, "M"), CatalogueCamel(4011, "F")},
         nullptr,
         {2, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store, the race and the camel are all rebuilt for each row, because both the
        // catalogue and the presence of a race change which camels may be picked.
        UserPrefs::Store.clear();
        if (c.catalogue) AddCategory("Camels", *c.catalogue);
        UserPrefs::currentRaceInfo.reset();
        if (c.gender) RaceOfGender(c.gender);
        CamelModel m = MakeCamel(false);
        EXPECT_EQ(Draws(
                      300,
                      [&] {
                          // The reset belongs inside the run: Draws compares after each call, and
                          // rows expecting -1 could not otherwise tell an idle call from a kept
                          // look.
                          m.Untouch();
                          m.skins->AssignTextures(CamelCategory::Camel, 0);
                      },
                      m.body, "Skins/Camels"),
                  c.looks);
        m.ExpectOthersUntouched({m.body});
    }
}

// The catalogue has a single female, 4012, and the race is for females, so the random pick has one
// possible outcome and the body can be checked exactly.
TEST_F(SkinsTest, OfflineComputerCamelGetsRandomGearAndARaceCamelOnCreation) {
    AddCategory("Camels", {CatalogueCamel(4012, "F"), CatalogueCamel(4001, "M")});
    RaceOfGender("F");
    CamelModel m = MakeCamel(false, false, /*wake=*/false);
    m.root->SetActive(true);
    m.ExpectOthersUntouched({});  // showing a computer camel draws nothing by itself
    // Creation work waits for the first tick, unlike the player's camel, which is dressed as soon
    // as it is shown.
    engine->Tick(0.02f);
    EXPECT_EQ(m.body->material, "Skins/Camels/12");
    // A lower bound of 0 rules out -1, so it proves that the part was dressed at all; the upper
    // bounds are the last random look of each table.
    EXPECT_GE(IndexOf(m.reins->material, "Skins/Reins"), 0);
    EXPECT_LE(IndexOf(m.reins->material, "Skins/Reins"), 14);
    EXPECT_GE(IndexOf(m.jockey->material, "Skins/Jockeys"), 0);
    EXPECT_LE(IndexOf(m.jockey->material, "Skins/Jockeys"), 17);
    EXPECT_GE(IndexOf(m.whip->material, "Skins/Whips"), 0);
    EXPECT_LE(IndexOf(m.whip->material, "Skins/Whips"), 15);
    EXPECT_GE(IndexOf(m.saddle->material, "Skins/Saddles"), 0);
    EXPECT_LE(IndexOf(m.saddle->material, "Skins/Saddles"), 17);
}

TEST_F(SkinsTest, PlayerCamelIsDressedOnEachShowOfflineOnly) {
    auto& hired = UserPrefs::PlayerProfile->currentHiredCamel;
    hired.CamelId = 4003;
    hired.ReinsId = 70012;
    CamelModel m = MakeCamel(true, false, /*wake=*/false);
    // No tick comes between this and the checks, so activation by itself has to dress the camel.
    m.root->SetActive(true);
    EXPECT_EQ(m.body->material, "Skins/Camels/03");
    EXPECT_EQ(m.reins->material, "Skins/Reins/01");

    // Hiding and showing again must read the profile afresh. A look remembered from the first show
    // would still give coat 3 and not 5.
    m.root->SetActive(false);
    hired.CamelId = 4005;  // another camel chosen while the model was hidden
    m.root->SetActive(true);
    EXPECT_EQ(m.body->material, "Skins/Camels/05");
    // The first tick runs the creation step on a camel already dressed, and that step must not
    // replace the player's look with a random one.
    engine->Tick(0.02f);
    EXPECT_EQ(m.body->material, "Skins/Camels/05");

    // Online the owner's message dresses the player's camel.
    RaceHooks::offlineMode = [] { return false; };
    // Made after the hook reports online play, so both its first show and its creation tick run
    // under that rule. The earlier camel was already dressed offline and cannot serve.
    CamelModel online = MakeCamel(true, false, /*wake=*/false);
    online.root->SetActive(true);
    engine->Tick(0.02f);
    online.ExpectOthersUntouched({});
}

TEST_F(SkinsTest, StorePreviewDrawsNewReinsSaddleAndCamelOnEachShow) {
    std::vector<AttributesBO> camels;
    for (std::int64_t id = 4000; id <= 4005; ++id) camels.push_back(CatalogueCamel(id, "M"));
    AddCategory("Camels", camels);
    // Left unwoken so that the first pass of the loop is the first show. The jockey can then be
    // checked against the marker, since nothing resets the parts between passes.
    CamelModel m = MakeCamel(false, true, /*wake=*/false);
    std::set<int> reins, saddles, bodies;
    int changes = 0;
    std::string last;
    for (int show = 0; show < 40; ++show) {
        m.root->SetActive(true);
        // Joins the three looks into one string, so a change in any of them counts as a new
        // outfit.
        const std::string look = m.body->material + m.reins->material + m.saddle->material;
        if (show > 0 && look != last) ++changes;
        last = look;
        reins.insert(IndexOf(m.reins->material, "Skins/Reins"));
        saddles.insert(IndexOf(m.saddle->material, "Skins/Saddles"));
        bodies.insert(IndexOf(m.body->material, "Skins/Camels"));
        EXPECT_EQ(m.jockey->material, kUntouched) << "showing the preview leaves the jockey alone";
        // Hiding the model makes the next activation count as a new show; setting an already
        // active object active would not.
        m.root->SetActive(false);
    }
    // The preview takes its coat from the catalogue camels, 4000 to 4005, and no race is set up
    // here to narrow them by gender.
    EXPECT_EQ(bodies, Range(0, 5));
    EXPECT_FALSE(reins.count(-1) || saddles.count(-1));
    // Forty shows are too few to count on seeing each of the many reins and saddles, so the test
    // asks only for clear variety.
    EXPECT_GT(reins.size(), 5u);
    EXPECT_GT(saddles.size(), 5u);
    // Forty shows give 39 comparisons with the previous outfit. Independent draws may repeat one
    // by chance, so up to four repeats are allowed.
    EXPECT_GE(changes, 35);
}

// ---- The farm -------------------------------------------------------------------------------

TEST_F(SkinsTest, FarmPartsFollowIdsGradesAndDefaults) {
    FarmCatalogue();
    FarmModel m = MakeFarm();
    struct Case {
        FarmCategory cg;
        std::int64_t id;
        const char* grade;
        std::string expected;
    };
    // Looks count from 90017 for walls, 90011 for hangings and 90022 for pots. A wall id not in
    // the catalogue falls back to the farm's grade, "Basic" to "Unlimited" giving 4 to 8, while
    // hangings and pots fall back to their last entry, 6. Hanging 90017 is in the catalogue, but
    // as a wall, so it gets the default.
    const Case cases[] = {
        {FarmCategory::Walls, 90017, "VIP", "Farm/Walls/00"},
        {FarmCategory::Walls, 90020, "VIP", "Farm/Walls/03"},
        {FarmCategory::Walls, 90021, "VIP", kUntouched},  // held, but no look of its own
        {FarmCategory::Walls, 0, "Basic", "Farm/Walls/04"},
        {FarmCategory::Walls, 0, "Medium", "Farm/Walls/05"},
        {FarmCategory::Walls, 0, "Large", "Farm/Walls/06"},
        {FarmCategory::Walls, 0, "VIP", "Farm/Walls/07"},
        {FarmCategory::Walls, 0, "Unlimited", "Farm/Walls/08"},
        {FarmCategory::Walls, 55555, "Large", "Farm/Walls/06"},
        {FarmCategory::Walls, 0, "vip", kUntouched},
        {FarmCategory::Walls, 0, "", kUntouched},
        {FarmCategory::Hangings, 90011, "VIP", "Farm/Hangings/00"},
        {FarmCategory::Hangings, 90016, "VIP", "Farm/Hangings/05"},
        {FarmCategory::Hangings, 90030, "VIP", ""},  // held, but no look of its own: no texture
        {FarmCategory::Hangings, 0, "VIP", "Farm/Hangings/06"},
        {FarmCategory::Hangings, 90017, "VIP", "Farm/Hangings/06"},
        {FarmCategory::Pots, 90022, "VIP", "Farm/Pots/00"},
        {FarmCategory::Pots, 90027, "VIP", "Farm/Pots/05"},
        {FarmCategory::Pots, 90040, "VIP", ""},
        {FarmCategory::Pots, 0, "VIP", "Farm/Pots/06"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("id " + std::to_string(c.id) + " on a '" + c.grade + "' farm");
        // The grade is read from the profile at the time of the call, so it has to be set before
        // each assignment.
        UserPrefs::PlayerProfile->CurrentEzbaType = c.grade;
        m.Untouch();
        m.skins->AssignTextures(c.cg, c.id);
        const auto dressed = m.parts(c.cg);
        // Goes over the whole farm and not just the dressed category, so a look applied to the
        // wrong renderers fails as well as one that is missing.
        for (MeshRenderer* r : m.all()) {
            const bool isDressed = std::find(dressed.begin(), dressed.end(), r) != dressed.end();
            EXPECT_EQ(r->material, isDressed ? c.expected : std::string(kUntouched)) << r->gameObject().name;
        }
    }
}

TEST_F(SkinsTest, FarmPartWithoutItsCatalogueCategoryIsLeftAlone) {
    // With a "VIP" farm, wall id 0 would normally give look 7. This makes the missing category,
    // and not a missing grade, the reason the walls stay as they were.
    UserPrefs::PlayerProfile->CurrentEzbaType = "VIP";
    struct Case {
        const char* category;
        FarmCategory cg;
    };
    const Case cases[] = {
        {"WallTextures", FarmCategory::Walls}, {"WallHangings", FarmCategory::Hangings}, {"Pots", FarmCategory::Pots}};
    FarmModel m = MakeFarm();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        // The full catalogue is rebuilt and one category taken out, so the other two are present
        // and the lookup must not find the id in one of them.
        UserPrefs::Store.clear();
        FarmCatalogue();
        RemoveCategory(c.category);
        // Id 0 and a held id would both change the part if the category were there.
        for (std::int64_t id : {std::int64_t{0}, std::int64_t{90011}, std::int64_t{90017}, std::int64_t{90022}}) {
            m.Untouch();
            m.skins->AssignTextures(c.cg, id);
            for (MeshRenderer* r : m.all()) EXPECT_EQ(r->material, kUntouched) << r->gameObject().name;
        }
    }
}

TEST_F(SkinsTest, FarmShowsTheCamelPreferenceDecorationsOnCreation) {
    FarmCatalogue();
    UserPrefs::PlayerProfile->CurrentEzbaType = "VIP";
    auto& prefs = UserPrefs::PlayerProfile->currentHiredCamel;
    // Id 0 takes the walls to the "VIP" grade look, 7. Hanging 90013 gives 90013 - 90011 = 2. Pots
    // 90040 are in the catalogue without a look, which clears the texture.
    prefs.WallTexturesId = 0;
    prefs.WallHangingsId = 90013;
    prefs.PotsId = 90040;
    FarmModel m = MakeFarm(/*wake=*/false);
    m.root->SetActive(true);
    // The farm reads its decorations in its creation step, so they appear once a frame has run.
    engine->Tick(0.02f);
    EXPECT_EQ(m.walls->material, "Farm/Walls/07");
    for (MeshRenderer* r : m.hangings) EXPECT_EQ(r->material, "Farm/Hangings/02");
    for (MeshRenderer* r : m.pots) EXPECT_EQ(r->material, "");
}

// ---- Texture tables -------------------------------------------------------------------------

TEST_F(SkinsTest, TablesSetOnTheModelWinAndAShortTableLeavesThePartAlone) {
    // Left unwoken because waking fills the tables that are still empty. The custom table has to
    // be in place before that, or the manifest's would be used.
    CamelModel m = MakeCamel(true, false, /*wake=*/false);
    m.skins->CamelsTxt = {"Custom/A", "Custom/B"};
    m.root->SetActive(true);
    m.skins->AssignTextures(CamelCategory::Camel, 4001);
    EXPECT_EQ(m.body->material, "Custom/B");
    m.skins->AssignTextures(CamelCategory::Camel, 4005);  // past the end of the model's table
    // Camel 4005 asks for entry 5 of a table of two. The call leaves the part alone, so it still
    // shows "Custom/B" from the previous assignment.
    EXPECT_EQ(m.body->material, "Custom/B");
    m.skins->AssignTextures(CamelCategory::Reins, 70011);  // left empty: from the manifest
    EXPECT_EQ(m.reins->material, "Skins/Reins/00");

    // A table of one gives its only entry to a random look.
    CamelModel other = MakeCamel(false, false, /*wake=*/false);
    other.skins->ReinsTxt = {"Custom/OnlyReins"};
    other.root->SetActive(true);
    other.skins->AssignTextures(CamelCategory::Reins, 0);
    // Leaving out the last entry would leave nothing to draw from, so a table of one is the
    // exception to that rule.
    EXPECT_EQ(other.reins->material, "Custom/OnlyReins");
}

// The component as a camel prefab names it: parts by path below the camel, tables left to
// the manifest.
TEST_F(SkinsTest, PrefabNamesPartsByPathAndTakesTablesFromTheManifest) {
    const char* prefab = R"({
      "name": "Camel-Skinned",
      "components": [
        {"$type": "AssignUserCamelSkins", "camelObj": "Body", "reinsObj": "Reins", "jockeyObj": "Jockey",
         "whipObj": "Jockey/Whip", "saddleObj": "Saddle", "isUser": true}
      ],
      "children": [
        {"name": "Body", "components": [{"$type": "MeshRenderer", "mesh": "Models/Camel"}]},
        {"name": "Reins", "components": [{"$type": "MeshRenderer", "mesh": "Models/Reins"}]},
        {"name": "Jockey", "components": [{"$type": "MeshRenderer", "mesh": "Models/Jockey"}],
         "children": [{"name": "Whip", "components": [{"$type": "MeshRenderer", "mesh": "Models/Whip"}]}]},
        {"name": "Saddle", "components": [{"$type": "MeshRenderer", "mesh": "Models/Saddle"}]}
      ]
    })";
    // Yields the template object, which is not the camel under test; the copy made from it below
    // is what gets dressed.
    GameObject* templ = Resources::RegisterPrefabText("Camels/Camel-Skinned", prefab);
    ASSERT_NE(templ, nullptr);
    AddCategory("Jockies", {JockeyItem(819, 19)});
    AddCategory("Saddle", {SaddleItem(605, "Bahrain")});
    // Set before the copy is made, because the new camel is dressed while it is instantiated:
    // nothing below activates it or runs a tick before the materials are read.
    UserPrefs::PlayerProfile->currentHiredCamel = {true, 4010, 1, 70020, 605, 819, 0, 0, 0};

    GameObject* camel = Object::Instantiate(templ);
    auto* skins = camel->GetComponent<AssignUserCamelSkins>();
    ASSERT_NE(skins, nullptr);
    EXPECT_TRUE(skins->isUser);
    // The prefab names no table, so 18 entries here show that waking filled it from the manifest.
    EXPECT_EQ(skins->CamelsTxt.size(), 18u);
    // Looks up the part by its path below the copy, so the looks read are those of the new camel
    // and not of the template.
    const auto material = [&](const char* path) {
        return camel->transform().Find(path)->gameObject().GetComponent<MeshRenderer>()->material;
    };
    EXPECT_EQ(material("Body"), "Skins/Camels/10");
    EXPECT_EQ(material("Reins"), "Skins/Reins/09");
    // Item 819 has level 19, which gives the last jockey and, through the same level, the last
    // whip.
    EXPECT_EQ(material("Jockey"), "Skins/Jockeys/18");
    EXPECT_EQ(material("Jockey/Whip"), "Skins/Whips/16");
    EXPECT_EQ(material("Saddle"), "Skins/Saddles/05");
}

// The game's own manifest holds every table at the length the lookups need, in look order.
TEST_F(SkinsTest, ShippedManifestFillsEveryTable) {
    StartEngine({});  // the source tree's assets
    // The models are made after the restart, so their tables come from the new engine's assets and
    // not from the manifest SetUp wrote.
    CamelModel camel = MakeCamel(false);
    FarmModel farm = MakeFarm();
    // Listed in the order of kTables, since the loop pairs the two by position. A swapped pair
    // would fail on length or on the folder in the path.
    const std::vector<std::string>* tables[] = {
        &camel.skins->CamelsTxt,  &camel.skins->ReinsTxt,        &camel.skins->JockiesTxt,     &camel.skins->WhipsTxt,
        &camel.skins->SaddlesTxt, &farm.skins->WallsTexturesTxt, &farm.skins->WallsHangingTxt, &farm.skins->PotsTxt};
    for (std::size_t i = 0; i < std::size(kTables); ++i) {
        SCOPED_TRACE(kTables[i].field);
        // A fatal check, because the loop below indexes up to the expected length and would read
        // past the end of a shorter table.
        ASSERT_EQ(tables[i]->size(), static_cast<std::size_t>(kTables[i].length));
        for (int k = 0; k < kTables[i].length; ++k) EXPECT_EQ((*tables[i])[k], Path(kTables[i].folder, k));
    }
}

TEST_F(SkinsTest, BrokenManifestLeavesTablesEmptyAndLooksUnchanged) {
    nlohmann::json oneBadTable = FullManifest();
    // A plain string where a list belongs. The other tables in the same file remain valid and have
    // to load.
    oneBadTable["CamelsTxt"] = "Skins/Camels/00";
    nlohmann::json oneBadEntry = FullManifest();
    // One number among the paths costs the whole table and not just that entry: CamelsTxt is
    // expected to be empty, which keeps the remaining looks from shifting to other indexes.
    oneBadEntry["CamelsTxt"][3] = 7;
    struct Case {
        const char* name;
        std::optional<std::string> text;  // none: no manifest file
        bool otherTablesLoad;
    };
    const Case cases[] = {
        {"missing", std::nullopt, false},
        {"not JSON", "{\"CamelsTxt\": [\"Skins/Camels/00\"", false},
        {"not an object", "[\"Skins/Camels/00\"]", false},
        {"empty file", "", false},
        {"one table is not a list", oneBadTable.dump(), true},
        {"one entry is not a path", oneBadEntry.dump(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row, apart from the fixture's, so the valid manifest written in
        // SetUp cannot be found by the "missing" row.
        TempDir root;
        if (c.text) WriteManifest(root.path(), *c.text);
        StartEngine(root.path());
        // Camel 4003 and reins 70011 both have looks when the tables load. An unchanged part can
        // then be blamed on an empty table and not on the id.
        UserPrefs::PlayerProfile->currentHiredCamel = {true, 4003, 1, 70011, 0, 0, 0, 0, 0};

        CamelModel m = MakeCamel(true);
        EXPECT_TRUE(m.skins->CamelsTxt.empty());
        m.skins->UserTexture();
        EXPECT_EQ(m.body->material, kUntouched);
        // The reins tell the two kinds of damage apart: an unreadable file empties each table,
        // while a fault in CamelsTxt leaves the reins table working.
        EXPECT_EQ(m.reins->material, c.otherTablesLoad ? "Skins/Reins/00" : kUntouched);

        CamelModel other = MakeCamel(false);
        // With no coat table even the random fallback has nothing to offer, so the body keeps what
        // it showed.
        other.skins->AssignTextures(CamelCategory::Camel, 0);
        other.skins->AssignTextures(CamelCategory::Jockies, 0);
        EXPECT_EQ(other.body->material, kUntouched);

        UserPrefs::Store.clear();
        // The pots' category has to exist, because without it the farm leaves the pots alone and
        // the result would say nothing about the table.
        FarmCatalogue();
        FarmModel farm = MakeFarm();
        farm.skins->AssignTextures(FarmCategory::Pots, 0);
        for (MeshRenderer* r : farm.pots) EXPECT_EQ(r->material, c.otherTablesLoad ? "Farm/Pots/06" : kUntouched);
        // The next row makes its camels with an empty store again, as the first row did.
        UserPrefs::Store.clear();
    }
}

}  // namespace

// Another player's camel in an online race wears the look its owner sends, and only the
// camel whose network view the look names.
TEST_F(SkinsTest, ALookFromTheNetworkDressesTheCamelItNames) {
    AddCategory("Jockies", {JockeyItem(817, 17)});
    AddCategory("Saddle", {SaddleItem(603, "Silk")});
    CamelModel m = MakeCamel(true);
    // The view id is what a message is matched against, so the camel needs it before any look is
    // sent.
    m.root->AddComponent<NetworkView>()->viewID = 2001;
    // The sender's own message, as the others receive it.
    auto& hired = UserPrefs::PlayerProfile->currentHiredCamel;
    hired = {true, 4007, 1, 70013, 603, 817, 0, 0, 0};
    // The message is built from the local profile; the two arguments become its ViewID and Number.
    const std::string look = AssignUserCamelSkins::LookMessage(2001, 42);
    EXPECT_EQ(
        look,
        R"({"ViewID":2001,"CamelId":4007,"ReinsId":70013,"SaddleId":603,"JockeyId":817,"ShapeId":0,"ColorId":1,"UserId":"","Number":42})");
    // Empties the local choice, so the looks checked below can come from the message and not from
    // this player's own profile.
    hired = {};
    ASSERT_TRUE(m.skins->AssignTexturesViaNetwork(look));
    EXPECT_EQ(m.body->material, "Skins/Camels/07");
    EXPECT_EQ(m.reins->material, "Skins/Reins/02");
    EXPECT_EQ(m.jockey->material, "Skins/Jockeys/16");
    EXPECT_EQ(m.saddle->material, "Skins/Saddles/03");

    EXPECT_EQ(m.LogoShown(), "Logo0 0,0,0");

    // The owner's logo; one that is no shape or colour of the palette costs the camel its logo
    // alone, never its look.
    const struct {
        // A fragment of JSON spliced into a message that is otherwise valid. A missing shape
        // counts as 0 and a missing colour shows black. Unlike the profile's own logo, a sent
        // colour of 0 or 15 hides the logo rather than turning it black.
        const char* logo;
        const char* shown;
    } logos[] = {
        {R"("ShapeId":2,"ColorId":6)", "Logo2 255,0,30"},
        {R"("ColorId":10)", "Logo0 25,142,0"},
        {R"("ShapeId":5)", "Logo5 0,0,0"},
        {R"("ShapeId":6,"ColorId":6)", "none"},
        {R"("ShapeId":-1,"ColorId":6)", "none"},
        {R"("ShapeId":2,"ColorId":0)", "none"},
        {R"("ShapeId":2,"ColorId":15)", "none"},
        {R"("ShapeId":"2","ColorId":6)", "none"},
        {R"("ShapeId":2.5,"ColorId":6)", "none"},
        {R"("ShapeId":2,"ColorId":null)", "none"},
        {R"("ShapeId":99999999999,"ColorId":6)", "none"},
    };
    for (const auto& c : logos) {
        SCOPED_TRACE(c.logo);
        m.Untouch();
        // Shows "Logo1" in black before each message, so "none" means that the message took the
        // logo away and not that there never was one.
        m.logo->SetLogos(1, 1);
        // The message carries no reins, saddle or jockey and is still accepted, so those fields
        // may be left out.
        ASSERT_TRUE(m.skins->AssignTexturesViaNetwork(std::string(R"({"ViewID":2001,"CamelId":4007,)") + c.logo + "}"));
        EXPECT_EQ(m.body->material, "Skins/Camels/07");
        EXPECT_EQ(m.LogoShown(), c.shown);
    }

    m.Untouch();
    m.logo->SetLogos(1, 1);
    // These are refused whole: another camel's view, a view id sent as text, a camel id of
    // 99999999999, reins that are not a number, an array, and text that is not JSON. A bad id
    // costs the entire look, where a bad logo costs the logo alone.
    for (const char* other :
         {R"({"ViewID":2002,"CamelId":4001,"ReinsId":70011,"SaddleId":603,"JockeyId":817,"Number":1})",
          R"({"ViewID":"2001","CamelId":4001})", R"({"ViewID":2001,"CamelId":99999999999})",
          R"({"ViewID":2001,"ReinsId":"x"})", "[]", "not json", ""}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(m.skins->AssignTexturesViaNetwork(other));
        // Several of the refused messages name a usable camel, 4001, so an unchanged body shows
        // that nothing is applied before the message has been accepted.
        EXPECT_EQ(m.body->material, kUntouched);
        EXPECT_EQ(m.LogoShown(), "Logo1 0,0,0");
    }
}
