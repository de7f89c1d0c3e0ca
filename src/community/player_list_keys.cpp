/*
 * Writes a player's name and address as one entry text and reads such a text back. Writer and
 * reader share NeedsEscape, so they agree on which bytes are escaped. The reader accepts just the
 * one spelling the writer produces, so two different texts never stand for the same player.
 */
#include "community/player_list_keys.h"

#include <cstring>

namespace qv {
namespace {

bool NeedsEscape(unsigned char c) {
  // '%' is in the set because a plain one would read back as the start of an escape. The test for
  // c < 0x20 must come first, since strchr also finds the terminating zero.
  return c < 0x20 || c == 0x7F || std::strchr("%_[]=;", c) != nullptr;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The part back; none for a stray '%', a lower-case or short escape, an
// escape of a byte that stays as it is, or a byte that should have been
// escaped.
std::optional<std::string> Unescape(std::string_view part) {
  std::string out;
  for (std::size_t i = 0; i < part.size(); ++i) {
    const auto c = static_cast<unsigned char>(part[i]);
    if (c != '%') {
      if (NeedsEscape(c)) return std::nullopt;
      out.push_back(static_cast<char>(c));
      continue;
    }
    // Both digits must be there: in "a%5" the '%' is at 1 and 3 >= 3 refuses it, while "a%5F"
    // passes.
    if (i + 2 >= part.size()) return std::nullopt;
    const int high = HexValue(part[i + 1]);
    const int low = HexValue(part[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    const auto value = static_cast<unsigned char>(high * 16 + low);
    // "%41" gives 65, the letter 'A', which is never written as an escape, so it is refused.
    if (!NeedsEscape(value)) return std::nullopt;
    out.push_back(static_cast<char>(value));
    i += 2;
  }
  return out;
}

}  // namespace

std::string EscapePlayerKeyPart(std::string_view part) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(part.size());
  for (char ch : part) {
    // As a signed char, a byte above 0x7F would be negative and give a wrong index into kHex.
    const auto c = static_cast<unsigned char>(ch);
    if (NeedsEscape(c)) {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

std::string PlayerListKey(std::string_view name, std::string_view address) {
  // The name "a_b" and address "c" give "a%5Fb_c", so the only plain underscore is the separator.
  return EscapePlayerKeyPart(name) + "_" + EscapePlayerKeyPart(address);
}

std::optional<std::pair<std::string, std::string>> ReadPlayerListKey(std::string_view key) {
  const std::size_t cut = key.find('_');
  // One underscore is required and a second is refused. The parts may be empty: "_" gives two
  // empty strings.
  if (cut == std::string_view::npos || key.find('_', cut + 1) != std::string_view::npos)
    return std::nullopt;
  std::optional<std::string> name = Unescape(key.substr(0, cut));
  std::optional<std::string> address = Unescape(key.substr(cut + 1));
  if (!name || !address) return std::nullopt;
  return std::make_pair(std::move(*name), std::move(*address));
}

}  // namespace qv
