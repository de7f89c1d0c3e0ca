#include "platform/qt/modality.h"
#include "platform/gui_thread.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace qv {
namespace {

struct ModalState {
  int depth = 0;
  int flag = 1;
  // Entry k: the window that was active when depth k + 2 was entered.
  std::vector<QPointer<QWidget>> stack;
  QPointer<QWidget> mainFrame;
  std::function<void(bool)> outermost;
  ModalPauseHook pause;
};

ModalState& State() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static ModalState state;
  return state;
}

QWidget* LastActivePopup() {
  QWidget* active = QApplication::activeModalWidget();
  if (active == nullptr) active = QApplication::activeWindow();
  if (active == nullptr) active = State().mainFrame;
  return active;
}

}  // namespace

void SetModalMainWindow(QWidget* mainFrame) {
  State().mainFrame = mainFrame;
}

void SetOutermostModalHook(std::function<void(bool enable)> hook) {
  State().outermost = std::move(hook);
}

void SetModalState(int enable) {
  ModalState& state = State();
  state.flag = enable;
  if (enable == 0) {
    ++state.depth;
    if (state.depth > 1) {
      // Qt's application-modal dialogs block input to this window by
      // themselves; it is only remembered, to get the focus back.
      state.stack.emplace_back(LastActivePopup());
      return;
    }
  } else {
    if (state.depth == 0) return;
    --state.depth;
    if (state.depth > 0) {
      QPointer<QWidget> popup;
      if (!state.stack.empty()) {
        popup = state.stack.back();
        state.stack.pop_back();
      }
      if (popup) {
        popup->setEnabled(true);
        popup->activateWindow();
        popup->setFocus();
      }
      return;
    }
  }
  if (state.outermost) state.outermost(enable != 0);
}

void ResetModalState() {
  State().stack.clear();
  State().depth = 1;
  SetModalState(1);
}

int ModalDepth() {
  return State().depth;
}

int ModalFlag() {
  return State().flag;
}

QWidget* ActiveModalWindow() {
  const ModalState& state = State();
  if (state.depth == 0) return nullptr;
  if (state.depth == 1) return QApplication::activeWindow();
  const std::size_t index = static_cast<std::size_t>(state.depth - 2);
  return index < state.stack.size() ? state.stack[index].data() : nullptr;
}

void RaiseModalWindows(QWidget* window) {
  for (const QPointer<QWidget>& popup : State().stack)
    if (popup) popup->raise();
  if (window != nullptr) window->raise();
}

void SetModalPauseHook(ModalPauseHook hook) {
  State().pause = std::move(hook);
}

std::function<void()> PauseGameForModalWindow(ModalPauseRule rule) {
  return State().pause ? State().pause(rule) : std::function<void()>{};
}

int RunModalDialog(QDialog* dialog, bool pauseGame, ModalPauseRule rule) {
  if (dialog == nullptr) return -1;
  SetModalState(0);
  std::function<void()> restore;
  if (pauseGame) restore = PauseGameForModalWindow(rule);
  const int result = dialog->exec();  // the dialog may be gone afterwards
  SetModalState(1);
  if (restore) restore();
  return result;
}

}  // namespace qv
