#pragma once
// The game server's endpoints: each path is appended as is to the base address (the
// setting "server.base_url"). The table beside them says which parser reads each answer.

#include <string_view>

struct NetworkConstants {
    static constexpr const char* SignUp = "/signup";
    static constexpr const char* Login = "/auth";
    static constexpr const char* SignIn = "/signin";
    static constexpr const char* UserProfile = "/users/id";
    static constexpr const char* Store = "/store";
    static constexpr const char* Buy = "/buy";
    static constexpr const char* Sell = "/sell";
    static constexpr const char* LogoModification = "/modification/logo";
    static constexpr const char* Leaderboard = "/leaderboard";
    static constexpr const char* MedicalReport = "/medical";
    static constexpr const char* Consume = "/consume";
    static constexpr const char* Clean = "/cleanliness";
    static constexpr const char* DailyRewards = "/reward";
    static constexpr const char* DeductCurrency = "/updatecurrency";
    static constexpr const char* AddCurrency = "/updatecurrency/add";
    static constexpr const char* Training = "/training";
    static constexpr const char* Update = "/update";
    static constexpr const char* Gameplay = "/gameplay";
    static constexpr const char* GameplayUpdate = "/gameplay/after";
    static constexpr const char* UpdateCoins = "/update/coins";
    static constexpr const char* UpdateExperience = "/update/xp";
    static constexpr const char* UpdateName = "/modification/camel";
    static constexpr const char* UploadPhoto = "/profilephoto";
    static constexpr const char* UpdateTutorial = "/update/tutorial";
    // The server's push-token path. The client never calls it (the push token travels with
    // the profile request); it is named here because it belongs to the server's interface.
    static constexpr const char* DeviceToken = "/users/devicetoken";
    static constexpr const char* UpdateEmail = "/devapi/users/update/email";
    static constexpr const char* UpdateUserName = "/devapi/users/update/name";
    static constexpr const char* SendOTP = "/devapi/users/createotp";
    static constexpr const char* senOtpForget = "/devapi/users/forget";
    static constexpr const char* ForgetPassword = "/devapi/users/forget/password";
    static constexpr const char* ChangePassword = "/devapi/users/update/password";
    static constexpr const char* events = "/events";
    static constexpr const char* eventsLeaderboard = "/events/leaderboard";
    static constexpr const char* eventsAddRace = "/events/addRace";
    static constexpr const char* downloadPhoto = "/user/profilePicture";
    // Ends the session of the token it carries.
    static constexpr const char* SignOut = "/signout";
    // The realtime room server's admission ticket for the signed-in player.
    static constexpr const char* RoomTicket = "/rooms/ticket";

    // Paths whose answer carries the access token: their answers never reach the log.
    static bool AnswerCarriesToken(std::string_view path) {
        return path == SignUp || path == SignIn || path == Login || path == RoomTicket;
    }
};
