/*
 * Free functions that screens call for sibling lookup, the busy overlay, text checks, web pages
 * and locale tables. Most tolerate a missing object by doing nothing or returning null. PageUrl
 * picks an address and OpenURL records it and passes it to the installed opener; the opener and
 * the last address are the only state kept here.
 */
#include "game/shell/ShellUi.h"

#include <filesystem>

#include <spdlog/spdlog.h>

#include "engine/core/Core.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Settings.h"
#include "engine/platform/TextShaping.h"
#include "engine/ui/UI.h"
#include "game/records/Localize.h"
#include "game/shell/GameManager.h"

namespace ShellUi {

// Exactly one of the four flags is true, and the other stamps are switched off, so a stamp from an
// earlier report cannot linger. A failed report in Arabic gives false, false, false, true: only
// "failed_ar" shows.
void ShowReportStamp(GameObject* stamps, bool passed) {
    if (!stamps) return;
    const bool ar = Localization::IsArabic();
    const struct {
        const char* name;
        bool on;
    } kStamps[] = {{"passed", passed && !ar},
                   {"passed_ar", passed && ar},
                   {"failed", !passed && !ar},
                   {"failed_ar", !passed && ar}};
    for (const auto& [name, on] : kStamps)
        if (Transform* t = stamps->transform().Find(name)) t->gameObject().SetActive(on);
}

GameObject* Sibling(const Component& c, std::string_view name) {
    Transform* parent = c.transform().parent();
    // An object at the root of the scene has no parent to search, so it has no siblings here.
    if (!parent) return nullptr;
    Transform* t = parent->Find(name);
    return t ? &t->gameObject() : nullptr;
}

bool ShowSibling(const Component& c, std::string_view name, bool show) {
    GameObject* go = Sibling(c, name);
    if (!go) {
        spdlog::warn("Screen \"{}\" has no sibling \"{}\"", c.gameObject().name, name);
        return false;
    }
    go->SetActive(show);
    return true;
}

void ShowLoading(GameObject* overlay, const std::string& text) {
    if (!overlay) return;
    // An overlay without "Lbl" is still shown, just without the new text.
    if (Transform* lbl = overlay->transform().Find("Lbl")) SetText(lbl->gameObject().GetComponent<Text>(), text);
    overlay->SetActive(true);
}

void HideLoading(GameObject* overlay) {
    if (overlay) overlay->SetActive(false);
}

void SetText(Text* label, const std::string& text) { Localize::SetText(label, text); }

std::string WithoutWhiteSpace(std::string_view text) {
    std::string out;
    // Works on whole code points, since a space such as U+00A0 takes two bytes in UTF-8 and a
    // byte-wise test could not match it. "a", U+00A0, "b" comes out as "ab".
    for (char32_t c : TextShaping::DecodeUtf8(text)) {
        const bool space = c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
                           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
                           c == 0x3000;
        if (!space) TextShaping::AppendUtf8(out, c);
    }
    return out;
}

bool IsBlank(std::string_view text) { return WithoutWhiteSpace(text).empty(); }

namespace {
std::string& LastUrl() {
    // Created on first use, so it is ready even if called while other statics are being
    // initialised.
    static std::string url;
    return url;
}
}  // namespace

std::function<void(const std::string&)>& Opener() {
    static std::function<void(const std::string&)> opener;
    return opener;
}

void OpenURL(const std::string& url) {
    LastUrl() = url;
    spdlog::info("Open web page: {}", url);
    // Calling an empty std::function would throw, hence the test.
    if (Opener()) Opener()(url);
}

void SetUrlOpener(std::function<void(const std::string&)> opener) { Opener() = std::move(opener); }

bool IsWebAddress(std::string_view url) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    auto startsWith = [&](std::string_view prefix) {
        if (url.size() <= prefix.size()) return false;  // a scheme alone leads nowhere
        for (std::size_t i = 0; i < prefix.size(); ++i)
            if (lower(url[i]) != prefix[i]) return false;
        return true;
    };
    if (!startsWith("http://") && !startsWith("https://")) return false;
    // A space or control character makes no address a browser should be handed.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return false;
    return true;
}

std::string PageUrl(std::string_view key, std::string_view page) {
    std::string url = Settings::Global().GetString(key, "");
    // An unset key goes to the local page silently; a value that is set but refused is logged
    // first.
    if (IsWebAddress(url)) return url;
    if (!url.empty())
        spdlog::warn("setting {} = \"{}\" is no http or https address; the game's own {} is opened instead", key,
                     url, page);
    std::error_code ec;
    const std::filesystem::path file = (Resources::assetsRoot() / ".." / "docs" / page).lexically_normal();
    // With the error code this overload reports failure instead of throwing; the path normalised
    // by text alone is used then.
    const std::filesystem::path full = std::filesystem::weakly_canonical(file, ec);
    return "file://" + (ec ? file : full).string();
}
const std::string& LastOpenedURL() { return LastUrl(); }

void EnsureTables() {
    // Both languages must be present to skip loading; if either is missing, the whole folder is
    // loaded again.
    if (Localization::HasLanguage("ENGLISH") && Localization::HasLanguage("ARABIC VERSE")) return;
    Localization::LoadTables(Resources::assetsRoot() / "locale");
}

}  // namespace ShellUi
