#include "game/multiplayer/MultiplayerMatchProfile.h"

#include "engine/core/GameObject.h"
#include "engine/ui/UI.h"
#include "game/server/NetworkManager.h"

void MultiplayerMatchProfile::Reflect(TypeBuilder<MultiplayerMatchProfile>& t) {
    t.Field("profilePic", &MultiplayerMatchProfile::profilePic);
}

void MultiplayerMatchProfile::Start() {
    isStarted_ = true;
    Download();
}

void MultiplayerMatchProfile::SetProfilePic(const std::string& address) {
    profilePic = address;
    // Before Start the first download is still to come.
    if (isStarted_) Download();
}

void MultiplayerMatchProfile::Download() {
    if (profilePic.empty() || profilePic == "BOT" || profilePic == shown_) return;
    shown_ = profilePic;
    NetworkManager* nm = NetworkManager::Instance();
    if (!nm || !isActiveAndEnabled()) return;
    // The routine is this row's: a row removed while its picture loads takes nothing.
    StartCoroutine(nm->DownloadPicture(profilePic, [this](std::shared_ptr<Texture2D> picture) {
        if (auto* raw = gameObject().GetComponent<RawImage>()) {
            raw->texture = std::move(picture);
            raw->color = Color::white();  // the placeholder's tint is for the empty frame only
        }
    }));
}
