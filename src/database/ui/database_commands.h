// The database room's menu commands (menu 23): the dispatcher the room's
// command callback asks first, the menu's state, and the list operations it
// runs itself: saving the game view's game into the database, deleting and
// undeleting the selected games, select all, the column setup and the
// query commands. The file commands are in database_file_ops.h.
#pragma once

#include <cstdint>
#include <functional>

#include "database/engine/records.h"

class QMenu;
class QWidget;

namespace qv {

class DatabaseWindow;
struct GameRecord;

// What the pages of the tab pane supply to the commands; each may be empty
// (the command then does nothing).
struct DatabasePageHooks {
  std::function<void()> newQuery;
  std::function<void()> loadQuery;
  std::function<void()> saveQuery;
  // Deleted games in query results: read, and set.
  std::function<bool()> showDeletedInQuery;
  std::function<void(bool show)> setShowDeletedInQuery;
  std::function<void(bool on)> setKeyMode;
  // The game view shows a game at a ply (null: cleared).
  std::function<void(GameRecord* game, int ply)> showGame;
};
DatabasePageHooks& TheDatabasePageHooks();

// 1 when the command was handled.
int DatabaseCommand(QWidget* window, int command, std::intptr_t data);
// The menu of room 8 set from the window's state.
void UpdateDatabaseMenu();

// 0 saved; 8 no game in the game view; 1 no database; 5 opened read-only by
// choice; 6 read-only or in use; 4 the engine could not store it.
int SaveLoadedGame(DatabaseWindow* window);
// Shows a copy of a game in the game view at a ply: 1, 0 for no game.
int ShowGameInDatabaseView(GameRecord* game, int ply);

int DeleteSelectedGames(DatabaseWindow* window);
int UndeleteSelectedGames(DatabaseWindow* window);
// Marks the selected rows' games; with more than ten a progress dialog
// shows. Answers the games marked.
int MarkSelectedGames(DatabaseWindow* window, bool deleted);
void SelectAllGames(DatabaseWindow* window);
// Column Setup: on OK the list takes the new columns.
int RunColumnSetup(DatabaseWindow* window);

int RunDatabaseQuery(const db::QueryRecord* query);
void CancelDatabaseQuery();

}  // namespace qv
