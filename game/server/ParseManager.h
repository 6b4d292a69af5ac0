#pragma once
// Turns every answer of the game server into records and UserPrefs, and tells the waiting
// screen to go on.
//
// The transport (NetworkManager) hands each answer text here with the parser the sender
// chose and the sender's object as target:
//
//   ParseManager::ParseResponse(text, ParseManager::ParserType::Store, hub);
//
// A handler decodes the JSON, writes what the answer carries, then tells the target what
// the routing table (ParseManager.cpp, section 1: one row per screen object name) says for
// that kind of answer, through a small reply interface (ServerReplies.h). A screen that
// receives answers adds its row there. Follow-up requests (profile refreshes, picture
// downloads) are request values (ServerRequests.h) run on the shared ParseManager
// component, which lives with the other managers.
//
// Bad answers never throw out of ParseResponse: an answer that is not a JSON object, a
// status that is not a truth value or a number that does not read ends the handler where
// it stood (what it wrote stays, nobody is told). An owned item whose category the
// catalogue lacks ends it with ParseOutcome::MissingObject, on which the transport runs the
// handler again with its synthesised failure.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "game/records/SingeltonBase.h"

class GameObject;
struct CurrentHiredCamelBO;
struct ServerDialogs;
struct Texture2D;

enum class ParseOutcome {
    Done,           // the handler ran to its end (including answers it ignores)
    Failed,         // the handler stopped at a value that did not read
    MissingObject,  // the handler stopped because something it needed was absent
};

// Who a downloaded picture belongs to.
struct PictureOwner {
    std::string Name;        // catalogue category, or billboard set name
    std::int64_t Id = 0;     // catalogue item id
    std::string Type;        // billboard sets: the type whose slots take the picture
    std::int32_t Index = 0;  // billboard sets: the slot
};

class ParseManager : public SingeltonBase<ParseManager> {
public:
    static constexpr const char* ObjectName = "ParseManager";
    enum class ParserType : std::int32_t {
        SignUp,
        Login,
        SignIn,
        UserProfile,
        Buy,
        Store,
        Events,
        LogoModification,
        Gameplay,
        EventsAddRace,
        Leaderboard,
        MedicalReport,
        UpdateEmail,
        DailyRewards,
        UpdateCurrency,
        ChangePassword,
        Training,
        Consume,
        Update,
        UpdateName,
        UploadPhoto,
        SendOTP,
        ForgetPassword,
        Clean,
        Sell,
        Tutorial,
        DeviceToken,
        SignOut,
    };
    static constexpr std::int32_t ParserTypeCount = 28;
    static std::string_view ToString(ParserType type);

    // Connects the parsers to the lower layers that need them (UserPrefs reads the stored
    // camel through LoadCurrentCamel). Call once at start-up, before
    // UserPrefs::InitDefaultValues().
    static void Install();
    // Where the parsers show their error dialogs (the shell's, installed with the game's
    // services); null: log only.
    static void SetDialogs(ServerDialogs* dialogs);
    static ServerDialogs* GetDialogs();

    // ---- Dispatch ----------------------------------------------------------------------
    static ParseOutcome ParseResponse(std::string_view response, ParserType parserType, GameObject* target);
    // The transport's own failure answer when the server could not be reached (no answer,
    // or a gateway or server error). A target whose row takes an unreachable server is
    // told that instead (nothing stored is touched, no dialog shown); every other target
    // gets the failure answer through the parser, as from ParseResponse.
    static ParseOutcome ParseUnreachable(std::string_view failureAnswer, ParserType parserType, GameObject* target);

    // ---- Readers shared by the profile and the catalogue -------------------------------
    // These throw ParseError (JsonRead.h) on a value that does not read; call them inside
    // a handler or catch it.
    //
    // Reads a list of catalogue items into the StoreBO named itemName of UserPrefs::Store
    // (replaced in place, or appended) and starts the download of every item picture.
    static void SetStoreData(const std::string& itemName, const nlohmann::json& list);
    // Reads a list of owned items into the InventoryBO named itemName of the profile.
    // Returns false when an item's catalogue category is missing (the answer is then to be
    // treated as failed); throws ParseError when an item matches nothing in its category.
    static bool SetCategoryData(const std::string& itemName, const nlohmann::json& list);
    // Replaces UserPrefs::billboardsInfo and starts the download of every board picture.
    static void SetBillBoardsData(const nlohmann::json& list);

    // ---- Picture hand-overs (called by the transport on the main thread) ---------------
    // With an owner: the picture of every catalogue item of that category and id, and the
    // target's picture when the target is named after the id. Without: the profile photo.
    static void ParseImage(std::shared_ptr<Texture2D> image, const std::optional<PictureOwner>& data,
                           GameObject* target);
    // The billboard hand-over: slot data.Index of every set of type data.Type.
    static void ParseImage(std::shared_ptr<Texture2D> image, const PictureOwner& data);

    // ---- The camel in use --------------------------------------------------------------
    // Fills UserPrefs::PlayerProfile->currentHiredCamel from the stored "CurrentCamelPrefs"
    // text: each key present is taken, absent keys leave their field. A text that is not a
    // JSON object, or holds a value that does not read, is logged and changes nothing.
    static void LoadCurrentCamel(std::string_view json);
    // The same into any record; returns false when the text was refused.
    static bool LoadCurrentCamel(std::string_view json, CurrentHiredCamelBO& camel);
    // Chooses the camel and gear in use when none is chosen yet, and stores the choice.
    static void SetDefaultCamelData();

    // ---- Follow-up requests --------------------------------------------------------------
    // Sends "/users/id" with {"id"} for `target` (null: no screen is told).
    static void RefreshProfile(GameObject* target);
    // Downloads a picture link from the server and hands it to ParseImage. Links that are
    // not http or https are ignored.
    static void StartPictureDownload(const std::string& link, std::optional<PictureOwner> owner, GameObject* target,
                                     bool isBillboards);

    void Awake() override;
};

// Registers the server client's components (ParseManager, NetworkManager) for scene files.
void RegisterServerComponents();
