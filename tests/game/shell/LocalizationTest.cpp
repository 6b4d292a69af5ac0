// The term tables (English and Arabic) and the lookup: language names, missing terms,
// placeholders, right-to-left marking.

#include <regex>
#include <set>

#include "ShellTestSupport.h"
#include "engine/platform/TextShaping.h"
#include "game/records/Constants.h"

namespace {

// A set drops order and repeats, so a translation may move or repeat a placeholder: "{1} then {0}
// then {1}" gives {0} and {1}.
std::set<std::string> Placeholders(const std::string& s) {
    std::set<std::string> out;
    // Only digits between the braces count, so {x} and {} are plain text here, as they are for
    // Localization::Format.
    static const std::regex re(R"(\{[0-9]+\})");
    for (auto it = std::sregex_iterator(s.begin(), s.end(), re); it != std::sregex_iterator(); ++it)
        out.insert(it->str());
    return out;
}

// The chosen language stays current after the call, so a later check that depends on the language
// must set its own.
std::string Translate(const std::string& language, const std::string& term) {
    Localization::SetCurrentLanguage(language);
    return Localization::GetTranslation(term);
}

}  // namespace

TEST_F(ShellTest, TablesHoldEveryTermKeyInBothLanguages) {
    for (std::string_view key : Constants::TermKeys()) {
        EXPECT_TRUE(Localization::HasTerm(key, "ENGLISH")) << key;
        // An ASSERT, because a missing term is returned as its key and the check for Arabic
        // letters would then fail for a misleading reason.
        ASSERT_TRUE(Localization::HasTerm(key, "ARABIC VERSE")) << key;
        // Every Arabic text is written in Arabic, not left as the English.
        EXPECT_TRUE(TextShaping::ContainsArabic(Translate("ARABIC", std::string(key)))) << key;
    }
    // The dialog's button kinds and the validation messages used as their own keys.
    for (const char* key : {"Ok", "Yes", "No", "Cancel", "Resume", "Exit", "Skip", Constants::EnterUsername,
                            Constants::EnterPassword, Constants::EnterName, Constants::EnterEmail})
        EXPECT_TRUE(Localization::HasTerm(key, "ARABIC VERSE")) << key;
}

TEST_F(ShellTest, BothTablesHoldTheSameTermsWithTheSamePlaceholders) {
    const auto en = Localization::Terms("ENGLISH");
    const auto ar = Localization::Terms("ARABIC VERSE");
    // With equal term sets, the loop over the English keys covers the Arabic table too.
    EXPECT_EQ(en, ar);
    for (const std::string& key : en)
        EXPECT_EQ(Placeholders(Translate("ENGLISH", key)), Placeholders(Translate("ARABIC", key))) << key;
}

// "ARABIC" is accepted as a name for the table "ARABIC VERSE", and CurrentLanguage reports the
// table's name.
TEST_F(ShellTest, LanguagesAreSelectedByNameAndTheArabicTableReadsArabicVerse) {
    struct Case {
        const char* select;
        bool accepted;
        const char* current;
        bool arabic;
    } cases[] = {
        {"ARABIC", true, "ARABIC VERSE", true},
        {"ENGLISH", true, "ENGLISH", false},
        {"ARABIC VERSE", true, "ARABIC VERSE", true},
        {"KLINGON", false, "ARABIC VERSE", true},  // unknown: the language stays
    };
    // The cases build on each other: each starts in the language the one before left. The refused
    // name comes straight after "ARABIC VERSE", so that is what must remain.
    for (const Case& c : cases) {
        EXPECT_EQ(Localization::SetCurrentLanguage(c.select), c.accepted) << c.select;
        EXPECT_EQ(Localization::CurrentLanguage(), c.current) << c.select;
        EXPECT_EQ(Localization::IsArabic(), c.arabic) << c.select;
        EXPECT_EQ(Localization::IsRightToLeft(), c.arabic) << c.select;
    }
    EXPECT_EQ(Translate("ARABIC", "Error"), "خطأ");
    // The English text differs from its key by a line break, so this also shows that the table was
    // read and the key not merely handed back.
    EXPECT_EQ(Translate("ENGLISH", "Unable to Connect to the Server.Please Try Again Later!"),
              "Unable to Connect to the Server.\nPlease Try Again Later!");
}

// Three lookups must leave two log entries: the second Arabic one is silent, and the change to
// English makes the term count as new again.
TEST_F(ShellTest, MissingTermShowsItsKeyAndIsLoggedOncePerLanguage) {
    LogCapture log;
    Localization::SetCurrentLanguage("ARABIC");
    EXPECT_EQ(Localization::GetTranslation("No such term here"), "No such term here");
    EXPECT_EQ(Localization::GetTranslation("No such term here"), "No such term here");
    Localization::SetCurrentLanguage("ENGLISH");
    EXPECT_EQ(Localization::GetTranslation("No such term here"), "No such term here");
    const std::string text = log.text();
    std::size_t count = 0;
    // The search resumes one character past each hit, so it moves on and ends at npos.
    for (std::size_t at = text.find("No such term here"); at != std::string::npos;
         at = text.find("No such term here", at + 1))
        ++count;
    EXPECT_EQ(count, 2u) << text;  // once for Arabic, once for English
}

// A number without an argument leaves its placeholder visible: {2} with one argument stays as it
// is, with no exception and no gap. A space inside the braces, as in { 0}, also makes it plain
// text.
TEST_F(ShellTest, PlaceholdersAreFilledByPositionInBothLanguages) {
    struct Case {
        const char* pattern;
        std::vector<std::string> args;
        const char* expected;
    } cases[] = {
        {"You need {0} Coins for Training", {"250"}, "You need 250 Coins for Training"},
        {"{1} then {0} then {1}", {"a", "b"}, "b then a then b"},
        {"missing {2} stays", {"a"}, "missing {2} stays"},
        {"braces {x} {} { 0} stay", {"a"}, "braces {x} {} { 0} stay"},
        {"unclosed {0", {"a"}, "unclosed {0"},
        {"a {0} with braces in the argument", {"{1}"}, "a {1} with braces in the argument"},
    };
    for (const Case& c : cases) EXPECT_EQ(Localization::Format(c.pattern, c.args), c.expected) << c.pattern;

    const std::string en = Localization::Format(
        Translate("ENGLISH", "You don't have enough {0} to utilise. Do you want to purchase for {1}"),
        {"Dates", "50 Coins"});
    const std::string ar = Localization::Format(
        Translate("ARABIC", "You don't have enough {0} to utilise. Do you want to purchase for {1}"),
        {"Dates", "50 Coins"});
    EXPECT_NE(en.find("Dates"), std::string::npos);
    // The order is checked for English only, since the Arabic sentence may name the price first.
    EXPECT_LT(en.find("Dates"), en.find("50 Coins"));
    EXPECT_NE(ar.find("Dates"), std::string::npos);
    EXPECT_NE(ar.find("50 Coins"), std::string::npos);
}

TEST_F(ShellTest, MalformedTablesAreRefusedAndLeaveTheOthers) {
    LogCapture log;
    // In turn: text that is not JSON, an array at the top, a language that is not text, and a
    // table without terms.
    for (const char* text : {"not json", "[]", R"({"language": 3, "terms": {}})", R"({"language": "X"})"})
        EXPECT_FALSE(Localization::LoadTableText(text, "bad.json")) << text;
    // A term that is not text is skipped, the rest of the table loads.
    EXPECT_TRUE(Localization::LoadTableText(R"({"language": "TEST", "terms": {"a": "A", "b": 5}})", "t.json"));
    EXPECT_TRUE(Localization::HasTerm("a", "TEST"));
    // The number 5 is not turned into the text "5"; the term is simply absent.
    EXPECT_FALSE(Localization::HasTerm("b", "TEST"));
    EXPECT_TRUE(Localization::HasLanguage("ENGLISH"));
}

TEST_F(ShellTest, SceneLabelsFollowTheLanguageAtOnce) {
    GameObject* canvas = MakeCanvas();
    GameObject* label = GameObject::Create("Lbl", &canvas->transform());
    auto* text = label->AddComponent<Text>();
    label->AddComponent<Localize>()->Term = "LOGIN";
    // The term was set after the component was added, so the label is switched off and on to make
    // it look the term up.
    label->SetActive(false);
    label->SetActive(true);
    EXPECT_EQ(text->text, "LOGIN");
    EXPECT_FALSE(text->isRightToLeftText);
    // No frame runs before the checks, so the change of language itself must update the visible
    // labels, both the text and its right-to-left mark.
    Localization::SetCurrentLanguage("ARABIC");
    EXPECT_EQ(text->text, "تسجيل الدخول");
    EXPECT_TRUE(text->isRightToLeftText);
    label->SetActive(false);
    Localization::SetCurrentLanguage("ENGLISH");
    EXPECT_EQ(text->text, "تسجيل الدخول");  // hidden labels catch up when shown
    label->SetActive(true);
    EXPECT_EQ(text->text, "LOGIN");
}
