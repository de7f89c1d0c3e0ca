// The compact source of an annotated lesson game and its expansion into the
// PGN file the Move List viewer plays. One directive a line:
//
//   file <path>           where the game goes, below the Data folder
//   archive <name>        the voice archive of its clips (vsaudio, tbaudio)
//   clips <prefix>        prefix of its clip names
//   tag <name> <value>    a PGN tag (the seven-tag roster first)
//   stop <text>           a commentary stop begins with the next move: the
//                         text is shown and spoken, and the stop's moves are
//                         played on the board before it is spoken
//   moves <move>...       moves in SAN, checked with the chess model
//   result <1-0|0-1|1/2-1/2|*>
//
// Every move's comment holds its text and its script in one PGN comment,
// the script being brace groups the viewer plays.
#pragma once

#include <string>
#include <vector>

#include "tutorial_source.h"

namespace qv::tools {

struct ExpandedGame {
  std::string file;
  std::string archive;
  std::string pgn;
  std::vector<ClipLine> clips;
  int stops = 0;
};

// False with "name:line: what" in error.
bool ExpandGameSource(const std::string& text, const std::string& sourceName, ExpandedGame& out,
                      std::string& error);

}  // namespace qv::tools
