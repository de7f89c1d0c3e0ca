#include "minigames/minefield_chess.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/common_utils.h"
#include "app/users.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "minigames/mini_game_common.h"
#include "minigames/mini_game_services.h"

namespace qv {
namespace {

struct LevelRow {
  int pieces;
  int craters;
  int mines;
  int moves;
  int points;
  int pointsPerMove;
  const char* pool;  // Q R B N P
};

constexpr LevelRow kLevels[21] = {
    {5, 0, 3, 40, 100, 6, "QRBNP"},    {5, 1, 4, 40, 200, 6, "QRRRP"},
    {5, 1, 4, 40, 200, 6, "QRNNP"},    {5, 1, 5, 45, 300, 6, "QRBBP"},
    {4, 1, 5, 45, 300, 6, "QRNP"},     {4, 2, 6, 45, 400, 6, "QRBP"},
    {4, 2, 6, 45, 400, 6, "QNBP"},     {4, 2, 6, 45, 400, 6, "QRRP"},
    {4, 3, 7, 50, 500, 6, "QNNP"},     {4, 3, 7, 50, 500, 6, "QBBP"},
    {3, 3, 7, 50, 500, 6, "QRP"},      {3, 4, 8, 50, 600, 12, "QNP"},
    {3, 4, 8, 50, 600, 12, "QBP"},     {3, 4, 8, 55, 600, 12, "QPP"},
    {4, 5, 9, 55, 700, 12, "RRPP"},    {4, 5, 9, 60, 700, 12, "RNPP"},
    {4, 5, 9, 60, 700, 12, "RBPP"},    {6, 6, 10, 60, 800, 12, "NNBPPP"},
    {6, 6, 10, 65, 800, 12, "NBBPPP"}, {5, 6, 10, 65, 800, 12, "BBPPP"},
    {5, 7, 11, 70, 1000, 20, "NPPP"},
};

int KindOfLetter(char letter) {
  switch (letter) {
    case 'Q':
      return kQueen;
    case 'R':
      return kRook;
    case 'B':
      return kBishop;
    case 'N':
      return kKnight;
    default:
      return kPawn;
  }
}

constexpr int kKnightOffsets[8] = {-31, 18, 31, -18, -14, 33, 14, -33};
constexpr int kRaySteps[8] = {-16, 1, 16, -1, -15, 17, 15, -17};

// Whether a piece of the kind on a ray attacks the ray's origin (j 1..8,
// distance in squares).
bool AttacksAlong(int kind, int colour, int j, int distance) {
  switch (kind) {
    case kKing:
      return distance == 1;
    case kQueen:
      return true;
    case kRook:
      return j <= 4;
    case kBishop:
      return j >= 5;
    case kPawn:
      return distance == 1 && (colour == kWhite ? (j == 6 || j == 7) : (j == 5 || j == 8));
    default:
      return false;
  }
}

void Message(const std::string& text) {
  if (Services().ShowMessageBox) Services().ShowMessageBox(text, kMbOk);
}

}  // namespace

MinefieldChess::MinefieldChess(int levelIn, bool tutorialIn) : isTutorial(tutorialIn) {
  const UserRecord* user = MiniGameUser();
  difficulty = user ? user->MinefieldChessDifficulty : 0.0f;
  level = levelIn % 22;
  if (level <= 0) level = 1;
  if (!isTutorial) ClearTutorialText();
  level = std::min(level, 21);
  movesMade = 0;
  const LevelRow& row = kLevels[level - 1];
  piecesLeft = row.pieces;
  craterCount = row.craters;
  mineCount = row.mines;
  moveLimit = row.moves;
  levelPoints = row.points;
  pointsPerMove = row.pointsPerMove;
  // The added difficulty: one more mine or crater, ever more likely.
  if (64 - piecesLeft - craterCount - mineCount != 0) {
    const int b = RandomBelow(2);
    bool add = difficulty > 1.0f;
    if (!add) add = static_cast<double>(difficulty) * 10 > RandomBelow(10);
    if (add) {
      if (b == 1)
        ++mineCount;
      else
        ++craterCount;
    }
  }
}

void MinefieldChess::ShowMarkedSquares() {
  MiniGameBoard* view = MiniGameView();
  if (view == nullptr) return;
  for (const auto& [square, value] : Craters)
    view->SetMarkC(square, 2);
}

void MinefieldChess::ExploreHomeRanks() {
  MiniGameBoard* view = MiniGameView();
  if (view == nullptr) return;
  for (int row = 6; row < 8; ++row)
    for (int column = 0; column < 8; ++column)
      view->SetMarkB(SquareAt(column, row), kMineExplored);
}

int MinefieldChess::LayOutLevel(Board88& board, bool /*tutorialFlag*/) {
  if (isTutorial) {
    tutorial = LoadGameTutorial(level, kMiniGameMinefieldChess);
    NextGameStage(tutorial, board);
    // The panel still shows the last game's rows otherwise.
    InfoHide();
    UpdateInfoPanel();
    return 0;
  }
  for (int n = 0; n < craterCount; ++n) {
    int square = 0;
    do {
      const int column = RandomBelow(8);
      square = SquareAt(column, 4 - RandomBelow(4));
    } while (Craters.count(static_cast<std::uint8_t>(square)));
    Craters[static_cast<std::uint8_t>(square)] = static_cast<std::uint8_t>(square);
  }
  for (int n = 0; n < mineCount; ++n) {
    int square = 0;
    do {
      const int row = 4 - RandomBelow(4);
      square = SquareAt(RandomBelow(8), row);
    } while (Craters.count(static_cast<std::uint8_t>(square)) ||
             Mines.count(static_cast<std::uint8_t>(square)));
    Mines[static_cast<std::uint8_t>(square)] = {static_cast<std::uint8_t>(square), 0};
  }
  const std::string pool = kLevels[level - 1].pool;
  for (int n = 0; n < piecesLeft; ++n) {
    for (;;) {
      const int kind =
          KindOfLetter(pool[static_cast<std::size_t>(RandomBelow(static_cast<int>(pool.size())))]);
      const int column = RandomBelow(8);
      const int row = kind == kPawn ? 6 : 6 + RandomBelow(2);
      const int square = SquareAt(column, row);
      if (board[square] != 0 || Craters.count(static_cast<std::uint8_t>(square)) ||
          Mines.count(static_cast<std::uint8_t>(square)))
        continue;
      board[square] = static_cast<std::uint8_t>(kWhite | kind);
      break;
    }
  }
  ShowMarkedSquares();
  ExploreHomeRanks();
  InfoHide();
  UpdateInfoPanel();
  return 0;
}

void MinefieldChess::MovesWithMineSteps(const Board88& board, MoveList& list) const {
  Board88 copy = board;
  GenerateLegalMoves(copy, list, kWhite);
  const int generated = list.count;
  for (int i = 0; i < generated; ++i) {
    const int from = list[i].from;
    if (KindOf(board[from]) != kPawn || RowOf(from) == 0) continue;
    for (int step : {-17, -15}) {
      const int to = from + step;
      if (!OnBoard(to) || Mines.count(static_cast<std::uint8_t>(to)) == 0) continue;
      if (list.count >= MoveList::kCapacity) return;
      MoveRecord extra = list[i];
      extra.to = static_cast<std::uint8_t>(to);
      list[list.count++] = extra;
    }
  }
}

int MinefieldChess::OnMove(GameRecord* game, const MoveRecord& move) {
  if (game == nullptr || game->result != kLevelPlaying) return 0;
  if (isTutorial && !IsTutorialMove(tutorial, move)) {
    ApplyGameStage(tutorial, game->board);
    return 0;
  }
  ended_ = false;
  if (!TryMove(game, move)) {
    HighlightMineAttackers(game->board);
    ShowMarkedSquares();
    return 0;
  }
  // A mine may have taken the moving piece: then nothing is left to move.
  if (game->board[move.from] != 0) {
    MoveList list;
    MovesWithMineSteps(game->board, list);
    const int index = FindMoveBySquares(move, list, list.count);
    if (index >= 0) {
      MoveRecord made = list[index];
      MakeMove(made, game->board);
      if (MiniGameBoard* view = MiniGameView()) {
        view->TransferPiece(made.from, made.to);
        if (made.flags & kMovePromotion) view->SetPiece(made.to, game->board[made.to]);
      }
    }
  }
  ++movesMade;
  // The first end of the level ends the move's tests: one result window only.
  if (!ended_ && (movesMade > moveLimit || (movesMade == moveLimit && MinesCleared() < mineCount)))
    GameOver(0);
  if (!ended_ && MinesCleared() >= mineCount) GameOver(2);
  if (!ended_ && piecesLeft <= 0) GameOver(1);
  HighlightMineAttackers(game->board);
  ShowMarkedSquares();
  ExploreHomeRanks();
  UpdateInfoPanel();
  if (isTutorial) {
    NextGameStage(tutorial, game->board);
    tutorial.HintSquare = 255;
  }
  return 0;
}

bool MinefieldChess::TryMove(GameRecord* game, const MoveRecord& move) {
  MoveList list;
  MovesWithMineSteps(game->board, list);
  if (FindMoveBySquares(move, list, list.count) < 0) return false;
  return !WalkMove(game, move, KindOf(game->board[move.from]), true);
}

bool MinefieldChess::WalkMove(GameRecord* game, const MoveRecord& move, int kind, bool reveal) {
  const int from = move.from;
  const int to = move.to;
  auto explore = [reveal](int square) {
    if (!reveal) return;
    if (MiniGameBoard* view = MiniGameView()) view->SetMarkB(square, kMineExplored);
  };
  // One square of a walk: 1 blocked, 0 the walk ends, -1 go on.
  auto visit = [&](int square) {
    if (Craters.count(static_cast<std::uint8_t>(square))) return 1;
    if (const MineEntry* mine = FindMine(square)) {
      if (mine->state == 1) return -1;
      if (reveal) TouchMine(game, move, square);
      return 0;
    }
    explore(square);
    return -1;
  };
  const int rows = RowOf(to) - RowOf(from);
  const int columns = FileOf(to) - FileOf(from);
  const int sr = (rows > 0) - (rows < 0);
  const int sc = (columns > 0) - (columns < 0);
  auto straight = [&] {
    for (int i = 1; i <= std::abs(rows); ++i)
      if (const int r = visit(from + i * sr * 16); r >= 0) return r == 1;
    for (int i = 1; i <= std::abs(columns); ++i)
      if (const int r = visit(from + i * sc); r >= 0) return r == 1;
    return false;
  };
  auto diagonal = [&] {
    if (rows == 0 || columns == 0) return false;
    for (int i = 1; i <= std::abs(columns); ++i)
      if (const int r = visit(from + i * (sr * 16 + sc)); r >= 0) return r == 1;
    return false;
  };
  switch (kind) {
    case kKing:
    case kKnight:
    case kPawn:
      if (Craters.count(static_cast<std::uint8_t>(to))) return true;
      if (FindMine(to)) {
        if (reveal) TouchMine(game, move, to);
      } else {
        explore(to);
      }
      return false;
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

void MinefieldChess::TouchMine(GameRecord* game, const MoveRecord& move, int square) {
  MineEntry* mine = FindMine(square);
  if (mine == nullptr || mine->state == 1) return;
  MiniGameBoard* view = MiniGameView();
  auto losePiece = [&] {
    if (view) {
      view->TintPieceRed(move.from, false);
      view->RemovePiece(move.from);
    }
    game->board[move.from] = 0;
    game->board[move.to] = 0;
  };
  if (square == move.to) {
    std::uint8_t last = 255;
    if (CountAttackers(game->board, square, kWhite, 3, last) >= 2) {
      mine->state = 1;
      if (view) view->SetMarkB(square, kMineCleared);
      PlayMiniGameSound("MineDefused.wav", 1.0);
    } else {
      PlayMiniGameSound("MineExploding.wav", 1.0);
      Message("Game over");
      losePiece();
      GameOver(1);
    }
    return;
  }
  PlayMiniGameSound("MineExploding.wav", 1.0);
  losePiece();
  --piecesLeft;
  mine->state = 1;
  if (view) view->SetMarkB(square, kMineCleared);
  Message("Passed through mine");
}

int MinefieldChess::CountAttackers(const Board88& board, int square, int colour, int maximum,
                                   std::uint8_t& last) const {
  int count = 0;
  last = 255;
  for (int j = 1; j <= 8; ++j) {
    const int jump = square + kKnightOffsets[j - 1];
    if (OnBoard(jump) && board[jump] == (colour | kKnight)) {
      ++count;
      last = static_cast<std::uint8_t>(jump);
      if (count >= maximum) return count;
    }
    int distance = 0;
    for (int s = square + kRaySteps[j - 1]; OnBoard(s); s += kRaySteps[j - 1]) {
      ++distance;
      if (Craters.count(static_cast<std::uint8_t>(s))) break;
      const int piece = board[s];
      if (piece == 0) continue;
      if (ColourOf(piece) != colour) break;
      if (!AttacksAlong(KindOf(piece), colour, j, distance)) break;
      // A battery: the pieces behind the first one on the ray count too.
      ++count;
      last = static_cast<std::uint8_t>(s);
      if (count >= maximum) return count;
    }
  }
  return count;
}

void MinefieldChess::HighlightMineAttackers(Board88& board) {
  if (isTutorial) return;
  MiniGameBoard* view = MiniGameView();
  if (view == nullptr) return;
  MoveList list;
  MovesWithMineSteps(board, list);
  for (int square = 0; square < 128; ++square) {
    if (!OnBoard(square) || board[square] == 0 || ColourOf(board[square]) == kBlack) continue;
    bool lit = false;
    for (int i = 0; i < list.count && !lit; ++i) {
      if (list[i].from != square) continue;
      const MineEntry* mine = FindMine(list[i].to);
      if (mine == nullptr || mine->state != 0) continue;
      lit = !WalkMove(nullptr, list[i], KindOf(board[square]), false);
    }
    view->TintPieceRed(square, lit);
    view->Refresh();
  }
}

void MinefieldChess::GameOver(int reason) {
  if (reason < 0 || reason > 2) return;
  ended_ = true;
  GameRecord* game = MiniGameRecord();
  if (reason == 2) {
    PlayMiniGameSound("GameOverWithSuccess.wav", 0.3);
    UserRecord* user = MiniGameUser();
    if (user && !isTutorial)
      user->MinefieldChessLevel = std::min(user->MinefieldChessLevel + 1, 22);
    if (game) game->result = kLevelWon;
    OpenResult(kMiniGameMinefieldChess, kMiniGameVictory);
    return;
  }
  PlayMiniGameSound("GameOverWithFailure.wav", 0.3);
  if (game) game->result = kLevelLost;
  OpenResult(kMiniGameMinefieldChess, kMiniGameDefeat);
}

MineEntry* MinefieldChess::FindMine(int square) {
  if (!OnBoard(square)) return nullptr;
  const auto found = Mines.find(static_cast<std::uint8_t>(square));
  return found == Mines.end() ? nullptr : &found->second;
}

int MinefieldChess::MinesCleared() const {
  if (isTutorial) return tutorial.HintAction;
  return static_cast<int>(
      std::count_if(Mines.begin(), Mines.end(), [](const auto& m) { return m.second.state == 1; }));
}

void MinefieldChess::UpdateInfoPanel() {
  InfoLevel(level);
  InfoRow(1, "Moves:", Ratio(movesMade, moveLimit));
  InfoRow(2, "Mines Cleared:", Ratio(MinesCleared(), mineCount));
  InfoRow(3, "", "");
}

void MinefieldChess::RevealMines() {
  MiniGameBoard* view = MiniGameView();
  if (view == nullptr) return;
  for (const auto& [square, mine] : Mines)
    view->SetMarkB(square, mine.state == 0 ? kMineLive : kMineCleared);
}

}  // namespace qv
