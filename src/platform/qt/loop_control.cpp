#include "platform/qt/loop_control.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <atomic>

namespace qv {
namespace {

std::atomic<bool> g_running{true};
std::atomic<int> g_quitCode{0};

class QuitEvent : public QEvent {
 public:
  explicit QuitEvent(int code) : QEvent(EventType()), code_(code) {}
  static QEvent::Type EventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }
  int code() const { return code_; }

 private:
  int code_;
};

// Lives on the application's thread; receives the quit message.
class QuitReceiver : public QObject {
 public:
  bool event(QEvent* event) override {
    if (event->type() == QuitEvent::EventType()) {
      g_quitCode = static_cast<QuitEvent*>(event)->code();
      g_running = false;
      return true;
    }
    return QObject::event(event);
  }
};

QObject* Receiver() {
  // Created on first use and moved to the application's thread, so that a
  // worker may post the first quit too. It lives as long as the process.
  static QuitReceiver* receiver = [] {
    auto* created = new QuitReceiver;
    if (QCoreApplication* app = QCoreApplication::instance()) created->moveToThread(app->thread());
    return created;
  }();
  return receiver;
}

}  // namespace

void PostQuitMessage(int code) {
  if (QCoreApplication::instance() == nullptr) {
    g_quitCode = code;
    g_running = false;
    return;
  }
  QCoreApplication::postEvent(Receiver(), new QuitEvent(code));
}

bool MainLoopRunning() {
  return g_running;
}

void SetMainLoopRunning(bool running) {
  g_running = running;
  if (running) g_quitCode = 0;
}

int QuitCode() {
  return g_quitCode;
}

}  // namespace qv
