#include "game/multiplayer/MultiplayerMatchProfile.h"

#include "engine/core/GameObject.h"
#include "engine/core/Texture2D.h"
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
        auto* raw = gameObject().GetComponent<RawImage>();
        if (!raw || !picture || picture->width <= 0 || picture->height <= 0) return;
        // The square frame shows the middle of the photo rather than squeezing all of it.
        const float w = static_cast<float>(picture->width), h = static_cast<float>(picture->height);
        raw->uvRect = w > h ? Rect((1 - h / w) / 2, 0, h / w, 1) : Rect(0, (1 - w / h) / 2, 1, w / h);
        raw->texture = std::move(picture);
        raw->color = Color::white();  // the placeholder's tint is for the empty frame only
    }));
}
