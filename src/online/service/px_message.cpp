/*
 * Sorts received messages by a 16-bit key and wraps one server link. PxModuleClient polls its
 * connection, turns list frames into PxMessage objects stamped with the origin, and stays unusable
 * after a failed poll until the next Connect. PxKeyedQueue holds messages under a mutex: Peek
 * reports the key of the oldest readable one, and Take removes the first that a given key matches,
 * which need not be the oldest.
 */
#include "online/service/px_message.h"

#include <chrono>
#include <thread>

#include "online/service/px_frame.h"

namespace qv {
namespace {

// A request id as answers carry it: a one-byte binary, else a number.
bool ReadRequestId(const PxList& body, std::uint16_t& id) {
  const PxBinary* binary = body.GetBinaryValue(0);
  if (binary && binary->Length() == 1) {
    id = binary->Bytes()[0];
    return true;
  }
  std::int32_t number = 0;
  if (!body.GetInt(0, number)) return false;
  // The low byte is what counts: 258 reads as request 2.
  id = static_cast<std::uint16_t>(number & 0xFF);
  return true;
}

bool IsWrapped(int id) {
  return id == kPxModuleMessage || id == kPxLobbyMessage;
}

bool IsAnswer(std::int32_t kind) {
  return kind == kPxSuccess || kind == kPxFail;
}

// Whether the key takes the message (the four tests in their order).
bool Matches(const PxMessage& message, std::uint16_t key) {
  // A wrapped message answers to several keys: 204 with body [38, [12, ...]] is taken by 38, by 12
  // or by 204.
  if (IsWrapped(message.id)) {
    std::int16_t kind = 0;
    if (message.body.GetShort(0, kind)) {
      if (static_cast<std::uint16_t>(kind) == key) return true;
      const PxList* answer = message.body.GetList(1);
      std::int16_t answered = 0;
      if (IsAnswer(kind) && answer && answer->GetShort(0, answered) &&
          static_cast<std::uint16_t>(answered) == key)
        return true;
    }
  }
  if (message.id == key) return true;
  std::uint16_t request = 0;
  // An answer is taken by its own id or by its request id, so 38 for request 7 goes to key 38 or
  // key 7.
  return IsAnswer(message.id) && ReadRequestId(message.body, request) && request == key;
}

}  // namespace

bool PxWrappedKind(const PxList& body, std::int32_t& kind) {
  if (!body.GetInt(0, kind)) return false;
  if (!IsAnswer(kind)) return true;
  const PxList* answer = body.GetList(1);
  // The answered kind overwrites the 38 or 39 read above. Without an inner list the result is
  // false while kind still holds 38 or 39, so callers must test the result.
  return answer && answer->GetInt(0, kind);
}

bool PxMessageKey(const PxMessage& message, std::uint16_t& key) {
  if (IsWrapped(message.id)) {
    std::int32_t kind = 0;
    if (!PxWrappedKind(message.body, kind)) return false;
    key = static_cast<std::uint16_t>(kind);
    // Zero is refused because Peek uses it to report an empty queue.
    return key != 0;
  }
  if (IsAnswer(message.id)) return ReadRequestId(message.body, key) && key != 0;
  key = static_cast<std::uint16_t>(message.id);
  return key != 0;
}

void PxKeyedQueue::Push(std::unique_ptr<PxMessage> message) {
  if (!message) return;
  std::lock_guard<std::mutex> guard(lock_);
  messages_.push_back(std::move(message));
}

std::uint16_t PxKeyedQueue::Peek() {
  std::lock_guard<std::mutex> guard(lock_);
  while (!messages_.empty()) {
    std::uint16_t key = 0;
    if (PxMessageKey(*messages_.front(), key)) return key;
    // No key would ever take it, and a key of 0 ends every pump.
    messages_.pop_front();
  }
  return 0;
}

std::unique_ptr<PxMessage> PxKeyedQueue::Take(std::uint16_t key) {
  std::lock_guard<std::mutex> guard(lock_);
  for (auto it = messages_.begin(); it != messages_.end(); ++it) {
    if (!Matches(**it, key)) continue;
    std::unique_ptr<PxMessage> message = std::move(*it);
    messages_.erase(it);
    return message;
  }
  return nullptr;
}

void PxKeyedQueue::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  messages_.clear();
}

int PxKeyedQueue::Count() {
  std::lock_guard<std::mutex> guard(lock_);
  return static_cast<int>(messages_.size());
}

bool PxModuleClient::Connect(const std::string& host, std::uint16_t port, int keepAliveSeconds,
                             int originTag, int extra) {
  connection_.reset();
  dead_ = false;
  auto connection =
      std::make_unique<PxMessageConnection>(kPxWithStream, keepAliveSeconds, 8, 2, 0, 0, 0);
  // The pin is copied into the new connection here, so PinRouterKey has to be called before
  // Connect to have an effect.
  if (!pin_.empty()) connection->PinRouterKey(pin_);
  if (!connection->Connect(host, port, 0)) return false;
  connection_ = std::move(connection);
  // Connecting used the full name; just the remembered copy is cut to 131 characters.
  host_ = host.substr(0, 131);
  port_ = port;
  origin_ = originTag;
  extra_ = extra;
  return true;
}

bool PxModuleClient::StartSecureSession() {
  if (!connection_) return false;
  if (connection_->StartSecureSession()) return true;
  dead_ = true;
  return false;
}

bool PxModuleClient::Flush() {
  if (!connection_ || dead_) return false;
  // One failed poll marks the link dead, and from then on IsConnected is false and the send
  // methods refuse.
  if (!connection_->Poll()) dead_ = true;
  return !dead_;
}

bool PxModuleClient::SendRequest(std::uint8_t id, std::uint8_t flag, const PxList& body) {
  if (!IsConnected()) return false;
  PxListMessage message(&connection_->Crypto(), id, flag, 8, 2, &body);
  if (!connection_->Queue(message)) return false;
  return Flush();
}

bool PxModuleClient::SendSecure(std::uint8_t id, std::uint8_t flag, const PxList& body) {
  if (!IsConnected() || !connection_->IsSecure()) return false;
  PxSecureListMessage message(&connection_->Crypto(), id, flag, 8, 2, &body);
  if (!connection_->Queue(message)) return false;
  return Flush();
}

std::unique_ptr<PxMessage> PxModuleClient::Receive() {
  if (!connection_) return nullptr;
  // The first pass drains messages already parsed, then one Flush reads the stream and the second
  // pass looks again. Draining first means messages that came before the link died are still
  // delivered.
  for (int attempt = 0; attempt < 2; ++attempt) {
    while (auto wire = connection_->NextMessage()) {
      // Relay frames are skipped because the cast below holds for list messages.
      if (wire->Kind() == kPxRelayKind) continue;
      const auto& list = static_cast<const PxListMessage&>(*wire);
      return std::make_unique<PxMessage>(list.Id(), list.Body(), origin_);
    }
    if (attempt == 0 && !Flush()) return nullptr;
  }
  return nullptr;
}

}  // namespace qv
