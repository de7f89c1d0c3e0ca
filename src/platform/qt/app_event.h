// Private window messages and menu commands as Qt events. One registered event
// type carries the message id with its two parameters and the receiver's
// answer; another carries a menu command. Sending happens at once on the main
// thread; posting works from any thread and is delivered by the main loop.
#pragma once

#include <QEvent>
#include <QObject>
#include <cstdint>

#include "platform/app_messages.h"

namespace qv {

class AppMessageEvent : public QEvent {
 public:
  AppMessageEvent(std::uint32_t id, std::uintptr_t wParam, std::intptr_t lParam)
      : QEvent(EventType()), id_(id), wParam_(wParam), lParam_(lParam) {}
  static QEvent::Type EventType();

  std::uint32_t id() const { return id_; }
  std::uintptr_t wParam() const { return wParam_; }
  std::intptr_t lParam() const { return lParam_; }
  std::intptr_t result() const { return result_; }
  // The receiver's answer; setting it also marks the event accepted.
  void setResult(std::intptr_t value) {
    result_ = value;
    accept();
  }
  AppMessageEvent* clone() const override { return new AppMessageEvent(*this); }

 private:
  std::uint32_t id_;
  std::uintptr_t wParam_;
  std::intptr_t lParam_;
  std::intptr_t result_ = 0;
};

// A menu command (the command id with its source word).
class CommandEvent : public QEvent {
 public:
  explicit CommandEvent(int command, std::intptr_t lParam = 0)
      : QEvent(EventType()), command_(command), lParam_(lParam) {}
  static QEvent::Type EventType();

  int command() const { return command_; }
  std::intptr_t lParam() const { return lParam_; }
  bool handled() const { return handled_; }
  void setHandled(bool handled) { handled_ = handled; }
  CommandEvent* clone() const override { return new CommandEvent(*this); }

 private:
  int command_;
  std::intptr_t lParam_;
  bool handled_ = false;
};

// Delivers the message now and answers the receiver's result (0 for a null
// receiver). Main thread only; called from another thread it posts instead
// and answers 0.
std::intptr_t SendAppMessage(QObject* receiver, std::uint32_t id, std::uintptr_t wParam = 0,
                             std::intptr_t lParam = 0);
// Queues the message for the receiver; false for a null receiver. Any thread.
bool PostAppMessage(QObject* receiver, std::uint32_t id, std::uintptr_t wParam = 0,
                    std::intptr_t lParam = 0);
// Delivers a menu command now; true when a receiver handled it.
bool SendCommand(QObject* receiver, int command, std::intptr_t lParam = 0);
bool PostCommand(QObject* receiver, int command, std::intptr_t lParam = 0);

bool IsMainThread();

}  // namespace qv
