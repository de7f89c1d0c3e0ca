// The form the network entries read their input in: records of a control
// byte, a 16-bit little-endian length and that many bytes, and datagrams of
// the mux that carry a record's bytes to a port of the layer under test.
#pragma once

#include <cstddef>
#include <cstdint>

#include "net/mux_buffers.h"

namespace qv::fuzz {

struct FuzzRecord {
  std::uint8_t control = 0;
  const std::uint8_t* bytes = nullptr;
  std::size_t length = 0;
};

// The record at `at`, which moves past it. Its length is cut to what the
// input still holds and to limit; false when fewer than 3 bytes are left.
inline bool NextFuzzRecord(const std::uint8_t* data, std::size_t size, std::size_t& at,
                           std::size_t limit, FuzzRecord& record) {
  if (at + 3 > size) return false;
  record.control = data[at];
  std::size_t length = data[at + 1] | static_cast<std::size_t>(data[at + 2]) << 8;
  at += 3;
  if (length > size - at) length = size - at;
  if (length > limit) length = limit;
  record.bytes = data + at;
  record.length = length;
  at += length;
  return true;
}

// Writes the mux header in front of the payload already at
// datagram + kMuxHeaderSize; answers the datagram's whole length.
inline std::size_t SealMuxDatagram(std::uint8_t* datagram, std::size_t length, std::uint16_t source,
                                   std::uint16_t destination) {
  MuxHeader header;
  header.flags = kMuxDatagram;
  header.source = source;
  header.destination = destination;
  header.length = static_cast<std::uint16_t>(length);
  header.sum = MuxPayloadSum(datagram + kMuxHeaderSize, length);
  WriteMuxHeader(datagram, header);
  return kMuxHeaderSize + length;
}

}  // namespace qv::fuzz
