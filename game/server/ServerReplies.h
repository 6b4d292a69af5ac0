#pragma once
// How the response parsers tell a waiting screen to go on.
//
// A screen that sends a request passes its own object as the target. When the answer is
// parsed, ParseManager looks the target's object name up in its routing table
// (ParseManager.cpp, section 1) and calls, on a component of that object, the reply
// interface the table names for that kind of answer. The interfaces are small and grouped
// by capability, so a screen implements only what it receives:
//
//   class StoreMenu : public MenuScreen, public ProfileReply, public PurchaseReply,
//                     public SellFailureReply {          // object named "Store"
//       void UserProfileResponse(const std::string& result) override;
//       void isBuyDone(const AnswerMap& answer) override;
//       void FailedSelling() override;
//   };
//
// A target the table names whose object has no component with the interface is logged as
// a warning naming the object's path and the interface (once per object). Methods taking
// text receive "true" or "false" unless they say otherwise; those taking a bool receive the
// answer's status.
//
// The screens live in higher layers; this header is all the server client knows of them.

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

class Transform;

// The answer map: "status" and "result" of an answer, each only when the answer has it.
struct AnswerMap {
    std::optional<bool> status;
    std::optional<std::string> result;
};

// ---- Account -------------------------------------------------------------------------------

// "/signup" (start-up and sign-up screens).
struct SignUpReply {
    static constexpr const char* InterfaceName = "SignUpReply";
    virtual ~SignUpReply() = default;
    virtual void SignUpResponse(const std::string& result) = 0;
};

// "/signin" (login screen).
struct SignInReply {
    static constexpr const char* InterfaceName = "SignInReply";
    virtual ~SignInReply() = default;
    virtual void SignInResponse(const std::string& result) = 0;
};

// "/auth" (menu hub).
struct LoginReply {
    static constexpr const char* InterfaceName = "LoginReply";
    virtual ~LoginReply() = default;
    virtual void LoginResponse(const std::string& result) = 0;
};

// The server could not be reached (nothing answered, or a gateway or server error), as
// opposed to a server that answered and refused: what was stored stays, the screen may
// try again.
struct UnreachableReply {
    static constexpr const char* InterfaceName = "UnreachableReply";
    virtual ~UnreachableReply() = default;
    virtual void ServerUnreachable() = 0;
};

// The profile answer: after a sign-in, or the refresh that follows a purchase, a sale, a
// reward... Screens that redraw from what they have are told "true" even when the refresh
// failed (the routing table says which).
struct ProfileReply {
    static constexpr const char* InterfaceName = "ProfileReply";
    virtual ~ProfileReply() = default;
    virtual void UserProfileResponse(const std::string& result) = 0;
};

// ---- Catalogue and items -------------------------------------------------------------------

// "/buy", and for the food and medicine screens a refused "/consume".
struct PurchaseReply {
    static constexpr const char* InterfaceName = "PurchaseReply";
    virtual ~PurchaseReply() = default;
    virtual void isBuyDone(const AnswerMap& answer) = 0;
};

// A refused "/sell".
struct SellFailureReply {
    static constexpr const char* InterfaceName = "SellFailureReply";
    virtual ~SellFailureReply() = default;
    virtual void FailedSelling() = 0;
};

// A refused "/consume" on the farm.
struct ConsumeReply {
    static constexpr const char* InterfaceName = "ConsumeReply";
    virtual ~ConsumeReply() = default;
    virtual void ConsumeResponse(const std::string& result) = 0;
};

// "/cleanliness": "false" when refused, "true" once the profile after it has loaded.
struct CleanReply {
    static constexpr const char* InterfaceName = "CleanReply";
    virtual ~CleanReply() = default;
    virtual void CleanResponse(const std::string& result) = 0;
};

// A refused or failed "/updatecurrency" that the screen must recover from (it took the
// price off on screen before asking).
struct CurrencyFailureReply {
    static constexpr const char* InterfaceName = "CurrencyFailureReply";
    virtual ~CurrencyFailureReply() = default;
    virtual void UpdateCurrencyFailed() = 0;
};

// "/modification/camel", and the camel market's profile refresh when it fails.
struct ChangeNameReply {
    static constexpr const char* InterfaceName = "ChangeNameReply";
    virtual ~ChangeNameReply() = default;
    virtual void ChangeNameResponse(const std::string& result) = 0;
};

// A message answer: the training handler and the daily-reward screen receive the answer's
// "result" text (or a fixed message) instead of "true"/"false".
struct ApiTextReply {
    static constexpr const char* InterfaceName = "ApiTextReply";
    virtual ~ApiTextReply() = default;
    virtual void ApiResponse(const std::string& result) = 0;
};

// "/training" refused, failed or answered with nothing: the message to show instead of the
// completion (the training handler; nothing was applied or charged).
struct TrainingFailureReply {
    static constexpr const char* InterfaceName = "TrainingFailureReply";
    virtual ~TrainingFailureReply() = default;
    virtual void TrainingFailed(const std::string& result) = 0;
};

// ---- Events, leaderboards, account maintenance --------------------------------------------

// "/events": true when the events were read.
struct EventReply {
    static constexpr const char* InterfaceName = "EventReply";
    virtual ~EventReply() = default;
    virtual void EventResponse(bool ok) = 0;
};

// A whole answer object (leaderboards, the medical report); null when the answer was not an
// object.
struct ObjectReply {
    static constexpr const char* InterfaceName = "ObjectReply";
    virtual ~ObjectReply() = default;
    virtual void APIResponse(const nlohmann::json* answer) = 0;
};

// A status answer: e-mail and name change, password recovery and change.
struct StatusReply {
    static constexpr const char* InterfaceName = "StatusReply";
    virtual ~StatusReply() = default;
    virtual void APIResponse(bool status) = 0;
};

// The profile photo was (or was not) stored by the server (profile screen).
struct PhotoReply {
    static constexpr const char* InterfaceName = "PhotoReply";
    virtual ~PhotoReply() = default;
    virtual void PhotoUploaded(bool status) = 0;
};

// A one-time code was sent (profile screen).
struct OtpReply {
    static constexpr const char* InterfaceName = "OtpReply";
    virtual ~OtpReply() = default;
    virtual void OtpAPIResponse(bool status) = 0;
};

// A one-time code was sent (password recovery).
struct SendOtpReply {
    static constexpr const char* InterfaceName = "SendOtpReply";
    virtual ~SendOtpReply() = default;
    virtual void SendOtpResponse(bool status) = 0;
};

// The in-game dialog the parsers show their errors in (one "Ok" button). The shell
// implements it with GameManager::CreateDialogue and InstallGameServices installs it
// through ParseManager::SetDialogs; without one, the message goes to the log only.
struct ServerDialogs {
    virtual ~ServerDialogs() = default;
    virtual void ShowDialog(Transform& parent, const std::string& title, const std::string& message) = 0;
};
