#pragma once
// AssignUserCamelSkins: dresses one camel model (body, reins, jockey, whip, saddle) from the
// catalogue ids of its camel and gear.
//
// Catalogue items carry no look; the id, level or type of an item selects an entry of one
// of the texture tables below (resource paths, set on the model or filled from the skin
// manifest on wake). The player's own camel (`isUser`) shows exactly what the player owns
// and keeps a part as it was when the item cannot be matched; every other camel of a race
// and the store's preview camel draw the looks the catalogue cannot give at random.
//
//   camel ids 4000-4017   CamelsTxt[id - 4000]
//   reins ids 70011-70026 ReinsTxt[id - 70011]
//   jockey level 1-19     JockiesTxt[level - 1], WhipsTxt[level - 1] up to 15, [15] for
//                         16-18, [16] for 19
//   saddle type           SaddlesTxt by name ("Cotton" 0 ... "Qatar" 18)
//
// Offline (single-player and menus), the player's camel is dressed as the camel in use on
// creation and on every show; any other camel gets random gear and a random camel of the
// race's gender on creation; the store's preview camel draws new reins, saddle and camel
// on every show. Online, the player's own camel sends its look to the room
// ("AssignTexturesViaNetwork"), and every other camel wears the look its owner sent.
//
// The team logo (`Logo`, an object with AssignLogo) shows the player's logo on the player's
// camel, a random one on other camels offline, and the owner's on a camel online.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Reflect.h"
#include "game/records/Categories.h"

class AssignLogo;
class MeshRenderer;

class AssignUserCamelSkins : public Behaviour {
public:
    using Category = AssignUserCamelSkinsCategory;

    // Texture tables: resource paths in look order.
    std::vector<std::string> CamelsTxt;   // 18
    std::vector<std::string> ReinsTxt;    // 16
    std::vector<std::string> JockiesTxt;  // 19
    std::vector<std::string> WhipsTxt;    // 17
    std::vector<std::string> SaddlesTxt;  // 19
    // The model parts; each is dressed through the MeshRenderer on that object.
    Ref<GameObject> camelObj;
    Ref<GameObject> reinsObj;
    Ref<GameObject> jockeyObj;
    Ref<GameObject> whipObj;  // the race hides and shows it while whipping
    Ref<GameObject> saddleObj;
    Ref<GameObject> Logo;  // the team logo; may be absent
    bool isUser = false;   // the player's own camel
    bool isStore = false;  // the store's preview camel

    // Dresses one part with item `ID` of category `CG` by the rules above.
    void AssignTextures(Category CG, std::int64_t ID);
    // Dresses the model as the player's camel in use: reins, jockey, saddle, then camel.
    // Gear never chosen (id 0: the profile came before the catalogue) is worn as the
    // upgrades screen shows it: the catalogue's first reins and saddle, the default jockey.
    void UserTexture();
    // The jockey the player rides until another is chosen.
    static constexpr std::int64_t DefaultJockeyId = 30011;

    // The whip look of a jockey level 1 to 19 (levels 16 to 18 share one whip); nothing
    // for other levels.
    static std::optional<std::size_t> WhipIndex(std::int32_t level);
    // The saddle look of a saddle type, compared exactly; nothing for other types.
    static std::optional<std::size_t> SaddleIndex(std::string_view type);

    // The look of another client's camel (or the master's computer camel) as its owner sent
    // it: the JSON text of the call "AssignTexturesViaNetwork". False when the text is no
    // such look or names another camel.
    bool AssignTexturesViaNetwork(const std::string& data);
    // The look of the local player's camel in use, as the others receive it.
    static std::string LookMessage(std::uint32_t viewId, int number);

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDestroy() override;

    static void Reflect(TypeBuilder<AssignUserCamelSkins>& t);

private:
    void DressCamel(std::int64_t ID);
    void DressReins(std::int64_t ID);
    void DressJockey(std::int64_t ID);
    void DressSaddle(std::int64_t ID);
    void RandomCamelOfRaceGender();
    void Dress(const Ref<GameObject>& part, const std::vector<std::string>& table, std::size_t index,
               std::string_view tableName);
    void DressRandom(const Ref<GameObject>& part, const std::vector<std::string>& table, std::string_view tableName);
    std::uint32_t ViewId() const;
    AssignLogo* LogoOf() const;
    void SetNumber(int number);
    Subscription looks_;
};
