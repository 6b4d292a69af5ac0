/*
 * Runs the settings panel. Awake ties the buttons to handlers; the switch handlers flip flags in
 * UserPrefs, call Redraw to match the buttons to them, and leave volume, quality and the storing
 * of those flags to the sound manager, reached through Raise. The language is the exception: its
 * handler sets and stores it here. The password form shares the panel with the main page, and its
 * request ends in APIResponse. SignOut wipes the stored preferences and goes back to the start-up
 * screen.
 */
#include "game/shell/SettingsMenu.h"

#include <cstdint>
#include <utility>
#include <vector>

#include <spdlog/spdlog.h>

#include "engine/core/Core.h"
#include "engine/platform/Localization.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/ui/UI.h"
#include "game/records/Constants.h"
#include "game/records/Localize.h"
#include "game/records/UserPrefs.h"
#include "game/server/NetworkManager.h"
#include "game/shell/GameManager.h"
#include "game/shell/ShellUi.h"

namespace {

// A switch's state: picture `i` of its set, or, without one, its label in the current
// language.
void Picture(const Ref<Button>& button, const std::vector<std::shared_ptr<Sprite>>& sprites, std::size_t i,
             std::string_view label) {
    // A button that is not wired or already destroyed is skipped, so Redraw can run on an
    // incomplete panel.
    Button* b = button.Get();
    if (!b) return;
    // An index past the end or an empty slot falls through to the label. With one picture in
    // SoundOnOffImg and the sound off, i is 1, 1 < 1 fails, and "SOUND: OFF" is written to "Lbl"
    // instead.
    if (i < sprites.size() && sprites[i]) {
        if (auto* img = b->GetComponent<Image>()) img->sprite = sprites[i];
        return;
    }
    if (Transform* t = b->transform().Find("Lbl"))
        if (auto* text = t->gameObject().GetComponent<Text>()) Localize::SetText(text, Localized(label, label));
}

// Tells the sound manager, which listens to the game manager's state changes. Without a game
// manager a flipped sound or music flag stays in UserPrefs for this run, but no volume changes and
// nothing is stored.
void Raise(GameManager::SoundState state) {
    if (GameManager* gm = GameManager::Instance())
        gm->ChangeState(state);
    else
        spdlog::warn("Settings: no game manager; the sound manager is not told of the change");
}

void Clear(const Ref<InputField>& field) {
    if (InputField* f = field.Get()) f->SetText("");
}
// A missing field reads as empty text, so the password request can still be built.
std::string TextOf(const Ref<InputField>& field) { return field ? field->text() : std::string(); }

}  // namespace

// The picture sets and loadingScreen are not marked Required because the code copes without them:
// Picture falls back to labels and Awake looks the overlay up by name.
void SettingsMenu::Reflect(TypeBuilder<SettingsMenu>& t) {
    t.Field("SoundSld", &SettingsMenu::SoundSld, Required)
        .Field("MusicSld", &SettingsMenu::MusicSld, Required)
        .Field("languageBtn", &SettingsMenu::languageBtn, Required)
        .Field("GraphicsBtn", &SettingsMenu::GraphicsBtn, Required)
        .Field("OkBtn", &SettingsMenu::OkBtn, Required)
        .Field("SignOutBtn", &SettingsMenu::SignOutBtn, Required)
        .Field("ContactUs", &SettingsMenu::ContactUs, Required)
        .Field("ChangePassword", &SettingsMenu::ChangePassword, Required)
        .Field("SoundOnOffImg", &SettingsMenu::SoundOnOffImg)
        .Field("GraphicsHighLowImg", &SettingsMenu::GraphicsHighLowImg)
        .Field("GraphicsArHighLowImg", &SettingsMenu::GraphicsArHighLowImg)
        .Field("languageSprites", &SettingsMenu::languageSprites)
        .Field("changeSprites", &SettingsMenu::changeSprites)
        .Field("SupportSprites", &SettingsMenu::SupportSprites)
        .Field("settingMainObj", &SettingsMenu::settingMainObj, Required)
        .Field("changePasswordObj", &SettingsMenu::changePasswordObj, Required)
        .Field("inputFieldPassword", &SettingsMenu::inputFieldPassword, Required)
        .Field("inputFieldCPassword", &SettingsMenu::inputFieldCPassword, Required)
        .Field("OkBtnPass", &SettingsMenu::OkBtnPass, Required)
        .Field("CancelBtnPass", &SettingsMenu::CancelBtnPass, Required)
        .Field("loadingScreen", &SettingsMenu::loadingScreen);
}

void SettingsMenu::Awake() {
    // An overlay wired in the screen file wins; the lookup by name only fills a gap.
    if (!loadingScreen) loadingScreen = FindSibling("LoadingScene_2");
    mainMenu_ = FindSibling("MainMenu");
    tutorialPanel_ = FindSibling("TutorialPanel");
    genericButtons_ = FindSibling("GenericButtons");
    startupScene_ = FindSibling("StartupScene");

    Bind(OkBtn, [this] { Hide(Ref<GameObject>(&gameObject())); });
    Bind(
        SoundSld,
        [this] {
            // The flag must flip before Raise, because the sound manager reads it to set the
            // volume and to store it: true becomes false, the volume goes to 0 and 0 is saved
            // under the sound key.
            UserPrefs::sound = !UserPrefs::sound;
            Redraw();
            Raise(GameManager::SoundState::ChangeSound);
        },
        Click::Silent);
    Bind(
        MusicSld,
        [this] {
            UserPrefs::music = !UserPrefs::music;
            Redraw();
            Raise(GameManager::SoundState::ChangeMusic);
        },
        Click::Silent);
    Bind(GraphicsBtn, [this] {
        Raise(GameManager::SoundState::GraphicsHighLow);  // the sound manager flips, stores and applies it
        // Redraw follows Raise here, the reverse of the sound and music switches: the flag flips
        // inside the sound manager's handler, so drawing first would show the old quality.
        Redraw();
    });
    Bind(
        languageBtn,
        [this] {
            UserPrefs::language = !UserPrefs::language;
            // The current language changes before Redraw, which asks for it both to pick the
            // lettering and to translate the fallback labels.
            Localization::SetCurrentLanguage(UserPrefs::language ? "ENGLISH" : "ARABIC");
            PlayerPrefs::SetInt(UserPrefs::Keys::Language, UserPrefs::language ? 1 : 0);
            PlayerPrefs::Save();
            Redraw();
        },
        Click::Silent);
    Bind(
        ContactUs, [] { ShellUi::OpenURL(ShellUi::PageUrl("app.support_url", "support.html")); }, Click::Silent);
    Bind(
        ChangePassword, [this] { ShowPasswordForm(true); }, Click::Silent);
    Bind(
        CancelBtnPass, [this] { ShowPasswordForm(false); }, Click::Silent);
    Bind(
        OkBtnPass,
        [this] {
            // Sent as typed, empty fields too: the server says what is wrong with them.
            Send(ServerRequests::ChangePassword(TextOf(inputFieldPassword), TextOf(inputFieldCPassword)));
            // The overlay stays up until APIResponse takes it down.
            ShowLoading(loadingScreen, Localized(Constants::UpgradeData, "Upgraded_Data_Wait"));
        },
        Click::Silent);
    Bind(SignOutBtn, [this] { SignOut(); });
}

// Each opening starts on the main page with empty password fields, and redraws because the flags
// may have changed while the panel was hidden.
void SettingsMenu::OnEnable() {
    ShowPasswordForm(false);
    Redraw();
}

void SettingsMenu::Redraw() {
    const bool ar = Localization::IsArabic();
    // The graphics picture always follows the language (the English picture in an Arabic
    // panel would read wrong).
    Picture(GraphicsBtn, ar ? GraphicsArHighLowImg : GraphicsHighLowImg, UserPrefs::graphics ? 0 : 1,
            UserPrefs::graphics ? "GRAPHICS: HIGH" : "GRAPHICS: LOW");
    Picture(SoundSld, SoundOnOffImg, UserPrefs::sound ? 0 : 1, UserPrefs::sound ? "SOUND: ON" : "SOUND: OFF");
    Picture(MusicSld, SoundOnOffImg, UserPrefs::music ? 0 : 1, UserPrefs::music ? "MUSIC: ON" : "MUSIC: OFF");
    Picture(languageBtn, languageSprites, UserPrefs::language ? 0 : 1,
            UserPrefs::language ? "LANGUAGE: ENGLISH" : "LANGUAGE: ARABIC");
    // These two buttons have no state of their own, so the index picks the lettering of the
    // current language instead of on or off.
    Picture(ContactUs, SupportSprites, ar ? 1 : 0, "CONTACT US");
    Picture(ChangePassword, changeSprites, ar ? 1 : 0, "CHANGE PASSWORD");
}

// Swaps the main page and the password form. The fields are emptied in both directions, so a typed
// password outlives neither cancelling nor a successful change.
void SettingsMenu::ShowPasswordForm(bool show) {
    Show(settingMainObj, !show);
    Clear(inputFieldPassword);
    Clear(inputFieldCPassword);
    Show(changePasswordObj, show);
}

void SettingsMenu::APIResponse(bool status) {
    HideLoading(loadingScreen);
    // On failure the form stays open with its text, so the player can try again without retyping.
    if (!status) {
        ShowDialog(Words::ErrorTitle, {Constants::UpgradeFailed, "Try_Again_Later"});
        return;
    }
    ShowDialog(Words::InfoTitle, {Constants::UpgradeSuccessfully, "Upgraded_Data_Successfully!"});
    ShowPasswordForm(false);
}

void SettingsMenu::SignOut() {
    // The server ends the session of the token still held. The request belongs to the
    // transport, since this panel goes away at once; it is built (token and id) right here.
    if (!UserPrefs::AuthToken.empty())
        if (NetworkManager* nm = NetworkManager::Instance())
            NetworkManager::Send(*nm, ServerRequests::SignOut(), nullptr);
    // The account's data goes (login, camel in use, tier progress, consent); the device's
    // own choices stay for whoever plays next: the language as chosen, and the sound,
    // music, vibration and graphics switches as they were stored.
    std::vector<std::pair<const char*, std::int64_t>> device;
    // Read before DeleteAll, which would erase them. A switch that was never stored is left out,
    // so it stays absent afterwards: with sound stored as 0 and music never stored, only sound is
    // written back.
    for (const char* key : {UserPrefs::Keys::Sound, UserPrefs::Keys::Music, UserPrefs::Keys::Vibration,
                            UserPrefs::Keys::Graphics})
        if (PlayerPrefs::HasKey(key)) device.emplace_back(key, PlayerPrefs::GetInt(key, 0));
    PlayerPrefs::DeleteAll();
    // The language comes from the flag in memory, so its key exists after signing out even if it
    // was never stored before.
    PlayerPrefs::SetInt(UserPrefs::Keys::Language, UserPrefs::language ? 1 : 0);
    for (const auto& [key, value] : device) PlayerPrefs::SetInt(key, value);
    PlayerPrefs::Save();
    // DeleteAll reaches only the stored values; these copies in memory need their own reset. The
    // token is emptied before SaveAccessToken so that the call runs with no token held.
    UserPrefs::AuthToken.clear();
    UserPrefs::UserId.clear();
    UserPrefs::ProfilePicImg.reset();
    UserPrefs::SaveAccessToken();
    Hide(mainMenu_);
    Hide(tutorialPanel_);
    Hide(genericButtons_);
    Show(startupScene_);
    Hide(Ref<GameObject>(&gameObject()));
    // Written after DeleteAll, so the key is present with 0 instead of missing; the second Save
    // covers it.
    PlayerPrefs::SetInt(UserPrefs::Keys::IsTutorial, 0);
    PlayerPrefs::Save();
}
