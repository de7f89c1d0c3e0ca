// Cells, compact lines and clipboard text of the Thinking Lines window.
#pragma once

#include <string>
#include <vector>

namespace qv {

// "0:%02d", "%d:%02d" or "%d:%02d:%02d" of a time in centiseconds.
std::string ThinkingTimeCell(int centiseconds);
// Own engines: "Book", "EGDB" or "%d/%d" (depth mod 1000, div 1000); others "%d".
std::string ThinkingDepthCell(int depth, bool ownEngine);
// The score in pawns from White's point of view; own engines show mates as "MateNN".
std::string ThinkingScoreCell(int centipawns, bool ownEngine);
// The move text cut at its first carriage return.
std::string ThinkingMovesText(const std::string& text);
// A status move text cut just before its first "null" (with the blank before it).
std::string CutBeforeNull(const std::string& text);

// One row of a lines list: time, depth, score, positions, moves.
struct ThinkingRow {
  std::string cells[5];
};
// A separator row: five "----".
ThinkingRow ThinkingSeparatorRow();

// The clipboard text of a lines list: a heading line, then each row with its
// cells tab-separated and long Moves cells broken under the Moves column.
std::string ThinkingLinesCopyText(const std::vector<ThinkingRow>& rows);

// Compact line texts: "%s (%s): %s" or, with a hidden name, "%s: %s".
std::string CompactLineLabel(const std::string& player, bool white, bool hidden);
std::string CompactLineText(const std::string& player, bool white, bool hidden,
                            const std::string& moves);

// Which compact line a line goes to: each side's lines go to its own compact
// line, labelled with that side, and the score written last is kept.
class CompactLineRouter {
 public:
  // Returns true when the line is to be written to the White compact line.
  bool RouteToWhite(bool whiteLine, double score);
  void Reset() { lastScore_ = 0; }
  double LastScore() const { return lastScore_; }

 private:
  double lastScore_ = 0;
};

// The lines list of one side, at most one page of rows, oldest dropped first,
// never two separators in a row.
class ThinkingRowList {
 public:
  explicit ThinkingRowList(int pageRows = 8) : pageRows_(pageRows < 1 ? 1 : pageRows) {}
  void SetPageRows(int rows);
  void AddLine(ThinkingRow row);
  // Adds a separator unless the last row added is one; true when added.
  bool AddSeparator();
  void Clear();
  const std::vector<ThinkingRow>& Rows() const { return rows_; }

 private:
  void MakeRoom();
  std::vector<ThinkingRow> rows_;
  int pageRows_;
  bool separatorShown_ = false;
};

}  // namespace qv
