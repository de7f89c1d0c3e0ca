/*
 * Turns a move record into a fixed little-endian byte layout and back, each field at its own
 * offset. The writer clears the whole image before it fills in fields. Both readers check the
 * size, fill a local record and assign it only at the end, so the caller's record changes
 * completely or not at all.
 */
#include "chess/move_image.h"

#include <algorithm>
#include <string_view>

#include "chess/byte_image.h"

namespace qv {

void WriteMoveImage(const MoveRecord& move, std::span<std::uint8_t, kMoveImageSize> out) {
  // Bytes 58 and 59 get no value below either, so without this fill they would carry whatever the
  // buffer held before.
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  out[0] = move.from;
  out[1] = move.to;
  // 2: padding; 4..23: the five comment words, 0 in a file.
  const std::string_view text(move.text, std::find(move.text, move.text + 19, '\0'));
  // The search for the zero stops after 19 characters, so a text without one is cut there.
  PutTextField(out, 24, 20, text, 19);
  PutU32LE(out, 44, move.time);
  PutI32LE(out, 48, move.positionHash);
  // Low byte first: flags 0x0102 are stored as 02 01.
  out[52] = static_cast<std::uint8_t>(move.flags);
  out[53] = static_cast<std::uint8_t>(move.flags >> 8);
  out[54] = move.undoCastling;
  out[55] = move.undoEnPassant;
  out[56] = move.capturedSquare;
  out[57] = move.capturedPiece;
  PutI32LE(out, 60, move.tag);
}

std::array<std::uint8_t, kMoveImageSize> MoveImageBytes(const MoveRecord& move) {
  std::array<std::uint8_t, kMoveImageSize> bytes{};
  WriteMoveImage(move, bytes);
  return bytes;
}

bool ReadMoveImage(std::span<const std::uint8_t> bytes, MoveRecord& move) {
  if (bytes.size() < kMoveImageSize) return false;
  MoveRecord read;
  read.from = bytes[0];
  read.to = bytes[1];
  read.time = GetU32LE(bytes, 44);
  read.positionHash = GetI32LE(bytes, 48);
  read.flags = static_cast<std::uint16_t>(bytes[52] | (bytes[53] << 8));
  read.undoCastling = bytes[54];
  read.undoEnPassant = bytes[55];
  read.capturedSquare = bytes[56];
  read.capturedPiece = bytes[57];
  read.tag = GetI32LE(bytes, 60);
  move = read;
  return true;
}

bool ReadOldMoveImage(std::span<const std::uint8_t> bytes, MoveRecord& move) {
  if (bytes.size() < kOldMoveImageSize) return false;
  MoveRecord read;
  read.from = bytes[0];
  read.to = bytes[1];
  // From here on each field sits 4 bytes earlier than in the 64-byte image: time at 40 instead of
  // 44, the captured piece at 53 instead of 57.
  read.time = GetU32LE(bytes, 40);
  read.positionHash = GetI32LE(bytes, 44);
  read.flags = static_cast<std::uint16_t>(bytes[48] | (bytes[49] << 8));
  read.undoCastling = bytes[50];
  read.undoEnPassant = bytes[51];
  read.capturedSquare = bytes[52];
  read.capturedPiece = bytes[53];
  move = read;
  return true;
}

}  // namespace qv
