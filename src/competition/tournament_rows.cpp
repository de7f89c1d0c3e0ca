/*
 * Turns the host's tournament records into row texts, icon numbers and sort orders, and its
 * numeric codes into sentences. The rest follows the user's next scheduled game: ReadNextGameReply
 * parses a reply, TakeNextGame merges it into the caller's ScheduledMatchState, and AskingAgain
 * empties that state while a new answer is awaited but remembers which game was asked about.
 * CheckJoinTournamentGame and TournamentMatchText then read the merged state, counting from its
 * secondsToStart, which the caller must keep current. Functions that need the present time take it
 * as now.
 */
#include "competition/tournament_rows.h"

#include <strings.h>

#include <cstdio>

#include "competition/competition_lists.h"
#include "competition/web_reply_fields.h"
#include "game/game_result.h"

namespace qv {

namespace {

// strcasecmp promises only the sign of its result, so the value is compared with 0 like any number
// column. Names that differ only in case tie.
int NameOrder(const std::string& a, const std::string& b) {
  return ColumnOrder(strcasecmp(a.c_str(), b.c_str()), 0);
}

// Strictly ahead: a start equal to now no longer counts. TournamentRowTexts draws its line a
// second later, with start < now.
bool StartAhead(const TournamentRecord& t, std::int64_t now) {
  return static_cast<std::int64_t>(t.startTime) > now;
}

// The format must take exactly two ints. Two ints of up to 11 characters each and a slash fit well
// within the 64 bytes.
std::string Printed(const char* format, int a, int b) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// A name as the watch keeps it: cut to 29 bytes, never inside a character.
std::string CutName(std::string name) {
  constexpr std::size_t kMax = 29;
  if (name.size() <= kMax) return name;
  std::size_t cut = kMax;
  // name[cut] is the first byte to be dropped. While it is a UTF-8 continuation byte (10xxxxxx)
  // the cut would split a character, so it moves back to that character's lead byte. With a
  // two-byte character at bytes 28 and 29, cut goes from 29 to 28 and the whole character is
  // dropped.
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
    --cut;
  name.resize(cut);
  return name;
}

}  // namespace

// Statuses 1 and 3 are the ones TournamentStatusText words as Cancelled and Finished. Any other
// value, even one it calls Unknown, counts as open.
bool TournamentClosed(const TournamentRecord& t) {
  return t.status == 1 || t.status == 3;
}

int TournamentIconIndex(const TournamentRecord& t, bool canJoin, std::int32_t currentTournamentId) {
  // Tested first so that 9 replaces the whole sum below, whose largest value is 2 + 6 = 8. A
  // matching id is not enough: the record must also say that the user is registered.
  if (t.registered && t.id == currentTournamentId) return kCurrentTournamentIcon;
  int icon = t.registered ? 1 : (canJoin ? 2 : 0);
  // A registered row without a host rating gets 1 + 3 = 4 while open and 1 + 6 = 7 once closed; a
  // joinable open one gets 2 + 3 = 5.
  if (t.hostRating == -1) icon += TournamentClosed(t) ? 6 : 3;
  return icon;
}

std::array<std::string, kTournamentColumns> TournamentRowTexts(const TournamentRecord& t,
                                                               std::int64_t now) {
  std::array<std::string, kTournamentColumns> texts;
  texts[0] = " " + t.hostName;
  if (t.hostRating != -1) texts[0] += " (" + std::to_string(t.hostRating) + ")";
  texts[1] = std::string(t.timeType == 0 ? "fast" : "daily") + "/" + (t.type == 0 ? "RR" : "DRR");
  texts[2] = Printed("%d/%d", t.playerCount, t.slotCount);
  // A start equal to now still goes to FormatTimeRemaining, with zero seconds left.
  texts[3] = static_cast<std::int64_t>(t.startTime) < now ? "Registration ended!"
                                                          : FormatTimeRemaining(now, t.startTime);
  return texts;
}

// The first three tests return before the column is looked at and before the sign is turned, so
// the groups keep their places in a descending sort too. Turning the sign any earlier would send
// closed tournaments to the top.
int CompareTournamentRows(const TournamentRecord& a, const TournamentRecord& b, int column,
                          bool ascending, std::int64_t now) {
  const bool aClosed = TournamentClosed(a);
  const bool bClosed = TournamentClosed(b);
  if (aClosed != bClosed) return aClosed ? 1 : -1;
  // Both rows have the same closed state by now, so testing a covers b as well. Closed rows are
  // not split by their start.
  if (!aClosed && StartAhead(a, now) != StartAhead(b, now)) return StartAhead(a, now) ? -1 : 1;
  if ((a.hostRating == -1) != (b.hostRating == -1)) return a.hostRating == -1 ? -1 : 1;
  int order = 0;
  switch (column) {
    case 0:
      order = NameOrder(a.hostName, b.hostName);
      break;
    case 1:
      order = ColumnOrder(a.timeType, b.timeType);
      if (order == 0) order = ColumnOrder(a.type, b.type);
      break;
    case 2:
      order = ColumnOrder(a.playerCount, b.playerCount);
      break;
    case 3:
      // Open rows already past their start tie here instead of sorting by how long ago they began,
      // and closed rows tie whatever their start.
      if (!aClosed && StartAhead(a, now) && StartAhead(b, now))
        order = ColumnOrder(a.startTime, b.startTime);
      break;
    default:
      break;
  }
  return ascending ? order : -order;
}

std::string TournamentKindText(const TournamentRecord& t) {
  return std::string(t.timeType == 0 ? "fast" : "daily rounds") + "/" +
         (t.type == 0 ? "round robin" : "double round robin");
}

// The bounds are inclusive and the number is padded to two digits: 2 gives "02 min/game (Bullet)",
// 10 gives "10 min/game (Blitz)" and 11 is already Standard.
std::string TournamentTimeControlText(int minutes) {
  const char* kind = minutes <= 2 ? "Bullet" : minutes <= 10 ? "Blitz" : "Standard";
  char text[48];
  std::snprintf(text, sizeof text, "%02d min/game (%s)", minutes, kind);
  return text;
}

// Only status 0 uses the start time and now; the other texts follow from the status alone.
std::string TournamentStatusText(const TournamentRecord& t, std::int64_t now) {
  switch (t.status) {
    case 0:
      return "Registration ends in " + FormatTimeRemaining(now, t.startTime);
    case 1:
      return "Cancelled";
    case 2:
      return "Ongoing";
    case 3:
      return "Finished";
    default:
      return "Unknown";
  }
}

std::string TournamentResultText(int code) {
  switch (code) {
    case 0:
    case -1:
      return "Game in progress";
    case -2:
      return "Match not played";
    case -10:
      return "White not present!";
    case -11:
      return "Black not present!";
    case -12:
      return "No one here!";
    default:
      break;
  }
  // The results a game on the board ends with read as the game's own.
  if (code >= 1 && code <= 13)
    if (const char* text = GameResultText(code)) return text;
  // Codes outside the tables, such as 14 or -3, and codes GameResultText has no text for leave the
  // cell empty.
  return std::string();
}

std::vector<TournamentScheduleView> TournamentScheduleViews(const TournamentRecord& t) {
  // Returns a pointer into t.players, good only while the record stays unchanged, so the loop
  // below copies names and ratings out at once. The first entry wins if an id appears twice.
  const auto find = [&t](int id) -> const TournamentPlayerEntry* {
    for (const TournamentPlayerEntry& p : t.players)
      if (p.playerId == id) return &p;
    return nullptr;
  };
  std::vector<TournamentScheduleView> views;
  views.reserve(t.schedule.size());
  // One view per schedule entry, in the schedule's order, even when neither player is found; the
  // unfound side keeps the defaults of TournamentScheduleView.
  for (const TournamentScheduleEntry& e : t.schedule) {
    TournamentScheduleView v;
    if (const TournamentPlayerEntry* w = find(e.whiteId)) {
      v.white = w->name;
      v.whiteRating = w->rating;
    }
    if (const TournamentPlayerEntry* b = find(e.blackId)) {
      v.black = b->name;
      v.blackRating = b->rating;
    }
    v.result = e.result;
    v.roundTime = e.roundTime;
    views.push_back(std::move(v));
  }
  return views;
}

std::array<std::string, kTournamentPlayerColumns> TournamentPlayerTexts(
    const TournamentPlayerEntry& p) {
  char points[32];
  // %g drops trailing zeros, so half points read naturally: 2.5 prints as "2.5" and 3.0 as "3".
  std::snprintf(points, sizeof points, "%g", static_cast<double>(p.points));
  return {std::to_string(p.ranking), p.name, std::to_string(p.rating),
          std::to_string(p.wins) + ":" + std::to_string(p.draws) + ":" + std::to_string(p.losses),
          points};
}

std::array<std::string, kTournamentScheduleColumns> TournamentScheduleTexts(
    const TournamentScheduleView& g) {
  // -1 is the default a view keeps when its player was not found; it shows as a blank, not as a
  // number.
  const auto rating = [](int r) { return r == -1 ? std::string(" ") : std::to_string(r); };
  return {g.white,
          rating(g.whiteRating),
          g.black,
          rating(g.blackRating),
          TournamentResultText(g.result),
          std::string()};
}

int CompareTournamentPlayers(const TournamentPlayerEntry& a, const TournamentPlayerEntry& b,
                             int column, bool ascending) {
  int order = 0;
  switch (column) {
    case 1:
      order = NameOrder(a.name, b.name);
      break;
    case 2:
      order = ColumnOrder(a.rating, b.rating);
      break;
    case 3:
      // The arguments are swapped so that an ascending sort puts the higher count first. Draws
      // decide only between equal wins, and losses only between equal wins and draws.
      order = ColumnOrder(b.wins, a.wins);
      if (order == 0) order = ColumnOrder(b.draws, a.draws);
      if (order == 0) order = ColumnOrder(b.losses, a.losses);
      break;
    case 4:
      // The points themselves are not compared: ascending by this column gives the same order as
      // descending by column 0.
      order = ColumnOrder(b.ranking, a.ranking);
      break;
    default:
      order = ColumnOrder(a.ranking, b.ranking);
      break;
  }
  return ascending ? order : -order;
}

// Both sides' ratings are compared as plain numbers, so the -1 of an unknown player sorts below
// real ratings. Column 5 and any unlisted column fall to the round time.
int CompareTournamentGames(const TournamentScheduleView& a, const TournamentScheduleView& b,
                           int column, bool ascending) {
  int order = 0;
  switch (column) {
    case 0:
      order = NameOrder(a.white, b.white);
      break;
    case 1:
      order = ColumnOrder(a.whiteRating, b.whiteRating);
      break;
    case 2:
      order = NameOrder(a.black, b.black);
      break;
    case 3:
      order = ColumnOrder(a.blackRating, b.blackRating);
      break;
    case 4:
      order = ColumnOrder(a.result, b.result);
      break;
    default:
      order = ColumnOrder(a.roundTime, b.roundTime);
      break;
  }
  return ascending ? order : -order;
}

// Any positive code means success; 0 is not success and falls to the general failure text along
// with unlisted negative codes.
std::string TournamentCreateAnswerText(int code) {
  if (code > 0) return "Tournament created successfully!";
  switch (code) {
    case -20:
      return "Sorry, but you're not allowed to create more then one tournament each day.";
    case -16:
      return "You're not experienced enough (50 online rated games played and at least 1200 "
             "points) to create a tournament!";
    case -15:
      return "Operation could not be completed because this tournament schedule overlaps with "
             "another on which you are already joined.";
    case -8:
      return "You are already registered to this tournament.";
    case -2:
      return "You are not registered to the data base.";
    case -1:
      return "Time limit expired. Please retry!";
    default:
      return "Could not create tournament!";
  }
}

// Kept apart from the create table because the same code can mean different things: -16 is lacking
// experience there and a rating out of range here.
std::string TournamentJoinAnswerText(int code) {
  if (code > 0) return "Tournament joined successfully!";
  switch (code) {
    case kWrongTournamentPassword:
      return "Failed to join private tournament.\nIncorrect password. Do you want to try again?";
    case -16:
      return "Your rating does not match the tournament rating range.";
    case -15:
      return "Operation could not be completed because this tournament schedule overlaps with "
             "another on which you are already joined.";
    case -10:
      return "There are no more empty slots in this tournament.";
    case -9:
      return "Information send to data base was incorrect.";
    case -8:
      return "You are already registered to this tournament.";
    case -7:
      return "Registration period expired.";
    case -2:
      return "You are not registered to the data base.";
    case -1:
      return "Time limit expired. Please retry!";
    default:
      return "Could not join tournament!";
  }
}

std::optional<NextGameReply> ReadNextGameReply(std::string_view reply, int* error) {
  const std::vector<std::string> f = SplitReplyFields(reply);
  // Cleared before the first return, so that an empty result with error 0 means a reply cut short
  // and a negative error means a refusal.
  if (error != nullptr) *error = 0;
  if (f.empty()) return std::nullopt;
  NextGameReply r;
  r.head.serverTime = ReplyNumber(f[0]);
  if (r.head.serverTime < 0) {
    if (error != nullptr) *error = r.head.serverTime;
    return std::nullopt;
  }
  if (f.size() < 3) return std::nullopt;
  r.head.playerStatus = ReplyNumber(f[1]);
  r.tournamentId = ReplyNumber(f[2]);
  // With nothing scheduled three fields are enough, and the game's fields keep their defaults.
  // Asking for all eleven first would turn this valid answer into a failure.
  if (r.tournamentId == 0) return r;
  // The fields are read by position up to f[10], so eleven must be there; further ones are
  // ignored.
  if (f.size() < 11) return std::nullopt;
  r.round = ReplyNumber(f[3]);
  r.white = CutName(f[4]);
  r.black = f[5] == " " ? std::string() : CutName(f[5]);
  r.startTime = static_cast<std::uint32_t>(ReplyNumber(f[6]));
  r.secondsToStart = ReplyNumber(f[7]);
  r.lobbyIndex = ReplyNumber(f[8]);
  r.refreshFlag = ReplyNumber(f[9]) != 0;
  r.hostSessionKey = ReplyNumber(f[10]);
  return r;
}

namespace {

// An emptied record that keeps the watch's notices, clock and menu entry.
ScheduledMatchState KeptNotices(const ScheduledMatchState& match) {
  ScheduledMatchState kept;
  kept.notified = match.notified;
  kept.areaNotice = match.areaNotice;
  kept.timeStamp = match.timeStamp;
  kept.menuKey = match.menuKey;
  return kept;
}

}  // namespace

// With tournament 7, round 2 watched, the result has 7 and 2 as the asked game and no tournament
// of its own. A second call before the answer finds the tournament id 0 and passes 7 and 2 on;
// copying the id and round blindly would lose them, and TakeNextGame would take the same game for
// a new one.
ScheduledMatchState AskingAgain(const ScheduledMatchState& match) {
  ScheduledMatchState kept = KeptNotices(match);
  kept.reaskSeconds = match.reaskSeconds;
  kept.minutesShown = match.minutesShown;
  kept.joined = match.joined;
  // Asked again before the answer came: still the game asked about first.
  const bool emptied = match.tournamentId == 0;
  kept.askedTournamentId = emptied ? match.askedTournamentId : match.tournamentId;
  kept.askedRound = emptied ? match.askedRound : match.round;
  return kept;
}

NextGameOutcome TakeNextGame(ScheduledMatchState& match, std::string_view reply,
                             std::string_view ownName) {
  int error = 0;
  const std::optional<NextGameReply> r = ReadNextGameReply(reply, &error);
  // Both outcomes leave match untouched. A reply cut short has error 0, so it is ignored and not
  // asked for again.
  if (!r) return error == -1 ? NextGameOutcome::kAskAgain : NextGameOutcome::kIgnored;
  // Unlike AskingAgain, this does not carry the asked-about game over, so a game named by a later
  // reply starts its reminders afresh.
  if (r->tournamentId == 0) {
    // Nothing scheduled: the watch keeps only its notices and clock.
    match = KeptNotices(match);
    return NextGameOutcome::kNoGame;
  }
  // A string_view need not end in a zero byte, which strcasecmp relies on, hence the copy.
  const std::string own(ownName);
  const bool white = strcasecmp(r->white.c_str(), own.c_str()) == 0;
  const bool black = !r->black.empty() && strcasecmp(r->black.c_str(), own.c_str()) == 0;
  if (own.empty() || (!white && !black)) return NextGameOutcome::kIgnored;
  // Only a strictly earlier stored start holds its place; an equal one is replaced. A start of 0
  // means no game is stored.
  if (match.startTime != 0 && match.startTime < r->startTime) return NextGameOutcome::kKeptEarlier;
  ScheduledMatchState next;
  next.whiteName = r->white;
  next.blackName = r->black;
  next.opponentName = white ? r->black : r->white;
  next.tournamentId = r->tournamentId;
  next.round = r->round;
  next.startTime = r->startTime;
  next.secondsToStart = r->secondsToStart;
  next.lobbyIndex = r->lobbyIndex;
  next.refreshFlag = r->refreshFlag;
  next.hostSessionKey = r->hostSessionKey;
  // The same game again keeps its notices and clock; another game starts
  // its reminders afresh, but the first one while the host says the game
  // is in progress.
  const bool same = match.tournamentId != 0
                        ? match.tournamentId == next.tournamentId && match.round == next.round
                        : match.askedTournamentId != 0 &&
                              match.askedTournamentId == next.tournamentId &&
                              match.askedRound == next.round;
  if (same) {
    next.notified = match.notified;
    next.areaNotice = match.areaNotice;
    next.reaskSeconds = match.reaskSeconds;
    next.minutesShown = match.minutesShown;
  } else if (next.refreshFlag) {
    next.notified[0] = match.notified[0];
  }
  next.timeStamp = 0;
  next.menuKey = match.menuKey;
  // Carried over for the same game only: a mark left from another game would make
  // CheckJoinTournamentGame refuse the new one with 135.
  next.joined = same && match.joined;
  // The record is replaced whole and last, because the lines above still read the old one.
  match = std::move(next);
  return NextGameOutcome::kTaken;
}

// A reply that can't be read changes nothing. The end is told once, since watched is 0 afterwards;
// going straight from tournament 5 to 8 is not an end.
bool FollowWatchedTournament(std::int32_t& watched, std::string_view reply) {
  const std::optional<NextGameReply> r = ReadNextGameReply(reply);
  if (!r) return false;
  const bool over = r->tournamentId == 0 && watched != 0;
  watched = r->tournamentId;
  return over;
}

// The order of the tests picks the message when several apply: a game already joined gets 135 even
// while another connection would give 136. Exactly 10800 seconds, three hours, is still allowed.
int CheckJoinTournamentGame(const ScheduledMatchState& match, bool readyForOnlinePlay) {
  if (match.tournamentId == 0) return 132;
  if (match.opponentName.empty() || match.hostSessionKey == 0) return 133;
  if (match.secondsToStart > 10800) return 134;
  if (match.joined) return 135;
  if (readyForOnlinePlay) return 136;
  return 0;
}

// A local White reports 11 and a local Black 10, codes that TournamentResultText can word, whereas
// 17 lies outside its range.
int TournamentResultToReport(int result, bool localWhite) {
  constexpr int kOpponentLeft = 17;
  if (result != kOpponentLeft) return result;
  return localWhite ? 11 : 10;
}

std::string TournamentMatchMessageText(int message) {
  switch (message) {
    case 132:
      return "You don't have any scheduled matches.";
    case 133:
      return "Your next tournament match is not known yet.";
    case 134:
      return "You can't join a scheduled match if the scheduled starting date/hour is more than 3 "
             "hours away!";
    case 135:
      return "You've already joined.";
    case 136:
      return "You are already connected to a tournament match. You should finish it first.";
    case kMatchOpponentAbsent:
      return "You won the game. Your opponent was not here on time!";
    case kMatchOwnWaitOver:
      return "The waiting time for your current tournament game has expired.";
    case kMatchLostOutside:
      return "You have lost your tournament game. Waiting time expired.";
    case kMatchInProgress:
      return "Your tournament match seems to be in progress.";
    default:
      return std::string();
  }
}

std::string TournamentMatchText(int message, const ScheduledMatchState& match,
                                const std::string& tournamentHost, int waitMinutes) {
  const int s = match.secondsToStart;
  // The start and waiting notices use whole minutes and the others round up past them: 150 seconds
  // give 2 or 3. Division truncates toward zero, so -30 seconds count as minute 0 for the first
  // two.
  int minutes = message == kMatchStarts || message == kMatchWaitingMinutes ? s / 60 : s / 60 + 1;
  char text[320];
  // Here minutes is normally zero or negative, the time since the start: at -180 seconds with a
  // wait of 10 the user has 7 minutes left to wait. Without an opponent's name the general texts
  // below are used.
  if (message == kMatchWaitingMinutes && !match.opponentName.empty()) {
    std::snprintf(text, sizeof text,
                  "Your opponent isn't here yet. You will win the match if he or she doesn't "
                  "appear in %d minute(s).",
                  minutes + waitMinutes);
    return text;
  }
  const std::string with = match.opponentName.empty() ? std::string() : match.opponentName;
  // From the start on, the sum is what remains of the waiting time: minutes of -2 and a wait of 10
  // give 8.
  if (minutes <= 0) {
    minutes += waitMinutes;
    if (with.empty())
      std::snprintf(text, sizeof text,
                    "Your match in the %s tournament has started!\nIf you do not join the game "
                    "in %d minute(s), you'll lose the match !!!",
                    tournamentHost.c_str(), minutes);
    else
      std::snprintf(text, sizeof text,
                    "Your match against %s in the %s tournament has started!\nIf you do not join "
                    "the game in %d minute(s), you'll lose the match !!!",
                    with.c_str(), tournamentHost.c_str(), minutes);
  } else if (with.empty()) {
    std::snprintf(text, sizeof text, "Your match in the %s tournament starts in %d minute(s)!",
                  tournamentHost.c_str(), minutes);
  } else {
    std::snprintf(text, sizeof text,
                  "Your match with %s in the %s tournament starts in %d minute(s)!", with.c_str(),
                  tournamentHost.c_str(), minutes);
  }
  return text;
}

}  // namespace qv
