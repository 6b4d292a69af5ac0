/*
 * Fills the player's card from UserPrefs::PlayerProfile whenever it is enabled, and runs the
 * photo, name and e-mail edits. Awake wires the buttons; confirming a name, an address or a code
 * sends a request and shows the loading screen, which OtpAPIResponse or APIResponse hides again.
 * The input fields double as the memory of what was asked: APIResponse reads them to learn which
 * value the server has accepted. A picked photo goes into UserPrefs at once, Close uploads it, and
 * PhotoUploaded puts the former one back after a refusal.
 */
#include "game/shell/PlayerProfileMenu.h"

#include <utility>

#include <spdlog/spdlog.h>

#include "engine/core/Core.h"
#include "engine/core/Resources.h"
#include "engine/platform/ImageDecoder.h"
#include "engine/platform/Localization.h"
#include "engine/platform/PhotoPicker.h"
#include "engine/ui/UI.h"
#include "game/records/Constants.h"
#include "game/records/Localize.h"
#include "game/records/UserPrefs.h"
#include "game/server/NetworkManager.h"
#include "game/shell/GameManager.h"
#include "game/shell/MainMenu.h"
#include "game/shell/PlayerLogo.h"
#include "game/shell/ShellUi.h"

namespace {

void SetData(const Ref<Text>& label, const std::string& text) {
    if (Text* t = label.Get()) Localize::SetDataText(t, text);
}
// A value the server names by a term key (the farm grade, the rank title).
void SetTerm(const Ref<Text>& label, const std::string& value) {
    // The server sends one string, so it goes in twice: as the plain text and as the term key.
    if (Text* t = label.Get()) Localize::SetText(t, Localized(value, value));
}
void Clear(const Ref<InputField>& field) {
    if (InputField* f = field.Get()) f->SetText("");
}
std::string TextOf(const Ref<InputField>& field) { return field ? field->text() : std::string(); }

// The flag's resource for a country text: a plain name only, as the leaderboard reads it.
std::string FlagPath(const std::string& country) {
    // An empty result means "no flag", and OnEnable then hides the image. "Oman" gives
    // "Countries/Oman".
    if (ShellUi::IsBlank(country) || country.size() > 64) return "";
    // Dots and slashes are refused, so the text cannot name a resource outside "Countries/":
    // "../Oman" gives "". The loop variable is unsigned because isalnum is undefined for negative
    // values, which a plain char can hold for bytes above 127.
    for (unsigned char c : country)
        if (!(std::isalnum(c) || c == ' ' || c == '-' || c == '_')) return "";
    return "Countries/" + country;
}

}  // namespace

// Three fields are not marked Required: loadingScreen, which Awake can find by name, nameFieldTxt,
// and isUpdated, which starts as false.
void PlayerProfileMenu::Reflect(TypeBuilder<PlayerProfileMenu>& t) {
    t.Field("OkBtn", &PlayerProfileMenu::OkBtn, Required)
        .Field("EditLogoBtn", &PlayerProfileMenu::EditLogoBtn, Required)
        .Field("updateEmail", &PlayerProfileMenu::updateEmail, Required)
        .Field("updateName", &PlayerProfileMenu::updateName, Required)
        .Field("emailOk", &PlayerProfileMenu::emailOk, Required)
        .Field("emailCancel", &PlayerProfileMenu::emailCancel, Required)
        .Field("nameOk", &PlayerProfileMenu::nameOk, Required)
        .Field("nameCancel", &PlayerProfileMenu::nameCancel, Required)
        .Field("otpOk", &PlayerProfileMenu::otpOk, Required)
        .Field("otpBack", &PlayerProfileMenu::otpBack, Required)
        .Field("FlagImg", &PlayerProfileMenu::FlagImg, Required)
        .Field("pickedImage", &PlayerProfileMenu::pickedImage, Required)
        .Field("EzbaOwnedLbl", &PlayerProfileMenu::EzbaOwnedLbl, Required)
        .Field("CamelOwnedLbl", &PlayerProfileMenu::CamelOwnedLbl, Required)
        .Field("RacesWonLbl", &PlayerProfileMenu::RacesWonLbl, Required)
        .Field("RacesLostLbl", &PlayerProfileMenu::RacesLostLbl, Required)
        .Field("TotalRacesLbl", &PlayerProfileMenu::TotalRacesLbl, Required)
        .Field("TotalCoinsLbl", &PlayerProfileMenu::TotalCoinsLbl, Required)
        .Field("TournmentLbl", &PlayerProfileMenu::TournmentLbl, Required)
        .Field("NameLbl", &PlayerProfileMenu::NameLbl, Required)
        .Field("RankTitleLbl", &PlayerProfileMenu::RankTitleLbl, Required)
        .Field("RankLbl", &PlayerProfileMenu::RankLbl, Required)
        .Field("XPLbl", &PlayerProfileMenu::XPLbl, Required)
        .Field("Email", &PlayerProfileMenu::Email, Required)
        .Field("shapesObj", &PlayerProfileMenu::shapesObj, Required)
        .Field("ChangeEmailObj", &PlayerProfileMenu::ChangeEmailObj, Required)
        .Field("ChangeNameObj", &PlayerProfileMenu::ChangeNameObj, Required)
        .Field("emailBgObj", &PlayerProfileMenu::emailBgObj, Required)
        .Field("otpBgObj", &PlayerProfileMenu::otpBgObj, Required)
        .Field("loadingScreen", &PlayerProfileMenu::loadingScreen)
        .Field("emailfield", &PlayerProfileMenu::emailfield, Required)
        .Field("otpfield", &PlayerProfileMenu::otpfield, Required)
        .Field("namefield", &PlayerProfileMenu::namefield, Required)
        .Field("nameFieldTxt", &PlayerProfileMenu::nameFieldTxt)
        .Field("isUpdated", &PlayerProfileMenu::isUpdated);
}

void PlayerProfileMenu::Awake() {
    // A loading screen that is already set wins; the lookup by name is only the fallback.
    if (!loadingScreen) loadingScreen = FindSibling("LoadingScene_2");
    mainMenu_ = FindSibling("MainMenu");
    Bind(OkBtn, [this] { Close(); });
    // The logo editor is looked up once, here, and the handler keeps the reference.
    Bind(EditLogoBtn, [this, logo = FindSibling("LogoCreation")] { Show(logo); });
    if (RawImage* photo = pickedImage.Get())
        Bind(Ref<Button>(photo->gameObject().GetComponent<Button>()), [this] { PickPhoto(); });
    // Both fields are emptied whichever form opens. APIResponse takes any text it finds in them as
    // accepted by the server, so a leftover address would be stored when only the name was
    // changed.
    const auto open = [this](const Ref<GameObject>& form) {
        Clear(emailfield);
        Clear(namefield);
        Show(form);
    };
    Bind(
        updateName, [this, open] { open(ChangeNameObj); }, Click::Silent);
    Bind(
        updateEmail,
        [this, open] {
            // The form opens at the address step, even if it was last closed at the code step.
            open(ChangeEmailObj);
            Show(emailBgObj);
            Hide(otpBgObj);
        },
        Click::Silent);
    Bind(
        nameCancel, [this] { Hide(ChangeNameObj); }, Click::Silent);
    Bind(
        emailCancel, [this] { Hide(ChangeEmailObj); }, Click::Silent);
    Bind(
        nameOk,
        [this] {
            const std::string name = NameText();
            if (ShellUi::IsBlank(name)) return;
            Send(ServerRequests::UpdateUserName(name));
            ShowLoading(loadingScreen, Localized(Constants::UpgradeData, "Upgraded_Data_Wait"));
            // Only the form is hidden. namefield keeps its text, because APIResponse takes the new
            // name from there.
            Hide(ChangeNameObj);
        },
        Click::Silent);
    Bind(
        emailOk,
        [this] {
            const std::string email = TextOf(emailfield);
            if (ShellUi::IsBlank(email)) return;
            Send(ServerRequests::CreateOtp(email));
            ShowLoading(loadingScreen, Localized(Constants::UpgradeData, "Upgraded_Data_Wait"));
            Clear(otpfield);
            // The address step stays up until the server answers; OtpAPIResponse switches to the
            // code step only on success.
            Show(emailBgObj);
            Hide(otpBgObj);
        },
        Click::Silent);
    Bind(
        otpBack,
        [this] {
            // Going back drops the code but keeps the typed address, so it can be corrected rather
            // than typed anew.
            Clear(otpfield);
            Hide(otpBgObj);
            Show(emailBgObj);
        },
        Click::Silent);
    Bind(
        otpOk,
        [this] {
            // The address is read again from emailfield, which has kept it since the code was
            // requested. It must survive this request too, as APIResponse stores it from the same
            // field.
            const std::string email = TextOf(emailfield);
            if (ShellUi::IsBlank(email)) return;
            Send(ServerRequests::UpdateEmail(email, TextOf(otpfield)));
            ShowLoading(loadingScreen, Localized(Constants::UpgradeData, "Upgraded_Data_Wait"));
            // The request was built above with the code, so the field can be emptied now. After a
            // failure the address is still there and only the code has to be entered again.
            Clear(otpfield);
        },
        Click::Silent);
}

std::string PlayerProfileMenu::NameText() const {
    // The name as typed: the field keeps the logical order, whatever its label shows.
    return TextOf(namefield);
}

void PlayerProfileMenu::OnEnable() {
    Hide(ChangeNameObj);
    Hide(ChangeEmailObj);
    if (RawImage* photo = pickedImage.Get()) {
        // A picture already in memory is preferred, which includes one picked here and not yet
        // uploaded; the profile's link is downloaded only without one.
        if (UserPrefs::ProfilePicImg)
            photo->texture = UserPrefs::ProfilePicImg;
        else if (UserPrefs::PlayerProfile && !UserPrefs::PlayerProfile->ProfilePic.empty())
            ParseManager::StartPictureDownload(UserPrefs::PlayerProfile->ProfilePic, std::nullopt, &photo->gameObject(),
                                               false);
    }
    Clear(emailfield);
    Clear(namefield);
    const PlayerProfileBO* p = UserPrefs::PlayerProfile.get();
    // Without a profile the labels, flag and logo keep what they last showed.
    if (!p) return;
    SetTerm(EzbaOwnedLbl, p->CurrentEzbaType);
    SetTerm(RankTitleLbl, p->RankTitle);
    SetData(Email, p->Email);
    SetData(RacesWonLbl, std::to_string(p->RacesWon));
    SetData(RacesLostLbl, std::to_string(p->RacesLost));
    // Widened before adding, so that two large counts cannot overflow a 32-bit sum: 12 won and 5
    // lost show 17.
    SetData(TotalRacesLbl, std::to_string(std::int64_t{p->RacesWon} + p->RacesLost));
    SetData(TotalCoinsLbl, std::to_string(p->Coins()));
    SetData(TournmentLbl, std::to_string(p->tournamentWon) + "/" + std::to_string(p->tournamentTotal));
    SetData(NameLbl, p->Name());
    SetData(RankLbl, std::to_string(p->Level()));
    SetData(XPLbl, std::to_string(p->TotalXp));
    const StoreBO* camels = UserPrefs::FindStore("CamelsOnSale");
    // A missing store counts as no camels and shows 0.
    SetData(CamelOwnedLbl, std::to_string(camels ? camels->Attributes.size() : 0));
    if (Image* flag = FlagImg.Get()) {
        const std::string path = FlagPath(p->Country);
        std::shared_ptr<Sprite> sprite = path.empty() ? nullptr : Resources::Load<Sprite>(path);
        if (sprite) flag->sprite = sprite;
        // A country without a usable name or picture hides the flag, so that the previous sprite
        // is not shown for it.
        flag->gameObject().SetActive(sprite != nullptr);
    }
    SetShape();
}

void PlayerProfileMenu::SetShape() {
    if (UserPrefs::PlayerProfile) PlayerLogo::Show(shapesObj.Get(), *UserPrefs::PlayerProfile, "Profile");
}

void PlayerProfileMenu::PickPhoto() {
    // The answer may come after the panel is gone, so the callback holds a Ref and asks it again
    // instead of capturing this.
    Ref<PlayerProfileMenu> self(this);
    PhotoPicker::Current().PickImage([self](std::optional<std::filesystem::path> file) {
        PlayerProfileMenu* s = self.Get();
        if (!s || !file) return;  // cancelled: nothing changes
        auto tex = PhotoPicker::LoadScaled(*file, MaxPhotoSide);
        if (!tex) {
            s->ShowDialog(Words::ErrorTitle, {"This picture could not be read.", "Picture_Unreadable"});
            return;
        }
        // Taken only at the first pick since the last Close. With photo A stored, picking B and
        // then C leaves A here, which is the one to return to if the upload is refused.
        if (!s->isUpdated) s->photoBefore_ = UserPrefs::ProfilePicImg;
        if (RawImage* photo = s->pickedImage.Get()) photo->texture = tex;
        UserPrefs::ProfilePicImg = tex;
        UserPrefs::photoPickedHere = true;
        // Makes Close upload the photo, and keeps a further pick from overwriting photoBefore_.
        s->isUpdated = true;
        s->RefreshMenuPicture();
    });
}

void PlayerProfileMenu::RefreshMenuPicture() {
    if (MainMenu* menu = mainMenu_ ? mainMenu_->GetComponent<MainMenu>() : nullptr) menu->RefreshPicture();
}

void PlayerProfileMenu::Close() {
    if (isUpdated) {
        // Cleared before sending, so closing the panel again without a new pick uploads nothing.
        isUpdated = false;
        std::shared_ptr<Texture2D> shown = pickedImage ? pickedImage->texture : nullptr;
        if (!shown) shown = UserPrefs::ProfilePicImg;
        // The upload belongs to the transport: this panel closes at once.
        if (shown && shown->IsValid())
            if (NetworkManager* nm = NetworkManager::Instance()) {
                // Remembered so that PhotoUploaded can tell whether the refused photo is still the
                // current one.
                photoSent_ = shown;
                NetworkManager::Send(
                    *nm, ServerRequests::UploadPhoto(ImageDecoder::EncodePng(*GameManager::ToTexture2D(*shown))),
                    &gameObject());
            }
    }
    Hide(Ref<GameObject>(&gameObject()));
}

void PlayerProfileMenu::PhotoUploaded(bool status) {
    // Emptied whatever the answer, so one upload is settled only once.
    std::shared_ptr<Texture2D> sent = std::exchange(photoSent_, nullptr);
    UserPrefs::photoPickedHere = false;
    if (status) return;
    // The server keeps the photo it had: the next start and other players would see that
    // one, so the menu shows it again now, unless another photo was picked since.
    if (sent && UserPrefs::ProfilePicImg == sent) {
        // With A stored and B refused, A returns. Had C been picked meanwhile, the current photo
        // would no longer equal B and this branch would be skipped. An empty photoBefore_ leaves
        // no picture in memory, and OnEnable then downloads the profile's own.
        UserPrefs::ProfilePicImg = std::exchange(photoBefore_, nullptr);
        if (RawImage* photo = pickedImage.Get()) photo->texture = UserPrefs::ProfilePicImg;
        RefreshMenuPicture();
    }
    ShowDialog(Words::ErrorTitle, {Constants::UpgradeFailed, "Try_Again_Later"});
}

void PlayerProfileMenu::OtpAPIResponse(bool status) {
    HideLoading(loadingScreen);
    if (!status) {
        ShowDialog(Words::ErrorTitle, {Constants::UpgradeFailed, "Try_Again_Later"});
        return;
    }
    // Reached only when the code was sent. On failure the address step, left open by emailOk, is
    // still there for another try.
    Hide(emailBgObj);
    Clear(otpfield);
    Show(otpBgObj);
}

// One answer serves both the name and the e-mail change, and it does not say which. The field that
// still holds text decides: with "Sami" in namefield and emailfield empty, only the name is
// updated.
void PlayerProfileMenu::APIResponse(bool status) {
    HideLoading(loadingScreen);
    if (!status) {
        ShowDialog(Words::ErrorTitle, {Constants::UpgradeFailed, "Try_Again_Later"});
        // The fields are left untouched, so the profile and labels keep their old values and the
        // typed text is not lost.
        return;
    }
    ShowDialog(Words::InfoTitle, {Constants::UpgradeSuccessfully, "Upgraded_Data_Successfully!"});
    PlayerProfileBO* p = UserPrefs::PlayerProfile.get();
    if (const std::string email = TextOf(emailfield); !email.empty()) {
        if (p) p->Email = email;
        SetData(Email, email);
        Clear(otpfield);
        // Emptied once stored, or the next successful name change would apply this address again.
        Clear(emailfield);
        Hide(ChangeEmailObj);
        Show(emailBgObj);
        Hide(otpBgObj);
    }
    if (const std::string name = NameText(); !name.empty()) {
        if (p) p->SetName(name);  // the header bar follows
        SetData(NameLbl, name);
        Clear(namefield);
    }
}
