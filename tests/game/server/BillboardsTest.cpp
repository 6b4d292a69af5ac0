// The race scene's billboards against a real picture server on loopback: pictures placed on
// the group's distinct materials in queue order, the venue's own pictures when the server
// has no set for it, and the 5-second passes that fetch again once a stopped picture
// server is back.

#include <httplib.h>

#include "ServerTestSupport.h"

#include "engine/platform/ImageDecoder.h"
#include "engine/world/MeshRenderer.h"
#include "game/services/BillboardsScript.h"

using namespace servertest;

namespace {

std::string Png(int w) {
    Texture2D t(w, 2);
    const auto bytes = ImageDecoder::EncodePng(t);
    return std::string(bytes.begin(), bytes.end());
}

// Serves /boards/N.png as a picture N+1 pixels wide; can be stopped and started again on
// the same port.
class PictureServer {
public:
    PictureServer() { Start(0); }
    ~PictureServer() { Stop(); }
    void Start(int port) {
        server_ = std::make_unique<httplib::Server>();
        server_->Get(R"(/boards/(\d)\.png)", [this](const httplib::Request& req, httplib::Response& res) {
            ++served;
            res.set_content(Png(std::stoi(req.matches[1]) + 1), "image/png");
        });
        port_ = port ? (server_->bind_to_port("127.0.0.1", port) ? port : -1) : server_->bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void Stop() {
        if (!server_) return;
        server_->stop();
        thread_.join();
        server_.reset();
    }
    std::string Link(int i) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/boards/" + std::to_string(i) + ".png";
    }
    int port() const { return port_; }
    std::atomic<int> served{0};

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};

class BillboardsTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        ImageDecoder::InstallAsTextureLoader();
        UserPrefs::currentRaceInfo = std::make_shared<CurrentRaceBO>();
        UserPrefs::currentRaceInfo->currentTrack = CurrentRaceBO::Track::AlMarmoom6KM;
    }
    void Sets(std::vector<std::pair<std::string, int>> venues) {
        UserPrefs::billboardsInfo.emplace();
        for (const auto& [type, pictures] : venues) {
            BillboardsBO b;
            b.type = type;
            b.name = type + " boards";
            for (int i = 0; i < pictures; ++i) b.ImgLink.push_back(pictures_.Link(i));
            b.Img.resize(b.ImgLink.size());
            UserPrefs::billboardsInfo->push_back(b);
        }
    }
    // Three boards, two of them sharing a material.
    BillboardsScript* Group() {
        GameObject* group = GameObject::Create("Billboards");
        for (const char* material : {"Test/BoardA", "Test/BoardB", "Test/BoardA"}) {
            GameObject* board = GameObject::Create("Board");
            board->transform().SetParent(&group->transform());
            board->AddComponent<MeshRenderer>()->material = material;
        }
        return group->AddComponent<BillboardsScript>();
    }
    static int WidthOf(const std::string& material) {
        auto t = Resources::LoadTexture(material);
        return t ? t->width : -1;
    }
    // Game time, in frames of 1/60 s.
    void Seconds(double s) { Pump(static_cast<int>(s * 60)); }
    PictureServer pictures_;
};

}  // namespace

TEST_F(BillboardsTest, ThreePicturesForTwoMaterialsAssignTwoAndKeepOneWaiting) {
    Sets({{"Al-Wathba", 1}, {"Al-Marmoom", 3}});
    BillboardsScript* boards = Group();
    Pump(1);
    EXPECT_EQ(boards->materials, (std::vector<std::string>{"Test/BoardA", "Test/BoardB"}));
    EXPECT_EQ(boards->tempData.type, "Al-Marmoom");
    // Nothing downloaded yet: the venue's own pictures, and a download of each of the three.
    EXPECT_EQ(WidthOf("Test/BoardA"), 256);
    ASSERT_TRUE(PumpUntil([&] {
        const auto& img = (*UserPrefs::billboardsInfo)[1].Img;
        return img[0] && img[1] && img[2];
    }));
    EXPECT_EQ(boards->passes(), 1);
    Seconds(BillboardsScript::RetrySeconds + 0.1);
    EXPECT_EQ(boards->passes(), 2);
    EXPECT_EQ(WidthOf("Test/BoardA"), 1);
    EXPECT_EQ(WidthOf("Test/BoardB"), 2);
    ASSERT_EQ(boards->texture2Ds.size(), 1u);
    EXPECT_EQ(boards->texture2Ds.front()->width, 3);
    // Every picture was there: no further pass.
    Seconds(2 * BillboardsScript::RetrySeconds);
    EXPECT_EQ(boards->passes(), 2);
    EXPECT_EQ(pictures_.served.load(), 3);

    // The next race on the venue places the kept pictures at once.
    BillboardsScript* next = Group();
    Pump(1);
    EXPECT_EQ(next->passes(), 1);
    EXPECT_EQ(WidthOf("Test/BoardA"), 1);
    Seconds(2 * BillboardsScript::RetrySeconds);
    EXPECT_EQ(next->passes(), 1);
    EXPECT_EQ(pictures_.served.load(), 3);
}

TEST_F(BillboardsTest, WithoutASetForTheVenueTheBoardsShowTheVenuesOwnPictures) {
    struct Case {
        CurrentRaceBO::Track track;
        std::string venue;
    } cases[] = {{CurrentRaceBO::Track::AlMarmoom6KM, "Al-Marmoom"}, {CurrentRaceBO::Track::None, ""}};
    for (const Case& c : cases) {
        UserPrefs::currentRaceInfo->currentTrack = c.track;
        Sets({{"Al-Rehma", 2}});
        BillboardsScript* boards = Group();
        Pump(1);
        EXPECT_TRUE(boards->tempData.type.empty());
        const auto shown = Resources::LoadTexture("Test/BoardB");
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->pixels, BillboardsScript::DefaultPicture(c.venue, 1)->pixels) << c.venue;
        Seconds(2 * BillboardsScript::RetrySeconds);
        EXPECT_EQ(boards->passes(), 1);  // nothing to wait for
    }
    EXPECT_EQ(pictures_.served.load(), 0);
    // The venues' pictures differ from each other.
    EXPECT_NE(BillboardsScript::DefaultPicture("Al-Marmoom", 0)->pixels,
              BillboardsScript::DefaultPicture("Al-Wathba", 0)->pixels);
}

TEST_F(BillboardsTest, MissingPicturesAreAskedForAgainEveryFiveSecondsUntilTheServerIsBack) {
    Sets({{"Al-Marmoom", 2}});
    const int port = pictures_.port();
    pictures_.Stop();
    BillboardsScript* boards = Group();
    Pump(1);
    // Two passes with the server down: the boards keep the venue's pictures.
    Seconds(2 * BillboardsScript::RetrySeconds + 0.1);
    EXPECT_EQ(boards->passes(), 3);
    EXPECT_EQ(WidthOf("Test/BoardA"), 256);
    pictures_.Start(port);
    ASSERT_TRUE(PumpUntil([&] { return boards->passes() >= 5; }, 30));
    EXPECT_EQ(WidthOf("Test/BoardA"), 1);
    EXPECT_EQ(WidthOf("Test/BoardB"), 2);
    const int passes = boards->passes();
    Seconds(2 * BillboardsScript::RetrySeconds);
    EXPECT_EQ(boards->passes(), passes);
}
