// Reading an ECO classification file: one entry per named line,
//   B94a "Sicilian: Najdorf, 6.Bg5"  1.e4 c5 2.Nf3 d6 ... 6.Bg5 *
// a code, the quoted name and the moves in SAN up to "*", possibly over
// several lines; lines beginning with '#' are remarks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv::books {

struct EcoLine {
  std::string code;                // as written, e.g. "B94a"
  std::string name;                // e.g. "Sicilian: Najdorf, 6.Bg5", trimmed
  std::vector<std::string> moves;  // SAN without move numbers
  int sourceLine = 0;              // line of the file where the entry starts, from 1
};

struct EcoParseResult {
  std::vector<EcoLine> lines;
  std::vector<std::string> problems;  // one text per entry left out
};

// Entries without a valid code ("A00" to "E99" and an optional suffix), an
// unterminated name or no closing "*" are left out and reported.
EcoParseResult ParseEcoLines(std::string_view text);

// The family of a name is its text before the first ':' (or ',', which a few
// entries use in its place), or the whole name; the variation is the text
// after it; both trimmed.
std::string EcoFamily(std::string_view name);
std::string EcoVariation(std::string_view name);

// A line's move text without the check, mate and comment marks some entries
// carry (also on moves that give no check).
std::string WithoutMoveMarks(std::string_view san);

}  // namespace qv::books
