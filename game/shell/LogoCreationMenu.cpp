/*
 * Edits a logo as a pair of numbers, shape_no counted from 0 and color_no counted from 1, which
 * stay apart from the profile until DONE. Awake gives each button a short name and routes it to
 * ButtonClicked, which changes the pair or switches panels; activeShapes and activatecolor then
 * bring previews and marks into line. Save writes the pair to the profile at once and sends it,
 * and APIResponse undoes that write if the save failed. pending_ and sent_ link the two, so an
 * older answer does not undo a newer choice.
 */
#include "game/shell/LogoCreationMenu.h"

#include <string>

#include <spdlog/spdlog.h>

#include "engine/core/Core.h"
#include "engine/platform/Localization.h"
#include "engine/ui/UI.h"
#include "game/records/Constants.h"
#include "game/records/UserPrefs.h"
#include "game/server/NetworkManager.h"
#include "game/shell/GameManager.h"
#include "game/shell/MainMenu.h"
#include "game/shell/PlayerLogo.h"
#include "game/shell/PlayerProfileMenu.h"

namespace {

// Null when the panel or the path is missing. The helpers below accept null too, so a layout
// lacking a part loses that part only.
GameObject* Child(const Ref<GameObject>& under, const std::string& path) {
    GameObject* go = under.Get();
    if (!go) return nullptr;
    Transform* t = go->transform().Find(path);
    return t ? &t->gameObject() : nullptr;
}
// A shape button "Shape-<n>" anywhere below the shape picker (the screen file lays them
// out in a grid of their own).
GameObject* ShapeButton(const Ref<GameObject>& panel, std::int32_t n) {
    const std::string name = "Shape-" + std::to_string(n);
    // Depth-first walk with its own stack. Names are compared whole, and the panel itself is not
    // tested, only what lies below it.
    std::vector<Transform*> open;
    if (GameObject* go = panel.Get()) open.push_back(&go->transform());
    while (!open.empty()) {
        Transform* t = open.back();
        open.pop_back();
        for (int i = 0; i < t->childCount(); ++i) {
            Transform* c = t->GetChild(i);
            if (c->gameObject().name == name) return &c->gameObject();
            open.push_back(c);
        }
    }
    return nullptr;
}
GameObject* Mark(GameObject* button) {
    Transform* t = button ? button->transform().Find("Img") : nullptr;
    return t ? &t->gameObject() : nullptr;
}
void SetActive(GameObject* go, bool on) {
    if (go) go->SetActive(on);
}
Ref<Button> ButtonAt(GameObject* go) { return Ref<Button>(go ? go->GetComponent<Button>() : nullptr); }

}  // namespace

void LogoCreationMenu::Reflect(TypeBuilder<LogoCreationMenu>& t) {
    t.Field("ShapesPanel", &LogoCreationMenu::ShapesPanel, Required)
        .Field("ColorsPanel", &LogoCreationMenu::ColorsPanel, Required)
        .Field("LogoPanel", &LogoCreationMenu::LogoPanel, Required)
        .Field("shapeImg", &LogoCreationMenu::shapeImg)
        .Field("colorImg", &LogoCreationMenu::colorImg)
        .Field("shape", &LogoCreationMenu::shape)
        .Field("color", &LogoCreationMenu::color)
        .Field("shapes", &LogoCreationMenu::shapes)
        .Field("BackBtn", &LogoCreationMenu::BackBtn);
}

void LogoCreationMenu::Awake() {
    tutorialPanel_ = FindSibling("TutorialPanel");
    profile_ = FindSibling("PlayerLog");
    mainMenu_ = FindSibling("MainMenu");
    for (std::int32_t i = 1; i <= ShapeCount; ++i) {
        // Built inside the loop and captured by value, since the handler outlives the loop.
        // Buttons count from 1, so the names run from "s1".
        const std::string name = "s" + std::to_string(i);
        Bind(
            ButtonAt(ShapeButton(ShapesPanel, i)), [this, name] { ButtonClicked(name); }, Click::Silent);
    }
    if (GameObject* buttons = Child(ColorsPanel, "ColorsBtn")) {
        Transform& t = buttons->transform();
        for (int i = 0; i < t.childCount(); ++i) {
            GameObject& b = t.GetChild(i)->gameObject();
            // The name comes from the object and not from its position: the button called "7"
            // gives "c7", which ButtonClicked reads as colour 7 wherever it stands in the row.
            const std::string name = "c" + b.name;
            Bind(
                ButtonAt(&b), [this, name] { ButtonClicked(name); }, Click::Silent);
        }
    }
    // These bindings are silent because ButtonClicked plays the click itself; otherwise it would
    // sound twice.
    for (const char* name : {"shapesBtn", "colorsBtn", "doneBtn"})
        Bind(
            ButtonAt(Child(LogoPanel, name)), [this, name] { ButtonClicked(name); }, Click::Silent);
    for (const char* name : {"ShapePanel_Ok", "ShapePanel_Close"})
        Bind(
            ButtonAt(Child(ShapesPanel, name)), [this, name] { ButtonClicked(name); }, Click::Silent);
    for (const char* name : {"ColorsPanel_Ok", "ColorsPanel_Close"})
        Bind(
            ButtonAt(Child(ColorsPanel, name)), [this, name] { ButtonClicked(name); }, Click::Silent);
    // Leaving without DONE keeps the saved logo.
    Bind(BackBtn, [this] { SwitchTo(mainMenu_); });
}

void LogoCreationMenu::OnEnable() {
    // Reading the profile at each showing discards a choice left by BACK. Without a profile the
    // last numbers stay.
    if (UserPrefs::PlayerProfile) {
        shape_no = UserPrefs::PlayerProfile->LogoShape;
        color_no = UserPrefs::PlayerProfile->LogoColor;
    }
    // The tab images carry lettering per language; a missing sprite leaves the image as the screen
    // file set it.
    const std::size_t lang = Localization::IsArabic() ? 1 : 0;
    if (Image* img = shapeImg.Get(); img && lang < shape.size() && shape[lang]) img->sprite = shape[lang];
    if (Image* img = colorImg.Get(); img && lang < color.size() && color[lang]) img->sprite = color[lang];
    Show(LogoPanel);
    Hide(ShapesPanel);
    Hide(ColorsPanel);
    activeShapes(-1);
    activatecolor(-1);
}

void LogoCreationMenu::deactiveShapes() {
    for (const Ref<Image>& preview : shapes)
        if (Image* img = preview.Get()) img->gameObject().SetActive(false);
}

// Previews are indexed from 0 and buttons named from 1: with shape_no 2, shapes[2] is shown and
// the mark of "Shape-3" is lit. An index outside the list hides them all.
void LogoCreationMenu::activeShapes(std::int32_t s) {
    if (s == -1) s = shape_no;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(shapes.size()); ++i)
        if (Image* img = shapes[static_cast<std::size_t>(i)].Get()) img->gameObject().SetActive(i == s);
    for (std::int32_t i = 0; i < ShapeCount; ++i) SetActive(Mark(ShapeButton(ShapesPanel, i + 1)), i == s);
}

void LogoCreationMenu::activatecolor(std::int32_t c) {
    if (c == -1) c = color_no;
    if (GameObject* buttons = Child(ColorsPanel, "ColorsBtn")) {
        const int n = buttons->transform().childCount();
        // Colour buttons are found by name from 1, so i compares with the colour number directly,
        // with no shift as for shapes.
        for (int i = 1; i <= n; ++i) SetActive(Child(ColorsPanel, "ColorsBtn/" + std::to_string(i) + "/Img"), i == c);
    }
    // Outside the palette the marks are all off by now, but the previews keep their tint, as there
    // is no colour to look up.
    if (c < 1 || c > PlayerLogo::ColourCount) return;
    for (const Ref<Image>& preview : shapes)
        if (Image* img = preview.Get()) img->color = PlayerLogo::Colour(c);
}

void LogoCreationMenu::ButtonClicked(std::string_view name) {
    GameManager::PlayClick();
    // Reads the digits after the prefix, or gives -1 for none or for any other character. The
    // limit is tested before multiplying, so n cannot pass 1009: "s1234" reaches 123 and is
    // refused at the '4'.
    const auto number = [&](std::size_t from) {
        std::int32_t n = 0;
        for (char ch : name.substr(from)) {
            if (ch < '0' || ch > '9' || n > 100) return -1;
            n = n * 10 + (ch - '0');
        }
        return name.size() > from ? n : -1;
    };
    // The second letter tells "s3" from "shapesBtn", and below "c3" from "colorsBtn".
    // "ShapePanel_Ok" has a capital S and does not come here.
    if (name.size() >= 2 && name[0] == 's' && name[1] != 'h') {
        const std::int32_t n = number(1);
        if (n >= 1 && n <= ShapeCount) {
            // Button numbers start at 1 and shape_no at 0, so "s3" stores 2. Colours are stored
            // unshifted.
            shape_no = n - 1;
            activeShapes(-1);
        }
        return;
    }
    if (name.size() >= 2 && name[0] == 'c' && name[1] != 'o') {
        const std::int32_t n = number(1);
        if (n >= 1 && n <= PlayerLogo::ColourCount) {
            color_no = n;
            activatecolor(-1);
        }
        return;
    }
    if (name == "shapesBtn") {
        Show(ShapesPanel);
        Hide(LogoPanel);
    } else if (name == "colorsBtn") {
        Show(ColorsPanel);
        Hide(LogoPanel);
    } else if (name == "ShapePanel_Ok" || name == "ShapePanel_Close") {
        Hide(ShapesPanel);
        Show(LogoPanel);
    } else if (name == "ColorsPanel_Ok" || name == "ColorsPanel_Close") {
        Hide(ColorsPanel);
        Show(LogoPanel);
    } else if (name == "doneBtn") {
        Save();
    }
}

void LogoCreationMenu::Save() {
    // An unchanged logo sends nothing, yet the screen still closes and the tutorial panel still
    // comes up.
    if (PlayerProfileBO* p = UserPrefs::PlayerProfile.get();
        p && (p->LogoColor != color_no || p->LogoShape != shape_no)) {
        // Must be filled before the two writes below, since the "before" values are read from the
        // profile they overwrite.
        sent_ = Sent{.shape = shape_no, .color = color_no, .shapeBefore = p->LogoShape, .colorBefore = p->LogoColor};
        p->LogoColor = color_no;
        p->LogoShape = shape_no;
        // The answer is not waited for: the request belongs to the transport, since this
        // screen closes at once.
        if (NetworkManager* nm = NetworkManager::Instance()) {
            NetworkManager::Send(*nm, ServerRequests::LogoModification(shape_no, color_no), &gameObject());
            ++pending_;
        }
    }
    RedrawLogos();
    Hide(Ref<GameObject>(&gameObject()));
    Show(tutorialPanel_);
}

void LogoCreationMenu::RedrawLogos() {
    // The profile screen is redrawn only while open, but the main menu even when hidden, so it is
    // right when it returns.
    if (IsShowing(profile_))
        if (auto* profile = profile_->GetComponent<PlayerProfileMenu>()) profile->SetShape();
    if (MainMenu* menu = mainMenu_ ? mainMenu_->GetComponent<MainMenu>() : nullptr) menu->SetShape();
}

void LogoCreationMenu::APIResponse(bool saved) {
    if (pending_ > 0) --pending_;
    if (saved) return;
    // The server keeps the logo it had: the player's camels and the next start would show
    // that one, so the menu shows it again now. While a later save is still on its way its
    // own answer decides.
    PlayerProfileBO* p = UserPrefs::PlayerProfile.get();
    // Undone only if the profile still holds what was sent. Say shape 1, colour 3 became shape 4,
    // colour 9: a refusal finds 4 and 9 and restores 1 and 3. If two saves were out, pending_ has
    // only dropped to 1 and nothing is undone yet.
    if (p && sent_ && pending_ == 0 && p->LogoShape == sent_->shape && p->LogoColor == sent_->color) {
        p->LogoShape = sent_->shapeBefore;
        p->LogoColor = sent_->colorBefore;
        RedrawLogos();
    }
    if (pending_ == 0) sent_.reset();
    ShowDialog(Words::ErrorTitle, {Constants::UpgradeFailed, "Try_Again_Later"});
}
