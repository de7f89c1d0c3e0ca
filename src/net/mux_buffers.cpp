#include "net/mux_buffers.h"

#include <algorithm>
#include <cstring>

#include "net/udp_mux_layer.h"

namespace qv {

namespace {

void PutU16LE(std::uint8_t* out, std::uint16_t value) {
  out[0] = static_cast<std::uint8_t>(value);
  out[1] = static_cast<std::uint8_t>(value >> 8);
}
void PutU32LE(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
std::uint16_t GetU16LE(const std::uint8_t* in) {
  return static_cast<std::uint16_t>(in[0] | in[1] << 8);
}
std::uint32_t GetU32LE(const std::uint8_t* in) {
  return std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8 | std::uint32_t{in[2]} << 16 |
         std::uint32_t{in[3]} << 24;
}

}  // namespace

std::uint16_t MuxPayloadSum(const std::uint8_t* payload, std::size_t length) {
  std::uint16_t sum = 0;
  for (std::size_t i = 0; i < length; ++i)
    sum = static_cast<std::uint16_t>(sum + static_cast<std::int8_t>(payload[i]));
  return sum;
}

void WriteMuxHeader(std::uint8_t* out, const MuxHeader& header) {
  PutU32LE(out, kMuxTag | header.flags);
  PutU16LE(out + 4, header.source);
  PutU16LE(out + 6, header.destination);
  PutU32LE(out + 8, header.sequence);
  PutU32LE(out + 12, header.acknowledgement);
  PutU16LE(out + 16, header.length);
  PutU16LE(out + 18, header.sum);
}

MuxHeader ReadMuxHeader(const std::uint8_t* data) {
  MuxHeader header;
  header.flags = data[0];
  header.source = GetU16LE(data + 4);
  header.destination = GetU16LE(data + 6);
  header.sequence = GetU32LE(data + 8);
  header.acknowledgement = GetU32LE(data + 12);
  header.length = GetU16LE(data + 16);
  header.sum = GetU16LE(data + 18);
  return header;
}

bool ReadMuxDatagram(const std::uint8_t* data, std::size_t size, MuxHeader& out) {
  if (data == nullptr || size < static_cast<std::size_t>(kMuxHeaderSize)) return false;
  if ((GetU32LE(data) & 0xFFFFFF00u) != kMuxTag) return false;
  const MuxHeader header = ReadMuxHeader(data);
  if (header.length > kMuxMaxPayload ||
      size != static_cast<std::size_t>(kMuxHeaderSize) + header.length)
    return false;
  if (MuxPayloadSum(data + kMuxHeaderSize, header.length) != header.sum) return false;
  out = header;
  return true;
}

CInetMuxAddr::CInetMuxAddr() : CInetMuxAddr(RegisteredMuxLayer()) {}

CInetMuxAddr::CInetMuxAddr(UdpMuxLayer* layer) : layer_(layer) {
  if (layer_ != nullptr) KeepRealPort(layer_->LocalPort());
}

CInetMuxAddr::CInetMuxAddr(UdpMuxLayer* layer, std::uint32_t ip, std::uint16_t udpPort,
                           std::uint16_t channel)
    : layer_(layer) {
  CInetAddr::SetAddress(ip, udpPort);
  channel_ = channel;
}

void CInetMuxAddr::KeepRealPort(std::uint16_t realPort) {
  CInetAddr::SetPort(realPort);
}

void CInetMuxAddr::Reset() {
  CInetAddr::Reset();
  channel_ = 0;
}

void CInetMuxAddr::CopyAddress(const CInetAddr& plain) {
  CInetAddr::Copy(plain);
  channel_ = 0;
}

void CInetMuxAddr::SetAddress(std::uint32_t ip, std::uint16_t port) {
  if (layer_ == nullptr) {
    CInetAddr::SetAddress(ip, port);
    return;
  }
  const std::uint16_t real = GetRealPort();
  CInetAddr::SetAddress(ip, real);
  channel_ = port;
}

bool CInetMuxAddr::SetAddressByName(const char* name, std::uint16_t port) {
  if (layer_ == nullptr) return CInetAddr::SetAddressByName(name, port);
  const std::uint16_t real = GetRealPort();
  const bool found = CInetAddr::SetAddressByName(name, real);
  channel_ = port;
  return found;
}

void CInetMuxAddr::SetBroadcast(std::uint16_t port) {
  if (layer_ == nullptr) {
    CInetAddr::SetBroadcast(port);
    return;
  }
  const std::uint16_t real = GetRealPort();
  CInetAddr::SetBroadcast(real);
  channel_ = port;
}

std::uint16_t CInetMuxAddr::GetPort() const {
  return layer_ != nullptr ? static_cast<std::uint16_t>(channel_) : CInetAddr::GetPort();
}

void CInetMuxAddr::SetPort(std::uint16_t port) {
  if (layer_ != nullptr)
    channel_ = port;
  else
    CInetAddr::SetPort(port);
}

void CInetMuxAddr::Copy(const CInetMuxAddr& other) {
  CInetAddr::Copy(other);
  channel_ = other.channel_;
}

bool CInetMuxAddr::Equals(const CInetMuxAddr& other) const {
  return CInetAddr::Equals(other) && channel_ == other.channel_;
}

std::uint16_t CInetMuxAddr::GetRealPort() const {
  return layer_ != nullptr ? CInetAddr::GetPort() : static_cast<std::uint16_t>(channel_);
}

void CInetMuxAddr::SetRealPort(std::uint16_t port) {
  if (layer_ != nullptr)
    CInetAddr::SetPort(port);
  else
    channel_ = port;
}

void MuxRecordBuffer::Init(int capacity) {
  storage_.assign(static_cast<std::size_t>(std::max(capacity, 0)), 0);
  capacity_ = std::max(capacity, 0);
  Clear();
}

int MuxRecordBuffer::Put(const void* data, int length, const CInetMuxAddr* address) {
  if (length <= 0) return -1;
  if (capacity_ - used_ < length) return capacity_ - used_;
  int offset = 0;
  if (!records_.empty()) {
    offset = records_.back().offset + records_.back().length;
    if (offset >= capacity_) offset -= capacity_;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  const int first = std::min(length, capacity_ - offset);
  std::memcpy(storage_.data() + offset, bytes, static_cast<std::size_t>(first));
  std::memcpy(storage_.data(), bytes + first, static_cast<std::size_t>(length - first));
  Record record;
  record.offset = offset;
  record.length = length;
  if (address != nullptr) record.address = *address;
  records_.push_back(record);
  used_ += length;
  return length;
}

int MuxRecordBuffer::Get(void* destination, int size, CInetMuxAddr* addressOut) {
  if (records_.empty()) return 0;
  const Record& record = records_.front();
  if (size < record.length) return record.length;
  auto* bytes = static_cast<std::uint8_t*>(destination);
  const int first = std::min(record.length, capacity_ - record.offset);
  std::memcpy(bytes, storage_.data() + record.offset, static_cast<std::size_t>(first));
  std::memcpy(bytes + first, storage_.data(), static_cast<std::size_t>(record.length - first));
  if (addressOut != nullptr) *addressOut = record.address;
  const int length = record.length;
  used_ -= length;
  records_.pop_front();
  return length;
}

void MuxRecordBuffer::Clear() {
  records_.clear();
  used_ = 0;
}

int MuxRecordBuffer::Resize(int capacity) {
  if (capacity <= 0 || capacity == capacity_) return capacity_;
  if (capacity < used_) return used_;
  std::vector<std::uint8_t> moved(static_cast<std::size_t>(capacity), 0);
  int offset = 0;
  for (Record& record : records_) {
    const int first = std::min(record.length, capacity_ - record.offset);
    std::memcpy(moved.data() + offset, storage_.data() + record.offset,
                static_cast<std::size_t>(first));
    std::memcpy(moved.data() + offset + first, storage_.data(),
                static_cast<std::size_t>(record.length - first));
    record.offset = offset;
    offset += record.length;
  }
  storage_.swap(moved);
  capacity_ = capacity;
  return capacity_;
}

void MuxRecordBuffer::Free() {
  Clear();
  storage_.clear();
  storage_.shrink_to_fit();
  capacity_ = 0;
}

void MuxSegmentQueue::Init(int slots, NetClock& clock) {
  clock_ = &clock;
  n_ = std::max(slots, 1);
  storage_.assign(static_cast<std::size_t>(n_) * kSlotBytes, 0);
  lengths_.assign(static_cast<std::size_t>(n_), 0);
  flags_.assign(static_cast<std::size_t>(n_), 0);
  times_.assign(static_cast<std::size_t>(n_), 0);
  for (int i = 0; i < n_; ++i)
    PutU32LE(storage_.data() + static_cast<std::size_t>(i) * kSlotBytes, kMuxTag);
  Reset();
}

int MuxSegmentQueue::Push(const std::uint8_t* segment, int payloadLength) {
  if (used_ >= n_ || payloadLength < 0 || payloadLength > kMuxMaxPayload) return -1;
  Store(used_++, segment, payloadLength);
  return used_ - 1;
}

void MuxSegmentQueue::Store(int index, const std::uint8_t* segment, int payloadLength) {
  const int slot = SlotOf(index);
  std::uint8_t* out = storage_.data() + static_cast<std::size_t>(slot) * kSlotBytes;
  std::memcpy(out, segment, static_cast<std::size_t>(kMuxHeaderSize + payloadLength));
  PutU16LE(out + 16, static_cast<std::uint16_t>(payloadLength));
  PutU16LE(out + 18, MuxPayloadSum(out + kMuxHeaderSize, static_cast<std::size_t>(payloadLength)));
  lengths_[static_cast<std::size_t>(slot)] = kMuxHeaderSize + payloadLength;
  flags_[static_cast<std::size_t>(slot)] = 0;
  times_[static_cast<std::size_t>(slot)] = clock_->NowMs();
}

std::uint8_t* MuxSegmentQueue::At(int index) {
  if (index < 0 || index >= used_) return nullptr;
  return storage_.data() + static_cast<std::size_t>(SlotOf(index)) * kSlotBytes;
}

int MuxSegmentQueue::TotalLength(int index) const {
  return lengths_[static_cast<std::size_t>(SlotOf(index))];
}
std::uint8_t& MuxSegmentQueue::Flag(int index) {
  return flags_[static_cast<std::size_t>(SlotOf(index))];
}
std::uint32_t& MuxSegmentQueue::Time(int index) {
  return times_[static_cast<std::size_t>(SlotOf(index))];
}

int MuxSegmentQueue::Pop() {
  if (used_ <= 0) return -1;
  // A slot that waited very long (never answered) must not overflow the sum.
  samples_[static_cast<std::size_t>(head_)] =
      std::min<std::uint32_t>(clock_->NowMs() - times_[static_cast<std::size_t>(head_)], 60000);
  head_ = (head_ + 1) % n_;
  return --used_;
}

void MuxSegmentQueue::Reset() {
  head_ = 0;
  used_ = 0;
  samples_.assign(static_cast<std::size_t>(n_), 1000);
}

std::uint32_t MuxSegmentQueue::RetransmitTimeout() const {
  std::uint32_t sum = 0;
  for (std::uint32_t sample : samples_)
    sum += sample;
  return sum / static_cast<std::uint32_t>(n_) * 120 / 100;
}

void MuxSegmentQueue::Free() {
  storage_.clear();
  storage_.shrink_to_fit();
  n_ = 0;
  head_ = used_ = 0;
}

}  // namespace qv
