// The stand-ins of the animation layer: indexes outside the mini-game square
// list give nothing, and a new 3D menu's flags.
#include <gtest/gtest.h>

#include "anim3d/font_list.h"
#include "anim3d/menu3d.h"
#include "anim3d/mini_game_square_list.h"

namespace qv {
namespace {

TEST(Anim3D, IndexesOutsideTheSquareListGiveNothing) {
  MiniGameSquareList squares;
  squares.Set({0x0134, 0x0277});
  const std::pair<int, int> cases[] = {{0, 0x0134}, {1, 0x0277}, {2, 0}, {-1, 0}, {99, 0}};
  for (const auto& [index, entry] : cases)
    EXPECT_EQ(squares.At(index), entry) << index;
  EXPECT_EQ(MiniGameSquareList().At(0), 0);
}

// A new menu draws the board's reflection and waits for the board to draw it.
TEST(Anim3D, ANewMenuShowsTheReflectionAndIsNotDrawnByTheBoard) {
  Menu3D menu(nullptr, "", "menu.dat", nullptr, "startroom", "menu3D", 0x28000000);
  EXPECT_TRUE(menu.GetReflection());
  EXPECT_FALSE(menu.DrawnByBoard());
  menu.SetReflection(false);
  menu.SetDrawnByBoard(true);
  EXPECT_FALSE(menu.GetReflection());
  EXPECT_TRUE(menu.DrawnByBoard());
}

}  // namespace
}  // namespace qv
