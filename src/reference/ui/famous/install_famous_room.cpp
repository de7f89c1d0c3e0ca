/*
 * Chains the list window onto the start-up's hooks: each wrapper calls the hook it found, if any,
 * and then makes or destroys the window. InstallFamousRoom must therefore run once, after the
 * hooks it wraps are set.
 */
#include "reference/ui/famous/install_famous_room.h"

#include "reference/ui/famous/classic_games_window.h"
#include "reference/ui/famous/famous_room.h"
#include "shell/main_frame.h"
#include "shell/startup.h"
#include "shell/window_slots.h"

namespace qv {

void InstallFamousRoom() {
  InstallFamousRoomHandlers();
  StartupServices& startup = TheStartupServices();
  startup.createToolWindows = [create = startup.createToolWindows] {
    if (create) create();
    CreateClassicGamesWindow(WindowBySlot(kMainFrameSlot));
  };
  startup.destroyToolWindows = [destroy = startup.destroyToolWindows] {
    if (destroy) destroy();
    DestroyClassicGamesWindow();
  };
  TheMainFrameServices().enableClassicGamesWindow = EnableClassicGamesWindow;
}

}  // namespace qv
