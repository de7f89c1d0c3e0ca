// The web host's reader of a request's query (the part after '?', or a POST
// body): key=value pairs joined by '&', URL-decoded, in order. Pure.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

inline constexpr std::size_t kMaxQueryPairs = 64;
inline constexpr std::size_t kMaxQueryKey = 64;

using WebQueryPairs = std::vector<std::pair<std::string, std::string>>;

// False on a bad escape, an empty or over-long key, more than 64 pairs, or a
// key given twice (the verification pair's vk1 and vk2 excepted: their first
// values count), so that no request names two accounts.
bool ParseWebQuery(std::string_view text, WebQueryPairs& out);
// The value of a key, or null.
const std::string* QueryValue(const WebQueryPairs& pairs, std::string_view key);

}  // namespace qv
