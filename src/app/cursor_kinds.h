// The kinds of mouse cursor: the index of each in the cursor table of
// gui/dialogs/cursor_manager.h. Long operations bracket their work with
// kCursorBusy and kCursorArrow.
#pragma once

namespace qv {

inline constexpr int kCursorKindCount = 30;

enum CursorKind : int {
  kCursorBusy = 0,
  kCursorBlank = 1,
  kCursorArrow = 2,
  kCursorSmallHand = 3,
  kCursorSmallGrab = 4,
  kCursorMediumHand = 5,
  kCursorMediumGrab = 6,
  kCursorLargeHand = 7,
  kCursorLargeGrab = 8,
  kCursorMoveBoard = 9,
  kCursorSizeBoard = 10,
  kCursorRotateBoardLR = 11,
  kCursorRotateBoardUD = 12,
  kCursorPerspectiveBoard = 13,
  kCursorAppStarting = 14,
  kCursorPipette = 15,
  kCursorRedCross = 16,
  kCursorWhitePawn = 17,  // 17-22 white pawn, knight, bishop, rook, queen, king
  kCursorBlackPawn = 23,  // 23-28 black pawn ... king
  kCursorSizeNS = 29,
};

}  // namespace qv
