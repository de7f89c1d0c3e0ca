// The bytes a stream connection has delivered but no whole frame has used
// yet, in storage the owner provides: bytes are appended at the end and whole
// frames consumed from the front.
#pragma once

#include <cstdint>

namespace qv {

class CIOBuffer {
 public:
  CIOBuffer() = default;
  CIOBuffer(const CIOBuffer&) = delete;
  CIOBuffer& operator=(const CIOBuffer&) = delete;
  virtual ~CIOBuffer() = default;

  // Used length 0; the storage stays the caller's.
  void Attach(std::uint8_t* storage, int capacity);
  // True when all n bytes fit; otherwise as many as fit are appended.
  bool Append(const void* data, int n);
  // Removes the first min(n, length) bytes (copied to out when given) and
  // moves the rest to the front; true when at least n bytes were there.
  bool Consume(void* out, int n);
  const std::uint8_t* Data() const { return storage_; }
  int Length() const { return used_; }
  int Capacity() const { return capacity_; }
  void Clear() { used_ = 0; }

 private:
  std::uint8_t* storage_ = nullptr;
  int capacity_ = 0;
  int used_ = 0;
};

}  // namespace qv
