// The About box's scrolling text: 19 visible rows of 22 pixels moving up one
// pixel a step, a new row taken from the text every 22 steps. Rows of a text
// start with a code character:
//   C centred, L left, R right, T left from a fifth of the width in,
//   V the program's version (centred), P shows the named slide (empty line),
//   anything else: the whole row, left-aligned; an empty row is an empty line.
// A text that has run out (its last row has left the top) starts again.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

enum class CreditsAlign { kLeft, kCentre, kRight, kTab };

struct CreditsLine {
  std::string text;
  CreditsAlign align = CreditsAlign::kLeft;
  bool operator==(const CreditsLine&) const = default;
};

class CreditsScroller {
 public:
  static constexpr int kVisibleRows = 19;
  static constexpr int kRowHeight = 22;
  // Animation states.
  static constexpr int kStopped = 1;
  static constexpr int kRestarting = 4;
  static constexpr int kRunning = 8;

  // The version V rows show; a picture row's slide name goes to onPicture.
  std::string version;
  std::function<void(const std::string& slide)> onPicture;

  // Clears the rows and starts the text from its first row.
  void SetText(std::vector<std::string_view> rows);
  // One animation step (the 40 ms tick).
  void Tick();
  // Scrolls one pixel; true when the text has run out.
  bool Step();

  const std::array<CreditsLine, kVisibleRows>& Lines() const { return lines_; }
  int Offset() const { return offset_; }  // 0 down to -21
  int State() const { return state_; }
  std::size_t NextRow() const { return next_; }

  CreditsLine DecodeRow(std::string_view row);

 private:
  std::vector<std::string_view> rows_;
  std::array<CreditsLine, kVisibleRows> lines_;
  int offset_ = 0;
  std::size_t next_ = 0;
  int state_ = kStopped;
  int counter_ = 0;
};

}  // namespace qv
