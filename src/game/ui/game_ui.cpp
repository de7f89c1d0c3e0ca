#include "game/ui/game_ui.h"

#include "app/app_state.h"
#include "app/shell/room_system.h"
#include "game/personality_list.h"

namespace qv {

void InstallGameUi() {
  // The personality list asks the room system for the current room, and the
  // settings load and save its filter switches with the user's other settings.
  SetPersonalityListHooks({[] { return CurrentRoomId(); }});
  AppStateHooks hooks = TheAppStateHooks();
  hooks.loadPersonalityFilters = LoadPersonalityFilters;
  hooks.savePersonalityFilters = SavePersonalityFilters;
  SetAppStateHooks(std::move(hooks));
}

}  // namespace qv
