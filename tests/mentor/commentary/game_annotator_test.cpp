// The whole-game annotator on hand-made analyses: which moves are good, how
// the others are graded, how the worst move turned the game, the summary and
// a stopped run. The fixture table shows which rows each comment is made of.
#include "mentor/commentary/game_annotator.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "chess/notation.h"
#include "commentary_fixture.h"
#include "mentor/commentary/book_services.h"

namespace qv {
namespace {

using test::FixtureRow;
using test::FixtureTable;

// A game from the initial position with one analysis record per move and
// one after the last; every record starts as the mentor's agreement with the
// played move at score 0.
struct AnalysedGame {
  std::vector<MoveRecord> moves;
  std::vector<MoveAnalysis> analysis;
  Board88 start;

  explicit AnalysedGame(const std::vector<std::string>& texts) {
    SetInitialPosition(start);
    Board88 board = start;
    int side = kWhite;
    for (const std::string& text : texts) {
      MoveList legal;
      Board88 scratch = board;
      GenerateLegalMoves(scratch, legal, side);
      int found = -1;
      for (int k = 0; k < legal.count; ++k)
        if (SquareName(legal[k].from) + SquareName(legal[k].to) == text) found = k;
      EXPECT_GE(found, 0) << text;
      MoveRecord move = legal[found < 0 ? 0 : found];
      moves.push_back(move);
      MakeMove(move, board);
      side = OtherSide(side);
    }
    analysis.resize(moves.size() + 1);
    for (std::size_t i = 0; i < moves.size(); ++i) {
      analysis[i].line[0] = moves[i];
      analysis[i].lineLength = 1;
    }
  }

  Board88 BoardAfter(int plies) const {
    Board88 board = start;
    for (int k = 0; k < plies; ++k) {
      MoveRecord move = moves[static_cast<std::size_t>(k)];
      MakeMove(move, board);
    }
    return board;
  }

  // The mentor preferred another move of the position before move i.
  void Prefer(int i, const char* from, const char* to) {
    Board88 board = start;
    int side = kWhite;
    for (int k = 0; k < i; ++k) {
      MoveRecord move = moves[static_cast<std::size_t>(k)];
      MakeMove(move, board);
      side = OtherSide(side);
    }
    MoveRecord other;
    other.from = static_cast<std::uint8_t>(test::Sq(from));
    other.to = static_cast<std::uint8_t>(test::Sq(to));
    CompleteMoveFlags(board, side, &other, 1);
    ASSERT_NE(other.flags, kMoveNotFound) << from << to;
    analysis[static_cast<std::size_t>(i)].line[0] = other;
  }

  struct Result {
    std::map<int, std::string> comments;
    std::vector<int> order;
    AnnotationStats stats;
  };

  Result Run(int winner = -1, IdleCallback idle = nullptr, int firstIndex = 0,
             bool fromBook = false) {
    Result result;
    AnnotationJob job;
    job.bookExitsWanted = fromBook;
    job.gameMoves = fromBook ? moves.data() : nullptr;
    job.startBoard = start;
    job.moves = moves.data();
    job.count = static_cast<int>(moves.size());
    job.firstIndex = firstIndex;
    job.analysis = analysis.data();
    job.winner = winner;
    job.secondsPerMove = 5;
    job.idle = idle;
    AnnotateGame(
        job,
        [&](int index, const std::string& text) {
          result.comments[index] = text;
          result.order.push_back(index);
          return 0;
        },
        &result.stats);
    return result;
  }
};

bool Has(const std::string& text, const std::string& row) {
  return text.find(row) != std::string::npos;
}

class GameAnnotatorTest : public ::testing::Test {
 protected:
  void TearDown() override { SetAnnotatorThresholds(65, 135, 450); }
  FixtureTable table_;
};

// White's first move graded by the scores before and after it (the mentor
// scores each position for the side to move).
TEST_F(GameAnnotatorTest, GradesAMoveByTheScoresAroundIt) {
  struct Case {
    const char* what;
    bool engineMove;
    int before, after;  // White's view
    bool good;
    int loss, mistakes, grade;
  };
  const Case cases[] = {
      {"the engine's own move, whatever the scores", true, 100, -800, true, 0, 0, -1},
      // Good, but the mate in one it passed by is shown as the better move.
      {"mates for the mover before and after", false, 9500, 9200, true, 0, 0, 1},
      {"within slightly", false, 100, 40, true, 60, 0, -1},
      {"lost already: no loss counted, still graded", false, -500, -900, false, 0, 0, 1},
      {"a mistake", false, 100, -300, false, 400, 1, 1},
      {"much worse", false, 100, -400, false, 500, 1, 2},
      {"a little worse", false, 100, 0, false, 100, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnalysedGame game({"e2e4", "e7e5"});
    if (!c.engineMove) game.Prefer(0, "d2", "d4");
    game.analysis[0].score = c.before;
    game.analysis[1].score = -c.after;
    const auto result = game.Run();
    const SideAnnotationStats& white = result.stats.white;
    EXPECT_EQ(white.goodMoves, c.good ? 1 : 0);
    EXPECT_EQ(white.inaccurateMoves, c.good ? 0 : 1);
    EXPECT_EQ(game.analysis[0].loss, c.loss);
    EXPECT_EQ(white.mistakes, c.mistakes);
    const std::string& text = result.comments.at(0);
    for (int grade = 0; grade <= 2; ++grade)
      EXPECT_EQ(Has(text, FixtureRow(154, grade, 0)), grade == c.grade) << text;
    EXPECT_EQ(Has(text, FixtureRow(87, kWhite, 0)), c.grade == 2) << text;
    if (!c.good) {
      // The better move, in notation, shown on the board and taken back.
      EXPECT_TRUE(Has(text, "d4")) << text;
      EXPECT_TRUE(Has(text, "{S:d2d4}")) << text;
    }
  }
}

TEST_F(GameAnnotatorTest, ThresholdsOfZeroKeepTheirValue) {
  SetAnnotatorThresholds(0, 0, 0);
  EXPECT_EQ(CurrentAnnotatorThresholds().slightly, 65);
  EXPECT_EQ(CurrentAnnotatorThresholds().better, 135);
  EXPECT_EQ(CurrentAnnotatorThresholds().much, 450);
  SetAnnotatorThresholds(10, 0, 300);
  EXPECT_EQ(CurrentAnnotatorThresholds().slightly, 10);
  EXPECT_EQ(CurrentAnnotatorThresholds().better, 135);
  EXPECT_EQ(CurrentAnnotatorThresholds().much, 300);
  // A loss of 60 is no longer "slightly", and 350 is now "much".
  for (const auto& [after, grade] : {std::pair{40, 0}, std::pair{-250, 2}}) {
    AnalysedGame game({"e2e4", "e7e5"});
    game.Prefer(0, "d2", "d4");
    game.analysis[0].score = 100;
    game.analysis[1].score = -after;
    const auto result = game.Run();
    EXPECT_EQ(result.stats.white.inaccurateMoves, 1);
    EXPECT_TRUE(Has(result.comments.at(0), FixtureRow(154, grade, 0))) << result.comments.at(0);
  }
}

// White's second move is its only mistake; the scores around it and after it
// decide how it turned the game, and the comment names it.
TEST_F(GameAnnotatorTest, ClassifiesTheTurningPoint) {
  struct Case {
    const char* what;
    int scores[7];  // the side to move's view, before each move and at the end
    int turningClass;
  };
  const Case cases[] = {
      {"a mate let slip", {0, 0, 9500, -200, 200, -200, 200}, 3},
      {"a forced mate allowed and carried out", {0, 0, 100, 9500, -9400, 9300, -9200}, 1},
      {"a forced mate allowed and let go", {0, 0, 100, 9500, -100, 9300, -9200}, 2},
      {"a win thrown away", {0, 0, 600, 0, 0, 0, 0}, 6},
      {"nothing turned", {0, 0, 100, 300, -300, 300, -300}, 7},
      {"the game lost", {0, 0, 100, 600, -600, 600, -600}, 4},
      {"a loss the opponent let go", {0, 0, 100, 600, -600, 0, 0}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnalysedGame game({"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "f8c5"});
    game.Prefer(2, "d2", "d4");
    for (int i = 0; i < 7; ++i)
      game.analysis[static_cast<std::size_t>(i)].score = c.scores[i];
    const auto result = game.Run();
    EXPECT_EQ(result.stats.white.mistakes, 1);
    EXPECT_EQ(result.stats.white.worstMove, 2);
    EXPECT_EQ(result.stats.white.turningClass, c.turningClass);
    EXPECT_EQ(result.stats.endCode, 1);
    const std::string& text = result.comments.at(2);
    EXPECT_TRUE(Has(text, FixtureRow(85, kWhite + 1, c.turningClass * 10 + 1))) << text;
    // The worst move ends with the diagram of the position after it.
    const std::string diagram = "\r\n" + BoardDiagramText(game.BoardAfter(3));
    EXPECT_EQ(text.substr(text.size() - diagram.size()), diagram);
    EXPECT_EQ(result.stats.black.mistakes, 0);
  }
}

// One good and two inaccurate moves for White, Black always the engine's:
// the summary table counts them and gives 33 and 100 percent.
TEST_F(GameAnnotatorTest, SummaryCountsEachSide) {
  AnalysedGame game({"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "f8c5"});
  game.Prefer(2, "d2", "d4");
  game.Prefer(4, "f1", "b5");
  game.analysis[2].score = 100;
  game.analysis[3].score = 200;  // White lost 300
  game.analysis[4].score = 0;
  game.analysis[5].score = 100;  // and 100
  const auto result = game.Run(0);
  EXPECT_EQ(result.stats.white.goodPercent, 33);
  EXPECT_EQ(result.stats.black.goodPercent, 100);
  EXPECT_EQ(result.stats.endCode, 0);
  EXPECT_EQ(result.order, (std::vector<int>{0, 1, 2, 3, 4, 5, -1}));
  const std::string& summary = result.comments.at(-1);
  for (const std::string& row :
       {std::string("153/0/0 5"), FixtureRow(187, 99, 0), std::string("187/2/0 1, 3"),
        std::string("187/3/0 2, 0"), std::string("187/4/0 33, 100"),
        std::string("187/5/0 3.00, 0.00"), std::string("187/6/0 3.00, 0.00")})
    EXPECT_TRUE(Has(summary, row)) << row << " in " << summary;
  EXPECT_EQ(summary.substr(summary.size() - 4), "\r\n\r\n");
  // The last move closes with the game's end and the final diagram.
  EXPECT_TRUE(Has(result.comments.at(5), FixtureRow(84, 0, 0))) << result.comments.at(5);
}

TEST_F(GameAnnotatorTest, MatesMissedAndAllowed) {
  // 1.e4 e5 2.Bc4 Nc6 3.Qh5 Nf6 and White has Qxf7 mate.
  const std::vector<std::string> opening = {"e2e4", "e7e5", "f1c4", "b8c6", "d1h5", "g8f6"};
  {
    SCOPED_TRACE("the mate played");
    auto moves = opening;
    moves.push_back("h5f7");
    AnalysedGame game(moves);
    game.analysis[6].score = 9999;
    const auto result = game.Run(kWhite);
    EXPECT_EQ(result.stats.endCode, 3);
    EXPECT_EQ(result.stats.white.missedMates, 0);
    EXPECT_FALSE(Has(result.comments.at(6), FixtureRow(81, 0, 0)));
  }
  {
    SCOPED_TRACE("the mate missed");
    auto moves = opening;
    moves.push_back("d2d3");
    AnalysedGame game(moves);
    game.Prefer(6, "h5", "f7");
    game.analysis[6].score = 9999;
    // Black's answer to d3 was analysed: the move is graded, and misses the mate.
    game.analysis[7].score = 0;
    game.analysis[7].lineLength = 1;
    game.analysis[7].line[0].from = static_cast<std::uint8_t>(test::Sq("f6"));
    game.analysis[7].line[0].to = static_cast<std::uint8_t>(test::Sq("g4"));
    const auto result = game.Run();
    const std::string& missed = result.comments.at(6);
    EXPECT_EQ(result.stats.white.missedMates, 1) << missed;
    EXPECT_TRUE(Has(missed, FixtureRow(81, 0, 0))) << missed;
    EXPECT_TRUE(Has(missed, "Qxf7#")) << missed;
    // The played move off the board, the mate on it, and back.
    const std::size_t off = missed.find("{Sx:d3d2}");
    const std::size_t mate = missed.find("{S:h5f7}");
    const std::size_t back = missed.find("{Sx:f7h5}{P:BPf7}{S:d2d3}");
    EXPECT_TRUE(off < mate && mate < back && back != std::string::npos) << missed;
  }
  {
    SCOPED_TRACE("a mate allowed");
    // 1.f3 e5 2.g4 and Black mates with Qh4.
    AnalysedGame game({"f2f3", "e7e5", "g2g4", "d8h4"});
    game.Prefer(2, "b1", "c3");
    game.analysis[2].score = -50;
    game.analysis[3].score = 9999;
    const auto result = game.Run(kBlack);
    const std::string& text = result.comments.at(2);
    EXPECT_EQ(result.stats.white.allowedMates, 1) << text;
    EXPECT_TRUE(Has(text, FixtureRow(83, 0, 0))) << text;
    EXPECT_TRUE(Has(text, FixtureRow(136, 0, 0))) << text;
    EXPECT_TRUE(Has(text, "Qh4#")) << text;
    EXPECT_EQ(result.stats.endCode, 5);
  }
}

// The mate announced once, then as still on; the rest of the mate shown.
TEST_F(GameAnnotatorTest, MatesAreAnnouncedAndPlayedOut) {
  // 1.e4 f6 2.d4 g5 and White mates with Qh5 (the mentor's line is the mate).
  AnalysedGame game({"e2e4", "f7f6", "d2d4", "g7g5", "d1h5"});
  game.analysis[2].score = 9998;
  game.analysis[2].lineLength = 3;
  game.analysis[2].line[1] = game.moves[3];
  game.analysis[2].line[2] = game.moves[4];
  game.analysis[3].score = -9999;
  game.analysis[4].score = 9999;
  const auto result = game.Run(kWhite);
  const std::string& announce = result.comments.at(2);
  EXPECT_TRUE(Has(announce, FixtureRow(80, kWhite, 1))) << announce;
  // The line is played on the board while it is read, then taken back.
  EXPECT_TRUE(Has(announce, FixtureRow(136, 0, 0) + "{S:g7g5}{S:d1h5} 2...g5 3.Qh5# " +
                                FixtureRow(137, 0, 0) + "{Sx:h5d1}{Sx:g5g7}"))
      << announce;
  EXPECT_EQ(result.stats.endCode, 3);
  EXPECT_EQ(result.stats.white.goodMoves, 3);
}

// A run of captures ends in a summary of who came out ahead.
TEST_F(GameAnnotatorTest, ExchangesAreSummedUpWhereTheyEnd) {
  AnalysedGame game({"e2e4", "d7d5", "e4d5", "d8d5", "b1c3", "d5a5", "g1f3"});
  const auto result = game.Run();
  for (int i : {0, 1, 2, 4, 5, 6})
    EXPECT_FALSE(Has(result.comments.at(i), "35/")) << i << ": " << result.comments.at(i);
  EXPECT_TRUE(Has(result.comments.at(3), "35/")) << result.comments.at(3);
}

// Where the game leaves the book, the book's own move and its opening.
TEST_F(GameAnnotatorTest, BookExitsNameTheBooksMove) {
  AnalysedGame game({"e2e4", "e7e5", "g1f3", "b8c6"});
  game.analysis[0].lineLength = 0;
  game.analysis[1].lineLength = 0;
  CommentaryBookServices book;
  book.pickBookMove = [&](const MoveRecord* moves, int count, bool, MoveRecord& out) {
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(MovesEqual(moves[1], game.moves[1]));
    out.from = static_cast<std::uint8_t>(test::Sq("f1"));
    out.to = static_cast<std::uint8_t>(test::Sq("c4"));
    return true;
  };
  book.lookupLine = [](const MoveRecord*, int count, std::string& comment, std::string& name) {
    name = count == 3 ? "Bishop's Opening" : "Open Game";
    comment.clear();
    return true;
  };
  SetCommentaryBook(std::move(book));
  const auto result = game.Run(-1, nullptr, 0, true);
  SetCommentaryBook({});
  EXPECT_TRUE(Has(result.comments.at(1), "10/0/0 Open Game")) << result.comments.at(1);
  const std::string& exit = result.comments.at(2);
  EXPECT_TRUE(Has(exit, FixtureRow(141, 0, 0))) << exit;
  EXPECT_TRUE(Has(exit, "145/0/0 Bc4")) << exit;
  EXPECT_TRUE(Has(exit, "Bishop's Opening")) << exit;
  EXPECT_EQ(result.stats.white.bookExits, 1);
  EXPECT_EQ(result.stats.black.bookExits, 0);
  // The first book exit shows the position after it.
  const std::string diagram = "\r\n" + BoardDiagramText(game.BoardAfter(3));
  EXPECT_EQ(exit.substr(exit.size() - diagram.size()), diagram);
}

std::uint16_t StopAtOnce(void*) {
  return 1;
}

// The idle hook asks to stop after the first comment: the next move is told
// so, nothing else is written, and the indexes are the game's.
TEST_F(GameAnnotatorTest, AStopEndsTheRunWithTheStoppedText) {
  AnalysedGame game({"e2e4", "e7e5", "g1f3", "b8c6"});
  const auto result = game.Run(-1, StopAtOnce, 10);
  EXPECT_EQ(result.order, (std::vector<int>{10, 11}));
  EXPECT_EQ(result.comments.at(11), FixtureRow(143, 0, 0));
  EXPECT_EQ(AnnotatorYield(), 0);  // the hook is the run's only
}

// Unanalysed moves are counted and said to be the book's.
TEST_F(GameAnnotatorTest, UnanalysedMovesAreBookMoves) {
  AnalysedGame game({"e2e4", "e7e5", "g1f3"});
  game.analysis[0].lineLength = 0;
  game.analysis[1].lineLength = -1;
  const auto result = game.Run();
  EXPECT_EQ(result.stats.white.unanalysedMoves, 1);
  EXPECT_EQ(result.stats.black.unanalysedMoves, 1);
  EXPECT_TRUE(Has(result.comments.at(0), FixtureRow(134, 0, 0)));
  EXPECT_FALSE(Has(result.comments.at(2), FixtureRow(134, 0, 0)));
}

}  // namespace
}  // namespace qv
