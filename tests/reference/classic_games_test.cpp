// The classic games collection without windows: the small board's piece
// codes and square order, the filtered and sorted titles, the index built
// when it is missing or unsound, and a game's note and final position.
#include "reference/classic_games.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "classic_games_fixture.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/pgn_reader.h"

namespace qv {
namespace {

using classic_fixture::ClassicFixtureFolder;

std::vector<int> Numbers(const std::vector<ClassicGameLine>& lines) {
  std::vector<int> numbers;
  for (const ClassicGameLine& line : lines)
    numbers.push_back(line.number);
  return numbers;
}

TEST(ClassicGames, PieceCodesAndSquareOrderOfTheSmallBoard) {
  const struct {
    int piece;
    int code;
  } codes[] = {{0, 0},
               {kWhite | kKing, 14},
               {kWhite | kQueen, 13},
               {kWhite | kRook, 12},
               {kWhite | kBishop, 11},
               {kWhite | kKnight, 10},
               {kWhite | kPawn, 9},
               {kBlack | kKing, 6},
               {kBlack | kQueen, 5},
               {kBlack | kRook, 4},
               {kBlack | kBishop, 3},
               {kBlack | kKnight, 2},
               {kBlack | kPawn, 1}};
  for (const auto& c : codes)
    EXPECT_EQ(SBoardPieceCode(c.piece), c.code) << c.piece;

  Board88 board;
  SetInitialPosition(board);
  const ClassicBoardSquares squares = BoardToSBoardSquares(board);
  EXPECT_EQ(squares[0], 12);      // a1
  EXPECT_EQ(squares[4], 14);      // e1
  EXPECT_EQ(squares[8 + 3], 9);   // d2
  EXPECT_EQ(squares[16], 0);      // a3
  EXPECT_EQ(squares[48 + 4], 1);  // e7
  EXPECT_EQ(squares[56 + 3], 5);  // d8
  EXPECT_EQ(squares[63], 4);      // h8
}

TEST(ClassicGames, TheFilterMatchesAnywhereWithoutRegardToCase) {
  ClassicFixtureFolder fixture;
  const struct {
    const char* filter;
    std::vector<int> games;
  } cases[] = {
      {"", {1, 2, 0}},  // sorted by title, which starts with the date
      {"delta", {1}},  {"SPRING open", {0}}, {"eTa", {2, 0}},  // Zeta, Eta and Beta; not DELTA
      {"1900", {2}},   {"no such game", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    EXPECT_EQ(Numbers(ListClassicGames(fixture.pgn(), c.filter)), c.games);
  }
  const std::vector<ClassicGameLine> all = ListClassicGames(fixture.pgn(), "");
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[2].title, "1910.04.01 - Alpha vs Beta, Spring Open, Round 1, Harbour");
}

TEST(ClassicGames, AMissingOrUnsoundIndexIsBuiltBeforeListing) {
  ClassicFixtureFolder fixture;
  ASSERT_FALSE(std::filesystem::exists(fixture.index()));
  EXPECT_EQ(OpenClassicGames(fixture.pgn()), 3);
  ClosePgnIndex();
  ASSERT_TRUE(std::filesystem::exists(fixture.index()));
  EXPECT_EQ(std::filesystem::file_size(fixture.index()), 3u * 8u);

  // An index that does not point at the games is not trusted.
  std::ofstream(fixture.index(), std::ios::binary | std::ios::trunc) << "garbage!xxxxxxxx";
  EXPECT_EQ(Numbers(ListClassicGames(fixture.pgn(), "")), (std::vector<int>{1, 2, 0}));

  EXPECT_EQ(OpenClassicGames(fixture.pgn() + ".missing"), -1);
  EXPECT_TRUE(ListClassicGames(fixture.pgn() + ".missing", "").empty());
}

TEST(ClassicGames, ThePreviewShowsTheNoteAndTheFinalPosition) {
  ClassicFixtureFolder fixture;
  ClassicPreview preview;
  ASSERT_TRUE(PreviewClassicGame(fixture.pgn(), 0, preview));
  EXPECT_EQ(preview.note, "Quick mate on f7.");
  EXPECT_EQ(preview.squares[48 + 5], 13);  // the queen mates on f7
  EXPECT_EQ(preview.squares[3], 0);        // and has left d1
  EXPECT_EQ(preview.squares[24 + 2], 11);  // bishop on c4
  EXPECT_EQ(preview.squares[60], 6);       // the king still on e8

  for (int number : {-1, 3, 99}) {
    EXPECT_FALSE(PreviewClassicGame(fixture.pgn(), number, preview)) << number;
    EXPECT_EQ(LoadClassicGame(fixture.pgn(), number), nullptr) << number;
  }
}

TEST(ClassicGames, ANoteIsShownAsOneFlowingParagraph) {
  struct Case {
    const char* stored;
    const char* shown;
  };
  const Case cases[] = {
      {"one line", "one line"},
      {"wrapped\r\nat the margin", "wrapped at the margin"},
      {"wrapped  \r\n  with blanks\nand a bare LF\rand a bare CR",
       "wrapped with blanks and a bare LF and a bare CR"},
      {"first part.\r\n\r\nSecond part.", "first part.\n\nSecond part."},
      {"two  spaces\tkept", "two  spaces\tkept"},
      {"\r\n  around  \r\n", "around"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(JoinNoteLines(c.stored), c.shown) << c.stored;
}

TEST(ClassicGames, ALoadedGameStandsAtItsStartBetweenTwoPeople) {
  ClassicFixtureFolder fixture;
  GameRecord* game = LoadClassicGame(fixture.pgn(), 0);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(MoveCount(game), 7);
  Board88 start;
  SetInitialPosition(start);
  EXPECT_EQ(BoardToSBoardSquares(game->board), BoardToSBoardSquares(start));
  EXPECT_EQ(game->white.kind, kHumanPlayer);
  EXPECT_EQ(game->black.kind, kHumanPlayer);
  DestroyGame(game);
}

TEST(ClassicGames, AGameWithoutResultTakesTheOneItsLastCommentNames) {
  ClassicFixtureFolder fixture;
  const std::string path =
      (std::filesystem::path(fixture.pgn()).parent_path() / "Unfinished.PGN").string();
  std::ofstream(path) << "[White \"A\"]\n[Black \"B\"]\n[Result \"*\"]\n\n"
                         "1. e4 e5 2. Nf3 {Black resigned.} *\n\n"
                         "[White \"C\"]\n[Black \"D\"]\n[Result \"1/2-1/2\"]\n\n"
                         "1. d4 {White resigned.} 1/2-1/2\n\n"
                         "[White \"E\"]\n[Black \"F\"]\n[Result \"*\"]\n\n"
                         "1. c4 {a quiet move} *\n";
  const int expected[] = {kBlackResigned, kDrawAgreement, kResultRunning};
  for (int n = 0; n < 3; ++n) {
    GameRecord* game = LoadClassicGame(path, n);
    ASSERT_NE(game, nullptr) << n;
    EXPECT_EQ(game->result, expected[n]) << n;  // a stated result stands
    DestroyGame(game);
  }
}

}  // namespace
}  // namespace qv
