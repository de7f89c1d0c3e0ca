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
#include "platform/qt/app_event.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

QPointer<MiniGameInfoPanel> g_info;
QPointer<MiniGameTutorialWindow> g_tutorial;
QPointer<MiniGameDescriptionWindow> g_description;
TutorialCommand g_tutorialCommand;

constexpr int kBlinkMs = 300;
constexpr const char* kGameNames[] = {"Vezu De Zavor", "Vazoredid Iraza", "Ravezudira",
                                      "Ruzir Idazodudi"};

QString ControlName(int id) {
  return QStringLiteral("control%1").arg(id);
}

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

// The layout message every tool window answers: without lParam it stores
// wParam as its slot value.
bool LayoutMessage(QEvent* e, int slot) {
  if (e->type() != AppMessageEvent::EventType()) return false;
  auto* m = static_cast<AppMessageEvent*>(e);
  if (m->id() != WM_QV_LAYOUT) return false;
  if (m->lParam() == 0) WindowLayoutCommand(kLayoutWriteValue, slot, static_cast<int>(m->wParam()));
  m->setResult(0);
  return true;
}

void Unregister(QWidget* window, int slot) {
  if (WindowBySlot(slot) == window) WindowLayoutCommand(kLayoutForgetWindow, slot, 0);
}

}  // namespace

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
    rows->addWidget(
        MakeLabel(QStringLiteral("Info%1").arg(row + 1), kInfoFirstLabelControl + row, progress),
        row, 0);
    rows->addWidget(MakeLabel("", kInfoFirstValueControl + row, progress), row, 1);
  }
  rows->setColumnStretch(1, 1);
  rows->setRowStretch(4, 1);
  layout->addWidget(progress, 1);
}

MiniGameInfoPanel::~MiniGameInfoPanel() {
  Unregister(this, kMiniGameInfoSlot);
}

QLabel* MiniGameInfoPanel::control(int id) const {
  return findChild<QLabel*>(ControlName(id));
}

bool MiniGameInfoPanel::event(QEvent* e) {
  return LayoutMessage(e, kMiniGameInfoSlot) || QWidget::event(e);
}
void MiniGameInfoPanel::moveEvent(QMoveEvent*) {
  StoreToolWindowPlace(kMiniGameInfoSlot, this, false);
}
void MiniGameInfoPanel::resizeEvent(QResizeEvent*) {
  StoreToolWindowPlace(kMiniGameInfoSlot, this, true);
}
void MiniGameInfoPanel::closeEvent(QCloseEvent* e) {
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
  connect(next_, &QPushButton::clicked, this, [] {
    if (g_tutorialCommand) g_tutorialCommand(kTutorialNextButton);
  });
  blink_.setInterval(kBlinkMs);
  connect(&blink_, &QTimer::timeout, this, &MiniGameTutorialWindow::blinkStep);
}

MiniGameTutorialWindow::~MiniGameTutorialWindow() {
  Unregister(this, kMiniGameTutorialSlot);
}

void MiniGameTutorialWindow::setBlinking(bool on) {
  if (on) {
    if (!blink_.isActive()) blink_.start();
    return;
  }
  blink_.stop();
  next_->setText(QString::fromStdString(LoadText(48403)));
}

void MiniGameTutorialWindow::blinkStep() {
  const QString next = QString::fromStdString(LoadText(48403));
  next_->setText(next_->text() == next ? QStringLiteral(" ") : next);
}

bool MiniGameTutorialWindow::event(QEvent* e) {
  return LayoutMessage(e, kMiniGameTutorialSlot) || QWidget::event(e);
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
  return LayoutMessage(e, kMiniGameDescriptionSlot) || QWidget::event(e);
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
  if (parent == nullptr) return;
  if (g_info.isNull()) {
    g_info = new MiniGameInfoPanel(parent);
    g_info->hide();
    RegisterWindow(kMiniGameInfoSlot, g_info.data());
  }
  if (g_tutorial.isNull()) {
    g_tutorial = new MiniGameTutorialWindow(parent);
    g_tutorial->hide();
    RegisterWindow(kMiniGameTutorialSlot, g_tutorial.data());
  }
  if (g_description.isNull()) {
    g_description = new MiniGameDescriptionWindow(parent);
    g_description->hide();
    RegisterWindow(kMiniGameDescriptionSlot, g_description.data());
  }
}

void DestroyMiniGameWindows() {
  delete g_info.data();
  delete g_tutorial.data();
  delete g_description.data();
}

MiniGameInfoPanel* TheMiniGameInfoPanel() {
  return g_info.data();
}
MiniGameTutorialWindow* TheMiniGameTutorialWindow() {
  return g_tutorial.data();
}
MiniGameDescriptionWindow* TheMiniGameDescriptionWindow() {
  return g_description.data();
}

void ShowMiniGameName() {
  if (g_info.isNull()) return;
  QLabel* name = g_info->control(kInfoNameControl);
  const std::string text = MiniGameName(CurrentMiniGameType());
  name->setText(text.empty() ? QStringLiteral(" ") : QString::fromStdString(text));
  name->show();
}

void ShowMiniGameLevel(int level) {
  if (g_info.isNull()) return;
  QLabel* label = g_info->control(kInfoLevelControl);
  label->setText(QString::number(level));
  label->show();
}

void SetMiniGameInfoRow(int row, const std::string& label, const std::string& value) {
  if (g_info.isNull() || row < 1 || row > 4) return;
  QLabel* caption = g_info->control(kInfoFirstLabelControl + row - 1);
  QLabel* shown = g_info->control(kInfoFirstValueControl + row - 1);
  caption->setText(QString::fromStdString(label));
  shown->setText(QString::fromStdString(value));
  caption->show();
  shown->show();
}

void HideMiniGameInfo() {
  if (g_info.isNull()) return;
  g_info->control(kInfoNameControl)->hide();
  g_info->control(kInfoLevelControl)->hide();
  for (int row = 0; row < 4; ++row) {
    g_info->control(kInfoFirstValueControl + row)->hide();
    g_info->control(kInfoFirstLabelControl + row)->hide();
  }
}

void SetMiniGameTutorialText(const std::string& text) {
  if (!g_tutorial.isNull()) g_tutorial->text()->setPlainText(QString::fromStdString(text));
}

void SetMiniGameNextBlinking(bool blink) {
  if (!g_tutorial.isNull()) g_tutorial->setBlinking(blink);
}

void SetMiniGameDescription(const std::string& text) {
  if (!g_description.isNull()) g_description->text()->setPlainText(QString::fromStdString(text));
}

void SetTutorialCommandHandler(TutorialCommand handler) {
  g_tutorialCommand = std::move(handler);
}

void TutorialWindowCommand(int command) {
  if (g_tutorialCommand) g_tutorialCommand(command);
}

}  // namespace qv
