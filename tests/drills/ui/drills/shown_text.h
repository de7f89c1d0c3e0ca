// Texts of the drills' boxes and lines as the tests compare them.
#pragma once

#include <string>

namespace qv::testing {

// The text with its line ends as plain new lines, the way a box shows it.
inline std::string Shown(std::string text) {
  std::erase(text, '\r');
  return text;
}

}  // namespace qv::testing
