#pragma once
// PlayerProfileMenu: the player's card (object "PlayerLog"), opened over the main menu. It
// shows the photo, name, e-mail, farm, camels, race and tournament figures, rank and
// experience, the country's flag and the logo; the player changes the photo (the desktop's
// file chooser; shown on the menu at once and uploaded when the panel closes; a photo the
// server does not store is taken back), the display name, and the e-mail address,
// confirmed by a one-time code the server mails; EDIT LOGO opens the logo editor.

#include <memory>

#include "engine/core/Reflect.h"
#include "game/server/ServerReplies.h"
#include "game/shell/MenuScreen.h"

class Image;
class InputField;
class RawImage;
class Text;
struct Texture2D;

class PlayerProfileMenu : public MenuScreen, public StatusReply, public OtpReply, public PhotoReply {
public:
    static constexpr int MaxPhotoSide = 256;

    Ref<Button> OkBtn, EditLogoBtn, updateEmail, updateName, emailOk, emailCancel, nameOk, nameCancel, otpOk, otpBack;
    Ref<Image> FlagImg;
    Ref<RawImage> pickedImage;  // the photo; a button too
    Ref<Text> EzbaOwnedLbl, CamelOwnedLbl, RacesWonLbl, RacesLostLbl, TotalRacesLbl, TotalCoinsLbl, TournmentLbl,
        NameLbl, RankTitleLbl, RankLbl, XPLbl, Email;
    Ref<GameObject> shapesObj;  // one child per logo shape, named "0", "1", ...
    Ref<GameObject> ChangeEmailObj, ChangeNameObj, emailBgObj, otpBgObj;
    Ref<GameObject> loadingScreen;
    Ref<InputField> emailfield, otpfield, namefield;
    Ref<Text> nameFieldTxt;  // the name field's own text
    bool isUpdated = false;  // a new photo was picked

    // The logo in the profile's shape and colour.
    void SetShape();
    // The name and e-mail changes' answers.
    void APIResponse(bool status) override;
    // The one-time code was (or was not) sent.
    void OtpAPIResponse(bool status) override;
    // The photo upload's answer.
    void PhotoUploaded(bool status) override;

    void Awake() override;
    void OnEnable() override;
    static void Reflect(TypeBuilder<PlayerProfileMenu>& t);

private:
    void PickPhoto();
    void Close();
    std::string NameText() const;
    void RefreshMenuPicture();
    Ref<GameObject> mainMenu_;
    // The photo before the first pick of this showing, and the one last sent to the server.
    std::shared_ptr<Texture2D> photoBefore_, photoSent_;
};
