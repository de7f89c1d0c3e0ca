// The tablebase archive's fuzz input: the index file and the data files J00
// and J01 in one input, cut at the part separator (the line "@@@@"), the
// form make_tablebase_corpus writes.
#pragma once

#include <string_view>
#include <vector>

namespace qv::fuzz {

inline constexpr std::string_view kTablebasePartSeparator = "\n@@@@\n";

// The input cut at every separator; at most maxParts parts.
inline std::vector<std::string_view> SplitTablebaseParts(std::string_view input,
                                                         std::size_t maxParts) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < maxParts) {
    const std::size_t at = input.find(kTablebasePartSeparator);
    if (at == std::string_view::npos) break;
    parts.push_back(input.substr(0, at));
    input.remove_prefix(at + kTablebasePartSeparator.size());
  }
  parts.push_back(input);
  return parts;
}

}  // namespace qv::fuzz
