// The tournament room's windows: the Tournaments window beside the board
// (the schedule with Play / Watch, Quick Result and the reports), the
// tournament wizard, and the standings and crosstable windows.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace qv {

class BoardWindow;

// What the windows ask the user; tests answer by injection.
struct TournamentUiHooks {
  // The file a new tournament is saved as; empty: cancelled.
  std::function<std::string(QWidget* owner)> askNewTournamentFile;
  // A tournament file to load; empty: cancelled.
  std::function<std::string(QWidget* owner)> askTournamentFile;
  // Yes/No: true for Yes.
  std::function<bool(QWidget* owner, const QString& text)> confirm;
  // Shows a message.
  std::function<void(QWidget* owner, const QString& text)> inform;
  // The announcement before a game that starts without the schedule: true
  // when it ran out, false when cancelled. Unset: the window counts down.
  std::function<bool(const QString& names, bool resume)> announce;
};
TournamentUiHooks& TheTournamentUiHooks();

// The program's file dialog for a tournament file, opened in the tournament
// folder (save: a new file, its extension added; else an existing one to
// load); the chosen path, or empty when cancelled.
std::string AskTournamentPath(QWidget* owner, bool save);

class TournamentWindow : public QDialog {
  Q_OBJECT
 public:
  explicit TournamentWindow(QWidget* parent);
  // Shows the current tournament again.
  void Refresh();
  int SelectedPairing() const;
  void SelectPairing(int pairing);
  // The schedule takes the keyboard, its selected row in view.
  void FocusSchedule();

  // The buttons' work, callable from tests.
  void CreateTournament();
  void LoadTournament();
  void PlaySelected();
  void QuickResultSelected();
  void ShowStandings();
  void ShowCrosstable();
  void CopyReport();
  void PrintReport();
  void LaunchPreset();

  // The pre-defined tournaments as a tree of their groups; the selected
  // preset (-1 for a group or none) and its selection by number.
  void FillPresetTree();
  int SelectedPreset() const;
  void SelectPreset(int n);

 protected:
  // The window stays up while it is the room's set-up page: Esc does nothing.
  void reject() override {}
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void UpdateButtons();
  void ShowPresetText();
  QLabel* title_ = nullptr;
  QTreeWidget* schedule_ = nullptr;
  QTreeWidget* presetTree_ = nullptr;
  QPlainTextEdit* presetText_ = nullptr;
  QPushButton* launch_ = nullptr;
  QPushButton* play_ = nullptr;
  QPushButton* quick_ = nullptr;
  QPushButton* rankings_ = nullptr;
  QPushButton* crosstable_ = nullptr;
  QPushButton* copy_ = nullptr;
};

// The open Tournaments window, made on first use.
TournamentWindow* TheTournamentWindow(bool create = true);
// Shows the window beside the board (the board then takes no input) or hides it.
void ShowTournamentsWindow(bool show);
// normal false: the room's board is a set-up page beside the Tournaments
// window and takes no move or click; true gives the board its handler back.
void SetTournamentSetupMode(bool normal);

// Starts the next game of the current tournament: with auto play or a game
// to resume the announcement counts down and the pairing found next starts;
// otherwise the schedule of the Tournaments window is shown with the next
// pairing selected for the user to choose. Nothing when every game is over.
void StartNextTournamentGame();
// "Continue Tournament": auto play off; an adjourned game is read back from
// the tournament file and resumed at its move, else the next game is offered.
// False without a tournament or when the file cannot be read.
bool ContinueTournament();

// The window that names the next game's players and counts down from 5 to
// its start; Cancel stops it.
class AnnouncementWindow : public QDialog {
  Q_OBJECT
 public:
  AnnouncementWindow(QWidget* owner, const QString& white, const QString& black, bool resume);
  int Countdown() const { return countdown_; }
  // One second of the countdown; at 0 the window is accepted.
  void Tick();

 private:
  void ShowCount();
  QLabel* count_ = nullptr;
  QTimer* timer_ = nullptr;
  int countdown_ = 5;
  bool resume_ = false;
};
// Announces the pairing's game (resume: an adjourned game goes on); true when
// the countdown ran out. A computer entrant reads "Unknown" while the
// tournament hides its opponents.
bool ShowAnnouncement(QWidget* owner, int pairing, bool resume);

// Prints the report of the current tournament through the print layer.
void PrintTournamentReport();

// Adjudication of the running tournament game (kCommandAdjudicateWhiteWins White wins,
// kCommandAdjudicateBlackWins Black wins, kCommandAdjudicateDraw draw) after the user's Yes;
// without a running game the status line says there is none.
void AdjudicateTournamentGame(int command);
// Whether adjudication is offered now: a running tournament game between
// two computer entrants without a result.
bool AdjudicationAvailable();

// Whether a command of the tournament room's menu can act now; the menus
// grey it otherwise. Continue (kCommandContinueTournament) wants a tournament with games left and
// none being played, the reports (kCommandViewRankings, kCommandPrintReport, kCommandCopyReport) a
// tournament, the adjudication (kCommandAdjudicateWhiteWins-kCommandAdjudicateDraw) a running game
// between computer entrants.
bool TournamentCommandReady(int command);

// The board's input while no tournament game runs on it: the idle filter
// lets mouse moves, right clicks and board-change notices through (taking
// clicks and moves), the set-up filter only the board-change notices.
int TournamentIdleBoardFilter(BoardWindow* window, std::uint32_t event, std::uintptr_t wParam,
                              std::intptr_t lParam, std::intptr_t data);
int TournamentSetupBoardFilter(BoardWindow* window, std::uint32_t event, std::uintptr_t wParam,
                               std::intptr_t lParam, std::intptr_t data);

// The wizard: the tournament's kind, time control, entrants and rounds. True
// when a tournament was made and saved.
bool RunTournamentWizard(QWidget* owner);

// The pre-defined tournaments the current user may launch (all of them when
// every reward is unlocked).
std::vector<int> AvailablePresets();
// The current user's progress in them (a new user's without a user).
std::array<std::array<std::int32_t, 61>, 4> CurrentPresetProgress();
// Launches pre-defined tournament n: its unfinished file is resumed, else a
// new one is drawn from the personalities of its rating band with the user.
// True when a tournament is open for play.
bool LaunchPresetTournament(int n, QWidget* owner);

// The standings and the crosstable of the current tournament, modal.
QDialog* MakeStandingsWindow(QWidget* owner);
QDialog* MakeCrosstableWindow(QWidget* owner);

}  // namespace qv
