#pragma once
// MultiplayerMatchProfile: the picture of a waiting room's roster row. It shows the photo
// at the address the player published ("UserId"), downloaded and decoded without holding up
// the frame; a computer camel ("BOT") or a player without a photo keeps the row's own
// picture, and so does any download that fails.

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Reflect.h"
#include "engine/core/Routine.h"

class MultiplayerMatchProfile : public Behaviour {
public:
    std::string profilePic;  // the picture's address (empty at first)

    // A new address for a row already shown (the player's properties came late or changed).
    void SetProfilePic(const std::string& address);

    void Start() override;
    static void Reflect(TypeBuilder<MultiplayerMatchProfile>& t);

private:
    void Download();
    std::string shown_;  // the address whose picture was last asked for
    bool isStarted_ = false;
};
