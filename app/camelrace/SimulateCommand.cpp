/*
 * Registers the flags of an offline race and, once they are parsed, plays it once in detail or
 * over a range of seeds. AddSimulateCommand binds the flags to one process-wide options object and
 * must run first; RunSimulate checks them, turns them into HeadlessRace options and calls RunOne
 * for each race. RunOne sets up the player, track, random state and engine again before
 * HeadlessRace plays. For a drawn race a RaceViewer hangs on the engine's end-of-frame hook, so it
 * is opened before RunOne and asked for its problems afterwards. Results go to stdout as JSON,
 * messages to stderr.
 */
#include "app/camelrace/SimulateCommand.h"
#include "app/camelrace/GameServices.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "app/camelrace/CliChecks.h"
#include "app/camelrace/RaceInfoCommand.h"
#include "app/camelrace/RunGame.h"
#include "app/camelrace/ToolPlayer.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Settings.h"
#include "engine/render/NeedleRenderer.h"
#include "engine/render/Screenshot.h"
#include "engine/render/SdlAudio.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/WatchWindow.h"
#include "engine/render/WorldRenderer.h"
#include "engine/ui/UI.h"
#include "game/race/HeadlessRace.h"
#include "game/race/RaceAssets.h"
#include "game/records/UserPrefs.h"

namespace {

struct SimulateOptions {
    int tier = 0;
    int level = 0;
    bool tournament = false;
    std::uint64_t seed = 1;
    std::string taps = "perfect,perfect,perfect";
    std::string whipPolicy = "plain";
    std::string trace;
    int runs = 0;
    ToolPlayer player;
    bool window = false;
    std::string video;
    std::string graphics = "high";
    std::string lang = "en";
    bool noAudio = false;
    std::vector<std::string> screenshots;
    std::vector<float> screenshotAt;
    // These point at the registered options so that count() can tell a flag the user gave from its
    // default text. They stay null until AddSimulateCommand fills them, and both RunSimulate and
    // the two methods below dereference them.
    CLI::Option* tapsFlag = nullptr;
    CLI::Option* whipFlag = nullptr;
    CLI::Option* runsFlag = nullptr;

    // At a window on a screen the person plays what no flag hands to the program; an
    // offscreen window has nobody in front of it.
    bool PersonTaps() const { return window && video != "offscreen" && tapsFlag->count() == 0; }
    // Taps and whips are decided separately: --window --taps good,good,good leaves only the
    // whipping to the person, while --window alone leaves both.
    bool PersonWhips() const { return window && video != "offscreen" && whipFlag->count() == 0; }
};

// CLI11 keeps references to the bound fields and writes to them during the parse, so the object
// has to outlive the function that registers them. A function-local static does, and gives
// RunSimulate the same values.
SimulateOptions& Opts() {
    static SimulateOptions o;
    return o;
}

int Fail(const std::string& message) {
    std::cerr << "camelrace simulate: " << message << "\n";
    return 1;
}

// Draws the race while HeadlessRace plays it: into a window at real speed, and into PNG
// files at the asked game times (from the window's frame, or from an offscreen one).
class RaceViewer {
public:
    // Pairs each file with its time by index, so the two lists must be equally long; RunSimulate
    // checks that beforehand. With neither a window nor screenshots it creates nothing and still
    // succeeds, and active() stays false.
    bool Open(const SimulateOptions& o, std::string* error) {
        world_.highQuality = o.graphics != "low";
        for (std::size_t i = 0; i < o.screenshots.size(); ++i) shots_.push_back({o.screenshotAt[i], o.screenshots[i]});
        // Frame() walks the list once with a single index, so it must be in time order: --at 5
        // given before --at 2 is still taken second.
        std::sort(shots_.begin(), shots_.end(), [](const Shot& a, const Shot& b) { return a.at < b.at; });
        if (o.window) {
            WindowOptions wo;
            wo.title = "Camel Race - simulate";
            wo.videoDriver = o.video;
            wo.hidden = o.video == "offscreen";
            watch_ = WatchWindow::Open(wo, error);
            if (!watch_) return false;
            watch_->frame().AddWorldPass(&world_);
            watch_->frame().AddWorldPass(&needles_);
            if (!o.noAudio && Settings::Global().GetBool("audio.enabled", true)) audio_ = std::make_unique<SdlAudio>();
        } else if (!shots_.empty()) {
            // Missing fonts are only reported; the run goes on and fails just when the offscreen
            // renderer itself cannot be created.
            std::string missing;
            const FontFiles fonts = FontFiles::Find({}, &missing);
            if (!missing.empty()) std::cerr << "camelrace simulate: fonts not found: " << missing << "\n";
            offscreen_ = SdlRenderer::CreateOffscreen(1280, 720, fonts, error);
            if (!offscreen_) return false;
            offscreenFrame_ = std::make_unique<FrameRenderer>(*offscreen_);
            offscreenFrame_->AddWorldPass(&world_);
            offscreenFrame_->AddWorldPass(&needles_);
        }
        return true;
    }
    // Stays true after the window is closed, so the frame hook keeps running and screenshots still
    // due are recorded as failures.
    bool active() const { return watch_ || offscreenFrame_; }
    bool closed() const { return watch_ && watch_->closed(); }

    // Once a frame, at the end of it.
    void Frame(float step) {
        if (watch_ && !watch_->closed()) watch_->Frame(step);
        if (audio_) audio_->Sync();
        // A loop, not a single test, because several shots may fall due in one frame. The small
        // tolerance accepts a clock that rounding left just short: a shot at 2.0 is taken when the
        // time reads 1.9999995.
        while (next_ < shots_.size() && Time::timeAsDouble + 1e-6 >= shots_[next_].at) {
            std::string error;
            const std::string& file = shots_[next_].file;
            bool ok = false;
            // With a window no offscreen frame is ever created, so once that window is closed
            // neither of the first two branches applies and the shot fails with the last message.
            if (watch_ && !watch_->closed())
                ok = watch_->window().SaveScreenshot(file, &error);
            else if (offscreenFrame_) {
                offscreenFrame_->DrawFrame();
                ok = Screenshot::Capture(*offscreen_, file, &error);
            } else
                error = "the window was closed";
            if (!ok) failures_.push_back(file + ": " + error);
            // Advances after a failure too; otherwise the same shot would be tried, and reported,
            // again on every following frame.
            ++next_;
        }
    }
    // Shows the last frame for a while, so the finish can be seen.
    void Linger(float seconds, float step) {
        // Keeps drawing without advancing the race, as the engine's own frames are over by now. At
        // a step of 0.02 the default call of 3 seconds draws about 150 frames, and closing the
        // window ends it early.
        if (!watch_) return;
        for (float t = 0; t < seconds && !watch_->closed(); t += step) {
            watch_->Frame(step);
            if (audio_) audio_->Sync();
        }
        // The next race has a fresh engine; nothing of this one may go on sounding.
        if (audio_) audio_->StopAll();
    }
    // Screenshots that were not written: failed, or asked for after the race ended.
    std::vector<std::string> Problems() const {
        std::vector<std::string> out = failures_;
        // Whatever lies from next_ onward was never due. For a race over at 70 s, a shot asked for
        // at 90 is listed here with its time as 90.00.
        for (std::size_t i = next_; i < shots_.size(); ++i) {
            char at[32];
            std::snprintf(at, sizeof at, "%.2f", shots_[i].at);
            out.push_back(shots_[i].file + ": the race ended before " + at + " s");
        }
        return out;
    }

private:
    struct Shot {
        float at;
        std::string file;
    };
    // Both passes are handed to the frames by address, so they are declared before the window and
    // the offscreen frame and are destroyed after them.
    WorldRenderer world_;
    NeedleRenderer needles_;
    std::unique_ptr<WatchWindow> watch_;
    std::unique_ptr<SdlAudio> audio_;  // after the window: closed before it
    std::unique_ptr<SdlRenderer> offscreen_;
    // Holds a reference to the renderer above, so it is declared after it and goes first.
    std::unique_ptr<FrameRenderer> offscreenFrame_;
    std::vector<Shot> shots_;
    std::size_t next_ = 0;
    std::vector<std::string> failures_;
};

// One race from a fresh engine, so every run starts from the same state.
HeadlessRace::Result RunOne(const SimulateOptions& o, const HeadlessRace::Options& ro, std::uint64_t seed,
                            RaceViewer* viewer = nullptr) {
    // The profile, catalogue and race selection are static state that outlives an engine. They are
    // replaced before each race so that nothing carries over from the previous seed.
    o.player.SetUp();
    UserPrefs::currentRaceInfo.reset();
    UserPrefs::SelectTrack(o.tier, o.level, o.tournament);
    Random::InitState(seed);
    EngineSettings settings;
    // The engine's fixed step is set to the race's own step, which is also the step the viewer is
    // given for each drawn frame.
    settings.fixedDeltaTime = ro.step;
    Engine engine(settings);
    InstallGameServices();
    // The control panel's labels read the term tables.
    static const bool tables = [&o] {
        Localization::LoadTables(Resources::assetsRoot() / "locale");
        return Localization::SetCurrentLanguage(o.lang == "ar" ? "ARABIC" : "ENGLISH");
    }();
    (void)tables;
    // Declared after the engine, so the hook is released before the engine is destroyed. Without a
    // viewer it stays empty and the race runs undrawn.
    Subscription drawing;
    if (viewer && viewer->active()) drawing = engine.AddEndOfFrameHook([viewer, &ro] { viewer->Frame(ro.step); });
    HeadlessRace::Result r = HeadlessRace::Run(ro);
    // Must come before Shutdown, since the last frame is still drawn from the objects of this
    // engine.
    if (viewer) viewer->Linger(3.0f, ro.step);
    engine.Shutdown();
    return r;
}

// `v` with `decimals` decimals, as the nearest double to that text, so it prints as such.
double Rounded(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return std::strtod(buf, nullptr);
}

}  // namespace

CLI::App* AddSimulateCommand(CLI::App& app) {
    SimulateOptions& o = Opts();
    CLI::App* cmd = app.add_subcommand(
        "simulate", "Run an offline race headless and print its outcome as JSON (--window to watch it)");
    cmd->add_option("--tier", o.tier, "Tier, 1 to 10")->required();
    cmd->add_option("--level", o.level, "Level, 1 to 10")->required();
    cmd->add_flag("--tournament", o.tournament, "A tournament race instead of a single race");
    cmd->add_option("--seed", o.seed, "Seed of the random draws, 0 or more")
        ->check(WholeNumberFromZero())
        ->capture_default_str();
    // The default text is always present in o.taps, so the returned option is kept as the only way
    // to see whether the user gave the flag.
    o.tapsFlag = cmd->add_option("--taps", o.taps,
                                 "The three start taps: perfect, good, ok, bad or late, comma-separated (with "
                                 "--window the player taps unless this is given)")
                     ->capture_default_str();
    o.whipFlag = cmd->add_option("--whip-policy", o.whipPolicy,
                                 "none, plain, bar-green or every-N-seconds (with --window the player whips unless "
                                 "this is given)")
                     ->capture_default_str();
    cmd->add_option("--trace", o.trace, "Write a CSV row per camel per 0.1 s of race time to this file");
    o.runsFlag = cmd->add_option("--runs", o.runs, "Run this many seeds from --seed and print the player's places");
    o.player.AddFlags(*cmd);
    cmd->add_flag("--window", o.window,
                  "Play the race in a window at real speed: mouse, touch or keys (Space starts, taps and whips, T "
                  "the timed whip, C the camera; drag to look around)");
    cmd->add_flag("--no-audio", o.noAudio, "Play no sound (also the setting audio.enabled = false)");
    cmd->add_option("--video", o.video, "SDL video driver for --window (offscreen draws without a display)");
    cmd->add_option("--graphics", o.graphics, "Graphics quality, high (dust and shadows) or low")
        ->capture_default_str();
    cmd->add_option("--lang", o.lang, "Language of the control panel: en or ar")
        ->check(CLI::IsMember({"en", "ar"}))
        ->capture_default_str();
    cmd->add_option("--screenshot", o.screenshots,
                    "Write the frame at the matching --at to this PNG file (repeatable)");
    cmd->add_option("--at", o.screenshotAt, "Game seconds after the scene loads of each --screenshot");
    return cmd;
}

int RunSimulate(const CLI::App& /*command*/, bool noAudio) {
    SimulateOptions& o = Opts();
    // The flag may stand before the subcommand or after it; either one silences the race.
    o.noAudio = o.noAudio || noAudio;
    if (o.tier < 1 || o.tier > 10) return Fail("--tier must be 1 to 10, not " + std::to_string(o.tier));
    if (o.level < 1 || o.level > 10) return Fail("--level must be 1 to 10, not " + std::to_string(o.level));
    if (const std::string problem = o.player.Problem(); !problem.empty()) return Fail(problem);
    // Zero is the unset value and means one detailed race, so the range is checked only when the
    // flag was given. An explicit --runs 0 is therefore refused.
    if (o.runsFlag->count() > 0 && (o.runs < 1 || o.runs > 100000))
        return Fail("--runs must be 1 to 100000, not " + std::to_string(o.runs));
    if (o.graphics != "high" && o.graphics != "low") return Fail("--graphics must be high or low");
    if (o.screenshots.size() != o.screenshotAt.size()) return Fail("give one --at SECONDS for each --screenshot FILE");
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused as well.
    for (float at : o.screenshotAt)
        if (!(at >= 0.0f) || at > 3600.0f) return Fail("--at must be 0 to 3600 seconds");
    const bool drawing = o.window || !o.screenshots.empty();
    if (drawing && o.runs > 0) return Fail("--window and --screenshot show one race; leave out --runs");
    HeadlessRace::Options ro;
    if (!HeadlessRace::ParseTaps(o.taps, ro.taps))
        return Fail("--taps needs three of perfect, good, ok, bad, late, e.g. perfect,good,ok");
    if (!HeadlessRace::ParseWhipPolicy(o.whipPolicy, ro.whipPolicy, ro.whipEverySeconds))
        return Fail("unknown --whip-policy \"" + o.whipPolicy + "\": use none, plain, bar-green or every-N-seconds");
    ro.personTaps = o.PersonTaps();
    // The policy text is parsed first even when a person whips, and then replaced with None, so
    // that the program does not whip alongside the player.
    if (o.PersonWhips()) ro.whipPolicy = HeadlessRace::WhipPolicy::None;

    if (o.runs > 0) {
        if (!o.trace.empty()) return Fail("--trace traces one race; leave out --runs");
        std::map<int, int> places;
        int unfinished = 0;
        double placeSum = 0, timeSum = 0;
        float best = 0, worst = 0;
        int counted = 0;
        for (int i = 0; i < o.runs; ++i) {
            // Seeds run upward from the first: --seed 5 --runs 3 plays 5, 6 and 7, and any one of
            // them can be replayed alone through --seed.
            const HeadlessRace::Result r = RunOne(o, ro, o.seed + static_cast<std::uint64_t>(i));
            // Only a run with an error and no place is left out of the places and times; one that
            // has a place is counted even if it also reports an error.
            if (!r.error.empty() && r.place == 0) {
                ++unfinished;
                continue;
            }
            ++places[r.place];
            placeSum += r.place;
            const float t = r.camels.empty() ? 0.0f : r.camels[0].finishTime;
            timeSum += t;
            // The first counted run sets both bounds. Starting the comparison from the initial 0
            // would leave the minimum at 0 for good.
            best = counted == 0 ? t : std::min(best, t);
            worst = counted == 0 ? t : std::max(worst, t);
            ++counted;
        }
        nlohmann::ordered_json j;
        j["runs"] = o.runs;
        j["firstSeed"] = o.seed;
        nlohmann::ordered_json p = nlohmann::ordered_json::object();
        // Indexing the map inserts 0 for a place never reached, so all six keys are printed
        // whatever the outcomes were.
        for (int place = 1; place <= 6; ++place) p[std::to_string(place)] = places[place];
        j["places"] = p;
        j["unfinished"] = unfinished;
        j["meanPlace"] = counted ? Rounded(placeSum / counted, 3) : 0.0;
        j["playerFinishTime"] = {{"min", Rounded(best, 2)},
                                 {"mean", counted ? Rounded(timeSum / counted, 2) : 0.0},
                                 {"max", Rounded(worst, 2)}};
        std::cout << j.dump(2) << "\n";
        // A single unfinished run makes the exit code 1, though the statistics of the others have
        // been printed.
        return unfinished ? 1 : 0;
    }

    // Lives outside the block because the sample callback holds a reference to it and writes
    // during RunOne.
    std::ofstream trace;
    if (!o.trace.empty()) {
        trace.open(o.trace, std::ios::trunc);
        if (!trace) return Fail("cannot write the trace file \"" + o.trace + "\"");
        trace << "time,camel,speed,distance\n";
        ro.onSample = [&trace](const std::vector<HeadlessRace::Options::Sample>& rows) {
            char line[128];
            for (const auto& s : rows) {
                std::snprintf(line, sizeof line, "%.1f,%s,%.3f,%.2f\n", s.time, s.camel.c_str(), s.speed, s.distance);
                trace << line;
            }
        };
    }
    RaceViewer viewer;
    if (drawing) {
        std::string error;
        if (!viewer.Open(o, &error)) {
            std::cerr << error << "\n";
            return 1;
        }
        // Closing the window ends a race the person plays; a watched one finishes unseen.
        if (ro.personTaps || o.PersonWhips()) ro.abandon = [&viewer] { return viewer.closed(); };
    }
    const HeadlessRace::Result r = RunOne(o, ro, o.seed, drawing ? &viewer : nullptr);
    bool shotsOk = true;
    for (const std::string& p : viewer.Problems()) {
        std::cerr << "camelrace simulate: screenshot " << p << "\n";
        shotsOk = false;
    }

    nlohmann::ordered_json j;
    j["seed"] = o.seed;
    // RaceInfoJson returns text; parsing it nests the race as an object instead of as one quoted
    // string.
    j["race"] = nlohmann::ordered_json::parse(RaceInfoJson(r.recordAfterTaps));
    nlohmann::ordered_json taps = nlohmann::ordered_json::array();
    for (auto s : r.taps) taps.push_back(GameplayScript::ToString(s));
    j["taps"] = taps;
    j["RaceEndRank"] = r.RaceEndRank;
    nlohmann::ordered_json camels = nlohmann::ordered_json::array();
    for (const auto& c : r.camels) {
        nlohmann::ordered_json e;
        e["camel"] = c.camel;
        e["lane"] = c.lane;
        e["finished"] = c.finished;
        e["finishTime"] = Rounded(c.finishTime, 3);
        e["finishText"] = c.finishText;
        e["whips"] = c.whips;
        e["distance"] = Rounded(c.distance, 2);
        camels.push_back(e);
    }
    j["camels"] = camels;
    j["whipsSpent"] = r.whipsSpent;
    j["place"] = r.place;
    j["completed"] = r.completed;
    if (!r.error.empty()) j["error"] = r.error;
    std::cout << j.dump(2) << "\n";
    // Tested after the JSON is printed, so a failed trace changes the exit code without costing
    // the user the result.
    if (trace.is_open() && !trace) return Fail("writing the trace file \"" + o.trace + "\" failed");
    // A missing screenshot fails the command even when the race itself was completed.
    return r.completed && shotsOk ? 0 : 1;
}
