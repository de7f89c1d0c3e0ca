/*
 * Carries out the play room's commands: new, loaded, pasted, copied and set-up games, the position
 * editor, the questions about unsaved moves and the popup menu. A command that changes the game
 * first leaves a Memo Board copy for its main record and stops the engines. The user then edits a
 * scratch record, and only after OK is the real game changed or replaced, its engines started and
 * the change published. Cancel starts the old game's engines again and puts its move time offset
 * back. The last play room, the open editor and the board it works on are kept in State(), since
 * the editor answers later through SetUpPositionDone.
 */
#include "game/ui/game_commands.h"

#include <QCursor>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <memory>

#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/settings.h"
#include "app/window_table.h"
#include "board/board_view.h"
#include "board/set_up_position.h"
#include "game/chess_clock.h"
#include "game/engine/engine_player.h"
#include "game/game_cursor.h"
#include "game/game_events.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "game/submit_move.h"
#include "game/ui/game_file_commands.h"
#include "game/ui/new_game_details.h"
#include "gui/dialogs/message_box.h"
#include "platform/gui_thread.h"
#include "platform/qt/accelerators.h"
#include "platform/qt/app_event.h"
#include "shell/game/clipboard.h"
#include "shell/main_frame.h"
#include "shell/popup_menu.h"
#include "shell/room_commands.h"
#include "shell/room_menus.h"
#include "shell/room_popup_parts.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

constexpr std::uint32_t kMemoModeSwitch = 0x8117;
constexpr int kMemoSwitchButton = 5529;
constexpr std::uint32_t kWindowCommand = 0x0111;  // a button press sent to a window
constexpr int kResultAdjourned = 15;

// The room is the last play room seen. savedOffset and savedTeachMode mean something only between
// SetUpPositionCommand and SetUpPositionDone. The board is owned here and lent to the editor, so
// it must not be reset while the editor is still in use.
struct PlayRoomState {
  int room = kRoomGame;
  std::int32_t savedOffset = 0;
  QWidget* setUpDialog = nullptr;
  bool setUpOpen = false;
  TeachModeSettings savedTeachMode{};
  std::unique_ptr<Board88> setUpBoard;
};

PlayRoomState& State() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static PlayRoomState state;
  return state;
}

void Show(const std::string& text) {
  if (Services().ShowMessageBox) Services().ShowMessageBox(text, kMbOk);
}

void Broadcast(GameRecord* game) {
  PublishGameEvent(game, kEventGameReplaced);
}

// This turns the board round from whatever it shows now, so a caller that wants a certain side at
// the bottom has to compare first, as FaceThePlayer does.
void FlipBoard() {
  BroadcastToPanels(WM_QV_FLIPBOARD, 1, 0, false);
}

// A new game is seen from the side of its one human player, from White's when
// both or neither are human.
void FaceThePlayer(const GameRecord& game) {
  const bool blackAtBottom = game.black.kind == kHumanPlayer && game.white.kind != kHumanPlayer;
  const auto& whiteOnBottom = TheRoomCommandServices().isWhiteOnBottom;
  // Without the hook White counts as shown at the bottom. A human Black against an engine then
  // wants the other side, the two values differ, and the board is turned once.
  const bool blackShownAtBottom = whiteOnBottom && !whiteOnBottom();
  if (blackAtBottom != blackShownAtBottom) FlipBoard();
}

// Starts the game's engines; a game whose engine does not start is aborted.
void StartEnginesOrAbort(GameRecord* game) {
  // A non-zero return means the engines run. A null game is accepted, so callers need not check
  // for one first.
  if (game == nullptr || StartGameEngines(game) != 0) return;
  // One engine may be running although the other failed, so both are stopped before the game is
  // ended.
  StopGameEngines(game);
  FinishGame(game, kGameAborted);
  Show(kFailedToAttachPersonalityText);
}

// A player description taken from a slot: no personality, engine or link.
EngineSlot Description(const EngineSlot& slot) {
  // Built up from an empty slot: a field not copied here stays at its default, so a new EngineSlot
  // member is lost in new and copied games until it is added.
  EngineSlot copy;
  copy.name = slot.name;
  copy.kind = slot.kind;
  copy.role = slot.role;
  copy.rating = slot.rating;
  copy.timeControl = slot.timeControl;
  copy.blindfold = slot.blindfold;
  copy.hiddenName = slot.hiddenName;
  return copy;
}

// While a Memo Board copy is shown, the commands work on its main record: the
// Memo Board leaves its mode and is asked to enter it again afterwards.
bool LeaveMemoMode(GameRecord*& game) {
  if (game == nullptr || game->isMemoCopy == 0) return false;
  // The link is read before the switch, while the copy is still the one shown. It is the fallback
  // when the current game afterwards is missing or still a copy.
  GameRecord* main = game->linkedGame;
  SendToWindowSlot(kMemoBoardSlot, kMemoModeSwitch, 0, 0);
  GameRecord* current = CurrentGame();
  if (current != nullptr && current->isMemoCopy == 0) main = current;
  if (main != nullptr) game = main;
  // True tells the caller to pass the value on to EnterMemoModeAgain when it is finished.
  return true;
}
void EnterMemoModeAgain(bool left) {
  // Leaving and entering send the same message, so it may go out only when the mode was really
  // left; otherwise it would switch the mode on.
  if (left) SendToWindowSlot(kMemoBoardSlot, kMemoModeSwitch, 0, 0);
}

// Unlike LeaveMemoMode this reports nothing back, so the position editor does not return to the
// Memo Board afterwards. The caller's pointer is moved to the main record.
void PressMemoSwitchButton(GameRecord*& game) {
  if (game == nullptr || game->isMemoCopy == 0) return;
  SendToWindowSlot(kMemoBoardSlot, kWindowCommand, kMemoSwitchButton, 0);
  GameRecord* current = CurrentGame();
  if (current != nullptr && current->isMemoCopy == 0)
    game = current;
  else if (game->linkedGame != nullptr)
    game = game->linkedGame;
}

// A new game, a loaded one or leaving the room ends the simultaneous
// exhibition; its board list belongs to the tournament layer.
void EndSimulGameIfRunning() {
  if (TheGameCommandServices().endSimulGame) TheGameCommandServices().endSimulGame();
}

// With checkResult a finished game gets neither engines nor offset back; without it both are
// restored whatever the result. The Memo Board is entered again in either case.
void ResumeAfterCancel(GameRecord* game, std::int32_t offset, bool memoLeft, bool checkResult) {
  if (!checkResult || game->result == 0) {
    StartEnginesOrAbort(game);
    SetMoveTimeOffset(*game, offset);
  }
  EnterMemoModeAgain(memoLeft);
}

bool IsUnfinishedRated(const GameRecord* game) {
  // Result 0 is a game still running. A rated game with a result other than 0 or adjourned is over
  // and may be copied or loaded.
  return (game->flags & kRatedGame) != 0 && (game->result == 0 || game->result == kResultAdjourned);
}

// The play room's game is replaced by a registered new one.
bool InstallRoomGame(GameRecord* fresh) {
  // Takes over the record: when registering fails it is destroyed here, so the caller must not
  // touch it after false.
  if (!RegisterGame(fresh, PlayRoomId())) {
    DestroyGame(fresh);
    return false;
  }
  SetCurrentGame(fresh);
  return true;
}

void CloseRoomGame(GameRecord* old) {
  if (old == nullptr) return;
  // The order counts: the engines stop while the record still exists, and it leaves the register
  // before it is destroyed, so no lookup can find a freed game.
  StopGameEngines(old);
  UnregisterGame(old);
  DestroyGame(old);
}

void AppendAlteredMarker(GameRecord* game, int flags) {
  // The flag is set even when there is no current move to carry the comment.
  game->flags |= kAlteredGame;
  MoveRecord* move = CurrentMove(game);
  if (move == nullptr) return;
  // A missing comment counts as empty; the marker is added behind the existing text, so repeated
  // changes pile up in order.
  const char* old = GameMoveComment(game, move, kCommentHidden);
  // Built whole: a long hidden comment keeps all of its text and the marker.
  const std::string text = std::string(old != nullptr ? old : "") +
                           AlteredGameMarker(game->white.name, game->black.name, flags);
  SetGameMoveComment(game, move, text.c_str(), kCommentHidden, false);
}

BoardView* RoomBoardView() {
  RoomInfo* room = RoomByIndex(PlayRoomId());
  return room != nullptr ? room->boardView : nullptr;
}

void RestoreTeachMode() {
  // Only the option is put back; redrawing the overlays is left to the caller.
  if (BoardView* view = RoomBoardView()) view->Options()->teachMode = State().savedTeachMode;
}

GameRecord* CopyFromRoom(int room) {
  GameRecord* game = GameOfRoom(room);
  if (game == nullptr) return nullptr;
  // The check applies to the two tournament rooms alone; games of the other rooms are copied
  // whatever their state.
  if ((room == kRoomTournament || room == kRoomTournament2) && IsUnfinishedRated(game)) {
    Show(kUnfinishedRatedCopyText);
    return nullptr;
  }
  return CopyGameIntoPlayRoom(game);
}

// The copy of a game as a play room shows it (steps shared by loading and
// copying): local players, no clock for a side that had none.
GameRecord* MakeRoomCopy(GameRecord* source) {
  EngineSlot white = Description(source->white);
  EngineSlot black = Description(source->black);
  for (EngineSlot* slot : {&white, &black}) {
    // Kinds above kEnginePlayer are not played at this board, so such a side becomes a human one.
    if (slot->kind > kEnginePlayer) slot->kind = kHumanPlayer;
    if (slot->name.empty()) slot->name = CurrentUserName();
    // Both numbers must be 0: a side with no base time but an increment keeps its clock type.
    if (slot->timeControl.base == 0 && slot->timeControl.movesOrIncrement == 0)
      slot->timeControl.type = kTimeInfiniteAnalysis;
  }
  GameRecord* copy =
      CreateGame(kPlainGame, &source->header, &white, &black, nullptr, &source->startBoard,
                 source->tree, source->startSide, source->startMoveNumber, source->result);
  if (copy == nullptr) return nullptr;
  // A position game normally starts from the position now on the source's board. An endgame drill
  // keeps its own start board, so the drill's first position is not lost.
  if ((source->flags & kPositionGame) != 0) {
    copy->startBoard =
        (source->flags & kEndgameDrillGame) != 0 ? source->startBoard : source->board;
    copy->board = source->board;
  }
  return copy;
}

// The question about a game with unsaved moves, with its players' names.
std::string UnsavedGameQuestion(GameRecord* game) {
  std::string text = kUnsavedGameText;
  std::size_t at = 0;
  for (const int side : {1, 0}) {
    // A name may hold "%s" itself: the search goes on after it.
    at = text.find("%s", at);
    if (at == std::string::npos) break;
    const std::string& name = PlayerName(game, side);
    text.replace(at, 2, name);
    at += name.size();
  }
  return text;
}

// Asks to save a game with unsaved moves; with canStay the user may also
// keep it (Cancel). True when the game may be closed.
bool AskToSaveGame(GameRecord* game, bool canStay) {
  if (!HasUnsavedMoves(game)) return true;
  const unsigned buttons = canStay ? kMbYesNoCancel : kMbYesNo;
  // Without a message box the answer is No, so a game can still be closed when nobody can be
  // asked.
  const int answer =
      Services().ShowMessageBox
          ? Services().ShowMessageBox(UnsavedGameQuestion(game), buttons | kMbIconQuestion)
          : kIdNo;
  // No lets the game go in both forms. Cancel, or the box closed in another way, returns false
  // with canStay and true without it.
  if (answer != kIdYes) return !canStay || answer == kIdNo;
  // The Save command saves the current game, with its refusals (variants,
  // unfinished rated games); the game counts as saved once its moves are.
  GameRecord* previous = SetCurrentGame(game);
  HandleRoomCommand(nullptr, kCommandSaveGame, 0);
  SetCurrentGame(previous);
  // If the save was refused or broken off, the moves are still unsaved and the game stays open;
  // without canStay it is closed all the same.
  return !canStay || !HasUnsavedMoves(game);
}

}  // namespace

bool MayCloseGame(GameRecord* game) {
  return AskToSaveGame(game, true);
}

void OfferToSaveGame(GameRecord* game) {
  AskToSaveGame(game, false);
}

// Returns -1 as soon as the user wants to keep a game, 1 when at least one question was asked and
// answered, and 0 when there was nothing to ask.
int ConfirmUnsavedGamesBeforeExit() {
  int asked = 0;
  GameRecord* seen = nullptr;
  for (const int room : {kRoomGame, kRoomSetupBoard}) {
    GameRecord* game = GameOfRoom(room);
    // Both rooms may hold the same record; seen keeps the user from being asked about it twice.
    if (game == nullptr || game == seen || !HasUnsavedMoves(game)) continue;
    seen = game;
    if (!MayCloseGame(game)) return -1;
    ++asked;
  }
  return asked > 0 ? 1 : 0;
}

GameCommandServices& TheGameCommandServices() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static GameCommandServices services;
  return services;
}

// The call itself updates the memory: made in a play room it notes that room, made elsewhere it
// returns the one noted last, at first kRoomGame.
int PlayRoomId() {
  const int current = CurrentRoomId();
  if (current == kRoomGame || current == kRoomSetupBoard) State().room = current;
  return State().room;
}

void SetPlayRoomId(int room) {
  // Other rooms are ignored, so the stored value is one of the two play rooms.
  if (room == kRoomGame || room == kRoomSetupBoard) State().room = room;
}

std::string AlteredGameMarker(const std::string& white, const std::string& black, int flags) {
  char hex[16];
  // Flags of 26 with the names X and Y give "{CHEAT: flags X Y 1A}". A 32-bit value needs at most
  // eight hex digits, well within the buffer.
  std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(flags));
  return "{CHEAT: flags " + white + " " + black + " " + hex + "}";
}

void InitRoomGameTemplate(GameRecord& game, int room) {
  RoomPlayer players[2];
  LoadRoomPlayers(&players[0], &players[1], room);
  for (int i = 0; i < 2; ++i) {
    const RoomPlayer& p = players[i];
    EngineSlot& slot = i == 0 ? game.white : game.black;
    // The slot is emptied first, so nothing of an earlier player is left in a record that is used
    // again.
    slot = EngineSlot{};
    slot.name = FitPlayerName(p.name);
    slot.role = i == 0 ? kRoleWhite : kRoleBlack;
    // Any stored kind other than an engine is taken as human.
    slot.kind = p.kind == kEnginePlayer ? kEnginePlayer : kHumanPlayer;
    slot.timeControl = {p.timeControlKind, p.mainTime, p.secondValue, p.thirdValue};
  }
  game.flags = kPlainGame;
  game.startSide = game.sideToMove = kWhite;
  game.startMoveNumber = 1;
  SetUpStartBoard(game.startBoard, 0);
  game.board = game.startBoard;
}

// Neither a header nor a move tree is passed and the result is 0, so the new game begins without
// moves from the template's start board.
GameRecord* CreateGameFromTemplate(const GameRecord& tmpl) {
  return CreateGame(tmpl.flags, nullptr, &tmpl.white, &tmpl.black, nullptr, &tmpl.startBoard,
                    nullptr, tmpl.startSide, tmpl.startMoveNumber, 0);
}

GameRecord* CreatePlayRoomGame(int room) {
  GameRecord tmpl;
  InitRoomGameTemplate(tmpl, room);
  return CreateGameFromTemplate(tmpl);
}

// --- New Game ---

GameRecord* NewGame(const char* personalityName) {
  GameRecord* game = CurrentGame();
  if (game == nullptr) return nullptr;
  const bool memoLeft = LeaveMemoMode(game);
  const std::uint32_t mentorTasks = game->mentorTasks;
  // Read before the engines are stopped, so ResumeAfterCancel can put back the value the game had
  // at this moment.
  const std::int32_t offset = MoveTimeOffset(*game);
  StopGameEngines(game);
  (void)mentorTasks;  // the mentor's analysis restarts with the mentor layer

  GameRecord tmpl;
  // The room's template supplies the start board and side; players and flags are then taken over
  // from the game being replaced.
  InitRoomGameTemplate(tmpl, PlayRoomId());
  tmpl.white = Description(game->white);
  tmpl.black = Description(game->black);
  tmpl.white.role = kRoleWhite;
  tmpl.black.role = kRoleBlack;
  // The new game is an ordinary one even when the old one belonged to a simultaneous exhibition.
  tmpl.flags = game->flags & ~static_cast<std::uint32_t>(kSimulGame);
  if (Services().StopVoice) Services().StopVoice();

  if (personalityName != nullptr) {
    // The given personality goes to White when White is an engine, otherwise to Black; with two
    // engines only White is renamed.
    EngineSlot& engine = tmpl.white.kind == kEnginePlayer ? tmpl.white : tmpl.black;
    engine.name = FitPlayerName(personalityName);
  }

  const int flags = ShowNewGameDetails(&tmpl, 0);
  // The question about unsaved moves comes only after the details were accepted, so a cancelled
  // dialog asks nothing. A refusal at either point brings the old game back.
  if (flags == kNewGameCancelled || !MayCloseGame(game)) {
    ResumeAfterCancel(game, offset, memoLeft, true);
    return nullptr;
  }

  if (TheGameCommandServices().closePostGameAnalysis)
    TheGameCommandServices().closePostGameAnalysis();
  // The new game is made while the old one still exists, so a failure here can return to it.
  GameRecord* fresh = CreateGameFromTemplate(tmpl);
  if (fresh == nullptr) {
    ResumeAfterCancel(game, offset, memoLeft, false);
    return nullptr;
  }
  EndSimulGameIfRunning();
  // The old record is destroyed here and game must not be used below.
  CloseRoomGame(game);
  if (!InstallRoomGame(fresh)) return nullptr;
  StartEnginesOrAbort(fresh);

  const auto infinite = [](const EngineSlot& s) {
    // Only an engine's unlimited time calls for the notice; a human without a clock does not.
    return s.kind == kEnginePlayer && s.timeControl.type == kTimeInfiniteAnalysis;
  };
  if (infinite(fresh->white) || infinite(fresh->black)) Show(kInfiniteTimeNoticeText);
  Broadcast(fresh);
  // The board as the user turned it in the dialog, else facing the player.
  if ((flags & kBoardTurned) != 0)
    FlipBoard();
  else
    FaceThePlayer(*fresh);
  return fresh;
}

// --- Load and copy ---

namespace {

// A loaded game's computer player whose personality is not here: the user
// chooses the default personality or to play the side; false on Cancel.
bool ChooseMissingPersonalities(GameRecord* game) {
  for (EngineSlot* slot : {&game->white, &game->black}) {
    // Human sides are skipped, as their names are not personalities.
    if (slot->kind != kEnginePlayer || PersonalityAvailable(slot->name)) continue;
    std::string text = kMissingPersonalityText;
    std::size_t at = 0;
    // A name may hold "%s" itself: the search goes on after it.
    for (const std::string& name : {slot->name, std::string(kDefaultPersonalityName)}) {
      at = text.find("%s", at);
      if (at == std::string::npos) break;
      text.replace(at, 2, name);
      at += name.size();
    }
    const int answer =
        Services().ShowMessageBox ? Services().ShowMessageBox(text, kMbYesNoCancel) : kIdYes;
    // The other side may already have been changed by then. That does no harm, because
    // LoadGameIntoRoom destroys the record after false.
    if (answer == kIdCancel) return false;
    if (answer == kIdYes) {
      slot->name = kDefaultPersonalityName;
    } else {
      // No lets the user play this side under the user's own name.
      slot->kind = kHumanPlayer;
      slot->name = CurrentUserName();
    }
  }
  return true;
}

}  // namespace

// The source stays with its owner unless it is the room's own game, which is closed along with the
// rest. LoadGameIntoRoom relies on this when it frees an unregistered source.
GameRecord* CopyGameIntoPlayRoom(GameRecord* source) {
  if (source == nullptr) return nullptr;
  // The room's game is replaced; a copy of that very game loses nothing.
  GameRecord* replaced = GameOfRoom(PlayRoomId());
  // A Memo Board copy linked to the room's game counts as the same game, so no question is asked
  // for it either.
  if (replaced != source && replaced != source->linkedGame && !MayCloseGame(replaced))
    return nullptr;
  GameRecord* main = source;
  const bool memoLeft = LeaveMemoMode(main);
  EndSimulGameIfRunning();
  // Copied before the room's game is closed, because the source may be that very game and would be
  // gone afterwards.
  GameRecord* copy = MakeRoomCopy(main);
  if (copy == nullptr) {
    EnterMemoModeAgain(memoLeft);
    return nullptr;
  }
  CloseRoomGame(GameOfRoom(PlayRoomId()));
  if (!InstallRoomGame(copy)) return nullptr;
  StartEnginesOrAbort(copy);
  Broadcast(copy);
  return copy;
}

// Takes over a source that is not registered and destroys it on every path; a registered one is
// left to its room. Either way the caller goes on with the returned copy only.
GameRecord* LoadGameIntoRoom(GameRecord* source) {
  if (source == nullptr) return nullptr;
  // A registered game belongs to its room (it may even be the one replaced).
  const GameGuid guid = source->guid;
  // Decided before the copy is made: replacing the room's game may destroy a registered source,
  // and the pointer could not be examined then. Registered games also skip the question about
  // missing personalities.
  const bool registered = GameByGuid(guid) == source;
  if (!registered && !ChooseMissingPersonalities(source)) {
    DestroyGame(source);
    return nullptr;
  }
  GameRecord* copy = CopyGameIntoPlayRoom(source);
  if (!registered) DestroyGame(source);
  return copy;
}

GameRecord* CopyGameToGameRoom(GameRecord* game) {
  if (game == nullptr) return nullptr;
  GameRecord* copy = MakeRoomCopy(game);
  if (copy == nullptr) return nullptr;
  if (GameRecord* old = GameOfRoom(kRoomGame)) {
    StopGameEngines(old);
    // The old game is stopped and hidden, not destroyed, and nothing is asked about its unsaved
    // moves. This sets the function apart from CopyGameIntoPlayRoom.
    old->hidden = 1;
  }
  if (!InstallRoomGame(copy)) return nullptr;
  StartEnginesOrAbort(copy);
  Broadcast(copy);
  return copy;
}

// --- Set Up Game ---

GameRecord* SetUpGameCommand(std::intptr_t parameter) {
  GameRecord* game = CurrentGame();
  if (game == nullptr) return nullptr;
  const bool memoLeft = LeaveMemoMode(game);
  const std::int32_t offset = MoveTimeOffset(*game);
  StopGameEngines(game);

  // The dialog edits this scratch record, so Cancel leaves the running game's players and flags as
  // they were.
  GameRecord scratch;
  scratch.white = Description(game->white);
  scratch.black = Description(game->black);
  scratch.flags = game->flags;
  scratch.startBoard = game->startBoard;
  scratch.board = game->board;
  if (Services().StopVoice) Services().StopVoice();

  const int flags = ShowNewGameDetails(&scratch, static_cast<int>(parameter));
  if (flags == kNewGameCancelled) {
    // False: the engines were stopped above and are started again whatever the game's result is.
    ResumeAfterCancel(game, offset, memoLeft, false);
    return nullptr;
  }
  // A side is set up anew only when its player or its time was changed; an untouched side keeps
  // its slot.
  if ((flags & (kWhitePlayerChanged | kWhiteTimeChanged)) != 0)
    SetUpPlayer(game, &scratch.white, kRoleWhite);
  if ((flags & (kBlackPlayerChanged | kBlackTimeChanged)) != 0)
    SetUpPlayer(game, &scratch.black, kRoleBlack);
  // The flags are in place before the engines start on the changed game.
  game->flags = scratch.flags;
  StartEnginesOrAbort(game);
  if (memoLeft) {
    EnterMemoModeAgain(true);
    // Entering the mode again may make another record current. The event and the marker then go to
    // the one that is shown.
    if (GameRecord* current = CurrentGame()) game = current;
  }
  Broadcast(game);
  if ((flags & kBoardTurned) != 0) FlipBoard();
  // Added after each accepted dialog, with the changes as hex bits.
  AppendAlteredMarker(game, flags);
  return game;
}

// --- Set Up Position ---

bool IsSetUpPositionOpen() {
  const int room = CurrentRoomId();
  // False in other rooms even while the editor is open, so this tells whether it is open for the
  // room being shown.
  return (room == kRoomGame || room == kRoomSetupBoard) && State().setUpOpen;
}

void SetPlayControlsEnabled(bool on) {
  // The argument is reversed: enabling the controls means not hiding the tool windows. Menu bar
  // and shortcuts follow the same value, so a call with false needs a later one with true or the
  // frame stays locked.
  HideToolWindows(!on);
  if (auto* frame = qobject_cast<QMainWindow*>(WindowBySlot(kMainFrameSlot)))
    if (frame->menuBar() != nullptr) frame->menuBar()->setEnabled(on);
  SetAcceleratorsActive(on, false);
}

void SetUpPositionCommand() {
  PlayRoomState& state = State();
  // One editor at a time: its position buffer stays in use while it is open.
  if (state.setUpOpen && state.setUpDialog != nullptr) {
    state.setUpDialog->raise();
    state.setUpDialog->activateWindow();
    return;
  }
  if (Services().ClearStatusText) Services().ClearStatusText(0);
  GameRecord* game = CurrentGame();
  PressMemoSwitchButton(game);
  if (game != nullptr) {
    // Kept in the shared state instead of a local, because the game resumes in SetUpPositionDone,
    // a separate call.
    state.savedOffset = MoveTimeOffset(*game);
    StopGameEngines(game);
  }
  if (BoardView* view = RoomBoardView()) {
    // Saved before the overlays are switched off. The early return for an open editor also keeps a
    // second command from saving the switched-off mode over the real one.
    state.savedTeachMode = view->Options()->teachMode;
    view->Options()->teachMode = kTeachModeAllOff;
    view->UpdateTeachModeOverlays(game != nullptr ? &game->board : nullptr, nullptr, 1);
  }
  SetPlayControlsEnabled(false);

  // The nothrow form gives null when memory runs out, and the steps taken so far are then undone
  // one by one.
  state.setUpBoard.reset(new (std::nothrow) Board88);
  if (!state.setUpBoard) {
    SetPlayControlsEnabled(true);
    RestoreTeachMode();
    StartEnginesOrAbort(game);
    return;
  }
  if (game != nullptr)
    *state.setUpBoard = game->board;
  else
    SetUpStartBoard(*state.setUpBoard, 0);
  if (game != nullptr) PauseClock(*game);

  if (!state.setUpOpen) {
    // The editor gets a plain pointer to the board owned by the state, and reports back through
    // SetUpPositionDone.
    state.setUpDialog = ShowSetUpBoardPosition(state.setUpBoard.get(), SetUpPositionDone, 0);
    state.setUpOpen = state.setUpDialog != nullptr;
  }
  if (state.setUpOpen) {
    if (TheGameCommandServices().closePostGameAnalysis)
      TheGameCommandServices().closePostGameAnalysis();
  } else {
    // An editor that did not open is treated as a cancelled one, so controls, overlays, engines
    // and offset return by the same path.
    SetUpPositionDone(2, state.setUpBoard.get(), kWhite);
  }
}

// Code 1 is OK and any other code is Cancel. It returns 1 when the editing is over and its state
// has been dropped, and 0 when the user backed out of the details or kept the old game and the
// editor goes on.
int SetUpPositionDone(int code, Board88* board, int side) {
  PlayRoomState& state = State();
  GameRecord* game = CurrentGame();
  PressMemoSwitchButton(game);
  RestoreTeachMode();

  if (code != 1) {
    SetPlayControlsEnabled(true);
    if (game != nullptr) {
      StartEnginesOrAbort(game);
      SetMoveTimeOffset(*game, state.savedOffset);
      if (BoardView* view = RoomBoardView())
        view->UpdateTeachModeOverlays(&game->board, nullptr, 1);
    }
    state.setUpDialog = nullptr;
    state.setUpOpen = false;
    // Released at the end of the path; the board parameter may point into this buffer and must not
    // be read afterwards.
    state.setUpBoard.reset();
    return 1;
  }
  if (game == nullptr || board == nullptr) {
    // No game to start from the position: the editor closes as cancelled.
    SetPlayControlsEnabled(true);
    state.setUpDialog = nullptr;
    state.setUpOpen = false;
    state.setUpBoard.reset();
    return 1;
  }

  // The dialog gets the edited position as both start and present board, together with the old
  // game's players.
  GameRecord scratch;
  scratch.white = Description(game->white);
  scratch.black = Description(game->black);
  scratch.flags = game->flags;
  scratch.startBoard = *board;
  scratch.board = *board;
  const int flags = ShowNewGameDetails(&scratch, 1);
  if (flags == kNewGameCancelled || !MayCloseGame(game)) {
    // Back to the editor: the controls are kept off and the board and the open state are left as
    // they are, so OK can be pressed again.
    SetPlayControlsEnabled(false);
    return 0;
  }

  state.setUpDialog = nullptr;
  state.setUpOpen = false;
  // The new game first gets the old players, and the changed sides are then set up from the
  // scratch record, as in SetUpGameCommand. The descriptions are copied while the old record still
  // exists.
  const EngineSlot white = Description(game->white);
  const EngineSlot black = Description(game->black);
  GameRecord* fresh =
      CreateGame(game->flags, nullptr, &white, &black, nullptr, board, nullptr, side, 1, 0);
  if (fresh == nullptr) {
    SetPlayControlsEnabled(true);
    // The old game has not been closed yet at this point and simply plays on.
    StartEnginesOrAbort(game);
    state.setUpBoard.reset();
    return 1;
  }
  EndSimulGameIfRunning();
  CloseRoomGame(game);
  if (!InstallRoomGame(fresh)) {
    SetPlayControlsEnabled(true);
    state.setUpBoard.reset();
    return 1;
  }
  // Reads only scratch, which holds its own copies; the old game has been destroyed by now.
  if ((flags & (kWhitePlayerChanged | kWhiteTimeChanged)) != 0)
    SetUpPlayer(fresh, &scratch.white, kRoleWhite);
  if ((flags & (kBlackPlayerChanged | kBlackTimeChanged)) != 0)
    SetUpPlayer(fresh, &scratch.black, kRoleBlack);
  fresh->flags = scratch.flags;
  // The side to move is known before the engines are told the position.
  fresh->sideToMove = static_cast<std::uint8_t>(side);
  StartEnginesOrAbort(fresh);
  Broadcast(fresh);
  SetPlayControlsEnabled(true);
  if ((flags & kBoardTurned) != 0) FlipBoard();
  AppendAlteredMarker(fresh, flags);
  // A position can be decided before the first move. A result above 0 ends the game at once;
  // otherwise play goes on.
  if (const int result = ComputeGameResult(fresh); result > 0) FinishGame(fresh, result);
  // Last, because the new game was made from the board, which may be this very buffer.
  state.setUpBoard.reset();
  return 1;
}

// --- the command handler ---

namespace {

void LoadGameCommand() {
  GameRecord* loaded = OpenGameFile(nullptr);
  if (loaded == nullptr) return;
  if (IsUnfinishedRated(loaded)) {
    Show(kAdjournedRatedLoadText);
    // A refused game is freed here; otherwise LoadGameIntoRoom takes it over and frees it after
    // copying.
    DestroyGame(loaded);
    return;
  }
  LoadGameIntoRoom(loaded);
}

void PasteCommand(int command) {
  QWidget* owner = WindowBySlot(kMainFrameSlot);
  // Both forms give a record of their own or null. It takes the same way as a loaded game, with
  // the question about missing personalities.
  GameRecord* pasted = command == kCommandPastePgn ? PastePgnGame(owner) : PasteFenPosition(owner);
  if (pasted != nullptr) LoadGameIntoRoom(pasted);
}

// Copy Game From: each room's command and the room it copies from.
constexpr struct {
  int command;
  int room;
} kCopyGameFrom[] = {
    {kCommandCopyFromSetUpPosition, kRoomSetupBoard}, {kCommandCopyFromRankedPlay, kRoomTournament},
    {kCommandCopyFromTournaments, kRoomTournament2},  {kCommandCopyFromAcademy, kRoomAcademy},
    {kCommandCopyFromFamousGames, kRoomFamous},       {kCommandCopyFromDatabaseRoom, kRoomDatabase},
    {kCommandCopyFromOpeningsRoom, kRoomLibrary},     {kCommandCopyFromPlayRoom, kRoomKids},
    {kCommandCopyFromOnlineRoom, kRoomOnline},        {kCommandCopyFromLanRoom, kRoomLan}};

RoomCommandTable MakeGameCommands() {
  RoomCommandTable table;
  table.Add(kCommandNewGame, [](QWidget*, int command, std::intptr_t) {
    // The command is ignored in the set-up room, whose games begin from the position editor.
    if (PlayRoomId() != kRoomGame) return;
    const std::string* name = NewGamePersonalityOf(command);
    NewGame(name != nullptr ? name->c_str() : nullptr);
  });
  table.Add(kCommandLoadGame, [](QWidget*, int, std::intptr_t) { LoadGameCommand(); });
  table.Add(kCommandSetUpPosition, [](QWidget*, int, std::intptr_t) { SetUpPositionCommand(); });
  table.Add({kCommandPastePgn, kCommandPasteFen},
            [](QWidget*, int command, std::intptr_t) { PasteCommand(command); });
  table.Add(kCommandSetUpGame,
            [](QWidget*, int, std::intptr_t parameter) { SetUpGameCommand(parameter); });
  // Each handler captures its own room number by value, so it does not depend on the loop once the
  // table is built.
  for (const auto& copy : kCopyGameFrom)
    table.Add(copy.command,
              [room = copy.room](QWidget*, int, std::intptr_t) { CopyFromRoom(room); });
  table.Add(kCommandSimulGame, [](QWidget*, int, std::intptr_t) {
    if (PlayRoomId() == kRoomGame && TheGameCommandServices().startSimulGame)
      TheGameCommandServices().startSimulGame();
  });
  table.Add(kCommandPlayerStatistics, [](QWidget*, int, std::intptr_t) {
    if (TheGameCommandServices().showPlayerStatistics)
      TheGameCommandServices().showPlayerStatistics();
  });
  table.Add(kCommandLoadGivenGame, [](QWidget*, int command, std::intptr_t) {
    // The command carries no ownership, so the record goes straight to the copy; a missing payload
    // gives null, which CopyGameIntoPlayRoom answers with null.
    CopyGameIntoPlayRoom(GivenGameOf(command));
  });
  return table;
}

}  // namespace

const RoomCommandTable& GameRoomCommands() {
  // Built on the first call and then kept, so the handlers are registered only once.
  static const RoomCommandTable table = MakeGameCommands();
  return table;
}

const std::string* NewGamePersonalityOf(int command) {
  return command == kCommandNewGame ? CommandPayloadOf<std::string>(command) : nullptr;
}

GameRecord* GivenGameOf(int command) {
  if (command != kCommandLoadGivenGame) return nullptr;
  // The payload is itself a pointer to a record, hence the double pointer: a missing payload and a
  // payload holding null both end as null.
  GameRecord* const* game = CommandPayloadOf<GameRecord*>(command);
  return game != nullptr ? *game : nullptr;
}

int HandleGameCommand(QWidget* window, int command, std::intptr_t parameter) {
  return GameRoomCommands().Dispatch(window, command, parameter);
}

// --- shortcut tile, popup menu, destroy ---

int HandlePlayRoomTile(int command) {
  switch (command) {
    case kTileSetUpPosition:
      SetUpPositionCommand();
      return 1;
    case kTileNewGame:
      NewGame(nullptr);
      return 1;
    case kTileAdvice:
      if (TheGameCommandServices().toggleAdvice)
        TheGameCommandServices().toggleAdvice(GameOfRoom(PlayRoomId()));
      return 1;
    case kTileGameAnalysis:
      if (TheGameCommandServices().runGameAnalysis) TheGameCommandServices().runGameAnalysis();
      return 1;
    case kTileMyLevel:
      // This tile only posts a command to the main frame, where the others act at once.
      PostCommand(TheMainFrame(), kCommandQuickStartMyLevel);
      return 1;
    default:
      return 0;
  }
}

namespace {

// The play rooms' popup menu: four columns, the set-up room's without the
// simultaneous games and the analysis mode, ending with a new position.
// clang-format off
constexpr PopupMenuItem kMonitorItems[] = {
    PopupCommand(kCommandWhiteMonitor), PopupCommand(kCommandBlackMonitor)};
constexpr PopupMenuDef kMonitorMenu = MakePopupMenuDef(kMonitorItems, 0, nullptr);

constexpr PopupMenuItem kGameWindows[] = {
    PopupCommand(kCommandNavigationBar), PopupCommand(kCommandShortcutsBar),
    PopupCommand(kCommandGameStatus), PopupCommand(kCommandCapturedPieces),
    PopupCommand(kCommandAnnotation), PopupCommand(kCommandVisualThinking),
    PopupCommand(kCommandThinkingLines), PopupCommand(kCommandMemoBoard),
    PopupCommand(kCommandSimulGamesList),
    {&kMonitorMenu, 0, 0, "Winboard Engine Output"}, PopupCommand(kCommandHideWindows)};
constexpr PopupMenuItem kSetUpWindows[] = {
    PopupCommand(kCommandNavigationBar), PopupCommand(kCommandShortcutsBar),
    PopupCommand(kCommandGameStatus), PopupCommand(kCommandCapturedPieces),
    PopupCommand(kCommandAnnotation), PopupCommand(kCommandVisualThinking),
    PopupCommand(kCommandThinkingLines), PopupCommand(kCommandMemoBoard),
    {&kMonitorMenu, 0, 0, "Winboard Engine Output"}, PopupCommand(kCommandHideWindows)};
constexpr PopupMenuItem kGameActions[] = {
    PopupCommand(kCommandPrintMoveList), PopupCommand(kCommandPrintBoard),
    PopupCommand(kCommandSwitchSides), PopupCommand(kCommandResign),
    PopupCommand(kCommandOfferDraw), PopupCommand(kCommandPause),
    PopupCommand(kCommandWakeUp), PopupCommand(kCommandPlaybackMove),
    PopupCommand(kCommandForceMove), PopupCommand(kCommandReplayMove),
    PopupCommand(kCommandTakeBackMove), PopupSubmenu(room_popup::kAnalysis),
    PopupCommand(kCommandTakeBackAndDelete), {nullptr, kCommandNewGame, 0, "New Game"}};
constexpr PopupMenuItem kSetUpActions[] = {
    PopupCommand(kCommandPrintMoveList), PopupCommand(kCommandPrintBoard),
    PopupCommand(kCommandSwitchSides), PopupCommand(kCommandResign),
    PopupCommand(kCommandOfferDraw), PopupCommand(kCommandPause),
    PopupCommand(kCommandWakeUp), PopupCommand(kCommandPlaybackMove),
    PopupCommand(kCommandForceMove), PopupCommand(kCommandReplayMove),
    PopupCommand(kCommandTakeBackMove), PopupCommand(kCommandTakeBackAndDelete),
    {nullptr, kCommandSetUpPosition, 0, "Set Up A New Position"}};
constexpr PopupMenuItem kMentor[] = {
    PopupCommand(kCommandSituationReport), PopupCommand(kCommandGameAnalysis),
    PopupCommand(kCommandSolveForMate), PopupCommand(kCommandMentorLines),
    PopupCommand(kCommandChessCoach), PopupCommand(kCommandBlunderAlert),
    PopupCommand(kCommandAdvice), PopupCommand(kCommandQuickHint)};
// clang-format on

constexpr PopupMenuDef kGameWindowsColumn = MakePopupMenuDef(kGameWindows, 0, "Windows");
constexpr PopupMenuDef kSetUpWindowsColumn = MakePopupMenuDef(kSetUpWindows, 0, "Windows");
constexpr PopupMenuDef kGameActionsColumn = MakePopupMenuDef(kGameActions, 0, "Actions");
constexpr PopupMenuDef kSetUpActionsColumn = MakePopupMenuDef(kSetUpActions, 0, "Actions");
constexpr PopupMenuDef kMentorColumn = MakePopupMenuDef(kMentor, 0, "Mentor");

// The commands whose window a tick shows as open.
constexpr struct {
  int command;
  int slot;
} kWindowTicks[] = {{kCommandShortcutsBar, kShortcutsSlot},
                    {kCommandGameStatus, kGameStatusSlot},
                    {kCommandCapturedPieces, kCapturedPiecesSlot},
                    {kCommandAnnotation, kAnnotationSlot},
                    {kCommandVisualThinking, kVisualThinkingSlot},
                    {kCommandThinkingLines, kThinkingLinesSlot},
                    {kCommandMemoBoard, kMemoBoardSlot},
                    {kCommandSimulGamesList, kSimulGamesSlot},
                    {kCommandChessCoach, kCoachSlot},
                    {kCommandSituationReport, kCoachReportSlot},
                    {kCommandMentorLines, kMentorLinesSlot},
                    {kCommandAdvice, kAdviceSlot}};

void Tick(PopupMenu* popup, int command) {
  // A command that this popup does not contain gives null and is passed over, so one tick list
  // serves both rooms although the set-up room has no entry for the simultaneous games.
  if (QAction* action = popup->action(command)) {
    action->setCheckable(true);
    action->setChecked(true);
  }
}

}  // namespace

// The caller owns the returned popup and has to delete it.
PopupMenu* BuildPlayRoomPopup(bool setUpRoom) {
  PopupMenu* popup = BuildPopupMenu(setUpRoom ? &kSetUpWindowsColumn : &kGameWindowsColumn,
                                    &room_popup::kPlayPreferences,
                                    setUpRoom ? &kSetUpActionsColumn : &kGameActionsColumn,
                                    &kMentorColumn, WindowBySlot(kMainFrameSlot));
  for (const auto& tick : kWindowTicks)
    if (IsWindowSlotShown(tick.slot)) Tick(popup, tick.command);
  const auto& navigationShown = TheRoomCommandServices().navigationBarShown;
  if (navigationShown && navigationShown()) Tick(popup, kCommandNavigationBar);
  // The style number is added to the first command of its group: style 0 ticks
  // kCommandNotationAlgebraic itself, style 2 the command two above it. The ids of a group must
  // therefore stay consecutive and in the order of the styles, and the same holds for the captured
  // pieces below.
  Tick(popup, kCommandNotationAlgebraic + NotationStyle());
  Tick(popup, kCommandCapturedFixed + CapturedPiecesStyle());
  if (BlunderAlertOn() != 0) Tick(popup, kCommandBlunderAlert);
  // Greyed as in the room's menu; the three that only the menu can enable
  // are greyed where the menu lacks them too, and so is a command that cannot
  // do anything yet.
  QMenu* menu = TheMainFrame() != nullptr ? TheMainFrame()->roomMenu() : nullptr;
  for (QAction* action : popup->commandActions()) {
    const int command = action->data().toInt();
    const QAction* inMenu = FindMenuCommand(menu, command);
    const bool menuOnly = command == kCommandSimulGamesList || command == kCommandNavigationBar ||
                          command == kCommandSwitch2D3D;
    // The first test copies the greying of the room's menu, the second covers the three menu-only
    // commands when the menu lacks them, and the third asks whether the command can act at all.
    // One of them is enough to grey the entry.
    if ((inMenu != nullptr && !inMenu->isEnabled()) || (inMenu == nullptr && menuOnly) ||
        !RoomCommandReady(command))
      action->setEnabled(false);
  }
  return popup;
}

void ShowPlayRoomPopup(QWidget*, int, std::intptr_t) {
  std::unique_ptr<PopupMenu> popup(BuildPlayRoomPopup(PlayRoomId() == kRoomSetupBoard));
  const int command = TrackPopupMenu(popup.get(), QCursor::pos());
  // Command 0 means nothing was chosen. Any other one is posted to the main frame instead of being
  // run while the popup is still alive.
  if (command != 0) PostCommand(TheMainFrame(), command);
}

void DestroyPlayRoom(RoomInfo* room, bool keepMenu) {
  // Comes before the null test, so the exhibition ends even when there is no room record.
  EndSimulGameIfRunning();
  if (room == nullptr) return;
  State().setUpDialog = nullptr;
  State().setUpOpen = false;
  // The board lent to the editor is freed here, so no editor may still be working on it.
  State().setUpBoard.reset();
  if (!keepMenu) {
    delete room->menu;
    // Cleared after the delete, so a second call deletes null, which does nothing. With keepMenu
    // the menu stays for the caller.
    room->menu = nullptr;
  }
}

// Hands the hooks of the table to the visitor one by one. A new hook has to be added here by hand,
// or a visitor will not see it.
void VisitSlots(const GameCommandServices& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, showPlayerStatistics);
  QV_VISIT_SLOT(visit, table, startSimulGame);
  QV_VISIT_SLOT(visit, table, endSimulGame);
  QV_VISIT_SLOT(visit, table, toggleAdvice);
  QV_VISIT_SLOT(visit, table, runGameAnalysis);
  QV_VISIT_SLOT(visit, table, closePostGameAnalysis);
}

}  // namespace qv
