#include "game/ui/game_ui.h"

#include "app/shell/main_frame.h"
#include "app/shell/room_system.h"
#include "game/ui/game_commands.h"

namespace qv {

void InstallGameUi() {
  // The play rooms' game commands come after the room's own handler and
  // before the shared room commands.
  MainFrameServices& frame = TheMainFrameServices();
  frame.handleRoomCommand = [shared = frame.handleRoomCommand](QWidget* window, int command,
                                                               std::intptr_t parameter) {
    const int room = CurrentRoomId();
    if ((room == kRoomGame || room == kRoomSetupBoard) &&
        HandleGameCommand(window, command, parameter) != 0)
      return 1;
    return shared ? shared(window, command, parameter) : 0;
  };
}

}  // namespace qv
