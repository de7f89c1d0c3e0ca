/*
 * Runs the boards of a simultaneous exhibition, of which one is shown at a time. Moves for the
 * shown board go back to the caller, while those for hidden boards are played through the hooks;
 * draw offers and results for hidden boards wait in the board's pending and held fields until
 * Switch shows it. Two positions are tracked apart: the shown cursor, and the current board where
 * the host plays, which MarkHostAt moves together with the host's clocks. Steps that can finish a
 * board end in CheckAllOver, which reports the end of the exhibition once per list.
 */
#include "online/simul_exhibition.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "game/chess_clock.h"
#include "game/game_flags.h"
#include "game/game_record.h"

namespace qv {

std::optional<SimulPoints> SimulBoardPoints(GameRecord& game, std::string_view ownName, bool host,
                                            bool ratedSession) {
  const int result = game.result;
  // Aborted, adjourned and left games (14 to 17) rate nobody.
  if (result <= 0 || (result >= 14 && result <= 17)) return std::nullopt;
  SimulPoints points;
  points.white = PlayerName(&game, 1);
  points.black = PlayerName(&game, 0);
  // Names compare without regard to case, and an empty name matches nothing, so an unnamed local
  // user is not taken for an unnamed seat.
  auto same = [](std::string_view a, std::string_view b) {
    return !a.empty() && a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) ==
                    std::tolower(static_cast<unsigned char>(y));
           });
  };
  if (!same(ownName, points.white) && !same(ownName, points.black)) return std::nullopt;
  points.whiteRating = game.white.rating;
  points.blackRating = game.black.rating;
  points.result = result;
  // The session's rated setting counts just for the host's report; an opponent's report is marked
  // rated whatever ratedSession says.
  points.rated = host ? ratedSession : true;
  points.simul = host;
  return points;
}

SimulExhibition::SimulExhibition(SimulRole role, bool hostPlaysWhite, std::uint16_t ownId,
                                 std::uint16_t hostId, SimulHooks hooks)
    : role_(role),
      hostPlaysWhite_(hostPlaysWhite),
      ownId_(ownId),
      hostId_(hostId),
      hooks_(std::move(hooks)) {}

SimulExhibition::~SimulExhibition() {
  if (list_ != nullptr) SimulListDelete(list_, kSimulDeleteHeader);
}

// Takes ownership of the list: the destructor or the next call deletes it. The list held so far is
// deleted first, so the new one must be a different list, and board pointers obtained earlier are
// no longer valid. The per-board notes are cleared because they are keyed by ids from the old
// list.
void SimulExhibition::TakeBoards(SimulBoardList* list) {
  if (list_ != nullptr) SimulListDelete(list_, kSimulDeleteHeader);
  list_ = list;
  overReported_ = false;
  hostOffers_.clear();
  timeOutSent_.clear();
  if (list_ == nullptr) return;
  if (role_ == SimulRole::kOpponent) {
    if (SimulBoard* own = SimulListFindById(list_, ownId_))
      SimulListSeekNode(list_, own, kSimulShownCursor);
  }
}

std::uint16_t SimulExhibition::CurrentBoardId() const {
  const SimulBoard* board = SimulListCursor(list_, kSimulShownCursor);
  return board != nullptr ? board->boardId : kNextSimulBoard;
}

GameRecord* SimulExhibition::ShownGame() const {
  const SimulBoard* board = SimulListCursor(list_, kSimulShownCursor);
  return board != nullptr ? board->game : nullptr;
}

SimulBoard* SimulExhibition::Find(std::uint16_t boardId) const {
  return SimulListFindById(list_, boardId);
}

// True when White is to move and the host plays White, or Black is to move and the host plays
// Black.
bool SimulExhibition::HostToMove(const GameRecord* game) const {
  return game != nullptr && (game->sideToMove == kWhite) == hostPlaysWhite_;
}

// The game's own result comes first, then a held one. A held 5 on a running game makes the board
// count as over already, while the applied mark, -1, counts as 0 and leaves the answer to the
// game.
std::int32_t SimulExhibition::EffectiveResult(const SimulBoard& board) const {
  if (board.game != nullptr && board.game->result != 0) return board.game->result;
  return board.heldResult > 0 ? board.heldResult : 0;
}

bool SimulExhibition::Switch(std::uint16_t boardId, bool drawQuestionOpen) {
  if (list_ == nullptr) return false;
  SimulBoard* current = SimulListCursor(list_, kSimulShownCursor);
  if (current == nullptr) return false;
  // An opponent looks at the other boards only once its own game is over.
  if (role_ == SimulRole::kOpponent) {
    const SimulBoard* own = SimulListFindById(list_, ownId_);
    if (own != nullptr && EffectiveResult(*own) == 0) return false;
  }
  const bool automatic = boardId == kNextSimulBoard;
  SimulBoard* target = nullptr;
  if (automatic) {
    target = SimulListNextUnfinished(list_, kSimulShownCursor);
    // The cursor moves below, after the board being left is dealt with.
    SimulListSeekNode(list_, current, kSimulShownCursor);
  } else {
    // While the computer plays for the host, only the rotation picks boards.
    if (role_ == SimulRole::kHost && computerPlaysHost_) return false;
    target = SimulListFindById(list_, boardId);
  }
  // Up to here just the cursor has been touched, and it was put back, so a refusal leaves the
  // exhibition as it was.
  if (target == nullptr || target == current) return false;

  // A board picked by hand stops the rotation; an automatic step leaves the timer to PollTimer,
  // which decides by the return value.
  if (!automatic) DisarmTimer();
  // The open question is parked in the board's pending slot, replacing what was there, so that
  // coming back to the board asks it again.
  if (drawQuestionOpen) {
    current->pendingMove = MoveRecord{};
    current->pendingMove.flags = kSimulDrawOfferFlag;
    current->pendingFlag = 1;
  }
  // Both hooks run with the cursor still on the board being left, so CurrentBoardId and ShownGame
  // give the old board during them.
  if (hooks_.closeQuestions) hooks_.closeQuestions();
  if (hooks_.showGame) hooks_.showGame(target->game);
  SimulListSeekNode(list_, target, kSimulShownCursor);
  if (role_ == SimulRole::kHost) MarkHostAt(target);

  bool hostToMove = false;
  if (automatic) {
    if (hooks_.engineGo) hooks_.engineGo(target->game);
    hostToMove = HostToMove(target->game);
  }
  if (role_ == SimulRole::kHost && hooks_.sendSwitch) hooks_.sendSwitch(target->boardId);

  if (target->pendingFlag != 0) {
    // Cleared before the hooks run, so one that calls back into this object does not find the same
    // item waiting again.
    target->pendingFlag = 0;
    if ((target->pendingMove.flags & kSimulDrawOfferFlag) != 0) {
      if (hooks_.askDraw) hooks_.askDraw(target->game);
    } else if (hooks_.playMove && target->game != nullptr && target->game->result == 0) {
      hooks_.playMove(target->game, target->pendingMove);
    }
    target->pendingMove = MoveRecord{};
  }
  if (target->heldResult != 0 && target->heldResult != kSimulResultApplied) {
    const int result = target->heldResult;
    // Marked as applied before endGame is called. During that call the game may still have no
    // result, and the mark is what makes OnResult ignore a second result for the board.
    target->heldResult = kSimulResultApplied;
    if (hooks_.endGame && target->game != nullptr && target->game->result == 0)
      hooks_.endGame(target->game, result);
  }
  CheckAllOver();
  return hostToMove;
}

SimulMoveRoute SimulExhibition::OnMove(std::uint16_t boardId, std::uint16_t senderId,
                                       const MoveRecord& move) {
  SimulBoard* board = SimulListFindById(list_, boardId);
  // A held result closes the board to moves too, even though its game has not been ended yet.
  if (board == nullptr || board->game == nullptr || EffectiveResult(*board) != 0)
    return SimulMoveRoute::kDropped;
  // Only the two players seated at the board move there, each on its turn.
  const bool fromHost = senderId == hostId_;
  const bool fromOpponent = senderId == board->boardId && senderId != hostId_;
  if (!fromHost && !fromOpponent) return SimulMoveRoute::kDropped;
  // If the host plays White and White is to move, HostToMove is true and a move from the opponent
  // is dropped; after the host's move the roles swap.
  if (HostToMove(board->game) != fromHost) return SimulMoveRoute::kDropped;

  if (board == SimulListCursor(list_, kSimulShownCursor)) {
    // The host moves only where it plays: that board is the current one.
    if (fromHost) MarkHostAt(board);
    // Once this move is played the host's side is to move here, so the rotation must not carry the
    // view away.
    if (fromOpponent && role_ == SimulRole::kHost && computerPlaysHost_) DisarmTimer();
    return SimulMoveRoute::kShownBoard;
  }
  // What waits on the board is settled before the new move: a draw offer is reported as refused by
  // it, and a waiting move is played first to keep the moves in order.
  if (board->pendingFlag != 0) {
    if ((board->pendingMove.flags & kSimulDrawOfferFlag) != 0) {
      if (hooks_.drawRefusedByMove) hooks_.drawRefusedByMove(board->boardId);
    } else if (hooks_.playMove) {
      hooks_.playMove(board->game, board->pendingMove);
    }
    board->pendingFlag = 0;
    board->pendingMove = MoveRecord{};
  }
  const bool played = hooks_.playMove && hooks_.playMove(board->game, move);
  if (played && fromHost) MarkHostAt(board);
  // Done even when the new move was refused, because a waiting move played just above may have
  // passed the turn to the host.
  HoldHostClockIfAway(*board);
  if (!played) return SimulMoveRoute::kDropped;
  std::erase(hostOffers_, board->boardId);
  CheckAllOver();
  return SimulMoveRoute::kPlayedHidden;
}

bool SimulExhibition::OnDrawOffer(std::uint16_t boardId) {
  SimulBoard* board = SimulListFindById(list_, boardId);
  if (board == nullptr || EffectiveResult(*board) != 0) return false;
  if (board == SimulListCursor(list_, kSimulShownCursor)) return true;
  // The offer is stored as an empty move carrying the offer flag, which is the form Switch and
  // OnMove test for.
  board->pendingMove = MoveRecord{};
  board->pendingMove.flags = kSimulDrawOfferFlag;
  board->pendingFlag = 1;
  return false;
}

void SimulExhibition::OnSwitchCommand(std::uint16_t boardId) {
  if (SimulBoard* board = SimulListFindById(list_, boardId)) MarkHostAt(board);
}

// The host's clock counts only while the host sits at the board: a board
// without a move keeps the clock it was made with.
void SimulExhibition::MarkHostAt(SimulBoard* board) {
  SimulBoard* previous = SimulListCurrent(list_);
  // Marking the same board again does nothing, so a repeated switch command neither charges nor
  // resumes its clock a second time.
  if (board == nullptr || board == previous) return;
  auto hostClockShown = [this](const SimulBoard* b) {
    return b != nullptr && b->game != nullptr && b->game->result == 0 && HostToMove(b->game) &&
           b->game->CursorPly() > 0;
  };
  if (hostClockShown(previous)) {
    // The time used so far is charged before the pause. The result is then tested again, in case
    // the update ended the game.
    UpdateClocks(previous->game, previous->game->Now());
    if (previous->game->result == 0) PauseClock(*previous->game);
  }
  SimulListSetCurrent(list_, board->boardId);
  if (hostClockShown(board)) ResumeClock(*board->game);
}

void SimulExhibition::HoldHostClockIfAway(SimulBoard& board) {
  // The current field is nonzero on the board the host plays, and that board's clock must go on
  // running.
  if (board.game == nullptr || board.game->result != 0 || board.current != 0) return;
  if (HostToMove(board.game)) PauseClock(*board.game);
}

// The caller plays shown-board moves itself, so it must call this afterwards to get the steps
// OnMove does for hidden boards: withdrawing the host's offer and holding its clock.
void SimulExhibition::AfterShownMove() {
  SimulBoard* shown = SimulListCursor(list_, kSimulShownCursor);
  if (shown == nullptr) return;
  std::erase(hostOffers_, shown->boardId);
  HoldHostClockIfAway(*shown);
}

bool SimulExhibition::HostClockRuns(std::uint16_t boardId) const {
  const SimulBoard* board = SimulListFindById(list_, boardId);
  if (board == nullptr || board->game == nullptr || board->game->result != 0 ||
      !HostToMove(board->game))
    return false;
  return !board->game->Clock(hostPlaysWhite_).IsPaused();
}

void SimulExhibition::NoteHostDrawOffer() {
  const std::uint16_t id = CurrentBoardId();
  if (id == kNextSimulBoard) return;
  // An id is kept once, so offering twice on a board still leaves a single answer for
  // TakeHostDrawOffer to accept.
  if (std::find(hostOffers_.begin(), hostOffers_.end(), id) == hostOffers_.end())
    hostOffers_.push_back(id);
}

bool SimulExhibition::TakeHostDrawOffer(std::uint16_t boardId) {
  const auto it = std::find(hostOffers_.begin(), hostOffers_.end(), boardId);
  if (it == hostOffers_.end()) return false;
  hostOffers_.erase(it);
  return true;
}

std::vector<SimulOverdue> SimulExhibition::OverdueClocks(std::uint32_t nowMs,
                                                         std::int32_t allowanceMs) {
  std::vector<SimulOverdue> overdue;
  SimulListForEach(list_, [&](SimulBoard& board) {
    GameRecord* game = board.game;
    if (game == nullptr || EffectiveResult(board) != 0 || (game->flags & kClocksStopped) != 0)
      return;
    const bool host = HostToMove(game);
    // Works out the colour to move from who is to move. With a host playing Black, host to move
    // gives false (Black) and opponent to move gives true (White).
    const bool white = host == hostPlaysWhite_;
    // A paused clock cannot run out, which spares the host on boards it is away from.
    if (game->Clock(white).IsPaused()) return;
    if (std::find(timeOutSent_.begin(), timeOutSent_.end(), board.boardId) != timeOutSent_.end())
      return;
    UpdateClocks(game, nowMs);
    // The host's own flag falls at zero; an opponent's, which only reaches
    // the host over the link, once past the allowance.
    const std::int32_t limit = host ? 0 : -allowanceMs;
    // With an allowance of 3000, an opponent is reported at -3001 but not at -3000, and the host
    // at -1 but not at 0.
    if (game->result != 0 || ClockTimeLeft(*game, white ? 1 : 0) >= limit) return;
    timeOutSent_.push_back(board.boardId);
    overdue.push_back({board.boardId, white});
  });
  return overdue;
}

void SimulExhibition::OnResult(std::uint16_t boardId, int result) {
  SimulBoard* board = SimulListFindById(list_, boardId);
  if (board == nullptr || result <= 0 || EffectiveResult(*board) != 0 ||
      board->heldResult == kSimulResultApplied)
    return;
  if (board == SimulListCursor(list_, kSimulShownCursor)) {
    // Set before endGame, so a call back into OnResult from the hook finds the board already
    // decided.
    board->heldResult = kSimulResultApplied;
    if (hooks_.endGame) hooks_.endGame(board->game, result);
  } else {
    // The game stays open until the board is shown or the exhibition ends, yet EffectiveResult
    // counts the result from now on.
    board->heldResult = result;
  }
  CheckAllOver();
}

// The game must already have its result, since the applied mark set here adds nothing to the
// score: EffectiveResult then reads the game alone. The mark also makes a later OnResult for this
// board do nothing.
void SimulExhibition::OnGameEnded(std::uint16_t boardId) {
  SimulBoard* board = SimulListFindById(list_, boardId);
  if (board == nullptr) return;
  board->heldResult = kSimulResultApplied;
  board->pendingFlag = 0;
  board->pendingMove = MoveRecord{};
  std::erase(hostOffers_, boardId);
  CheckAllOver();
}

SimulCounts SimulExhibition::Counts() const {
  SimulCounts counts;
  SimulListForEach(list_, [&](SimulBoard& board) {
    const std::int32_t result = EffectiveResult(board);
    if (result == 0) return;
    const int winner = SimulWinner(result);
    // SimulWinner gives 0 for a draw and 1 for White. A White win with the host playing Black
    // compares true with false and counts as a loss.
    if (winner == 0)
      ++counts.draws;
    else if ((winner == 1) == hostPlaysWhite_)
      ++counts.wins;
    else
      ++counts.losses;
  });
  return counts;
}

bool SimulExhibition::AllOver() const {
  // An empty list is not over; without the count test, an exhibition with no boards could be
  // reported as finished.
  return list_ != nullptr && list_->count > 0 && Counts().AllOver(list_->count);
}

void SimulExhibition::CheckAllOver() {
  if (overReported_ || !AllOver()) return;
  // Set before the hooks below, because ending a game there can lead back here through
  // OnGameEnded.
  overReported_ = true;
  DisarmTimer();
  // Counted before the held results are applied: a board marked as applied whose game has no
  // result yet would count as unfinished.
  const SimulCounts counts = Counts();
  // Nothing is left to hold back once every board is over: each board's
  // game takes its result, so that every game is stored with it.
  SimulListForEach(list_, [this](SimulBoard& board) {
    if (board.heldResult <= 0) return;
    const int result = board.heldResult;
    board.heldResult = kSimulResultApplied;
    if (hooks_.endGame && board.game != nullptr && board.game->result == 0)
      hooks_.endGame(board.game, result);
  });
  if (hooks_.allOver) hooks_.allOver(counts);
}

void SimulExhibition::ArmTimer(std::uint32_t nowMs) {
  if (role_ != SimulRole::kHost || !computerPlaysHost_ || list_ == nullptr) return;
  timerArmed_ = true;
  timerDue_ = nowMs + kSimulTimerIntervalMs;
}

// For example, with the clock at 4294967000 and a due time of 500 after the wrap, the signed
// difference is -796 and the poll waits.
void SimulExhibition::PollTimer(std::uint32_t nowMs) {
  // Signed difference: the millisecond clock may wrap. One step a poll,
  // however late the poll comes.
  if (!timerArmed_ || static_cast<std::int32_t>(nowMs - timerDue_) < 0) return;
  // Counted from this poll and not from the missed due time, so a late poll does not make the
  // following steps bunch up.
  timerDue_ = nowMs + kSimulTimerIntervalMs;
  // A refused step, or one landing where the opponent is to move, returns false and the rotation
  // goes on.
  if (Switch(kNextSimulBoard)) DisarmTimer();
}

}  // namespace qv
