// Every command the play rooms' menus and keys offer reaches a handler: the
// commands all rooms share, the play rooms' own, or the main frame's.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <memory>
#include <set>
#include <string>

#include "app/command_ids.h"
#include "game/ui/game_commands.h"
#include "platform/native_path.h"
#include "platform/qt/accelerators.h"
#include "shell/room_commands.h"
#include "shell/room_menus.h"

namespace qv {
namespace {

// The commands of a menu, its popups included.
void CollectMenuCommands(const QMenu* menu, std::set<int>& commands) {
  for (const QAction* action : menu->actions()) {
    if (const QMenu* popup = action->menu())
      CollectMenuCommands(popup, commands);
    else if (!action->isSeparator() && action->data().isValid())
      commands.insert(action->data().toInt());
  }
}

TEST(PlayRoomMenus, EveryCommandOfTheMenusAndKeysHasAHandler) {
  std::string text;
  ASSERT_TRUE(ReadWholeFile(std::string(QV_SOURCE_DIR) + "/data/Menus/menus.txt", text));
  std::string error;
  ASSERT_TRUE(ParseMenuResources(text, &error)) << error;
  std::set<int> commands;
  for (const int id : {kGameRoomMenu, kSetUpRoomMenu}) {
    std::unique_ptr<QMenu> menu(LoadRoomMenu(id));
    ASSERT_NE(menu, nullptr) << id;
    CollectMenuCommands(menu.get(), commands);
  }
  for (const Accelerator& key : LoadRoomAccelerators(kPlayRoomAccelerators))
    commands.insert(key.command);
  FreeMenuResources();
  ASSERT_GT(commands.size(), 100u);

  for (const int command : commands) {
    const bool handled = SharedRoomCommands().Handles(command) ||
                         GameRoomCommands().Handles(command) ||
                         command == kCommandExit;  // the main frame closes itself
    EXPECT_TRUE(handled) << NameOfCommand(command) << " (" << command << ") has no handler";
  }
}

}  // namespace
}  // namespace qv
