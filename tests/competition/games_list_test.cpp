/*
 * Checks the texts in a row of the games list and the rules for joining, watching and greying it.
 * Both start from a SessionRow: GameListTexts turns it into six columns, while the rules add the
 * state of the session in ListedSession and the user's position in JoinContext. The three verdicts
 * are separate answers, so a row can be refused for joining and watching without being grey.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "competition/games_list.h"
#include "online/time_control.h"

namespace qv {
namespace {

// Both names are copied into the row with strcpy, so host has to fit its buffer. A single space
// stands for an empty seat. The host starts with White and ten spectator places, which tests
// override where needed.
SessionRow ListRow(const char* host, int hostRating, std::uint32_t flags, int minutes, int bonus) {
  SessionRow row;
  std::strcpy(row.hostName, host);
  std::strcpy(row.opponentName, " ");
  row.hostRating = hostRating;
  row.flags = flags;
  row.minutes = minutes;
  row.bonus = bonus;
  row.hostPlaysWhite = 1;
  row.maxSpectators = 10;
  return row;
}

TEST(GameListTexts, ColumnsFollowTheHostsColourAndTheKindOfGame) {
  SessionRow fischer = ListRow("Ann", 1500, kKindFischer | kSessionRated, 5, 3);
  SessionRow black = ListRow("Bob", 1400, kKindMinutesPerGame, 15, 0);
  // With the host on Black, the opponent takes the first two columns and the host moves to the
  // third and fourth.
  black.hostPlaysWhite = 0;
  std::strcpy(black.opponentName, "Cy");
  black.opponentRating = 1450;
  SessionRow lesson = ListRow("Teacher", 1600, kSessionLesson | kKindInfinite, 10, 0);
  SessionRow simul = ListRow("Master", 2100, kSessionSimul | kSessionRated | 0x1, 0, 0);
  // The counts include the host, who is left out of the text, so 3 of 9 is shown as 2/8.
  simul.players = 3;
  simul.maxPlayers = 9;
  simul.minRating = 1500;
  simul.maxRating = 1800;
  // For this time kind the bonus is the number of moves: 40 moves in 30 minutes.
  SessionRow variant = ListRow("Vic", 1300, kSessionVariant | kKindMovesInMinutes, 30, 40);
  variant.variantType = 13;
  // With nobody in the host's seat the rating stays blank too, instead of showing 0.
  SessionRow nobody = ListRow(" ", 0, kKindSecondsPerMove, 20, 0);
  const struct {
    const SessionRow* row;
    std::array<const char*, kGameListColumns> texts;
  } cases[] = {
      {&fischer, {"Ann", "1500", "", "", "Blitz - Rated", "Fischer 5/3"}},
      {&black, {"Cy", "1450", "Bob", "1400", "Standard - Unrated", "15 Minutes per Game"}},
      {&lesson, {"Teacher", "1600", "", "", "Teaching", ""}},
      {&simul, {"Master", "2100", "2/8", "1500 - 1800", "Simul - Wandering", " "}},
      {&variant, {"Vic", "1300", "", "", "Chess Variant - Crazyhouse", "40 Moves in 30 Minutes"}},
      {&nobody, {"", "", "", "", "Standard - Unrated", "20 Seconds per Move"}},
  };
  for (const auto& c : cases) {
    const auto texts = GameListTexts(*c.row, "");
    for (int column = 0; column < kGameListColumns; ++column)
      EXPECT_EQ(texts[static_cast<std::size_t>(column)], c.texts[static_cast<std::size_t>(column)])
          << c.row->hostName << " column " << column;
  }
}

TEST(GameListRules, JoinWatchAndGreyFollowTheSessionsState) {
  SessionRow open = ListRow("Ann", 1500, kKindFischer, 5, 3);
  SessionRow lessonFull = ListRow("T", 1500, kSessionLesson, 10, 0);
  // Ten spectators equal the maximum set by ListRow, so the lesson is full.
  lessonFull.spectators = 10;
  SessionRow simulFull = ListRow("M", 2000, kSessionSimul | kSessionRated, 0, 0);
  simulFull.players = 4;
  simulFull.maxPlayers = 4;
  SessionRow tournament = ListRow("T", 1500, kSessionTournament, 5, 0);
  SessionRow noSpectators = ListRow("N", 1500, kKindFischer, 5, 0);
  noSpectators.maxSpectators = 0;
  // The two flags in listed say whether the game is in progress and whether visitors are admitted.
  // The context holds whether the session is the user's own, the rating check, where -1 is out of
  // range, and whether it is his scheduled tournament game. An empty context puts nothing in the
  // way.
  const struct {
    const char* what;
    ListedSession listed;
    JoinContext context;
    bool join, watch, grey;
  } cases[] = {
      {"waiting game", {open, false, true}, {}, true, false, false},
      {"game in progress", {open, true, true}, {}, false, true, false},
      {"own session", {open, false, true}, {true, 0, false}, false, false, false},
      {"closed to visitors", {open, false, false}, {}, false, false, true},
      {"full lesson", {lessonFull, false, true}, {}, false, false, true},
      {"full simul", {simulFull, false, true}, {}, false, false, false},
      {"simul out of rating range",
       {simulFull, false, true},
       {false, -1, false},
       false,
       false,
       true},
      {"another tournament's game", {tournament, false, true}, {}, false, false, false},
      {"the scheduled tournament game",
       {tournament, false, true},
       {false, 0, true},
       true,
       false,
       false},
      {"in progress, no spectators", {noSpectators, true, true}, {}, false, false, true},
  };
  // A full simul and another tournament's game cannot be entered but are not greyed; the same full
  // simul turns grey once the rating is out of range.
  for (const auto& c : cases) {
    EXPECT_EQ(CanJoinSession(c.listed, c.context), c.join) << c.what;
    EXPECT_EQ(CanWatchSession(c.listed, c.context), c.watch) << c.what;
    EXPECT_EQ(SessionRowGreyed(c.listed, c.context), c.grey) << c.what;
  }
}

}  // namespace
}  // namespace qv
