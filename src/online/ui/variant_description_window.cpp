/*
 * Keeps at most one tool window alive through a guarded pointer, which Qt clears when the widget
 * is destroyed, whether by DestroyVariantDescriptionWindow or by its parent. Creation registers
 * the window under its slot, and the layout, move, resize and close events go to the shared
 * tool-window helpers with that same slot. ShowVariantDescription only fills and shows an existing
 * window, so the hooks added by InstallVariantDescriptionWindow must have run before it can
 * succeed.
 */
#include "online/ui/variant_description_window.h"

#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "app/command_ids.h"
#include "app/text_table.h"
#include "app/window_slot_ids.h"
#include "board/panels/panel_hooks.h"
#include "chess/variants.h"
#include "platform/app_messages.h"
#include "platform/gui_thread.h"
#include "platform/qt/app_event.h"
#include "shell/main_frame.h"
#include "shell/room_menus.h"
#include "shell/startup.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

constexpr int kSlot = kReservedSlot50;

// The GUI thread's alone (checked in the check build).
QPointer<VariantDescriptionWindow>& OpenWindow() {
  QV_ASSERT_GUI_THREAD();
  static QPointer<VariantDescriptionWindow> window;
  return window;
}

}  // namespace

VariantDescriptionWindow::VariantDescriptionWindow(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName("variantDescription");
  setWindowTitle("Chess Variant Description");
  setMinimumSize(200, 145);
  setMaximumSize(400, 350);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  text_ = new QPlainTextEdit(this);
  text_->setObjectName(QStringLiteral("control%1").arg(kVariantDescriptionText));
  text_->setReadOnly(true);
  layout->addWidget(text_);
}

VariantDescriptionWindow::~VariantDescriptionWindow() {
  // The slot is given up only while it still holds this window, so another window registered there
  // meanwhile stays.
  if (WindowBySlot(kSlot) == this) WindowLayoutCommand(kLayoutForgetWindow, kSlot, 0);
}

bool VariantDescriptionWindow::event(QEvent* e) {
  return AnswerToolLayoutMessage(e, kSlot) || QWidget::event(e);
}

void VariantDescriptionWindow::moveEvent(QMoveEvent*) {
  StoreToolWindowPlace(kSlot, this, false);
}

void VariantDescriptionWindow::resizeEvent(QResizeEvent*) {
  StoreToolWindowPlace(kSlot, this, true);
}

void VariantDescriptionWindow::closeEvent(QCloseEvent* e) {
  // Ignoring the event stops Qt from closing the widget; the helper hides it instead, so the
  // object stays for the next show.
  e->ignore();
  HideClosedToolWindow(this, kSlot, kCommandMiniGameWindow50);
}

void CreateVariantDescriptionWindow(QWidget* parent) {
  if (parent == nullptr || !OpenWindow().isNull()) return;
  OpenWindow() = new VariantDescriptionWindow(parent);
  OpenWindow()->hide();
  RegisterWindow(kSlot, OpenWindow().data());
}

void DestroyVariantDescriptionWindow() {
  // Deleting null does nothing, and the guarded pointer empties itself, so a later create call can
  // make a new window.
  delete OpenWindow().data();
}

VariantDescriptionWindow* TheVariantDescriptionWindow() {
  return OpenWindow().data();
}

bool ShowVariantDescription(int type) {
  VariantDescriptionWindow* window = OpenWindow().data();
  const int textId = VariantDescriptionTextId(type);
  if (window == nullptr || textId == 0) return false;
  window->Text()->setPlainText(QString::fromStdString(LoadText(textId)));
  CheckMenuCommand(TheMainFrame(), kCommandMiniGameWindow50);
  ShowWindowSlot(kSlot, kShowShow);
  return true;
}

void InstallVariantDescriptionWindow() {
  StartupServices& startup = TheStartupServices();
  // The earlier hook is captured by value and run first, so installers chain instead of replacing
  // each other.
  startup.createToolWindows = [create = startup.createToolWindows] {
    if (create) create();
    CreateVariantDescriptionWindow(WindowBySlot(kMainFrameSlot));
  };
  startup.destroyToolWindows = [destroy = startup.destroyToolWindows] {
    if (destroy) destroy();
    DestroyVariantDescriptionWindow();
  };
}

}  // namespace qv
