#include "game/records/Localize.h"

#include "engine/platform/Localization.h"
#include "engine/platform/TextShaping.h"
#include "engine/ui/UI.h"

void Localize::Reflect(TypeBuilder<Localize>& t) { t.Field("Term", &Localize::Term); }

void Localize::Register() { ComponentRegistry::Register<Localize, Behaviour>("Localize"); }

void Localize::OnEnable() {
    listener_ = Localization::AddListener([this] { Apply(); });
    Apply();
}

void Localize::OnDisable() {
    Localization::RemoveListener(listener_);
    listener_ = 0;
}

void Localize::Apply() {
    if (Term.empty()) return;
    if (auto* t = GetComponent<Text>()) SetText(t, Localization::GetTranslation(Term));
}

void Localize::SetText(Text* label, const std::string& text) {
    if (!label) return;
    label->text = text;
    label->isRightToLeftText = Localization::IsRightToLeft() || TextShaping::ContainsArabic(text);
}
