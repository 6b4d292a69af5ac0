/*
 * Textures a camel, its reins, jockey, whip and saddle, sets its number and logo, and shares that
 * look with the other players online. Start chooses the source: the player's profile, a look
 * message from the network, or random picks. Each source goes through AssignTextures to the method
 * for the part, which turns an id into a table index and ends in Dress. Awake fills the tables
 * first, since random indices are drawn from their sizes. The isUser flag decides how ids are read
 * and whether an unusable one leaves the part alone or gives it a random look.
 */
#include "game/farm/AssignUserCamelSkins.h"

#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include <array>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/realtime/RoomClient.h"
#include "engine/world/MeshRenderer.h"
#include "engine/world/World.h"
#include "game/farm/SkinTables.h"
#include "game/race/AIController.h"
#include "game/race/CamelController.h"
#include "game/race/NetworkView.h"
#include "game/race/RaceHooks.h"
#include "game/race/RaceRoom.h"
#include "game/records/UserPrefs.h"
#include "game/shell/AssignLogo.h"
#include "game/shell/PlayerLogo.h"

namespace {

// Camel and reins ids map to table indices by their distance from the first id: camel 4005 gives
// 5, reins 70013 gives 2. Jockeys go by the catalogue item's level instead, so level 1 is index 0.
constexpr std::int64_t kFirstCamelId = 4000, kLastCamelId = 4017;
constexpr std::int64_t kFirstReinsId = 70011, kLastReinsId = 70026;
constexpr std::int32_t kFirstJockeyLevel = 1, kLastJockeyLevel = 19;

// Saddle types in look order.
constexpr std::array<std::string_view, 19> kSaddleTypes = {
    "Cotton", "Leather", "Polyester", "Silk",    "Wool", "Bahrain", "Egypt", "KSA",       "Kuwait", "ZofiraRacing",
    "Oman",   "UAE",     "India",     "Morocco", "UK",   "USA",     "Iraq",  "Australia", "Qatar"};

// Null means either that the category is absent or that it does not hold the id. The pointer
// refers to the store's own list, so use it at once and do not keep it across changes to the
// catalogue.
const AttributesBO* FindItem(std::string_view category, std::int64_t id) {
    const StoreBO* store = UserPrefs::FindStore(category);
    if (!store) return nullptr;
    for (const AttributesBO& item : store->Attributes)
        if (item.Id == id) return &item;
    return nullptr;
}

// Must hold before kFirstCamelId is subtracted: a smaller id would give a negative difference,
// which becomes a huge index once cast to size_t.
bool IsCatalogueCamelId(std::int64_t id) { return id >= kFirstCamelId && id <= kLastCamelId; }

}  // namespace

// Levels 1 to 15 have a whip each, at indices 0 to 14. Levels 16, 17 and 18 share index 15, and
// level 19 takes 16, so 19 jockey levels need only 17 whips. No value means the level is outside 1
// to 19, which DressJockey also relies on before it computes the jockey's own index.
std::optional<std::size_t> AssignUserCamelSkins::WhipIndex(std::int32_t level) {
    if (level < kFirstJockeyLevel || level > kLastJockeyLevel) return std::nullopt;
    if (level <= 15) return static_cast<std::size_t>(level - 1);
    return level == 19 ? 16 : 15;
}

// The position in kSaddleTypes is the index into SaddlesTxt, so "Silk" gives 3; reordering one
// without the other would put wrong textures on saddles. The match is exact, case included.
std::optional<std::size_t> AssignUserCamelSkins::SaddleIndex(std::string_view type) {
    for (std::size_t i = 0; i < kSaddleTypes.size(); ++i)
        if (kSaddleTypes[i] == type) return i;
    return std::nullopt;
}

void AssignUserCamelSkins::AssignTextures(Category CG, std::int64_t ID) {
    switch (CG) {
        case Category::Camel:
            DressCamel(ID);
            break;
        case Category::Reins:
            DressReins(ID);
            break;
        case Category::Jockies:
            DressJockey(ID);
            break;
        case Category::Saddle:
            DressSaddle(ID);
            break;
        case Category::None:
            break;
    }
}

// Dresses the camel from the profile. An id of 0 means nothing chosen: reins and saddle then fall
// back to the first item of their category and the jockey to DefaultJockeyId, while the camel id
// is passed on unchanged.
void AssignUserCamelSkins::UserTexture() {
    if (!UserPrefs::PlayerProfile) {
        spdlog::warn("AssignUserCamelSkins on '{}': no player profile yet; the camel keeps its look", name());
        return;
    }
    const CurrentHiredCamelBO& hired = UserPrefs::PlayerProfile->currentHiredCamel;
    const auto firstOf = [](std::string_view category) -> std::int64_t {
        const StoreBO* store = UserPrefs::FindStore(category);
        // An absent or empty category gives 0, an id below the reins range, so the player's reins
        // stay as they are.
        return store && !store->Attributes.empty() ? store->Attributes.front().Id : 0;
    };
    AssignTextures(Category::Reins, hired.ReinsId != 0 ? hired.ReinsId : firstOf("Reins"));
    AssignTextures(Category::Jockies, hired.JockeyId != 0 ? hired.JockeyId : DefaultJockeyId);
    AssignTextures(Category::Saddle, hired.SaddleId != 0 ? hired.SaddleId : firstOf("Saddle"));
    AssignTextures(Category::Camel, hired.CamelId);
    if (AssignLogo* logo = LogoOf())
        logo->SetLogos(UserPrefs::PlayerProfile->LogoShape, UserPrefs::PlayerProfile->LogoColor);
}

void AssignUserCamelSkins::Awake() {
    SkinTables::FillIfEmpty(CamelsTxt, "CamelsTxt");
    SkinTables::FillIfEmpty(ReinsTxt, "ReinsTxt");
    SkinTables::FillIfEmpty(JockiesTxt, "JockiesTxt");
    SkinTables::FillIfEmpty(WhipsTxt, "WhipsTxt");
    SkinTables::FillIfEmpty(SaddlesTxt, "SaddlesTxt");
}

void AssignUserCamelSkins::OnEnable() {
    const bool offline = RaceHooks::IsOfflineMode();
    if (isUser) {
        // Online, the player's camel is dressed by the look its owner sends, not here.
        if (offline) UserTexture();
    } else if (isStore) {
        // No reins or camel range includes 0, so a store camel gets a random look for these parts
        // each time it is enabled. The saddle is random for any camel without isUser, whatever the
        // id.
        AssignTextures(Category::Reins, 0);
        AssignTextures(Category::Saddle, 0);
        AssignTextures(Category::Camel, 0);
    }
}

void AssignUserCamelSkins::Start() {
    if (!RaceHooks::IsOfflineMode()) {
        const NetworkView* view = gameObject().GetComponent<NetworkView>();
        // Online, a camel without a NetworkView can neither send its look nor be matched to a
        // message, so it stays as it is.
        if (!view) return;
        if (isUser && view->isMine) {
            // Our own camel wears the camel in use and tells the room how it looks, for
            // the players who are here and those who come later.
            UserTexture();
            // Drawn once and used twice, for the local label and for the message, so that everyone
            // sees the same number. The message goes to Others only, which is why the label is set
            // here directly.
            const int number = Random::Shared().RangeInclusive(1, 99);
            SetNumber(number);
            realtime::Network().Call("AssignTexturesViaNetwork",
                                     realtime::Value::array({LookMessage(view->viewID, number)}),
                                     realtime::Target::Others, true, true, view->viewID);
            return;
        }
        // Another's camel (or a computer camel) waits for the look its owner sends; it may
        // have come while this scene loaded.
        looks_ = RaceRoom::OnRaceCall().Subscribe([this](const realtime::CallInfo& c) {
            if (c.name == "AssignTexturesViaNetwork" && c.args.is_array() && !c.args.empty() && c.args[0].is_string())
                AssignTexturesViaNetwork(c.args[0].get<std::string>());
        });
        // Replays earlier calls in list order, so if several match this camel the last accepted
        // one decides its look. Calls for other camels are turned away by the view id check in
        // AssignTexturesViaNetwork.
        for (const realtime::CallInfo& c : RaceRoom::Backlog())
            if (c.name == "AssignTexturesViaNetwork" && c.args.is_array() && !c.args.empty() && c.args[0].is_string())
                AssignTexturesViaNetwork(c.args[0].get<std::string>());
        return;
    }
    if (isUser) {
        UserTexture();
        return;
    }
    // An id of 0 asks for random looks here, as isUser is false on this path.
    AssignTextures(Category::Reins, 0);
    AssignTextures(Category::Jockies, 0);
    AssignTextures(Category::Saddle, 0);
    AssignTextures(Category::Camel, 0);
    if (AssignLogo* logo = LogoOf()) logo->SetRandom();
}

// The subscribed lambda holds a bare this pointer, so the subscription must end before the object
// does.
void AssignUserCamelSkins::OnDestroy() { looks_.Reset(); }

// Null is an ordinary answer that callers must check: silent when no logo object is set, with a
// warning when the object is there but lacks the component.
AssignLogo* AssignUserCamelSkins::LogoOf() const {
    GameObject* object = Logo.Get();
    if (!object) return nullptr;
    auto* logo = object->GetComponent<AssignLogo>();
    if (!logo)
        spdlog::warn("AssignUserCamelSkins on '{}': the logo object '{}' has no AssignLogo; give it one", name(),
                     object->name);
    return logo;
}

std::uint32_t AssignUserCamelSkins::ViewId() const {
    const NetworkView* view = gameObject().GetComponent<NetworkView>();
    // 0 stands for no network view; AssignTexturesViaNetwork refuses every message in that case.
    return view ? view->viewID : 0;
}

void AssignUserCamelSkins::SetNumber(int number) {
    TextMesh* label = nullptr;
    if (auto* c = gameObject().GetComponent<CamelController>()) label = c->textMeshNumber.Get();
    // With both controllers on the object, the label of the AIController is the one used.
    if (auto* a = gameObject().GetComponent<AIController>()) label = a->textMeshNumber.Get();
    if (label) label->text = std::to_string(number);
}

// Builds the JSON text that AssignTexturesViaNetwork reads on the other side, so the key names
// must stay the same in both. Without a profile it sends a default camel record with shape 0 and
// colour 1, a pair the receiver also uses for absent logo keys. UserId is sent too, but that
// reader does not use it.
std::string AssignUserCamelSkins::LookMessage(std::uint32_t viewId, int number) {
    nlohmann::ordered_json j;
    const PlayerProfileBO* profile = UserPrefs::PlayerProfile.get();
    const CurrentHiredCamelBO hired = profile ? profile->currentHiredCamel : CurrentHiredCamelBO{};
    j["ViewID"] = viewId;
    j["CamelId"] = hired.CamelId;
    j["ReinsId"] = hired.ReinsId;
    j["SaddleId"] = hired.SaddleId;
    j["JockeyId"] = hired.JockeyId;
    j["ShapeId"] = profile ? profile->LogoShape : 0;
    j["ColorId"] = profile ? profile->LogoColor : 1;
    j["UserId"] = profile ? profile->ProfilePic : std::string();
    j["Number"] = number;
    return j.dump();
}

// Applies a look sent by a camel's owner. The gear ids, view id and number are all checked before
// anything is dressed, so a false result means that nothing on the camel changed. True means the
// gear was taken, even if the logo was refused and cleared.
bool AssignUserCamelSkins::AssignTexturesViaNetwork(const std::string& data) {
    // With exceptions turned off, malformed text gives a discarded value, which is not an object
    // and is refused on the next line.
    const nlohmann::json j = nlohmann::json::parse(data, nullptr, false);
    if (!j.is_object()) return false;
    // Ids travel as 32-bit numbers; anything else in their place is no look.
    auto id = [&](const char* key, std::int64_t fallback) -> std::optional<std::int64_t> {
        // An absent key takes the fallback, whereas a present key of the wrong kind, such as "5"
        // or 5.0, gives no value and so refuses the look.
        auto it = j.find(key);
        if (it == j.end()) return fallback;
        if (!it->is_number_integer()) return std::nullopt;
        const auto v = it->get<std::int64_t>();
        if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
        return v;
    };
    // The fallback of -1 makes a message without ViewID fail the check for negative ids below, so
    // it cannot reach any camel.
    const auto view = id("ViewID", -1), camelId = id("CamelId", 0), reins = id("ReinsId", 0),
               saddle = id("SaddleId", 0), jockey = id("JockeyId", 0), number = id("Number", 0);
    if (!view || !camelId || !reins || !saddle || !jockey || !number) return false;
    // The sign is tested before the cast, because -1 would otherwise turn into a large unsigned
    // view id.
    if (*view < 0 || static_cast<std::uint32_t>(*view) != ViewId() || ViewId() == 0) return false;
    AssignTextures(Category::Camel, *camelId);
    AssignTextures(Category::Reins, *reins);
    AssignTextures(Category::Jockies, *jockey);
    AssignTextures(Category::Saddle, *saddle);
    SetNumber(static_cast<int>(*number));
    // The owner's logo. A logo that is no shape and colour of the palette is a peer's fault
    // that costs only the logo: the camel runs in its gear without one.
    if (AssignLogo* logo = LogoOf()) {
        const auto shape = id("ShapeId", 0), colour = id("ColorId", 1);
        if (shape && colour && *shape >= 0 && *shape < PlayerLogo::ShapeCount && *colour >= 1 &&
            *colour <= PlayerLogo::ColourCount)
            logo->SetLogos(static_cast<std::int32_t>(*shape), static_cast<std::int32_t>(*colour));
        else
            logo->Clear();
    }
    return true;
}

// A catalogue id maps straight to its coat. With any other id the player's camel keeps its look,
// while another camel draws one.
void AssignUserCamelSkins::DressCamel(std::int64_t ID) {
    if (IsCatalogueCamelId(ID)) {
        Dress(camelObj, CamelsTxt, static_cast<std::size_t>(ID - kFirstCamelId), "CamelsTxt");
        return;
    }
    if (!isUser) RandomCamelOfRaceGender();
}

// A computer camel looks like a catalogue camel of the gender the race is run in.
void AssignUserCamelSkins::RandomCamelOfRaceGender() {
    const StoreBO* store = UserPrefs::FindStore("Camels");
    if (!store) return;
    // Outside a race (the store's preview) there is no gender to match: any catalogue
    // camel will do.
    const std::string* gender = UserPrefs::currentRaceInfo ? &UserPrefs::currentRaceInfo->isCamelGender : nullptr;
    // The gender filter also keeps camels without a look of their own; they count as candidates
    // but only anyWithLook tells whether the draw below can end.
    std::vector<const AttributesBO*> candidates;
    bool anyWithLook = false;
    for (const AttributesBO& camel : store->Attributes) {
        if (gender && camel.Gender != *gender) continue;
        candidates.push_back(&camel);
        anyWithLook = anyWithLook || IsCatalogueCamelId(camel.Id);
    }
    // With no camel of the race's gender in the catalogue, the coat is left alone.
    if (candidates.empty()) return;
    if (!anyWithLook) {
        // Camels of this gender exist but none has a look of its own: drawing again would
        // never end, so the camel takes a random coat from the table instead.
        DressRandom(camelObj, CamelsTxt, "CamelsTxt");
        return;
    }
    // A pick without a look of its own is drawn again; at least one candidate has one.
    const AttributesBO* pick = nullptr;
    // Redrawing leaves each candidate that has a look with an equal chance. With ids 4002, 4100
    // and 4007, a draw of 4100 is thrown away, and 4002 and 4007 come up equally often.
    do {
        pick = candidates[Random::Shared().Index(candidates.size())];
    } while (!IsCatalogueCamelId(pick->Id));
    Dress(camelObj, CamelsTxt, static_cast<std::size_t>(pick->Id - kFirstCamelId), "CamelsTxt");
}

void AssignUserCamelSkins::DressReins(std::int64_t ID) {
    if (const auto index = SkinTables::IndexInRange(ID, kFirstReinsId, kLastReinsId)) {
        Dress(reinsObj, ReinsTxt, *index, "ReinsTxt");
        return;
    }
    // The player's reins keep their look on an id outside the range; other camels get random
    // reins.
    if (!isUser) DressRandom(reinsObj, ReinsTxt, "ReinsTxt");
}

// For the player, the id leads to a catalogue item and its level picks both textures: level 17
// gives jockey 16 and whip 15. An id the catalogue does not hold changes nothing, but a held
// jockey with a level outside 1 to 19 falls through to the random looks. Without isUser the id is
// not consulted.
void AssignUserCamelSkins::DressJockey(std::int64_t ID) {
    if (isUser) {
        const AttributesBO* jockey = FindItem("Jockies", ID);
        if (!jockey) return;
        const std::int32_t level = jockey->Level;
        if (const auto whip = WhipIndex(level)) {
            Dress(jockeyObj, JockiesTxt, static_cast<std::size_t>(level - kFirstJockeyLevel), "JockiesTxt");
            Dress(whipObj, WhipsTxt, *whip, "WhipsTxt");
            return;
        }
    }
    // Jockey and whip are drawn separately, so a random pair need not match by level.
    DressRandom(jockeyObj, JockiesTxt, "JockiesTxt");
    DressRandom(whipObj, WhipsTxt, "WhipsTxt");
}

// Works like DressJockey, with the item's Type in place of a level: the player's saddle of an
// unlisted type gets a random look, and one the catalogue does not hold is left alone.
void AssignUserCamelSkins::DressSaddle(std::int64_t ID) {
    if (isUser) {
        const AttributesBO* saddle = FindItem("Saddle", ID);
        if (!saddle) return;
        if (const auto index = SaddleIndex(saddle->Type)) {
            Dress(saddleObj, SaddlesTxt, *index, "SaddlesTxt");
            return;
        }
    }
    DressRandom(saddleObj, SaddlesTxt, "SaddlesTxt");
}

void AssignUserCamelSkins::Dress(const Ref<GameObject>& part, const std::vector<std::string>& table, std::size_t index,
                                 std::string_view tableName) {
    GameObject* object = part.Get();
    // An unset part is allowed and passed over in silence; only a part that is set but has no
    // MeshRenderer earns a warning.
    if (!object) return;
    auto* renderer = object->GetComponent<MeshRenderer>();
    if (!renderer) {
        spdlog::warn("AssignUserCamelSkins on '{}': the part '{}' has no MeshRenderer to take {}; give it one", name(),
                     object->name, tableName);
        return;
    }
    SkinTables::Dress(renderer, table, index, tableName);
}

void AssignUserCamelSkins::DressRandom(const Ref<GameObject>& part, const std::vector<std::string>& table,
                                       std::string_view tableName) {
    if (!part) return;
    // When no index can be drawn, the part keeps its look.
    if (const auto index = SkinTables::RandomIndex(table.size())) Dress(part, table, *index, tableName);
}

void AssignUserCamelSkins::Reflect(TypeBuilder<AssignUserCamelSkins>& t) {
    t.Field("CamelsTxt", &AssignUserCamelSkins::CamelsTxt)
        .Field("ReinsTxt", &AssignUserCamelSkins::ReinsTxt)
        .Field("JockiesTxt", &AssignUserCamelSkins::JockiesTxt)
        .Field("WhipsTxt", &AssignUserCamelSkins::WhipsTxt)
        .Field("SaddlesTxt", &AssignUserCamelSkins::SaddlesTxt)
        .Field("camelObj", &AssignUserCamelSkins::camelObj)
        .Field("reinsObj", &AssignUserCamelSkins::reinsObj)
        .Field("jockeyObj", &AssignUserCamelSkins::jockeyObj)
        .Field("whipObj", &AssignUserCamelSkins::whipObj)
        .Field("saddleObj", &AssignUserCamelSkins::saddleObj)
        .Field("Logo", &AssignUserCamelSkins::Logo)
        .Field("isUser", &AssignUserCamelSkins::isUser)
        .Field("isStore", &AssignUserCamelSkins::isStore);
}
