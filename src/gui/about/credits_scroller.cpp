/*
 * Moves a window of decoded lines over the rows of a text. Tick drives a small state machine
 * around Step, which shifts the lines and decodes a row as it enters at the bottom. The rows are
 * views, so their characters must outlive the scroller's use of them.
 */
#include "gui/about/credits_scroller.h"

#include <algorithm>

namespace qv {

void CreditsScroller::SetText(std::vector<std::string_view> rows) {
  rows_ = std::move(rows);
  lines_.fill(CreditsLine{});
  offset_ = 0;
  next_ = 0;
  counter_ = 0;
  state_ = kRestarting;
}

CreditsLine CreditsScroller::DecodeRow(std::string_view row) {
  if (row.empty()) return {};
  std::string_view rest = row.substr(1);
  while (!rest.empty() && rest.front() == ' ')
    rest.remove_prefix(1);
  switch (row.front()) {
    case 'C':
    case 'c':
      return {std::string(rest), CreditsAlign::kCentre};
    case 'L':
    case 'l':
      return {std::string(rest), CreditsAlign::kLeft};
    case 'R':
    case 'r':
      return {std::string(rest), CreditsAlign::kRight};
    case 'T':
    case 't':
      return {std::string(rest), CreditsAlign::kTab};
    case 'V':
    case 'v':
      return {version, CreditsAlign::kCentre};
    case 'P':
    case 'p':
      // Called as the row enters at the bottom, so the picture changes before the lines after it
      // appear.
      if (onPicture) onPicture(std::string(rest));
      return {};
    default:
      return {std::string(row), CreditsAlign::kLeft};
  }
}

bool CreditsScroller::Step() {
  // The offset runs from 0 to -21; at -22 the lines move up one place and it returns to 0, so the
  // picture does not jump.
  if (--offset_ <= -kRowHeight) {
    std::rotate(lines_.begin(), lines_.begin() + 1, lines_.end());
    lines_.back() = next_ < rows_.size() ? DecodeRow(rows_[next_++]) : CreditsLine{};
    offset_ += kRowHeight;
  }
  // Out once every row has been taken and the last one has left the top: a
  // short text or one with empty rows must not start again under itself.
  return next_ >= rows_.size() && std::all_of(lines_.begin(), lines_.end(),
                                              [](const CreditsLine& l) { return l.text.empty(); });
}

void CreditsScroller::Tick() {
  switch (state_) {
    case kRestarting:
      Step();
      // Twenty steps from offset 0 reach -20, before the first row is taken, so only an empty text
      // stops here.
      if (++counter_ % 20 == 0) state_ = next_ < rows_.size() ? kRunning : kStopped;
      break;
    case kRunning:
      if (Step()) {
        next_ = 0;
        counter_ = 0;
        state_ = kRestarting;
      }
      break;
    default:
      break;
  }
}

}  // namespace qv
