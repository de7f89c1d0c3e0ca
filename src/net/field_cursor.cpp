#include "net/field_cursor.h"

#include <cstring>

namespace qv {

void FieldCursor::Reset() {
  readBuffer = nullptr;
  writeBuffer = nullptr;
  size = 0;
  position = 0;
}

void FieldCursor::BeginRead(const void* buffer, int bufferSize) {
  Reset();
  readBuffer = static_cast<const std::uint8_t*>(buffer);
  size = bufferSize;
}

void FieldCursor::BeginWrite(void* buffer, int bufferSize) {
  Reset();
  writeBuffer = static_cast<std::uint8_t*>(buffer);
  size = bufferSize;
}

std::uint8_t* FieldCursor::WriteSlot(int width) {
  // Widened so that no width, however large, wraps past the check.
  if (writeBuffer == nullptr || width < 0 ||
      static_cast<long long>(position) + width > static_cast<long long>(size)) {
    return nullptr;
  }
  std::uint8_t* slot = writeBuffer + position;
  position += width;
  return slot;
}

const std::uint8_t* FieldCursor::ReadSlot(int width) {
  if (readBuffer == nullptr || width < 0 ||
      static_cast<long long>(position) + width > static_cast<long long>(size)) {
    return nullptr;
  }
  const std::uint8_t* slot = readBuffer + position;
  position += width;
  return slot;
}

bool FieldCursor::PutText(const char* text, int width) {
  if (width < 1) return false;
  std::uint8_t* slot = WriteSlot(width);
  if (slot == nullptr) return false;
  std::memset(slot, 0, static_cast<std::size_t>(width));
  if (text != nullptr) {
    std::size_t length = strnlen(text, static_cast<std::size_t>(width - 1));
    std::memcpy(slot, text, length);
  }
  return true;
}

bool FieldCursor::PutBytes(const void* data, int count) {
  if (data == nullptr && count > 0) return false;
  std::uint8_t* slot = WriteSlot(count);
  if (slot == nullptr) return false;
  if (count > 0) std::memcpy(slot, data, static_cast<std::size_t>(count));
  return true;
}

bool FieldCursor::PutBool(bool value) {
  return PutByte(value ? 1 : 0);
}

bool FieldCursor::PutByte(std::uint32_t value) {
  std::uint8_t* slot = WriteSlot(1);
  if (slot == nullptr) return false;
  slot[0] = static_cast<std::uint8_t>(value & 0xFF);
  return true;
}

bool FieldCursor::PutU16(std::uint16_t value) {
  std::uint8_t* slot = WriteSlot(2);
  if (slot == nullptr) return false;
  slot[0] = static_cast<std::uint8_t>(value >> 8);
  slot[1] = static_cast<std::uint8_t>(value & 0xFF);
  return true;
}

bool FieldCursor::PutU32(std::uint32_t value) {
  std::uint8_t* slot = WriteSlot(4);
  if (slot == nullptr) return false;
  for (int i = 0; i < 4; ++i)
    slot[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
  return true;
}

bool FieldCursor::GetText(char* destination, int width) {
  if (destination == nullptr || width < 1) return false;
  const std::uint8_t* slot = ReadSlot(width);
  if (slot == nullptr) return false;
  int length = 0;
  while (length < width - 1 && slot[length] != 0) {
    destination[length] = static_cast<char>(slot[length]);
    ++length;
  }
  destination[length] = '\0';
  return true;
}

bool FieldCursor::GetBytes(void* destination, int count) {
  if (destination == nullptr && count > 0) return false;
  const std::uint8_t* slot = ReadSlot(count);
  if (slot == nullptr) return false;
  if (count > 0) std::memcpy(destination, slot, static_cast<std::size_t>(count));
  return true;
}

bool FieldCursor::GetBool(bool& out) {
  const std::uint8_t* slot = ReadSlot(1);
  if (slot == nullptr) return false;
  out = slot[0] != 0;
  return true;
}

bool FieldCursor::GetByte(std::uint8_t& out) {
  const std::uint8_t* slot = ReadSlot(1);
  if (slot == nullptr) return false;
  out = slot[0];
  return true;
}

bool FieldCursor::GetU16(std::uint16_t& out) {
  const std::uint8_t* slot = ReadSlot(2);
  if (slot == nullptr) return false;
  out = static_cast<std::uint16_t>((slot[0] << 8) | slot[1]);
  return true;
}

bool FieldCursor::GetU32(std::uint32_t& out) {
  const std::uint8_t* slot = ReadSlot(4);
  if (slot == nullptr) return false;
  out = (static_cast<std::uint32_t>(slot[0]) << 24) | (static_cast<std::uint32_t>(slot[1]) << 16) |
        (static_cast<std::uint32_t>(slot[2]) << 8) | slot[3];
  return true;
}

}  // namespace qv
