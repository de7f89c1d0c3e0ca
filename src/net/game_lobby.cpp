/*
 * Finds sessions and players on a local network by sending seek datagrams and matching the
 * replies, and carries messages between the players it lists. The base class guards the order of
 * calls (Initialize, Start, Poll, Stop) and clears the shared lists and name, while the LAN class
 * opens the sockets and does the network work. One poll sends a seek if due, reads replies into
 * the lists, drops silent entries, answers the seeks of others and then delivers messages. Sending
 * and receiving share one buffer, and listener callbacks run inside the poll.
 */
#include "net/game_lobby.h"

#include <cstring>
#include <new>

namespace qv {
namespace {

// Bounds the datagrams read from each seek socket in one poll, skipped ones included; the rest
// wait in the socket for the next poll.
constexpr int kRepliesPerPoll = 20;
constexpr int kMessagesPerPoll = 20;
// Messages kept for senders not listed yet; the oldest goes first.
constexpr std::size_t kHeldLobbyMessages = 16;
constexpr int kSeekReceiveBuffer = 32768;

// The read loops stop quietly on kNothingLeft, go on to the next datagram on kSkip, and give up
// the whole poll on kFailed.
enum ReceiveOutcome { kGotDatagram, kNothingLeft, kSkip, kFailed };

// Sorts one receive into an outcome. A length of 0 is an empty datagram, not the end of the queue,
// so reading goes on; only a negative length makes the socket's last error worth asking for.
ReceiveOutcome ReceiveDatagram(NetSocket& socket, std::uint8_t* buffer, int size, int& length,
                               CInetMuxAddr& from) {
  length = socket.ReceiveFrom(buffer, size, &from);
  if (length > 0) return kGotDatagram;
  if (length == 0) return kSkip;
  const int error = socket.LastError();
  if (error == EWOULDBLOCK || error == EAGAIN) return kNothingLeft;
  // A datagram longer than any reply is gone; it ends nothing.
  if (error == EMSGSIZE) return kSkip;
  return kFailed;
}

// Datagram, any port, non-blocking, broadcast allowed, a large receive buffer.
std::int16_t OpenSeekSocket(NetSocket& socket, UdpMuxLayer* layer) {
  CInetMuxAddr any(layer);
  any.SetAddress(0, 0);
  if (!socket.Open(kDatagramSocket, &any, true)) return kLobbySocketOpen;
  // Closes the socket itself on failure, so a caller only has to close the sockets it opened
  // earlier.
  if (!socket.SetOption(kOptionBlocking, 0) || !socket.SetOption(kOptionBroadcast, 1)) {
    socket.Close();
    return kLobbySocketOption;
  }
  socket.SetBufferSizes(0, kSeekReceiveBuffer);
  return kLobbyOk;
}

}  // namespace

// A null text is taken as an empty host. A kind other than these two leaves the host and port from
// an earlier call in place.
void CGameLobbyInitialization::Set(int newKind, const char* text) {
  kind = newKind;
  if (newKind == kLobbyKindLocalNetwork) {
    host[0] = '\0';
    port = 0;
  } else if (newKind == kLobbyKindLobbyHost) {
    CopyBounded(host, text != nullptr ? text : "", sizeof host);
    port = kLobbyHostPort;
  }
}

CGameLobby::CGameLobby(NetClock& clock) : clock_(clock) {}

std::int16_t CGameLobby::Initialize(const CInitialization* init) {
  // The class id is what permits the static_cast below, so this check has to come first.
  if (init == nullptr || init->GetClassId() != kGameLobbyInitializationClassId)
    return kLobbyBadArgument;
  if (started_) return kLobbyWrongState;
  const auto& lobbyInit = static_cast<const CGameLobbyInitialization&>(*init);
  if (const std::int16_t refused = CheckInitialization(lobbyInit); refused != kLobbyOk)
    return refused;
  // Stored only once the kind has been accepted: a refused call leaves earlier settings intact,
  // and Start can still use them.
  init_ = lobbyInit;
  initialised_ = true;
  return kLobbyOk;
}

// Clears the lists and the name before opening anything, so a name set before Start is lost. The
// started flag is set only after the sockets open, which lets a failed Start simply be tried
// again.
std::int16_t CGameLobby::Start() {
  if (started_ || !initialised_) return kLobbyWrongState;
  active_ = false;
  clock_.Reset();
  sessions_.Reset();
  players_.Reset();
  name_[0] = '\0';
  if (const std::int16_t failed = OpenSockets(); failed != kLobbyOk) return failed;
  started_ = true;
  // Success is 1 here rather than kLobbyOk, so callers should test for a negative result, not for
  // a nonzero one.
  return 1;
}

std::int16_t CGameLobby::Poll() {
  if (!started_) return kLobbyWrongState;
  return PollNetwork();
}

// Keeps the listener and the accepted initialization, so Start may follow again without
// Initialize.
std::int16_t CGameLobby::Stop() {
  if (!started_) return kLobbyWrongState;
  const std::int16_t closed = CloseSockets();
  active_ = false;
  sessions_.Reset();
  players_.Reset();
  name_[0] = '\0';
  started_ = false;
  return closed;
}

// A listener can be replaced but not removed, since null is refused. Only the pointer is kept, so
// the object has to outlive its use by the lobby.
std::int16_t CGameLobby::SetListener(IGameLobbyListener* listener) {
  if (listener == nullptr) return kLobbyBadArgument;
  listener_ = listener;
  return kLobbyOk;
}

std::int16_t CGameLobby::SetPlayerName(const char* name) {
  if (name == nullptr) return kLobbyBadArgument;
  CopyBounded(name_, name, sizeof name_);
  return kLobbyOk;
}

// Empties both lists whether switching on or off, and does so without any gone reports; a listener
// that mirrors the lists must clear its own copy.
std::int16_t CGameLobby::Activate(bool active) {
  if (!started_) return kLobbyWrongState;
  active_ = active;
  sessions_.Reset();
  players_.Reset();
  return kLobbyOk;
}

CGameLobbyLan::CGameLobbyLan(UdpMuxLayer* layer, NetClock& clock)
    : CGameLobby(clock),
      layer_(layer),
      sessionSeek_(layer),
      playerSeek_(layer),
      messages_(layer, clock),
      sessionTarget_(layer),
      sessionSpareTarget_(layer),
      playerTarget_(layer),
      playerSpareTarget_(layer),
      messageTarget_(layer),
      from_(layer),
      seekTimer_(clock),
      publisher_(layer, clock),
      subnetSource_(GetLocalSubnet) {}

// The source is copied for the lobby first and then moved into the publisher; the other order
// would leave the lobby with a moved-from source.
void CGameLobbyLan::SetLocalSubnetSource(LocalSubnetSource source) {
  subnetSource_ = source;
  publisher_.SetLocalSubnetSource(std::move(source));
}

// Only stores the target. SetTargets applies it when the sockets are opened, so a change on a
// running lobby waits for the next Start.
void CGameLobbyLan::SetBroadcastTarget(std::uint32_t ip, std::uint16_t realPort) {
  broadcastIp_ = ip;
  broadcastPort_ = realPort;
}

// Builds the five destinations from one rule. The untouched default broadcasts on the given port;
// a chosen target with a mux layer combines its IP and real port with that port as the channel;
// without a layer the given port is used directly and broadcastPort_ is ignored.
void CGameLobbyLan::SetTargets() {
  const auto aim = [this](CInetMuxAddr& target, std::uint16_t port) {
    target = CInetMuxAddr(layer_);
    if (broadcastIp_ == 0xFFFFFFFFu && broadcastPort_ == 0)
      target.SetBroadcast(port);
    else if (layer_ != nullptr)
      target = CInetMuxAddr(layer_, broadcastIp_, broadcastPort_, port);
    else
      target.SetAddress(broadcastIp_, port);
  };
  aim(sessionTarget_, kSessionPublisherPort);
  aim(sessionSpareTarget_, kSessionSeekSparePort);
  aim(playerTarget_, kPlayerPublisherPort);
  aim(playerSpareTarget_, kPlayerSeekSparePort);
  aim(messageTarget_, kLobbyMessagePort);
}

// A player's stored address has the port its reply came from, so the port is replaced by the lobby
// message port. Sending, matching a sender and forgetting a peer all go through here and must
// agree.
CInetMuxAddr CGameLobbyLan::MessageAddressOf(const CLobbyPlayer& player) const {
  CInetMuxAddr address(layer_);
  address.Copy(player.address);
  address.SetPort(kLobbyMessagePort);
  return address;
}

std::int16_t CGameLobbyLan::CheckInitialization(const CGameLobbyInitialization& init) {
  return init.kind == kLobbyKindLocalNetwork ? kLobbyOk : kLobbyNotReady;
}

// Opens the sockets in sequence, and each failure closes those already open, so a failed start
// leaves none behind. The local subnet is read once here and kept until the next start.
std::int16_t CGameLobbyLan::OpenSockets() {
  SetTargets();
  subnet_ = subnetSource_ ? subnetSource_() : LocalSubnet{};
  if (const std::int16_t failed = OpenSeekSocket(sessionSeek_, layer_); failed != kLobbyOk)
    return failed;
  if (const std::int16_t failed = OpenSeekSocket(playerSeek_, layer_); failed != kLobbyOk) {
    sessionSeek_.Close();
    return failed;
  }
  if (!publisher_.Open()) {
    sessionSeek_.Close();
    playerSeek_.Close();
    return kLobbySocketOption;
  }
  seekTimer_.Reset();
  seekTime_ = 0;
  seekCounter_ = 0;
  CInetMuxAddr own(layer_);
  own.SetAddress(0, kLobbyMessagePort);
  // Leaves out the message socket because that one is opened last: if its own Open fails there is
  // nothing more to close, and the later option failure closes it separately.
  const auto closeAll = [this] {
    sessionSeek_.Close();
    playerSeek_.Close();
    publisher_.Close();
  };
  if (!messages_.Open(kConfirmedMode, &own, false)) {
    closeAll();
    return kLobbySocketOpen;
  }
  if (!messages_.SetOption(kOptionBlocking, 0) || !messages_.SetOption(kOptionBroadcast, 1)) {
    messages_.Close();
    closeAll();
    return kLobbySocketOption;
  }
  messages_.SetBufferSizes(0, kSeekReceiveBuffer);
  crypt_.Reset();
  nameChanged_ = false;
  return kLobbyOk;
}

std::int16_t CGameLobbyLan::CloseSockets() {
  held_.clear();
  sessionSeek_.Close();
  playerSeek_.Close();
  messages_.Close();
  publisher_.Close();
  nameChanged_ = false;
  return kLobbyOk;
}

// Raises a flag instead of calling the listener at once. Several changes between two polls
// therefore give one OnLobbyJoined call, with the latest name.
std::int16_t CGameLobbyLan::SetPlayerName(const char* name) {
  const std::int16_t result = CGameLobby::SetPlayerName(name);
  if (result == kLobbyOk) nameChanged_ = true;
  return result;
}

std::int16_t CGameLobbyLan::Activate(bool active) {
  const std::int16_t result = CGameLobby::Activate(active);
  // Makes the next active poll seek at once instead of waiting out the interval. It is also set on
  // deactivation, where it has no effect until the lobby is active again.
  if (result == kLobbyOk) seekRequest_ = true;
  return result;
}

// Expects kLobbyDataSize readable bytes. The record takes the name as it stands at this call, and
// the result is 1 for published and 0 for refused, unlike the kLobbyOk convention.
std::int16_t CGameLobbyLan::PublishPlayer(const std::uint8_t* data256) {
  if (data256 == nullptr) return kLobbyBadArgument;
  CLobbyPlayer record;
  CopyBounded(record.name, name_, sizeof record.name);
  std::memcpy(record.data.data(), data256, kLobbyDataSize);
  return publisher_.SetPlayer(record) ? 1 : 0;
}

// Writes the frame into the shared buffer and sends it confirmed to the member's message address.
// An id not in the player list, or data that cannot be framed, gives kLobbyNotReady.
std::int16_t CGameLobbyLan::SendToPlayer(std::uint16_t id, std::uint8_t op, const void* data,
                                         int length) {
  if (!out_.Init(0, op, kTargetOne, id, data, length, false)) return kLobbyNotReady;
  const CLobbyPlayer* member = players_.FindById(id);
  if (member == nullptr) return kLobbyNotReady;
  const int frame = out_.Write(buffer_.data(), kDiscoveryBufferSize, false, crypt_);
  if (frame < 1) return kLobbyNotReady;
  const int sent = messages_.Send(buffer_.data(), frame, MessageAddressOf(*member));
  return sent == frame ? kLobbyOk : kLobbyNotSentWhole;
}

std::int16_t CGameLobbyLan::SendToOthers(std::uint8_t op, const void* data, int length) {
  if (!out_.Init(0, op, kTargetOthers, 0, data, length, false)) return kLobbyNotReady;
  const int frame = out_.Write(buffer_.data(), kDiscoveryBufferSize, false, crypt_);
  if (frame < 1) return kLobbyNotReady;
  // Goes to the broadcast target unconfirmed, so unlike SendToPlayer a lost datagram is not
  // repeated.
  const int sent = messages_.SendUnconfirmed(buffer_.data(), frame, messageTarget_);
  return sent == frame ? kLobbyOk : kLobbyNotSentWhole;
}

// True when the host has no known address or only loopback. ReadPlayerReplies then discards what
// it receives; session replies are not subject to this.
bool CGameLobbyLan::SkipsReplies() const {
  char own[16];
  IpToText(subnet_.ip, own);
  return subnet_.ip == 0 || std::strcmp(own, "127.0.0.1") == 0;
}

// Sends session and player seeks to their main and spare ports, all four with the same counter and
// time, which replies are later checked against. An elapsed time of exactly 1000 ms is due. One
// failed send does not stop the others.
std::int16_t CGameLobbyLan::Seek() {
  if (!seekRequest_ && seekTimer_.Elapsed() < kLobbySeekIntervalMs) return kLobbyOk;
  seekRequest_ = false;
  seekTimer_.Reset();
  seekTime_ = clock_.Elapsed();
  ++seekCounter_;
  std::uint8_t seek[kSeekSize];
  std::int16_t result = kLobbyOk;
  WriteSeek(seek, kSessionSeekTag, seekCounter_, seekTime_);
  if (sessionSeek_.SendTo(seek, kSeekSize, sessionTarget_) != kSeekSize)
    result = kLobbyNotSentWhole;
  if (sessionSeek_.SendTo(seek, kSeekSize, sessionSpareTarget_) != kSeekSize)
    result = kLobbyNotSentWhole;
  WriteSeek(seek, kPlayerSeekTag, seekCounter_, seekTime_);
  if (playerSeek_.SendTo(seek, kSeekSize, playerTarget_) != kSeekSize) result = kLobbyNotSentWhole;
  if (playerSeek_.SendTo(seek, kSeekSize, playerSpareTarget_) != kSeekSize)
    result = kLobbyNotSentWhole;
  return result;
}

void CGameLobbyLan::FillTimes(CLobbySession& session) const {
  const std::uint32_t now = CurrentTimeSeconds();
  // Unsigned subtraction read as signed keeps the direction: a start time of 130 at now 100 gives
  // 30 seconds to go, and at now 150 gives -20. A startTime of 0 means none is set.
  session.age = static_cast<int>(now - session.created);
  session.started = session.startTime != 0 ? 1 : 0;
  session.timeToStart = session.startTime != 0 ? static_cast<int>(session.startTime - now) : 0;
}

std::int16_t CGameLobbyLan::ReadSessionReplies() {
  for (int i = 0; i < kRepliesPerPoll; ++i) {
    int length = 0;
    const ReceiveOutcome got =
        ReceiveDatagram(sessionSeek_, buffer_.data(), kDiscoveryBufferSize, length, from_);
    if (got == kNothingLeft) break;
    if (got == kFailed) return kLobbyReceiveFailed;
    if (got == kSkip) continue;
    if (!IsTagged(buffer_.data(), length, kSessionReplySize, kSessionReplyTag) ||
        !ReplyAnswers(buffer_.data(), seekCounter_, seekTime_))
      continue;
    CLobbySession& record = scratchSession_;
    // The scratch record is reused for every reply, so it is cleared to keep fields of the
    // previous one from leaking in.
    record.Reset();
    // A body that does not read (more than 100 members) is ignored like any
    // other malformed reply.
    if (record.ReadBody(buffer_.data() + kSeekSize, kSessionBodySize, CurrentTimeSeconds()) < 0)
      continue;
    // The host comes from the address the datagram arrived from, not from the body, and forms the
    // lookup key together with the name.
    CopyBounded(record.host, from_.GetText(), sizeof record.host);
    record.password[0] = '\0';
    const std::uint32_t now = clock_.Elapsed();
    // Measured from the seek to the moment the reply is read, so waiting for the next poll counts
    // too: a seek at 5000 read at 5040 gives 40 ms.
    record.roundTrip = static_cast<int>(now - seekTime_);
    record.lastSeen = now;
    CLobbySession* known = sessions_.Find(record.name, record.host);
    // An equal change counter means the content is the same, so only the timing is refreshed and a
    // ping reported.
    if (known != nullptr && known->changes == record.changes) {
      known->roundTrip = record.roundTrip;
      known->lastSeen = now;
      if (IGameLobbyListener* listener = Reporting())
        listener->OnSessionPing(known->id, known->roundTrip);
    } else if (known != nullptr) {
      // Keeps the id the listener already knows, since Copy replaces the whole entry.
      record.id = known->id;
      FillTimes(record);
      known->Copy(record);
      if (IGameLobbyListener* listener = Reporting()) listener->OnSessionChanged(*known);
    } else {
      // NextId only looks at the number and TakeId uses it up, so a session the list refuses costs
      // no id and is not reported.
      record.id = sessions_.NextId();
      FillTimes(record);
      if (sessions_.Add(&record)) {
        sessions_.TakeId();
        if (IGameLobbyListener* listener = Reporting()) listener->OnNewSession(record);
      }
    }
  }
  return kLobbyOk;
}

std::int16_t CGameLobbyLan::ReadPlayerReplies() {
  for (int i = 0; i < kRepliesPerPoll; ++i) {
    int length = 0;
    const ReceiveOutcome got =
        ReceiveDatagram(playerSeek_, buffer_.data(), kDiscoveryBufferSize, length, from_);
    if (got == kNothingLeft) break;
    if (got == kFailed) return kLobbyReceiveFailed;
    if (got == kSkip) continue;
    // Counted like any other, so that a flood cannot hold the poll.
    if (SkipsReplies() || std::strcmp(from_.GetText(), "127.0.0.1") == 0) continue;
    if (!IsTagged(buffer_.data(), length, kPlayerReplySize, kPlayerReplyTag) ||
        !ReplyAnswers(buffer_.data(), seekCounter_, seekTime_))
      continue;
    CLobbyPlayer& record = scratchPlayer_;
    record.Reset();
    if (record.ReadBody(buffer_.data() + kSeekSize, kPlayerBodySize) < 0) continue;
    // The full address is kept, port included, because later replies are compared with it.
    record.address.Copy(from_);
    const std::uint32_t now = clock_.Elapsed();
    record.roundTrip = static_cast<int>(now - seekTime_);
    record.lastSeen = now;
    CLobbyPlayer* known = players_.Find(record.name, from_.GetText());
    // Another socket on the member's host speaks for nobody: a member is its
    // whole address, not its IP.
    if (known != nullptr && !known->address.Equals(from_)) continue;
    if (known != nullptr && known->changes == record.changes) {
      known->roundTrip = record.roundTrip;
      known->lastSeen = now;
      if (IGameLobbyListener* listener = Reporting())
        listener->OnPlayerPing(known->id, known->roundTrip);
    } else if (known != nullptr) {
      record.id = known->id;
      known->Copy(record);
      if (IGameLobbyListener* listener = Reporting()) listener->OnPlayerChanged(*known);
    } else {
      record.id = static_cast<std::uint16_t>(players_.NextId());
      if (players_.Add(&record)) {
        players_.TakeId();
        if (IGameLobbyListener* listener = Reporting()) listener->OnNewPlayer(record);
      }
    }
  }
  return kLobbyOk;
}

// Marks and reports first, then removes in one go, so indexes stay valid during the loops. An
// entry last heard 3000 ms ago stays and one at 3001 ms goes; unsigned subtraction keeps this
// right when the clock wraps.
void CGameLobbyLan::Expire() {
  const std::uint32_t now = clock_.Elapsed();
  for (int i = 0; i < sessions_.Count(); ++i) {
    CLobbySession* session = sessions_.Get(i);
    if (now - session->lastSeen <= kLobbyExpiryMs) continue;
    session->alive = 0;
    if (IGameLobbyListener* listener = Reporting()) listener->OnSessionGone(*session);
  }
  sessions_.RemoveStale();
  for (int i = 0; i < players_.Count(); ++i) {
    CLobbyPlayer* player = players_.Get(i);
    if (now - player->lastSeen <= kLobbyExpiryMs) continue;
    player->alive = 0;
    if (IGameLobbyListener* listener = Reporting()) listener->OnPlayerGone(*player);
    // Has to run before RemoveStale, while the entry still holds the address.
    messages_.Forget(MessageAddressOf(*player));
  }
  players_.RemoveStale();
}

// Hands a received lobby message to the listener; false when its sender is
// not a listed member (yet).
bool CGameLobbyLan::DeliverMessage(const CInetMuxAddr& source, const std::uint8_t* frame,
                                   int length) {
  const CLobbyPlayer* sender = nullptr;
  for (int p = 0; p < players_.Count() && sender == nullptr; ++p)
    if (MessageAddressOf(*players_.Get(p)).Equals(source)) sender = players_.Get(p);
  if (sender == nullptr) return false;
  // Answers true although nothing is delivered, so that ReadMessages does not hold a frame that
  // cannot be read.
  if (in_.Read(frame, length, false, crypt_) != length) return true;  // unreadable: dropped
  // Replaces whatever id the frame carried with the one this lobby gave the sender, matching the
  // ids in the other callbacks.
  in_.senderId = sender->id;
  // Uses listener_ directly rather than Reporting, so messages arrive even while the lobby is
  // inactive.
  if (listener_ != nullptr) listener_->OnLobbyMessage(in_);
  return true;
}

void CGameLobbyLan::ReadMessages() {
  messages_.Resend();
  const std::uint32_t now = clock_.Elapsed();
  // Held messages are tried before new ones are received, so a newly listed sender's messages keep
  // their order. Delivery is tried before age is checked: one held since 2000 is still kept at
  // 5000 and dropped at 5001 if its sender is unlisted.
  for (auto it = held_.begin(); it != held_.end();) {
    if (DeliverMessage(it->source, it->frame.data(), static_cast<int>(it->frame.size())) ||
        now - it->since > kLobbyExpiryMs)
      it = held_.erase(it);
    else
      ++it;
  }
  CInetMuxAddr source(layer_);
  for (int i = 0; i < kMessagesPerPoll; ++i) {
    const int length = messages_.Receive(buffer_.data(), kDiscoveryBufferSize, &source);
    if (length < 1) break;
    if (DeliverMessage(source, buffer_.data(), length)) continue;
    // With 16 already held, the seventeenth pushes out the oldest.
    if (held_.size() >= kHeldLobbyMessages) held_.pop_front();
    HeldMessage& held = held_.emplace_back();
    held.source = CInetMuxAddr(layer_);
    held.source.Copy(source);
    held.since = now;
    // The bytes are copied because the next receive overwrites buffer_.
    held.frame.assign(buffer_.data(), buffer_.data() + length);
  }
}

// Replies are read before Expire so that one already waiting saves its entry, and before
// ReadMessages so that a sender listed in this poll can have its held messages delivered at once.
// A receive failure skips all later steps until the next poll. While inactive, replies still
// update the lists but are not reported.
std::int16_t CGameLobbyLan::PollNetwork() {
  if (nameChanged_) {
    if (listener_ != nullptr) listener_->OnLobbyJoined(0, 0, name_);
    nameChanged_ = false;
  }
  if (active_) Seek();
  if (const std::int16_t failed = ReadSessionReplies(); failed != kLobbyOk) return failed;
  if (const std::int16_t failed = ReadPlayerReplies(); failed != kLobbyOk) return failed;
  if (active_) Expire();
  publisher_.AnswerSeeks();
  ReadMessages();
  return kLobbyOk;
}

// The caller owns the result and gives it back through DeleteGameLobby. If allocation fails, out
// receives null.
std::int16_t CreateGameLobbyLan(IGameLobby** out) {
  if (out == nullptr) return kLobbyBadArgument;
  *out = new (std::nothrow) CGameLobbyLan();
  return *out != nullptr ? kLobbyOk : kLobbyNoMemory;
}

std::int16_t DeleteGameLobby(IGameLobby* lobby) {
  if (lobby == nullptr) return kLobbyBadArgument;
  // The virtual destructor in IPollingProcess makes deletion through the interface destroy the
  // whole lobby; Stop is not called here.
  delete lobby;
  return kLobbyOk;
}

}  // namespace qv
