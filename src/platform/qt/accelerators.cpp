#include "platform/qt/accelerators.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

#include "app/room_ids.h"
#include "platform/gui_thread.h"
#include "platform/qt/app_event.h"

namespace qv {
namespace {

struct AcceleratorState {
  const AcceleratorTable* current = nullptr;
  const AcceleratorTable* savedGeneral = nullptr;
  const AcceleratorTable* savedMenuLoop = nullptr;
  int rememberedRoom = kNoRoomYet;
  QPointer<QObject> target;
  std::function<int()> currentRoom;
  std::function<bool(int)> commandReady;
};

AcceleratorState& State() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static AcceleratorState state;
  return state;
}

int RoomNow() {
  return State().currentRoom ? State().currentRoom() : kNoRoomYet;
}

class AcceleratorFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || State().current == nullptr || !State().target)
      return QObject::eventFilter(watched, event);
    // Key events reach the filter once per widget on their way up; only the
    // first delivery (to the focus widget) counts.
    if (watched->isWidgetType() && watched != QApplication::focusWidget() &&
        QApplication::focusWidget() != nullptr)
      return false;
    if (QApplication::activeModalWidget() != nullptr) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const int command = AcceleratorCommand(key->keyCombination());
    if (command == 0) return false;
    if (State().commandReady && !State().commandReady(command)) return true;
    SendCommand(State().target, command);
    return true;
  }
};

}  // namespace

void SetCurrentAccelerators(const AcceleratorTable* table) {
  State().current = table;
}

const AcceleratorTable* CurrentAccelerators() {
  return State().current;
}

void SetAcceleratorTarget(QObject* target) {
  State().target = target;
}

void SetAcceleratorRoomSource(std::function<int()> currentRoom) {
  State().currentRoom = std::move(currentRoom);
}

void SetAcceleratorCommandGate(std::function<bool(int command)> ready) {
  State().commandReady = std::move(ready);
}

int SetAcceleratorsActive(bool active, bool forMenuLoop) {
  AcceleratorState& state = State();
  const AcceleratorTable*& slot = forMenuLoop ? state.savedMenuLoop : state.savedGeneral;
  if (!active) {
    if (state.current == nullptr) return 0;
    slot = state.current;
    state.rememberedRoom = RoomNow();
    state.current = nullptr;
    return state.rememberedRoom;
  }
  if (RoomNow() == state.rememberedRoom && slot != nullptr) {
    state.current = slot;
    slot = nullptr;
  }
  return 0;
}

int AcceleratorCommand(QKeyCombination key) {
  const AcceleratorTable* table = State().current;
  if (table == nullptr) return 0;
  for (const Accelerator& entry : *table)
    if (entry.key == key) return entry.command;
  return 0;
}

bool IsEditWidget(const QWidget* widget) {
  return qobject_cast<const QLineEdit*>(widget) != nullptr ||
         qobject_cast<const QTextEdit*>(widget) != nullptr ||
         qobject_cast<const QPlainTextEdit*>(widget) != nullptr ||
         qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

void InstallAcceleratorFilter(QApplication* app) {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static QPointer<QApplication> installedOn;
  if (installedOn == app) return;
  installedOn = app;
  auto* filter = new AcceleratorFilter(app);
  app->installEventFilter(filter);
  QObject::connect(app, &QApplication::focusChanged, filter, [](QWidget* old, QWidget* now) {
    const int room = RoomNow();
    if (room == 6 || room == 8 || room == 9 || room == 10) return;
    const bool wasEdit = IsEditWidget(old);
    const bool isEdit = IsEditWidget(now);
    if (isEdit && !wasEdit) SetAcceleratorsActive(false, false);
    if (wasEdit && !isEdit) SetAcceleratorsActive(true, false);
  });
}

void ResetAccelerators() {
  std::function<int()> source = std::move(State().currentRoom);
  std::function<bool(int)> gate = std::move(State().commandReady);
  State() = AcceleratorState{};
  State().currentRoom = std::move(source);
  State().commandReady = std::move(gate);
}

}  // namespace qv
