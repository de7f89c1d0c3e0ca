#include "net/udp_address_check.h"

namespace qv {

bool UdpAddressCheck::Open(std::uint16_t port) {
  Close();
  socket_ = std::make_unique<NetSocket>(layer_);
  CInetMuxAddr at(layer_);
  at.SetAddress(0, port);
  if (!socket_->Open(kDatagramSocket, &at, false) || !socket_->SetOption(kOptionBlocking, 0)) {
    Close();
    return false;
  }
  enabled_ = true;
  return true;
}

void UdpAddressCheck::Close() {
  if (socket_) socket_->Close();
  socket_.reset();
  pending_.clear();
  enabled_ = false;
}

bool UdpAddressCheck::SetValue(std::uint32_t value) {
  if (!enabled_) return false;
  value_ = value;
  return true;
}

bool UdpAddressCheck::Add(const CInetMuxAddr& external, const CInetMuxAddr& internal,
                          std::uint32_t value, std::uint32_t queuedMs) {
  if (!enabled_) return false;
  pending_.push_front(Check{external, internal, value, queuedMs});
  return true;
}

bool UdpAddressCheck::Process() {
  if (!enabled_) return false;
  while (!pending_.empty()) {
    const Check check = pending_.front();
    pending_.pop_front();
    if (callback_) callback_(0, check.external, check.internal, check.value);
  }
  return true;
}

UdpAddressCheck& TheUdpAddressCheck() {
  static UdpAddressCheck queue;
  return queue;
}

}  // namespace qv
