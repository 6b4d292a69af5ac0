// The sign-in screens' checks and services: the e-mail test, the sign-up field order,
// white space in user names, the guest device id, the photo scaling, and the login
// shortcut that works only when configured.

#include <cmath>
#include <fstream>

#include "ShellTestSupport.h"
#include "TempDir.h"
#include "engine/platform/DeviceId.h"
#include "engine/platform/PhotoPicker.h"
#include "game/records/Constants.h"
#include "game/shell/PlayerLogo.h"

// Each row pairs a text with the expected verdict, so a change to the pattern belongs here as a
// new row. The refused rows matter as much as the accepted ones: the one with a line break shows
// that the whole text must match, not just its first line.
TEST(EmailTest, MatchesTheAddressPatternWithUnicodeWordCharacters) {
    struct Case {
        const char* text;
        bool email;
    } cases[] = {
        {"rider@example.com", true},
        {"a.b-c_d@mail.example.ae", true},
        {"x@y.ae", true},              // a name, the at sign, a label, a dot, two letters
        {"user@[192.168.0.1]", true},  // an address literal
        {"user@10.0.0.1", true},       // the last part may be digits
        {"فارس@مثال.com", true},       // Unicode word characters before the ending
        {"jörg@bücher.info", true},
        {"riderexample.com", false},      // no at sign
        {"rider@example", false},         // no dot after the at sign
        {"rider@example.museum", false},  // ending longer than four letters
        {"rider@example.c", false},
        {"two words@example.com", false},
        {"rider@@example.com", false},
        {"", false},
        {"rider@example.com\nmore", false},
        {"\xff\xfe@example.com", false},  // not UTF-8: no match, no crash
    };
    // The failing text is printed with the failure, and the loop goes on to the remaining rows.
    for (const Case& c : cases) EXPECT_EQ(LoginMenu::IsValidEmail(c.text), c.email) << c.text;
}

// Number 1 is itself black, so a black result doesn't tell a caller whether the number was known.
// The two INT32 limits check that a wild number gets the fallback too.
TEST(PlayerLogoPalette, NumbersOneToFourteenAndBlackForAnyOther) {
    struct Case {
        std::int32_t number;
        int r, g, b;
    };
    const Case cases[] = {{1, 0, 0, 0},      {2, 245, 242, 140}, {3, 67, 79, 255},     {4, 255, 255, 255},
                          {7, 255, 59, 229}, {13, 140, 0, 238},  {14, 174, 255, 0},    {0, 0, 0, 0},
                          {15, 0, 0, 0},     {-1, 0, 0, 0},      {INT32_MAX, 0, 0, 0}, {INT32_MIN, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const Color got = PlayerLogo::Colour(c.number);
        // Channels are fractions of one, so 59 is stored as about 0.2314. Rounding after the
        // multiplication brings back 59 even if the float product falls slightly below it, where a
        // plain cast would give 58.
        EXPECT_EQ(std::lround(got.r * 255), c.r);
        EXPECT_EQ(std::lround(got.g * 255), c.g);
        EXPECT_EQ(std::lround(got.b * 255), c.b);
        EXPECT_EQ(got.a, 1.0f);
    }
}

// The order asked for is user name, name, e-mail, password. The third row leaves both name and
// e-mail empty and expects the name's message, which pins the order between them.
TEST(SignUpChecks, FirstEmptyFieldGivesItsMessage) {
    struct Case {
        const char *user, *name, *email, *password, *message;
    } cases[] = {
        {"", "", "", "", Constants::EnterUsername},         {"", "N", "e@x.ae", "p", Constants::EnterUsername},
        {"u", "", "", "p", Constants::EnterName},           {"u", "N", "", "", Constants::EnterEmail},
        {"u", "N", "e@x.ae", "", Constants::EnterPassword},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(SignUpMenu::MissingFieldMessage(c.user, c.name, c.email, c.password), c.message);
    // With nothing missing the answer is a null pointer, not an empty string, so a caller must
    // test it before using it as text.
    EXPECT_EQ(SignUpMenu::MissingFieldMessage("u", "N", "e@x.ae", "p"), nullptr);
}

// White space goes from the middle as well as the ends. In UTF-8 the no-break space takes two
// bytes and the wide space three, so a byte-by-byte test for ASCII spaces would leave them in.
TEST(UserNameField, AllWhiteSpaceIsRemoved) {
    struct Case {
        const char* typed;
        const char* kept;
    } cases[] = {
        {"desert rider", "desertrider"},
        {" \tdes\nert\r ", "desert"},
        {"des\u00A0ert\u3000rider", "desertrider"},  // no-break and wide spaces from phone keyboards
        {"فارس الصحراء", "فارسالصحراء"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ShellUi::WithoutWhiteSpace(c.typed), c.kept) << c.typed;
    EXPECT_TRUE(ShellUi::IsBlank("   "));
    EXPECT_FALSE(ShellUi::IsBlank(" a "));
}

TEST(GuestDeviceId, IsAnAppSpecificHashOfTheMachineId) {
    TempDir dir;
    const auto file = dir.path() / "machine-id";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the id is read back. The line break is written on purpose: the Derive check below passes the
    // same digits without it, so FromFile must drop it.
    std::ofstream(file) << "0123456789abcdef0123456789abcdef\n";
    const std::string id = DeviceId::FromFile(file);
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(id, DeviceId::Derive("0123456789abcdef0123456789abcdef"));  // stable
    EXPECT_NE(id, "0123456789abcdef0123456789abcdef");                    // never the raw id
    // The two inputs differ in their last digit alone, and still the results must differ.
    EXPECT_NE(id, DeviceId::Derive("0123456789abcdef0123456789abcdee"));
    EXPECT_EQ(DeviceId::FromFile(dir.path() / "missing"), "");  // the request then says "n/a"
    // A file that exists but holds nothing is treated like a missing one: the result is empty, not
    // a hash of nothing.
    std::ofstream(dir.path() / "empty") << "";
    EXPECT_EQ(DeviceId::FromFile(dir.path() / "empty"), "");
}

// The longer side is brought to 256 and the other follows in proportion, rounded: 800 * 256 / 1000
// is 204.8, so 205. A 2000x1 strip would round down to height 0 and is held at 1, and 100x50 is
// left alone because pictures are never enlarged.
TEST(PhotoScaling, LongerSideBecomesAtMost256) {
    struct Case {
        int w, h, ew, eh;
    } cases[] = {{400, 300, 256, 192}, {1000, 800, 256, 205}, {300, 1000, 77, 256},
                 {100, 50, 100, 50},   {256, 256, 256, 256},  {2000, 1, 256, 1}};
    for (const Case& c : cases) {
        Texture2D src(c.w, c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) src.SetPixel(x, y, (x + y) % 2 ? Color{1, 1, 1, 1} : Color{0, 0, 0, 1});
        auto out = PhotoPicker::Scale(src, SignUpMenu::MaxPhotoSide);
        ASSERT_TRUE(out && out->IsValid());
        EXPECT_EQ(out->width, c.ew) << c.w << "x" << c.h;
        EXPECT_EQ(out->height, c.eh) << c.w << "x" << c.h;
        // Three of the rows shrink this much: 1000, 300 and 2000 wide. The others keep their size
        // or shrink too little for this check.
        if (c.w >= 3 * c.ew) {
            // A fine checkerboard shrinks to grey, not to stray black or white dots.
            const Color mid = out->GetPixel(out->width / 2, out->height / 2);
            // The source is pure black and white with equal channels, so red alone is enough.
            // Picking single source pixels would give 0 or 1, both outside the allowed 0.3 to 0.7.
            EXPECT_NEAR(mid.r, 0.5f, 0.2f);
        }
    }
    TempDir dir;
    std::ofstream(dir.path() / "not.png") << "not a picture";
    EXPECT_EQ(PhotoPicker::LoadScaled(dir.path() / "not.png", 256), nullptr);
}

// The menu scene, with the login screen shown, against no server at all.
class LoginScreenTest : public ShellTest {
protected:
    // The base set-up clears the settings overrides and creates the engine, so the server address
    // and the scene load have to come after it.
    void SetUp() override {
        ShellTest::SetUp();
        Settings::Global().SetOverride("server.base_url", "http://127.0.0.1:9");  // nothing listens
        SceneManager::LoadScene(4);
        Frames(2);
        login =
            GameObject::Find("Canvas/Menus")->transform().Find("LoginScene")->gameObject().GetComponent<LoginMenu>();
        // A fatal failure during set-up makes the test framework skip the test body, so the tests
        // can use the pointer without checking it again.
        ASSERT_NE(login, nullptr);
        GameObject::Find("StartupScene")->SetActive(false);
        login->gameObject().SetActive(true);
        Frames();
    }
    // Reaches hidden screens too, which the tests need in order to ask whether one is still
    // inactive. The result of the search is dereferenced at once, so the name must exist under the
    // hub.
    GameObject* Menu(const char* name) {
        return &GameObject::Find("Canvas/Menus")->transform().Find(name)->gameObject();
    }
    // No frame runs after the press, so what the tests read next is what the button's handler did
    // before it returned.
    void Login(const std::string& user, const std::string& password) {
        login->userNameEmailInput->SetText(user);
        login->passwordInput->SetText(password);
        login->loginBtn->Press();
    }
    LoginMenu* login = nullptr;
};

TEST_F(LoginScreenTest, ShortcutSkipsTheServerOnlyWhenConfigured) {
    Login("GoHallDesk", "");
    EXPECT_FALSE(Menu("MainMenu")->activeSelf());
    EXPECT_NE(GameObject::Find("DialogueBox(Clone)"), nullptr);  // asks for the password instead
    // Removed at once, so that the second attempt starts without a dialog left from the first.
    Object::DestroyImmediate(GameObject::Find("DialogueBox(Clone)"));

    // The name and the empty password stay the same as before, so this setting alone accounts for
    // the different outcome. The base tear-down clears it again.
    Settings::Global().SetOverride(LoginMenu::ShortcutSetting, "GoHallDesk");
    Login("GoHallDesk", "");
    EXPECT_TRUE(Menu("MainMenu")->activeSelf());
    EXPECT_TRUE(Menu("GenericButtons")->activeSelf());
    EXPECT_FALSE(login->gameObject().activeSelf());
}

TEST_F(LoginScreenTest, EmptyFieldsAreAskedForInTheCurrentLanguage) {
    struct Case {
        const char* language;
        const char* user;
        const char* title;
        const char* message;
    } cases[] = {
        {"ENGLISH", "", "Error", "Please Enter Username!"},
        {"ENGLISH", "rider", "Error", "Please Enter Password!"},
        {"ARABIC", "", "خطأ", "يرجى إدخال اسم المستخدم!"},
        {"ARABIC", "rider", "خطأ", "يرجى إدخال كلمة المرور!"},
    };
    // The password is empty in every row. Where the user name is empty as well, its message is the
    // one expected, so the user name is asked for first.
    for (const Case& c : cases) {
        Localization::SetCurrentLanguage(c.language);
        Login(c.user, "");
        GameObject* dlg = GameObject::Find("DialogueBox(Clone)");
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->transform().parent(), login->transform().parent());  // under the screen's parent
        EXPECT_EQ(dlg->transform().Find("Panel/TitleLbl")->gameObject().GetComponent<Text>()->text, c.title);
        EXPECT_EQ(dlg->transform().Find("Panel/MessageLbl")->gameObject().GetComponent<Text>()->text, c.message);
        EXPECT_FALSE(Menu("LoadingScene_2")->activeSelf());  // nothing was sent
        // The next row looks its dialog up by the same name, and one left over could be found in
        // its place, with the previous row's text.
        Object::DestroyImmediate(dlg);
    }
}

TEST_F(LoginScreenTest, TypedUserNameLosesItsSpacesAndShowingEmptiesTheFields) {
    login->userNameEmailInput->SetText("desert rider");
    EXPECT_EQ(login->userNameEmailInput->text(), "desertrider");
    login->passwordInput->SetText("secret");
    // Hiding and showing again is what empties the fields; no frame is needed in between.
    login->gameObject().SetActive(false);
    login->gameObject().SetActive(true);
    EXPECT_EQ(login->userNameEmailInput->text(), "");
    EXPECT_EQ(login->passwordInput->text(), "");
}
