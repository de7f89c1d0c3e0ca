#include "platform/text_encoding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qv {

namespace {

// Code page 1252 from 0x80 to 0x9F. The five bytes the code page leaves
// undefined stand for the control characters of their value, so that every
// byte reads and writes back unchanged.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

char32_t Cp1252Character(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : byte;
}

std::string DecodeCp1252(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (const char c : bytes)
    AppendUtf8(out, Cp1252Character(static_cast<unsigned char>(c)));
  return out;
}

// How many bytes a UTF-8 text takes before an unfinished sequence at its very
// end, or npos when it is not such a text: a fixed field cut it short, and at
// least one whole character beyond ASCII before the cut says it is UTF-8.
std::size_t Utf8BeforeCutEnd(std::string_view text) {
  std::size_t pos = 0;
  bool wide = false;
  while (pos < text.size()) {
    const TextCharacter c = CharacterAt(text, pos);
    if (!c.wellFormed) break;
    wide = wide || c.size > 1;
    pos += c.size;
  }
  if (pos == text.size() || !wide) return std::string_view::npos;
  // The rest must be the start of a sequence that only lacks its end.
  const auto lead = static_cast<unsigned char>(text[pos]);
  const std::size_t need = lead >= 0xF0 && lead <= 0xF4   ? 4
                           : lead >= 0xE0 && lead <= 0xEF ? 3
                           : lead >= 0xC2 && lead <= 0xDF ? 2
                                                          : 0;
  const std::size_t rest = text.size() - pos;
  if (need == 0 || rest >= need) return std::string_view::npos;
  for (std::size_t i = pos + 1; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return std::string_view::npos;
  return pos;
}

// Whether FromFileText takes the bytes as UTF-8.
bool ReadsAsUtf8(std::string_view bytes) {
  return IsWellFormedUtf8(bytes) || Utf8BeforeCutEnd(bytes) != std::string_view::npos;
}

}  // namespace

TextCharacter CharacterAt(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const unsigned char lead = byte(0);
  TextCharacter single{lead, 1, lead < 0x80};
  if (lead < 0xC2 || lead > 0xF4) return single;
  const std::size_t size = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (text.size() - pos < size) return single;
  char32_t code = lead & (size == 2 ? 0x1F : size == 3 ? 0x0F : 0x07);
  for (std::size_t i = 1; i < size; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return single;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  // Overlong forms, surrogates and codes past U+10FFFF are not characters.
  if ((size == 3 && code < 0x800) || (size == 4 && code < 0x10000) || code > 0x10FFFF ||
      (code >= 0xD800 && code <= 0xDFFF))
    return single;
  return {code, size, true};
}

bool IsWellFormedUtf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    // Eight plain ASCII bytes at a time: most text is all of it.
    std::uint64_t word;
    if (pos + 8 <= text.size() &&
        (std::memcpy(&word, text.data() + pos, 8), (word & 0x8080808080808080ull) == 0)) {
      pos += 8;
      continue;
    }
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const TextCharacter c = CharacterAt(text, pos);
    if (!c.wellFormed) return false;
    pos += c.size;
  }
  return true;
}

int Cp1252ByteOf(char32_t code) {
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<int>(code);
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == code) return 0x80 + i;
  return -1;
}

std::string ToFileText(std::string_view text) {
  if (IsAscii(text) || !IsWellFormedUtf8(text)) return std::string(text);
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const TextCharacter c = CharacterAt(text, pos);
    const int byte = Cp1252ByteOf(c.code);
    if (byte < 0) return std::string(text);
    bytes += static_cast<char>(byte);
    pos += c.size;
  }
  // Code-page bytes that would read back as UTF-8 are written as UTF-8.
  return ReadsAsUtf8(bytes) ? std::string(text) : bytes;
}

std::string FromFileText(std::string_view bytes) {
  if (IsAscii(bytes) || IsWellFormedUtf8(bytes)) return std::string(bytes);
  if (const std::size_t cut = Utf8BeforeCutEnd(bytes); cut != std::string_view::npos)
    return std::string(bytes.substr(0, cut));
  return DecodeCp1252(bytes);
}

std::string FitFileText(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes || ToFileText(text).size() <= maxBytes) return std::string(text);
  std::vector<std::size_t> ends;  // ends[k]: the bytes of the first k characters
  ends.push_back(0);
  for (std::size_t pos = 0; pos < text.size();) {
    pos += CharacterAt(text, pos).size;
    ends.push_back(pos);
  }
  // A file form takes at least a byte per character and at most the text's own
  // bytes, so the answer lies between these two.
  std::size_t k = std::min(ends.size() - 1, maxBytes);
  while (k > 0 && ends[k] > maxBytes && ToFileText(text.substr(0, ends[k])).size() > maxBytes)
    --k;
  return std::string(text.substr(0, ends[k]));
}

std::string_view Utf8Prefix(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t next = pos + CharacterAt(text, pos).size;
    if (next > maxBytes) break;
    pos = next;
  }
  return text.substr(0, pos);
}

std::string ShowableUtf8(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t pos = 0; pos < text.size();) {
    const TextCharacter c = CharacterAt(text, pos);
    if (c.wellFormed)
      out.append(text.substr(pos, c.size));
    else
      AppendUtf8(out, c.code);
    pos += c.size;
  }
  return out;
}

}  // namespace qv
