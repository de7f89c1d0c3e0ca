// The text forms of the web API shared by the web client and qvservice's web
// host: URL encoding of query values, the query builder, and the request's
// verification pair.
//
// The verification pair only tells the web host that a request was built by
// this program; its table and factors are obfuscation, not a secret, and
// protect nothing: the account a request acts for is proven by the session
// token that login.php issues.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// Every byte but ASCII letters, digits, '-', '.' and '_' becomes '%' and two
// upper-case hex digits (a space is %20, CR LF is %0D%0A, UTF-8 goes byte by
// byte).
std::string EncodeQueryValue(std::string_view text);
// The length EncodeQueryValue gives.
std::size_t EncodedQueryLength(std::string_view text);
// The reverse: "%hh" becomes its byte and '+' a space. False on a '%' not
// followed by two hex digits.
bool DecodeQueryValue(std::string_view text, std::string& out);

// A query of key=value pairs joined by '&', in the order added.
class WebQuery {
 public:
  WebQuery& Text(std::string_view key, std::string_view value);
  WebQuery& Int(std::string_view key, std::int64_t value);
  WebQuery& UInt(std::string_view key, std::uint64_t value);
  // A piece already in query form (a verification pair).
  WebQuery& Raw(std::string_view piece);
  const std::string& Str() const { return text_; }

 private:
  void Key(std::string_view key);
  std::string text_;
};

// The obfuscation table: 13 entries, two factors and offsets, and the mask of
// the bits the two values exchange.
struct WebVerificationKeys {
  std::array<std::uint32_t, 13> table;
  std::uint32_t factor1;
  std::uint32_t offset1;
  std::uint32_t factor2;
  std::uint32_t mask;
};
const WebVerificationKeys& DefaultVerificationKeys();
// The table the client's requests use: the default until replaced (qv.ini
// may name another that its web host shares). User-interface thread.
const WebVerificationKeys& ActiveVerificationKeys();
void SetVerificationKeys(const WebVerificationKeys& keys);
// "n,n,...,n" of 13 table entries, then factor1, offset1, factor2, mask;
// false, keys unchanged, for anything else.
bool ParseVerificationKeys(std::string_view text, WebVerificationKeys& keys);

// The draw that makes one pair: an index below 13, two values below 10000
// and a coin.
struct VerificationDraw {
  std::uint32_t index = 0;
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  std::uint32_t coin = 0;
};
void MakeVerificationPair(const WebVerificationKeys& keys, const VerificationDraw& draw,
                          std::uint32_t& vk1, std::uint32_t& vk2);
// A fresh draw from the random generator.
VerificationDraw DrawVerification();
// The web host's check of a pair.
bool CheckVerificationPair(const WebVerificationKeys& keys, std::uint32_t vk1, std::uint32_t vk2);
// "vk1=%lu&vk2=%lu" of a fresh pair from the active table.
std::string VerificationQuery();

}  // namespace qv
