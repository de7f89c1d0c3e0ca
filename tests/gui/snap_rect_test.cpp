// The window library's one snap rectangle: placing replaces, removing leaves
// none, and a rectangle without area is no rectangle.
#include <gtest/gtest.h>

#include "gui/util/snap_rect.h"

namespace qv {
namespace {

TEST(SnapRectTest, PlacingReplacesTheOneRectangleAndRemovingLeavesNone) {
  RemoveSnapRect();
  EXPECT_FALSE(CurrentSnapRect().has_value());
  AddSnapRect({640, 467, 900, 498});
  AddSnapRect({10, 20, 30, 40});
  ASSERT_TRUE(CurrentSnapRect().has_value());
  EXPECT_EQ(*CurrentSnapRect(), (SnapRect{10, 20, 30, 40}));
  RemoveSnapRect();
  EXPECT_FALSE(CurrentSnapRect().has_value());
  RemoveSnapRect();
  EXPECT_FALSE(CurrentSnapRect().has_value());
}

TEST(SnapRectTest, ARectangleWithoutAreaLeavesNone) {
  // A bar without its back picture has no width.
  const SnapRect empty[] = {{640, 467, 640, 498}, {640, 498, 900, 498}, {900, 467, 640, 498}};
  for (const SnapRect& rect : empty) {
    AddSnapRect({0, 0, 1, 1});
    AddSnapRect(rect);
    EXPECT_FALSE(CurrentSnapRect().has_value()) << rect.left << "," << rect.top;
  }
  RemoveSnapRect();
}

}  // namespace
}  // namespace qv
