/*
 * Carries out the Database room's menu commands on the one database window. DatabaseCommand sends
 * a command id through a table of filters, and each filter looks up the window, runs its action
 * and reports the command as handled, or passes it on when there is no window. Actions that belong
 * to the query pages or the game view go through the shared page hooks, which may be empty.
 * UpdateDatabaseMenu recomputes the enabled and checked entries from the window's state, so code
 * that changes that state calls it afterwards. A game brought in from another room is copied, and
 * the copy is owned here.
 */
#include "database/ui/database_commands.h"

#include <QMenu>
#include <QTableView>

#include "app/command_ids.h"
#include "database/ui/database_dialogs.h"
#include "database/ui/database_file_ops.h"
#include "database/ui/database_messages.h"
#include "database/ui/database_progress.h"
#include "database/ui/database_tab_pane.h"
#include "database/ui/database_window.h"
#include "game/game_cursor.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "gui/dialogs/message_box.h"
#include "platform/gui_thread.h"
#include "shell/main_frame.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"

namespace qv {
namespace {

// Ten games are marked directly; from eleven on a progress dialog is shown.
constexpr int kMarkProgressAbove = 10;

// The game copied in from another room, shown by the game view until the
// next one (the view keeps a pointer to it).
struct CopiedGame {
  GameRecord* game = nullptr;
  ~CopiedGame() { Reset(nullptr); }
  // Takes ownership of next and destroys the game held so far. next must not be that same game, as
  // it would be stored after its destruction.
  void Reset(GameRecord* next) {
    if (game != nullptr) DestroyGame(game);
    game = next;
  }
};
CopiedGame& Copied() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static CopiedGame copied;
  return copied;
}

// Null when the room is not registered; a room may also have no menu yet, so callers test the
// result.
QMenu* DatabaseMenu() {
  RoomInfo* room = RoomByIndex(kRoomDatabase);
  return room != nullptr ? room->menu : nullptr;
}

// Guards commands that need an open database: tells the user why nothing happens and answers
// false.
bool RequireOpen(DatabaseWindow* window) {
  if (window->IsOpen()) return true;
  ShowDbError(1352);
  return false;
}

// Checks in a fixed order, selection first, then access, then the user's consent, so nobody is
// asked about something that cannot be done. Answers the number of games marked, with 0 for each
// refusal.
int AskToMark(DatabaseWindow* window, bool deleted) {
  const std::size_t count = window->SelectedRows().size();
  if (count == 0) {
    ShowDbMessage(deleted ? 10052 : 10056, kMbOk | kMbIconWarning);
    return 0;
  }
  // Any access flag blocks marking, not just the read-only one.
  if (window->AccessFlags() != 0) {
    ShowCannotPerform(window);
    return 0;
  }
  // Deleting one game asks 10051 and three games 10049; undeleting asks 10055 and 10053.
  const int question = count == 1 ? (deleted ? 10051 : 10055) : (deleted ? 10049 : 10053);
  if (ShowDbMessage(question, kMbYesNo | kMbIconQuestion, {static_cast<std::int64_t>(count)}) !=
      kIdYes)
    return 0;
  return MarkSelectedGames(window, deleted);
}

}  // namespace

// One set for the program. Each hook stays empty until a page fills it, so callers test it before
// the call.
DatabasePageHooks& TheDatabasePageHooks() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static DatabasePageHooks hooks;
  return hooks;
}

void UpdateDatabaseMenu() {
  DatabaseWindow* window = TheDatabaseWindow();
  QMenu* menu = DatabaseMenu();
  // Either can be absent, and then there is nothing to update.
  if (window == nullptr || menu == nullptr) return;
  DatabaseMenuInputs in;
  in.open = window->IsOpen();
  in.gameLoaded = window->LoadedGame() != nullptr;
  in.hasGames = window->GameCount() > 0;
  in.rowsSelected = !window->SelectedRows().empty();
  // The query page's flag comes first; the window's setting stands in only while that hook is
  // empty.
  const auto& shown = TheDatabasePageHooks().showDeletedInQuery;
  in.showDeleted = shown ? shown() : window->Settings().showDeleted != 0;
  in.searching = window->SearchRunning();
  for (const DatabaseMenuState& state : DatabaseMenuStates(in)) {
    SetMenuCommandEnabledOfMenu(menu, state.command, state.enabled);
    // Both cases are set explicitly, so a mark left from an earlier state is removed.
    if (state.checked)
      CheckMenuCommandOfMenu(menu, state.command);
    else
      UncheckMenuCommandOfMenu(menu, state.command);
  }
}

// Answers 0 on success and otherwise the first obstacle met: 8 no game loaded, 1 no database open,
// 5 opened read-only, 6 another access flag, 4 the append failed.
int SaveLoadedGame(DatabaseWindow* window) {
  GameRecord* game = window->LoadedGame();
  if (game == nullptr) return 8;
  if (!window->IsOpen()) return 1;
  // The source's state is added to the window's flags, so a flag set earlier still blocks the
  // save.
  window->SetAccessFlags(window->AccessFlags() | window->Source()->AccessState());
  // Tested before the general check below, which would otherwise answer 6 for a read-only database
  // too.
  if ((window->AccessFlags() & kAccessOpenedReadOnly) != 0) return 5;
  if (window->AccessFlags() != 0) return 6;
  if (!window->Source()->AppendGame(game)) return 4;
  // The game count is read again only after a successful append.
  window->ReloadGameCount();
  return 0;
}

int ShowGameInDatabaseView(GameRecord* game, int ply) {
  DatabaseWindow* window = TheDatabaseWindow();
  if (game == nullptr || window == nullptr) return 0;
  // Everything needed from game is passed on here, before Reset destroys the previous copy.
  GameRecord* copy =
      CreateGame(kPlainGame, &game->header, nullptr, nullptr, nullptr, &game->startBoard,
                 game->tree, game->startSide, game->startMoveNumber, game->result);
  if (copy == nullptr) return 0;
  // Until SetLoadedGame below, the window may still point to the game just destroyed, so nothing
  // in between may use its loaded game.
  Copied().Reset(copy);
  SeekPly(copy, ply);
  window->SetLoadedGame(copy);
  // Called once the window already holds the copy. Without a hook the game is still loaded and the
  // answer is still 1.
  if (const auto& show = TheDatabasePageHooks().showGame) show(copy, ply);
  UpdateDatabaseMenu();
  return 1;
}

int MarkSelectedGames(DatabaseWindow* window, bool deleted) {
  const std::vector<int> rows = window->SelectedRows();
  const auto total = static_cast<std::int64_t>(rows.size());
  window->CancelQuery();
  std::vector<std::uint32_t> games;
  // Rows become game numbers once, before any marking, so the loop below no longer depends on the
  // list.
  for (int row : rows)
    games.push_back(window->GameOfRow(row));
  DatabaseSource* source = window->Source();
  int marked = 0;
  const auto mark = [&](DatabaseProgress* progress) {
    for (std::uint32_t game : games) {
      // Cancelling stops between two games; the marks made so far stay and are counted.
      if (progress != nullptr && progress->Cancelled()) break;
      // Only successes count, so with 12 games selected and 2 failures the result is 10.
      if (deleted ? source->SetDeleted(game, true) : source->SetDeleted(game, false)) ++marked;
      if (progress != nullptr)
        progress->Report(DbText(deleted ? 1364 : 1365, {std::int64_t{marked}, total}));
    }
  };
  // Has to come before mark runs, since the lambda uses the source without a test.
  if (source == nullptr) return 0;
  if (total > kMarkProgressAbove) {
    window->SetBusy(true);
    // The two pointers have different types; the cast gives the conditional a common one.
    QWidget* owner = TheMainFrame() != nullptr ? static_cast<QWidget*>(TheMainFrame()) : window;
    // The lambdas refer to locals of this function, so the operation has to be finished when this
    // call returns.
    RunDatabaseOperation(owner, DbText(deleted ? 1378 : 1379), DbText(deleted ? 1368 : 1369), true,
                         [&](DatabaseProgress& progress) { mark(&progress); });
    window->SetBusy(false);
  } else {
    mark(nullptr);
  }
  // Takes the first and last entry as the ends of the range, so the rows must be in ascending
  // order. Rows 2, 5 and 9 refresh everything from 2 to 9, also after a cancelled run.
  if (!rows.empty()) window->Model()->RefreshRows(rows.front(), rows.back());
  return marked;
}

int DeleteSelectedGames(DatabaseWindow* window) {
  return AskToMark(window, true);
}

int UndeleteSelectedGames(DatabaseWindow* window) {
  return AskToMark(window, false);
}

void SelectAllGames(DatabaseWindow* window) {
  // With an empty list the focus stays where it is.
  if (window->Model()->ItemCount() == 0) return;
  window->GameList()->setFocus();
  window->GameList()->selectAll();
}

int RunColumnSetup(DatabaseWindow* window) {
  // Runs before the dialog is made, so the dialog starts from the columns as just read. Cancelling
  // keeps what was read and answers 0.
  window->ReadColumns();
  ColumnSetupDialog dialog(window, window->Settings().columns);
  if (RunDatabaseDialog(dialog) != QDialog::Accepted) return 0;
  window->Settings().columns = dialog.Result();
  window->ApplyColumns();
  window->FitColumns();
  return 1;
}

// Answers 0 when there is no window, otherwise whatever the window's RunQuery answers.
int RunDatabaseQuery(const db::QueryRecord* query) {
  DatabaseWindow* window = TheDatabaseWindow();
  return window != nullptr ? window->RunQuery(query) : 0;
}

void CancelDatabaseQuery() {
  if (DatabaseWindow* window = TheDatabaseWindow()) window->CancelQuery();
}

namespace {

// A command of the database window: left to the next handler while there is
// no window.
RoomCommandFilter OnWindow(void (*run)(DatabaseWindow& window)) {
  // The window is looked up when the command arrives, not when the table is built, because the
  // table outlives any single window. run is a plain function pointer, so the lambdas passed in
  // cannot capture anything.
  return [run](QWidget*, int, std::intptr_t) {
    DatabaseWindow* window = TheDatabaseWindow();
    if (window == nullptr) return 0;
    run(*window);
    return 1;
  };
}

RoomCommandTable MakeDatabaseCommands() {
  RoomCommandTable table;
  table.AddFilter(kCommandSaveGame, OnWindow([](DatabaseWindow& window) {
                    // The user sees one of two messages; the different failure codes are not told
                    // apart here.
                    const int answer = SaveLoadedGame(&window);
                    ShowDbMessage(answer == 0 ? 1353 : 1354, kMbOk);
                  }));
  table.AddFilter(kCommandNewQuery, OnWindow([](DatabaseWindow& window) {
                    // The page is reset before its tab comes to the front.
                    if (const auto& newQuery = TheDatabasePageHooks().newQuery) newQuery();
                    window.ShowDbTab(kDataQueryTab, false);
                  }));
  table.AddFilter(kCommandOpenDatabase, OnWindow([](DatabaseWindow& window) {
                    // Starts as the current path and is overwritten by the chooser, as is
                    // readOnly; both are used only if the choice is confirmed.
                    std::string path = window.Path();
                    bool readOnly = false;
                    if (ChooseDatabaseFile(&window, path, &readOnly))
                      window.OpenChosenDatabase(path, readOnly);
                  }));
  table.AddFilter(kCommandCloseDatabase, OnWindow([](DatabaseWindow& window) {
                    window.CloseDatabase();
                    // The setting keeps just the folder, and it is stored before
                    // ShareConfiguredDatabase runs.
                    window.Settings().path = CutToFolder(window.Path());
                    window.ShareConfiguredDatabase();
                  }));
  table.AddFilter(kCommandDeleteDatabase,
                  OnWindow([](DatabaseWindow& window) { DeleteDatabaseFiles(&window); }));
  table.AddFilter(kCommandNewDatabase, OnWindow([](DatabaseWindow& window) {
                    CreateNewDatabase(&window);
                    UpdateDatabaseMenu();
                  }));
  table.AddFilter(kCommandSelectAll,
                  OnWindow([](DatabaseWindow& window) { SelectAllGames(&window); }));
  table.AddFilter(kCommandDeleteSelectedGames,
                  OnWindow([](DatabaseWindow& window) { DeleteSelectedGames(&window); }));
  table.AddFilter(kCommandUndeleteSelectedGames,
                  OnWindow([](DatabaseWindow& window) { UndeleteSelectedGames(&window); }));
  table.AddFilter(kCommandShowDeletedGames, OnWindow([](DatabaseWindow& window) {
                    DatabasePageHooks& pages = TheDatabasePageHooks();
                    // Read once before anything is changed, so hook and setting get the same new
                    // value: if deleted games were shown, the hook receives false and the setting
                    // 0.
                    const bool shown = pages.showDeletedInQuery
                                           ? pages.showDeletedInQuery()
                                           : window.Settings().showDeleted != 0;
                    if (pages.setShowDeletedInQuery) pages.setShowDeletedInQuery(!shown);
                    window.Settings().showDeleted = shown ? 0 : 1;
                    UpdateDatabaseMenu();
                  }));
  // Without a hook nothing is loaded, yet the command still counts as handled.
  table.AddFilter(kCommandLoadQuery, OnWindow([](DatabaseWindow&) {
                    if (const auto& load = TheDatabasePageHooks().loadQuery) load();
                  }));
  table.AddFilter(kCommandSaveQuery, OnWindow([](DatabaseWindow&) {
                    if (const auto& save = TheDatabasePageHooks().saveQuery) save();
                  }));
  table.AddFilter(kCommandCancelQuery, OnWindow([](DatabaseWindow& window) {
                    window.CancelQuery();
                    UpdateDatabaseMenu();
                  }));
  table.AddFilter(kCommandColumnSetup,
                  OnWindow([](DatabaseWindow& window) { RunColumnSetup(&window); }));
  table.AddFilter(kCommandOptimizeDatabase, OnWindow([](DatabaseWindow& window) {
                    // The message for a closed database comes from RequireOpen, so the operation
                    // is simply skipped here.
                    if (RequireOpen(&window)) OptimizeDatabase(&window);
                  }));
  table.AddFilter(kCommandImportGames, OnWindow([](DatabaseWindow& window) {
                    if (RequireOpen(&window)) ImportPgnGames(&window);
                  }));
  table.AddFilter(kCommandExportSelectedGames, OnWindow([](DatabaseWindow& window) {
                    if (RequireOpen(&window)) ExportSelectedGames(&window);
                  }));
  table.AddFilter(kCommandShowQueryTab,
                  OnWindow([](DatabaseWindow& window) { window.ShowDbTab(kDataQueryTab, false); }));
  table.AddFilter(kCommandKeyMode, OnWindow([](DatabaseWindow&) {
                    // The menu's check mark holds the state: it is toggled first, and the hook is
                    // told the result.
                    const bool on = ToggleMenuCommandCheck(TheMainFrame(), kCommandKeyMode) != 0;
                    if (const auto& keyMode = TheDatabasePageHooks().setKeyMode) keyMode(on);
                  }));
  return table;
}

}  // namespace

int DatabaseCommand(QWidget* window, int command, std::intptr_t data) {
  // Built at the first command and kept for the rest of the run, since the filters store no
  // window.
  static const RoomCommandTable table = MakeDatabaseCommands();
  return table.Dispatch(window, command, data);
}

}  // namespace qv
