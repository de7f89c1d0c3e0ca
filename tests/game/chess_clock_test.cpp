#include "game/chess_clock.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "chess/board.h"
#include "game/game_flags.h"

namespace qv {
namespace {

constexpr std::int32_t kMinute = 60000;

// A game for the clocks: a single line of moves with their stored times, a
// cursor, and a tick count the test moves by hand.
class FakeGame : public ClockGame {
 public:
  std::uint32_t now = 5'000'000;
  ChessClock white, black;
  TimeControl whiteControl{kTimeMinutesPerGame, 10 * kMinute, 0, 0};
  TimeControl blackControl{kTimeMinutesPerGame, 10 * kMinute, 0, 0};
  int whiteKind = 0, blackKind = 0;
  std::uint32_t flags = kBindingClock;
  int result = 0;
  bool sandbox = false;
  bool sandboxWhiteToMove = false;
  int startSide = kWhite;
  std::vector<std::int32_t> times;  // the line's stored move times
  int cursor = 0;
  bool engineToMove = false;
  ClockGame* memoMain = nullptr;
  bool promotionOpen = false;
  std::vector<int> finished;
  std::vector<std::pair<int, int>> notices;
  int miniGameSteps = 0;
  int statusRequests = 0;

  std::uint32_t Now() const override { return now; }
  ChessClock& Clock(bool isWhite) override { return isWhite ? white : black; }
  TimeControl SlotTimeControl(bool isWhite) const override {
    return isWhite ? whiteControl : blackControl;
  }
  int SlotKind(bool isWhite) const override { return isWhite ? whiteKind : blackKind; }
  std::uint32_t Flags() const override { return flags; }
  int Result() const override { return result; }
  bool IsGameOver() const override { return result != 0; }
  bool Sandbox() const override { return sandbox; }
  bool SandboxWhiteToMove() const override { return sandboxWhiteToMove; }
  int StartSide() const override { return startSide; }
  int SideToMove() const override { return cursor % 2 == 0 ? startSide : OtherSide(startSide); }
  int CursorPly() const override { return cursor; }
  std::vector<std::int32_t> MoveTimesFromStart(int plies) override {
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(plies), times.size());
    return {times.begin(), times.begin() + static_cast<std::ptrdiff_t>(n)};
  }
  std::optional<std::int32_t> CurrentMoveTime() const override {
    if (cursor == 0) return std::nullopt;
    return times[static_cast<std::size_t>(cursor - 1)];
  }
  void SetCurrentMoveTime(std::int32_t ms) override {
    times[static_cast<std::size_t>(cursor - 1)] = ms;
  }
  bool IsEngineToMove() const override { return engineToMove; }
  ClockGame* MemoMainGame() override { return memoMain; }
  void FinishGame(int code) override {
    finished.push_back(code);
    result = code;
  }
  bool ClosePromotionDialog() override { return std::exchange(promotionOpen, false); }
  void ShowTimeElapsedNotice(int side, int textId) override { notices.emplace_back(side, textId); }
  void RunMiniGameTimerSteps() override { ++miniGameSteps; }
  void SendMentorStatusRequest() override { ++statusRequests; }

  // The side to move thinks `ms`, then plays a move whose stored time is
  // `stored` (0: the clock measures it). Returns what SwitchClock returned.
  std::int32_t Play(std::int32_t ms, std::int32_t stored = 0) {
    now += static_cast<std::uint32_t>(ms);
    times.resize(static_cast<std::size_t>(cursor));
    times.push_back(stored);
    ++cursor;
    return SwitchClock(*this);
  }
  // Puts the cursor at `ply` with every move of the line taking `ms`.
  void LineOf(int ply, std::int32_t ms) {
    times.assign(static_cast<std::size_t>(ply), ms);
    cursor = ply;
  }
  // Sets a clock as if `ms` had been spent on completed moves.
  void Spent(bool isWhite, std::int32_t ms) {
    Clock(isWhite).used = ms;
    Clock(isWhite).moveElapsed = 0;
  }
};

TimeControl MovesIn(std::int32_t moves, std::int32_t minutes, std::int32_t secondMinutes = 0) {
  return {kTimeMovesInMinutes, minutes * kMinute, moves, secondMinutes * kMinute};
}

// A game whose clocks are loaded from the given controls, cursor at `ply`.
FakeGame GameWith(TimeControl white, TimeControl black, int ply = 0) {
  FakeGame game;
  game.whiteControl = white;
  game.blackControl = black;
  game.LineOf(ply, 0);
  ResetClocks(game);
  return game;
}

TEST(ChessClock, TimeLeftFollowsTheTimeControlType) {
  struct Case {
    const char* name;
    TimeControl control;
    int ply;               // cursor ply; White started
    std::int32_t used;     // White's used time
    std::int32_t elapsed;  // White's current move so far
    std::int32_t blackUsed;
    std::int32_t expected;  // White's time left
  };
  const Case cases[] = {
      {"40 in 120, 39 moves done", MovesIn(40, 120), 78, 100 * kMinute, kMinute, 0, 19 * kMinute},
      {"40 in 120, 40 moves done", MovesIn(40, 120), 80, 100 * kMinute, 0, 0, 140 * kMinute},
      {"type 1 as type 0", {1, 120 * kMinute, 40, 0}, 81, 100 * kMinute, 0, 0, 140 * kMinute},
      {"second period from move 40", MovesIn(40, 120, 30), 80, 100 * kMinute, 0, 0, 50 * kMinute},
      {"second period, move 39", MovesIn(40, 120, 30), 78, 100 * kMinute, 0, 0, 20 * kMinute},
      {"0 moves per control counts as 1", MovesIn(0, 5), 6, 7 * kMinute, 0, 0, 13 * kMinute},
      {"capped at 9:59:59", MovesIn(40, 900), 0, 0, 0, 0, 35999000},
      {"seconds per move", {kTimeSecondsPerMove, 10000, 0, 0}, 20, 90000, 5000, 0, 10000},
      {"minutes per game",
       {kTimeMinutesPerGame, 5 * kMinute, 0, 0},
       20,
       4 * kMinute,
       1000,
       0,
       kMinute - 1000},
      {"type 4", {kTimeMinutesPerGameB, 5 * kMinute, 0, 0}, 20, 6 * kMinute, 0, 0, -kMinute},
      {"fischer", {kTimeFischer, 3 * kMinute, 2000, 0}, 21, 3 * kMinute, 500, 0, 21500},
      {"hourglass", {kTimeHourglass, kMinute, 0, 0}, 10, 50000, 3000, 20000, 27000},
      {"infinite analysis", {kTimeInfiniteAnalysis, 1000, 0, 0}, 10, 99999, 0, 0, 59999000},
      {"unknown type", {12, 1000, 0, 0}, 10, 0, 0, 0, 59999000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeGame game = GameWith(c.control, c.control, c.ply);
    game.white.used = c.used;
    game.white.moveElapsed = c.elapsed;
    game.black.used = c.blackUsed;
    EXPECT_EQ(ClockTimeLeft(game, 1), c.expected);
  }
}

TEST(ChessClock, CompletedMovesRoundUpForTheSideThatMovedFirst) {
  FakeGame game;
  game.cursor = 5;
  EXPECT_EQ(CompletedMoves(game, true), 3);
  EXPECT_EQ(CompletedMoves(game, false), 2);
  game.startSide = kBlack;
  EXPECT_EQ(CompletedMoves(game, true), 2);
  EXPECT_EQ(CompletedMoves(game, false), 3);
  EXPECT_TRUE(ClockWhiteToMove(game));
}

// The flag falls one millisecond past the budget, not at it.
TEST(ChessClock, FlagFallsJustPastTheBudget) {
  struct Case {
    const char* name;
    TimeControl control;
    int ply;
    std::int32_t budget;  // White's, with Black's used time below
    std::int32_t blackUsed = 0;
  };
  const Case cases[] = {
      {"40 in 120, White to move", MovesIn(40, 120), 10, 120 * kMinute},
      {"0 moves per control", MovesIn(0, 2), 6, 8 * kMinute},
      {"second period", MovesIn(40, 120, 30), 84, 150 * kMinute},
      {"minutes per game", {kTimeMinutesPerGame, 5 * kMinute, 0, 0}, 30, 5 * kMinute},
      {"fischer", {kTimeFischer, kMinute, 3000, 0}, 10, kMinute + 5 * 3000},
      {"hourglass", {kTimeHourglass, kMinute, 0, 0}, 10, kMinute + 7000, 7000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeGame game = GameWith(c.control, c.control, c.ply);
    game.black.used = c.blackUsed;
    game.white.used = c.budget - 400;
    game.white.moveElapsed = 400;
    EXPECT_FALSE(IsTimeExpired(game, kWhite));
    game.white.moveElapsed = 401;
    EXPECT_TRUE(IsTimeExpired(game, kWhite));
  }
}

TEST(ChessClock, NoLimitTypesNeverExpire) {
  for (const std::int32_t type : {kTimeSecondsPerMove, kTimeInfiniteAnalysis, 9}) {
    FakeGame game = GameWith({type, 1000, 0, 0}, {type, 1000, 0, 0}, 40);
    game.white.used = 100 * kMinute;
    game.white.moveElapsed = kMinute;
    EXPECT_FALSE(IsTimeExpired(game, kWhite)) << "type " << type;
  }
}

// 40 moves in 120 minutes: right after a side's 40th move the time shown
// counts with 240 minutes, while the flag test still measures those 40 moves
// against 120 minutes, for the side that moved first and for the other.
TEST(ChessClock, TheMoveThatCompletesAControlIsMeasuredAgainstIt) {
  for (const TimeControl control : {MovesIn(40, 120), MovesIn(40, 120, 30)}) {
    SCOPED_TRACE(control.secondPeriod ? "with second period" : "without second period");
    FakeGame game = GameWith(control, control, 79);  // White's 40th move just played
    game.Spent(true, 121 * kMinute);
    game.Spent(false, 121 * kMinute);
    EXPECT_EQ(ClockTimeLeft(game, 1), (control.secondPeriod ? 29 : 119) * kMinute);
    EXPECT_TRUE(IsTimeExpired(game, kWhite));
    game.cursor = 80;  // Black's 40th move just played
    EXPECT_TRUE(IsTimeExpired(game, kBlack));
    game.Spent(true, 119 * kMinute);
    game.Spent(false, 119 * kMinute);
    EXPECT_FALSE(IsTimeExpired(game, kBlack));
    game.cursor = 79;
    EXPECT_FALSE(IsTimeExpired(game, kWhite));
  }
}

// With an increment, each side's completed moves have earned their increments
// whether it is to move or has just moved; the test agrees with the time shown.
TEST(ChessClock, FischerFlagTestCountsEachSidesOwnMoves) {
  const TimeControl fischer{kTimeFischer, kMinute, 2000, 0};
  for (const int startSide : {kWhite, kBlack}) {
    for (int ply = 18; ply <= 21; ++ply) {
      FakeGame game = GameWith(fischer, fischer, ply);
      game.startSide = startSide;
      for (const bool white : {true, false}) {
        SCOPED_TRACE(testing::Message()
                     << "start " << startSide << " ply " << ply << " white " << white);
        const std::int32_t budget = kMinute + CompletedMoves(game, white) * 2000;
        game.Spent(white, budget);
        EXPECT_FALSE(IsTimeExpired(game, white ? kWhite : kBlack));
        EXPECT_EQ(ClockTimeLeft(game, white ? 1 : 0), 0);
        game.Spent(white, budget + 1);
        EXPECT_TRUE(IsTimeExpired(game, white ? kWhite : kBlack));
        EXPECT_EQ(ClockTimeLeft(game, white ? 1 : 0), -1);
      }
    }
  }
}

TEST(ChessClock, FlagTestIsSilentAfterAResultOrForAnInternetPlayer) {
  FakeGame game = GameWith(MovesIn(40, 1), MovesIn(40, 1), 4);
  game.Spent(true, 2 * kMinute);
  game.Spent(false, 2 * kMinute);
  game.blackKind = ClockGame::kInternetPlayerKind;
  EXPECT_TRUE(IsTimeExpired(game, kWhite));
  EXPECT_FALSE(IsTimeExpired(game, kBlack));
  game.result = 9;
  EXPECT_FALSE(IsTimeExpired(game, kWhite));
}

TEST(ChessClock, OverflowingBudgetStaysAt0x0FFFFFFF) {
  const TimeControl huge{kTimeMovesInMinutes, 2'000'000'000, 40, 0};
  FakeGame game = GameWith(huge, huge, 80);  // 40 moves each: twice the base overflows
  game.Spent(true, kOverflowBudget);
  EXPECT_FALSE(IsTimeExpired(game, kWhite));
  game.Spent(true, kOverflowBudget + 1);
  EXPECT_TRUE(IsTimeExpired(game, kWhite));
  game.Spent(true, 0);
  EXPECT_EQ(ClockTimeLeft(game, 1), kMovesInMinutesLimit);
}

TEST(ChessClock, SwitchMeasuresTheMoveWithoutItsPauses) {
  FakeGame game;
  StartMoveTimer(game);
  EXPECT_EQ(game.Play(4000), 4000);
  EXPECT_EQ(game.black.moveStart, static_cast<std::int32_t>(game.now));

  game.now += 1000;
  PauseClock(game);
  EXPECT_TRUE(IsClockPaused(game));
  game.now += 60000;
  PauseClock(game);  // a second pause does not restart it
  game.now += 1000;
  ResumeClock(game);
  EXPECT_FALSE(IsClockPaused(game));
  EXPECT_EQ(game.Play(2000), 3000);  // 1000 before the pause, 2000 after it

  game.now += 500;
  PauseClock(game);
  EXPECT_EQ(game.Play(10000), 500);  // still paused when the move is played

  EXPECT_EQ(game.times, (std::vector<std::int32_t>{4000, 3000, 500}));
  EXPECT_EQ(game.white.used, 4500);
  EXPECT_EQ(game.black.used, 3000);
  for (const ChessClock* clock : {&game.white, &game.black}) {
    EXPECT_EQ(clock->pauseStart, 0);
    EXPECT_EQ(clock->pausedTotal, 0);
    EXPECT_EQ(clock->moveElapsed, 0);
  }
}

TEST(ChessClock, SwitchKeepsAnEngineTimeAndDoesNothingWhenStopped) {
  FakeGame game;
  StartMoveTimer(game);
  EXPECT_EQ(game.Play(9000, 2500), 2500);
  EXPECT_EQ(game.times[0], 2500);
  EXPECT_EQ(game.white.used, 2500);

  game.flags |= kClocksStopped;
  const FakeGame before = game;
  EXPECT_EQ(game.Play(3000), 0);
  EXPECT_EQ(game.times[1], 0);
  EXPECT_EQ(game.black, before.black);
  EXPECT_EQ(game.white, before.white);

  FakeGame atStart;
  EXPECT_EQ(SwitchClock(atStart), 0);  // no move at the cursor
}

TEST(ChessClock, TakeBackGivesTheMoverItsStoredTime) {
  FakeGame game;
  StartMoveTimer(game);
  game.Play(3000);
  game.Play(7000);
  game.Play(1234);
  game.now += 800;
  RestoreClockAfterTakeBack(game);  // White's 1234 ms move
  --game.cursor;
  EXPECT_EQ(game.white.used, 3000);
  EXPECT_EQ(game.white.moveStart, static_cast<std::int32_t>(game.now));
  EXPECT_EQ(game.black.used, 7000);
  EXPECT_EQ(game.black.moveStart, 0);
  EXPECT_EQ(game.black.moveElapsed, 0);

  RestoreClockAfterTakeBack(game);  // Black's 7000 ms move
  --game.cursor;
  EXPECT_EQ(game.black.used, 0);
  EXPECT_EQ(game.white.used, 3000);

  game.flags |= kClocksStopped;
  RestoreClockAfterTakeBack(game);
  EXPECT_EQ(game.white.used, 3000);
}

TEST(ChessClock, ResetReplaysTheStoredTimesFromTheStartSide) {
  FakeGame game;
  game.whiteControl = MovesIn(40, 90, 30);
  game.blackControl = {kTimeFischer, 3 * kMinute, 2000, 0};
  game.times = {100, 200, 300, 400, 500};
  game.cursor = 4;
  game.white.flagNotice = true;
  game.white.pauseStart = 77;
  game.black.moveElapsed = 99;
  ResetClocks(game);
  EXPECT_EQ(game.white.used, 400);
  EXPECT_EQ(game.black.used, 600);
  EXPECT_EQ(game.white.type, kTimeMovesInMinutes);
  EXPECT_EQ(game.white.base, 90 * kMinute);
  EXPECT_EQ(game.white.movesPerControl, 40);
  EXPECT_EQ(game.white.secondPeriod, 30 * kMinute);
  EXPECT_EQ(game.black.movesPerControl, 2000);
  EXPECT_TRUE(game.white.flagNotice);
  EXPECT_FALSE(game.white.IsPaused());
  EXPECT_EQ(game.black.moveElapsed, 0);

  game.startSide = kBlack;
  game.cursor = 9;  // the line ends after five moves
  ResetClocks(game);
  EXPECT_EQ(game.black.used, 900);
  EXPECT_EQ(game.white.used, 600);

  game.now = 123456;
  StartMoveTimer(game);  // Black started, ply 9: White to move
  EXPECT_EQ(game.white.moveStart, 123456);
  EXPECT_EQ(game.black.moveStart, 0);
}

TEST(ChessClock, UpdateRunsTheClockOfTheSideToMoveOutsidePauses) {
  FakeGame game;
  StartMoveTimer(game);
  UpdateClocks(&game, game.now + 1500);
  EXPECT_EQ(game.white.moveElapsed, 1500);
  EXPECT_EQ(game.black.moveElapsed, 0);
  EXPECT_EQ(ClockUsedTime(game, 1), 1500);
  EXPECT_EQ(ClockTimeLeft(game, 1), 10 * kMinute - 1500);

  game.now += 2000;
  PauseClock(game);
  UpdateClocks(&game, game.now + 5000);
  EXPECT_EQ(game.white.pauseDelta, 5000);
  EXPECT_EQ(game.white.moveElapsed, 1500);  // frozen during the pause
  game.now += 5000;
  ResumeClock(game);
  UpdateClocks(&game, game.now + 1000);
  EXPECT_EQ(game.white.moveElapsed, 3000);
  EXPECT_EQ(game.miniGameSteps, 3);
}

TEST(ChessClock, BindingFlagFallEndsTheGameOneTickPastTheBudget) {
  FakeGame game;
  game.whiteControl = game.blackControl = {kTimeMinutesPerGame, kMinute, 0, 0};
  StartMoveTimer(game);
  game.Play(1000);  // Black to move with a full minute
  const std::uint32_t start = game.now;
  UpdateClocks(&game, start + kMinute);
  EXPECT_TRUE(game.finished.empty());
  game.promotionOpen = true;
  UpdateClocks(&game, start + kMinute + 1);
  EXPECT_FALSE(game.promotionOpen);
  EXPECT_TRUE(game.finished.empty());  // the chooser is answered first
  UpdateClocks(&game, start + kMinute + 2);
  EXPECT_EQ(game.finished, std::vector<int>{ClockGame::kBlackLostOnTime});
  UpdateClocks(&game, start + kMinute + 200);  // the game is over: no more updates
  EXPECT_EQ(game.black.moveElapsed, kMinute + 2);
  EXPECT_EQ(game.finished.size(), 1u);
}

// A casual game of the play rooms loses on time as a binding one does; a
// casual online game, a room's own game, a clock without a time to run out of
// or a side whose notice was shown has no flag fall here.
TEST(ChessClock, FlagFallByTheGamesKind) {
  struct Case {
    std::uint32_t flags;
    std::int32_t base;
    bool noticeShown;
    bool falls;
  } const cases[] = {
      {kBindingClock, 1000, false, true},
      {kPlainGame, 1000, false, true},
      {kPlainGame | kOnlineGame, 1000, false, false},
      {kOnlineGame | kBindingClock, 1000, false, true},
      {0, 1000, false, false},
      {kPlainGame, 0, false, false},
      {kBindingClock, 1000, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << (c.noticeShown ? " notice" : ""));
    FakeGame game;
    game.whiteControl = {kTimeMinutesPerGame, c.base, 0, 0};
    game.flags = c.flags;
    game.white.flagNotice = c.noticeShown;
    StartMoveTimer(game);
    UpdateClocks(&game, game.now + 5000);
    EXPECT_EQ(game.white.moveElapsed, 5000);
    EXPECT_EQ(game.finished,
              c.falls ? std::vector<int>{ClockGame::kWhiteLostOnTime} : std::vector<int>{});
    // Without the flag fall the time has run out all the same.
    EXPECT_EQ(IsTimeExpired(game, kWhite), !c.falls);
  }
}

TEST(ChessClock, UpdateLeavesStoppedSandboxedAndFinishedGamesAlone) {
  FakeGame stopped, sandboxed, finished;
  stopped.flags |= kClocksStopped;
  sandboxed.sandbox = true;
  finished.result = 10;
  for (FakeGame* game : {&stopped, &sandboxed, &finished}) {
    game->white.moveStart = static_cast<std::int32_t>(game->now);
    UpdateClocks(game, game->now + 5000);
    EXPECT_EQ(game->white.moveElapsed, 0);
    EXPECT_EQ(game->miniGameSteps, 1);
  }
  UpdateClocks(nullptr, 0);
}

TEST(ChessClock, MemoBoardCopyUpdatesItsMainRecord) {
  FakeGame main, copy;
  copy.memoMain = &main;
  StartMoveTimer(main);
  UpdateClocks(&copy, main.now + 700);
  EXPECT_EQ(main.white.moveElapsed, 700);
  EXPECT_EQ(copy.white.moveElapsed, 0);
}

TEST(ChessClock, SandboxFreezesTheClockOperations) {
  FakeGame game;
  StartMoveTimer(game);
  game.now += 3000;
  game.sandbox = true;
  const ChessClock white = game.white, black = game.black;
  EXPECT_TRUE(StartMoveTimer(game));
  PauseClock(game);
  ResumeClock(game);
  RestartEngineMoveTimer(game);
  ResetClocks(game);
  EXPECT_EQ(game.Play(1000), 0);
  RestoreClockAfterTakeBack(game);
  EXPECT_EQ(MoveTimeElapsed(game), 0);
  EXPECT_TRUE(IsClockPaused(game));
  EXPECT_EQ(game.white, white);
  EXPECT_EQ(game.black, black);

  // Fischer time shown during the sandbox leaves the increments out.
  game.white.type = kTimeFischer;
  game.white.base = kMinute;
  game.white.movesPerControl = 5000;
  game.white.used = 0;
  game.cursor = 4;
  EXPECT_EQ(ClockTimeLeft(game, 1), kMinute);
  game.sandbox = false;
  EXPECT_EQ(ClockTimeLeft(game, 1), kMinute + 2 * 5000);
}

TEST(ChessClock, SandboxWithWhiteToMovePausesWhitesClockToo) {
  FakeGame game;
  game.cursor = 1;
  game.times = {0};
  game.sandboxWhiteToMove = true;
  PauseClock(game);
  EXPECT_TRUE(game.black.IsPaused());
  EXPECT_TRUE(game.white.IsPaused());
}

TEST(ChessClock, MoveTimerOffsetsAndEngineRestart) {
  FakeGame game;
  StartMoveTimer(game);
  game.now += 2500;
  EXPECT_EQ(MoveTimeElapsed(game), 2500);
  PauseClock(game);
  game.now += 1000;
  EXPECT_EQ(MoveTimeElapsed(game), 2500);  // the running pause is left out

  ResumeClock(game);
  game.now += 300;
  EXPECT_EQ(MoveTimeElapsed(game), 2800);
  RestartEngineMoveTimer(game);  // a fresh period
  game.now += 200;
  EXPECT_EQ(MoveTimeElapsed(game), 200);
  EXPECT_EQ(game.white.pausedTotal, 0);

  FakeGame other;
  StartMoveTimer(other);
  SetMoveTimeOffset(other, 4000);  // as if 4 s had passed on this move
  EXPECT_EQ(MoveTimeOffset(other), 4000);
  EXPECT_EQ(MoveTimeElapsed(other), 4000);
  other.now += 500;
  EXPECT_EQ(MoveTimeElapsed(other), 4500);

  other.engineToMove = true;
  SetMoveTimeOffset(other, 9000);  // an engine's period just restarts
  EXPECT_EQ(MoveTimeOffset(other), 0);
  EXPECT_EQ(other.white.moveStart, static_cast<std::int32_t>(other.now));
}

TEST(ChessClock, MovesAcrossTheTickCountWrapKeepTheirTimes) {
  FakeGame game;
  game.now = 0xFFFFF000u;
  StartMoveTimer(game);
  EXPECT_EQ(game.Play(0x2000), 0x2000);
  UpdateClocks(&game, game.now + 300);
  EXPECT_EQ(game.black.moveElapsed, 300);
}

TEST(ChessClock, TimeElapsedNoticeOncePerSide) {
  FakeGame game;
  AnnounceTimeElapsed(game, kWhite);
  AnnounceTimeElapsed(game, kWhite);
  AnnounceTimeElapsed(game, kBlack);
  EXPECT_EQ(game.notices, (std::vector<std::pair<int, int>>{{kWhite, 9}, {kBlack, 62}}));
  EXPECT_TRUE(game.white.flagNotice);
  EXPECT_TRUE(game.black.flagNotice);
}

TEST(ClockTicker, UpdatesAtMostEveryTenthAndAsksTheMentorEverySecond) {
  FakeGame game;
  StartMoveTimer(game);
  const std::uint32_t t0 = game.now;
  ClockTicker ticker;
  ticker.ClockTick(t0, &game);
  EXPECT_EQ(game.miniGameSteps, 1);
  EXPECT_EQ(game.statusRequests, 1);
  ticker.ClockTick(t0 + 100, &game);
  EXPECT_EQ(game.miniGameSteps, 1);
  ticker.ClockTick(t0 + 101, &game);
  EXPECT_EQ(game.miniGameSteps, 2);
  EXPECT_EQ(game.white.moveElapsed, 101);
  ticker.ClockTick(t0 + 1000, &game);
  EXPECT_EQ(game.miniGameSteps, 3);
  EXPECT_EQ(game.statusRequests, 1);
  ticker.ClockTick(t0 + 1001, &game);
  EXPECT_EQ(game.statusRequests, 2);
  EXPECT_EQ(game.miniGameSteps, 3);

  // The tick count wrapped: the bookkeeping restarts, the clocks wait a tick.
  ticker.ClockTick(50, &game);
  EXPECT_EQ(game.miniGameSteps, 3);
  EXPECT_EQ(game.statusRequests, 2);
  ticker.ClockTick(151, &game);
  EXPECT_EQ(game.miniGameSteps, 4);

  ticker.ClockTick(5000, nullptr);  // no current game: nothing to do
  EXPECT_EQ(game.statusRequests, 2);
}

TEST(ClockImageOfAClock, CarriesEveryField) {
  ChessClock clock{6, 11, 12, 13, 14, 15, 16, 17, 18, true, 19};
  const ClockImage image = ToClockImage(clock);
  EXPECT_EQ(image.type, 6u);
  EXPECT_EQ(image.flagNotice, 1u);
  EXPECT_EQ(image.secondPeriod, 19);
  EXPECT_EQ(ClockFromImage(image), clock);
}

TEST(MillisecondStopwatch, ScalesTheCounterToMilliseconds) {
  std::int64_t counter = 5'000'000;
  MillisecondStopwatch stopwatch(MillisecondStopwatch::Counter{2'000'000, [&] { return counter; }},
                                 nullptr);
  EXPECT_TRUE(stopwatch.Init());
  counter += 2'000'000 * 3;
  EXPECT_EQ(stopwatch.Read(), 3000);
  counter += 1999;
  EXPECT_EQ(stopwatch.Read(), 3000);
  counter += 1;
  EXPECT_EQ(stopwatch.Read(), 3001);
  EXPECT_EQ(stopwatch.LastDifference(), 1);
}

TEST(MillisecondStopwatch, ZeroScaleUsesOneCountPerMillisecond) {
  std::int64_t counter = 10;
  MillisecondStopwatch stopwatch(MillisecondStopwatch::Counter{999, [&] { return counter; }},
                                 nullptr);
  EXPECT_FALSE(stopwatch.Init());
  counter = 60;
  EXPECT_EQ(stopwatch.Read(), 50);
}

TEST(MillisecondStopwatch, WithoutACounterTheTickCountIsTheReading) {
  std::uint32_t ticks = 777;
  MillisecondStopwatch stopwatch(std::nullopt, [&] { return ticks; });
  EXPECT_TRUE(stopwatch.Init());
  EXPECT_EQ(stopwatch.Read(), 777);
  ticks = 800;
  EXPECT_EQ(stopwatch.Read(), 800);
  EXPECT_EQ(stopwatch.LastDifference(), 0);

  EXPECT_TRUE(InitMilliseconds());
  const std::int64_t first = Milliseconds();
  EXPECT_GE(Milliseconds(), first);
}

}  // namespace
}  // namespace qv
