// The window library's one snap rectangle: the screen rectangle that the
// room's shortcut bar covers while it shows. Placing a rectangle replaces the
// one before; removing it leaves none. GUI thread only.
#pragma once

#include <optional>

namespace qv {

// Screen pixels; right and bottom lie just outside.
struct SnapRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const SnapRect&) const = default;
};

// Replaces the snap rectangle. One without area (right <= left or
// bottom <= top) leaves none.
void AddSnapRect(const SnapRect& rect);
void RemoveSnapRect();
// The snap rectangle; none when none is placed.
std::optional<SnapRect> CurrentSnapRect();

}  // namespace qv
