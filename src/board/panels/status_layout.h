// Geometry of the Game Status window: which elements each client size shows and
// where. Sizes come in with the panels' contents; positions and shown flags go out.
#pragma once

#include <array>

namespace qv {

struct PanelBox {
  int x = 0, y = 0, width = 0, height = 0;
  bool shown = false;
  int Right() const { return x + width; }
  int Bottom() const { return y + height; }
};

struct PlayerPanelBoxes {
  PanelBox name, rating, clock, timeControl, portrait, marker, indicator;
  bool ratingEmpty = true;
};

// Element masks, White in the low byte and Black in the high byte.
enum : int {
  kMaskName = 0x1,
  kMaskPortrait = 0x2,
  kMaskMarker = 0x4,
  kMaskRating = 0x8,
  kMaskTimeControl = 0x10,
  kMaskClock = 0x20,
};

enum class StatusLayoutKind { kCompact, kListOnly, kFull, kTwoLines, kOneLine };

struct StatusLayout {
  PlayerPanelBoxes white, black;
  StatusLayoutKind kind = StatusLayoutKind::kFull;
  bool clocksOff = false;
  bool correspondence = false;
  bool listOnlyGame = false;  // a game without players (library room)
  bool whiteOnBottom = true;
  bool whiteIsLocal = false;  // the local account plays White (correspondence indicator)
  int buttonWidth = 24, buttonHeight = 20, lineHeight = 16;
  int numberColumnWidth = 30, moveColumnWidth = 40;
  int fullHeight = 0, oneLineHeight = 0;
  // Results of Arrange:
  bool listShown = false;
  PanelBox list;
  std::array<PanelBox, 7> buttons{};
  int whiteColumnX = 0, blackColumnX = 0;
};

// The two height thresholds, from Black's element sizes.
void ComputeStatusMetrics(StatusLayout& l);
int PanelsRequiredWidth(const StatusLayout& l, int mask);
int PanelsRequiredHeight(const StatusLayout& l, int mask);
// Lays the window out for a client size; compact selects the compact form.
void ArrangeStatus(StatusLayout& l, int width, int height, bool compact);
// Columns of the move list for a list client width.
void PlaceMoveListColumns(StatusLayout& l, int listClientWidth);
// The x of the gaps between seven buttons: the i-th of n shares of extra.
int ShareOfExtraGap(int extra, int parts, int i);
// Height of the compact form from the two name heights.
int StatusCompactHeight(const StatusLayout& l);

}  // namespace qv
