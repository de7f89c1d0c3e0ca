// The web replies of the tournaments, ladders and clans, and the short
// answers of the correspondence and join scripts, taken apart into records.
// Pure: a reader gets the text between the reply markers and never trusts a
// count it carries; a list of N groups is read while whole groups remain.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr int kReplyFieldMax = 1023;

// The reply's fields in order, each decoded ("%d" '#', "%p" '%') and cut to
// 1023 characters. Catalogue replies: an empty field is a field.
std::vector<std::string> SplitReplyFields(std::string_view reply);
// The fields of a reply made of rows: runs of '#' count as one separator, so
// no field is empty.
std::vector<std::string> SplitReplyRows(std::string_view reply);

// joingame, submitmove, signalend, sendtournamentresult: the server time, or
// an error code (0 or below) when the reply carries none.
struct TimeReply {
  int serverTime = 0;
  int error = 0;  // 0 when serverTime is set
};
TimeReply ReadTimeReply(std::string_view reply);

// The create and join scripts (CC games, tournaments, ladders, clans) and
// storegamepoints: the server time and a status, or an error code.
struct TimeStatusReply {
  int serverTime = 0;
  int status = 0;
  int error = 0;  // 0 when the two fields are there
};
TimeStatusReply ReadTimeStatusReply(std::string_view reply);

// The head of a catalogue reply: server time and the player's status.
struct ReplyHead {
  int serverTime = 0;
  int playerStatus = 0;
};

struct TournamentPlayerEntry {
  std::string name;  // at most 31 characters
  int playerId = 0;
  int rating = 0;
  int wins = 0;
  int draws = 0;
  int losses = 0;
  int ranking = 0;
  float points = 0.0f;  // wins + draws / 2
};

struct TournamentScheduleEntry {
  int whiteId = 0;
  int blackId = 0;
  int result = 0;
  int round = 0;  // from 1
  int roundTime = 0;
};

inline constexpr std::size_t kTournamentHostMax = 29;

struct TournamentRecord {
  std::int32_t id = -1;
  bool registered = false;
  std::string hostName;
  std::int32_t hostRating = -1;  // -1: none shown
  std::int32_t type = 1;         // 0 round robin, 1 double round robin
  std::int32_t timeType = 0;     // 0 fast, 1 daily
  std::int32_t status = 0;       // 0 open, 1 cancelled, 2 ongoing, 3 finished
  std::int32_t minutesPerGame = 10;
  std::int32_t playerCount = 0;
  std::int32_t slotCount = 10;
  std::uint32_t startTime = 0;
  std::int32_t minRating = 1200;
  std::int32_t maxRating = 1600;
  std::int32_t scheduleCount = 0;
  std::vector<TournamentPlayerEntry> players;
  std::vector<TournamentScheduleEntry> schedule;
  std::string text;
  bool isPrivate = false;
};

struct TournamentsReply {
  ReplyHead head;
  std::vector<TournamentRecord> tournaments;
};
// gettournaments: none for an error; the groups before the first missing
// field or oversized host name.
std::optional<TournamentsReply> ReadTournamentsReply(std::string_view reply);

struct TournamentPlayersReply {
  ReplyHead head;
  std::int32_t tournamentId = -1;
  std::vector<TournamentPlayerEntry> players;
};
std::optional<TournamentPlayersReply> ReadTournamentPlayersReply(std::string_view reply);

struct TournamentScheduleReply {
  ReplyHead head;
  std::int32_t tournamentId = -1;
  std::int32_t scheduleCount = 0;
  std::vector<TournamentScheduleEntry> schedule;
};
// gettournamentschedule: a round time before every G games; G of 0 or
// below reads no games.
std::optional<TournamentScheduleReply> ReadTournamentScheduleReply(std::string_view reply);

inline constexpr std::size_t kLadderHostMax = 30;

// A ladder game's stored result from its colour letter and result code: 1 a
// win, 2 a draw, 3 a loss of the side the letter names, positive for 'w' and
// negative otherwise; 0 for a code that is no result.
std::int8_t LadderStoredResult(char colour, int code);

struct LadderPlayerEntry {
  std::string name;  // at most 31 characters
  int rating = 0;
  int wins = 0;
  int draws = 0;
  int losses = 0;
  int ranking = 0;
  int resultCount = 0;
  // The first two games stored against the own player, as
  // `LadderStoredResult` makes them; 0 for none.
  std::int8_t results[2] = {0, 0};
};

struct LadderRecord {
  std::int32_t id = -1;
  bool isMember = false;
  std::string hostName;
  std::int32_t hostRating = -1;
  std::uint32_t playerCount = 0;
  std::uint32_t startTime = 0;
  std::uint32_t endTime = 604800;
  std::uint32_t registrationEnd = 0;  // endTime when registration is unlimited
  std::vector<LadderPlayerEntry> players;
};

struct LaddersReply {
  ReplyHead head;
  std::vector<LadderRecord> ladders;
};
std::optional<LaddersReply> ReadLaddersReply(std::string_view reply);

struct LadderInfoReply {
  ReplyHead head;
  std::int32_t ladderId = -1;
  std::vector<LadderPlayerEntry> players;
};
// getladderinfo: rows of name, rating, ranking, w, d, l, n and n pairs of
// colour letter and result code; a row whose pairs are cut short ends it.
std::optional<LadderInfoReply> ReadLadderInfoReply(std::string_view reply);

inline constexpr std::size_t kClanNameMax = 29;
inline constexpr std::size_t kClanDescriptionMax = 255;
inline constexpr int kClanSeasonsMax = 25;

struct ClanMemberEntry {
  std::string name;
  int games[3] = {0, 0, 0};
  int points = 0;
};

struct ClanRecord {
  std::int32_t id = -1;
  bool isMember = false;
  bool active = false;
  std::string name;
  std::int32_t foundedTime = 0;
  std::string founder;
  std::string manager;
  std::string description;
  std::int32_t leaguePosition = 0;
  std::int32_t points = 0;
  std::int32_t memberCount = 0;
  std::int32_t wins = 0;
  std::int32_t draws = 0;
  std::int32_t losses = 0;
  std::int32_t bestPosition = 0;
  std::vector<std::int32_t> championSeasons;
  std::vector<std::int32_t> viceSeasons;
  std::vector<std::int32_t> thirdSeasons;
  std::vector<ClanMemberEntry> members;
};

struct ClansReply {
  ReplyHead head;
  std::vector<ClanRecord> clans;
};
std::optional<ClansReply> ReadClansReply(std::string_view reply);

struct ClanInfoReply {
  ReplyHead head;
  std::int32_t clanId = -1;
  std::vector<ClanMemberEntry> members;
};
std::optional<ClanInfoReply> ReadClanInfoReply(std::string_view reply);

}  // namespace qv
