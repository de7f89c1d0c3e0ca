// The two chess clocks of a game. Clocks count milliseconds of the system tick
// count: a move period starts when a side is to move, pauses are subtracted,
// and when the move is played its duration goes into the move record and onto
// the side's used time. The time left follows the side's time-control type.
//
// The clocks reach their game through `ClockGame`: the clock records, the
// players' time controls, the cursor, the move times and the few game services
// the flag fall needs. The tick count comes from `ClockGame::Now`, so a test
// (or a replay) can drive the clocks with a clock of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "chess/clock_image.h"

namespace qv {

// One side's clock. Tick values are the low 32 bits of the tick count.
struct ChessClock {
  std::int32_t type = 0;             // time-control type 0..7, copied from the slot
  std::int32_t pauseStart = 0;       // tick count when paused; 0 while the clock runs
  std::int32_t pauseDelta = 0;       // during a pause, the time paused so far
  std::int32_t pausedTotal = 0;      // paused ms inside the current move period
  std::int32_t moveStart = 0;        // tick count at which the current move period began
  std::int32_t moveElapsed = 0;      // ms spent on the current move so far
  std::int32_t used = 0;             // ms spent on all completed moves
  std::int32_t base = 0;             // base time in ms
  std::int32_t movesPerControl = 0;  // moves per control (types 0, 1), increment ms (type 5)
  bool flagNotice = false;           // the "time has elapsed" notice was shown
  std::int32_t secondPeriod = 0;     // second-period time in ms (types 0, 1)

  bool IsPaused() const { return pauseStart != 0; }
  bool operator==(const ChessClock&) const = default;
};

ClockImage ToClockImage(const ChessClock& clock);
ChessClock ClockFromImage(const ClockImage& image);

constexpr std::int32_t kMovesInMinutesLimit = 35999000;  // 9:59:59, the most types 0/1 show
constexpr std::int32_t kNoLimitTimeLeft = 59999000;      // 16:39:59
constexpr std::int32_t kOverflowBudget = 0x0FFFFFFF;     // budget of an overflowing control

// The low 32 bits of a monotonic millisecond count, as the clocks use it.
std::uint32_t SystemTickCount();

// The game as the clocks see it. Sides are 16 White, 32 Black.
class ClockGame {
 public:
  static constexpr int kWhiteLostOnTime = 12;
  static constexpr int kBlackLostOnTime = 13;
  static constexpr int kWhiteTimeElapsedText = 9;   // "White's time has elapsed"
  static constexpr int kBlackTimeElapsedText = 62;  // "Black's time has elapsed"
  static constexpr int kInternetPlayerKind = 2;     // its flag is judged on its own computer

  virtual ~ClockGame() = default;

  // The system tick count in ms.
  virtual std::uint32_t Now() const = 0;

  virtual ChessClock& Clock(bool white) = 0;
  virtual TimeControl SlotTimeControl(bool white) const = 0;
  virtual int SlotKind(bool white) const = 0;

  virtual std::uint32_t Flags() const = 0;
  virtual int Result() const = 0;       // 0 while the game runs
  virtual bool IsGameOver() const = 0;  // the result rules' verdict
  // The analysis sandbox runs on this game (the clocks then stand still).
  virtual bool Sandbox() const = 0;
  // The running analysis sandbox has White to move.
  virtual bool SandboxWhiteToMove() const { return false; }

  virtual int StartSide() const = 0;   // side to move in the start position
  virtual int SideToMove() const = 0;  // the game's side to move at the cursor
  virtual int CursorPly() const = 0;
  // The stored times of the moves from the start along the line that stepping
  // forward from ply 0 follows, at most `plies` of them (fewer when it ends).
  virtual std::vector<std::int32_t> MoveTimesFromStart(int plies) = 0;
  // The move at the cursor: its stored time, or none at the start of the game.
  virtual std::optional<std::int32_t> CurrentMoveTime() const = 0;
  virtual void SetCurrentMoveTime(std::int32_t ms) = 0;

  virtual bool IsEngineToMove() const = 0;
  // For the copy of a Memo Board pair, its main record; else null.
  virtual ClockGame* MemoMainGame() { return nullptr; }

  // Services of the flag fall and the tick.
  virtual void FinishGame(int result) = 0;
  // Closes an open promotion chooser as if confirmed; true when one was open.
  virtual bool ClosePromotionDialog() { return false; }
  // Shows the self-closing notice (text 9 or 62) and, for an online game,
  // sends the opponent the time-out check.
  virtual void ShowTimeElapsedNotice(int side, int textId) = 0;
  virtual void RunMiniGameTimerSteps() {}
  virtual void SendMentorStatusRequest() {}
};

// True when White is to move by the cursor: the start side at an even ply.
bool ClockWhiteToMove(ClockGame& game);
// The side's completed moves: half the cursor ply, rounded up for the side
// that made the game's first move.
int CompletedMoves(ClockGame& game, bool white);

// Loads both clocks from the slots and replays the stored move times.
void ResetClocks(ClockGame& game);
// `ResetClocks`, then the move period of the side to move starts now.
bool StartMoveTimer(ClockGame& game);
void PauseClock(ClockGame& game);
void ResumeClock(ClockGame& game);
bool IsClockPaused(ClockGame& game);
// After a move was added: closes the mover's period, starts the opponent's and
// returns the move's time (a time already stored in the move stays).
std::int32_t SwitchClock(ClockGame& game);
// Before the cursor's move is taken back: gives the mover its time back.
void RestoreClockAfterTakeBack(ClockGame& game);
// The time the side to move has spent on its turn so far; 0 while the clocks
// stand still (sandbox, stopped clocks, a finished game).
std::int32_t TurnTimeSpent(ClockGame& game);
// After a take-back: the time the side that was to move had spent on its turn
// (`TurnTimeSpent` before the take-back) is counted on that side's move now at
// the cursor, so that replaying the move taken back gives none of it back.
void KeepTurnTimeAfterTakeBack(ClockGame& game, std::int32_t spent);
// A move replayed after a take-back: the time its mover spent on the turn
// since (`TurnTimeSpent` before the replay) is added to the move's stored time.
void AddTurnTimeToReplayedMove(ClockGame& game, std::int32_t spent);
std::int32_t MoveTimeElapsed(ClockGame& game);
std::int32_t MoveTimeOffset(ClockGame& game);
void SetMoveTimeOffset(ClockGame& game, std::int32_t ms);
void RestartEngineMoveTimer(ClockGame& game);
// `white` is 1 for White, any other value Black.
std::int32_t ClockUsedTime(ClockGame& game, int white);
std::int32_t ClockTimeLeft(ClockGame& game, int white);
// The flag-fall test for side 16 or 32.
bool IsTimeExpired(ClockGame& game, int side);
// Whether the side's fallen flag loses the game: with a binding clock, and in
// a game of the play rooms on this computer whose clock has a time to run out
// of; elsewhere (a casual online game, a room's own game) only the notice says
// so.
bool FlagFallLoses(ClockGame& game, bool white);
void AnnounceTimeElapsed(ClockGame& game, int side);
// Brings the running clock up to date; a fallen binding flag ends the game.
void UpdateClocks(ClockGame* game, std::uint32_t now);

// The room timer's clock step: at most every 100 ms the clocks of the current
// game, once a second the mentor's status request.
class ClockTicker {
 public:
  void ClockTick(std::uint32_t now, ClockGame* current);

 private:
  std::uint32_t lastTenth_ = 0;
  std::uint32_t lastSecond_ = 0;
};

// The millisecond stopwatch: a high-resolution counter scaled to ms since `Init`.
class MillisecondStopwatch {
 public:
  struct Counter {
    std::int64_t frequency = 0;  // counts per second
    std::function<std::int64_t()> read;
  };
  static constexpr const char* kScaleErrorText = "Bad timer scale conversion!\r\n\n";
  static constexpr const char* kScaleErrorCaption = "Timer Resolution Error";

  // Without a counter, readings take the tick count as milliseconds.
  MillisecondStopwatch(std::optional<Counter> counter, std::function<std::uint32_t()> ticks);

  // False when the counter's scale came out 0 (1 count per ms is used then);
  // the caller shows kScaleErrorText.
  bool Init();
  std::int64_t Read();
  std::int64_t LastDifference() const { return difference_; }

 private:
  std::optional<Counter> counter_;
  std::function<std::uint32_t()> ticks_;
  std::int64_t perMs_ = 1;
  std::int64_t start_ = 0;
  std::int64_t latest_ = 0;
  std::int64_t current_ = 0;
  std::int64_t difference_ = 0;
};

// The program's stopwatch over the monotonic clock; main thread. False when
// the counter's scale came out 0 (the start-up reports it).
bool InitMilliseconds();
std::int64_t Milliseconds();
// The counter the program's stopwatch reads (tests give one of another scale);
// the monotonic clock's is the program's own.
void SetProgramMillisecondCounter(MillisecondStopwatch::Counter counter);
MillisecondStopwatch::Counter MonotonicMillisecondCounter();

}  // namespace qv
