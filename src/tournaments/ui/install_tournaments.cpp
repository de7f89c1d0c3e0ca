#include "tournaments/ui/install_tournaments.h"

#include <QMenu>
#include <QMessageBox>

#include "app/text_table.h"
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
#include "shell/room_commands.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"
#include "tournaments/tournament_presets.h"
#include "tournaments/ui/rated_play.h"
#include "tournaments/ui/simul_games.h"
#include "tournaments/ui/tournament_session.h"
#include "tournaments/ui/tournament_windows.h"

namespace qv {

namespace {

constexpr int kTournamentRoomMenu = 30;
constexpr int kTournamentRoomAccelerators = 31;
constexpr int kCommandCreateTournament = 40091;
constexpr int kCommandLoadTournament = 40092;
constexpr int kCommandShowResults = 40094;
constexpr int kCommandCopyReport = 40218;
constexpr int kCommandTournaments = 40254;
constexpr int kCommandAdjourn = 40023;
constexpr int kCommandContinue = 40093;
constexpr int kCommandPrintReport = 40097;
constexpr int kCommandAdjudicateFirst = 40214;
constexpr int kCommandAdjudicateLast = 40216;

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
  SaveCurrentTournament(game);
  FinishGame(game, kGameAdjourned);
  return true;
}

// A running tournament game must be adjourned first; false when the user
// keeps playing.
bool MayLeaveGame() {
  if (!IsTournamentGameRunning()) return true;
  if (!Confirm(QString::fromStdString(LoadText(575)))) return false;
  AdjournRunningGame();
  return true;
}

int HandleCommand(QWidget*, int command, std::intptr_t) {
  TournamentWindow* window = TheTournamentWindow();
  switch (command) {
    case kCommandCreateTournament:
      if (MayLeaveGame()) window->CreateTournament();
      return 1;
    case kCommandLoadTournament:
      if (MayLeaveGame()) window->LoadTournament();
      return 1;
    case kCommandShowResults:
      window->ShowStandings();
      return 1;
    case kCommandCopyReport:
      window->CopyReport();
      return 1;
    case kCommandTournaments:
      window->show();
      window->raise();
      return 1;
    case kCommandAdjourn:
      if (IsTournamentGameRunning() && Confirm(QString::fromStdString(LoadText(175))))
        AdjournRunningGame();
      return 1;
    case kCommandContinue:
      if (MayLeaveGame()) {
        TheTournamentSession().tournament.record.autoPlay = 0;
        StartNextTournamentGame();
      }
      return 1;
    case kCommandPrintReport:
      PrintTournamentReport();
      return 1;
    default:
      if (command >= kCommandAdjudicateFirst && command <= kCommandAdjudicateLast) {
        AdjudicateTournamentGame(command);
        return 1;
      }
      return 0;
  }
}

void SetUpRoom(RoomInfo* room) {
  if (room->setUp) return;
  room->setUp = true;
  room->gradient[0] = 0x3A2A18;
  room->gradient[1] = 0x120A04;
  room->menu = LoadRoomMenu(kTournamentRoomMenu);
  if (room->menu != nullptr) room->accelerators = LoadRoomAccelerators(kTournamentRoomAccelerators);
  room->command = HandleCommand;
  SetUpRoomBoard(room, "Burl.bmp");
}

void EnterRoom(RoomInfo* room) {
  SetUpRoom(room);
  if (GameOfRoom(kRoomTournament2) == nullptr) {
    GameRecord* game = CreateGame(kIdleGameFlags, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, kWhite, 1, 0);
    if (game != nullptr && !RegisterGame(game, kRoomTournament2)) DestroyGame(game);
  }
  if (GameRecord* game = GameOfRoom(kRoomTournament2)) {
    SetCurrentGame(game);
    StartGameEngines(game);
  }
  TournamentWindow* window = TheTournamentWindow();
  if (QWidget* frame = TheMainFrame()) {
    const QRect area = frame->geometry();
    window->move(area.right() - window->width() - 16, area.top() + 60);
  }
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
  for (const int command : {kCommandShowResults, kCommandCopyReport, kCommandPrintReport})
    SetRoomCommandNeed(command, HasTournament);
  SetRoomCommandNeed(kCommandContinue, [] {
    const Tournament& t = TheTournamentSession().tournament;
    return HasTournament() && t.record.gameInProgress == 0 && t.record.gamesPlayed < t.GamesTotal();
  });
  for (int command = kCommandAdjudicateFirst; command <= kCommandAdjudicateLast; ++command)
    SetRoomCommandNeed(command, AdjudicationAvailable);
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
