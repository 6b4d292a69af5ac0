#pragma once
// LeaderBoardMenu: the leaderboard screen (object "Leaderboard"), opened over the main menu.
// It asks for the player rankings and the event rankings at once and shows one of four
// rankings (global, the player's country, today's event, this week's event) as at most 100
// rows, medals for the first three, each player's country as text and flag.
//
// Layout the screen reads (names below the screen's object): the tabs, `Content` (the rows,
// laid out by its group, inside a scroll view two levels up), the inactive row template
// with "Pos" (the medal badge), "Position", "Name", "Country", "RacesWon" and "Flag", and
// the message label `NotEnoughData`.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "game/records/LeaderBoardDataBO.h"
#include "game/server/ServerReplies.h"
#include "game/shell/MenuScreen.h"

class Button;
class Text;
struct Sprite;

class LeaderBoardMenu : public MenuScreen, public ObjectReply {
public:
    enum class LeaderboardType { Global = 0, Local = 1, Daily = 2, Weekly = 3 };

    // At most this many entries of a ranking are ranked and shown: the first ones received.
    static constexpr std::size_t kShownRows = 100;

    std::vector<LeaderBoardDataBO> GlobalList, LocalList, DailyList, WeeklyList;

    Ref<Button> GlobalBtn, LocalBtn, DailyBtn, WeeklyBtn, OkBtn;
    std::vector<std::shared_ptr<Sprite>> spritesOnOff;  // [0] tab on, [1] tab off
    Ref<GameObject> rowTemplate;
    Ref<GameObject> Content;
    Ref<Text> NotEnoughData;
    // [0] the row's background, [1] the position badge.
    std::vector<std::shared_ptr<Sprite>> First, Second, Third;
    Color normalColor{85 / 255.0f, 93 / 255.0f, 96 / 255.0f, 1};
    Color pressedColor{1, 1, 1, 1};

    void APIResponse(const nlohmann::json* answer) override;
    // Replaces the list named "Global", "Local", "Daily" or "Weekly" with the entries of one
    // answer array.
    void SetLeaderBoardData(std::string_view leaderboard, const nlohmann::json& data);
    void LoadDateForGlobal(LeaderboardType leaderboardType);
    void ChangeSpritesOfButton(std::string_view btnName);

    // The entries of one answer array. An element that is not an object, or whose numbers do
    // not read as 32-bit integers, is left out (logged) so one bad row never hides a board.
    static std::vector<LeaderBoardDataBO> ReadEntries(const nlohmann::json& data);
    // The rows shown: the first kShownRows entries in the order received, then by Totals,
    // highest first, keeping the received order among equals.
    static std::vector<LeaderBoardDataBO> Ranked(const std::vector<LeaderBoardDataBO>& list);
    // The flag picture's resource path for a country text, or "" when it names none (blank,
    // or not a plain name).
    static std::string FlagPath(std::string_view country);

    void Awake() override;
    void OnEnable() override;
    static void Reflect(TypeBuilder<LeaderBoardMenu>& t);

private:
    std::vector<LeaderBoardDataBO>& List(LeaderboardType type);
    void Select(LeaderboardType type);
    void SetWaiting(bool waiting);
    void ClearRows();
    LeaderboardType shown_ = LeaderboardType::Global;
};
