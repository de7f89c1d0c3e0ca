/*
 * Checks a game's cursor and the functions around it: stepping, choosing and replacing
 * alternatives, copying and merging the main line, reading moves from text, clicks and keys, and
 * commenting the opening. Most cursor tests add moves to a fixture game, move the cursor and then
 * compare the move tree, the board and the side to move, which have to change together. Ply 0 is
 * the position before the first move, so the move at ply n is element n - 1 of a copied line. One
 * test copies the line on a second thread while the main thread changes it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "chess/notation.h"
#include "game_fixture.h"

namespace qv {
namespace {

using testing::BoardFromFen;
using testing::GameFixture;

// Rows count down from the eighth rank and columns from the a-file: "e7" gives row 1, column 4.
// The name must have two characters, as neither is checked.
int Sq(const char* name) {
  return SquareOf('8' - name[1], name[0] - 'a');
}

class GameCursorTest : public GameFixture {
 protected:
  // A main line of n plies: the knights shuffle back and forth.
  GameRecord* LongGame(int n) {
    GameRecord* game = NewGame();
    const char* cycle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
    // Four plies bring the knights home, so a length divisible by 4, such as 600, ends in the
    // initial position with White to move, and "Nf3" can be played again there.
    for (int i = 0; i < n; ++i)
      Add(game, cycle[i % 4]);
    return game;
  }
};

TEST_F(GameCursorTest, StepsKeepBoardAndSideWithTheCursor) {
  GameRecord* game = NewGame();
  Board88 initial = game->board;
  Add(game, "e4 e5 Nf3");
  EXPECT_EQ(CurrentPly(game), 3);
  EXPECT_EQ(game->sideToMove, kBlack);
  EXPECT_EQ(MoveCount(game), 3);
  const MoveRecord* last = CurrentMove(game);
  ASSERT_NE(last, nullptr);
  // A move's record carries the hash of the position after the move, not before it.
  EXPECT_EQ(last->positionHash, PositionHash(game->board));

  // Stepping back returns the move it took off the board. The record stays in the tree, so the
  // same pointer is then the next move.
  EXPECT_EQ(StepBack(game, false), last);
  EXPECT_EQ(NextTreeMove(game), last);
  EXPECT_EQ(SeekPly(game, 0), nullptr);
  EXPECT_EQ(game->board, initial);
  EXPECT_EQ(game->sideToMove, kWhite);
  EXPECT_EQ(StepBack(game, false), nullptr);
  EXPECT_TRUE(GoToPly(game, 9));  // past the end: stops at the last move
  EXPECT_EQ(CurrentPly(game), 3);
  EXPECT_EQ(StepForward(game), nullptr);
  EXPECT_EQ(MoveAt(game, 0), nullptr);
  EXPECT_EQ(MoveAt(game, 1)->to, Sq("e4"));

  // Undo and delete the last move; clearing empties the tree.
  EXPECT_EQ(UndoAndDeleteMove(game), 1);
  EXPECT_EQ(MoveCount(game), 2);
  EXPECT_EQ(game->sideToMove, kWhite);
  EXPECT_EQ(ClearGameMoves(game), 1);
  EXPECT_EQ(MoveCount(game), 0);
  EXPECT_EQ(game->board, initial);
  EXPECT_EQ(UndoAndDeleteMove(game), 0);
}

// The three first moves share one level of the tree: index 0 is the main line e4, 1 is d4 and 2 is
// c4. The count leaves out the main line, so three moves give 2.
TEST_F(GameCursorTest, AlternativesAreChosenWithTheBoard) {
  GameRecord* game = NewGame();
  Add(game, "e4");
  StepBack(game, false);
  MoveRecord d4, c4;
  ASSERT_TRUE(LegalMoveFromText(d4, "d4", game->board, kWhite));
  ASSERT_TRUE(LegalMoveFromText(c4, "c4", game->board, kWhite));
  ASSERT_TRUE(AddMoveAsVariation(game, &d4));
  StepBack(game, false);
  ASSERT_TRUE(AddMoveAsVariation(game, &c4));
  StepBack(game, false);
  StepForward(game);  // the main line: e4
  EXPECT_EQ(CurrentMove(game)->to, Sq("e4"));
  EXPECT_EQ(CurrentMoveAlternatives(game), 2);
  EXPECT_EQ(AlternativeMoveAt(game, 2)->to, Sq("c4"));

  EXPECT_EQ(SelectAlternative(game, 1), 1);
  EXPECT_EQ(CurrentMove(game)->to, Sq("d4"));
  // Choosing another alternative has to take the old move off the board as well as play the new
  // one, hence both squares are checked.
  EXPECT_EQ(game->board[Sq("d4")], kWhite | kPawn);
  EXPECT_EQ(game->board[Sq("e4")], 0);
  EXPECT_EQ(SelectAlternative(game, 5), 0);  // no such alternative: nothing moves
  EXPECT_EQ(CurrentMove(game)->to, Sq("d4"));

  // Back to e4 first, because the rotation starts from the current move: the alternative after e4
  // is d4.
  SelectAlternative(game, 0);
  EXPECT_EQ(RotateToNextAlternative(game), 1);  // d4 becomes the main line
  EXPECT_EQ(CurrentMove(game)->to, Sq("d4"));
  EXPECT_EQ(MoveAt(game, 1)->to, Sq("d4"));
  EXPECT_EQ(game->board[Sq("d4")], kWhite | kPawn);

  // Replacing the current move puts the new one first at its level.
  MoveRecord nf3;
  // The text must be read against the position before the move, where White is to move. The step
  // forward then makes the move to be replaced current again.
  StepBack(game, false);
  ASSERT_TRUE(LegalMoveFromText(nf3, "Nf3", game->board, kWhite));
  StepForward(game);
  ASSERT_TRUE(ReplaceMoveInTree(game, &nf3));
  EXPECT_EQ(MoveAt(game, 1)->to, Sq("f3"));
  EXPECT_EQ(game->board[Sq("f3")], kWhite | kKnight);
  EXPECT_EQ(game->board[Sq("d4")], 0);
  // The replaced move is kept as an alternative: behind Nf3 there are still d4, e4 and c4, which
  // makes 3.
  EXPECT_EQ(CurrentMoveAlternatives(game), 3);

  GoToPly(game, 0);
  // At ply 0 there is no current move, which is told apart (-1) from a move without alternatives;
  // a null game gives 0.
  EXPECT_EQ(CurrentMoveAlternatives(game), -1);
  EXPECT_EQ(CurrentMoveAlternatives(nullptr), 0);
}

TEST_F(GameCursorTest, LongMainLinesAreCopiedWhole) {
  GameRecord* game = LongGame(600);
  GoToPly(game, 250);
  SetGameMoveComment(game, CurrentMove(game), "kept", kCommentPlayer, false);

  std::vector<MoveRecord> array(512);
  int count = 0, ply = 0;
  // With room for 512 of 600 moves the copy reports failure, but count still receives the full
  // length, so a caller can tell how much room is needed.
  EXPECT_FALSE(CopyMoveList(game, array.data(), 512, count, ply));
  EXPECT_EQ(count, 600);
  EXPECT_EQ(ply, 250);

  const std::vector<MoveRecord> line = CopyMainLine(game, &ply);
  ASSERT_EQ(line.size(), 600u);
  EXPECT_EQ(ply, 250);
  EXPECT_EQ(line[599].to, MoveAt(game, 600)->to);
  EXPECT_EQ(line[249].comment[kCommentPlayer], 0u);  // ids of the tree are not handed out
  EXPECT_EQ(CurrentPly(game), 250);                  // the cursor never moved

  int duplicated = 0;
  std::unique_ptr<MoveListCopy> copy = DuplicateMoveList(game, duplicated);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(duplicated, 600);
  // Unlike the plain copy, the duplicate brings its own comment store, and a moved record's
  // comment is looked up there and not in the game.
  EXPECT_STREQ(MoveComment(&copy->moves[249], copy->comments, kCommentPlayer), "kept");
  FreeMoveList(copy);
  EXPECT_EQ(copy, nullptr);

  std::vector<MoveRecord> small(600);
  EXPECT_TRUE(CopyMoveList(game, small.data(), 600, count, ply));
  EXPECT_EQ(small[10].from, line[10].from);
}

// The line has 600 moves, or 601 while the main thread is between adding a move and deleting it.
// Any other length means that a copy saw the tree half changed.
TEST_F(GameCursorTest, WorkerCopiesWhileTheMainThreadPlaysAndSteps) {
  GameRecord* game = LongGame(600);
  SetGameMoveComment(game, MoveAt(game, 600), "end", kCommentPlayer, false);
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::thread worker([&] {
    while (!stop) {
      int ply = 0, count = 0;
      const std::size_t size = CopyMainLine(game, &ply).size();
      if (size < 600 || size > 601) ++bad;
      std::unique_ptr<MoveListCopy> copy = DuplicateMoveList(game, count);
      if (copy == nullptr || count < 600) ++bad;
    }
  });
  // The main thread adds and deletes a move at the end and steps through the
  // game with comments carried back, while the worker copies.
  for (int i = 0; i < 100; ++i) {
    // The cursor must be at the end before the move is added and deleted, since the previous round
    // left it in the middle of the game.
    GoToPly(game, 600);
    Add(game, "Nf3");
    UndoAndDeleteMove(game);
    GoToPly(game, i % 2 == 0 ? 100 : 500);
    StepBack(game, true);
  }
  // The worker is joined before its count of bad copies is read and before the game it uses can be
  // destroyed.
  stop = true;
  worker.join();
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(MoveCount(game), 600);
}

TEST_F(GameCursorTest, MergeMovesKeepsTheCursorPly) {
  GameRecord* game = NewGame();
  Add(game, "e4 e5 Nf3 Nc6");
  GoToPly(game, 2);
  const std::vector<MoveRecord> other = ParseMoveList(
      "d4 d5 c4", BoardFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"), kWhite, 10,
      false);
  ASSERT_EQ(other.size(), 3u);
  // The merged line differs from the first move on, so the cursor keeps its ply but not its
  // position: ply 2 was after e4 e5 and is now after d4 d5.
  MergeMoves(game, other.data(), static_cast<int>(other.size()));
  EXPECT_EQ(CurrentPly(game), 2);
  EXPECT_EQ(MoveAt(game, 1)->to, Sq("d4"));
  EXPECT_EQ(game->board[Sq("d5")], kBlack | kPawn);
  EXPECT_EQ(game->sideToMove, kWhite);
}

TEST_F(GameCursorTest, MoveTextsInTheGameStyleAreCached) {
  GameRecord* game = NewGame();
  game->notationStyle = kStyleAlgebraic;
  Add(game, "e4 e5 Nf3");
  // The cursor stands before the move asked for, so its text needs the position at ply 2; finding
  // that must not leave the cursor moved, as the last check shows.
  GoToPly(game, 1);
  EXPECT_EQ(MoveTextAt(game, 3, kStyleAlgebraic), "Nf3");
  EXPECT_STREQ(MoveAt(game, 3)->text, "Nf3");
  EXPECT_EQ(MoveTextAt(game, 3, kStyleLongAlgebraic), "Ng1-f3");
  EXPECT_STREQ(MoveAt(game, 3)->text, "Nf3");  // another style leaves the cache alone
  // The game has three moves, so plies 4 and 0 name no move and give an empty text.
  EXPECT_EQ(MoveTextAt(game, 4, kStyleAlgebraic), "");
  EXPECT_EQ(MoveTextAt(game, 0, kStyleAlgebraic), "");
  EXPECT_EQ(CurrentPly(game), 1);
}

// A null from-square marks a text that must be refused. The check sign in "Ke1-f1+" is accepted
// though the move gives no check, "b7b8" is taken without a promotion piece, and "h1h8" fails
// because the pawn on h2 blocks the rook.
TEST(MoveEntryTest, MoveTextsInTheirForms) {
  const Board88 board = BoardFromFen("r3k2r/pPp2ppp/8/3pP3/8/8/PPP2PPP/R3K2R w KQkq d6 0 1");
  struct Case {
    const char* text;
    const char* from;
    const char* to;
  } cases[] = {
      {"e2e4", nullptr, nullptr},  // no pawn on e2
      {"a2a3", "a2", "a3"},
      {"a2-a4", "a2", "a4"},
      {"Nb1", nullptr, nullptr},
      {"exd6", "e5", "d6"},
      {"e5xd6ep", "e5", "d6"},
      {"exd6e.p.", "e5", "d6"},
      {"O-O", "e1", "g1"},
      {"0-0-0", "e1", "c1"},
      {"Ke1-f1+", "e1", "f1"},
      {"bxa8=Q#", "b7", "a8"},
      {"b7b8Q", "b7", "b8"},
      {"", nullptr, nullptr},
      // Engines' coordinate moves, for pieces too.
      {"a1d1", "a1", "d1"},
      {"e1g1", "e1", "g1"},
      {"b7a8n", "b7", "a8"},
      {"b7b8", "b7", "b8"},
      {"h1h8", nullptr, nullptr},
      {"b7b8k", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    MoveRecord move;
    const bool found = LegalMoveFromText(move, c.text, board, kWhite);
    EXPECT_EQ(found, c.from != nullptr) << c.text;
    // Sq reads through its argument, so the refused cases with null squares must not get past this
    // point.
    if (!found || c.from == nullptr) continue;
    EXPECT_EQ(move.from, Sq(c.from)) << c.text;
    EXPECT_EQ(move.to, Sq(c.to)) << c.text;
  }
}

// Ke3 is illegal after e4 e5. With false as the last argument the two moves before it are kept;
// with true one bad word empties the whole result. The number before it caps the moves taken, so
// four good moves with a cap of 3 give three.
TEST(MoveEntryTest, ParseMoveListStopsAtTheFirstBadWord) {
  Board88 board;
  SetInitialPosition(board);
  EXPECT_EQ(ParseMoveList("e4 e5 Ke3 Nf3", board, kWhite, 10, false).size(), 2u);
  EXPECT_TRUE(ParseMoveList("e4 e5 Ke3 Nf3", board, kWhite, 10, true).empty());
  EXPECT_EQ(ParseMoveList("e4 e5 Nf3 Nc6", board, kWhite, 3, false).size(), 3u);
  // An engine's variation: coordinate moves.
  EXPECT_EQ(ParseMoveList("e2e4 e7e5 g1f3 b8c6 info", board, kWhite, 10, false).size(), 4u);
  EXPECT_TRUE(ParseMoveList("", board, kWhite, 10, false).empty());
  EXPECT_TRUE(ParseMoveList(std::string(40, 'e'), board, kWhite, 10, false).empty());
}

TEST_F(GameCursorTest, ClickedSquareFindsTheOnlyMove) {
  GameRecord* game = NewGame(kPlainGame, "4k3/1P6/8/8/8/8/6P1/4K3 w - - 0 1");
  MoveRecord move;
  ASSERT_TRUE(MoveByClickedSquare(move, game, Sq("b8")));  // four promotions count once
  EXPECT_EQ(move.from, Sq("b7"));
  EXPECT_TRUE(move.flags & kMovePromotion);
  // A click may name the square a move starts from as well as its target. The pawn on g2 has two
  // moves, so the click stays undecided, while g4 below is reached by just one.
  EXPECT_FALSE(MoveByClickedSquare(move, game, Sq("g2")));  // g3 and g4
  ASSERT_TRUE(MoveByClickedSquare(move, game, Sq("g4")));
  EXPECT_EQ(move.from, Sq("g2"));
  EXPECT_FALSE(MoveByClickedSquare(move, game, Sq("a5")));
}

TEST_F(GameCursorTest, TypedMovesCompleteOnAUniqueMatch) {
  GameRecord* game = NewGame();
  std::string text;
  QuickEntryResult state;
  MoveRecord move;
  // The typed text builds up in text from key to key, so the same variables go into each call.
  // "Nf" already fits only Nf3, but the move is not reported until the '3'.
  EXPECT_EQ(TypedMoveKey(game, 'N', text, state, move), 0);  // Na3, Nc3, Nf3, Nh3
  EXPECT_EQ(state.matchCount, 4);
  EXPECT_EQ(TypedMoveKey(game, 'f', text, state, move), 0);
  EXPECT_EQ(TypedMoveKey(game, '3', text, state, move), 1);
  EXPECT_EQ(move.from, Sq("g1"));
  EXPECT_EQ(move.to, Sq("f3"));
}

TEST_F(GameCursorTest, CoordinateMoves) {
  CoordMove coord{'e', '7', 'e', '8', 2};
  MoveRecord move;
  CoordToMove(move, coord);
  // Squares are numbered 16 * row + column with row 0 at the eighth rank: e7 is 16 + 4 = 20 and e8
  // is 4.
  EXPECT_EQ(move.from, 20);
  EXPECT_EQ(move.to, 4);
  EXPECT_EQ(move.flags, 2);
  move.flags = kMovePromotion | 4 | kMoveCapture;
  CoordMove back;
  MoveToCoord(back, move);
  EXPECT_EQ(back.fromFile, 'e');
  EXPECT_EQ(back.fromRank, '7');
  EXPECT_EQ(back.toRank, '8');
  // The promotion piece sits in the flags beside the promotion and capture bits, and only the
  // piece, 4, may come back.
  EXPECT_EQ(back.promotion, 4);

  GameRecord* game = NewGame();
  // No game or board is passed in, yet the answer depends on a position, so the new game has to
  // exist before this call.
  ASSERT_EQ(EngineSanToCoord(coord, "Nf3", true), 1);
  EXPECT_EQ(coord.fromFile, 'g');
  EXPECT_EQ(coord.toRank, '3');
  // coord still held promotion 2 from above, so the 0 shows that the field is overwritten.
  EXPECT_EQ(coord.promotion, 0);
  EXPECT_EQ(EngineSanToCoord(coord, "Nf6", true), 0);
  (void)game;
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

class OpeningCommentTest : public testing::GameFixture {};

TEST_F(OpeningCommentTest, CommentaryGoesToTheCurrentMoveOrTheStart) {
  std::vector<int> slots;
  Services().SelectBookSlot = [&](int slot) {
    slots.push_back(slot);
    return true;
  };
  Services().CurrentBookSlot = [] { return 2; };
  std::string answer = "Open game.";
  Services().PositionCommentary = [&](const Board88&, int, const std::vector<MoveRecord>& moves,
                                      int ply) {
    return ply == static_cast<int>(moves.size()) ? answer : std::string();
  };
  GameRecord* game = NewGame();
  // With no move played there is no move to hold the remark, so it goes to the game's start
  // comment.
  EXPECT_EQ(CommentOpening(game), 1);
  EXPECT_EQ(*game->header.StartComment(kCommentOpening), "Open game.");
  Add(game, "e4 e5");
  EXPECT_EQ(CommentOpening(game), 1);
  EXPECT_STREQ(CurrentMoveRemark(game), "Open game.");
  // Each of the two calls selects slot 0 for its look-up and then puts back slot 2, the one that
  // was current.
  EXPECT_EQ(slots, (std::vector<int>{0, 2, 0, 2}));
  answer.clear();
  // An empty commentary counts as nothing found and gives 0.
  EXPECT_EQ(CommentOpening(game), 0);
  GameRecord* setUp = NewGame(kPlainGame, "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
  answer = "x";
  EXPECT_EQ(CommentOpening(setUp), 0);  // not from the standard start
  EXPECT_EQ(MonitorWindowId(0), 38);
  EXPECT_EQ(MonitorWindowId(1), 37);
  EXPECT_EQ(MonitorWindowId(2), 39);
  // Just the indexes 0 to 2 have a window; another index gives -1.
  EXPECT_EQ(MonitorWindowId(3), -1);
  EXPECT_EQ(SetEnginePost(nullptr, true), -1);
  EXPECT_EQ(SetEnginePost(&game->white, true), 0);
}

}  // namespace
}  // namespace qv
