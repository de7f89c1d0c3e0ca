// What a peer program prints: the command runs through the shell and its
// standard output is read to the end.
#pragma once

#include <cstdio>
#include <string>

namespace qv {

inline std::string CommandOutput(const std::string& command) {
  std::string output;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
    output += buffer;
  pclose(pipe);
  return output;
}

}  // namespace qv
