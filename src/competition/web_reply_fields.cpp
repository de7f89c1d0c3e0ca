/*
 * Takes web replies apart without keeping state between calls. A caller steps through a reply by
 * adding each result of NextHashField to its text pointer until that result is 0 or -1, and can
 * pass a decoded field on to ReplyNumber.
 */
#include "competition/web_reply_fields.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace qv {

int NextHashField(char* out, const char* text, char separator, int maxLen) {
  if (out == nullptr || text == nullptr) return -1;
  const int limit = std::clamp(maxLen, 0, kMaxHashField);
  const std::size_t rest = std::strlen(text);
  const void* found = separator == '\0' ? nullptr : std::memchr(text, separator, rest);
  std::size_t fieldLength = rest;
  int result = static_cast<int>(std::min<std::size_t>(rest, INT_MAX));
  if (found != nullptr) {
    fieldLength = static_cast<std::size_t>(static_cast<const char*>(found) - text);
    result = static_cast<int>(std::min<std::size_t>(fieldLength + 1, INT_MAX));
  }
  // The cut counts encoded characters, and decoding only shortens them, so out needs no more than
  // limit + 1 bytes. From "a%db#c" with '#' the field is 4 characters, out becomes "a#b" and the
  // result is 5.
  const std::size_t copied = std::min<std::size_t>(fieldLength, static_cast<std::size_t>(limit));
  // Decoded left to right; a decoded character is never looked at again.
  std::size_t w = 0;
  for (std::size_t r = 0; r < copied; ++r) {
    if (text[r] == '%' && r + 1 < copied && (text[r + 1] == 'd' || text[r + 1] == 'p')) {
      out[w++] = text[r + 1] == 'd' ? '#' : '%';
      ++r;
    } else {
      out[w++] = text[r];
    }
  }
  out[w] = '\0';
  return result;
}

bool CopyStringBounded(char* dst, int capacity, const char* src) {
  if (dst == nullptr || src == nullptr) return false;
  if (capacity <= 0) return false;
  const std::size_t length = std::strlen(src);
  if (length + 1 > static_cast<std::size_t>(capacity)) {
    dst[0] = '\0';
    return false;
  }
  std::memcpy(dst, src, length + 1);
  return true;
}

int ReplyNumber(std::string_view field) {
  std::size_t i = 0;
  while (i < field.size() && (field[i] == ' ' || field[i] == '\t'))
    ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '-' || field[i] == '+')) negative = field[i++] == '-';
  long long value = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
    // Held at one past INT_MAX on each step, so a long run of digits cannot overflow, yet INT_MIN
    // is still reachable once the sign is applied.
    value = std::min<long long>(value * 10 + (field[i] - '0'), static_cast<long long>(INT_MAX) + 1);
  }
  if (negative) value = -value;
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

}  // namespace qv
