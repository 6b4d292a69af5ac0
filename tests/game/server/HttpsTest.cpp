// HTTPS against a loopback server with a certificate made for the test: refused unless the
// certificate's authority is trusted, and trusted only through the extra CA file setting.

#include "ServerTestSupport.h"

#include <fstream>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "TempDir.h"

using namespace servertest;
using PT = ParseManager::ParserType;

namespace {

// A self-signed certificate for 127.0.0.1 that may stand as its own authority.
void WriteSelfSigned(const std::filesystem::path& certFile, const std::filesystem::path& keyFile) {
    // The same P-256 key goes into the certificate and signs it below, which is what makes the
    // certificate self-signed.
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* x = X509_new();
    // The stored version counts from zero, so 2 means X.509 v3, the version that may carry the
    // extensions added below.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    // Validity starts 60 seconds in the past, so a handshake made right away does not fall before
    // the start time, and ends an hour from now.
    X509_gmtime_adj(X509_getm_notBefore(x), -60);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600);
    X509_set_pubkey(x, key);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    // Issuer and subject are the same name, so a client looking for the issuer finds this
    // certificate itself.
    X509_set_issuer_name(x, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is passed as both issuer and subject, matching the self-signed layout.
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    // The client connects to an address, not a host name, so the alternative name must be of the
    // IP kind. CA:TRUE lets the file serve as the authority when the CA setting names it.
    const std::pair<int, const char*> extensions[] = {{NID_subject_alt_name, "IP:127.0.0.1"},
                                                      {NID_basic_constraints, "critical,CA:TRUE"}};
    for (const auto& [nid, value] : extensions) {
        X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        X509_add_ext(x, e, -1);
        X509_EXTENSION_free(e);
    }
    // The signature covers the name, dates, key and extensions, so signing comes after all of them
    // are set; a later change would break it.
    X509_sign(x, key, EVP_sha256());
    FILE* c = std::fopen(certFile.c_str(), "w");
    PEM_write_X509(c, x);
    std::fclose(c);
    FILE* k = std::fopen(keyFile.c_str(), "w");
    // No cipher or passphrase is given, so the key is written in plain PEM and the server can load
    // it without asking for one.
    PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(k);
    X509_free(x);
    EVP_PKEY_free(key);
}

// Runs a TLS server on its own thread for each test and points the base address at it. The
// certificate files live in the fixture's temporary directory, and the handler counts the requests
// that got through the handshake.
class HttpsTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        WriteSelfSigned(dir / "cert.pem", dir / "key.pem");
        // The constructor loads both files, so they must already be written and closed.
        tls = std::make_unique<httplib::SSLServer>((dir / "cert.pem").c_str(), (dir / "key.pem").c_str());
        tls->set_keep_alive_max_count(1);  // no idle connection for stop() to wait out
        tls->Post("/users/id", [this](const httplib::Request&, httplib::Response& res) {
            ++served;
            res.set_content(R"({"status":true})", "application/json");
        });
        // Binding happens before the thread starts, so the port is known here and is ready for the
        // address override below.
        port = tls->bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { tls->listen_after_bind(); });
        while (!tls->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Settings::Global().SetOverride(NetworkManager::SettingKeys::BaseUrl,
                                       "https://127.0.0.1:" + std::to_string(port));
    }
    void TearDown() override {
        // The order matters: stop() makes the listening call return, join() then waits for the
        // thread, and the server object may go only after that because the thread uses it.
        tls->stop();
        thread.join();
        ServerTest::TearDown();
    }

    TempDir dir;
    std::unique_ptr<httplib::SSLServer> tls;
    std::thread thread;
    int port = 0;
    // Raised on a server thread and read by the test, hence atomic.
    std::atomic<int> served{0};
};

TEST_F(HttpsTest, TheServerIsTrustedOnlyThroughTheSystemStoreOrTheExtraCaFile) {
    struct Case {
        const char* name;
        std::string caFile;
        bool reached;
    };
    const std::vector<Case> cases = {
        {"an unknown authority is refused", "", false},
        {"a CA file that cannot be read refuses the connection", (dir / "missing.pem").string(), false},
        {"the server's authority named by the setting is trusted", (dir / "cert.pem").string(), true},
    };
    // The server and its certificate stay the same for all cases, so the setting is the one thing
    // that decides whether a connection is accepted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Calls().clear();
        dialogs.shown.clear();
        served = 0;
        Settings::Global().SetOverride(NetworkManager::SettingKeys::CaFile, c.caFile);
        AnyScreen* food = Screen("Food & Drink");
        Post(food, RequestData{{"id", "u-1"}}, "/users/id", PT::UserProfile, true, &food->gameObject());
        // A refused certificate ends the connection during the handshake, so the handler never
        // runs and the count stays 0.
        EXPECT_EQ(served.load(), c.reached ? 1 : 0);
        // The screen hears the same call either way; the server's count and the error dialog tell
        // the outcomes apart.
        EXPECT_EQ(Calls(), Lines{"FoodNDrinkMenu.UserProfileResponse(true)"});
        EXPECT_EQ(dialogs.shown.size(), c.reached ? 0u : 1u);
    }
}

}  // namespace
