#pragma once
// The base of every menu screen: binds buttons, finds the objects a screen switches to,
// raises the dialog in the player's language and sends requests, so that a screen's own
// file says only what the screen does.
//
//   class FarmMenu : public MenuScreen, public ProfileReply {   // object named "MyFarm"
//   public:
//       Ref<Button> BackBtn;
//       Ref<GameObject> loadingScreen;
//       void Awake() override {
//           mainMenu_ = FindSibling("MainMenu");            // found once; a warning names a missing path
//           loadingScreen = FindSibling("LoadingScene_2");
//           Bind(BackBtn, [this] { SwitchTo(mainMenu_); });  // click sound, kept for the screen's life
//       }
//       void OnBuy(const AttributesBO& item) {
//           Send(ServerRequests::Buy(MyFarmMenuCategory::Pots, item.Id));  // the answer comes back to this object
//           ShowLoading(loadingScreen, Localized(Constants::UpgradeData, "Upgraded_Data_Wait"));
//       }
//       void UserProfileResponse(const std::string& result) override {
//           if (result != "true") ShowDialog(Words::ErrorTitle, {Constants::UpgradeFailed, "Try_Again_Later"});
//       }
//   private:
//       Ref<GameObject> mainMenu_;
//   };
//
// A new screen also needs: its row in ParseManager's routing table when it receives
// answers (by its object name), its term keys in both locale tables, and one
// ComponentRegistry::Register line (RegisterShellComponents, or its subsystem's own).
//
// Buttons are usually bound in Awake, so a press in the screen's first frame is not lost;
// Awake runs when the screen's object first becomes active, when its siblings all exist.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "game/records/Localize.h"
#include "game/server/ServerRequests.h"
#include "game/shell/Note.h"

class Button;
class InputField;
class Transform;

class MenuScreen : public Behaviour {
public:
    enum class Click { Sound, Silent };

    // ---- Objects by name, found once ----------------------------------------------------
    // The child `name` of this screen's parent (a path with '/' goes deeper), or of this
    // screen; inactive ones too. A missing one is a warning naming the path looked for, and
    // a null Ref that the show/hide helpers below ignore.
    Ref<GameObject> FindSibling(std::string_view name);
    Ref<GameObject> FindChild(std::string_view path);
    static void Show(const Ref<GameObject>& object, bool show = true);
    static void Hide(const Ref<GameObject>& object) { Show(object, false); }
    static bool IsShowing(const Ref<GameObject>& object);
    // Shows `other` and hides this screen.
    void SwitchTo(const Ref<GameObject>& other);

protected:
    // ---- Buttons ------------------------------------------------------------------------
    // Runs `handler` on each click of `button`, after the click sound unless Silent. The
    // subscription lives as long as the screen. An unset button binds nothing.
    void Bind(const Ref<Button>& button, std::function<void()> handler, Click click = Click::Sound);
    // Keeps white space out of a field as the player types (user-name fields).
    void KeepFreeOfWhiteSpace(const Ref<InputField>& field);

    // ---- Dialogs and the busy overlay ---------------------------------------------------
    // The modal dialog with `buttons`, under `parent` (null: this screen's parent, as the
    // menu screens' dialogs are). Subscribe to the returned note's events right away.
    Note* ShowDialog(Words title, Words message, std::vector<Note::ButtonType> buttons = {Note::ButtonType::Ok},
                     Transform* parent = nullptr);
    static void ShowLoading(const Ref<GameObject>& overlay, const std::string& text);
    static void HideLoading(const Ref<GameObject>& overlay);
    // This screen's parent transform, or its own when it has none.
    Transform& DialogParent();

    // ---- Requests -----------------------------------------------------------------------
    // Sends `request` on this screen with its own object as target: the answer is parsed
    // and routed back here by object name, and the request ends if the screen goes away.
    bool Send(ServerRequests::Request request);

private:
    Ref<GameObject> Found(Transform* under, std::string_view path, const char* what);
    std::vector<Subscription> bindings_;
};
