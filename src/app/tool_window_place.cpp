#include "app/tool_window_place.h"

#include <algorithm>
#include <cmath>

namespace qv {
namespace {

// One axis of KeepInside: the span [low, high) moved into [min, max), cut
// where it is longer.
void FitSpan(int& low, int& high, int min, int max) {
  const int length = std::min(high - low, max - min);
  low = std::clamp(low, min, max - length);
  high = low + length;
}

// A coordinate's share of the old span carried to the new one, to the
// nearest pixel.
int Rescale(int value, int fromLow, int fromHigh, int toLow, int toHigh) {
  const double share = static_cast<double>(value - fromLow) / (fromHigh - fromLow);
  return toLow + static_cast<int>(std::lround(share * (toHigh - toLow)));
}

}  // namespace

bool IsEmptyRect(const MessageRect& rect) {
  return rect.right <= rect.left || rect.bottom <= rect.top;
}

MessageRect KeepInside(const MessageRect& window, const MessageRect& client) {
  if (IsEmptyRect(client)) return window;
  MessageRect fitted = window;
  FitSpan(fitted.left, fitted.right, client.left, client.right);
  FitSpan(fitted.top, fitted.bottom, client.top, client.bottom);
  return fitted;
}

MessageRect FollowClient(const MessageRect& window, const MessageRect& from,
                         const MessageRect& to) {
  if (IsEmptyRect(from) || IsEmptyRect(to)) return KeepInside(window, to);
  MessageRect moved = window;
  // Across: a window in the left half keeps its distance to the left side.
  // One in the right half stands beside the board, which the room scales
  // with the client's height: it keeps its distance to the right side, or
  // moves as far right as the board grows, whichever is farther, and gives up
  // width rather than cover the board where the client is narrower.
  const int width = window.right - window.left;
  if (window.left + window.right > from.left + from.right) {
    const double scale = static_cast<double>(to.bottom - to.top) / (from.bottom - from.top);
    const int anchored = window.left + (to.right - from.right);
    const int scaled = to.left + static_cast<int>(std::lround((window.left - from.left) * scale));
    moved.left = std::max(anchored, scaled);
    moved.right = std::min(moved.left + width, to.right);
    if (moved.right <= moved.left) moved.right = moved.left + width;
  } else {
    moved.left += to.left - from.left;
    moved.right += to.left - from.left;
  }
  // Down: the share of the height.
  moved.top = Rescale(window.top, from.top, from.bottom, to.top, to.bottom);
  moved.bottom = Rescale(window.bottom, from.top, from.bottom, to.top, to.bottom);
  if (moved.bottom <= moved.top) moved.bottom = moved.top + 1;
  return KeepInside(moved, to);
}

MessageRect BelowPanel(const MessageRect& panel, const MessageRect& client, int width) {
  if (IsEmptyRect(panel))
    return KeepInside({client.right - width, client.top, client.right, client.bottom}, client);
  return KeepInside(
      {panel.left, std::min(panel.bottom, client.bottom - 1), client.right, client.bottom}, client);
}

}  // namespace qv
