#pragma once
// MultiplayerChatManager: the room chat of the waiting screen, on the same object as
// MatchMakingScreen. It subscribes to the chat channel named after the current room each
// time a room is joined, writes its status and every message of that channel into the
// waiting screen's chat list, and lets the screen publish the player's lines. The chat
// travels over the room service's own connection.

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Reflect.h"

class MatchMakingScreen;

class MultiplayerChatManager : public Behaviour {
public:
    // The channel subscribed to: the room's name.
    const std::string& channel() const { return channel_; }
    bool isSubscribed() const { return subscribed_; }

    // False when the line could not go out (no channel yet, or not a line the service
    // carries); the caller keeps what the player typed.
    bool sendMessage(const std::string& Message);
    // Subscribes to the current room's channel (the previous room's is left).
    void JoinRoomChannel();

    static constexpr const char* Joining = "Joining chat room please wait.";
    static constexpr const char* Joined = "Joined room succussfully. You can chat now.";
    static constexpr const char* Left = "You are disconnected from chat room";

    void Awake() override;
    void OnDestroy() override;
    static void Reflect(TypeBuilder<MultiplayerChatManager>&) {}

private:
    void SetSendable(bool on);
    MatchMakingScreen* Screen();
    std::vector<Subscription> service_;
    std::string channel_;
    bool subscribed_ = false;
};
