/*
 * Runs a simultaneous display: the user against several engine opponents, one board shown at a
 * time and one board's engines running at a time. The boards sit in one list with two independent
 * cursors, one for the shown board and one for the board whose engines run. A user's move goes to
 * NextSimulBoard, which shows the next unfinished board; an engine's move goes to SimulEngineMove,
 * which plays it or stores it until its board is shown. StartSimul takes over the list and
 * EndSimul gives it up, both through state that belongs to the GUI thread. The tool window mirrors
 * the list, and its rows hold plain board addresses.
 */
#include "tournaments/ui/simul_games.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QPainter>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>

#include "app/app_state.h"
#include "app/text_table.h"
#include "app/window_table.h"
#include "board/panels/panel_hooks.h"
#include "game/game_events.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "game/submit_move.h"
#include "game/ui/game_commands.h"
#include "game/ui/game_file_commands.h"
#include "gui/dialogs/message_box.h"
#include "platform/app_messages.h"
#include "platform/gui_thread.h"
#include "platform/qt/app_event.h"
#include "shell/main_frame.h"
#include "shell/play_rooms.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"
#include "shell/sound/voice_requests.h"
#include "shell/startup.h"
#include "shell/window_slots.h"

namespace qv {

namespace {

constexpr int kTextName = 228;
constexpr int kTextResult = 10111;
constexpr int kTextFailedToAttach = 10159;
constexpr int kTextSimulOver = 59595;
// Column 0 of a row carries its board's address and its icon number under these roles. The address
// does not keep the board alive, so the rows have to be cleared or refilled whenever the list
// changes.
constexpr int kRowBoardRole = Qt::UserRole;
constexpr int kRowImageRole = Qt::UserRole + 1;

struct SimulState {
  // Null while no simul runs. Owned from StartSimul until EndSimul deletes it.
  SimulBoardList* list = nullptr;
  // The end of the simul was announced (a mating move reports twice).
  bool announced = false;
  SimulGamesWindow* window = nullptr;
};

SimulState& State() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static SimulState state;
  return state;
}

// Null until the room has been set up, so callers test the result before touching the simultaneous
// flag.
PlayRoomData* GameRoomData() {
  RoomInfo* room = RoomByIndex(kRoomGame);
  return room != nullptr && room->setUp ? static_cast<PlayRoomData*>(room->roomData) : nullptr;
}

void Tell(const std::string& text) {
  if (Services().ShowMessageBox) Services().ShowMessageBox(text, kMbOk);
}

std::string FormatCounts(int id, const SimulCounts& c, int boards) {
  char buffer[512];
  // The text with this id is the format itself: it has to take four integers in the order wins,
  // draws, losses, boards. Anything beyond 511 characters is cut off.
  std::snprintf(buffer, sizeof buffer, LoadText(id).c_str(), c.wins, c.draws, c.losses, boards);
  return buffer;
}

void BroadcastGame(GameRecord* game) {
  PublishGameEvent(game, kEventGameReplaced);
}

// The board the user sees: the one shown before is hidden, this one made
// current without starting its engines.
void ShowSimulBoard(GameRecord* game) {
  // Read before ActivateGame changes the current game; afterwards the board to hide could no
  // longer be found this way. The window's colours come last because they follow the new current
  // game.
  GameRecord* shown = CurrentGame();
  if (shown != nullptr && shown != game) shown->hidden = 1;
  game->hidden = 0;
  ActivateGame(game);
  BroadcastGame(game);
  if (SimulGamesWindow* window = State().window) window->RefreshColours();
}

// Only one board at a time has running engines.
void MoveSimulEngines(GameRecord* from, GameRecord* to) {
  // With one unfinished board left, source and target can be the same. Returning here keeps its
  // engines from being stopped and started again in the middle of their work.
  if (from == to) return;
  if (from != nullptr) StopGameEngines(from);
  if (to != nullptr) ResumeGameEngines(to);
}

// The room's game gives way to the first board, whose engines start.
void StartFirstSimulBoard(GameRecord* game) {
  // The old game may be the board a previous simul left behind in EndSimul. Its engines stop and
  // it leaves the game table before it is destroyed, so neither still refers to a deleted record.
  if (GameRecord* old = GameOfRoom(kRoomGame)) {
    StopGameEngines(old);
    UnregisterGame(old);
    DestroyGame(old);
  }
  game->hidden = 0;
  ActivateGame(game);
  // A result of 0 means the engines did not start. The board is then ended as aborted and the user
  // told, but it stays activated and is still announced below.
  if (StartGameEngines(game) == 0) {
    StopGameEngines(game);
    FinishGame(game, kGameAborted);
    Tell(LoadText(kTextFailedToAttach));
  }
  BroadcastGame(game);
}

void SetSimulCommand(bool enable) {
  QWidget* frame = TheMainFrame();
  if (frame == nullptr) return;
  SetMenuCommandEnabled(frame, kCommandSimulGamesList, enable);
  if (enable) CheckMenuCommand(frame, kCommandSimulGamesList);
}

// A new simul replaces a running one.
void SetRoomSimul(SimulBoardList* list) {
  // Must run before the new list is stored: EndSimul works on State().list and would otherwise
  // delete the list just handed over.
  EndSimul();
  State().list = list;
  State().announced = false;
  if (PlayRoomData* data = GameRoomData()) data->simultaneous = list != nullptr;
}

// The icons are drawn on the first call and kept, since a QPixmap needs the running application
// object and cannot be made at static initialisation. The array index is the row image number, so
// the order of the colours has to match those constants.
const QIcon& RowIcon(int image) {
  // Game over: a grey square; the user's turn: a green disc; the opponent's:
  // an amber disc.
  static const std::array<QIcon, 3> icons = [] {
    std::array<QIcon, 3> made;
    const QColor colours[] = {QColor(128, 128, 128), QColor(40, 160, 40), QColor(220, 150, 20)};
    for (int i = 0; i < 3; ++i) {
      QPixmap pixmap(15, 15);
      pixmap.fill(Qt::transparent);
      QPainter painter(&pixmap);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setBrush(colours[i]);
      painter.setPen(Qt::black);
      if (i == kSimulRowOver)
        painter.drawRect(2, 2, 10, 10);
      else
        painter.drawEllipse(2, 2, 10, 10);
      // Painting has to be finished before the icon takes its copy of the pixmap.
      painter.end();
      made[static_cast<std::size_t>(i)] = QIcon(pixmap);
    }
    return made;
  }();
  // An image number outside 0 to 2 is pulled to the nearest end, so -1 gives the first icon.
  return icons[static_cast<std::size_t>(std::clamp(image, 0, 2))];
}

void SetRowImage(QTreeWidgetItem* row, int image) {
  // The number is kept beside the icon because a QIcon cannot be turned back into it;
  // SimulRowImage reads it from here.
  row->setData(0, kRowImageRole, image);
  row->setIcon(0, RowIcon(image));
}

// The opponent's name: Black's when the user plays White.
std::string OpponentName(const SimulBoard& board) {
  if (board.game == nullptr) return {};
  return board.userSide == 1 ? board.game->black.name : board.game->white.name;
}

void FitColumns(QTreeWidget* list) {
  const int whole = list->viewport()->width();
  if (whole <= 0) return;
  list->setColumnWidth(0, whole * 7 / 12);
  // The second column takes the remainder instead of its own 5/12, so no pixel is lost to
  // rounding: a width of 290 splits into 169 and 121.
  list->setColumnWidth(1, whole - whole * 7 / 12);
}

}  // namespace

// --- the boards in play ---

SimulBoardList* CreateSimulBoards(const SimulChoices& choices) {
  auto* list = SimulListInit(new SimulBoardList);
  // A negative count gives an empty list. Boards that fail are skipped below, so the list can end
  // up shorter than the choices; StartSimul checks the number that was really made.
  const int count = std::clamp(choices.count, 0, kMaxSimulOpponents);
  for (int i = 0; i < count; ++i) {
    GameRecord* game = CreateSimulBoardGame(choices.opponents[static_cast<std::size_t>(i)].name,
                                            choices.playAsWhite != 0);
    if (game == nullptr) continue;  // a board that cannot be made is left out
    SimulListAdd(list, game, choices.playAsWhite != 0 ? 1 : 0, 0);
  }
  return list;
}

GameRecord* CreateSimulBoardGame(const std::string& opponentName, bool userPlaysWhite) {
  const TimeControl perMove{kTimeSecondsPerMove, 10000, 0, 0};
  EngineSlot user;
  user.name = FitPlayerName(CurrentUserName());
  user.kind = kHumanPlayer;
  user.timeControl = perMove;
  EngineSlot opponent;
  opponent.name = FitPlayerName(opponentName);
  opponent.kind = kEnginePlayer;
  opponent.timeControl = perMove;
  // References, not copies: the roles set below land in the user's and the opponent's own slots,
  // whichever colour each has. The names and kinds are therefore filled in once, regardless of
  // colour.
  EngineSlot& white = userPlaysWhite ? user : opponent;
  EngineSlot& black = userPlaysWhite ? opponent : user;
  white.role = kRoleWhite;
  black.role = kRoleBlack;
  Board88 start{};
  SetUpStartBoard(start, 0);
  return CreateGame(kSimulGame | kPlainGame, nullptr, &white, &black, nullptr, &start, nullptr,
                    kWhite, 1, 0);
}

// Takes over the list in every case: it is either kept as the running simul or deleted before
// false is returned, so the caller must not use it after a failure.
bool StartSimul(SimulBoardList* list) {
  if (list == nullptr) return false;
  if (list->count < kMinSimulOpponents) {
    SimulListDelete(list, kSimulDeleteHeader);
    return false;
  }
  // Ends a running simul first, which takes its other boards out of the game table and makes room
  // for the new ones. A start that fails further down has therefore still ended the earlier simul.
  SetRoomSimul(list);
  // Every board is registered hidden; a table too full for all of them ends
  // the simul before it starts.
  bool registered = true;
  SimulListForEach(list, [&registered](SimulBoard& board) {
    // After the first failure the remaining boards are passed over, as the whole start is undone
    // anyway.
    if (!registered) return;
    board.game->hidden = 1;
    registered = RegisterGame(board.game, kRoomGame);
  });
  if (!registered) {
    // Runs over the whole list, including the boards that were never registered. The state is then
    // reset by hand instead of through EndSimul, as no board has been shown and no window or menu
    // command changed yet.
    SimulListForEach(list, [](SimulBoard& board) { UnregisterGame(board.game); });
    State().list = nullptr;
    if (PlayRoomData* data = GameRoomData()) data->simultaneous = false;
    SimulListDelete(list, kSimulDeleteHeader);
    return false;
  }
  SimulListSeek(list, 0, kSimulShownCursor);
  StartFirstSimulBoard(list->head->game);
  // Filled after the first board has become the current game, so that its row gets the colour of
  // the shown board at once.
  FillSimulListView(State().window, list);
  ShowWindowSlot(kSimulGamesSlot, kShowShow);
  SetSimulCommand(true);
  return true;
}

SimulBoardList* SimulGameList() {
  // A simul can still exist while the user is in another room, and this gives null then. Code that
  // must reach it from anywhere, such as EndSimul, reads State().list instead.
  if (CurrentRoomId() != kRoomGame) return nullptr;
  return State().list;
}

void EndSimul() {
  SimulBoardList* list = State().list;
  if (list == nullptr) return;
  // Cleared before any board is closed, so that a call coming back into NextSimulBoard or EndSimul
  // during the clean-up finds no simul and returns.
  State().list = nullptr;
  if (PlayRoomData* data = GameRoomData()) data->simultaneous = false;
  // The shown board stays the room's game: whoever ends the simul closes it
  // or keeps it.
  GameRecord* shown = GameOfRoom(kRoomGame);
  SimulListForEach(list, [shown](SimulBoard& board) {
    if (board.game == nullptr) return;
    // Detaching the game from its board keeps it out of the list's deletion. It stays registered
    // with its engines as they are, while the other boards' games are stopped and unregistered.
    if (board.game == shown) {
      board.game = nullptr;
      return;
    }
    StopGameEngines(board.game);
    UnregisterGame(board.game);
  });
  SimulListDelete(list, kSimulDeleteHeader);
  ShowWindowSlot(kSimulGamesSlot, kShowHide);
  SetSimulCommand(false);
  // The rows still hold addresses of the boards just deleted, so they have to go as well.
  ClearSimulGamesList(State().window);
  FillSimulListView(State().window, nullptr);
}

void NextSimulBoard(GameRecord* game) {
  SimulBoardList* list = State().list;
  if (list == nullptr) return;
  SimulBoard* shown = SimulListCursor(list, kSimulShownCursor);
  // Only the shown board's move or result moves the simul on, once.
  if (shown == nullptr || shown->game != game) return;
  // Any result marks the row as over; without one the user has just moved, and it is the
  // opponent's turn.
  UpdateSimulListRow(State().window, shown,
                     game->result != 0 ? kSimulRowOver : kSimulRowOpponentTurn);
  // No seek follows for the shown cursor, so the search itself has to leave it on the board found.
  // Null means that every game has a result.
  SimulBoard* next = SimulListNextUnfinished(list, kSimulShownCursor);
  if (next == nullptr) {
    if (State().announced) return;
    State().announced = true;
    // With three wins, one draw and no loss on four boards, the text receives 3, 1, 0 and 4.
    Tell(FormatCounts(kTextSimulOver, CountSimulResults(list), list->count));
    return;
  }
  ShowSimulBoard(next->game);
  // The engines already answered here while another board was shown. Flag and move are taken out
  // of the board before SubmitMove, because the move may end the game and come back into this
  // function, or even end the simul. The engines stay where they are, since this board needs no
  // thinking now.
  if (next->pendingFlag != 0) {
    next->pendingFlag = 0;
    const MoveRecord move = next->pendingMove;
    SubmitMove(next->game, &move, true, false);
    return;
  }
  // The old engine board is read before the cursor moves. After the seek, source and target would
  // be the same and the old engines would keep running.
  SimulBoard* engines = SimulListCursor(list, kSimulEngineCursor);
  SimulListSeekNode(list, next, kSimulEngineCursor);
  MoveSimulEngines(engines != nullptr ? engines->game : nullptr, next->game);
}

// Lets the engines work ahead of the user. Say the user is thinking at board A while the engines
// run on B: B's move is stored, the engines go on to the next unfinished board C, and the stored
// move is played when NextSimulBoard shows B.
void SimulEngineMove(GameRecord* game, const MoveRecord& move) {
  SimulBoardList* list = State().list;
  SimulBoard* board = SimulListFindByGame(list, game);
  if (board == nullptr) {
    // Not a board of the running simul: the shown game takes it as any game.
    if (game == CurrentGame()) SubmitMove(game, &move, true, false);
    return;
  }
  // Drops a move that arrives late, from a board the engines have already left or whose game has a
  // result.
  if (board != SimulListCursor(list, kSimulEngineCursor) || game->result != 0) return;
  UpdateSimulListRow(State().window, board, kSimulRowUserTurn);
  if (board == SimulListCursor(list, kSimulShownCursor) && game == CurrentGame()) {
    SubmitMove(game, &move, true, false);
    // A move that ended the game may have ended the simul or moved its engines.
    if (State().list != list || SimulListCursor(list, kSimulEngineCursor) != board) return;
  } else {
    board->pendingMove = move;
    board->pendingFlag = 1;
  }
  // The search advances the engine cursor, and the engines follow it. When no unfinished board
  // remains, they are left alone.
  if (SimulBoard* next = SimulListNextUnfinished(list, kSimulEngineCursor))
    MoveSimulEngines(game, next->game);
}

// --- the Simultaneous Games window ---

SimulGamesWindow::SimulGamesWindow(QWidget* parent) : QDialog(parent, Qt::Tool) {
  setWindowTitle("Simultaneous Games");
  setMinimumSize(228, 260);
  list_ = new QTreeWidget(this);
  list_->setColumnCount(2);
  list_->setHeaderLabels(
      {QString::fromStdString(LoadText(kTextName)), QString::fromStdString(LoadText(kTextResult))});
  list_->setRootIsDecorated(false);
  list_->setIconSize(QSize(15, 15));
  list_->setColumnWidth(0, 140);
  list_->setColumnWidth(1, 100);
  connect(list_, &QTreeWidget::itemActivated, this,
          [this](QTreeWidgetItem* row, int) { OnRowActivated(row); });
  // Registered before the placement, which looks the window up by its slot. The fixed geometry
  // serves when no stored place exists.
  RegisterWindow(kSimulGamesSlot, this);
  if (!PlaceWindowFromLayout(this, kSimulGamesSlot)) setGeometry(10, 10, 300, 400);
  list_->setGeometry(5, 5, width() - 10, height() - 10);
}

SimulGamesWindow::~SimulGamesWindow() {
  // Functions here that are handed State().window accept null, so clearing it lets them go on
  // without a window. Both tests compare with this window, so another one in its place is not
  // forgotten by mistake.
  if (State().window == this) State().window = nullptr;
  if (WindowBySlot(kSimulGamesSlot) == this)
    WindowLayoutCommand(kLayoutForgetWindow, kSimulGamesSlot, 0);
}

void SimulGamesWindow::OnRowActivated(QTreeWidgetItem* row) {
  if (ActiveVoice() != nullptr) return;
  SimulBoard* board = SimulRowBoard(row);
  const SimulUiHooks& hooks = TheSimulUiHooks();
  // A session with boards of its own takes precedence over the simul and switches by board id. The
  // row counts only if the session's board with that id is this very board.
  if (SimulBoardList* session = hooks.sessionBoards ? hooks.sessionBoards() : nullptr) {
    if (board != nullptr && SimulListFindById(session, board->boardId) == board &&
        hooks.switchSessionBoard)
      hooks.switchSessionBoard(board->boardId);
    return;
  }
  SimulBoardList* list = SimulGameList();
  if (board == nullptr || list == nullptr || SimulListFindByGame(list, board->game) != board)
    return;
  // Finished games are reviewed board by board once every game is over.
  if (!CountSimulResults(list).AllOver(list->count)) return;
  // Moves the cursor along with the view, so that the list and the screen agree on which board is
  // shown.
  SimulListSeekNode(list, board, kSimulShownCursor);
  ShowSimulBoard(board->game);
}

void SimulGamesWindow::RefreshColours() {
  const GameRecord* current = CurrentGame();
  for (int i = 0; i < list_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = list_->topLevelItem(i);
    const SimulBoard* board = SimulRowBoard(row);
    const bool shown = board != nullptr && board->game != nullptr && board->game == current;
    // An empty brush gives the row back its default colour, which unmarks the board shown before.
    const QBrush brush = shown ? QBrush(QColor::fromRgb(kCurrentSimulBoardColour)) : QBrush();
    row->setForeground(0, brush);
    row->setForeground(1, brush);
  }
}

bool SimulGamesWindow::event(QEvent* e) {
  if (e->type() == AppMessageEvent::EventType()) {
    auto* m = static_cast<AppMessageEvent*>(e);
    // The message counts as handled with result 0 in either case, but a value is written only when
    // lParam is 0.
    if (m->id() == WM_QV_LAYOUT) {
      if (m->lParam() == 0)
        WindowLayoutCommand(kLayoutWriteValue, kSimulGamesSlot, static_cast<int>(m->wParam()));
      m->setResult(0);
      return true;
    }
  }
  return QDialog::event(e);
}

void SimulGamesWindow::closeEvent(QCloseEvent* e) {
  // The window is hidden, not closed, because the same object serves every simul until shutdown.
  // The menu's check mark is toggled to follow.
  e->ignore();
  ShowWindowSlot(kSimulGamesSlot, kShowHide);
  hide();
  ToggleMenuCommandCheck(TheMainFrame(), kCommandSimulGamesList);
}

void SimulGamesWindow::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  list_->setGeometry(5, 5, width() - 10, height() - 10);
  FitColumns(list_);
  // Sizes set while the window is still hidden, as during its construction, must not overwrite the
  // stored place. moveEvent keeps the same rule.
  if (isVisible()) StoreToolWindowPlace(kSimulGamesSlot, this, true);
}

void SimulGamesWindow::moveEvent(QMoveEvent* e) {
  QDialog::moveEvent(e);
  if (isVisible()) StoreToolWindowPlace(kSimulGamesSlot, this, false);
}

int SimulRowImage(const QTreeWidgetItem* row) {
  return row != nullptr ? row->data(0, kRowImageRole).toInt() : -1;
}

SimulBoard* SimulRowBoard(const QTreeWidgetItem* row) {
  if (row == nullptr) return nullptr;
  return reinterpret_cast<SimulBoard*>(row->data(0, kRowBoardRole).value<quintptr>());
}

SimulGamesWindow* CreateSimulGamesWindow(QWidget* parent) {
  // There is one window at a time: a second call returns the existing one and ignores the parent.
  // It starts hidden, and StartSimul brings it up.
  if (State().window != nullptr) return State().window;
  State().window = new SimulGamesWindow(parent);
  State().window->hide();
  return State().window;
}

void DestroySimulGamesWindow(SimulGamesWindow* window) {
  if (window == nullptr) return;
  ClearSimulGamesList(window);
  delete window;
}

SimulGamesWindow* TheSimulGamesWindow() {
  return State().window;
}

void FillSimulListView(SimulGamesWindow* window, SimulBoardList* list) {
  if (window == nullptr) return;
  ClearSimulGamesList(window);
  if (list == nullptr || list->head == nullptr) return;
  QTreeWidget* view = window->List();
  // Walks with a cursor of its own, so that refilling the view does not disturb the shown or the
  // engine cursor of a running simul.
  SimulListSeek(list, 0, kSimulWalkCursor);
  SimulBoard* board = SimulListCursor(list, kSimulWalkCursor);
  for (int i = 0; i < list->count; ++i) {
    auto* row = new QTreeWidgetItem(view);
    row->setData(0, kRowBoardRole, QVariant::fromValue(reinterpret_cast<quintptr>(board)));
    SetRowImage(row, board->userSide == 1 ? kSimulRowUserTurn : kSimulRowOpponentTurn);
    row->setText(0, QString::fromStdString(OpponentName(*board)));
    row->setText(1, QString::fromStdString(SimulScoreText(board->game)));
    board = SimulListNext(list, kSimulWalkCursor);
  }
  FitColumns(view);
  window->RefreshColours();
}

void UpdateSimulListRow(SimulGamesWindow* window, const SimulBoard* board, int image) {
  if (window == nullptr || board == nullptr) return;
  QTreeWidget* view = window->List();
  for (int i = view->topLevelItemCount() - 1; i >= 0; --i) {
    QTreeWidgetItem* row = view->topLevelItem(i);
    if (SimulRowBoard(row) != board) continue;
    SetRowImage(row, image);
    row->setText(1, QString::fromStdString(SimulScoreText(board->game)));
    // Each board has one row, so the search ends at the first match.
    break;
  }
  window->RefreshColours();
}

void ClearSimulGamesList(SimulGamesWindow* window) {
  if (window != nullptr) window->List()->clear();
}

// --- installation ---

void InstallSimulGames() {
  GameServices& services = Services();
  services.NextSimulBoard = NextSimulBoard;
  services.SimulEngineMove = SimulEngineMove;
  services.SimulBoardCounts = [](int& victories, int& draws, int& defeats, int& boards) {
    const SimulCounts counts = CountSimulResults(State().list);
    victories = counts.wins;
    draws = counts.draws;
    defeats = counts.losses;
    boards = State().list != nullptr ? State().list->count : 0;
  };
  TheGameCommandServices().startSimulGame = [] { RunSimulWizard(TheMainFrame()); };
  TheGameCommandServices().endSimulGame = EndSimul;
  FileCommands().simulBoardGames = [] {
    std::vector<GameRecord*> games;
    SimulListForEach(SimulGameList(), [&games](SimulBoard& board) {
      // A board without a game is left out, so the file commands receive no null entries.
      if (board.game != nullptr) games.push_back(board.game);
    });
    return games;
  };
  ThePlayRoomServices().fillSimulList = [](bool clear) {
    if (clear) {
      ClearSimulGamesList(State().window);
      return;
    }
    SimulBoardList* list = SimulGameList();
    FillSimulListView(State().window, list);
    // Back in the room, only the engine board's engines run: the room
    // restarted the shown board's.
    SimulBoard* shown = SimulListCursor(list, kSimulShownCursor);
    SimulBoard* engines = SimulListCursor(list, kSimulEngineCursor);
    if (shown != nullptr && engines != nullptr && shown != engines) StopGameEngines(shown->game);
  };
  StartupServices& startup = TheStartupServices();
  // The closure copies the hook set so far before it is replaced, and runs it first, so tool
  // windows of other modules are still created.
  startup.createToolWindows = [create = startup.createToolWindows] {
    if (create) create();
    CreateSimulGamesWindow(WindowBySlot(kMainFrameSlot));
  };
  startup.destroyToolWindows = [destroy = startup.destroyToolWindows] {
    if (destroy) destroy();
    // A simul still running at the end goes before the open games do.
    EndSimul();
    DestroySimulGamesWindow(State().window);
  };
}

}  // namespace qv
