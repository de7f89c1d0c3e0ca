// Every builder over positions of seeded random games: what each answer must
// hold whatever the position (codes that read back whole, arrows that are
// real moves, lists within their room, the position left as it was).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "mentor/commentary/assessment.h"
#include "mentor/commentary/move_features.h"
#include "mentor/commentary/overlay_codes.h"
#include "mentor/commentary/tactical_map.h"

namespace qv {
namespace {

// Only the two squares are compared, not the flags, so promotions to different pieces on the same
// squares count as one move.
bool IsLegal(const MoveList& moves, int from, int to) {
  for (const MoveRecord& move : moves) {
    if (move.from == from && move.to == to) return true;
  }
  return false;
}

// A square name takes two characters, so "e4d5" must read back as two squares. Characters the
// reader drops make the doubled count fall short of the length.
void ExpectWholeSquareList(const std::string& list) {
  EXPECT_EQ(ReadSquareList(list).size() * 2, list.size()) << list;
}

// An arrow takes five characters: its letter and two square names.
void ExpectWholeArrowList(const std::string& list) {
  EXPECT_EQ(ReadArrowCodes(list).size() * 5, list.size()) << list;
}

// ASSERT leaves only this helper, before a count above the limit can be used as an index; the
// calling test runs on.
void ExpectSquaresOnBoard(const FeatureSquares& list) {
  ASSERT_LE(list.count, kFeatureListSize);
  for (int i = 0; i < list.count; ++i)
    EXPECT_TRUE(OnBoard(list.squares[i]));
}

// The three arrays run in parallel: index i in each belongs to the same pin.
void ExpectPinsOnBoard(const FeaturePins& list) {
  ASSERT_LE(list.count, kFeatureListSize);
  for (int i = 0; i < list.count; ++i) {
    EXPECT_TRUE(OnBoard(list.squares[i]));
    EXPECT_TRUE(OnBoard(list.pinners[i]));
    EXPECT_TRUE(OnBoard(list.beyond[i]));
  }
}

// Expects legal to be the full move list of side on this board. The generator is shared with the
// caller and advanced by up to two draws here, so changing the number of draws also changes which
// games are played afterwards.
void CheckPosition(const Board88& board, int side, const MoveList& legal, std::mt19937& random) {
  const Board88 original = board;
  const int other = OtherSide(side);

  // Arrows of moves are legal moves of the side; "D" legs start on a piece
  // of the other side.
  const std::string tactical = TacticalMoveArrows(board, side);
  ExpectWholeArrowList(tactical);
  for (const ArrowCode& arrow : ReadArrowCodes(tactical)) {
    if (arrow.letter == 'D') {
      EXPECT_EQ(ColourOf(board[arrow.from]), other) << tactical;
    } else {
      EXPECT_TRUE(IsLegal(legal, arrow.from, arrow.to)) << arrow.letter << tactical;
    }
  }
  for (const ArrowCode& arrow : ReadArrowCodes(CheckArrows(board, side))) {
    if (arrow.letter == 'M') continue;
    EXPECT_TRUE(IsLegal(legal, arrow.from, arrow.to));
  }
  // These builders take a colour of their own, so both are tried whoever is to move.
  for (int colour : {kWhite, kBlack}) {
    const std::string pins = PinArrows(board, colour) + SkewerArrows(board, colour);
    ExpectWholeArrowList(pins);
    for (const ArrowCode& arrow : ReadArrowCodes(pins)) {
      if (arrow.letter == 'C') {
        EXPECT_EQ(ColourOf(board[arrow.to]), colour) << pins;
      }
    }
    ExpectWholeArrowList(CaptureArrows(board, colour));
    ExpectWholeSquareList(AttackedSquares(board, colour));
  }
  // Safe and dangerous destinations together are the legal destinations.
  const std::string safe = SafeSquares(board, side);
  const std::string danger = DangerSquares(board, side);
  ExpectWholeSquareList(safe);
  ExpectWholeSquareList(danger);
  // Each legal destination must be in exactly one of the moving piece's two lists: EXPECT_NE on
  // two bools fails when both or neither hold it.
  for (const MoveRecord& move : legal) {
    const SelectionMarks marks = SelectionMoveMarks(board, side, move.from);
    // Row 0 is the eighth rank, so row 4 on file 4 gives "e4". In a run of such names letters and
    // digits alternate, so find cannot match across two neighbours.
    const std::string name = std::string(1, static_cast<char>('a' + FileOf(move.to))) +
                             static_cast<char>('8' - RowOf(move.to));
    const bool inSafe = marks.safe.find(name) != std::string::npos;
    const bool inDanger = marks.danger.find(name) != std::string::npos;
    EXPECT_NE(inSafe, inDanger) << name;
  }
  ExpectWholeSquareList(WinnableSquares(board));
  ExpectWholeSquareList(AttackedButDefendedSquares(board));

  // A few moves' feature records.
  TacticalMap before;
  BuildTacticalMap(board, side, before);
  // The count test also keeps the modulo from dividing by zero when the side has no move. Both
  // draws may hit the same move.
  for (int n = 0; n < 2 && legal.count > 0; ++n) {
    const MoveRecord& move = legal[static_cast<int>(random() % legal.count)];
    TacticalMap after;
    MoveFeatures f;
    BuildMoveFeatures(board, move, before, after, f);
    EXPECT_LE(f.threatTargetCount, kFeatureListSize);
    EXPECT_LE(f.threatMoveCount, kFeatureListSize);
    for (const FeatureSquares* list :
         {&f.saved, &f.unpinnedOwn, &f.trapped, &f.newPassed, &f.enemyIsolated, &f.ownHanging,
          &f.ownIsolated, &f.enemyPassed, &f.enemyUnpinned})
      ExpectSquaresOnBoard(*list);
    for (const FeaturePins* list : {&f.pinsNoFreeMove, &f.pinsFreeMove, &f.skewers, &f.ownPinned})
      ExpectPinsOnBoard(*list);
    // The feature record and the flag set by the move generator must agree both ways, mate and no
    // mate.
    EXPECT_EQ(f.mates, (move.flags & kMoveMate) != 0);
  }
  AssessmentWords words;
  // Stands in for the text table: row 95 becomes "95 %s", whatever the other two arguments are.
  words.row = [](int id, int, int) { return std::to_string(id) + " %s"; };
  // With no legal move the line is a null pointer of length 0; otherwise it is the first legal
  // move alone.
  const MoveRecord* line = legal.count > 0 ? &legal[0] : nullptr;
  AssessLine(board, line, legal.count > 0 ? 1 : 0, side, 0, true, 99, 0, 10, true, words);
  // Compared last, so that a change made by any builder above shows up.
  EXPECT_EQ(board, original);
}

// The seed is fixed and the picks use plain modulo, so a failure comes back on the next run. At
// most 10 times 80 positions are checked.
TEST(RandomGamesTest, EveryBuilderOverSeededGames) {
  std::mt19937 random(24);
  for (int game = 0; game < 10; ++game) {
    Board88 board;
    SetInitialPosition(board);
    int side = kWhite;
    for (int ply = 0; ply < 80; ++ply) {
      MoveList legal;
      GenerateLegalMoves(board, legal, side);
      // Runs before the break, so that final positions with an empty move list are checked too.
      CheckPosition(board, side, legal, random);
      if (legal.count == 0 || IsInsufficientMaterial(board)) break;
      // Captures are preferred now and then so that games reach endings.
      int pick = static_cast<int>(random() % legal.count);
      // In about half the plies the last capture in the list replaces the random pick; without a
      // capture the pick stays.
      if (random() % 2 == 0) {
        for (int i = 0; i < legal.count; ++i) {
          if (legal[i].flags & kMoveCapture) pick = i;
        }
      }
      MoveRecord move = legal[pick];
      MakeMove(move, board);
      side = OtherSide(side);
    }
  }
}

// The annotator's and the advice threads build maps while the board draws
// its overlays: two threads over the same positions give the answers one
// thread gives.
TEST(RandomGamesTest, TwoThreadsGetTheSameAnswers) {
  std::mt19937 random(7);
  std::vector<std::pair<Board88, int>> positions;
  Board88 board;
  SetInitialPosition(board);
  int side = kWhite;
  for (int ply = 0; ply < 60; ++ply) {
    MoveList legal;
    GenerateLegalMoves(board, legal, side);
    if (legal.count == 0) break;
    // The board is stored by value, since the game goes on changing it.
    positions.emplace_back(board, side);
    MoveRecord move = legal[static_cast<int>(random() % legal.count)];
    MakeMove(move, board);
    side = OtherSide(side);
  }
  // Works on its arguments and locals only, so both threads can call it. The commas keep flags 1
  // and 12 apart from 11 and 2.
  auto answer = [](const Board88& at, int mover) {
    TacticalMap map;
    BuildTacticalMap(at, mover, map);
    std::string text = TacticalMoveArrows(at, mover) + CaptureArrows(at, OtherSide(mover)) + "|";
    for (int square = 0; square < 128; ++square)
      text += std::to_string(map[square].flags) + ",";
    return text;
  };
  std::vector<std::string> expected;
  for (const auto& [at, mover] : positions)
    expected.push_back(answer(at, mover));
  // Sized before the threads start: each thread then writes only to elements of its own vector,
  // and nothing is reallocated.
  std::vector<std::string> first(positions.size());
  std::vector<std::string> second(positions.size());
  std::thread a([&] {
    for (std::size_t i = 0; i < positions.size(); ++i)
      first[i] = answer(positions[i].first, positions[i].second);
  });
  // Walks backwards so that the threads are mostly at different positions, where state shared
  // between calls would mix their answers. The index is unsigned: it is tested, then decremented,
  // so the body sees size - 1 down to 0.
  std::thread b([&] {
    for (std::size_t i = positions.size(); i-- > 0;)
      second[i] = answer(positions[i].first, positions[i].second);
  });
  // Both joins must come before the comparisons, which read what the threads write.
  a.join();
  b.join();
  EXPECT_EQ(first, expected);
  EXPECT_EQ(second, expected);
}

}  // namespace
}  // namespace qv
