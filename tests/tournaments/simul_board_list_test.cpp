// The simul's board ring: its three cursors, the walk to the next unfinished
// board, lookups, freeing, and the result and score texts of a board.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/game_record.h"
#include "game/game_result.h"
#include "tournaments/simul_board_list.h"

namespace qv {
namespace {

GameRecord* NewGame(int result = 0) {
  GameRecord* game =
      CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
  if (game != nullptr) game->result = result;
  return game;
}

// A list of boards with these results, user playing White, ids 1, 2, ...
struct Ring {
  SimulBoardList list;
  explicit Ring(const std::vector<int>& results) {
    SimulListInit(&list);
    std::uint16_t id = 1;
    for (int result : results)
      SimulListAdd(&list, NewGame(result), 1, id++);
  }
  ~Ring() { SimulListFree(&list); }
  SimulBoard* Board(int i) const {
    SimulBoard* b = list.head;
    for (int k = 0; k < i; ++k)
      b = b->next;
    return b;
  }
};

TEST(SimulBoardList, RingStaysClosedAndCursorsStartAtTheFirstBoard) {
  for (int n : {1, 2, 5}) {
    Ring ring(std::vector<int>(static_cast<std::size_t>(n), 0));
    SimulBoardList& list = ring.list;
    ASSERT_EQ(list.count, n);
    EXPECT_EQ(list.head->previous, ring.Board(n - 1));
    EXPECT_EQ(ring.Board(n - 1)->next, list.head);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(ring.Board(i)->next->previous, ring.Board(i));
      EXPECT_EQ(ring.Board(i)->current, i == 0 ? 1u : 0u);
      EXPECT_EQ(ring.Board(i)->pendingFlag, 0);
      EXPECT_EQ(ring.Board(i)->boardId, i + 1);
    }
    for (int c = 0; c < kSimulCursorCount; ++c)
      EXPECT_EQ(SimulListCursor(&list, c), list.head);
  }
}

TEST(SimulBoardList, CursorsMoveIndependentlyAroundTheRing) {
  Ring ring({0, 0, 0});
  SimulBoardList& list = ring.list;
  EXPECT_EQ(SimulListNext(&list, kSimulShownCursor), ring.Board(1));
  EXPECT_EQ(SimulListPrev(&list, kSimulEngineCursor), ring.Board(2));
  EXPECT_EQ(SimulListCursor(&list, kSimulWalkCursor), ring.Board(0));
  EXPECT_EQ(SimulListNext(&list, kSimulShownCursor), ring.Board(2));
  EXPECT_EQ(SimulListNext(&list, kSimulShownCursor), ring.Board(0));

  struct Seek {
    int steps;
    int board;
  };
  for (const Seek& s :
       {Seek{0, 0}, Seek{1, 1}, Seek{2, 2}, Seek{3, 0}, Seek{-1, 2}, Seek{-4, 2}, Seek{7, 1}}) {
    SimulListSeek(&list, s.steps, kSimulWalkCursor);
    EXPECT_EQ(SimulListCursor(&list, kSimulWalkCursor), ring.Board(s.board)) << s.steps;
  }
  SimulListSeekNode(&list, ring.Board(2), kSimulEngineCursor);
  EXPECT_EQ(SimulListCursor(&list, kSimulEngineCursor), ring.Board(2));
  SimulBoard stranger;
  SimulListSeekNode(&list, &stranger, kSimulEngineCursor);
  EXPECT_EQ(SimulListCursor(&list, kSimulEngineCursor), list.head);
  // A cursor outside 0..2 is refused.
  EXPECT_EQ(SimulListNext(&list, 3), nullptr);
  EXPECT_EQ(SimulListCursor(&list, -1), nullptr);
}

TEST(SimulBoardList, EmptyListAnswersNothing) {
  SimulBoardList list;
  SimulListInit(&list);
  EXPECT_EQ(SimulListNext(&list, 0), nullptr);
  EXPECT_EQ(SimulListPrev(&list, 0), nullptr);
  EXPECT_EQ(SimulListNextUnfinished(&list, 0), nullptr);
  EXPECT_EQ(SimulListFindById(&list, 0), nullptr);
  EXPECT_EQ(SimulListCurrent(&list), nullptr);
  SimulListSeek(&list, 3, 0);
  EXPECT_EQ(SimulListCursor(&list, 0), nullptr);
  int calls = 0;
  SimulListForEach(&list, [&](SimulBoard&) { ++calls; });
  EXPECT_EQ(calls, 0);
}

// The walk to the next board still playing, from the cursor's board.
TEST(SimulBoardList, NextUnfinishedSkipsFinishedBoardsAndComesBackToItsStart) {
  struct Case {
    std::vector<int> results;
    int start;
    std::vector<int> walk;  // boards answered by successive calls, -1 none
    int cursorAfter;
  };
  const Case cases[] = {
      {{0}, 0, {0, 0}, 0},              // one running board answers itself
      {{2}, 0, {-1, -1}, 0},            // one finished board: none
      {{0, 2, 0}, 0, {2, 0, 2}, 2},     // the finished middle board is passed over
      {{1, 9, 0, 13}, 3, {2, 2}, 2},    // only one runs: found from every start
      {{3, 11, 17}, 1, {-1}, 1},        // all over: none, the cursor back on its start
      {{0, 0, 0}, 2, {0, 1, 2, 0}, 0},  // all running: plain steps round the ring
  };
  for (const Case& c : cases) {
    Ring ring(c.results);
    SimulListSeekNode(&ring.list, ring.Board(c.start), kSimulEngineCursor);
    for (int expected : c.walk) {
      SimulBoard* got = SimulListNextUnfinished(&ring.list, kSimulEngineCursor);
      EXPECT_EQ(got, expected < 0 ? nullptr : ring.Board(expected))
          << ::testing::PrintToString(c.results) << " from " << c.start;
    }
    EXPECT_EQ(SimulListCursor(&ring.list, kSimulEngineCursor), ring.Board(c.cursorAfter));
    // The other cursors did not move.
    EXPECT_EQ(SimulListCursor(&ring.list, kSimulShownCursor), ring.list.head);
  }
}

TEST(SimulBoardList, LookupsByIdGameAndCurrentFlag) {
  Ring ring({0, 0, 0});
  SimulBoardList& list = ring.list;
  ring.Board(2)->boardId = 5;
  // Only the low 16 bits of the id count.
  EXPECT_EQ(SimulListFindById(&list, 5), ring.Board(2));
  EXPECT_EQ(SimulListFindById(&list, 0x70005), ring.Board(2));
  EXPECT_EQ(SimulListFindById(&list, 6), nullptr);
  EXPECT_EQ(SimulListFindByGame(&list, ring.Board(1)->game), ring.Board(1));
  EXPECT_EQ(SimulListFindByGame(&list, nullptr), nullptr);

  EXPECT_EQ(SimulListCurrent(&list), ring.Board(0));
  SimulListSetCurrent(&list, 5);
  EXPECT_EQ(SimulListCurrent(&list), ring.Board(2));
  EXPECT_EQ(ring.Board(0)->current, 0u);
  SimulListSetCurrent(&list, 99);
  EXPECT_EQ(SimulListCurrent(&list), nullptr);
}

TEST(SimulBoardList, ForEachVisitsHeadFirstThenTheRing) {
  Ring ring({0, 0, 0, 0});
  std::vector<int> seen;
  SimulListSeek(&ring.list, 2, kSimulShownCursor);
  SimulListForEach(&ring.list, [&](SimulBoard& b) { seen.push_back(b.boardId); });
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));
}

TEST(SimulBoardList, FreeingLeavesAnEmptyListBehind) {
  auto* list = SimulListInit(new SimulBoardList);
  for (int i = 0; i < 3; ++i)
    SimulListAdd(list, NewGame(), 0, 0);
  SimulListFree(list);
  // Nothing points into the freed boards: the list is usable again.
  EXPECT_EQ(list->count, 0);
  EXPECT_EQ(list->head, nullptr);
  EXPECT_EQ(SimulListCursor(list, kSimulShownCursor), nullptr);
  EXPECT_EQ(SimulListNext(list, kSimulShownCursor), nullptr);
  SimulListAdd(list, NewGame(), 1, 0);
  EXPECT_EQ(list->count, 1);
  EXPECT_EQ(list->head->next, list->head);
  SimulListDelete(list, kSimulDeleteHeader);
}

// The texts of a board's result, by the user's side; score texts name the winner.
TEST(SimulBoardList, ResultAndScoreTexts) {
  struct Case {
    int result;
    const char* asWhite;
    const char* asBlack;
    const char* score;
  };
  const Case cases[] = {
      {0, "on going", "on going", "on going"},
      {kBlackCheckmated, "win", "loose", "1-0"},
      {kBlackResigned, "win", "loose", "1-0"},
      {kBlackLostOnTime, "win", "loose", "1-0"},
      {kWhiteCheckmated, "loose", "win", "0-1"},
      {kWhiteResigned, "loose", "win", "0-1"},
      {kWhiteLostOnTime, "loose", "win", "0-1"},
      // A disconnected White loses in both texts.
      {kWhiteDisconnected, "loose", "win", "0-1"},
      {kDrawStalemate, "draw", "draw", "0.5-0.5"},
      {kDraw50MoveRule, "draw", "draw", "0.5-0.5"},
      {kDrawAgreement, "draw", "draw", "0.5-0.5"},
      {kGameAborted, "draw", "draw", "0.5-0.5"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<GameRecord, void (*)(GameRecord*)> game(NewGame(c.result), DestroyGame);
    EXPECT_EQ(SimulResultText(game.get(), 1), c.asWhite) << c.result;
    EXPECT_EQ(SimulResultText(game.get(), 0), c.asBlack) << c.result;
    EXPECT_EQ(SimulScoreText(game.get()), c.score) << c.result;
  }
}

TEST(SimulBoardList, CountsFinishedBoardsFromTheUsersSide) {
  Ring ring({kBlackCheckmated, kWhiteCheckmated, kDrawRepetition, 0, kWhiteResigned});
  ring.Board(1)->userSide = 0;  // the user won that one as Black
  SimulCounts counts = CountSimulResults(&ring.list);
  EXPECT_EQ(counts.wins, 2);
  EXPECT_EQ(counts.losses, 1);
  EXPECT_EQ(counts.draws, 1);
  EXPECT_FALSE(counts.AllOver(ring.list.count));
  ring.Board(3)->game->result = kDrawAgreement;
  EXPECT_TRUE(CountSimulResults(&ring.list).AllOver(ring.list.count));
}

}  // namespace
}  // namespace qv
