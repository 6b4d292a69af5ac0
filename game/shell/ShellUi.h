#pragma once
// Small helpers the shell shares beside the screen kit (MenuScreen.h): the busy overlay,
// label text in the current direction, user-name text rules, web pages and the locale tables.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Object.h"

class Behaviour;
class Component;
class GameObject;
class Transform;
class Note;
class Text;

namespace ShellUi {

// The child `name` of the component's parent (inactive ones included), or null.
GameObject* Sibling(const Component& c, std::string_view name);
// Shows or hides a sibling; false (logged) when there is none.
bool ShowSibling(const Component& c, std::string_view name, bool show = true);

// Sets the overlay's "Lbl" text and shows it.
void ShowLoading(GameObject* overlay, const std::string& text);
void HideLoading(GameObject* overlay);

// Shows the one medical-report stamp of `stamps` ("passed", "failed", or their "_ar"
// forms in Arabic) that says whether the camel passed.
void ShowReportStamp(GameObject* stamps, bool passed);

// Sets a label's text, marked right to left when the language writes that way.
void SetText(Text* label, const std::string& text);

// Removes every white-space character (ASCII and the Unicode spaces a phone keyboard
// types) from a user-name field's text.
std::string WithoutWhiteSpace(std::string_view text);
bool IsBlank(std::string_view text);

// Opens a web page: the address is logged and kept for tests, and handed to the opener the
// desktop game installs (a headless run has none, so no browser starts).
void OpenURL(const std::string& url);
const std::string& LastOpenedURL();
void SetUrlOpener(std::function<void(const std::string&)> opener);

// The address in setting `key` when it is a web address, else the page `page` of the
// project's docs folder (beside the assets) as a file:// address: support, terms and
// rate-us pages always lead somewhere, and a setting cannot point the browser at a local
// file or hand it an option.
std::string PageUrl(std::string_view key, std::string_view page);
// An http:// or https:// address with something after the scheme and no space or control
// character.
bool IsWebAddress(std::string_view url);

// Loads the localisation tables once (from the assets' "locale" folder).
void EnsureTables();

}  // namespace ShellUi
