#include "mentor/ui/coach/coach_panel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRadioButton>
#include <QVBoxLayout>
#include <array>

#include "app/command_ids.h"
#include "board/board_view.h"
#include "board/board_window.h"
#include "board/panels/panel_hooks.h"
#include "board/teach_overlay_redraw.h"
#include "game/engine/mentor_tasks.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "gui/data/data_slots.h"
#include "platform/app_messages.h"
#include "platform/qt/app_event.h"
#include "shell/room_menus.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

CoachPanel* gPanel = nullptr;

constexpr std::size_t kOppositeField = 8;

struct Toggle {
  int id;
  std::size_t field;
  const char* text;
  const char* swatch;
  const char* tip;
};
constexpr Toggle kToggles[] = {
    {kCoachAllLegalMoves, 0, "All legal moves", "IDB_CB_BLUE",
     "All possible moves for the selected side are displayed using blue arrows"},
    {kCoachCaptureMoves, 1, "Capture moves", "IDB_CB_RED",
     "All possible captures for the selected side are displayed using red arrows - thin arrows "
     "for exchanges, fat arrows for material gains. If the piece to be captured is defended, all "
     "defence moves are displayed using green arrows."},
    {kCoachPinMoves, 2, "Pin moves", "IDB_CB_GREEN",
     "All pin moves for the selected side are displayed using two arrows - a red arrow for the "
     "possible capture and a dotted red arrow to show the piece threatened by the pin; a pin "
     "usually attacks directly a weak piece and threatens indirectly a strong piece"},
    {kCoachSkewerMoves, 3, "Skewer moves", "IDB_CB_LAVENDER",
     "All skewer moves for the selected side are displayed using two arrows - a red arrow for the "
     "capture and a dotted red arrow to show the piece threatened by the skewer; a skewer usually "
     "attacks directly a strong piece that must be moved, thus allowing the capture of a weaker "
     "piece (the inverse of the pin)"},
    {kCoachCheckMoves, 4, "Check moves", "IDB_CB_PURPLE",
     "All possible checks for the selected side are displayed using magenta arrows - thin arrows "
     "for checks, fat arrows for checkmates"},
};

struct Choice {
  int id;
  const char* text;
  const char* tip;
};
struct ChoiceGroup {
  const char* title;
  std::size_t field;
  std::array<Choice, 5> choices;  // the first is "Off"; unused ones have id 0
};
const ChoiceGroup kGroups[] = {
    {"Pieces",
     5,
     {{{kCoachPiecesOff, "Off", nullptr},
       {kCoachIsolatedPawns, "Isolated Pawns",
        "All isolated pawns for the selected side are displayed using transparency (as ghosts)"},
       {kCoachPassedPawns, "Passed Pawns",
        "All passed pawns for the selected side are displayed using transparency (as ghosts)"}}}},
    {"Board",
     6,
     {{{kCoachLocationsOff, "Off", nullptr},
       {kCoachLegalMoves, "Legal Moves",
        "All possible destinations for the selected piece are highlighted using green for safe "
        "and red for dangerous squares"},
       {kCoachDangerZones, "Danger Zones",
        "All dangerous squares (controlled by the opposite side) are highlighted in red"},
       {kCoachSafeZones, "Safe Zones",
        "All safe squares (not controlled by the opposite side) are highlighted in green"},
       {kCoachBoardCoverage, "Board Coverage",
        "All squares are highlighted according to their controller (green - current side, red - "
        "opposite side)"}}}},
    {"Openings",
     7,
     {{{kCoachHintsOff, "Off", nullptr},
       {kCoachOpeningMoves, "Opening Moves",
        "Suggested opening moves are marked with a circle and dots; the number of dots displayed "
        "indicates the popularity of the move (the more the better)"}}}},
};

// The choices that leave the all-off mode as it is: they switch nothing on.
bool KeepsAllOff(int id) {
  return id == kCoachClearArrows || id == kCoachPiecesOff || id == kCoachLocationsOff ||
         id == kCoachHintsOff || id == kCoachForWhite || id == kCoachForBlack;
}

}  // namespace

TeachModeSettings TeachModeAllOffFor(int opposite) {
  TeachModeSettings values = kTeachModeAllOff;
  values[kOppositeField] = opposite != 0 ? 1 : 0;
  return values;
}

CoachPanel::CoachPanel(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName("CoachPanel");
  setWindowTitle("Chess Coach");
  setMinimumSize(130, 40);
  setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);

  auto* moves = new QGroupBox("Moves", this);
  auto* movesLayout = new QVBoxLayout(moves);
  for (const Toggle& t : kToggles) {
    auto* box = new QCheckBox(t.text, moves);
    box->setToolTip(t.tip);
    controls_[t.id] = box;
    movesLayout->addWidget(box);
  }
  layout->addWidget(moves);

  auto addGroup = [this](QGroupBox* box, const ChoiceGroup& g) {
    auto* group = new QButtonGroup(box);
    auto* boxLayout = new QVBoxLayout(box);
    for (const Choice& c : g.choices) {
      if (c.id == 0) continue;
      auto* button = new QRadioButton(c.text, box);
      if (c.tip != nullptr) button->setToolTip(c.tip);
      group->addButton(button, c.id);
      controls_[c.id] = button;
      boxLayout->addWidget(button);
    }
  };
  auto* pieces = new QGroupBox(kGroups[0].title, this);
  addGroup(pieces, kGroups[0]);
  auto* board = new QGroupBox(kGroups[1].title, this);
  addGroup(board, kGroups[1]);
  auto* row = new QHBoxLayout;
  row->addWidget(pieces);
  row->addWidget(board);
  layout->addLayout(row);
  auto* openings = new QGroupBox(kGroups[2].title, this);
  addGroup(openings, kGroups[2]);
  layout->addWidget(openings);

  auto* hints = new QGroupBox("Show Hints", this);
  auto* sides = new QButtonGroup(hints);
  auto* hintsLayout = new QHBoxLayout(hints);
  for (auto [id, text] : {std::pair{kCoachForWhite, "For White"}, {kCoachForBlack, "For Black"}}) {
    auto* button = new QRadioButton(text, hints);
    sides->addButton(button, id);
    controls_[id] = button;
    hintsLayout->addWidget(button);
  }
  layout->addWidget(hints);
  layout->addStretch(1);

  for (auto& [id, control] : controls_) {
    // The panel takes Space and Tab itself: no control keeps the focus.
    control->setFocusPolicy(Qt::NoFocus);
    connect(control, &QAbstractButton::clicked, this, [this, id = id] { Command(id); });
  }
  ShowSwatches();
  gameEvents_ = SubscribeSlotWindow(kCoachSlot, this, [this](GameRecord*, GameEvent) { Sync(); });
}

CoachPanel::~CoachPanel() {
  if (gPanel == this) gPanel = nullptr;
}

QAbstractButton* CoachPanel::Control(int id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

void CoachPanel::ShowSwatches() {
  for (const Toggle& t : kToggles) {
    QImage swatch;
    LoadSkinBitmap(t.swatch, kResourceSlot, &swatch);
    // A toggle whose picture the skin lacks shows none.
    Control(t.id)->setIcon(swatch.isNull() ? QIcon() : QIcon(QPixmap::fromImage(swatch)));
    if (!swatch.isNull()) Control(t.id)->setIconSize(swatch.size());
  }
}

int CoachPanel::Sync() {
  BoardView* view = CurrentBoardView();
  if (view == nullptr) return 29;
  const TeachModeSettings mode = view->TeachMode();
  for (const Toggle& t : kToggles)
    Control(t.id)->setChecked(mode[t.field] != 0);
  for (const ChoiceGroup& g : kGroups) {
    // A value that names none of the group's choices checks its "Off".
    int id = g.choices[0].id;
    for (const Choice& c : g.choices)
      if (c.id != 0 && c.id == mode[g.field]) id = c.id;
    Control(id)->setChecked(true);
  }
  Control(mode[kOppositeField] != 0 ? kCoachForBlack : kCoachForWhite)->setChecked(true);
  return 0;
}

void CoachPanel::Command(int id) {
  BoardView* view = CurrentBoardView();
  if (view == nullptr) return;
  if (view->IsTeachModeAllOff() && !KeepsAllOff(id)) {
    // Switching something on ends the all-off mode; Space then turns all off again.
    view->SetTeachModeAllOff(false);
    view->SetSavedTeachMode(TeachModeAllOffFor(0));
  }
  view->ApplyTeachModeCommand(id);
  RedrawTeachOverlays(view, CurrentGame());
  view->Refresh();
  Sync();
}

void CoachPanel::ToggleAllOff() {
  BoardView* view = CurrentBoardView();
  if (view == nullptr) return;
  if (view->IsTeachModeAllOff()) {
    view->SetTeachModeAllOff(false);
    view->SetTeachMode(view->SavedTeachMode());
    view->SetSavedTeachMode(TeachModeAllOffFor(view->TeachMode()[kOppositeField]));
  } else {
    view->SetTeachModeAllOff(true);
    view->SetSavedTeachMode(view->TeachMode());
    view->SetTeachMode(TeachModeAllOffFor(view->TeachMode()[kOppositeField]));
  }
  Sync();
  RedrawTeachOverlays(view, CurrentGame());
  view->Refresh();
}

void CoachPanel::ToggleSide() {
  BoardView* view = CurrentBoardView();
  if (view == nullptr) return;
  view->ToggleTeachModeOpposite();
  Control(view->TeachMode()[kOppositeField] != 0 ? kCoachForBlack : kCoachForWhite)
      ->setChecked(true);
  RedrawTeachOverlaysForHeldPiece(view, CurrentGame());
}

bool CoachPanel::event(QEvent* e) {
  if (e->type() == QEvent::StyleChange) {
    ShowSwatches();
  }
  return QWidget::event(e);
}

void CoachPanel::keyReleaseEvent(QKeyEvent* e) {
  // A held key switches once.
  if (e->isAutoRepeat()) return;
  if (e->key() == Qt::Key_Space) {
    ToggleAllOff();
  } else if (e->key() == Qt::Key_Tab) {
    ToggleSide();
  } else {
    QWidget::keyReleaseEvent(e);
  }
}

void CoachPanel::moveEvent(QMoveEvent*) {
  StoreToolWindowPlace(kCoachSlot, this, false);
}

void CoachPanel::resizeEvent(QResizeEvent*) {
  StoreToolWindowPlace(kCoachSlot, this, true);
}

void CoachPanel::closeEvent(QCloseEvent* e) {
  e->ignore();
  ShowWindowSlot(kCoachSlot, kShowHide);
  QWidget* main = WindowBySlot(kMainFrameSlot);
  UncheckMenuCommand(main, kCommandChessCoach);
  UncheckMenuCommand(main, kCommandCoachOnline);
  hide();
}

void CoachPanel::contextMenuEvent(QContextMenuEvent* e) {
  ShowHelpMenu(this, e->globalPos());
}

int CreateCoachPanel() {
  QWidget* main = WindowBySlot(kMainFrameSlot);
  if (main == nullptr) return -1;
  if (gPanel != nullptr) return 0;
  gPanel = new CoachPanel(main);
  RegisterWindow(kCoachSlot, gPanel);
  gPanel->Sync();
  return 0;
}

void ShowCoachPanel(bool show) {
  ShowWindowSlot(kCoachSlot, show ? kShowShow : kShowHide);
}

void DestroyCoachPanel() {
  if (gPanel == nullptr) return;
  WindowLayoutCommand(kLayoutForgetWindow, kCoachSlot, 0);
  CoachPanel* panel = gPanel;
  gPanel = nullptr;
  delete panel;
}

CoachPanel* TheCoachPanel() {
  return gPanel;
}

int SyncCoachPanel(CoachPanel* panel) {
  if (panel == nullptr) return 16;
  return panel->Sync();
}

}  // namespace qv
