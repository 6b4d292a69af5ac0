// The picture cache and the background priority against a real HTTP server on loopback: a
// second start downloads nothing it has, a changed picture is fetched again, a damaged
// cache file is ignored and replaced, no request header reaches the disk, and an API call
// sent after a page of pictures does not wait behind them.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <httplib.h>

#include "TempDir.h"
#include "engine/platform/HttpCache.h"
#include "engine/platform/HttpClient.h"

namespace {

using namespace std::chrono_literals;

// Pictures with validators, as a server or a CDN sends them; counts what it sends in full.
class PictureServer {
public:
    // The port is bound before the thread starts, so port_ is set before Url can use it. The wait
    // for is_running keeps the first request from arriving before the server listens.
    PictureServer() {
        server_.new_task_queue = [] { return new httplib::ThreadPool(4); };
        server_.set_keep_alive_timeout(60);
        server_.set_tcp_nodelay(true);
        server_.Get("/pic/(.*)", [this](const httplib::Request& req, httplib::Response& res) {
            // The lock is held through the delay, so pictures are served one at a time: twenty at
            // 100 ms take about two seconds. The /api handler takes no lock and needs only a free
            // worker.
            std::lock_guard<std::mutex> lock(mutex_);
            // One entry per picture request, recorded whatever the answer turns out to be.
            seenConditional_.push_back(req.has_header("If-None-Match") || req.has_header("If-Modified-Since"));
            if (delay_ > 0ms) std::this_thread::sleep_for(delay_);
            const std::string etag = "\"v" + std::to_string(version_) + "\"";
            // The version is the day of the month, so it has to stay a single digit: 2 gives "02".
            // The date is compared below as text, not as a time.
            const std::string lastModified = "Wed, 0" + std::to_string(version_) + " Dec 2026 10:00:00 GMT";
            if (useEtag_) res.set_header("ETag", etag);
            if (useLastModified_) res.set_header("Last-Modified", lastModified);
            if (noStore_) res.set_header("Cache-Control", "no-store");
            // The date decides only when ETags are off, since If-None-Match takes precedence in
            // HTTP. At version 2 a request that still carries "v1" falls through to the full body.
            if ((useEtag_ && req.get_header_value("If-None-Match") == etag) ||
                (!useEtag_ && useLastModified_ && req.get_header_value("If-Modified-Since") == lastModified)) {
                res.status = 304;
                return;
            }
            // Reached only past the 304 branch, so answers without a body are not counted.
            ++fullBodies_;
            // The body names both picture and version, "picture a.png v1" for example, so a test
            // can tell a stale copy from a new one.
            res.set_content("picture " + req.matches[1].str() + " v" + std::to_string(version_), "image/png");
        });
        server_.Get("/api", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content("{\"status\":true}", "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(1ms);
    }
    ~PictureServer() {
        // stop() makes listen_after_bind return. Without it the join would wait forever, and a
        // thread destroyed while still joinable ends the program.
        server_.stop();
        thread_.join();
    }
    std::string Url(const std::string& name) const { return "http://127.0.0.1:" + std::to_string(port_) + name; }
    int fullBodies() {
        std::lock_guard<std::mutex> lock(mutex_);
        return fullBodies_;
    }
    // Returns a copy made under the lock, because workers may still be appending.
    std::vector<bool> seenConditional() {
        std::lock_guard<std::mutex> lock(mutex_);
        return seenConditional_;
    }
    // Also clears both counters, so checks made after a Set see only the requests that followed
    // it. Set(1) alone brings back both validators and no delay.
    void Set(int version, bool etag = true, bool lastModified = true, bool noStore = false,
             std::chrono::milliseconds delay = 0ms) {
        std::lock_guard<std::mutex> lock(mutex_);
        version_ = version, useEtag_ = etag, useLastModified_ = lastModified, noStore_ = noStore, delay_ = delay;
        fullBodies_ = 0;
        seenConditional_.clear();
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    // Guards the members declared below it, which the server's workers and the test thread share.
    std::mutex mutex_;
    int version_ = 1;
    bool useEtag_ = true, useLastModified_ = true, noStore_ = false;
    std::chrono::milliseconds delay_ = 0ms;
    int fullBodies_ = 0;
    std::vector<bool> seenConditional_;
};

// Drives the client until every call is done, for at most 20 seconds. A timeout fails the test but
// returns only from this function, so the caller still runs on with unfinished calls.
void Await(HttpClient& client, const std::vector<std::shared_ptr<HttpCall>>& calls) {
    const auto until = std::chrono::steady_clock::now() + 20s;
    for (;;) {
        client.Poll();
        bool all = true;
        for (const auto& c : calls) all = all && c->done();
        if (all) return;
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "requests did not finish";
        std::this_thread::sleep_for(1ms);
    }
}

HttpRequest Picture(const std::string& url) {
    HttpRequest r;
    r.url = url;
    r.priority = HttpRequest::Priority::Background;
    r.useDiskCache = true;
    // FilesAreNamedByAHashAndHoldNoRequestHeader searches the cache file for this exact value, so
    // the two must change together.
    r.headers = {{"token", "secret-token-123"}};
    return r;
}

// Fetches each link with a fresh client (a new start of the game) and returns the bodies.
std::vector<std::string> Start(PictureServer& server, const std::vector<std::string>& names) {
    // Nothing held in a client object carries over from one start to the next, which leaves the
    // shared disk cache to do it.
    HttpClient client;
    std::vector<std::shared_ptr<HttpCall>> calls;
    // The pointers must be held until the answers arrive: a call whose last pointer goes away
    // leaves the queue, as the last test checks.
    for (const auto& n : names) calls.push_back(client.Send(Picture(server.Url("/pic/" + n))));
    Await(client, calls);
    std::vector<std::string> bodies;
    for (const auto& c : calls) {
        EXPECT_TRUE(c->response().error.empty()) << c->response().error;
        // A 304 must not show through to the caller. A picture taken from the cache is reported as
        // a plain 200 with its full body.
        EXPECT_EQ(c->response().status, 200);
        bodies.push_back(c->response().body);
    }
    return bodies;
}

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Installs a shared cache in a temporary folder for each test. TearDown runs before the members
// are destroyed, so the shared cache is taken out before its folder goes, and the server, declared
// last, stops first.
class HttpCacheTest : public ::testing::Test {
protected:
    void SetUp() override { HttpCache::SetShared(std::make_shared<HttpCache>(dir.path() / "pictures")); }
    void TearDown() override { HttpCache::SetShared(nullptr); }
    TempDir dir;
    PictureServer server;
};

// Each pass runs four starts with five pictures, and the full bodies sent must be 5, 0, 5 and 0:
// cold, unchanged, changed, unchanged again.
TEST_F(HttpCacheTest, SecondStartDownloadsNothingAndAChangedPictureComesAgain) {
    const std::vector<std::string> names = {"a.png", "b.png", "c.png", "d.png", "e.png"};
    // Either validator alone is enough to ask with.
    for (auto [etag, lastModified] : {std::pair{true, true}, {true, false}, {false, true}}) {
        const std::string what =
            std::string("etag ") + (etag ? "on" : "off") + ", last-modified " + (lastModified ? "on" : "off");
        // Each pass must begin cold, or version 2 files from the pass before would still be there.
        // The installed cache object stays in place and has to cope with its folder disappearing.
        std::filesystem::remove_all(dir.path() / "pictures");
        server.Set(1, etag, lastModified);
        EXPECT_EQ(Start(server, names)[0], "picture a.png v1") << what;
        EXPECT_EQ(server.fullBodies(), 5) << what;

        // The same settings again, only to clear the counters.
        server.Set(1, etag, lastModified);
        EXPECT_EQ(Start(server, names)[4], "picture e.png v1") << what;
        EXPECT_EQ(server.fullBodies(), 0) << what << ": the second start downloaded pictures it had";
        // No full bodies together with five conditional requests means that the server was asked
        // about every picture and answered 304, not that the requests were skipped.
        EXPECT_EQ(server.seenConditional(), std::vector<bool>(5, true)) << what;

        // A new version changes both validators, so none of the kept copies match.
        server.Set(2, etag, lastModified);
        EXPECT_EQ(Start(server, names)[1], "picture b.png v2") << what;
        EXPECT_EQ(server.fullBodies(), 5) << what;
        server.Set(2, etag, lastModified);
        EXPECT_EQ(Start(server, names)[1], "picture b.png v2") << what << ": the new version is the one kept";
        EXPECT_EQ(server.fullBodies(), 0) << what;
    }
}

TEST_F(HttpCacheTest, DamagedFilesAreIgnoredAndReplaced) {
    const std::string url = server.Url("/pic/a.png");
    // A second cache object on the same folder, used only to learn which file belongs to the link.
    const HttpCache cache(dir.path() / "pictures");
    const std::filesystem::path file = cache.FileFor(url);
    const struct {
        const char* damage;
        std::function<std::string(const std::string&)> apply;
    } damages[] = {
        {"cut short", [](const std::string& s) { return s.substr(0, s.size() - 3); }},
        {"a byte of the picture changed", [](const std::string& s) { return s.substr(0, s.size() - 1) + "X"; }},
        {"garbage", [](const std::string&) { return std::string("\x89PNG\r\n\x1a\n not ours"); }},
        {"empty", [](const std::string&) { return std::string(); }},
        {"a header line without a value",
         [](const std::string& s) { return "camelrace-http-cache 1\nlength\n\n" + s; }},
        {"a length that is no number",
         [](const std::string& s) {
             // The length is too large for a 64-bit integer, so reading it has to end in a
             // rejected entry and not in a wrapped number or an escaping exception.
             return std::string("camelrace-http-cache 1\netag: \"v1\"\nlength: 99999999999999999999999\n\n") + s;
         }},
    };
    for (const auto& d : damages) {
        server.Set(1);
        // Every round needs a good entry to damage; the round before must have left one or this
        // start downloads it.
        ASSERT_EQ(Start(server, {"a.png"})[0], "picture a.png v1");
        ASSERT_TRUE(std::filesystem::exists(file));
        const std::string good = ReadFile(file);
        {
            // The inner scope closes the stream, so the damage is on disk before the next start
            // reads it.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << d.apply(good);
        }
        server.Set(1);
        EXPECT_EQ(Start(server, {"a.png"})[0], "picture a.png v1") << d.damage;
        // Exactly one request, and without a validator: a 304 here would leave the client with no
        // usable body.
        EXPECT_EQ(server.seenConditional(), std::vector<bool>{false}) << d.damage << ": asked with a damaged copy";
        // Equality byte for byte also means that an entry depends only on the answer. Storing
        // something that varies, such as the time of saving, would break this check.
        EXPECT_EQ(ReadFile(file), good) << d.damage << ": not replaced";
    }
}

TEST_F(HttpCacheTest, FilesAreNamedByAHashAndHoldNoRequestHeader) {
    server.Set(1);
    Start(server, {"a.png"});
    const HttpCache cache(dir.path() / "pictures");
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir.path() / "pictures")) files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], cache.FileFor(server.Url("/pic/a.png")));
    // 64 characters of hash and 6 of ".entry" make 70.
    EXPECT_EQ(files[0].filename().string().size(), 64u + std::string(".entry").size());
    const std::string text = ReadFile(files[0]);
    EXPECT_EQ(text.find("secret-token-123"), std::string::npos);
    // The newline matters: the stored body contains "picture a.png v1", so a search for "a.png"
    // alone would find the picture itself.
    EXPECT_EQ(text.find("a.png\n"), std::string::npos) << "the link is not stored";
}

TEST_F(HttpCacheTest, AnswersWithoutAValidatorOrMarkedNoStoreAreNotKept) {
    for (auto [etag, lastModified, noStore] : {std::tuple{false, false, false}, {true, true, true}}) {
        std::filesystem::remove_all(dir.path() / "pictures");
        server.Set(1, etag, lastModified, noStore);
        Start(server, {"a.png"});
        server.Set(1, etag, lastModified, noStore);
        Start(server, {"a.png"});
        // The second Set cleared the count, so this 1 is the second start downloading again.
        EXPECT_EQ(server.fullBodies(), 1);
        EXPECT_FALSE(std::filesystem::exists(HttpCache(dir.path() / "pictures").FileFor(server.Url("/pic/a.png"))));
    }
}

TEST_F(HttpCacheTest, WithoutACacheInstalledEveryStartDownloads) {
    HttpCache::SetShared(nullptr);
    server.Set(1);
    Start(server, {"a.png"});
    Start(server, {"a.png"});
    // There is no Set between the two starts, so both downloads are counted.
    EXPECT_EQ(server.fullBodies(), 2);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "pictures"));
}

// Twenty slow pictures, then the call the player waits for: it is answered while most of
// the pictures still wait, not after all of them.
TEST_F(HttpCacheTest, AnApiCallSentAfterAPageOfPicturesGoesFirst) {
    // Without a cache the pictures must all come from the server in full.
    HttpCache::SetShared(nullptr);
    server.Set(1, true, true, false, 100ms);
    HttpClient client;
    std::vector<std::shared_ptr<HttpCall>> pictures;
    for (int i = 0; i < 20; ++i) pictures.push_back(client.Send(Picture(server.Url("/pic/" + std::to_string(i)))));
    // Nothing has been polled yet, so the count covers calls that wait as well as any already
    // started.
    EXPECT_EQ(client.pending(), 20u);
    HttpRequest api;
    api.url = server.Url("/api");
    std::shared_ptr<HttpCall> call = client.Send(api);
    Await(client, {call});
    EXPECT_EQ(call->response().status, 200);
    int picturesDone = 0;
    for (const auto& p : pictures) picturesDone += p->done();
    // Only pictures that already had a transfer slot may finish before the API call. More than
    // that would mean waiting pictures were started ahead of it.
    EXPECT_LE(picturesDone, int(HttpClient::MaxBackgroundTransfers));

    // The pictures still all arrive, in order of sending.
    Await(client, pictures);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(pictures[i]->response().body, "picture " + std::to_string(i) + " v1");
    // A picture dropped while it waits leaves the queue.
    std::shared_ptr<HttpCall> dropped;
    // Each assignment releases the call before it, so seven are dropped inside the loop and the
    // eighth by the reset.
    for (int i = 0; i < 8; ++i) dropped = client.Send(Picture(server.Url("/pic/x")));
    dropped.reset();
    const auto until = std::chrono::steady_clock::now() + 20s;
    // The deadline turns a call that never leaves the queue into a failed check below instead of a
    // hang.
    while (client.pending() > 0 && std::chrono::steady_clock::now() < until) {
        client.Poll();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(client.pending(), 0u);
}

}  // namespace
