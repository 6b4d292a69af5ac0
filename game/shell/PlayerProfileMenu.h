#pragma once
// PlayerProfileMenu: the player's card (object "PlayerLog"), opened over the main menu. It
// shows the photo, name, e-mail, farm, camels, race and tournament figures, rank and
// experience, the country's flag and the logo; the player changes the photo (the desktop's
// file chooser; uploaded when the panel closes), the display name, and the e-mail address,
// confirmed by a one-time code the server mails; EDIT LOGO opens the logo editor.

#include "engine/core/Reflect.h"
#include "game/server/ServerReplies.h"
#include "game/shell/MenuScreen.h"

class Image;
class InputField;
class RawImage;
class Text;

class PlayerProfileMenu : public MenuScreen, public StatusReply, public OtpReply {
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

    void Awake() override;
    void OnEnable() override;
    static void Reflect(TypeBuilder<PlayerProfileMenu>& t);

private:
    void PickPhoto();
    void Close();
    std::string NameText() const;
};
