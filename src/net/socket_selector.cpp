#include "net/socket_selector.h"

namespace qv {

CSocketSelector::CSocketSelector() : CSocketSelector(RegisteredMuxLayer()) {}

CSocketSelector::CSocketSelector(UdpMuxLayer* layer) : layer_(layer) {
  if (layer_ == nullptr) set_ = std::make_unique<CSocketSelectSet>();
}

void CSocketSelector::Clear() {
  if (set_) set_->Clear();
}

void CSocketSelector::Add(NetSocket& socket, int flags) {
  if (set_ && socket.OwnSocket() != nullptr) set_->Add(socket.OwnSocket()->Handle(), flags);
}

bool CSocketSelector::Wait() {
  return set_ ? set_->Wait() : true;
}

bool CSocketSelector::IsReadable(NetSocket* socket) {
  if (socket == nullptr) return false;
  if (!set_ || socket->OwnSocket() == nullptr) return socket->IsReadable();
  return set_->IsReadable(socket->OwnSocket()->Handle());
}

bool CSocketSelector::IsWritable(NetSocket* socket) {
  if (socket == nullptr) return false;
  if (!set_ || socket->OwnSocket() == nullptr) return socket->IsWritable();
  return set_->IsWritable(socket->OwnSocket()->Handle());
}

bool CSocketSelector::HasError(NetSocket* socket) {
  if (socket == nullptr) return false;
  if (!set_ || socket->OwnSocket() == nullptr) return socket->HasError();
  return set_->HasError(socket->OwnSocket()->Handle());
}

}  // namespace qv
