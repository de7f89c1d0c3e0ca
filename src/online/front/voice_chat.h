// Voice between the players of a network game. CVoiceChat takes 8000 Hz
// mono 16-bit sound from the microphone, drops the silence that leads a
// talk spurt, compresses each 20 ms with Opus into at most 64 bytes and
// sends it as a datagram behind a 12-byte header to every peer it sends to.
// Each peer's voice is decoded into that peer's ring by the sender's capture
// position and played from it a short lead behind, so that datagrams that
// arrive late or out of order still find their place; a lead that drifts
// too far either way restarts the peer's playback. Peers not heard from yet
// are probed once a second.
//
// The sound device and the datagram socket are interfaces (IVoiceAudio,
// IVoiceTransport) that the program fills (Qt Multimedia, the mux layer's
// channel 18800) and tests fake. Update() is the pump, called from the
// online loop's thread; the capture callback may come on the audio thread
// and only touches the capture ring under its mutex.
//
// Datagram (little-endian): sender id u16, kind u8 (1 voice, 2 probe, 3
// probe answer), reserved u8, talk spurt u16, reserved u16, capture position
// u32 (bytes of the first sample in the spurt), then the Opus frame. Probes
// are the first 4 bytes only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct OpusEncoder;
struct OpusDecoder;

namespace qv {

inline constexpr int kVoiceRate = 8000;
inline constexpr int kVoiceFrameSamples = 160;  // 20 ms
inline constexpr int kVoiceFrameBytes = 2 * kVoiceFrameSamples;
inline constexpr int kVoiceHeaderBytes = 12;
inline constexpr int kVoicePayloadMax = 64;
inline constexpr int kVoicePacketBytes = kVoiceHeaderBytes + kVoicePayloadMax;
inline constexpr int kVoiceProbeBytes = 4;
inline constexpr int kVoiceMaxPeers = 32;
inline constexpr std::uint16_t kVoiceChannel = 18800;
inline constexpr int kVoiceRingBytes = 65536;
// Playback: buffers of 40 ms, started 120 ms after a spurt's first datagram
// (the lead that absorbs the network's jitter). The sound device holds two
// playback buffers and every voice sample waits behind them, since silence
// is queued like voice: capture period, pump, lead and device together stay
// under 300 ms from mouth to ear (bench/community measures it).
inline constexpr int kVoicePlayBufferBytes = 640;
inline constexpr int kVoiceDeviceBuffers = 2;
inline constexpr std::uint32_t kVoiceLeadMs = 120;
inline constexpr int kVoiceLeadBytes = static_cast<int>(kVoiceLeadMs) * 2 * kVoiceRate / 1000;
inline constexpr std::uint32_t kVoiceProbeMs = 1000;
inline constexpr std::uint16_t kDefaultSilenceThreshold = 1000;

enum VoiceKind : std::uint8_t { kVoiceData = 1, kVoiceProbe = 2, kVoiceProbeAnswer = 3 };

// A peer's address: IPv4 (network order) and port (the mux channel).
struct VoiceAddress {
  std::uint32_t ip = 0;
  std::uint16_t port = 0;
  bool Set() const { return ip != 0; }
  bool operator==(const VoiceAddress&) const = default;
};
// "a.b.c.d" and a port; unset for an empty text, "0.0.0.0" or no address.
VoiceAddress ParseVoiceAddress(const std::string& text, std::uint16_t port);

class IVoiceTransport {
 public:
  virtual ~IVoiceTransport() = default;
  virtual bool Open() = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  virtual void SendTo(const std::uint8_t* data, int length, const VoiceAddress& to) = 0;
  // The next datagram's length (its first `size` bytes into buffer), -1
  // when none is waiting. A longer datagram answers its whole length.
  virtual int ReceiveFrom(std::uint8_t* buffer, int size, VoiceAddress* from) = 0;
};

// One peer's sound out: takes whole buffers while it has room for one.
class IVoicePlayback {
 public:
  virtual ~IVoicePlayback() = default;
  virtual bool WantsBuffer() = 0;
  virtual void Queue(const std::uint8_t* pcm, int length) = 0;
};

class IVoiceAudio {
 public:
  using CaptureSink = std::function<void(const std::uint8_t* pcm, int length)>;
  virtual ~IVoiceAudio() = default;
  // Sound can be played at all.
  virtual bool OpenOutput() = 0;
  virtual void CloseOutput() = 0;
  // The microphone at 8000 Hz mono 16-bit; its sound goes to sink, maybe on
  // another thread, until CloseInput returns.
  virtual bool OpenInput(CaptureSink sink) = 0;
  virtual void CloseInput() = 0;
  virtual bool InputOpen() const = 0;
  virtual std::unique_ptr<IVoicePlayback> OpenPlayback() = 0;
};

class CVoiceChat {
 public:
  using Clock = std::function<std::uint32_t()>;

  CVoiceChat() = default;
  ~CVoiceChat();
  CVoiceChat(const CVoiceChat&) = delete;
  CVoiceChat& operator=(const CVoiceChat&) = delete;

  // The devices; set before Start. The clock: milliseconds (empty: steady).
  void SetDevices(IVoiceAudio* audio, IVoiceTransport* transport);
  void SetClock(Clock clock) { clock_ = std::move(clock); }

  bool Start(bool withInput);
  void Stop();
  // 2 output and input open, 1 output only, 0 neither.
  int GetState() const;
  bool Update();
  void SetOwnId(std::int32_t id) { ownId_ = id; }
  bool AddPeer(std::uint16_t id, const std::string& address1, const std::string& address2,
               std::uint16_t port);
  void RemovePeer(std::uint16_t id);
  void RemoveAllPeers();
  bool SetPeerPlayback(std::uint16_t id, bool on);
  bool SetPeerSending(std::uint16_t id, bool on);
  bool StartTalking();
  void StopTalking();
  bool IsPlaybackOn() const { return playbackOn_; }
  bool IsTalking() const { return talking_; }
  std::uint16_t SetSilenceThreshold(std::uint16_t value);
  // Capture position and bytes handed to the encoder.
  void GetCounters(std::uint32_t out[2]) const;

  // The capture callback (any thread).
  void OnCapture(const std::uint8_t* pcm, int length);

  int PeerCount() const { return static_cast<int>(peers_.size()); }
  // Datagrams refused by the checks (length, payload, sender), for tests.
  int RefusedDatagrams() const { return refused_; }
  int SentVoiceDatagrams() const { return sentVoice_; }

 private:
  struct Peer {
    std::uint16_t id = 0;
    VoiceAddress address1, address2;
    bool reached = false;
    std::uint32_t lastSent = 0;
    std::vector<std::uint8_t> ring = std::vector<std::uint8_t>(kVoiceRingBytes);
    int ringRead = 0;
    std::uint32_t basePosition = 0;
    std::int32_t expectedSpurt = 255;
    std::unique_ptr<IVoicePlayback> playback;
    bool started = false;
    std::uint32_t startTick = 0;
    bool playing = false;
    bool sending = false;
    std::array<std::int32_t, 8> lead{};
    int leadIndex = 0;
  };

  std::uint32_t Now() const;
  Peer* FindPeer(std::uint16_t id);
  void ResetPeerPlayback(Peer& peer);
  void ResetLead(Peer& peer);
  // Drops the leading silence held in the capture ring (under the mutex).
  void DropLeadingSilence();
  void SendToPeer(Peer& peer, const std::uint8_t* data, int length, std::uint32_t now);
  void EncodeAndSend(std::uint32_t now);
  void Receive(std::uint32_t now);
  void OnVoice(Peer& peer, const std::uint8_t* packet, int payload, std::uint32_t now);
  void Play(std::uint32_t now);
  void CloseCodec();

  IVoiceAudio* audio_ = nullptr;
  IVoiceTransport* transport_ = nullptr;
  Clock clock_;
  bool initialised_ = false;
  bool outputOpen_ = false;
  bool talking_ = false;
  bool playbackOn_ = false;
  std::int32_t ownId_ = -1;
  std::vector<Peer> peers_;
  OpusEncoder* encoder_ = nullptr;
  OpusDecoder* decoder_ = nullptr;
  int refused_ = 0;
  int sentVoice_ = 0;

  // The capture side, shared with the audio thread.
  mutable std::mutex inputMutex_;
  std::vector<std::uint8_t> captureRing_ = std::vector<std::uint8_t>(kVoiceRingBytes);
  int captureHead_ = 0;
  int captureCount_ = 0;
  std::uint32_t capturePosition_ = 0;
  std::uint16_t spurt_ = 0;
  std::uint32_t encodedTotal_ = 0;
  bool silenceChecked_ = true;
  std::uint16_t silenceThreshold_ = kDefaultSilenceThreshold;
};

// The program's one voice chat.
CVoiceChat& GetVoiceChat();

}  // namespace qv
