// Where a tool window stands within the main window's client area. The
// layouts give places in screen coordinates, made for one desktop and one
// frame size; the window table keeps every tool window within the client area
// with these, and carries the windows along when the frame is sized or
// maximised. Plain arithmetic on rectangles (right and bottom exclusive).
#pragma once

#include "platform/app_messages.h"

namespace qv {

bool IsEmptyRect(const MessageRect& rect);

// The window's rectangle moved into the client rectangle as far as needed, and
// cut to the client's width or height where it is larger. An empty client
// leaves the window as it is.
MessageRect KeepInside(const MessageRect& window, const MessageRect& client);

// Where a tool window goes when the client rectangle changes from `from` to
// `to`. Across, a window in the left half keeps its distance to the left
// side; one in the right half (the panels beside the board, which the room
// scales with the client's height) keeps its distance to the right side or
// moves as far right as the board grows, whichever is farther, and is cut at
// the right side rather than moved back over the board. Down, its top and
// bottom keep their share of the client's height, so that the panels stacked
// in a column fill it again. The result is kept inside `to`.
MessageRect FollowClient(const MessageRect& window, const MessageRect& from, const MessageRect& to);

// The place of a window that shares the column of panels right of the board
// with the panel at the column's top (Game Status): the column's width, from
// that panel's bottom to the client's bottom, so that it covers neither the
// board nor the panel. Without the panel (an empty rectangle), the right-hand
// `width` pixels of the client. Kept inside the client either way.
MessageRect BelowPanel(const MessageRect& panel, const MessageRect& client, int width);

}  // namespace qv
