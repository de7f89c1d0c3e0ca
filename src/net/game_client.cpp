#include "net/game_client.h"

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace qv {
namespace {

constexpr int kClientLoopbackGraceMs = 3000;
constexpr int kUdpConnectEveryMs = 1000;
constexpr int kProbeEveryMs = 1000;
constexpr int kPingEveryMs = 3000;
constexpr int kTimeRequestEveryMs = 3000;
constexpr int kTimeReplyLimitMs = 2000;
constexpr int kDatagramsPerPoll = 20;
constexpr int kPingPayloadBytes = 8;

// Whether a step that runs at most every `every` ms may run now; the times
// start at 0 with the client's timer.
bool Due(int now, int last, int every) {
  return now - last >= every;
}

// Atomic: nothing ties the making and destroying of clients to one thread.
std::atomic<int> gLiveClients{0};

}  // namespace

void CClientPlayer::Reset() {
  CStdObject::Reset();
  playerValue = 0;
  external.Reset();
  internal.Reset();
  externalKnown = internalKnown = false;
  directPath = 0;
  pingTime = -1;
  pingReplies = 0;
  pingsSent = 0;
}

void CClientPlayer::Copy(const CClientPlayer& other) {
  key = other.key;
  value = other.value;
  name = other.name;
  playerValue = other.playerValue;
  external = other.external;
  internal = other.internal;
  externalKnown = other.externalKnown;
  internalKnown = other.internalKnown;
  directPath = other.directPath;
  pingTime = other.pingTime;
  pingReplies = other.pingReplies;
  pingsSent = other.pingsSent;
}

bool CClientPlayerList::AllocateStorage(int newCapacity) {
  try {
    entries_.assign(static_cast<std::size_t>(newCapacity), CClientPlayer());
  } catch (const std::bad_alloc&) {
    entries_.clear();
    return false;
  }
  return true;
}

CStdObject* CClientPlayerList::ConstructAt(int index, int elementKey) {
  CClientPlayer* entry = static_cast<CClientPlayer*>(ElementAt(index));
  if (entry == nullptr) return nullptr;
  entry->Reset();
  entry->key = elementKey;
  return entry;
}

bool CClientPlayerList::DestructAt(int index) {
  CStdObject* entry = ElementAt(index);
  if (entry == nullptr) return false;
  static_cast<CClientPlayer*>(entry)->Reset();
  return true;
}

CStdObject* CClientPlayerList::ElementAt(int index) {
  return index >= 0 && index < static_cast<int>(entries_.size())
             ? &entries_[static_cast<std::size_t>(index)]
             : nullptr;
}

void CClientPlayerList::MoveElement(int to, int from) {
  CClientPlayer* target = static_cast<CClientPlayer*>(ElementAt(to));
  CClientPlayer* source = static_cast<CClientPlayer*>(ElementAt(from));
  if (target == nullptr || source == nullptr) return;
  target->Copy(*source);
  source->Reset();
}

CClientPlayer* CClientPlayerList::AddNew(std::uint16_t id) {
  return static_cast<CClientPlayer*>(Add(id));
}

CClientPlayer* CClientPlayerList::FindById(std::uint16_t id) {
  return At(FindByKey(id));
}

CGameClient::CGameClient(UdpMuxLayer* layer, NetClock& clock)
    : layer_(layer),
      clock_(clock),
      stream_(layer),
      datagram_(layer),
      serverDatagram_(layer),
      sender_(layer),
      timer_(clock),
      selector_(layer) {
  received_.Attach(receiveStore_.data(), kClientReceiveBytes);
  localSource_ = [](char out[16]) { GetLocalIpText(out); };
  Reset();
}

CGameClient::~CGameClient() {
  CloseSockets();
  players_.Free();
}

void CGameClient::SetLocalAddressSource(std::function<void(char out[16])> source) {
  localSource_ = std::move(source);
}

void CGameClient::Reset() {
  connected_ = false;
  datagramConfirmed_ = false;
  ownId_ = 0;
  codec_.SetOwnId(0);
  lastServerPing_ = lastHeard_ = lastUdpConnect_ = lastTimeRequest_ = 0;
  serverPingNumber_ = 0;
  connectionStamp_ = clock_.NowMs();
  timeRequestNumber_ = 0;
  timeSyncOn_ = false;
  synchronised_ = false;
  baseValue_ = baseTime_ = 0;
  samples_.fill(0);
  timer_.Reset();
  now_ = 0;
  received_.Clear();
  carryLength_ = carryUsed_ = 0;
  streamSend_.Reset();
  streamReceive_.Reset();
  serverDatagram_.Reset();
  spectator_ = directMode_ = announced_ = false;
  lastProbe_ = 0;
  players_.RemoveAll();
}

std::int16_t CGameClient::Open() {
  if (!players_.Allocate(kClientPlayerCapacity)) return kClientNoMemory;
  publicAddress_ = 0;
  Reset();
  return 0;
}

void CGameClient::Close() {
  CloseSockets();
  publicAddress_ = 0;
  Reset();
  players_.Free();
}

void CGameClient::SetPublicAddress(const char* text) {
  publicAddress_ = text != nullptr && text[0] != '\0' ? ParseIp(text) : 0;
}

std::int16_t CGameClient::OpenSockets() {
  CloseSockets();
  CInetMuxAddr own(layer_);
  own.SetAddress(0, kGameClientStreamPort);
  if (!stream_.Open(kStreamSocket, &own, false) ||
      !datagram_.Open(kDatagramSocket, nullptr, false)) {
    CloseSockets();
    return kClientNoSockets;
  }
  hadSockets_ = true;
  return 0;
}

void CGameClient::CloseSockets() {
  stream_.Close();
  datagram_.Close();
  hadSockets_ = false;
}

std::int16_t CGameClient::Begin(const char* name, const CInetMuxAddr& server, const char* password,
                                bool spectator, const char* version, const std::uint8_t* userData20,
                                std::uint32_t userValue, const char* firstAddress,
                                const char* secondAddress, bool blocking) {
  Reset();
  if (const std::int16_t opened = OpenSockets(); opened != 0) return opened;
  if (blocking) {
    if (!stream_.Connect(server)) return kClientConnectFailed;
    if (!stream_.SetOption(kOptionBlocking, 0)) return kClientSocketOptions;
    stream_.SetOption(kOptionDelay, 0);
  } else {
    if (!stream_.SetOption(kOptionBlocking, 0)) return kClientSocketOptions;
    stream_.SetOption(kOptionDelay, 0);
    if (!stream_.Connect(server)) return kClientConnectFailed;
  }
  CInetMuxAddr datagramAddress(server);
  datagramAddress.SetPort(static_cast<std::uint16_t>(server.GetPort() + 1));
  if (!datagram_.Connect(datagramAddress)) return kClientConnectFailed;
  if (!datagram_.SetOption(kOptionBlocking, 0)) return kClientSocketOptions;
  serverDatagram_ = datagramAddress;
  lastHeard_ = Now();
  if (!codec_.MakeRegister(registration_, name, password, spectator, version, firstAddress,
                           secondAddress, userData20, userValue))
    return kClientBadMessage;
  spectator_ = spectator;
  return 0;
}

std::int16_t CGameClient::ConnectEx(const char* name, const CInetMuxAddr& server,
                                    const char* password, bool spectator, const char* version,
                                    const std::uint8_t* userData20, std::uint32_t userValue,
                                    const char* firstAddress, const char* secondAddress) {
  return Begin(name, server, password, spectator, version, userData20, userValue, firstAddress,
               secondAddress, false);
}

std::int16_t CGameClient::Connect(const char* name, const CInetMuxAddr& server,
                                  const char* password, bool spectator, const char* version,
                                  const std::uint8_t* userData20, std::uint32_t userValue,
                                  const char* firstAddress, const char* secondAddress) {
  const std::int16_t begun = Begin(name, server, password, spectator, version, userData20,
                                   userValue, firstAddress, secondAddress, true);
  if (begun != 0) return begun;
  connected_ = true;
  const std::int16_t sent = SendMessage(registration_);
  return sent < 0 ? sent : 0;
}

void CGameClient::Disconnect() {
  StopTimeSync();
  CloseSockets();
  Reset();
}

void CGameClient::LoseConnection() {
  Disconnect();
  if (listener_ != nullptr) listener_->OnConnectionLost();
}

std::int16_t CGameClient::IsRegistered() {
  return connected_ && datagramConfirmed_ ? 0 : kClientNotReady;
}

std::int16_t CGameClient::IsPlayerConnected(std::uint16_t id) {
  CClientPlayer* player = players_.FindById(id);
  if (player == nullptr) return kClientNoPlayer;
  return player->directPath != 0 ? 0 : kClientNotReady;
}

std::int16_t CGameClient::SendMessage(const SGameMessage& message) {
  const bool onStream = message.stream != 0;
  const int length = message.Write(scratch_.data(), static_cast<int>(scratch_.size()), onStream,
                                   onStream ? streamSend_ : datagramCrypt_);
  if (length <= 0) return kClientBadMessage;
  const int sent =
      onStream ? stream_.Send(scratch_.data(), length) : datagram_.Send(scratch_.data(), length);
  return sent == length ? 0 : kClientShortSend;
}

std::int16_t CGameClient::SendDirect(const SGameMessage& message, const CInetMuxAddr& address) {
  if (message.stream != 0) return kClientBadMessage;
  if (layer_ != nullptr && !datagram_.IsWritable()) return kClientBadMessage;
  const int length =
      message.Write(scratch_.data(), static_cast<int>(scratch_.size()), false, datagramCrypt_);
  if (length <= 0) return kClientBadMessage;
  return datagram_.SendTo(scratch_.data(), length, address) == length ? 0 : kClientShortSend;
}

std::int16_t CGameClient::SendToPlayerDirect(const SGameMessage& message, CClientPlayer& player) {
  if (player.directPath == 1) return SendDirect(message, player.external);
  if (player.directPath == 2) return SendDirect(message, player.internal);
  return kClientNoPath;
}

std::int16_t CGameClient::SendByKind(std::uint8_t kind, std::uint16_t target, std::uint8_t op,
                                     const void* data, int length, bool datagram, bool direct) {
  if (length < 0 || length > kFrameMaxPayload) return kClientBadMessage;
  if (!out_.Init(ownId_, op, kind, target, data, length, !datagram)) return kClientBadMessage;
  if (!(direct && directMode_ && datagram)) return SendMessage(out_);
  if (kind == kTargetOne) {
    CClientPlayer* player = players_.FindById(target);
    return player != nullptr ? SendToPlayerDirect(out_, *player) : kClientBadMessage;
  }
  for (int i = 0; i < players_.Count(); ++i) {
    CClientPlayer& player = *players_.At(i);
    const bool own = player.Id() == ownId_;
    const bool spectator = player.playerValue != 0;
    bool covered = false;
    switch (kind) {
      case kTargetOthers:
        covered = !own;
        break;
      case kTargetAll:
        covered = true;
        break;
      case kTargetOtherPlayers:
        covered = !spectator && !own;
        break;
      case kTargetAllPlayers:
        covered = !spectator;
        break;
      case kTargetAllSpectators:
        covered = spectator && !own;
        break;
      default:
        break;
    }
    if (covered) SendToPlayerDirect(out_, player);
  }
  return 0;
}

std::int16_t CGameClient::SendToServer(std::uint8_t op, const void* data, int length,
                                       bool datagram) {
  return SendByKind(kTargetServer, 0, op, data, length, datagram, false);
}

std::int16_t CGameClient::SendToPlayer(std::uint16_t targetId, std::uint8_t op, const void* data,
                                       int length, bool datagram, bool direct) {
  return SendByKind(kTargetOne, targetId, op, data, length, datagram, direct);
}

std::int16_t CGameClient::SendToOthers(std::uint8_t op, const void* data, int length, bool datagram,
                                       bool direct) {
  return SendByKind(kTargetOthers, 0, op, data, length, datagram, direct);
}

std::int16_t CGameClient::SendToAll(std::uint8_t op, const void* data, int length, bool datagram,
                                    bool direct) {
  return SendByKind(kTargetAll, 0, op, data, length, datagram, direct);
}

std::int16_t CGameClient::SendToOtherPlayers(std::uint8_t op, const void* data, int length,
                                             bool datagram, bool direct) {
  return SendByKind(kTargetOtherPlayers, 0, op, data, length, datagram, direct);
}

std::int16_t CGameClient::SendToAllPlayers(std::uint8_t op, const void* data, int length,
                                           bool datagram, bool direct) {
  return SendByKind(kTargetAllPlayers, 0, op, data, length, datagram, direct);
}

std::int16_t CGameClient::SendToAllSpectators(std::uint8_t op, const void* data, int length,
                                              bool datagram, bool direct) {
  return SendByKind(kTargetAllSpectators, 0, op, data, length, datagram, direct);
}

void CGameClient::StartTimeSync() {
  synchronised_ = false;
  samples_.fill(0);
  baseValue_ = baseTime_ = 0;
  timeSyncOn_ = true;
}

void CGameClient::StopTimeSync() {
  synchronised_ = false;
  samples_.fill(0);
  baseValue_ = baseTime_ = 0;
  timeSyncOn_ = false;
}

std::int16_t CGameClient::IsTimeSynced() {
  return connected_ && timeSyncOn_ && synchronised_ ? 0 : kClientNotReady;
}

std::int16_t CGameClient::GetServerTime(std::uint32_t* out) {
  if (out == nullptr) return kClientNoArgument;
  if (!synchronised_) {
    *out = 0;
    return kClientNotReady;
  }
  *out = static_cast<std::uint32_t>(Now() + baseValue_ - baseTime_);
  return 0;
}

std::int16_t CGameClient::SendSystem(bool built) {
  return built ? SendMessage(out_) : kClientBadMessage;
}

std::int16_t CGameClient::LockSession(bool locked) {
  return SendSystem(codec_.MakeLockSession(out_, locked));
}

std::int16_t CGameClient::SendSessionInfo(const char* text) {
  return SendSystem(codec_.MakeSessionInfo(out_, 2, 0, text));
}

std::int16_t CGameClient::Kick(std::uint16_t playerId) {
  return SendSystem(codec_.MakeKick(out_, playerId));
}

std::int16_t CGameClient::SendPlayerData(const std::uint8_t* data256, const std::uint8_t* data64) {
  if (data256 == nullptr || data64 == nullptr) return kClientNoArgument;
  return SendSystem(codec_.MakePlayerData(out_, data256, data64));
}

std::int16_t CGameClient::StartGame() {
  return SendSystem(codec_.MakeStartGame(out_, true));
}

std::int16_t CGameClient::StopGame() {
  return SendSystem(codec_.MakeStartGame(out_, false));
}

std::int16_t CGameClient::SendGameResult(const GameResultRecord& result) {
  return SendSystem(codec_.MakeGameResult(out_, result));
}

std::int16_t CGameClient::Poll() {
  now_ = Now();
  for (auto step :
       {&CGameClient::WatchLoopback, &CGameClient::CompleteConnection, &CGameClient::ReceiveStream,
        &CGameClient::ReceiveDatagrams, &CGameClient::RequestServerTime,
        &CGameClient::SendUdpConnect, &CGameClient::AnnounceAndProbe, &CGameClient::SendPings}) {
    const std::int16_t result = (this->*step)();
    if (result < 0) return result;
  }
  if (connected_ && now_ - lastHeard_ >= timeout_) LoseConnection();
  return 0;
}

std::int16_t CGameClient::WatchLoopback() {
  char text[16] = {};
  if (localSource_) localSource_(text);
  text[15] = '\0';
  if (std::strcmp(text, "127.0.0.1") != 0) {
    loopbackWatch_ = false;
    return 0;
  }
  if (!loopbackWatch_) {
    loopbackWatch_ = true;
    loopbackSince_ = now_;
  }
  if (now_ - loopbackSince_ < kClientLoopbackGraceMs) return 0;
  LoseConnection();
  return kClientSocketOptions;
}

std::int16_t CGameClient::CompleteConnection() {
  if (connected_ || !hadSockets_) return 0;
  selector_.Clear();
  selector_.Add(stream_, CSocketSelectSet::kWrite | CSocketSelectSet::kError);
  selector_.Wait();
  if (selector_.IsWritable(&stream_)) {
    const std::int16_t sent = SendMessage(registration_);
    if (sent < 0) {
      LoseConnection();
      return sent;
    }
    connected_ = true;
    if (listener_ != nullptr) listener_->OnConnected();
  } else if (selector_.HasError(&stream_)) {
    LoseConnection();
  }
  return 0;
}

std::int16_t CGameClient::ReceiveStream() {
  if (!connected_) return 0;
  std::int16_t first = 0;
  // What an earlier message left over goes in first; a new message is taken
  // only once all of it is in, so the stream and its scrambler never go out
  // of step.
  if (carryUsed_ < carryLength_) {
    if (!DecodeReceived(first)) return first;
    if (carryUsed_ < carryLength_) return first < 0 ? first : kClientNoMemory;
  }
  const int got = stream_.Receive(carry_.data(), static_cast<int>(carry_.size()));
  if (got < 0) {
    if (stream_.LastErrorWouldBlock()) return 0;
    LoseConnection();
    return 0;
  }
  if (got == 0) {
    LoseConnection();
    return 0;
  }
  return TakeStreamBytes(carry_.data(), got);
}

std::int16_t CGameClient::TakeStreamBytes(const std::uint8_t* data, int length) {
  length = std::min(length, static_cast<int>(carry_.size()));
  if (data != carry_.data()) std::memmove(carry_.data(), data, static_cast<std::size_t>(length));
  carryLength_ = length;
  carryUsed_ = 0;
  std::int16_t first = 0;
  if (!DecodeReceived(first)) return first;
  if (carryUsed_ < carryLength_) return first < 0 ? first : kClientNoMemory;
  return first;
}

bool CGameClient::DecodeReceived(std::int16_t& first) {
  for (;;) {
    const int room = received_.Capacity() - received_.Length();
    const int moved = std::min(room, carryLength_ - carryUsed_);
    if (moved > 0) {
      received_.Append(carry_.data() + carryUsed_, moved);
      carryUsed_ += moved;
    }
    int frames = 0;
    while (received_.Length() > 0) {
      const int used = in_.Read(received_.Data(), received_.Length(), true, streamReceive_);
      if (used == 0) break;
      if (used < 0) {
        LoseConnection();
        return false;
      }
      const std::int16_t result = DispatchServer(in_);
      if (first == 0 && result < 0) first = result;
      if (!connected_) return false;
      received_.Consume(nullptr, used);
      ++frames;
    }
    if (carryUsed_ >= carryLength_ || (moved == 0 && frames == 0)) return true;
  }
}

std::int16_t CGameClient::ReceiveDatagrams() {
  if (!hadSockets_) return 0;
  std::int16_t first = 0;
  for (int n = 0; n < kDatagramsPerPoll && hadSockets_; ++n) {
    sender_ = CInetMuxAddr(layer_);
    const int got =
        datagram_.ReceiveFrom(scratch_.data(), static_cast<int>(scratch_.size()), &sender_);
    if (got < 0 && datagram_.LastError() == EMSGSIZE && layer_ == nullptr) continue;
    if (got <= 0) break;
    const std::int16_t result = TakeDatagram(scratch_.data(), got, sender_);
    if (first == 0 && result < 0) first = result;
  }
  return first;
}

std::int16_t CGameClient::TakeDatagram(const std::uint8_t* data, int length,
                                       const CInetMuxAddr& from) {
  if (in_.Read(data, length, false, datagramCrypt_) != length) return 0;
  if (from.Equals(serverDatagram_)) return DispatchServer(in_);
  return directMode_ ? PeerDispatch(in_, from) : 0;
}

std::int16_t CGameClient::RequestServerTime() {
  if (!timeSyncOn_ || !connected_ || ownId_ == 0 || !datagramConfirmed_) return 0;
  if (!Due(now_, lastTimeRequest_, kTimeRequestEveryMs)) return 0;
  ++timeRequestNumber_;
  lastTimeRequest_ = now_;
  return SendSystem(codec_.MakeServerTimeRequest(out_, connectionStamp_, timeRequestNumber_));
}

std::int16_t CGameClient::SendUdpConnect() {
  if (datagramConfirmed_ || !connected_ || ownId_ == 0) return 0;
  if (!Due(now_, lastUdpConnect_, kUdpConnectEveryMs)) return 0;
  lastUdpConnect_ = now_;
  return SendSystem(codec_.MakeUdpConnect(out_));
}

std::int16_t CGameClient::AnnounceAndProbe() {
  if (!connected_ || ownId_ == 0 || !datagramConfirmed_) return 0;
  if (!announced_) {
    std::uint32_t announcedIp = 0;
    std::uint16_t port = 0;
    if (directMode_) {
      CInetMuxAddr local(layer_);
      datagram_.GetLocalAddress(local);
      std::uint32_t ip = local.Ip() != 0 ? local.Ip() : GetLocalIp();
      port = local.GetPort();
      if (CClientPlayer* own = players_.FindById(ownId_)) {
        own->external = CInetMuxAddr(layer_);
        own->external.SetAddress(ip, port);
        own->externalKnown = true;
        own->directPath = 1;
      }
      announcedIp = ntohl(publicAddress_ != 0 ? publicAddress_ : ip);
    }
    const std::int16_t sent =
        SendSystem(codec_.MakeUdpAddress(out_, ownId_, 0, 0, announcedIp, port));
    if (sent < 0) return sent;
    announced_ = true;
  }
  if (!directMode_ || !Due(now_, lastProbe_, kProbeEveryMs)) return 0;
  lastProbe_ = now_;
  for (int i = 0; i < players_.Count(); ++i) {
    CClientPlayer& player = *players_.At(i);
    if (player.Id() == ownId_ || player.directPath != 0) continue;
    if (player.externalKnown && codec_.MakeUdpCheck(out_, player.Id(), 0, true))
      SendDirect(out_, player.external);
    if (player.internalKnown && codec_.MakeUdpCheck(out_, player.Id(), 0, false))
      SendDirect(out_, player.internal);
  }
  return 0;
}

std::int16_t CGameClient::SendPings() {
  if (!connected_ || !Due(now_, lastServerPing_, kPingEveryMs)) return 0;
  ++serverPingNumber_;
  lastServerPing_ = now_;
  const std::int16_t sent =
      SendSystem(codec_.MakeServerPing(out_, serverPingNumber_, static_cast<std::uint32_t>(now_)));
  if (sent < 0) return sent;
  int withPath = 0;
  for (int i = 0; i < players_.Count(); ++i) {
    CClientPlayer& player = *players_.At(i);
    if (player.Id() == ownId_ || player.directPath == 0) continue;
    ++player.pingsSent;
    ++withPath;
  }
  if (withPath == 0) return 0;
  std::uint8_t payload[kPingPayloadBytes];
  WriteU32BE(payload, serverPingNumber_);
  WriteU32BE(payload + 4, static_cast<std::uint32_t>(now_));
  return SendToOthers(kOpPlayerPing, payload, kPingPayloadBytes, false, true);
}

std::int16_t CGameClient::DispatchServer(SGameMessage& m) {
  lastHeard_ = now_;
  IGameClientListener* l = listener_;
  switch (m.op) {
    case kOpRegister: {
      RegisterReply reply;
      if (!codec_.ParseRegisterReply(m, reply)) return kClientBadMessage;
      ownId_ = reply.playerId;
      codec_.SetOwnId(ownId_);
      directMode_ = reply.directMode;
      CClientPlayer* own = players_.FindById(ownId_);
      if (own == nullptr) own = players_.AddNew(ownId_);
      if (own != nullptr) {
        own->SetName(reply.name);
        own->playerValue = spectator_ ? 1 : 0;
      }
      if (l != nullptr)
        l->OnRegistered(ownId_, reply.sessionName, reply.maxPlayers, reply.maxSpectators,
                        reply.name, reply.masterExists, reply.directMode, reply.firstAddress,
                        reply.secondAddress);
      return 0;
    }
    case kOpNewPlayer: {
      NewPlayerNotice notice;
      if (!codec_.ParseNewPlayer(m, notice)) return kClientBadMessage;
      CClientPlayer* player = players_.FindById(notice.playerId);
      if (player == nullptr) player = players_.AddNew(notice.playerId);
      if (player != nullptr) {
        player->SetName(notice.name);
        player->playerValue = notice.spectator ? 1 : 0;
        if (!directMode_) player->directPath = 1;
      }
      if (l != nullptr)
        l->OnPlayerJoined(notice.playerId, notice.name, notice.spectator, notice.firstAddress,
                          notice.secondAddress);
      return 0;
    }
    case kOpPlayerLeft: {
      std::uint16_t id = 0;
      if (!codec_.ParsePlayerLeft(m, id)) return kClientBadMessage;
      if (l != nullptr) l->OnPlayerLeft(id);
      players_.RemoveById(id);
      return 0;
    }
    case kOpNewMaster: {
      std::uint16_t id = 0;
      if (!codec_.ParseNewMaster(m, id)) return kClientBadMessage;
      if (l != nullptr) l->OnNewMaster(id);
      return 0;
    }
    case kOpUdpConnect:
      if (!CGameMessageCodec::IsUdpConnect(m)) return kClientBadMessage;
      datagramConfirmed_ = true;
      return 0;
    case kOpServerTime:
      return OnServerTime(m);
    case kOpServerPing:
      return OnServerPing(m);
    case kOpDisconnect: {
      std::uint8_t reason = 0;
      if (!codec_.ParseDisconnect(m, reason)) return kClientBadMessage;
      if (l != nullptr) l->OnRefused(reason);
      return 0;
    }
    case kOpLockSession: {
      bool locked = false;
      if (!codec_.ParseLockSession(m, locked)) return kClientBadMessage;
      if (l != nullptr) l->OnSessionLocked(locked);
      return 0;
    }
    case kOpSessionInfo: {
      SessionInfoNotice notice;
      if (!codec_.ParseSessionInfo(m, notice)) return kClientBadMessage;
      if (l != nullptr) l->OnSessionInfo(notice.event, notice.value, notice.text, 512);
      return 0;
    }
    case kOpKick: {
      std::uint16_t id = 0;
      if (!codec_.ParseKick(m, id)) return kClientBadMessage;
      if (l != nullptr) l->OnKicked(id);
      return 0;
    }
    case kOpPlayerData: {
      PlayerDataBlock block;
      if (!codec_.ParsePlayerDataFromServer(m, block)) return kClientBadMessage;
      if (l != nullptr) l->OnPlayerData(block.playerId, block.data.data(), block.extra.data());
      return 0;
    }
    case kOpStartGame: {
      bool started = false;
      if (!codec_.ParseStartGame(m, started)) return kClientBadMessage;
      if (l != nullptr) {
        if (started)
          l->OnGameStarted();
        else
          l->OnGameStopped();
      }
      return 0;
    }
    case kOpServerText: {
      char text[kServerTextMax + 1] = {};
      if (!codec_.ParseServerText(m, text)) return kClientBadMessage;
      if (l != nullptr) l->OnServerText(text);
      return 0;
    }
    case kOpEnableMaster: {
      bool first = false;
      bool second = false;
      if (!codec_.ParseEnableMaster(m, first, second)) return kClientBadMessage;
      if (l != nullptr) l->OnMasterEnabled(first, second);
      return 0;
    }
    case kOpUdpAddress:
      return OnUdpAddress(m);
    case kOpPlayerPing:
      return OnPlayerPing(m);
    case kOpPlayerPingReply:
      return OnPlayerPingReply(m);
    case kOpServerFlag: {
      bool flag = false;
      if (!codec_.ParseServerFlag(m, flag)) return kClientBadMessage;
      if (l != nullptr) l->OnServerFlag(flag);
      return 0;
    }
    default:
      if (l != nullptr) l->OnData(m.senderId, m.op, m.payload.data(), m.payloadLength);
      return 0;
  }
}

std::int16_t CGameClient::PeerDispatch(SGameMessage& m, const CInetMuxAddr& sender) {
  const int op = m.op;
  if (op == kOpServerFlag || (op >= kOpUdpAddress && op <= kOpServerPing) ||
      (op >= kOpServerTime && op <= kOpNewPlayer))
    return 0;
  CClientPlayer* player = players_.FindById(m.senderId);
  if (player == nullptr) return kClientBadMessage;
  const bool known = (player->externalKnown && sender.Equals(player->external)) ||
                     (player->internalKnown && sender.Equals(player->internal));
  if (!known) return kClientNoPath;
  switch (op) {
    case kOpPlayerPingReply:
      return OnPlayerPingReply(m);
    case kOpPlayerPing:
      return OnPlayerPing(m);
    case kOpUdpReply:
      return OnUdpReply(m);
    case kOpUdpCheck:
      return OnUdpCheck(m, sender);
    default:
      if (player->directPath == 0) return kClientNoPath;
      if (listener_ != nullptr)
        listener_->OnData(m.senderId, m.op, m.payload.data(), m.payloadLength);
      return 0;
  }
}

std::int16_t CGameClient::OnUdpAddress(const SGameMessage& m) {
  UdpAddressNotice notice;
  if (!codec_.ParseUdpAddress(m, notice)) return kClientBadMessage;
  CClientPlayer* player = players_.FindById(notice.playerId);
  if (player == nullptr) return kClientBadMessage;
  player->externalKnown = player->internalKnown = false;
  if (!directMode_) {
    player->directPath = 1;
    return 0;
  }
  player->external = CInetMuxAddr(layer_);
  player->external.SetAddress(htonl(notice.externalIp), notice.externalPort);
  player->internal = CInetMuxAddr(layer_);
  player->internal.SetAddress(htonl(notice.internalIp), notice.internalPort);
  player->externalKnown = notice.externalIp != 0 && notice.externalPort != 0;
  player->internalKnown =
      notice.internalIp != 0 && notice.internalPort != 0 &&
      !(notice.internalIp == notice.externalIp && notice.internalPort == notice.externalPort);
  player->directPath = 0;
  return 0;
}

std::int16_t CGameClient::OnUdpCheck(const SGameMessage& m, const CInetMuxAddr& sender) {
  UdpCheckNotice check;
  if (!codec_.ParseUdpCheck(m, check) || check.playerId != ownId_) return kClientBadMessage;
  if (!codec_.MakeUdpReply(out_, ownId_, check.value, check.external)) return kClientBadMessage;
  return SendDirect(out_, sender);
}

std::int16_t CGameClient::OnUdpReply(const SGameMessage& m) {
  UdpCheckNotice reply;
  if (!codec_.ParseUdpReply(m, reply) || reply.playerId != m.senderId || reply.value != 0)
    return kClientBadMessage;
  CClientPlayer* player = players_.FindById(reply.playerId);
  if (player == nullptr) return kClientBadMessage;
  if (player->directPath == 0) player->directPath = reply.external ? 1 : 2;
  return 0;
}

std::int16_t CGameClient::OnServerTime(const SGameMessage& m) {
  if (!timeSyncOn_) return 0;
  ServerTimeReply reply;
  if (!codec_.ParseServerTimeReply(m, reply)) return kClientBadMessage;
  if (reply.stamp != connectionStamp_ || reply.number != timeRequestNumber_ ||
      timeRequestNumber_ == 0 || now_ - lastTimeRequest_ >= kTimeReplyLimitMs)
    return 0;
  const int t = now_;
  const int sample = static_cast<int>(reply.serverTime) + (t - lastTimeRequest_) / 2;
  if (!synchronised_) {
    samples_.fill(sample);
    baseValue_ = sample;
    baseTime_ = t;
    synchronised_ = true;
    return 0;
  }
  for (int& kept : samples_)
    kept += t - baseTime_;
  std::rotate(samples_.begin(), samples_.begin() + 1, samples_.end());
  samples_.back() = sample;
  const int least = *std::min_element(samples_.begin(), samples_.end());
  long long spread = 0;
  for (int kept : samples_)
    spread += kept - least;
  baseValue_ = least + static_cast<int>((spread + 8) / 16);
  baseTime_ = t;
  return 0;
}

std::int16_t CGameClient::OnServerPing(const SGameMessage& m) {
  std::uint32_t number = 0;
  std::uint32_t time = 0;
  if (!codec_.ParseServerPing(m, number, time)) return kClientBadMessage;
  if (number != serverPingNumber_ || number == 0 ||
      time != static_cast<std::uint32_t>(lastServerPing_))
    return 0;
  CClientPlayer* own = players_.FindById(ownId_);
  if (own == nullptr) return kClientNoPlayer;
  ++own->pingReplies;
  own->pingTime = now_ - static_cast<int>(time);
  const int sent = std::max<int>(static_cast<int>(number), 1);
  const int loss = (static_cast<int>(number) - own->pingReplies) * 100 / sent;
  if (listener_ != nullptr) listener_->OnPing(ownId_, own->pingTime, loss);
  return 0;
}

std::int16_t CGameClient::OnPlayerPing(const SGameMessage& m) {
  if (m.payloadLength != kPingPayloadBytes) return 0;
  return SendToPlayer(m.senderId, kOpPlayerPingReply, m.payload.data(), kPingPayloadBytes, false,
                      true);
}

std::int16_t CGameClient::OnPlayerPingReply(const SGameMessage& m) {
  if (m.payloadLength != kPingPayloadBytes) return 0;
  const std::uint32_t number = ReadU32BE(m.payload.data());
  const std::uint32_t time = ReadU32BE(m.payload.data() + 4);
  if (number != serverPingNumber_ || number == 0 ||
      time != static_cast<std::uint32_t>(lastServerPing_))
    return 0;
  CClientPlayer* player = players_.FindById(m.senderId);
  if (player == nullptr) return kClientNoPlayer;
  ++player->pingReplies;
  player->pingTime = (now_ - static_cast<int>(time)) / 2;
  const int sent = std::max(player->pingsSent, 1);
  const int loss = (player->pingsSent - player->pingReplies) * 100 / sent;
  if (listener_ != nullptr) listener_->OnPing(m.senderId, player->pingTime, loss);
  return 0;
}

std::int16_t CreateGameClient(IGameClient** out) {
  if (out == nullptr) return kClientNoArgument;
  if (gLiveClients > kMaxGameClients) return kClientTooMany;
  auto* client = new (std::nothrow) CGameClient();
  if (client == nullptr) return kClientNoMemory;
  ++gLiveClients;
  *out = client;
  return 0;
}

std::int16_t DestroyGameClient(IGameClient* client) {
  if (client == nullptr) return kClientNoArgument;
  if (gLiveClients <= 0) return kClientTooMany;
  client->SetListener(nullptr);
  delete client;
  --gLiveClients;
  return 0;
}

int LiveGameClients() {
  return gLiveClients;
}

}  // namespace qv
