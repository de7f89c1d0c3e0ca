/*
 * Carries speech between peers: captured sound is queued in a ring, coded with Opus, sent as
 * datagrams, and on arrival decoded into a ring per peer that feeds playback. OnCapture fills the
 * capture ring under inputMutex_, and Update does the rest in one pass: send, probe, receive,
 * play. Packets carry a spurt number and a byte position, so the receiver can place sound by time
 * and leave gaps silent. Devices must be set before Start, peers need an open transport, and
 * Update has to be called regularly for sound to move.
 */
#include "online/front/voice_chat.h"

#include <arpa/inet.h>
#include <opus/opus.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace qv {
namespace {

// 64 samples of 16 bits, the block by which quiet sound is skipped.
constexpr int kSilenceStepBytes = 128;
constexpr int kOpusBitrate = 16000;  // 40 bytes a frame, well under the 64 a datagram holds
// Playback buffers handed over in one pump at most: the sink's own room.
constexpr int kMaxBuffersPerPump = 4;
// The band the average lead may stay in, 40 to 160 percent of the nominal one. With a nominal lead
// of 1000 bytes that would be 400 to 1600.
constexpr std::int32_t kLeadLow = kVoiceLeadBytes * 2 / 5;
constexpr std::int32_t kLeadHigh = kVoiceLeadBytes * 8 / 5;

// Built from single bytes, so it works at odd addresses and reads low byte first on every machine.
std::uint16_t ReadU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t ReadU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void WriteU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void WriteU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

// Text that is empty, all zeros or not dotted IPv4 gives a default address. The ip stays in
// network byte order as inet_pton delivers it, so it is for comparing and sending, not for
// arithmetic.
VoiceAddress ParseVoiceAddress(const std::string& text, std::uint16_t port) {
  in_addr parsed{};
  if (text.empty() || text == "0.0.0.0" || inet_pton(AF_INET, text.c_str(), &parsed) != 1)
    return {};
  return VoiceAddress{parsed.s_addr, port};
}

// Stop calls into the devices, so they must outlive this object or be taken away with SetDevices
// first.
CVoiceChat::~CVoiceChat() {
  Stop();
}

void CVoiceChat::SetDevices(IVoiceAudio* audio, IVoiceTransport* transport) {
  // Has to run while the old pointers are still in place, since it closes the old devices through
  // them.
  Stop();
  audio_ = audio;
  transport_ = transport;
}

// Milliseconds cut to 32 bits wrap after about 49 days. Callers compare times by unsigned
// subtraction, which stays right across the wrap.
std::uint32_t CVoiceChat::Now() const {
  if (clock_) return clock_();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

bool CVoiceChat::Start(bool withInput) {
  if (initialised_) {
    // A running chat is kept when input is wanted and already open; in other cases it is stopped,
    // peers included, and built again.
    if (withInput && audio_->InputOpen()) return true;
    Stop();
  }
  if (audio_ == nullptr || transport_ == nullptr) return false;
  // The result is stored inside the condition so that Stop knows whether there is an output to
  // close. A transport that fails to open skips the output altogether.
  if (!transport_->Open() || !(outputOpen_ = audio_->OpenOutput())) {
    Stop();
    return false;
  }
  int error = OPUS_OK;
  encoder_ = opus_encoder_create(kVoiceRate, 1, OPUS_APPLICATION_VOIP, &error);
  // Tried only after the encoder succeeded, so error still tells of the first failure. Stop
  // destroys whichever of the two exists.
  if (error == OPUS_OK) decoder_ = opus_decoder_create(kVoiceRate, 1, &error);
  if (error != OPUS_OK || encoder_ == nullptr || decoder_ == nullptr) {
    Stop();
    return false;
  }
  opus_encoder_ctl(encoder_, OPUS_SET_BITRATE(kOpusBitrate));
  opus_encoder_ctl(encoder_, OPUS_SET_VBR_CONSTRAINT(1));
  initialised_ = true;
  const bool input =
      audio_->OpenInput([this](const std::uint8_t* pcm, int length) { OnCapture(pcm, length); });
  // Without a microphone the chat goes on as listen-only unless the caller insisted on input.
  if (!input && withInput) {
    Stop();
    return false;
  }
  // AddPeer stops at the same number, so adding peers up to the limit does not move the records in
  // memory.
  peers_.reserve(kVoiceMaxPeers);
  return true;
}

void CVoiceChat::CloseCodec() {
  if (encoder_ != nullptr) opus_encoder_destroy(encoder_);
  if (decoder_ != nullptr) opus_decoder_destroy(decoder_);
  // Cleared pointers let Stop run twice, or after a half-finished Start, without destroying a
  // codec again.
  encoder_ = nullptr;
  decoder_ = nullptr;
}

// Also the clean-up for a Start that failed midway, so each step copes with parts that were not
// opened. Talking ends and input closes before the codecs go.
void CVoiceChat::Stop() {
  if (initialised_) {
    StopTalking();
    RemoveAllPeers();
  }
  if (audio_ != nullptr) {
    audio_->CloseInput();
    if (outputOpen_) audio_->CloseOutput();
  }
  outputOpen_ = false;
  CloseCodec();
  if (transport_ != nullptr) transport_->Close();
  initialised_ = false;
}

// 0 means no output, 1 output alone, 2 output and microphone.
int CVoiceChat::GetState() const {
  if (!outputOpen_) return 0;
  return audio_ != nullptr && audio_->InputOpen() ? 2 : 1;
}

// The pointer goes into peers_ and must not be kept across adding or removing a peer.
CVoiceChat::Peer* CVoiceChat::FindPeer(std::uint16_t id) {
  for (Peer& peer : peers_)
    if (peer.id == id) return &peer;
  return nullptr;
}

void CVoiceChat::ResetLead(Peer& peer) {
  // Filling the history with the nominal lead starts the average in the middle of its band, so the
  // first few packets cannot look like drift.
  peer.lead.fill(kVoiceLeadBytes);
  peer.leadIndex = 0;
}

void CVoiceChat::ResetPeerPlayback(Peer& peer) {
  peer.started = false;
  peer.ringRead = 0;
  peer.basePosition = 0;
  peer.expectedSpurt = 255;
  std::fill(peer.ring.begin(), peer.ring.end(), 0);
}

bool CVoiceChat::AddPeer(std::uint16_t id, const std::string& address1, const std::string& address2,
                         std::uint16_t port) {
  if (transport_ == nullptr || !transport_->IsOpen()) return false;
  // Ids are unique among the peers, which the lookup by id relies on; a second record with the
  // same id is refused.
  if (peers_.size() >= static_cast<std::size_t>(kVoiceMaxPeers) || FindPeer(id) != nullptr)
    return false;
  Peer& peer = peers_.emplace_back();
  peer.id = id;
  peer.address1 = ParseVoiceAddress(address1, port);
  peer.address2 = ParseVoiceAddress(address2, port);
  ResetLead(peer);
  return true;
}

void CVoiceChat::RemovePeer(std::uint16_t id) {
  for (std::size_t i = 0; i < peers_.size(); ++i) {
    if (peers_[i].id != id) continue;
    // The last record takes its place.
    if (i + 1 != peers_.size()) peers_[i] = std::move(peers_.back());
    // When the record to remove is itself the last, nothing is moved onto itself and this alone
    // drops it. Otherwise the order of the peers changes.
    peers_.pop_back();
    return;
  }
}

void CVoiceChat::RemoveAllPeers() {
  peers_.clear();
}

bool CVoiceChat::SetPeerPlayback(std::uint16_t id, bool on) {
  Peer* peer = FindPeer(id);
  if (peer == nullptr) return false;
  if (on) {
    // Switching on opens a fresh playback even if one exists. Without an output the pointer stays
    // empty and the call fails.
    peer->playback = outputOpen_ ? audio_->OpenPlayback() : nullptr;
    if (!peer->playback) return false;
    ResetPeerPlayback(*peer);
  } else {
    peer->playback.reset();
  }
  peer->playing = on;
  return true;
}

bool CVoiceChat::SetPeerSending(std::uint16_t id, bool on) {
  Peer* peer = FindPeer(id);
  if (peer == nullptr) return false;
  peer->sending = on;
  return true;
}

// The result tells whether playback is on, not whether the microphone works: with output but no
// input it returns true and the chat only listens.
bool CVoiceChat::StartTalking() {
  if (transport_ == nullptr || !transport_->IsOpen() || audio_ == nullptr) return false;
  if (!audio_->InputOpen())
    audio_->OpenInput([this](const std::uint8_t* pcm, int length) { OnCapture(pcm, length); });
  bool input = audio_->InputOpen();
  if (input) {
    // OnCapture uses the same fields, so the reset must not interleave with a delivery.
    std::lock_guard lock(inputMutex_);
    captureHead_ = 0;
    captureCount_ = 0;
    capturePosition_ = 0;
    encodedTotal_ = 0;
    // Positions restart at 0, so a new number tells receivers not to compare them with the
    // previous spurt. It wraps from 32767 to 0.
    spurt_ = static_cast<std::uint16_t>((spurt_ + 1) % 32768);
  }
  talking_ = input;
  playbackOn_ = outputOpen_;
  return playbackOn_;
}

// Ends listening as well as talking: the rings are silenced and playbackOn_ goes off, so Receive
// drops voice until StartTalking is called again.
void CVoiceChat::StopTalking() {
  talking_ = false;
  for (Peer& peer : peers_) {
    std::fill(peer.ring.begin(), peer.ring.end(), 0);
    peer.started = false;
  }
  playbackOn_ = false;
}

std::uint16_t CVoiceChat::SetSilenceThreshold(std::uint16_t value) {
  std::lock_guard lock(inputMutex_);
  const std::uint16_t old = silenceThreshold_;
  silenceThreshold_ = value;
  return old;
}

// Both count bytes since StartTalking. The first also advances over sound skipped as silence or
// pushed out, so the difference between them is what was left out.
void CVoiceChat::GetCounters(std::uint32_t out[2]) const {
  std::lock_guard lock(inputMutex_);
  out[0] = capturePosition_;
  out[1] = encodedTotal_;
}

void CVoiceChat::OnCapture(const std::uint8_t* pcm, int length) {
  if (pcm == nullptr || length <= 0) return;
  std::lock_guard lock(inputMutex_);
  // Tested under the lock, so sound arriving while nobody talks is not queued.
  if (!talking_) return;
  // New sound has to pass the silence test before the next frame is taken.
  silenceChecked_ = false;
  // What does not fit pushes the oldest bytes out.
  if (length > kVoiceRingBytes) {
    const int skipped = length - kVoiceRingBytes;
    pcm += skipped;
    length = kVoiceRingBytes;
    // Counts the queued bytes and the skipped start of this block as lost. With 100 queued and a
    // block 20 bytes larger than the ring, the position moves by 120.
    capturePosition_ += static_cast<std::uint32_t>(captureCount_ + skipped);
    captureHead_ = 0;
    captureCount_ = 0;
  }
  // In a ring of 1000 with 900 queued, 300 new bytes overflow by 200: head and position advance
  // 200, the count falls to 700 and ends at 1000.
  const int overflow = captureCount_ + length - kVoiceRingBytes;
  if (overflow > 0) {
    captureHead_ = (captureHead_ + overflow) % kVoiceRingBytes;
    captureCount_ -= overflow;
    capturePosition_ += static_cast<std::uint32_t>(overflow);
  }
  int at = (captureHead_ + captureCount_) % kVoiceRingBytes;
  for (int i = 0; i < length;) {
    // A block that reaches the ring's end is copied in two pieces, the second from index 0.
    const int piece = std::min(length - i, kVoiceRingBytes - at);
    std::memcpy(captureRing_.data() + at, pcm + i, static_cast<std::size_t>(piece));
    i += piece;
    at = (at + piece) % kVoiceRingBytes;
  }
  captureCount_ += length;
}

// The caller must hold inputMutex_. Skipped bytes still advance the position, so the receiver
// leaves a pause of the same length instead of closing the gap.
void CVoiceChat::DropLeadingSilence() {
  // Loudness is the mean magnitude of 64 samples: a quiet signal below zero
  // is as quiet as one above.
  while (captureCount_ >= kSilenceStepBytes) {
    long sum = 0;
    for (int i = 0; i < kSilenceStepBytes / 2; ++i) {
      const int lo = (captureHead_ + 2 * i) % kVoiceRingBytes;
      const int hi = (lo + 1) % kVoiceRingBytes;
      const auto sample =
          static_cast<std::int16_t>(captureRing_[static_cast<std::size_t>(lo)] |
                                    (captureRing_[static_cast<std::size_t>(hi)] << 8));
      sum += std::abs(static_cast<int>(sample));
    }
    // 64 samples of -100 give 6400 / 64 = 100, which a threshold of 100 drops and one of 99 keeps.
    if (sum / (kSilenceStepBytes / 2) > silenceThreshold_) break;
    captureHead_ = (captureHead_ + kSilenceStepBytes) % kVoiceRingBytes;
    captureCount_ -= kSilenceStepBytes;
    capturePosition_ += kSilenceStepBytes;
  }
  silenceChecked_ = true;
}

void CVoiceChat::SendToPeer(Peer& peer, const std::uint8_t* data, int length, std::uint32_t now) {
  // Until the peer has been heard it is unknown which address works, so both are tried; Receive
  // later leaves one.
  if (peer.address1.Set()) transport_->SendTo(data, length, peer.address1);
  if (peer.address2.Set()) transport_->SendTo(data, length, peer.address2);
  peer.lastSent = now;
}

void CVoiceChat::EncodeAndSend(std::uint32_t now) {
  std::array<std::int16_t, kVoiceFrameSamples> frame{};
  std::array<std::uint8_t, kVoicePacketBytes> packet{};
  while (talking_) {
    std::uint32_t position = 0;
    {
      // The lock covers taking the frame out but not the coding and sending, so the capture
      // callback is not held up by them.
      std::lock_guard lock(inputMutex_);
      if (!silenceChecked_) DropLeadingSilence();
      // Less than a frame stays queued for the next Update.
      if (captureCount_ < kVoiceFrameBytes) return;
      // Read before the position advances, so it names the frame's first byte.
      position = capturePosition_;
      for (int i = 0; i < kVoiceFrameSamples; ++i) {
        const int lo = (captureHead_ + 2 * i) % kVoiceRingBytes;
        const int hi = (lo + 1) % kVoiceRingBytes;
        frame[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(captureRing_[static_cast<std::size_t>(lo)] |
                                      (captureRing_[static_cast<std::size_t>(hi)] << 8));
      }
      captureHead_ = (captureHead_ + kVoiceFrameBytes) % kVoiceRingBytes;
      captureCount_ -= kVoiceFrameBytes;
      capturePosition_ += kVoiceFrameBytes;
      encodedTotal_ += kVoiceFrameBytes;
    }
    const opus_int32 n = opus_encode(encoder_, frame.data(), kVoiceFrameSamples,
                                     packet.data() + kVoiceHeaderBytes, kVoicePayloadMax);
    // A frame that fails to code is dropped. Its position is already used up, so it becomes a gap
    // for the receiver.
    if (n < 1) continue;
    // The header holds the sender's id at byte 0, the kind at 2, the spurt at 4 and the position
    // at 8; the bytes between stay 0.
    WriteU16(packet.data(), static_cast<std::uint16_t>(ownId_));
    packet[2] = kVoiceData;
    WriteU16(packet.data() + 4, spurt_);
    WriteU32(packet.data() + 8, position);
    for (Peer& peer : peers_) {
      if (!peer.sending) continue;
      SendToPeer(peer, packet.data(), kVoiceHeaderBytes + n, now);
      ++sentVoice_;
    }
  }
}

// Receive has already checked the length, so the header and at least one payload byte are there.
void CVoiceChat::OnVoice(Peer& peer, const std::uint8_t* packet, int payload, std::uint32_t now) {
  const std::int32_t spurt = ReadU16(packet + 4);
  const std::uint32_t position = ReadU32(packet + 8);
  if (spurt == peer.expectedSpurt) {
    // basePosition advances as Play consumes sound, so this difference is how far the packet runs
    // ahead of the loudspeaker.
    peer.lead[static_cast<std::size_t>(peer.leadIndex)] =
        static_cast<std::int32_t>(position - peer.basePosition);
    peer.leadIndex = (peer.leadIndex + 1) % static_cast<int>(peer.lead.size());
    long sum = 0;
    for (std::int32_t lead : peer.lead)
      sum += lead;
    const long mean = sum / static_cast<long>(peer.lead.size());
    // Drifted too far either way: handled as a new spurt, which restarts.
    if (mean < kLeadLow || mean > kLeadHigh) --peer.expectedSpurt;
  }
  // A packet from before the play position is too late and is dropped. The signed view of the
  // difference keeps this right when positions wrap.
  if (spurt == peer.expectedSpurt && static_cast<std::int32_t>(position - peer.basePosition) < 0)
    return;
  if (spurt != peer.expectedSpurt) {
    // Closing and reopening discards sound already queued. Reopening also resets expectedSpurt, so
    // the new number has to be stored afterwards.
    SetPeerPlayback(peer.id, false);
    if (!SetPeerPlayback(peer.id, true)) return;
    peer.expectedSpurt = spurt;
    ResetLead(peer);
  }
  if (!peer.started) {
    // The first packet defines the ring's read point, and its arrival starts the delay Play waits
    // out to absorb uneven arrival.
    peer.basePosition = position;
    peer.started = true;
    peer.startTick = now;
  }
  // Opus refuses to decode into too small a buffer; six frames leave room for packets longer than
  // the single frame sent here.
  std::array<opus_int16, 6 * kVoiceFrameSamples> pcm{};
  const int samples = opus_decode(decoder_, packet + kVoiceHeaderBytes, payload, pcm.data(),
                                  static_cast<int>(pcm.size()), 0);
  if (samples <= 0) return;
  const std::uint32_t ahead = position - peer.basePosition;
  if (ahead >= static_cast<std::uint32_t>(kVoiceRingBytes)) return;
  // Cut at the ring's capacity, since writing further would wrap onto sound that has not been
  // played.
  const int bytes = std::min(2 * samples, kVoiceRingBytes - static_cast<int>(ahead));
  // In a ring of 1000 with ringRead 900, a packet 200 ahead lands at 1100 % 1000 = 100.
  int at = static_cast<int>((ahead + static_cast<std::uint32_t>(peer.ringRead)) % kVoiceRingBytes);
  for (int i = 0; i < bytes; i += 2) {
    const auto sample = static_cast<std::uint16_t>(pcm[static_cast<std::size_t>(i / 2)]);
    peer.ring[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(sample);
    peer.ring[static_cast<std::size_t>((at + 1) % kVoiceRingBytes)] =
        static_cast<std::uint8_t>(sample >> 8);
    at = (at + 2) % kVoiceRingBytes;
  }
}

void CVoiceChat::Receive(std::uint32_t now) {
  std::array<std::uint8_t, kVoicePacketBytes> packet{};
  VoiceAddress from;
  for (;;) {
    const int length = transport_->ReceiveFrom(packet.data(), kVoicePacketBytes, &from);
    // A negative length ends the loop, so one call takes in the waiting datagrams; a zero length
    // is counted as refused.
    if (length < 0) return;
    if (length < kVoiceProbeBytes || length > kVoicePacketBytes) {
      ++refused_;
      continue;
    }
    const std::uint16_t sender = ReadU16(packet.data());
    const std::uint8_t kind = packet[2];
    Peer* peer = nullptr;
    // Both id and ip must match. The port is left out, because the peer's real port may differ
    // from the announced one.
    for (Peer& p : peers_)
      if (p.id == sender && ((p.address1.Set() && p.address1.ip == from.ip) ||
                             (p.address2.Set() && p.address2.ip == from.ip)))
        peer = &p;
    const int payload = length - kVoiceHeaderBytes;
    const bool wellFormed = kind == kVoiceProbe || kind == kVoiceProbeAnswer ||
                            (kind == kVoiceData && length >= kVoiceHeaderBytes && payload >= 1 &&
                             payload <= kVoicePayloadMax);
    if (peer == nullptr || !wellFormed) {
      ++refused_;
      continue;
    }
    if (!peer->reached) {
      // The first accepted packet shows a working path: its source, port included, replaces both
      // addresses, and Update stops probing this peer.
      peer->reached = true;
      peer->address1 = from;
      peer->address2 = {};
    }
    if (kind == kVoiceProbe) {
      std::array<std::uint8_t, kVoiceProbeBytes> answer{};
      WriteU16(answer.data(), static_cast<std::uint16_t>(ownId_));
      // Answers get no answer themselves, so two peers do not keep replying to each other.
      answer[2] = kVoiceProbeAnswer;
      transport_->SendTo(answer.data(), kVoiceProbeBytes, peer->address1);
      peer->lastSent = now;
    } else if (kind == kVoiceData && playbackOn_ && peer->playing) {
      OnVoice(*peer, packet.data(), payload, now);
    }
  }
}

void CVoiceChat::Play(std::uint32_t now) {
  std::array<std::uint8_t, kVoicePlayBufferBytes> buffer{};
  for (Peer& peer : peers_) {
    if (!peer.playing || !peer.playback) continue;
    for (int n = 0; n < kMaxBuffersPerPump && peer.playback->WantsBuffer(); ++n) {
      // Until the lead time has passed silence is queued instead, which keeps the device supplied
      // while the ring fills.
      if (peer.started && now - peer.startTick > kVoiceLeadMs) {
        for (int i = 0; i < kVoicePlayBufferBytes; ++i) {
          std::uint8_t& byte =
              peer.ring[static_cast<std::size_t>((peer.ringRead + i) % kVoiceRingBytes)];
          buffer[static_cast<std::size_t>(i)] = byte;
          // Played bytes are cleared, so a lost packet is heard as silence rather than as old
          // sound from the last trip round the ring.
          byte = 0;
        }
        peer.ringRead = (peer.ringRead + kVoicePlayBufferBytes) % kVoiceRingBytes;
        // Moves together with ringRead so that a position keeps its place: in a ring of 1000, with
        // read 900 and base 5000, position 5200 maps to 100, and after 50 played bytes 950 + 150
        // again gives 100.
        peer.basePosition += kVoicePlayBufferBytes;
      } else {
        buffer.fill(0);
      }
      peer.playback->Queue(buffer.data(), kVoicePlayBufferBytes);
    }
  }
}

bool CVoiceChat::Update() {
  if (transport_ == nullptr || !transport_->IsOpen()) return false;
  const std::uint32_t now = Now();
  // Runs before the probes because sending voice renews lastSent, which spares a peer that was
  // just sent voice an extra probe.
  if (talking_ && encoder_ != nullptr) EncodeAndSend(now);
  std::array<std::uint8_t, kVoiceProbeBytes> probe{};
  WriteU16(probe.data(), static_cast<std::uint16_t>(ownId_));
  probe[2] = kVoiceProbe;
  for (Peer& peer : peers_)
    if (!peer.reached && now - peer.lastSent > kVoiceProbeMs)
      SendToPeer(peer, probe.data(), kVoiceProbeBytes, now);
  if (decoder_ != nullptr) Receive(now);
  // Comes after receiving, so sound that has just arrived can still go into this pass's buffers.
  Play(now);
  return true;
}

CVoiceChat& GetVoiceChat() {
  static CVoiceChat chat;
  return chat;
}

}  // namespace qv
