// The arithmetic that keeps the tool windows in the main window: a table of
// frames as the default layouts make them and the sizes a user gives them.
#include "app/tool_window_place.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace qv {

bool operator==(const MessageRect& a, const MessageRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::ostream& operator<<(std::ostream& out, const MessageRect& r) {
  return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

TEST(ToolWindowPlace, KeepInsideMovesInAndCutsOnlyWhatReachesOut) {
  const MessageRect client{5, 50, 1019, 740};  // the game room at 1024 x 768
  const struct {
    const char* what;
    MessageRect window;
    MessageRect fitted;
  } kCases[] = {
      {"inside stays", {659, 50, 1019, 395}, {659, 50, 1019, 395}},
      {"past the right edge", {900, 100, 1320, 460}, {599, 100, 1019, 460}},
      {"15 px past the left edge", {-10, 200, 410, 560}, {5, 200, 425, 560}},
      {"above the client", {300, 0, 700, 300}, {300, 50, 700, 350}},
      {"past the bottom", {579, 464, 1019, 900}, {579, 304, 1019, 740}},
      {"taller than the client", {100, 20, 400, 900}, {100, 50, 400, 740}},
      {"wider and off to the left", {-2000, 60, 1200, 100}, {5, 60, 1019, 100}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(KeepInside(c.window, client), c.fitted);
  }
  // Without a client area (no frame yet) a place is left as it is.
  EXPECT_EQ(KeepInside({-50, -50, 10, 10}, MessageRect{}), (MessageRect{-50, -50, 10, 10}));
}

TEST(ToolWindowPlace, PanelsFollowTheClientAreaToTheEdgesTheyStandBy) {
  // The game room's client area at 1024 x 768, then maximised, made smaller,
  // moved, and the panels of its layout.
  const MessageRect from{5, 50, 1019, 740};
  const MessageRect status{659, 50, 1019, 395};
  const MessageRect thinking{659, 395, 1019, 740};
  const MessageRect leftNote{20, 600, 300, 700};
  const struct {
    const char* what;
    MessageRect to;
    MessageRect status, thinking, leftNote;
  } kCases[] = {
      {"same place", from, status, thinking, leftNote},
      {"moved by 100, 20",
       {105, 70, 1119, 760},
       {759, 70, 1119, 415},
       {759, 415, 1119, 760},
       {120, 620, 400, 720}},
      // Maximised on 1280 x 1024: right edge kept, the column fills the height.
      {"maximised",
       {0, 48, 1280, 1000},
       {920, 48, 1280, 524},
       {920, 524, 1280, 1000},
       {15, 807, 295, 945}},
      // Narrower and lower (a frame of 900 x 700): the board shrinks with the
      // height, the panels stay right of it and give up width at the edge.
      {"narrower",
       {5, 50, 891, 672},
       {595, 50, 891, 361},
       {595, 361, 891, 672},
       {20, 546, 300, 636}},
      // Smaller than the panels' width: they stay inside, cut to the width.
      {"narrow", {0, 40, 300, 400}, {0, 40, 300, 220}, {0, 220, 300, 400}, {15, 327, 295, 379}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FollowClient(status, from, c.to), c.status);
    EXPECT_EQ(FollowClient(thinking, from, c.to), c.thinking);
    EXPECT_EQ(FollowClient(leftNote, from, c.to), c.leftNote);
    // Whatever the size, the two panels still meet without a gap.
    EXPECT_EQ(FollowClient(status, from, c.to).bottom, FollowClient(thinking, from, c.to).top);
  }
  // No old client area: the window is only kept inside the new one.
  EXPECT_EQ(FollowClient({900, 0, 1300, 100}, MessageRect{}, from),
            (MessageRect{619, 50, 1019, 150}));
}

TEST(ToolWindowPlace, AWindowBelowTheColumnsTopPanelCoversNeitherBoardNorPanel) {
  const MessageRect client{5, 50, 1019, 740};
  const MessageRect status{659, 50, 1019, 395};
  EXPECT_EQ(BelowPanel(status, client, 420), (MessageRect{659, 395, 1019, 740}));
  // No panel: the right-hand part of the client.
  EXPECT_EQ(BelowPanel(MessageRect{}, client, 420), (MessageRect{599, 50, 1019, 740}));
  // A panel reaching to the bottom leaves a strip of one pixel, inside.
  EXPECT_EQ(BelowPanel({659, 50, 1019, 800}, client, 420), (MessageRect{659, 739, 1019, 740}));
}

}  // namespace
}  // namespace qv
