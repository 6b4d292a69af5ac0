#pragma once
// The game's client of its own game server: JSON POSTs under one base address, picture
// GETs of the links the server hands out.
//
//   // a request value (ServerRequests.h) started on `owner`, its answer told to `target`:
//   NetworkManager::Send(owner, ServerRequests::UserProfile(), &owner.gameObject());
//
// Screens say it shorter through MenuScreen::Send (game/shell/MenuScreen.h).
//
// The request is a routine owned by the component that starts it: when that component is
// disabled or destroyed the routine ends, the transfer is aborted and nothing is parsed.
// Waiting never blocks a frame (HttpClient, polled once a frame). Whatever goes wrong, the
// parser is handed a JSON text: the answer, or {"status": false, "result": message}.
//
// Every request to the game server carries the "token" header (empty when signed out), so
// the server can always tell who asks. The log line of a call leaves out passwords, codes,
// tokens and photo bytes, and the answers of "/signup", "/signin" and "/auth".
//
// Settings read at each request: "server.base_url", "server.connect_timeout" (seconds,
// default 10), "server.request_timeout" (seconds, default 30), "server.ca_file" (an extra
// CA file for a private server's certificate), "server.max_picture_bytes" (default 8 MiB).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "game/records/SingeltonBase.h"
#include "game/server/NetworkConstants.h"
#include "game/server/ParseManager.h"
#include "game/server/RequestData.h"
#include "game/server/ServerRequests.h"

class GameObject;
class HttpClient;

class NetworkManager : public SingeltonBase<NetworkManager> {
public:
    static constexpr const char* ObjectName = "NetworkManager";
    struct SettingKeys {
        static constexpr const char* BaseUrl = "server.base_url";
        static constexpr const char* ConnectTimeout = "server.connect_timeout";
        static constexpr const char* RequestTimeout = "server.request_timeout";
        static constexpr const char* CaFile = "server.ca_file";
        static constexpr const char* MaxPictureBytes = "server.max_picture_bytes";
    };
    static constexpr double DefaultConnectTimeoutSeconds = 10;
    static constexpr double DefaultRequestTimeoutSeconds = 30;
    static constexpr std::int64_t DefaultMaxPictureBytes = 8 * 1024 * 1024;

    // What the parser receives when the server cannot be reached or answers badly.
    static constexpr const char* UnableToComplete = "Unable to complete request at this time. Please try again later";

    NetworkManager();
    ~NetworkManager() override;

    // Starts `request` on `owner` (the request ends with it) and hands the answer to the
    // request's parser with `target`. False (logged) when there is no running transport or
    // `owner` cannot run routines (inactive or disabled).
    static bool Send(Behaviour& owner, ServerRequests::Request request, GameObject* target);
    // The routine of one request value.
    Routine PostRequest(ServerRequests::Request request, Ref<GameObject> target);

    // One POST of `data` (absent: {}) to base address + `url`; the answer goes to
    // ParseManager::ParseResponse with `ParseType` and `gobject`. `sendAuthToken` names the
    // endpoints that need the token to work; the header is sent on every request anyway.
    Routine PostRequest(std::optional<RequestData> data, std::string url, ParseManager::ParserType ParseType,
                        bool sendAuthToken, Ref<GameObject> gobject);
    // One picture download of the full link `url`, decoded off the frame and handed to the
    // billboard hand-over (`isBillboards`) or to ParseImage with `data` and `gobject`. An
    // empty link ends after one frame; a link that is not http(s), a failed download, one
    // over the size bound, or bytes that are no picture, hand nothing over.
    Routine GetRequest(std::string url, std::optional<PictureOwner> data, Ref<GameObject> gobject, bool isBillboards);
    // The download of GetRequest for a picture that belongs to no record (another player's
    // photo): `done` gets the decoded picture, and is not called when there is none.
    Routine DownloadPicture(std::string url, std::function<void(std::shared_ptr<Texture2D>)> done);

    // The failure hand-over: the synthesised failure to the same parser and target.
    static void OnResultFailure(const std::optional<RequestData>& data, std::string_view url,
                                ParseManager::ParserType ParseType, bool sendAuthToken, GameObject* gobject);
    // {"status":false,"result":message}, in that order.
    static std::string SynthesisedFailure(std::string_view message);
    // The base address from the settings, without a trailing '/'.
    static std::string BaseUrl();

    // The transport, for requests outside the game server's table.
    HttpClient& client() { return *client_; }

    void Awake() override;

private:
    std::shared_ptr<HttpClient> client_;
    Subscription poll_;
};
