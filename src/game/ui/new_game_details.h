// "New Game Details": the modal dialog in which the user decides who plays
// White and Black, which way the board faces, both sides' time controls, odds
// and blindfold play before a game starts. It edits the player slots and the
// start position of a prepared game record in place and answers what changed;
// the caller decides from that what to rebuild. Rows are shown by their place
// on the screen: the top row is the player whose pieces stand at the top.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "chess/board.h"
#include "game/engine_slot.h"
#include "platform/hook_slots.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace qv {

struct GameRecord;

// What ShowNewGameDetails answers.
enum NewGameChangeFlags : int {
  kWhitePlayerChanged = 0x01,
  kWhiteTimeChanged = 0x02,
  kBlackPlayerChanged = 0x04,
  kBlackTimeChanged = 0x08,
  kBoardTurned = 0x20,
  kOddsStart = 0x40,
  kNewGameCancelled = 4096,
};

// The values remembered for each time-control type for the whole run.
struct TimeControlValues {
  std::int32_t base = 0;
  std::int32_t second = 0;  // moves per control or increment (ms)
};
struct TimeControlMemory {
  std::array<TimeControlValues, 7> top;
  std::array<TimeControlValues, 7> bottom;
  std::int32_t suddenDeath = 3600000;
};
TimeControlMemory& TheTimeControlMemory();
void ResetTimeControlMemory();

// What the dialog asks of the layers above it. The personality editor answers
// true when the user saved a personality, whose name it then puts into name.
struct NewGameDetailsServices {
  std::function<bool(QWidget* owner, std::string& name)> editPersonality;
};
NewGameDetailsServices& TheNewGameDetailsServices();
void VisitSlots(const NewGameDetailsServices& table, const SlotVisit& visit);

class NewGameDetailsDialog;
// Scripted runs and tests: called with the open dialog instead of running it
// modally; the driver presses the dialog's buttons (which end it). A dialog
// the driver leaves open ends as cancelled.
using NewGameDetailsDriver = std::function<void(NewGameDetailsDialog& dialog)>;
void SetNewGameDetailsDriver(NewGameDetailsDriver driver);

// 4096 at once for a null game; otherwise runs the dialog on the game with
// the game paused and answers its change flags (0 when nothing changed).
int ShowNewGameDetails(GameRecord* game, int timeOnly);

// The names of the user folders that hold a valid user record.
void FillUserCombo(QComboBox* combo);

class NewGameDetailsDialog : public QDialog {
  Q_OBJECT
 public:
  NewGameDetailsDialog(GameRecord* game, bool timeOnly, QWidget* parent);
  ~NewGameDetailsDialog() override;

  // Rows: 0 top, 1 bottom.
  EngineSlot& RowSlot(int row);
  // The selected name of a row's user list, the current user when none.
  std::string ComboPlayerName(int row) const;
  // A left click on the Rules page at page coordinates (x, y).
  void ClickOddsBoard(int x, int y);
  const Board88& OddsStart() const;
  bool BlackAtBottom() const { return blackAtBottom_; }
  QWidget* Page(int tab) const { return pages_[static_cast<std::size_t>(tab)]; }

  void reject() override;

 private:
  struct Row {
    QLabel* colour = nullptr;  // "White" or "Black": which side the row plays
    QToolButton* human = nullptr;
    QToolButton* computer = nullptr;
    QLineEdit* computerName = nullptr;
    QComboBox* users = nullptr;
    QPushButton* select = nullptr;
    QPushButton* edit = nullptr;
    std::string humanName;
    std::string computerNameMemory;
  };

  void BuildPlayerRows();
  void BuildColorsPage();
  void BuildTimePage();
  void BuildRulesPage();
  void RefreshPlayerRows();
  void RefreshBottomLabel();
  void OnHuman(int row);
  void OnComputer(int row);
  void OnUserChosen(int row);
  void OnSelect(int row);
  void OnEdit(int row);
  void OnFlip();
  void InitTimeControlPage();
  void UpdateTimeControlPage();
  void ApplyTimeControlPage();
  void OnTimeTypeChosen(int index);
  void Ok();

  GameRecord* game_;
  bool timeOnly_;
  EngineSlot whiteCopy_, blackCopy_;
  bool blackAtBottom_ = false;
  bool personalityEdited_ = false;
  bool updating_ = false;
  int room_ = 1;
  std::array<Row, 2> rows_;
  QTabWidget* tabs_ = nullptr;
  std::array<QWidget*, 3> pages_{};
  // Colors page.
  QToolButton* boardPicture_ = nullptr;
  QCheckBox* humanFromBottom_ = nullptr;
  // Time Controls page.
  QComboBox* timeType_ = nullptr;
  std::array<QSpinBox*, 5> spins_{};     // 1608, 1609, 1612, 1613, 1630
  std::array<QLabel*, 5> spinLabels_{};  // 1606, 1607, 1610, 1611, 1632
  QRadioButton* same_ = nullptr;
  QRadioButton* separate_ = nullptr;
  QCheckBox* suddenDeath_ = nullptr;
  // Rules page.
  Board88 standardStart_;
  QCheckBox* blindfold_ = nullptr;
};

}  // namespace qv
