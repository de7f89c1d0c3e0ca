// The modal "Board Settings" dialog (Options > Board Settings...): how moves
// are entered and highlighted, sliding pieces, board transitions,
// coordinates, and the 3D quality options. What the running board cannot draw
// is greyed, and a greyed option keeps its stored value, so that a later
// board set that can draw it finds it again. OK stores the options in the
// block and writes them to the user's [board_settings] at once.
#pragma once

#include <QDialog>

#include "app/settings.h"
#include "board/display_board.h"

class QAbstractButton;

namespace qv {

class BoardView;

// Control ids (the controls' object names).
enum BoardSettingsControl : int {
  kBsSlidingPieces = 507,
  kBsTransitions = 510,
  kBsQuickEntry = 511,
  kBsDragAndDrop = 512,
  kBsTwoClickMoves = 513,
  kBsStereo = 514,
  kBsReflections = 515,
  kBsBumpMapping = 516,
  kBsHighlightOff = 517,  // 517-519: off, selections, arrows
  kBsGlare = 521,
  kBsCoordinates = 727,
  kBsShadowOff = 5297,  // 5297-5300: off, simple, complex, realistic
  kBsIconsOff = 5620,   // 5620-5622: off, icon, icon and value
};

// What the board of the view can draw now: nothing of 3D without a view, a
// display or a running display, but 2D icons then count as possible.
struct BoardSettingsCapabilities {
  DisplayCapabilities display;
  bool animatedFigures = false;
  bool icons = true;
  bool running = false;
};
BoardSettingsCapabilities BoardCapabilities(const BoardView* view);

class BoardSettingsDialog : public QDialog {
  Q_OBJECT
 public:
  BoardSettingsDialog(BoardOptions* options, const BoardSettingsCapabilities& caps, QWidget* owner);

  QAbstractButton* Control(int id) const;
  void accept() override;

 private:
  void ShowOptions(const BoardOptions& options);
  void ApplyCapabilities();

  BoardOptions* options_;
  BoardSettingsCapabilities caps_;
};

// Runs the dialog over the owner on the options of the current board view
// (the game is not paused); 1 after OK, 0 after Cancel or without options.
int ShowBoardSettingsDialog(QWidget* owner, BoardOptions* options);

}  // namespace qv
