/*
 * Builds the puzzle side panel and passes its clicks on. One panel at a time is held behind a
 * guarded pointer, and the free functions reach it through that pointer, doing without it when
 * there is none. Button clicks meet in PuzzleInfoCommand, which either stores the chosen type or
 * calls into the puzzle room; the room answers through the setters for task, feedback and the
 * solve button. The chosen type itself lives outside the panel, in PuzzleType, and the radio
 * buttons only mirror it.
 */
#include "drills/ui/puzzles/puzzle_info_panel.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <iterator>

#include "app/app_state.h"
#include "app/text_table.h"
#include "board/panels/panel_hooks.h"
#include "drills/ui/puzzles/puzzle_room.h"
#include "platform/app_messages.h"
#include "platform/gui_thread.h"
#include "platform/qt/app_event.h"
#include "shell/room_menus.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

// The GUI thread's alone (checked in the check build).
QPointer<PuzzleInfoPanel>& OpenPuzzleInfoPanel() {
  QV_ASSERT_GUI_THREAD();
  // A QPointer turns null by itself when the widget is deleted, also by its parent, so the null
  // checks below cover that case too.
  static QPointer<PuzzleInfoPanel> panel;
  return panel;
}

// The type buttons in the panel's order with their captions.
constexpr struct {
  // The id is at once the button group id, part of the object name and the stored puzzle type, so
  // it must stay within kFirstPuzzleTypeButton and kLastPuzzleTypeButton.
  int id;
  const char* text;
} kTypeButtons[] = {
    {5600, "Hung Piece"},  {5601, "Find Fork"},  {5602, "Find Check"},     {5603, "Mate in One"},
    {5604, "Mate in Two"}, {5605, "Avoid Mate"}, {5606, "Move to Safety"}, {5607, "Pin Piece"},
};

// The puzzle type commands follow the buttons: 5600 + 34663 = 40263.
constexpr int kTypeButtonToCommand = 34663;

QString ControlName(int id) {
  return QStringLiteral("control%1").arg(id);
}

QPushButton* MakeButton(const char* text, int id, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(ControlName(id));
  QObject::connect(button, &QPushButton::clicked, parent, [id] { PuzzleInfoCommand(id); });
  return button;
}

QLineEdit* MakeReadOnlyText(int id, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(ControlName(id));
  edit->setReadOnly(true);
  edit->setFocusPolicy(Qt::NoFocus);
  return edit;
}

}  // namespace

PuzzleInfoPanel::PuzzleInfoPanel(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName("puzzleInfo");
  setWindowTitle("Puzzle Info");
  setMinimumSize(100, 100);
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(4);
  task_ = MakeReadOnlyText(kPuzzleTaskControl, this);
  feedback_ = MakeReadOnlyText(kPuzzleFeedbackControl, this);
  layout->addWidget(task_);
  layout->addWidget(feedback_);
  layout->addWidget(MakeButton("Solve Puzzle", kSolvePuzzleButton, this));
  // The types in two columns, so that the panel's place in the room leaves
  // every row its whole height: squeezed rows lose the letters' descenders.
  auto* group = new QGroupBox("Choose Puzzle", this);
  auto* grid = new QGridLayout(group);
  grid->setVerticalSpacing(2);
  types_ = new QButtonGroup(this);
  // Rounds up, so an odd count still fits: (8 + 1) / 2 gives 4 rows. The grid fills column by
  // column: index 5, "Avoid Mate", lands in row 5 % 4 = 1, column 5 / 4 = 1.
  constexpr int kRows = static_cast<int>(std::size(kTypeButtons) + 1) / 2;
  int index = 0;
  for (const auto& type : kTypeButtons) {
    auto* radio = new QRadioButton(type.text, group);
    radio->setObjectName(ControlName(type.id));
    types_->addButton(radio, type.id);
    grid->addWidget(radio, index % kRows, index / kRows);
    ++index;
  }
  // A click chooses the type that Another Puzzle builds.
  connect(types_, &QButtonGroup::idClicked, this, [](int id) { PuzzleInfoCommand(id); });
  layout->addWidget(group);
  layout->addWidget(MakeButton("Another Puzzle", kAnotherPuzzleButton, this));
  layout->addWidget(MakeButton("New Random Puzzle", kRandomPuzzleButton, this));
  layout->addStretch(1);
}

PuzzleInfoPanel::~PuzzleInfoPanel() {
  // The slot is given up only while it still names this panel, so another window registered there
  // keeps its layout entry.
  if (WindowBySlot(kPuzzleInfoSlot) == this)
    WindowLayoutCommand(kLayoutForgetWindow, kPuzzleInfoSlot, 0);
}

QPushButton* PuzzleInfoPanel::button(int id) const {
  // Finds by type as well as by name: the id of a radio button gives null here.
  return findChild<QPushButton*>(ControlName(id));
}

int PuzzleInfoPanel::checkedType() const {
  const int id = types_->checkedId();
  return id < 0 ? 0 : id;
}

void PuzzleInfoPanel::checkType(int id) {
  // setChecked does not emit idClicked, so checking from code does not run PuzzleInfoCommand
  // again. An unknown id leaves the choice as it is.
  if (QAbstractButton* radio = types_->button(id)) radio->setChecked(true);
}

bool PuzzleInfoPanel::event(QEvent* e) {
  if (e->type() == AppMessageEvent::EventType()) {
    auto* m = static_cast<AppMessageEvent*>(e);
    if (m->id() == WM_QV_LAYOUT) {
      // The message is consumed with result 0 either way; the value is written only when lParam is
      // 0.
      if (m->lParam() == 0)
        WindowLayoutCommand(kLayoutWriteValue, kPuzzleInfoSlot, static_cast<int>(m->wParam()));
      m->setResult(0);
      return true;
    }
  }
  return QWidget::event(e);
}

void PuzzleInfoPanel::moveEvent(QMoveEvent*) {
  StoreToolWindowPlace(kPuzzleInfoSlot, this, false);
}

void PuzzleInfoPanel::resizeEvent(QResizeEvent*) {
  StoreToolWindowPlace(kPuzzleInfoSlot, this, true);
}

void PuzzleInfoPanel::closeEvent(QCloseEvent* e) {
  // Ignoring the event keeps the widget alive, so the stored pointer and the slot stay valid while
  // it is hidden.
  e->ignore();
  HideClosedToolWindow(this, kPuzzleInfoSlot, kCommandPuzzleInfo);
}

PuzzleInfoPanel* CreatePuzzleInfoPanel(QWidget* parent) {
  if (parent == nullptr) return nullptr;
  // A second call returns the existing panel and ignores the new parent.
  if (!OpenPuzzleInfoPanel().isNull()) return OpenPuzzleInfoPanel().data();
  OpenPuzzleInfoPanel() = new PuzzleInfoPanel(parent);
  OpenPuzzleInfoPanel()->hide();
  RegisterWindow(kPuzzleInfoSlot, OpenPuzzleInfoPanel().data());
  // Must follow the assignment above, because the sync finds the panel through the stored pointer.
  SyncPuzzleTypeButton();
  return OpenPuzzleInfoPanel().data();
}

void DestroyPuzzleInfoPanel(PuzzleInfoPanel* panel) {
  if (panel == nullptr) return;
  // Cleared before the delete, so that the free functions already find no panel while the
  // destructor runs.
  if (panel == OpenPuzzleInfoPanel().data()) OpenPuzzleInfoPanel().clear();
  delete panel;
}

PuzzleInfoPanel* ThePuzzleInfoPanel() {
  return OpenPuzzleInfoPanel().data();
}

void SetPuzzleTask(int textId) {
  if (OpenPuzzleInfoPanel().isNull()) return;
  OpenPuzzleInfoPanel()->task()->setText(QString::fromStdString(LoadText(textId)));
}

void SetPuzzleFeedback(int textId) {
  if (OpenPuzzleInfoPanel().isNull()) return;
  OpenPuzzleInfoPanel()->feedback()->setText(QString::fromStdString(LoadText(textId)));
}

void EnableSolvePuzzle(bool on) {
  if (OpenPuzzleInfoPanel().isNull()) return;
  if (QPushButton* solve = OpenPuzzleInfoPanel()->button(kSolvePuzzleButton)) solve->setEnabled(on);
}

bool SolvePuzzleEnabled() {
  if (OpenPuzzleInfoPanel().isNull()) return false;
  QPushButton* solve = OpenPuzzleInfoPanel()->button(kSolvePuzzleButton);
  // The button's enabled state is the only record read here; the room's solve command asks it
  // before acting.
  return solve != nullptr && solve->isEnabled();
}

void SyncPuzzleTypeButton() {
  // The stored type is repaired even without a panel: 0, for example, becomes 5600.
  if (PuzzleType() < kFirstPuzzleTypeButton || PuzzleType() > kLastPuzzleTypeButton)
    SetPuzzleType(kFirstPuzzleTypeButton);
  if (!OpenPuzzleInfoPanel().isNull()) OpenPuzzleInfoPanel()->checkType(PuzzleType());
}

int PuzzleInfoCommand(int id) {
  if (id >= kFirstPuzzleTypeButton && id <= kLastPuzzleTypeButton) {
    SetPuzzleType(id);
    // Needed for calls from code, such as the room presenting a random puzzle; choosing a type
    // builds nothing.
    if (!OpenPuzzleInfoPanel().isNull()) OpenPuzzleInfoPanel()->checkType(id);
    return 1;
  }
  switch (id) {
    case kRandomPuzzleButton:
      PuzzleRoomCommand(nullptr, kCommandRandomPuzzle, 0);
      return 1;
    case kAnotherPuzzleButton: {
      int type = PuzzleType();
      // Keeps the sum below within the puzzle commands: 5602 gives 40265, while a type outside the
      // range would name some other command. The stored type is not changed here.
      if (type < kFirstPuzzleTypeButton || type > kLastPuzzleTypeButton)
        type = kFirstPuzzleTypeButton;
      PuzzleRoomCommand(nullptr, type + kTypeButtonToCommand, 0);
      return 1;
    }
    case kSolvePuzzleButton:
      ShowPuzzleAnswer();
      return 1;
    default:
      return 0;
  }
}

}  // namespace qv
