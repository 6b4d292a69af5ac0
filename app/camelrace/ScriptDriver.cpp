// The script driver: reads a script of commands and plays them against the running game.
//
// Sections: tokens, numbers and object helpers · parsing a script · resolving paths and
// dumping objects · frames and waiting · expanding variables · executing one command ·
// running a script.

#include "app/camelrace/ScriptDriver.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <regex>
#include <sstream>
#include <thread>

#include <fmt/format.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include "engine/core/Core.h"
#include "engine/platform/Analytics.h"
#include "engine/platform/Dialogs.h"
#include "engine/platform/PhotoPicker.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/Settings.h"
#include "engine/platform/TextShaping.h"
#include "engine/render/NeedleRenderer.h"
#include "engine/render/Render.h"
#include "engine/render/WorldRenderer.h"
#include "engine/ui/UI.h"
#include "engine/world/MeshRenderer.h"
#include "engine/world/SpriteRenderer.h"
#include "game/race/HeadlessRace.h"
#include "game/shell/AdsManager.h"

namespace {

// Seconds that until, until-text, until-file and click-lit wait when the script gives no `within`.
// expect-picture does not use it: without `within` it checks once.
constexpr double kDefaultLimit = 10.0;

// `text` has quotes and escapes resolved; `begin` is the offset in the raw line where the token
// starts, at the opening quote if it has one. Parse needs the offset to tell a bare # from a
// quoted one and to cut out the untouched rest of the line.
struct Token {
    std::string text;
    std::size_t begin = 0;
};

// Splits at white space; "quoted" tokens keep their spaces. False on an unclosed quote.
bool Tokenize(const std::string& line, std::vector<Token>& out) {
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        Token t;
        t.begin = i;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                // A backslash that is the last character of the line has nothing to escape and is
                // kept as it is.
                if (c == '\\' && i < line.size()) {
                    char e = line[i++];
                    t.text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                } else if (c == '"') {
                    // The closing quote ends the token even when no space follows: "a"b gives the
                    // two tokens a and b.
                    closed = true;
                    break;
                } else {
                    t.text += c;
                }
            }
            if (!closed) return false;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
                char c = line[i++];
                if (c == '\\' && i < line.size()) {
                    char e = line[i++];
                    t.text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                } else {
                    t.text += c;
                }
            }
        }
        out.push_back(std::move(t));
    }
    return true;
}

// The raw text from a token on, unquoted when it is one quoted token, escapes read.
std::string RestFrom(const std::string& line, std::size_t begin) {
    std::string raw = line.substr(begin);
    while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t' || raw.back() == '\r')) raw.pop_back();
    std::vector<Token> toks;
    // Quotes come off only when the whole remainder is one quoted token. For `"Well done" within
    // 5` they stay, and until-text strips them after it has cut the limit.
    if (!raw.empty() && raw.front() == '"' && Tokenize(raw, toks) && toks.size() == 1) return toks[0].text;
    std::string out;
    // Works on the raw text and not on joined tokens, so runs of spaces inside the text survive.
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size()) {
            char e = raw[++i];
            out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else {
            out += raw[i];
        }
    }
    return out;
}

// Accepts a number from 0 up to but not including 10 million that uses up the whole string: "5"
// passes, while "5s" stops after one character and fails. The exceptions std::stod throws for
// non-numbers and for values out of range become false. `out` may have been written even when the
// result is false.
bool ParseNumber(const std::string& s, double& out) {
    try {
        std::size_t n = 0;
        out = std::stod(s, &n);
        return n == s.size() && out >= 0 && out < 1e7;
    } catch (...) {
        return false;
    }
}

// Depth first: a child is tested before its own children, and those before its next sibling. An
// inactive object is skipped with its whole subtree, so what is found is active in the hierarchy.
GameObject* FirstActiveBelow(Transform& t, const std::string& name) {
    for (int i = 0; i < t.childCount(); ++i) {
        GameObject& c = t.GetChild(i)->gameObject();
        if (!c.activeInHierarchy()) continue;
        if (c.name == name) return &c;
        if (GameObject* g = FirstActiveBelow(c.transform(), name)) return g;
    }
    return nullptr;
}

// Roots of the listed scenes come first, in scene order, so Resolve prefers them when a kept
// object has the same name. The search in `out` keeps an object from being listed twice.
std::vector<GameObject*> Roots() {
    std::vector<GameObject*> out;
    for (int i = 0; i < SceneManager::sceneCount(); ++i)
        for (GameObject* r : SceneManager::GetSceneAt(i).GetRootGameObjects()) out.push_back(r);
    // Objects kept across loads live in a scene of their own that may not be listed.
    for (GameObject* go : GameObject::AllObjects(true))
        if (!go->transform().parent() && std::find(out.begin(), out.end(), go) == out.end()) out.push_back(go);
    return out;
}

// Prefers the registered name; an unregistered type falls back to typeid's name, whose form
// depends on the compiler.
const char* TypeName(const Component& c) {
    if (const TypeInfo* t = ComponentRegistry::Of(c)) return t->name.c_str();
    return typeid(c).name();
}

// `has` tells an empty text from an object with no text component, since both return an empty
// string. An input field takes precedence over a Text on the same object.
std::string TextOf(const GameObject& go, bool& has) {
    has = true;
    // Password fields read as they show (masked), so no script output holds a password.
    if (auto* f = go.GetComponent<InputField>())
        return f->contentType == InputField::ContentType::Password ? f->displayText() : f->text();
    if (auto* t = go.GetComponent<Text>()) return t->text;
    has = false;
    return {};
}

std::string Hex(Color c) {
    // Clamped so that a component above 1 still fits two digits, and rounded to nearest: 0.5
    // becomes 127.5 + 0.5 = 128, shown as 80.
    const auto c8 = [](float v) { return static_cast<unsigned>(Mathf::Clamp01(v) * 255.0f + 0.5f); };
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02X%02X%02X", c8(c.r), c8(c.g), c8(c.b));
    return hex;
}

// Keys whose values Shown keeps out of failure messages.
bool IsSecretKey(const std::string& key) { return key == "AuthToken"; }

// Asks for the value as a string, then as an integer, then as a float. The first two reads pass a
// default that is unlikely to be stored; getting it back is taken to mean that the value has
// another type. A missing key and a stored empty string both read as empty.
std::string PrefValue(const std::string& key) {
    if (!PlayerPrefs::HasKey(key)) return {};
    const std::string none = "\x01";
    std::string s = PlayerPrefs::GetString(key, none);
    if (s != none) return s;
    constexpr auto sentinel = std::numeric_limits<std::int64_t>::min();
    std::int64_t i = PlayerPrefs::GetInt(key, sentinel);
    if (i != sentinel) return std::to_string(i);
    std::ostringstream os;
    os << PlayerPrefs::GetFloat(key, 0.0f);
    return os.str();
}

// For a secret key the message gives the length alone, so a 32-character value reads "(hidden, 32
// chars)".
std::string Shown(const std::string& key, const std::string& value) {
    if (IsSecretKey(key)) return value.empty() ? "(empty)" : "(hidden, " + std::to_string(value.size()) + " chars)";
    return "\"" + value + "\"";
}

// A newline is written as \n, so that a failure message stays on one line.
std::string Printable(const std::string& s) {
    std::string out = "\"";
    for (char c : s) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out + "\"";
}

// "1565C0" -> the colour; false unless six hex digits.
bool ParseHexColour(const std::string& s, Color& out) {
    // The characters are checked first because std::stoul would also accept a sign, leading spaces
    // or a 0x prefix.
    if (s.size() != 6 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    const unsigned long v = std::stoul(s, nullptr, 16);
    // 1565C0 splits into 0x15, 0x65 and 0xC0, that is 21, 101 and 192, each divided by 255; alpha
    // is 1.
    out = {((v >> 16) & 0xFF) / 255.0f, ((v >> 8) & 0xFF) / 255.0f, (v & 0xFF) / 255.0f, 1};
    return true;
}

// One row a command: its name, argument counts (minimum, maximum; -1: any) and its line of
// `camelrace script --help` (null: told on the row before). A new command is one row here
// and one branch in Execute.
struct Shape {
    const char* name;
    int min;
    int max;
    const char* usage;
};
// Parse takes names and argument counts from this table, and Usage and CommandNames list it in row
// order.
constexpr Shape kShapes[] = {
    {"frames", 1, 1, "frames N                               run N frames"},
    {"wait", 1, 1, "wait SECONDS                           run frames for that much game time and real time"},
    {"until", 2, 4, "until PATH active|inactive [within SECONDS]"},
    {"until-text", 2, -1, "until-text PATH TEXT [within SECONDS]  (limits: 10 s unless given)"},
    {"until-file", 1, 3,
     "until-file FILE [within SECONDS]       run frames until the file exists (another program's sign)"},
    {"click", 1, 1, "click PATH                             press and release on it, as a player taps"},
    {"type", 2, -1, "type PATH TEXT                         focus a field and type into it"},
    {"choose", 2, 2, "choose PATH N                          pick entry N of a list"},
    {"key", 1, 1, "key back                               the back key (Escape)"},
    {"pause", 0, 0, "pause                                  the app goes to the background"},
    {"resume", 0, 0, "resume                                 and comes back"},
    {"quit", 0, 0, "quit                                   end the script here, passed"},
    {"expect", 2, 2, "expect PATH active|inactive|interactable|disabled"},
    {"expect-text", 2, -1, "expect-text PATH TEXT"},
    {"expect-picture", 2, 4,
     "expect-picture PATH WIDTHxHEIGHT|none [within SECONDS]  the size of the picture it shows (a download may "
     "still come)"},
    {"expect-sprite", 2, 3,
     "expect-sprite PATH NAME|none [#RRGGBB]  the picture a decal or image shows, by name, and its tint; a "
     "model's material"},
    {"expect-left-of", 2, 2, "expect-left-of PATH PATH                the first lies left of the second on screen"},
    {"expect-pref", 2, -1, "expect-pref KEY VALUE                  (VALUE * : present and not empty)"},
    {"dump", 0, 1, "dump [PATH]                            print the object tree"},
    {"pick-photo", 1, 1, "pick-photo FILE                        the photo the file chooser hands back"},
    {"answer-native", 1, -1, "answer-native LABEL                    press that action of the open native dialog"},
    {"expect-native", 1, -1,
     "expect-native TITLE|none               the newest open native dialog's title, or none open"},
    {"setting", 2, -1, "setting KEY VALUE                      override a setting"},
    {"set-pref", 2, -1, "set-pref KEY VALUE                     write a stored preference"},
    {"mail-code", 1, 1, "mail-code NAME                         the newest mail's one-time code, later ${NAME}"},
    {"screenshot", 1, 1, "screenshot FILE                        the current frame as PNG, 1280x720"},
    {"expect-colour", 4, 4,
     "expect-colour PATH RRGGBB at-least|at-most N\n"
     "                                       in the current frame, N pixels where the world drew PATH show that "
     "colour in some light"},
    {"expect-analytics", 1, 1,
     "expect-analytics FILE                  the analytics file holds just these events (JSON lines, no time)"},
    {"expect-quit", 1, 1, "expect-quit CODE                       the game quits within 5 s with that exit code"},
    {"expect-log", 1, -1, "expect-log TEXT                        a log line of the run so far holds TEXT"},
    {"expect-no-log", 1, -1, "expect-no-log TEXT                     no log line of the run so far holds TEXT"},
    {"click-lit", 1, 3,
     "click-lit PATH [within SECONDS]        wait until a button below PATH lights up (is interactable), then click "
     "it"},
    {"race-autoplay", 2, 2,
     "race-autoplay TAPS WHIP-POLICY         play the running race (taps perfect,good,ok; whips "
     "none|plain|bar-green|every-N-seconds)"},
};

}  // namespace

// Collects log messages for expect-log and expect-no-log from the moment its driver is created.
// base_sink holds mutex_ while it calls sink_it_, and Snapshot takes the same mutex, so the copy
// is whole even while other threads log.
struct ScriptDriver::LogTap : spdlog::sinks::base_sink<std::mutex> {
    std::vector<std::string> lines;
    std::vector<std::string> Snapshot() {
        std::lock_guard lock(mutex_);
        return lines;
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        // The payload is the bare message without time or level, so the expectations match against
        // the text alone.
        lines.emplace_back(msg.payload.data(), msg.payload.size());
    }
    void flush_() override {}
};

namespace {
// One distributing sink for the process, null until InstallLogHub has run. Drivers add and remove
// their tap here because this sink locks its own list, while the logger's sink vector must not be
// changed while other threads log.
std::shared_ptr<spdlog::sinks::dist_sink_mt>& LogHub() {
    static std::shared_ptr<spdlog::sinks::dist_sink_mt> hub;
    return hub;
}
}  // namespace

// May be called repeatedly: the hub is created once, and it is added to the current default logger
// only if it is not there yet.
void ScriptDriver::InstallLogHub() {
    if (!LogHub()) LogHub() = std::make_shared<spdlog::sinks::dist_sink_mt>();
    // Once a logger: a program or test that set another default logger gets the hub there too.
    auto& sinks = spdlog::default_logger()->sinks();
    if (std::find(sinks.begin(), sinks.end(), LogHub()) == sinks.end()) sinks.push_back(LogHub());
}

ScriptDriver::ScriptDriver(Engine& engine, ScriptOptions options)
    : engine_(engine), options_(std::move(options)), log_(std::make_shared<LogTap>()) {
    InstallLogHub();  // at once where no other thread logs yet (tests); the script command does it first
    LogHub()->add_sink(log_);
}

// Takes the tap out of the process-wide hub, which would otherwise keep it alive and go on filling
// it.
ScriptDriver::~ScriptDriver() { LogHub()->remove_sink(log_); }

// The frame as a player would see it: the world from the camera on top, the dials'
// needles, then the canvases, with the software renderer and the game's fonts.
struct ScriptDriver::Offscreen {
    // Declared before `frame`, which is built on a reference to it, so it is destroyed after it.
    std::unique_ptr<SdlRenderer> renderer;
    std::unique_ptr<FrameRenderer> frame;
    WorldRenderer world;
    NeedleRenderer needles;
};

// Returns nothing on success and the error text on failure, as Execute expects. A screenshot
// function in the options takes precedence; without one the driver draws the frame itself.
std::optional<std::string> ScriptDriver::Screenshot(const std::filesystem::path& file) {
    std::string error;
    if (options_.screenshot) {
        if (!options_.screenshot(file, &error)) return "screenshot " + file.string() + ": " + error;
        return std::nullopt;
    }
    if (!DrawOffscreen(&error)) return "screenshot: " + error;
    // The leading :: is needed because inside this class plain Screenshot means the method.
    if (!::Screenshot::Capture(*offscreen_->renderer, file, &error))
        return "screenshot " + file.string() + ": " + error;
    return std::nullopt;
}

// The renderer, fonts and passes are set up on first use and kept for later calls. The call draws
// the current state of the game and does not advance it.
bool ScriptDriver::DrawOffscreen(std::string* error) {
    if (!offscreen_) {
        auto o = std::make_shared<Offscreen>();
        std::string missing;
        const FontFiles fonts = FontFiles::Find({}, &missing);
        if (!missing.empty()) spdlog::warn("screenshot: fonts not found: {}(install fonts-noto-core)", missing);
        o->renderer = SdlRenderer::CreateOffscreen(1280, 720, fonts, error);
        // offscreen_ is still empty here, so a later call tries the whole set-up again.
        if (!o->renderer) return false;
        o->frame = std::make_unique<FrameRenderer>(*o->renderer);
        o->frame->AddWorldPass(&o->world);
        o->frame->AddWorldPass(&o->needles);
        // A still picture: the caret is drawn, not blinking half the time.
        o->frame->canvases().SetCaretBlink(false);
        offscreen_ = std::move(o);
    }
    offscreen_->frame->DrawFrame();
    return true;
}

// Draws the current frame twice, with the object and without it, and hands both pictures to
// CountShadesOf with the object's bounds. Parts hidden behind something else do not differ between
// the two and so can be told apart from what shows.
std::optional<std::string> ScriptDriver::ExpectColour(const ScriptLine& line) {
    const auto& a = line.args;
    GameObject* go = Resolve(a[0]);
    if (!go) return a[0] + " not found";
    Color colour;
    ParseHexColour(a[1], colour);
    std::string error;
    if (!DrawOffscreen(&error)) return "expect-colour: " + error;
    Texture2D frame;
    if (!offscreen_->renderer->ReadPixels(frame)) return std::string("expect-colour: the frame keeps no pixels");
    // If the object was drawn more than once, the last entry is used.
    const WorldRenderer::DrawnObject* drawn = nullptr;
    for (const auto& d : offscreen_->world.drawn())
        if (d.object == go) drawn = &d;
    if (!drawn) return a[0] + " is not drawn in the world view";
    // Copied because the second drawing may change the list that `drawn` points into.
    const PixelRect bounds = drawn->bounds;
    // The same frame without it: what changes is what of it shows.
    offscreen_->world.SetSkipped(go);
    offscreen_->frame->DrawFrame();
    // Cleared before the pixels are read, so that a failure below does not leave the object
    // missing from later frames.
    offscreen_->world.SetSkipped(nullptr);
    Texture2D without;
    if (!offscreen_->renderer->ReadPixels(without)) return std::string("expect-colour: the frame keeps no pixels");
    const int n = CountShadesOf(frame, bounds, colour, &without);
    const long want = std::lround(std::stod(a[3]));
    const bool atLeast = a[2] == "at-least";
    // Both limits include the number itself: with 200 wanted, exactly 200 pixels satisfy at-least
    // as well as at-most.
    if (atLeast ? n >= want : n <= want) return std::nullopt;
    return fmt::format("{}: {} pixels of {} where it shows ({:.0f},{:.0f} {:.0f}x{:.0f}), expected {} {}", a[0], n,
                       a[1], bounds.x, bounds.y, bounds.w, bounds.h, atLeast ? "at least" : "at most", want);
}

// Checks the whole script before a command runs and stops at the first error, which carries its
// line number. Blank and comment lines count, so numbers match the file. Arguments are checked
// before variables are expanded, so ${NAME} cannot stand where a number or a fixed word is checked
// here.
ScriptParse ScriptDriver::Parse(const std::string& text) {
    ScriptParse p;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        // getline leaves the carriage return of a file with Windows line ends.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::vector<Token> toks;
        if (!Tokenize(raw, toks)) {
            p.error = "line " + std::to_string(number) + ": unclosed quote";
            return p;
        }
        if (toks.empty() || toks[0].text[0] == '#') continue;
        ScriptLine line;
        line.number = number;
        line.command = toks[0].text;
        // A '#' token ends the line (a trailing comment).
        std::size_t end = toks.size();
        // Looks at the raw character at the token's start, not at its decoded text, so a quoted
        // "#FF0000" stays an argument while a bare #FF0000 starts a comment. Expect-sprite's tint
        // therefore needs the quotes.
        for (std::size_t i = 1; i < toks.size(); ++i)
            if (raw[toks[i].begin] == '#') {
                end = i;
                break;
            }
        for (std::size_t i = 1; i < end; ++i) line.args.push_back(toks[i].text);
        // `rest` starts at the second argument, since the first is a path or key. In `type
        // Canvas/Name Ann Lee # note` the # is token 4, so the text is cut there and `rest`
        // becomes "Ann Lee".
        if (end > 2) {
            std::size_t stop = end < toks.size() ? toks[end].begin : raw.size();
            line.rest = RestFrom(raw.substr(0, stop), toks[2].begin);
        }
        const Shape* shape = nullptr;
        for (const Shape& s : kShapes)
            if (line.command == s.name) shape = &s;
        const int n = static_cast<int>(line.args.size());
        std::string why;
        // The name and the count are tested first, so the branches below can index the arguments
        // their command must have.
        if (!shape)
            why = "unknown command \"" + line.command + "\"";
        else if (n < shape->min || (shape->max >= 0 && n > shape->max))
            why = "wrong number of arguments for " + line.command;
        else if (line.command == "frames" || line.command == "wait") {
            double v;
            if (!ParseNumber(line.args[0], v)) why = line.command + " wants a number";
        } else if (line.command == "until") {
            const std::string& st = line.args[1];
            if (st != "active" && st != "inactive")
                why = "until wants active or inactive";
            else if (n == 3 || (n == 4 && line.args[2] != "within"))
                why = "until: expected 'within SECONDS'";
            else if (n == 4) {
                double v;
                if (!ParseNumber(line.args[3], v)) why = "within wants a number";
            }
        } else if (line.command == "click-lit") {
            double v;
            // Two arguments mean `within` without its number or a stray word; three must be the
            // path, `within` and a number.
            if (n == 2 || (n == 3 && (line.args[1] != "within" || !ParseNumber(line.args[2], v))))
                why = "click-lit: expected 'within SECONDS'";
        } else if (line.command == "until-file") {
            double v;
            if (n == 2 || (n == 3 && (line.args[1] != "within" || !ParseNumber(line.args[2], v))))
                why = "until-file: expected 'within SECONDS'";
        } else if (line.command == "expect-picture") {
            double v;
            if (n == 3 || (n == 4 && (line.args[2] != "within" || !ParseNumber(line.args[3], v))))
                why = "expect-picture: expected 'within SECONDS'";
        } else if (line.command == "expect") {
            const std::string& st = line.args[1];
            if (st != "active" && st != "inactive" && st != "interactable" && st != "disabled")
                why = "expect wants active, inactive, interactable or disabled";
        } else if (line.command == "key" && line.args[0] != "back") {
            why = "key knows only 'back'";
        } else if (line.command == "choose") {
            double v;
            if (!ParseNumber(line.args[1], v)) why = "choose wants an option number";
        } else if (line.command == "expect-colour") {
            Color c;
            double v;
            if (!ParseHexColour(line.args[1], c))
                why = "expect-colour wants a colour as six hex digits, RRGGBB";
            else if (line.args[2] != "at-least" && line.args[2] != "at-most")
                why = "expect-colour wants at-least or at-most";
            else if (!ParseNumber(line.args[3], v) || v < 0)
                why = "expect-colour wants a pixel count";
        } else if (line.command == "race-autoplay") {
            // Parsed here just to reject bad values early; Execute parses the same text again for
            // the autopilot.
            std::vector<std::optional<GameplayScript::ClickState>> taps;
            HeadlessRace::WhipPolicy policy;
            float every = 0;
            if (!HeadlessRace::ParseTaps(line.args[0], taps))
                why = "race-autoplay wants three taps, each perfect, good, ok, bad or late";
            else if (!HeadlessRace::ParseWhipPolicy(line.args[1], policy, every))
                why = "race-autoplay wants a whip policy: none, plain, bar-green or every-N-seconds";
        }
        if (!why.empty()) {
            p.error = "line " + std::to_string(number) + ": " + why;
            return p;
        }
        // "until-text PATH TEXT within S": the limit is the last two words.
        p.lines.push_back(std::move(line));
    }
    return p;
}

// Walks the path name by name. Canvas//Play/Label takes the root Canvas, then the first active
// Play at any depth below it, then the child Label. A leading single slash changes nothing. Plain
// names do not test for activity, so callers that need an active object check it themselves. Null
// means that some name was not found.
GameObject* ScriptDriver::Resolve(const std::string& path) {
    if (path.empty()) return nullptr;
    GameObject* cur = nullptr;
    std::size_t i = 0;
    bool first = true;
    while (i < path.size()) {
        bool deep = false;
        if (path.compare(i, 2, "//") == 0) {
            deep = true;
            i += 2;
        } else if (path[i] == '/') {
            ++i;
        }
        std::size_t j = i;
        while (j < path.size() && path[j] != '/') ++j;
        const std::string name = path.substr(i, j - i);
        i = j;
        // An empty name comes from a path such as "Canvas/" or "/" and matches nothing.
        if (name.empty()) return nullptr;
        if (first) {
            first = false;
            if (deep) {
                cur = nullptr;
                // The list holds active objects alone; the first with the name wins.
                for (GameObject* go : GameObject::AllObjects(false))
                    if (go->name == name) {
                        cur = go;
                        break;
                    }
            } else {
                cur = nullptr;
                for (GameObject* r : Roots())
                    if (r->name == name) {
                        cur = r;
                        break;
                    }
            }
        } else if (deep) {
            cur = FirstActiveBelow(cur->transform(), name);
        } else {
            Transform* t = cur->transform().Find(name);
            cur = t ? &t->gameObject() : nullptr;
        }
        if (!cur) return nullptr;
    }
    return cur;
}

// Climbs from the object to its root, putting each parent's name in front.
std::string ScriptDriver::PathOf(const GameObject& go) {
    std::string p = go.name;
    for (Transform* t = go.transform().parent(); t; t = t->parent()) p = t->gameObject().name + "/" + p;
    return p;
}

// One JSON object on one line. Keys such as text, interactable, sprite and texture appear only on
// objects that have the matching component, so a missing key differs from an empty value.
std::string ScriptDriver::DumpLine(const GameObject& go) {
    nlohmann::ordered_json j;
    j["path"] = PathOf(go);
    j["active"] = go.activeInHierarchy();
    nlohmann::json comps = nlohmann::json::array();
    Selectable* sel = nullptr;
    for (std::size_t i = 0; i < go.componentCount(); ++i) {
        Component* c = go.GetComponentAt(i);
        comps.push_back(TypeName(*c));
        // Keeps the first selectable in component order; the cast also matches derived types such
        // as Button and InputField.
        if (!sel) sel = dynamic_cast<Selectable*>(c);
    }
    j["components"] = comps;
    bool has = false;
    std::string text = TextOf(go, has);
    if (has) j["text"] = text;
    if (sel && (dynamic_cast<Button*>(sel) || dynamic_cast<InputField*>(sel)))
        j["interactable"] = sel->IsInteractable();
    // A decal on a model (a camel's logo): the picture it shows and its tint, or none.
    if (const auto* decal = go.GetComponent<SpriteRenderer>()) {
        const bool shows = decal->enabled && decal->sprite;
        j["sprite"] = shows ? decal->sprite->name : std::string();
        if (shows) j["color"] = Hex(decal->color);
    }
    // A picture shown from outside (a photo, a download): its size, or "" while there is none.
    if (const auto* raw = go.GetComponent<RawImage>())
        j["texture"] = raw->texture ? std::to_string(raw->texture->width) + "x" + std::to_string(raw->texture->height)
                                    : std::string();
    // The indent of -1 keeps the output on one line, and the replace handler turns invalid UTF-8
    // into a replacement character where the default would throw.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The one place where the driver advances the game; waits and commands that need a frame come
// through here, so the autopilot and the pacing apply to them alike.
void ScriptDriver::Frame() {
    const auto start = std::chrono::steady_clock::now();
    // The scripted player takes its turn between frames, as the simulator's does.
    if (autopilot_) {
        // The autopilot is stepped before it has a controller, so race-autoplay may come before
        // the race starts. Once a controller has been seen and is gone again, the race is over and
        // the autopilot is dropped. It is checked before and after Step, because either moment may
        // be the first with a controller.
        if (autopilot_->controller() || !autopilotSeenRace_) {
            autopilotSeenRace_ = autopilotSeenRace_ || autopilot_->controller();
            autopilot_->Step();
            autopilotSeenRace_ = autopilotSeenRace_ || autopilot_->controller();
        } else {
            autopilot_.reset();  // that race's scene has gone
        }
    }
    engine_.Tick(options_.step);
    ++frames_;
    if (options_.speed > 0) {
        // With a step of 1/60 s and speed 4, a frame gets about 4.2 ms. A frame that took longer
        // is followed by the next at once, and its delay is not made up later.
        const auto budget = std::chrono::duration<double>(options_.step / options_.speed);
        std::this_thread::sleep_until(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(budget));
    }
}

// Tests the condition before the first frame, so one that already holds costs no frame. Returns
// whether it held in the end.
bool ScriptDriver::RunUntil(const std::function<bool()>& done, double seconds) {
    const double until = Time::unscaledTimeAsDouble + seconds;
    // Frames faster than real time (--speed above 1, or 0) must not cut short a wait for a
    // server, which answers in real time: the limit is that much game time and that much
    // time on the clock, whichever comes later.
    const auto wallUntil =
        std::chrono::steady_clock::now() +
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    while (!done()) {
        // After a quit no more frames are run; the condition is asked once more, since the last
        // frame may have fulfilled it.
        if (Application::isQuitRequested()) return done();
        if (Time::unscaledTimeAsDouble >= until && std::chrono::steady_clock::now() >= wallUntil) return done();
        Frame();
    }
    return true;
}

std::string ScriptDriver::Usage() {
    std::string out =
        "Commands, one a line ('#' starts a comment; arguments may be \"quoted\", with \\n, \\\" and \\\\):\n";
    for (const Shape& s : kShapes)
        if (s.usage) out += std::string("  ") + s.usage + "\n";
    out +=
        "${NAME}: a value a command above saved; ${env:NAME}: the environment variable NAME.\n"
        "PATH: '/'-separated names from a root object; //NAME is the first active object of that name\n"
        "anywhere, or below the path before it. A limit runs out once that much game time and as much\n"
        "real time have passed.";
    return out;
}

std::vector<std::string> ScriptDriver::CommandNames() {
    std::vector<std::string> names;
    for (const Shape& s : kShapes) names.emplace_back(s.name);
    return names;
}

// Replaces ${NAME} with a saved value or, for ${env:NAME}, with the environment variable. With
// CODE saved as AB12, "x${CODE}" gives "xAB12". An unknown name stays in the text as written,
// which until-file and screenshot use to refuse a path. Inserted values are not expanded again.
std::string ScriptDriver::Expand(const std::string& s) const {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '{') {
            std::size_t close = s.find('}', i + 2);
            if (close != std::string::npos) {
                const std::string name = s.substr(i + 2, close - i - 2);
                auto it = vars_.find(name);
                if (it != vars_.end()) {
                    out += it->second;
                    // Moves to the closing brace; the loop's own increment then steps past it.
                    i = close;
                    continue;
                }
                // ${env:NAME}: what the program running the script handed it (a code
                // another player's game showed).
                if (name.rfind("env:", 0) == 0)
                    if (const char* v = std::getenv(name.c_str() + 4)) {
                        out += v;
                        i = close;
                        continue;
                    }
            }
        }
        out += s[i];
    }
    return out;
}

// Returns nothing on success and the failure text otherwise; Run adds the line number. Variables
// are expanded here and not in Parse because mail-code saves them while the script runs. The
// branches rely on Parse having checked argument counts.
std::optional<std::string> ScriptDriver::Execute(const ScriptLine& line) {
    const std::string& cmd = line.command;
    std::vector<std::string> a;
    for (const std::string& s : line.args) a.push_back(Expand(s));
    const std::string rest = Expand(line.rest);
    // For commands that need an existing object: fills `go` or gives the error to return. The
    // object may be inactive.
    auto find = [&](const std::string& p, GameObject*& go) -> std::optional<std::string> {
        go = Resolve(p);
        if (!go) return p + " not found";
        return std::nullopt;
    };

    if (cmd == "frames") {
        for (long n = std::stol(a[0]); n > 0 && !Application::isQuitRequested(); --n) Frame();
        return std::nullopt;
    }
    if (cmd == "wait") {
        // As long in game time and on the clock: at --speed 0 the game's seconds fly, and a
        // script that waits is usually giving the server time to answer.
        const double seconds = std::stod(a[0]);
        const double until = Time::timeAsDouble + seconds;
        // `wait 2` stops counting game time after 2 * 10 + 1 = 21 s of unscaled time, which is
        // enough for a game clock slowed to a tenth.
        const double cap = Time::unscaledTimeAsDouble + seconds * 10 + 1;  // a paused clock never hangs
        const auto realUntil =
            std::chrono::steady_clock::now() +
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
        while (!Application::isQuitRequested() && ((Time::timeAsDouble < until && Time::unscaledTimeAsDouble < cap) ||
                                                   std::chrono::steady_clock::now() < realUntil))
            Frame();
        return std::nullopt;
    }
    if (cmd == "until") {
        const bool wantActive = a[1] == "active";
        const double limit = a.size() == 4 ? std::stod(a[3]) : kDefaultLimit;
        // The path is resolved anew before each frame, since objects may come and go in between. A
        // missing object counts as inactive.
        auto state = [&] {
            GameObject* go = Resolve(a[0]);
            return wantActive ? (go && go->activeInHierarchy()) : (!go || !go->activeInHierarchy());
        };
        if (!RunUntil(state, limit)) {
            std::ostringstream os;
            // A stream prints the limit as 10, where std::to_string would give 10.000000.
            os << limit;
            return a[0] + " not " + a[1] + " within " + os.str() + " s";
        }
        return std::nullopt;
    }
    if (cmd == "until-text") {
        std::string want = rest;
        double limit = kDefaultLimit;
        // Four arguments are the least that can hold path, text, `within` and a number. If the
        // last word is no number, `within` is part of the text to wait for.
        if (a.size() >= 4 && a[a.size() - 2] == "within") {
            double v;
            if (ParseNumber(a.back(), v)) {
                limit = v;
                // `rest` still holds the limit: "Well done within 5" is cut at the last `within`
                // and loses its trailing space, leaving "Well done".
                std::size_t at = want.rfind("within");
                if (at != std::string::npos) want = want.substr(0, at);
                while (!want.empty() && want.back() == ' ') want.pop_back();
                if (want.size() >= 2 && want.front() == '"' && want.back() == '"')
                    want = want.substr(1, want.size() - 2);
            }
        }
        // Keeps the text seen at the latest check for the failure message.
        std::string last;
        auto match = [&] {
            GameObject* go = Resolve(a[0]);
            bool has = false;
            last = go ? TextOf(*go, has) : std::string();
            return go && go->activeInHierarchy() && has && last == want;
        };
        if (!RunUntil(match, limit)) return a[0] + " text " + Printable(last) + ", not " + Printable(want);
        return std::nullopt;
    }
    if (cmd == "click-lit") {
        // One of several buttons lights up at a time (the rhythm exercise): wait for it.
        const double limit = a.size() == 3 ? std::stod(a[2]) : kDefaultLimit;
        GameObject* lit = nullptr;
        auto lights = [&] {
            lit = nullptr;
            GameObject* root = Resolve(a[0]);
            if (!root || !root->activeInHierarchy()) return false;
            // Without a break, the last lit button in the list is the one clicked if several are
            // lit.
            for (Button* b : root->GetComponentsInChildren<Button>())
                if (b->IsInteractable() && b->gameObject().activeInHierarchy()) lit = &b->gameObject();
            return lit != nullptr;
        };
        if (!RunUntil(lights, limit)) return "no button below " + a[0] + " lit up";
        // Handed on as a click line, so that the button gets the same checks as one named in the
        // script.
        return Execute({.number = line.number, .command = "click", .args = {PathOf(*lit)}});
    }
    if (cmd == "click") {
        GameObject* go;
        if (auto e = find(a[0], go)) return e;
        if (!go->activeInHierarchy()) return a[0] + " is inactive";
        auto* sel = go->GetComponent<Selectable>();
        // An object without a selectable goes on to the click, as the event system may still find
        // a handler for it.
        if (sel && !sel->IsInteractable()) return a[0] + " is not interactable";
        EventSystem* es = EventSystem::current();
        if (es) {
            if (!es->ClickObject(*go)) {
                // The click failed, so the object at the centre of its rectangle is looked up to
                // name what covers it.
                const auto* rt = dynamic_cast<const RectTransform*>(&go->transform());
                GameObject* top = rt ? es->RaycastTop(rt->GetCanvasRect().center()) : nullptr;
                return a[0] + " cannot be clicked: " +
                       (top ? PathOf(*top) + " lies on top" : std::string("nothing to hit there"));
            }
        } else if (auto* b = go->GetComponent<Button>()) {
            // Without an event system there is no hit test, and the button is pressed directly.
            b->Press();
        } else {
            return a[0] + " is no button and there is no event system";
        }
        return std::nullopt;
    }
    if (cmd == "type") {
        GameObject* go;
        if (auto e = find(a[0], go)) return e;
        auto* f = go->GetComponent<InputField>();
        if (!f) return a[0] + " is no input field";
        if (!go->activeInHierarchy() || !f->IsInteractable()) return a[0] + " is not interactable";
        if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(go);
        f->ActivateInputField();
        f->SetText("");  // typing over the selected text replaces it
        // One character at a time, as a keyboard sends them, so every change event fires.
        for (char32_t c : TextShaping::DecodeUtf8(rest)) {
            std::string ch;
            TextShaping::AppendUtf8(ch, c);
            f->ProcessText(ch);
        }
        f->DeactivateInputField();
        return std::nullopt;
    }
    if (cmd == "choose") {
        GameObject* go;
        if (auto e = find(a[0], go)) return e;
        auto* d = go->GetComponent<Dropdown>();
        if (!d) return a[0] + " is no dropdown";
        // Options count from 0: a list of three takes 0, 1 and 2.
        const int n = std::stoi(a[1]);
        if (n < 0 || n >= static_cast<int>(d->options.size())) return a[0] + " has no option " + a[1];
        d->SetValue(n);
        return std::nullopt;
    }
    if (cmd == "key") {
        // The key goes to the event system, if there is one, and then to the advert manager,
        // without which the command fails.
        if (EventSystem* es = EventSystem::current()) es->KeyDown(Key::Escape);
        if (AdsManager* ads = AdsManager::instance.Get())
            ads->OnBackKey();
        else
            return std::string("no advert manager takes the back key");
        return std::nullopt;
    }
    if (cmd == "race-autoplay") {
        HeadlessRace::Options o;
        HeadlessRace::ParseTaps(a[0], o.taps);
        HeadlessRace::ParseWhipPolicy(a[1], o.whipPolicy, o.whipEverySeconds);
        // Replaces an earlier autopilot and returns at once. Frame does the playing, so the script
        // needs a following wait or until for the race to run.
        autopilot_ = std::make_shared<HeadlessRace::Autopilot>(std::move(o));
        autopilotSeenRace_ = false;
        return std::nullopt;
    }
    if (cmd == "pause" || cmd == "resume") {
        engine_.SetApplicationPaused(cmd == "pause");
        // Runs one frame in the new state before the next line is read.
        Frame();
        return std::nullopt;
    }
    if (cmd == "quit") {
        // Makes Run stop after this line with a pass; the game itself is not asked to quit.
        quit_ = true;
        return std::nullopt;
    }
    if (cmd == "expect") {
        GameObject* go = Resolve(a[0]);
        const std::string& st = a[1];
        // Handled before the not-found check, because a missing object counts as inactive.
        if (st == "inactive") {
            if (go && go->activeInHierarchy()) return a[0] + " is active";
            return std::nullopt;
        }
        if (!go) return a[0] + " not found";
        if (st == "active")
            return go->activeInHierarchy() ? std::nullopt : std::optional<std::string>(a[0] + " is inactive");
        auto* sel = go->GetComponent<Selectable>();
        if (!sel) return a[0] + " has no button or input";
        // A button in a hidden panel counts as disabled, whatever its own setting.
        const bool on = go->activeInHierarchy() && sel->IsInteractable();
        if (st == "interactable" && !on) return a[0] + " is not interactable";
        if (st == "disabled" && on) return a[0] + " is interactable";
        return std::nullopt;
    }
    if (cmd == "expect-text") {
        GameObject* go;
        if (auto e = find(a[0], go)) return e;
        bool has = false;
        // Unlike until-text, this does not ask whether the object is active, so the text of a
        // hidden object can be checked.
        std::string got = TextOf(*go, has);
        if (!has) return a[0] + " has no text";
        if (got != rest) return a[0] + " text " + Printable(got) + ", expected " + Printable(rest);
        return std::nullopt;
    }
    if (cmd == "until-file") {
        // Such a name would most likely not appear, so the command fails at once instead of
        // waiting out the limit.
        if (a[0].find("${") != std::string::npos) return "until-file " + a[0] + ": a variable in it is not set";
        const double limit = a.size() == 3 ? std::stod(a[2]) : kDefaultLimit;
        const std::filesystem::path file(a[0]);
        const bool there = RunUntil(
            [&file] {
                std::error_code ec;
                if (std::filesystem::exists(file, ec)) return true;
                // Another program is at work: frames at full speed would only take its processor.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                return false;
            },
            limit);
        if (!there) return a[0] + " did not appear within " + (a.size() == 3 ? a[2] : std::string("10")) + " s";
        return std::nullopt;
    }
    if (cmd == "expect-picture") {
        GameObject* go;
        if (auto e = find(a[0], go)) return e;
        if (!go->GetComponent<RawImage>() && !go->GetComponent<Image>())
            return a[0] + " shows no picture (neither a raw image nor an image)";
        // A raw image takes precedence over an image. No texture, or one that is not valid yet,
        // reads as "none", so the script's `none` is compared like a size.
        const auto size = [go] {
            std::shared_ptr<Texture2D> shown;
            if (auto* raw = go->GetComponent<RawImage>())
                shown = raw->texture;
            else if (auto* img = go->GetComponent<Image>(); img && img->sprite)
                shown = img->sprite->texture;
            return shown && shown->IsValid() ? std::to_string(shown->width) + "x" + std::to_string(shown->height)
                                             : std::string("none");
        };
        // The result is not needed: the size is read again below, and that comparison decides and
        // words the failure.
        if (a.size() == 4 && a[2] == "within") RunUntil([&] { return size() == a[1]; }, std::stod(a[3]));
        const std::string got = size();
        if (got != a[1]) return a[0] + " shows a picture of " + got + ", expected " + a[1];
        return std::nullopt;
    }
    if (cmd == "expect-sprite") {
        GameObject* go;
        if (auto e = find(a[0], go)) return e;
        std::shared_ptr<Sprite> sprite;
        Color tint;
        if (const auto* decal = go->GetComponent<SpriteRenderer>()) {
            // A disabled renderer shows nothing, so its sprite is left null and reads as "none".
            if (decal->enabled) sprite = decal->sprite;
            tint = decal->color;
        } else if (const auto* img = go->GetComponent<Image>()) {
            sprite = img->sprite;
            tint = img->color;
        } else if (const auto* mesh = go->GetComponent<MeshRenderer>()) {
            // A model's part: the material it wears (a camel's coat), untinted.
            const std::string got = mesh->enabled && !mesh->material.empty() ? mesh->material : "none";
            if (got != a[1]) return a[0] + " wears " + got + ", expected " + a[1];
            return std::nullopt;
        } else {
            return a[0] + " shows no sprite (neither a sprite renderer, an image nor a model)";
        }
        // The tint is compared only when the script gives one, as in `crest #FF0000`. The
        // comparison is of text and Hex writes capitals, so the script must too.
        const std::string got = sprite ? sprite->name + (a.size() > 2 ? " " + Hex(tint) : "") : "none";
        // With `none` a given tint is dropped, since an object without a sprite reports no tint
        // either.
        const std::string want = a[1] + (a.size() > 2 && a[1] != "none" ? " " + a[2] : "");
        if (got != want) return a[0] + " shows " + got + ", expected " + want;
        return std::nullopt;
    }
    if (cmd == "expect-left-of") {
        GameObject *left, *right;
        if (auto e = find(a[0], left)) return e;
        if (auto e = find(a[1], right)) return e;
        const auto* l = dynamic_cast<const RectTransform*>(&left->transform());
        const auto* r = dynamic_cast<const RectTransform*>(&right->transform());
        if (!l || !r) return (l ? a[1] : a[0]) + " has no rectangle on screen";
        // Centres, as the player sees a column's place; the layout of the last frame.
        const float lx = l->GetCanvasRect().center().x, rx = r->GetCanvasRect().center().x;
        // Equal centres do not count as left of each other.
        if (lx < rx) return std::nullopt;
        return a[0] + " (centre at x " + std::to_string(int(lx)) + ") is not left of " + a[1] + " (x " +
               std::to_string(int(rx)) + ")";
    }
    if (cmd == "expect-pref") {
        const std::string got = PrefValue(a[0]);
        if (rest == "*") {
            if (got.empty()) return "preference " + a[0] + " is empty";
            return std::nullopt;
        }
        if (got != rest) return "preference " + a[0] + " is " + Shown(a[0], got) + ", expected " + Shown(a[0], rest);
        return std::nullopt;
    }
    if (cmd == "dump") {
        // A stream in the options collects the dump for the caller; without one it goes to stdout.
        std::ostream& out = options_.out ? *options_.out : std::cout;
        // A std::function so that the lambda can call itself. It prints an object before its
        // children and goes into inactive ones too.
        std::function<void(GameObject&)> walk = [&](GameObject& go) {
            out << DumpLine(go) << "\n";
            for (int i = 0; i < go.transform().childCount(); ++i) walk(go.transform().GetChild(i)->gameObject());
        };
        if (a.empty()) {
            for (GameObject* r : Roots()) walk(*r);
        } else {
            GameObject* go;
            if (auto e = find(a[0], go)) return e;
            walk(*go);
        }
        out.flush();
        return std::nullopt;
    }
    if (cmd == "screenshot") {
        // A folder named by a variable that is not set would land in the working folder.
        if (a[0].find("${") != std::string::npos) return "screenshot " + a[0] + ": a variable in it is not set";
        return Screenshot(a[0]);
    }
    if (cmd == "expect-colour") return ExpectColour(line);
    if (cmd == "expect-analytics") {
        // The cast picks out the local service, the one whose events this code can read back from
        // a file.
        auto* local = dynamic_cast<LocalAnalytics*>(&Analytics::Current());
        if (!local) return std::string("no local analytics service is installed");
        auto read = [](const std::filesystem::path& file, bool dropTime, std::vector<nlohmann::json>& out) {
            std::ifstream in(file);
            if (!in) return false;
            for (std::string l; std::getline(in, l);) {
                if (l.empty() || l[0] == '#') continue;
                // With exceptions off, a line that is not JSON becomes a discarded value, and the
                // comparison below reports it as a mismatch.
                nlohmann::json j = nlohmann::json::parse(l, nullptr, false);
                // Dropped from the recorded events, which carry a time that the expected file
                // leaves out.
                if (dropTime && j.is_object()) j.erase("time");
                out.push_back(std::move(j));
            }
            return true;
        };
        std::vector<nlohmann::json> got, want;
        if (!read(a[0], false, want)) return "cannot read " + a[0];
        if (!read(local->File(), true, got)) return "no analytics file " + local->File().string();
        // Runs over the longer list, so missing and surplus events both fail: with two recorded
        // and three expected, event 3 is "(none)". The dumps have sorted keys, so key order in the
        // files does not matter.
        for (std::size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
            const std::string g = i < got.size() ? got[i].dump() : "(none)";
            const std::string w = i < want.size() ? want[i].dump() : "(none)";
            if (g != w) return "analytics event " + std::to_string(i + 1) + " is " + g + ", expected " + w;
        }
        return std::nullopt;
    }
    if (cmd == "expect-quit") {
        RunUntil([] { return Application::isQuitRequested(); }, 5);
        if (!Application::isQuitRequested()) return std::string("the game did not quit");
        if (std::to_string(Application::exitCode()) != a[0])
            return "the game quit with code " + std::to_string(Application::exitCode()) + ", expected " + a[0];
        // Ends the script as passed; without it, Run would treat a non-zero exit code as a failure
        // before the next line.
        quit_ = true;
        return std::nullopt;
    }
    if (cmd == "expect-log" || cmd == "expect-no-log") {
        std::string want;
        // Joined from the arguments because `rest` leaves out the first word. Unquoted words end
        // up one space apart, whatever the script had between them.
        for (const std::string& w : a) want += (want.empty() ? "" : " ") + w;
        const std::vector<std::string> lines = log_->Snapshot();
        const bool found = std::any_of(lines.begin(), lines.end(),
                                       [&want](const std::string& l) { return l.find(want) != std::string::npos; });
        if (cmd == "expect-log" && !found) return "no log line holds " + Printable(want);
        if (cmd == "expect-no-log" && found) return "a log line holds " + Printable(want);
        return std::nullopt;
    }
    if (cmd == "pick-photo") {
        LocalPhotoPicker::SetNextPick(std::filesystem::path(a[0]));
        return std::nullopt;
    }
    if (cmd == "answer-native") {
        auto* local = dynamic_cast<LocalNativeDialogs*>(&NativeDialogs::Current());
        std::string label;
        for (const std::string& w : a) label += (label.empty() ? "" : " ") + w;
        if (!local || !local->Choose(label)) return "no open native dialog has the action " + Printable(label);
        return std::nullopt;
    }
    if (cmd == "expect-native") {
        auto* local = dynamic_cast<LocalNativeDialogs*>(&NativeDialogs::Current());
        // The last entry is the newest dialog; no dialogs, or a service that is not the local one,
        // reads as "none".
        const std::string open = local && !local->open().empty() ? local->open().back().title : "none";
        std::string want;
        for (const std::string& w : a) want += (want.empty() ? "" : " ") + w;
        // With another dialog service nothing can be read back, so just the expectation `none` can
        // pass.
        if (!local && want != "none") return std::string("the native dialogs are not the local ones");
        if (open != want)
            return "the open native dialog is " + (open == "none" ? open : Printable(open)) + ", not " +
                   (want == "none" ? want : Printable(want));
        return std::nullopt;
    }
    if (cmd == "setting") {
        Settings::Global().SetOverride(a[0], rest);
        return std::nullopt;
    }
    if (cmd == "set-pref") {
        std::int64_t v = 0;
        // Stored as an integer only if the whole text is one that fits 64 bits: "12" is an
        // integer, while "12a", "1.5" and an empty text are strings.
        bool isInt = !rest.empty();
        try {
            std::size_t n = 0;
            v = std::stoll(rest, &n);
            isInt = n == rest.size();
        } catch (...) {
            isInt = false;
        }
        if (isInt)
            PlayerPrefs::SetInt(a[0], v);
        else
            PlayerPrefs::SetString(a[0], rest);
        PlayerPrefs::Save();
        return std::nullopt;
    }
    if (cmd == "mail-code") {
        std::filesystem::path newest;
        std::filesystem::file_time_type newestTime{};
        std::error_code ec;
        // With the error code a missing folder gives an empty loop, which ends in the "no mail"
        // message below instead of an exception.
        for (const auto& e : std::filesystem::directory_iterator(options_.mailDir, ec)) {
            if (e.path().extension() != ".eml") continue;
            // Names start with the time and a sequence number, so the greatest is the newest.
            if (newest.empty() || e.path().filename() > newest.filename()) {
                newest = e.path();
                newestTime = e.last_write_time(ec);
            }
        }
        if (newest.empty()) return "no mail in " + options_.mailDir.string();
        std::ifstream in(newest);
        std::stringstream ss;
        ss << in.rdbuf();
        std::smatch m;
        // A named string is needed because the match result keeps iterators into it.
        const std::string body = ss.str();
        // The code stands alone on a line, after exactly four spaces, and has 4 to 12 letters or
        // digits, as in "    AB12CD"; the first such line is taken.
        static const std::regex code(R"(\n {4}([A-Za-z0-9]{4,12})\r?\n)");
        if (!std::regex_search(body, m, code)) return "no code in " + newest.filename().string();
        // Later lines read it as ${NAME}; saving under the same name again replaces it.
        vars_[a[0]] = m[1].str();
        return std::nullopt;
    }
    // Parse refuses names that are not in kShapes, so a parsed line gets here if its row in the
    // table has no branch above.
    return "unknown command " + cmd;
}

// Runs the lines in order and ends at the first failure with status 1 and its line number.
// Reaching the end, a `quit` line or a game that quit with code 0 gives status 0.
ScriptResult ScriptDriver::Run(const std::vector<ScriptLine>& lines) {
    for (const ScriptLine& line : lines) {
        // Asked before each line: once the game has quit, the remaining lines are not run, and its
        // exit code decides between pass and failure.
        if (Application::isQuitRequested()) {
            if (Application::exitCode() != 0)
                return {1, "line " + std::to_string(line.number) + ": the game quit with code " +
                               std::to_string(Application::exitCode())};
            break;
        }
        spdlog::debug("script line {}: {}", line.number, line.command);
        if (auto error = Execute(line)) {
            return {1, "line " + std::to_string(line.number) + ": " + *error};
        }
        if (quit_) break;
    }
    return {0, {}};
}
