// Little helpers for the fixed byte images that files store: 32-bit
// little-endian words and zero-terminated text fields at fixed offsets.
// Callers check the image's length before they read or write a field.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/text_encoding.h"

namespace qv {

inline void PutU32LE(std::span<std::uint8_t> image, std::size_t offset, std::uint32_t value) {
  image[offset] = static_cast<std::uint8_t>(value);
  image[offset + 1] = static_cast<std::uint8_t>(value >> 8);
  image[offset + 2] = static_cast<std::uint8_t>(value >> 16);
  image[offset + 3] = static_cast<std::uint8_t>(value >> 24);
}

inline void PutI32LE(std::span<std::uint8_t> image, std::size_t offset, std::int32_t value) {
  PutU32LE(image, offset, static_cast<std::uint32_t>(value));
}

inline std::uint32_t GetU32LE(std::span<const std::uint8_t> image, std::size_t offset) {
  return static_cast<std::uint32_t>(image[offset]) |
         (static_cast<std::uint32_t>(image[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(image[offset + 2]) << 16) |
         (static_cast<std::uint32_t>(image[offset + 3]) << 24);
}

inline std::int32_t GetI32LE(std::span<const std::uint8_t> image, std::size_t offset) {
  return static_cast<std::int32_t>(GetU32LE(image, offset));
}

// Fills `size` bytes at `offset` with zeros and copies at most `maxChars`
// bytes of `bytes` (never more than the field holds) to the start. For texts
// that are bytes as they stand: move and engine texts, which carry the chess
// font's codes.
inline void PutRawTextField(std::span<std::uint8_t> image, std::size_t offset, std::size_t size,
                            std::string_view bytes, std::size_t maxChars) {
  std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(offset), size, std::uint8_t{0});
  const std::size_t n = std::min({bytes.size(), maxChars, size});
  std::copy_n(bytes.begin(), n, image.begin() + static_cast<std::ptrdiff_t>(offset));
}

// The bytes of a field: up to its first zero byte, and at most `maxChars`
// bytes when the field has no zero in time.
inline std::string GetRawTextField(std::span<const std::uint8_t> image, std::size_t offset,
                                   std::size_t maxChars) {
  std::string text;
  for (std::size_t i = 0; i < maxChars && image[offset + i] != 0; ++i)
    text.push_back(static_cast<char>(image[offset + i]));
  return text;
}

// A text field: the program's text stored as the file's 8-bit text
// (text_encoding.h), the whole characters that fit in `maxChars` bytes.
inline void PutTextField(std::span<std::uint8_t> image, std::size_t offset, std::size_t size,
                         std::string_view text, std::size_t maxChars) {
  const std::size_t room = std::min(maxChars, size);
  PutRawTextField(image, offset, size, ToFileText(FitFileText(text, room)), room);
}

// The program's text of a text field.
inline std::string GetTextField(std::span<const std::uint8_t> image, std::size_t offset,
                                std::size_t maxChars) {
  return FromFileText(GetRawTextField(image, offset, maxChars));
}

// A C text ends at its first zero; tags and comments never hold one.
inline std::string_view UpToZero(std::string_view text) {
  return text.substr(0, std::min(text.find('\0'), text.size()));
}

}  // namespace qv
