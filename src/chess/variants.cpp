#include "chess/variants.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "platform/gui_thread.h"
#include "platform/shared_value.h"

namespace qv {
namespace {

// The variant being played. Atomic: the rules of a game's end read it on the
// threads that read games (the database import) while the GUI thread starts
// a variant game.
std::atomic<int> g_variantType{kStandardChess};

// The rule state of the variant game in play. Its moves are submitted on the
// GUI thread, so the rule steps and the windows read and write it there
// alone (checked in the check build).
VariantState& State() {
  QV_ASSERT_GUI_THREAD();
  static VariantState state;
  return state;
}

// What the result rules read of the state. They also run on the threads that
// read games (the database import judges each game it reads), which never
// touch the state itself: they read this copy, which each rule step (and
// each reset) refreshes under its lock when it is done. On the thread that
// runs the rule steps the rules read the state itself, so a change made
// through CurrentVariantState() counts at once there.
struct ResultRuleInputs {
  int turnMoves = 0;
  std::uint8_t sequenceLength = 1;
  std::uint8_t movesMade = 0;
  std::uint8_t checkedAtStart = 0;
  std::uint8_t level = 1;
  std::uint16_t moveCounts[120] = {};
};

struct PublishedInputs {
  std::mutex lock;
  ResultRuleInputs inputs;
  // The thread that runs the rule steps; none before the first step.
  std::atomic<std::thread::id> owner{};
};

PublishedInputs& Published() {
  static PublishedInputs published;
  return published;
}

ResultRuleInputs InputsOf(const VariantState& state) {
  ResultRuleInputs in;
  in.turnMoves = state.turnMoves;
  in.sequenceLength = state.sequenceLength;
  in.movesMade = state.movesMade;
  in.checkedAtStart = state.checkedAtStart;
  in.level = state.level;
  std::copy(std::begin(state.moveCounts), std::end(state.moveCounts), std::begin(in.moveCounts));
  return in;
}

// Put at the top of every rule step that changes the state: when the step
// (with the steps it runs inside) is done, the result rules' copy follows.
class PublishWhenDone {
 public:
  PublishWhenDone() { Published().owner.store(std::this_thread::get_id()); }
  ~PublishWhenDone() {
    const ResultRuleInputs inputs = InputsOf(State());
    PublishedInputs& published = Published();
    const std::lock_guard<std::mutex> hold(published.lock);
    published.inputs = inputs;
  }
  PublishWhenDone(const PublishWhenDone&) = delete;
  PublishWhenDone& operator=(const PublishWhenDone&) = delete;
};

// The inputs the result rules go by on the calling thread.
ResultRuleInputs ResultInputs() {
  PublishedInputs& published = Published();
  if (published.owner.load() == std::this_thread::get_id()) return InputsOf(State());
  const std::lock_guard<std::mutex> hold(published.lock);
  return published.inputs;
}

// The services. They are filled at start-up (and by the tests) on the GUI
// thread and read by the rule steps there; the move texts of Kriegspiel ask
// one of them (whether an online game runs) on any thread that writes a
// game's moves, and a start position may be drawn on any thread. So a write
// replaces the whole table under the lock (only on the GUI thread, checked)
// and a reader keeps the table it took for as long as it uses it.
SharedValue<VariantServices>& ServiceTable() {
  static SharedValue<VariantServices> services;
  return services;
}

std::shared_ptr<const VariantServices> Services() {
  return ServiceTable().Get();
}

constexpr VariantListRow kVariantList[] = {
    {kBalancedBishopsShuffle, "Balanced Bishops Shuffle"},
    {kBalancedMarseillais, "Balanced Marseillais"},
    {kClassicMarseillais, "Classic Marseillais"},
    {kCrazyhouse, "Crazyhouse"},
    {kFischerRandom, "Fischer Random Chess"},
    {kKriegspiel, "Kriegspiel"},
    {kLimitedShuffle, "Limited Shuffle"},
    {kPiecesShuffle, "Pieces Shuffle"},
    {kPocketKnight2, "Pocket Knight(2 Knights)"},
    {kPocketKnight3, "Pocket Knight(3 Knights)"},
    {kProgressiveEnglish, "Progressive(English)"},
    {kProgressiveItalian, "Progressive(Italian)"},
    {kProgressiveScottish, "Progressive(Scottish)"},
    {kReplacement, "Replacement"},
    {kShuffle, "Shuffle"},
    {kThreeChecks, "Three Checks"},
};

// Description text ids by type 1..16.
constexpr int kDescriptionIds[kVariantCount] = {0,     60141, 60149, 60142, 60135, 60139,
                                                60137, 60136, 60146, 60147, 60145, 60143,
                                                60144, 60138, 60148, 60150, 60140};

int SideIndex(int side) {
  return side == kWhite ? 0 : 1;
}

bool IsOnline() {
  const auto services = Services();
  return services->isOnlineGame && services->isOnlineGame();
}

VariantSessionRecord* Session() {
  const auto services = Services();
  return services->activeSession ? services->activeSession() : nullptr;
}

void ClearViewHighlights() {
  const auto services = Services();
  if (services->clearHighlights) services->clearHighlights();
}

void SetViewHighlight(int square, int mask) {
  if (!OnBoard(square)) return;
  const auto services = Services();
  if (services->setHighlight) services->setHighlight(square, mask);
}

void SetViewPiece(int piece, int square) {
  const auto services = Services();
  if (services->setPiece) services->setPiece(piece, square);
}

void RemoveViewPiece(int square) {
  const auto services = Services();
  if (services->removePiece) services->removePiece(square);
}

void ShowStatusLine(int line, const std::string& text) {
  const auto services = Services();
  if (services->statusLine) services->statusLine(line, text);
}

void TellOnlineGameOver(int resultCode) {
  const auto services = Services();
  if (services->onlineGameOver) services->onlineGameOver(resultCode);
}

void FlipSide(VariantGame& game) {
  game.SetSideToMove(OtherSide(game.SideToMove()));
}

void CopyTurnCounters() {
  if (IsOnline()) return;
  if (VariantSessionRecord* session = Session()) {
    session->turnMoves = State().turnMoves;
    session->checkTurns = State().checkTurns;
  }
}

void CopySequenceCounters() {
  if (IsOnline()) return;
  if (VariantSessionRecord* session = Session()) {
    session->movesMade = State().movesMade;
    session->sequenceLength = State().sequenceLength;
    session->sequenceSide = State().sequenceSide;
  }
}

// Submits a move and tells whether the game took it (the submission answers
// 0 for some refusals too, so the ply is compared).
bool SubmitAccepted(VariantGame& game, MoveRecord& move) {
  const int ply = game.CurrentPly();
  return game.Submit(move) == 0 && game.CurrentPly() == ply + 1;
}

// ---- start positions --------------------------------------------------------

constexpr int kBackRankOrder[] = {kRook, kRook, kKing, kBishop, kBishop, kQueen};

void PutPawnRows(Board88& board) {
  for (int file = 0; file < 8; ++file) {
    board[SquareOf(1, file)] = kBlack | kPawn;
    board[SquareOf(6, file)] = kWhite | kPawn;
  }
}

void PutMirrored(Board88& board, int file, int kind) {
  board[SquareOf(0, file)] = static_cast<std::uint8_t>(kBlack | kind);
  board[SquareOf(7, file)] = static_cast<std::uint8_t>(kWhite | kind);
}

int FreeFile(const Board88& board, int row, const RandomBelowFn& random) {
  int file;
  do {
    file = random(8);
  } while (board[SquareOf(row, file)] != 0);
  return file;
}

void FillKnights(Board88& board) {
  for (int row : {0, 7}) {
    for (int file = 0; file < 8; ++file) {
      if (board[SquareOf(row, file)] == 0)
        board[SquareOf(row, file)] =
            static_cast<std::uint8_t>((row == 0 ? kBlack : kWhite) | kKnight);
    }
  }
}

void FindKings(Board88& board) {
  board[kWhiteKingIndex] = kNoSquare;
  board[kBlackKingIndex] = kNoSquare;
  for (int square = 0; square < 128; ++square) {
    if (!OnBoard(square)) continue;
    if (board[square] == (kWhite | kKing))
      board[kWhiteKingIndex] = static_cast<std::uint8_t>(square);
    if (board[square] == (kBlack | kKing))
      board[kBlackKingIndex] = static_cast<std::uint8_t>(square);
  }
}

void LimitedShuffle(Board88& board, const RandomBelowFn& random) {
  PutPawnRows(board);
  for (int file : {0, 7})
    PutMirrored(board, file, kRook);
  // Black's king first, then White's, each on d or e, chosen independently.
  for (int row : {0, 7}) {
    const int file = random(2) != 0 ? 3 : 4;
    board[SquareOf(row, file)] = static_cast<std::uint8_t>((row == 0 ? kBlack : kWhite) | kKing);
  }
  // Bishops on b..g, on squares of both colours.
  for (int row : {0, 7}) {
    int first;
    int second;
    do {
      first = 1 + random(6);
      second = 1 + random(6);
    } while ((first + second) % 2 == 0 || board[SquareOf(row, first)] != 0 ||
             board[SquareOf(row, second)] != 0);
    const int bishop = (row == 0 ? kBlack : kWhite) | kBishop;
    board[SquareOf(row, first)] = static_cast<std::uint8_t>(bishop);
    board[SquareOf(row, second)] = static_cast<std::uint8_t>(bishop);
  }
  for (int row : {0, 7}) {
    int file;
    do {
      file = 1 + random(6);
    } while (board[SquareOf(row, file)] != 0);
    board[SquareOf(row, file)] = static_cast<std::uint8_t>((row == 0 ? kBlack : kWhite) | kQueen);
  }
  FillKnights(board);
  board[kCastlingIndex] = 15;
}

void Shuffle(Board88& board, const RandomBelowFn& random) {
  PutPawnRows(board);
  for (int kind : kBackRankOrder)
    PutMirrored(board, FreeFile(board, 0, random), kind);
  FillKnights(board);
  board[kCastlingIndex] = 0;
}

void KingBetweenRooks(Board88& board, const RandomBelowFn& random) {
  PutPawnRows(board);
  const int a = random(8);
  int b;
  do {
    b = random(8);
  } while (std::abs(b - a) < 2);
  PutMirrored(board, a, kRook);
  PutMirrored(board, b, kRook);
  const int low = std::min(a, b);
  const int high = std::max(a, b);
  PutMirrored(board, low + 1 + random(high - low - 1), kKing);
  // The bishops' files are drawn like the others: their colours are free.
  for (int kind : {kBishop, kBishop, kQueen})
    PutMirrored(board, FreeFile(board, 0, random), kind);
  FillKnights(board);
  board[kCastlingIndex] = 15;
}

// Zone square i of Black: row i / 8, file i % 8; White's is the mirror row.
int BlackZoneSquare(int i) {
  return SquareOf(i / 8, i % 8);
}
int WhiteZoneSquare(int i) {
  return SquareOf(7 - i / 8, i % 8);
}
int SquareColour(int square) {
  return (RowOf(square) + FileOf(square)) & 1;
}

void PutZonePair(Board88& board, int i, int kind) {
  board[BlackZoneSquare(i)] = static_cast<std::uint8_t>(kBlack | kind);
  board[WhiteZoneSquare(i)] = static_cast<std::uint8_t>(kWhite | kind);
}

void ZoneShuffleOnce(Board88& board, const RandomBelowFn& random, bool balancedBishops) {
  constexpr int kDrawnKind[5] = {kPawn, kRook, kKnight, kBishop, kQueen};
  const int king = random(16);
  PutZonePair(board, king, kKing);
  int lastBishopColour = -1;  // colour of Black's last bishop square
  // Every zone square but the king's is drawn, the last one included.
  for (int i = 0; i < 16; ++i) {
    if (i == king) continue;
    for (;;) {
      const int draw = random(6);
      if (draw == 5) break;  // the square stays empty
      const int kind = kDrawnKind[draw];
      if (balancedBishops && kind == kBishop && lastBishopColour >= 0 &&
          SquareColour(BlackZoneSquare(i)) == lastBishopColour) {
        // Step back to the nearest earlier square of the other colour, never
        // onto the king and never out of the zone; the square is drawn again.
        int j = i - 1;
        while (j >= 0 && (j == king || SquareColour(BlackZoneSquare(j)) == lastBishopColour))
          --j;
        if (j >= 0) {
          PutZonePair(board, j, kBishop);
          lastBishopColour = SquareColour(BlackZoneSquare(j));
        }
        continue;
      }
      PutZonePair(board, i, kind);
      if (kind == kBishop) lastBishopColour = SquareColour(BlackZoneSquare(i));
      break;
    }
  }
}

void ZoneShuffle(Board88& board, const RandomBelowFn& random, bool balancedBishops) {
  // The middle rows are empty, so a long-range piece can stand on a line to
  // the other king: such a start is drawn again.
  for (;;) {
    ClearBoard(board);
    ZoneShuffleOnce(board, random, balancedBishops);
    FindKings(board);
    if (!IsInCheck(board, kWhite) && !IsInCheck(board, kBlack)) break;
  }
  board[kCastlingIndex] = 0;
}

// ---- English progressive bookkeeping ----------------------------------------

int CountOwner(std::uint16_t word) {
  return (word >> 8) & kColourMask;
}
int CountValue(std::uint16_t word) {
  return word & 0xFF;
}

void MoveCountWord(int from, int to) {
  if (from < 0 || from >= 120 || to < 0 || to >= 120) return;
  const std::uint16_t moved = State().moveCounts[from];
  State().moveCounts[to] = static_cast<std::uint16_t>((moved & 0xFF00) | ((moved + 1) & 0xFF));
  State().moveCounts[from] = 0;
}

}  // namespace

// ---- type and services --------------------------------------------------------

int CurrentVariantType() {
  return g_variantType;
}

void SetCurrentVariantType(int type) {
  g_variantType = (type >= 0 && type < kVariantCount) ? type : kStandardChess;
}

const VariantListRow* VariantList(int& count) {
  count = static_cast<int>(std::size(kVariantList));
  return kVariantList;
}

const char* VariantName(int type) {
  for (const VariantListRow& row : kVariantList) {
    if (row.type == type) return row.name;
  }
  return "";
}

int VariantDescriptionTextId(int type) {
  return (type > 0 && type < kVariantCount) ? kDescriptionIds[type] : 0;
}

RandomBelowFn SeededRandom(std::uint32_t seed) {
  auto engine = std::make_shared<std::mt19937>(seed);
  return [engine](int n) {
    if (n <= 1) return 0;
    return static_cast<int>((*engine)() % static_cast<std::uint32_t>(n));
  };
}

void SetVariantServices(VariantServices services) {
  QV_ASSERT_GUI_THREAD();
  ServiceTable().Replace(std::move(services));
}

const VariantServices& CurrentVariantServices() {
  QV_ASSERT_GUI_THREAD();
  // The GUI thread alone replaces the table, so the one it holds now stays
  // alive until it replaces it.
  return *Services();
}

VariantState& CurrentVariantState() {
  return State();
}

void ResetVariantState() {
  const PublishWhenDone publish;
  State() = VariantState{};
  switch (g_variantType) {
    case kPocketKnight3:
      State().pocketKnight = 1;
      break;
    case kClassicMarseillais:
    case kBalancedMarseillais:
    case kProgressiveItalian:
    case kProgressiveScottish:
      ShowStatusLine(1, "");
      break;
    case kProgressiveEnglish:
      for (int file = 0; file < 8; ++file) {
        for (int row : {0, 1})
          State().moveCounts[SquareOf(row, file)] = kBlack << 8;
        for (int row : {6, 7})
          State().moveCounts[SquareOf(row, file)] = kWhite << 8;
      }
      break;
    default:
      break;
  }
}

// ---- start positions ----------------------------------------------------------

void ShuffledStartPosition(int type, Board88& board, const RandomBelowFn& random) {
  ClearBoard(board);
  switch (type) {
    case kLimitedShuffle:
      LimitedShuffle(board, random);
      break;
    case kShuffle:
      Shuffle(board, random);
      break;
    case kPiecesShuffle:
      ZoneShuffle(board, random, false);
      break;
    case kBalancedBishopsShuffle:
      ZoneShuffle(board, random, true);
      break;
    case kFischerRandom:
      KingBetweenRooks(board, random);
      break;
    default:
      SetInitialPosition(board);
      return;
  }
  board[kDoubleStepIndex] = kNoSquare;
  FindKings(board);
}

void SetVariantStartPosition(Board88& board, const RandomBelowFn& random) {
  if (g_variantType < kLimitedShuffle || g_variantType > kFischerRandom) return;
  ShuffledStartPosition(g_variantType, board, random);
}

void SetVariantStartPosition(Board88& board) {
  const auto services = Services();
  if (services->randomBelow) {
    SetVariantStartPosition(board, services->randomBelow);
    return;
  }
  // A source of its own for every thread: the seeded engine changes with
  // each number it gives.
  thread_local const RandomBelowFn fallback = SeededRandom(std::random_device{}());
  SetVariantStartPosition(board, fallback);
}

// ---- the steps around a move ----------------------------------------------------

int VariantBeforeMove(VariantGame& game, const MoveRecord& move) {
  const PublishWhenDone publish;
  switch (g_variantType) {
    case kClassicMarseillais:
    case kBalancedMarseillais:
      MarseillaisCheckTest(game, move);
      return kVariantMoveGoesOn;
    case kProgressiveItalian: {
      const int code = CheckSequenceCheckRule(game, move);
      if (code == 1 || code == 4) return kVariantMoveGoesOn;
      State().moveAllowed = 1;
      return kVariantMoveRefused;
    }
    case kProgressiveEnglish: {
      const int code = CheckEnglishProgressiveMove(game, move);
      if (code == 1 || code == 4) return kVariantMoveGoesOn;
      State().moveAllowed = 1;
      HighlightPiecesToMove(game);
      return kVariantMoveRefused;
    }
    case kCrazyhouse:
      AddCaptureToHand(game, move);
      return kVariantMoveGoesOn;
    case kThreeChecks:
      return game.Result() == kThreeChecksResult ? kVariantMoveRejected : kVariantMoveGoesOn;
    case kKriegspiel:
      ClearViewHighlights();
      return kVariantMoveGoesOn;
    default:
      return kVariantMoveGoesOn;
  }
}

void VariantAfterMove(VariantGame& game, const MoveRecord& move) {
  const PublishWhenDone publish;
  switch (g_variantType) {
    case kClassicMarseillais:
      if (State().turnMoves == 2 && (move.flags & kMoveCheck)) FlipSide(game);
      MarseillaisAfterMove(game, move, false);
      break;
    case kBalancedMarseillais:
      if (State().turnMoves != 2 || (move.flags & kMoveCheck)) FlipSide(game);
      MarseillaisAfterMove(game, move, true);
      break;
    case kProgressiveItalian:
      ProgressiveAfterMove(game, move, false, false);
      break;
    case kProgressiveScottish:
      ProgressiveAfterMove(game, move, true, false);
      break;
    case kProgressiveEnglish:
      EnglishProgressiveAfterMove(game, move);
      break;
    case kPocketKnight2:
    case kPocketKnight3:
      TrackPocketKnight(move);
      break;
    case kReplacement:
      ReplaceCapturedPiece(game, move);
      break;
    case kThreeChecks:
      CountThreeChecks(game, move);
      break;
    case kKriegspiel: {
      ClearViewHighlights();
      const auto services = Services();
      if (services->setPosition) services->setPosition(game.GameBoard());
      if (services->refreshView) services->refreshView();
      HideOpponentMove(game, move);
      break;
    }
    default:
      break;
  }
}

// ---- result rules -----------------------------------------------------------------

bool VariantStalemateEnds(Board88& board, int side) {
  const int type = g_variantType;
  if (type < kClassicMarseillais || type > kProgressiveEnglish) return true;
  const ResultRuleInputs state = ResultInputs();
  switch (type) {
    case kClassicMarseillais:
    case kBalancedMarseillais:
      return state.turnMoves == 0;
    case kProgressiveItalian:
    case kProgressiveScottish:
      return state.movesMade + 1 == state.sequenceLength;
    case kProgressiveEnglish: {
      // Stalemate only when the other side has no move with a piece that
      // still has to move in this sequence.
      const int other = OtherSide(side);
      static thread_local MoveList list;
      GenerateLegalMoves(board, list, other);
      for (const MoveRecord& move : list) {
        if (move.from >= 120) continue;
        const std::uint16_t word = state.moveCounts[move.from];
        if (CountOwner(word) == other && CountValue(word) < state.level) return false;
      }
      return true;
    }
    default:
      return true;
  }
}

bool VariantInsufficientMaterialEnds(int value) {
  if (g_variantType != kProgressiveItalian) return value > 0;
  return value == 1 && ResultInputs().checkedAtStart == 0;
}

bool VariantRepetitionEnds() {
  return g_variantType < kProgressiveItalian || g_variantType > kProgressiveEnglish;
}

bool VariantOnlineGame() {
  return IsOnline();
}

// ---- two moves a turn -----------------------------------------------------------

void MarseillaisCheckTest(VariantGame& game, const MoveRecord& move) {
  const PublishWhenDone publish;
  if (State().turnMoves != 0) return;
  Board88& board = game.GameBoard();
  const int mover = game.SideToMove();
  MoveRecord copy = move;
  MakeMove(copy, board);
  const bool check = IsInCheck(board, OtherSide(mover));
  UnmakeMove(copy, board);
  if (check) {
    State().turnMoves = 2;
    ++State().checkTurns;
  }
}

void MarseillaisAfterMove(VariantGame& game, const MoveRecord& move, bool balanced) {
  const PublishWhenDone publish;
  if (State().turnMoves < 2) {
    ++State().turnMoves;
    const Board88& board = game.GameBoard();
    if (State().turnMoves == 1 && (move.flags & kMovePromotion) && OnBoard(move.to)) {
      const int mover = ColourOf(board[move.to]);
      if (mover != 0 && IsInCheck(board, OtherSide(mover))) {
        State().turnMoves = 2;
        ++State().checkTurns;
      }
    }
    const int side = game.SideToMove();
    game.SetStartSide(State().checkTurns % 2 != 0 ? OtherSide(side) : side);
    if (!balanced) FlipSide(game);
    game.RearmClocks();
  }
  if (balanced && State().firstTurn && game.SideToMove() == kWhite) {
    State().firstTurn = 0;
    State().turnMoves = 2;
  }
  if (State().turnMoves == 2) {
    State().turnMoves = 0;
    FlipSide(game);
  }
  CopyTurnCounters();
}

// ---- progressive sequences --------------------------------------------------------

int CheckSequenceCheckRule(VariantGame& game, const MoveRecord& move) {
  const PublishWhenDone publish;
  Board88& board = game.GameBoard();
  const int mover = game.SideToMove();
  if (g_variantType == kProgressiveItalian && IsInCheck(board, mover)) State().checkedAtStart = 1;
  if (State().sequenceLength == State().movesMade + 1) return State().moveAllowed;
  // The whole move is made (castling rook and promotion included), so that
  // no check is given before the sequence's last move.
  MoveRecord copy = move;
  MakeMove(copy, board);
  if (IsInCheck(board, OtherSide(mover))) State().moveAllowed = 0;
  UnmakeMove(copy, board);
  return State().moveAllowed;
}

int OtherPieceCanMove(VariantGame& game, const MoveRecord& move) {
  Board88& board = game.GameBoard();
  const int mover = game.SideToMove();
  static thread_local MoveList list;
  GenerateLegalMoves(board, list, mover);
  for (const MoveRecord& other : list) {
    if (other.from == move.from || other.from >= 120) continue;
    if (other.flags & (kMoveCheck | kMoveEnPassant)) continue;
    const std::uint16_t word = State().moveCounts[other.from];
    if (CountOwner(word) != mover || CountValue(word) >= State().level) continue;
    return 0;
  }
  return 1;
}

int CheckEnglishProgressiveMove(VariantGame& game, const MoveRecord& move) {
  const PublishWhenDone publish;
  const Board88& board = game.GameBoard();
  if (!OnBoard(move.from) || !OnBoard(move.to)) return 1;
  const int piece = board[move.from];
  if (KindOf(piece) == kPawn && FileOf(move.from) != FileOf(move.to) && board[move.to] == 0)
    return 6;
  const int mover = ColourOf(piece);
  const int count = CountValue(State().moveCounts[move.from]);
  for (int square = 0; square < 120; ++square) {
    const std::uint16_t word = State().moveCounts[square];
    if (OnBoard(square) && CountOwner(word) == mover && CountValue(word) < count) return 5;
  }
  const int otherCanMove = OtherPieceCanMove(game, move);
  const int allowed = CheckSequenceCheckRule(game, move);
  if (otherCanMove == 0 && allowed == 0) return 0;
  State().moveAllowed = 1;
  return 1;
}

int CountContinuations(VariantGame& game, const MoveRecord& move) {
  Board88& board = game.GameBoard();
  if (!OnBoard(move.to)) return 0;
  const int mover = ColourOf(board[move.to]);
  if (mover == 0) return 0;
  int lowest = 256;
  for (int square = 0; square < 120; ++square) {
    const std::uint16_t word = State().moveCounts[square];
    if (OnBoard(square) && CountOwner(word) == mover) lowest = std::min(lowest, CountValue(word));
  }
  static thread_local MoveList list;
  GenerateLegalMoves(board, list, mover);
  int count = 0;
  for (const MoveRecord& next : list) {
    if (next.from == move.to || next.to == move.to || next.from >= 120) continue;
    if (next.flags & kMoveEnPassant) continue;
    if ((next.flags & kMoveCheck) && State().movesMade + 1 < State().sequenceLength) continue;
    const std::uint16_t word = State().moveCounts[next.from];
    if (CountOwner(word) == mover && CountValue(word) == lowest) ++count;
  }
  return count;
}

int SequenceStartSide(VariantGame& game, int n) {
  return (n + game.MainLineMoveCount()) % 2 != 0 ? kWhite : kBlack;
}

int ProgressiveAfterMove(VariantGame& game, const MoveRecord& move, bool checkEndsSequence,
                         bool english) {
  const PublishWhenDone publish;
  const int mover = OtherSide(game.SideToMove());
  const int opponent = OtherSide(mover);
  const int continuations = english ? CountContinuations(game, move) : 0;
  if (State().movesMade < State().sequenceLength) {
    ++State().movesMade;
    game.SetSideToMove(mover);
    if (State().movesMade != 1 && State().movesMade != State().sequenceLength)
      State().sequenceSide = static_cast<std::uint8_t>(OtherSide(State().sequenceSide));
    if (!english || continuations != 0) {
      game.SetStartSide(State().sequenceSide);
    } else {
      const int side = SequenceStartSide(game, State().sequenceLength + 1);
      game.SetStartSide(side);
      State().sequenceSide = static_cast<std::uint8_t>(side);
    }
    game.RearmClocks();
  }
  const bool opponentInCheck = IsInCheck(game.GameBoard(), opponent);
  if (State().movesMade == State().sequenceLength ||
      (english && (continuations == 0 || opponentInCheck))) {
    if (State().checkedAtStart && g_variantType == kProgressiveItalian) {
      State().checkedAtStart = 0;
      if (!opponentInCheck) {
        // The mover was in check and did not end the sequence with a check.
        TellOnlineGameOver(mover == kWhite ? 1 : 2);
        return 1;
      }
    }
    State().checkedAtStart = 0;
    State().sequenceSide = static_cast<std::uint8_t>(OtherSide(State().sequenceSide));
    if (State().sequenceLength < 255) ++State().sequenceLength;
    State().movesMade = 0;
    game.SetSideToMove(opponent);
    if (english) return 7;
  } else if (checkEndsSequence && opponentInCheck) {
    if (State().sequenceLength < 255) ++State().sequenceLength;
    State().movesMade = 0;
    game.SetSideToMove(opponent);
    game.SetStartSide(OtherSide(State().sequenceSide));
    game.RearmClocks();
  }
  CopySequenceCounters();
  State().moveAllowed = 1;
  ShowSequenceStatus(game);
  return 1;
}

int EnglishProgressiveAfterMove(VariantGame& game, const MoveRecord& move) {
  const PublishWhenDone publish;
  const int code = ProgressiveAfterMove(game, move, false, true);
  if (code != 1 && code != 7) {
    HighlightPiecesToMove(game);
    return code;
  }
  // The move is counted first; at the end of a sequence every count then
  // starts again from 0.
  if (OnBoard(move.from) && OnBoard(move.to)) {
    MoveCountWord(move.from, move.to);
    State().level = static_cast<std::uint8_t>(CountValue(State().moveCounts[move.to]));
    if (move.flags & kMoveKingCastle) MoveCountWord(move.to + 1, move.from + 1);
    if (move.flags & kMoveQueenCastle) MoveCountWord(move.to - 2, move.from - 1);
  }
  if (code == 7) {
    for (std::uint16_t& word : State().moveCounts)
      word &= 0xFF00;
    State().level = 1;
    CopySequenceCounters();
    ShowSequenceStatus(game);
  }
  HighlightPiecesToMove(game);
  return code;
}

void HighlightPiecesToMove(VariantGame& game) {
  ClearViewHighlights();
  const int side = game.SideToMove();
  for (int square = 0; square < 120; ++square) {
    const std::uint16_t word = State().moveCounts[square];
    if (OnBoard(square) && CountOwner(word) == side && CountValue(word) < State().level)
      SetViewHighlight(square, kDropTargetHighlight);
  }
}

std::string SequenceStatusText() {
  const int remaining = State().sequenceLength - State().movesMade;
  char text[48];
  std::snprintf(text, sizeof text, "%d %s%s", remaining, remaining == 1 ? "move " : "moves ",
                remaining == State().sequenceLength ? "to go" : "remained");
  return text;
}

void ShowSequenceStatus(VariantGame& game) {
  if (IsOnline() || game.Result() != 0) return;
  ShowStatusLine(1, SequenceStatusText());
}

void ProgressiveTakeBack(VariantGame& game) {
  const PublishWhenDone publish;
  if (!game.TakeBackOne()) return;
  // The ordinary take-back gave the turn to the move's maker; the counters go
  // back to what they were before that move.
  if (State().movesMade == 0) {
    if (State().sequenceLength > 1) {
      --State().sequenceLength;
      State().movesMade = static_cast<std::uint8_t>(State().sequenceLength - 1);
      State().sequenceSide = static_cast<std::uint8_t>(OtherSide(State().sequenceSide));
    }
  } else {
    if (State().movesMade != 1)
      State().sequenceSide = static_cast<std::uint8_t>(OtherSide(State().sequenceSide));
    --State().movesMade;
    FlipSide(game);
  }
  const int side = game.SideToMove();
  game.SetStartSide(game.CurrentPly() % 2 == 0 ? side : OtherSide(side));
  State().checkedAtStart = 0;
  State().moveAllowed = 1;
  CopySequenceCounters();
  ShowSequenceStatus(game);
}

// ---- pocket knight -------------------------------------------------------------

int PutKnightInPocket(VariantGame& game, int square, bool force) {
  if (State().pocketKnight && !force) return 3;
  if (!force && square != State().markedSquare) return 5;
  Board88& board = game.GameBoard();
  const int side = game.SideToMove();
  if (!OnBoard(square) || board[square] != (side | kKnight)) return 4;
  Board88 after = board;
  after[square] = 0;
  if (IsInCheck(after, side)) return 6;
  RemoveViewPiece(square);
  MoveRecord move;
  move.from = static_cast<std::uint8_t>(square);
  move.to = kPocketSquare;
  move.flags = kPocketKnightFlags;
  move.tag = -1;
  move.time = game.MoverElapsedTime();
  if (!SubmitAccepted(game, move)) {
    SetViewPiece(side | kKnight, square);
    return 4;
  }
  State().pocketKnight = 1;
  State().markedSquare = kNoSquare;
  ClearViewHighlights();
  return 2;
}

int PlaceKnightFromPocket(VariantGame& game, int square, bool refuse) {
  if (!State().pocketKnight || refuse) return 0;
  Board88& board = game.GameBoard();
  if (!OnBoard(square) || board[square] != 0) return 1;
  const int side = game.SideToMove();
  const int knight = side | kKnight;
  board[square] = static_cast<std::uint8_t>(knight);
  const bool selfCheck = IsInCheck(board, side);
  if (selfCheck) {
    board[square] = 0;
    return 3;
  }
  SetViewPiece(knight, square);
  MoveRecord move;
  move.from = static_cast<std::uint8_t>(square);
  move.to = static_cast<std::uint8_t>(square);
  move.flags = kPocketKnightFlags;
  move.tag = -1;
  move.time = game.MoverElapsedTime();
  if (!SubmitAccepted(game, move)) {
    board[square] = 0;
    RemoveViewPiece(square);
    return 4;
  }
  State().pocketKnight = 0;
  State().markedSquare = static_cast<std::uint8_t>(square);
  SetViewHighlight(square, kDropTargetHighlight);
  return 2;
}

void TrackPocketKnight(const MoveRecord& move) {
  if (State().markedSquare != kNoSquare) {
    if (move.from == State().markedSquare && move.from != move.to) {
      State().markedSquare = move.to == kPocketSquare ? kNoSquare : move.to;
    } else if (move.to == State().markedSquare && move.from != move.to) {
      State().markedSquare = kNoSquare;  // the knight was captured
      State().pocketKnight = 0;
    }
  }
  SetViewHighlight(State().markedSquare, kDropTargetHighlight);
}

// ---- crazyhouse ---------------------------------------------------------------

void AddCaptureToHand(VariantGame& game, const MoveRecord& move) {
  if (move.from == move.to || !OnBoard(move.from) || !OnBoard(move.to)) return;
  const Board88& board = game.GameBoard();
  const int mover = ColourOf(board[move.from]);
  if (mover == 0) return;
  int square = move.to;
  if (move.flags & kMoveEnPassant) square += mover == kWhite ? 16 : -16;
  if (!OnBoard(square)) return;
  const int captured = board[square];
  if (ColourOf(captured) != OtherSide(mover)) return;
  // A promoted piece goes to the hand as what it became.
  const int kind = KindOf(captured);
  if (kind == kKing || kind > kPawn) return;
  State().hand[SideIndex(mover)].push_back(
      {static_cast<std::uint8_t>(square), static_cast<std::uint8_t>(kind)});
  ++State().handCount[mover | kind];
}

int TakeFromHand(int side, int piece) {
  const int kind = KindOf(piece);
  std::vector<HandRecord>& list = State().hand[SideIndex(side)];
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->kind != kind) continue;
    list.erase(it);
    --State().handCount[side | kind];
    return kind;
  }
  return -1;
}

int PiecesInHand(int colour, int kind) {
  if ((colour != kWhite && colour != kBlack) || kind < 0 || kind > kPawn) return 0;
  return State().handCount[colour | kind];
}

int DropFromHand(VariantGame& game, int square, int piece) {
  Board88& board = game.GameBoard();
  const int kind = KindOf(piece);
  const int side = game.SideToMove();
  if (!OnBoard(square) || board[square] != 0) return 1;
  if (kind == kPawn && (RowOf(square) == 0 || RowOf(square) == 7)) return 2;
  if (kind == kKing || kind > kPawn || State().handCount[side | kind] <= 0) return -1;
  const int dropped = side | kind;
  board[square] = static_cast<std::uint8_t>(dropped);
  if (IsInCheck(board, side)) {
    board[square] = 0;
    return 3;
  }
  SetViewPiece(dropped, square);
  MoveRecord move;
  move.from = static_cast<std::uint8_t>(square);
  move.to = static_cast<std::uint8_t>(square);
  move.flags = static_cast<std::uint16_t>(kDropFlag | kind);
  move.tag = -1;
  move.time = game.MoverElapsedTime();
  if (!SubmitAccepted(game, move)) {
    board[square] = 0;
    RemoveViewPiece(square);
    return 4;
  }
  // The piece leaves the hand only once the game took the drop.
  TakeFromHand(side, kind);
  return 0;
}

// ---- replacement ----------------------------------------------------------------

void ReplaceCapturedPiece(VariantGame& game, const MoveRecord& move) {
  if (!(move.flags & kMoveCapture) || move.capturedPiece == 0) return;
  const int kind = KindOf(move.capturedPiece);
  if (kind == kKing || kind > kPawn) return;
  Board88& board = game.GameBoard();
  const int side = game.SideToMove();
  const int capturer = OtherSide(side);
  const int piece = side | kind;
  std::vector<int> candidates;
  for (int row = 0; row < 8; ++row) {
    if (kind == kPawn && (row == 0 || row == 7)) continue;
    for (int file = 0; file < 8; ++file) {
      const int square = SquareOf(row, file);
      if (board[square] != 0) continue;
      if (kind == kBishop && OnBoard(move.capturedSquare) &&
          SquareColour(square) != SquareColour(move.capturedSquare))
        continue;
      candidates.push_back(square);
    }
  }
  const std::size_t count = candidates.size();
  for (std::size_t k = 0; k < count; ++k) {
    const int square = candidates[(count / 2 + k) % count];
    board[square] = static_cast<std::uint8_t>(piece);
    if (!IsInCheck(board, capturer)) {
      SetViewPiece(piece, square);
      return;
    }
    board[square] = 0;
  }
  // Every empty square would give check: the piece stays off the board
  // rather than check the side that is not to move.
}

// ---- three checks ---------------------------------------------------------------

void CountThreeChecks(VariantGame& game, const MoveRecord& move) {
  const int side = game.SideToMove();
  if (move.flags & kMoveCheck) ++State().checksReceived[SideIndex(side)];
  if (State().checksReceived[0] >= 3 || State().checksReceived[1] >= 3) {
    State().checksReceived[0] = 0;
    State().checksReceived[1] = 0;
    TellOnlineGameOver(side == kWhite ? 1 : 2);
    game.SetResult(kThreeChecksResult);
  }
}

// ---- kriegspiel -----------------------------------------------------------------

int KriegspielHiddenColour() {
  const VariantSessionRecord* session = Session();
  const bool hostPlaysWhite = session ? session->hostPlaysWhite != 0 : true;
  const auto services = Services();
  const bool host = services->isSessionHost ? services->isSessionHost() : true;
  int hidden = hostPlaysWhite ? kWhite : kBlack;
  if (host && !IsOnline()) hidden = OtherSide(hidden);
  return hidden;
}

void HideOpponentMove(VariantGame& game, const MoveRecord& move) {
  if (IsOnline() || !OnBoard(move.to)) return;
  const int hidden = KriegspielHiddenColour();
  if (ColourOf(game.GameBoard()[move.to]) != hidden) return;
  RemoveViewPiece(move.to);
  if (move.flags & kMoveEnPassant) RemoveViewPiece(move.capturedSquare);
}

void VisitSlots(const VariantServices& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, isOnlineGame);
  QV_VISIT_SLOT(visit, table, isSessionHost);
  QV_VISIT_SLOT(visit, table, activeSession);
  QV_VISIT_SLOT(visit, table, onlineGameOver);
  QV_VISIT_SLOT(visit, table, clearHighlights);
  QV_VISIT_SLOT(visit, table, setHighlight);
  QV_VISIT_SLOT(visit, table, removePiece);
  QV_VISIT_SLOT(visit, table, setPiece);
  QV_VISIT_SLOT(visit, table, setPosition);
  QV_VISIT_SLOT(visit, table, refreshView);
  QV_VISIT_SLOT(visit, table, statusLine);
  QV_VISIT_SLOT(visit, table, randomBelow);
}

}  // namespace qv
