// One connection of the service library to a router, a module or a lobby
// server: a stream connection and optionally a datagram endpoint, the send
// and receive queues of frames, keep-alives, unreliable relay messages over
// datagrams with a session number, and the key exchange (message 219) that
// switches the connection to enciphered (kind 2) bodies.
//
// The key exchange does not authenticate the server. Either end may open it
// by sending its 1024-bit public key (step 1); the other end answers with a
// fresh session key enciphered for that key (step 2). Whoever answers a
// connection can run it, read what follows and collect the log-in that
// follows: on its own it protects against passive listeners only. A user
// who knows the router's key can pin its fingerprint (PxKeyFingerprint) in
// qv.ini:
//   [service]
//   RouterKeyFingerprint=<40 lower-case hex digits>
// A pinned connection takes a session key only by answering the router's
// own step 1 with that key, so only the key's holder can read the session;
// a step 1 with another key, or a step 2 that would hand the connection a
// key the router chose, stops the exchange and the connection fails.
//
// Messages that arrive while StartSecureSession waits for the exchange are
// kept and handed out by NextMessage afterwards.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "online/service/px_body_crypto.h"
#include "online/service/px_frame.h"
#include "online/service/px_queues.h"
#include "online/service/px_socket.h"

namespace qv {

enum PxConnectionFlags { kPxWithStream = 2, kPxWithDatagram = 8 };

inline constexpr std::uint8_t kPxProbeTarget = 237;
inline constexpr int kPxSecureWaitSeconds = 5;
// Most parsed messages a connection holds for its owner.
inline constexpr int kPxReceiveQueueLimit = 4096;
inline constexpr int kPxPublicKeySize = static_cast<int>(sizeof(PxRsaPublicKey));

// The pinned router key of the ini file's [service] section, or empty.
std::string PxReadRouterKeyPin(const std::string& iniFile);

class PxMessageConnection {
 public:
  PxMessageConnection(int flags, int keepAliveSeconds, std::uint8_t firstCode,
                      std::uint8_t secondCode, unsigned streamIdleLimit, int datagramSendBuffer,
                      int datagramReceiveBuffer);
  virtual ~PxMessageConnection();
  PxMessageConnection(const PxMessageConnection&) = delete;
  PxMessageConnection& operator=(const PxMessageConnection&) = delete;

  virtual bool Connect(const std::string& host, std::uint16_t streamPort,
                       std::uint16_t datagramPort);
  virtual void Disconnect();
  virtual std::unique_ptr<PxWireMessage> NextMessage();

  bool Poll();
  bool Queue(const PxWireMessage& message);
  bool Send(std::uint8_t id, std::uint8_t firstCode, std::uint8_t secondCode, const PxList& body);
  bool SendIfConnected(std::uint8_t id, std::uint8_t firstCode, std::uint8_t secondCode,
                       const PxList& body);
  std::unique_ptr<PxWireMessage> ReceiveDatagram();
  void HandleKeyExchange(const PxList& body);
  bool StartSecureSession();
  void SendProbe();

  // Whole milliseconds since the previous Lap (or the connection's start).
  int Lap();
  static bool ClockInit() { return std::chrono::steady_clock::is_steady; }

  void PinRouterKey(const std::string& fingerprint) { pinnedKey_ = fingerprint; }
  bool IsSecure() const { return secure_; }
  bool ExchangeFailed() const { return exchangeFailed_; }
  bool IsConnected() const { return stream_ && stream_->IsConnected(); }
  PxBodyCrypto& Crypto() { return crypto_; }
  PxStream* Stream() { return stream_.get(); }
  int Serial() const { return serial_; }
  std::uint32_t SessionNumber() const { return sessionNumber_; }
  std::uint32_t RegistrationNumber() const { return registrationNumber_; }
  std::uint16_t DatagramPeerPort() const { return datagramPeerPort_; }
  int PendingDatagrams() const { return static_cast<int>(datagrams_.size()); }

 protected:
  // The next received message with 6 and 219 handled on the way; the kept
  // messages of a secure-session wait come first.
  std::unique_ptr<PxWireMessage> NextReceived();
  std::uint8_t FirstCode() const { return firstCode_; }
  std::uint8_t SecondCode() const { return secondCode_; }
  // For connections that carry the frames over a transport of their own.
  PxSendQueue& OutgoingFrames() { return sendQueue_; }
  PxReceiveQueue& IncomingMessages() { return receiveQueue_; }

 private:
  bool ReadFrames();
  std::unique_ptr<PxWireMessage> PopReceived();
  void SendRegistration();
  bool ConsumeLibraryMessage(PxWireMessage& message);

  int serial_;
  std::unique_ptr<PxStream> stream_;
  std::unique_ptr<PxDatagram> datagram_;
  std::uint32_t peerAddress_ = 0;
  std::uint16_t datagramPeerPort_ = 0;
  std::uint32_t sessionNumber_ = 0;
  std::uint32_t registrationNumber_ = 0;
  int keepAlive_;
  long long lastKeepAlive_ = 0;
  std::uint8_t firstCode_;
  std::uint8_t secondCode_;
  PxSendQueue sendQueue_;
  PxReceiveQueue receiveQueue_;
  std::deque<std::unique_ptr<PxRelayMessage>> datagrams_;
  std::deque<std::unique_ptr<PxWireMessage>> kept_;
  PxBodyCrypto crypto_;
  bool secure_ = false;
  bool exchangeFailed_ = false;
  bool heldBehindExchange_ = false;  // frames wait behind an untaken key exchange
  std::string pinnedKey_;
  std::chrono::steady_clock::time_point lap_;
};

}  // namespace qv
