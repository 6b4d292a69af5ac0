// Limits in front of the costly steps, over HTTP from several loopback addresses: password
// hashes per address, sign-in back-off per account and address, mails per recipient and
// new accounts per address.

#include <thread>

#include "gameserver/RawSocket.h"
#include "gameserver/ServerFixture.h"

namespace gameserver::test {
namespace {

// Gives the tests a server with small per-address caps, so that a few dozen requests can use them
// up. Requests sent from different 127.0.0.x addresses count as different clients.
class LimitsTest : public ServerTest {
protected:
    // The caps go into the config before the server starts with it. Tests below rely on these
    // numbers: 30 hashes and 5 new accounts.
    void SetUp() override {
        spdlog::set_level(spdlog::level::warn);
        ServerConfig cfg = Config();
        cfg.hashesPerAddress = 30;
        cfg.newAccountsPerAddress = 5;
        Start(cfg);
    }
    // Parsing with exceptions off turns an answer that is not JSON into a discarded value. The
    // helper also runs on worker threads, where an escaping exception would end the whole test
    // program.
    Json From(const char* address, const std::string& path, const Json& body) {
        return Json::parse(PostFrom(server->Port(), address, path, body.dump()), nullptr, false);
    }
    static Json SignIn(const std::string& user, const std::string& password) {
        return {{"user_name", user}, {"password", password}};
    }
};

TEST_F(LimitsTest, ParallelWrongPasswordsGetExactlyTheFreeTries) {
    SignUp("target", "right-password");
    // Both counters are atomic because the 64 threads raise them at the same time.
    std::atomic<int> checked{0}, throttled{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 64; ++i) {
        threads.emplace_back([&] {
            const std::string r = Result(From("127.0.0.1", "/signin", SignIn("target", "wrong")));
            if (r.find("Too many") != std::string::npos)
                ++throttled;
            else
                ++checked;
        });
    }
    // The threads hold references to the locals, so they must be joined before the counters are
    // read or go out of scope.
    for (auto& t : threads) t.join();
    // Which attempts get through is left to chance, but the split is not: 5 are checked and 64 - 5
    // = 59 are refused. If the server looked at the count and raised it in two separate steps,
    // parallel tries could slip past the fifth.
    EXPECT_EQ(checked.load(), 5);
    EXPECT_EQ(throttled.load(), 59);
}

TEST_F(LimitsTest, AStrangersFailuresNeverLockTheOwnerOut) {
    SignUp("victim", "victims-password");
    for (int i = 0; i < 20; ++i) From("127.0.0.2", "/signin", SignIn("victim", "guess"));
    // Even the right password is turned away here, so the refusal comes before the password counts
    // for anything.
    EXPECT_NE(Result(From("127.0.0.2", "/signin", SignIn("victim", "victims-password"))).find("Too many"),
              std::string::npos)
        << "the stranger is slowed";
    EXPECT_TRUE(Ok(From("127.0.0.1", "/signin", SignIn("victim", "victims-password"))))
        << "the owner signs in from their own address";
    // After the back-off delay one more try is allowed, and a success clears the count.
    for (int i = 0; i < 5; ++i) From("127.0.0.3", "/signin", SignIn("victim", "typo"));
    EXPECT_FALSE(Ok(From("127.0.0.3", "/signin", SignIn("victim", "victims-password"))));
    // This waits in real time, a little over a second, for the back-off that the five typos
    // earned.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_TRUE(Ok(From("127.0.0.3", "/signin", SignIn("victim", "victims-password"))));
    // One more typo and then an immediate success show that the count was cleared: had the earlier
    // five still counted, the following sign-in would be held back again.
    EXPECT_FALSE(Ok(From("127.0.0.3", "/signin", SignIn("victim", "typo"))));
    EXPECT_TRUE(Ok(From("127.0.0.3", "/signin", SignIn("victim", "victims-password"))));
}

TEST_F(LimitsTest, AHashFloodFromOneAddressIsRefusedBeforeHashing) {
    SignUp("regular", "regular-password");
    std::atomic<int> refused{0};
    std::vector<std::thread> flood;
    // Eight threads send ten requests each, 80 in all. The number t * 10 + i makes every mail
    // address different, so the cap per recipient cannot be what refuses them. t is captured by
    // value because the loop goes on changing it.
    for (int t = 0; t < 8; ++t) {
        flood.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                const Json body = {{"email", "nobody" + std::to_string(t * 10 + i) + "@example.com"}};
                if (Result(From("127.0.0.4", "/devapi/users/forget", body)).find("Too many") != std::string::npos)
                    ++refused;
            }
        });
    }
    // Meanwhile another address signs in as usual.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Ok(From("127.0.0.5", "/signin", SignIn("regular", "regular-password"))));
    for (auto& t : flood) t.join();
    EXPECT_EQ(refused.load(), 80 - 30);
    // The hash budget belongs to the address and not to one path: the requests for forgotten
    // passwords have used it up for sign-in too, even with the right password.
    EXPECT_NE(Result(From("127.0.0.4", "/signin", SignIn("regular", "regular-password"))).find("Too many"),
              std::string::npos)
        << "the flooding address has spent its hashes";
}

TEST_F(LimitsTest, CodeMailsPerRecipientAndNewAccountsPerAddressAreCapped) {
    SignUp("mailbox");
    // Twelve requests stay below the 30 hashes of this address, so the cap per recipient is the
    // one that shows.
    for (int i = 0; i < 12; ++i) From("127.0.0.6", "/devapi/users/forget", {{"email", "mailbox@example.com"}});
    int mails = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path() / "mail"))
        mails += e.path().extension() == ".eml";
    EXPECT_EQ(mails, 5);

    // The fixture's own sign-up above was the first of 127.0.0.1's five.
    int created = 0;
    // Ok counts as 0 or 1 here, so the sum is the number of accounts made: 5 of 8. The new device
    // id in each request keeps them from naming the same device.
    for (int i = 0; i < 8; ++i) created += Ok(From("127.0.0.7", "/signup", {{"deviceId", "d" + std::to_string(i)}}));
    EXPECT_EQ(created, 5);
    EXPECT_TRUE(Ok(From("127.0.0.8", "/signup", {{"deviceId", "elsewhere"}})));
}

}  // namespace
}  // namespace gameserver::test
