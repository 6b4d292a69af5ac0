/*
 * Takes the player from the login form to the main menu in two server round trips. OnLogin checks
 * the fields and sends the sign-in; SignInResponse answers "true" by asking for the profile, and
 * UserProfileResponse opens the menus and closes this screen. The loading screen covers both trips
 * and comes down at the first failure or at the end. The configured shortcut enters the same chain
 * at its last step.
 */
#include "game/shell/LoginMenu.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <spdlog/spdlog.h>

#include "engine/core/Core.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Settings.h"
#include "engine/ui/UI.h"
#include "game/records/Constants.h"
#include "game/records/UserPrefs.h"
#include "game/server/ServerRequests.h"
#include "game/shell/GameManager.h"
#include "game/shell/ShellUi.h"

namespace {

// The address pattern. "[\w-\.]" reads as word characters, '-' and '.'; PCRE2 wants the
// hyphen escaped to say so.
constexpr const char* kEmailPattern =
    R"(^([\w\-\.]+)@((\[[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.)|(([\w\-]+\.)+))([a-zA-Z]{2,4}|[0-9]{1,3})(\]?)$)";

// Owns the compiled pattern. IsValidEmail holds one as a function static, so compiling, and
// logging a failure to compile, happens once.
struct EmailRegex {
    pcre2_code* code = nullptr;
    EmailRegex() {
        int err = 0;
        PCRE2_SIZE offset = 0;
        // UTF with UCP lets \w match letters of other scripts, such as Arabic. MATCH_INVALID_UTF
        // makes malformed bytes simply fail to match, so the text needs no checking beforehand.
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kEmailPattern), PCRE2_ZERO_TERMINATED,
                             PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &err, &offset, nullptr);
        if (!code) {
            PCRE2_UCHAR msg[256];
            pcre2_get_error_message(err, msg, sizeof msg);
            spdlog::error("E-mail pattern does not compile at {}: {}", offset, reinterpret_cast<const char*>(msg));
        }
    }
    ~EmailRegex() { pcre2_code_free(code); }
};

}  // namespace

bool LoginMenu::IsValidEmail(std::string_view text) {
    static EmailRegex re;
    if (!re.code) return false;
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(re.code, nullptr);
    const int rc = pcre2_match(re.code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, md, nullptr);
    pcre2_match_data_free(md);
    return rc >= 0;
}

void LoginMenu::Reflect(TypeBuilder<LoginMenu>& t) {
    t.Field("userNameEmailInput", &LoginMenu::userNameEmailInput, Required)
        .Field("passwordInput", &LoginMenu::passwordInput, Required)
        .Field("forgotPasswordBtn", &LoginMenu::forgotPasswordBtn, Required)
        .Field("loginBtn", &LoginMenu::loginBtn, Required)
        .Field("BackBtn", &LoginMenu::BackBtn, Required)
        .Field("loadingScreen", &LoginMenu::loadingScreen, Required);
}

void LoginMenu::Awake() {
    // Wired at creation so the field rule holds from the first character typed.
    KeepFreeOfWhiteSpace(userNameEmailInput);
    loadingScreen = FindSibling("LoadingScene_2");
    genericButtons_ = FindSibling("GenericButtons");
    mainMenu_ = FindSibling("MainMenu");
    logoCreation_ = FindSibling("LogoCreation");
    tutorialPanel_ = FindSibling("TutorialPanel");
    forgotPassword_ = FindSibling("ForgotPasswordScene");
    Bind(BackBtn, [this, startup = FindSibling("StartupScene")] { SwitchTo(startup); });
    Bind(
        forgotPasswordBtn,
        [this] {
            gameObject().SetActive(false);
            Show(forgotPassword_);
        },
        Click::Silent);
    Bind(loginBtn, [this] { OnLogin(); });
}

// Both fields are emptied at each showing, so the last password typed does not reappear after a
// logout or a step back.
void LoginMenu::OnEnable() {
    if (userNameEmailInput) userNameEmailInput->SetText("");
    if (passwordInput) passwordInput->SetText("");
}

void LoginMenu::OnLogin() {
    const std::string user = userNameEmailInput ? userNameEmailInput->text() : std::string();
    const std::string password = passwordInput ? passwordInput->text() : std::string();
    const std::string shortcut = Settings::Global().GetString(ShortcutSetting, "");
    // The setting defaults to "", which would equal an untouched user name field; the empty test
    // keeps the shortcut off in that case.
    if (!shortcut.empty() && user == shortcut) {
        spdlog::warn("Login shortcut used: the server is skipped");
        UserProfileResponse("true");
        return;
    }
    // The user name is tested first, so with both fields empty the player is asked for the name.
    const char* message = user.empty()       ? Constants::EnterUsername
                          : password.empty() ? Constants::EnterPassword
                                             : nullptr;
    if (message) {
        // The message text is its own term key.
        ShowDialog(Words::ErrorTitle, Words::SameKey(message));
        return;
    }
    Send(ServerRequests::SignIn(user, IsValidEmail(user), password));
    ShowLoading(loadingScreen, Constants::LogingInAccount);
}

void LoginMenu::SignInResponse(const std::string& result) {
    // On success the loading screen stays up, because the profile request follows at once.
    if (result == "true")
        Send(ServerRequests::UserProfile(true));
    else
        HideLoading(loadingScreen);
}

void LoginMenu::UserProfileResponse(const std::string& result) {
    HideLoading(loadingScreen);
    if (result != "true") return;
    // Done before the menus are shown, since the main menu draws the player's camel as soon as it
    // is enabled.
    ParseManager::SetDefaultCamelData();
    Show(genericButtons_);
    Show(mainMenu_);
    // When the logo editor is open the tutorial is left to it: its Save shows the same panel on
    // closing.
    if (UserPrefs::PlayerProfile && UserPrefs::PlayerProfile->isTutorial && !IsShowing(logoCreation_))
        Show(tutorialPanel_);
    gameObject().SetActive(false);
}
