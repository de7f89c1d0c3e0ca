#include "platform/qt/app_event.h"

#include <QCoreApplication>
#include <QThread>

namespace qv {

QEvent::Type AppMessageEvent::EventType() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

QEvent::Type CommandEvent::EventType() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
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

}  // namespace qv
