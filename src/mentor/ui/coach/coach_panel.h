// The Chess Coach panel (window slot 18): the switches of the board's teaching
// overlays. Arrows for every legal move, captures, pins, skewers and checks;
// ghosts for isolated or passed pawns; square highlights for the lifted
// piece's moves, danger zones, safe zones or board coverage; opening-move
// hints; each for White's or Black's side. The settings are the current board
// view's own: the panel only edits them, has the overlays drawn again, and
// reads them back on every game event.
//
// Space released over the panel (or its menu command) switches everything off
// and, the next time, back to what was on; Tab switches the side.
#pragma once

#include <QWidget>
#include <map>

#include "app/settings.h"
#include "app/window_slot_ids.h"
#include "game/game_events.h"

class QAbstractButton;

namespace qv {

class BoardView;

// Everything off, the side kept (0 White, 1 Black).
TeachModeSettings TeachModeAllOffFor(int opposite);

class CoachPanel : public QWidget {
  Q_OBJECT

 public:
  explicit CoachPanel(QWidget* parent);
  ~CoachPanel() override;

  // The controls from the current board view's live settings: 0, 16 without
  // the panel, 29 without a board view.
  int Sync();
  // A toggle or choice of the panel pressed (its control id).
  void Command(int id);
  // The all-off switch (Space) and the side switch (Tab).
  void ToggleAllOff();
  void ToggleSide();
  QAbstractButton* Control(int id) const;
  // Takes the skin's colour swatches for the toggles again.
  void ShowSwatches();

 protected:
  bool event(QEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  std::map<int, QAbstractButton*> controls_;
  GameEventSubscription gameEvents_;
};

// Start-up and shutdown: the panel made (owned by the main window) and put in
// its slot; shown or hidden through the room layout; destroyed.
int CreateCoachPanel();
void ShowCoachPanel(bool show);
void DestroyCoachPanel();
CoachPanel* TheCoachPanel();
// The panel's controls set from the board view: 0, 16 without the panel, 29
// without a board view.
int SyncCoachPanel(CoachPanel* panel);

}  // namespace qv
