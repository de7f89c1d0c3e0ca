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

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace qv {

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
};
TournamentUiHooks& TheTournamentUiHooks();

class TournamentWindow : public QDialog {
  Q_OBJECT
 public:
  explicit TournamentWindow(QWidget* parent);
  // Shows the current tournament again.
  void Refresh();
  int SelectedPairing() const;
  void SelectPairing(int pairing);

  // The buttons' work, callable from tests.
  void CreateTournament();
  void LoadTournament();
  void PlaySelected();
  void QuickResultSelected();
  void ShowStandings();
  void ShowCrosstable();
  void CopyReport();
  void LaunchPreset();

 private:
  void UpdateButtons();
  QLabel* title_ = nullptr;
  QTreeWidget* schedule_ = nullptr;
  QComboBox* presets_ = nullptr;
  QPushButton* play_ = nullptr;
  QPushButton* quick_ = nullptr;
  QPushButton* rankings_ = nullptr;
  QPushButton* crosstable_ = nullptr;
  QPushButton* copy_ = nullptr;
};

// The open Tournaments window, made on first use.
TournamentWindow* TheTournamentWindow(bool create = true);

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
