// The chess variants: the process-wide variant type, the shuffled start
// positions and the rule steps that the game's move submission runs before
// and after each move (two-move turns, progressive sequences, pocket knight,
// crazyhouse hands and drops, replacement, three checks, hidden moves).
//
// Variant games cannot be saved: the saved-game and PGN formats have no place
// for the variant, the pockets or the drops.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "chess/board.h"
#include "chess/variant_state.h"
#include "platform/hook_slots.h"

namespace qv {

enum VariantType : int {
  kStandardChess = 0,
  kLimitedShuffle = 1,
  kShuffle = 2,
  kPiecesShuffle = 3,
  kBalancedBishopsShuffle = 4,
  kFischerRandom = 5,
  kClassicMarseillais = 6,
  kBalancedMarseillais = 7,
  kProgressiveItalian = 8,
  kProgressiveScottish = 9,
  kProgressiveEnglish = 10,
  kPocketKnight2 = 11,
  kPocketKnight3 = 12,
  kCrazyhouse = 13,
  kReplacement = 14,
  kThreeChecks = 15,
  kKriegspiel = 16
};
constexpr int kVariantCount = 17;

// The process-wide variant of the game in play; 0 outside variant games.
int CurrentVariantType();
void SetCurrentVariantType(int type);

// One row of the lobby's variant list.
struct VariantListRow {
  int type;
  const char* name;  // at most 31 characters
};
// The sixteen rows in the list's own (alphabetical) order.
const VariantListRow* VariantList(int& count);
// The list name of a type, "" for 0 and unknown types.
const char* VariantName(int type);
// The string id of the type's description text (60135..60150), 0 for none.
int VariantDescriptionTextId(int type);

// Result code of a game won by the third check.
constexpr int kThreeChecksResult = 21;
// Highlight bit the variants give to squares on the board view.
constexpr int kDropTargetHighlight = 0x10;
// Drop moves: from = to = the square, flags kDropFlag | kind.
constexpr std::uint16_t kDropFlag = 0x80;
constexpr std::uint16_t kPocketKnightFlags = 0x84;

// Random numbers: a source answers a value in [0, n).
using RandomBelowFn = std::function<int(int)>;
// A seedable source for tests and for a reproducible shuffle.
RandomBelowFn SeededRandom(std::uint32_t seed);

// What the rules need from the session, the board view and the status area.
// Every member may be empty; an empty member does nothing (or answers the
// offline default). The table is filled at start-up on the GUI thread and
// replaced whole by SetVariantServices (on the GUI thread only; checked in the
// check build): a reader on another thread keeps the table it took.
struct VariantServices {
  std::function<bool()> isOnlineGame;
  std::function<bool()> isSessionHost;
  std::function<VariantSessionRecord*()> activeSession;
  std::function<void(int resultCode)> onlineGameOver;  // 1 White lost, 2 Black lost
  std::function<void()> clearHighlights;
  std::function<void(int square, int mask)> setHighlight;
  std::function<void(int square)> removePiece;
  std::function<void(int piece, int square)> setPiece;
  std::function<void(const Board88& board)> setPosition;
  std::function<void()> refreshView;
  std::function<void(int line, const std::string& text)> statusLine;
  RandomBelowFn randomBelow;  // the program's random source; a seeded one when empty
};
void SetVariantServices(VariantServices services);
// The table in force, for the GUI thread (checked): valid until the next
// SetVariantServices. A change is a copy of it given to SetVariantServices.
const VariantServices& CurrentVariantServices();
void VisitSlots(const VariantServices& table, const SlotVisit& visit);

// The game a rule step works on. The game layer adapts its game record to it.
class VariantGame {
 public:
  virtual ~VariantGame() = default;
  virtual Board88& GameBoard() = 0;
  virtual int SideToMove() const = 0;
  virtual void SetSideToMove(int side) = 0;
  // The start-side field: the side to move at ply 0 as far as ply parity is
  // concerned; the turn rules move it so that parity keeps giving the side.
  virtual int StartSide() const = 0;
  virtual void SetStartSide(int side) = 0;
  virtual int MainLineMoveCount() const = 0;
  virtual int CurrentPly() const = 0;
  virtual int Result() const = 0;
  virtual void SetResult(int result) = 0;
  // The mover keeps the turn: give back the clock switch, then switch again.
  virtual void RearmClocks() {}
  // Milliseconds used on the mover's clock in the current turn.
  virtual std::uint32_t MoverElapsedTime() const { return 0; }
  // Plays a move through the game's move submission (the rule steps run in it).
  virtual int Submit(MoveRecord& move) = 0;
  // The ordinary one-move take-back; false when there is no move.
  virtual bool TakeBackOne() = 0;
};

// The rule state of the variant game in play: the GUI thread's alone
// (checked in the check build), as are the rule steps below that change it.
// The result rules may run on any thread.
VariantState& CurrentVariantState();
// Sets the state up for a new game of the current variant type.
void ResetVariantState();

// Start positions of types 1..5 (other types keep the board).
void SetVariantStartPosition(Board88& board);
void SetVariantStartPosition(Board88& board, const RandomBelowFn& random);
// A start position of one shuffle type, whatever the current type.
void ShuffledStartPosition(int type, Board88& board, const RandomBelowFn& random);

// Results of the step before a move.
enum VariantBeforeResult : int {
  kVariantMoveRefused = 0,  // the submission answers 0, nothing changes
  kVariantMoveGoesOn = 1,
  kVariantMoveRejected = -1  // the submission answers -1 (a finished three-checks game)
};
// The variant step before a move, to run before the move is added to the game.
int VariantBeforeMove(VariantGame& game, const MoveRecord& move);
// The variant step after the move was made and the side flipped.
void VariantAfterMove(VariantGame& game, const MoveRecord& move);

// Result rules of the variants, safe on any thread (the threads that read
// games judge them too). With no legal move and no check for the side the
// result test asks whether the position counts as stalemate; when not, the
// game goes on to the other tests. On the thread of the rule steps they read
// the rule state itself; elsewhere the state as the last rule step left it.
bool VariantStalemateEnds(Board88& board, int side);
// Whether insufficient material of the given census value ends the game.
bool VariantInsufficientMaterialEnds(int value);
// Whether a threefold repetition ends the game (not in the progressive types).
bool VariantRepetitionEnds();
// The session says an online game is in progress (on any thread).
bool VariantOnlineGame();

// Two moves a turn.
void MarseillaisCheckTest(VariantGame& game, const MoveRecord& move);
void MarseillaisAfterMove(VariantGame& game, const MoveRecord& move, bool balanced);

// Progressive sequences.
int CheckSequenceCheckRule(VariantGame& game, const MoveRecord& move);
// 1 the move may be played; 0 refused (a check before the last move while
// another piece could move); 5 a piece with fewer moves must move first;
// 6 en passant.
int CheckEnglishProgressiveMove(VariantGame& game, const MoveRecord& move);
int ProgressiveAfterMove(VariantGame& game, const MoveRecord& move, bool checkEndsSequence,
                         bool english);
int EnglishProgressiveAfterMove(VariantGame& game, const MoveRecord& move);
int SequenceStartSide(VariantGame& game, int n);
void ProgressiveTakeBack(VariantGame& game);
void HighlightPiecesToMove(VariantGame& game);
// "3 moves to go", "2 moves remained", "1 move remained".
std::string SequenceStatusText();
void ShowSequenceStatus(VariantGame& game);
int OtherPieceCanMove(VariantGame& game, const MoveRecord& move);
int CountContinuations(VariantGame& game, const MoveRecord& move);

// Pocket knight. PutKnightInPocket: 2 done, 3 the pocket is full, 4 no own
// knight there, 5 not the knight that came from the pocket, 6 taking the
// knight off would leave the own king in check.
int PutKnightInPocket(VariantGame& game, int square, bool force);
// 2 done, 0 the pocket is empty (or refuse), 1 the square is taken, 3 the
// drop would leave the own king in check.
int PlaceKnightFromPocket(VariantGame& game, int square, bool refuse);
void TrackPocketKnight(const MoveRecord& move);

// Crazyhouse.
void AddCaptureToHand(VariantGame& game, const MoveRecord& move);
// 0 done, 1 the square is taken, 2 a pawn onto the first or last row, -1 no
// such piece in hand, 3 the drop would leave the own king in check, 4 the
// game refused the move (the piece stays in hand).
int DropFromHand(VariantGame& game, int square, int piece);
int TakeFromHand(int side, int piece);
int PiecesInHand(int colour, int kind);

// Replacement.
void ReplaceCapturedPiece(VariantGame& game, const MoveRecord& move);
// Three checks.
void CountThreeChecks(VariantGame& game, const MoveRecord& move);
// Kriegspiel: the colour whose moved figures are hidden on the view, 0 none.
int KriegspielHiddenColour();
void HideOpponentMove(VariantGame& game, const MoveRecord& move);

}  // namespace qv
