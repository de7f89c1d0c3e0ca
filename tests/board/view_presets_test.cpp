/*
 * Moves view presets between the current board view and the user's layout file and checks both
 * ends. One view and one file serve the whole test, so the steps build on each other: defaults, a
 * negative stored size, a save and reload, then a locked preset.
 */
#include "board/view_presets.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/layout_file.h"
#include "app/users.h"
#include "board/board_view.h"
#include "board_fixture.h"
#include "platform/native_path.h"
#include "platform/profile_ini.h"

namespace qv {
namespace {

TEST(ViewPresets, ReadDefaultsAndKeepLockedPresets) {
  BoardFolder folder;
  auto user = std::make_unique<UserRecord>();
  // Four characters, so the terminating null is copied with the name.
  std::copy_n("Ann", 4, user->name.begin());
  ASSERT_NE(SetUserRecord(user.get()), 0);
  const std::string file = UserLayoutFile();
  ASSERT_FALSE(file.empty());
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());

  BoardView view(1, false);
  view.SelectBoardSet("Tiny");
  SetCurrentBoardView(&view);
  view.SetBoardSize(4000);
  ApplyViewPreset(5, true);  // no section: the defaults
  EXPECT_EQ(view.BoardSize(), 2720);

  ASSERT_TRUE(WriteProfileInt(file, "Preset_F3", "board_size", -5));
  view.SetBoardSize(4000);
  ApplyViewPreset(3, true);
  EXPECT_EQ(view.BoardSize(), 2720);

  view.SetBoardSize(3000);
  SaveViewPreset(6);
  EXPECT_EQ(GetProfileInt(file, "Preset_F6", "board_size", 0), 3000);
  // The fallback -1 differs from the expected 0, so a missing key fails here.
  EXPECT_EQ(GetProfileInt(file, "Preset_F6", "board_angle", -1), 0);
  view.SetBoardSize(1500);
  ApplyViewPreset(6, true);
  EXPECT_EQ(view.BoardSize(), 3000);

  ASSERT_TRUE(WriteProfileInt(file, "Preset_F6", "lock", 1));
  std::string before;
  ASSERT_TRUE(ReadWholeFile(file, before));
  // 4500 differs from the stored 3000, so a save that ignored the lock would change the file.
  view.SetBoardSize(4500);
  SaveViewPreset(6);
  std::string after;
  ASSERT_TRUE(ReadWholeFile(file, after));
  EXPECT_EQ(after, before);
  SetCurrentBoardView(nullptr);
}

}  // namespace
}  // namespace qv
