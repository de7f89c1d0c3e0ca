// The engine's XBoard input as the host (or anyone) sends it: the lines go
// through the engine's own command loop in-process, its answers to a sink.
// Searches stay tiny so that an input runs in milliseconds: every search stops
// after about a thousand nodes, the hash table stays small, and each command
// waits for the search it started, so an input always runs the same way.
#include <sstream>
#include <string>

#include "corvid/xboard.h"
#include "fuzz_entry.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  corvid::SessionBounds bounds;
  bounds.maxNodes = 1000;
  bounds.maxHashBytes = 64 * 1024;
  bounds.waitForSearch = true;
  corvid::XboardSession session(
      [](const std::string& line) {
        // The host reads one answer a line: no answer may cut itself in two.
        FuzzCheck(line.find('\n') == std::string::npos);
      },
      bounds);
  std::istringstream in{std::string(FuzzText(data, size))};
  session.Run(in);
  return 0;
}
