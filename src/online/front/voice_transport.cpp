#include "online/front/voice_transport.h"

#include <cerrno>

#include "net/net_startup.h"

namespace qv {

bool MuxVoiceTransport::Open() {
  if (open_) return true;
  if (NetStartup(true) != 0) return false;
  // A socket picks its layer when it is made: made now, it takes the mux
  // layer NetStartup registered rather than a UDP socket of its own on the
  // layer's port.
  socket_ = std::make_unique<NetSocket>();
  CInetMuxAddr own;
  own.SetAddress(0, kVoiceChannel);
  if (!socket_->Open(kDatagramSocket, &own, false) || !socket_->SetOption(kOptionBlocking, 0)) {
    socket_.reset();
    NetShutdown();
    return false;
  }
  open_ = true;
  return true;
}

void MuxVoiceTransport::Close() {
  if (!open_) return;
  socket_.reset();
  NetShutdown();
  open_ = false;
}

void MuxVoiceTransport::SendTo(const std::uint8_t* data, int length, const VoiceAddress& to) {
  if (!open_) return;
  CInetMuxAddr address;
  address.SetAddress(to.ip, to.port);
  socket_->SendTo(data, length, address);
}

int MuxVoiceTransport::ReceiveFrom(std::uint8_t* buffer, int size, VoiceAddress* from) {
  if (!open_) return -1;
  CInetMuxAddr sender;
  const int got = socket_->ReceiveFrom(buffer, size, &sender);
  if (got >= 0) {
    *from = VoiceAddress{sender.Ip(), sender.GetPort()};
    return got;
  }
  // A datagram longer than a voice packet is answered as too long, so that
  // the voice chat counts it refused.
  if (socket_->LastError() == EMSGSIZE) return size + 1;
  return -1;
}

}  // namespace qv
