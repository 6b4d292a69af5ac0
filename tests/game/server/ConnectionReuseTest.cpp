// Many requests at once against a server that gives every open connection its own worker
// for as long as the connection is kept alive, as the embedded game server does. When the
// client opened a connection per request, the workers sat on the first, idle connections
// and every other request hung until its time-out; the store's page of pictures did that
// to the profile request the sign-up answer had just started.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "TempDir.h"
#include "engine/core/Core.h"
#include "engine/platform/HttpClient.h"
#include "tools/gameserver/GameServer.h"

namespace {

HttpRequest Get(const std::string& url) {
    HttpRequest r;
    r.url = url;
    return r;
}

HttpRequest PostJson(const std::string& url, std::string body) {
    HttpRequest r;
    r.method = HttpRequest::Method::Post;
    r.url = url;
    r.headers = {{"Content-Type", "application/json"}, {"token", ""}};
    r.body = std::move(body);
    return r;
}

// Starts requests from inside a routine, the way screens do: one after another answer has
// arrived, while that answer's call is still held.
class Requester : public Behaviour {
public:
    HttpClient* client = nullptr;
    std::vector<std::shared_ptr<HttpCall>> calls;

    std::shared_ptr<HttpCall> Send(HttpRequest request) {
        calls.push_back(client->Send(std::move(request)));
        return calls.back();
    }
    // Waits for `first`, then sends `next` from the same routine frame.
    Routine Then(std::shared_ptr<HttpCall> first, std::vector<HttpRequest> next) {
        HttpCall* pending = first.get();
        co_await WaitUntil([pending] { return pending->done(); });
        for (HttpRequest& r : next) Send(std::move(r));
    }
};

// A cpp-httplib server shaped like the embedded one: four workers, connections kept for a
// minute, so a stall cannot end by itself within the test's bound.
class WorkerPerConnectionServer {
public:
    WorkerPerConnectionServer() {
        server_.new_task_queue = [] { return new httplib::ThreadPool(4); };
        server_.set_keep_alive_timeout(60);
        server_.set_tcp_nodelay(true);
        auto answer = [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(R"({"status":true,"path":")" + req.path + R"("})", "application/json");
        };
        server_.Get(".*", answer);
        server_.Post(".*", answer);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~WorkerPerConnectionServer() {
        server_.stop();
        thread_.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

class ConnectionReuseTest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineSettings s;
        s.assetsRoot = Engine::DefaultAssetsRoot();
        s.loadBuildTable = false;
        engine = std::make_unique<Engine>(s);
        client = std::make_unique<HttpClient>();
        poll = client->AttachTo(*engine);
        requester = GameObject::Create("Requester")->AddComponent<Requester>();
        requester->client = client.get();
    }
    void TearDown() override {
        poll = {};
        requester = nullptr;
        engine.reset();
        // The client first: its idle connections would hold the servers' workers, and so
        // their shutdown, for the whole keep-alive time.
        client.reset();
        plainServer.reset();
        gameServer.Stop();
    }

    // Steps frames until every call the requester made is done. A stalled request would
    // need the server's whole keep-alive time; the bound in frames is far below that and far
    // above what loopback needs (a couple of frames per request on each connection).
    bool AllDoneWithin(int frames) {
        for (int i = 0; i < frames; ++i) {
            bool all = true;
            for (const auto& c : requester->calls) all = all && c->done();
            if (all) return true;
            engine->Tick(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    void ExpectAllAnswered() {
        for (const auto& c : requester->calls) {
            SCOPED_TRACE(c->url());
            EXPECT_TRUE(c->done());
            EXPECT_EQ(c->response().error, "");
            EXPECT_EQ(c->response().status, 200);
            EXPECT_FALSE(c->response().body.empty());
        }
    }

    TempDir dataDir;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<HttpClient> client;
    Subscription poll;
    Requester* requester = nullptr;
    std::unique_ptr<WorkerPerConnectionServer> plainServer;
    gameserver::EmbeddedServer gameServer;
};

}  // namespace

TEST_F(ConnectionReuseTest, BurstsFinishAgainstAServerWithAWorkerPerConnection) {
    static_assert(HttpClient::MaxConnectionsPerHost <= 4, "more connections than the embedded server has workers");
    plainServer = std::make_unique<WorkerPerConnectionServer>();
    const std::string base = plainServer->base();
    struct Case {
        const char* name;
        int gets;
        int posts;
        int followUps;  // POSTs sent from the routine that handled the first answer
    };
    const std::vector<Case> cases = {
        {"a page of pictures", 24, 0, 0},
        {"a burst of posts with bodies", 0, 16, 0},
        {"a follow-up request started while a page of pictures loads", 24, 1, 1},
        {"two requests at once, then a burst", 12, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        requester->calls.clear();
        std::shared_ptr<HttpCall> first;
        for (int i = 0; i < c.posts; ++i) {
            auto call =
                requester->Send(PostJson(base + "/post/" + std::to_string(i), R"({"n":)" + std::to_string(i) + "}"));
            if (!first) first = call;
        }
        for (int i = 0; i < c.gets; ++i) requester->Send(Get(base + "/pictures/" + std::to_string(i) + ".png"));
        if (c.followUps > 0) {
            std::vector<HttpRequest> next;
            for (int i = 0; i < c.followUps; ++i) next.push_back(PostJson(base + "/users/id", R"({"id":"7"})"));
            requester->StartCoroutine(requester->Then(first, std::move(next)));
            // The follow-ups are sent once the first answer is in: wait for them to exist.
            const std::size_t expected = static_cast<std::size_t>(c.gets + c.posts + c.followUps);
            for (int i = 0; i < 3000 && requester->calls.size() < expected; ++i) {
                engine->Tick(1.0f / 60.0f);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ASSERT_EQ(requester->calls.size(), expected) << "the first answer never arrived";
        }
        ASSERT_TRUE(AllDoneWithin(3000)) << client->pending() << " requests still hanging";
        ExpectAllAnswered();
    }
}

// The reported case end to end against the real embedded game server: the store answer
// brings a page of picture links; while they load, a guest signs up, and the sign-up's
// answer starts the profile request.
TEST_F(ConnectionReuseTest, SignUpAndProfileWhileTheStorePicturesLoad) {
    gameServer = gameserver::StartEmbedded(dataDir.path());
    ASSERT_TRUE(gameServer.Running());
    const std::string base = gameServer.BaseUrl();

    auto store = requester->Send(PostJson(base + "/store", "{}"));
    ASSERT_TRUE(AllDoneWithin(3000));
    ASSERT_EQ(store->response().status, 200);
    std::vector<std::string> pictures;
    const std::regex link(R"re("(http://127\.0\.0\.1:[0-9]+/pictures/[^"]+\.png)")re");
    const std::string& body = store->response().body;
    for (auto it = std::sregex_iterator(body.begin(), body.end(), link); it != std::sregex_iterator(); ++it)
        pictures.push_back((*it)[1]);
    ASSERT_GT(pictures.size(), 2 * HttpClient::MaxConnectionsPerHost) << "the store lists too few pictures to show it";

    for (const std::string& url : pictures) requester->Send(Get(url));
    auto signUp = requester->Send(PostJson(base + "/signup", R"({"deviceId":"connection-reuse-test"})"));
    std::vector<HttpRequest> profile;
    profile.push_back(PostJson(base + "/users/id", "{}"));
    requester->StartCoroutine(requester->Then(signUp, std::move(profile)));

    ASSERT_TRUE(AllDoneWithin(6000)) << client->pending() << " requests still hanging";
    ASSERT_EQ(requester->calls.size(), pictures.size() + 3);
    ExpectAllAnswered();
    EXPECT_EQ(requester->calls.back()->url(), base + "/users/id");
}
