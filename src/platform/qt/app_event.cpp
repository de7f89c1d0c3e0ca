#include "platform/qt/app_event.h"

#include <QCoreApplication>
#include <QThread>

#include "platform/gui_thread.h"

namespace qv {

QEvent::Type AppMessageEvent::EventType() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

QEvent::Type CommandEvent::EventType() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

namespace {

// The command whose payload is readable now. GUI thread only: commands are
// dispatched there.
struct CommandInCall {
  int command = 0;
  const std::any* payload = nullptr;
};
CommandInCall& CurrentCommand() {
  static CommandInCall current;
  QV_ASSERT_GUI_THREAD();
  return current;
}

}  // namespace

CommandPayloadScope::CommandPayloadScope(int command, const std::any& payload) {
  CommandInCall& current = CurrentCommand();
  outerCommand_ = current.command;
  outerPayload_ = current.payload;
  current = {command, &payload};
}

CommandPayloadScope::~CommandPayloadScope() {
  CurrentCommand() = {outerCommand_, outerPayload_};
}

const std::any* CommandPayloadInCall(int command) {
  const CommandInCall& current = CurrentCommand();
  if (current.command != command || current.payload == nullptr || !current.payload->has_value())
    return nullptr;
  return current.payload;
}

bool IsMainThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

std::intptr_t SendAppMessage(QObject* receiver, std::uint32_t id, std::uintptr_t wParam,
                             std::intptr_t lParam, std::any payload) {
  if (receiver == nullptr) return 0;
  if (!IsMainThread()) {
    PostAppMessage(receiver, id, wParam, lParam, std::move(payload));
    return 0;
  }
  AppMessageEvent event(id, wParam, lParam, std::move(payload));
  event.ignore();
  QCoreApplication::sendEvent(receiver, &event);
  return event.result();
}

bool PostAppMessage(QObject* receiver, std::uint32_t id, std::uintptr_t wParam,
                    std::intptr_t lParam, std::any payload) {
  if (receiver == nullptr) return false;
  QCoreApplication::postEvent(receiver,
                              new AppMessageEvent(id, wParam, lParam, std::move(payload)));
  return true;
}

bool SendCommand(QObject* receiver, int command, std::intptr_t lParam) {
  if (receiver == nullptr) return false;
  CommandEvent event(command, lParam);
  QCoreApplication::sendEvent(receiver, &event);
  return event.handled();
}

bool PostCommand(QObject* receiver, int command, std::intptr_t lParam) {
  if (receiver == nullptr) return false;
  QCoreApplication::postEvent(receiver, new CommandEvent(command, lParam));
  return true;
}

bool SendCommandWith(QObject* receiver, int command, std::any payload) {
  if (receiver == nullptr) return false;
  CommandEvent event(command, 0, std::move(payload));
  QCoreApplication::sendEvent(receiver, &event);
  return event.handled();
}

bool PostCommandWith(QObject* receiver, int command, std::any payload) {
  if (receiver == nullptr) return false;
  QCoreApplication::postEvent(receiver, new CommandEvent(command, 0, std::move(payload)));
  return true;
}

}  // namespace qv
