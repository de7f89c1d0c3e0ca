// Private window messages and menu commands as Qt events. One registered event
// type carries the message id with its two parameters and the receiver's
// answer; another carries a menu command. Sending happens at once on the main
// thread; posting works from any thread and is delivered by the main loop.
// What a message carries beyond two numbers travels as a typed payload, read
// through the accessor of its message; a payload of another type reads as none.
#pragma once

#include <QEvent>
#include <QObject>
#include <any>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/app_messages.h"

namespace qv {

class AppMessageEvent : public QEvent {
 public:
  AppMessageEvent(std::uint32_t id, std::uintptr_t wParam, std::intptr_t lParam,
                  std::any payload = {})
      : QEvent(EventType()),
        id_(id),
        wParam_(wParam),
        lParam_(lParam),
        payload_(std::move(payload)) {}
  static QEvent::Type EventType();

  std::uint32_t id() const { return id_; }
  std::uintptr_t wParam() const { return wParam_; }
  std::intptr_t lParam() const { return lParam_; }
  // The payload when it is a T: the sender's own record (a message sent now,
  // which the receiver may fill in) or the copy a posted message owns. Null
  // for no payload or one of another type.
  template <class T>
  T* payload() {
    using Plain = std::remove_const_t<T>;
    if (Plain** sent = std::any_cast<Plain*>(&payload_)) return *sent;
    if (T** sentConst = std::any_cast<T*>(&payload_)) return *sentConst;
    return std::any_cast<Plain>(&payload_);
  }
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
  std::any payload_;
  std::intptr_t result_ = 0;
};

// The payload of a message when the event is that message and carries a T;
// the accessor each message with a payload is read through.
template <class T>
T* MessagePayload(AppMessageEvent& event, std::uint32_t id) {
  return event.id() == id ? event.payload<T>() : nullptr;
}

// A menu command (the command id with its source word). A command that takes
// more than a number (a text, a game) carries it as its typed payload, which
// the command's handler reads through the command's accessor while the
// command runs (CommandPayloadOf).
class CommandEvent : public QEvent {
 public:
  explicit CommandEvent(int command, std::intptr_t lParam = 0, std::any payload = {})
      : QEvent(EventType()), command_(command), lParam_(lParam), payload_(std::move(payload)) {}
  static QEvent::Type EventType();

  int command() const { return command_; }
  std::intptr_t lParam() const { return lParam_; }
  const std::any& payload() const { return payload_; }
  bool handled() const { return handled_; }
  void setHandled(bool handled) { handled_ = handled; }
  CommandEvent* clone() const override { return new CommandEvent(*this); }

 private:
  int command_;
  std::intptr_t lParam_;
  std::any payload_;
  bool handled_ = false;
};

// Makes a command's payload readable (CommandPayloadOf) for the life of the
// scope: the receiver of a command sets it around the command's dispatch.
// GUI thread only; a command run inside another gets the outer payload back
// when its scope ends.
class CommandPayloadScope {
 public:
  CommandPayloadScope(int command, const std::any& payload);
  ~CommandPayloadScope();
  CommandPayloadScope(const CommandPayloadScope&) = delete;
  CommandPayloadScope& operator=(const CommandPayloadScope&) = delete;

 private:
  int outerCommand_;
  const std::any* outerPayload_;
};
// The payload of the command under way when it is that command and carries
// a T; null otherwise (no command, another command, no payload, another type).
const std::any* CommandPayloadInCall(int command);
template <class T>
const T* CommandPayloadOf(int command) {
  const std::any* payload = CommandPayloadInCall(command);
  return payload != nullptr ? std::any_cast<T>(payload) : nullptr;
}

// Delivers the message now and answers the receiver's result (0 for a null
// receiver). Main thread only; called from another thread it posts instead
// and answers 0.
std::intptr_t SendAppMessage(QObject* receiver, std::uint32_t id, std::uintptr_t wParam = 0,
                             std::intptr_t lParam = 0, std::any payload = {});
// Queues the message for the receiver; false for a null receiver. Any thread.
bool PostAppMessage(QObject* receiver, std::uint32_t id, std::uintptr_t wParam = 0,
                    std::intptr_t lParam = 0, std::any payload = {});
// Sends the message with the record as its payload; the receiver reads it in
// place and may fill it in before the call returns. From another thread the
// message is posted with a copy of the record, and answers 0.
template <class T>
std::intptr_t SendAppMessageWith(QObject* receiver, std::uint32_t id, T& record,
                                 std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
// Delivers a menu command now; true when a receiver handled it.
bool SendCommand(QObject* receiver, int command, std::intptr_t lParam = 0);
bool PostCommand(QObject* receiver, int command, std::intptr_t lParam = 0);
// The same with the command's payload (the posted event owns it). Posting
// works from any thread.
bool SendCommandWith(QObject* receiver, int command, std::any payload);
bool PostCommandWith(QObject* receiver, int command, std::any payload);

bool IsMainThread();

template <class T>
std::intptr_t SendAppMessageWith(QObject* receiver, std::uint32_t id, T& record,
                                 std::uintptr_t wParam, std::intptr_t lParam) {
  if (!IsMainThread())
    return PostAppMessage(receiver, id, wParam, lParam, std::remove_const_t<T>(record)), 0;
  return SendAppMessage(receiver, id, wParam, lParam, &record);
}

}  // namespace qv
