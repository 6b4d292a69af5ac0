/*
 * Runs the client end to end inside one test process. The fixture points the base URL setting at
 * the loopback server, and a request started as a coroutine moves forward while the test ticks the
 * engine. The server handles requests on its own threads, so its tables sit behind a mutex; the
 * list of screen calls has no lock and is meant for the test's thread. A test registers its
 * answers first, then sends and pumps frames, and only then reads the recorded requests, calls and
 * dialogs.
 */
#pragma once
// What the server-client tests share: a real HTTP server on loopback that answers from a
// table and records what it received, a headless engine, screens that record what the
// parsers tell them, a dialog recorder and a log capture.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include "engine/core/Core.h"
#include "engine/platform/HttpClient.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/Settings.h"
#include "game/records/UserPrefs.h"
#include "game/server/NetworkManager.h"
#include "game/server/ParseManager.h"
#include "game/server/ServerReplies.h"
#include "game/server/ServerRequests.h"

namespace servertest {

// ---- the loopback server ----------------------------------------------------------------

struct Received {
    std::string method;
    std::string path;
    std::string body;
    // The comparator ignores case, so Header("token") also finds "Token". A header sent more than
    // once keeps all its values.
    std::multimap<std::string, std::string, httplib::detail::ci> headers;
    bool HasHeader(const std::string& name) const { return headers.count(name) != 0; }
    // A missing header and an empty one both give an empty string; HasHeader tells them apart.
    std::string Header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

// Built by position, as in Answer{status, body}, so the order of the fields matters to callers.
struct Answer {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    bool hold = false;  // wait for Release() before answering
};

class LoopbackServer {
public:
    LoopbackServer() {
        // Sends small replies at once instead of letting the socket hold them back to gather more
        // data.
        server_.set_tcp_nodelay(true);
        auto handler = [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); };
        // The pattern matches every path, so even a request nobody prepared for reaches Handle and
        // is recorded before it gets its 404.
        server_.Post(".*", handler);
        server_.Get(".*", handler);
        // Binding happens before the thread starts, so port() is valid as soon as the constructor
        // returns. The system picks a free port, which lets several test processes run side by
        // side.
        port_ = server_.bind_to_any_port("127.0.0.1");
        // Listening blocks, hence the thread. The loop after it waits until the server runs, so
        // that a stop() right after construction can't come before the start.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The order matters: a handler still waiting on a held answer would keep the server from
    // finishing, so it is released first. The join comes last, since destroying a thread that is
    // still joinable ends the process.
    ~LoopbackServer() {
        Release();
        server_.stop();
        thread_.join();
    }

    int port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // Replaces any earlier answer for the path. Handle works on a copy, so a request already
    // waiting keeps the answer it found on arrival.
    void On(const std::string& path, Answer answer) {
        std::lock_guard lock(mutex_);
        answers_[path] = std::move(answer);
    }
    void OnJson(const std::string& path, const std::string& body, int status = 200) { On(path, Answer{status, body}); }

    // Returns a copy, so a test can walk through it while handlers go on adding requests.
    std::vector<Received> received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }
    // Takes no lock itself, because received() locks the same mutex and it can't be locked twice
    // by one thread.
    std::vector<Received> ReceivedAt(const std::string& path) const {
        std::vector<Received> out;
        for (auto& r : received())
            if (r.path == path) out.push_back(r);
        return out;
    }
    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return received_.size();
    }
    // Trails count() while answers are held: with one request waiting, count() is 1 and this is 0.
    // It goes up just before the handler returns, so the client may not have the reply yet.
    std::size_t answered() const {
        std::lock_guard lock(mutex_);
        return answered_;
    }
    // Opens the gate for good: released_ is never set back, so later answers marked hold go out
    // without waiting. The lock is dropped before notifying, so that the woken handlers can take
    // it.
    void Release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        cv_.notify_all();
    }

private:
    // Runs on the server's worker threads, possibly several at once. The request is recorded
    // before any waiting, which lets a test see a held request arrive and act while it is pending.
    void Handle(const httplib::Request& req, httplib::Response& res) {
        Answer answer{404, R"({"status":false,"result":"no such path"})"};
        {
            std::unique_lock lock(mutex_);
            Received r{req.method, req.path, req.body, {}};
            for (const auto& [k, v] : req.headers) r.headers.emplace(k, v);
            received_.push_back(std::move(r));
            if (auto it = answers_.find(req.path); it != answers_.end()) answer = it->second;
            // The wait gives up the mutex, so other requests and the test's reads carry on
            // meanwhile. The predicate handles stray wake-ups and a Release() that came first.
            if (answer.hold) cv_.wait(lock, [this] { return released_; });
        }
        res.status = answer.status;
        res.set_content(answer.body, answer.contentType.c_str());
        std::lock_guard lock(mutex_);
        ++answered_;
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::map<std::string, Answer> answers_;
    std::vector<Received> received_;
    std::size_t answered_ = 0;
    bool released_ = false;
};

// A loopback port nothing listens on.
inline int UnusedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    // The port comes back in network byte order and has to be converted before it can go into a
    // URL.
    return ntohs(addr.sin_port);
}

// ---- screens that record what they are told ---------------------------------------------

inline std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}
inline void Rec(std::string what) { Calls().push_back(std::move(what)); }
inline std::string B(bool b) { return b ? "true" : "false"; }
// Prints only the fields that are set: both give {status=true,result=ok}, a lone status
// {status=false}, and neither {}.
inline std::string Map(const AnswerMap& m) {
    return std::string("{") + (m.status ? "status=" + B(*m.status) : "") + (m.status && m.result ? "," : "") +
           (m.result ? "result=" + *m.result : "") + "}";
}

// Stands in for every screen at once: it implements every reply interface and records
// each call under the screen class its object name stands for, so a call through the wrong
// interface, or to the wrong screen, shows.
class AnyScreen : public Behaviour,
                  public SignUpReply,
                  public SignInReply,
                  public LoginReply,
                  public ProfileReply,
                  public PurchaseReply,
                  public SellFailureReply,
                  public ConsumeReply,
                  public CleanReply,
                  public ChangeNameReply,
                  public ApiTextReply,
                  public EventReply,
                  public ObjectReply,
                  public StatusReply,
                  public OtpReply,
                  public PhotoReply,
                  public SendOtpReply,
                  public CurrencyFailureReply,
                  public TrainingFailureReply {
public:
    void SignUpResponse(const std::string& r) override { Say("SignUpResponse(" + r + ")"); }
    void SignInResponse(const std::string& r) override { Say("SignInResponse(" + r + ")"); }
    void LoginResponse(const std::string& r) override { Say("LoginResponse(" + r + ")"); }
    void UserProfileResponse(const std::string& r) override { Say("UserProfileResponse(" + r + ")"); }
    void isBuyDone(const AnswerMap& m) override { Say("isBuyDone(" + Map(m) + ")"); }
    void FailedSelling() override { Say("FailedSelling()"); }
    void ConsumeResponse(const std::string& r) override { Say("ConsumeResponse(" + r + ")"); }
    void CleanResponse(const std::string& r) override { Say("CleanResponse(" + r + ")"); }
    void ChangeNameResponse(const std::string& r) override { Say("ChangeNameResponse(" + r + ")"); }
    // Differs from APIResponse below only in the case of two letters, so expected lines must be
    // spelled exactly.
    void ApiResponse(const std::string& r) override { Say("ApiResponse(" + r + ")"); }
    void EventResponse(bool ok) override { Say("EventResponse(" + B(ok) + ")"); }
    // A null pointer is recorded as "null" rather than dereferenced. Objects are dumped without
    // spaces.
    void APIResponse(const nlohmann::json* j) override { Say("APIResponse(" + (j ? j->dump() : "null") + ")"); }
    void APIResponse(bool s) override { Say("APIResponse(" + B(s) + ")"); }
    void OtpAPIResponse(bool s) override { Say("OtpAPIResponse(" + B(s) + ")"); }
    void PhotoUploaded(bool s) override { Say("PhotoUploaded(" + B(s) + ")"); }
    void SendOtpResponse(bool s) override { Say("SendOtpResponse(" + B(s) + ")"); }
    void UpdateCurrencyFailed() override { Say("UpdateCurrencyFailed()"); }
    void TrainingFailed(const std::string& r) override { Say("TrainingFailed(" + r + ")"); }

private:
    // The screen class behind each object name the parsers know.
    std::string Who() const {
        static const std::map<std::string, std::string> screens = {{"Menus", "Menus"},
                                                                   {"StartupScene", "StartupMenu"},
                                                                   {"LoginScene", "LoginMenu"},
                                                                   {"SignUpScene", "SignUpMenu"},
                                                                   {"ForgotPasswordScene", "ForgotPasswordMenu"},
                                                                   {"MainMenu", "MainMenu"},
                                                                   {"PlayerLog", "PlayerProfileMenu"},
                                                                   {"Settings", "SettingsMenu"},
                                                                   {"LogoCreation", "LogoCreationMenu"},
                                                                   {"Tiers", "TiersMenue"},
                                                                   {"Leaderboard", "LeaderBoardMenu"},
                                                                   {"DailyReward", "DailyRewardMenu"},
                                                                   {"Food & Drink", "FoodNDrinkMenu"},
                                                                   {"Medicine", "MedicineMenu"},
                                                                   {"Feeding & Cleaning", "FeedNCleanMenu"},
                                                                   {"MyFarm", "MyFarmMenu"},
                                                                   {"Upgrades", "UpgradeScreen"},
                                                                   {"Store", "StoreMenu"},
                                                                   {"Camels", "CamelsOnSale"},
                                                                   {"Training Camel(Clone)", "CamelTrainingHandler"}};
        // A name not in the table stands for itself, so calls to a screen made as "Sender" are
        // recorded under "Sender".
        auto it = screens.find(gameObject().name);
        return it != screens.end() ? it->second : gameObject().name;
    }
    // Builds the line that tests compare: LoginResponse("ok") on the object "LoginScene" becomes
    // "LoginMenu.LoginResponse(ok)".
    void Say(const std::string& call) const { Rec(Who() + "." + call); }
};

struct DialogRecorder : ServerDialogs {
    struct Shown {
        std::string parent, title, message;
    };
    std::vector<Shown> shown;
    void ShowDialog(Transform& parent, const std::string& title, const std::string& message) override {
        // Keeps the parent's name and not a reference to it, so the entry can still be read after
        // the object is gone.
        shown.push_back({parent.gameObject().name, title, message});
    }
};

// ---- log capture ------------------------------------------------------------------------

class LogCapture {
public:
    // Adds a sink to the default logger instead of replacing it, so normal output continues. The
    // level drops to debug so that debug messages are captured too, and the old level is saved
    // first.
    LogCapture() : sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(out_)) {
        previousLevel_ = spdlog::default_logger()->level();
        spdlog::default_logger()->sinks().push_back(sink_);
        spdlog::default_logger()->set_level(spdlog::level::debug);
    }
    // Takes out only its own sink, found by pointer. This has to happen before out_ is destroyed,
    // since the logger would otherwise write to a dead stream.
    ~LogCapture() {
        auto& sinks = spdlog::default_logger()->sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
        spdlog::default_logger()->set_level(previousLevel_);
    }
    // The sink's lock doesn't cover this read, so call it when no other thread is logging.
    std::string text() const { return out_.str(); }

private:
    // Declared before sink_, which keeps a reference to it: members are built in this order and
    // destroyed in reverse.
    std::ostringstream out_;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
    spdlog::level::level_enum previousLevel_;
};

// ---- the fixture --------------------------------------------------------------------------

class ServerTest : public ::testing::Test {
protected:
    // The state is reset before the engine is built, so the engine starts on in-memory
    // preferences. The server must exist before its address can be set, and old overrides are
    // cleared first because clearing later would remove that address. A derived fixture calls this
    // before its own setup.
    void SetUp() override {
        Calls().clear();
        ResetState();
        EngineSettings s;
        s.assetsRoot = Engine::DefaultAssetsRoot();
        s.loadBuildTable = false;
        engine = std::make_unique<Engine>(s);
        server = std::make_unique<LoopbackServer>();
        Settings::Global().ClearOverrides();
        Settings::Global().SetOverride(NetworkManager::SettingKeys::BaseUrl, server->base());
        ParseManager::SetDialogs(&dialogs);
    }
    // Detaches the dialog recorder first, as it is a member of this fixture and goes away with it.
    // The engine goes before the server, so no frame runs against a server that is gone.
    void TearDown() override {
        ParseManager::SetDialogs(nullptr);
        engine.reset();
        server.reset();
        Settings::Global().ClearOverrides();
        ResetState();
        Calls().clear();
    }
    // Static and independent of the engine, since it runs both before the engine is built and
    // after it is destroyed.
    static void ResetState() {
        PlayerPrefs::OpenInMemory();
        ParseManager::Install();
        UserPrefs::ResetState();
    }

    // A screen object named as the parsers know it.
    AnyScreen* Screen(const std::string& name) {
        GameObject* go = GameObject::Create(name);
        return go->AddComponent<AnyScreen>();
    }

    // Steps frames (1/60 s of game time each) until `done` holds; gives up after a generous
    // wall-clock bound so a broken transport fails the test instead of hanging it.
    bool PumpUntil(const std::function<bool()>& done, double wallSeconds = 15) {
        // The limit is in real time because the server works in real time, however fast the frames
        // go by. The condition is tested before the first tick, so one that already holds costs no
        // frame.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            engine->Tick(1.0f / 60.0f);
            // Gives the network threads room to work. Sixty frames are one second of game time but
            // take at least 12 ms of real time.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    // Steps `frames` frames.
    void Pump(int frames) {
        for (int i = 0; i < frames; ++i) {
            engine->Tick(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    // Sends one request from `starter` and steps frames until its routine has ended (the
    // answer parsed, or the failure handed over). Follow-up requests may still be running.
    void Post(Behaviour* starter, std::optional<RequestData> body, const std::string& path,
              ParseManager::ParserType type, bool token, GameObject* target) {
        // Shared with the coroutine, which can outlive this function when the wait times out; a
        // plain local would then be written after its end.
        auto done = std::make_shared<bool>(false);
        starter->StartCoroutine(
            Finished(NetworkManager::Instance()->PostRequest(std::move(body), path, type, token, target), done));
        // A failed ASSERT leaves only this helper, so the calling test continues with its next
        // line.
        ASSERT_TRUE(PumpUntil([&] { return *done; })) << "no answer from " << path;
    }
    // The same for a request value.
    void Send(Behaviour* starter, ServerRequests::Request request, GameObject* target) {
        // Copied now because the request is moved away below, while the failure message still
        // needs the path.
        const std::string path = request.endpoint->path;
        auto done = std::make_shared<bool>(false);
        starter->StartCoroutine(Finished(NetworkManager::Instance()->PostRequest(std::move(request), target), done));
        ASSERT_TRUE(PumpUntil([&] { return *done; })) << "no answer from " << path;
    }
    // Takes both parameters by value so that they live in the coroutine's own frame; references
    // could dangle once the caller has returned.
    static Routine Finished(Routine inner, std::shared_ptr<bool> done) {
        co_await std::move(inner);
        *done = true;
    }
    // Waits until the server has received `n` requests at `path`.
    bool WaitForRequests(const std::string& path, std::size_t n) {
        // Counts from the start of the test, not from this call: to wait for a second request at
        // the same path, pass 2. Held requests count as well, as they are recorded before they
        // wait.
        return PumpUntil([&] { return server->ReceivedAt(path).size() >= n; });
    }

    std::unique_ptr<Engine> engine;
    std::unique_ptr<LoopbackServer> server;
    DialogRecorder dialogs;
};

using Lines = std::vector<std::string>;

}  // namespace servertest
