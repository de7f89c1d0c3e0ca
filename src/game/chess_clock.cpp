/*
 * Keeps the thinking time of both players in a game and decides when a flag falls. Each clock
 * holds the time of its finished moves in used and that of the running turn in moveStart and
 * moveElapsed, with pauses kept apart. StartMoveTimer rebuilds both clocks from the stored move
 * times, SwitchClock books a finished move and starts the opponent, and RestoreClockAfterTakeBack
 * undoes that. ClockTicker drives UpdateClocks, which refreshes the running turn and ends the game
 * on time. The millisecond stopwatch at the end is independent of the game clocks.
 */
#include "game/chess_clock.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "chess/board.h"
#include "game/game_flags.h"

namespace qv {
namespace {

// Tick values wrap like the 32-bit tick count; their arithmetic is modular.
std::int32_t TickSum(std::int64_t value) {
  // Keeping the low 32 bits makes a difference right across the wrap: with a start of 2147483646
  // and a now of -2147483646, the raw result -4294967292 becomes 4 ms.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value & 0xFFFFFFFF));
}

// Used for time totals and time left, where wrapping would turn a very large positive value into a
// negative one; tick differences go through TickSum instead.
std::int32_t Saturated(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Gives the tick the same signed form as the stored moveStart and pauseStart, so that they can be
// subtracted directly.
std::int64_t Tick(std::uint32_t now) {
  return static_cast<std::int32_t>(now);
}

void ClearPause(ChessClock& clock) {
  clock.pauseStart = 0;
  clock.pausedTotal = 0;
  clock.pauseDelta = 0;
}

// Ends a pause inside the current period: the paused time is kept aside.
void EndPause(ChessClock& clock, std::uint32_t now) {
  if (!clock.IsPaused()) return;
  // With 2000 ms already paused, a pause begun at 10000 and ended at 13000 brings the total to
  // 5000. pauseDelta is then cleared because UpdateClocks subtracts it together with pausedTotal
  // and would count this pause twice.
  clock.pausedTotal = TickSum(std::int64_t{clock.pausedTotal} + Tick(now) - clock.pauseStart);
  clock.pauseDelta = 0;
  clock.pauseStart = 0;
}

// The clock of the player slot to move: White's when White is to move in the
// game or in the running analysis sandbox.
ChessClock& SideToMoveSlotClock(ClockGame& game) {
  return game.Clock(game.SideToMove() == kWhite || game.SandboxWhiteToMove());
}

// Moves in minutes: c moves per control, 0 counting as 1; with a second
// period every move from the c-th on shares base + second period, else each
// control adds the base time. A budget beyond 32 bits stays at 0x0FFFFFFF.
std::int64_t MovesInMinutesBudget(const ChessClock& clock, int moves) {
  // With 40 moves per control and a base of 7200000 ms, 39 completed moves give one base and 40
  // give two. With a second period of 3600000 ms, the 40th move raises the budget to 10800000,
  // where it stays.
  const std::int64_t perControl = clock.movesPerControl == 0 ? 1 : clock.movesPerControl;
  if (clock.secondPeriod != 0 && moves >= perControl)
    return std::int64_t{clock.base} + clock.secondPeriod;
  const std::int64_t budget = (moves / perControl + 1) * std::int64_t{clock.base};
  if (budget > std::numeric_limits<std::int32_t>::max() ||
      budget < std::numeric_limits<std::int32_t>::min())
    return kOverflowBudget;
  return budget;
}

// The moves whose control a flag test measures: all completed moves for the
// side to move; for the side that has just moved, the moves before that one,
// so that the move which completes a control is still measured against it.
int FlagTestMoves(ClockGame& game, bool white) {
  // When White has just played move 40, White's count is 40 but the test uses 39, so the move must
  // still fit into the first control's budget. The floor of 0 covers a side that has not moved
  // yet.
  const int moves = CompletedMoves(game, white);
  if (white == ClockWhiteToMove(game)) return moves;
  return std::max(moves - 1, 0);
}

}  // namespace

// Field by field counterpart of ClockFromImage; a field added to the clock has to be handled in
// both or it is lost on the round trip.
ClockImage ToClockImage(const ChessClock& clock) {
  ClockImage image;
  image.type = static_cast<std::uint32_t>(clock.type);
  image.pauseStart = clock.pauseStart;
  image.pauseDelta = clock.pauseDelta;
  image.pausedTotal = clock.pausedTotal;
  image.moveStart = clock.moveStart;
  image.moveElapsed = clock.moveElapsed;
  image.used = clock.used;
  image.base = clock.base;
  image.movesPerControl = clock.movesPerControl;
  image.flagNotice = clock.flagNotice ? 1 : 0;
  image.secondPeriod = clock.secondPeriod;
  return image;
}

ChessClock ClockFromImage(const ClockImage& image) {
  ChessClock clock;
  clock.type = static_cast<std::int32_t>(image.type);
  clock.pauseStart = image.pauseStart;
  clock.pauseDelta = image.pauseDelta;
  clock.pausedTotal = image.pausedTotal;
  clock.moveStart = image.moveStart;
  clock.moveElapsed = image.moveElapsed;
  clock.used = image.used;
  clock.base = image.base;
  clock.movesPerControl = image.movesPerControl;
  // Any nonzero value reads as true, though ToClockImage writes only 0 or 1.
  clock.flagNotice = image.flagNotice != 0;
  clock.secondPeriod = image.secondPeriod;
  return clock;
}

// Taken from the steady clock, so changes to the system time do not disturb running turns. The
// 32-bit value wraps after about 49.7 days.
std::uint32_t SystemTickCount() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms) & 0xFFFFFFFFu);
}

// Derived from the start side and the parity of the cursor ply, so it follows the position the
// cursor stands on. If Black starts and three plies are made, White is to move.
bool ClockWhiteToMove(ClockGame& game) {
  const bool whiteStarts = game.StartSide() == kWhite;
  return game.CursorPly() % 2 == 0 ? whiteStarts : !whiteStarts;
}

int CompletedMoves(ClockGame& game, bool white) {
  const int ply = std::max(game.CursorPly(), 0);
  const bool madeFirstMove = white == (game.StartSide() == kWhite);
  // The starting side gets the odd ply: after 5 plies it has completed 3 moves and the other side
  // 2.
  return madeFirstMove ? (ply + 1) / 2 : ply / 2;
}

// Loads each slot's time control afresh, then adds the stored move times up to the cursor to the
// clocks in turn. No turn is running afterwards, since moveStart is 0 on both clocks until
// StartMoveTimer sets one.
void ResetClocks(ClockGame& game) {
  if (game.Sandbox()) return;
  for (const bool white : {true, false}) {
    ChessClock& clock = game.Clock(white);
    const TimeControl control = game.SlotTimeControl(white);
    clock.type = control.type;
    clock.base = control.base;
    clock.movesPerControl = control.movesOrIncrement;
    clock.secondPeriod = control.secondPeriod;
    clock.used = 0;
    clock.moveStart = 0;
    clock.moveElapsed = 0;
    ClearPause(clock);
  }
  bool whiteMoves = game.StartSide() == kWhite;
  for (const std::int32_t time : game.MoveTimesFromStart(game.CursorPly())) {
    ChessClock& clock = game.Clock(whiteMoves);
    clock.used = TickSum(std::int64_t{clock.used} + time);
    whiteMoves = !whiteMoves;
  }
}

bool StartMoveTimer(ClockGame& game) {
  if (game.Sandbox()) return true;
  const std::uint32_t now = game.Now();
  ResetClocks(game);
  // Has to follow ResetClocks, which zeroes moveStart. Only the side to move gets a start time.
  game.Clock(ClockWhiteToMove(game)).moveStart = static_cast<std::int32_t>(now);
  return true;
}

void PauseClock(ClockGame& game) {
  if (game.Sandbox()) return;
  const auto now = static_cast<std::int32_t>(game.Now());
  ChessClock& clock = game.Clock(ClockWhiteToMove(game));
  // A second pause call keeps the first start time; replacing it would charge the time already
  // paused to the player.
  if (!clock.IsPaused()) clock.pauseStart = now;
  if (game.SandboxWhiteToMove()) {
    ChessClock& white = game.Clock(true);
    if (!white.IsPaused()) white.pauseStart = now;
  }
}

void ResumeClock(ClockGame& game) {
  if (game.Sandbox()) return;
  EndPause(game.Clock(ClockWhiteToMove(game)), game.Now());
}

// A sandbox counts as paused, because the functions that would run its clocks return early for it.
bool IsClockPaused(ClockGame& game) {
  return game.Sandbox() || game.Clock(true).IsPaused() || game.Clock(false).IsPaused();
}

// Expects the new move to be made already, so the mover is the side that is not to move. Returns
// the time booked for the move, or 0 when nothing was switched.
std::int32_t SwitchClock(ClockGame& game) {
  if (game.Sandbox()) return 0;
  const std::optional<std::int32_t> stored = game.CurrentMoveTime();
  if (!stored || (game.Flags() & kClocksStopped)) return 0;
  const std::uint32_t now = game.Now();
  const bool moverWhite = !ClockWhiteToMove(game);
  ChessClock& mover = game.Clock(moverWhite);
  // An open pause must be closed before the time is measured, since the formula below subtracts
  // only pausedTotal.
  EndPause(mover, now);

  std::int32_t time = *stored;
  // A time already stored with the move is kept; only 0 is measured. A turn started at 10000 with
  // 3000 ms paused and ended at 25000 stores 12000.
  if (time == 0) {
    time = TickSum(Tick(now) - mover.moveStart - mover.pausedTotal);
    game.SetCurrentMoveTime(time);
  }
  mover.used = TickSum(std::int64_t{mover.used} + time);
  // The turn is now part of used; leaving moveElapsed standing would count it twice in the time
  // left.
  mover.moveElapsed = 0;
  mover.moveStart = 0;
  ClearPause(mover);

  ChessClock& opponent = game.Clock(!moverWhite);
  opponent.moveElapsed = 0;
  // Uses the same tick that ended the mover's turn, so no time falls between the two turns.
  opponent.moveStart = static_cast<std::int32_t>(now);
  ClearPause(opponent);
  return time;
}

// The reverse of SwitchClock, with the mover found in the same way: the move's time leaves used,
// and the mover's turn starts afresh from now.
void RestoreClockAfterTakeBack(ClockGame& game) {
  if (game.Sandbox()) return;
  const std::optional<std::int32_t> time = game.CurrentMoveTime();
  if (!time || (game.Flags() & kClocksStopped)) return;
  const bool moverWhite = !ClockWhiteToMove(game);
  ChessClock& mover = game.Clock(moverWhite);
  mover.used = TickSum(std::int64_t{mover.used} - *time);
  mover.moveElapsed = 0;
  mover.moveStart = static_cast<std::int32_t>(game.Now());
  ClearPause(mover);

  ChessClock& other = game.Clock(!moverWhite);
  other.moveElapsed = 0;
  other.moveStart = 0;
  ClearPause(other);
}

// Time of the running turn without its pauses, 0 when the clocks stand. Read it before SwitchClock
// or RestoreClockAfterTakeBack, which both reset the turn's start.
std::int32_t TurnTimeSpent(ClockGame& game) {
  if (game.Sandbox() || (game.Flags() & kClocksStopped) || game.IsGameOver()) return 0;
  const ChessClock& clock = game.Clock(ClockWhiteToMove(game));
  if (clock.moveStart == 0) return 0;  // no turn under way
  const std::int64_t now = Tick(game.Now());
  // During a pause the open part is measured live. A turn begun at 10000 with 2000 ms paused
  // earlier and a pause open since 15000 has spent 3000 ms at tick 18000.
  const std::int64_t paused = std::int64_t{clock.pausedTotal} +
                              (clock.IsPaused() ? now - clock.pauseStart : clock.pauseDelta);
  return std::max(TickSum(now - clock.moveStart - paused), 0);
}

void KeepTurnTimeAfterTakeBack(ClockGame& game, std::int32_t spent) {
  const std::optional<std::int32_t> stored = game.CurrentMoveTime();
  if (spent <= 0 || !stored) return;
  // The time goes into both the stored move and used, so a later ResetClocks, which adds up stored
  // times, arrives at the same total.
  game.SetCurrentMoveTime(TickSum(std::int64_t{*stored} + spent));
  ChessClock& mover = game.Clock(!ClockWhiteToMove(game));
  mover.used = TickSum(std::int64_t{mover.used} + spent);
}

void AddTurnTimeToReplayedMove(ClockGame& game, std::int32_t spent) {
  const std::optional<std::int32_t> stored = game.CurrentMoveTime();
  // A time of 0 is measured by the clock switch itself.
  if (spent <= 0 || !stored || *stored == 0) return;
  // Only the stored time grows here; SwitchClock adds it to used when the move is played, so
  // adding it now would charge it twice.
  game.SetCurrentMoveTime(TickSum(std::int64_t{*stored} + spent));
}

// Measures the turn directly from the current tick, so it does not depend on how long ago
// UpdateClocks refreshed moveElapsed. The side comes from the game's own side to move, not from
// the cursor parity.
std::int32_t MoveTimeElapsed(ClockGame& game) {
  if (game.Sandbox()) return 0;
  const int side = game.SideToMove();
  if (side != kWhite && side != kBlack) return 0;
  const ChessClock& clock = game.Clock(side == kWhite);
  const std::int64_t now = Tick(game.Now());
  const std::int64_t paused = clock.IsPaused() ? now - clock.pauseStart : 0;
  return TickSum(now - clock.moveStart - (std::int64_t{clock.pausedTotal} + paused));
}

std::int32_t MoveTimeOffset(ClockGame& game) {
  return SideToMoveSlotClock(game).moveElapsed;
}

// For an engine's turn the offset is ignored and the turn restarts from 0. Otherwise the start is
// moved back: at tick 50000 an offset of 8000 gives a start of 42000, so counting goes on from
// 8000.
void SetMoveTimeOffset(ClockGame& game, std::int32_t ms) {
  if (game.IsEngineToMove()) {
    RestartEngineMoveTimer(game);
    return;
  }
  ChessClock& clock = SideToMoveSlotClock(game);
  clock.moveStart = TickSum(Tick(game.Now()) - ms);
  clock.moveElapsed = ms;
}

void RestartEngineMoveTimer(ClockGame& game) {
  if (game.Sandbox()) return;
  ChessClock& clock = SideToMoveSlotClock(game);
  clock.moveStart = TickSum(Tick(game.Now()) + clock.pauseDelta);
  clock.pausedTotal = 0;
  clock.pauseDelta = 0;
  clock.moveElapsed = 0;
}

// Adds the running turn to the finished moves. For this function and ClockTimeLeft, 1 means White
// and every other value Black.
std::int32_t ClockUsedTime(ClockGame& game, int white) {
  const ChessClock& clock = game.Clock(white == 1);
  return Saturated(std::int64_t{clock.used} + clock.moveElapsed);
}

// The result may be negative once the time is overrun; it is not cut off at 0.
std::int32_t ClockTimeLeft(ClockGame& game, int white) {
  const bool isWhite = white == 1;
  const ChessClock& clock = game.Clock(isWhite);
  const int moves = CompletedMoves(game, isWhite);
  const std::int64_t spent = std::int64_t{clock.used} + clock.moveElapsed;
  switch (clock.type) {
    case kTimeMovesInMinutes:
    case kTimeMovesInMinutesB:
      return Saturated(
          std::min<std::int64_t>(MovesInMinutesBudget(clock, moves) - spent, kMovesInMinutesLimit));
    case kTimeSecondsPerMove:
      // The full allowance is returned however long the turn has lasted.
      return clock.base;
    case kTimeMinutesPerGame:
    case kTimeMinutesPerGameB:
      return Saturated(clock.base - spent);
    // In this mode movesPerControl holds the increment in ms. With a base of 180000, 10 moves at
    // 2000 each and 60000 spent, 140000 remain.
    case kTimeFischer: {
      const std::int64_t increments =
          game.Sandbox() ? 0 : std::int64_t{moves} * clock.movesPerControl;
      return Saturated(clock.base + increments - spent);
    }
    // Time one side spends is added to the other: from a base of 300000, with 60000 spent here and
    // 40000 by the opponent, 280000 remain.
    case kTimeHourglass: {
      const ChessClock& opponent = game.Clock(!isWhite);
      return Saturated(clock.base + std::int64_t{opponent.used} + opponent.moveElapsed - spent);
    }
    default:
      return kNoLimitTimeLeft;
  }
}

// A clock at exactly 0 has not expired; it must go below. Seconds per move and unlimited play have
// no case here, so they do not expire, and neither does a game that already has a result.
bool IsTimeExpired(ClockGame& game, int side) {
  if (game.Result() != 0) return false;
  const bool white = side == kWhite;
  const ChessClock& clock = game.Clock(white);
  const std::int64_t spent = std::int64_t{clock.used} + clock.moveElapsed;
  bool expired = false;
  switch (clock.type) {
    case kTimeMovesInMinutes:
    case kTimeMovesInMinutesB:
      expired = MovesInMinutesBudget(clock, FlagTestMoves(game, white)) - spent < 0;
      break;
    case kTimeMinutesPerGame:
    case kTimeMinutesPerGameB:
      expired = clock.base - spent < 0;
      break;
    case kTimeFischer:
      // Each completed move of the side has earned its increment, whichever
      // side is to move; the same count as the time shown.
      expired =
          clock.base + std::int64_t{CompletedMoves(game, white)} * clock.movesPerControl - spent <
          0;
      break;
    case kTimeHourglass:
      // Only the opponent's finished moves count here. On this side's turn SwitchClock has set the
      // opponent's moveElapsed to 0, so the sum agrees with ClockTimeLeft.
      expired = clock.base - spent + game.Clock(!white).used < 0;
      break;
    default:
      break;
  }
  // An Internet player's overrun is not reported, so UpdateClocks does not end the game for that
  // slot.
  if (expired && game.SlotKind(white) == ClockGame::kInternetPlayerKind) return false;
  return expired;
}

// A binding clock decides on its own. Without it, only a plain game that is not online and has a
// positive base time is lost on time.
bool FlagFallLoses(ClockGame& game, bool white) {
  const std::uint32_t flags = game.Flags();
  if ((flags & kBindingClock) != 0) return true;
  return (flags & kPlainGame) != 0 && (flags & kOnlineGame) == 0 && game.Clock(white).base > 0;
}

void AnnounceTimeElapsed(ClockGame& game, int side) {
  const bool white = side == kWhite;
  ChessClock& clock = game.Clock(white);
  if (clock.flagNotice) return;
  // Set before the notice is shown, so a call made meanwhile cannot show it again. UpdateClocks
  // also stops testing this clock for a flag fall once it is set.
  clock.flagNotice = true;
  game.ShowTimeElapsedNotice(
      side, white ? ClockGame::kWhiteTimeElapsedText : ClockGame::kBlackTimeElapsedText);
}

void UpdateClocks(ClockGame* game, std::uint32_t now) {
  if (game == nullptr) return;
  // Comes before the early returns, so the mini game steps also run for sandboxes, stopped clocks
  // and finished games.
  game->RunMiniGameTimerSteps();
  if (game->Sandbox()) return;
  if (ClockGame* main = game->MemoMainGame()) game = main;
  if ((game->Flags() & kClocksStopped) || game->IsGameOver()) return;

  const bool white = ClockWhiteToMove(*game);
  ChessClock& clock = game->Clock(white);
  if (clock.IsPaused()) {
    // While paused only the length of the pause is updated; moveElapsed keeps its value, so the
    // time shown stands still.
    clock.pauseDelta = TickSum(Tick(now) - clock.pauseStart);
    return;
  }
  clock.moveElapsed =
      TickSum(Tick(now) - clock.moveStart - std::int64_t{clock.pauseDelta} - clock.pausedTotal);
  // Tested after moveElapsed is refreshed, so that the expiry test sees the turn up to this tick.
  if (clock.flagNotice || !FlagFallLoses(*game, white)) return;
  if (!IsTimeExpired(*game, white ? kWhite : kBlack)) return;
  // A promotion chooser is answered first; the flag falls on a later tick.
  if (game->ClosePromotionDialog()) return;
  game->FinishGame(white ? ClockGame::kWhiteLostOnTime : ClockGame::kBlackLostOnTime);
}

void ClockTicker::ClockTick(std::uint32_t now, ClockGame* current) {
  // A tick lower than the last one means that the count has wrapped: both marks restart there, and
  // this call does no updates.
  if (now < lastTenth_) {
    lastTenth_ = now;
    lastSecond_ = now;
    return;
  }
  // The comparison is strict, so at least 101 ms pass between updates. A null game is fine here
  // because UpdateClocks returns at once.
  if (now - lastTenth_ > 100) {
    lastTenth_ = now;
    UpdateClocks(current, now);
  }
  if (now - lastSecond_ > 1000) {
    lastSecond_ = now;
    if (current != nullptr) current->SendMentorStatusRequest();
  }
}

MillisecondStopwatch::MillisecondStopwatch(std::optional<Counter> counter,
                                           std::function<std::uint32_t()> ticks)
    : counter_(std::move(counter)), ticks_(std::move(ticks)) {}

// Must run before Read when there is a counter, since it sets the zero point and the scale. A
// frequency of 10000000 gives 10000 counts per ms; one below 1000 would give 0 and a division by
// zero, so 1 is used and false reports that readings are not in ms.
bool MillisecondStopwatch::Init() {
  if (!counter_) return true;
  bool scaleOk = true;
  perMs_ = counter_->frequency / 1000;
  if (perMs_ == 0) {
    perMs_ = 1;
    scaleOk = false;
  }
  start_ = counter_->read();
  latest_ = start_;
  current_ = 0;
  difference_ = 0;
  return scaleOk;
}

std::int64_t MillisecondStopwatch::Read() {
  // Without a counter the raw tick value is returned, not the time since Init, and no difference
  // is kept.
  if (!counter_) {
    current_ = ticks_ ? ticks_() : 0;
    difference_ = 0;
    return current_;
  }
  latest_ = counter_->read();
  // Measured from the start each time rather than from the last reading, so fractions dropped by
  // the division do not add up.
  const std::int64_t ms = (latest_ - start_) / perMs_;
  difference_ = ms - current_;
  current_ = ms;
  return current_;
}

namespace {

// Created on first use, which keeps it independent of the initialization order of other globals.
MillisecondStopwatch& ProgramStopwatch() {
  static MillisecondStopwatch stopwatch(MonotonicMillisecondCounter(), SystemTickCount);
  return stopwatch;
}

}  // namespace

MillisecondStopwatch::Counter MonotonicMillisecondCounter() {
  return MillisecondStopwatch::Counter{
      std::int64_t{std::chrono::steady_clock::period::den} / std::chrono::steady_clock::period::num,
      [] { return std::int64_t{std::chrono::steady_clock::now().time_since_epoch().count()}; }};
}

void SetProgramMillisecondCounter(MillisecondStopwatch::Counter counter) {
  // The new stopwatch has no start or scale yet, so InitMilliseconds has to be called again before
  // Milliseconds.
  ProgramStopwatch() = MillisecondStopwatch(std::move(counter), SystemTickCount);
}

bool InitMilliseconds() {
  return ProgramStopwatch().Init();
}

std::int64_t Milliseconds() {
  return ProgramStopwatch().Read();
}

}  // namespace qv
