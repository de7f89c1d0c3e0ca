/*
 * Learns through a server which public address and port a caller's socket has. PxNatConnection
 * carries the framed messages over a reliable datagram transport in place of the base class's
 * stream. PxNatModule keeps one request per client id: Start records it, and repeated Step calls
 * send it, take the server's token, have the caller's callback send that token as a datagram, and
 * report the answer. The flat functions work on a single shared module, which must be registered
 * before the others do anything, and nothing advances unless PxNatStep is called.
 */
#include "online/service/px_nat.h"

#include <chrono>
#include <thread>

namespace qv {
namespace {

constexpr std::uint8_t kNatFirstCode = 2;
constexpr std::uint8_t kNatSecondCode = 8;

std::unique_ptr<PxNatModule>& Instance() {
  // Never destroyed: a module still registered as the process ends would
  // close its connection from the exit handlers, after the datagram
  // endpoints and the crypto library it needs are gone. The system closes
  // its socket.
  static auto* module = new std::unique_ptr<PxNatModule>;
  return *module;
}

std::string Bounded(const char* text, std::size_t limit) {
  // Null becomes an empty string and longer text is cut: with limit 3, "abcdef" gives "abc".
  if (!text) return std::string();
  std::string value(text);
  if (value.size() > limit) value.resize(limit);
  return value;
}

}  // namespace

// ------------------------------------------------------------ connection

PxNatConnection::PxNatConnection(int keepAliveSeconds, int inactivitySeconds)
    : PxMessageConnection(0, 0, kNatFirstCode, kNatSecondCode, 0, 0, 0) {
  // The base was built with no flags and so has no stream or datagram endpoint; its queues and
  // crypto are used, while liveness is the transport's concern.
  transport_.SetKeepAlive(keepAliveSeconds);
  transport_.SetInactivity(inactivitySeconds);
}

PxNatConnection::~PxNatConnection() {
  transport_.Close();
}

bool PxNatConnection::Connect(const std::string& host, std::uint16_t port,
                              std::uint16_t localPort) {
  std::uint32_t address = 0;
  if (!PxResolveAddress(host, address)) return false;
  if (!transport_.Connect(address, port, localPort, false)) return false;
  // Blocks the caller until the transport is connected. The loop has no time limit of its own and
  // otherwise ends when reading or the transport's Poll fails.
  while (transport_.State() != PxRudpConnection::kConnected) {
    if (!ReadMessages()) {
      Disconnect();
      return false;
    }
    Flush();
    if (!transport_.Poll()) {
      Disconnect();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void PxNatConnection::Disconnect() {
  transport_.Close();
  transport_.Poll();
}

bool PxNatConnection::ReadMessages() {
  // The bound keeps a busy peer from holding the caller in this loop; the rest is read by the next
  // call.
  for (int read = 0; read < kPxNatMessagesPerRead; ++read) {
    std::uint8_t header[kPxRelayHeaderSize];
    // The header is only looked at here, because the whole frame, header included, is read again
    // below. Too few bytes is no error, just a reason to wait.
    if (!transport_.Read(header, kPxRelayHeaderSize, true)) return true;
    const int kind = ReadFrameKind(header);
    // False means the stream of frames can no longer be followed, and both callers disconnect on
    // it.
    if ((kind != kPxListKind && kind != kPxRelayKind) ||
        !IsValidFrameHeader(header, kPxRelayHeaderSize))
      return false;
    const int length = ReadFrameLength(header);
    // The frame is not complete yet; nothing has been consumed, so the next call starts at the
    // same header.
    if (transport_.Waiting() < length) return true;
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(length));
    transport_.Read(frame.data(), length, false);
    auto message = PxMakeMessage(kind, &Crypto());
    if (!message || !message->Parse(frame.data(), length)) return false;
    // A full inbox ends the connection here, whereas the base class's ReadFrames leaves further
    // frames in the stream buffer.
    if (IncomingMessages().Count() >= kPxReceiveQueueLimit) return false;
    IncomingMessages().Append(std::move(message));
  }
  return true;
}

void PxNatConnection::Flush() {
  PxSendQueue& queue = OutgoingFrames();
  while (queue.Count() > 0) {
    const std::vector<std::uint8_t> frame = queue.Batch(1);
    if (frame.empty()) {
      queue.DropSent(0);
      continue;
    }
    // A refused write leaves the frame at the head of the queue, so order is kept and the next
    // Flush tries it again.
    if (transport_.Write(frame.data(), static_cast<int>(frame.size())) == 0) return;
    queue.DropSent(static_cast<int>(frame.size()));
  }
}

bool PxNatConnection::Poll() {
  if (!ReadMessages()) {
    Disconnect();
    return false;
  }
  Flush();
  return transport_.Poll();
}

// ---------------------------------------------------------------- module

PxNatModule::PxNatModule(const PxNatServer& server, std::uint16_t localPort,
                         const std::string& nickname, const std::string& game,
                         const std::string& key, int keepAliveSeconds)
    : connection_(keepAliveSeconds, keepAliveSeconds),
      host_(Bounded(server.host, sizeof server.host - 1)),
      port_(server.port),
      localPort_(localPort),
      nickname_(nickname),
      game_(game),
      key_(key) {
  // Resolved once here for the token's destination; the port of that destination comes later with
  // the token.
  PxResolveAddress(host_, serverAddress_);
}

bool PxNatModule::Connect() {
  return connection_.Connect(host_, port_, localPort_);
}

std::uint8_t PxNatModule::Start(PxNatDatagramCallback datagram, void* datagramUser,
                                PxNatResultCallback result, void* resultUser) {
  ++counter_;
  PxNatRequest request;
  // The id is the counter's low byte, so a start 256 calls later gets the same id and replaces the
  // earlier request. Nothing is sent here; Step does that.
  request.clientId = static_cast<std::uint8_t>(counter_);
  request.destination.address = serverAddress_;
  request.datagram = datagram;
  request.datagramUser = datagramUser;
  request.result = result;
  request.resultUser = resultUser;
  requests_[request.clientId] = request;
  return request.clientId;
}

const PxNatRequest* PxNatModule::Request(std::uint8_t clientId) const {
  auto it = requests_.find(clientId);
  return it == requests_.end() ? nullptr : &it->second;
}

void PxNatModule::Fail(PxNatRequest& request, std::int32_t code) {
  // The state changes before the callback runs, so a callback that looks the request up sees it as
  // failed. The null address tells failure from an answer.
  request.state = PxNatRequest::kFailed;
  if (request.result) request.result(request.clientId, code, request.resultUser, nullptr);
}

bool PxNatModule::SendRequest(const PxNatRequest& request) {
  // Reopens a closed connection first, which can block the calling Step for as long as Connect
  // takes.
  if (!connection_.IsOpen() && !connection_.Connect(host_, port_, localPort_)) return false;
  PxList inner;
  inner.AddInt(request.clientId);
  inner.AddStdString(nickname_);
  inner.AddStdString(game_);
  inner.AddStdString(key_);
  PxList body;
  body.AddInt(kPxNatRequestKind);
  body.AddList(inner);
  return connection_.Send(kPxNatMessage, kNatFirstCode, kNatSecondCode, body);
}

void PxNatModule::Handle(const PxListMessage& message) {
  const PxList& body = message.Body();
  std::int32_t kind = 0;
  const PxList* inner = body.GetList(1);
  std::int32_t id = 0;
  // The range test comes before the narrowing below; without it an id of 257 would be taken for
  // request 1.
  if (!body.GetInt(0, kind) || !inner || !inner->GetInt(0, id) || id < 0 || id > 255) return;
  auto it = requests_.find(static_cast<std::uint8_t>(id));
  if (it == requests_.end()) return;
  PxNatRequest& request = it->second;
  std::int32_t first = 0;
  std::int32_t second = 0;
  // Both message kinds carry an address-sized number and a port, so a second value outside 0 to
  // 65535 is dropped for either.
  if (!inner->GetInt(1, first) || !inner->GetInt(2, second) || second < 0 || second > 65535) return;
  if (kind == kPxNatTokenKind) {
    // A further token may replace the first while no answer has come; answered and failed requests
    // ignore it.
    if (request.state != PxNatRequest::kSent && request.state != PxNatRequest::kTokenKnown) return;
    request.token = static_cast<std::uint32_t>(first);
    request.destination.port = static_cast<std::uint16_t>(second);
    // Most significant byte first: token 0x0A0B0C0D becomes 0A, 0B, 0C, 0D.
    for (int i = 0; i < 4; ++i)
      request.tokenBytes[i] = static_cast<std::uint8_t>(request.token >> (24 - 8 * i));
    request.state = PxNatRequest::kTokenKnown;
  } else if (kind == kPxNatResultKind) {
    // A result names the source of a token this side sent: none before.
    if (request.state != PxNatRequest::kTokenKnown) return;
    PxNatAddress answer;
    answer.address = static_cast<std::uint32_t>(first);
    answer.port = static_cast<std::uint16_t>(second);
    // Leaving kTokenKnown makes a repeated result fall out at the test above, so the callback gets
    // one answer per request.
    request.state = PxNatRequest::kAnswered;
    if (request.result) request.result(request.clientId, kPxNatDone, request.resultUser, &answer);
  }
}

void PxNatModule::Step() {
  if (!connection_.Poll()) {
    for (auto& entry : requests_) {
      PxNatRequest& request = entry.second;
      // Requests waiting for the server fail with the link. New ones are left for the loop below,
      // where SendRequest tries to reconnect, and answered ones already have their result.
      if (request.state == PxNatRequest::kSent || request.state == PxNatRequest::kTokenKnown)
        Fail(request, kPxNatLost);
    }
  } else if (auto message = connection_.GetMessage()) {
    if (message->Kind() == kPxListKind && message->Id() == kPxNatMessage)
      Handle(static_cast<const PxListMessage&>(*message));
  }
  const long long now = PxNowSeconds();
  for (auto& entry : requests_) {
    PxNatRequest& request = entry.second;
    if (request.state == PxNatRequest::kNew) {
      if (SendRequest(request))
        request.state = PxNatRequest::kSent;
      else
        Fail(request, kPxNatUnreachable);
    } else if (request.state == PxNatRequest::kTokenKnown ||
               request.state == PxNatRequest::kAnswered) {
      // Zero means never sent, so the first token goes out at once and later ones every
      // kPxNatTokenSeconds, even after the answer.
      if (request.lastTokenSend == 0 || now - request.lastTokenSend >= kPxNatTokenSeconds) {
        if (request.datagram)
          request.datagram(request.clientId, request.datagramUser, request.tokenBytes, 4,
                           &request.destination);
        request.lastTokenSend = now;
      }
    }
  }
}

// ------------------------------------------------------ flat interface

std::int32_t PxNatRegister(const PxNatServer* server, std::uint16_t localPort, const char* nickname,
                           const char* game, const char* key, int keepAliveSeconds) {
  auto& module = Instance();
  // Checked first: a registered module is kept even if the new arguments are unusable.
  if (module) return kPxNatExists;
  if (!server) return kPxNatUnreachable;
  module = std::make_unique<PxNatModule>(*server, localPort, Bounded(nickname, 64),
                                         Bounded(game, 64), Bounded(key, 64), keepAliveSeconds);
  if (!module->Connect()) {
    // Emptied again so that a later PxNatRegister can try anew instead of getting kPxNatExists.
    module.reset();
    return kPxNatUnreachable;
  }
  return kPxNatDone;
}

std::int32_t PxNatStart(int* clientId, PxNatDatagramCallback datagram, void* datagramUser,
                        PxNatResultCallback result, void* resultUser) {
  auto& module = Instance();
  if (!module) return kPxNatMissing;
  const std::uint8_t id = module->Start(datagram, datagramUser, result, resultUser);
  // The id is optional, but without it a caller first learns it from its callbacks.
  if (clientId) *clientId = id;
  return kPxNatDone;
}

std::int32_t PxNatStep() {
  auto& module = Instance();
  if (!module) return kPxNatMissing;
  module->Step();
  return kPxNatDone;
}

std::int32_t PxNatStop() {
  auto& module = Instance();
  if (!module) return kPxNatMissing;
  // Frees the module, after which PxNatRegister can create another. Pointers from PxNatInstance
  // are invalid from here on.
  module.reset();
  return kPxNatDone;
}

PxNatModule* PxNatInstance() {
  // Null while nothing is registered; the module stays owned here, so the caller must not delete
  // it.
  return Instance().get();
}

}  // namespace qv
