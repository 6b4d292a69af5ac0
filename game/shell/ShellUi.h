#pragma once
// Small helpers the shell's screens share: siblings by name, the busy overlay, the
// one-button dialog, messages in the current language and starting a server request.

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Object.h"
#include "game/server/ParseManager.h"
#include "game/server/RequestData.h"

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
bool IsShowing(const Component& c, std::string_view name);

// Sets the overlay's "Lbl" text and shows it.
void ShowLoading(GameObject* overlay, const std::string& text);
void HideLoading(GameObject* overlay);

// English text, or the translation of `term` when the language is Arabic.
std::string Message(std::string_view english, std::string_view term);
// A dialog with one Ok button under `parent`.
Note* ShowOk(Transform* parent, const std::string& title, const std::string& message);

// Sets a label's text, marked right to left when the language writes that way.
void SetText(Text* label, const std::string& text);

// Starts a request to the game server on `owner`, with `owner`'s object as target.
void Post(Behaviour& owner, std::optional<RequestData> body, const char* path, ParseManager::ParserType parser,
          bool sendAuthToken);

// Removes every white-space character (ASCII and the Unicode spaces a phone keyboard
// types) from a user-name field's text.
std::string WithoutWhiteSpace(std::string_view text);
bool IsBlank(std::string_view text);

// Opens a web page in the browser: the address is logged (there is no browser in a
// headless run) and kept for tests.
void OpenURL(const std::string& url);
const std::string& LastOpenedURL();

// Loads the localisation tables once (from the assets' "locale" folder).
void EnsureTables();

}  // namespace ShellUi
