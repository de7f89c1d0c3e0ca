#include "tournaments/ui/install_tournaments.h"

#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include "app/command_ids.h"
#include "app/menu_ids.h"
#include "app/text_table.h"
#include "app/tool_window_place.h"
#include "app/users.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "game/players/game_end_processing.h"
#include "game/submit_move.h"
#include "platform/app_messages.h"
#include "platform/qt/app_event.h"
#include "shell/main_frame.h"
#include "shell/play_rooms.h"
#include "shell/popup_menu.h"
#include "shell/room_commands.h"
#include "shell/room_menus.h"
#include "shell/room_popup_parts.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"
#include "tournaments/tournament_presets.h"
#include "tournaments/ui/play_room_popup.h"
#include "tournaments/ui/rated_play.h"
#include "tournaments/ui/simul_games.h"
#include "tournaments/ui/tournament_session.h"
#include "tournaments/ui/tournament_windows.h"

namespace qv {

namespace {

// The board's game between tournament games: no clocks, the engines waiting.
constexpr std::uint32_t kIdleGameFlags = kEnginesWait | kNoClockNoResult | kClocksStopped;

bool Confirm(const QString& text) {
  if (const auto& confirm = TheTournamentUiHooks().confirm) return confirm(TheMainFrame(), text);
  return QMessageBox::question(TheMainFrame(), "Tournament", text) == QMessageBox::Yes;
}

// Adjourns a running tournament game: the tournament file keeps it.
bool AdjournRunningGame() {
  GameRecord* game = GameOfRoom(kRoomTournament2);
  if (game == nullptr || !IsTournamentGameRunning()) return false;
  StopGameEngines(game);
  // A game the file could not keep goes on.
  if (!SaveCurrentTournament(game)) {
    StartGameEngines(game);
    return false;
  }
  FinishGame(game, kGameAdjourned);
  // The tournament file keeps the adjourned game.
  game->unsavedMoves = false;
  CloseAdjournedTournamentGame();
  if (const auto& message = TheTournamentSession().message) message(LoadText(177));
  return true;
}

// A running tournament game must be adjourned first; false when the user
// keeps playing.
bool MayLeaveGame() {
  if (!IsTournamentGameRunning()) return true;
  if (!Confirm(QString::fromStdString(LoadText(575)))) return false;
  return AdjournRunningGame();
}

void AddTournamentRoomCommands(RoomCommandTable& table) {
  table.Add(kCommandCreateTournament, [](QWidget*, int, std::intptr_t) {
    if (MayLeaveGame()) TheTournamentWindow()->CreateTournament();
  });
  table.Add(kCommandLoadTournament, [](QWidget*, int, std::intptr_t) {
    if (MayLeaveGame()) TheTournamentWindow()->LoadTournament();
  });
  table.Add(kCommandViewRankings,
            [](QWidget*, int, std::intptr_t) { TheTournamentWindow()->ShowStandings(); });
  table.Add(kCommandCopyReport,
            [](QWidget*, int, std::intptr_t) { TheTournamentWindow()->CopyReport(); });
  table.Add(kCommandTournaments, [](QWidget*, int, std::intptr_t) {
    TournamentWindow* window = TheTournamentWindow();
    window->show();
    window->raise();
  });
  table.Add(kCommandAdjourn, [](QWidget*, int, std::intptr_t) {
    if (IsTournamentGameRunning() && Confirm(QString::fromStdString(LoadText(175))))
      AdjournRunningGame();
  });
  table.Add(kCommandContinueTournament, [](QWidget*, int, std::intptr_t) {
    if (MayLeaveGame()) ContinueTournament();
  });
  table.Add(kCommandPrintReport, [](QWidget*, int, std::intptr_t) { PrintTournamentReport(); });
  // Single rated games are played in the ranked-play room.
  table.Add({kCommandRatedGame, kCommandLoadAdjourned}, [](QWidget*, int command, std::intptr_t) {
    if (MayLeaveGame() && SwitchRoom(kRoomTournament) == kRoomTournament)
      DispatchMenuCommand(TheMainFrame(), command, 0);
  });
  table.AddRange(kCommandAdjudicateWhiteWins, kCommandAdjudicateDraw,
                 [](QWidget*, int command, std::intptr_t) { AdjudicateTournamentGame(command); });
}

int HandleCommand(QWidget* window, int command, std::intptr_t parameter) {
  RoomInfo* room = RoomByIndex(kRoomTournament2);
  return room != nullptr ? room->commands.Dispatch(window, command, parameter) : 0;
}

// The board's popup: the windows, the preferences, the game's actions with
// the adjudication, and the coach; each command as the room's menu has it.
void ShowPopup(QWidget*, int, std::intptr_t) {
  using namespace play_room_popup;
  static constexpr PopupMenuItem kAdjudicate[] = {
      {nullptr, kCommandAdjudicateWhiteWins, 0, "White Wins"},
      {nullptr, kCommandAdjudicateBlackWins, 0, "Black Wins"},
      {nullptr, kCommandAdjudicateDraw, 0, "Draw"}};
  static constexpr PopupMenuDef kAdjudicateMenu =
      MakePopupMenuDef(kAdjudicate, 59906, "Adjudicate");
  static constexpr PopupMenuItem kActions[] = {
      PopupCommand(kCommandPrintMoveList), PopupCommand(kCommandPrintBoard),
      PopupCommand(kCommandPlaybackMove),  PopupCommand(kCommandResign),
      PopupCommand(kCommandOfferDraw),     PopupCommand(kCommandAdjourn),
      PopupCommand(kCommandPause),         {&kAdjudicateMenu, 0, 0, "Adjudicate"},
      PopupSubmenu(room_popup::kAnalysis)};
  static constexpr PopupMenuDef kActionsColumn = MakePopupMenuDef(kActions, 48357, "Actions");
  RoomInfo* room = RoomByIndex(kRoomTournament2);
  if (room == nullptr || CurrentGame() == nullptr) return;
  // The board is a set-up page while the Tournaments window is up.
  if (TournamentWindow* window = TheTournamentWindow(false); window && window->isVisible()) return;
  UpdateRoomMenus();
  TrackRoomPopup(BuildPopupMenu(&kWindowsColumn, &room_popup::kPlayPreferences, &kActionsColumn,
                                &kMentorColumn, TheMainFrame()),
                 room->menu);
}

void SetUpRoom(RoomInfo* room) {
  if (room->setUp) return;
  room->setUp = true;
  room->gradient[0] = 0x3A2A18;
  room->gradient[1] = 0x120A04;
  room->menu = LoadRoomMenu(kTournamentRoomMenu);
  if (room->menu != nullptr) room->accelerators = LoadRoomAccelerators(kTournamentRoomAccelerators);
  AddTournamentRoomCommands(room->commands);
  room->command = HandleCommand;
  room->popup = ShowPopup;
  SetUpRoomBoard(room, "Burl.bmp");
}

// What a window manager's frame adds around a top-level window's client area.
QMargins FrameMargins(const QWidget* window) {
  const QRect inner = window->geometry();
  const QRect outer = window->frameGeometry();
  return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                  outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

void PlaceTournamentWindow(QWidget* window);

// A window shown for the first time gets its frame from the window manager
// after it was placed: it is placed once more as soon as the frame is known.
class PlaceWhenFramed : public QObject {
 public:
  explicit PlaceWhenFramed(QWidget* window) : QObject(window), window_(window) {
    setObjectName(kName);
    window->installEventFilter(this);
  }
  static constexpr const char* kName = "placeWhenFramed";

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (watched == window_ &&
        (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Paint) &&
        !FrameMargins(window_).isNull()) {
      window_->removeEventFilter(this);
      setObjectName(QString());
      QWidget* window = window_;
      QTimer::singleShot(0, window, [window] { PlaceTournamentWindow(window); });
      deleteLater();
    }
    return false;
  }

 private:
  QWidget* window_;
};

// The window stands in the column right of the board, below Game Status
// (where the Thinking Lines stand during a game), inside the room window: it
// covers neither the board nor the game's status.
void PlaceTournamentWindow(QWidget* window) {
  QWidget* room = TheRoomWindow();
  if (window == nullptr || room == nullptr) return;
  const QRect area = WindowScreenRect(room);
  MessageRect status;
  WindowLayoutCommand(kLayoutReadFrameRect, kGameStatusSlot, &status);
  const MessageRect place = BelowPanel(
      status, {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()},
      window->width());
  // The client area inside the place, the frame's margins off it: the
  // window's own margins, or before it has been shown and framed those of
  // Game Status, a tool window the window manager frames alike; so that its
  // title bar too stands inside the room, below Game Status.
  QMargins margins = FrameMargins(window);
  if (QWidget* panel = WindowBySlot(kGameStatusSlot);
      margins.isNull() && panel != nullptr && panel->isVisible())
    margins = FrameMargins(panel);
  if (margins.isNull() && !window->windowFlags().testFlag(Qt::FramelessWindowHint) &&
      window->findChild<QObject*>(PlaceWhenFramed::kName, Qt::FindDirectChildrenOnly) == nullptr)
    new PlaceWhenFramed(window);
  window->setGeometry(
      QRect(place.left, place.top, place.right - place.left, place.bottom - place.top)
          .marginsRemoved(margins));
}

void EnterRoom(RoomInfo* room) {
  SetUpRoom(room);
  if (GameOfRoom(kRoomTournament2) == nullptr)
    RegisterNewGame(CreateGame(kIdleGameFlags, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               kWhite, 1, 0),
                    kRoomTournament2);
  if (GameRecord* game = GameOfRoom(kRoomTournament2)) {
    SetCurrentGame(game);
    StartGameEngines(game);
  }
  PlaceTournamentWindow(TheTournamentWindow());
  // Between games the window beside the board is the room's page.
  ShowTournamentsWindow(TheTournamentSession().tournament.record.gameInProgress == 0);
  // A game script in the user's folder plays its series now.
  StartScriptSeriesIfAny();
}

int LeaveRoom(RoomInfo*, int) {
  if (!MayLeaveGame()) return 0;
  ShowTournamentsWindow(false);
  if (GameRecord* game = GameOfRoom(kRoomTournament2)) StopGameEngines(game);
  return 1;
}

}  // namespace

void InstallTournaments() {
  TournamentSession& session = TheTournamentSession();
  session.changed = [] {
    if (TournamentWindow* window = TheTournamentWindow(false)) window->Refresh();
    // The window steps aside while a game is played and comes back after it.
    const TournamentSession& s = TheTournamentSession();
    if (CurrentRoomId() == kRoomTournament2 && !s.scriptSeries)
      ShowTournamentsWindow(s.tournament.record.gameInProgress == 0);
    UpdateRoomMenus();
  };
  // The tournament commands wait for what they work on.
  for (const int command :
       {kCommandViewRankings, kCommandCopyReport, kCommandPrintReport, kCommandContinueTournament,
        kCommandAdjudicateWhiteWins, kCommandAdjudicateWhiteWins + 1, kCommandAdjudicateDraw})
    SetRoomCommandNeed(command, [command] { return TournamentCommandReady(command); });
  session.message = [](const std::string& text) {
    if (const auto& inform = TheTournamentUiHooks().inform)
      inform(TheMainFrame(), QString::fromStdString(text));
    else if (Services().ShowMessageBox)
      Services().ShowMessageBox(text, kMbOk);
  };
  Services().TournamentGameEnd = FinishTournamentGame;
  Services().IsTournamentGameRunning = IsTournamentGameRunning;
  SetScriptStepPoster([] { PostAppMessage(TheRoomWindow(), WM_QV_TOURNAMENTSTEP); });
  TheRoomServices().tournamentStep = RunTournamentRoomScript;
  TheUserHooks().defaultTournamentFlags = DefaultPresetFlags;
  // The launcher shows the progress of whoever has just logged in.
  TheUserHooks().afterLogIn = [previous = TheUserHooks().afterLogIn] {
    if (previous) previous();
    if (TournamentWindow* window = TheTournamentWindow(false)) window->Refresh();
  };
  SetRoomHandlers(kRoomTournament2, RoomHandlers{LeaveRoom, EnterRoom});
  InstallSimulGames();
  // A test game of the user's game script writes its result when it ends and
  // asks for the next one; tournament games have their own end.
  GameEndHooks().RoomInScriptMode = [] {
    const GameRecord* game = CurrentGame();
    return TheTournamentSession().scriptSeries && CurrentRoomId() == kRoomTournament &&
           game != nullptr && (game->flags & kTournamentGame) == 0;
  };
  GameEndHooks().ScriptFilePath = TournamentRoomScriptPath;
  GameEndHooks().ScriptStep = PostTournamentScriptStep;
  InstallRatedRoom();
}

}  // namespace qv
