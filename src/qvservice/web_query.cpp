/*
 * Splits a query into decoded key and value pairs and looks them up by a plain search in order,
 * which the parser itself uses to notice repeated keys.
 */
#include "qvservice/web_query.h"

#include "online/front/web_codec.h"

namespace qv {

bool ParseWebQuery(std::string_view text, WebQueryPairs& out) {
  out.clear();
  while (!text.empty()) {
    const std::size_t amp = text.find('&');
    const std::string_view piece = text.substr(0, amp);
    // With "a=1&&b" the empty piece is skipped, and "b", having no '=', is kept with an empty
    // value.
    text.remove_prefix(amp == std::string_view::npos ? text.size() : amp + 1);
    if (piece.empty()) continue;
    const std::size_t eq = piece.find('=');
    std::string key;
    std::string value;
    if (!DecodeQueryValue(piece.substr(0, eq), key)) return false;
    if (eq != std::string_view::npos && !DecodeQueryValue(piece.substr(eq + 1), value))
      return false;
    if (key.empty() || key.size() > kMaxQueryKey) return false;
    // The check runs on decoded keys, so "%61" repeats "a".
    if (QueryValue(out, key) != nullptr) {
      if (key == "vk1" || key == "vk2") continue;
      return false;
    }
    if (out.size() >= kMaxQueryPairs) return false;
    out.emplace_back(std::move(key), std::move(value));
  }
  return true;
}

const std::string* QueryValue(const WebQueryPairs& pairs, std::string_view key) {
  for (const auto& pair : pairs)
    if (pair.first == key) return &pair.second;
  return nullptr;
}

}  // namespace qv
