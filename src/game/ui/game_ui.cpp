#include "game/ui/game_ui.h"

#include "app/shell/play_rooms.h"
#include "app/shell/room_commands.h"
#include "game/engine/engine_player.h"
#include "game/game_result.h"
#include "game/ui/game_commands.h"
#include "game/ui/game_file_commands.h"
#include "game/ui/game_information.h"
#include "game/ui/personality_picker.h"

namespace qv {

void InstallGameUi() {
  // The play rooms' own commands and what the shared room commands open.
  ThePlayRoomServices().handleGameCommand = HandleGameCommand;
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
}

}  // namespace qv
