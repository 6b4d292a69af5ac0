/*
 * Collects the sign-up form and carries a new account through two requests. OnOk checks the
 * fields, adds the chosen photo and sends the sign-up; SignUpResponse then asks for the profile,
 * and UserProfileResponse enters the game. The loading overlay spans both requests and comes down
 * on the first failure or at the end.
 */
#include "game/shell/SignUpMenu.h"

#include <spdlog/spdlog.h>

#include "engine/core/Core.h"
#include "engine/platform/ImageDecoder.h"
#include "engine/platform/PhotoPicker.h"
#include "engine/ui/UI.h"
#include "game/records/Constants.h"
#include "game/records/UserPrefs.h"
#include "game/server/ServerRequests.h"
#include "game/shell/GameManager.h"
#include "game/shell/ShellUi.h"
#include "game/shell/StartupMenu.h"

void SignUpMenu::Reflect(TypeBuilder<SignUpMenu>& t) {
    t.Field("usernameInput", &SignUpMenu::usernameInput, Required)
        .Field("nameInput", &SignUpMenu::nameInput, Required)
        .Field("emailInput", &SignUpMenu::emailInput, Required)
        .Field("passwordInput", &SignUpMenu::passwordInput, Required)
        .Field("OkBtn", &SignUpMenu::OkBtn, Required)
        .Field("BackBtn", &SignUpMenu::BackBtn, Required)
        .Field("ProfilePicBtn", &SignUpMenu::ProfilePicBtn, Required)
        .Field("loadingScreen", &SignUpMenu::loadingScreen, Required)
        .Field("isUpdated", &SignUpMenu::isUpdated);
}

// Stops at the first gap: with a user name but neither name nor password, the result is EnterName,
// so the player sees one message at a time.
const char* SignUpMenu::MissingFieldMessage(const std::string& username, const std::string& name,
                                            const std::string& email, const std::string& password) {
    if (username.empty()) return Constants::EnterUsername;
    if (name.empty()) return Constants::EnterName;
    if (email.empty()) return Constants::EnterEmail;
    if (password.empty()) return Constants::EnterPassword;
    return nullptr;
}

void SignUpMenu::Awake() {
    KeepFreeOfWhiteSpace(usernameInput);
    // Replaces whatever the screen file wired, unlike a lookup that only fills a gap.
    loadingScreen = FindSibling("LoadingScene_2");
    // The start-up screen is looked up once, here, and kept in the handler.
    Bind(
        BackBtn, [this, startup = FindSibling("StartupScene")] { SwitchTo(startup); }, Click::Silent);
    Bind(OkBtn, [this] { OnOk(); });
    Bind(
        ProfilePicBtn, [this] { OnPickPhoto(); }, Click::Silent);
}

void SignUpMenu::OnEnable() {
    // Text from an earlier visit is cleared, but a chosen photo and isUpdated stay.
    for (InputField* f : {usernameInput.Get(), nameInput.Get(), emailInput.Get(), passwordInput.Get()})
        if (f) f->SetText("");
}

void SignUpMenu::OnPickPhoto() {
    // The picker may answer after this screen is gone. The callback holds a Ref, not a bare
    // pointer, and gives up when it no longer resolves.
    Ref<SignUpMenu> self(this);
    PhotoPicker::Current().PickImage([self](std::optional<std::filesystem::path> file) {
        SignUpMenu* s = self.Get();
        if (!s || !file) return;  // cancelled: nothing changes
        auto tex = PhotoPicker::LoadScaled(*file, MaxPhotoSide);
        // A file that gives no picture leaves the earlier photo and isUpdated as they were.
        if (!tex) return;
        if (s->ProfilePicBtn)
            if (auto* raw = s->ProfilePicBtn->gameObject().GetComponent<RawImage>()) raw->texture = tex;
        // Kept outside the screen as well; OnOk falls back to it when the button shows no texture.
        UserPrefs::ProfilePicImg = tex;
        s->isUpdated = true;
    });
}

void SignUpMenu::OnOk() {
    auto text = [](const Ref<InputField>& f) { return f ? f->text() : std::string(); };
    const std::string username = text(usernameInput), name = text(nameInput), email = text(emailInput),
                      password = text(passwordInput);
    if (const char* message = MissingFieldMessage(username, name, email, password)) {
        // These four stay in English in both languages.
        ShowDialog({Constants::Error, {}}, {message, {}});
        return;
    }
    std::optional<ByteArray> photo;
    // Without a picked photo the optional stays empty, so the picture the button shows by default
    // is not uploaded.
    if (isUpdated) {
        std::shared_ptr<Texture2D> shown;
        if (ProfilePicBtn)
            if (auto* raw = ProfilePicBtn->gameObject().GetComponent<RawImage>()) shown = raw->texture;
        if (!shown) shown = UserPrefs::ProfilePicImg;
        // Only a valid texture is encoded; otherwise the account is requested without a photo.
        if (shown && shown->IsValid()) photo = ImageDecoder::EncodePng(*GameManager::ToTexture2D(*shown));
    }
    Send(ServerRequests::SignUpManual(username, name, email, password, std::move(photo)));
    ShowLoading(loadingScreen, Constants::CreatingAccount);
}

// Only the exact text "true" counts as success. The overlay is left up then, because the profile
// request follows at once.
void SignUpMenu::SignUpResponse(const std::string& result) {
    if (result == "true")
        Send(ServerRequests::UserProfile(true));
    else
        HideLoading(loadingScreen);
}

void SignUpMenu::UserProfileResponse(const std::string& result) {
    HideLoading(loadingScreen);
    // On any other result the player stays on this screen with the fields as typed.
    if (result == "true") StartupMenu::EnterNewAccount(*this);
}
