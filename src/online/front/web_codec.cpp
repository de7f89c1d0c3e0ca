/*
 * Builds URL query text from keys and values, decodes such text again, and makes and checks the
 * pair of numbers a request carries. WebQuery appends to one string, with text values passing
 * through EncodeQueryValue. For the pair, VerificationQuery takes a random draw, mixes it with the
 * active keys and prints both numbers; CheckVerificationPair undoes the same steps and refuses
 * what does not divide back evenly. The active keys are one shared value without a lock, and a
 * replacement affects only pairs made after it.
 */
#include "online/front/web_codec.h"

#include <algorithm>
#include <array>
#include <random>

namespace qv {
namespace {

// '+' is outside this set, so it is sent as %2B and DecodeQueryValue does not turn it into a
// space.
bool IsPlain(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The index and the first value share vk1; the second value and the coin
// ride on vk2. Both fit 32 bits for every draw.
constexpr std::uint32_t kIndexSpan = 10000;
// With the default keys the largest first value is 129999 * 30011 + 12345 = 3901412334, below
// 2^32. The check divides the products back, so they must not wrap.
constexpr std::uint32_t kValueLimit = 10000;

}  // namespace

std::string EncodeQueryValue(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(EncodedQueryLength(text));
  for (const char ch : text) {
    // Where char is signed, a UTF-8 byte would be negative and c >> 4 would index before kHex.
    const auto c = static_cast<unsigned char>(ch);
    if (IsPlain(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::size_t EncodedQueryLength(std::string_view text) {
  std::size_t n = 0;
  for (const char ch : text)
    n += IsPlain(static_cast<unsigned char>(ch)) ? 1 : 3;
  return n;
}

// On false, out keeps what was decoded before the bad '%'. The text must not view out itself,
// which is cleared first.
bool DecodeQueryValue(std::string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%') {
      if (i + 2 >= text.size()) return false;
      const int hi = HexValue(text[i + 1]);
      const int lo = HexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return true;
}

// Starts a pair and must come before its value. The key is appended unencoded, so it has to be
// plain already.
void WebQuery::Key(std::string_view key) {
  if (!text_.empty()) text_.push_back('&');
  text_.append(key);
  text_.push_back('=');
}

WebQuery& WebQuery::Text(std::string_view key, std::string_view value) {
  Key(key);
  text_ += EncodeQueryValue(value);
  return *this;
}

WebQuery& WebQuery::Int(std::string_view key, std::int64_t value) {
  Key(key);
  text_ += std::to_string(value);
  return *this;
}

WebQuery& WebQuery::UInt(std::string_view key, std::uint64_t value) {
  Key(key);
  text_ += std::to_string(value);
  return *this;
}

// An empty piece adds no '&' either, so no empty pair appears in the query.
WebQuery& WebQuery::Raw(std::string_view piece) {
  if (!text_.empty() && !piece.empty()) text_.push_back('&');
  text_.append(piece);
  return *this;
}

const WebVerificationKeys& DefaultVerificationKeys() {
  static const WebVerificationKeys keys = {{4127u, 90313u, 22271u, 61843u, 7919u, 38561u, 51413u,
                                            13007u, 84017u, 29959u, 70451u, 45289u, 99223u},
                                           30011u,
                                           12345u,
                                           40009u,
                                           0x00F0F000u};
  return keys;
}

namespace {
WebVerificationKeys& ActiveKeys() {
  // A copy, so SetVerificationKeys leaves the defaults intact.
  static WebVerificationKeys keys = DefaultVerificationKeys();
  return keys;
}
}  // namespace

const WebVerificationKeys& ActiveVerificationKeys() {
  return ActiveKeys();
}

void SetVerificationKeys(const WebVerificationKeys& keys) {
  ActiveKeys() = keys;
}

bool ParseVerificationKeys(std::string_view text, WebVerificationKeys& keys) {
  std::array<std::uint32_t, 17> values{};
  std::size_t count = 0;
  std::size_t at = 0;
  // The <= gives a trailing comma, or an empty text, one last empty piece, which is then refused.
  while (at <= text.size()) {
    const std::size_t comma = std::min(text.find(',', at), text.size());
    std::string_view piece = text.substr(at, comma - at);
    while (!piece.empty() && piece.front() == ' ')
      piece.remove_prefix(1);
    while (!piece.empty() && piece.back() == ' ')
      piece.remove_suffix(1);
    // Ten digits cannot overflow the 64-bit value, and the count test stops an eighteenth number
    // before it is stored.
    if (piece.empty() || piece.size() > 10 || count == values.size()) return false;
    std::uint64_t value = 0;
    for (const char c : piece) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value > 0xFFFFFFFFull) return false;
    values[count++] = static_cast<std::uint32_t>(value);
    at = comma + 1;
  }
  if (count != values.size()) return false;
  for (std::size_t i = 0; i < 13; ++i)
    keys.table[i] = values[i];
  keys.factor1 = values[13];
  keys.offset1 = values[14];
  keys.factor2 = values[15];
  keys.mask = values[16];
  return true;
}

void MakeVerificationPair(const WebVerificationKeys& keys, const VerificationDraw& draw,
                          std::uint32_t& vk1, std::uint32_t& vk2) {
  const std::uint32_t index = draw.index % 13;
  const std::uint32_t a = draw.a % kValueLimit;
  const std::uint32_t b = draw.b % kValueLimit;
  // With the default keys, index 2 and a = 5 give 20005 * 30011 + 12345 = 600382400.
  const std::uint32_t first = (index * kIndexSpan + a) * keys.factor1 + keys.offset1;
  const std::uint32_t second = ((b << 1) | (draw.coin & 1)) * keys.factor2 + keys.table[index];
  // Holds the masked bits in which the two differ; XOR with it exchanges those bits. The exchange
  // leaves first ^ second unchanged, so the check can compute the same swap from vk1 and vk2 and
  // undo it.
  const std::uint32_t swap = (first ^ second) & keys.mask;
  vk1 = first ^ swap;
  vk2 = second ^ swap;
}

VerificationDraw DrawVerification() {
  // One generator per thread, seeded at its first draw, so drawing needs no lock.
  static thread_local std::mt19937 generator{std::random_device{}()};
  VerificationDraw draw;
  draw.index = std::uniform_int_distribution<std::uint32_t>(0, 12)(generator);
  draw.a = std::uniform_int_distribution<std::uint32_t>(0, kValueLimit - 1)(generator);
  draw.b = std::uniform_int_distribution<std::uint32_t>(0, kValueLimit - 1)(generator);
  draw.coin = std::uniform_int_distribution<std::uint32_t>(0, 1)(generator);
  return draw;
}

bool CheckVerificationPair(const WebVerificationKeys& keys, std::uint32_t vk1, std::uint32_t vk2) {
  const std::uint32_t swap = (vk1 ^ vk2) & keys.mask;
  const std::uint32_t first = vk1 ^ swap;
  const std::uint32_t second = vk2 ^ swap;
  if (first < keys.offset1 || (first - keys.offset1) % keys.factor1 != 0) return false;
  const std::uint32_t packed = (first - keys.offset1) / keys.factor1;
  const std::uint32_t index = packed / kIndexSpan;
  // The index comes from the received number, so it is bounded before it reaches the 13-entry
  // table.
  if (index >= 13) return false;
  const std::uint32_t entry = keys.table[index];
  if (second < entry || (second - entry) % keys.factor2 != 0) return false;
  // The division comes before the shift, which drops the coin: 15 becomes b = 7.
  return ((second - entry) / keys.factor2 >> 1) < kValueLimit;
}

std::string VerificationQuery() {
  std::uint32_t vk1 = 0;
  std::uint32_t vk2 = 0;
  MakeVerificationPair(ActiveVerificationKeys(), DrawVerification(), vk1, vk2);
  return "vk1=" + std::to_string(vk1) + "&vk2=" + std::to_string(vk2);
}

}  // namespace qv
