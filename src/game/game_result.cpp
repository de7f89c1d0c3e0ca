/*
 * Decides whether a position or a game has ended and why, and carries a finished game through to
 * what the user sees. One rule order serves both a live game, read from its move tree, and a flat
 * list of moves; the two differ in how they look back for repetitions and the 50-move count.
 * Resignations and agreed draws pass through FinishGame, which stores the code and then takes one
 * branch by the game's flags. Tournament and rated games are queued there for one shared timer,
 * whose callback does their end processing later on the GUI thread.
 */
#include "game/game_result.h"

#include <algorithm>
#include <mutex>
#include <span>
#include <string>

#include "app/window_table.h"
#include "chess/variants.h"
#include "game/engine/engine_player.h"
#include "game/game_cursor.h"
#include "game/game_events.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "game/personality.h"
#include "game/players/game_end_processing.h"
#include "game/submit_move.h"
#include "platform/gui_thread.h"

namespace qv {
namespace {

// Anything but White counts as Black, so callers that read squares must drop empty ones first, as
// CountMaterial does.
int SideIndex(int colour) {
  return colour == kWhite ? 0 : 1;
}

// With no service installed the local player counts as allowed to move.
bool LocalPlayerMayMove(GameRecord* game) {
  return !Services().CanLocalPlayerMove || Services().CanLocalPlayerMove(game);
}

// A null text, as GameResultText gives for a running game, leaves the status line as it is.
void ShowResultOnStatusLine(GameRecord* game, const char* text) {
  if (text == nullptr || !LocalPlayerMayMove(game)) return;
  if (Services().ShowStatusText) Services().ShowStatusText(0, text);
}

void ShowResultBox(const std::string& text) {
  if (Services().ShowModelessMessageBoxTimed)
    Services().ShowModelessMessageBoxTimed(text, kMbOk, 120);
}

// The end-of-game timer and the games waiting for it.
struct EndOfGameTimer {
  // Holds a real timer id only while `running` is true; without a timer service it is just 1.
  std::uintptr_t id = 0;
  bool running = false;
  // Guids, not pointers: a game may be destroyed while it waits, and the callback then finds
  // nothing for its guid and skips it.
  std::vector<GameGuid> games;
};

EndOfGameTimer& Timer() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static EndOfGameTimer timer;
  return timer;
}

// The waiting games stay listed, because StartEndOfGameTimer also calls this merely to restart the
// interval.
void KillEndOfGameTimer() {
  EndOfGameTimer& timer = Timer();
  if (timer.running && Services().KillThreadTimer) Services().KillThreadTimer(timer.id);
  timer.running = false;
  timer.id = 0;
}

// Restarts the full interval for the games already waiting too, so games that finish close
// together are handled in one firing.
void StartEndOfGameTimer(const GameGuid& game) {
  EndOfGameTimer& timer = Timer();
  KillEndOfGameTimer();
  // A game that finishes twice before the timer fires is listed once, so its end processing is not
  // run twice.
  if (std::find(timer.games.begin(), timer.games.end(), game) == timer.games.end())
    timer.games.push_back(game);
  timer.id = Services().SetThreadTimer ? Services().SetThreadTimer(250, &EndOfGameTimerProc) : 1;
  timer.running = true;
}

// The placement key and castling byte of the position after a node's move
// (for the root, the start position).
struct PositionKey {
  // The side to move is not part of the key. The repetition walks make up for it by comparing only
  // positions an even number of half-moves apart.
  std::int32_t hash = 0;
  std::uint8_t castling = 0;
  bool operator==(const PositionKey&) const = default;
};

}  // namespace

// --- result rules ---

namespace {

// The result the position reached decides, side to move, with drawRule()
// giving DrawRuleState's answer for the way there.
template <typename DrawRule>
int ResultOfPosition(const Board88& position, int side, DrawRule drawRule) {
  // The legal-move and check tests work on a copy, so the caller's position stays as it was.
  Board88 board = position;
  // Without a legal move, a check means mate. A stalemate that the variant does not accept as an
  // end falls through to the material and draw rules below.
  if (!HasAnyLegalMove(board, side)) {
    if (IsInCheck(board, kWhite)) return kWhiteCheckmated;
    if (IsInCheck(board, kBlack)) return kBlackCheckmated;
    // The turn variants may keep a stalemated game going (types 6 to 10).
    if (VariantStalemateEnds(board, side)) return kDrawStalemate;
  }
  const int material = InsufficientMaterial(&position);
  if (material > 0) {
    // Progressive (Italian) chess ends only for the barest material, and not
    // for a player who moved out of check.
    if (VariantInsufficientMaterialEnds(material)) return kDrawInsufficientMaterial;
    if (CurrentVariantType() == kProgressiveItalian) return kResultRunning;
  }
  // Asked last because it walks back through the moves; mate, stalemate and decisive material are
  // settled without it.
  switch (drawRule()) {
    case 2:
      return kDraw50MoveRule;
    case 3:
      // In the progressive variants a repetition ends nothing.
      return VariantRepetitionEnds() ? kDrawRepetition : kResultRunning;
    default:
      return kResultRunning;
  }
}

}  // namespace

// Judges the position at the tree's cursor without storing the result. Null gives -1 rather than
// 0, so a missing game is not taken for a running one.
int ComputeGameResult(GameRecord* game) {
  if (game == nullptr) return -1;
  const int ply = TreeCursorPly(game->tree);
  // The side follows from the parity of the ply: with Black starting, ply 3 is odd, so White is to
  // move.
  const int side = ply % 2 == 0 ? game->startSide : OtherSide(game->startSide);
  return ResultOfPosition(game->board, side, [game] { return DrawRuleState(game); });
}

// `moves` must be the whole line from startBoard to `board`, since its length decides the side to
// move. No tree or lock is involved.
int ComputeMainLineResult(const Board88& startBoard, int startSide, const Board88& board,
                          std::span<const MoveRecord> moves) {
  const int side = moves.size() % 2 == 0 ? startSide : OtherSide(startSide);
  return ResultOfPosition(board, side,
                          [&] { return MainLineDrawRuleState(startBoard, board, moves); });
}

// The stored result comes first: after a resignation or a time loss the position itself may still
// be playable. Null counts as over, so callers can refuse to act on it.
bool IsGameOver(GameRecord* game) {
  return game == nullptr || game->result != 0 || ComputeGameResult(game) != 0;
}

// Null means there is nothing to announce, as for 0 (still running) or an unlisted code; callers
// must test for it. The texts are literals and are not to be freed.
const char* GameResultText(int code) {
  switch (code) {
    case 1:
      return "White is Checkmated";
    case 2:
      return "Black is Checkmated";
    case 3:
      return "Draw by Stalemate";
    case 4:
      return "Draw by Threefold Repetition";
    case 5:
      return "Draw by 20-Move Rule";
    case 6:
      return "Draw by 50-Move Rule";
    case 7:
      return "Draw by 100-Move Rule";
    case 8:
      return "Draw by Insufficient Material";
    case 9:
      return "Draw by Agreement";
    case 10:
      return "White Resigned";
    case 11:
      return "Black Resigned";
    case 12:
    case 22:
      return "White Lost on Time";
    case 13:
    case 23:
      return "Black Lost on Time";
    case 15:
    case -1:
      return "Game Adjourned";
    case 16:
      return "Game Aborted";
    case 17:
      return "White Player Disconnected";
    case -2:
      return "Not Played";
    default:
      return nullptr;
  }
}

// Gives 1 for a win, 0 for a loss, 2 for a draw, 3 for an adjourned game and 4 for the rest, seen
// from the side asked about. Code 10, White resigned, gives 0 when `white` is 1 and 1 for any
// other value.
int ResultForSide(int code, int white) {
  const bool isWhite = white == 1;
  switch (code) {
    case 1:
    case 10:
    case 12:
      return isWhite ? 0 : 1;
    case 2:
    case 11:
    case 13:
      return isWhite ? 1 : 0;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
      return 2;
    case 15:
      return 3;
    default:
      return 4;
  }
}

// Null gives 0, the same as a running game, unlike ComputeGameResult's -1.
int GameResultOf(const GameRecord* game) {
  return game != nullptr ? game->result : 0;
}

// Stores the code and nothing more: no event, no message and no unsaved mark. Ending a game in
// play goes through FinishGame.
void SetGameResult(GameRecord* game, int code) {
  if (game != nullptr) game->result = code;
}

// `men` leaves out the king and `minors` counts knights and bishops together. `bishopSquare` keeps
// the last bishop met, so it identifies a bishop only where the side has exactly one.
void CountMaterial(const Board88& board, MaterialCount& out) {
  out = MaterialCount{};
  for (int square = 0; square < 128; ++square) {
    if (!OnBoard(square)) continue;
    const int piece = board[square];
    const int colour = ColourOf(piece);
    const int kind = KindOf(piece);
    // Drops empty squares and also keeps `kind` within the bounds of the `pieces` array indexed
    // below.
    if ((colour != kWhite && colour != kBlack) || kind > kPawn) continue;
    const int s = SideIndex(colour);
    ++out.pieces[s][kind];
    if (kind != kKing) ++out.men[s];
    if (kind == kKnight || kind == kBishop) ++out.minors[s];
    if (kind == kBishop) out.bishopSquare[s] = square;
  }
}

namespace {
// Both users treat the two square colours alike, so what matters is that bishops on the same
// colour get the same answer.
bool LightSquare(int square) {
  return (RowOf(square) + FileOf(square)) % 2 == 0;
}
bool HasHeavyOrPawn(const MaterialCount& count, int s) {
  return count.pieces[s][kPawn] + count.pieces[s][kRook] + count.pieces[s][kQueen] > 0;
}
}  // namespace

// The value grades how bare the board is: 1 for two lone kings, 2 for a single minor piece in all,
// 3 for one bishop each on the same square colour. 0 means play can go on; two knights against a
// bare king give w = 2, b = 0 and so 0. Null gives -1.
int InsufficientMaterial(const Board88* board) {
  if (board == nullptr) return -1;
  MaterialCount count;
  CountMaterial(*board, count);
  if (HasHeavyOrPawn(count, 0) || HasHeavyOrPawn(count, 1)) return 0;
  const int w = count.minors[0];
  const int b = count.minors[1];
  if (w == 0 && b == 0) return 1;
  if ((w == 0 && b == 1) || (w == 1 && b == 0)) return 2;
  // Both bishop counts must be 1 before the squares are compared; with a knight on one side, that
  // side's bishopSquare would mean nothing.
  if (w == 1 && b == 1 && count.pieces[0][kBishop] == 1 && count.pieces[1][kBishop] == 1 &&
      LightSquare(count.bishopSquare[0]) == LightSquare(count.bishopSquare[1]))
    return 3;
  return 0;
}

// Looks at piece counts, not at whether mate can be forced: a knight against a king and pawn gives
// true, because the enemy's own man may block his king's escape.
bool SideHasMatingMaterial(const Board88& board, int side) {
  MaterialCount count;
  CountMaterial(board, count);
  const int s = SideIndex(side);
  const int other = 1 - s;
  if (count.men[s] == 0) return false;
  // A lone knight or bishop cannot mate a bare king.
  if (count.men[s] == 1 && count.minors[s] == 1 && count.men[other] == 0) return false;
  return true;
}

namespace {

// A move record keeps the castling rights from before its move, so the rights after `node` are
// read from the move that follows it. At the cursor nothing follows, and the game's board, which
// matches the cursor, supplies them.
PositionKey KeyAfter(const GameRecord* game, const MoveTreeNode* node,
                     const MoveTreeNode* following) {
  PositionKey key;
  if (node->move == nullptr) {  // the root: the start position
    key.hash = PositionHash(game->startBoard);
    key.castling = game->startBoard[kCastlingIndex];
  } else {
    key.hash = node->record.positionHash;
    key.castling =
        following != nullptr ? following->record.undoCastling : game->board[kCastlingIndex];
  }
  return key;
}

// Threefold repetition of the position after `node` (whose following move on
// the way to the cursor is `following`, null at the cursor): the nodes of the
// reversible stretch before it are read through their parent links, the
// cursor is never moved.
bool RepetitionAt(const GameRecord* game, const MoveTreeNode* node, const MoveTreeNode* following) {
  if (node == nullptr || node->move == nullptr) return false;
  const PositionKey key = KeyAfter(game, node, following);
  int count = 1;
  const MoveTreeNode* next = node;
  int step = 0;
  // `next` trails one node behind `at`, so it is the move played from `at`. With both knights
  // going out and back twice, the position at ply 8 matches ply 4 at step 4 and the root at step
  // 8, which makes three.
  for (const MoveTreeNode* at = node->parent; at != nullptr; next = at, at = at->parent) {
    // The move leading away from `at` was a capture: nothing before it repeats.
    if (next->record.flags & kMoveCapture) break;
    ++step;
    // At odd steps the other side is to move, so an equal placement there is no repetition.
    if (step % 2 == 0 && KeyAfter(game, at, next) == key) ++count;
    if (count >= 3) return true;
    if (at->move == nullptr) break;
  }
  return false;
}

}  // namespace

// Tests only the position at the cursor, while DrawRuleState also looks at the ones before it.
bool IsThreefoldRepetition(GameRecord* game) {
  if (game == nullptr || game->tree == nullptr) return false;
  std::lock_guard<std::recursive_mutex> guard(game->tree->lock);
  return RepetitionAt(game, game->tree->cursor, nullptr);
}

// Returns 3 for a repetition, 2 for the 50-move rule and 0 for neither. It walks back from the
// cursor until a capture or pawn move and tests each position on the way, so a repetition
// completed at ply 8 is still reported after a quiet move at ply 9.
int DrawRuleState(GameRecord* game) {
  if (game == nullptr || game->tree == nullptr || game->tree->cursor == nullptr) return 0;
  std::lock_guard<std::recursive_mutex> guard(game->tree->lock);
  // Moves are taken back on this copy; the game's board and cursor stay in step.
  Board88 board = game->board;
  int i = 1;
  const MoveTreeNode* following = nullptr;
  for (const MoveTreeNode* node = game->tree->cursor; node != nullptr && node->move != nullptr;
       following = node, node = node->parent) {
    const MoveRecord& move = node->record;
    if (move.flags & kMoveCapture) return 0;
    if (RepetitionAt(game, node, following)) return 3;
    UnmakeMove(move, board);
    // Read after the move is taken back, so a promotion shows the pawn on its starting square and
    // ends the stretch like any other pawn move.
    if (KindOf(board[move.from]) == kPawn) return 0;
    // `i` is 1 for the latest move, so 2 is returned at the hundredth half-move in a row without a
    // capture or pawn move, 50 by each side.
    if (i >= 100) return 2;
    ++i;
  }
  return 0;
}

// The flat-list twin of DrawRuleState, with the same tests in the same order; a rule changed in
// one must be changed in the other, or a stored line and a live game will end differently. An
// empty list gives 0.
int MainLineDrawRuleState(const Board88& startBoard, const Board88& board,
                          std::span<const MoveRecord> moves) {
  const int n = static_cast<int>(moves.size());
  // Moves tail..n-1 take nothing: no position before the last capture can
  // come again, and only the positions after moves tail-1..n-1 are compared
  // (tail-1 = -1 is the start). Their keys are read walking back from the end.
  int tail = n;
  while (tail > 0 && (moves[static_cast<std::size_t>(tail - 1)].flags & kMoveCapture) == 0)
    --tail;
  // One key for each position from tail-1 to n-1. With five moves and the last capture at index 1,
  // tail is 2 and the four keys stand for k = 1 to 4, with key(1) in element 0.
  std::vector<PositionKey> keys(static_cast<std::size_t>(n - tail + 1));
  auto key = [&](int k) -> PositionKey& { return keys[static_cast<std::size_t>(k - tail + 1)]; };
  {
    Board88 back = board;
    for (int k = n - 1; k >= tail - 1 && k >= 0; --k) {
      // The hash is taken before move k is undone, so it belongs to the position after that move.
      key(k).hash = PositionHash(back);
      // The castling rights after move k: those the next move found, or at
      // the end the board's own.
      key(k).castling =
          k + 1 < n ? moves[static_cast<std::size_t>(k + 1)].undoCastling : board[kCastlingIndex];
      UnmakeMove(moves[static_cast<std::size_t>(k)], back);
    }
    // The start position has a slot only when no move captured; with a larger tail, index -1 would
    // lie outside `keys`.
    if (tail == 0) key(-1) = PositionKey{PositionHash(startBoard), startBoard[kCastlingIndex]};
  }
  auto repeatedAt = [&](int k) {
    const PositionKey& at = key(k);
    int count = 1;
    int step = 0;
    for (int before = k - 1; before >= -1; --before) {
      // Besides ending the reversible stretch, this stop keeps `before` from falling below tail-1,
      // where no key exists.
      if (moves[static_cast<std::size_t>(before + 1)].flags & kMoveCapture) break;
      ++step;
      if (step % 2 == 0 && key(before) == at) ++count;
      if (count >= 3) return true;
    }
    return false;
  };
  Board88 back = board;
  int i = 1;
  for (int k = n - 1; k >= 0; --k) {
    const MoveRecord& move = moves[static_cast<std::size_t>(k)];
    if (move.flags & kMoveCapture) return 0;
    if (repeatedAt(k)) return 3;
    UnmakeMove(move, back);
    if (KindOf(back[move.from]) == kPawn) return 0;
    if (i >= 100) return 2;
    ++i;
  }
  return 0;
}

// Returns one bit for each oddity found in the position, such as a wrong number of kings or a pawn
// on an end row, and 0 when there is none.
std::uint32_t MaterialCensus(const Board88& board) {
  MaterialCount count;
  CountMaterial(board, count);
  std::uint32_t bits = 0;
  int bishopsOnColour[2][2] = {};
  for (int square = 0; square < 128; ++square) {
    if (!OnBoard(square)) continue;
    const int piece = board[square];
    const int colour = ColourOf(piece);
    const int kind = KindOf(piece);
    if ((colour != kWhite && colour != kBlack) || kind > kPawn) continue;
    if (kind == kPawn && RowOf(square) == 0) bits |= kCensusPawnOnEighth;
    if (kind == kPawn && RowOf(square) == 7) bits |= kCensusPawnOnFirst;
    if (kind == kBishop) ++bishopsOnColour[SideIndex(colour)][LightSquare(square) ? 0 : 1];
  }
  if (count.pieces[0][kKing] != 1) bits |= kCensusWhiteKings;
  if (count.pieces[1][kKing] != 1) bits |= kCensusBlackKings;
  if (count.pieces[0][kPawn] > 8) bits |= kCensusWhitePawns;
  if (count.pieces[1][kPawn] > 8) bits |= kCensusBlackPawns;
  // The king is not in `men`, so it is added back before comparing with a full set of 16.
  if (count.men[0] + count.pieces[0][kKing] > 16) bits |= kCensusWhiteMen;
  if (count.men[1] + count.pieces[1][kKing] > 16) bits |= kCensusBlackMen;
  for (int s = 0; s < 2; ++s) {
    const int* p = count.pieces[s];
    // Each piece beyond the starting set must have come from a pawn, so missing pawns pay for
    // extras. Seven pawns and two queens give 8 - 7 - 1 = 0, which is possible; eight pawns and
    // two queens give -1 and set the bit.
    int budget = 8 - p[kPawn];
    if (p[kQueen] > 1) budget -= p[kQueen] - 1;
    if (p[kRook] > 2) budget -= p[kRook] - 2;
    if (p[kBishop] > 2) budget -= p[kBishop] - 2;
    if (p[kKnight] > 2) budget -= p[kKnight] - 2;
    if (budget < 0) bits |= s == 0 ? kCensusWhitePromotions : kCensusBlackPromotions;
    for (int c = 0; c < 2; ++c) {
      if (bishopsOnColour[s][c] > 9) bits |= kCensusWhitePromotions;
      if (p[kPawn] == 8 && bishopsOnColour[s][c] == 2) bits |= kCensusWhitePromotions;
    }
  }
  if (IsInCheck(board, kWhite) && IsInCheck(board, kBlack)) bits |= kCensusBothInCheck;
  return bits;
}

// Zero covers mate and stalemate alike; a caller that must tell them apart needs a check test too.
int CountLegalMoves(const Board88& board, int side) {
  Board88 copy = board;
  MoveList moves;
  GenerateLegalMoves(copy, moves, side);
  return moves.count;
}

// --- game end ---

namespace {

// views: the room shows the game, so its result goes on the status line.
void FinishGameWithViews(GameRecord* game, int code, bool views) {
  if (game == nullptr) return;
  // A result the saved copy does not hold yet (a resignation, a draw, a
  // flag fall after the last save) makes the game unsaved again.
  if (game->result != code) game->unsavedMoves = true;
  game->result = code;
  const char* text = GameResultText(code);
  GameServices& services = Services();

  if (views && !(game->flags & (kDrillGame | kCorrespondenceGame)))
    ShowResultOnStatusLine(game, text);

  // Online games are handed over whole: no event is published here and no timer or box follows.
  if (game->flags & kOnlineGame) {
    if (services.OnlineGameOver) services.OnlineGameOver(code, 1, game);
    return;
  }

  // Published after the result is stored, so listeners that read the game find the new code.
  PublishGameEvent(game, kEventGameStateChanged);

  if (game->flags & (kTournamentGame | kRatedGame)) {
    // Adjourned and aborted games are not queued, so they get no end processing from the timer.
    if (code != kGameAdjourned && code != kGameAborted) StartEndOfGameTimer(game->guid);
    return;
  }
  if (game->flags & kEndgameDrillGame) {
    if (services.CancelEndgameDrill) services.CancelEndgameDrill();
    if (text != nullptr) ShowResultBox(text);
    return;
  }
  // These kinds end quietly: the event has gone out, but no box is shown and no player record is
  // updated.
  if (game->flags &
      (kDrillGame | kScriptedGame | kCurriculumDrillGame | kLessonPlayerGame | kPositionGame))
    return;
  if (game->flags & kSimulGame) {
    int victories = 0, draws = 0, defeats = 0, boards = 0;
    if (services.SimulBoardCounts) services.SimulBoardCounts(victories, draws, defeats, boards);
    const std::string summary = "That makes " + std::to_string(victories) + " victories,  " +
                                std::to_string(draws) + " draws and " + std::to_string(defeats) +
                                " defeats from the total of " + std::to_string(boards) + " matches";
    const std::string message = std::string(text != nullptr ? text : "") + ".\r" + summary + ".";
    if (services.ShowMessageBox) services.ShowMessageBox(message, kMbOk);
    if (services.NextSimulBoard) services.NextSimulBoard(game);
    return;
  }

  const std::string resultText = text != nullptr ? text : "";
  const bool tutorialShown =
      services.CasualTutorialPanelShown && services.CasualTutorialPanelShown();
  const bool humanVersusEngine =
      (game->white.kind == kHumanPlayer && game->black.kind == kEnginePlayer) ||
      (game->white.kind == kEnginePlayer && game->black.kind == kHumanPlayer);
  // Remembers that the panel has had this result, so the later call does not tell it twice.
  bool told = false;
  if (tutorialShown && humanVersusEngine && services.CasualGameOnGameEnd) {
    services.CasualGameOnGameEnd(game, resultText);
    told = true;
  }
  // The panel has already been told of a human against engine game at this point, because a true
  // return here ends the work with no result box.
  if (UpdatePlayerRecordAfterGame(game)) return;
  if (tutorialShown) {
    if (!told && services.CasualGameOnGameEnd) services.CasualGameOnGameEnd(game, resultText);
    return;
  }
  if (text != nullptr) ShowResultBox(resultText);
}

}  // namespace

void FinishGame(GameRecord* game, int code) {
  FinishGameWithViews(game, code, true);
}

// Leaves out just the status line; events, the timer, services and boxes work as in FinishGame.
void FinishGameUnseen(GameRecord* game, int code) {
  FinishGameWithViews(game, code, false);
}

namespace {

constexpr const char* kNotYourTurnText = "It's not your turn.";

bool TournamentRoomWithoutGame() {
  const int room = PlayOptions().currentRoom;
  const bool running = Services().IsTournamentGameRunning && Services().IsTournamentGameRunning();
  return (room == 9 || room == 10) && !running;
}

void NotYourTurn(GameRecord* game) {
  if (LocalPlayerMayMove(game) && Services().ShowStatusText)
    Services().ShowStatusText(0, kNotYourTurnText);
}

// Without a message box service the answer is OK, not Yes, so a yes/no question counts as not
// confirmed and no game is resigned or drawn.
int Ask(const std::string& text, unsigned flags) {
  return Services().ShowMessageBox ? Services().ShowMessageBox(text, flags) : kIdOk;
}

// The engine's last score from its own side.
int OwnScore(const EngineSlot& slot) {
  // The score is kept from White's point of view: -80 becomes 80 for an engine playing Black.
  return slot.role == kRoleWhite ? slot.lastLine.score : -slot.lastLine.score;
}

bool EngineWantsDraw(GameRecord* game, const EngineSlot& engine) {
  if (IsStandardStart(game) && MoveCount(game) < 30) return false;
  // Contempt sets how far behind the engine must be. At 50, a score of -40 plays on and -60 takes
  // the draw; without a personality the limit is 0, so an even score is enough.
  return OwnScore(engine) <=
         -(engine.personality != nullptr ? engine.personality->word(kContemptForDraw) : 0);
}

bool IsRemoteKind(int kind) {
  return kind == kInternetPlayer || kind == kRemotePlayer;
}

}  // namespace

// Returns -1 for null and 0 otherwise, whether or not the game was resigned.
int ResignGame(GameRecord* game) {
  if (game == nullptr) return -1;
  if (game->sandbox != 0 || IsGameOver(game)) return 0;
  if (TournamentRoomWithoutGame() || IsEngineVersusEngine(game)) {
    NotYourTurn(game);
    return 0;
  }
  if (Ask("Are you sure you wish to resign this game?", kMbYesNo | kMbIconQuestion) != kIdYes)
    return 0;
  // Tested again because the game may have ended while the question was open; that result is kept.
  if (game->result != 0) return 0;
  // The human may resign while the engine is thinking, so the resigning side is not simply the
  // side to move. Between two humans it is the side to move.
  const int humanSide = IsHumanToMove(game) ? game->sideToMove : OtherSide(game->sideToMove);
  FinishGame(game, humanSide == kWhite ? kWhiteResigned : kBlackResigned);
  return 0;
}

int OfferDraw(GameRecord* game) {
  if (game == nullptr || IsGameOver(game)) return 0;
  if (!IsHumanToMove(game) || TournamentRoomWithoutGame()) {
    NotYourTurn(game);
    return 0;
  }
  EngineSlot& opponent = *OtherSideSlot(game);
  if (IsRemoteKind(opponent.kind)) return 0;
  if (opponent.kind == kHumanPlayer) {
    if (IsStandardStart(game) && CurrentPly(game) == 0) {
      Ask("You can't offer a draw before starting the game.", kMbOk);
      return 0;
    }
    if (Ask("Declare the game a draw?", kMbYesNo | kMbIconQuestion) == kIdYes)
      FinishGame(game, kDrawAgreement);
    return 0;
  }
  if (opponent.kind != kEnginePlayer) return 0;
  // This engine gets the offer and nothing is decided here; the game goes on unless its answer
  // ends it.
  if (opponent.personality != nullptr && opponent.personality->kind == kKindXboardEngine) {
    OfferDrawToEngine(&opponent);
    return 0;
  }
  if (EngineWantsDraw(game, opponent)) {
    FinishGame(game, kDrawAgreement);
    return 0;
  }
  const std::string name = opponent.hiddenName != 0 ? "Your opponent" : opponent.name;
  Ask(name + " says \"No draw. Play on!\"", kMbOk);
  return 0;
}

// Engines stop before the board view is suspended, and the view resumes before they restart.
// EngineGo comes last, once the move time has been put back.
int PauseGame(GameRecord* game) {
  if (game == nullptr) return -1;
  if (IsGameOver(game) || !PlayOptions().hasBoardView) return 0;
  GameServices& services = Services();
  if (game->mentorTasks >= 2 || TournamentRoomWithoutGame()) {
    if (LocalPlayerMayMove(game) && services.ShowStatusText)
      services.ShowStatusText(0, "The game cannot be paused at this time.");
    return 0;
  }
  if (services.SetActivityLevel) services.SetActivityLevel(-1);
  // Read before the engines stop and put back after they start, so neither the restart nor the
  // wait at the box changes the move time offset.
  const std::int32_t offset = MoveTimeOffset(*game);
  StopGameEngines(game);
  if (services.BoardViewSuspend) services.BoardViewSuspend();
  Ask("Game paused. Press OK to resume play.", kMbOk);
  if (services.BoardViewResume) services.BoardViewResume(game);
  StartGameEngines(game);
  SetMoveTimeOffset(*game, offset);
  if (services.SetActivityLevel) services.SetActivityLevel(-2);
  EngineGo(game);
  PublishGameEvent(game, kEventGameReplaced);
  return 0;
}

// Picks Black when White is a remote player and White in all other cases; if the side picked is
// not an engine the answer is false.
bool EngineAcceptsDraw(GameRecord* game) {
  if (game == nullptr) return false;
  return EngineAcceptsDraw(game, IsRemoteKind(game->white.kind) ? kBlack : kWhite);
}

bool EngineAcceptsDraw(GameRecord* game, int side) {
  if (game == nullptr) return false;
  const EngineSlot& engine = side == kWhite ? game->white : game->black;
  if (engine.kind != kEnginePlayer) return false;
  return EngineWantsDraw(game, engine);
}

void EndOfGameTimerProc() {
  // Returning before the timer is killed leaves it running, which is what brings the next attempt.
  if (Services().ActiveVoice && Services().ActiveVoice()) return;  // fires again later
  KillEndOfGameTimer();
  std::vector<GameGuid> games;
  // The list is emptied before any game is handled, so a game that finishes during this processing
  // joins a fresh list and timer instead of changing the vector being walked.
  games.swap(Timer().games);
  for (const GameGuid& guid : games) {
    // Looked up anew on each turn, since handling one game may close another.
    GameRecord* game = GameByGuid(guid);
    if (game == nullptr) continue;  // closed in the meantime
    if (game->flags & kTournamentGame) {
      if (Services().TournamentGameEnd) Services().TournamentGameEnd(game);
    } else if (game->flags & kRatedGame) {
      EndOfGame(game, 0, -1);
    }
  }
}

bool EndOfGameTimerRunning() {
  return Timer().running;
}

// Returns a copy, so later changes to the waiting list do not reach the caller.
std::vector<GameGuid> PendingEndOfGameGames() {
  return Timer().games;
}

}  // namespace qv
