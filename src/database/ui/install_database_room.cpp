/*
 * Plugs the database into the shell by filling the hooks for start, stop, layout, settings, log-in
 * and room changes. Starting the database also connects the list's focus to the room's game. Hooks
 * that others may have set are chained or copied first, so they survive.
 */
#include "database/ui/install_database_room.h"

#include "app/layout_file.h"
#include "app/users.h"
#include "database/ui/database_commands.h"
#include "database/ui/database_room.h"
#include "database/ui/database_window.h"
#include "database/ui/install_database_pages.h"
#include "database/ui/position_search_page.h"
#include "game/game_record.h"
#include "shell/room_system.h"
#include "shell/startup.h"

namespace qv {

void InstallDatabaseRoom() {
  StartupServices& startup = TheStartupServices();
  // The board controls of the pages are plain widgets: nothing to register.
  startup.registerDatabaseBoardClasses = [] { return true; };
  startup.startDatabaseHost = [] {
    StartDatabase();
    // A row that gains the focus makes its game the room's game.
    if (DatabaseWindow* window = TheDatabaseWindow()) {
      QObject::connect(window, &DatabaseWindow::gameFocused, window, [window](std::uint32_t game) {
        // A nonzero result leaves the loaded game and the menu as they were.
        if (MakeDatabaseRoomGame(game) != 0) return;
        window->SetLoadedGame(GameOfRoom(kRoomDatabase));
        if (const auto& show = TheDatabasePageHooks().showGame) show(window->LoadedGame(), 0);
        UpdateDatabaseMenu();
      });
    }
  };
  startup.stopDatabaseHost = StopDatabase;

  // Copied, changed in one member and set back, which keeps the other layout hooks.
  LayoutHooks layout = TheLayoutHooks();
  layout.databaseWindowLayout = DatabaseWindowLayout;
  SetLayoutHooks(std::move(layout));

  TheRoomServices().saveDatabaseRoomSettings = SaveDatabaseSettings;
  UserHooks& users = TheUserHooks();
  users.afterLogIn = [previous = users.afterLogIn] {
    if (previous) previous();
    LoadDatabaseSettings();
  };

  SetRoomHandlers(kRoomDatabase, RoomHandlers{LeaveDatabaseRoom, EnterDatabaseRoom});
  // Must follow the assignment of startDatabaseHost above, since it wraps that hook; earlier, the
  // assignment would drop the pages.
  InstallDatabasePages();
}

}  // namespace qv
