// The transport against a real HTTP server on loopback: what goes over the wire (bodies,
// headers), what reaches the log, how failures reach the parsers, requests that end with
// their screen, and picture downloads.

#include "ServerTestSupport.h"

#include "engine/platform/HttpClient.h"
#include "engine/platform/ImageDecoder.h"
#include "engine/ui/RawImage.h"
#include "game/records/Categories.h"

using namespace servertest;
using PT = ParseManager::ParserType;

namespace {

// A picture of noise, so its PNG is about as large as its pixels.
std::string Png(int w, int h) {
    Texture2D t(w, h);
    // The fixed seed gives the same picture on each run, so sizes compared with a byte limit do
    // not vary between runs.
    std::uint32_t x = 12345;
    for (auto& p : t.pixels) {
        x = x * 1664525u + 1013904223u;
        // Takes the top eight bits: in a generator that wraps at 32 bits the low bits repeat after
        // a short cycle, and PNG would compress that well, defeating the purpose.
        p = static_cast<std::uint8_t>(x >> 24);
    }
    const auto bytes = ImageDecoder::EncodePng(t);
    return std::string(bytes.begin(), bytes.end());
}

// Adds to the server fixture a screen to send from and an /echo path that answers success, for
// tests that care about the request and not the answer.
class NetworkManagerTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        starter = Screen("Starter");
        server->OnJson("/echo", R"({"status":true})");
    }
    HttpClient& client() { return NetworkManager::Instance()->client(); }
    AnyScreen* starter = nullptr;
};

// ---- what goes over the wire --------------------------------------------------------------

TEST_F(NetworkManagerTest, BodiesAreWrittenByTheValueRules) {
    struct Case {
        const char* name;
        std::optional<RequestData> body;
        std::string expected;
    };
    // The less obvious rows: 9000000000 does not fit in 32 bits and must not be cut, bytes go as
    // an array of numbers, and the stray byte 0xFF becomes EF BF BD, the UTF-8 form of the
    // replacement character. For the repeated key, a stays before b but carries the later value 3.
    const std::vector<Case> cases = {
        {"no body", std::nullopt, "{}"},
        {"empty map", RequestData{}, "{}"},
        {"enumeration by name, numbers, id as text",
         RequestData{{"category", StoreMenuCategory::Foods}, {"item_id", 11}, {"id", "6502"}},
         R"({"category":"Foods","item_id":11,"id":"6502"})"},
        {"every kind of value",
         RequestData{{"t", "x"},
                     {"big", std::int64_t{9'000'000'000}},
                     {"b", true},
                     {"none", nullptr},
                     {"png", ByteArray{0, 127, 255}}},
         R"({"t":"x","big":9000000000,"b":true,"none":null,"png":[0,127,255]})"},
        {"a repeated key keeps its first place", RequestData{{"a", 1}, {"b", 2}, {"a", 3}}, R"({"a":3,"b":2})"},
        {"text that is not UTF-8 still goes", RequestData{{"name", "ab\xff"}}, "{\"name\":\"ab\xEF\xBF\xBD\"}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server keeps the requests of earlier cases, so the check is for one more than
        // before; that also catches a request sent twice.
        const std::size_t before = server->count();
        Post(starter, c.body, "/echo", PT::DeviceToken, false, nullptr);
        const auto got = server->received();
        ASSERT_EQ(got.size(), before + 1);
        EXPECT_EQ(got.back().method, "POST");
        EXPECT_EQ(got.back().body, c.expected);
        EXPECT_EQ(got.back().Header("Content-Type"), "application/json");
    }
}

// One request read off a plain loopback socket, exactly as it arrived. The test server
// drops headers with empty values, and an empty token is exactly what must be seen.
class RawCapture {
public:
    // Binding and listening are done here and not on the thread, so a client may connect as soon
    // as the constructor returns; the connection waits in the queue until accept takes it.
    RawCapture() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        // The port was left at zero, which lets the system pick a free one; getsockname reads back
        // which.
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        ::listen(fd_, 1);
        thread_ = std::thread([this] {
            const int c = ::accept(fd_, nullptr, nullptr);
            // accept fails when the destructor shuts the socket down before anyone connected; the
            // thread then simply ends.
            if (c < 0) return;
            std::string req;
            char buf[4096];
            // A request may arrive in several pieces, so they are gathered until it is complete; a
            // closed connection or an error also ends the loop.
            for (ssize_t n; (n = ::recv(c, buf, sizeof buf, 0)) > 0;) {
                req.append(buf, static_cast<std::size_t>(n));
                const auto end = req.find("\r\n\r\n");
                // The blank line at end takes 4 bytes and the body 2. With the blank line at
                // offset 100, reading stops once 106 bytes are in. Waiting for the client to close
                // instead could hang, as it is itself waiting for the answer.
                if (end != std::string::npos && req.size() >= end + 4 + 2) break;  // the body is "{}"
            }
            // The length must match the body: {"status":true} is 15 bytes. A larger number would
            // leave the client waiting for the rest.
            const std::string answer =
                "HTTP/1.1 200 OK\r\nContent-Length: 15\r\nConnection: close\r\n\r\n{\"status\":true}";
            ::send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::close(c);
            std::lock_guard lock(mutex_);
            request_ = req;
        });
    }
    // Shutting the listening socket down wakes a thread still blocked in accept, so the join below
    // can finish even if no request came.
    ~RawCapture() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        // The thread uses the mutex and the request string, so it must have ended before the
        // members are destroyed.
        thread_.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string request() {
        std::lock_guard lock(mutex_);
        return request_;
    }

private:
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::string request_;
};

TEST_F(NetworkManagerTest, TheTokenHeaderGoesWithEveryRequest) {
    // Asked for or not (the endpoints that do not ask are the ones that buy, sell and change
    // passwords), the server always learns who is asking.
    UserPrefs::AuthToken = "tok-1";
    // The flag passed to Post is the only difference between the two rounds, and the header must
    // be the same in both.
    for (bool asked : {true, false}) {
        SCOPED_TRACE(asked ? "asked" : "not asked");
        Post(starter, std::nullopt, "/echo", PT::DeviceToken, asked, nullptr);
        const Received r = server->received().back();
        ASSERT_TRUE(r.HasHeader("token"));
        EXPECT_EQ(r.Header("token"), "tok-1");
    }
    // Signed out, the header goes with an empty value.
    UserPrefs::AuthToken.clear();
    RawCapture raw;
    Settings::Global().SetOverride(NetworkManager::SettingKeys::BaseUrl, raw.base());
    Post(starter, std::nullopt, "/echo", PT::DeviceToken, true, nullptr);
    const std::string request = raw.request();
    // The line breaks on both sides pin a whole header line: the name, the colon and nothing after
    // it. A token with any value would not match.
    EXPECT_NE(request.find("\r\ntoken:\r\n"), std::string::npos) << request;
    EXPECT_NE(request.find("\r\nContent-Type: application/json\r\n"), std::string::npos) << request;
    // A client that sent Expect would hold its body back for an interim answer, and RawCapture
    // replies only once the body is in.
    EXPECT_EQ(request.find("Expect:"), std::string::npos) << request;
}

TEST_F(NetworkManagerTest, ThePathIsAppendedToTheBaseAddressAsIs) {
    // The base now ends in a slash and the path begins with one; what counts is that the server
    // still sees /echo with a single slash.
    Settings::Global().SetOverride(NetworkManager::SettingKeys::BaseUrl, server->base() + "/");
    Post(starter, std::nullopt, "/echo", PT::DeviceToken, false, nullptr);
    EXPECT_EQ(server->received().back().path, "/echo");
}

// ---- the log line -------------------------------------------------------------------------

TEST_F(NetworkManagerTest, TheLogLineLeavesOutSecretsAndBulk) {
    // Each key is sent beside a harmless id, so the test can tell a filtered field from a log line
    // that dropped the whole body.
    for (const char* key : {"password", "old_password", "new_password", "otp", "fbid", "reg_token", "profile_photo"}) {
        SCOPED_TRACE(key);
        // A fresh capture for each key, so a line from an earlier round cannot satisfy the search.
        LogCapture log;
        Post(starter, RequestData{{"id", "u-7"}, {key, "SECRET-VALUE"}}, "/echo", PT::DeviceToken, false, nullptr);
        const std::string text = log.text();
        // The expected data holds the id alone, so the key's name has to be gone as well as its
        // value.
        EXPECT_NE(text.find("URL: " + server->base() + "/echo, Data: {\"id\":\"u-7\"}\n Result: {\"status\":true}"),
                  std::string::npos)
            << text;
        // Searches everything captured, not just the request line, in case the value is logged
        // elsewhere.
        EXPECT_EQ(text.find("SECRET-VALUE"), std::string::npos) << text;
    }
}

TEST_F(NetworkManagerTest, AnswersThatCarryTheAccessTokenAreNotLogged) {
    for (const char* path : {"/signup", "/signin", "/auth"}) {
        SCOPED_TRACE(path);
        // The answer is a successful sign-in with a token in it, so logging the result as for
        // /echo would reveal the token.
        server->OnJson(path, R"({"status":true,"token":"ACCESS-TOKEN","id":"u-1"})");
        LogCapture log;
        Post(starter, RequestData{{"user_name", "sam"}, {"password", "hunter2"}}, path, PT::SignIn, false, nullptr);
        const std::string text = log.text();
        // The request is still logged by its address; without this check an empty log would pass
        // the two below.
        EXPECT_NE(text.find("URL: " + server->base() + path), std::string::npos) << text;
        EXPECT_EQ(text.find("ACCESS-TOKEN"), std::string::npos) << text;
        EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
    }
}

// ---- failures -----------------------------------------------------------------------------

// A profile refresh of the food screen: a parsed failure tells the screen "true" and shows
// the message, so the message shows which text the parser was handed.
TEST_F(NetworkManagerTest, FailuresReachTheParserAsTheSynthesisedAnswer) {
    struct Case {
        const char* name;
        Answer answer;
        bool unreachable;
        std::string expectedMessage;
    };
    // The 500 row carries a body that says success: if the parser were handed that body, no error
    // would be shown. The last row is the opposite, a 200 whose own message must come through
    // unchanged.
    const std::vector<Case> cases = {
        {"500 with a JSON body is unreachable",
         {500, R"({"status":true,"result":{}})"},
         false,
         NetworkManager::UnableToComplete},
        {"404", {404, R"({"status":false,"result":"gone"})"}, false, NetworkManager::UnableToComplete},
        {"200 with an empty body", {200, ""}, false, NetworkManager::UnableToComplete},
        {"nothing listens on the port", {}, true, NetworkManager::UnableToComplete},
        {"the server's own failure is passed on",
         {200, R"({"status":false,"result":"Profile locked"})"},
         false,
         "Profile locked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Calls().clear();
        dialogs.shown.clear();
        server->On("/users/id", c.answer);
        // The server stays up, but the address now points at a port nobody listens on, so the
        // connection itself fails and the prepared answer plays no part.
        if (c.unreachable)
            Settings::Global().SetOverride(NetworkManager::SettingKeys::BaseUrl,
                                           "http://127.0.0.1:" + std::to_string(UnusedPort()));
        AnyScreen* food = Screen("Food & Drink");
        Post(food, RequestData{{"id", "u-1"}}, "/users/id", PT::UserProfile, true, &food->gameObject());
        // The argument is true even for a failure, so this shows only that the screen was told
        // once; the dialog below shows what went wrong.
        EXPECT_EQ(Calls(), Lines{"FoodNDrinkMenu.UserProfileResponse(true)"});
        ASSERT_EQ(dialogs.shown.size(), 1u);
        // The dialog belongs to the object handed to Post, here the food screen.
        EXPECT_EQ(dialogs.shown[0].parent, "Food & Drink");
        EXPECT_EQ(dialogs.shown[0].title, "Error");
        EXPECT_EQ(dialogs.shown[0].message, c.expectedMessage);
        // Puts the address back, or the cases after the unreachable one would go to the dead port
        // too.
        Settings::Global().SetOverride(NetworkManager::SettingKeys::BaseUrl, server->base());
    }
}

TEST_F(NetworkManagerTest, AnAnswerThatIsNotJsonEndsTheParseWithNobodyTold) {
    // The answer has status 200 and a body, so the transport treats it as good and passes it on;
    // it fails only when read as JSON. That is why the outcome differs from the failures above: no
    // call and no dialog.
    server->OnJson("/users/id", "<html>oops</html>");
    AnyScreen* food = Screen("Food & Drink");
    Post(food, RequestData{{"id", "u-1"}}, "/users/id", PT::UserProfile, true, &food->gameObject());
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(NetworkManagerTest, ASlowServerRunsIntoTheRequestTimeOut) {
    // The answer is held and this test never releases it, so the time-out is the one thing that
    // can end the request.
    server->On("/users/id", Answer{200, R"({"status":true})", "application/json", /*hold=*/true});
    Settings::Global().SetOverride(NetworkManager::SettingKeys::RequestTimeout, "0.3");
    AnyScreen* food = Screen("Food & Drink");
    Post(food, RequestData{{"id", "u-1"}}, "/users/id", PT::UserProfile, true, &food->gameObject());
    // Running out of time ends just like an unreachable server: one call to the screen and the
    // general message.
    EXPECT_EQ(Calls(), Lines{"FoodNDrinkMenu.UserProfileResponse(true)"});
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].message, NetworkManager::UnableToComplete);
}

TEST_F(NetworkManagerTest, AnOwnedItemOfAMissingCategoryRunsTheHandlerAgainWithTheFailure) {
    // The catalogue has no "Foods": the owned food cannot be matched by name.
    server->OnJson("/users/id", R"({"status":true,"result":{"user":{"level":4},
                                   "inventory":{"foods":[{"name":"Dates"}]}}})");
    AnyScreen* food = Screen("Food & Drink");
    Post(food, RequestData{{"id", "u-1"}}, "/users/id", PT::UserProfile, true, &food->gameObject());
    EXPECT_EQ(UserPrefs::PlayerProfile->Level(), 4);  // what was read before stays
    // The first run stops at the unmatched food before it tells the screen; the second, given the
    // failure, makes the call and shows the message. So there is one call, not two.
    EXPECT_EQ(Calls(), Lines{"FoodNDrinkMenu.UserProfileResponse(true)"});
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].message, NetworkManager::UnableToComplete);
    EXPECT_EQ(server->ReceivedAt("/users/id").size(), 1u);  // no request is repeated
}

// ---- requests end with their screen -------------------------------------------------------

TEST_F(NetworkManagerTest, AScreenThatGoesAwayTakesItsRequestWithIt) {
    const std::string catalogue = R"({"status":true,"result":{"Foods":[{"_id":1,"name":"Dates"}]}})";
    struct Case {
        const char* name;
        std::function<void(AnyScreen*)> leave;
    };
    // Three ways for a screen to stop running its routines: its object is destroyed, the component
    // is switched off, or the object is made inactive.
    const std::vector<Case> cases = {
        {"destroyed", [](AnyScreen* s) { Object::Destroy(&s->gameObject()); }},
        {"disabled", [](AnyScreen* s) { s->SetEnabled(false); }},
        {"hidden", [](AnyScreen* s) { s->gameObject().SetActive(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case starts the request and answer counts at zero and has its
        // answer held again. Its port is new too, so the base address is set after it.
        server = std::make_unique<LoopbackServer>();
        Settings::Global().SetOverride(NetworkManager::SettingKeys::BaseUrl, server->base());
        server->On("/store", Answer{200, catalogue, "application/json", /*hold=*/true});
        Calls().clear();
        UserPrefs::Store.clear();

        AnyScreen* store = Screen("Store");
        // The routine is started on the screen itself, which ties the request to that screen. Post
        // would not do here, since the tests rely on it to see the answer through, and this answer
        // is held.
        store->StartCoroutine(NetworkManager::Instance()->PostRequest(std::nullopt, NetworkConstants::Store, PT::Store,
                                                                      true, &store->gameObject()));
        // The request must have reached the server before the screen leaves; otherwise the case
        // could pass without a transfer to abort.
        ASSERT_TRUE(WaitForRequests("/store", 1));
        c.leave(store);
        Pump(2);
        EXPECT_EQ(client().pending(), 0u) << "the transfer is aborted with its routine";
        // The answer is let go only after the abort, so a routine that had wrongly survived would
        // now get a valid catalogue to parse.
        server->Release();
        ASSERT_TRUE(PumpUntil([&] { return server->answered() == 1; }));
        // Extra frames give such a late answer time to show up in the store before the checks that
        // nothing happened.
        Pump(10);
        EXPECT_TRUE(UserPrefs::Store.empty()) << "nothing is parsed";
        EXPECT_TRUE(Calls().empty());
    }
}

TEST_F(NetworkManagerTest, RequestsOfOneScreenRunSideBySide) {
    server->On("/slow", Answer{200, R"({"status":true,"link":"slow"})", "application/json", /*hold=*/true});
    server->OnJson("/fast", R"({"status":true,"is_tutorial":true})");
    // Started without waiting, since its answer is held until Release below.
    starter->StartCoroutine(
        NetworkManager::Instance()->PostRequest(std::nullopt, "/slow", PT::UploadPhoto, false, nullptr));
    // If requests of one screen queued up, this one would stay behind the held one and could not
    // finish, because the release comes later.
    Post(starter, std::nullopt, "/fast", PT::Tutorial, false, nullptr);
    EXPECT_TRUE(UserPrefs::PlayerProfile->isTutorial) << "the fast answer did not wait for the slow one";
    // Still empty, which proves the slow request was in flight while the fast one completed.
    EXPECT_EQ(UserPrefs::PlayerProfile->ProfilePic, "");
    server->Release();
    ASSERT_TRUE(PumpUntil([] { return UserPrefs::PlayerProfile->ProfilePic == "slow"; }));
}

// ---- pictures -----------------------------------------------------------------------------

TEST_F(NetworkManagerTest, CataloguePicturesAreFetchedDecodedAndHandedToTheirItems) {
    // The two pictures differ in size, so handing one to the wrong item would show in the widths
    // below.
    server->On("/pic/dates.png", Answer{200, Png(3, 2), "image/png"});
    server->On("/pic/milk.png", Answer{200, Png(5, 4), "image/png"});
    const std::string base = server->base();
    server->OnJson("/store", R"({"status":true,"result":{"Foods":[
        {"_id":1,"name":"Dates","image":")" +
                                 base + R"(/pic/dates.png"},
        {"_id":2,"name":"Milk","image":")" +
                                 base + R"(/pic/milk.png"},
        {"_id":3,"name":"Hay"}]}})");
    Post(starter, std::nullopt, "/store", PT::Store, true, nullptr);
    const StoreBO* foods = UserPrefs::FindStore("Foods");
    ASSERT_NE(foods, nullptr);
    // Post covers the catalogue request; the pictures are fetched and decoded after it, so they
    // need their own wait.
    ASSERT_TRUE(PumpUntil([&] { return foods->Attributes[0].Img && foods->Attributes[1].Img; }));
    EXPECT_EQ(foods->Attributes[0].Img->width, 3);
    EXPECT_EQ(foods->Attributes[0].Img->height, 2);
    EXPECT_EQ(foods->Attributes[1].Img->width, 5);
    // An item without a link keeps no picture and does not shift the others' pictures.
    EXPECT_EQ(foods->Attributes[2].Img, nullptr);
    EXPECT_TRUE(server->ReceivedAt("/pic/dates.png")[0].headers.count("token") == 0)
        << "picture links get a plain GET without the token";
}

TEST_F(NetworkManagerTest, OnlyWebLinksAreFetched) {
    server->On("/pic/ok.png", Answer{200, Png(2, 2), "image/png"});
    // The refused links name this same running server, so an attempt to fetch them would have
    // something to connect to.
    const std::string hostPort = "127.0.0.1:" + std::to_string(server->port());
    server->OnJson("/store", R"({"status":true,"result":{"Foods":[
        {"_id":1,"image":"ftp://)" +
                                 hostPort + R"(/pic/ftp.png"},
        {"_id":2,"image":"file:///etc/hostname"},
        {"_id":3,"image":"gopher://)" +
                                 hostPort + R"(/pic/gopher.png"},
        {"_id":4,"image":"HTTP://)" +
                                 hostPort + R"(/pic/ok.png"}]}})");
    Post(starter, std::nullopt, "/store", PT::Store, true, nullptr);
    const StoreBO* foods = UserPrefs::FindStore("Foods");
    // The fourth link has its scheme in capitals and must still load, as schemes ignore case. Its
    // arrival also shows that the catalogue's links were worked through.
    ASSERT_TRUE(PumpUntil([&] { return foods->Attributes[3].Img != nullptr; }));
    // Waits for the remaining transfers as well, so the null checks below do not pass merely
    // because something is still on its way.
    ASSERT_TRUE(PumpUntil([&] { return client().pending() == 0; }));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(foods->Attributes[i].Img, nullptr) << i;
    EXPECT_EQ(server->ReceivedAt("/pic/ftp.png").size(), 0u);
    EXPECT_EQ(server->ReceivedAt("/pic/gopher.png").size(), 0u);
}

TEST_F(NetworkManagerTest, PicturesThatAreTooLargeOrNoPicturesAreRefused) {
    server->On("/pic/big.png", Answer{200, Png(64, 64), "image/png"});
    // At 500 bytes this is below the limit set further down, so it must be refused for its
    // content, not its size.
    server->On("/pic/junk.png", Answer{200, std::string(500, '\x42'), "image/png"});
    // Sixty bytes keep the 8-byte signature and the 25-byte header chunk, 33 in all, so it looks
    // like a proper PNG until the pixel data runs out.
    server->On("/pic/truncated.png", Answer{200, Png(16, 16).substr(0, 60), "image/png"});
    server->On("/pic/missing.png", Answer{404, "not here", "text/plain"});
    server->On("/pic/small.png", Answer{200, Png(4, 4), "image/png"});
    Settings::Global().SetOverride(NetworkManager::SettingKeys::MaxPictureBytes, "2000");
    // Checks the test's own input: 64 x 64 noise must really exceed the limit, or the first row
    // would no longer test it.
    ASSERT_GT(Png(64, 64).size(), 2000u);
    const std::string base = server->base();
    server->OnJson("/store", R"({"status":true,"result":{"Foods":[
        {"_id":1,"image":")" + base +
                                 R"(/pic/big.png"},
        {"_id":2,"image":")" + base +
                                 R"(/pic/junk.png"},
        {"_id":3,"image":")" + base +
                                 R"(/pic/truncated.png"},
        {"_id":4,"image":")" + base +
                                 R"(/pic/missing.png"},
        {"_id":5,"image":")" + base +
                                 R"(/pic/small.png"}]}})");
    Post(starter, std::nullopt, "/store", PT::Store, true, nullptr);
    const StoreBO* foods = UserPrefs::FindStore("Foods");
    // The good picture comes last in the list and proves that the refused ones before it do not
    // stop the rest.
    ASSERT_TRUE(PumpUntil([&] { return foods->Attributes[4].Img != nullptr; }));
    ASSERT_TRUE(PumpUntil([&] { return client().pending() == 0; }));
    Pump(30);  // leaves the decode worker time to hand back anything it would
    for (int i = 0; i < 4; ++i) EXPECT_EQ(foods->Attributes[i].Img, nullptr) << i;
}

TEST_F(NetworkManagerTest, TheProfilePhotoBecomesTheShownPhoto) {
    server->On("/photo.png", Answer{200, Png(6, 6), "image/png"});
    server->OnJson("/users/id",
                   R"({"status":true,"result":{"user":{"profilePhoto":")" + server->base() + R"(/photo.png"}}})");
    Post(starter, RequestData{{"id", "u-1"}}, "/users/id", PT::UserProfile, true, nullptr);
    // The link is stored while the answer is parsed, so it can be read right after Post; the
    // picture itself arrives some frames later.
    EXPECT_EQ(UserPrefs::PlayerProfile->ProfilePic, server->base() + "/photo.png");
    ASSERT_TRUE(PumpUntil([] { return UserPrefs::ProfilePicImg != nullptr; }));
    EXPECT_EQ(UserPrefs::ProfilePicImg->width, 6);
}

TEST_F(NetworkManagerTest, BillboardPicturesLandInTheirSlotsOfEverySetOfTheType) {
    const std::string base = server->base();
    // Picture i is i + 1 pixels wide, so a width of 1, 2 or 3 tells which slot it was meant for.
    for (int i = 0; i < 3; ++i)
        server->On("/b/a" + std::to_string(i) + ".png", Answer{200, Png(i + 1, 1), "image/png"});
    server->On("/b/other.png", Answer{200, Png(9, 1), "image/png"});
    // The second Track set has three slots but empty links, so it can be filled only by the first
    // set's downloads. The Gate set has another type and must get its own picture.
    server->OnJson("/store", R"({"status":true,"result":{"Billboards":[
        {"type":"Track","name":"first","images":[")" +
                                 base + "/b/a0.png\",\"" + base + "/b/a1.png\",\"" + base +
                                 R"(/b/a2.png"]},
        {"type":"Track","name":"second","images":["","",""]},
        {"type":"Gate","name":"third","images":[")" +
                                 base + R"(/b/other.png"]}]}})");
    Post(starter, std::nullopt, "/store", PT::Store, true, nullptr);
    ASSERT_TRUE(UserPrefs::billboardsInfo.has_value());
    auto& boards = *UserPrefs::billboardsInfo;
    ASSERT_EQ(boards.size(), 3u);
    EXPECT_EQ(boards[0].ImgLink.size(), 3u);
    // Waits until every slot of all three sets is filled, including the two sets that share one
    // group of downloads.
    ASSERT_TRUE(PumpUntil([&] {
        for (const auto& b : boards)
            for (const auto& img : b.Img)
                if (!img) return false;
        return true;
    }));
    // Both Track sets must show widths 1, 2 and 3 in that order, so slot order is kept in the copy
    // as well as in the original.
    for (int set = 0; set < 2; ++set)
        for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(boards[set].Img[slot]->width, slot + 1) << set << "/" << slot;
    // Width 9 shows that the Track pictures did not spill into a set of another type.
    EXPECT_EQ(boards[2].Img[0]->width, 9);
}

TEST_F(NetworkManagerTest, ADownloadedPictureShowsOnTheTargetNamedAfterTheItem) {
    server->On("/pic/7.png", Answer{200, Png(2, 3), "image/png"});
    // The store is filled by hand, so the download can be tested alone, without a catalogue
    // request.
    UserPrefs::Store.push_back(StoreBO{"Foods", {AttributesBO{}}});
    UserPrefs::Store[0].Attributes[0].Id = 7;
    // The tile's name is the item's id as text; the picture is shown on the target with that name.
    GameObject* tile = GameObject::Create("7");
    auto* raw = tile->AddComponent<RawImage>();
    // Called directly with the owner (category Foods, id 7) and the tile, so one download has two
    // places to deliver to.
    starter->StartCoroutine(NetworkManager::Instance()->GetRequest(server->base() + "/pic/7.png",
                                                                   PictureOwner{"Foods", 7, {}, 0}, tile, false));
    ASSERT_TRUE(PumpUntil([&] { return raw->texture != nullptr; }));
    EXPECT_EQ(raw->texture->height, 3);
    // The item and the tile hold the same texture object, not two decoded copies.
    EXPECT_EQ(UserPrefs::Store[0].Attributes[0].Img, raw->texture);
}

}  // namespace
