/*
 * Prepares ladders and their players for display: cell texts, icons, sort order, and whether the
 * user may join or challenge. Time-dependent answers take now as an argument, so one value should
 * be used for a whole sort or the groups could shift between two comparisons. A player's signed
 * results feed ScoreLadderResults, which both the score cell and the challenge check build on. The
 * rest prepares the session for a ladder game, finds a waiting one and words the answer codes.
 */
#include "competition/ladder_rows.h"

#include <strings.h>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "competition/competition_lists.h"

namespace qv {

namespace {

bool Ended(const LadderRecord& l, std::int64_t now) {
  // Strict, so a ladder whose end time equals now has not ended yet.
  return static_cast<std::int64_t>(l.endTime) < now;
}

bool RegistrationEnded(const LadderRecord& l, std::int64_t now) {
  return static_cast<std::int64_t>(l.registrationEnd) < now;
}

// Rows with a rating and rows without one: which goes first.
int RatedFirst(const LadderRecord& a, const LadderRecord& b, int unratedFirst) {
  // A host rating of -1 marks a ladder without a rating. With unratedFirst 1 such a row sorts
  // after the rated ones, with -1 before them.
  if (a.hostRating == -1 && b.hostRating != -1) return unratedFirst;
  if (a.hostRating != -1 && b.hostRating == -1) return -unratedFirst;
  return 0;
}

int GamesOf(const LadderPlayerEntry& p) {
  return p.wins + p.draws + p.losses;
}

}  // namespace

bool LadderUnlimited(const LadderRecord& ladder) {
  // Equal times mean that registration stays open until the ladder itself ends.
  return ladder.registrationEnd == ladder.endTime;
}

int LadderIconIndex(const LadderRecord& ladder, std::int64_t now, bool inTournamentArea) {
  // Membership outranks the other states. A ladder without a rating moves to a second group of
  // icons, 3 higher, or 6 once registration has ended: a member's ladder of that sort gets 1 + 6 =
  // 7.
  int base = 2;
  if (ladder.isMember)
    base = 1;
  else if (RegistrationEnded(ladder, now) || inTournamentArea)
    base = 0;
  if (ladder.hostRating == -1) base += RegistrationEnded(ladder, now) ? 6 : 3;
  return base;
}

std::array<std::string, kLadderColumns> LadderRowTexts(const LadderRecord& ladder,
                                                       std::int64_t now) {
  std::array<std::string, kLadderColumns> texts;
  char buffer[96];
  if (ladder.hostRating == -1)
    std::snprintf(buffer, sizeof buffer, " %s", ladder.hostName.c_str());
  else
    std::snprintf(buffer, sizeof buffer, " %s (%d)", ladder.hostName.c_str(), ladder.hostRating);
  texts[0] = buffer;
  texts[1] = std::to_string(ladder.playerCount);
  texts[3] = Ended(ladder, now) ? "Closed!" : FormatTimeRemaining(now, ladder.endTime);
  // Must come before the RegistrationEnded test, which is also true for an unlimited ladder once
  // its end has passed.
  if (LadderUnlimited(ladder))
    texts[4] = "Unlimited registration!";
  else if (RegistrationEnded(ladder, now))
    texts[4] = "Registration ended!";
  else
    texts[4] = FormatTimeRemaining(now, ladder.registrationEnd);
  return texts;
}

int CompareLadderRows(const LadderRecord& a, const LadderRecord& b, int column, bool ascending,
                      std::int64_t now) {
  // The groups, whatever the direction.
  const bool aEnded = Ended(a, now);
  const bool bRunning = static_cast<std::int64_t>(b.endTime) > now;
  // These returns skip the sign change at the end, so running ladders stay above ended ones in
  // both directions.
  if (aEnded && bRunning) return 1;
  if (!aEnded && Ended(b, now) && static_cast<std::int64_t>(a.endTime) > now) return -1;
  if (aEnded && Ended(b, now)) {
    // Among ended ladders those without a rating come first; among the others, below, they come
    // last.
    if (const int rated = RatedFirst(a, b, -1)) return rated;
  } else {
    const auto open = [now](const LadderRecord& l) {
      // Unlimited ladders count as open without a look at the time, and closed leaves them out, so
      // a ladder can't be both.
      return LadderUnlimited(l) || static_cast<std::int64_t>(l.registrationEnd) > now;
    };
    const auto closed = [now](const LadderRecord& l) {
      return !LadderUnlimited(l) && RegistrationEnded(l, now);
    };
    if (open(a) && closed(b)) return -1;
    if (closed(a) && open(b)) return 1;
    if (const int rated = RatedFirst(a, b, 1)) return rated;
  }
  int order = 0;
  switch (column) {
    case 0:
      order = ColumnOrder(std::strcmp(a.hostName.c_str(), b.hostName.c_str()), 0);
      break;
    case 1:
      order = ColumnOrder(a.playerCount, b.playerCount);
      break;
    case 2:
      order = ColumnOrder(a.startTime, b.startTime);
      break;
    case 3:
      // Ended ladders all show the same text in this column, so they stay equal here.
      if (!aEnded)
        order = ColumnOrder(static_cast<std::int64_t>(a.endTime) - now,
                            static_cast<std::int64_t>(b.endTime) - now);
      break;
    case 4:
      // Ascending order puts limited ladders before unlimited ones; two of the same sort go by
      // start time.
      if (LadderUnlimited(a) != LadderUnlimited(b))
        order = LadderUnlimited(a) ? 1 : -1;
      else
        order = ColumnOrder(a.startTime, b.startTime);
      break;
    default:
      break;
  }
  return ascending ? order : -order;
}

bool CanJoinLadder(const LadderRecord& ladder, std::int64_t now, bool inTournamentArea) {
  // For an unlimited ladder registrationEnd is the end of the ladder, so this one test covers both
  // sorts.
  return !ladder.isMember && now < static_cast<std::int64_t>(ladder.registrationEnd) &&
         !inTournamentArea;
}

LadderScore ScoreLadderResults(const LadderPlayerEntry& player) {
  LadderScore score;
  for (const std::int8_t result : player.results) {
    // The size of a result gives the score and its sign the colour: 1 counts for, 2 is a draw, 3
    // counts against, and 0 adds nothing. Results 1 and -2 give 1.5 for and 0.5 against. Each
    // counted result adds exactly one point in all, so the sum of both scores is the number of
    // games.
    const int magnitude = result < 0 ? -result : result;
    if (magnitude == 1) score.scoreFor += 1.0f;
    if (magnitude == 2) {
      score.scoreFor += 0.5f;
      score.scoreAgainst += 0.5f;
    }
    if (magnitude == 3) score.scoreAgainst += 1.0f;
  }
  // Taken from the first result alone, so the letter has a meaning just when that game is the one
  // played; LadderPlayerTexts shows it when the total is 1.
  score.colourLetter = player.results[0] > 0 ? 'W' : 'B';
  return score;
}

std::array<std::string, kLadderPlayerColumns> LadderPlayerTexts(const LadderPlayerView& player,
                                                                bool userIsMember) {
  const LadderPlayerEntry& p = player.entry;
  std::array<std::string, kLadderPlayerColumns> texts;
  texts[0] = std::to_string(p.ranking);
  texts[1] = player.online ? "ONLINE" : "offline";
  texts[2] = p.name;
  texts[3] = std::to_string(p.rating);
  texts[4] = std::to_string(GamesOf(p));
  texts[5] =
      std::to_string(p.wins) + ":" + std::to_string(p.draws) + ":" + std::to_string(p.losses);
  // The score cell stays empty on the user's own row and for users outside the ladder.
  if (!player.own && userIsMember) {
    const LadderScore s = ScoreLadderResults(p);
    char buffer[64];
    // Halves are exact in a float, so the comparison is reliable. A single draw shows as "0.5-0.5
    // (W)" or with B, and no games as "0-0".
    if (s.scoreFor + s.scoreAgainst == 1.0f)
      std::snprintf(buffer, sizeof buffer, "%g-%g (%c)", s.scoreFor, s.scoreAgainst,
                    s.colourLetter);
    else
      std::snprintf(buffer, sizeof buffer, "%g-%g", s.scoreFor, s.scoreAgainst);
    texts[6] = buffer;
  }
  return texts;
}

int CompareLadderPlayers(const LadderPlayerView& a, const LadderPlayerView& b, int column,
                         bool ascending, bool userIsMember) {
  const LadderPlayerEntry& x = a.entry;
  const LadderPlayerEntry& y = b.entry;
  int order = 0;
  switch (column) {
    case 1:
      order = a.online == b.online ? 0 : (a.online ? -1 : 1);
      break;
    case 2:
      order = ColumnOrder(strcasecmp(x.name.c_str(), y.name.c_str()), 0);
      break;
    case 3:
      order = ColumnOrder(x.rating, y.rating);
      break;
    case 4:
      order = ColumnOrder(GamesOf(x), GamesOf(y));
      break;
    case 5:
      // The arguments are swapped, so this column runs opposite to the others; draws decide
      // between equal wins, then losses.
      order = ColumnOrder(y.wins, x.wins);
      if (order == 0) order = ColumnOrder(y.draws, x.draws);
      if (order == 0) order = ColumnOrder(y.losses, x.losses);
      break;
    case 6:
      if (userIsMember) {
        // The user's own row leads in ascending order and, since the sign is turned at the end,
        // closes the list in descending order.
        if (a.own != b.own)
          order = a.own ? -1 : 1;
        else
          order = ColumnOrder(x.wins + x.draws, y.wins + y.draws);
      }
      break;
    default:
      break;
  }
  // Equal rows fall back to the ranking. Column 0 has no case above and is sorted by this line
  // alone, as is the score column for a user who is no member.
  if (order == 0) order = ColumnOrder(x.ranking, y.ranking);
  return ascending ? order : -order;
}

bool CanChallengeLadderPlayer(const LadderPlayerView& player, int lobbyState, bool userIsMember,
                              std::int64_t now, std::int64_t ladderEnd) {
  const LadderScore s = ScoreLadderResults(player.entry);
  const bool free = lobbyState == 0 || lobbyState == 3 || lobbyState == 4 || lobbyState == 5;
  // A total under 2 allows at most two games against the same player: after a win and a loss the
  // scores are 1 and 1, and the challenge is refused.
  return !player.own && s.scoreFor + s.scoreAgainst < 2.0f && player.online && userIsMember &&
         now < ladderEnd && free;
}

CreateSessionArgs LadderGameArgs(int ladderId, int maxPlayerNumber, bool isPrivate) {
  CreateSessionArgs args;
  args.maxPlayers = 2;
  // Two places are taken by the players; the lower bound keeps the limit from going negative when
  // the maximum is below 2.
  args.spectatorLimit = std::max(0, maxPlayerNumber - 2);
  args.isPrivate = isPrivate;
  args.flags = kLadderGameFlags;
  args.hostPlaysWhite = 1;
  args.minutes = 15;
  args.bonus = 0;
  args.chatMode = 1;
  args.competitionId = ladderId;
  args.port = 18900;
  return args;
}

std::optional<std::int32_t> FindWaitingLadderGame(const std::vector<SessionRow>& rows,
                                                  const LadderRecord& ladder,
                                                  const std::string& own,
                                                  const std::string& opponent) {
  if (!ladder.isMember) return std::nullopt;
  for (const SessionRow& row : rows) {
    // Skips rows that are no public game of this ladder with a free seat, and games the user
    // hosts. An empty opponent accepts any host; names are compared without regard to case.
    if ((row.flags & 0x400u) == 0 || row.isPrivate != 0 || row.competitionId != ladder.id ||
        row.players >= row.maxPlayers || strcasecmp(row.hostName, own.c_str()) == 0 ||
        (!opponent.empty() && strcasecmp(row.hostName, opponent.c_str()) != 0))
      continue;
    for (const LadderPlayerEntry& p : ladder.players)
      if (strcasecmp(p.name.c_str(), row.hostName) == 0 && p.results[1] == 0) return row.session;
  }
  return std::nullopt;
}

std::string LadderResultText(int result) {
  switch (result) {
    case 1:
    case 10:
    case 12:
      return "black_wins";
    case 2:
    case 11:
    case 13:
      return "white_wins";
    case 0:
    case 14:
    case 15:
    case 16:
    case 17:
      return "*";
    default:
      // Results 3 to 9 are the draws; a number outside the known ones gives "?".
      return result >= 3 && result <= 9 ? "draw" : "?";
  }
}

std::string LadderCreateAnswerText(int code) {
  // Positive codes mean success, while 0 falls through to the general failure text.
  if (code > 0)
    return "Ladder created sucesfully. You have been automatically joined to the ladder!";
  switch (code) {
    case -21:
      return "Sorry, but you can't create more than one ladder each week.";
    case -16:
      return "You're not experienced enough (50 online rated games played and at least 1200 "
             "points) to create a ladder!";
    case -5:
    case -4:
      return "Information send to data base was incorrect.";
    case -3:
      return "You are already registered to this ladder.";
    case -2:
      return "You are not registered to the data base.";
    case -1:
      return "Time limit expired. Please retry!";
    default:
      return "Could not create ladder!";
  }
}

std::string LadderJoinAnswerText(int code) {
  if (code > 0) return "Ladder joined successfully!";
  // The codes differ from those for creating: incorrect information is -6 here but -5 or -4 there,
  // so the two functions can't stand in for each other.
  switch (code) {
    case -7:
      return "Registration period expired.";
    case -6:
      return "Information send to data base was incorrect.";
    case -3:
      return "You are already registered to this ladder.";
    case -2:
      return "You are not registered to the data base.";
    case -1:
      return "Time limit expired. Please retry!";
    default:
      return "Join ladder failed";
  }
}

}  // namespace qv
