#include "minigames/path_finder.h"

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
  int length;
  int obstacles;
  int moves;
  int knights;  // knights in the black pool
  int pool;     // size of the black pool (the rest are pawns)
};

constexpr LevelRow kLevels[22] = {
    {4, 1, 40, 0, 1},   {4, 1, 40, 0, 1},   {5, 1, 40, 0, 1},  {6, 2, 40, 0, 1},
    {7, 2, 45, 0, 1},   {8, 3, 45, 1, 10},  {8, 3, 45, 1, 10}, {8, 4, 50, 1, 10},
    {8, 4, 50, 1, 8},   {9, 5, 50, 1, 8},   {9, 5, 55, 1, 8},  {9, 6, 55, 1, 6},
    {9, 6, 55, 1, 6},   {10, 7, 60, 1, 6},  {10, 7, 60, 1, 4}, {10, 8, 60, 1, 4},
    {10, 8, 65, 1, 4},  {11, 9, 65, 1, 3},  {11, 9, 65, 1, 3}, {12, 10, 70, 1, 3},
    {12, 10, 70, 2, 3}, {13, 11, 75, 2, 3},
};

void Message(const std::string& text) {
  if (Services().ShowMessageBox) Services().ShowMessageBox(text, kMbOk);
}

}  // namespace

PathFinder::PathFinder(int levelIn, int pieceKind, int startSquare, bool tutorialIn)
    : isTutorial(tutorialIn), level(std::clamp(levelIn, 0, 21)) {
  if (!isTutorial) ClearTutorialText();
  if (level <= 1) requiredLength = 4;
  if (isTutorial) requiredLength = 3;
  if (level >= 2) requiredLength = kLevels[level].length;
  obstacleCount = kLevels[level].obstacles;
  // The dialog's choice, kept to a real square and a real piece.
  if (!OnBoard(startSquare)) startSquare = kSquareA1;
  if ((pieceKind & 7) > kPawn) pieceKind = kQueen;
  Body.push_back({static_cast<std::uint8_t>(startSquare),
                  static_cast<std::uint8_t>(kWhite | (pieceKind & 7))});
  const UserRecord* user = MiniGameUser();
  difficulty = user ? user->PathFinderDifficulty : 0.0f;
  moveLimit = static_cast<std::int32_t>(kLevels[level].moves * (1.0f - difficulty));
}

int PathFinder::LayOutLevel(Board88& board, bool /*tutorialFlag*/) {
  if (isTutorial) {
    tutorial = LoadGameTutorial(level, kMiniGamePathFinder);
    NextGameStage(tutorial, board);
  } else {
    board[Body[0].square] = Body[0].piece;
    PlaceObstacles(board);
    SpawnBlackMan(board, false);
    ShowMarkedSquares();
  }
  InfoHide();
  UpdateInfoPanel();
  return 0;
}

void PathFinder::PlaceObstacles(const Board88& board) {
  const int head = Body.empty() ? -1 : Body[0].square;
  for (int n = 0; n < obstacleCount; ++n) {
    for (int draw = 0; draw < 10000; ++draw) {
      const int column = RandomBelow(8);
      const int square = SquareAt(column, 5 - RandomBelow(5));
      const bool nearHead = head >= 0 && std::abs(RowOf(square) - RowOf(head)) <= 1 &&
                            std::abs(FileOf(square) - FileOf(head)) <= 1;
      if (board[square] != 0 || nearHead || MarkedSquares.count(static_cast<std::uint8_t>(square)))
        continue;
      MarkedSquares[static_cast<std::uint8_t>(square)] = static_cast<std::uint8_t>(square);
      break;
    }
  }
}

void PathFinder::SpawnBlackMan(Board88& board, bool show) {
  const LevelRow& row = kLevels[level];
  const int kind = RandomBelow(row.pool) < row.knights ? kKnight : kPawn;
  // A board with no free square left gets no black man.
  for (int draw = 0; draw < 10000; ++draw) {
    const int r = kind == kPawn ? RandomBelow(6) + 1 : RandomBelow(8);
    const int square = SquareAt(RandomBelow(8), r);
    if (board[square] != 0 || MarkedSquares.count(static_cast<std::uint8_t>(square))) continue;
    board[square] = static_cast<std::uint8_t>(kBlack | kind);
    if (show)
      if (MiniGameBoard* view = MiniGameView()) view->SetPiece(square, kBlack | kind);
    break;
  }
  InfoLevel(level);
}

int PathFinder::BodyIndex(int square) const {
  for (std::size_t i = 0; i < Body.size(); ++i)
    if (Body[i].square == square) return static_cast<int>(i);
  return -1;
}

int PathFinder::OnMove(GameRecord* game, const MoveRecord& move) {
  if (game == nullptr || game->result != kLevelPlaying) return 0;
  if (isTutorial && !IsTutorialMove(tutorial, move)) {
    ApplyGameStage(tutorial, game->board);
    return 0;
  }
  if (movesMade > moveLimit || Body.empty()) return 0;
  ended_ = false;
  Board88& board = game->board;
  MoveRecord made = move;
  made.flags = 0;
  {
    Board88 copy = board;
    MoveList list;
    GenerateLegalMoves(copy, list, kWhite);
    const int index = FindMoveBySquares(move, list, list.count);
    if (!isTutorial) {
      if (move.from != Body[0].square || index < 0 ||
          PathHitsMarked(move.from, move.to, KindOf(board[move.from])))
        return 0;
    }
    if (index >= 0) made = list[index];
  }
  if (!OnBoard(made.from) || !OnBoard(made.to) || board[made.from] == 0) return 0;
  // A tutorial lays out its own head: until the snake has a tail it starts
  // from the piece the stage moves, not from the Create dialog's choice.
  if (isTutorial && Body.size() == 1 && ColourOf(board[made.from]) == kWhite)
    Body[0] = {static_cast<std::uint8_t>(made.from), board[made.from]};

  const int cornerA = SquareAt(FileOf(made.to), RowOf(made.from));
  const int cornerB = SquareAt(FileOf(made.from), RowOf(made.to));
  const bool ownTail = ColourOf(board[cornerA]) == kWhite && ColourOf(board[cornerB]) == kWhite;

  MakeMove(made, board);
  if (MiniGameBoard* view = MiniGameView()) view->TransferPiece(made.from, made.to);
  if (ownTail) {
    // Stepping across the own tail ends the level here: nothing follows.
    ++movesMade;
    GameOver(1);
    UpdateInfoPanel();
    return 0;
  }
  if (BodyIndex(made.to) < 0) AdvanceSnake(board, made);
  ++movesMade;
  BlackReply(board);
  ShowMarkedSquares();
  UpdateInfoPanel();
  if (Body.empty()) {
    GameOver(1);
    return 0;
  }
  if (!isTutorial && HeadCaptureCount(board) == 0) SpawnBlackMan(board, true);
  if (snakeLength >= requiredLength) {
    score += (moveLimit - movesMade) * 20;
    GameOver(2);
    UpdateInfoPanel();
    return 0;
  }
  if (movesMade > moveLimit) GameOver(0);
  if (!ended_ && HeadMoveCount(board) == 0) GameOver(3);
  if (isTutorial) NextGameStage(tutorial, board);
  return 0;
}

void PathFinder::AdvanceSnake(Board88& board, const MoveRecord& made) {
  MiniGameBoard* view = MiniGameView();
  const int to = made.to;
  const int dr = RowOf(to) - RowOf(made.from);
  const int dc = FileOf(to) - FileOf(made.from);
  const int step = ((dr > 0) - (dr < 0)) * 16 + ((dc > 0) - (dc < 0));
  const int length = std::max(std::abs(dr), std::abs(dc));
  const std::size_t n = Body.size();
  const std::uint8_t piece = Body[0].piece;
  Body[0].square = static_cast<std::uint8_t>(to);
  auto grow = [&](int square) {
    board[square] = piece;
    if (view) view->SetPiece(square, piece);
    Body.push_back({static_cast<std::uint8_t>(square), piece});
    ++snakeLength;
    score += 10;
    PlayMiniGameSound("PieceCaptured.wav", 1.0);
  };
  const bool captured = made.capturedPiece != 0;
  if (n == 1) {
    const int behind = to - step;
    if (captured && OnBoard(behind) && board[behind] == 0) grow(behind);
    return;
  }
  const std::vector<SnakeSegment> old = Body;
  for (std::size_t k = 1; k < n; ++k) {
    const int target = static_cast<int>(k) <= length
                           ? to - static_cast<int>(k) * step
                           : old[k - static_cast<std::size_t>(length)].square;
    const int source = old[k].square;
    if (target == source || !OnBoard(target)) continue;
    if (view) view->TransferPiece(source, target);
    board[target] = board[source];
    board[source] = 0;
    Body[k].square = static_cast<std::uint8_t>(target);
  }
  if (captured) {
    // The new end goes beside the old one, on a free square its piece could
    // step to; with none free the tail does not grow.
    const int end = Body.back().square;
    Board88 copy = board;
    MoveList list;
    GenerateLegalMoves(copy, list, kWhite);
    for (const MoveRecord& m : list) {
      if (m.from != end || board[m.to] != 0) continue;
      if (std::abs(RowOf(m.to) - RowOf(end)) > 1 || std::abs(FileOf(m.to) - FileOf(end)) > 1)
        continue;
      if (MarkedSquares.count(m.to)) continue;
      grow(m.to);
      break;
    }
  }
  for (const SnakeSegment& segment : Body) {
    if (board[segment.square] == 0) {
      board[segment.square] = piece;
      if (view) view->SetPiece(segment.square, piece);
    }
    if (view && view->PieceShown(segment.square) == 0) view->SetPiece(segment.square, piece);
  }
}

bool PathFinder::BlackReply(Board88& board) {
  Board88 copy = board;
  MoveList list;
  GenerateLegalMoves(copy, list, kBlack);
  int best = -1;
  int bestIndex = 0;
  for (int i = 0; i < list.count; ++i) {
    const MoveRecord& m = list[i];
    if (ColourOf(board[m.to]) != kWhite) continue;
    if (PathHitsMarked(m.from, m.to, KindOf(board[m.from]))) continue;
    const int index = BodyIndex(m.to);
    if (index < 0) continue;
    if (best < 0 || index < bestIndex) {
      best = i;
      bestIndex = index;
    }
  }
  if (best < 0) return false;
  MoveRecord reply = list[best];
  MiniGameBoard* view = MiniGameView();
  if (view) view->MovePieceAnimated(reply.from, reply.to);
  CutSnake(board, bestIndex);
  MakeMove(reply, board);
  if (view) view->SetPosition(board);
  return true;
}

void PathFinder::CutSnake(Board88& board, int index) {
  if (index < 0 || index >= static_cast<int>(Body.size())) return;
  for (std::size_t j = static_cast<std::size_t>(index); j < Body.size(); ++j) {
    board[Body[j].square] = 0;
    --snakeLength;
    score -= 10;
  }
  Body.erase(Body.begin() + index, Body.end());
  PlayMiniGameSound("TailLoss.wav", 1.0);
}

int PathFinder::HeadCaptureCount(const Board88& board) const {
  if (Body.empty()) return 0;
  const int head = Body[0].square;
  int count = 0;
  for (int square = 0; square < 128; ++square) {
    if (!OnBoard(square) || ColourOf(board[square]) != kBlack) continue;
    MoveRecord capture;
    capture.from = static_cast<std::uint8_t>(head);
    capture.to = static_cast<std::uint8_t>(square);
    CompleteMoveFlags(board, kWhite, &capture, 1);
    if (capture.flags == kMoveNotFound) continue;
    if (!PathHitsMarked(head, square, KindOf(board[head]))) ++count;
  }
  return count;
}

int PathFinder::HeadMoveCount(const Board88& board) const {
  if (Body.empty()) return 0;
  const int head = Body[0].square;
  Board88 copy = board;
  MoveList list;
  GenerateLegalMoves(copy, list, kWhite);
  int count = 0;
  for (const MoveRecord& m : list)
    if (m.from == head && !PathHitsMarked(m.from, m.to, KindOf(board[head]))) ++count;
  return count;
}

void PathFinder::GameOver(int reason) {
  if (reason < 0 || reason > 3) return;
  ended_ = true;
  GameRecord* game = MiniGameRecord();
  if (reason == 2) {
    PlayMiniGameSound("GameOverWithSuccess.wav", 0.3);
    UserRecord* user = MiniGameUser();
    if (user && !isTutorial) user->PathFinderLevel = std::min(user->PathFinderLevel + 1, 22);
    if (game) game->result = kLevelWon;
    OpenResult(kMiniGamePathFinder, kMiniGameVictory);
    return;
  }
  PlayMiniGameSound("GameOverWithFailure.wav", 0.3);
  if (game) game->result = kLevelLost;
  std::string text;
  if (reason == 0) {
    text = "The movement limit expired without reaching the required tail size.";
  } else if (reason == 3) {
    text = "Game over. No valid moves left";
  } else if (Body.empty()) {
    PlayMiniGameSound("HeadLoss.wav", 1.0);
    text = "Game over. Your head piece was taken.";
  } else {
    PlayMiniGameSound("OwnTail.wav", 1.0);
    text = "Game over. You stepped on your own tail.";
  }
  Message(text);
  if (TheMiniGameRoomServices().ShowCreateDialog) TheMiniGameRoomServices().ShowCreateDialog();
}

void PathFinder::UpdateInfoPanel() {
  InfoLevel(level);
  InfoRow(1, "Moves:", Ratio(movesMade, moveLimit));
  InfoRow(2, "Points:", std::to_string(score));
  InfoRow(3, "Tail:", Ratio(snakeLength, requiredLength));
}

}  // namespace qv
