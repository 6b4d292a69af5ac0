// The room service's packet decoder, as both ends use it: every packet a client or the
// server receives is split into its messages (ForEachMessage), each of which goes through
// DecodeClientMessage or DecodeServerMessage, and the fields
// the schema vouched for are then read without further checks, as the handlers do. A
// ticket is outside input too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/realtime/Protocol.h"
#include "engine/realtime/Ticket.h"

namespace {
void One(const std::uint8_t* data, std::size_t size) {
    using namespace realtime;
    std::string why;
    if (auto m = DecodeClientMessage(data, size, &why)) {
        if (m->op == static_cast<int>(Op::CreateRoom) || m->op == static_cast<int>(Op::JoinOrCreate))
            (void)DecodeOptions(m->fields[3], &why);
        (void)EncodedSize(m->fields);
    }
    if (auto m = DecodeServerMessage(data, size, &why)) {
        const Value& f = m->fields;
        switch (static_cast<Sv>(m->op)) {
            case Sv::Joined:
                (void)DecodeOptions(f[1]["options"], nullptr);
                for (const auto& a : f[4]) (void)DecodeActor(a);
                break;
            case Sv::ActorJoined:
            case Sv::ActorRejoined:
                (void)DecodeActor(f[1]);
                break;
            case Sv::RoomList:
            case Sv::SearchResult:
                for (const auto& e : f[2]) (void)DecodeEntry(e);
                break;
            case Sv::ChatMessages:
                for (const auto& x : f[2])
                    (void)(x[0].get<std::string>() + x[1].get<std::string>() + x[2].get<std::string>());
                break;
            case Sv::VoiceFrame:
                (void)f[4].get_binary().size();
                break;
            default:
                break;
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace realtime;
    // A packet is a run of messages; each whole one is decoded on its own, as both ends do.
    std::size_t total = 0;
    ForEachMessage(data, size, [&](const std::uint8_t* m, std::size_t n) {
        if (n == 0 || n > size - total || m != data + total) __builtin_trap();  // the split must tile the input
        total += n;
        One(m, n);
        return true;
    });
    static const std::vector<PublicKey> keys = {PublicKey{}};
    (void)VerifyTicket(std::string(reinterpret_cast<const char*>(data), size), keys, 0, nullptr);
    return 0;
}
