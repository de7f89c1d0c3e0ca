// A cursor over the fixed-width fields of a LAN message payload or lobby
// record: zero-filled texts, raw bytes, booleans, single bytes and big-endian
// 16- and 32-bit integers, read from or written to a caller's buffer.
// Every step is bounded by the buffer's size: a field that does not fit does
// nothing and answers false, and the steps after it go on independently, so a
// reader checks each answer (the game-message codec fails a whole payload on
// the first false). A cursor prepared for reading refuses every writer and the
// other way round.
#pragma once

#include <cstdint>

namespace qv {

struct FieldCursor {
  const std::uint8_t* readBuffer = nullptr;  // null while writing
  std::uint8_t* writeBuffer = nullptr;       // null while reading
  int size = 0;                              // bytes of the buffer
  int position = 0;                          // bytes done; after writing, the length written

  void Reset();
  void BeginRead(const void* buffer, int bufferSize);
  void BeginWrite(void* buffer, int bufferSize);

  // The width bytes zero-filled, at most width - 1 characters of the text
  // (null reads as empty): the field always ends in a zero byte.
  bool PutText(const char* text, int width);
  bool PutBytes(const void* data, int count);
  bool PutBool(bool value);
  bool PutByte(std::uint32_t value);  // the low 8 bits
  bool PutU16(std::uint16_t value);
  bool PutU32(std::uint32_t value);

  // Copies at most width - 1 characters, stopping at a zero byte, and
  // terminates the destination, which holds width characters.
  bool GetText(char* destination, int width);
  bool GetBytes(void* destination, int count);
  bool GetBool(bool& out);  // any non-zero byte is true
  bool GetByte(std::uint8_t& out);
  bool GetU16(std::uint16_t& out);
  bool GetU32(std::uint32_t& out);

 private:
  std::uint8_t* WriteSlot(int width);
  const std::uint8_t* ReadSlot(int width);
};

}  // namespace qv
