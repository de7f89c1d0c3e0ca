/*
 * Checks the sizes, thresholds and positions of the status window's layout, which is worked out on
 * a StatusLayout without any window. SampleLayout fills in the box sizes and calls
 * ComputeStatusMetrics; ArrangeStatus then picks a layout kind from width and height and writes
 * positions and shown flags back into the same struct. Many expected numbers are sums of the
 * sample sizes and the gaps between boxes.
 */
#include "board/panels/status_layout.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

void Size(PanelBox& b, int w, int h) {
  b.width = w;
  b.height = h;
}

StatusLayout SampleLayout() {
  StatusLayout l;
  for (PlayerPanelBoxes* p : {&l.white, &l.black}) {
    Size(p->name, 60, 16);
    Size(p->rating, 40, 16);
    p->ratingEmpty = false;
    Size(p->clock, 90, 30);
    Size(p->timeControl, 80, 16);
    Size(p->portrait, 76, 97);
    Size(p->marker, 18, 18);
  }
  l.buttonWidth = 24;
  l.buttonHeight = 20;
  l.lineHeight = 16;
  // Has to follow the sizes above, from which fullHeight and oneLineHeight are computed.
  ComputeStatusMetrics(l);
  return l;
}

TEST(StatusLayoutTest, MetricsAndRequiredRoom) {
  StatusLayout l = SampleLayout();
  // m = 18, g = 18 + 30 + 16 + 4 = 68, f = min(97, 68) + 8 = 76.
  EXPECT_EQ(l.fullHeight, 152);
  EXPECT_EQ(l.oneLineHeight, 60);
  // Side: 76 + 4 + 18 + max(60 + 44, 80, 90) = 202; both sides: + 16.
  EXPECT_EQ(PanelsRequiredWidth(l, 0xFFFF), 218);
  EXPECT_EQ(PanelsRequiredHeight(l, 0xFFFF), 2 * 97 + 16);
  // Each byte of the mask stands for one player. 0xFD lacks the portrait's bit 0x02, so the height
  // falls from 97 to 62, the name, clock and time control stacked: 16 + 30 + 16.
  EXPECT_EQ(PanelsRequiredHeight(l, 0xFDFD), 2 * 62 + 16);
  EXPECT_EQ(PanelsRequiredHeight(l, 0x3D00), 62 + 8);
  EXPECT_EQ(PanelsRequiredHeight(l, 0), 0);
  l.clocksOff = true;
  EXPECT_EQ(PanelsRequiredHeight(l, 0xFDFD), 2 * 18 + 16);
  // PanelsRequiredHeight follows clocksOff at once, but fullHeight is stored and has to be
  // computed again.
  ComputeStatusMetrics(l);
  EXPECT_EQ(l.fullHeight, 2 * (18 + 4 + 8));
}

// The limits belong to the larger layout: 60 is oneLineHeight and already gives two lines, 152 is
// fullHeight and already gives the full one. At 300 by 260 the portraits take 210, which would
// leave the list 260 - 20 - 210 - 4 = 26, less than two lines of 16.
TEST(StatusLayoutTest, HeightChoosesTheLayout) {
  struct Case {
    int width, height;
    StatusLayoutKind kind;
    bool list, portraits;
  } cases[] = {
      {300, 40, StatusLayoutKind::kOneLine, false, false},
      {300, 59, StatusLayoutKind::kOneLine, false, false},
      {300, 60, StatusLayoutKind::kTwoLines, false, false},
      {300, 151, StatusLayoutKind::kTwoLines, false, false},
      {300, 152, StatusLayoutKind::kFull, false, false},
      {300, 260, StatusLayoutKind::kFull, false, true},  // portraits first, no room left
      {200, 300, StatusLayoutKind::kFull, true, false},  // too narrow for portraits
      {300, 400, StatusLayoutKind::kFull, true, true},
      {170, 400, StatusLayoutKind::kFull, false, false},  // narrower than 7 buttons + 8
  };
  for (const auto& c : cases) {
    StatusLayout l = SampleLayout();
    ArrangeStatus(l, c.width, c.height, false);
    EXPECT_EQ(l.kind, c.kind) << c.width << "x" << c.height;
    EXPECT_EQ(l.listShown, c.list) << c.width << "x" << c.height;
    EXPECT_EQ(l.white.portrait.shown, c.portraits) << c.width << "x" << c.height;
    EXPECT_EQ(l.buttons[0].shown, c.list);
  }
}

TEST(StatusLayoutTest, FullLayoutPlacesButtonsListAndPanels) {
  StatusLayout l = SampleLayout();
  l.numberColumnWidth = 30;
  l.moveColumnWidth = 40;
  ArrangeStatus(l, 300, 400, false);
  // Top is Black when White is at the bottom.
  EXPECT_EQ(l.black.portrait.y, 4);
  // The marker follows the portrait at 4 + 76 + 4 = 84, and the name follows the marker at 84 + 18
  // + 4 = 106.
  EXPECT_EQ(l.black.marker.x, 84);
  EXPECT_EQ(l.black.name.x, 106);
  EXPECT_EQ(l.black.clock.y, l.black.name.Bottom());
  EXPECT_EQ(l.black.timeControl.y, l.black.clock.Bottom());
  const int t = 97 + 8;
  EXPECT_EQ(l.buttons[0].y, t);
  EXPECT_EQ(l.buttons[0].x, 0);
  EXPECT_EQ(l.buttons[6].Right(), 300);  // the gaps add up to the extra width
  for (int i = 1; i < 7; ++i)
    EXPECT_GE(l.buttons[i].x, l.buttons[i - 1].Right());
  EXPECT_EQ(l.list.y, t + 24);
  // The list takes what is left, 166, and runs from 129 to 295; White's portrait then starts at
  // 299 and ends 4 above the bottom.
  EXPECT_EQ(l.list.height, 400 - 20 - 210 - 4);
  EXPECT_EQ(l.white.portrait.y, l.list.Bottom() + 4);
  // Columns: g = (300 - 30 - 80) / 3 = 63.
  EXPECT_EQ(l.whiteColumnX, 93);
  EXPECT_EQ(l.blackColumnX, 30 + 40 + 126);
  // Flipped: White on top.
  StatusLayout f = SampleLayout();
  f.whiteOnBottom = false;
  ArrangeStatus(f, 300, 400, false);
  EXPECT_LT(f.white.portrait.y, f.black.portrait.y);
}

TEST(StatusLayoutTest, LowLayoutsDropElementsByWidth) {
  StatusLayout l = SampleLayout();
  ArrangeStatus(l, 700, 100, false);  // two lines, everything fits
  EXPECT_TRUE(l.white.rating.shown && l.white.clock.shown && l.white.timeControl.shown);
  EXPECT_EQ(l.white.clock.x, l.black.clock.x);
  EXPECT_LT(l.black.name.y, l.white.name.y);
  // The same struct is arranged again, so flags set by the wide call have to be cleared.
  ArrangeStatus(l, 160, 100, false);
  EXPECT_FALSE(l.white.clock.shown);
  EXPECT_FALSE(l.white.timeControl.shown);

  StatusLayout one = SampleLayout();
  ArrangeStatus(one, 900, 40, false);  // one line, bottom player (White) first
  EXPECT_TRUE(one.black.timeControl.shown);
  EXPECT_EQ(one.white.marker.x, 4);
  EXPECT_EQ(one.black.marker.x, one.white.timeControl.Right() + 4);
  ArrangeStatus(one, 500, 40, false);  // S2 = 2 * 168 + 24 = 360 fits, S3 = 32 + 2 * 292 does not
  EXPECT_TRUE(one.white.clock.shown);
  EXPECT_FALSE(one.white.timeControl.shown);

  StatusLayout off = SampleLayout();
  off.clocksOff = true;
  ComputeStatusMetrics(off);
  for (int h : {30, 45, 400}) {
    ArrangeStatus(off, 900, h, false);
    EXPECT_FALSE(off.white.clock.shown || off.black.clock.shown || off.white.timeControl.shown)
        << h;
  }
}

TEST(StatusLayoutTest, ListOnlyCompactAndCorrespondence) {
  StatusLayout l = SampleLayout();
  l.listOnlyGame = true;
  ArrangeStatus(l, 300, 50, false);
  EXPECT_EQ(l.kind, StatusLayoutKind::kListOnly);
  EXPECT_TRUE(l.listShown);
  EXPECT_FALSE(l.white.name.shown || l.black.marker.shown);
  EXPECT_EQ(l.list.y, 28);
  // Below y = 28 only 22 of the 50 are left, yet the list keeps the height of two 16-high lines.
  EXPECT_EQ(l.list.height, 32);

  StatusLayout c = SampleLayout();
  // The last argument forces the compact layout at a size that would otherwise give the full one.
  ArrangeStatus(c, 300, 400, true);
  EXPECT_EQ(c.kind, StatusLayoutKind::kCompact);
  EXPECT_FALSE(c.listShown || c.white.portrait.shown);
  EXPECT_TRUE(c.white.clock.shown && c.black.name.shown);
  EXPECT_EQ(StatusCompactHeight(c), 16 + 16 + 22);

  StatusLayout corr = SampleLayout();
  corr.correspondence = true;
  corr.whiteIsLocal = true;
  ArrangeStatus(corr, 300, 400, false);
  // A correspondence game leaves room for the indicator: the name starts 24 after the marker
  // instead of 4 in the full layout, and 28 after it in the one-line layout.
  EXPECT_EQ(corr.white.name.x, corr.white.marker.Right() + 24);
  EXPECT_TRUE(corr.white.indicator.shown);
  EXPECT_FALSE(corr.black.indicator.shown);
  ArrangeStatus(corr, 900, 40, false);
  EXPECT_EQ(corr.white.name.x, corr.white.marker.Right() + 28);
}

}  // namespace
}  // namespace qv
