#include "net/udp_mux_layer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace qv {

namespace {

std::atomic<UdpMuxLayer*> registeredLayer{nullptr};

// Serial numbers compare by their difference, so that they may wrap.
bool SequenceBefore(std::uint32_t a, std::uint32_t b) {
  return static_cast<std::int32_t>(a - b) < 0;
}

// A tick that lies in the past (or now) against now, across the wrap.
bool TickReached(std::uint32_t tick, std::uint32_t now) {
  return static_cast<std::int32_t>(now - tick) >= 0;
}

bool SameHost(const CInetMuxAddr& a, const CInetMuxAddr& b) {
  return a.Ip() == b.Ip() && a.GetRealPort() == b.GetRealPort();
}

}  // namespace

UdpMuxLayer* RegisteredMuxLayer() {
  return registeredLayer.load();
}
void RegisterMuxLayer(UdpMuxLayer* layer) {
  registeredLayer.store(layer);
}

// ---- datagram channel ----

COverUDPMuxLayerSocket::COverUDPMuxLayerSocket(UdpMuxLayer& layer, int handle,
                                               const CInetMuxAddr& own)
    : layer_(layer), handle_(handle), own_(own) {
  receiveBuffer_.Init(kBufferBytes);
}

COverUDPMuxLayerSocket::~COverUDPMuxLayerSocket() {
  if (broadcast_) layer_.AddBroadcastUser(false);
}

void COverUDPMuxLayerSocket::SetState(int state) {
  previousState_ = state_;
  state_ = state;
}

bool COverUDPMuxLayerSocket::WaitForRecord() {
  while (receiveBuffer_.Empty() && blocking_ && state_ == kMuxEstablished) {
    event_.Reset();
    if (!receiveBuffer_.Empty() || state_ != kMuxEstablished) break;
    if (!WaitUnlocked(event_)) {
      lastError_ = ENETDOWN;
      return false;
    }
  }
  return true;
}

int COverUDPMuxLayerSocket::ResizeBuffer(MuxRecordBuffer& buffer, int bytes) {
  CritLock hold(lock_);
  const int size = buffer.Resize(bytes);
  lastError_ = size == bytes ? 0 : EFAULT;
  return size;
}

bool COverUDPMuxLayerSocket::WaitUnlocked(ManualEvent& event) {
  lock_.Leave();
  const bool signalled = event.Wait();
  lock_.Enter();
  return signalled;
}

int COverUDPMuxLayerSocket::Send(const void*, int) {
  CritLock hold(lock_);
  lastError_ = EDESTADDRREQ;
  return -1;
}

int COverUDPMuxLayerSocket::Receive(void* buffer, int size) {
  return ReceiveFrom(buffer, size, nullptr);
}

int COverUDPMuxLayerSocket::SendTo(const void* data, int length, const CInetMuxAddr& address) {
  CritLock hold(lock_);
  lastError_ = 0;
  if (state_ != kMuxEstablished) {
    lastError_ = EINVAL;
    return -1;
  }
  if (sendShut_) {
    lastError_ = ESHUTDOWN;
    return -1;
  }
  if (length < 1 || length > kMuxMaxPayload || data == nullptr) {
    lastError_ = EMSGSIZE;
    return -1;
  }
  std::uint8_t datagram[kMuxMaxDatagram];
  MuxHeader header;
  header.flags = kMuxDatagram;
  header.source = own_.Channel();
  header.destination = address.Channel();
  header.length = static_cast<std::uint16_t>(length);
  header.sum =
      MuxPayloadSum(static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(length));
  WriteMuxHeader(datagram, header);
  std::memcpy(datagram + kMuxHeaderSize, data, static_cast<std::size_t>(length));
  const int sent = layer_.SendDatagram(datagram, kMuxHeaderSize + length, address);
  if (sent < kMuxHeaderSize + length) lastError_ = errno;
  return sent < 0 ? -1 : sent - kMuxHeaderSize;
}

int COverUDPMuxLayerSocket::ReceiveFrom(void* buffer, int size, CInetMuxAddr* senderOut) {
  CritLock hold(lock_);
  lastError_ = 0;
  if (state_ != kMuxEstablished) {
    lastError_ = EINVAL;
    return -1;
  }
  if (receiveShut_) {
    lastError_ = ESHUTDOWN;
    return -1;
  }
  if (!WaitForRecord()) return -1;
  if (state_ == kMuxClosed) return 0;
  if (receiveBuffer_.Empty()) {
    lastError_ = EWOULDBLOCK;
    return -1;
  }
  if (size < receiveBuffer_.FirstLength() || buffer == nullptr) {
    lastError_ = EMSGSIZE;
    return -1;
  }
  return receiveBuffer_.Get(buffer, size, senderOut);
}

int COverUDPMuxLayerSocket::Shutdown(int how) {
  CritLock hold(lock_);
  if (how < 0 || how > 2) {
    lastError_ = EINVAL;
    return -1;
  }
  if (how != 1) {
    receiveShut_ = true;
    receiveBuffer_.Clear();
  }
  if (how != 0) sendShut_ = true;
  return 0;
}

bool COverUDPMuxLayerSocket::HasError() {
  return false;
}

bool COverUDPMuxLayerSocket::IsWritable() {
  CritLock hold(lock_);
  return state_ == kMuxEstablished && !sendShut_;
}

bool COverUDPMuxLayerSocket::IsReadable() {
  CritLock hold(lock_);
  if (state_ == kMuxClosing || state_ == kMuxClosed) return true;
  return state_ == kMuxEstablished && !receiveShut_ && !receiveBuffer_.Empty();
}

int COverUDPMuxLayerSocket::Close() {
  CritLock hold(lock_);
  SetState(kMuxClosed);
  event_.Set();
  return 0;
}

int COverUDPMuxLayerSocket::SetReceiveBufferSize(int bytes) {
  return ResizeBuffer(receiveBuffer_, bytes);
}

void COverUDPMuxLayerSocket::SetBlocking(bool blocking) {
  CritLock hold(lock_);
  blocking_ = blocking;
}

void COverUDPMuxLayerSocket::SetBroadcast(bool on) {
  {
    CritLock hold(lock_);
    if (on == broadcast_) return;
    broadcast_ = on;
  }
  // The poll thread takes the layer's socket lock before a channel's, so the
  // layer is told only once this channel's lock is let go.
  layer_.AddBroadcastUser(on);
}

void COverUDPMuxLayerSocket::DeliverDatagram(const std::uint8_t* payload, int length,
                                             const CInetMuxAddr& sender) {
  if (receiveShut_ || state_ != kMuxEstablished) return;
  if (receiveBuffer_.Put(payload, length, &sender) != length) return;
  event_.Set();
  layer_.NoteArrival();
}

// ---- stream channel ----

CTCPOverUDPMuxLayerSocket::CTCPOverUDPMuxLayerSocket(UdpMuxLayer& layer, int handle,
                                                     const CInetMuxAddr& own)
    : COverUDPMuxLayerSocket(layer, handle, own), peer_(&layer) {
  state_ = kMuxIdle;
  previousState_ = kMuxIdle;
  sendBuffer_.Init(kBufferBytes);
  sendQueue_.Init(kWindow, layer.Clock());
  receiveQueue_.Init(kWindow, layer.Clock());
  lastAckTime_ = lastReceive_ = layer.Clock().NowMs();
}

void CTCPOverUDPMuxLayerSocket::PushControl(std::uint8_t flags, std::uint32_t sequence,
                                            std::uint32_t acknowledgement) {
  std::uint8_t segment[kMuxHeaderSize];
  MuxHeader header;
  header.flags = flags;
  header.source = own_.Channel();
  header.destination = peer_.Channel();
  header.sequence = sequence;
  header.acknowledgement = acknowledgement;
  WriteMuxHeader(segment, header);
  sendQueue_.Push(segment, 0);
}

void CTCPOverUDPMuxLayerSocket::SendControlNow(std::uint8_t flags, std::uint32_t acknowledgement) {
  std::uint8_t segment[kMuxHeaderSize];
  MuxHeader header;
  header.flags = flags;
  header.source = own_.Channel();
  header.destination = peer_.Channel();
  header.acknowledgement = acknowledgement;
  WriteMuxHeader(segment, header);
  if (layer_.SendDatagram(segment, kMuxHeaderSize, peer_) == kMuxHeaderSize && flags == kMuxAck) {
    lastAckTime_ = layer_.Clock().NowMs();
    lastAckSent_ = acknowledgement;
  }
}

int CTCPOverUDPMuxLayerSocket::Connect(const CInetMuxAddr* address) {
  CritLock hold(lock_);
  if (state_ != kMuxIdle) {
    lastError_ = EINVAL;
    return -1;
  }
  if (address != nullptr) peer_.Copy(*address);
  SetState(kMuxConnecting);
  lastReceive_ = layer_.Clock().NowMs();
  sendEvent_.Reset();
  PushControl(kMuxOpen, nextSequence_++, 0);
  layer_.Wake();
  if (!blocking_) {
    lastError_ = EWOULDBLOCK;
    return -1;
  }
  while (state_ == kMuxConnecting) {
    sendEvent_.Reset();
    if (state_ != kMuxConnecting) break;
    if (!WaitUnlocked(sendEvent_)) {
      lastError_ = ENETDOWN;
      return -1;
    }
  }
  if (state_ == kMuxEstablished) {
    lastError_ = 0;
    return 0;
  }
  lastError_ = ECONNREFUSED;
  return -1;
}

int CTCPOverUDPMuxLayerSocket::Listen(int backlog) {
  CritLock hold(lock_);
  if (state_ != kMuxIdle) {
    const int s = state_;
    lastError_ =
        s == kMuxConnecting || s == kMuxAccepting || s == kMuxEstablished ? EINVAL : EISCONN;
    return -1;
  }
  SetState(kMuxListening);
  backlog_ = std::clamp(backlog, 1, 64);
  pending_.clear();
  pendingCount_ = 0;
  readyCount_ = 0;
  lastError_ = 0;
  return 0;
}

int CTCPOverUDPMuxLayerSocket::Accept() {
  // Two channels change here: the socket lock comes first, as in the poll.
  layer_.socketLock_.Enter();
  lock_.Enter();
  auto leave = [this] {
    lock_.Leave();
    layer_.socketLock_.Leave();
  };
  lastError_ = 0;
  for (;;) {
    if (state_ != kMuxListening) {
      lastError_ = EINVAL;
      leave();
      return -1;
    }
    // The ready count says whether an established child waits; the list is
    // searched only then, and a count that turns out wrong is mended, so that
    // a waiting caller sleeps on the event instead of spinning.
    if (readyCount_ >= 1) {
      for (int i = 0; i < pendingCount_; ++i) {
        COverUDPMuxLayerSocket* found = layer_.FindAny(pending_[static_cast<std::size_t>(i)]);
        auto* child = dynamic_cast<CTCPOverUDPMuxLayerSocket*>(found);
        if (child == nullptr || child->state_ != kMuxEstablished) continue;
        const int handle = child->handle_;
        child->parent_ = -1;
        pending_.erase(pending_.begin() + i);
        --pendingCount_;
        --readyCount_;
        if (readyCount_ > 0) event_.Set();
        leave();
        return handle;
      }
      readyCount_ = 0;
    }
    if (!blocking_) {
      lastError_ = EWOULDBLOCK;
      leave();
      return -1;
    }
    event_.Reset();
    leave();
    event_.Wait();
    layer_.socketLock_.Enter();
    lock_.Enter();
  }
}

int CTCPOverUDPMuxLayerSocket::AttachStream(const CInetMuxAddr& address) {
  CritLock socketHold(layer_.socketLock_);
  CritLock hold(lock_);
  if (state_ != kMuxListening) {
    lastError_ = EINVAL;
    return -1;
  }
  if (pendingCount_ >= backlog_) {
    lastError_ = ENOBUFS;
    return -1;
  }
  const int handle = layer_.OpenChannelLocked(kStreamSocket, nullptr, false);
  auto* child = dynamic_cast<CTCPOverUDPMuxLayerSocket*>(layer_.FindAny(handle));
  if (child == nullptr) {
    lastError_ = ENOBUFS;
    return -1;
  }
  // Nobody but this call knows the new child yet: it needs no lock of its own.
  pending_.push_back(handle);
  ++pendingCount_;
  child->parent_ = handle_;
  child->peer_.Copy(address);
  child->delivered_ = child->lastAckSent_ = 0;
  child->SetState(kMuxOpening);
  child->lastReceive_ = layer_.Clock().NowMs();
  child->PushControl(kMuxOpen, 0, 0);
  layer_.Wake();
  lastError_ = 0;
  return 0;
}

int CTCPOverUDPMuxLayerSocket::Send(const void* data, int length) {
  CritLock hold(lock_);
  lastError_ = 0;
  if (sendShut_) {
    lastError_ = ESHUTDOWN;
    return -1;
  }
  if (state_ != kMuxEstablished) {
    lastError_ = ENOTCONN;
    return -1;
  }
  if (length < 1 || length > kMuxMaxPayload || data == nullptr) {
    lastError_ = EMSGSIZE;
    return -1;
  }
  for (;;) {
    const int put = sendBuffer_.Put(data, length, &peer_);
    if (put == length) break;
    if (!blocking_) {
      lastError_ = ENOBUFS;
      return put;
    }
    sendEvent_.Reset();
    if (sendBuffer_.FreeBytes() >= length) continue;
    if (!WaitUnlocked(sendEvent_)) {
      lastError_ = ENETDOWN;
      return -1;
    }
    if (state_ != kMuxEstablished) {
      lastError_ = ECONNRESET;
      return -1;
    }
  }
  layer_.Wake();
  return length;
}

int CTCPOverUDPMuxLayerSocket::SendTo(const void* data, int length, const CInetMuxAddr&) {
  return Send(data, length);
}

int CTCPOverUDPMuxLayerSocket::ReceiveFrom(void* buffer, int size, CInetMuxAddr* senderOut) {
  CritLock hold(lock_);
  lastError_ = 0;
  const bool ended = state_ == kMuxClosing || state_ == kMuxClosed;
  if (!ended) {
    if (receiveShut_) {
      lastError_ = ESHUTDOWN;
      return -1;
    }
    if (state_ != kMuxEstablished) {
      lastError_ = ENOTCONN;
      return -1;
    }
  }
  if (!WaitForRecord()) return -1;
  // Messages that arrived before the peer closed are still handed out; then
  // the end of the stream.
  if (receiveBuffer_.Empty()) {
    if (state_ == kMuxClosing || state_ == kMuxClosed) return 0;
    lastError_ = EWOULDBLOCK;
    return -1;
  }
  if (buffer == nullptr || size < receiveBuffer_.FirstLength()) {
    lastError_ = EMSGSIZE;
    return -1;
  }
  const int length = receiveBuffer_.Get(buffer, size, senderOut);
  // Room was made: a message held back for want of it may go in now.
  if (receiveQueue_.Used() > 0) layer_.Wake();
  return length;
}

int CTCPOverUDPMuxLayerSocket::Shutdown(int how) {
  CritLock hold(lock_);
  if (how < 0 || how > 2) {
    lastError_ = EINVAL;
    return -1;
  }
  if (how != 1) {
    receiveShut_ = true;
    receiveQueue_.Reset();
    receiveBuffer_.Clear();
  }
  if (how != 0) sendShut_ = true;
  return 0;
}

bool CTCPOverUDPMuxLayerSocket::HasError() {
  CritLock hold(lock_);
  return (state_ == kMuxClosing || state_ == kMuxClosed) && previousState_ != kMuxEstablished;
}

bool CTCPOverUDPMuxLayerSocket::IsWritable() {
  CritLock hold(lock_);
  return state_ == kMuxEstablished && !sendShut_ && sendBuffer_.FreeBytes() >= kMuxMaxPayload;
}

bool CTCPOverUDPMuxLayerSocket::IsReadable() {
  CritLock hold(lock_);
  if ((state_ == kMuxClosing || state_ == kMuxClosed) && previousState_ == kMuxEstablished)
    return true;
  if (state_ == kMuxListening) return readyCount_ >= 1;
  return state_ == kMuxEstablished && !receiveShut_ && !receiveBuffer_.Empty();
}

int CTCPOverUDPMuxLayerSocket::Close() {
  CritLock socketHold(layer_.socketLock_);
  CritLock hold(lock_);
  const int result = CloseLocked();
  layer_.Wake();
  return result;
}

void CTCPOverUDPMuxLayerSocket::LeaveParent() {
  if (parent_ < 0) return;
  auto* parent = dynamic_cast<CTCPOverUDPMuxLayerSocket*>(layer_.FindAny(parent_));
  parent_ = -1;
  if (parent == nullptr) return;
  CritLock parentHold(parent->lock_);
  const auto at = std::find(parent->pending_.begin(), parent->pending_.end(), handle_);
  if (at == parent->pending_.end()) return;
  parent->pending_.erase(at);
  --parent->pendingCount_;
  if (state_ == kMuxEstablished) parent->readyCount_ = std::max(parent->readyCount_ - 1, 0);
}

int CTCPOverUDPMuxLayerSocket::CloseLocked() {
  const int state = state_;
  if (state == kMuxIdle || state == kMuxClosed || (state == kMuxClosing && linger_ != 0)) {
    lastError_ = ENOTSOCK;
    return -1;
  }
  if (state == kMuxListening) {
    // The children nobody will accept now are released; the next poll closes
    // them (under their own locks) and destroys them.
    for (int handle : pending_) {
      auto* child = dynamic_cast<CTCPOverUDPMuxLayerSocket*>(layer_.FindAny(handle));
      if (child == nullptr) continue;
      child->parent_ = -1;
      child->released_ = true;
    }
    pending_.clear();
    pendingCount_ = readyCount_ = 0;
    SetState(kMuxClosed);
    event_.Set();
    sendEvent_.Set();
    return 0;
  }
  if (state == kMuxEstablished && linger_ > 0) {
    LeaveParent();
    linger_ = static_cast<int>(layer_.Clock().NowMs() + static_cast<std::uint32_t>(linger_));
    if (linger_ == 0) linger_ = 1;  // a deadline is never 0
    SetState(kMuxClosing);
    return 0;
  }
  LeaveParent();
  for (int i = 0; i < 3; ++i)
    SendControlNow(kMuxClose, 0);
  previousState_ = state == kMuxClosing ? previousState_ : state;
  state_ = kMuxClosed;
  event_.Set();
  sendEvent_.Set();
  return 0;
}

int CTCPOverUDPMuxLayerSocket::SetSendBufferSize(int bytes) {
  return ResizeBuffer(sendBuffer_, bytes);
}

void CTCPOverUDPMuxLayerSocket::SetLinger(int ms) {
  CritLock hold(lock_);
  if (state_ != kMuxClosing && ms >= 0) linger_ = ms;
}

bool CTCPOverUDPMuxLayerSocket::SetTimeout(int ms) {
  CritLock hold(lock_);
  if (ms < 2000) return false;
  timeout_ = ms;
  return true;
}

void CTCPOverUDPMuxLayerSocket::PopAcknowledged(std::uint32_t acknowledgement) {
  // A slot goes once the peer holds it: its sequence lies within the 16
  // numbers up to the acknowledgement.
  while (sendQueue_.Used() > 0) {
    const std::uint32_t sequence = ReadMuxHeader(sendQueue_.At(0)).sequence;
    if (acknowledgement - sequence > static_cast<std::uint32_t>(kWindow)) break;
    sendQueue_.Pop();
    sendEvent_.Set();
  }
}

void CTCPOverUDPMuxLayerSocket::ForceAcknowledgement() {
  if (lastAckSent_ == delivered_) lastAckSent_ = delivered_ - 1;
}

void CTCPOverUDPMuxLayerSocket::TakePayload(const MuxHeader& header, const std::uint8_t* payload) {
  const std::uint32_t sequence = header.sequence;
  std::uint8_t segment[kMuxMaxDatagram];
  WriteMuxHeader(segment, header);
  std::memcpy(segment + kMuxHeaderSize, payload, header.length);
  std::uint32_t highest = 0;
  if (receiveQueue_.Used() > 0) {
    const std::uint32_t first = ReadMuxHeader(receiveQueue_.At(0)).sequence;
    if (SequenceBefore(sequence, first)) {
      ForceAcknowledgement();
      Deliver();
      return;
    }
    const std::uint32_t index = sequence - first;
    if (index < static_cast<std::uint32_t>(receiveQueue_.Used())) {
      const int at = static_cast<int>(index);
      if (receiveQueue_.Flag(at) == 0) {
        receiveQueue_.Store(at, segment, header.length);
        receiveQueue_.Flag(at) = 1;
      }
      Deliver();
      return;
    }
    highest = ReadMuxHeader(receiveQueue_.At(receiveQueue_.Used() - 1)).sequence;
  } else {
    if (!SequenceBefore(delivered_, sequence)) {
      ForceAcknowledgement();
      Deliver();
      return;
    }
    highest = delivered_;
  }
  // Beyond the window: dropped; the peer sends it again once there is room.
  if (sequence - highest >= static_cast<std::uint32_t>(receiveQueue_.FreeSlots())) return;
  for (std::uint32_t gap = highest + 1; gap != sequence; ++gap) {
    MuxHeader placeholder;
    placeholder.sequence = gap;
    std::uint8_t empty[kMuxHeaderSize];
    WriteMuxHeader(empty, placeholder);
    receiveQueue_.Push(empty, 0);
  }
  const int at = receiveQueue_.Push(segment, header.length);
  if (at >= 0) receiveQueue_.Flag(at) = 1;
  Deliver();
}

void CTCPOverUDPMuxLayerSocket::Deliver() {
  // A message the receive buffer cannot take yet stays in the queue, and the
  // acknowledgements stop short of it, so the peer keeps it until it fits.
  while (receiveQueue_.Used() > 0 && receiveQueue_.Flag(0) != 0) {
    const std::uint8_t* slot = receiveQueue_.At(0);
    const int length = receiveQueue_.TotalLength(0) - kMuxHeaderSize;
    if (length > receiveBuffer_.FreeBytes()) break;
    delivered_ = ReadMuxHeader(slot).sequence;
    receiveBuffer_.Put(slot + kMuxHeaderSize, length, &peer_);
    receiveQueue_.Pop();
    event_.Set();
    layer_.NoteArrival();
  }
}

void CTCPOverUDPMuxLayerSocket::SendStep(std::uint32_t now) {
  const int state = state_;
  if (state != kMuxConnecting && state != kMuxOpening && state != kMuxAccepting &&
      state != kMuxEstablished && state != kMuxClosing)
    return;
  if (state == kMuxClosing) {
    if (TickReached(static_cast<std::uint32_t>(linger_), now) ||
        (sendQueue_.Used() == 0 && sendBuffer_.Empty())) {
      linger_ = 0;
      CloseLocked();
      return;
    }
  }
  if (state == kMuxEstablished || state == kMuxClosing) {
    Deliver();
    std::uint8_t segment[kMuxMaxDatagram];
    while (sendQueue_.FreeSlots() > 0 && !sendBuffer_.Empty()) {
      const int length = sendBuffer_.Get(segment + kMuxHeaderSize, kMuxMaxPayload, nullptr);
      if (length <= 0 || length > kMuxMaxPayload) {
        sendBuffer_.Clear();  // cannot happen: Send refuses such messages
        break;
      }
      MuxHeader header;
      header.flags = kMuxAck;
      header.source = own_.Channel();
      header.destination = peer_.Channel();
      header.sequence = nextSequence_++;
      WriteMuxHeader(segment, header);
      sendQueue_.Push(segment, length);
      sendEvent_.Set();
    }
  }
  const std::uint32_t timeout =
      std::clamp<std::uint32_t>(sendQueue_.RetransmitTimeout(), 100, 1000);
  for (int i = 0; i < sendQueue_.Used(); ++i) {
    if (sendQueue_.Flag(i) != 0 && !TickReached(sendQueue_.Time(i) + timeout + 1, now)) continue;
    std::uint8_t* slot = sendQueue_.At(i);
    for (int b = 0; b < 4; ++b)
      slot[12 + b] = static_cast<std::uint8_t>(delivered_ >> (8 * b));
    const int total = sendQueue_.TotalLength(i);
    if (layer_.SendDatagram(slot, total, peer_) < total) {
      sendQueue_.Flag(i) = 0;
      break;
    }
    sendQueue_.Flag(i) = 1;
    sendQueue_.Time(i) = now;
    lastAckTime_ = now;
    lastAckSent_ = delivered_;
  }
  if (lastAckSent_ != delivered_ || static_cast<std::int32_t>(now - lastAckTime_) > 1000)
    SendControlNow(kMuxAck, delivered_);
}

// ---- the layer ----

UdpMuxLayer::UdpMuxLayer(NetClock& clock) : clock_(clock) {
  wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  arrivalFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

UdpMuxLayer::~UdpMuxLayer() {
  Close();
  if (wakeFd_ >= 0) ::close(wakeFd_);
  if (arrivalFd_ >= 0) ::close(arrivalFd_);
}

int UdpMuxLayer::Open(const CInetAddr& local) {
  CritLock hold(socketLock_);
  if (open_) return -1;
  CInetAddr address;
  address.Copy(local);
  if (!socket_.Open(kDatagramSocket, &address, false)) return -1;
  socket_.SetOption(kOptionBlocking, 0);
  // As bound: port 0 asks the system for a free one.
  socket_.GetLocalAddress(local_);
  broadcastUsers_ = 0;
  {
    CritLock listHold(listLock_);
    std::memset(numbers_, 0, sizeof numbers_);
    nextNumber_ = 1;
  }
  open_ = true;
  return 0;
}

void UdpMuxLayer::Close() {
  CritLock hold(socketLock_);
  if (!open_) return;
  open_ = false;
  std::vector<std::unique_ptr<COverUDPMuxLayerSocket>> doomed;
  {
    CritLock listHold(listLock_);
    doomed.swap(channels_);
    std::memset(numbers_, 0, sizeof numbers_);
  }
  for (auto& channel : doomed) {
    channel->event_.Set();
    if (auto* stream = dynamic_cast<CTCPOverUDPMuxLayerSocket*>(channel.get()))
      stream->sendEvent_.Set();
  }
  doomed.clear();
  socket_.Close();
}

void UdpMuxLayer::SetBit(std::uint16_t number, bool on) {
  const std::uint64_t bit = std::uint64_t{1} << (number & 63);
  if (on)
    numbers_[number >> 6] |= bit;
  else
    numbers_[number >> 6] &= ~bit;
}

int UdpMuxLayer::OpenChannel(int kind, const CInetMuxAddr* address, bool anyNumber) {
  return OpenChannelLocked(kind, address, anyNumber);
}

int UdpMuxLayer::OpenChannelLocked(int kind, const CInetMuxAddr* address, bool anyNumber) {
  if (kind != kStreamSocket && kind != kDatagramSocket) return -1;
  CritLock listHold(listLock_);
  if (!open_) return -1;
  std::uint16_t number = 0;
  int tries = 0;
  if (address == nullptr) {
    do {
      number = nextNumber_++;
      if (++tries > 65536) return -1;
    } while (number == 0 || BitSet(number));
  } else if (address->Channel() == 0 || anyNumber) {
    number = address->Channel() == 0 ? nextNumber_++ : address->Channel();
    while (number == 0 || BitSet(number)) {
      ++number;
      if (++tries > 65536) return -1;
    }
  } else {
    number = address->Channel();
    if (BitSet(number)) return -1;
  }
  SetBit(number, true);
  const CInetMuxAddr own(this, local_.Ip(), local_.GetPort(), number);
  const int handle = ++handleCounter_;
  if (kind == kStreamSocket)
    channels_.push_back(std::make_unique<CTCPOverUDPMuxLayerSocket>(*this, handle, own));
  else
    channels_.push_back(std::make_unique<COverUDPMuxLayerSocket>(*this, handle, own));
  return handle;
}

COverUDPMuxLayerSocket* UdpMuxLayer::FindAny(int handle) {
  CritLock listHold(listLock_);
  for (auto& channel : channels_)
    if (channel->handle_ == handle) return channel.get();
  return nullptr;
}

COverUDPMuxLayerSocket* UdpMuxLayer::FindChannel(int handle) {
  if (!open_) return nullptr;
  COverUDPMuxLayerSocket* channel = FindAny(handle);
  return channel != nullptr && !channel->released_ ? channel : nullptr;
}

CTCPOverUDPMuxLayerSocket* UdpMuxLayer::FindStream(int handle) {
  return dynamic_cast<CTCPOverUDPMuxLayerSocket*>(FindChannel(handle));
}

int UdpMuxLayer::CloseChannel(int handle) {
  CritLock hold(socketLock_);
  if (!open_) return -1;
  COverUDPMuxLayerSocket* channel = FindAny(handle);
  if (channel == nullptr) return -1;
  CritLock channelHold(channel->lock_);
  const int result = channel->Close();
  // A stream channel that never connected nor listened is closed all the same,
  // so that the poll can destroy it.
  if (channel->state_ == kMuxIdle) channel->SetState(kMuxClosed);
  channel->released_ = true;
  Wake();
  return result;
}

int UdpMuxLayer::SendDatagram(const std::uint8_t* data, int length, const CInetAddr& to) {
  if (!open_) return -1;
  return socket_.SendTo(data, length, to);
}

int UdpMuxLayer::SendRaw(const void* data, int length, const CInetAddr& address) {
  CritLock hold(socketLock_);
  if (!open_) return -1;
  return socket_.SendTo(data, length, address);
}

void UdpMuxLayer::AddBroadcastUser(bool on) {
  CritLock hold(socketLock_);
  if (on) {
    if (++broadcastUsers_ == 1) socket_.SetOption(kOptionBroadcast, 1);
  } else if (broadcastUsers_ > 0 && --broadcastUsers_ == 0) {
    socket_.SetOption(kOptionBroadcast, 0);
  }
}

void UdpMuxLayer::Wake() {
  if (wakeFd_ < 0) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
}

void UdpMuxLayer::NoteArrival() {
  if (arrivalFd_ < 0) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(arrivalFd_, &one, sizeof one);
}

std::uint64_t UdpMuxLayer::TakeArrivals() {
  std::uint64_t count = 0;
  if (arrivalFd_ < 0 || ::read(arrivalFd_, &count, sizeof count) != sizeof count) return 0;
  return count;
}

void UdpMuxLayer::WaitForWork(int ms) {
  pollfd entries[2] = {{socket_.Handle(), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  if (::poll(entries, 2, ms) > 0 && (entries[1].revents & POLLIN) != 0) {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = ::read(wakeFd_, &count, sizeof count);
  }
}

int UdpMuxLayer::ChannelCount() {
  CritLock listHold(listLock_);
  return static_cast<int>(channels_.size());
}

UdpMuxLayer::Channels UdpMuxLayer::Snapshot() {
  CritLock listHold(listLock_);
  Channels list;
  list.reserve(channels_.size());
  for (auto& channel : channels_)
    list.push_back(channel.get());
  return list;
}

void UdpMuxLayer::Destroy(COverUDPMuxLayerSocket* channel) {
  std::unique_ptr<COverUDPMuxLayerSocket> doomed;
  {
    CritLock listHold(listLock_);
    for (auto at = channels_.begin(); at != channels_.end(); ++at) {
      if (at->get() != channel) continue;
      SetBit(channel->own_.Channel(), false);
      doomed = std::move(*at);
      channels_.erase(at);
      break;
    }
  }
}

void UdpMuxLayer::TimeOutsAndCleanUp() {
  const std::uint32_t now = clock_.NowMs();
  for (COverUDPMuxLayerSocket* channel : Snapshot()) {
    bool destroy = false;
    {
      CritLock hold(channel->lock_);
      if (auto* stream = dynamic_cast<CTCPOverUDPMuxLayerSocket*>(channel)) {
        const int state = stream->state_;
        // Signed: a channel that an application thread touched after `now`
        // was taken is not overdue.
        const bool overdue =
            (state == kMuxConnecting || state == kMuxAccepting || state == kMuxEstablished) &&
            static_cast<std::int32_t>(now - stream->lastReceive_) >= stream->timeout_;
        // A released channel that is neither closing nor closed is a child
        // its closed listener gave up.
        const bool abandoned =
            stream->released_ && state >= kMuxConnecting && state <= kMuxEstablished;
        if (overdue || abandoned) {
          stream->linger_ = 0;
          stream->CloseLocked();
        }
      }
      destroy = channel->state_ == kMuxClosed && channel->released_;
    }
    if (destroy) Destroy(channel);
  }
}

void UdpMuxLayer::Dispatch(MuxHeader header, const std::uint8_t* payload,
                           const CInetMuxAddr& sender) {
  const Channels channels = Snapshot();
  const std::uint32_t now = clock_.NowMs();
  std::size_t from = 0;
  for (;;) {
    COverUDPMuxLayerSocket* target = nullptr;
    for (; from < channels.size() && target == nullptr; ++from)
      if (channels[from]->own_.Channel() == header.destination) target = channels[from];
    if (target == nullptr) return;
    CritLock hold(target->lock_);
    auto* stream = dynamic_cast<CTCPOverUDPMuxLayerSocket*>(target);
    if (stream == nullptr) {
      if (header.flags == kMuxDatagram) target->DeliverDatagram(payload, header.length, sender);
      return;
    }
    stream->lastReceive_ = now;
    const int state = stream->state_;
    if ((header.flags & kMuxClose) != 0) {
      // A listener has no peer to close it, and nobody but the peer's host
      // may end a channel.
      if (state == kMuxClosed || state == kMuxListening || !SameHost(sender, stream->peer_)) return;
      if (state != kMuxClosing) stream->previousState_ = state;
      stream->state_ = kMuxClosed;
      if (stream->parent_ >= 0) {
        stream->LeaveParent();
        stream->released_ = true;
      } else {
        stream->event_.Set();
        stream->sendEvent_.Set();
      }
      return;
    }
    if (stream->receiveShut_) return;
    const bool openRequest = header.flags == kMuxOpen;
    const bool fromPeerHost = SameHost(sender, stream->peer_);
    switch (state) {
      case kMuxConnecting:
        if (header.flags == kMuxOpenReply && header.length == 0 && fromPeerHost) {
          stream->PopAcknowledged(header.acknowledgement);
          if (stream->sendQueue_.Used() == 0) {
            stream->SetState(kMuxEstablished);
            stream->lastReceive_ = now;
            stream->peer_.Copy(sender);
            stream->delivered_ = header.sequence;
            stream->sendEvent_.Set();
          }
        } else if (openRequest && sender.Ip() == stream->peer_.Ip()) {
          stream->peer_.Copy(sender);
          if (stream->sendQueue_.Used() > 0) stream->sendQueue_.Flag(0) = 0;
        }
        return;
      case kMuxListening: {
        if (!openRequest || stream->pendingCount_ >= stream->backlog_) return;
        // A request repeated by a peer whose child exists goes on to that child.
        CTCPOverUDPMuxLayerSocket* known = nullptr;
        for (int handle : stream->pending_) {
          auto* child = dynamic_cast<CTCPOverUDPMuxLayerSocket*>(FindAny(handle));
          if (child != nullptr && child->peer_.Equals(sender)) known = child;
        }
        if (known != nullptr) {
          header.destination = known->own_.Channel();
          continue;
        }
        const int handle = OpenChannelLocked(kStreamSocket, nullptr, false);
        auto* child = dynamic_cast<CTCPOverUDPMuxLayerSocket*>(FindAny(handle));
        if (child == nullptr) return;
        // Only the poll knows the new child yet: it needs no lock of its own.
        stream->pending_.push_back(handle);
        ++stream->pendingCount_;
        child->parent_ = stream->handle_;
        child->peer_.Copy(sender);
        child->delivered_ = child->lastAckSent_ = header.sequence;
        child->SetState(kMuxAccepting);
        child->lastReceive_ = now;
        child->PushControl(kMuxOpenReply, child->nextSequence_++, header.sequence);
        return;
      }
      case kMuxOpening:
        if (openRequest && fromPeerHost) {
          stream->peer_.Copy(sender);
          stream->SetState(kMuxAccepting);
          while (stream->sendQueue_.Pop() > 0) {
          }
          stream->delivered_ = header.sequence;
          stream->PushControl(kMuxOpenReply, stream->nextSequence_++, header.sequence);
        }
        return;
      case kMuxAccepting:
        if (openRequest) {
          if (stream->sendQueue_.Used() > 0) stream->sendQueue_.Flag(0) = 0;
          return;
        }
        if ((header.flags & kMuxAck) == 0) return;
        stream->PopAcknowledged(header.acknowledgement);
        if (stream->sendQueue_.Used() == 0) {
          stream->SetState(kMuxEstablished);
          stream->lastReceive_ = now;
          if (stream->parent_ >= 0) {
            if (auto* parent = dynamic_cast<CTCPOverUDPMuxLayerSocket*>(FindAny(stream->parent_))) {
              CritLock parentHold(parent->lock_);
              ++parent->readyCount_;
              parent->event_.Set();
            }
          }
          stream->sendEvent_.Set();
        }
        if (stream->state_ == kMuxEstablished && header.length > 0 && header.flags == kMuxAck)
          stream->TakePayload(header, payload);
        return;
      case kMuxEstablished:
        if ((header.flags & kMuxAck) == 0) return;
        stream->PopAcknowledged(header.acknowledgement);
        if (header.length > 0 && header.flags == kMuxAck) stream->TakePayload(header, payload);
        return;
      default:
        return;
    }
  }
}

void UdpMuxLayer::HandleDatagram(const std::uint8_t* data, std::size_t size,
                                 const CInetAddr& from) {
  CritLock hold(socketLock_);
  MuxHeader header;
  if (!open_ || !ReadMuxDatagram(data, size, header)) return;
  const CInetMuxAddr sender(this, from.Ip(), from.GetPort(), header.source);
  Dispatch(header, data + kMuxHeaderSize, sender);
}

int UdpMuxLayer::Poll() {
  CritLock hold(socketLock_);
  if (!open_) return -1;
  TimeOutsAndCleanUp();

  // Every waiting datagram, within reason: a flood must not hold the thread.
  std::uint8_t datagram[kMuxMaxDatagram];
  for (int count = 0; count < 4096; ++count) {
    CInetAddr from;
    const int got = socket_.ReceiveFrom(datagram, sizeof datagram, &from);
    if (got < 0) {
      if (errno == EMSGSIZE) continue;  // longer than any datagram of ours
      break;
    }
    HandleDatagram(datagram, static_cast<std::size_t>(got), from);
  }

  const std::uint32_t now = clock_.NowMs();
  for (COverUDPMuxLayerSocket* channel : Snapshot()) {
    auto* stream = dynamic_cast<CTCPOverUDPMuxLayerSocket*>(channel);
    if (stream == nullptr) continue;
    CritLock channelHold(stream->lock_);
    stream->SendStep(now);
  }
  return 0;
}

// ---- NetSocket ----

NetSocket::NetSocket() : NetSocket(RegisteredMuxLayer()) {}

NetSocket::NetSocket(UdpMuxLayer* layer) : layer_(layer) {
  if (layer_ == nullptr) own_ = std::make_unique<CInetSocket>();
}

NetSocket::~NetSocket() {
  Close();
}

COverUDPMuxLayerSocket* NetSocket::Channel() const {
  return layer_ != nullptr && handle_ >= 0 ? layer_->FindChannel(handle_) : nullptr;
}

CTCPOverUDPMuxLayerSocket* NetSocket::Stream() const {
  return dynamic_cast<CTCPOverUDPMuxLayerSocket*>(Channel());
}

bool NetSocket::Open(int kind, CInetMuxAddr* address, bool anyNumber) {
  if (own_) return own_->Open(kind, address, anyNumber);
  handle_ = layer_->OpenChannel(kind, address, anyNumber);
  return handle_ >= 0;
}

bool NetSocket::Listen(int backlog) {
  if (own_) return own_->Listen(backlog);
  CTCPOverUDPMuxLayerSocket* stream = Stream();
  return stream != nullptr && stream->Listen(backlog) == 0;
}

bool NetSocket::Accept(NetSocket& newSocket) {
  if (own_) {
    if (!newSocket.own_) return false;
    return own_->Accept(*newSocket.own_);
  }
  CTCPOverUDPMuxLayerSocket* stream = Stream();
  if (stream == nullptr) return false;
  const int handle = stream->Accept();
  if (handle < 0) return false;
  newSocket.Close();
  newSocket.layer_ = layer_;
  newSocket.own_.reset();
  newSocket.handle_ = handle;
  return true;
}

bool NetSocket::AttachStream(const CInetMuxAddr& address) {
  CTCPOverUDPMuxLayerSocket* stream = own_ ? nullptr : Stream();
  return stream != nullptr && stream->AttachStream(address) == 0;
}

bool NetSocket::Connect(const CInetMuxAddr& address) {
  if (own_) return own_->Connect(address);
  COverUDPMuxLayerSocket* channel = Channel();
  if (channel == nullptr) return false;
  if (auto* stream = dynamic_cast<CTCPOverUDPMuxLayerSocket*>(channel)) {
    return stream->Connect(&address) == 0 || stream->LastError() == EWOULDBLOCK;
  }
  destination_ = std::make_unique<CInetMuxAddr>(address);
  return true;
}

int NetSocket::Send(const void* data, int length) {
  if (own_) return own_->Send(data, length);
  COverUDPMuxLayerSocket* channel = Channel();
  if (channel == nullptr) return -1;
  if (channel->Kind() == kDatagramSocket && destination_)
    return channel->SendTo(data, length, *destination_);
  return channel->Send(data, length);
}

int NetSocket::SendTo(const void* data, int length, const CInetMuxAddr& address) {
  if (own_) return own_->SendTo(data, length, address);
  COverUDPMuxLayerSocket* channel = Channel();
  return channel != nullptr ? channel->SendTo(data, length, address) : -1;
}

int NetSocket::Receive(void* buffer, int size) {
  if (own_) return own_->Receive(buffer, size);
  COverUDPMuxLayerSocket* channel = Channel();
  if (channel == nullptr) return -1;
  if (channel->Kind() == kDatagramSocket && destination_) {
    CInetMuxAddr sender(layer_);
    const int got = channel->ReceiveFrom(buffer, size, &sender);
    if (got > 0 && !sender.Equals(*destination_)) {
      channel->lastError_ = EDESTADDRREQ;
      return -1;
    }
    return got;
  }
  return channel->Receive(buffer, size);
}

int NetSocket::ReceiveFrom(void* buffer, int size, CInetMuxAddr* senderOut) {
  if (own_) return own_->ReceiveFrom(buffer, size, senderOut);
  COverUDPMuxLayerSocket* channel = Channel();
  return channel != nullptr ? channel->ReceiveFrom(buffer, size, senderOut) : -1;
}

bool NetSocket::Shutdown() {
  if (own_) return own_->Shutdown();
  COverUDPMuxLayerSocket* channel = Channel();
  return channel != nullptr && channel->Shutdown(2) == 0;
}

void NetSocket::Close() {
  if (own_) {
    own_->Close();
    return;
  }
  if (layer_ != nullptr && handle_ >= 0) layer_->CloseChannel(handle_);
  handle_ = -1;
}

bool NetSocket::SetBufferSizes(int send, int receive) {
  if (own_) return own_->SetBufferSizes(send, receive);
  COverUDPMuxLayerSocket* channel = Channel();
  if (channel == nullptr) return false;
  bool took = true;
  if (send > 0) {
    auto* stream = dynamic_cast<CTCPOverUDPMuxLayerSocket*>(channel);
    took = stream != nullptr && stream->SetSendBufferSize(send) == send;
  }
  if (receive > 0) took = channel->SetReceiveBufferSize(receive) == receive && took;
  return took;
}

bool NetSocket::SetOption(int option, int value) {
  if (own_) return own_->SetOption(option, value);
  COverUDPMuxLayerSocket* channel = Channel();
  if (channel == nullptr) return false;
  auto* stream = dynamic_cast<CTCPOverUDPMuxLayerSocket*>(channel);
  switch (option) {
    case kOptionBlocking:
      channel->SetBlocking(value != 0);
      return true;
    case kOptionDelay:
      return value == 0;
    case kOptionBroadcast:
      channel->SetBroadcast(value != 0);
      return true;
    case kOptionLinger:
      if (stream == nullptr || value < 0) return false;
      stream->SetLinger(value);
      return true;
    case kOptionTimeout:
      return stream != nullptr && value >= 0 && stream->SetTimeout(value);
    default:
      return false;
  }
}

bool NetSocket::GetLocalAddress(CInetMuxAddr& out) {
  if (own_) return own_->GetLocalAddress(out);
  COverUDPMuxLayerSocket* channel = Channel();
  if (channel == nullptr) return false;
  out = channel->OwnAddress();
  return true;
}

const CInetMuxAddr* NetSocket::GetPeerAddress() {
  if (own_) {
    if (!destination_) {
      destination_ = std::make_unique<CInetMuxAddr>(nullptr);
      destination_->CopyAddress(own_->PeerAddress());
    }
    return destination_.get();
  }
  if (CTCPOverUDPMuxLayerSocket* stream = Stream()) return &stream->PeerAddress();
  return nullptr;
}

bool NetSocket::IsConnected() {
  if (own_) return own_->IsConnected();
  COverUDPMuxLayerSocket* channel = Channel();
  if (channel == nullptr) return false;
  if (channel->Kind() == kStreamSocket) return channel->State() == kMuxEstablished;
  return destination_ != nullptr;
}

bool NetSocket::IsOpen() {
  if (own_) return own_->IsOpen();
  COverUDPMuxLayerSocket* channel = Channel();
  return channel != nullptr && channel->State() != kMuxClosed;
}

bool NetSocket::IsReadable() {
  COverUDPMuxLayerSocket* channel = own_ ? nullptr : Channel();
  return channel != nullptr && channel->IsReadable();
}

bool NetSocket::IsWritable() {
  COverUDPMuxLayerSocket* channel = own_ ? nullptr : Channel();
  return channel != nullptr && channel->IsWritable();
}

bool NetSocket::HasError() {
  COverUDPMuxLayerSocket* channel = own_ ? nullptr : Channel();
  return channel != nullptr && channel->HasError();
}

int NetSocket::LastError() {
  if (own_) return errno;
  COverUDPMuxLayerSocket* channel = Channel();
  return channel != nullptr ? channel->LastError() : -1;
}

}  // namespace qv
