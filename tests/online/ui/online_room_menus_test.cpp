/*
 * Checks the menus and accelerator keys of two rooms against the menu text that ships with the
 * program. That text is read from the source tree and parsed into resources the menu and
 * accelerator loaders draw on, so parsing has to come first and the resources are freed last. One
 * room's menu must also hold a set of commands that the other's must lack.
 */
#include <gtest/gtest.h>

#include <QMenu>
#include <memory>
#include <string>

#include "../../gui/qt_test_app.h"
#include "app/command_ids.h"
#include "platform/native_path.h"
#include "platform/qt/accelerators.h"
#include "shell/room_menus.h"

namespace qv {
namespace {

std::string ShippedRoomMenus() {
  std::string text;
  ReadWholeFile(std::string(QV_SOURCE_DIR) + "/data/Menus/menus.txt", text);
  return text;
}

// A linear search that takes the first match; 0 stands for a key the table lacks, so a missing
// entry shows as a mismatch with the expected command.
int CommandOfKey(const AcceleratorTable& table, QKeyCombination key) {
  for (const Accelerator& entry : table)
    if (entry.key == key) return entry.command;
  return 0;
}

// Both rooms' menus carry the commands of the room's command table; the
// service's own commands are in the online room's alone.
TEST(OnlineRoomMenus, BothRoomsOfferTheirCommandsAndKeys) {
  ASSERT_TRUE(ParseMenuResources(ShippedRoomMenus()));
  const int shared[] = {kCommandCreateOnlineGame, kCommandGetGame,      kCommandLeaveBoard,
                        kCommandConnect,          kCommandRematch,      kCommandResign,
                        kCommandOfferDraw,        kCommandTakeBackMove, kCommandToolWindow22,
                        kCommandToolWindow23,     kCommandToolWindow20, kCommandToolWindow21};
  const int serviceOnly[] = {kCommandModifyUserInfo, kCommandChangeUser, kCommandChangeLobby,
                             kCommandTournamentArea, kCommandCreateClan, kCommandToolWindow29};
  for (int id : {21, 44}) {
    std::unique_ptr<QMenu> menu(LoadRoomMenu(id));
    ASSERT_NE(menu, nullptr) << id;
    for (int command : shared)
      EXPECT_NE(FindMenuCommand(menu.get(), command), nullptr) << id << " " << command;
    // Comparing with id == 21 checks both ways: menu 21 must hold these commands and menu 44 must
    // lack them.
    for (int command : serviceOnly)
      EXPECT_EQ(FindMenuCommand(menu.get(), command) != nullptr, id == 21) << id << " " << command;
  }
  for (int id : {34, 45}) {
    const AcceleratorTable keys = LoadRoomAccelerators(id);
    EXPECT_EQ(CommandOfKey(keys, Qt::CTRL | Qt::Key_N), kCommandCreateOnlineGame) << id;
    EXPECT_EQ(CommandOfKey(keys, Qt::CTRL | Qt::Key_G), kCommandGetGame) << id;
    EXPECT_EQ(CommandOfKey(keys, Qt::CTRL | Qt::Key_M), kCommandToolWindow22) << id;
    EXPECT_EQ(CommandOfKey(keys, Qt::CTRL | Qt::Key_Y), kCommandToolWindow23) << id;
  }
  FreeMenuResources();
}

}  // namespace
}  // namespace qv
