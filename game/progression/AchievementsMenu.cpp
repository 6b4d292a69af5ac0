/*
 * Rebuilds the rows from the stored catalogue whenever the screen is enabled, cloning an inactive
 * template for each entry. Pictures already held are set at once, the others are requested per
 * row.
 */
#include "game/progression/AchievementsMenu.h"

#include <string>

#include "engine/core/Core.h"
#include "engine/ui/UI.h"
#include "game/records/UserPrefs.h"
#include "game/server/ParseManager.h"

void AchievementsMenu::Reflect(TypeBuilder<AchievementsMenu>& t) {
    t.Field("rowTemplate", &AchievementsMenu::rowTemplate, Required)
        .Field("ContentObj", &AchievementsMenu::ContentObj, Required)
        .Field("OkBtn", &AchievementsMenu::OkBtn, Required);
}

void AchievementsMenu::Awake() {
    if (GameObject* tpl = rowTemplate.Get()) tpl->SetActive(false);
    Bind(OkBtn, [this] { Hide(Ref<GameObject>(&gameObject())); });
}

void AchievementsMenu::OnEnable() { ShowAchievements(); }

void AchievementsMenu::ShowAchievements() {
    const StoreBO* category = UserPrefs::FindStore("Achievements");
    // Returns before the old rows are cleared, so a missing or empty catalogue leaves the previous
    // rows standing.
    if (!category || category->Attributes.empty()) return;
    GameObject* content = ContentObj.Get();
    GameObject* tpl = rowTemplate.Get();
    if (!content || !tpl) return;
    Transform& rows = content->transform();
    // Runs backwards because immediate destruction moves the later children down an index.
    // Everything under ContentObj goes, so the template must not be placed there.
    for (int i = rows.childCount() - 1; i >= 0; --i) Object::DestroyImmediate(&rows.GetChild(i)->gameObject());
    for (const AttributesBO& entry : category->Attributes) {
        GameObject* row = Object::Instantiate(tpl, &rows);
        row->name = std::to_string(entry.Id);
        // The clone copies the template's inactive state and has to be switched on.
        row->SetActive(true);
        if (entry.Img) {
            if (auto* raw = row->GetComponent<RawImage>()) raw->texture = entry.Img;
        } else {
            // The download shows the picture on the row when it arrives, if the row still
            // stands for that entry, and keeps it in the catalogue for the next showing.
            ParseManager::StartPictureDownload(entry.ImgLink, PictureOwner{.Name = "Achievements", .Id = entry.Id}, row,
                                               false);
        }
    }
}
