#pragma once
// How the response parsers tell a waiting screen to go on.
//
// A screen that sends a request passes its own object as the target; when the answer is
// parsed, ParseManager compares the target's object name with its fixed names ("Store",
// "Tiers", ...) and calls the matching interface below on a component of that object:
//
//   class StoreMenu : public Behaviour, public StoreMenuReply {   // object named "Store"
//       void isBuyDone(const AnswerMap& answer) override;
//       ...
//   };
//
// The screens live in higher layers; this header is all the server client knows of them.
// A target whose object carries no component with the interface is told nothing. Methods
// taking text receive "true" or "false"; those taking a bool receive the answer's status.

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

class Transform;

// The answer map: "status" and "result" of an answer, each only when the answer has it.
struct AnswerMap {
    std::optional<bool> status;
    std::optional<std::string> result;
};

struct MenusReply {  // "Menus"
    virtual ~MenusReply() = default;
    virtual void LoginResponse(const std::string& result) = 0;
    virtual void UserProfileResponse(const std::string& result) = 0;
};

struct StartupMenuReply {  // "StartupScene"
    virtual ~StartupMenuReply() = default;
    virtual void SignUpResponse(const std::string& result) = 0;
    virtual void UserProfileResponse(const std::string& result) = 0;
};

struct LoginMenuReply {  // "LoginScene"
    virtual ~LoginMenuReply() = default;
    virtual void SignInResponse(const std::string& result) = 0;
    virtual void UserProfileResponse(const std::string& result) = 0;
};

struct SignUpMenuReply {  // "SignUpScene"
    virtual ~SignUpMenuReply() = default;
    virtual void SignUpResponse(const std::string& result) = 0;
    virtual void UserProfileResponse(const std::string& result) = 0;
};

struct ForgotPasswordMenuReply {  // "ForgotPasswordScene"
    virtual ~ForgotPasswordMenuReply() = default;
    virtual void SendOtpResponse(bool status) = 0;
    virtual void APIResponse(bool status) = 0;
};

struct MainMenuReply {  // "MainMenu"
    virtual ~MainMenuReply() = default;
    virtual void EventResponse(bool ok) = 0;
};

struct PlayerProfileMenuReply {  // "PlayerLog"
    virtual ~PlayerProfileMenuReply() = default;
    virtual void APIResponse(bool status) = 0;
    virtual void OtpAPIResponse(bool status) = 0;
};

struct SettingsMenuReply {  // "Settings"
    virtual ~SettingsMenuReply() = default;
    virtual void APIResponse(bool status) = 0;
};

struct TiersMenueReply {  // "Tiers"
    virtual ~TiersMenueReply() = default;
    virtual void UserProfileResponse(const std::string& result) = 0;
    // The medical report object; null when the answer was not an object.
    virtual void APIResponse(const nlohmann::json* report) = 0;
};

struct LeaderBoardMenuReply {  // "Leaderboard"
    virtual ~LeaderBoardMenuReply() = default;
    // The whole answer object; null when the answer was not an object.
    virtual void APIResponse(const nlohmann::json* answer) = 0;
};

struct DailyRewardMenuReply {  // "DailyReward"
    virtual ~DailyRewardMenuReply() = default;
    virtual void ApiResponse(const std::string& result) = 0;
    virtual void UserProfileResponse(const std::string& result) = 0;
};

struct FoodNDrinkMenuReply {  // "Food & Drink"
    virtual ~FoodNDrinkMenuReply() = default;
    virtual void isBuyDone(const AnswerMap& answer) = 0;
    virtual void UserProfileResponse(const std::string& result) = 0;
};

struct MedicineMenuReply {  // "Medicine"
    virtual ~MedicineMenuReply() = default;
    virtual void isBuyDone(const AnswerMap& answer) = 0;
    virtual void UserProfileResponse(const std::string& result) = 0;
};

struct FeedNCleanMenuReply {  // "Feeding & Cleaning"
    virtual ~FeedNCleanMenuReply() = default;
    virtual void CleanResponse(const std::string& result) = 0;
};

struct MyFarmMenuReply {  // "MyFarm"
    virtual ~MyFarmMenuReply() = default;
    virtual void isBuyDone(const AnswerMap& answer) = 0;
    virtual void ConsumeResponse(const std::string& result) = 0;
    virtual void UserProfileResponse(const std::string& result) = 0;
};

struct UpgradeScreenReply {  // "Upgrades"
    virtual ~UpgradeScreenReply() = default;
    virtual void isBuyDone(const AnswerMap& answer) = 0;
    virtual void UserProfileResponse(const std::string& result) = 0;
};

struct StoreMenuReply {  // "Store"
    virtual ~StoreMenuReply() = default;
    virtual void isBuyDone(const AnswerMap& answer) = 0;
    virtual void FailedSelling() = 0;
    virtual void UserProfileResponse(const std::string& result) = 0;
};

struct CamelsOnSaleReply {  // "Camels"
    virtual ~CamelsOnSaleReply() = default;
    virtual void FailedSelling() = 0;
    virtual void ChangeNameResponse(const std::string& result) = 0;
    virtual void UserProfileResponse(const std::string& result) = 0;
};

struct CamelTrainingHandlerReply {  // "Training Camel(Clone)"
    virtual ~CamelTrainingHandlerReply() = default;
    virtual void ApiResponse(const std::string& result) = 0;
};

// The in-game dialog the parsers show their errors in (one "Ok" button). The shell's
// GameManager implements it with CreateDialogue and installs it through
// ParseManager::SetDialogs; without one, the message goes to the log only.
struct ServerDialogs {
    virtual ~ServerDialogs() = default;
    virtual void ShowDialog(Transform& parent, const std::string& title, const std::string& message) = 0;
};
