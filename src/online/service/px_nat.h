// NAT detection: the library learns under which public address and port
// the outside world sees a UDP socket of its caller. The module talks to a
// NAT server over a reliable UDP connection (PxNatConnection, router frames
// of id 221), asks for a token, and the caller sends that token from its own
// UDP socket to the server every 25 seconds (through the datagram callback):
// the server answers with the source address it saw, and the repeated token
// keeps the home router's mapping open.
//
//   request  client -> server  ["1", [client id, nickname, game, key text]]
//   token    server -> client  ["2", [client id, token, server UDP port]]
//   result   server -> client  ["3", [client id, public IPv4 address, port]]
//
// One module exists per process; all calls come from one thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "online/service/px_message_connection.h"
#include "online/service/px_rudp.h"

namespace qv {

inline constexpr std::uint8_t kPxNatMessage = 221;
inline constexpr int kPxNatTokenSeconds = 25;
inline constexpr int kPxNatMessagesPerRead = 100;

inline constexpr std::int32_t kPxNatDone = 0x02220000;
inline constexpr std::int32_t kPxNatExists = static_cast<std::int32_t>(0x82225000u);
inline constexpr std::int32_t kPxNatMissing = static_cast<std::int32_t>(0x82225001u);
inline constexpr std::int32_t kPxNatLost = static_cast<std::int32_t>(0x82225004u);
inline constexpr std::int32_t kPxNatUnreachable = static_cast<std::int32_t>(0x82226211u);

enum PxNatKind { kPxNatRequestKind = 1, kPxNatTokenKind = 2, kPxNatResultKind = 3 };

// An IPv4 address in host order and a UDP port.
struct PxNatAddress {
  std::uint32_t address = 0;
  std::uint16_t port = 0;
};

// The NAT server as the caller names it.
struct PxNatServer {
  char host[129] = {};
  std::uint16_t port = 0;
};

using PxNatDatagramCallback = void (*)(int clientId, void* user, const std::uint8_t* data,
                                       int length, const PxNatAddress* destination);
using PxNatResultCallback = void (*)(int clientId, std::int32_t result, void* user,
                                     const PxNatAddress* answer);

// A message connection whose frames travel over one reliable UDP
// connection. Only frames of kinds 0 and 1 are taken.
class PxNatConnection : public PxMessageConnection {
 public:
  PxNatConnection(int keepAliveSeconds, int inactivitySeconds);
  ~PxNatConnection() override;

  // Resolves the host, connects and waits for the handshake (at most the
  // transport's 15 seconds).
  bool Connect(const std::string& host, std::uint16_t port, std::uint16_t localPort) override;
  void Disconnect() override;
  std::unique_ptr<PxWireMessage> NextMessage() override { return NextReceived(); }
  std::unique_ptr<PxWireMessage> GetMessage() { return NextReceived(); }
  // Reads the frames that arrived, writes the queued ones, runs the
  // transport; false when the connection has ended.
  bool Poll();
  bool IsOpen() const { return transport_.State() == PxRudpConnection::kConnected; }
  PxRudpConnection& Transport() { return transport_; }

 private:
  bool ReadMessages();
  void Flush();

  PxRudpConnection transport_;
};

struct PxNatRequest {
  enum StateCode { kNew = 0, kSent = 1, kTokenKnown = 2, kAnswered = 3, kFailed = 4 };
  int state = kNew;
  std::uint8_t clientId = 0;
  std::uint32_t token = 0;
  long long lastTokenSend = 0;
  std::uint8_t tokenBytes[4] = {};
  PxNatAddress destination;
  PxNatDatagramCallback datagram = nullptr;
  void* datagramUser = nullptr;
  PxNatResultCallback result = nullptr;
  void* resultUser = nullptr;
};

class PxNatModule {
 public:
  PxNatModule(const PxNatServer& server, std::uint16_t localPort, const std::string& nickname,
              const std::string& game, const std::string& key, int keepAliveSeconds);

  bool Connect();
  std::uint8_t Start(PxNatDatagramCallback datagram, void* datagramUser, PxNatResultCallback result,
                     void* resultUser);
  void Step();
  const PxNatRequest* Request(std::uint8_t clientId) const;
  PxNatConnection& Connection() { return connection_; }

 private:
  void Handle(const PxListMessage& message);
  bool SendRequest(const PxNatRequest& request);
  void Fail(PxNatRequest& request, std::int32_t code);

  PxNatConnection connection_;
  std::string host_;
  std::uint16_t port_;
  std::uint16_t localPort_;
  std::uint32_t serverAddress_ = 0;
  std::string nickname_;
  std::string game_;
  std::string key_;
  int counter_ = 0;
  std::map<std::uint8_t, PxNatRequest> requests_;
};

// The module's flat interface (results as above).
std::int32_t PxNatRegister(const PxNatServer* server, std::uint16_t localPort, const char* nickname,
                           const char* game, const char* key, int keepAliveSeconds);
std::int32_t PxNatStart(int* clientId, PxNatDatagramCallback datagram, void* datagramUser,
                        PxNatResultCallback result, void* resultUser);
std::int32_t PxNatStep();
std::int32_t PxNatStop();
// The process's module, or none.
PxNatModule* PxNatInstance();

}  // namespace qv
