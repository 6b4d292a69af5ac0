#pragma once
// Runs a game script: one command a line against the headless game, for end-to-end tests
// and release checks.
//
//   ScriptDriver driver(engine, {.mailDir = dataDir / "server" / "mail"});
//   ScriptResult r = driver.Run(ScriptDriver::Parse(text));
//
// Commands ('#' starts a comment; arguments may be "quoted", with \n, \" and \\):
//   frames N | wait SECONDS | until PATH active|inactive [within SECONDS]
//   until-text PATH TEXT [within SECONDS]          (limits default to 10 s; a limit runs out
//                                                   once as much game and real time passed)
//   click PATH | type PATH TEXT | choose PATH N | key back | pause | resume | quit
//   expect PATH active|inactive|interactable|disabled | expect-text PATH TEXT
//   expect-pref KEY VALUE                          (VALUE * : present and not empty)
//   expect-sprite PATH NAME|none [#RRGGBB]         (a decal's or image's picture and tint,
//                                                   a model's material)
//   dump [PATH] | screenshot FILE                  (the current frame as PNG, 1280x720)
//   expect-colour PATH RRGGBB at-least|at-most N   (pixels of that colour, in some light,
//                                                   where the world view drew PATH: a camel
//                                                   wearing its gear)
// and, for the platform services a script stands in for:
//   pick-photo FILE | answer-native LABEL | setting KEY VALUE | set-pref KEY VALUE
//   mail-code NAME   (the one-time code of the newest mail, later written ${NAME})
// and for races:
//   race-autoplay TAPS WHIP-POLICY   plays the race in progress or the next one to start
//                  as `camelrace simulate --taps --whip-policy` does (perfect,good,late
//                  every-8-seconds); without it a race waits for the script's clicks
//
// PATH: "/"-separated names from a root object of any loaded scene; "//NAME" is the first
// active object of that name anywhere, or below the path before it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Engine;
class GameObject;
namespace HeadlessRace {
class Autopilot;
}

struct ScriptLine {
    int number = 0;
    std::string command;
    std::vector<std::string> args;
    std::string rest;  // the text after the first argument, unquoted (for TEXT arguments)
};

struct ScriptParse {
    std::vector<ScriptLine> lines;
    std::string error;  // the first malformed line, "line N: why"
    bool ok() const { return error.empty(); }
};

struct ScriptResult {
    int exitCode = 0;  // 0 passed, 1 an expectation failed
    std::string message;
};

struct ScriptOptions {
    std::filesystem::path mailDir;
    float step = 1.0f / 60.0f;
    // How many times faster than real time frames may run (0: no limit). Servers answer in
    // real time, so the time limits of `until` mean what they say only at 1.
    double speed = 1.0;
    std::ostream* out = nullptr;  // dump output; null: stdout
    // Writes the current frame to a PNG (a window the script draws into); null: the driver
    // draws the frame itself with the software renderer.
    std::function<bool(const std::filesystem::path& file, std::string* error)> screenshot;
};

class ScriptDriver {
public:
    ScriptDriver(Engine& engine, ScriptOptions options);
    ~ScriptDriver();

    static ScriptParse Parse(const std::string& text);
    // Every command with its arguments, one a line (the help of `camelrace script`).
    static std::string Usage();
    static std::vector<std::string> CommandNames();
    ScriptResult Run(const std::vector<ScriptLine>& lines);

    // Path lookup as scripts write it; null when any step is missing.
    static GameObject* Resolve(const std::string& path);
    static std::string PathOf(const GameObject& go);
    static std::string DumpLine(const GameObject& go);

private:
    std::optional<std::string> Execute(const ScriptLine& line);  // an error, or nothing
    void Frame();
    bool RunUntil(const std::function<bool()>& done, double seconds);
    std::string Expand(const std::string& s) const;

    std::optional<std::string> Screenshot(const std::filesystem::path& file);
    // Draws the current frame with the driver's own software renderer (false: why in `error`).
    bool DrawOffscreen(std::string* error);
    std::optional<std::string> ExpectColour(const ScriptLine& line);

    Engine& engine_;
    ScriptOptions options_;
    struct Offscreen;  // the renderer of `screenshot` when no window draws
    std::shared_ptr<Offscreen> offscreen_;
    std::map<std::string, std::string> vars_;
    std::int64_t frames_ = 0;
    bool quit_ = false;
    std::shared_ptr<HeadlessRace::Autopilot> autopilot_;
    bool autopilotSeenRace_ = false;
    struct LogTap;  // the log lines of the run, for expect-log
public:
    // Puts the hub the drivers' taps hang on into the default logger. Call it before any
    // other thread logs (the embedded server, the HTTP client): the logger's own sink list
    // may not change while others write through it; the hub's may.
    static void InstallLogHub();

private:
    std::shared_ptr<LogTap> log_;
};
