#pragma once
// A scene label that shows the translation of its term in the current language and
// follows language changes. It sits with the term tables rather than with any one screen
// because menus and race scenes alike carry translated labels.

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/core/Reflect.h"

class Text;

class Localize : public Behaviour {
public:
    std::string Term;
    void OnEnable() override;
    void OnDisable() override;
    void Apply();
    static void Reflect(TypeBuilder<Localize>& t);

    // Sets a label's text, marked right to left when the language reads so or the text
    // holds Arabic letters.
    static void SetText(Text* label, const std::string& text);
    // Sets a label that shows data rather than a message (a name, a number, a length): it
    // reads right to left only when it holds Arabic letters, whatever the language.
    static void SetDataText(Text* label, const std::string& text);
    // Makes the component known to the scene loader (once; later calls do nothing).
    static void Register();

private:
    std::size_t listener_ = 0;
};

// A message in both languages: the English text, and the term key whose translation is
// shown when the language is Arabic. An empty term keeps the English in both languages.
//
//   ShowDialog(Words::ErrorTitle, {Constants::UpgradeFailed, "Try_Again_Later"});
struct Words {
    std::string_view english;
    std::string_view term;

    // The text for the current language.
    std::string Text() const;
    // Data used as its own term key (a validation message, a server "result" text).
    static Words SameKey(std::string_view text) { return {text, text}; }

    static const Words ErrorTitle;  // "Error"
    static const Words InfoTitle;   // "Info"
};

// English text, or the translation of `term` when the language is Arabic.
std::string Localized(std::string_view english, std::string_view term);
