/*
 * Measures whether sessions answer by exchanging small datagrams over non-blocking sockets, driven
 * entirely by repeated polls. The manager opens the responder for the own session and gives each
 * foreign one a pinger slot; its own arrays use the same slot numbers, so the two must be filled
 * and cleared together. In each poll the pinger first reads answers, then ages its slots and sends
 * the probes that are due. The manager then compares each slot's state with the last one it saw
 * and announces only the changes.
 */
#include "online/front/session_ping.h"

#include <cstring>

#include "online/front/session.h"

namespace qv {
namespace {

void ProbePutU16(std::uint8_t* out, std::uint16_t value) {
  out[0] = static_cast<std::uint8_t>(value);
  out[1] = static_cast<std::uint8_t>(value >> 8);
}

// Writing byte by byte keeps the wire order little-endian on any host: 0x01020304 goes out as 04
// 03 02 01.
void ProbePutU32(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Each byte is widened to unsigned before its shift; as a signed int, a high byte of 0x80 or more
// would not fit after the shift by 24.
std::uint32_t ProbeGetU32(const std::uint8_t* in) {
  return std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8 | std::uint32_t{in[2]} << 16 |
         std::uint32_t{in[3]} << 24;
}

// A non-blocking datagram socket bound to the text's address (or every
// address) and port.
bool OpenDatagram(CInetSocket& socket, const char* bindText, std::uint16_t port) {
  CInetAddr address;
  if (bindText != nullptr && bindText[0] != '\0' && !IsAnyAddressText(bindText)) {
    if (!address.SetAddressByName(bindText, port)) return false;
  } else {
    address.SetAddress(htonl(INADDR_ANY), port);
  }
  if (!socket.Open(kDatagramSocket, &address, false)) return false;
  // The polls read until nothing waits, so a blocking socket would stall their thread. On failure
  // the socket is closed again, because Open takes an open socket as ready for use.
  if (!socket.SetOption(kOptionBlocking, 0)) {
    socket.Close();
    return false;
  }
  return true;
}

std::uint16_t BoundPort(const CInetSocket& socket) {
  CInetAddr local;
  return socket.IsOpen() && socket.GetLocalAddress(local) ? local.GetPort() : 0;
}

// The next waiting datagram of at most 64 bytes: its length, 0 for one
// that was too long or empty, -1 when nothing waits.
int NextDatagram(CInetSocket& socket, std::uint8_t (&buffer)[64], CInetAddr& sender) {
  const int got = socket.ReceiveFrom(buffer, sizeof buffer, &sender);
  if (got >= 0) return got;
  // Other receive errors count as an empty datagram, so the caller skips them and reads on instead
  // of ending its poll.
  return CInetSocket::LastErrorWouldBlock() ? -1 : 0;
}

}  // namespace

// The fields are packed at offsets 0, 2, 6 and 10. The struct cannot be copied whole, as alignment
// normally pads it beyond 14 bytes.
void WriteProbe(const SessionProbe& probe, std::uint8_t out[kProbeSize]) {
  ProbePutU16(out, probe.kind);
  ProbePutU32(out + 2, probe.slot);
  ProbePutU32(out + 6, probe.sequence);
  ProbePutU32(out + 10, probe.sessionId);
}

bool ReadProbe(const std::uint8_t* data, int length, SessionProbe& out) {
  if (data == nullptr || length != kProbeSize) return false;
  SessionProbe probe;
  probe.kind = static_cast<std::uint16_t>(data[0] | data[1] << 8);
  if (probe.kind != kProbeRequest && probe.kind != kProbeAnswer) return false;
  probe.slot = ProbeGetU32(data + 2);
  probe.sequence = ProbeGetU32(data + 6);
  probe.sessionId = ProbeGetU32(data + 10);
  out = probe;
  return true;
}

// Scales 0 to 2 seconds onto 0 to 999 and averages with the old value weighted double. After 0.5 s
// the sample is 249, so a previous 300 becomes (249 + 600) / 3 = 283. The result is never below 1.
int NextQuality(int previous, float elapsedSeconds) {
  const float raw = elapsedSeconds * kQualitySilent * 0.5F;
  int sample = raw >= static_cast<float>(kQualitySilent) ? kQualitySilent : static_cast<int>(raw);
  // The truncating average alone would never get to 999: it sticks at 997, since (999 + 2 * 997) /
  // 3 is 997 again. From 1, lost probes give 333, 555, 703, 801, 867, 911 and then 999, so the
  // seventh in a row makes a session silent.
  if (sample >= kQualitySilent && previous > 898) return kQualitySilent;
  if (sample > kQualitySilent) sample = kQualitySilent;
  // A silent session takes its first sample whole, so a single timely answer makes it good again.
  const int next = previous == kQualitySilent ? sample : (sample + 2 * previous) / 3;
  return next < 1 ? 1 : next;
}

bool CSessionPinger::Open(const char* bindText, std::uint16_t port) {
  // An open socket stays as it is, and a different address or port is ignored until Close.
  if (socket_.IsOpen()) return true;
  return OpenDatagram(socket_, bindText, port);
}

void CSessionPinger::Close() {
  socket_.Close();
  slots_.fill(Slot{});
}

int CSessionPinger::AddTarget(int slot, const char* externalText, const char* internalText,
                              std::uint16_t port, std::uint32_t sessionId) {
  if (!socket_.IsOpen()) return -1;
  if (slot >= kPingSlots || (slot >= 0 && slots_[slot].state != 0)) return -1;
  if (slot < 0) {
    for (int i = 0; i < kPingSlots && slot < 0; ++i)
      if (slots_[i].state == 0) slot = i;
    if (slot < 0) return -1;
  }
  // The entry is built aside and stored only once the external address is accepted, so a failure
  // leaves the slot free. The internal address is optional.
  Slot fresh;
  if (externalText == nullptr || !IsIpText(externalText) ||
      !fresh.external.SetAddressByName(externalText, port))
    return -1;
  if (internalText != nullptr && IsIpText(internalText) && ParseIp(internalText) != 0 &&
      fresh.internal.SetAddressByName(internalText, port))
    fresh.hasInternal = true;
  // The slot must count as in use before SendProbe will accept it; SendProbe then moves it to
  // state 1.
  fresh.state = 2;
  fresh.sessionId = sessionId;
  fresh.probe = {kProbeRequest, static_cast<std::uint32_t>(slot), 0, sessionId};
  slots_[slot] = fresh;
  SendProbe(slot);
  return slot;
}

int CSessionPinger::RemoveTarget(std::uint32_t sessionId) {
  for (int i = 0; i < kPingSlots; ++i)
    if (slots_[i].state != 0 && slots_[i].sessionId == sessionId) {
      slots_[i] = Slot{};
      return i;
    }
  return -1;
}

bool CSessionPinger::SendProbe(int slot) {
  if (!InUse(slot) || !socket_.IsOpen()) return false;
  Slot& s = slots_[slot];
  // A new number for each probe lets Poll tell a late answer to an earlier one apart.
  ++s.probe.sequence;
  std::uint8_t bytes[kProbeSize];
  WriteProbe(s.probe, bytes);
  bool sent = socket_.SendTo(bytes, kProbeSize, s.external) == kProbeSize;
  if (s.hasInternal && socket_.SendTo(bytes, kProbeSize, s.internal) != kProbeSize) sent = false;
  // The wait starts even if sending failed, so such a probe counts as lost and the next goes out
  // after the usual interval.
  s.elapsed = 0.0F;
  s.state = 1;
  return sent;
}

void CSessionPinger::Poll(float stepSeconds) {
  if (!socket_.IsOpen()) return;
  std::uint8_t buffer[64];
  for (int reads = 0; reads < kPingReadsPerPoll; ++reads) {
    CInetAddr sender;
    const int got = NextDatagram(socket_, buffer, sender);
    if (got < 0) break;
    SessionProbe answer;
    if (!ReadProbe(buffer, got, answer) || answer.kind != kProbeAnswer) continue;
    // The slot number comes from the network and must be checked before it is used as an index.
    if (answer.slot >= static_cast<std::uint32_t>(kPingSlots)) continue;
    Slot& s = slots_[answer.slot];
    // Once the first answer sets state 2, a second one, such as that from the other address, is
    // dropped. The session id rejects late answers meant for a slot's former session.
    if (s.state != 1 || answer.sequence != s.probe.sequence || answer.sessionId != s.sessionId)
      continue;
    // Answers are read before time is added, so one found in the poll right after sending has
    // elapsed 0 and a silent session goes to quality 1.
    s.quality = NextQuality(s.quality, s.elapsed);
    s.state = 2;
    s.answeredInternally = s.hasInternal && sender.Ip() == s.internal.Ip();
    s.channel = sender.GetPort();
  }
  for (int i = 0; i < kPingSlots; ++i) {
    Slot& s = slots_[i];
    if (s.state == 0) continue;
    // Time counts from the sending, answered or not. With steps of 0.033 s the 61st poll passes 2
    // s and sends the next probe.
    s.elapsed += stepSeconds;
    if (s.elapsed < kProbeIntervalSeconds) continue;
    if (s.state == 1) s.quality = NextQuality(s.quality, s.elapsed);
    SendProbe(i);
  }
}

bool CSessionPinger::IsGood(int slot) const {
  return socket_.IsOpen() && InUse(slot) && slots_[slot].quality < kQualitySilent;
}

int CSessionPinger::Quality(int slot) const {
  return InUse(slot) ? slots_[slot].quality : kQualitySilent;
}

bool CSessionPinger::AnsweredInternally(int slot) const {
  return InUse(slot) && slots_[slot].answeredInternally;
}

std::uint16_t CSessionPinger::AnswerChannel(int slot) const {
  return InUse(slot) ? slots_[slot].channel : 0;
}

std::uint16_t CSessionPinger::LocalPort() const {
  return BoundPort(socket_);
}

bool CSessionResponder::Open(const char* bindText, std::uint16_t port, std::uint32_t sessionId) {
  // Set even when the socket is already open, so a new own session takes over the same socket.
  sessionId_ = sessionId;
  if (socket_.IsOpen()) return true;
  return OpenDatagram(socket_, bindText, port);
}

int CSessionResponder::Poll() {
  if (!socket_.IsOpen()) return 0;
  int answered = 0;
  std::uint8_t buffer[64];
  for (int reads = 0; reads < kPingReadsPerPoll; ++reads) {
    CInetAddr sender;
    const int got = NextDatagram(socket_, buffer, sender);
    if (got < 0) break;
    SessionProbe probe;
    if (!ReadProbe(buffer, got, probe) || probe.kind != kProbeRequest ||
        probe.sessionId != sessionId_)
      continue;
    // Only the kind changes; slot and sequence go back as received, since the pinger matches on
    // them.
    probe.kind = kProbeAnswer;
    std::uint8_t bytes[kProbeSize];
    WriteProbe(probe, bytes);
    if (socket_.SendTo(bytes, kProbeSize, sender) == kProbeSize) ++answered;
  }
  return answered;
}

std::uint16_t CSessionResponder::LocalPort() const {
  return BoundPort(socket_);
}

void CSessionPingManager::SetBindAddress(const char* text) {
  CopyBounded(bind_, text != nullptr ? text : "", sizeof bind_);
}

int CSessionPingManager::OnSessionListed(CSession& session, bool own) {
  const auto id = static_cast<std::uint32_t>(session.params.id);
  if (own) return responder_.Open(bind_, ports_.responder, id) ? 0 : -1;
  if (!pinger_.Open(bind_, ports_.pinger)) return -1;
  const int slot =
      pinger_.AddTarget(-1, session.params.address1, session.params.address2, ports_.target, id);
  if (slot < 0) return -1;
  // Poll writes through this pointer, so the session must stay at its address until
  // OnSessionRemoved or Reset.
  sessions_[slot] = &session;
  reachable_[slot] = false;
  session.params.reachable = 0;
  return slot;
}

void CSessionPingManager::OnSessionRemoved(const CSession& session, bool own) {
  if (own) {
    responder_.Close();
    return;
  }
  // The slot is found by id, so the session must still carry the id it was listed with.
  const int slot = pinger_.RemoveTarget(static_cast<std::uint32_t>(session.params.id));
  if (slot >= 0) {
    sessions_[slot] = nullptr;
    reachable_[slot] = false;
  }
}

void CSessionPingManager::Poll() {
  responder_.Poll();
  pinger_.Poll(kPingStepSeconds);
  for (int i = 0; i < kPingSlots; ++i) {
    CSession* session = sessions_[i];
    if (session == nullptr) continue;
    const bool good = pinger_.IsGood(i);
    // The session's field is set before the callback, which therefore sees the new state.
    if (good == reachable_[i]) continue;
    reachable_[i] = good;
    session->params.reachable = good ? 1 : 0;
    if (announce_) announce_(session->params.id);
  }
}

// The own session is never stored here, so the queries below treat it as not pinged.
int CSessionPingManager::SlotOf(std::int32_t sessionId) const {
  for (int i = 0; i < kPingSlots; ++i)
    if (sessions_[i] != nullptr && sessions_[i]->params.id == sessionId) return i;
  return -1;
}

bool CSessionPingManager::IsReachable(std::int32_t sessionId) const {
  const int slot = SlotOf(sessionId);
  return slot >= 0 && reachable_[slot];
}

int CSessionPingManager::Quality(std::int32_t sessionId) const {
  const int slot = SlotOf(sessionId);
  return slot >= 0 ? pinger_.Quality(slot) : kQualitySilent;
}

bool CSessionPingManager::AnsweredInternally(std::int32_t sessionId) const {
  const int slot = SlotOf(sessionId);
  return slot >= 0 && pinger_.AnsweredInternally(slot);
}

std::uint16_t CSessionPingManager::AnswerChannel(std::int32_t sessionId) const {
  const int slot = SlotOf(sessionId);
  return slot >= 0 ? pinger_.AnswerChannel(slot) : 0;
}

// The bind address, ports and callback are kept, so the next listed session reopens its socket
// with them.
void CSessionPingManager::Reset() {
  responder_.Close();
  pinger_.Close();
  sessions_.fill(nullptr);
  reachable_.fill(false);
}

}  // namespace qv
