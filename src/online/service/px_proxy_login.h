// The log-in of a group-server link through a router proxy: connect to the
// proxy, log in (LOGIN), ask for a wait module (JOINWAITMODULE), reconnect to
// the wait module named in the answer, log in there (LOGINWAITMODULE), and
// from then on exchange module messages (id 204) on that connection. Each
// step's answer goes to a listener; held-back module messages wait until
// the log-in is complete.
//
// PxLog writes a connection's traffic to the standard error stream for
// debugging; bodies of log-ins and account requests never appear in it
// (the message dumps hide them).
#pragma once

#include <cstdint>
#include <cstdio>
#include <list>
#include <memory>
#include <set>
#include <string>

#include "online/service/px_message_connection.h"

namespace qv {

// The longest wait-module login text and host name an answer may carry.
inline constexpr std::size_t kPxWaitLoginLength = 15;
inline constexpr std::size_t kPxWaitHostLength = 131;

class PxLog {
 public:
  explicit PxLog(int threshold, std::FILE* out = stderr) : threshold_(threshold), out_(out) {}
  void AddId(int id) { ids_.insert(id); }
  void LogText(int level, const std::string& who, const std::string& name, const std::string& tag,
               const std::string& text);
  void LogMessage(int level, const std::string& who, const std::string& name,
                  const std::string& tag, const PxWireMessage& message);

 private:
  std::set<int> ids_;
  int threshold_;
  std::FILE* out_;
};

class PxProxyListener {
 public:
  virtual ~PxProxyListener() = default;
  virtual void OnLoginAnswer(std::uint16_t user, int id, const PxList& answer) = 0;
  virtual void OnJoinWaitModuleAnswer(std::uint16_t user, int id, const PxList& answer) = 0;
  virtual void OnLoginWaitModuleAnswer(std::uint16_t user, int id, const PxList& answer) = 0;
  virtual void OnModuleMessage(std::uint16_t user, std::int16_t subId, std::int32_t value,
                               std::unique_ptr<PxList> list) = 0;
};

class PxProxyLogin : public PxMessageConnection {
 public:
  enum State { kIdle = 0, kLoggingIn = 1, kLoggedIn = 2 };

  PxProxyLogin(const std::string& proxyHost, std::uint16_t proxyPort, PxProxyListener* listener,
               PxLog* log, std::uint16_t user);

  void Disconnect() override;
  bool Login(const std::string& userName, const std::string& gameKey);
  // Queues [sub-id, request number, list] as a module message; the number.
  int QueueModuleMessage(std::int16_t subId, const PxList& list);
  bool Pump(int budgetMs);
  int State() const { return state_; }
  int HeldCount() const { return static_cast<int>(held_.size()); }

 private:
  void Log(const std::string& text);
  void OnAnswer(int id, int answeredId, const PxList& answer);
  void OnJoinWaitModule(int id, const PxList& answer);

  std::string proxyHost_;
  std::uint16_t proxyPort_;
  int state_ = kIdle;
  PxProxyListener* listener_;
  int nextRequest_ = 1;
  struct Held {
    std::uint8_t id;
    PxList body;
  };
  std::list<Held> held_;
  PxLog* log_;
  std::uint16_t user_;
};

}  // namespace qv
