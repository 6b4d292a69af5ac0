/*
 * Puts translated text on labels and picks the language for messages. An enabled Localize listens
 * for language changes and rewrites the Text beside it through Apply; Words and Localized choose
 * between English and a translation when called, so text already shown from them does not follow a
 * later change.
 */
#include "game/records/Localize.h"

#include "engine/platform/Localization.h"
#include "engine/platform/TextShaping.h"
#include "engine/ui/UI.h"
#include "game/records/Constants.h"

void Localize::Reflect(TypeBuilder<Localize>& t) { t.Field("Term", &Localize::Term); }

void Localize::Register() { ComponentRegistry::Register<Localize, Behaviour>("Localize"); }

void Localize::OnEnable() {
    listener_ = Localization::AddListener([this] { Apply(); });
    // Listeners hear later changes only, so the label is brought up to date here, including after
    // a change made while it was disabled.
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

void Localize::SetDataText(Text* label, const std::string& text) {
    if (!label) return;
    label->text = text;
    label->isRightToLeftText = TextShaping::ContainsArabic(text);
}

const Words Words::ErrorTitle{Constants::Error, "Error"};
const Words Words::InfoTitle{Constants::Info, "Info"};

std::string Words::Text() const {
    // An empty term falls through to the English.
    if (!term.empty() && Localization::IsArabic()) return Localization::GetTranslation(term);
    return std::string(english);
}

std::string Localized(std::string_view english, std::string_view term) { return Words{english, term}.Text(); }
