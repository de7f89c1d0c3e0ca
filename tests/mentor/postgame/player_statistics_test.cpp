/*
 * Makes post-game records by hand or from a seed and checks what the statistics code turns them
 * into: records read back from bytes, ranges of games, result texts, sorted rows and tallies.
 * Ranges are inclusive pairs of zero-based indices, and 0 to -1 stands for an empty one. The same
 * kind of range selects the games behind the custom column of the opening counts. Each test builds
 * its own data, so they can run in any order.
 */
#include "mentor/postgame/player_statistics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../../tools/stats_files/seeded_statistics.h"
#include "chess/board.h"

namespace qv {
namespace {

// Joins the encoded records back to back, with no header or separator, which is the layout the
// reader is given.
std::string FileOf(const std::vector<PostGameRecord>& records) {
  std::string bytes;
  for (const PostGameRecord& r : records) {
    const auto image = EncodePostGameRecord(r);
    bytes.append(reinterpret_cast<const char*>(image.data()), image.size());
  }
  return bytes;
}

// The outcome is seen from the user's side: 0 loss, 1 win, 2 draw. An opening of -1 means none,
// and such a game gets no opening row.
PostGameRecord Game(const std::string& opponent, int outcome, int side, std::int64_t when = 0,
                    int opening = -1) {
  PostGameRecord r;
  r.opponent = opponent;
  r.outcome = outcome;
  r.userSide = side;
  r.writtenAt = when;
  r.opening = opening;
  r.flags = 0x30;
  return r;
}

TEST(PlayerStatistics, TheFileIsReadRecordByRecord) {
  const std::vector<PostGameRecord> seeded = SeededStatisticsRecords(3, 11);
  std::string bytes = FileOf(seeded);
  // 300 bytes hold two whole records; the tail is ignored.
  const std::vector<PostGameRecord> two =
      ReadStatisticsBytes(std::string_view(bytes).substr(0, 300));
  ASSERT_EQ(two.size(), 2u);
  for (size_t i = 0; i < two.size(); ++i) {
    // Comparing the encoded images covers the stored fields in one go.
    EXPECT_EQ(EncodePostGameRecord(two[i]), EncodePostGameRecord(seeded[i])) << i;
    EXPECT_EQ(two[i].opponent, seeded[i].opponent);
  }
  // A name without a zero in its 32 bytes ends there.
  for (size_t i = 8; i < 40; ++i)
    bytes[i] = 'N';
  // Bytes 8 to 39 are the name field of the first record; a reader looking for a zero beyond them
  // would run into the next field.
  EXPECT_EQ(ReadStatisticsBytes(bytes)[0].opponent, std::string(32, 'N'));
  // The write time is read as its low 32 bits, signed.
  PostGameRecord late = seeded[0];
  // 2^32 + 5 has 5 in its low 32 bits.
  late.writtenAt = (std::int64_t{1} << 32) + 5;
  EXPECT_EQ(ReadStatisticsBytes(FileOf({late}))[0].writtenAt, 5);
  EXPECT_TRUE(ReadStatisticsBytes("").empty());
}

TEST(PlayerStatistics, FilterRanges) {
  // The last 10 of 30 games are indices 20 to 29. With fewer games than the filter asks for, the
  // range starts at 0.
  const struct {
    int filter, n, first, last;
  } cases[] = {{kFilterAllGames, 7, 0, 6},  {kFilterLast10, 7, 0, 6},
               {kFilterLast10, 30, 20, 29}, {kFilterLast50, 30, 0, 29},
               {kFilterLast500, 0, 0, -1},  {kFilterLast100, 100, 0, 99}};
  for (const auto& c : cases) {
    const RecordRange r = FilterRange(c.filter, c.n);
    EXPECT_EQ(r.first, c.first) << c.filter << " " << c.n;
    EXPECT_EQ(r.last, c.last) << c.filter << " " << c.n;
  }
}

TEST(PlayerStatistics, TheCustomRangeIsCorrectedIntoTheGames) {
  // Typed numbers count from 1 and are corrected into 1 to n, then written back: "3" to "99" of 7
  // games shows 3 to 7 and gives indices 2 to 6. In "9" to "x" the ends become 7 and 1, which is
  // then refused as reversed.
  const struct {
    const char* first;
    const char* last;
    int n;
    bool taken;
    const char* firstShown;
    const char* lastShown;
    int from, to;
  } cases[] = {
      {"0", "0", 7, true, "1", "1", 0, 0},  // shown as 1 to 1
      {"3", "99", 7, true, "3", "7", 2, 6},  {"-4", "2", 7, true, "1", "2", 0, 1},
      {"6", "2", 7, false, "6", "2", 0, -1},  // last before first: ignored
      {"9", "x", 7, false, "7", "1", 0, -1}, {"1", "5", 0, false, "0", "0", 0, -1},
  };
  for (const auto& c : cases) {
    // Copies, because the call rewrites both strings.
    std::string first = c.first, last = c.last;
    RecordRange range;
    EXPECT_EQ(ReadCustomRange(first, last, c.n, range), c.taken) << c.first << ".." << c.last;
    EXPECT_EQ(first, c.firstShown);
    EXPECT_EQ(last, c.lastShown);
    EXPECT_EQ(range.first, c.from);
    EXPECT_EQ(range.last, c.to);
  }
}

TEST(PlayerStatistics, ResultAndVersusTexts) {
  // The result is written White first, so the user's outcome is turned round for Black. The letter
  // after the opponent's name is the user's colour, not the opponent's.
  const struct {
    int outcome, side;
    const char* result;
    const char* versus;
  } cases[] = {{1, kWhite, "1-0", "Orlin(w)"},
               {0, kWhite, "0-1", "Orlin(w)"},
               {0, kBlack, "1-0", "Orlin(b)"},  // lost with Black: White won
               {1, kBlack, "0-1", "Orlin(b)"},
               {2, kBlack, "1/2-1/2", "Orlin(b)"}};
  for (const auto& c : cases) {
    const PostGameRecord r = Game("Orlin", c.outcome, c.side);
    EXPECT_EQ(ResultText(r), c.result) << c.outcome << " " << c.side;
    EXPECT_EQ(VersusText(r), c.versus);
  }
}

TEST(PlayerStatistics, GamesSortByEachColumn) {
  std::vector<PostGameRecord> games = {Game("bea", 1, kWhite, 30), Game("Al", 0, kWhite, 10),
                                       Game("Cy", 2, kBlack, 20)};
  games[0].ratingAfter = 1500;
  games[1].ratingAfter = 1700;
  games[2].ratingAfter = 1600;
  const auto order = [&](int column, bool ascending) {
    // Only pointers into games are sorted, so every call starts again from the same order.
    std::vector<const PostGameRecord*> rows = {&games[0], &games[1], &games[2]};
    SortGames(rows, column, ascending);
    std::string names;
    for (const PostGameRecord* r : rows)
      names += r->opponent + " ";
    return names;
  };
  EXPECT_EQ(order(kGamesDate, false), "bea Cy Al ");   // newest first
  // Comparing raw characters would put the lower-case "bea" last.
  EXPECT_EQ(order(kGamesVersus, true), "Al bea Cy ");  // letter case ignored
  // Not the order of the outcome numbers, where a win (1) comes before a draw (2).
  EXPECT_EQ(order(kGamesResult, true), "Al Cy bea ");  // loss, draw, win
  EXPECT_EQ(order(kGamesRating, false), "Al Cy bea ");
}

TEST(PlayerStatistics, OpponentsDifferingInLetterCaseShareARow) {
  const std::vector<PostGameRecord> games = {
      Game("Orlin", 1, kWhite, 1), Game("Pellam", 0, kWhite, 2), Game("ORLIN", 2, kBlack, 3),
      Game("orlin", 0, kBlack, 4), Game("Al", 1, kWhite, 5)};
  // Rows come back ordered by name, not by first meeting.
  std::vector<OpponentTally> rows = BuildOpponentList(games);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].name, "Al");
  EXPECT_EQ(rows[1].name, "Orlin");  // as first met
  EXPECT_EQ(rows[1].wins, 1);
  EXPECT_EQ(rows[1].draws, 1);
  EXPECT_EQ(rows[1].losses, 1);
  EXPECT_EQ(rows[1].games, 3);
  EXPECT_EQ(rows[1].lastTime, 4);
  SortOpponents(rows, kOpponentGames, false);
  EXPECT_EQ(rows[0].name, "Orlin");
  SortOpponents(rows, kOpponentLast, false);
  EXPECT_EQ(rows[0].name, "Al");
}

TEST(PlayerStatistics, TransposedOpeningsAreTalliedApart) {
  // Book of 4 names: index 1 reached directly, 5 is index 1 by transposition.
  std::vector<PostGameRecord> games;
  // The game with -1 gets no row, which leaves three: 1, 2 and 5.
  for (int opening : {1, 5, 1, -1, 2, 1})
    games.push_back(Game("X", 1, kWhite, 0, opening));
  const auto name = [](int i) { return "Line " + std::to_string(i); };
  std::vector<OpeningTally> tallies = BuildOpeningTallies(games, 4, name, {});
  ASSERT_EQ(tallies.size(), 3u);
  EXPECT_EQ(tallies[0].name, "Line 1");
  EXPECT_EQ(tallies[0].counts[kFilterAllGames], 3);
  EXPECT_EQ(tallies[2].index, 5);
  EXPECT_EQ(tallies[2].name, "Line 1 (transposed)");
  EXPECT_EQ(tallies[2].counts[kFilterAllGames], 1);
  // The last 10 of 6 are all of them; the custom range before an update is empty.
  EXPECT_EQ(tallies[0].counts[kFilterLast10], 3);
  EXPECT_EQ(tallies[0].counts[kFilterCustom], 0);
  // Games 2 to 5 have openings 1, -1, 2 and 1, so opening 1 counts two; the transposed game is at
  // index 1, outside the range.
  RecountOpenings(tallies, games, {2, 5});
  EXPECT_EQ(tallies[0].counts[kFilterCustom], 2);
  EXPECT_EQ(tallies[2].counts[kFilterCustom], 0);
  EXPECT_EQ(PercentText(1, 3), "33.33");
  // No games at all gives zero rather than a division by zero.
  EXPECT_EQ(PercentText(0, 0), "0.00");
}

TEST(PlayerStatistics, LabelSteps) {
  // In the rows with a non-zero perGame, step times perGame exceeds the text width: at 4 per game,
  // step 5 gives 20, not more than 20, so 10 is taken. With 0 per game the step is 10.
  const struct {
    int perGame, textWidth, step;
  } cases[] = {{20, 15, 1}, {5, 20, 5}, {4, 20, 10}, {1, 25, 30}, {0, 25, 10}, {2, 30, 20}};
  for (const auto& c : cases)
    EXPECT_EQ(RatingLabelStep(c.perGame, c.textWidth), c.step) << c.perGame << " " << c.textWidth;
}

}  // namespace
}  // namespace qv
