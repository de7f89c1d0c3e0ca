#include "game/submit_move.h"

#include <array>
#include <cstdlib>

#include "app/app_state.h"
#include "app/room_ids.h"
#include "app/window_table.h"
#include "game/engine/engine_player.h"
#include "game/engine/mentor_tasks.h"
#include "game/engine_answer.h"
#include "game/game_cursor.h"
#include "game/game_events.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "game/players/game_end_processing.h"
#include "game/variant_game.h"

namespace qv {
namespace {

bool Has(const GameRecord* game, std::uint32_t flag) {
  return (game->flags & flag) != 0;
}

bool NoClockNoResultOrBrowsing(const GameRecord* game) {
  return Has(game, kNoClockNoResult) || Has(game, kBrowsingGame);
}

bool LocalPlayerMayMove(GameRecord* game) {
  return !Services().CanLocalPlayerMove || Services().CanLocalPlayerMove(game);
}

// Status line 0 shows the word on a waiting engine (it is taken away when the
// engines stop, and any other text of the game replaces it).
bool g_waitingHintShown = false;

void ShowStatus(int line, const std::string& text) {
  if (line == 0) g_waitingHintShown = false;
  if (Services().ShowStatusText) Services().ShowStatusText(line, text);
}

void ClearStatus(int line) {
  if (line == 0) g_waitingHintShown = false;
  if (Services().ClearStatusText) Services().ClearStatusText(line);
}

bool IsRemote(const EngineSlot& slot) {
  return slot.kind == kInternetPlayer || slot.kind == kRemotePlayer;
}

bool OnlineOrLanRoom() {
  const int room = PlayOptions().currentRoom;
  return room == kRoomOnline || room == kRoomLan;
}

// The engines of White and Black (and a mentor showing lines) start over
// from the start position with the whole main line, however long it is.
void SetUpEnginesFromMainLine(GameRecord* game) {
  int ply = 0;
  const std::vector<MoveRecord> moves = CopyMainLine(game, &ply);
  const MoveRecord* data = moves.empty() ? nullptr : moves.data();
  for (EngineSlot* slot : {&game->white, &game->black}) {
    ForceEngine(slot);
    SetUpEngineGame(slot, game->startBoard, data, ply, game->startSide);
  }
  // The mentor's lines follow the game back.
  if (game->mentorTasks == kTaskMentorLines) RestartMentorLines(game);
}

// The game's move texts are cached in its notation style; a new style
// empties the caches and they are written again on use.
void FollowNotationStyle(GameRecord* game) {
  if (game->notationStyle == NotationStyle() || game->tree == nullptr) return;
  game->notationStyle = NotationStyle();
  std::lock_guard<std::recursive_mutex> guard(game->tree->lock);
  for (MoveTreeBlock* block = game->tree->blocks; block != nullptr; block = block->next)
    for (int i = 0; i < block->used; ++i)
      block->nodes[i].record.text[0] = '\0';
}

// Hands a local move to the network when a remote player is to move now.
bool HandOffToNetwork(GameRecord* game, const EngineSlot& mover, const MoveRecord& move) {
  const EngineSlot* now = SideToMoveSlot(game);
  if (now == nullptr || now->kind != kInternetPlayer) return false;
  if (mover.kind != kHumanPlayer && mover.kind != kEnginePlayer) return false;
  if (Services().SendLocalMove) Services().SendLocalMove(move);
  return true;
}

// A take back leaves an engine to move waiting in force mode: the user is
// told how to let it think, or it would look as if the engine hung.
void TellEngineWaits(GameRecord* game) {
  if (Has(game, kBrowsingGame) || IsGameOver(game) || !IsEngineToMove(game)) return;
  ShowEngineWaitingHint(
      game, SideToMoveSlot(game)->name + " is waiting: choose Game > Wake Up! to let it move.");
}

// At least two digits, zero-padded ("%02d").
std::string TwoDigits(int value) {
  std::string text = std::to_string(value);
  if (value >= 0 && value < 10) text.insert(0, "0");
  return text;
}

}  // namespace

std::string ScoreText(int score) {
  const int magnitude = std::abs(score);
  if (score >= -99 && score <= -1) return "-0." + TwoDigits(magnitude);
  if (magnitude < 9100) return std::to_string(score / 100) + "." + TwoDigits(magnitude % 100);
  return std::string(score < 0 ? "-" : "") + "Mate" + TwoDigits((10001 - magnitude) / 2);
}

std::string MoveTimeComment(int usedMs, const EngineSlot* mover) {
  const int seconds = usedMs / 1000;
  std::string text = seconds < 3599
                         ? TwoDigits(seconds / 60) + ":" + TwoDigits(seconds % 60)
                         : TwoDigits(seconds / 3600) + ":" + TwoDigits(seconds / 60 % 60) + ":" +
                               TwoDigits(seconds % 60);
  if (mover == nullptr || !IsOwnEngine(mover)) return text;
  const ThinkingLine& line = mover->lastLine;
  if (line.ply == kBookMoveDepth) return text + " (Book)";
  const std::string score = ScoreText(line.score);
  if (line.ply == kTablebaseMoveDepth) return text + " (Score: " + score + ", EGDB)";
  return text + " (Score: " + score + ", Depth: " + std::to_string(line.ply % 1000) + "/" +
         std::to_string(line.ply / 1000) + ")";
}

int SubmitMove(GameRecord* game, const MoveRecord* move, bool speak, bool byUser) {
  if (game == nullptr || move == nullptr) return -1;
  GameServices& services = Services();
  if (game->sandbox != 0 && services.SandboxHandleMove)
    return services.SandboxHandleMove(*move, game);
  if (services.MiniGameRunning && services.MiniGameRunning() && services.MiniGameHandleMove)
    return services.MiniGameHandleMove(game, *move);

  // The rules of the variant in play may refuse the move (0; -1 once a
  // three-checks game is won) or let it go on.
  const int variant = CurrentVariantType();
  if (variant != kStandardChess) {
    GameVariantView view(game);
    const int code = VariantBeforeMove(view, *move);
    if (code == kVariantMoveRejected) return -1;
    if (code != kVariantMoveGoesOn) return 0;
  }

  const int mover = game->sideToMove;
  EngineSlot& moverSlot = mover == kWhite ? game->white : game->black;
  if (moverSlot.kind == kHumanPlayer) CancelBlunderCheck(game);
  if (game == CurrentGame() && services.StopVoice) services.StopVoice();
  if (speak && services.AnnounceMove) {
    const bool allowSounds = !services.BoardViewIdle || services.BoardViewIdle();
    services.AnnounceMove(*move, game->board, mover, allowSounds);
  }

  MoveRecord* played = AddMove(game, move);
  if (played == nullptr) return -1;
  game->unsavedMoves = true;

  if (!NoClockNoResultOrBrowsing(game)) {
    // Moves tried on a memo copy leave the clocks alone: they are the game's,
    // and the copy's own were never set.
    const bool clocks = game->isMemoCopy == 0;
    if (clocks) {
      SwitchClock(*game);
      PauseClock(*game);
    }
    const EngineSlot& now = *SideToMoveSlot(game);
    if (clocks && PlayOptions().timestampAnnotation && !IsRemote(now) && !IsRemote(moverSlot) &&
        GameMoveComment(game, played, kCommentPlayer) == nullptr) {
      const std::string comment =
          MoveTimeComment(ClockUsedTime(*game, mover == kWhite ? 1 : 0), &moverSlot);
      SetGameMoveComment(game, played, comment.c_str(), kCommentPlayer, false);
    }
    game->result = ComputeGameResult(game);
    if (game->result >= kDrawStalemate && game->result <= kDrawAgreement && services.PlayEventSound)
      services.PlayEventSound(kDrawEventSound);
    if (clocks && game->result == 0 && IsTimeExpired(*game, mover)) {
      if (FlagFallLoses(*game, mover == kWhite)) {
        // A flag falls for nothing when the opponent has nothing left to mate with.
        game->result = !SideHasMatingMaterial(game->board, OtherSide(mover))
                           ? kDrawInsufficientMaterial
                       : mover == kWhite ? kWhiteLostOnTime
                                         : kBlackLostOnTime;
      } else {
        AnnounceTimeElapsed(*game, mover);
      }
    }
    UpdateGameStatusText(game, kEventMovePlayed);
  }

  // The turn variants (types 6 to 10) show the start side of the last created
  // game during the broadcast.
  const bool turnVariant = variant >= kClassicMarseillais && variant <= kProgressiveEnglish;
  const std::uint8_t startSide = game->startSide;
  if (turnVariant) game->startSide = static_cast<std::uint8_t>(LastCreatedStartSide());
  PublishGameEvent(game, byUser ? kEventUserMovePlayed : kEventMovePlayed);
  if (turnVariant) game->startSide = startSide;

  const bool solvingMate = Has(game, kSolvingMate);
  EngineSlot* toMove = SideToMoveSlot(game);
  if (toMove->kind == kEnginePlayer) {
    const bool white = toMove == &game->white;
    TellEngineMove(toMove, played, ClockTimeLeft(*game, white ? 1 : 0),
                   ClockTimeLeft(*game, white ? 0 : 1));
    if (!solvingMate) EngineGo(game);
  }
  if (solvingMate) {
    TellEngineMove(OtherSideSlot(game), played, 0, 0);
    TellEngineMove(&game->mentor, played, 0, 0);
  }
  if (game->mentor.connection != nullptr && (game->mentorTasks & 1) != 0)
    TellEngineMove(&game->mentor, played, 0, 0);
  if (!solvingMate) ResumeClock(*game);

  bool sent = false;
  if (!NoClockNoResultOrBrowsing(game)) {
    if (game->result != 0) {
      sent = HandOffToNetwork(game, moverSlot, *played);
      FinishGame(game, game->result);
    } else if ((Has(game, kPlainGame) && BlunderAlertOn() != 0) || IsEvaluatedGame(game)) {
      CheckForBlunder(game);
    }
  }
  if (Has(game, kPlainGame) && Has(game, kSimulGame) && moverSlot.kind == kHumanPlayer &&
      services.NextSimulBoard)
    services.NextSimulBoard(game);
  // Evaluated again: the end of an online game may have made both players remote.
  if (!sent) HandOffToNetwork(game, moverSlot, *played);
  if (Has(game, kCorrespondenceGame) && services.UpdateCorrespondenceSubmit)
    services.UpdateCorrespondenceSubmit(game);

  // The variant's step after the move: the turn may stay with the mover,
  // pieces go to pockets and back to the board, checks are counted.
  if (variant != kStandardChess) {
    GameVariantView view(game);
    VariantAfterMove(view, *played);
  }
  return 0;
}

void ShowEngineWaitingHint(GameRecord* game, const std::string& text) {
  if (!LocalPlayerMayMove(game)) return;
  ShowStatus(0, text);
  g_waitingHintShown = true;
}

void ClearEngineWaitingHint() {
  if (g_waitingHintShown) ClearStatus(0);
}

int TakeBackMove(GameRecord* game) {
  if (game == nullptr) return -1;
  if (game->sandbox != 0 && Services().SandboxSaveSides) Services().SandboxSaveSides();
  CancelBlunderCheck(game);
  const bool clocks = !NoClockNoResultOrBrowsing(game);
  const std::int32_t spent = clocks ? TurnTimeSpent(*game) : 0;
  if (clocks) RestoreClockAfterTakeBack(*game);
  if (StepBack(game, OnlineOrLanRoom()) == nullptr) {
    if (game->sandbox != 0 && Services().SandboxRestoreSides) Services().SandboxRestoreSides();
    return -1;
  }
  if (clocks) KeepTurnTimeAfterTakeBack(*game, spent);
  if (!Has(game, kBrowsingGame)) UpdateGameStatusText(game, kEventMoveTakenBack);
  if (!NoClockNoResultOrBrowsing(game) &&
      (SideToMoveSlot(game)->kind == kEnginePlayer || CurrentPly(game) == 0))
    PauseClock(*game);
  PublishGameEvent(game, kEventMoveTakenBack);
  SetUpEnginesFromMainLine(game);
  TellEngineWaits(game);
  if (game->sandbox != 0 && Services().SandboxRestoreSides) Services().SandboxRestoreSides();
  return 0;
}

int TakeBackAndDeleteMove(GameRecord* game) {
  if (game == nullptr) return -1;
  CancelBlunderCheck(game);
  if (!NoClockNoResultOrBrowsing(game) && game->sandbox == 0) RestoreClockAfterTakeBack(*game);
  if (StepBack(game, OnlineOrLanRoom()) == nullptr) return -1;
  game->result = 0;
  ClearStatus(0);
  if (!Has(game, kBrowsingGame)) UpdateGameStatusText(game, kEventMoveTakenBack);
  if (!NoClockNoResultOrBrowsing(game) && game->sandbox == 0 &&
      (SideToMoveSlot(game)->kind == kEnginePlayer || CurrentPly(game) == 0))
    PauseClock(*game);
  PublishGameEvent(game, kEventMoveTakenBack);
  StepForward(game);
  if (UndoAndDeleteMove(game) != 0) game->unsavedMoves = true;
  PublishGameEventTo(kGameStatusSlot, game, kEventGameReplaced);
  SetUpEnginesFromMainLine(game);
  TellEngineWaits(game);
  return 0;
}

int TakeBackTurn(GameRecord* game, int (*takeBack)(GameRecord*)) {
  if (takeBack(game) != 0) return -1;
  const EngineSlot* now = SideToMoveSlot(game);
  const EngineSlot* other = OtherSideSlot(game);
  if (now->kind == kEnginePlayer && other->kind == kHumanPlayer && CurrentPly(game) > 0 &&
      takeBack(game) == 0)
    ClearEngineWaitingHint();
  return 0;
}

int ForwardMove(GameRecord* game, int /*spare*/, bool speak) {
  if (game == nullptr) return -1;
  CancelBlunderCheck(game);
  const int mover = game->sideToMove;
  const Board88 before = game->board;
  const bool clocks = !NoClockNoResultOrBrowsing(game);
  const std::int32_t spent = clocks ? TurnTimeSpent(*game) : 0;
  MoveRecord* move = StepForward(game);
  if (move == nullptr) return -1;
  if (clocks) {
    AddTurnTimeToReplayedMove(*game, spent);
    SwitchClock(*game);
    PauseClock(*game);
    if (game->result == 0 && NextTreeMove(game) == nullptr) ResumeClock(*game);
  }
  ClearStatus(0);
  if (speak && Services().AnnounceMove) {
    const bool annotationSpoken = TheAppSettings() != nullptr && TheAppSettings()->ivaVoice != 0 &&
                                  Services().AnnotationWindowShown &&
                                  Services().AnnotationWindowShown() &&
                                  GameMoveComment(game, move, kCommentAnnotation) != nullptr;
    if (!annotationSpoken) Services().AnnounceMove(*move, before, mover, true);
  }
  PublishGameEvent(game, kEventMoveForward);

  const std::int32_t whiteLeft = ClockTimeLeft(*game, 1);
  const std::int32_t blackLeft = ClockTimeLeft(*game, 0);
  ForceEngine(&game->white);
  TellEngineMove(&game->white, move, whiteLeft, blackLeft);
  ForceEngine(&game->black);
  TellEngineMove(&game->black, move, blackLeft, whiteLeft);
  if (game->mentorTasks == 1) TellEngineMove(&game->mentor, move, whiteLeft, blackLeft);

  const EngineSlot* toMove = SideToMoveSlot(game);
  if (toMove->kind == kEnginePlayer && NextTreeMove(game) == nullptr) EngineGo(game);
  if (toMove->kind == kInternetPlayer && Services().SendLocalMove) Services().SendLocalMove(*move);

  if (Has(game, kBrowsingGame)) return 0;
  UpdateGameStatusText(game, kEventMoveForward);
  if (game->result != 0 && NextTreeMove(game) == nullptr && LocalPlayerMayMove(game))
    if (const char* text = GameResultText(game->result)) ShowStatus(0, text);
  return 0;
}

int GoToMove(GameRecord* game, int ply, bool notify) {
  if (game == nullptr) return -1;
  CancelBlunderCheck(game);
  const int start = CurrentPly(game);
  if (start == ply) return 0;
  if (notify) PublishGameEvent(game, kEventJumpBegins);
  if (ply > 0) {
    while (CurrentPly(game) > ply && TakeBackMove(game) == 0) {
    }
    while (CurrentPly(game) < ply && ForwardMove(game, 0, false) == 0) {
    }
  } else {
    TreeGoToPly(game->tree, 0);
    game->board = game->startBoard;
    game->sideToMove = game->startSide;
    for (EngineSlot* slot : {&game->white, &game->black}) {
      ForceEngine(slot);
      SetUpEngineGame(slot, game->startBoard, nullptr, 0, game->startSide);
    }
    if (game->mentorTasks == kTaskMentorLines) RestartMentorLines(game);
    if (game->sandbox == 0) {
      StartMoveTimer(*game);
      PauseClock(*game);
    }
  }
  if (notify) PublishGameEvent(game, kEventJumpEnded);
  const int reached = CurrentPly(game);
  if (reached != ply) return -1;
  return std::abs(reached - start);
}

int SelectVariation(GameRecord* game, int n) {
  if (game == nullptr || n == 0) return 0;
  if (TakeBackMove(game) != 0) return 0;
  if (TreeGoNext(game->tree) != nullptr) {
    for (int i = 0; i < n; ++i)
      if (TreeRotateAlternatives(game->tree) == nullptr) break;
    TreeGoBack(game->tree, false);
  }
  ForwardMove(game, 0, false);
  const int ply = CurrentPly(game);
  while (StepForward(game) != nullptr) {
  }
  game->result = ComputeGameResult(game);
  while (CurrentPly(game) > ply && StepBack(game, false) != nullptr) {
  }
  return 0;
}

int StartGameEngines(GameRecord* game) {
  if (game == nullptr) return 0;
  FollowNotationStyle(game);
  const bool simulHost = Services().IsSimulHost && Services().IsSimulHost();
  if (!simulHost || CurrentPly(game) == 0)
    StartMoveTimer(*game);
  else if (Services().IsSessionHost && Services().IsSessionHost() && game->sideToMove == kWhite)
    ResumeClock(*game);
  if (CurrentPly(game) == 0) PauseClock(*game);

  int ply = 0;
  const std::vector<MoveRecord> moves = CopyMainLine(game, &ply);
  if (Services().MiniGameRunning && Services().MiniGameRunning())
    game->white.kind = game->black.kind = kHumanPlayer;
  bool failed = false;
  for (EngineSlot* slot : {&game->white, &game->black}) {
    if (StartEnginePlayer(slot, game) > 0) failed = true;
    SetUpEngineGame(slot, game->startBoard, moves.empty() ? nullptr : moves.data(), ply,
                    game->startSide);
  }
  if (game->mentorTasks == 0) ShowStatus(2, "");
  SetCurrentGame(game);
  if (!Has(game, kEnginesWait)) PrepareEngineTurn(game);
  if (Services().CloseModelessMessageBox) Services().CloseModelessMessageBox();
  return failed ? 0 : 1;
}

void ActivateGame(GameRecord* game) {
  if (game == nullptr) return;
  FollowNotationStyle(game);
  StartMoveTimer(*game);
  if (CurrentPly(game) == 0) PauseClock(*game);
  SetCurrentGame(game);
  if (Services().CloseModelessMessageBox) Services().CloseModelessMessageBox();
}

void ResumeGameEngines(GameRecord* game) {
  if (game == nullptr) return;
  int ply = 0;
  const std::vector<MoveRecord> moves = CopyMainLine(game, &ply);
  for (EngineSlot* slot : {&game->white, &game->black}) {
    StartEnginePlayer(slot, game);
    SetUpEngineGame(slot, game->startBoard, moves.empty() ? nullptr : moves.data(), ply,
                    game->startSide);
  }
  if (!Has(game, kEnginesWait)) PrepareEngineTurn(game);
}

int StopGameEngines(GameRecord* game) {
  if (game == nullptr) return 0;
  CancelBlunderCheck(game);
  const bool wasPaused = SetEngineAnswerPause(true);
  if (!OnlineOrLanRoom()) {
    PauseClock(*game);
  } else if (Services().IsSimulHost && Services().IsSimulHost() && Services().IsSessionHost &&
             Services().IsSessionHost() && game->sideToMove == kWhite) {
    PauseClock(*game);
  }
  // One engine playing both sides is stopped once.
  if (game->black.connection != nullptr && game->black.connection == game->white.connection)
    game->black.connection = nullptr;
  StopEnginePlayer(&game->white);
  StopEnginePlayer(&game->black);
  StopEnginePlayer(&game->mentor);
  if (game == CurrentGame()) {
    ShowStatus(2, "");
    ClearEngineWaitingHint();
  }
  game->mentorTasks = 0;
  game->mentorTaskCount = 0;
  game->mentorWord1 = 0;
  game->mentorWord2 = 0;
  game->mentorLines = 0;
  game->blunderCheck = nullptr;
  PurgeEngineAnswers(&game->guid);
  SetEngineAnswerPause(wasPaused);
  return 0;
}

void StopPlayerEngines(GameRecord* game) {
  if (game == nullptr) return;
  const bool wasPaused = SetEngineAnswerPause(true);
  if (game->black.connection != nullptr && game->black.connection == game->white.connection)
    game->black.connection = nullptr;
  StopEnginePlayer(&game->white);
  StopEnginePlayer(&game->black);
  PurgeEngineAnswers(&game->guid);
  SetEngineAnswerPause(wasPaused);
}

void UpdateGameStatusText(GameRecord* game, GameEvent event) {
  if (game == nullptr || !PlayOptions().hasBoardView) return;
  std::string text;
  const GamePlayOptions& options = PlayOptions();
  if (event == kEventMovePlayed && options.announceCheck) {
    const int side = game->sideToMove;
    if (CountLegalMoves(game->board, side) == 0) {
      if (IsInCheck(game->board, kWhite))
        text += "White is Checkmated";
      else if (IsInCheck(game->board, kBlack))
        text += "Black is Checkmated";
      else
        text += "Draw by Stalemate";
    } else if (IsInCheck(game->board, side)) {
      text += "Check";
    }
    const EngineSlot& mover = side == kWhite ? game->black : game->white;
    if (IsOwnEngine(&mover) && mover.lastLine.ply > 0) {
      const int own = mover.role == kRoleWhite ? mover.lastLine.score : -mover.lastLine.score;
      if (own > 9099) {
        const int n = (10000 - own) / 2 + 1;
        if (n > 0)
          text += (text.empty() ? "" : " ") + std::string("MATE IN ") + std::to_string(n) + ".";
      }
    }
  }
  const int room = options.currentRoom;
  const bool bookRoom = room == 5 || room == 11 || room == 16 || room == 9 || room == 10;
  if (options.announceOpenings && IsStandardStart(game) && (Has(game, kPlainGame) || bookRoom) &&
      Services().OpeningTextOfLine) {
    int ply = 0;
    const std::vector<MoveRecord> moves = CopyMainLine(game, &ply);
    const std::string name = Services().OpeningTextOfLine(moves.data(), ply);
    // A check or mate announcement and the opening name stay two words.
    const std::string gap = text.empty() ? "" : " ";
    if (!name.empty()) {
      text += gap + name;
    } else if (ply > 1) {
      const std::string earlier = Services().OpeningTextOfLine(moves.data(), ply - 1);
      if (!earlier.empty()) text += gap + earlier + " ended at move " + std::to_string(ply - 1);
    }
  }
  if (Has(game, kCorrespondenceGame)) {
    if (text.empty() || game->result != 0) {
      ClearStatus(0);
      return;
    }
  } else if (text.empty()) {
    ClearStatus(0);
    return;
  }
  if (LocalPlayerMayMove(game)) ShowStatus(0, text);
}

}  // namespace qv
