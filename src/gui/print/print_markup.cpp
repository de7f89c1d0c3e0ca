/*
 * Turns chess data into print markup and maps pieces to font codes and back. A game score takes
 * two steps, GameScoreText for the layout and GameScoreMarkup for the line ends; a board goes
 * through DiagramCode square by square. DecodeDiagramCode reads the same two tables in reverse, so
 * a change to them reaches both directions.
 */
#include "gui/print/print_markup.h"

#include "chess/notation.h"

namespace qv {
namespace {

// [colour 0 White / 1 Black][kind K Q R B N P][light, dark].
constexpr unsigned char kPieceCodes[2][6][2] = {
    {{176, 178}, {170, 172}, {164, 166}, {155, 157}, {149, 150}, {253, 255}},
    {{179, 180}, {173, 175}, {167, 168}, {158, 185}, {151, 152}, {159, 131}},
};
constexpr unsigned char kEmptyCodes[2] = {143, 144};

constexpr std::size_t kPrintLineLimit = 127;
constexpr std::size_t kCertificateNameLimit = 28;

}  // namespace

std::string LineEndMarkup(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    if (c == '\r') continue;
    if (c == '\n')
      out += "\n.n l\n";
    else
      out += c;
  }
  return out;
}

std::string GameScoreText(std::string_view title, std::string_view gameText) {
  std::string text = "\n.j C\n";
  text += title;
  text += "\n.j L";
  text += "\n.t 5 15 10\n";
  text += gameText;
  return text;
}

std::string GameScoreMarkup(std::string_view scoreText) {
  // When scoreText comes from GameScoreText, its commands get line ends too, so a .n ends the
  // title before .j L arrives and it is still printed centred. The font line stays outside and
  // adds no blank line.
  return kScoreFontLine + LineEndMarkup(scoreText);
}

unsigned char DiagramCode(int piece, bool dark) {
  if (piece == 0) return kEmptyCodes[dark ? 1 : 0];
  const int colour = ColourOf(piece);
  const int kind = KindOf(piece);
  // The ranges are checked before the table is indexed; 0 tells the caller that there is no code.
  if ((colour != kWhite && colour != kBlack) || kind < kKing || kind > kPawn) return 0;
  return kPieceCodes[colour == kBlack ? 1 : 0][kind][dark ? 1 : 0];
}

std::string BoardDiagramMarkup(const Board88& board) {
  std::string rows;
  for (int row = 0; row < 8; ++row) {
    for (int file = 0; file < 8; ++file) {
      // Row 0 is rank 8, so a8 (0 + 0) is light and h8 (0 + 7) is dark.
      const unsigned char code = DiagramCode(board[SquareOf(row, file)], ((row + file) & 1) != 0);
      // A piece the font has no figure for leaves its square out.
      if (code != 0) rows += static_cast<char>(code);
    }
    rows += '\n';
  }
  return std::string(kDiagramFontLine) + "\n .D B\n" + LineEndMarkup(rows) + "\n .D E\n";
}

DiagramSquare DecodeDiagramCode(unsigned char code) {
  for (int shade = 0; shade < 2; ++shade) {
    if (code == kEmptyCodes[shade]) return {true, shade == 1, 0};
    for (int colour = 0; colour < 2; ++colour)
      for (int kind = kKing; kind <= kPawn; ++kind)
        if (code == kPieceCodes[colour][kind][shade])
          return {true, shade == 1, (colour == 0 ? kWhite : kBlack) | kind};
  }
  return {};
}

int FigurineKind(unsigned char code) {
  for (int kind = kKing; kind <= kPawn; ++kind)
    if (kFigurineCodes[kind] == code) return kind;
  return -1;
}

std::string PrintLinePiece(std::string_view line) {
  std::string out;
  // The limit counts the bytes before those of value 1 are dropped, so a long line can give fewer
  // than 127.
  for (const char c : line.substr(0, kPrintLineLimit))
    if (c != '\x01') out += c;
  return out;
}

int CertificateBackground(bool passed, int score) {
  if (!passed) return 404;
  if (score < 25) return 501;
  if (score < 50) return 502;
  if (score < 100) return 503;
  return 504;
}

std::string CertificateName(std::string_view name) {
  return std::string(name.substr(0, kCertificateNameLimit));
}

std::string CertificateDate(int year, int month, int day) {
  return std::to_string(month) + "/" + std::to_string(day) + "/" + std::to_string(year);
}

}  // namespace qv
