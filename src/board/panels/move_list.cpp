/*
 * Keeps a game's half-moves as rows of a White and a Black text, with a cursor, position_, that
 * runs from 0 (before the first half-move) to plyCount_. Append and Truncate change the list and
 * leave the cursor at its end, while Select and the step methods move only the cursor. RowOfPly
 * and IsWhitePly tie a ply to its cell from the start side, so Reset, which sets that side, also
 * empties the list.
 */
#include "board/panels/move_list.h"

#include "chess/board.h"

namespace qv {

int ShownSideToMove(int startSide, int ply) {
  const bool even = ply % 2 == 0;
  if (startSide == kBlack) return even ? kBlack : kWhite;
  return even ? kWhite : kBlack;
}

void MoveListModel::Reset(bool whiteStarted, int startMoveNumber) {
  whiteStarted_ = whiteStarted;
  startMoveNumber_ = startMoveNumber;
  Clear();
}

int MoveListModel::RowOfPly(int ply) const {
  if (ply < 1) return -1;
  // Started by White, plies 1 and 2 share row 0 and ply 3 opens row 1. Started by Black, ply 1 has
  // row 0 to itself and plies 2 and 3 share row 1.
  return whiteStarted_ ? (ply + 1) / 2 - 1 : ply / 2;
}

std::string MoveListModel::RowLabel(int row) const {
  return std::to_string(row + startMoveNumber_) + ".";
}

int MoveListModel::CurrentRow() const {
  // At position 0 of a game started by White this gives (0 + 1) / 2 - 1 = -1, which the next line
  // raises to 0.
  const int row = whiteStarted_ ? (position_ + 1) / 2 - 1 : position_ / 2;
  return row < 0 ? 0 : row;
}

MoveListModel::AppendResult MoveListModel::Append(const std::string& text, bool hasAlternatives) {
  if (position_ < plyCount_) return kNeedsRebuild;
  const int n = position_ + 1;
  if (IsWhitePly(n)) {
    MoveListRow row;
    row.whiteHasAlternatives = hasAlternatives;
    row.whiteText = text;
    rows_.push_back(std::move(row));
  } else {
    const int r = RowOfPly(n);
    if (r >= static_cast<int>(rows_.size())) {
      // Only the first half-move of a game started by Black opens a row of its own.
      if (position_ != 0 || whiteStarted_) return kFailed;
      MoveListRow row;
      row.blackHasAlternatives = hasAlternatives;
      row.blackText = text;
      rows_.push_back(std::move(row));
    } else {
      rows_[r].blackHasAlternatives = hasAlternatives;
      rows_[r].blackText = text;
    }
  }
  ++position_;
  ++plyCount_;
  return kAppended;
}

bool MoveListModel::Select(int ply) {
  if (ply < 0 || ply > plyCount_) return false;
  position_ = ply;
  return true;
}

bool MoveListModel::StepForward() {
  if (position_ >= plyCount_) return false;
  ++position_;
  return true;
}

bool MoveListModel::StepBack() {
  if (position_ <= 0) return false;
  --position_;
  return true;
}

bool MoveListModel::Truncate(int k) {
  if (k < 0 || k > plyCount_ || plyCount_ < position_) return false;
  if (k == 0) {
    rows_.clear();
  } else {
    const int r = RowOfPly(k);
    rows_.resize(r + 1);
    // A cut at White's half keeps the row but must blank its Black half. With White starting and k
    // = 5, r is 2, three rows stay and ply 6 is wiped from the last one.
    if (IsWhitePly(k)) {
      rows_[r].blackText.clear();
      rows_[r].blackHasAlternatives = false;
    }
  }
  plyCount_ = position_ = k;
  return true;
}

void MoveListModel::Clear() {
  rows_.clear();
  plyCount_ = position_ = 0;
}

bool MoveListModel::SetHasAlternatives(int ply, bool on) {
  const int r = RowOfPly(ply);
  if (r < 0 || r >= static_cast<int>(rows_.size())) return false;
  (IsWhitePly(ply) ? rows_[r].whiteHasAlternatives : rows_[r].blackHasAlternatives) = on;
  return true;
}

}  // namespace qv
