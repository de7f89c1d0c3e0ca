// Whether each listed online session can be reached. A pinger sends a
// 14-byte probe every 2 seconds to the host of every listed session, to both
// its external and its internal address, and keeps a smoothed round-trip
// quality per session (1 fast .. 999 silent); a responder answers the probes
// for this copy's own session. A session counts as reachable while its
// quality is below 999.
//
// Probe, little-endian: kind (u16: 1 request, 2 answer), slot index (u32,
// 0-63), sequence (u32), session id (u32). Reads are bounded: a datagram
// that is not exactly a probe is dropped, and one poll reads at most 64
// datagrams per socket so that a flood cannot hold the online loop.
//
// Everything runs on the user-interface thread inside the front's poll.
// Elapsed time advances by a fixed step per poll (the online loop's tick).
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "net/inet_socket.h"

namespace qv {

class CSession;

inline constexpr std::uint16_t kPingerPort = 7932;
inline constexpr std::uint16_t kResponderPort = 7933;
inline constexpr int kPingSlots = 64;
inline constexpr int kProbeSize = 14;
inline constexpr int kQualitySilent = 999;
inline constexpr float kProbeIntervalSeconds = 2.0F;
inline constexpr float kPingStepSeconds = 0.033F;
// Datagrams read from one socket in one poll.
inline constexpr int kPingReadsPerPoll = 64;

struct SessionProbe {
  std::uint16_t kind = 0;
  std::uint32_t slot = 0;
  std::uint32_t sequence = 0;
  std::uint32_t sessionId = 0;
};
inline constexpr std::uint16_t kProbeRequest = 1;
inline constexpr std::uint16_t kProbeAnswer = 2;

void WriteProbe(const SessionProbe& probe, std::uint8_t out[kProbeSize]);
// False unless the datagram is exactly one probe of kind 1 or 2.
bool ReadProbe(const std::uint8_t* data, int length, SessionProbe& out);
// The smoothed quality after a probe answered elapsedSeconds after it went
// (2 s or more: lost).
int NextQuality(int previous, float elapsedSeconds);

class CSessionPinger {
 public:
  CSessionPinger() = default;
  CSessionPinger(const CSessionPinger&) = delete;
  CSessionPinger& operator=(const CSessionPinger&) = delete;
  ~CSessionPinger() { Close(); }

  // Binds the socket to bindText (empty: every address) and port.
  bool Open(const char* bindText, std::uint16_t port);
  void Close();
  bool IsOpen() const { return socket_.IsOpen(); }
  // The slot taken, or -1: not open, the slot given is out of range or in
  // use, or none is free. A first probe goes at once.
  int AddTarget(int slot, const char* externalText, const char* internalText, std::uint16_t port,
                std::uint32_t sessionId);
  // The slot freed, or -1.
  int RemoveTarget(std::uint32_t sessionId);
  bool SendProbe(int slot);
  void Poll(float stepSeconds);
  bool IsGood(int slot) const;
  int Quality(int slot) const;
  bool AnsweredInternally(int slot) const;
  std::uint16_t AnswerChannel(int slot) const;
  std::uint16_t LocalPort() const;

 private:
  struct Slot {
    SessionProbe probe;
    CInetAddr external;
    CInetAddr internal;
    bool hasInternal = false;
    int state = 0;  // 0 free, 1 probe sent, 2 answered
    float elapsed = kProbeIntervalSeconds;
    int quality = kQualitySilent;
    std::uint32_t sessionId = 0;
    bool answeredInternally = false;
    std::uint16_t channel = 0;
  };
  bool InUse(int slot) const { return slot >= 0 && slot < kPingSlots && slots_[slot].state != 0; }

  CInetSocket socket_;
  std::array<Slot, kPingSlots> slots_{};
};

class CSessionResponder {
 public:
  CSessionResponder() = default;
  CSessionResponder(const CSessionResponder&) = delete;
  CSessionResponder& operator=(const CSessionResponder&) = delete;
  ~CSessionResponder() { Close(); }

  bool Open(const char* bindText, std::uint16_t port, std::uint32_t sessionId);
  void Close() { socket_.Close(); }
  bool IsOpen() const { return socket_.IsOpen(); }
  // Answers every probe for the own session; how many were answered.
  int Poll();
  std::uint16_t LocalPort() const;

 private:
  CInetSocket socket_;
  std::uint32_t sessionId_ = 0;
};

// The front's manager: one pinger, one responder, and the listed session of
// each ping slot. Reachability changes go to the announce callback (the
// front raises event 1006 with the session's id).
class CSessionPingManager {
 public:
  struct Ports {
    std::uint16_t pinger = kPingerPort;
    std::uint16_t responder = kResponderPort;
    std::uint16_t target = kResponderPort;  // where the probes go
  };
  CSessionPingManager() = default;
  explicit CSessionPingManager(Ports ports) : ports_(ports) {}

  void SetBindAddress(const char* text);
  void SetAnnounce(std::function<void(std::int32_t sessionId)> announce) {
    announce_ = std::move(announce);
  }
  // The slot taken for a foreign session (-1 none); the responder opens for
  // an own one (0 when it opened, -1 when not).
  int OnSessionListed(CSession& session, bool own);
  void OnSessionRemoved(const CSession& session, bool own);
  void Poll();
  bool IsReachable(std::int32_t sessionId) const;
  // The session's smoothed round-trip quality; kQualitySilent when it is
  // not pinged.
  int Quality(std::int32_t sessionId) const;
  bool AnsweredInternally(std::int32_t sessionId) const;
  std::uint16_t AnswerChannel(std::int32_t sessionId) const;
  void Reset();
  CSessionPinger& Pinger() { return pinger_; }
  CSessionResponder& Responder() { return responder_; }

 private:
  int SlotOf(std::int32_t sessionId) const;

  Ports ports_;
  char bind_[16] = {};
  CSessionPinger pinger_;
  CSessionResponder responder_;
  std::array<CSession*, kPingSlots> sessions_{};
  std::array<bool, kPingSlots> reachable_{};
  std::function<void(std::int32_t)> announce_;
};

}  // namespace qv
