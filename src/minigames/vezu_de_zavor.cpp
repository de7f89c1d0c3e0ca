/*
 * Plays one level: the constructor takes the level's settings, SetupLevel fills the board, and
 * OnMove makes a checked move and starts the fork pass. The pass works on its own copy of the
 * board, removes and scores forks sweep by sweep, refills the fruit and hands the board back in
 * its Finish step. Outside tutorials each fruit is kept twice, as a black man on the board and as
 * an entry in Fruits, and the two must change together. Fruits and the score belong to the pass
 * while it runs, so OnMove and CheckLevelEnd do nothing until the worker is idle.
 */
#include "minigames/vezu_de_zavor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/common_utils.h"
#include "app/users.h"
#include "game/game_record.h"
#include "minigames/mini_game_common.h"
#include "minigames/mini_game_services.h"
#include "minigames/mini_game_worker.h"
#include "platform/gui_thread.h"

namespace qv {
namespace {

// One level's settings. The target is multiplied by the difficulty factor before use, fruits is
// the number each refill tops up to, and a kind is drawn from pool for each new fruit. A letter
// repeated in pieces asks for a second piece of that kind.
struct LevelRow {
  int target;
  int moves;
  int pointsPerFruit;
  int fruits;
  int blocked;
  const char* pieces;  // placement order: K Q R B N
  std::vector<int> pool;
};

const LevelRow& Row(int level) {
  static const std::vector<LevelRow> rows = {
      {100, 15, 5, 4, 0, "Q", {kFruitApple}},
      {250, 20, 5, 7, 0, "Q", {kFruitApple, kFruitOrange}},
      {300, 20, 5, 10, 0, "Q", {kFruitApple, kFruitOrange, kFruitBanana}},
      {600, 20, 10, 14, 0, "RKR", {kFruitApple, kFruitOrange, kFruitBanana}},
      {650, 20, 10, 16, 0, "RKR", {kFruitApple, kFruitOrange, kFruitBanana}},
      {800, 15, 10, 16, 0, "Q", {kFruitApple, kFruitLemon}},
      {500, 20, 10, 18, 0, "BBK", {kFruitOrange, kFruitGrapes}},
      {550, 20, 10, 19, 0, "BBK", {kFruitBanana, kFruitGrapes}},
      {800, 15, 10, 16, 3, "Q", {kFruitApple, kFruitOrange, kFruitBanana}},
      {500, 20, 10, 18, 0, "NNK", {kFruitOrange}},
      {550, 20, 10, 18, 0, "NNBBK", {kFruitOrange, kFruitGrapes}},
      {800, 15, 10, 19, 4, "Q", {kFruitApple, kFruitBanana, kFruitOrange, kFruitGrapes}},
      {650, 20, 10, 15, 0, "BBRRK", {kFruitApple, kFruitBanana, kFruitOrange}},
      {700, 20, 10, 17, 2, "NNRRK", {kFruitApple, kFruitBanana, kFruitOrange}},
      {1700,
       20,
       10,
       20,
       5,
       "Q",
       {kFruitApple, kFruitBanana, kFruitOrange, kFruitLemon, kFruitGrapes}},
      {550, 20, 10, 21, 0, "BBK", {kFruitApple, kFruitOrange}},
      {600, 20, 10, 22, 0, "BBK", {kFruitBanana, kFruitOrange}},
      {2500,
       25,
       10,
       25,
       4,
       "Q",
       {kFruitApple, kFruitBanana, kFruitOrange, kFruitLemon, kFruitGrapes}},
      {550, 20, 10, 19, 0, "NNK", {kFruitOrange}},
      {600, 20, 10, 20, 0, "NNBBK", {kFruitOrange, kFruitGrapes}},
  };
  // A level outside the table takes the nearest row, so 0 gives the first and 21, which a user
  // reaches by winning the last level, gives the twentieth.
  return rows[static_cast<std::size_t>(std::clamp(level, 1, 20) - 1)];
}

// Arrow colour, the first of the three mark A steps and the sound of a depth.
int DepthColour(int depth) {
  return depth == 1 ? kArrowChainNear : depth == 2 ? kArrowFork2 : kArrowChainFar;
}
// Depth 1 gives 11 and depth 2 gives 14. The pass shows this value and the two below it, so the
// depths use 11 to 9, 14 to 12 and so on without overlap.
int DepthMark(int depth) {
  return 8 + 3 * depth;
}
const char* DepthSound(int depth) {
  return depth == 1 ? "Fork.wav" : depth == 2 ? "BonusFork.wav" : "Bonus2Fork.wav";
}

// A view call: posted from the fork pass's worker, direct on the main thread.
void OnView(const std::function<void(MiniGameBoard&)>& call) {
  // A posted call may run after the caller has moved on, so the lambdas given to OnView and OnMain
  // capture their data by value.
  if (MiniGameWorker* worker = MiniGameWorker::Current()) {
    worker->View(call);
  } else if (MiniGameBoard* view = MiniGameView()) {
    call(*view);
  }
}

void OnMain(const std::function<void()>& call) {
  if (MiniGameWorker* worker = MiniGameWorker::Current())
    worker->Main(call);
  else
    call();
}

// Layouts without a free move are drawn again, but never without end.
// The GUI thread's alone (checked in the check build).
int& Relayouts() {
  QV_ASSERT_GUI_THREAD();
  // Static rather than a member, because every new layout builds a new game object and the count
  // must carry over from one to the next.
  static int relayouts = 0;
  return relayouts;
}

}  // namespace

int FruitSymbol(int kind) {
  // Indexed by kind: banana (1) shows symbol 3 and apple (5) shows 2. Entry 0 is not read, since
  // kinds outside 1 to 5 give 1, the empty mark.
  static constexpr int kSymbols[6] = {1, 3, 6, 4, 5, 2};
  return kind >= 1 && kind <= 5 ? kSymbols[kind] : 1;
}

MiniGameWorker& ForkWorker() {
  // One worker serves the successive game objects, so a new game also sees a pass that is still
  // running as busy.
  static MiniGameWorker worker;
  return worker;
}

bool ForkThreadBusy() {
  return ForkWorker().Busy();
}

VezuDeZavor::VezuDeZavor(int levelIn, bool tutorialIn)
    : isTutorial(tutorialIn), level(std::clamp(levelIn, 1, 20)) {
  if (!isTutorial) ClearTutorialText();
  const UserRecord* user = MiniGameUser();
  // A user setting of 0.25 gives a factor of 1.25; without a user the factor is 1.
  difficultyFactor = 1.0f + (user ? user->VezuDeZavorDifficulty : 0.0f);
  // Without a game record the limits keep their defaults and no pieces are placed.
  if (MiniGameRecord() == nullptr) return;
  if (isTutorial) {
    targetScore = level == 1 ? 40 : 60;
    moveLimit = 10;
    pointsPerFruit = 5;
    // No fruit is recorded in a tutorial: each pass then steps to the next stage.
    fruitTarget = 1;
  } else {
    const LevelRow& row = Row(level);
    // The fraction is cut off: a target of 250 with factor 1.25 is 312.5 and becomes 312.
    targetScore = static_cast<std::int32_t>(row.target * static_cast<double>(difficultyFactor));
    moveLimit = row.moves;
    pointsPerFruit = row.pointsPerFruit;
    fruitTarget = row.fruits;
    blockedCount = row.blocked;
    fruitsPerExtraMove = 20;
    PlacePieces();
    PlaceBlockedSquares();
  }
  InfoLevel(level);
  ShowMarkedSquares();
}

// Writes each piece both to the record's board and to Pieces, from which SetupLevel later fills
// the board it is given.
void VezuDeZavor::PlacePieces() {
  GameRecord* game = MiniGameRecord();
  if (game == nullptr) return;
  game->result = kLevelPlaying;
  Board88& board = game->board;
  ClearBoard(board);
  for (const char* p = Row(level).pieces; *p; ++p) {
    // These starting values serve the letter K, which has no case of its own and falls to the
    // default.
    int kind = kKing;
    int first = kSquareE1;
    int second = -1;
    switch (*p) {
      case 'Q':
        kind = kQueen;
        first = SquareAt(3, 7);
        break;
      case 'R':
        kind = kRook;
        first = SquareAt(0, 7);
        second = SquareAt(7, 7);
        break;
      case 'B':
        kind = kBishop;
        first = SquareAt(2, 7);
        second = SquareAt(5, 7);
        break;
      case 'N':
        kind = kKnight;
        first = SquareAt(1, 7);
        second = SquareAt(6, 7);
        break;
      default:
        break;
    }
    int square = first;
    if (second >= 0) {
      // The first of a pair picks its side at random and the second finds that square taken and
      // gets the other. In RKR one rook may land on column 7, then the last one goes to column 0.
      if (RandomBelow(2) == 1) std::swap(first, second);
      square = board[first] == 0 ? first : board[second] == 0 ? second : -1;
    } else if (board[square] != 0) {
      square = -1;
    }
    // A piece whose squares are both taken is left out.
    if (square < 0) continue;
    const int piece = kWhite | kind;
    board[square] = static_cast<std::uint8_t>(piece);
    Pieces[static_cast<std::uint8_t>(square)] = {static_cast<std::uint8_t>(square),
                                                 static_cast<std::uint8_t>(piece)};
  }
  UpdateKingSquares(board);
}

// Draws squares in rows 1 to 4, away from the pieces on row 7, until one fits. The steps of 15 and
// 17 are the diagonal neighbours, so blocked squares may touch by a side but not by a corner. No
// level asks for more than five: four already placed rule out at most 4 * 5 = 20 of the 32
// squares, so the draw finds a place.
void VezuDeZavor::PlaceBlockedSquares() {
  for (int n = 0; n < blockedCount; ++n) {
    for (;;) {
      const int column = RandomBelow(8);
      const int row = 4 - RandomBelow(4);
      const int square = SquareAt(column, row);
      bool clash = MarkedSquares.count(static_cast<std::uint8_t>(square)) != 0;
      for (int step : {-17, -15, 15, 17})
        if (OnBoard(square + step) && MarkedSquares.count(static_cast<std::uint8_t>(square + step)))
          clash = true;
      if (clash) continue;
      MarkedSquares[static_cast<std::uint8_t>(square)] = static_cast<std::uint8_t>(square);
      break;
    }
  }
}

// Returns the number of free moves on the finished board, or that of the new layout when this one
// had none.
int VezuDeZavor::SetupLevel(Board88& board, bool /*tutorialFlag*/) {
  for (const auto& [square, entry] : Pieces)
    board[square] = entry.piece;
  UpdateKingSquares(board);
  if (!isTutorial) {
    RefillFruits(board);
  } else {
    tutorial = LoadGameTutorial(level, kMiniGameVezuDeZavor);
    NextGameStage(tutorial, board);
  }
  InfoHide();
  UpdateInfoPanel();
  const int free = CountFreeMoves(board);
  // The counter rises before the nested set-up and falls after it, so it measures how deep the
  // redraws are nested. At 100 the layout is accepted with 0 free moves.
  if (free == 0 && !isTutorial && CurrentMiniGameType() == kMiniGameVezuDeZavor &&
      Relayouts() < 100) {
    ++Relayouts();
    // The base set-up builds this game anew (this very object included).
    const int result = IMiniGame::SetupLevel(board, false);
    // Only the static counter and a local are touched from here on, because the nested set-up has
    // replaced this object.
    --Relayouts();
    return result;
  }
  return free;
}

// Counts the moves a player may really make. The generator also lists captures of fruit, and
// passing false to IsMoveBlocked strikes those out together with moves barred by blocked squares.
int VezuDeZavor::CountFreeMoves(const Board88& board) const {
  Board88 copy = board;
  MoveList list;
  std::uint16_t count = 0;
  GenerateSideMoves(copy, list, count, kWhite);
  int free = 0;
  for (int i = 0; i < count; ++i)
    if (!IsMoveBlocked(list[i].from, list[i].to, KindOf(board[list[i].from]), false)) ++free;
  return free;
}

void VezuDeZavor::ShowMarkedSquares() {
  IMiniGame::ShowMarkedSquares();
}

// Refuses a square when one and the same piece can move there and already has a move onto a fruit
// of that kind. A queen attacking one apple bars a second apple from her other squares, but not a
// fruit of a kind she does not attack. The generator knows nothing of blocked squares, so the test
// is stricter than the fork search.
bool VezuDeZavor::FruitAllowed(const Board88& board, int square, int kind) const {
  Board88 copy = board;
  MoveList list;
  std::uint16_t count = 0;
  GenerateSideMoves(copy, list, count, kWhite);
  for (int piece = 0; piece < 128; ++piece) {
    if (!OnBoard(piece) || ColourOf(board[piece]) != kWhite) continue;
    bool reaches = false;
    bool forksKind = false;
    for (int i = 0; i < count; ++i) {
      if (list[i].from != piece) continue;
      if (list[i].to == square) reaches = true;
      const auto fruit = Fruits.find(list[i].to);
      if (fruit != Fruits.end() && fruit->second.kind == kind) forksKind = true;
    }
    if (reaches && forksKind) return false;
  }
  return true;
}

void VezuDeZavor::RefillFruits(Board88& board) {
  const std::vector<int>& pool = Row(level).pool;
  // Counts against the recorded fruit, so after a fork of three with the board full before, three
  // are drawn.
  int need = fruitTarget - static_cast<int>(Fruits.size());
  if (need <= 0 || pool.empty() || isTutorial) return;
  std::vector<int> filled;
  std::vector<std::pair<int, int>> shown;
  int placed = 0;
  // A board with no square left where a fruit may stand would draw forever:
  // the refill gives up after enough draws and leaves the rest for later.
  for (int draw = 0; placed < need && draw < 20000; ++draw) {
    // Refused draws count towards the limit too. Fruits then stays below fruitTarget, so the pass
    // after the next move tries again.
    const int row = RandomBelow(8);
    const int column = RandomBelow(8);
    const int square = SquareAt(column, row);
    if (board[square] != 0 || MarkedSquares.count(static_cast<std::uint8_t>(square)) ||
        std::find(filled.begin(), filled.end(), square) != filled.end())
      continue;
    const int kind = pool[static_cast<std::size_t>(RandomBelow(static_cast<int>(pool.size())))];
    if (!FruitAllowed(board, square, kind)) continue;
    filled.push_back(square);
    // Written at once, so that the next draw is tested against the fruit already placed in this
    // refill.
    board[square] = static_cast<std::uint8_t>(kBlack | kind);
    Fruits[static_cast<std::uint8_t>(square)] = {static_cast<std::uint8_t>(kind), 0,
                                                 static_cast<std::uint8_t>(square)};
    shown.emplace_back(square, FruitSymbol(kind));
    ++placed;
  }
  // All new fruit is shown in one call, from a copy of the list, because this runs on the main
  // thread at set-up and on the worker in a pass.
  OnView([shown](MiniGameBoard& view) {
    for (const auto& [square, symbol] : shown)
      view.SetMarkA(square, symbol);
  });
}

bool VezuDeZavor::IsMoveBlocked(int from, int to, int kind, bool fruitTargetAllowed) const {
  // For sliders the exemption covers the target whatever stands on it; the squares before it are
  // still tested.
  auto stops = [this, to, fruitTargetAllowed](int square) {
    if (fruitTargetAllowed && square == to) return false;
    return MarkedSquares.count(static_cast<std::uint8_t>(square)) != 0 ||
           Fruits.count(static_cast<std::uint8_t>(square)) != 0;
  };
  const int rows = RowOf(to) - RowOf(from);
  const int columns = FileOf(to) - FileOf(from);
  const int sr = (rows > 0) - (rows < 0);
  const int sc = (columns > 0) - (columns < 0);
  auto straight = [&] {
    // A row is 16 apart, so three rows towards row 0 test from - 16, from - 32 and from - 48, the
    // last being the target. On a straight move one of the two loops has nothing to do.
    for (int i = 1; i <= std::abs(rows); ++i)
      if (stops(from + i * sr * 16)) return true;
    for (int i = 1; i <= std::abs(columns); ++i)
      if (stops(from + i * sc)) return true;
    return false;
  };
  auto diagonal = [&] {
    if (rows == 0 || columns == 0) return false;
    for (int i = 1; i <= std::abs(columns); ++i)
      if (stops(from + i * (sr * 16 + sc))) return true;
    return false;
  };
  switch (kind) {
    case kKing:
    case kKnight:
    case kPawn:
      // These kinds have no path to test, only the target. A blocked target stops them even when
      // fruit is allowed there.
      if (MarkedSquares.count(static_cast<std::uint8_t>(to))) return true;
      return !fruitTargetAllowed && Fruits.count(static_cast<std::uint8_t>(to)) != 0;
    case kQueen:
      return rows == 0 || columns == 0 ? straight() : diagonal();
    case kRook:
      return straight();
    case kBishop:
      return diagonal();
    default:
      return false;
  }
}

// Returns 0 in every case, whether the move was made or dropped. A wrong move in a tutorial puts
// the current stage back on the board.
int VezuDeZavor::OnMove(GameRecord* game, const MoveRecord& move) {
  if (game == nullptr) return 0;
  if (isTutorial && !IsTutorialMove(tutorial, move)) {
    ApplyGameStage(tutorial, game->board);
    return 0;
  }
  if (game->result != kLevelPlaying) return 0;
  // One pass at a time: a move while the last pass still plays out is dropped.
  if (ForkThreadBusy()) return 0;
  Board88 copy = game->board;
  MoveList list;
  std::uint16_t count = 0;
  GenerateSideMoves(copy, list, count, kWhite);
  const int index = FindMoveBySquares(move, list, count);
  if (index < 0) return 0;
  const int kind = KindOf(game->board[move.from]);
  // A player may not capture fruit by moving, hence false. Fruits is read here on the main thread,
  // which relies on the busy check above.
  if (IsMoveBlocked(move.from, move.to, kind, false)) return 0;
  // The generated record is used rather than the caller's, as its flags tell below whether the
  // move promotes.
  MoveRecord made = list[index];
  MakeMove(made, game->board);
  if (MiniGameBoard* view = MiniGameView()) {
    view->TransferPiece(made.from, made.to);
    if (made.flags & kMovePromotion) view->SetPiece(made.to, game->board[made.to]);
  }
  ++movesMade;
  UpdateInfoPanel();
  ShowMarkedSquares();
  if (MiniGameBoard* view = MiniGameView()) view->Refresh();
  // Must come last: the pass copies game->board, so the move has to be on it already.
  StartForkPass(game);
  return 0;
}

void VezuDeZavor::StartForkPass(GameRecord* game) {
  if (game == nullptr) return;
  MiniGameWorker& worker = ForkWorker();
  // The pass never writes to the record's board directly; it changes its own copy, and Finish
  // stores the result whole.
  const Board88 start = game->board;
  worker.Start([this, &worker, start] {
    Board88 board = start;
    targetReached_ = false;
    ResolveForks(board, 1);
    // A stopped pass leaves without Finish, so the record keeps the board as it was after the
    // move.
    if (worker.StopRequested()) return;
    bool nextStage = false;
    // Once the target is reached the level is about to end, so neither a refill nor a new stage
    // follows.
    if (!targetReached_ && static_cast<int>(Fruits.size()) < fruitTarget) {
      if (isTutorial) {
        nextStage = true;
      } else {
        if (!worker.Pause(500)) return;
        RefillFruits(board);
      }
    }
    // The record is looked up again here, since the one the pass started from may be gone by now.
    worker.Finish([this, board, nextStage] {
      GameRecord* current = MiniGameRecord();
      if (current == nullptr) return;
      current->board = board;
      if (nextStage) NextGameStage(tutorial, current->board);
    });
  });
}

// Each sweep starts again from square 0 and stops at the first piece with a fork; the next sweep
// is one deeper. Two pieces with separate forks after one move therefore score at depth 1 and
// depth 2. Every resolved fork removes at least two fruits, so the sweeps come to an end. Returns
// whether any fork was found.
bool VezuDeZavor::ResolveForks(Board88& board, int depth) {
  bool first = false;
  for (;; ++depth) {
    bool found = false;
    for (int square = 0; square < 128 && !found; ++square) {
      if (!OnBoard(square) || ColourOf(board[square]) != kWhite) continue;
      found = ResolvePieceForks(board, square, depth);
      if (targetReached_) return true;
      if (MiniGameWorker* worker = MiniGameWorker::Current(); worker && worker->StopRequested())
        return first || found;
    }
    if (!found) return first;
    first = true;
  }
}

// Resolves all forks of one piece together, at the same depth. Returns false only when there is
// none; a pass stopped midway still returns true, and ResolveForks then checks for the stop
// itself.
bool VezuDeZavor::ResolvePieceForks(Board88& board, int square, int depth) {
  Board88 copy = board;
  MoveList list;
  std::uint16_t count = 0;
  GenerateSideMoves(copy, list, count, kWhite);
  const int piece = board[square];
  std::map<int, std::vector<int>> byKind;
  for (int i = 0; i < count; ++i) {
    const int to = list[i].to;
    if (list[i].from != square || ColourOf(board[to]) != kBlack) continue;
    // The target may hold the fruit, but blocked squares or other fruit on the way still shut it
    // off.
    if (IsMoveBlocked(square, to, KindOf(piece), true)) continue;
    std::vector<int>& squares = byKind[KindOf(board[to])];
    // The generator may list a target more than once, as it would for promotions, and one fruit
    // must not count as two.
    if (std::find(squares.begin(), squares.end(), to) == squares.end()) squares.push_back(to);
  }
  std::vector<std::vector<int>> forks;
  for (auto& [kind, squares] : byKind)
    if (squares.size() >= 2) forks.push_back(squares);
  if (forks.empty()) return false;

  MiniGameWorker* worker = MiniGameWorker::Current();
  // Without a worker there is no wait and the steps run through at once.
  auto pause = [worker](int ms) { return worker == nullptr || worker->Pause(ms); };
  const bool knight = KindOf(piece) == kKnight;
  for (const std::vector<int>& fork : forks) {
    OnView([square, fork, depth, knight](MiniGameBoard& view) {
      for (int to : fork)
        view.AddArrow(square, to, DepthColour(depth), knight);
    });
    const std::string sound = DepthSound(depth);
    const double volume = depth <= 2 ? 1.0 : 0.75;
    OnMain([sound, volume] { PlayMiniGameSound(sound, volume); });
  }
  if (!pause(1000)) return true;
  for (const std::vector<int>& fork : forks) {
    for (int to : fork) {
      ++fruitsEaten;
      // Board and Fruits are cleared together, so the next sweep sees the lines this fork has
      // opened.
      board[to] = 0;
      Fruits.erase(static_cast<std::uint8_t>(to));
      // Tested after each fruit, not after each fork. With 19 eaten and a limit of 20, a fork of
      // three earns the move on its first fruit and leaves the count at 2.
      if (fruitsEaten == fruitsPerExtraMove) {
        fruitsEaten = 0;
        ++moveLimit;
      }
    }
    OnView([fork](MiniGameBoard& view) {
      for (int to : fork)
        view.SetMarkA(to, 1);
    });
  }
  if (!pause(10)) return true;
  const std::string label = std::to_string(FruitPoints(depth));
  for (int step = 0; step < 3; ++step) {
    OnView([forks, depth, step, label](MiniGameBoard& view) {
      for (const std::vector<int>& fork : forks) {
        for (int to : fork) {
          // Depth 5 uses marks 23 to 21; deeper forks show only the points label.
          if (depth <= 5) view.SetMarkA(to, DepthMark(depth) - step);
          view.SetSquareLabel(to, label);
        }
      }
    });
    if (!pause(20)) return true;
  }
  if (!pause(1300)) return true;
  OnView([forks](MiniGameBoard& view) {
    for (const std::vector<int>& fork : forks)
      for (int to : fork)
        view.SetMarkA(to, 1);
    view.ClearSquareLabels();
    view.ClearArrows();
  });
  for (const std::vector<int>& fork : forks) {
    // Each kind scores as its own fork. The first that reaches the target ends the pass, and the
    // points of the remaining ones are not added.
    if (AddForkScore(static_cast<int>(fork.size()), depth)) {
      targetReached_ = true;
      OnView([](MiniGameBoard& view) {
        view.ClearSquareLabels();
        view.ClearArrows();
      });
      return true;
    }
  }
  return true;
}

// Triples with each depth: a fruit worth 10 earns 10, 30 and 90 at depths 1 to 3, so three fruits
// at depth 2 bring 90.
int VezuDeZavor::FruitPoints(int depth) const {
  return pointsPerFruit * static_cast<int>(std::pow(3.0, depth - 1));
}

bool VezuDeZavor::AddForkScore(int n, int depth) {
  score += n * FruitPoints(depth);
  UpdateInfoPanel();
  return score >= targetScore;
}

void VezuDeZavor::UpdateInfoPanel() {
  const int lv = level;
  // The text is built before the call, so the lambda reads no members when it runs later on the
  // main thread.
  const std::string moves = Ratio(movesMade, moveLimit);
  const std::string points = Ratio(score, targetScore);
  OnMain([lv, moves, points] {
    InfoLevel(lv);
    InfoRow(1, "Moves:", moves);
    InfoRow(2, "Points:", points);
    InfoRow(3, "", "");
  });
}

// Takes three characters for each fruit: row digit, column digit and kind. Seven characters give
// two entries and the last one is ignored; entries off the board are skipped. Only Fruits is
// filled, not the board.
void VezuDeZavor::LoadFruitLayout(int begin, int end, const std::string& text) {
  const int length = std::min(end - begin, static_cast<int>(text.size()));
  for (int i = 0; i + 3 <= length; i += 3) {
    const int row = text[static_cast<std::size_t>(i)] - '0';
    const int column = text[static_cast<std::size_t>(i) + 1] - '0';
    if (!InBoard(column, row)) continue;
    const int square = SquareAt(column, row);
    Fruits[static_cast<std::uint8_t>(square)] = {
        static_cast<std::uint8_t>(text[static_cast<std::size_t>(i) + 2]), 0,
        static_cast<std::uint8_t>(square)};
  }
}

void VezuDeZavor::CheckLevelEnd() {
  // The forks of the last move may still lift the score to the target, so a defeat must not be
  // decided before the pass is over.
  if (ForkThreadBusy()) return;
  GameRecord* game = MiniGameRecord();
  if (game == nullptr || game->result != kLevelPlaying) return;
  // The score is part of the test, so reaching the target with the very last move is a victory.
  if (movesMade >= moveLimit && score < targetScore)
    GameOver(kMiniGameDefeat);
  else if (score >= targetScore)
    GameOver(kMiniGameVictory);
}

void VezuDeZavor::GameOver(int result) {
  UserRecord* user = MiniGameUser();
  GameRecord* game = MiniGameRecord();
  if (user == nullptr || game == nullptr) return;
  if (result == kMiniGameDefeat) {
    PlayMiniGameSound("GameOverWithFailure.wav", 0.3);
    game->result = kLevelLost;
    OpenResult(kMiniGameVezuDeZavor, kMiniGameDefeat);
  } else if (result == kMiniGameVictory) {
    PlayMiniGameSound("GameOverWithSuccess.wav", 0.3);
    // 21 is one past the last level and means that all twenty are won; the constructor plays it as
    // level 20.
    if (!isTutorial) user->VezuDeZavorLevel = std::min(user->VezuDeZavorLevel + 1, 21);
    game->result = kLevelLost;
    OpenResult(kMiniGameVezuDeZavor, kMiniGameVictory);
  }
}

void VezuDeZavor::GetScores(int& target, int& scoreOut) const {
  target = targetScore;
  scoreOut = score;
}

}  // namespace qv
