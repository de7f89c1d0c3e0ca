/*
 * Adds confirmation, resending and removal of repeats to datagrams. Send keeps a copy of each
 * message in pending_ until the receiver's confirmation arrives, and Resend sends it again while
 * none has come. Confirmations are read only inside Receive, and nothing here runs by itself, so
 * the owner must keep calling both Receive and Resend. Messages are handed on as they arrive,
 * without restoring their order. In other modes the calls go straight to the socket. Sending and
 * receiving share scratch_ without a lock, so calls must not overlap.
 */
#include "net/confirmed_socket.h"

#include <algorithm>
#include <cstring>

namespace qv {
namespace {

// Lowest byte first: 0x01020304 is written as 04 03 02 01.
void PutU32LE(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t GetU32LE(const std::uint8_t* in) {
  return std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8 | std::uint32_t{in[2]} << 16 |
         std::uint32_t{in[3]} << 24;
}

// Compares ten bytes without a length check; Receive drops shorter datagrams before calling it.
bool HasTag(const std::uint8_t* data, const char* tag) {
  return std::memcmp(data, tag, 10) == 0;
}

}  // namespace

bool CInetUDPCSocket::SenderKey::operator<(const SenderKey& other) const {
  if (ip != other.ip) return ip < other.ip;
  if (port != other.port) return port < other.port;
  return channel < other.channel;
}

CInetUDPCSocket::SenderKey CInetUDPCSocket::KeyOf(const CInetMuxAddr& address) {
  // On the mux the UDP port is the layer's and the channel tells the socket;
  // a plain address has its port alone.
  return {address.Ip(), address.CInetAddr::GetPort(),
          address.Layer() != nullptr ? address.Channel() : std::uint16_t{0}};
}

CInetUDPCSocket::CInetUDPCSocket(UdpMuxLayer* layer, NetClock& clock)
    : timer_(clock), socket_(layer) {
  timer_.Reset();
}

bool CInetUDPCSocket::Open(int mode, CInetMuxAddr* address, bool anyNumber) {
  if (mode == kStreamSocket) return false;
  mode_ = mode;
  return socket_.Open(kDatagramSocket, address, anyNumber);
}

// Builds the tag in bytes 0 to 9, the number in 10 to 13 and the payload after them. Callers must
// have checked that the payload fits scratch_; the result counts the header too.
int CInetUDPCSocket::SendTagged(const char* tag, std::uint32_t sequence, const void* data,
                                int length, const CInetMuxAddr& address) {
  std::memcpy(scratch_.data(), tag, 10);
  PutU32LE(scratch_.data() + 10, sequence);
  if (length > 0) std::memcpy(scratch_.data() + kConfirmedHeaderSize, data, std::size_t(length));
  return socket_.SendTo(scratch_.data(), kConfirmedHeaderSize + length, address);
}

int CInetUDPCSocket::SendUnconfirmed(const void* data, int length, const CInetMuxAddr& address) {
  if (mode_ != kConfirmedMode) return socket_.SendTo(data, length, address);
  if (length < 0 || (length > 0 && data == nullptr) || address.Ip() == 0 ||
      length > kConfirmedScratchSize - kConfirmedHeaderSize)
    return -1;
  // The number is always 0, since receivers neither confirm nor filter messages with this tag.
  const int sent = SendTagged(kBroadcastTag, 0, data, length, address);
  // Callers see payload bytes only, so an empty message that went out returns 0.
  return sent < 1 ? sent : sent - kConfirmedHeaderSize;
}

int CInetUDPCSocket::Send(const void* data, int length, const CInetMuxAddr& address) {
  if (mode_ != kConfirmedMode) return socket_.SendTo(data, length, address);
  if (address.IsBroadcast()) return SendUnconfirmed(data, length, address);
  if (length < 0 || (length > 0 && data == nullptr) || address.Ip() == 0) return -1;
  if (length > kConfirmedMaxPayload || PendingCount() >= kConfirmedMaxPending) return -1;
  // The entry is stored before the first send, so a message whose send fails still stays pending
  // and Resend tries it again, although the caller gets the error.
  Pending& entry = pending_.emplace_back();
  entry.tries = kConfirmedTries;
  entry.sequence = nextSequence_;
  entry.address = address;
  entry.length = length;
  if (length > 0) std::memcpy(entry.payload.data(), data, static_cast<std::size_t>(length));
  entry.lastSend = timer_.Elapsed();
  const int sent = SendTagged(kRequestTag, nextSequence_++, data, length, address);
  return sent < 1 ? sent : sent - kConfirmedHeaderSize;
}

int CInetUDPCSocket::Receive(void* buffer, int size, CInetMuxAddr* from) {
  if (mode_ != kConfirmedMode) return socket_.ReceiveFrom(buffer, size, from);
  CInetMuxAddr source(socket_.Layer());
  for (;;) {
    const int got = socket_.ReceiveFrom(scratch_.data(), kConfirmedScratchSize, &source);
    if (got < 1) {
      // A datagram too long for the scratch buffer is gone; look at the next.
      if (got < 0 && socket_.LastError() == EMSGSIZE) continue;
      return got;
    }
    if (got < kConfirmedHeaderSize) continue;
    const std::uint32_t number = GetU32LE(scratch_.data() + 10);
    if (HasTag(scratch_.data(), kConfirmTag)) {
      const SenderKey key = KeyOf(source);
      // The sender must match as well as the number, so a confirmation counts only from the
      // address the message went to. A second one for the same message finds no entry and is
      // ignored.
      const auto confirmed = std::find_if(pending_.begin(), pending_.end(), [&](const Pending& p) {
        return p.sequence == number && KeyOf(p.address) == key;
      });
      if (confirmed != pending_.end()) pending_.erase(confirmed);
      continue;
    }
    if (HasTag(scratch_.data(), kRequestTag)) {
      // A repeat means the confirmation went astray: confirm it again, but
      // hand the message on only once.
      const bool repeat = IsDuplicate(number, source);
      // Built in its own buffer, because scratch_ still holds the payload that is copied out
      // below.
      std::uint8_t confirmation[kConfirmedHeaderSize];
      std::memcpy(confirmation, kConfirmTag, 10);
      PutU32LE(confirmation + 10, number);
      socket_.SendTo(confirmation, kConfirmedHeaderSize, source);
      if (repeat) continue;
    } else if (!HasTag(scratch_.data(), kBroadcastTag)) {
      continue;
    }
    // A message longer than the buffer is cut, and since it is already confirmed the rest is not
    // sent again. A null buffer consumes the message and returns 0.
    const int length = std::min(got - kConfirmedHeaderSize, std::max(size, 0));
    if (length > 0 && buffer != nullptr)
      std::memcpy(buffer, scratch_.data() + kConfirmedHeaderSize, static_cast<std::size_t>(length));
    if (from != nullptr) from->Copy(source);
    return buffer != nullptr ? length : 0;
  }
}

// Leaves one entry in results_ for each message resent or given up: 0 when sent, the socket's
// error when sending failed, -1 when its tries ran out. An empty queue also returns -1, so that
// value alone does not tell of a lost message.
int CInetUDPCSocket::Resend() {
  results_.clear();
  if (mode_ != kConfirmedMode) return 0;
  if (pending_.empty()) return -1;
  bool failed = false;
  const std::uint32_t now = timer_.Elapsed();
  for (std::size_t i = 0; i < pending_.size();) {
    Pending& entry = pending_[i];
    // Unsigned subtraction stays right when the timer wraps: from 0xFFFFFFF0 to 0x10 it gives 32.
    if (now - entry.lastSend <= kConfirmedResendMs) {
      ++i;
      continue;
    }
    // The first send uses up no try, so a message goes out at most kConfirmedTries + 1 times and
    // is dropped one interval after the last.
    if (entry.tries <= 0) {
      // The next entry moves into this slot, so i stays where it is.
      pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
      results_.push_back(-1);
      failed = true;
      continue;
    }
    --entry.tries;
    entry.lastSend = now;
    const int sent =
        SendTagged(kRequestTag, entry.sequence, entry.payload.data(), entry.length, entry.address);
    const int result = sent < 1 ? socket_.LastError() : 0;
    if (sent < 1) failed = true;
    results_.push_back(result);
    ++i;
  }
  return failed ? -1 : 0;
}

// Clearing the filter lets a peer that starts again with low numbers be heard; its old low mark
// would take them for repeats.
void CInetUDPCSocket::Forget(const CInetMuxAddr& address) {
  const SenderKey key = KeyOf(address);
  std::erase_if(pending_, [&](const Pending& p) { return KeyOf(p.address) == key; });
  std::erase_if(filter_, [&](const Seen& s) { return s.sender == key; });
}

void CInetUDPCSocket::EvictOldest() {
  const auto oldest =
      std::min_element(filter_.begin(), filter_.end(),
                       [](const Seen& a, const Seen& b) { return a.stamp < b.stamp; });
  if (oldest != filter_.end()) filter_.erase(oldest);
}

// Also records a new number, so it must be called once for each datagram received.
bool CInetUDPCSocket::IsDuplicate(std::uint32_t number, const CInetMuxAddr& sender) {
  // Per sender: its first entry is a low mark (that number and all below
  // seen), the entries after it numbers above the mark seen out of order.
  // Senders sort in descending order, numbers within a sender ascending.
  const SenderKey key = KeyOf(sender);
  auto first =
      std::find_if(filter_.begin(), filter_.end(), [&](const Seen& s) { return s.sender == key; });
  if (first != filter_.end()) {
    if (number <= first->number) return true;
    for (auto at = first + 1; at != filter_.end() && at->sender == key; ++at)
      if (at->number == number) return true;
  }
  if (static_cast<int>(filter_.size()) >= kConfirmedFilterSize) {
    EvictOldest();
    // Erasing invalidates the iterator, and the evicted entry may have been this sender's own.
    first = std::find_if(filter_.begin(), filter_.end(),
                         [&](const Seen& s) { return s.sender == key; });
  }
  auto place = first;
  if (first != filter_.end()) {
    while (place != filter_.end() && place->sender == key && place->number < number)
      ++place;
  } else {
    // A new sender goes before the first smaller key, which keeps the descending order; its first
    // number becomes its low mark.
    place =
        std::find_if(filter_.begin(), filter_.end(), [&](const Seen& s) { return s.sender < key; });
  }
  const auto inserted = filter_.insert(place, Seen{key, number, ++stamps_});
  // Close the gap behind the low mark as the numbers after it arrive.
  auto mark =
      std::find_if(filter_.begin(), inserted + 1, [&](const Seen& s) { return s.sender == key; });
  // With mark 5 and entries 7 and 8, the arrival of 6 moves the mark to 6, 7 and then 8, and one
  // entry is left.
  while (mark + 1 != filter_.end() && (mark + 1)->sender == key &&
         (mark + 1)->number == mark->number + 1) {
    mark->number = (mark + 1)->number;
    // The mark takes the newest stamp it absorbs, so an active sender is not the first to be
    // evicted.
    mark->stamp = std::max(mark->stamp, (mark + 1)->stamp);
    filter_.erase(mark + 1);
  }
  return false;
}

}  // namespace qv
