/*
 * Builds the game view, key and query pages each time the database starts and joins them by hooks.
 * A focused row of the game list is read from disk together with its key path, its keys are marked
 * in the key tree, and its moves go to the game view, whose cursor in turn moves the tree's
 * selection. The hooks look pages up through QPointer slots when they are called, so a destroyed
 * page reads as null and not as a dangling pointer. The key path is shared state: LoadViewGame
 * fills it, SelectKeyOfPly reads it and the view's gameCleared hook empties it.
 */
#include "database/ui/install_database_pages.h"

#include <QPointer>

#include "database/engine/database.h"
#include "database/engine/opening_key.h"
#include "database/engine/query.h"
#include "database/ui/data_query_page.h"
#include "database/ui/database_commands.h"
#include "database/ui/database_tab_pane.h"
#include "database/ui/database_window.h"
#include "database/ui/game_view_page.h"
#include "database/ui/key_tree_page.h"
#include "database/ui/position_search_page.h"
#include "database/ui/saved_queries.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "platform/gui_thread.h"
#include "shell/room_system.h"
#include "shell/startup.h"

namespace qv {

namespace {

// Returned by reference so that MakeQueryPage can set it; the QPointer turns null by itself when
// Qt deletes the page.
QPointer<DataQueryPage>& QuerySlot() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static QPointer<DataQueryPage> page;
  return page;
}

QPointer<GameViewPage>& ViewSlot() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static QPointer<GameViewPage> page;
  return page;
}

QPointer<KeyInfoPage>& KeySlot() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static QPointer<KeyInfoPage> page;
  return page;
}

// The key nodes of the shown game, one per ply (0 where the position is not
// a key position), as far as they were looked up.
std::vector<std::uint32_t>& ShownKeyPath() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static std::vector<std::uint32_t> path;
  return path;
}

// Limit handed to the key path lookup; a ply beyond the path's end takes the last entry in
// SelectKeyOfPly.
constexpr int kKeyPathLimit = 100;

// The key tree follows the game view's cursor: the key of the ply, or of
// the nearest ply before it that has one.
void SelectKeyOfPly(int ply) {
  KeyInfoPage* keys = KeySlot().data();
  const std::vector<std::uint32_t>& path = ShownKeyPath();
  // The empty check must come before size() - 1 below, which would wrap to a huge index.
  if (keys == nullptr || path.empty()) return;
  std::size_t index =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(ply, 0)), path.size() - 1);
  // With the path {0, 5, 9, 0, 0}, ply 4 steps back to index 2 and selects key 9; ply 12 is first
  // cut to index 4 and ends at the same key. Index 0 ends the walk even when it holds 0, which the
  // tree takes as its root.
  while (index > 0 && path[index] == 0)
    --index;
  keys->NotifyKeyPosition(path[index]);
}

bool KeysShown() {
  const DatabaseWindow* window = TheDatabaseWindow();
  return window != nullptr && window->IsOpen() && window->HasKeyFile();
}

// The game list's game as the game view shows it: the stored moves, start
// and counts, the header texts by field id and the players' line.
bool LoadViewGame(const std::string& path, std::uint32_t number, db::ViewGame& game,
                  std::map<int, std::string>& texts, std::string& status) {
  // A read-only connection of its own for each call, closed on return. If opening or loading
  // fails, the outputs and the shared key path are still untouched, and the caller clears the
  // view.
  db::Database database;
  if (!database.Open(path, true) || !db::DbLoadGame(database, number)) return false;
  const db::DbCurrentGame& current = database.Current();
  game = db::ViewGame{};
  game.start = current.start;
  game.words = current.moves;
  game.moveCount = static_cast<std::uint32_t>(current.moves.size());
  game.extendedCount = current.extendedCount;
  game.reserved = current.reserved;
  game.resultCode = current.resultCode;
  for (const GameViewField& field : kGameViewFields) {
    std::string text;
    // A field that cannot be read gets no entry in the map, so a missing id means no text.
    if (db::DbFieldText(database, field.field, text)) texts[field.field] = text;
  }
  db::DbFieldText(database, db::kFieldPlayersWithDetails, status);
  std::vector<std::uint32_t>& keys = ShownKeyPath();
  // Emptied before the key check, so that a database without key files does not keep the path of
  // the game shown before.
  keys.clear();
  if (KeysShown()) {
    int found = db::DbFindKeyPathStored(database, keys, kKeyPathLimit);
    // Cut to the number of entries found; a negative result becomes 0 first, as the cast would
    // make it an enormous size.
    keys.resize(static_cast<std::size_t>(std::max(found, 0)));
  }
  return true;
}

// Read afresh from the settings at each call, so a rewrite of the move list picks up changes;
// without a window the defaults of MoveListOptions apply.
db::MoveListOptions ViewOptions() {
  db::MoveListOptions options;
  if (DatabaseWindow* window = TheDatabaseWindow()) {
    const DatabaseSettings& settings = window->Settings();
    options.comments = settings.showComments != 0;
    options.variations = settings.showVariations != 0;
    options.figurines = settings.notation == 0;
  }
  return options;
}

// Gives an empty list when the window is missing or closed or its file does not open.
std::vector<std::string> SiteList() {
  std::vector<std::string> sites;
  DatabaseWindow* window = TheDatabaseWindow();
  if (window == nullptr || !window->IsOpen()) return sites;
  db::Database database;
  if (database.Open(window->Path(), true)) db::DbSiteList(database, sites);
  return sites;
}

void MakeQueryPage(DatabaseWindow* window) {
  auto* page = new DataQueryPage;
  DataQueryHooks hooks;
  // The search takes the Improved levels (ImprovedQueryLevels) as it starts.
  hooks.runQuery = [](const db::QueryRecord& record, const db::ImprovedLevels&) {
    RunDatabaseQuery(&record);
  };
  hooks.cancelQuery = [] { CancelDatabaseQuery(); };
  hooks.siteList = SiteList;
  hooks.clearGameView = [] {
    if (GameViewPage* view = ViewSlot().data()) view->ClearGameView();
  };
  hooks.canSearch = [] {
    const DatabaseWindow* w = TheDatabaseWindow();
    return w != nullptr && w->IsOpen() && w->GameCount() > 0;
  };
  hooks.searchRunning = [] {
    const DatabaseWindow* w = TheDatabaseWindow();
    return w != nullptr && w->SearchRunning();
  };
  page->SetHooks(std::move(hooks));
  QObject::connect(window, &DatabaseWindow::databaseChanged, page, [page] {
    // The list is marked stale on every change but refilled at once only while the page is
    // visible.
    page->MarkWhereListStale();
    if (page->isVisible()) page->FillWhereList();
    page->RefreshSearchButtons();
  });
  // The slot is set only if the tab pane took the page; otherwise the menu hooks below find null
  // and do nothing.
  if (window->TabPane()->SetDatabasePage(kDataQueryTab, page)) QuerySlot() = page;

  DatabasePageHooks& pages = TheDatabasePageHooks();
  pages.newQuery = [] {
    if (DataQueryPage* p = QuerySlot().data()) p->NewQuery();
  };
  pages.loadQuery = [] {
    if (DataQueryPage* p = QuerySlot().data()) LoadQuery(*p, QueryIniPath());
  };
  pages.saveQuery = [] {
    if (DataQueryPage* p = QuerySlot().data()) SaveQuery(*p, QueryIniPath());
  };
  pages.showDeletedInQuery = [] {
    DataQueryPage* p = QuerySlot().data();
    // The first argument chooses between reading and setting the flag: false here only asks for
    // it, true in the setter below stores the second argument.
    return p != nullptr && p->ShowDeletedInQuery(false, false);
  };
  pages.setShowDeletedInQuery = [](bool show) {
    if (DataQueryPage* p = QuerySlot().data()) p->ShowDeletedInQuery(true, show);
  };
}

void MakeGameView(DatabaseWindow* window) {
  auto* page = new GameViewPage;
  GameViewHooks hooks;
  hooks.options = ViewOptions;
  hooks.seekRoomGame = [](int ply) {
    if (GameRecord* game = GameOfRoom(kRoomDatabase)) GoToPly(game, ply);
  };
  hooks.resetGameList = [] { RunDatabaseQuery(nullptr); };
  hooks.selectKeyOfPly = SelectKeyOfPly;
  hooks.gameCleared = [] {
    // Without a path SelectKeyOfPly returns early, and the empty key list below takes the bold
    // marks of the last game off the tree.
    ShownKeyPath().clear();
    if (KeyInfoPage* keys = KeySlot().data()) {
      keys->MarkGameKeys({});
      keys->SetStatus(std::string());
    }
  };
  hooks.searchPosition = [](const db::PositionRecord&) {
    db::PositionSearchPage* search = db::ThePositionSearchPage();
    DatabaseWindow* w = TheDatabaseWindow();
    if (search == nullptr || w == nullptr) return;
    // The position passed to the hook is not used: the search page copies it from the game view
    // itself, and must do so before the search starts.
    search->CopyFromMoves();
    w->ShowDbTab(kPositionSearchTab, true);
    search->Search();
  };
  page->SetHooks(std::move(hooks));
  // If the tab is refused, neither the slot nor the connections and page hooks below are set up.
  if (!window->TabPane()->SetDatabasePage(kGameViewTab, page)) return;
  ViewSlot() = page;
  window->TabPane()->SetMoveList(page->MoveList());

  // The move list is written again with the comments, variations and
  // notation the settings now ask for.
  QObject::connect(window, &DatabaseWindow::displaySettingsChanged, page,
                   [page] { page->RefreshGameViewText(); });
  QObject::connect(window, &DatabaseWindow::gameFocused, page, [page](std::uint32_t number) {
    DatabaseWindow* w = TheDatabaseWindow();
    if (w == nullptr) return;
    db::ViewGame game;
    std::map<int, std::string> texts;
    std::string status;
    // Loading fills the shared key path, so it has to come before MarkGameKeys; ShowGame comes
    // last, so that a cursor move it reports finds the path of the new game.
    if (LoadViewGame(w->Path(), number, game, texts, status)) {
      if (KeyInfoPage* keys = KeySlot().data()) {
        keys->MarkGameKeys(ShownKeyPath());
        keys->SetStatus(status);
      }
      page->ShowGame(game, texts, status);
    } else {
      page->ClearGameView();
    }
  });
  QObject::connect(window, &DatabaseWindow::databaseChanged, page, [page] {
    // A change that leaves a database open keeps the shown game; only a closed or missing window
    // clears it.
    if (TheDatabaseWindow() == nullptr || !TheDatabaseWindow()->IsOpen()) page->ClearGameView();
  });
  TheDatabasePageHooks().showGame = [](GameRecord* game, int) {
    // A game of the list is shown through the list's focus; null clears.
    if (game == nullptr) {
      if (GameViewPage* view = ViewSlot().data()) view->ClearGameView();
    }
  };
}

// The Position Search page copies its position from the game view and the
// Key Info page; it is made after them, so it is wired to them once it is there.
void WirePositionSources() {
  db::PositionSearchPage* search = db::ThePositionSearchPage();
  if (search == nullptr) return;
  search->Hooks().viewerPosition = [](db::PositionRecord& out) {
    GameViewPage* view = ViewSlot().data();
    // False leaves the caller's record untouched, as there is no loaded game to take a position
    // from.
    if (view == nullptr || !view->Loaded()) return false;
    out = view->CurrentPosition();
    return true;
  };
  search->Hooks().keyPosition = [](db::PositionRecord& out) {
    KeyInfoPage* keys = KeySlot().data();
    if (keys == nullptr) return false;
    out = keys->KeyPosition();
    return true;
  };
}

// Turns the key page's type 0 query, sent when key mode goes off, into the null record that
// RunDatabaseQuery takes for a reset of the list.
void RunKeyQuery(const db::QueryRecord& query) {
  if (query.type == 0) {
    RunDatabaseQuery(nullptr);
  } else {
    RunDatabaseQuery(&query);
  }
}

void MakeKeyPage(DatabaseWindow* window) {
  auto* page = new KeyInfoPage;
  KeyInfoHooks hooks;
  hooks.runQuery = RunKeyQuery;
  // The query page's setting for deleted games holds for key searches too; without that page they
  // are left out.
  hooks.includeDeleted = [] {
    DataQueryPage* query = QuerySlot().data();
    return query != nullptr && query->ShowDeletedInQuery(false, false);
  };
  hooks.searchPosition = [](const db::PositionRecord&) {
    db::PositionSearchPage* search = db::ThePositionSearchPage();
    DatabaseWindow* w = TheDatabaseWindow();
    if (search == nullptr || w == nullptr) return;
    search->CopyKeyPosition();
    w->ShowDbTab(kPositionSearchTab, true);
    search->Search();
  };
  page->SetHooks(std::move(hooks));
  if (!window->TabPane()->SetDatabasePage(kKeyInfoTab, page)) return;
  KeySlot() = page;
  // Run once now, for a database that is already open, and again on each databaseChanged.
  // KeysShown is true only with a window, so w is not null where its path is read; without key
  // files a null source empties the tree.
  auto load = [page] {
    DatabaseWindow* w = TheDatabaseWindow();
    bool figurines = w != nullptr && w->Settings().notation == 0;
    page->SetSource(KeysShown() ? KeySourceOf(w->Path()) : nullptr, figurines);
  };
  load();
  QObject::connect(window, &DatabaseWindow::databaseChanged, page, load);
  QObject::connect(window->TabPane(), &DatabaseTabPane::tabShown, page, [page](int tab) {
    // Fills the fields again for the key already selected, without starting a search.
    if (tab == kKeyInfoTab && page->Tree()->currentIndex().isValid()) {
      page->ShowKeyInfo(page->SelectedKey());
    }
  });
  TheDatabasePageHooks().setKeyMode = [](bool on) {
    if (KeyInfoPage* keys = KeySlot().data()) keys->KeyModeChanged(on);
  };
}

}  // namespace

KeyInfoPage* TheKeyInfoPage() {
  return KeySlot().data();
}

DataQueryPage* TheDataQueryPage() {
  return QuerySlot().data();
}

GameViewPage* TheGameViewPage() {
  return ViewSlot().data();
}

void InstallDatabasePages() {
  StartupServices& startup = TheStartupServices();
  // Wraps the start hook set before, which has to run first because it starts the database whose
  // window is needed here. Its gameFocused connection is therefore the older one, and as Qt calls
  // slots in the order they were connected, the room's game is made before the view loads its own.
  startup.startDatabaseHost = [previous = startup.startDatabaseHost] {
    if (previous) previous();
    DatabaseWindow* window = TheDatabaseWindow();
    if (window == nullptr || window->TabPane() == nullptr) return;
    MakeGameView(window);
    MakeKeyPage(window);
    MakeQueryPage(window);
    // Made after the two pages it copies from; its hooks can only be wired once it exists, so
    // WirePositionSources stays last.
    db::MakePositionSearchPage(window);
    WirePositionSources();
  };
}

}  // namespace qv
