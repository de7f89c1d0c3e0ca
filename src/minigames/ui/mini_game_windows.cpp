/*
 * Builds the three tool windows and the functions through which the mini-games fill them. Each
 * window sits in a static QPointer that turns null when the window dies, so the filling functions
 * test it and do nothing while there is no window. CreateMiniGameWindows puts each window in its
 * slot, the destructors take it out again, and moves and resizes are reported under the same slot
 * number. A click on the tutorial's button and TutorialWindowCommand both end in the one stored
 * handler.
 */
#include "minigames/ui/mini_game_windows.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/text_table.h"
#include "board/panels/panel_hooks.h"
#include "minigames/mini_game.h"
#include "platform/app_messages.h"
#include "platform/gui_thread.h"
#include "platform/qt/app_event.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

// The GUI thread's alone (checked in the check build).
QPointer<MiniGameInfoPanel>& OpenInfoPanel() {
  QV_ASSERT_GUI_THREAD();
  // QPointer goes back to null when the widget is deleted, by DestroyMiniGameWindows or by its Qt
  // parent, so no caller is left with a dangling pointer.
  static QPointer<MiniGameInfoPanel> info;
  return info;
}
// The GUI thread's alone (checked in the check build).
QPointer<MiniGameTutorialWindow>& OpenTutorialWindow() {
  QV_ASSERT_GUI_THREAD();
  static QPointer<MiniGameTutorialWindow> tutorial;
  return tutorial;
}
// The GUI thread's alone (checked in the check build).
QPointer<MiniGameDescriptionWindow>& OpenDescriptionWindow() {
  QV_ASSERT_GUI_THREAD();
  static QPointer<MiniGameDescriptionWindow> description;
  return description;
}
// The GUI thread's alone (checked in the check build).
TutorialCommand& PendingTutorialCommand() {
  QV_ASSERT_GUI_THREAD();
  // Empty until SetTutorialCommandHandler fills it. Calling an empty std::function throws, so both
  // places that call it test it first.
  static TutorialCommand tutorialCommand;
  return tutorialCommand;
}

constexpr int kBlinkMs = 300;
// Indexed by type minus kMiniGameVezuDeZavor: the order must follow the type numbers, and the
// limit of 4 in MiniGameName must change with the table.
constexpr const char* kGameNames[] = {"Vezu De Zavor", "Vazoredid Iraza", "Ravezudira",
                                      "Ruzir Idazodudi"};

// Both the making of a control and the look-up in MiniGameInfoPanel::control go through this name,
// so the two always agree: 5898 gives "control5898".
QString ControlName(int id) {
  return QStringLiteral("control%1").arg(id);
}

// Id 0 is for fixed captions that are not looked up later; they get no object name.
QLabel* MakeLabel(const QString& text, int id, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  if (id != 0) label->setObjectName(ControlName(id));
  return label;
}

QPlainTextEdit* MakeText(int id, QWidget* parent) {
  auto* text = new QPlainTextEdit(parent);
  text->setObjectName(ControlName(id));
  text->setReadOnly(true);
  text->setFocusPolicy(Qt::NoFocus);
  return text;
}

// Forgets the slot only while it still holds this window, so a late destructor cannot clear a slot
// that another window has taken since.
void Unregister(QWidget* window, int slot) {
  if (WindowBySlot(slot) == window) WindowLayoutCommand(kLayoutForgetWindow, slot, 0);
}

}  // namespace

// With types 7..10, type 9 gives index 2 and "Ravezudira"; type 11 gives index 4, which is outside
// the table, and so an empty string.
std::string MiniGameName(int type) {
  const int index = type - kMiniGameVezuDeZavor;
  return index >= 0 && index < 4 ? kGameNames[index] : std::string();
}

// --- info panel ---

MiniGameInfoPanel::MiniGameInfoPanel(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName("miniGameInfo");
  setWindowTitle("Mini Game Info Panel");
  setMinimumSize(274, 258);
  setMaximumSize(350, 500);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 3, 1, 3);
  auto* game = new QGroupBox("Mini Game Info", this);
  game->setObjectName(ControlName(5931));
  auto* gameRows = new QGridLayout(game);
  gameRows->addWidget(MakeLabel("Mini Game Type:", 0, game), 0, 0);
  gameRows->addWidget(MakeLabel(" ", kInfoNameControl, game), 0, 1);
  gameRows->addWidget(MakeLabel("Mini Game Level:", 0, game), 1, 0);
  gameRows->addWidget(MakeLabel("", kInfoLevelControl, game), 1, 1);
  gameRows->setColumnStretch(1, 1);
  layout->addWidget(game);
  auto* progress = new QGroupBox("Progress Info", this);
  progress->setObjectName(ControlName(5933));
  auto* rows = new QGridLayout(progress);
  for (int row = 0; row < 4; ++row) {
    // The caption reads "Info1" to "Info4" until SetMiniGameInfoRow replaces it.
    rows->addWidget(
        MakeLabel(QStringLiteral("Info%1").arg(row + 1), kInfoFirstLabelControl + row, progress),
        row, 0);
    rows->addWidget(MakeLabel("", kInfoFirstValueControl + row, progress), row, 1);
  }
  rows->setColumnStretch(1, 1);
  // Row 4 lies below the four filled rows and holds nothing; its stretch takes the spare height,
  // so the rows stay together at the top.
  rows->setRowStretch(4, 1);
  layout->addWidget(progress, 1);
}

MiniGameInfoPanel::~MiniGameInfoPanel() {
  Unregister(this, kMiniGameInfoSlot);
}

QLabel* MiniGameInfoPanel::control(int id) const {
  // Finds labels only: an id that belongs to another kind of widget, such as the group box 5931,
  // gives null. The callers below use the result untested, because they pass only ids that the
  // constructor has made.
  return findChild<QLabel*>(ControlName(id));
}

bool MiniGameInfoPanel::event(QEvent* e) {
  // The layout messages come first; an event answered there does not reach QWidget::event.
  return AnswerToolLayoutMessage(e, kMiniGameInfoSlot) || QWidget::event(e);
}
void MiniGameInfoPanel::moveEvent(QMoveEvent*) {
  StoreToolWindowPlace(kMiniGameInfoSlot, this, false);
}
void MiniGameInfoPanel::resizeEvent(QResizeEvent*) {
  StoreToolWindowPlace(kMiniGameInfoSlot, this, true);
}
void MiniGameInfoPanel::closeEvent(QCloseEvent* e) {
  // Ignoring the event keeps Qt from closing the window itself. The widget lives on with its texts
  // and its slot, and only gets hidden.
  e->ignore();
  HideClosedToolWindow(this, kMiniGameInfoSlot, kCommandMiniGameInfo);
}

// --- tutorial window ---

MiniGameTutorialWindow::MiniGameTutorialWindow(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName("miniGameTutorial");
  setWindowTitle("Mini Games Tutorial");
  setMinimumSize(274, 145);
  setMaximumSize(350, 450);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(5, 5, 5, 5);
  text_ = MakeText(kTutorialTextControl, this);
  text_->setMinimumHeight(40);
  layout->addWidget(text_, 1);
  next_ = new QPushButton(QString::fromStdString(LoadText(48403)), this);
  next_->setObjectName(ControlName(kTutorialNextButton));
  next_->setFixedSize(80, 20);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(next_);
  row->addSpacing(1);
  layout->addLayout(row);
  // The handler is read at the time of the click, so it may be set or replaced long after the
  // window was made.
  connect(next_, &QPushButton::clicked, this, [] {
    if (PendingTutorialCommand()) PendingTutorialCommand()(kTutorialNextButton);
  });
  // Only the interval is set here; the timer stands still until setBlinking(true).
  blink_.setInterval(kBlinkMs);
  connect(&blink_, &QTimer::timeout, this, &MiniGameTutorialWindow::blinkStep);
}

MiniGameTutorialWindow::~MiniGameTutorialWindow() {
  Unregister(this, kMiniGameTutorialSlot);
}

// Switching on twice leaves the running timer alone, so repeated calls do not delay the next step.
// Switching off must restore the text, because the timer may stop while the button is blank.
void MiniGameTutorialWindow::setBlinking(bool on) {
  if (on) {
    if (!blink_.isActive()) blink_.start();
    return;
  }
  blink_.stop();
  next_->setText(QString::fromStdString(LoadText(48403)));
}

void MiniGameTutorialWindow::blinkStep() {
  // The button's own text is the blink state: when it equals the loaded text it turns blank, and
  // anything else turns back into that text. The first step after a start therefore blanks it.
  const QString next = QString::fromStdString(LoadText(48403));
  next_->setText(next_->text() == next ? QStringLiteral(" ") : next);
}

bool MiniGameTutorialWindow::event(QEvent* e) {
  return AnswerToolLayoutMessage(e, kMiniGameTutorialSlot) || QWidget::event(e);
}
void MiniGameTutorialWindow::moveEvent(QMoveEvent*) {
  StoreToolWindowPlace(kMiniGameTutorialSlot, this, false);
}
void MiniGameTutorialWindow::resizeEvent(QResizeEvent*) {
  StoreToolWindowPlace(kMiniGameTutorialSlot, this, true);
}
void MiniGameTutorialWindow::closeEvent(QCloseEvent* e) {
  e->ignore();
  HideClosedToolWindow(this, kMiniGameTutorialSlot, kCommandMiniGameTutorial);
}

// --- description window ---

MiniGameDescriptionWindow::MiniGameDescriptionWindow(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName("miniGameDescription");
  setWindowTitle("Mini Games Description");
  setMinimumSize(200, 145);
  setMaximumSize(350, 450);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  text_ = MakeText(kDescriptionTextControl, this);
  layout->addWidget(text_);
}

MiniGameDescriptionWindow::~MiniGameDescriptionWindow() {
  Unregister(this, kMiniGameDescriptionSlot);
}

bool MiniGameDescriptionWindow::event(QEvent* e) {
  return AnswerToolLayoutMessage(e, kMiniGameDescriptionSlot) || QWidget::event(e);
}
void MiniGameDescriptionWindow::moveEvent(QMoveEvent*) {
  StoreToolWindowPlace(kMiniGameDescriptionSlot, this, false);
}
void MiniGameDescriptionWindow::resizeEvent(QResizeEvent*) {
  StoreToolWindowPlace(kMiniGameDescriptionSlot, this, true);
}
void MiniGameDescriptionWindow::closeEvent(QCloseEvent* e) {
  e->ignore();
  HideClosedToolWindow(this, kMiniGameDescriptionSlot, kCommandMiniGameDescription);
}

// --- creation and the operations ---

void CreateMiniGameWindows(QWidget* parent) {
  // Without a parent nothing is made. Each window is tested by itself, so a second call makes only
  // those that are gone. The parent owns them; the QPointers just watch.
  if (parent == nullptr) return;
  if (OpenInfoPanel().isNull()) {
    OpenInfoPanel() = new MiniGameInfoPanel(parent);
    OpenInfoPanel()->hide();
    RegisterWindow(kMiniGameInfoSlot, OpenInfoPanel().data());
  }
  if (OpenTutorialWindow().isNull()) {
    OpenTutorialWindow() = new MiniGameTutorialWindow(parent);
    OpenTutorialWindow()->hide();
    RegisterWindow(kMiniGameTutorialSlot, OpenTutorialWindow().data());
  }
  if (OpenDescriptionWindow().isNull()) {
    OpenDescriptionWindow() = new MiniGameDescriptionWindow(parent);
    OpenDescriptionWindow()->hide();
    RegisterWindow(kMiniGameDescriptionSlot, OpenDescriptionWindow().data());
  }
}

// Works also when a window was never made or went with its parent, since deleting null does
// nothing. Afterwards the pointers are null and CreateMiniGameWindows can make new windows.
void DestroyMiniGameWindows() {
  delete OpenInfoPanel().data();
  delete OpenTutorialWindow().data();
  delete OpenDescriptionWindow().data();
}

MiniGameInfoPanel* TheMiniGameInfoPanel() {
  return OpenInfoPanel().data();
}
MiniGameTutorialWindow* TheMiniGameTutorialWindow() {
  return OpenTutorialWindow().data();
}
MiniGameDescriptionWindow* TheMiniGameDescriptionWindow() {
  return OpenDescriptionWindow().data();
}

// Reads the current type, so the type must be set before the call. The show() undoes an earlier
// HideMiniGameInfo.
void ShowMiniGameName() {
  if (OpenInfoPanel().isNull()) return;
  QLabel* name = OpenInfoPanel()->control(kInfoNameControl);
  const std::string text = MiniGameName(CurrentMiniGameType());
  name->setText(text.empty() ? QStringLiteral(" ") : QString::fromStdString(text));
  name->show();
}

void ShowMiniGameLevel(int level) {
  if (OpenInfoPanel().isNull()) return;
  QLabel* label = OpenInfoPanel()->control(kInfoLevelControl);
  label->setText(QString::number(level));
  label->show();
}

// Rows count from 1 but the ids from the first control: row 3 uses caption 5902 + 3 - 1 = 5904 and
// value 5898 + 3 - 1 = 5900.
void SetMiniGameInfoRow(int row, const std::string& label, const std::string& value) {
  if (OpenInfoPanel().isNull() || row < 1 || row > 4) return;
  QLabel* caption = OpenInfoPanel()->control(kInfoFirstLabelControl + row - 1);
  QLabel* shown = OpenInfoPanel()->control(kInfoFirstValueControl + row - 1);
  caption->setText(QString::fromStdString(label));
  shown->setText(QString::fromStdString(value));
  caption->show();
  shown->show();
}

// Hides the labels without emptying them, so an old text comes back if a label is shown before it
// is set anew. The fixed captions and the boxes stay visible.
void HideMiniGameInfo() {
  if (OpenInfoPanel().isNull()) return;
  OpenInfoPanel()->control(kInfoNameControl)->hide();
  OpenInfoPanel()->control(kInfoLevelControl)->hide();
  for (int row = 0; row < 4; ++row) {
    OpenInfoPanel()->control(kInfoFirstValueControl + row)->hide();
    OpenInfoPanel()->control(kInfoFirstLabelControl + row)->hide();
  }
}

// A text given while there is no window is dropped, not kept for a window made later.
void SetMiniGameTutorialText(const std::string& text) {
  if (!OpenTutorialWindow().isNull())
    OpenTutorialWindow()->text()->setPlainText(QString::fromStdString(text));
}

void SetMiniGameNextBlinking(bool blink) {
  if (!OpenTutorialWindow().isNull()) OpenTutorialWindow()->setBlinking(blink);
}

void SetMiniGameDescription(const std::string& text) {
  if (!OpenDescriptionWindow().isNull())
    OpenDescriptionWindow()->text()->setPlainText(QString::fromStdString(text));
}

// Replaces the handler set before; an empty one makes the button and TutorialWindowCommand do
// nothing.
void SetTutorialCommandHandler(TutorialCommand handler) {
  PendingTutorialCommand() = std::move(handler);
}

void TutorialWindowCommand(int command) {
  if (PendingTutorialCommand()) PendingTutorialCommand()(command);
}

}  // namespace qv
