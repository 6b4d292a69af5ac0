/*
 * Keeps one ping readout on screen while the room service is connected. EnsureIndicator makes the
 * host object, Awake claims the static reference and builds the display, and Start runs the loop
 * that redraws it until the connection ends. The static reference tells the one real instance from
 * a duplicate, so the later steps compare themselves with it.
 */
#include "game/multiplayer/PingStatusHandler.h"

#include <spdlog/spdlog.h>

#include "engine/core/Core.h"
#include "engine/platform/Settings.h"
#include "engine/realtime/RoomClient.h"
#include "engine/ui/UI.h"
#include "game/multiplayer/RoomRules.h"

void PingStatusHandler::Reflect(TypeBuilder<PingStatusHandler>& t) {
    t.Field("temp", &PingStatusHandler::temp)
        .Field("pingImage", &PingStatusHandler::pingImage)
        .Field("pingText", &PingStatusHandler::pingText);
}

int PingStatusHandler::ReturnServerPing() { return realtime::Network().Ping(); }

void PingStatusHandler::EnsureIndicator() {
    if (pingStatusHandler) return;
    GameObject* go = GameObject::Create("Ping Status");
    go->AddComponent<PingStatusHandler>();
}

void PingStatusHandler::Awake() {
    gameObject().name = "Ping Status";
    // A duplicate leaves before it makes a display, so the first instance's canvas stays the only
    // one.
    if (pingStatusHandler && pingStatusHandler.Get() != this) {
        Object::Destroy(&gameObject());
        return;
    }
    pingStatusHandler = this;
    Object::DontDestroyOnLoad(&gameObject());
    if (GameObject* prefab = Resources::LoadPrefab("PingCanvas")) {
        GameObject* display = Object::Instantiate(prefab);
        display->name = "Ping Canvas";
        Object::DontDestroyOnLoad(display);
        temp = display;
        if (auto images = display->GetComponentsInChildren<Image>(true); !images.empty()) pingImage = images.front();
        if (auto texts = display->GetComponentsInChildren<Text>(true); !texts.empty()) pingText = texts.front();
    } else {
        spdlog::warn("PingStatusHandler: no display template \"PingCanvas\"; the ping is not shown");
    }
}

void PingStatusHandler::Start() {
    if (pingStatusHandler.Get() == this) StartCoroutine(GetMasterPing());
}

// A duplicate being destroyed must not clear the reference to the surviving instance.
void PingStatusHandler::OnDestroy() {
    if (pingStatusHandler.Get() == this) pingStatusHandler.Reset();
}

// The display is an object of its own, so it is destroyed separately; clearing the reference here
// lets EnsureIndicator make a new indicator straight away.
void PingStatusHandler::Remove() {
    if (GameObject* display = temp.Get()) Object::Destroy(display);
    if (pingStatusHandler.Get() == this) pingStatusHandler.Reset();
    Object::Destroy(&gameObject());
}

// With two waits in a pass, the readout is redrawn every second frame.
Routine PingStatusHandler::GetMasterPing() {
    for (;;) {
        const realtime::RoomClient& rooms = realtime::Network();
        if (!rooms.IsConnected() || rooms.OfflineMode()) {
            Remove();
            co_return;
        }
        co_await EndOfFrame();
        const int ms = ReturnServerPing();
        const RoomRules::PingLook look = RoomRules::ForPing(ms);
        if (Text* text = pingText.Get())
            text->text = std::to_string(ms) + " = " + Settings::Global().GetString("rooms.address", "");
        if (Image* image = pingImage.Get()) {
            image->color = look.colour;
            image->SetFillAmount(look.fill);
        }
        co_await EndOfFrame();
    }
}
