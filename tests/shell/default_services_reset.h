// Undoes InstallDefaultServices (shell/install_shell.h) after a fixture that
// wires the shell's own services: a later test in the same program must meet
// none of them (the game's message boxes and timers, the modal pause, the
// sound and login services), only what it installs itself.
#pragma once

#include "app/app_state.h"
#include "app/users.h"
#include "chess/variants.h"
#include "game/game_services.h"
#include "gui/sound/sound_services.h"
#include "platform/qt/modality.h"
#include "shell/login_dialogs.h"
#include "shell/main_frame.h"
#include "shell/main_loop.h"
#include "shell/play_rooms.h"
#include "shell/room_commands.h"
#include "shell/room_system.h"
#include "shell/startup.h"
#include "shell/window_slots.h"

namespace qv {

inline void ResetDefaultServices() {
  SetStartupServices({});
  SetPlayRoomServices({});
  SetRoomServices({});
  SetWindowTableHooks({});
  SetMainFrameServices({});
  SetRoomCommandServices({});
  SetMainLoopHooks({});
  SetUserHooks({});
  SetAppStateHooks({});
  SetModalPauseHook({});
  Services() = GameServices{};
  TheSoundServices() = SoundServices{};
  TheLoginServices() = LoginServices{};
  SetVariantServices({});
}

}  // namespace qv
