// The readiness test the game server and client run once per cycle over
// their sockets. While the UDP mux layer runs, every socket is a channel of
// it and readiness comes straight from the channel, so nothing waits and
// `Wait` has nothing to do; without the layer the plain sockets are looked at
// together, without waiting, through a `CSocketSelectSet`.
#pragma once

#include <memory>

#include "net/net_sync.h"
#include "net/udp_mux_layer.h"

namespace qv {

class CSocketSelector {
 public:
  // The layer the sockets belong to: the registered one unless given.
  CSocketSelector();
  explicit CSocketSelector(UdpMuxLayer* layer);
  CSocketSelector(const CSocketSelector&) = delete;
  CSocketSelector& operator=(const CSocketSelector&) = delete;

  void Clear();
  // flags: CSocketSelectSet::kRead, kWrite, kError.
  void Add(NetSocket& socket, int flags);
  // True at once with the layer; false only on a socket error.
  bool Wait();
  bool IsReadable(NetSocket* socket);
  bool IsWritable(NetSocket* socket);
  bool HasError(NetSocket* socket);

  UdpMuxLayer* Layer() const { return layer_; }

 private:
  UdpMuxLayer* layer_ = nullptr;
  std::unique_ptr<CSocketSelectSet> set_;
};

}  // namespace qv
