#include "game/ui/game_ui.h"

#include "app/app_state.h"
#include "app/window_table.h"
#include "game/engine/engine_player.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "game/personality_list.h"
#include "game/ui/game_commands.h"
#include "game/ui/game_file_commands.h"
#include "game/ui/game_information.h"
#include "game/ui/notation_change.h"
#include "game/ui/personality_picker.h"
#include "platform/app_messages.h"
#include "shell/main_frame.h"
#include "shell/play_rooms.h"
#include "shell/room_commands.h"
#include "shell/room_system.h"

namespace qv {

void InstallGameUi() {
  // The play rooms' own commands and what the shared room commands open.
  ThePlayRoomServices().handleGameCommand = HandleGameCommand;
  ThePlayRoomServices().showPopup = ShowPlayRoomPopup;
  // A play room's first game comes from the room's player settings.
  ThePlayRoomServices().createRoomGame = CreatePlayRoomGame;
  RoomCommandServices& commands = TheRoomCommandServices();
  commands.saveGameAs = SaveGameAs;
  commands.savePgnTextAs = [](const std::string& text) { return SavePgnTextAs(nullptr, text); };
  commands.showGameInformation = ShowGameInformation;
  commands.pickPersonalityByRating = PickPersonalityByRating;
  commands.pickRandomFamousPlayer = PickRandomFamousPlayer;
  commands.loadGameIntoRoom = [](GameRecord* game) { LoadGameIntoRoom(game); };
  // The game actions of the menus.
  commands.moveNow = [](GameRecord* game) { MoveNow(game); };
  commands.prepareEngineTurn = [](GameRecord* game) { PrepareEngineTurn(game); };
  commands.pauseGame = [](GameRecord* game) { PauseGame(game); };
  commands.offerDraw = [](GameRecord* game) { OfferDraw(game); };
  commands.resignGame = [](GameRecord* game) { ResignGame(game); };
  // The personality list asks the room system for the current room, and the
  // settings load and save its filter switches with the user's other settings.
  SetPersonalityListHooks({[] { return CurrentRoomId(); }});
  AppStateHooks hooks = TheAppStateHooks();
  hooks.loadPersonalityFilters = LoadPersonalityFilters;
  hooks.savePersonalityFilters = SavePersonalityFilters;
  // A new notation style re-notates the current game and tells the panels.
  hooks.notationChanged = [](int style, bool waitDialog) {
    GameRecord* game = CurrentGame();
    ChangeGameNotation(game, style, waitDialog);
    BroadcastToPanels(WM_QV_GAMECHANGED, kEventNotationChanged,
                      reinterpret_cast<std::intptr_t>(game), false);
  };
  SetAppStateHooks(hooks);
  // The file commands report their work on the status line.
  if (!Services().ShowStatusText)
    Services().ShowStatusText = [](int line, const std::string& text) {
      ShowStatusText(line, text);
    };
  if (!Services().ClearStatusText)
    Services().ClearStatusText = [](int line) { ClearStatusText(line); };
}

}  // namespace qv
