// The print markup the program hands to its print layer: a text of lines
// separated by '\n', commands on lines of their own that begin with '.'
// (the diagram markers " .D B" and " .D E" with a blank in front), and the
// chess font's codes for board diagrams and figurines. These builders are the
// program's side of printing; print_job.h renders what they write.
#pragma once

#include <string>
#include <string_view>

#include "chess/board.h"

namespace qv {

// The font lines: the game score, streamed text and a board diagram.
inline constexpr const char* kScoreFontLine = "\n.f QuorvaneX 11\n";
inline constexpr const char* kStreamFontLine = "\n.f QuorvaneX 12\n";
inline constexpr const char* kDiagramFontLine = "\n.f QuorvaneX 24\n";

// Each '\n' of text becomes a line end command ("\n.n l\n"); '\r' goes.
std::string LineEndMarkup(std::string_view text);

// The game score's text: the title centred, then the tabbed game text
// (move numbers and moves separated by tabs) left-aligned.
std::string GameScoreText(std::string_view title, std::string_view gameText);
// The whole job text of a game score: its font line and its text with the
// line end commands.
std::string GameScoreMarkup(std::string_view scoreText);

// The chess font's code of a square: piece (0 empty) on a light or dark
// square; 0 for a piece that has no code.
unsigned char DiagramCode(int piece, bool dark);
// The diagram of the position, rank 8 first, as a whole job text.
std::string BoardDiagramMarkup(const Board88& board);

// What a diagram code shows; valid false for a byte that is not one.
struct DiagramSquare {
  bool valid = false;
  bool dark = false;
  int piece = 0;  // colour | kind, 0 for an empty square
};
DiagramSquare DecodeDiagramCode(unsigned char code);
// The kind (kKing..kPawn) of a figurine code of the chess font, -1 for
// any other byte.
int FigurineKind(unsigned char code);

// A streamed line as the job takes it: at most its first 127 bytes, without
// the bytes of value 1.
std::string PrintLinePiece(std::string_view line);

// The certificate's background: 404 without a pass, else by score 501
// (below 25), 502 (25-49), 503 (50-99) or 504 (100 and more).
int CertificateBackground(bool passed, int score);
// The certificate's fields: the name cut to 28 characters, the date as
// month/day/year.
std::string CertificateName(std::string_view name);
std::string CertificateDate(int year, int month, int day);

}  // namespace qv
