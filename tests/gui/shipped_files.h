// The program folder the build fills with the shipped data files, and a file
// of it read whole.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace qv {

inline const std::string kProgram = QV_PROGRAM_DIR;

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace qv
