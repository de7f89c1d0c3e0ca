#include "minigames/mini_game.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app_state.h"
#include "app/users.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "minigames/chain_reactions.h"
#include "minigames/minefield_chess.h"
#include "minigames/mini_game_board.h"
#include "minigames/mini_game_services.h"
#include "minigames/mini_game_worker.h"
#include "minigames/path_finder.h"
#include "minigames/tutorial_stages.h"
#include "minigames/vezu_de_zavor.h"
#include "platform/gui_thread.h"

namespace qv {

namespace {

// What the room plays: the dispatcher first, then the games' instances,
// built in this order on first use and torn down after main.
struct MiniGameRoomState {
  std::int32_t type = kNoMiniGame;
  std::int32_t ruleMode = kChessRules;
  IMiniGame dispatcher;
  VezuDeZavor vezuDeZavor;
  MinefieldChess minefieldChess;
  PathFinder pathFinder;
  ChainReactions chainReactions;
};

MiniGameRoomState& RoomState() {
  QV_ASSERT_GUI_THREAD();
  static MiniGameRoomState state;
  return state;
}

}  // namespace

std::int32_t& CurrentMiniGameType() {
  return RoomState().type;
}
std::int32_t& BoardRuleMode() {
  return RoomState().ruleMode;
}
IMiniGame& TheMiniGame() {
  return RoomState().dispatcher;
}
VezuDeZavor& TheVezuDeZavor() {
  return RoomState().vezuDeZavor;
}
MinefieldChess& TheMinefieldChess() {
  return RoomState().minefieldChess;
}
PathFinder& ThePathFinder() {
  return RoomState().pathFinder;
}
ChainReactions& TheChainReactions() {
  return RoomState().chainReactions;
}

namespace {

// Mark value of a square that shows nothing.
constexpr int kNoMark = 1;

int Sign(int value) {
  return (value > 0) - (value < 0);
}

// The stored next level of a game type; 1 without a user.
int StoredLevel(int type) {
  const UserRecord* user = MiniGameUser();
  if (user == nullptr) return 1;
  switch (type) {
    case kMiniGameVezuDeZavor:
      return user->VezuDeZavorLevel;
    case kMiniGameMinefieldChess:
      return user->MinefieldChessLevel;
    case kMiniGamePathFinder:
      return user->PathFinderLevel;
    case kMiniGameChainReactions:
      return user->ChainReactionsLevel;
    default:
      return 1;
  }
}

bool RoomChoices(int& pieceKind, int& startSquare) {
  const MiniGameRoomServices& room = TheMiniGameRoomServices();
  return room.MiniGameChoices && room.MiniGameChoices(pieceKind, startSquare);
}

// A freshly built level on the game's board, shown and playing.
void ShowNewLevel(GameRecord* game) {
  if (MiniGameBoard* view = MiniGameView()) {
    view->SetPosition(game->board);
    view->Refresh();
  }
  game->startBoard = Board88{};
  if (TheMiniGameRoomServices().ShowMiniGameName) TheMiniGameRoomServices().ShowMiniGameName();
  game->result = kLevelPlaying;
}

void StatusBlank() {
  if (Services().ShowStatusText) Services().ShowStatusText(0, " ");
}

void TutorialText(const std::string& text) {
  if (TheMiniGameRoomServices().SetTutorialText) TheMiniGameRoomServices().SetTutorialText(text);
}

const char* GameName(int type) {
  switch (type) {
    case kMiniGameVezuDeZavor:
      return "Vezu De Zavor";
    case kMiniGameMinefieldChess:
      return "Vazoredid Iraza";
    case kMiniGamePathFinder:
      return "Ravezudira";
    default:
      return "Ruzir Idazodudi";
  }
}

bool AskYes(const std::string& text) {
  const GameServices& services = Services();
  return services.ShowMessageBox &&
         services.ShowMessageBox(text, kMbYesNo | kMbIconQuestion) == kIdYes;
}

// After the last level: play again (from level 1), perhaps harder. False
// when the player had enough.
bool PlayAgainAfterLastLevel(int type, UserRecord& user) {
  const bool again = AskYes(std::string("Congratulations! You have completed the ") +
                            GameName(type) + " mini-game! Do you want to play it again?");
  const bool harder = AskYes("Do you want to increase the difficulty level this turn?");
  switch (type) {
    case kMiniGameVezuDeZavor:
      if (harder) user.VezuDeZavorDifficulty += 0.1f;
      break;
    case kMiniGameMinefieldChess:
      if (harder) user.MinefieldChessDifficulty += 0.1f;
      if (!again) user.MinefieldChessLevel = 21;
      break;
    case kMiniGamePathFinder:
      if (harder) user.PathFinderDifficulty += 0.03f;
      if (!again) user.PathFinderLevel = 21;
      break;
    default:
      if (harder) user.ChainReactionsDifficulty += 0.1f;
      if (!again) user.ChainReactionsLevel = 20;
      break;
  }
  if (!again) MiniGameQuit();
  return again;
}

}  // namespace

int IMiniGame::SetupLevel(Board88& board, bool tutorial) {
  // A level is rebuilt wholesale: no worker may still be running on the old one.
  StopMiniGameThreads();
  ClearBoard(board);
  const int type = CurrentMiniGameType();
  if (type < kMiniGameVezuDeZavor || type > kMiniGameChainReactions) return 0;
  const int level = StoredLevel(type);
  int pieceKind = 0;
  int startSquare = 0;
  if ((type == kMiniGamePathFinder || type == kMiniGameChainReactions) &&
      !RoomChoices(pieceKind, startSquare))
    return 0;
  // A freshly built level is playing, whatever ended the one before.
  if (GameRecord* game = MiniGameRecord()) game->result = kLevelPlaying;
  switch (type) {
    case kMiniGameMinefieldChess:
      TheMinefieldChess() = MinefieldChess(level, tutorial);
      return TheMinefieldChess().LayOutLevel(board, tutorial);
    case kMiniGamePathFinder:
      ThePathFinder() = PathFinder(level, pieceKind, startSquare, tutorial);
      return ThePathFinder().LayOutLevel(board, tutorial);
    case kMiniGameChainReactions:
      TheChainReactions() = ChainReactions(level, tutorial);
      return TheChainReactions().SetupLevel(board, tutorial);
    default:
      TheVezuDeZavor() = VezuDeZavor(level, tutorial);
      return TheVezuDeZavor().SetupLevel(board, tutorial);
  }
}

void IMiniGame::FatalError(const std::string& where) {
  const int code = errno;
  const char* message = std::strerror(code);
  std::string text(where.size() + std::strlen(message) + 64, '\0');
  const int length = std::snprintf(text.data(), text.size(), "%s failed with error %d: %s",
                                   where.c_str(), code, message);
  text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  if (Services().ShowMessageBox) Services().ShowMessageBox(text, kMbOk);
  std::exit(code);
}

bool IMiniGame::StraightPathHitsMarked(int from, int to) const {
  const int rows = RowOf(to) - RowOf(from);
  for (int i = 1; i <= std::abs(rows); ++i)
    if (MarkedSquares.count(static_cast<std::uint8_t>(from + i * Sign(rows) * 16))) return true;
  const int columns = FileOf(to) - FileOf(from);
  for (int i = 1; i <= std::abs(columns); ++i)
    if (MarkedSquares.count(static_cast<std::uint8_t>(from + i * Sign(columns)))) return true;
  return false;
}

bool IMiniGame::DiagonalPathHitsMarked(int from, int to) const {
  const int rows = RowOf(to) - RowOf(from);
  const int columns = FileOf(to) - FileOf(from);
  if (rows == 0 || columns == 0) return false;
  const int step = Sign(rows) * 16 + Sign(columns);
  for (int i = 1; i <= std::abs(columns); ++i)
    if (MarkedSquares.count(static_cast<std::uint8_t>(from + i * step))) return true;
  return false;
}

bool IMiniGame::PathHitsMarked(int from, int to, int kind) const {
  switch (kind) {
    case kQueen:
      if (RowOf(from) != RowOf(to) && FileOf(from) != FileOf(to))
        return DiagonalPathHitsMarked(from, to);
      return StraightPathHitsMarked(from, to);
    case kRook:
      return StraightPathHitsMarked(from, to);
    case kBishop:
      return DiagonalPathHitsMarked(from, to);
    case kKing:
    case kKnight:
    case kPawn:
      return MarkedSquares.count(static_cast<std::uint8_t>(to)) != 0;
    default:
      return false;
  }
}

void IMiniGame::ShowMarkedSquares() {
  MiniGameBoard* view = MiniGameView();
  if (view == nullptr) return;
  for (const auto& [square, value] : MarkedSquares)
    view->SetMarkC(square, 2);
}

int IMiniGame::RouteMove(GameRecord* game, const MoveRecord& move) {
  if (game == nullptr) return 0;
  switch (CurrentMiniGameType()) {
    case kMiniGameVezuDeZavor:
      TheVezuDeZavor().OnMove(game, move);
      break;
    case kMiniGameMinefieldChess:
      TheMinefieldChess().OnMove(game, move);
      break;
    case kMiniGamePathFinder:
      ThePathFinder().OnMove(game, move);
      break;
    case kMiniGameChainReactions:
      TheChainReactions().OnMove(game, move);
      break;
    default:
      break;
  }
  return 0;
}

std::uint16_t GenerateSideMoves(Board88& board, MoveList& list, std::uint16_t& count, int side) {
  std::uint16_t legal = 0;
  GenerateMoves(board, list, legal, side, true);
  count = list.count;
  return count;
}

std::int16_t FindMoveBySquares(const MoveRecord& move, const MoveList& list, int count) {
  const int n = count < list.count ? count : list.count;
  for (int i = 0; i < n; ++i)
    if (list[i].from == move.from && list[i].to == move.to) return static_cast<std::int16_t>(i);
  return -1;
}

void MiniGameTimerStep() {
  switch (CurrentMiniGameType()) {
    case kMiniGameVezuDeZavor:
      TheVezuDeZavor().CheckLevelEnd();
      break;
    case kMiniGameMinefieldChess:
      if (GameRecord* game = MiniGameRecord())
        TheMinefieldChess().HighlightMineAttackers(game->board);
      break;
    case kMiniGameChainReactions:
      TheChainReactions().CheckEnd();
      break;
    default:
      break;
  }
}

void StopMiniGameThreads() {
  ForkWorker().Stop();
  ChainReactionsWorker().Stop();
}

void ResetMiniGameActivity(MiniGameBoard* view, GameRecord* game) {
  // The workers first: what they posted and has not run yet is dropped.
  StopMiniGameThreads();
  if (view != nullptr) {
    for (int square = 0; square < 128; ++square) {
      if (!OnBoard(square)) continue;
      view->SetMarkA(square, kNoMark);
      view->TintPieceByKind(square, false);
      view->TintPieceRed(square, false);
      view->SetMarkB(square, kNoMark);
      view->SetMarkC(square, kNoMark);
    }
    view->ClearSquareLabels();
    view->ClearHighlights();
    view->ClearArrows();
  }
  if (const auto& blink = TheMiniGameTutorialHooks().setNextBlinking) blink(false);
  if (game != nullptr) ClearBoard(game->board);
}

bool MiniGameWorkerBusy() {
  return ForkWorker().Busy() || ChainReactionsWorker().Busy();
}

GameRecord* MiniGameRecord() {
  const MiniGameRoomServices& room = TheMiniGameRoomServices();
  return room.RoomGame ? room.RoomGame() : CurrentGame();
}

UserRecord* MiniGameUser() {
  return CurrentUserRecord();
}

MiniGameBoard* MiniGameView() {
  const MiniGameRoomServices& room = TheMiniGameRoomServices();
  return room.BoardView ? room.BoardView() : nullptr;
}

void PlayMiniGameSound(const std::string& file, double volume) {
  const MiniGameRoomServices& room = TheMiniGameRoomServices();
  if (MiniGamesSoundOn() && room.PlaySound) room.PlaySound(file, volume);
}

std::string MiniGameDescription(int type) {
  switch (type) {
    case kMiniGameVezuDeZavor:
      return "  The theme of this game is using chess forks with various chess pieces. A board is "
             "displayed with squares containing a random selection of fruit, such as apples, "
             "oranges, and bananas. The player has a selection of white pieces deployed on the "
             "board. The player must \"fork\" fruit by moving a chess piece so that it attacks two "
             "or more fruits of the same type. The fruits then disappear, scoring points, and new "
             "replacement fruits appear randomly.";
    case kMiniGameMinefieldChess:
      return "  This game involves some randomly hidden mines. The player starts with a specific "
             "deployment of white pieces, but there are no black pieces. Instead, there are hidden "
             "mines randomly deployed somewhere between the 4th rank and the 8th rank. If the "
             "player moves a piece into or through a mine, he loses the game, unless the mine is "
             "attacked by two or more pieces. In this case, the mine can be safely \"defused\" and "
             "destroyed. After moving a piece, any piece which is currently attacking a mine is "
             "lit "
             "up. The player must clear all the mines within a limited number of moves.";
    case kMiniGamePathFinder:
      return "  The player has control of a set piece, which he can move freely all over the board "
             "and capture pieces that appear. Upon capturing a piece, a copy of the player\u2019s "
             "piece appears, which follows the player\u2019s piece, acting as a tail. With each "
             "captured piece, the tail grows. The goal is to get the tail to be a set size (number "
             "of pieces) before the move limit expires. Should the player take a piece of his own "
             "tail, he loses the game. As the game progresses a number of obstacles appear on the "
             "board, providing the player with additional challenges. Black pieces on the board "
             "can capture the player\u2019s piece (in which case the game is over) or the tail "
             "(severing it so it is shorter).";
    default:
      return {};
  }
}

bool MiniGameAllLevelsWon(int type) {
  const UserRecord* user = MiniGameUser();
  if (user == nullptr) return false;
  switch (type) {
    case kMiniGameVezuDeZavor:
      return user->VezuDeZavorLevel == 21;
    case kMiniGameMinefieldChess:
      return user->MinefieldChessLevel == 22;
    case kMiniGamePathFinder:
      return user->PathFinderLevel == 22;
    case kMiniGameChainReactions:
      return user->ChainReactionsLevel == 21;
    default:
      return false;
  }
}

bool MiniGameRetry(int type) {
  GameRecord* game = MiniGameRecord();
  if (game == nullptr || MiniGameView() == nullptr) return false;
  ResetMiniGameActivity(MiniGameView(), game);
  bool tutorial = false;
  switch (type) {
    case kMiniGameVezuDeZavor:
      tutorial = TheVezuDeZavor().isTutorial;
      break;
    case kMiniGameMinefieldChess:
      tutorial = TheMinefieldChess().isTutorial;
      break;
    case kMiniGamePathFinder:
      tutorial = ThePathFinder().isTutorial;
      break;
    default:
      tutorial = TheChainReactions().Tutorial;
      break;
  }
  SetUpStartBoard(game->board, tutorial ? 1 : 0);
  ShowNewLevel(game);
  return true;
}

bool MiniGameNextLevel(int type) {
  GameRecord* game = MiniGameRecord();
  UserRecord* user = MiniGameUser();
  if (game == nullptr || MiniGameView() == nullptr || user == nullptr) return false;
  int pieceKind = 0;
  int startSquare = 0;
  if (type == kMiniGamePathFinder && !RoomChoices(pieceKind, startSquare)) return false;

  if (MiniGameAllLevelsWon(type)) {
    if (!PlayAgainAfterLastLevel(type, *user)) return true;
    ResetMiniGameActivity(MiniGameView(), game);
    TutorialText(type == kMiniGameChainReactions ? " " : MiniGameDescription(type));
    StatusBlank();
    switch (type) {
      case kMiniGameVezuDeZavor:
        user->VezuDeZavorLevel = 1;
        TheVezuDeZavor() = VezuDeZavor(1, false);
        TheVezuDeZavor().SetupLevel(game->board, false);
        break;
      case kMiniGameMinefieldChess:
        user->MinefieldChessLevel = 1;
        SetUpStartBoard(game->board, 0);
        break;
      case kMiniGamePathFinder:
        user->PathFinderLevel = 1;
        ClearBoard(game->board);
        ThePathFinder() = PathFinder(1, pieceKind, startSquare, false);
        ThePathFinder().LayOutLevel(game->board, false);
        break;
      default:
        user->ChainReactionsLevel = 1;
        TheChainReactions() = ChainReactions(1, false);
        TheChainReactions().SetupLevel(game->board, false);
        break;
    }
    ShowNewLevel(game);
    return true;
  }

  ResetMiniGameActivity(MiniGameView(), game);
  switch (type) {
    case kMiniGameVezuDeZavor: {
      bool tutorial = TheVezuDeZavor().isTutorial;
      if (tutorial && TheVezuDeZavor().level >= 3) {
        tutorial = false;
        StatusBlank();
      }
      TutorialText(MiniGameDescription(type));
      StatusBlank();
      const int level = tutorial ? TheVezuDeZavor().level + 1 : user->VezuDeZavorLevel;
      TheVezuDeZavor() = VezuDeZavor(level, tutorial);
      TheVezuDeZavor().SetupLevel(game->board, tutorial);
      break;
    }
    case kMiniGameMinefieldChess:
      TheMinefieldChess().isTutorial = false;
      TutorialText(MiniGameDescription(type));
      StatusBlank();
      SetUpStartBoard(game->board, 0);
      break;
    case kMiniGamePathFinder:
      if (!ThePathFinder().isTutorial) {
        TutorialText(MiniGameDescription(type));
        StatusBlank();
      }
      ClearBoard(game->board);
      ThePathFinder() = PathFinder(user->PathFinderLevel, pieceKind, startSquare, false);
      ThePathFinder().LayOutLevel(game->board, false);
      break;
    default: {
      bool tutorial = TheChainReactions().Tutorial;
      if (tutorial && TheChainReactions().Level > 1) {
        tutorial = false;
        if (MiniGameBoard* view = MiniGameView()) view->ClearArrows();
      }
      TutorialText(" ");
      StatusBlank();
      const int level = tutorial ? TheChainReactions().Level + 1 : user->ChainReactionsLevel;
      TheChainReactions() = ChainReactions(level, tutorial);
      TheChainReactions().SetupLevel(game->board, tutorial);
      break;
    }
  }
  ShowNewLevel(game);
  return true;
}

void MiniGameQuit() {
  CurrentMiniGameType() = kNoMiniGame;
  if (TheMiniGameRoomServices().ShowCreateDialog) TheMiniGameRoomServices().ShowCreateDialog();
}

}  // namespace qv
