// The plumbing between the service connections and the client's modules:
// PxMessage (one received or locally posted message), PxKeyedQueue (a
// module's inbox, read by key rather than strictly in order) and
// PxModuleClient (one link to a server module: the router, a lobby server or
// a service module's server).
//
// The key of a message is what a module's pump dispatches on:
//   38/39 (success, failure)  the request id in element 0 (a one-byte binary,
//                             else a number kept to its low byte)
//   204/209 (module, lobby)   the kind in element 0; for a reply wrapper
//                             [38 or 39, [answered kind, ...]] the answered kind
//   anything else             the message id
// A message whose key cannot be read is dropped when it reaches the head of
// a queue, so that it never stops the messages behind it.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "online/service/px_body.h"
#include "online/service/px_message_connection.h"

namespace qv {

// Keys a consumer takes when it only wants to let go of its current message.
inline constexpr std::uint16_t kPxKeyLobbyLost = 0xFFFD;
inline constexpr std::uint16_t kPxKeyNone = 0xFFFF;

struct PxMessage {
  PxMessage() = default;
  PxMessage(int messageId, const PxList& messageBody, int messageOrigin)
      : id(messageId), body(messageBody), origin(messageOrigin) {}
  int id = 0;
  PxList body;
  int origin = 0;
};

// The message's key; false when it cannot be read.
bool PxMessageKey(const PxMessage& message, std::uint16_t& key);
// The kind of a wrapped (204/209) message: element 0, or for a reply wrapper
// the answered kind; false when it cannot be read.
bool PxWrappedKind(const PxList& body, std::int32_t& kind);

class PxKeyedQueue {
 public:
  void Push(std::unique_ptr<PxMessage> message);
  // The key of the oldest message, 0 when the queue is empty.
  std::uint16_t Peek();
  // The oldest message the key takes, or none.
  std::unique_ptr<PxMessage> Take(std::uint16_t key);
  void Clear();
  int Count();

 private:
  std::mutex lock_;
  std::list<std::unique_ptr<PxMessage>> messages_;
};

class PxModuleClient {
 public:
  // Opens a stream connection to host:port; keepAliveSeconds as the
  // connection's keep-alive, originTag stamped on every message received.
  bool Connect(const std::string& host, std::uint16_t port, int keepAliveSeconds, int originTag,
               int extra);
  // Waits (at most 5 s) for the key exchange that secures the connection.
  bool StartSecureSession();
  void Close() { connection_.reset(); }
  bool Disconnect() {
    Close();
    return true;
  }
  bool IsConnected() const { return connection_ && connection_->IsConnected() && !dead_; }
  bool IsSecure() const { return connection_ && connection_->IsSecure(); }
  bool SendRequest(std::uint8_t id, std::uint8_t flag, const PxList& body);
  // Refused until the connection's session is secure.
  bool SendSecure(std::uint8_t id, std::uint8_t flag, const PxList& body);
  std::unique_ptr<PxMessage> Receive();
  PxMessageConnection* Connection() { return connection_.get(); }
  void PinRouterKey(const std::string& fingerprint) { pin_ = fingerprint; }
  int Origin() const { return origin_; }
  const std::string& Host() const { return host_; }
  std::uint16_t Port() const { return port_; }

 private:
  bool Flush();

  std::unique_ptr<PxMessageConnection> connection_;
  int origin_ = 0;
  int extra_ = 0;
  std::string host_;
  std::uint16_t port_ = 0;
  std::string pin_;
  bool dead_ = false;
};

}  // namespace qv
