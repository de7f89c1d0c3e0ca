/*
 * Builds the six texts of a listed session and decides whether the user may join it, watch it or
 * sees it greyed. The flags of the row steer almost everything: lesson and simul sessions have
 * their own texts and their own limits. Wording comes mostly from the text table, whose entries
 * serve as printf formats, so their placeholders must match the numbers or the text passed in.
 */
#include "competition/games_list.h"

#include <cstdio>

#include "app/text_table.h"
#include "competition/create_game.h"
#include "online/time_control.h"

namespace qv {
namespace {

// A text of the table with up to two numbers or one text put in.
std::string WithNumbers(int id, int a, int b = 0) {
  // A format with a single placeholder ignores the second number, so one helper serves both cases.
  // A text longer than the buffer is cut, not overrun.
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, LoadText(id).c_str(), a, b);
  return buffer;
}

std::string WithText(int id, const std::string& value) {
  char buffer[200];
  std::snprintf(buffer, sizeof buffer, LoadText(id).c_str(), value.c_str());
  return buffer;
}

std::string RatingText(int rating) {
  return rating != 0 ? std::to_string(rating) : std::string();
}

bool Lesson(const SessionRow& row) {
  return (row.flags & kSessionLesson) != 0;
}
bool Simul(const SessionRow& row) {
  return (row.flags & kSessionSimul) != 0;
}

std::string CategoryName(int category) {
  switch (category) {
    case 0:
      return LoadText(116);
    case 1:
      return LoadText(117);
    case 2:
      return LoadText(118);
    case 3:
      return LoadText(259);
    default:
      return LoadText(123);
  }
}

std::string TimeSettingsText(std::uint32_t flags, int minutes, int bonus) {
  // The bits are tested in turn and the first one set wins, so the order matters if a row carries
  // several.
  if (flags & kKindMinutesPerGame) return WithNumbers(150, minutes);
  if (flags & kKindFischer) return WithNumbers(147, minutes, bonus);
  if (flags & kKindHourglass) return WithNumbers(149, minutes);
  if (flags & kKindSecondsPerMove) return WithNumbers(49256, minutes);
  // The arguments swap places here because bonus holds the moves and minutes the time they are
  // played in.
  if (flags & kKindMovesInMinutes) return WithNumbers(148, bonus, minutes);
  return LoadText(312);
}

}  // namespace

std::string GameTypeText(const SessionRow& row, const std::string& competitionName) {
  // The first matching flag decides: a tournament game that is also a variant shows the
  // tournament.
  if (Lesson(row)) return LoadText(49251);
  if (row.flags & kSessionTournament) return WithText(58482, competitionName);
  if (row.flags & kSessionLadder) return WithText(58463, competitionName);
  if (Simul(row)) return WithText(59570, LoadText((row.flags & 0x1) != 0 ? 59568 : 59569));
  if (row.flags & kSessionVariant) {
    // An unknown type gives -1 and leaves nothing after the dash.
    const int index = VariantIndexOfType(row.variantType);
    return "Chess Variant - " +
           std::string(index >= 0 ? kVariantTable[static_cast<std::size_t>(index)].name : "");
  }
  const int category =
      TimeControlCategory(row.flags, row.minutes, static_cast<std::uint32_t>(row.bonus));
  // Text 146 of the table is the analysis window's percentage: "Unrated" is
  // written here.
  return CategoryName(category) + " - " +
         ((row.flags & kSessionRated) ? LoadText(145) : std::string("Unrated"));
}

std::array<std::string, kGameListColumns> GameListTexts(const SessionRow& row,
                                                        const std::string& competitionName) {
  std::string opponent, opponentRating;
  if (Simul(row)) {
    // The host is left out of both counts: 5 players of at most 11 show as "4/10". The rating cell
    // then holds the allowed range instead of one rating.
    opponent = std::to_string(row.players - 1) + "/" + std::to_string(row.maxPlayers - 1);
    opponentRating = std::to_string(row.minRating) + " - " + std::to_string(row.maxRating);
  } else if (row.opponentRating != 0) {
    opponent = row.opponentName;
    opponentRating = RatingText(row.opponentRating);
  }
  const std::string host = row.hostRating != 0 ? std::string(row.hostName) : std::string();
  const std::string hostRating = RatingText(row.hostRating);
  std::array<std::string, kGameListColumns> texts;
  if (row.hostPlaysWhite) {
    texts[0] = host;
    texts[1] = hostRating;
    texts[2] = opponent;
    texts[3] = opponentRating;
  } else {
    texts[0] = opponent;
    texts[1] = opponentRating;
    texts[2] = host;
    texts[3] = hostRating;
  }
  texts[4] = GameTypeText(row, competitionName);
  if (Lesson(row))
    texts[5].clear();
  else if (Simul(row) && (row.flags & 0x1) != 0)
    texts[5] = " ";
  else
    texts[5] = TimeSettingsText(row.flags, row.minutes, row.bonus);
  return texts;
}

bool CanJoinSession(const ListedSession& listed, const JoinContext& context) {
  const SessionRow& row = listed.row;
  if (!listed.isOpen || context.ownSession) return false;
  // A running lesson can still be entered. Its visitors count as spectators, which is why the
  // spectator limit applies to it below, while a simul is limited by its players.
  if (listed.inProgress && !Lesson(row)) return false;
  if (Simul(row) && context.ratingCheck != 0) return false;
  if (Lesson(row) && row.spectators >= row.maxSpectators) return false;
  if (Simul(row) && row.players >= row.maxPlayers) return false;
  if ((row.flags & kSessionTournament) && !context.scheduledTournamentSession) return false;
  return true;
}

bool CanWatchSession(const ListedSession& listed, const JoinContext& context) {
  const SessionRow& row = listed.row;
  // Lessons are excluded because they are entered through CanJoinSession instead.
  return listed.isOpen && !context.ownSession && row.maxSpectators > 0 &&
         row.spectators < row.maxSpectators && listed.inProgress && !Lesson(row);
}

bool SessionRowGreyed(const ListedSession& listed, const JoinContext& context) {
  const SessionRow& row = listed.row;
  // Repeats the tests of CanJoinSession except the last two, so a full simul is not greyed
  // although it can't be joined. A new test there has to be weighed for this copy too.
  const bool joinable = listed.isOpen && !context.ownSession &&
                        (!listed.inProgress || Lesson(row)) &&
                        !(Simul(row) && context.ratingCheck != 0) &&
                        !(Lesson(row) && row.spectators >= row.maxSpectators);
  return !joinable && !CanWatchSession(listed, context) && !context.ownSession;
}

}  // namespace qv
