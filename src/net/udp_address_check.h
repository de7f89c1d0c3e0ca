// A small queue of datagram-address checks that the online connection code
// fills while it learns a peer's external and internal addresses, and
// empties once per cycle: every pending check is reported to the owner's
// callback (with result 0), the newest first. It owns one non-blocking
// datagram socket, opened on a fixed port (or mux channel).
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>

#include "net/udp_mux_layer.h"

namespace qv {

class UdpAddressCheck {
 public:
  using Callback = std::function<void(int result, const CInetMuxAddr& external,
                                      const CInetMuxAddr& internal, std::uint32_t value)>;

  // The sockets are channels of layer (plain sockets when none).
  explicit UdpAddressCheck(UdpMuxLayer* layer = RegisteredMuxLayer()) : layer_(layer) {}
  UdpAddressCheck(const UdpAddressCheck&) = delete;
  UdpAddressCheck& operator=(const UdpAddressCheck&) = delete;

  // On 0.0.0.0 at that port, no other number tried; enabled on success.
  bool Open(std::uint16_t port);
  void Close();
  bool IsEnabled() const { return enabled_; }
  void SetCallback(Callback callback) { callback_ = std::move(callback); }
  // False when disabled.
  bool SetValue(std::uint32_t value);
  bool Add(const CInetMuxAddr& external, const CInetMuxAddr& internal, std::uint32_t value,
           std::uint32_t queuedMs = 0);
  // Reports and removes every pending check, the newest first; false when disabled.
  bool Process();
  // Drops the pending checks without a report.
  void Clear() { pending_.clear(); }
  int Pending() const { return static_cast<int>(pending_.size()); }
  std::uint32_t Value() const { return value_; }

 private:
  struct Check {
    CInetMuxAddr external;
    CInetMuxAddr internal;
    std::uint32_t value = 0;
    std::uint32_t queued = 0;
  };

  UdpMuxLayer* layer_;
  bool enabled_ = false;
  std::unique_ptr<NetSocket> socket_;
  Callback callback_;
  std::uint32_t value_ = 0;
  std::list<Check> pending_;  // newest first
};

// The process's one queue, for the online connection code (used from its
// thread only).
UdpAddressCheck& TheUdpAddressCheck();

}  // namespace qv
