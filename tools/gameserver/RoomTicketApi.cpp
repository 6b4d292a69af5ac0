// Room tickets: "/rooms/ticket" vouches for the signed-in player to the realtime room
// server with a short-lived ticket signed by this server's Ed25519 key; "/rooms/key" hands
// out the public half so a room server can check tickets without calling back.
#include "engine/realtime/Ticket.h"
#include "tools/gameserver/Api.h"

namespace gameserver {

namespace {
constexpr const char* kNoRooms = "Online play is not set up on this server";
}

std::shared_ptr<const realtime::TicketSigner> LoadRoomTicketSigner(const ServerConfig& config) {
    if (config.roomTicketKeyPath.empty()) return nullptr;
    return std::make_shared<const realtime::TicketSigner>(
        realtime::TicketSigner::FromKeyFile(config.roomTicketKeyPath));
}

namespace handlers {

std::string RoomTicket(Api& api, Request& r) {
    const std::string id = r.body.Text("id");
    if (!api.roomTickets) return Api::Fail(kNoRooms);
    const Account a = api.db.Read([&](Connection& c) { return api.RequireAccount(c, id, r.token); });
    realtime::TicketClaims claims;
    claims.userId = a.publicId;
    // The name other players see: the account's user name, or its display name for
    // accounts that never chose one (guests, social sign-ups).
    claims.nickName = a.userName.empty() ? a.name : a.userName;
    claims.issuedAtMs = api.NowMs();
    claims.expiresAtMs = claims.issuedAtMs + realtime::kTicketLifetimeMs;
    Json answer;
    answer["status"] = true;
    answer["result"] = api.roomTickets->Issue(claims);
    answer["expires_in"] = realtime::kTicketLifetimeMs / 1000;
    return answer.dump();
}

std::string RoomKey(Api& api, Request&) {
    if (!api.roomTickets) return Api::Fail(kNoRooms);
    Json answer;
    answer["status"] = true;
    answer["result"] = api.roomTickets->PublicHex();
    return answer.dump();
}

}  // namespace handlers
}  // namespace gameserver
