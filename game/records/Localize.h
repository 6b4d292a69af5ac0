#pragma once
// A scene label that shows the translation of its term in the current language and
// follows language changes. It sits with the term tables rather than with any one screen
// because menus and race scenes alike carry translated labels.

#include <cstddef>
#include <string>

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
    // Makes the component known to the scene loader (once; later calls do nothing).
    static void Register();

private:
    std::size_t listener_ = 0;
};
