// What the Ladders page and the Ladder info window show of the ladders and
// their players, apart from the windows: the rows' texts and icons, their
// order (ended ladders last whatever the column), who may join or be
// challenged, the scores of the games against the user, and the texts of
// the host's answers to createladder and joinladder. Times are whole seconds
// on the server's clock. Pure.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "competition/competition_replies.h"
#include "competition/session_row.h"

namespace qv {

inline constexpr int kLadderColumns = 5;
inline constexpr int kLadderPlayerColumns = 7;

bool LadderUnlimited(const LadderRecord& ladder);
// The row's icon: 1 a member; 0 when registration has ended (or in the
// tournament area), else 2; plus 3 (6 once registration has ended) for a
// ladder without a host rating.
int LadderIconIndex(const LadderRecord& ladder, std::int64_t now, bool inTournamentArea);
// The texts of columns 0, 1, 3 and 4 (column 2, the start date, is the
// window's); index 2 is left empty.
std::array<std::string, kLadderColumns> LadderRowTexts(const LadderRecord& ladder,
                                                       std::int64_t now);
// The Ladders page's order: running ladders before ended ones and, among
// those, open registration first and ladders without a rating placed by the
// rules; the sort column orders within a group (the direction applies only
// there). Negative when a goes first.
int CompareLadderRows(const LadderRecord& a, const LadderRecord& b, int column, bool ascending,
                      std::int64_t now);
// "Join this ladder": not a member, registration open, not in the
// tournament area.
bool CanJoinLadder(const LadderRecord& ladder, std::int64_t now, bool inTournamentArea);

// The user's score against a player from the stored results (1 a win, 2 a
// draw, 3 a loss of the side the result's sign names, positive for White),
// and the colour letter of the first game.
struct LadderScore {
  float scoreFor = 0.0f;
  float scoreAgainst = 0.0f;
  char colourLetter = 'B';
};
LadderScore ScoreLadderResults(const LadderPlayerEntry& player);

// One player as the Ladder info window shows him.
struct LadderPlayerView {
  LadderPlayerEntry entry;
  bool online = false;
  bool own = false;  // the user's own row
};
std::array<std::string, kLadderPlayerColumns> LadderPlayerTexts(const LadderPlayerView& player,
                                                                bool userIsMember);
// The window's order by column (0 ranking, 1 status, 2 name, 3 rating, 4
// games, 5 wins/draws/losses, 6 results), ties by ranking, the whole
// reversed when descending. Negative when a goes first.
int CompareLadderPlayers(const LadderPlayerView& a, const LadderPlayerView& b, int column,
                         bool ascending, bool userIsMember);
// "Challenge player": another player, online and free to play (lobby state
// idle, viewing, learning or challenging), fewer than two games against the
// user, the user a member, the ladder still running.
bool CanChallengeLadderPlayer(const LadderPlayerView& player, int lobbyState, bool userIsMember,
                              std::int64_t now, std::int64_t ladderEnd);

// The game session a ladder challenge creates: two players, rated, 15
// minutes a game, the ladder's id; private (to one challenged player) or
// open to every member.
inline constexpr std::uint32_t kLadderGameFlags = 0x502;
CreateSessionArgs LadderGameArgs(int ladderId, int maxPlayerNumber, bool isPrivate);
// The waiting game a challenge takes instead of creating one: a listed
// open ladder game of this ladder with a free seat (a private one waits for
// the player its host challenged), hosted by another member who
// has fewer than two games against the user and, when one player is
// challenged (opponent not empty), by that player. Names compare without
// case. The session's own id (SessionRow::session), which may be any value,
// negative ones too.
std::optional<std::int32_t> FindWaitingLadderGame(const std::vector<SessionRow>& rows,
                                                  const LadderRecord& ladder,
                                                  const std::string& own,
                                                  const std::string& opponent);

// A game result code as the web host's updateladder takes it: "white_wins",
// "black_wins", "draw", "*" for a game without a result (0, 14 to 17),
// "?" for any other code.
std::string LadderResultText(int result);

// The texts of the host's answers (a positive code is success).
std::string LadderCreateAnswerText(int code);
std::string LadderJoinAnswerText(int code);

}  // namespace qv
