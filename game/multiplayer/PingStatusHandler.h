#pragma once
// PingStatusHandler: the round-trip indicator shown while the game is connected to the room
// service ("Ping Status"). There is at most one; it and its display ("Ping Canvas") survive
// scene loads and go away at the first frame after the connection is gone or offline mode
// is on.

#include "engine/core/Behaviour.h"
#include "engine/core/Reflect.h"
#include "engine/core/Routine.h"

class Image;
class Text;

class PingStatusHandler : public Behaviour {
public:
    inline static Ref<PingStatusHandler> pingStatusHandler;

    Ref<GameObject> temp;  // the display made from "Ping Canvas"
    Ref<Image> pingImage;
    Ref<Text> pingText;

    // The service's round trip in milliseconds.
    static int ReturnServerPing();
    Routine GetMasterPing();
    // Makes the indicator when there is none (the connection reached the service).
    static void EnsureIndicator();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    static void Reflect(TypeBuilder<PingStatusHandler>& t);

private:
    void Remove();
};
