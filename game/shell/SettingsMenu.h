#pragma once
// SettingsMenu: the settings panel (object "Settings"), opened over the main menu. It
// switches sound, music, graphics quality and the language (the choice is stored and every
// translated label follows at once), changes the password, opens the support page and
// signs the player out: the server ends the session, the device forgets the account (the
// language and the sound, music, vibration and graphics switches stay) and the start-up
// screen comes back.
//
// Each switch shows its state by a picture of its set when the screen file gives one, and
// otherwise by its label "Lbl" ("SOUND: ON", ...), in the current language.

#include <memory>
#include <vector>

#include "engine/core/Reflect.h"
#include "game/server/ServerReplies.h"
#include "game/shell/MenuScreen.h"

class InputField;
struct Sprite;

class SettingsMenu : public MenuScreen, public StatusReply {
public:
    Ref<Button> SoundSld, MusicSld, languageBtn, GraphicsBtn, OkBtn, SignOutBtn, ContactUs, ChangePassword;
    // 0: on, 1: off.
    std::vector<std::shared_ptr<Sprite>> SoundOnOffImg;
    // 0: high, 1: low; English and Arabic lettering.
    std::vector<std::shared_ptr<Sprite>> GraphicsHighLowImg, GraphicsArHighLowImg;
    // 0: English chosen, 1: Arabic.
    std::vector<std::shared_ptr<Sprite>> languageSprites;
    // 0: English lettering, 1: Arabic.
    std::vector<std::shared_ptr<Sprite>> changeSprites, SupportSprites;
    Ref<GameObject> settingMainObj, changePasswordObj;
    Ref<InputField> inputFieldPassword, inputFieldCPassword;  // the old and the new password
    Ref<Button> OkBtnPass, CancelBtnPass;
    Ref<GameObject> loadingScreen;

    // The password change's answer.
    void APIResponse(bool status) override;
    void SignOut();

    void Awake() override;
    void OnEnable() override;
    static void Reflect(TypeBuilder<SettingsMenu>& t);

private:
    void Redraw();
    void ShowPasswordForm(bool show);
    Ref<GameObject> mainMenu_, tutorialPanel_, genericButtons_, startupScene_;
};
