#include "net/game_server.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qv {
namespace {

constexpr std::uint32_t kLoopbackGraceMs = 3000;
constexpr std::uint32_t kInactivityMs = 60000;
constexpr std::uint32_t kResultWaitMs = 30000;
constexpr int kDatagramsPerCycle = 21;
constexpr int kListenBacklog = 16;

bool SameText(const char* a, const char* b, std::size_t width) {
  return std::strncmp(a, b, width) == 0;
}

// An address as the UDPADDRESS payload carries it: host-order IP and port.
std::uint32_t HostIp(const CInetAddr& address) {
  return ntohl(address.Ip());
}

}  // namespace

const char* GameStateName(int state) {
  switch (state) {
    case GAMESTATE_AVAILABLE:
      return "GAMESTATE_AVAILABLE";
    case GAMESTATE_STARTED:
      return "GAMESTATE_STARTED";
    case GAMESTATE_ENDED:
      return "GAMESTATE_ENDED";
    default:
      return "INCORRECT";
  }
}

const char* DisconnectReasonText(int reason) {
  switch (reason) {
    case kReasonLocked:
      return "Session locked";
    case kReasonNotAllowed:
      return "Not allowed";
    case kReasonKicked:
      return "Kicked";
    case kReasonServerClosed:
      return "Server closed";
    case kReasonFull:
      return "No more players allowed";
    case kReasonPassword:
      return "Incorrect password";
    case kReasonVersion:
      return "Incorrect version";
    case kReasonEndOfGame:
      return "End of game";
    case kReasonBadResult:
      return "Invalid game result";
    default:
      return "Unknown";
  }
}

CServerPlayer::CServerPlayer(UdpMuxLayer* layer, NetSocket* datagramSocket, std::uint32_t now)
    : stream(layer),
      datagram(datagramSocket),
      datagramAddress(layer),
      announcedAddress(layer),
      lastActivity(now),
      connectTime(now) {
  CopyBounded(name, "<unknown>", sizeof name);
  received.Attach(receiveStore.data(), kServerReceiveBytes);
  streamSend.Reset();
  streamReceive.Reset();
  datagramSend.Reset();
  datagramAddress.Reset();
  announcedAddress.Reset();
}

void CServerPlayer::SetState(int value) {
  state = value;
  if (value != kPlayerGone) lastState = value;
}

void CServerPlayer::NoteConnection() {
  const CInetMuxAddr* peer = stream.GetPeerAddress();
  connectionIp = peer != nullptr ? peer->Ip() : 0;
  CopyBounded(connectionText, peer != nullptr ? peer->GetText() : "", sizeof connectionText);
}

bool CServerPlayerList::Add(std::unique_ptr<CServerPlayer>& player) {
  if (count_ >= kMaxSessionMembers || !player) return false;
  player->id = static_cast<std::uint16_t>(nextId_++);
  std::snprintf(player->name, sizeof player->name, "ID:%d", player->id);
  entries_[static_cast<std::size_t>(count_++)] = std::move(player);
  return true;
}

CServerPlayer* CServerPlayerList::FindById(std::uint16_t id) {
  for (int i = 0; i < count_; ++i)
    if (At(i)->id == id) return At(i);
  return nullptr;
}

CServerPlayer* CServerPlayerList::FindByIdentity(const std::uint8_t* identity20) {
  for (int i = 0; i < count_; ++i)
    if (std::memcmp(At(i)->identity.data(), identity20, kRegisterUserDataSize) == 0) return At(i);
  return nullptr;
}

int CServerPlayerList::RemoveGone() {
  int removed = 0;
  for (int i = 0; i < count_;) {
    if (At(i)->state != kPlayerGone) {
      ++i;
      continue;
    }
    --count_;
    entries_[static_cast<std::size_t>(i)] = std::move(entries_[static_cast<std::size_t>(count_)]);
    ++removed;
  }
  return removed;
}

void CServerPlayerList::Clear() {
  for (auto& entry : entries_)
    entry.reset();
  count_ = 0;
  nextId_ = 2;
}

CGameServer::CGameServer(UdpMuxLayer* layer, NetClock& clock)
    : layer_(layer),
      clock_(clock),
      streamAddress_(layer),
      datagramAddress_(layer),
      listen_(layer),
      datagram_(layer),
      selector_(layer),
      publisher_(AcquireSessionPublisher(layer, clock)) {
  streamAddress_.SetAddress(0, kGameServerStreamPort);
  datagramAddress_.SetAddress(0, kGameServerStreamPort + 1);
  CopyBounded(localText_, "0.0.0.0", sizeof localText_);
  localSource_ = [](char out[16]) { GetLocalIpText(out); };
}

CGameServer::~CGameServer() {
  if (running_) Stop();
  if (listener_ != nullptr) {
    if (auto* controller = dynamic_cast<CGameServerController*>(listener_))
      if (controller->Server() == this) controller->DetachServer();
  }
  ReleaseSessionPublisher(layer_);
}

void CGameServer::Trace(const char* format, ...) {
  char line[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  const std::size_t length = std::strlen(line);
  tracer_.Trace(length > 0 && line[length - 1] == '\n' ? "%s" : "%s\n", line);
}

void CGameServer::SetLocalAddressSource(std::function<void(char out[16])> source) {
  CritLock hold(lock_);
  localSource_ = std::move(source);
}

void CGameServer::ReadLocalText(char out[16]) {
  out[0] = '\0';
  if (localSource_) localSource_(out);
  out[15] = '\0';
}

void CGameServer::SetListener(IGameServerListener* listener) {
  CritLock hold(lock_);
  listener_ = listener;
}

int CGameServer::ValidatePlayer(const char* name, bool spectator, const std::uint8_t* identity20,
                                std::uint32_t clientValue) {
  return listener_ != nullptr ? listener_->ValidatePlayer(name, spectator, identity20, clientValue)
                              : 0;
}

bool CGameServer::OnMasterLeft(const char* name) {
  return listener_ != nullptr ? listener_->OnMasterLeft(name) : true;
}

bool CGameServer::Start(bool openFlags, bool publish) {
  CritLock hold(lock_);
  if (running_) return false;
  publish_ = publish;
  Reset();
  clock_.Reset();
  CloseAllConnections(kReasonServerClosed);
  ReadLocalText(localText_);
  CopyBounded(session_.host, localText_, sizeof session_.host);
  session_.port = streamAddress_.GetPort();

  if (!listen_.Open(kStreamSocket, &streamAddress_, openFlags)) {
    Trace("[--gsrv] Cannot create TCP socket");
    return false;
  }
  if (listen_.GetLocalAddress(streamAddress_)) session_.port = streamAddress_.GetPort();
  Trace("[--gsrv] TCP socket OK. Bound to %s:%d", streamAddress_.GetText(),
        streamAddress_.GetPort());
  if (!listen_.Listen(kListenBacklog)) {
    Trace("[--gsrv] Cannot set TCP socket in listening mode");
    CloseSockets();
    return false;
  }
  Trace("[--gsrv] TCP socket set in listening mode");
  datagramAddress_.SetPort(static_cast<std::uint16_t>(streamAddress_.GetPort() + 1));
  if (!datagram_.Open(kDatagramSocket, &datagramAddress_, false)) {
    Trace("[--gsrv] Cannot create UDP socket");
    CloseSockets();
    return false;
  }
  Trace("[--gsrv] UDP socket OK. Bound to %s:%d", datagramAddress_.GetText(),
        datagramAddress_.GetPort());
  if (!datagram_.SetOption(kOptionBlocking, 0)) {
    Trace("[--gsrv] Cannot set UDP socket in nonblocking mode");
    CloseSockets();
    return false;
  }
  Trace("[--gsrv] UDP socket set in nonblocking mode");
  if (publish && publisher_->AddUser() == 1 && !publisher_->Open()) {
    publisher_->RemoveUser();
    CloseSockets();
    publish_ = false;
    return false;
  }
  running_ = true;
  return true;
}

void CGameServer::RefreshPublished() {
  if (publish_ && sessionCreated_) publisher_->Refresh(session_);
}

void CGameServer::CloseSockets() {
  if (listen_.IsOpen() || listen_.Handle() >= 0) {
    listen_.Close();
    Trace("[--gsrv] TCP socket closed");
  }
  if (datagram_.IsOpen() || datagram_.Handle() >= 0) {
    datagram_.Close();
    Trace("[--gsrv] UDP socket closed");
  }
}

bool CGameServer::CreateSession(const char* sessionName, const char* masterName, bool masterOptions,
                                int maxPlayers, int maxSpectators, const char* password,
                                const char* version, const char* info, bool peerToPeer) {
  CritLock hold(lock_);
  if (publish_ && sessionCreated_) publisher_->Withdraw(session_);
  session_.Reset();
  session_.created = CurrentTimeSeconds();
  CopyBounded(session_.name, sessionName != nullptr ? sessionName : "", sizeof session_.name);
  CopyBounded(session_.master, masterName != nullptr ? masterName : "", sizeof session_.master);
  RequestNewMaster(masterName);
  masterOptions_ = masterOptions;
  CopyBounded(session_.host, localText_, sizeof session_.host);
  session_.port = streamAddress_.GetPort();
  session_.maxPlayers = maxPlayers;
  session_.maxSpectators = maxSpectators;
  connectionLimit_ = maxPlayers + maxSpectators;
  if (maxPlayers < 0 || maxSpectators < 0 || connectionLimit_ > kMaxSessionMembers) return false;
  if (password != nullptr && password[0] != '\0') {
    session_.hasPassword = true;
    CopyBounded(session_.password, password, sizeof session_.password);
  }
  CopyBounded(session_.info, info != nullptr ? info : "", sizeof session_.info);
  CopyBounded(session_.version, version != nullptr ? version : "", sizeof session_.version);
  if (publish_) publisher_->Publish(session_);
  peerToPeer_ = peerToPeer;
  sessionCreated_ = true;
  gameState_ = GAMESTATE_AVAILABLE;
  endClock_ = startTime_ = endTime_ = 0;
  slots_.Clear();
  Trace(peerToPeer ? "[--gsrv] >> SESSION CREATED (PEER TO PEER): [%s] - MAXP/MAXS %d/%d "
                   : "[--gsrv] >> SESSION CREATED (CLIENT SERVER): [%s] - MAXP/MAXS %d/%d ",
        session_.name, maxPlayers, maxSpectators);
  Trace("[--gsrv]    Master [%s] PwdSet %d Version [%s]", session_.master,
        session_.hasPassword ? 1 : 0, session_.version);
  Trace("[--gsrv]    Will not start automatically");
  Trace("[--gsrv]    Info: %s", session_.info);
  return true;
}

bool CGameServer::Stop() {
  CritLock hold(lock_);
  if (!running_) return false;
  if (sessionCreated_) {
    if (publish_) publisher_->Withdraw(session_);
    CloseAllConnections(kReasonServerClosed);
    Reset();
    Trace("[--gsrv] >> Session destroyed.");
  }
  if (publish_ && publisher_->RemoveUser() == 0) publisher_->Close();
  CloseAllConnections(kReasonServerClosed);
  CloseSockets();
  Reset();
  running_ = false;
  publish_ = false;
  return true;
}

bool CGameServer::AttachStream(const CInetMuxAddr& peerAddress) {
  CritLock hold(lock_);
  return running_ && listen_.AttachStream(peerAddress);
}

void CGameServer::Reset() {
  session_.Reset();
  sessionCreated_ = false;
  connectionCount_ = connectionLimit_ = 0;
  peerToPeer_ = locked_ = lockRequest_ = unlockRequest_ = false;
  automaticMaster_ = false;
  masterId_ = 0;
  masterName_[0] = '\0';
  masterOptions_ = false;
  gameState_ = GAMESTATE_AVAILABLE;
  endClock_ = startTime_ = endTime_ = 0;
  slots_.Clear();
}

void CGameServer::CloseAllConnections(int reason) {
  for (int i = 0; i < players_.Count(); ++i) {
    CServerPlayer& player = *players_.At(i);
    Trace("[--gsrv] Deleting %s", player.name);
    if (player.state != kPlayerGone) Disconnect(player, reason);
  }
  players_.Clear();
  RequestNewMaster("");
  connectionCount_ = 0;
}

void CGameServer::Drop(CServerPlayer& player) {
  player.stream.Shutdown();
  player.stream.Close();
  player.SetState(kPlayerGone);
  if (masterId_ != 0 && player.id == masterId_ && OnMasterLeft(player.name)) {
    Trace("[--gsrv] Master left (%s)", player.name);
    RequestNewMaster("");
  }
}

void CGameServer::Disconnect(CServerPlayer& player, int reason) {
  Trace("[--gsrv] Player %s disconnected by the server (%s)", player.name,
        DisconnectReasonText(reason));
  player.state = kPlayerRegistered;  // for this one send; the last state stays
  if (codec_.MakeDisconnect(out_, static_cast<std::uint8_t>(reason))) SendTo(player, out_);
  Drop(player);
}

void CGameServer::SendTo(CServerPlayer& player, const SGameMessage& message) {
  if (player.state < kPlayerRegistered) return;
  const bool onStream = message.stream != 0;
  if (!onStream && player.state != kPlayerDatagramReady) return;
  const int length = message.Write(scratch_.data(), kServerScratchBytes, onStream,
                                   onStream ? player.streamSend : player.datagramSend);
  if (length <= 0) return;
  if (onStream)
    player.stream.Send(scratch_.data(), length);
  else
    datagram_.SendTo(scratch_.data(), length, player.datagramAddress);
}

void CGameServer::SendToId(std::uint16_t id, const SGameMessage& message) {
  if (CServerPlayer* player = players_.FindById(id)) SendTo(*player, message);
}

void CGameServer::SendToAllBut(std::uint16_t id, const SGameMessage& message) {
  for (int i = 0; i < players_.Count(); ++i)
    if (players_.At(i)->id != id) SendTo(*players_.At(i), message);
}

void CGameServer::SendToAll(const SGameMessage& message) {
  for (int i = 0; i < players_.Count(); ++i)
    SendTo(*players_.At(i), message);
}

void CGameServer::SendToAllPlayers(const SGameMessage& message) {
  for (int i = 0; i < players_.Count(); ++i)
    if (!players_.At(i)->spectator) SendTo(*players_.At(i), message);
}

void CGameServer::SendToAllSpectators(const SGameMessage& message) {
  for (int i = 0; i < players_.Count(); ++i)
    if (players_.At(i)->spectator) SendTo(*players_.At(i), message);
}

void CGameServer::SendToOtherPlayers(std::uint16_t id, const SGameMessage& message) {
  for (int i = 0; i < players_.Count(); ++i)
    if (!players_.At(i)->spectator && players_.At(i)->id != id) SendTo(*players_.At(i), message);
}

bool CGameServer::Poll() {
  CritLock hold(lock_);
  if (!running_) return false;
  if (publish_) publisher_->AnswerSeeks();
  return Process();
}

bool CGameServer::Process() {
  CritLock hold(lock_);
  now_ = clock_.Elapsed();
  ReadLocalText(localText_);
  if (std::strcmp(localText_, "127.0.0.1") == 0) {
    if (!loopbackWatch_) {
      loopbackWatch_ = true;
      loopbackSince_ = now_;
    }
    if (now_ - loopbackSince_ >= kLoopbackGraceMs) return false;
  } else {
    loopbackWatch_ = false;
  }

  selector_.Clear();
  selector_.Add(listen_, CSocketSelectSet::kRead);
  selector_.Add(datagram_, CSocketSelectSet::kRead);
  for (int i = 0; i < players_.Count(); ++i)
    if (players_.At(i)->state != kPlayerGone)
      selector_.Add(players_.At(i)->stream, CSocketSelectSet::kRead);
  selector_.Wait();

  Accept();
  ReadStreams();
  SweepDead();
  DecodeStreams();
  ElectMaster();
  ReadDatagrams();
  CarryOutLockRequests();
  CheckResults();
  return true;
}

void CGameServer::Accept() {
  if (!selector_.IsReadable(&listen_)) return;
  Trace("[--gsrv] Peer connection pending ...");
  auto player = std::make_unique<CServerPlayer>(layer_, &datagram_, now_);
  if (!listen_.Accept(player->stream)) return;
  player->NoteConnection();
  if (connectionCount_ < connectionLimit_) {
    CServerPlayer* held = player.get();
    if (players_.Add(player)) {
      ++connectionCount_;
      held->SetState(kPlayerConnected);
      held->stream.SetOption(kOptionDelay, 0);
      // A read only follows readiness, but it must never hold up the cycle.
      held->stream.SetOption(kOptionBlocking, 0);
      Trace(" accepted (ID:%d)\n", held->id);
      return;
    }
    Trace(" rejected (max players in list)\n");
  } else {
    Trace(" rejected (max connections)\n");
  }
  player->stream.SetOption(kOptionBlocking, 0);
  Disconnect(*player, kReasonFull);
}

void CGameServer::ReadStreams() {
  for (int i = 0; i < players_.Count(); ++i) {
    CServerPlayer& player = *players_.At(i);
    if (player.state == kPlayerGone || !selector_.IsReadable(&player.stream)) continue;
    const int got = player.stream.Receive(scratch_.data(), kServerScratchBytes);
    if (got < 0) {
      if (player.stream.LastErrorWouldBlock()) continue;
      Trace("[--gsrv] Error reading from (%s)", player.name);
      Drop(player);
    } else if (got == 0) {
      Trace("[--gsrv] Connection closed from (%s)", player.name);
      Drop(player);
    } else {
      TakeStreamBytes(player, scratch_.data(), got);
    }
  }
}

void CGameServer::TakeStreamBytes(CServerPlayer& player, const std::uint8_t* data, int length) {
  if (player.received.Append(data, length)) return;
  Trace("[--gsrv] BUFFER OVERFLOW on (%s)", player.name);
  Drop(player);
}

void CGameServer::DecodeStreams() {
  for (int i = 0; i < players_.Count(); ++i) {
    CServerPlayer& player = *players_.At(i);
    while (player.state != kPlayerGone && player.received.Length() > 0) {
      const int used =
          in_.Read(player.received.Data(), player.received.Length(), true, player.streamReceive);
      if (used == 0) break;
      if (used < 0) {
        Trace("[--gsrv] Error in message format. Disconnecting Player.");
        Drop(player);
        break;
      }
      Dispatch(player, in_);
      player.received.Consume(nullptr, used);
    }
  }
}

void CGameServer::ReadDatagrams() {
  if (!selector_.IsReadable(&datagram_)) return;
  for (int n = 0; n < kDatagramsPerCycle; ++n) {
    CInetMuxAddr from(layer_);
    // Room for the largest record a channel holds, so that an oversized
    // datagram is taken off the socket and dropped instead of blocking it.
    const int got = datagram_.ReceiveFrom(scratch_.data(), kServerScratchBytes, &from);
    if (got < 0 && datagram_.LastError() == EMSGSIZE) {
      Trace("[--gsrv] Error in UDP message. Ignoring");
      continue;
    }
    if (got < 0) {
      if (!datagram_.LastErrorWouldBlock())
        Trace("[--gsrv] UDP Socket error: %d", datagram_.LastError());
      return;
    }
    TakeDatagram(scratch_.data(), got, from);
  }
}

void CGameServer::TakeDatagram(const std::uint8_t* data, int length, const CInetMuxAddr& from) {
  if (length <= 0 || length > kServerDatagramBytes ||
      in_.Read(data, length, false, datagramReceive_) != length) {
    Trace("[--gsrv] Error in UDP message. Ignoring");
    return;
  }
  CServerPlayer* player = players_.FindById(in_.senderId);
  if (player == nullptr || player->state == kPlayerGone) {
    Trace("[--gsrv] Incorrect sender in UDP message. Ignoring");
    return;
  }
  if (CGameMessageCodec::IsUdpConnect(in_)) {
    HandleUdpConnect(*player, from);
    return;
  }
  if (player->state != kPlayerDatagramReady || !from.Equals(player->datagramAddress)) {
    Trace("[--gsrv] The sender(%d) in UDP message does not have the IP address %s:%d. Ignoring",
          in_.senderId, player->datagramAddress.GetText(), player->datagramAddress.GetPort());
    return;
  }
  Dispatch(*player, in_);
}

void CGameServer::Dispatch(CServerPlayer& player, SGameMessage& message) {
  if (message.op == kOpRegister) {
    message.senderId = player.id;
  } else if (message.senderId != player.id) {
    Trace("[--gsrv] Incorrect sender.");
    return;
  }
  player.lastActivity = now_;
  switch (message.op) {
    case kOpGameResult:
      HandleGameResult(player, message);
      break;
    case kOpStartGame:
      HandleStartGame(player, message);
      break;
    case kOpUdpAddress:
      HandleUdpAddress(player, message);
      break;
    case kOpPlayerData:
      HandlePlayerData(player, message);
      break;
    case kOpKick:
      HandleKick(player, message);
      break;
    case kOpSessionInfo:
      HandleSessionInfo(player, message);
      break;
    case kOpLockSession:
      HandleLockSession(player, message);
      break;
    case kOpServerPing:
      HandleServerPing(player, message);
      break;
    case kOpServerTime:
      HandleServerTime(player, message);
      break;
    case kOpRegister:
      HandleRegister(player, message);
      break;
    default:
      HandleUserMessage(player, message);
      break;
  }
}

void CGameServer::HandleUserMessage(CServerPlayer& player, const SGameMessage& message) {
  if (!player.IsRegistered()) {
    Trace("[--gsrv] BOO: Player(%s:%d) is not registered. User message is nonsense.", player.name,
          player.id);
    return;
  }
  if (message.stream == 0 && player.state != kPlayerDatagramReady) {
    Trace(
        "[--gsrv] BOO: Player(%s:%d) does not have an UDP channel. User UDP message is "
        "nonsense.",
        player.name, player.id);
    return;
  }
  if (!FilterUserMessage(message)) return;
  if (listener_ != nullptr && !listener_->FilterUserMessage(message)) return;
  Relay(player, message);
}

void CGameServer::Relay(CServerPlayer& player, const SGameMessage& message) {
  if (!out_.Init(message.senderId, message.op, kTargetOne, 0, message.payload.data(),
                 message.payloadLength, message.stream != 0))
    return;
  switch (message.targetKind) {
    case kTargetOthers:
      SendToAllBut(player.id, out_);
      break;
    case kTargetOne:
      SendToId(message.targetId, out_);
      break;
    case kTargetAll:
      SendToAll(out_);
      break;
    case kTargetAllPlayers:
      SendToAllPlayers(out_);
      break;
    case kTargetAllSpectators:
      SendToAllSpectators(out_);
      break;
    case kTargetOtherPlayers:
      SendToOtherPlayers(player.id, out_);
      break;
    default:
      break;
  }
}

bool CGameServer::NotRegistered(CServerPlayer& player, const char* what) {
  if (player.IsRegistered()) return false;
  Trace("[--gsrv] BOO: Player(%s:%d) is not registered. %s is nonsense.", player.name, player.id,
        what);
  return true;
}

void CGameServer::HandleRegister(CServerPlayer& player, const SGameMessage& message) {
  RegisterRequest request;
  if (!codec_.ParseRegister(message, request)) {
    Trace("[--gsrv] Incorrect registration message");
    return;
  }
  if (!SameText(request.version, session_.version, 16)) {
    CopyBounded(player.name, request.name, sizeof player.name);
    Disconnect(player, kReasonVersion);
    return;
  }
  if (player.IsRegistered()) {
    Trace("[--gsrv] BOO: Player(%s:%d) is already registered. Register is nonsense.", player.name,
          player.id);
    return;
  }
  if (request.spectator) {
    if (session_.spectators >= session_.maxSpectators) {
      Trace("[--gsrv] No more spectators allowed (%d/%d)", session_.spectators,
            session_.maxSpectators);
      CopyBounded(player.name, request.name, sizeof player.name);
      Disconnect(player, kReasonFull);
      return;
    }
  } else {
    if (locked_) {
      Trace("[--gsrv] No more players allowed. Session is locked.");
      CopyBounded(player.name, request.name, sizeof player.name);
      Disconnect(player, kReasonLocked);
      return;
    }
    if (session_.players >= session_.maxPlayers) {
      Trace("[--gsrv] No more players allowed (%d/%d)", session_.players, session_.maxPlayers);
      CopyBounded(player.name, request.name, sizeof player.name);
      Disconnect(player, kReasonFull);
      return;
    }
  }
  if (std::strlen(request.name) < 2) {
    Trace("[--gsrv] Name too short (%s:%d)", player.name, player.id);
    Disconnect(player, kReasonNotAllowed);
    return;
  }
  if (!SameText(request.password, session_.password, 16)) {
    CopyBounded(player.name, request.name, sizeof player.name);
    Disconnect(player, kReasonPassword);
    return;
  }
  CopyBounded(player.name, request.name, sizeof player.name);
  player.spectator = request.spectator;
  player.identity = request.userData;
  CopyBounded(player.internalText, request.secondAddress, sizeof player.internalText);
  const char* seen = player.ConnectionText();
  if (request.firstAddress[0] != '\0') {
    CopyBounded(player.externalText, request.firstAddress, sizeof player.externalText);
  } else if (request.secondAddress[0] != '\0' && !IsAnyAddressText(request.secondAddress) &&
             !SameText(request.secondAddress, seen, 16)) {
    CopyBounded(player.externalText, seen, sizeof player.externalText);
  } else {
    player.externalText[0] = '\0';
  }
  if (ValidatePlayer(player.name, player.spectator, player.identity.data(), request.userValue) !=
      0) {
    Trace("[--gsrv] Player name rejected (%s:%d)", player.name, player.id);
    Disconnect(player, kReasonNotAllowed);
    return;
  }
  Trace("[--gsrv] Player name accepted (%s:%d)", player.name, player.id);
  RegisterPlayer(player);
}

void CGameServer::RegisterPlayer(CServerPlayer& player) {
  player.SetState(kPlayerRegistered);
  Trace("[--gsrv] Registering player (%s:%d %d)", player.name, player.id, player.spectator ? 1 : 0);
  if (codec_.MakeRegisterReply(out_, player.id, player.name, session_.name,
                               static_cast<std::uint32_t>(session_.maxPlayers),
                               static_cast<std::uint32_t>(session_.maxSpectators), masterId_ != 0,
                               peerToPeer_, player.externalText, player.internalText))
    SendTo(player, out_);
  if (codec_.MakeNewPlayer(out_, player.id, player.name, player.spectator, player.externalText,
                           player.internalText))
    SendToAllBut(player.id, out_);
  if (codec_.MakePlayerData(out_, player.id, player.data.data(), player.extra.data()))
    SendToAllBut(player.id, out_);
  for (int i = 0; i < players_.Count(); ++i) {
    CServerPlayer& other = *players_.At(i);
    if (&other == &player || !other.IsRegistered()) continue;
    if (codec_.MakeNewPlayer(out_, other.id, other.name, other.spectator, other.externalText,
                             other.internalText))
      SendTo(player, out_);
    if (!other.announced) continue;
    const bool direct = peerToPeer_;
    if (codec_.MakeUdpAddress(out_, other.id, direct ? HostIp(other.datagramAddress) : 0,
                              direct ? other.datagramAddress.GetPort() : 0,
                              direct ? HostIp(other.announcedAddress) : 0,
                              direct ? other.announcedAddress.GetPort() : 0))
      SendTo(player, out_);
  }
  if (masterId_ != 0) {
    const CServerPlayer* master = players_.FindById(masterId_);
    if (master != nullptr && master->IsRegistered() && codec_.MakeNewMaster(out_, masterId_))
      SendTo(player, out_);
  }
  session_.AddPlayer(player.name, player.ConnectionText(), player.data.data(), player.spectator);
  RefreshPublished();
  if (codec_.MakeSessionInfo(out_, 0, 0, session_.info)) SendTo(player, out_);
  for (int i = 0; i < players_.Count(); ++i) {
    CServerPlayer& other = *players_.At(i);
    if (codec_.MakePlayerData(out_, other.id, other.data.data(), other.extra.data()))
      SendTo(player, out_);
  }
  if (gameState_ == GAMESTATE_STARTED && codec_.MakeStartGame(out_, true)) SendTo(player, out_);
  OnPlayerRegistered(player.id, player.name, player.spectator);
  if (listener_ != nullptr) listener_->OnPlayerRegistered(player.id, player.name, player.spectator);
}

void CGameServer::HandleUdpConnect(CServerPlayer& player, const CInetMuxAddr& from) {
  if (NotRegistered(player, "Udpconnect")) return;
  // Only the host that holds the player's stream connection may open its
  // datagram channel; anyone else could otherwise divert its traffic.
  if (player.connectionIp == 0 || player.connectionIp != from.Ip()) {
    Trace("[--gsrv] UDP connect for player %s from %s, not from its connection. Ignoring",
          player.name, from.GetText());
    return;
  }
  bool stored = false;
  if (player.state == kPlayerRegistered) {
    Trace("[--gsrv] Storing UDP address for player %s (%s:%d)", player.name, from.GetText(),
          from.GetPort());
    player.datagramAddress.Copy(from);
    stored = true;
  }
  player.lastActivity = now_;
  player.SetState(kPlayerDatagramReady);
  Trace("[--gsrv] Player %s has the UDP channel ready", player.name);
  if (codec_.MakeUdpConnect(out_)) SendTo(player, out_);
  OnPlayerUdpReady(player.id);
  if (stored && listener_ != nullptr) listener_->OnPlayerUdpReady(player.id);
}

void CGameServer::HandleUdpAddress(CServerPlayer& player, const SGameMessage& message) {
  UdpAddressNotice notice;
  if (!codec_.ParseUdpAddress(message, notice)) {
    Trace("[--gsrv] Incorrect udpaddress message");
    return;
  }
  if (NotRegistered(player, "UDP address")) return;
  if (notice.playerId != player.id) {
    Trace("[--gsrv] Incorrect sender in udpaddress message");
    return;
  }
  if (notice.externalIp != 0 || notice.externalPort != 0) {
    Trace("[--gsrv] Incorrect address in udpaddress message");
    return;
  }
  if (!peerToPeer_ && (notice.internalIp != 0 || notice.internalPort != 0)) {
    Trace("[--gsrv] Received valid udpaddress but mode not P2P");
    return;
  }
  if (player.announced) {
    Trace("[--gsrv] Received udpaddress message but address already set");
    return;
  }
  player.announcedAddress.SetAddress(htonl(notice.internalIp), notice.internalPort);
  player.announced = true;
  const std::uint32_t externalIp = peerToPeer_ ? HostIp(player.datagramAddress) : 0;
  const std::uint16_t externalPort = peerToPeer_ ? player.datagramAddress.GetPort() : 0;
  Trace("[--gsrv] UDP address: P(%s:%d) E(%s:%d) I(%s:%d)", player.name, player.id,
        player.datagramAddress.GetText(), externalPort, player.announcedAddress.GetText(),
        notice.internalPort);
  if (codec_.MakeUdpAddress(out_, player.id, externalIp, externalPort, notice.internalIp,
                            notice.internalPort))
    SendToAllBut(player.id, out_);
}

void CGameServer::HandlePlayerData(CServerPlayer& player, const SGameMessage& message) {
  PlayerDataBlock block;
  if (!codec_.ParsePlayerData(message, block)) {
    Trace("[--gsrv] Incorrect playerdata message");
    return;
  }
  if (NotRegistered(player, "Player data")) return;
  player.data = block.data;
  player.extra = block.extra;
  session_.SetPlayerData(player.name, player.ConnectionText(), player.data.data());
  RefreshPublished();
  if (codec_.MakePlayerData(out_, player.id, player.data.data(), player.extra.data()))
    SendToAll(out_);
  OnPlayerData(player.id, player.data.data(), player.extra.data());
  if (listener_ != nullptr)
    listener_->OnPlayerData(player.id, player.data.data(), player.extra.data());
}

void CGameServer::HandleServerTime(CServerPlayer& player, const SGameMessage& message) {
  std::uint16_t number = 0;
  std::uint32_t stamp = 0;
  if (!codec_.ParseServerTimeRequest(message, number, stamp)) {
    Trace("[--gsrv] Incorrect servertime message");
    return;
  }
  if (NotRegistered(player, "Servertime")) return;
  if (codec_.MakeServerTimeReply(out_, clock_.Elapsed(), stamp, number)) SendTo(player, out_);
}

void CGameServer::HandleServerPing(CServerPlayer& player, const SGameMessage& message) {
  std::uint32_t number = 0;
  std::uint32_t time = 0;
  if (!codec_.ParseServerPing(message, number, time)) {
    Trace("[--gsrv] Incorrect ping message");
    return;
  }
  if (NotRegistered(player, "Ping")) return;
  Trace("[--gsrv] Received server ping from player (%d) - IP = %s", player.id,
        player.ConnectionText());
  if (codec_.MakeServerPing(out_, number, time)) SendTo(player, out_);
}

void CGameServer::HandleLockSession(CServerPlayer& player, const SGameMessage& message) {
  bool locked = false;
  if (!codec_.ParseLockSession(message, locked)) {
    Trace("[--gsrv] Incorrect locksession message");
    return;
  }
  if (NotRegistered(player, "Session lock")) return;
  if (player.id != masterId_) {
    Trace("[--gsrv] Player %s cannot lock/unlock session. Master is %s", player.name, masterName_);
    return;
  }
  lockRequest_ = locked;
  unlockRequest_ = !locked;
}

void CGameServer::CarryOutLockRequests() {
  if (lockRequest_) {
    if (codec_.MakeLockSession(out_, true)) SendToAll(out_);
    Lock(true);
  } else if (unlockRequest_) {
    if (codec_.MakeLockSession(out_, false)) SendToAll(out_);
    Lock(false);
  }
  lockRequest_ = unlockRequest_ = false;
}

void CGameServer::Lock(bool locked) {
  Trace("[--gsrv] Session locked (%d)", locked ? 1 : 0);
  locked_ = locked;
  session_.locked = locked;
  session_.created = CurrentTimeSeconds();
  RefreshPublished();
  OnSessionLocked(locked);
  if (listener_ != nullptr) listener_->OnSessionLocked(locked);
}

void CGameServer::HandleSessionInfo(CServerPlayer& player, const SGameMessage& message) {
  SessionInfoNotice notice;
  if (!codec_.ParseSessionInfo(message, notice)) {
    Trace("[--gsrv] Incorrect sessioninfo message");
    return;
  }
  if (NotRegistered(player, "Session info")) return;
  if (player.id != masterId_) {
    Trace("[--gsrv] Player %s cannot change session information. Master is %s", player.name,
          masterName_);
    return;
  }
  if (!masterOptions_) {
    Trace("[--gsrv] Player %s cannot change session information. Master options are limited",
          player.name);
    return;
  }
  Trace("[--gsrv] Change session information request (master).");
  Trace("[--gsrv] New session information set. Event: %d", 2);
  Trace("[--gsrv]    Info: %s", notice.text);
  CopyBounded(session_.info, notice.text, sizeof session_.info);
  RefreshPublished();
  if (codec_.MakeSessionInfo(out_, 2, 0, session_.info)) SendToAll(out_);
  OnSessionInfo(session_.info);
  if (listener_ != nullptr) listener_->OnSessionInfo(session_.info);
}

void CGameServer::HandleKick(CServerPlayer& player, const SGameMessage& message) {
  std::uint16_t target = 0;
  if (!codec_.ParseKick(message, target)) {
    Trace("[--gsrv] Incorrect kick message");
    return;
  }
  if (NotRegistered(player, "Kick")) return;
  if (player.id != masterId_) {
    Trace("[--gsrv] Player %s cannot kick players. Master is %s", player.name, masterName_);
    return;
  }
  if (!masterOptions_) {
    Trace("[--gsrv] Player %s cannot kick players. Master options are limited", player.name);
    return;
  }
  CServerPlayer* kicked = players_.FindById(target);
  if (kicked == nullptr) return;
  Trace("[--gsrv] Player %s(%d) was kicked by master.", kicked->name, kicked->id);
  if (codec_.MakeKick(out_, target)) SendToAllBut(target, out_);
  Disconnect(*kicked, kReasonKicked);
}

void CGameServer::RequestNewMaster(const char* name) {
  CritLock hold(lock_);
  if (!running_) return;
  if (name == nullptr) name = "";
  Trace("[--gsrv] Request new master ('%s')", name);
  automaticMaster_ = name[0] == '\0';
  SetMaster(name, 0);
}

void CGameServer::ElectMaster() {
  if (masterId_ != 0) return;
  for (int i = 0; i < players_.Count(); ++i) {
    CServerPlayer& player = *players_.At(i);
    if (!player.IsRegistered() || player.spectator) continue;
    if (automaticMaster_) {
      Trace("[--gsrv] New master (%s -AUTO-)", player.name);
    } else if (SameText(player.name, masterName_, 16)) {
      Trace("[--gsrv] New master (%s -FIXED-)", player.name);
    } else {
      continue;
    }
    char name[16];
    CopyBounded(name, player.name, sizeof name);
    SetMaster(name, player.id);
    return;
  }
}

void CGameServer::SetMaster(const char* name, std::uint16_t id) {
  Trace("[--gsrv] SetMaster ('%s', %d)", name, id);
  masterId_ = id;
  CopyBounded(masterName_, name, sizeof masterName_);
  const bool unchanged = SameText(name, session_.master, 16);
  CopyBounded(session_.master, name, sizeof session_.master);
  if (unchanged && id == 0) return;
  Trace("[--gsrv] Announce new master to lobby and listeners ('%s')", name);
  RefreshPublished();
  if (listener_ != nullptr) listener_->OnNewMaster(id);
  OnNewMaster(id);
  if (id == 0) return;
  Trace("[--gsrv] Announce new master to players (%s)", name);
  if (codec_.MakeNewMaster(out_, id)) SendToAll(out_);
  const bool available = gameState_ == GAMESTATE_AVAILABLE;
  Trace("[--gsrv] Announce new master about his options (i:%d, g:%d)", masterOptions_ ? 1 : 0,
        available ? 1 : 0);
  if (codec_.MakeEnableMaster(out_, masterOptions_, available)) SendToId(id, out_);
}

void CGameServer::SweepDead() {
  for (int i = 0; i < players_.Count(); ++i) {
    CServerPlayer& player = *players_.At(i);
    if (player.state != kPlayerGone && now_ - player.lastActivity > kInactivityMs) Drop(player);
  }
  bool playerLeft = false;
  int gone = 0;
  for (int i = 0; i < players_.Count(); ++i) {
    CServerPlayer& player = *players_.At(i);
    if (player.state != kPlayerGone) continue;
    ++gone;
    Trace("[--gsrv] (%s) is DEAD", player.name);
    if (player.lastState < kPlayerRegistered) continue;
    if (!player.spectator) {
      playerLeft = true;
      if (gameState_ == GAMESTATE_STARTED || gameState_ == GAMESTATE_ENDED) {
        const int slot = slots_.FindByName(player.name);
        if (slot >= 0) slots_.At(slot)->expected = false;
      }
    }
    OnPlayerLeft(player.id, player.identity.data());
    if (listener_ != nullptr) listener_->OnPlayerLeft(player.id, player.identity.data());
    if (codec_.MakePlayerLeft(out_, player.id)) SendToAll(out_);
    session_.RemovePlayer(player.name, player.ConnectionText());
  }
  if (gone == 0) return;
  connectionCount_ -= gone;
  players_.RemoveGone();
  if (connectionCount_ < 0) {
    Trace("[--gsrv] ASSERTION FAILED: m_nConnection < 0");
    connectionCount_ = 0;
  }
  RefreshPublished();
  if (locked_ && session_.players == 0 && playerLeft) {
    if (codec_.MakeLockSession(out_, false)) SendToAll(out_);
    Lock(false);
  }
  if (session_.players > 0 || session_.spectators > 0 || players_.Count() > 0) return;
  Trace("[--gsrv] Last player/spectator left");
  Trace("[--gsrv] Checking game results data");
  CheckResults();
  Trace("[--gsrv] Auto reset game result data");
  slots_.Clear();
  gameState_ = GAMESTATE_AVAILABLE;
  Trace("[--gsrv] Auto reset player index and timers");
  clock_.Reset();
  players_.RestartIds();
}

void CGameServer::HandleStartGame(CServerPlayer& player, const SGameMessage& message) {
  bool started = false;
  if (!codec_.ParseStartGame(message, started)) {
    Trace("[--gsrv] Incorrect gamestart/end message");
    return;
  }
  if (!player.IsRegistered()) {
    Trace("[--gsrv] BOO: Player(%s:%d) is not registered. Game start/end is nonsense.", player.name,
          player.id);
    return;
  }
  if (player.id != masterId_) {
    Trace("[--gsrv] Player %s cannot send game start/end. Master is %s", player.name, masterName_);
    return;
  }
  if (started) {
    if (gameState_ != GAMESTATE_AVAILABLE) {
      Trace("[--gsrv] Received game start but gamestate(%s) is not GAMESTATE_AVAILABLE",
            GameStateName(gameState_));
      return;
    }
    Trace("[--gsrv] GAME STARTED.");
    slots_.Clear();
    for (int i = 0; i < players_.Count(); ++i) {
      CServerPlayer& member = *players_.At(i);
      if (!member.IsRegistered() || member.spectator) continue;
      COneGamePlayer* slot = slots_.Add();
      if (slot == nullptr) break;
      slot->playerId = member.id;
      slot->SetName(member.name);
      slot->expected = true;
    }
    gameState_ = GAMESTATE_STARTED;
    startTime_ = CurrentTimeSeconds();
  } else {
    if (gameState_ != GAMESTATE_STARTED) {
      Trace("[--gsrv] Received game end but gamestate(%s) is not GAMESTATE_STARTED",
            GameStateName(gameState_));
      return;
    }
    Trace("[--gsrv] GAME ENDED.");
    gameState_ = GAMESTATE_ENDED;
    endClock_ = now_;
    endTime_ = CurrentTimeSeconds();
  }
  OnGameStartEnd(started);
  if (listener_ != nullptr) listener_->OnGameStartEnd(started);
  Trace("[--gsrv] Sending gamestart(%d) to all players", started ? 1 : 0);
  if (codec_.MakeStartGame(out_, started)) SendToAll(out_);
}

void CGameServer::HandleGameResult(CServerPlayer& player, const SGameMessage& message) {
  // Parsed straight into the sender's slot, a failing report would spoil the
  // one stored before.
  GameResultRecord& report = report_;
  report.Clear();
  if (!codec_.ParseGameResult(message, report)) {
    Trace("[--gsrv] Incorrect gameresult message");
    return;
  }
  if (!player.IsRegistered()) {
    Trace("[--gsrv] BOO: Player(%s:%d) is not registered. Game result is nonsense.", player.name,
          player.id);
    return;
  }
  if (player.spectator) {
    Trace("[--gsrv] BOO: Player(%s:%d) is a spectator. Game result is nonsense.", player.name,
          player.id);
    return;
  }
  if (gameState_ != GAMESTATE_ENDED) {
    Trace("[--gsrv] Player %s sent game result but game is not ended.", player.name);
    return;
  }
  const int at = slots_.FindByName(player.name);
  if (at < 0) {
    Trace("[--gsrv] Player %s sent game result but is not allowed to send results.", player.name);
    return;
  }
  COneGamePlayer& slot = *slots_.At(at);
  slot.expected = false;
  if (report.count != slots_.Count()) {
    Trace("[--gsrv] Players number do not match results number.");
    return;
  }
  nameTable_.Clear();
  for (int i = 0; i < slots_.Count(); ++i) {
    CStdObject* entry = nameTable_.Add();
    entry->SetName(slots_.At(i)->Name());
    entry->value = 0;
  }
  Trace("[--gsrv] Game result (%s) for session [%s] players [%d]", player.name, session_.name,
        session_.players);
  Trace("[--gsrv]      Info [%s]", session_.info);
  Trace("[--gsrv]      Global values (%u %u %u %u)", report.globals[0], report.globals[1],
        report.globals[2], report.globals[3]);
  for (int i = 0; i < report.count; ++i) {
    const GameResultEntry& entry = report.entries[static_cast<std::size_t>(i)];
    const std::string_view name = entry.Name();
    Trace("[--gsrv]      Player [%.*s] values(%u %u %u %u)", static_cast<int>(name.size()),
          name.data(), entry.values[0], entry.values[1], entry.values[2], entry.values[3]);
    const int known = nameTable_.FindByName(name);
    if (known < 0) {
      Trace("[--gsrv]      Invalid name at index %d", i);
      return;
    }
    if (nameTable_.At(known)->value != 0) {
      Trace("[--gsrv]      Duplicate name at index %d", i);
      return;
    }
    nameTable_.At(known)->value = 1;
  }
  slot.result.Copy(report);
  slot.received = true;
}

void CGameServer::CheckResults() {
  if (gameState_ != GAMESTATE_ENDED) return;
  bool allIn = true;
  for (int i = 0; i < slots_.Count(); ++i)
    allIn = allIn && !slots_.At(i)->expected;
  if (!allIn) {
    if (now_ - endClock_ <= kResultWaitMs) return;
    Trace("[--gsrv] Timeout waiting for results.");
  }
  gameState_ = GAMESTATE_AVAILABLE;
  if (masterId_ != 0) {
    Trace("[--gsrv] Announce new master about game available (i:%d, g:%d)", masterOptions_ ? 1 : 0,
          1);
    if (codec_.MakeEnableMaster(out_, masterOptions_, true)) SendToId(masterId_, out_);
  }
  Trace("[--gsrv] All results received. Proceeding with validation.");
  const GameResultRecord* candidate = nullptr;
  bool any = false;
  for (int i = 0; i < slots_.Count(); ++i) {
    const COneGamePlayer& slot = *slots_.At(i);
    if (!slot.received) continue;
    if (!any) {
      any = true;
      candidate = &slot.result;
    } else if (candidate != nullptr && !candidate->Matches(slot.result)) {
      Trace("\n[--gsrv] CHEAT ???. Results do not match\n\n");
      candidate = nullptr;
      break;
    }
  }
  if (!any) Trace("[--gsrv] No results received. Will not save anything");
  if (candidate != nullptr) {
    Trace("\n[--gsrv] Official result for session [%s] players [%d]\n", session_.name,
          slots_.Count());
    Trace("[--gsrv]      Info [%s]", session_.info);
    Trace("[--gsrv]      Global values (%u %u %u %u)", candidate->globals[0], candidate->globals[1],
          candidate->globals[2], candidate->globals[3]);
    for (int i = 0; i < candidate->count; ++i) {
      const GameResultEntry* entry = candidate->Get(i);
      if (entry == nullptr) {
        Trace("[--gsrv]      Invalid result at index %d", i);
        candidate = nullptr;
        break;
      }
      const std::string_view name = entry->Name();
      Trace("[--gsrv]      Player [%.*s] values(%u %u %u %u)", static_cast<int>(name.size()),
            name.data(), entry->values[0], entry->values[1], entry->values[2], entry->values[3]);
    }
  }
  OnGameResults(startTime_, endTime_, session_.name, session_.info, candidate);
  if (listener_ != nullptr)
    listener_->OnGameResults(startTime_, endTime_, session_.name, session_.info, candidate);
}

CGameServerController::~CGameServerController() {
  DetachServer();
}

bool CGameServerController::AttachServer(CGameServer* server) {
  if (server == nullptr) return false;
  attached_ = 1;
  server_ = server;
  server->SetListener(this);
  return true;
}

bool CGameServerController::DetachServer() {
  if (server_ == nullptr || attached_ != 1) return false;
  server_->SetListener(nullptr);
  server_ = nullptr;
  attached_ = -1;
  return true;
}

}  // namespace qv
