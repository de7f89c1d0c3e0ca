// What the Tournaments page, the Tournament info window and the next-game
// watch make of the host's tournaments, apart from the windows: the rows'
// texts, icons and order (open tournaments above closed ones whatever the
// column), the info window's texts and the orders of its two views, the
// texts of the host's answers, and the next scheduled game read from
// getnextgame and checked before the user is brought to it. Times are whole
// seconds on the host's clock. Pure.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "competition/competition_replies.h"
#include "competition/match_watch.h"
#include "competition/session_row.h"

namespace qv {

inline constexpr int kTournamentColumns = 4;
inline constexpr int kTournamentPlayerColumns = 5;
inline constexpr int kTournamentScheduleColumns = 6;
inline constexpr int kCurrentTournamentIcon = 9;

// Cancelled or finished.
bool TournamentClosed(const TournamentRecord& t);
// The row's icon: 9 for the tournament of the user's scheduled game, 1
// registered, 2 joinable, else 0; plus 3 without a host rating, 3 more when
// that row is also closed.
int TournamentIconIndex(const TournamentRecord& t, bool canJoin, std::int32_t currentTournamentId);
// The page's four columns: host (rating), "fast/RR"..., players/slots and
// the time left to the start ("Registration ended!" once past).
std::array<std::string, kTournamentColumns> TournamentRowTexts(const TournamentRecord& t,
                                                               std::int64_t now);
// Open rows first, among them those whose start is still ahead, then rows
// without a host rating; never reversed. Within a group by column (0 host
// name, 1 kind, 2 players, 3 time left), reversed when descending.
// Negative when a goes first.
int CompareTournamentRows(const TournamentRecord& a, const TournamentRecord& b, int column,
                          bool ascending, std::int64_t now);

// The info window's texts.
std::string TournamentKindText(const TournamentRecord& t);  // "fast/round robin"
std::string TournamentTimeControlText(int minutesPerGame);
std::string TournamentStatusText(const TournamentRecord& t, std::int64_t now);
std::string TournamentResultText(int code);

// One schedule row with the players' names and ratings looked up by their
// tournament ids ("" and -1 for an id not among the players).
struct TournamentScheduleView {
  std::string white;
  std::string black;
  int whiteRating = -1;
  int blackRating = -1;
  int result = 0;
  int roundTime = 0;
};
std::vector<TournamentScheduleView> TournamentScheduleViews(const TournamentRecord& t);
std::array<std::string, kTournamentPlayerColumns> TournamentPlayerTexts(
    const TournamentPlayerEntry& p);
// The round's time (column 5) is the window's.
std::array<std::string, kTournamentScheduleColumns> TournamentScheduleTexts(
    const TournamentScheduleView& g);
// Players: 0 ranking, 1 name, 2 rating, 3 more wins, draws, losses, 4
// points (by ranking, reversed). Schedule: names, ratings, result, time.
int CompareTournamentPlayers(const TournamentPlayerEntry& a, const TournamentPlayerEntry& b,
                             int column, bool ascending);
int CompareTournamentGames(const TournamentScheduleView& a, const TournamentScheduleView& b,
                           int column, bool ascending);

// The host's answers to createtournament and jointournament.
std::string TournamentCreateAnswerText(int code);
std::string TournamentJoinAnswerText(int code);
inline constexpr int kWrongTournamentPassword = -26;

// getnextgame: the head, then the tournament (0: none), round, White,
// Black (a single blank: none), start, seconds to the start, lobby index,
// the in-progress flag and the game's key. Names are cut to 29 bytes.
struct NextGameReply {
  ReplyHead head;
  std::int32_t tournamentId = 0;
  std::int32_t round = 0;
  std::string white;
  std::string black;
  std::uint32_t startTime = 0;
  std::int32_t secondsToStart = 0;
  std::int32_t lobbyIndex = 0;
  bool refreshFlag = false;
  std::int32_t hostSessionKey = 0;
};
// None for a refusal (error holds the code) or a reply cut short.
std::optional<NextGameReply> ReadNextGameReply(std::string_view reply, int* error = nullptr);

enum class NextGameOutcome {
  kAskAgain,     // the host's -1: asked again
  kIgnored,      // another refusal, a reply cut short, or not the user's game
  kNoGame,       // nothing scheduled: the watch is emptied
  kKeptEarlier,  // a game stored already starts earlier
  kTaken,
};
// The watched match emptied while its game is asked for again: its
// notices, clock and joined mark kept for a reply about the same game (a
// game in progress is asked for again and again; it must not remind the
// players of its start, nor forget that they came).
ScheduledMatchState AskingAgain(const ScheduledMatchState& match);
// Merges a reply into the watched match: a game of the user's only, an
// earlier stored game kept, the first notice carried over while the reply
// says the game is in progress, and the joined mark always.
NextGameOutcome TakeNextGame(ScheduledMatchState& match, std::string_view reply,
                             std::string_view ownName);

// The tournament the user's games are watched in follows every next-game
// answer that reads (0 when it says nothing is scheduled); unlike the
// watched match it is not emptied while the next game is asked for nor
// once a result is sent. True when the answer ends a watched tournament:
// the user has no more games there.
bool FollowWatchedTournament(std::int32_t& watched, std::string_view reply);

// "Join game": 0 when the user may go to the game, else the online
// message that refuses (132 none, 133 not known yet, 134 more than three
// hours away, 135 already joined, 136 another game running).
int CheckJoinTournamentGame(const ScheduledMatchState& match, bool readyForOnlinePlay);
std::string TournamentMatchMessageText(int message);
// The result a player reports for his tournament game: the game's own code,
// and for an opponent who left (17) a win of the player who stayed.
int TournamentResultToReport(int result, bool localWhite);
// The reminders 128-131 and the waiting notice 137 of the watched match in
// the tournament known by its host's name: before the start the minutes to
// it, after it the minutes left of the waiting time.
std::string TournamentMatchText(int message, const ScheduledMatchState& match,
                                const std::string& tournamentHost, int waitMinutes);

}  // namespace qv
