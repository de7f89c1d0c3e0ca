// The "Create Mini Game" dialog of the mini-games room (window slot 46): the
// game to play in a combo box, one page per game with its rules (Ravezudira's
// page also picks the snake's head and its start square on the board), "Start
// with the tutorial", Create and Close. It lives while the room is entered.
// The choices (game, head piece, start square) are kept in the user's ini,
// section "minigamesroom", key "default_game_settings", as "%u %u %u".
//
// Picking the start square hands the board's input to the dialog: the menus
// are out of use and the dialog hides until a left click on a square chooses
// it or a right click cancels. Main thread only.
#pragma once

#include <QDialog>
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "app/command_ids.h"
#include "app/window_slot_ids.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace qv {

class BoardView;
class BoardWindow;

// Controls, named "control<id>".
inline constexpr int kGameCombo = 5884;
inline constexpr int kPageFrame = 5885;
inline constexpr int kTutorialCheck = 5918;
inline constexpr int kCreateButton = 5882;
inline constexpr int kCloseButton = 3084;
inline constexpr int kPageText = 5915;
inline constexpr int kHeadQueenButton = 6235;
inline constexpr int kHeadRookButton = 6240;
inline constexpr int kHeadBishopButton = 6230;
inline constexpr int kHeadText = 5890;
inline constexpr int kPickSquareButton = 5894;
inline constexpr int kStartSquareText = 5891;

inline constexpr int kTextRavezudiraNotReady = 60098;
inline constexpr int kTextSelectStartSquare = 60103;

// The saved choices: game index 0..3, head piece (1 queen, 2 rook, 3 bishop,
// 255 none), start square (Board88, 255 none).
struct MiniGameChoices {
  int game = 0;
  int piece = 255;
  int square = 255;
};
// "%u %u %u" of the ini value; false (defaults kept) for a value that is
// missing, empty or does not hold three numbers in range.
bool ParseMiniGameChoices(const std::string& text, MiniGameChoices& out);
std::string MiniGameChoicesText(const MiniGameChoices& choices);
MiniGameChoices ReadMiniGameChoices();  // writes the defaults when there are none
void WriteMiniGameChoices(const MiniGameChoices& choices);

class CreateMiniGameDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CreateMiniGameDialog(QWidget* parent);
  ~CreateMiniGameDialog() override;

  const MiniGameChoices& choices() const { return choices_; }
  QComboBox* combo() const { return combo_; }
  QCheckBox* tutorial() const { return tutorial_; }
  QWidget* page(int index) const { return pages_[static_cast<std::size_t>(index)]; }
  QStackedWidget* pages() const { return stack_; }
  QWidget* control(int id) const;

  // The game of the combo's index shown and kept in the choices.
  void showPage(int index);
  // Ravezudira's head piece 1..3.
  void chooseHead(int piece);
  // Create: starts the chosen game (nothing for Ravezudira without its head
  // and start square: a message says so). True when a game was started.
  bool create();

  // Square picking (see above). Begin needs a board view; false without.
  bool beginPicking(BoardView* view);
  bool picking() const { return pickView_ != nullptr; }
  // Ends the picking with a square (255: cancelled).
  void endPicking(int square);
  // The board events while picking (the installed handler's).
  int pickingEvent(BoardWindow* window, std::uint32_t event, std::intptr_t lParam);

 protected:
  void closeEvent(QCloseEvent* e) override;
  void moveEvent(QMoveEvent* e) override;

 private:
  QWidget* BuildPage(int index);
  void ShowChoices();
  void GiveMenusBack();

  MiniGameChoices choices_;
  QComboBox* combo_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QCheckBox* tutorial_ = nullptr;
  std::array<QWidget*, 4> pages_{};
  QButtonGroup* heads_ = nullptr;
  // While picking: the view and the handler it had.
  BoardView* pickView_ = nullptr;
  // The board view's handler type, spelt out: the rules' headers and the
  // board view's must not meet in the room's units.
  int (*savedHandler_)(BoardWindow*, std::uint32_t, std::uintptr_t, std::intptr_t,
                       std::intptr_t) = nullptr;
  std::intptr_t savedData_ = 0;
  bool pickDown_ = false;
  bool menusTaken_ = false;
};

// The room's dialog (null while the room is not entered).
CreateMiniGameDialog* TheCreateMiniGameDialog();
CreateMiniGameDialog* CreateCreateMiniGameDialog(QWidget* parent);
void DestroyCreateMiniGameDialog();
// Shows the dialog (Create Mini Game, the result windows' way back).
void ShowCreateMiniGameDialog();
// Writes the dialog's choices; nothing without the dialog.
void SaveMiniGameChoices();

// What Create does once the game is chosen: start the type with the tutorial
// flag (the room fills it; tests record it).
using StartMiniGameCall = std::function<int(int type, bool tutorial)>;
void SetStartMiniGameCall(StartMiniGameCall call);

}  // namespace qv
