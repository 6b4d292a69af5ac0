/*
 * Keeps the chat channel in step with the room the player is in. JoinRoomChannel records the
 * channel and asks for it, the first message batch for that channel confirms it, and from then on
 * sendMessage publishes. channel_ and subscribed_ hold this state, and the screen's send button
 * follows it; a disconnect resets them all.
 */
#include "game/multiplayer/MultiplayerChatManager.h"

#include <spdlog/spdlog.h>

#include "engine/core/Core.h"
#include "engine/realtime/RoomClient.h"
#include "engine/ui/UI.h"
#include "game/multiplayer/MatchMakingScreen.h"

MatchMakingScreen* MultiplayerChatManager::Screen() { return gameObject().GetComponent<MatchMakingScreen>(); }

void MultiplayerChatManager::SetSendable(bool on) {
    if (MatchMakingScreen* s = Screen())
        if (Button* b = s->privateSend.Get()) b->interactable = on;
}

void MultiplayerChatManager::Awake() {
    realtime::RoomClient& net = realtime::Network();
    service_.push_back(net.OnChatMessages.Subscribe(
        [this](const std::string& channel, const std::vector<realtime::ChatMessage>& messages) {
            // Batches for a channel already left are dropped, as is everything before the first
            // join.
            if (channel != channel_ || channel_.empty()) return;
            // The channel's history is the service's answer to the subscription.
            if (!subscribed_) {
                subscribed_ = true;
                // Written once per join and ahead of the loop below, so the status line stands
                // above the channel's history.
                if (MatchMakingScreen* s = Screen()) s->SendMessageToChat(Joined, Color::white());
                SetSendable(true);
            }
            if (MatchMakingScreen* s = Screen())
                for (const realtime::ChatMessage& m : messages) s->SendMessageToChat(m.text, Color::white());
        }));
    service_.push_back(net.OnDisconnected.Subscribe([this](realtime::DisconnectCause) {
        // Without a channel there was no chat to lose, so no line is written.
        if (channel_.empty()) return;
        subscribed_ = false;
        channel_.clear();
        SetSendable(false);
        if (MatchMakingScreen* s = Screen()) s->SendMessageToChat(Left, Color::white());
    }));
}

void MultiplayerChatManager::OnDestroy() { service_.clear(); }

void MultiplayerChatManager::JoinRoomChannel() {
    realtime::RoomClient& net = realtime::Network();
    const realtime::RoomInfo* room = net.CurrentRoom();
    if (!room) return;
    if (!channel_.empty() && channel_ != room->name) net.ChatUnsubscribe({channel_});
    channel_ = room->name;
    // Joining the same room again starts over too: sending stays blocked until the service answers
    // anew.
    subscribed_ = false;
    if (MatchMakingScreen* s = Screen()) s->SendMessageToChat(Joining, Color::white());
    SetSendable(false);
    net.ChatSubscribe({channel_});
}

bool MultiplayerChatManager::sendMessage(const std::string& Message) {
    if (!subscribed_ || channel_.empty()) return false;
    return realtime::Network().ChatPublish(channel_, Message);
}
