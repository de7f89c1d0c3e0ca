// The statistics record of a finished game, its file, and the game's list of
// mentor scores.
#include "mentor/postgame/postgame_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "postgame_fixture.h"

namespace qv::testing {
namespace {

std::uint64_t Le(const std::array<std::uint8_t, kPostGameRecordSize>& image, std::size_t at,
                 int width) {
  std::uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i)
    value = value << 8 | image[at + static_cast<std::size_t>(i)];
  return value;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

using PostGameRecordTest = PostGameFixture;

TEST_F(PostGameRecordTest, RecordOfAFinishedGameMatchesTheFileLayout) {
  // The user is found as White by name whatever the letter case; the game
  // left the book after a transposed line; it has clocks off and ends with a
  // second white queen; the cursor stands two plies before the end.
  FakeBook({{"Reti Opening"}, {"Reti Opening"}, {"Queen's Pawn Game", true}},
           {"Queen's Gambit", "Queen's Pawn Game", "Reti Opening"});
  GameRecord* game = UserGame("alice", "Pellam");
  game->flags = kPlainGame | kClocksStopped;
  game->white.timeControl = {1, 300000, 40, 0};
  game->black.timeControl = {0, 600000, 0, 0};
  game->header.SetDateTag("12-31-2026");
  Add(game, "Nf3 d5 d4 Nf6 c4 e6 Nc3");
  // White's scores at plies 3 and 5 swing by more than the threshold; ply 7
  // would too, but it lies beyond the cursor and leaves the list.
  *game->pgaList = {{1, kWhite, 30},  {2, kBlack, 20},  {3, kWhite, -300}, {4, kBlack, -310},
                    {5, kWhite, 600}, {6, kBlack, 700}, {7, kWhite, -500}};
  TreeGoToPly(game->tree, 5);
  game->result = kBlackResigned;
  game->board = BoardFromFen("r1b1kb1r/pppppppp/8/8/8/8/PPPPP3/RNQQKBN1 w - - 0 1");
  const UserRecord user = User("ALICE", 1520);

  const PostGameRecord record = MakePostGameRecord(game, user, 1, 20, 1700000000);
  const auto image = EncodePostGameRecord(record);
  struct Field {
    std::size_t offset;
    int width;
    std::uint64_t value;
    const char* what;
  };
  const Field fields[] = {
      {0, 8, 134431488000000000ULL, "midnight of 31 December 2026"},
      {40, 4, 1, "won"},
      {44, 4, kBlackResigned, "result"},
      {48, 4, 1500, "rating before"},
      {52, 4, 1520, "rating after"},
      {56, 4, 1 + 3, "named opening 1, transposed"},
      {60, 4, 3, "book plies"},
      {64, 4, 7, "main line"},
      {68, 4, kPlainGame | kClocksStopped, "flags"},
      {72, 4, kWhite, "the user's side"},
      {76, 4, 1, "White's type"},
      {80, 4, 300000, "White's base"},
      {84, 4, 40, "White's moves"},
      {88, 4, 0, "Black's type"},
      {92, 4, 600000, "Black's base"},
      {96, 4, 0, "Black's moves"},
      {100, 4, 0xFFFFFFFFu, "clocks off"},
      {104, 4, 2, "blunders up to the cursor"},
      {108, 8, 1700000000, "time of writing"},
  };
  for (const Field& f : fields)
    EXPECT_EQ(Le(image, f.offset, f.width), f.value) << f.what << " at " << f.offset;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[8])), "Pellam");
  for (std::size_t i = 8 + 6; i < 40; ++i)
    EXPECT_EQ(image[i], 0) << "name field byte " << i;
  // White: no queen missing (the second stands for a pawn), 1 rook, 1
  // bishop, 3 pawns gone of which one came back as the queen. Black: queen
  // and both knights.
  const std::uint8_t missing[12] = {0, 0, 1, 1, 0, 2, 0, 1, 0, 0, 2, 0};
  for (std::size_t i = 0; i < 12; ++i)
    EXPECT_EQ(image[116 + i], missing[i]) << "missing piece " << i;
  EXPECT_EQ(game->pgaList->size(), 5u);
  EXPECT_EQ(LastGameOpening().text, "Queen's Pawn Game");
  EXPECT_EQ(LastGameOpening().bookPlies, 3);
}

TEST_F(PostGameRecordTest, OpeningOutsideTheBookOrWithoutANameStoresNone) {
  GameRecord* game = UserGame("Alice", "Pellam");
  Add(game, "e4 e5");
  // No book: the first move already leaves it.
  GameOpening opening = FindGameOpening(CopyMainLine(game));
  EXPECT_EQ(opening.text, "");
  EXPECT_EQ(opening.index, -1);
  EXPECT_EQ(opening.bookPlies, 0);
  EXPECT_EQ(opening.storedPlies, 0);
  // A book line whose text is no named opening: the plies are known to the
  // report, the record stores none.
  FakeBook({{"King's Pawn"}, {"Open Game"}}, {"Sicilian Defence"});
  opening = FindGameOpening(CopyMainLine(game));
  EXPECT_EQ(opening.text, "Open Game");
  EXPECT_EQ(opening.bookPlies, 2);
  EXPECT_EQ(opening.index, -1);
  EXPECT_EQ(opening.storedPlies, 0);
}

TEST_F(PostGameRecordTest, UserAsBlackAndAClockThatCountsUsedOrLeftTime) {
  GameRecord* game = UserGame("Pellam", "Bob");
  game->white.kind = kEnginePlayer;
  game->black.kind = kHumanPlayer;
  game->black.timeControl = {0, 600000, 40, 0};
  const PostGameRecord record = MakePostGameRecord(game, User("bob", 1400), 0, -12, 0);
  EXPECT_EQ(record.userSide, kBlack);
  EXPECT_EQ(record.opponent, "Pellam");
  EXPECT_EQ(record.ratingBefore, 1412);
  EXPECT_EQ(record.userClock, ClockUsedTime(*game, 0));
  game->black.timeControl.type = 5;
  EXPECT_EQ(MakePostGameRecord(game, User("bob", 1400), 0, 0, 0).userClock,
            ClockTimeLeft(*game, 0));
}

TEST(PostGameRecordFields, LongNamesAreCutTo31Characters) {
  PostGameRecord record;
  record.opponent = std::string(40, 'x');
  const auto image = EncodePostGameRecord(record);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[8])), std::string(31, 'x'));
  EXPECT_EQ(image[39], 0);
}

TEST(PostGameRecordFields, DateTagsAreReadAsMonthDayYear) {
  const struct {
    const char* tag;
    std::uint64_t fileTime;
  } cases[] = {
      {"12-31-2026", 134431488000000000ULL},
      {"2-29-2024", 133536384000000000ULL},
      {"1-1-1601", 0},   // the first day FILETIME counts
      {"2-29-2023", 0},  // no such day
      {"13-1-2026", 0},
      {"0-1-2026", 0},
      {"2026.12.31", 0},  // the PGN form is not the header's
      {"12-31", 0},
      {"12-31-2026-1", 0},
      {"12-31-99999", 0},  // beyond 16 bits
      {"", 0},
      {"xx-yy-zzzz", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GameDateFileTime(c.tag), c.fileTime) << c.tag;
}

TEST(PostGameRecordFields, MissingPiecesCountPromotionsBackToThePawns) {
  const struct {
    const char* fen;
    std::array<int, 12> missing;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {}},
      // Three white queens: two pawns came back, one more is gone.
      {"4k3/8/8/8/8/8/PPPPP3/QQQ1K3 w - - 0 1", {0, 0, 2, 2, 2, 1, 0, 1, 2, 2, 2, 8}},
      // Black under-promoted to a third knight.
      {"4k3/nnn5/pppppp2/8/8/8/8/4K3 w - - 0 1", {0, 1, 2, 2, 2, 8, 0, 1, 2, 2, 0, 1}},
      {"8/8/8/8/8/8/8/8 w - - 0 1", {}},
  };
  for (const auto& c : cases) {
    const auto missing = MissingPieces(BoardFromFen(c.fen));
    for (std::size_t i = 0; i < 12; ++i)
      EXPECT_EQ(missing[i], c.missing[i]) << c.fen << " " << i;
  }
}

TEST(PostGameRecordFields, BlundersAreTheUsersSwingsBelowAWinningScore) {
  const std::vector<MoveEvaluation> list = {
      {1, kWhite, 200},                      // +200 from 0: counts for White
      {2, kBlack, 40},                       // Black's swing is not White's blunder
      {3, kWhite, 190},                      // exactly 150: not above the threshold
      {4, kBlack, 900},  {5, kWhite, 1500},  // both at or above 500: a winning position growing
      {6, kBlack, 1400}, {7, kWhite, 100},   // -1300 from a winning score into an ordinary one
  };
  EXPECT_EQ(CountUserBlunders(list, kWhite, 150), 2);
  EXPECT_EQ(CountUserBlunders(list, kBlack, 150), 2);
  EXPECT_EQ(CountUserBlunders(list, kWhite, 2000), 0);
  EXPECT_EQ(CountUserBlunders({}, kWhite, 150), 0);
}

TEST_F(PostGameRecordTest, AppendWritesWholeRecordsToTheUsersFile) {
  GameRecord* game = UserGame("Alice", "Pellam");
  UserRecord user = User("Alice", 1500);
  std::filesystem::create_directories(UserFolder("Alice"));
  EXPECT_EQ(AppendPostGameRecord(game, &user, 1, 0), 1);
  EXPECT_EQ(AppendPostGameRecord(game, &user, 0, 0), 1);
  const std::string bytes = ReadBytes(UserFolder("Alice") + "/Alice.ppts");
  ASSERT_EQ(bytes.size(), 2 * kPostGameRecordSize);
  EXPECT_EQ(bytes[40], 1);
  EXPECT_EQ(bytes[kPostGameRecordSize + 40], 0);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(PostGameRecordTest, AFileThatCannotBeWrittenIsReportedAndAnswersZero) {
  GameRecord* game = UserGame("Alice", "Pellam");
  // No folder for the user: the file cannot be made.
  UserRecord user = User("Alice", 1500);
  EXPECT_EQ(AppendPostGameRecord(game, &user, 1, 0), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("Alice.ppts"), std::string::npos) << boxes_[0];
  // A name that would leave the users folder is refused the same way.
  UserRecord stray = User("../Alice", 1500);
  EXPECT_EQ(AppendPostGameRecord(game, &stray, 1, 0), 0);
  EXPECT_EQ(boxes_.size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(root_ + "/Data/Alice.ppts"));
}

TEST_F(PostGameRecordTest, EvaluationsAreKeptOnePerPly) {
  GameRecord* game = UserGame("Alice", "Pellam");
  game->pgaList.reset();
  RecordMoveEvaluation(game, 1, kWhite, 30);  // no list: nothing kept, nothing broken
  game->pgaList = std::make_unique<std::vector<MoveEvaluation>>();
  RecordMoveEvaluation(game, 0, kWhite, 10);  // before the first move: no entry for it
  RecordMoveEvaluation(game, -1, kBlack, 10);
  EXPECT_TRUE(game->pgaList->empty());
  RecordMoveEvaluation(game, 1, kWhite, 30);
  RecordMoveEvaluation(game, 2, kBlack, 25);
  RecordMoveEvaluation(game, 1, kWhite, -400);  // the move checked again after a take-back
  ASSERT_EQ(game->pgaList->size(), 2u);
  EXPECT_EQ((*game->pgaList)[0].ply, 1);
  EXPECT_EQ((*game->pgaList)[0].colour, kWhite);
  EXPECT_EQ((*game->pgaList)[0].score, -400);
  EXPECT_EQ((*game->pgaList)[1].score, 25);
  RecordMoveEvaluation(nullptr, 1, kWhite, 0);
}

}  // namespace
}  // namespace qv::testing
