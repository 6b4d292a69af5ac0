// The leaderboard screen against a scripted server on loopback: how entries are read from
// the answers, ranked, cut at 100 and drawn (medals, flags), what a partial or broken
// answer leaves, and the flag lookup of the server's country texts.

#include <nlohmann/json.hpp>

#include "ShellTestSupport.h"
#include "game/progression/LeaderBoardMenu.h"

namespace {

using json = nlohmann::json;
using Type = LeaderBoardMenu::LeaderboardType;

// The won count is passed as JSON, so a caller can send it as a number or as text. The rank is 0
// in each entry, so the order on the screen can come only from races_won.
json Entry(const std::string& name, json racesWon, const std::string& country = "UAE") {
    return {{"name", name}, {"country", country}, {"rank", 0}, {"races_won", std::move(racesWon)}};
}

// Numbers sent as text are read as numbers. Kept are Plain, Stats, the row with null texts, Huge
// and Last, at indexes 0 to 4. Dropped are the bare string, the rank "first" and the fraction 1.5.
TEST(LeaderBoardEntries, AreReadThroughTheirTextFormAndStatsGiveTheTotal) {
    const json data = json::parse(R"([
        {"name": "Plain", "country": "KSA", "rank": "3", "races_won": "12"},
        {"name": "Stats", "races_won": 99, "stats": {"racesWon": "4", "racesLost": 2, "tournamentsWon": 3}},
        {"name": null, "country": null},
        "not an object",
        {"name": "BadRank", "rank": "first"},
        {"name": "Fraction", "races_won": 1.5},
        {"name": "Huge", "stats": {"racesWon": 2147483647, "tournamentsWon": 2147483647}},
        {"name": "Last", "races_won": -1}
    ])");
    const auto e = LeaderBoardMenu::ReadEntries(data);
    // An ASSERT, because the checks below index up to e[4] and would read past the end of a
    // shorter list.
    ASSERT_EQ(e.size(), 5u);  // the three malformed rows are left out, the others kept
    EXPECT_EQ(e[0].Name, "Plain");
    EXPECT_EQ(e[0].Country, "KSA");
    EXPECT_EQ(e[0].Rank, 3);
    EXPECT_EQ(e[0].Totals, 12);
    EXPECT_EQ(e[1].Totals, 7);  // racesWon + tournamentsWon, whatever "races_won" says
    EXPECT_EQ(e[1].RacesLost, 2);
    // Null or absent fields are not malformed: texts become empty and the total 0, and the row
    // stays.
    EXPECT_EQ(e[2].Name, "");
    EXPECT_EQ(e[2].Totals, 0);
    EXPECT_EQ(e[3].Name, "Huge");
    // Both counts are 2147483647, and their sum 4294967294 does not fit in 32 bits, so the total
    // stops at the largest int.
    EXPECT_EQ(e[3].Totals, 2147483647);  // no wrap into a negative score
    EXPECT_EQ(e[4].Totals, -1);
    // Something other than an array at the top gives an empty list, not an exception.
    EXPECT_TRUE(LeaderBoardMenu::ReadEntries(json::object()).empty());
    EXPECT_TRUE(LeaderBoardMenu::ReadEntries(json("text")).empty());
}

TEST(LeaderBoardEntries, OnlyTheFirstHundredReceivedAreRankedAndEqualsKeepTheirOrder) {
    std::vector<LeaderBoardDataBO> list;
    for (int i = 0; i < 150; ++i) {
        LeaderBoardDataBO e;
        // The name carries the place of arrival, which lets the checks below tell entries with
        // equal totals apart.
        e.Name = "P" + std::to_string(i);
        // Ties in tens; the later fifty have the highest totals of all and must not show.
        e.Totals = i < 100 ? (i % 10) : 1000 + i;
        list.push_back(e);
    }
    // The cut must come before the sort. Sorted first, P149 with a total of 1149 would lead the
    // board.
    const auto rows = LeaderBoardMenu::Ranked(list);
    ASSERT_EQ(rows.size(), 100u);
    // Each total from 9 down to 0 fills ten rows: P9, P19 ... P99 take indexes 0 to 9, P8 starts
    // at 10, and P90 to P99's group does not mix with it. Equal totals must keep the order
    // received, so an unstable sort would break these names.
    EXPECT_EQ(rows.front().Name, "P9");  // the first received of those with 9
    EXPECT_EQ(rows[1].Name, "P19");
    EXPECT_EQ(rows[9].Name, "P99");
    EXPECT_EQ(rows[10].Name, "P8");
    EXPECT_EQ(rows.back().Name, "P90");  // the last received of those with 0
    EXPECT_TRUE(LeaderBoardMenu::Ranked({}).empty());
}

// A single character that does not belong, such as a slash, a dot or a line break, refuses the
// whole name; it is not stripped to a usable rest. An empty path means no flag.
TEST(LeaderBoardEntries, AFlagIsLookedUpOnlyForAPlainCountryName) {
    const std::pair<const char*, const char*> cases[] = {
        {"UAE", "Countries/UAE"},
        {"Saudi Arabia", "Countries/Saudi Arabia"},
        {"", ""},
        {"   ", ""},
        {"../../etc/passwd", ""},
        {"Countries/UAE", ""},
        {"/abs", ""},
        {"UAE\n", ""},
    };
    for (const auto& [country, path] : cases) EXPECT_EQ(LeaderBoardMenu::FlagPath(country), path) << country;
    // Each of the 65 letters is fine by itself, so this name is refused for its length alone.
    EXPECT_EQ(LeaderBoardMenu::FlagPath(std::string(65, 'A')), "");
}

// Each test scripts its answers before calling Open, because the screen sends its requests as soon
// as it becomes active.
class LeaderboardScreenTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        hub = MakeHub(server.base(), /*siblingsActive=*/true);
    }
    // The hub is switched off while the screen is made, so the screen first wakes with its final
    // name. Under an active hub it would wake with the name given to the clone. The result is null
    // if the prefab lacks the component, hence the ASSERT_NE in the tests.
    LeaderBoardMenu* Open() {
        // Named as the menu scene names it, so the answers are routed to it.
        hub->SetActive(false);
        GameObject* go = Object::Instantiate(Resources::Load<GameObject>("Screens/Leaderboard"), &hub->transform());
        go->name = "Leaderboard";
        hub->SetActive(true);
        Frames();
        return go->GetComponent<LeaderBoardMenu>();
    }
    // Places count from 1, so "Row1" is the top. Null means the board has no such row, which lets
    // a test poll until rows appear.
    static GameObject* Row(LeaderBoardMenu& s, int p) {
        Transform* t = s.Content->transform().Find("Row" + std::to_string(p));
        return t ? &t->gameObject() : nullptr;
    }
    // Both the row and the named child must exist, as the result of Find is used unchecked.
    static std::string Label(GameObject* row, const char* child) {
        return row->transform().Find(child)->gameObject().GetComponent<Text>()->text;
    }
    // Reads the child's own switch, whatever the state of its parents.
    static bool Active(GameObject* row, const char* child) {
        return row->transform().Find(child)->gameObject().activeSelf();
    }
    ScriptedServer server;
    GameObject* hub = nullptr;
};

TEST_F(LeaderboardScreenTest, BothBoardsAreAskedForAndTheGlobalOneShowsItsFirstHundredRanked) {
    json global = json::array();
    // Among the first hundred the totals run from 0 to 6, so the sixes are P6, P13, P20 and so on
    // up to P97.
    for (int i = 0; i < 150; ++i) global.push_back(Entry("P" + std::to_string(i), i < 100 ? i % 7 : 500));
    global[3]["country"] = "";         // no flag
    global[4]["country"] = "Narnia";   // no picture for it: no flag
    global[5]["country"] = "../../x";  // never a path
    server.On("/leaderboard", json{{"global", global}, {"local", json::array({Entry("Near", 2)})}}.dump());
    // Neither answer holds a weekly board; the last step of this test relies on that.
    server.On("/events/leaderboard",
              R"({"daily_leaderboard": [{"name": "Day", "country": "Oman", "rank": 1, "races_won": 3}]})");
    LeaderBoardMenu* s = Open();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->GlobalBtn->interactable);
    EXPECT_FALSE(s->OkBtn->interactable);
    EXPECT_TRUE(s->DailyBtn->interactable);
    EXPECT_EQ(s->NotEnoughData->text, "Requesting Data Please Wait...!");
    // GlobalList keeps all 150 entries and the cut is made only for the rows, so a wait for a size
    // of 100 would never end. The two answers come separately, so both lists are waited for.
    ASSERT_TRUE(RunUntil(
        [&] { return server.paths().size() == 2 && s->GlobalList.size() == 150 && s->DailyList.size() == 1; }));
    Frames();
    EXPECT_TRUE(s->GlobalBtn->interactable);
    EXPECT_EQ(s->Content->transform().childCount(), 100);
    EXPECT_FALSE(s->NotEnoughData->gameObject().activeSelf());
    // Sixes first (P6, P13, ...) in the order received; none of the later fifty with 500.
    GameObject* first = Row(*s, 1);
    EXPECT_EQ(Label(first, "Name"), "P6");
    EXPECT_EQ(Label(first, "RacesWon"), "6");
    EXPECT_EQ(Label(Row(*s, 2), "Name"), "P13");
    EXPECT_TRUE(Active(first, "Pos"));
    EXPECT_FALSE(Active(first, "Position"));
    // Element 0 of a medal's sprites is the row's background and element 1 the medal itself. The
    // medal in Pos replaces the number in Position; from the fourth place on it is the other way
    // round.
    EXPECT_EQ(first->GetComponent<Image>()->sprite, s->First[0]);
    EXPECT_EQ(first->transform().Find("Pos")->gameObject().GetComponent<Image>()->sprite, s->First[1]);
    EXPECT_EQ(Row(*s, 3)->GetComponent<Image>()->sprite, s->Third[0]);
    GameObject* fourth = Row(*s, 4);
    EXPECT_FALSE(Active(fourth, "Pos"));
    EXPECT_TRUE(Active(fourth, "Position"));
    EXPECT_EQ(Label(fourth, "Position"), "4");
    EXPECT_NE(fourth->GetComponent<Image>()->sprite, s->First[0]);
    EXPECT_TRUE(Active(first, "Flag"));
    for (int p = 1; p <= 100; ++p) {
        GameObject* row = Row(*s, p);
        // The names are "P" and the index in the sent array, so dropping the first letter leads
        // back to the entry a row was made from.
        const std::string name = Label(row, "Name");
        const bool flagless = name == "P3" || name == "P4" || name == "P5";
        EXPECT_EQ(Active(row, "Flag"), !flagless) << name;
        // The country text is drawn as it was sent even where no flag is: P5 shows "../../x" as a
        // label.
        EXPECT_EQ(Label(row, "Country"), global[std::stoi(name.substr(1))]["country"].get<std::string>());
    }

    // No frame runs between the press and the count, so the hundred old rows must leave the
    // content at once and not at the end of the frame.
    s->LocalBtn->Press();
    EXPECT_EQ(s->Content->transform().childCount(), 1);
    EXPECT_EQ(Label(Row(*s, 1), "Name"), "Near");
    EXPECT_TRUE(s->LocalBtn->transform().Find("Selected")->gameObject().activeSelf());
    EXPECT_FALSE(s->GlobalBtn->transform().Find("Selected")->gameObject().activeSelf());
    EXPECT_EQ(s->LocalBtn->transform().Find("Lbl")->gameObject().GetComponent<Text>()->color, s->pressedColor);
    EXPECT_EQ(s->GlobalBtn->transform().Find("Lbl")->gameObject().GetComponent<Text>()->color, s->normalColor);
    // An empty board clears the rows and brings back the message, with a text other than the
    // waiting one.
    s->WeeklyBtn->Press();
    EXPECT_EQ(s->Content->transform().childCount(), 0);
    EXPECT_TRUE(s->NotEnoughData->gameObject().activeSelf());
    EXPECT_EQ(s->NotEnoughData->text, "Data Not Available.");
}

TEST_F(LeaderboardScreenTest, AnAnswerWithoutBoardsKeepsTheListsAndFreesTheButtons) {
    LeaderBoardMenu* s = Open();
    ASSERT_NE(s, nullptr);
    s->DailyList = {LeaderBoardDataBO{.Name = "Kept", .Totals = 1}};
    // Neither path has an answer: both come back as refusals without any board.
    ASSERT_TRUE(RunUntil([&] { return server.paths().size() == 2 && s->OkBtn->interactable; }));
    // A few more frames, so that a late change to the lists or the message would still be seen.
    Frames(5);
    EXPECT_EQ(s->DailyList.size(), 1u);
    EXPECT_TRUE(s->GlobalList.empty());
    EXPECT_TRUE(s->NotEnoughData->gameObject().activeSelf());  // the waiting message stays
    EXPECT_EQ(s->NotEnoughData->text, "Requesting Data Please Wait...!");
    s->OkBtn->Press();
    EXPECT_FALSE(s->gameObject().activeSelf());
}

TEST_F(LeaderboardScreenTest, AnOpenBoardTurnsWithTheLanguageAndRowsMadeLaterComeOutTurned) {
    server.On("/leaderboard", json{{"global", json::array({Entry("First", 3), Entry("Second", 1)})},
                                   {"local", json::array({Entry("Near", 2)})}}
                                  .dump());
    LeaderBoardMenu* s = Open();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(RunUntil([&] { return Row(*s, 1) != nullptr && s->OkBtn->interactable; }));
    Frames();
    // The row is looked up anew on each call, because changing the board replaces the rows and a
    // kept pointer would dangle. Centres are compared in canvas space, so only the order on the
    // screen counts, not exact positions.
    const auto x = [&](const char* child) {
        return dynamic_cast<RectTransform&>(*Row(*s, 1)->transform().Find(child)).GetCanvasRect().center().x;
    };
    const auto name = [&] { return Row(*s, 1)->transform().Find("Name")->gameObject().GetComponent<Text>(); };
    EXPECT_LT(x("Pos"), x("Name"));
    EXPECT_LT(x("Name"), x("RacesWon"));

    Localization::SetCurrentLanguage("ARABIC");  // the screen stays open
    Frames();
    EXPECT_GT(x("Pos"), x("Name"));
    EXPECT_GT(x("Name"), x("Country"));
    EXPECT_GT(x("Country"), x("RacesWon"));
    EXPECT_EQ(name()->alignment, Text::TextAnchor::MiddleRight);
    // The turn at the language change could reach only the rows present then; new ones come from
    // the prefab unturned and must be mirrored as they are made.
    s->LocalBtn->Press();  // rows made while mirrored
    Frames();
    EXPECT_EQ(Label(Row(*s, 1), "Name"), "Near");
    EXPECT_GT(x("Name"), x("RacesWon"));
    EXPECT_TRUE(name()->alignmentMirrored);

    // Turning back must restore both order and alignment, so a second flip added on top of the
    // first would show here.
    Localization::SetCurrentLanguage("ENGLISH");
    Frames();
    EXPECT_LT(x("Pos"), x("Name"));
    EXPECT_LT(x("Name"), x("RacesWon"));
    EXPECT_EQ(name()->alignment, Text::TextAnchor::MiddleLeft);
    EXPECT_FALSE(name()->alignmentMirrored);
    // Hidden while the language changes, it turns when shown again.
    s->gameObject().SetActive(false);
    Localization::SetCurrentLanguage("ARABIC");
    s->gameObject().SetActive(true);
    ASSERT_TRUE(RunUntil([&] { return Row(*s, 1) != nullptr && s->OkBtn->interactable; }));
    Frames();
    EXPECT_GT(x("Name"), x("RacesWon"));
    // The current language is static and outlives the screen, so it is set back.
    Localization::SetCurrentLanguage("ENGLISH");
}

}  // namespace
