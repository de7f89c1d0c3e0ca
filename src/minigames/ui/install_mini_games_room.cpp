/*
 * Connects the mini-game rules, the room's windows and the program's start-up and log-off hooks by
 * filling shared structures with functions. InstallMiniGamesRoom() has to run before the start-up
 * hooks are called, since the windows are created from there. It should run once: each call wraps
 * the hooks again, so its own steps would then be repeated.
 */
#include "minigames/ui/install_mini_games_room.h"

#include "app/app_state.h"
#include "app/users.h"
#include "game/game_record.h"
#include "gui/sound/sound_layer.h"
#include "minigames/minefield_chess.h"
#include "minigames/mini_game.h"
#include "minigames/mini_game_services.h"
#include "minigames/tutorial_stages.h"
#include "minigames/ui/create_mini_game_dialog.h"
#include "minigames/ui/mini_game_results.h"
#include "minigames/ui/mini_game_windows.h"
#include "minigames/ui/mini_games_room.h"
#include "minigames/ui/room_board.h"
#include "minigames/ui/tutorial_reader.h"
#include "minigames/vezu_de_zavor.h"
#include "platform/gui_thread.h"
#include "shell/room_system.h"
#include "shell/sound/event_sounds.h"
#include "shell/sound/voice_requests.h"
#include "shell/startup.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

MiniGameBoard* RoomView() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static RoomMiniGameBoard board(nullptr);
  RoomInfo* room = RoomByIndex(kRoomMiniGames);
  // The view is read from the room at each call, so callers should ask again and not keep the
  // result. All calls share one board object, and a later call changes the view behind an earlier
  // pointer. Null means that the room or its view is absent.
  board.SetView(room != nullptr ? room->boardView : nullptr);
  return board.View() != nullptr ? &board : nullptr;
}

// The level's figures under a result window's message.
std::vector<std::pair<std::string, std::string>> ResultFigures(int type, int outcome) {
  std::vector<std::pair<std::string, std::string>> rows;
  if (type == kMiniGameVezuDeZavor) {
    rows.emplace_back("Score:", std::to_string(TheVezuDeZavor().score));
    rows.emplace_back("Target score:", std::to_string(TheVezuDeZavor().targetScore));
  } else if (type == kMiniGameMinefieldChess && outcome == kResultVictory) {
    // Shown for a victory only. With a limit of 40 moves and 25 made, the second row reads 15. The
    // other games get no rows.
    const MinefieldChess& game = TheMinefieldChess();
    rows.emplace_back("Points for level " + std::to_string(game.level) + ":",
                      std::to_string(game.levelPoints));
    rows.emplace_back("Moves remaining:", std::to_string(game.moveLimit - game.movesMade));
  }
  return rows;
}

void FillRoomServices() {
  MiniGameRoomServices& room = TheMiniGameRoomServices();
  room.BoardView = RoomView;
  room.PostToMainThread = PostToMainThread;
  room.PlaySound = [](const std::string& file, double volume) {
    // The sound setting is checked at each request, so a change takes effect from the next sound.
    if (MiniGamesSoundOn() != 0) PlaySoundEffect(WavFilePath(file), static_cast<float>(volume), 1);
  };
  room.ShowMiniGameLevel = ShowMiniGameLevel;
  room.SetMiniGameInfoRow = SetMiniGameInfoRow;
  room.HideMiniGameInfo = HideMiniGameInfo;
  room.ShowMiniGameName = ShowMiniGameName;
  room.SetTutorialText = SetMiniGameTutorialText;
  room.LoadTutorial = LoadMiniGameTutorial;
  room.ApplyStage = ApplyMiniGameStage;
  room.NextStage = NextStage;
  room.OpenResultDialog = [](int type, int outcome) { OpenMiniGameResult(type, outcome); };
  room.ShowCreateDialog = ShowCreateMiniGameDialog;
  room.MiniGameChoices = [](int& pieceKind, int& startSquare) {
    const CreateMiniGameDialog* dialog = TheCreateMiniGameDialog();
    // Without the dialog both outputs are left untouched. With it they may still be 255, which
    // means not chosen.
    if (dialog == nullptr) return false;
    pieceKind = dialog->choices().piece;
    startSquare = dialog->choices().square;
    return true;
  };
  room.RoomGame = [] { return GameOfRoom(kRoomMiniGames); };
}

}  // namespace

void InstallMiniGamesRoom() {
  InstallMiniGamesRoomHandlers();
  FillRoomServices();
  MiniGameTutorialHooks& tutorial = TheMiniGameTutorialHooks();
  tutorial.readDocument = ReadTutorialLevel;
  tutorial.setNextBlinking = SetMiniGameNextBlinking;
  // The hook passes the script first, while PlayVoice takes the slot first.
  tutorial.playVoice = [](const std::string& script, int slot) { PlayVoice(slot, script); };
  SetTutorialCommandHandler(MiniGameTutorialCommand);
  SetStartMiniGameCall(StartMiniGame);
  // Filled by position, so the order matters. The last entry is the random source; left null,
  // victory messages are drawn with std::rand.
  SetResultActions(ResultActions{MiniGameNextLevel, MiniGameRetry, MiniGameQuit,
                                 MiniGameAllLevelsWon, ResultFigures, nullptr});
  // The three windows are made with the tool windows and go with them.
  StartupServices& startup = TheStartupServices();
  // The earlier hook is copied into the lambda before the assignment replaces it, so both run, the
  // earlier one first. The main frame is looked up when the hook runs, not at install time.
  startup.createToolWindows = [create = startup.createToolWindows] {
    if (create) create();
    CreateMiniGameWindows(WindowBySlot(kMainFrameSlot));
  };
  startup.destroyToolWindows = [destroy = startup.destroyToolWindows] {
    if (destroy) destroy();
    DestroyMiniGameWindows();
  };
  // The dialog's choices are saved with the user.
  UserHooks& users = TheUserHooks();
  // Saving comes before the earlier hook, while the ini path still belongs to the user who is
  // leaving.
  users.beforeLogOff = [previous = users.beforeLogOff] {
    SaveMiniGameChoices();
    if (previous) previous();
  };
}

}  // namespace qv
