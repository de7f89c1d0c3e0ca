/*
 * Carries framed messages over a stream and, where asked for, a datagram endpoint. Queue stores
 * outgoing frames and Poll moves everything: it reads the stream into receiveQueue_, sends queued
 * frames, adds keep-alives and flushes datagrams. NextMessage hands out what arrived, but session
 * and key exchange messages are consumed on the way by ConsumeLibraryMessage, so an exchange
 * advances only while messages are being taken. Connect registers the datagram side over the
 * stream; relays can leave once the peer has answered with a session number. Once exchangeFailed_
 * is set, Poll fails until the next Connect.
 */
#include "online/service/px_message_connection.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <poll.h>

#include <cstring>

#include "platform/profile_ini.h"

namespace qv {
namespace {

int NextSerial() {
  static int serial = 0;
  return ++serial;
}

// A nonzero random number from the system generator.
std::uint32_t NonzeroRandom() {
  std::uint32_t value = 0;
  // Zero is drawn again because it has a meaning of its own: here it reports a failed generator,
  // and in registrationNumber_ it means not registered.
  while (value == 0)
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&value), sizeof value) != 1) return 0;
  return value;
}

void PutNumber(std::vector<std::uint8_t>& out, std::uint32_t value) {
  // Most significant byte first, the order ReadNumber expects: 0x01020304 is stored as 1, 2, 3, 4.
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint32_t ReadNumber(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

// [step, [1, length, binary]] with the numbers as decimal texts.
PxList ExchangeBody(int step, const std::uint8_t* bytes, int length) {
  PxList inner;
  inner.AddInt(1);
  inner.AddInt(length);
  inner.AddBinary(bytes, static_cast<std::size_t>(length));
  PxList body;
  body.AddInt(step);
  body.AddList(inner);
  return body;
}

bool IsLowerHex(const std::string& text) {
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

std::string PxReadRouterKeyPin(const std::string& iniFile) {
  std::string pin = GetProfileString(iniFile, "service", "RouterKeyFingerprint", "");
  // Lower-cased so that a pin typed in capitals can match the fingerprint text that
  // HandleKeyExchange compares it with.
  for (char& c : pin)
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  return pin.size() == 40 && IsLowerHex(pin) ? pin : std::string();
}

PxMessageConnection::PxMessageConnection(int flags, int keepAliveSeconds, std::uint8_t firstCode,
                                         std::uint8_t secondCode, unsigned streamIdleLimit,
                                         int datagramSendBuffer, int datagramReceiveBuffer)
    : serial_(NextSerial()),
      keepAlive_(keepAliveSeconds),
      firstCode_(firstCode),
      secondCode_(secondCode),
      crypto_(1),
      lap_(std::chrono::steady_clock::now()) {
  // With neither flag set the object is just the queues and the crypto state, which is how
  // PxNatConnection uses it over its own transport.
  if (flags & kPxWithStream) {
    stream_ = std::make_unique<PxStream>();
    stream_->SetIdleLimit(streamIdleLimit);
  }
  if (flags & kPxWithDatagram)
    datagram_ = std::make_unique<PxDatagram>(datagramSendBuffer, datagramReceiveBuffer);
}

PxMessageConnection::~PxMessageConnection() {
  if (IsConnected()) Poll();
  if (stream_) stream_->Close();
  if (datagram_) datagram_->Close();
}

bool PxMessageConnection::Connect(const std::string& host, std::uint16_t streamPort,
                                  std::uint16_t datagramPort) {
  if (!crypto_.Ready() || !PxResolveAddress(host, peerAddress_)) return false;
  // State from an earlier exchange must not carry over: a left-over exchangeFailed_ would make the
  // first Poll fail, and a left-over secure_ would make StartSecureSession return without
  // exchanging keys.
  secure_ = false;
  exchangeFailed_ = false;
  heldBehindExchange_ = false;
  if (stream_ && !stream_->ConnectByAddress(peerAddress_, streamPort)) return false;
  lastKeepAlive_ = PxNowSeconds();
  if (datagram_) {
    if (!datagram_->Open(0, datagramPort, false, true)) return false;
    // A fresh number for this connection. ReceiveDatagram accepts a datagram only if its payload
    // starts with it.
    registrationNumber_ = NonzeroRandom();
    if (registrationNumber_ == 0) return false;
    SendRegistration();
    Poll();
    // A first assumption, one above the stream port (7000 gives 7001). ReceiveDatagram replaces it
    // with the port an accepted datagram really came from.
    datagramPeerPort_ = static_cast<std::uint16_t>(streamPort + 1);
  }
  return true;
}

void PxMessageConnection::Disconnect() {
  // A last Poll gives frames still queued a chance to leave before the sockets close.
  if (IsConnected()) Poll();
  if (stream_) stream_->Close();
  if (datagram_) datagram_->Close();
  // With both numbers at zero, Queue refuses relays for the datagram endpoint and ReceiveDatagram
  // drops what still comes in.
  sessionNumber_ = 0;
  registrationNumber_ = 0;
  secure_ = false;
}

void PxMessageConnection::SendRegistration() {
  // The registration travels over the stream as an ordinary list message; the peer answers with
  // the session number that ConsumeLibraryMessage stores.
  PxList body;
  body.AddInt(static_cast<std::int32_t>(registrationNumber_));
  Send(kPxDatagramSession, 2, 8, body);
}

bool PxMessageConnection::Send(std::uint8_t id, std::uint8_t firstCode, std::uint8_t secondCode,
                               const PxList& body) {
  PxListMessage message(&crypto_, id, 0, firstCode, secondCode, &body);
  return Queue(message);
}

bool PxMessageConnection::SendIfConnected(std::uint8_t id, std::uint8_t firstCode,
                                          std::uint8_t secondCode, const PxList& body) {
  return IsConnected() && Send(id, firstCode, secondCode, body);
}

// Stream messages join sendQueue_, datagram messages must be relays and join datagrams_. Nothing
// is sent here: the next Poll does that. False means the message was not queued.
bool PxMessageConnection::Queue(const PxWireMessage& message) {
  if (!message.IsDatagram()) {
    // A peer that stops reading must not make the queue grow without end.
    if (sendQueue_.Bytes() > kPxStreamBufferLimit) return false;
    return sendQueue_.Append(message);
  }
  if (message.Kind() != kPxRelayKind) return false;
  if (datagram_) {
    // Poll puts the session number in front of every datagram, so none is accepted before the peer
    // has assigned one.
    if (sessionNumber_ == 0) return false;
    if (datagramPeerPort_ == 0) {
      SendRegistration();
      return false;
    }
  }
  const auto& relay = static_cast<const PxRelayMessage&>(message);
  const auto& payload = relay.Payload();
  // A newer relay replaces a queued one with the same target, player and first payload byte, so a
  // backlog keeps the latest state instead of stale copies. Targets 2 and 3 must also agree in the
  // next two bytes: payloads starting 5,1,0 and 5,2,0 both stay, while a second 5,1,0 removes the
  // first and joins the back.
  for (auto it = datagrams_.begin(); it != datagrams_.end(); ++it) {
    const auto& old = (*it)->Payload();
    bool same = (*it)->Target() == relay.Target() && (*it)->PlayerId() == relay.PlayerId() &&
                !old.empty() && !payload.empty() && old[0] == payload[0];
    if (same && (relay.Target() == 2 || relay.Target() == 3))
      same = old.size() >= 3 && payload.size() >= 3 && old[1] == payload[1] && old[2] == payload[2];
    if (same) {
      datagrams_.erase(it);
      break;
    }
  }
  // A copy is stored because the caller's message may be a local that is gone before the next
  // Poll, as in SendProbe.
  datagrams_.push_back(
      std::unique_ptr<PxRelayMessage>(static_cast<PxRelayMessage*>(relay.Clone().release())));
  return true;
}

bool PxMessageConnection::ReadFrames() {
  PxByteQueue& in = stream_->ReceiveQueue();
  // An owner that stops taking messages leaves the rest in the stream's
  // capped buffer, which then ends the connection.
  while (in.Count() >= kPxHeaderSize &&
         receiveQueue_.Count() + static_cast<int>(kept_.size()) < kPxReceiveQueueLimit) {
    std::uint8_t header[kPxRelayHeaderSize];
    // Relay frames have a longer header, so the longer size is looked at when that many bytes are
    // there. Peek leaves the bytes in place, which lets an incomplete frame wait for a later call.
    const int have = in.Count() >= kPxRelayHeaderSize ? kPxRelayHeaderSize : kPxHeaderSize;
    in.Peek(have, header);
    if (!IsValidFrameHeader(header, static_cast<std::size_t>(have))) return false;
    const int length = ReadFrameLength(header);
    if (in.Count() < length) break;
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(length));
    in.Read(length, frame.data());
    auto message = PxMakeMessage(ReadFrameKind(header), &crypto_);
    // A frame that cannot be parsed ends the connection: the false result goes up through Poll.
    if (!message || !message->Parse(frame.data(), length)) return false;
    // The frames behind a key exchange may be sealed with the key it
    // carries: they are read once the exchange has been taken.
    const bool exchange = message->Kind() == kPxListKind &&
                          static_cast<const PxListMessage&>(*message).Id() == kPxKeyExchange;
    receiveQueue_.Append(std::move(message));
    if (exchange) {
      heldBehindExchange_ = true;
      break;
    }
  }
  return true;
}

// Reads before it writes, and handles the stream before the datagrams. False means the connection
// can no longer be used; a send that merely has to wait still returns true.
bool PxMessageConnection::Poll() {
  if (exchangeFailed_) return false;
  if (stream_) {
    if (!stream_->IsConnected() || !stream_->ReceivePump() || !stream_->SendPump()) return false;
    if (!ReadFrames()) return false;
    while (sendQueue_.Count() > 0) {
      const std::vector<std::uint8_t> batch = sendQueue_.Batch(kPxSendBlock);
      if (batch.empty()) {
        sendQueue_.DropSent(0);
        break;
      }
      // DropSent comes after a successful Send, so a refused batch stays queued and is tried again
      // by the next Poll.
      if (!stream_->Send(batch.data(), static_cast<int>(batch.size()))) break;
      sendQueue_.DropSent(static_cast<int>(batch.size()));
    }
    const long long now = PxNowSeconds();
    // Two conditions: the stream has been quiet for longer than keepAlive_ seconds, and so has the
    // keep-alive itself. With 30, one goes out after 31 quiet seconds and the next no sooner than
    // 31 seconds later. Zero turns them off. The message is queued behind the send loop above, so
    // it leaves with the next Poll.
    if (keepAlive_ > 0 && now - stream_->LastActivity() > keepAlive_ &&
        now - lastKeepAlive_ > keepAlive_) {
      Send(kPxStillAlive, firstCode_, secondCode_, PxList());
      lastKeepAlive_ = now;
    }
    if (stream_->ErrorCode() != 0) return false;
  }
  // Without a datagram endpoint the queued relays are popped unsent.
  while (!datagrams_.empty()) {
    auto& queued = *datagrams_.front();
    if (datagram_) {
      std::vector<std::uint8_t> payload;
      PutNumber(payload, sessionNumber_);
      payload.insert(payload.end(), queued.Payload().begin(), queued.Payload().end());
      PxRelayMessage wire(&crypto_, queued.PlayerId(), queued.Target(), queued.Flags(),
                          payload.data(), payload.size());
      std::vector<std::uint8_t> frame;
      // A failed send leaves the relay at the front for the next Poll and does not fail the
      // connection.
      if (!wire.Serialize(frame) || !datagram_->SendTo(frame.data(), static_cast<int>(frame.size()),
                                                       peerAddress_, datagramPeerPort_))
        break;
    }
    datagrams_.pop_front();
  }
  return true;
}

// True means the message was handled here and must not reach the owner.
bool PxMessageConnection::ConsumeLibraryMessage(PxWireMessage& message) {
  if (message.Kind() != kPxListKind) return false;
  auto& list = static_cast<PxListMessage&>(message);
  if (list.Id() == kPxDatagramSession) {
    std::int32_t session = 0;
    if (list.Body().GetInt(0, session)) {
      sessionNumber_ = static_cast<std::uint32_t>(session);
      // The probe has to follow the assignment above, since Queue refuses relays while the session
      // number is zero.
      SendProbe();
    }
    return true;
  }
  if (list.Id() == kPxKeyExchange) {
    HandleKeyExchange(list.Body());
    return true;
  }
  return false;
}

std::unique_ptr<PxWireMessage> PxMessageConnection::PopReceived() {
  for (;;) {
    while (auto message = receiveQueue_.Pop())
      if (!ConsumeLibraryMessage(*message)) return message;
    // Frames held back behind a key exchange are read now that it is taken.
    if (!heldBehindExchange_ || !stream_ || exchangeFailed_) return nullptr;
    // Cleared before reading, because ReadFrames sets it again when it meets another key exchange.
    heldBehindExchange_ = false;
    if (!ReadFrames()) return nullptr;
  }
}

std::unique_ptr<PxWireMessage> PxMessageConnection::NextReceived() {
  // Kept messages arrived before those in receiveQueue_, so they go first to preserve the order of
  // arrival.
  if (!kept_.empty()) {
    auto message = std::move(kept_.front());
    kept_.pop_front();
    return message;
  }
  return PopReceived();
}

std::unique_ptr<PxWireMessage> PxMessageConnection::NextMessage() {
  // Datagrams are looked at only when no stream message is ready.
  if (auto message = NextReceived()) return message;
  return ReceiveDatagram();
}

std::unique_ptr<PxWireMessage> PxMessageConnection::ReceiveDatagram() {
  if (!datagram_) return nullptr;
  std::vector<std::uint8_t> bytes;
  std::uint32_t from = 0;
  std::uint16_t port = 0;
  while (datagram_->ReceiveFrom(bytes, from, port)) {
    // Only the connection's peer may speak on its datagram path.
    if (from != peerAddress_) continue;
    auto message = PxReadFrame(&crypto_, bytes.data(), static_cast<int>(bytes.size()));
    if (!message || message->Kind() != kPxRelayKind) continue;
    auto& relay = static_cast<PxRelayMessage&>(*message);
    const auto& payload = relay.Payload();
    // The first four bytes must repeat our registration number; before registration nothing is
    // accepted.
    if (registrationNumber_ == 0 || payload.size() < 4 ||
        ReadNumber(payload.data()) != registrationNumber_)
      continue;
    // Taken only after the checks above, so a stray datagram cannot redirect our traffic. Replies
    // then follow the port the peer really sends from.
    datagramPeerPort_ = port;
    // The number is cut off before the owner sees the payload: 10 bytes received become 6.
    relay.SetPayload(std::vector<std::uint8_t>(payload.begin() + 4, payload.end()));
    // A probe has done its work once the port is recorded.
    if (relay.Target() == kPxProbeTarget) continue;
    return message;
  }
  return nullptr;
}

void PxMessageConnection::SendProbe() {
  const std::uint8_t zero = 0;
  PxRelayMessage probe(&crypto_, 0, kPxProbeTarget, kPxDatagramFlag, &zero, 1);
  Queue(probe);
}

// Step 1 brings the peer's public key and is answered with our session key sealed for it. Step 2
// brings a session key sealed for ours. Step 3 clears secure_. A record with another step or a
// malformed body is ignored without failing the exchange.
void PxMessageConnection::HandleKeyExchange(const PxList& body) {
  std::int32_t step = 0;
  if (!body.GetInt(0, step)) return;
  if (step == 3) {
    secure_ = false;
    return;
  }
  if (step != 1 && step != 2) return;
  const PxList* inner = body.GetList(1);
  std::int32_t length = 0;
  const PxBinary* binary = inner ? inner->GetBinaryValue(2) : nullptr;
  // The stated length must equal the real size of the binary, so the code below can rely on
  // either.
  if (!inner || !inner->GetInt(1, length) || !binary || length < 0 ||
      static_cast<std::size_t>(length) != binary->Bytes().size())
    return;
  const auto& bytes = binary->Bytes();
  if (step == 1) {
    // The record holds a 260-byte key and nothing more.
    if (bytes.size() != sizeof(PxRsaPublicKey)) {
      exchangeFailed_ = true;
      return;
    }
    PxRsaPublicKey peer;
    std::memcpy(&peer, bytes.data(), sizeof peer);
    // Checked before the session key is sealed, so a peer with a different key never receives it.
    if (!pinnedKey_.empty() && PxKeyFingerprint(peer) != pinnedKey_) {
      exchangeFailed_ = true;
      return;
    }
    const auto& key = crypto_.SessionKey();
    int size = 0;
    // The first call has no output buffer and just asks for the size; the second one seals into a
    // buffer of that size.
    crypto_.EncryptForPeer(peer, key.data(), static_cast<int>(key.size()), nullptr, size);
    // At least one byte, so that a zero or negative size cannot reach the allocation; the test
    // below then rejects it.
    std::vector<std::uint8_t> sealed(static_cast<std::size_t>(size > 0 ? size : 1));
    if (size <= 0 || !crypto_.EncryptForPeer(peer, key.data(), static_cast<int>(key.size()),
                                             sealed.data(), size)) {
      exchangeFailed_ = true;
      return;
    }
    Send(kPxKeyExchange, 8, 2, ExchangeBody(2, sealed.data(), size));
    secure_ = true;
    return;
  }
  // Step 2: a session key the peer chose, for our public key. A pinned
  // connection never takes one: only answering the pinned key's step 1
  // keeps the session from anyone but that key's holder.
  if (!pinnedKey_.empty()) {
    exchangeFailed_ = true;
    return;
  }
  // 128 bytes is the modulus size of a 1024-bit key, and the decrypted text cannot be longer. size
  // goes in as the capacity and comes back as the key's length.
  std::vector<std::uint8_t> key(128);
  int size = static_cast<int>(key.size());
  if (!crypto_.DecryptFromPeer(bytes.data(), static_cast<int>(bytes.size()), key.data(), size) ||
      size <= 0 || !crypto_.SetSessionKey(key.data(), static_cast<std::size_t>(size))) {
    // Wiped on this path and on the successful one, so the session key does not linger in freed
    // memory.
    OPENSSL_cleanse(key.data(), key.size());
    exchangeFailed_ = true;
    return;
  }
  OPENSSL_cleanse(key.data(), key.size());
  secure_ = true;
}

bool PxMessageConnection::StartSecureSession() {
  if (secure_) return true;
  if (!IsConnected()) return false;
  PxRsaPublicKey record;
  crypto_.CopyPublicKey(record);
  Send(kPxKeyExchange, 8, 2,
       ExchangeBody(1, reinterpret_cast<const std::uint8_t*>(&record), kPxPublicKeySize));
  const auto start = std::chrono::steady_clock::now();
  // The exchange completes either by the peer's answer to our step 1 or by our answer to a step 1
  // of its own. PopReceived must run inside the loop, since that is where exchange messages are
  // handled.
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(kPxSecureWaitSeconds)) {
    if (!Poll()) return false;
    while (auto message = PopReceived()) {
      // Not ours to dispatch: kept for the owner's next NextMessage.
      kept_.push_back(std::move(message));
    }
    if (exchangeFailed_) return false;
    if (secure_) return true;
    // Sleeps up to 10 ms until data arrives, which avoids spinning and still checks the deadline
    // often.
    pollfd p{stream_->Socket().Handle(), POLLIN, 0};
    ::poll(&p, 1, 10);
  }
  secure_ = false;
  return false;
}

int PxMessageConnection::Lap() {
  const auto now = std::chrono::steady_clock::now();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - lap_).count();
  // Each call starts the next lap, so two callers sharing a connection would shorten each other's
  // times.
  lap_ = now;
  return static_cast<int>(ms);
}

}  // namespace qv
