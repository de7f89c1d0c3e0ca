#include "game/ui/game_ui.h"

#include "app/app_state.h"
#include "app/users.h"
#include "app/window_table.h"
#include "board/set_up_position.h"
#include "game/engine/engine_player.h"
#include "game/game_cursor.h"
#include "game/game_events.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "game/personality_list.h"
#include "game/ui/avatar_chooser.h"
#include "game/ui/engine_monitor.h"
#include "game/ui/game_analysis_dialogs.h"
#include "game/ui/game_commands.h"
#include "game/ui/game_file_commands.h"
#include "game/ui/game_information.h"
#include "game/ui/new_game_details.h"
#include "game/ui/notation_change.h"
#include "game/ui/personality_editor.h"
#include "game/ui/personality_picker.h"
#include "game/variant_game.h"
#include "platform/app_messages.h"
#include "shell/login_dialogs.h"
#include "shell/main_frame.h"
#include "shell/play_rooms.h"
#include "shell/room_commands.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {

void InstallGameUi() {
  // The play rooms' own commands and what the shared room commands open.
  ThePlayRoomServices().handleGameCommand = HandleGameCommand;
  ThePlayRoomServices().showPopup = ShowPlayRoomPopup;
  // A play room's first game comes from the room's player settings.
  ThePlayRoomServices().createRoomGame = CreatePlayRoomGame;
  ThePlayRoomServices().offerToSaveGame = OfferToSaveGame;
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
  commands.progressiveTakeBack = [](GameRecord* game) {
    if (game == nullptr || CurrentMove(game) == nullptr) return -1;
    GameVariantView view(game);
    ProgressiveTakeBack(view);
    return 0;
  };
  commands.engineDescription = EngineDescription;
  // The personality editor: from the menu with its own picker, from New Game
  // Details for one side, whose player becomes the personality saved last.
  commands.editPersonality = [] { EditPersonality(WindowBySlot(kMainFrameSlot), nullptr, true); };
  // Avatars: the menu's chooser and the new-player wizard's "&Load".
  commands.chooseAvatar = [] { ChooseAvatar(); };
  TheLoginServices().importAvatar = ImportAvatarFile;
  TheNewGameDetailsServices().editPersonality = [](QWidget* owner, std::string& name) {
    return EditPersonality(owner, &name, false);
  };
  InstallEngineMonitors();
  // The mentor's game analysis and its dialogs.
  InstallGameAnalysisUi();
  // Before the program ends, games with unsaved moves are saved or let go.
  TheMainFrameServices().confirmUnsavedGames = ConfirmUnsavedGamesBeforeExit;
  // A new player's first opponent comes from the personality list.
  UserHooks& users = TheUserHooks();
  users.personalities = [](int kids) {
    ScanPersonalities(kids != 0);
    std::vector<RatedName> list;
    for (const PersonalityEntry& entry : PersonalityListEntries())
      list.push_back(RatedName{entry.name, entry.rating});
    FreePersonalityList();
    return list;
  };
  // The play rooms' own commands that wait for a dialog or window not built yet.
  SetRoomCommandNeed(kCommandSimulGame,
                     [] { return static_cast<bool>(TheGameCommandServices().startSimulGame); });
  SetRoomCommandNeed(kCommandPlayerStatistics, [] {
    return static_cast<bool>(TheGameCommandServices().showPlayerStatistics);
  });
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
    PublishGameEvent(game, kEventNotationChanged);
  };
  SetAppStateHooks(hooks);
  // A position read from a file asks who is to move.
  FileCommands().askSideToMove = [](Board88& board, int& side) {
    SideToMoveRequest request{&board, side};
    const int answered = ShowSideToMoveDialog(WindowBySlot(kMainFrameSlot), &request);
    if (answered != 0) side = request.side;
    return answered;
  };
  // The file commands report their work on the status line.
  if (!Services().ShowStatusText)
    Services().ShowStatusText = [](int line, const std::string& text) {
      ShowStatusText(line, text);
    };
  if (!Services().ClearStatusText)
    Services().ClearStatusText = [](int line) { ClearStatusText(line); };
}

}  // namespace qv
