#include "net/io_buffer.h"

#include <algorithm>
#include <cstring>

namespace qv {

void CIOBuffer::Attach(std::uint8_t* storage, int capacity) {
  storage_ = storage;
  capacity_ = storage != nullptr ? std::max(capacity, 0) : 0;
  used_ = 0;
}

bool CIOBuffer::Append(const void* data, int n) {
  if (n < 0 || (data == nullptr && n > 0)) return false;
  int fits = std::min(n, capacity_ - used_);
  if (fits > 0) {
    std::memcpy(storage_ + used_, data, static_cast<std::size_t>(fits));
    used_ += fits;
  }
  return fits == n;
}

bool CIOBuffer::Consume(void* out, int n) {
  if (n < 0) return false;
  int taken = std::min(n, used_);
  if (taken > 0) {
    if (out != nullptr) std::memcpy(out, storage_, static_cast<std::size_t>(taken));
    std::memmove(storage_, storage_ + taken, static_cast<std::size_t>(used_ - taken));
    used_ -= taken;
  }
  return taken == n;
}

}  // namespace qv
