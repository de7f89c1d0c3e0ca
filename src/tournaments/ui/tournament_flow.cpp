// The steps of the tournament room between and around games: the next game
// (the schedule, or the announcement that counts down to it), the board's
// set-up mode while the Tournaments window is up, adjudication of a running
// game and the printed report.
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/command_ids.h"
#include "app/text_table.h"
#include "board/board_view.h"
#include "game/engine_slot.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "platform/app_messages.h"
#include "platform/gui_thread.h"
#include "shell/game/printing.h"
#include "shell/main_frame.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"
#include "tournaments/tournament_play.h"
#include "tournaments/tournament_reports.h"
#include "tournaments/ui/tournament_session.h"
#include "tournaments/ui/tournament_windows.h"

namespace qv {

namespace {

constexpr int kTextVersus = 394;
constexpr int kTextReadyToBegin = 577;
constexpr int kTextReadyToResume = 578;
constexpr int kTextNoGame = 59907;
constexpr int kAnnouncementSeconds = 5;

// The board's handler while the set-up mode holds it, to give back after.
struct SavedBoardHandler {
  BoardEventHandler handler = nullptr;
  std::intptr_t data = 0;
};
// The GUI thread's alone (checked in the check build).
SavedBoardHandler& KeptSavedHandler() {
  QV_ASSERT_GUI_THREAD();
  static SavedBoardHandler savedHandler;
  return savedHandler;
}

BoardView* TournamentBoard() {
  const RoomInfo* room = RoomByIndex(kRoomTournament2);
  return room != nullptr ? room->boardView : nullptr;
}

bool Confirm(const QString& text) {
  if (const auto& confirm = TheTournamentUiHooks().confirm) return confirm(TheMainFrame(), text);
  return QMessageBox::question(TheMainFrame(), "Tournament", text) == QMessageBox::Yes;
}

void StatusText(const std::string& text) {
  if (const auto& show = Services().ShowStatusText)
    show(0, text);
  else
    ShowStatusText(0, text);
}

// An adjudicated game ends as if the loser resigned, or drawn by agreement.
struct Adjudication {
  int command;
  int question;
  int result;
};
constexpr Adjudication kAdjudications[] = {
    {kCommandAdjudicateWhiteWins, 219, kBlackResigned},
    {kCommandAdjudicateBlackWins, 220, kWhiteResigned},
    {kCommandAdjudicateDraw, 221, kDrawAgreement},
};

}  // namespace

AnnouncementWindow::AnnouncementWindow(QWidget* owner, const QString& white, const QString& black,
                                       bool resume)
    : QDialog(owner), countdown_(kAnnouncementSeconds), resume_(resume) {
  setObjectName("announcement");
  setWindowTitle("Announcement");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Tournament Game between", this));
  auto* names =
      new QLabel(white + " " + QString::fromStdString(LoadText(kTextVersus)) + " " + black, this);
  names->setObjectName("announceNames");
  layout->addWidget(names);
  count_ = new QLabel(this);
  count_->setObjectName("announceCount");
  layout->addWidget(count_);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("cancel");
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(cancel);
  layout->addLayout(row);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  timer_ = new QTimer(this);
  timer_->setInterval(1000);
  connect(timer_, &QTimer::timeout, this, &AnnouncementWindow::Tick);
  connect(this, &QDialog::finished, timer_, &QTimer::stop);
  timer_->start();
  ShowCount();
}

void AnnouncementWindow::ShowCount() {
  count_->setText(
      QString::fromStdString(LoadText(resume_ ? kTextReadyToResume : kTextReadyToBegin)) + " " +
      QString::number(countdown_));
}

void AnnouncementWindow::Tick() {
  if (--countdown_ <= 0) {
    timer_->stop();
    accept();
    return;
  }
  ShowCount();
}

bool ShowAnnouncement(QWidget* owner, int pairing, bool resume) {
  const Tournament& t = TheTournamentSession().tournament;
  if (pairing < 0 || pairing >= t.GamesTotal()) return false;
  const TournamentPairing& p = t.pairings[static_cast<std::size_t>(pairing)];
  const TournamentPlayer* w = FindTournamentPlayer(t, p.white);
  const TournamentPlayer* b = FindTournamentPlayer(t, p.black);
  if (w == nullptr || b == nullptr) return false;
  const QString white = QString::fromStdString(PairingName(t, *w));
  const QString black = QString::fromStdString(PairingName(t, *b));
  if (const auto& announce = TheTournamentUiHooks().announce)
    return announce(white + " " + QString::fromStdString(LoadText(kTextVersus)) + " " + black,
                    resume);
  AnnouncementWindow window(owner, white, black, resume);
  return window.exec() == QDialog::Accepted;
}

void StartNextTournamentGame() {
  TournamentSession& s = TheTournamentSession();
  Tournament& t = s.tournament;
  if (!HasTournament() || t.record.gameInProgress != 0 || t.record.gamesPlayed >= t.GamesTotal())
    return;
  const NextPairing next = FindNextPairing(t);
  if (t.record.autoPlay != 0 && !next.found) t.record.autoPlay = 0;
  if (t.record.autoPlay != 0 || t.record.resumePending != 0) {
    if (ShowAnnouncement(TheMainFrame(), next.pairing, t.record.resumePending != 0) &&
        StartPairingGame(next.pairing))
      return;
    // A cancelled resumption stays pending: the schedule offers it again.
    t.record.autoPlay = 0;
  }
  // The user chooses from the schedule, the next game selected.
  s.currentPairing = next.pairing;
  if (TournamentWindow* window = TheTournamentWindow(false)) {
    window->Refresh();
    window->SelectPairing(next.pairing);
  }
  if (CurrentRoomId() != kRoomTournament2) return;
  ShowTournamentsWindow(true);
  // The chosen row takes the keys: Return or a double click plays it.
  if (TournamentWindow* window = TheTournamentWindow(false)) window->FocusSchedule();
}

bool ContinueTournament() {
  TournamentSession& s = TheTournamentSession();
  if (!HasTournament()) return false;
  s.tournament.record.autoPlay = 0;
  // An adjourned game comes back from the file, at its move.
  if (s.tournament.record.adjourned != 0) {
    const int preset = s.currentPreset;
    if (!LoadTournamentPath(s.path)) return false;
    s.currentPreset = preset;
  }
  StartNextTournamentGame();
  return true;
}

void ShowTournamentsWindow(bool show) {
  TournamentWindow* window = TheTournamentWindow(show);
  BoardView* board = TournamentBoard();
  if (!show) {
    if (window != nullptr) window->hide();
    // A game being played takes moves on the board.
    if (board != nullptr && board->EventHandler() == TournamentIdleBoardFilter &&
        TheTournamentSession().tournament.record.gameInProgress != 0)
      board->SetEventHandler(nullptr, 0);
    return;
  }
  // Between games the board takes no move; the window's mode holds it still.
  if (!window->isVisible() && board != nullptr && board->EventHandler() == nullptr)
    board->SetEventHandler(TournamentIdleBoardFilter, 0);
  window->Refresh();
  window->show();
  window->raise();
}

void SetTournamentSetupMode(bool normal) {
  BoardView* board = TournamentBoard();
  if (board == nullptr) return;
  if (!normal) {
    if (board->EventHandler() != TournamentSetupBoardFilter) {
      KeptSavedHandler() = {board->EventHandler(), board->EventHandlerData()};
      board->SetEventHandler(TournamentSetupBoardFilter, 0);
    }
    return;
  }
  // Another mode that took the board since keeps it.
  if (board->EventHandler() == TournamentSetupBoardFilter)
    board->SetEventHandler(KeptSavedHandler().handler, KeptSavedHandler().data);
  KeptSavedHandler() = {};
}

int TournamentIdleBoardFilter(BoardWindow*, std::uint32_t event, std::uintptr_t wParam,
                              std::intptr_t, std::intptr_t) {
  if (event == kBoardMouseMove || event == kBoardRButtonDown) return 0;
  if (event == WM_QV_GAMECHANGED) return wParam == 9 || wParam == 10 ? 1 : 0;
  return 1;
}

int TournamentSetupBoardFilter(BoardWindow*, std::uint32_t event, std::uintptr_t, std::intptr_t,
                               std::intptr_t) {
  return event == WM_QV_GAMECHANGED ? 0 : 1;
}

void PrintTournamentReport() {
  TournamentSession& s = TheTournamentSession();
  if (!HasTournament()) return;
  const std::size_t slash = s.path.find_last_of('/');
  const std::string name = slash == std::string::npos ? s.path : s.path.substr(slash + 1);
  for (const std::string& line : TournamentPrintLines(s.tournament, name))
    if (PrintLine(line) == 0 && line == "START") return;
}

bool AdjudicationAvailable() {
  if (!IsTournamentGameRunning() || CurrentRoomId() != kRoomTournament2) return false;
  GameRecord* game = GameOfRoom(kRoomTournament2);
  return game != nullptr && !IsGameOver(game) && game->white.kind == kEnginePlayer &&
         game->black.kind == kEnginePlayer;
}

bool TournamentCommandReady(int command) {
  const Tournament& t = TheTournamentSession().tournament;
  switch (command) {
    case kCommandContinueTournament:  // Continue Tournament: games are left and none is being
                                      // played
      return HasTournament() && t.record.gameInProgress == 0 &&
             t.record.gamesPlayed < t.GamesTotal();
    case kCommandViewRankings:  // the reports
    case kCommandPrintReport:
    case kCommandCopyReport:
      return HasTournament();
    case kCommandAdjudicateWhiteWins:  // Adjudicate
    case kCommandAdjudicateBlackWins:
    case kCommandAdjudicateDraw:
      return AdjudicationAvailable();
    default:
      return true;
  }
}

void AdjudicateTournamentGame(int command) {
  const Adjudication* what = nullptr;
  for (const Adjudication& a : kAdjudications)
    if (a.command == command) what = &a;
  if (what == nullptr) return;
  GameRecord* game = CurrentRoomId() == kRoomTournament2 ? GameOfRoom(kRoomTournament2) : nullptr;
  // Every one of the three says the same when there is nothing to decide.
  if (game == nullptr || !IsTournamentGameRunning() || IsGameOver(game)) {
    StatusText(LoadText(kTextNoGame));
    return;
  }
  if (!Confirm(QString::fromStdString(LoadText(what->question)))) return;
  FinishGame(game, what->result);
}

}  // namespace qv
