#include "drills/ui/puzzles/install_puzzle_room.h"

#include "app/users.h"
#include "drills/ui/puzzles/puzzle_info_panel.h"
#include "drills/ui/puzzles/puzzle_room.h"
#include "shell/startup.h"
#include "shell/window_slots.h"

namespace qv {

void InstallPuzzleRoom() {
  InstallPuzzleRoomHandlers();
  // The Puzzle Info panel is made with the tool windows and goes with them.
  StartupServices& startup = TheStartupServices();
  startup.createToolWindows = [create = startup.createToolWindows] {
    if (create) create();
    CreatePuzzleInfoPanel(WindowBySlot(kMainFrameSlot));
  };
  startup.destroyToolWindows = [destroy = startup.destroyToolWindows] {
    if (destroy) destroy();
    DestroyPuzzleInfoPanel(ThePuzzleInfoPanel());
  };
  // Each user's remembered puzzle type is the checked button.
  UserHooks& users = TheUserHooks();
  users.afterLogIn = [previous = users.afterLogIn] {
    if (previous) previous();
    SyncPuzzleTypeButton();
  };
}

}  // namespace qv
