/*
 * Draws the house advert, the toast and the newest native dialog under one object that outlives
 * scene changes. The first overlay to awake becomes the presenter of HouseAdService and the
 * listener of LocalNativeDialogs; its OnDestroy withdraws both. PresentAdvert creates a
 * HouseAdvert card and passes it the done callback, which the countdown, the close button or the
 * card's destruction calls at most once. Dialogs are rebuilt whenever the generation number of the
 * open list differs from the one last drawn.
 */
#include "game/shell/ServicesOverlay.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/core/Core.h"
#include "engine/platform/Dialogs.h"
#include "engine/platform/Localization.h"
#include "engine/ui/UI.h"
#include "game/records/UserPrefs.h"
#include "game/server/ParseManager.h"
#include "game/shell/AdsManager.h"
#include "game/shell/GameManager.h"

namespace {

Text* LabelAt(GameObject& root, std::string_view path) {
    // The path "." stands for the root itself, as ShowToast uses it for a label on or under the
    // toast.
    Transform* t = path == "." ? &root.transform() : root.transform().Find(path);
    return t ? t->gameObject().GetComponentInChildren<Text>(true) : nullptr;
}

void SetLabel(GameObject& root, std::string_view path, const std::string& text) {
    if (Text* t = LabelAt(root, path)) {
        t->text = text;
        t->isRightToLeftText = Localization::IsArabic();
    } else {
        spdlog::warn("\"{}\" has no label \"{}\"", root.name, path);
    }
}

// Categories whose items are for sale in the store, in the order the card promotes them.
constexpr const char* kPromoted[] = {"Camels", "Foods", "Medicines", "Saddles", "Reins", "Jockey", "Ezba"};

}  // namespace

// ==== The house advert ====================================================================

void HouseAdvert::Begin(const HouseAdRequest& request, const std::string& category, const AttributesBO* item,
                        std::function<void(RewardedAdResult)> done) {
    // Storing the callback also starts the card: Update does nothing while done_ is empty.
    done_ = std::move(done);
    remaining_ = request.seconds;
    // A negative value means the card does not close early by itself; Update counts it down only
    // from zero upwards.
    closesIn_ = request.closesAfter;
    GameObject& root = gameObject();
    const bool ar = Localization::IsArabic();
    SetLabel(root, "Card/Sponsor", AdsManager::ProductName());
    if (item) {
        // The Arabic name is used only when the item has one; otherwise the plain name stands in.
        SetLabel(root, "Card/ItemName", ar && !item->NameAr.empty() ? item->NameAr : item->Name);
        std::string price;
        if (item->Coins > 0) price = std::to_string(item->Coins) + " Coins";
        // 500 coins and 20 gems read "500 Coins + 20 Gems"; gems alone get no plus sign.
        if (item->Gems > 0) price += (price.empty() ? "" : " + ") + std::to_string(item->Gems) + " Gems";
        SetLabel(root, "Card/Price", price.empty() ? std::string("Now in the store") : "Now in the store for " + price);
        if (Transform* pic = root.transform().Find("Card/Picture")) {
            pic->gameObject().name = std::to_string(item->Id);
            if (auto* raw = pic->gameObject().GetComponent<RawImage>()) {
                // A picture already loaded is shown at once; the link is fetched only without one.
                if (item->Img)
                    raw->texture = item->Img;
                else if (!item->ImgLink.empty())
                    ParseManager::StartPictureDownload(item->ImgLink, PictureOwner{category, item->Id, {}, 0},
                                                       &pic->gameObject(), false);
            }
        }
    } else {
        SetLabel(root, "Card/ItemName", "Race, raise and train your camels");
        SetLabel(root, "Card/Price", "");
    }
    if (Transform* close = root.transform().Find("Card/CloseBtn"))
        if (auto* b = close->gameObject().GetComponent<Button>())
            close_ = b->onClick.Subscribe([this] {
                GameManager::PlayClick();
                End(remaining_ <= 0 ? RewardedAdResult::Finished : RewardedAdResult::Skipped);
            });
    // Writes the starting number now rather than at the first Update.
    ShowCountdown();
}

void HouseAdvert::ShowCountdown() {
    // Rounded up, so 4.2 seconds read 5 and 0 appears only when the time is over. The max keeps a
    // late frame from showing a negative number.
    const int left = std::max(0, static_cast<int>(std::ceil(remaining_)));
    // The label is written only when the whole second changes. shown_ starts at -1, which no
    // countdown value equals, so the first call writes it.
    if (left == shown_) return;
    shown_ = left;
    SetLabel(gameObject(), "Card/Countdown", "Reward in " + std::to_string(left));
}

// Real time, not game time: the advert runs while a paused game's clock stands still.
void HouseAdvert::Update() {
    // Empty before Begin and again after End, so a card waiting to be destroyed neither counts on
    // nor ends twice.
    if (!done_) return;
    const double dt = Time::unscaledDeltaTime;
    if (closesIn_ >= 0) {
        closesIn_ -= dt;
        // Tested before the reward countdown: if both run out in the same frame, the advert counts
        // as skipped.
        if (closesIn_ < 0) return End(RewardedAdResult::Skipped);
    }
    remaining_ -= dt;
    ShowCountdown();
    if (remaining_ <= 0) End(RewardedAdResult::Finished);
}

void HouseAdvert::End(RewardedAdResult result) {
    // Taken out before the card is destroyed, so OnDestroy finds nothing to call and does not
    // report Skipped as well. A moved-from std::function has an unspecified value, hence the
    // explicit null on the next line.
    auto done = std::move(done_);
    done_ = nullptr;
    close_.Reset();
    Object::Destroy(&gameObject());
    // Called last, when the card has already let go of its state, so whatever the callback starts
    // cannot disturb the steps above.
    if (done) done(result);
}

// A card destroyed with its scene before it ended counts as closed early.
void HouseAdvert::OnDestroy() {
    if (auto done = std::move(done_)) {
        done_ = nullptr;
        done(RewardedAdResult::Skipped);
    }
}

// ==== The overlay ==========================================================================

void ServicesOverlay::Awake() {
    Object::DontDestroyOnLoad(&gameObject());
    // The first overlay keeps the role; a later one does not replace its handlers.
    if (instance) return;
    instance = this;
    HouseAdService::SetPresenter([](const HouseAdRequest& r, std::function<void(RewardedAdResult)> done) {
        // The presenter captures no overlay but asks instance at each call, and answers false when
        // there is none.
        ServicesOverlay* overlay = instance.Get();
        return overlay && overlay->PresentAdvert(r, std::move(done));
    });
    if (Transform* toast = transform().Find("Toast")) toast->gameObject().SetActive(false);
    // Only the local dialogs are drawn here. With another implementation the cast gives null and
    // no handler is set.
    if (auto* local = dynamic_cast<LocalNativeDialogs*>(&NativeDialogs::Current()))
        local->SetChangedHandler([] {
            if (ServicesOverlay* overlay = instance.Get()) overlay->SyncDialog();
        });
}

void ServicesOverlay::OnDestroy() {
    // An overlay that never took the role must not withdraw the handlers of the one that has it.
    if (instance.Get() != this) return;
    instance.Reset();
    HouseAdService::SetPresenter(nullptr);
    if (auto* local = dynamic_cast<LocalNativeDialogs*>(&NativeDialogs::Current())) local->SetChangedHandler(nullptr);
}

const AttributesBO* ServicesOverlay::NextPromotedItem(std::string& category) {
    // The pointers lead into the stores' own lists, so the list is built anew for each call and
    // the result is meant for use at once.
    std::vector<std::pair<const char*, const AttributesBO*>> items;
    for (const char* name : kPromoted)
        if (const StoreBO* store = UserPrefs::FindStore(name))
            for (const AttributesBO& a : store->Attributes)
                if (!a.Name.empty() && (a.Coins > 0 || a.Gems > 0)) items.emplace_back(name, &a);
    if (items.empty()) return nullptr;
    // The counter lasts for the whole run and is wrapped by the present list length: three items
    // give 0, 1, 2, 0. If the list changes size, the turn goes on from wherever the remainder
    // falls.
    static std::size_t next = 0;
    const auto& [cat, item] = items[next++ % items.size()];
    category = cat;
    return item;
}

bool ServicesOverlay::PresentAdvert(const HouseAdRequest& request, std::function<void(RewardedAdResult)> done) {
    GameObject* prefab = Resources::Load<GameObject>("HouseAdvert");
    // False means that no advert is on screen, and done is then dropped without being called.
    if (!prefab) return false;
    GameObject* card = Object::Instantiate(prefab, &transform());
    auto* advert = card->GetComponent<HouseAdvert>();
    if (!advert) {
        spdlog::error("The HouseAdvert template has no HouseAdvert component");
        Object::Destroy(card);
        return false;
    }
    std::string category;
    // Null when nothing is for sale; category then stays empty and Begin shows the general text.
    const AttributesBO* item = NextPromotedItem(category);
    advert->Begin(request, category, item, std::move(done));
    return true;
}

void ServicesOverlay::ShowToast(const std::string& text, float seconds) {
    Transform* toast = transform().Find("Toast");
    if (!toast) {
        spdlog::warn("ServicesOverlay has no \"Toast\"; note not shown: {}", text);
        return;
    }
    SetLabel(toast->gameObject(), ".", text);
    toast->gameObject().SetActive(true);
    // Moved after its siblings, among them any dialog or advert, which are created under the same
    // parent.
    toast->SetAsLastSibling();
    // A second note replaces the first one's text and starts the time afresh; notes do not queue.
    toastLeft_ = seconds;
}

void ServicesOverlay::Update() {
    // Zero or less means no note is showing, so the toast is switched off once and not on every
    // frame.
    if (toastLeft_ > 0) {
        toastLeft_ -= Time::unscaledDeltaTime;
        if (toastLeft_ <= 0)
            if (Transform* toast = transform().Find("Toast")) toast->gameObject().SetActive(false);
    }
    // Checked on each frame besides the change handler; it costs one comparison while the
    // generation stays the same.
    SyncDialog();
}

void ServicesOverlay::SyncDialog() {
    auto* local = dynamic_cast<LocalNativeDialogs*>(&NativeDialogs::Current());
    if (local && local->generation() != dialogGeneration_) {
        // Recorded before rebuilding, so a further check during the rebuild sees this generation
        // as already drawn.
        dialogGeneration_ = local->generation();
        RebuildDialog();
    }
}

// The newest open dialog is drawn; answering it (by a button here or by a script) shows the
// one below, if any.
void ServicesOverlay::RebuildDialog() {
    // The old buttons are unwired first, because their objects live on until the end of the frame.
    dialogWiring_.clear();
    if (GameObject* old = dialog_.Get()) {
        old->SetActive(false);  // off screen at once; deleted after the frame
        Object::Destroy(old);
    }
    dialog_.Reset();
    auto* local = dynamic_cast<LocalNativeDialogs*>(&NativeDialogs::Current());
    // With no dialog open the work ends here, the old box having been removed above.
    if (!local || local->open().empty()) return;
    GameObject* prefab = Resources::Load<GameObject>("NativeDialog");
    if (!prefab) return;
    const LocalNativeDialogs::Open& open = local->open().back();
    GameObject* box = Object::Instantiate(prefab, &transform());
    dialog_ = box;
    SetLabel(*box, "Panel/TitleLbl", open.title);
    SetLabel(*box, "Panel/MessageLbl", open.message);
    Transform* buttons = box->transform().Find("Panel/Buttons");
    if (!buttons) {
        spdlog::error("The NativeDialog template has no Panel/Buttons");
        return;
    }
    for (int i = 0; i < buttons->childCount(); ++i) {
        GameObject& b = buttons->GetChild(i)->gameObject();
        // The template has a fixed row of buttons, filled from the left: with three buttons and
        // two actions, the third is switched off.
        const bool used = static_cast<std::size_t>(i) < open.actions.size();
        b.SetActive(used);
        if (!used) continue;
        // Copied, since the click comes long after this call, when the open dialog it was read
        // from may be gone.
        const std::string label = open.actions[static_cast<std::size_t>(i)].label;
        b.name = label;
        SetLabel(b, "Lbl", label);
        if (auto* button = b.GetComponent<Button>())
            dialogWiring_.push_back(button->onClick.Subscribe([label] {
                GameManager::PlayClick();
                // The service is asked for again at the click, and the label tells it which action
                // was chosen.
                if (auto* d = dynamic_cast<LocalNativeDialogs*>(&NativeDialogs::Current())) d->Choose(label);
            }));
    }
    // Laid out now, so the buttons are apart from the frame the dialog appears in.
    if (auto* rt = buttons->gameObject().GetComponent<RectTransform>())
        LayoutRebuilder::ForceRebuildLayoutImmediate(*rt);
}
