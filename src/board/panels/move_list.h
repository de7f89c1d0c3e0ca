// The move list of the Game Status window without its widget: rows of two
// half-moves numbered from the game's start side and start move number, the
// list position and the ply count. Texts are whole strings, never cut.
#pragma once

#include <string>
#include <vector>

namespace qv {

struct MoveListRow {
  bool whiteHasAlternatives = false;
  bool blackHasAlternatives = false;
  std::string whiteText;  // empty when the row has no White half
  std::string blackText;
};

// Which side the list shows to move at a ply: the game's start side (kWhite or
// kBlack) flipped on every odd ply. Computed for the panel only; the game's own
// side-to-move byte is never touched from here.
int ShownSideToMove(int startSide, int ply);

class MoveListModel {
 public:
  // whiteStarted: the game's first half-move is White's; startMoveNumber: the
  // number of the first row (1 for a standard game).
  void Reset(bool whiteStarted, int startMoveNumber);

  bool WhiteStarted() const { return whiteStarted_; }
  int PlyCount() const { return plyCount_; }
  int Position() const { return position_; }
  const std::vector<MoveListRow>& Rows() const { return rows_; }

  // Row holding a ply (1-based), or -1 for ply 0.
  int RowOfPly(int ply) const;
  // White's and Black's ply of a row; a value below 1 means the row has no such half.
  int WhitePlyOfRow(int row) const { return 2 * row + (whiteStarted_ ? 1 : 0); }
  int BlackPlyOfRow(int row) const { return WhitePlyOfRow(row) + 1; }
  bool IsWhitePly(int ply) const { return (ply % 2 == 1) == whiteStarted_; }
  std::string RowLabel(int row) const;
  // The row to keep visible for the list position (at least 0).
  int CurrentRow() const;

  // Result of Append.
  enum AppendResult { kAppended = 1, kFailed = -1, kNeedsRebuild = -2 };
  // Adds the half-move following the list position. When the position is not at
  // the end of the list the caller must rebuild the list from the game.
  AppendResult Append(const std::string& text, bool hasAlternatives);
  bool Select(int ply);
  bool StepForward();
  bool StepBack();
  // Cuts the list after ply k; false when k is out of range.
  bool Truncate(int k);
  void Clear();
  // Sets the alternatives flag of the half-move at a ply; false without its row.
  bool SetHasAlternatives(int ply, bool on);

 private:
  std::vector<MoveListRow> rows_;
  bool whiteStarted_ = true;
  int startMoveNumber_ = 1;
  int plyCount_ = 0;
  int position_ = 0;
};

}  // namespace qv
