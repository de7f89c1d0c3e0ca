// Offline simultaneous games in the game room: the three-page Create
// Simultaneous Game wizard, the simul's boards in play (which board is shown,
// which one's engines run, the engine moves held for a hidden board), and the
// modeless "Simultaneous Games" window listing the boards with their scores.
// Main thread only.
#pragma once

#include <QDialog>
#include <QIcon>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/command_ids.h"
#include "app/window_slot_ids.h"
#include "tournaments/simul_board_list.h"
#include "tournaments/simul_choices.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qv {

struct GameRecord;

// The window slot of the Simultaneous Games window and its menu command.

// What a page ends with: cancelled, back to the page before, or on.
inline constexpr int kSimulPageCancel = 0;
inline constexpr int kSimulPageBack = -1;
inline constexpr int kSimulPageNext = 1;

// What the wizard asks of the user; tests answer by injection.
struct SimulUiHooks {
  // Runs a page modally and answers how it ended (default: RunModalDialog).
  std::function<int(QDialog* page)> runPage;
  // Yes/No question owned by a page: true for Yes.
  std::function<bool(QWidget* owner, const std::string& text)> ask;
  // A message owned by a page.
  std::function<void(QWidget* owner, const std::string& text)> inform;
  // The boards of an online exhibition, when the list shows them, and the
  // switch to a board picked there (the session's host plays it next).
  std::function<SimulBoardList*()> sessionBoards;
  std::function<void(std::uint16_t boardId)> switchSessionBoard;
};
SimulUiHooks& TheSimulUiHooks();

// Page 1: colour, number of opponents, level or rating range, random or chosen.
class SimulOptionsPage : public QDialog {
  Q_OBJECT
 public:
  SimulOptionsPage(SimulChoices& choices, int userRating, int masterStyleRating,
                   std::vector<RatedName> candidates, QWidget* parent);
  // The Next button: reads the page back; with random opponents draws them.
  void Next();

  QComboBox* playAs = nullptr;
  QComboBox* number = nullptr;
  QRadioButton* byLevel = nullptr;
  QComboBox* level = nullptr;
  QRadioButton* byRange = nullptr;
  QLineEdit* minimum = nullptr;
  QLineEdit* maximum = nullptr;
  QRadioButton* choose = nullptr;
  QRadioButton* random = nullptr;

 private:
  SimulChoices& choices_;
  int userRating_;
  int masterStyleRating_;
  std::vector<RatedName> candidates_;
};

// Page 2: moving personalities between the available and the chosen list.
class SimulChooseOpponentsPage : public QDialog {
  Q_OBJECT
 public:
  SimulChooseOpponentsPage(SimulChoices& choices, std::vector<SimulPersonality>& personalities,
                           const SimulRange& range, QWidget* parent);
  void MoveOpponentToChosen();     // "<<"
  void MoveOpponentToAvailable();  // ">>"
  // The chosen flags from the chosen list; with checkCount the number is
  // checked against the wanted one. True when the page may end.
  bool ApplyChosenOpponents(bool checkCount);

  QListWidget* chosen = nullptr;
  QListWidget* available = nullptr;
  QPushButton* toChosen = nullptr;
  QPushButton* toAvailable = nullptr;

 private:
  void UpdateButtons();
  SimulChoices& choices_;
  std::vector<SimulPersonality>& personalities_;
};

// Page 3: the opponents of the simul, sortable by name or rating.
class SimulStartPage : public QDialog {
  Q_OBJECT
 public:
  SimulStartPage(SimulChoices& choices, const std::vector<SimulPersonality>* chosenFrom,
                 QWidget* parent);
  QLabel* title = nullptr;
  QTreeWidget* opponents = nullptr;
};

// The whole wizard and the start of the simul; true when a simul started.
bool RunSimulWizard(QWidget* owner);

// The simul of the wizard's choices: one board per opponent, the user's
// side as chosen.
SimulBoardList* CreateSimulBoards(const SimulChoices& choices);
GameRecord* CreateSimulBoardGame(const std::string& opponentName, bool userPlaysWhite);
// Starts a list of boards as the game room's simul (the list is taken).
bool StartSimul(SimulBoardList* list);

// The game room's running simul, or null.
SimulBoardList* SimulGameList();
// Ends the game room's simul: its games go but the shown one, which stays
// the room's game; the window is emptied and hidden, its command greyed.
void EndSimul();
// After the user's move or a result on the shown board: on to the next
// board still playing.
void NextSimulBoard(GameRecord* game);
// A legal engine move for a board of the simul.
void SimulEngineMove(GameRecord* game, const MoveRecord& move);

// The Simultaneous Games window.
class SimulGamesWindow : public QDialog {
  Q_OBJECT
 public:
  explicit SimulGamesWindow(QWidget* parent);
  ~SimulGamesWindow() override;
  QTreeWidget* List() const { return list_; }
  // A row was activated (double click).
  void OnRowActivated(QTreeWidgetItem* row);
  // The row colours follow the shown board.
  void RefreshColours();

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;

 private:
  QTreeWidget* list_ = nullptr;
};

// Row images: 0 game over, 1 the user's turn, 2 the opponent's.
inline constexpr int kSimulRowOver = 0;
inline constexpr int kSimulRowUserTurn = 1;
inline constexpr int kSimulRowOpponentTurn = 2;
int SimulRowImage(const QTreeWidgetItem* row);
SimulBoard* SimulRowBoard(const QTreeWidgetItem* row);
// The text colour of the shown board's row.
inline constexpr unsigned kCurrentSimulBoardColour = 0x719D1D;  // RGB(113, 157, 29)

SimulGamesWindow* CreateSimulGamesWindow(QWidget* parent);
void DestroySimulGamesWindow(SimulGamesWindow* window);
SimulGamesWindow* TheSimulGamesWindow();
void FillSimulListView(SimulGamesWindow* window, SimulBoardList* list);
void UpdateSimulListRow(SimulGamesWindow* window, const SimulBoard* board, int image);
void ClearSimulGamesList(SimulGamesWindow* window);

// Hooks the simul into the game room, the game play and the window table.
void InstallSimulGames();

}  // namespace qv
