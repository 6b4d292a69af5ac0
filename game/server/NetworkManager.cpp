/*
 * Posts JSON requests to the game server, downloads pictures and passes the outcomes to
 * ParseManager. Send starts a coroutine on the calling behaviour; the first PostRequest looks up
 * the endpoint's parser, and the second sends the body, waits and sorts the answer into
 * unreachable, failed or parsed. Failures are turned into the same kind of JSON document a parser
 * reads. GetRequest leaves the download to DownloadPicture, which has ImageDecodeWorker decode the
 * bytes before the picture is handed on.
 */
#include "game/server/NetworkManager.h"

#include <chrono>

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/HttpClient.h"
#include "engine/platform/Settings.h"
#include "game/records/UserPrefs.h"
#include "game/server/ImageDecodeWorker.h"

namespace {

std::chrono::milliseconds SecondsSetting(const char* key, double fallback) {
    double s = Settings::Global().GetDouble(key, fallback);
    // Written as !(s > 0) so that NaN is refused too. A setting of 0.25 becomes 250 ms and 3600
    // still passes, while 0 or 3601 gives the fallback.
    if (!(s > 0) || s > 3600) {
        spdlog::warn("Setting {} = {} is not a sensible time-out; using {} s", key, s, fallback);
        s = fallback;
    }
    return std::chrono::milliseconds(static_cast<std::int64_t>(s * 1000));
}

void ApplyTransportSettings(HttpRequest& req) {
    req.connectTimeout =
        SecondsSetting(NetworkManager::SettingKeys::ConnectTimeout, NetworkManager::DefaultConnectTimeoutSeconds);
    req.requestTimeout =
        SecondsSetting(NetworkManager::SettingKeys::RequestTimeout, NetworkManager::DefaultRequestTimeoutSeconds);
    req.extraCaFile = Settings::Global().GetString(NetworkManager::SettingKeys::CaFile, "");
}

}  // namespace

NetworkManager::NetworkManager() : client_(std::make_shared<HttpClient>()) {}

NetworkManager::~NetworkManager() = default;

void NetworkManager::Awake() {
    // A second manager (a scene that brings its own) removes itself: the first one stays.
    if (!SingletonAwake()) return;
    // A duplicate has returned by now, so only the registered manager attaches its client to the
    // engine.
    if (Engine* engine = Engine::Current()) poll_ = client_->AttachTo(*engine);
}

// Endpoint paths begin with a slash, so trailing ones are cut here: "base//" and "/store" join to
// "base/store".
std::string NetworkManager::BaseUrl() {
    std::string base = Settings::Global().GetString(SettingKeys::BaseUrl, "");
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

std::string NetworkManager::SynthesisedFailure(std::string_view message) {
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    doc["status"] = false;
    doc["result"] = std::string(message);
    // The replace handler swaps invalid UTF-8 in the message for a substitute character, where the
    // default handler would throw.
    return doc.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void NetworkManager::OnResultFailure(const std::optional<RequestData>& /*data*/, std::string_view url,
                                     ParseManager::ParserType ParseType, bool /*sendAuthToken*/, GameObject* gobject) {
    spdlog::warn("Request to {} failed; handing the parser the failure answer", url);
    ParseManager::ParseResponse(SynthesisedFailure(UnableToComplete), ParseType, gobject);
}

// True means only that the routine started; how the request fared goes to the parser, not to the
// caller.
bool NetworkManager::Send(Behaviour& owner, ServerRequests::Request request, GameObject* target) {
    NetworkManager* nm = Instance();
    if (!nm) {
        spdlog::error("No transport for {}: the engine is not running", request.endpoint->path);
        return false;
    }
    // The target may be destroyed while the answer is awaited, so it travels as a Ref and is
    // looked up again when the parser is called.
    return static_cast<bool>(owner.StartCoroutine(nm->PostRequest(std::move(request), Ref<GameObject>(target))));
}

Routine NetworkManager::PostRequest(ServerRequests::Request request, Ref<GameObject> target) {
    const ServerRequests::Endpoint& e = *request.endpoint;
    if (!e.parser) {
        spdlog::error("Request to {} not sent: the client has no parser for its answer", e.path);
        co_return;
    }
    co_await PostRequest(std::move(request.body), e.path, *e.parser, e.token, target);
}

// Arguments are taken by value because the routine outlives the call that started it, and a
// reference could dangle across a wait.
Routine NetworkManager::PostRequest(std::optional<RequestData> data, std::string url,
                                    ParseManager::ParserType ParseType, bool sendAuthToken, Ref<GameObject> gobject) {
    const std::string address = BaseUrl() + url;
    const RequestData body = data ? *data : RequestData{};

    HttpRequest req;
    req.method = HttpRequest::Method::Post;
    req.url = address;
    // The token goes with every request, whatever the endpoint table asks, so the server can
    // always tell who is buying, selling or changing a password.
    req.headers = {{"Content-Type", "application/json"}, {"token", UserPrefs::AuthToken}};
    req.body = body.ToJson();
    ApplyTransportSettings(req);

    // Taken into the routine's frame: only frame locals are used after the first wait. The
    // waits capture plain pointers to them: g++ 12 may destroy a co_await operand's
    // temporaries twice, which a captured shared_ptr does not survive.
    std::shared_ptr<HttpClient> client = client_;
    std::shared_ptr<HttpCall> call = client->Send(std::move(req));
    co_await WaitUntil([pending = call.get()] { return pending->done(); });

    const HttpResponse& r = call->response();
    spdlog::debug(
        "URL: {}, Data: {}\n Result: {}", address, body.ToLogJson(),
        NetworkConstants::AnswerCarriesToken(url) ? std::string("(not logged: carries the access token)") : r.body);

    // Nothing answered (refused, timed out, cut off) or a gateway or server error: the
    // server never judged the request, so nothing it stands for may be given up.
    if (!r.hasHeaders() || r.status >= 500) {
        spdlog::warn("Request to {} failed: the server could not be reached ({})", url,
                     r.error.empty() ? "HTTP " + std::to_string(r.status) : r.error);
        // A 503 ends here, apart from the refusals below, so the parser can tell an unreachable
        // server from one that said no.
        ParseManager::ParseUnreachable(SynthesisedFailure(UnableToComplete), ParseType, gobject.Get());
        co_return;
    }
    // Only exactly 200 with a body goes on: a 404, a 204 or an empty 200 all become the failure
    // answer.
    if (r.body.empty() || r.status != 200) {
        spdlog::debug("Result Null Issue!!!");
        OnResultFailure(data, url, ParseType, sendAuthToken, gobject.Get());
        co_return;
    }
    std::string text = r.body;
    // A 200 with a body can still carry a transfer error; the body is then dropped for a failure
    // document with the error text.
    if (!r.error.empty()) {
        spdlog::debug("Result Not Null But Contains Error!!!   {}", r.error);
        text = SynthesisedFailure(r.error);
    }
    // MissingObject runs the same parser once more with the failure answer. The second outcome is
    // ignored, so this cannot loop.
    if (ParseManager::ParseResponse(text, ParseType, gobject.Get()) == ParseOutcome::MissingObject) {
        spdlog::debug("Exception Handled!!!{}", url);
        OnResultFailure(data, url, ParseType, sendAuthToken, gobject.Get());
    }
}

Routine NetworkManager::GetRequest(std::string url, std::optional<PictureOwner> data, Ref<GameObject> gobject,
                                   bool isBillboards) {
    if (url.empty()) {
        co_await NextFrame();
        co_return;
    }
    // Capturing by reference works because this routine's frame, which holds data and gobject,
    // stays suspended until the download routine ends.
    co_await DownloadPicture(std::move(url), [&](std::shared_ptr<Texture2D> picture) {
        if (isBillboards) {
            if (data) ParseManager::ParseImage(std::move(picture), *data);
        } else {
            ParseManager::ParseImage(std::move(picture), data, gobject.Get());
        }
    });
}

// Calls done only with a decoded picture; a refused link, failed download or failed decode ends
// the routine without calling it.
Routine NetworkManager::DownloadPicture(std::string url, std::function<void(std::shared_ptr<Texture2D>)> done) {
    if (!HttpClient::IsHttpUrl(url)) {
        // Links come from the server and from other players: only web links are fetched.
        spdlog::debug("Picture link ignored: only http and https links are fetched");
        co_return;
    }
    HttpRequest req;
    req.method = HttpRequest::Method::Get;
    req.url = url;
    req.followRedirects = true;
    // Pictures wait for the requests a player waits on, and are asked again only if changed.
    req.priority = HttpRequest::Priority::Background;
    req.useDiskCache = true;
    ApplyTransportSettings(req);
    std::int64_t maxBytes = Settings::Global().GetInt(SettingKeys::MaxPictureBytes, DefaultMaxPictureBytes);
    // Checked before the cast below, as a negative limit would turn into a huge unsigned one.
    if (maxBytes <= 0) maxBytes = DefaultMaxPictureBytes;
    req.maxResponseBytes = static_cast<std::size_t>(maxBytes);

    std::shared_ptr<HttpClient> client = client_;
    std::shared_ptr<HttpCall> call = client->Send(std::move(req));
    co_await WaitUntil([pending = call.get()] { return pending->done(); });
    const HttpResponse& r = call->response();
    if (!r.error.empty() || r.status < 200 || r.status > 299) {
        if (r.tooLarge)
            spdlog::debug("Picture refused: larger than {} bytes ({})", maxBytes, SettingKeys::MaxPictureBytes);
        co_return;
    }

    std::shared_ptr<ImageDecodeJob> job = ImageDecodeWorker::Shared().Submit(r.body);
    // Submit was given its own copy of the body, so the download can be released before the
    // decode. Do not use r after this.
    call.reset();
    // The worker's queue holds the job weakly, so this local pointer is what keeps the decode
    // wanted.
    co_await WaitUntil([pending = job.get()] { return pending->done(); });
    if (!job->result()) {
        spdlog::debug("Downloaded picture not shown: {}", job->error());
        co_return;
    }
    if (done) done(job->result());
}
