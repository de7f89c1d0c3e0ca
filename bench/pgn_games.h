// Walking the games of a PGN file in the benchmark programs.
#pragma once

#include <string>

#include "chess/files/pgn_lines.h"

namespace qv::bench {

// Skips blank lines; false at the end of the file (only blank lines left).
inline bool AnotherPgnGame(PgnLineSource& source) {
  std::string line;
  while (source.Next(line)) {
    if (!TrimPgnLine(line).empty()) {
      source.Unread(line);
      return true;
    }
  }
  return false;
}

// After a game that could not be read: on to the next game's first tag line.
inline void SkipToNextPgnGame(PgnLineSource& source) {
  std::string line;
  while (source.Next(line)) {
    if (IsPgnTagLine(PgnLineContent(line))) {
      source.Unread(line);
      return;
    }
  }
}

}  // namespace qv::bench
