#include "mentor/coach/install_coach.h"

#include "board/room_wallpaper.h"
#include "mentor/coach/coach_panel.h"
#include "mentor/coach/coach_report.h"
#include "mentor/coach/colour_picker.h"
#include "shell/startup.h"

namespace qv {

void InstallCoach() {
  TheWallpaperHooks().pickColor = [](QWidget* owner, std::uint32_t& colour) {
    return ChooseColour(owner, colour) == 1;
  };
  // The report and the panel come after the game's own panels.
  StartupServices& startup = TheStartupServices();
  startup.createToolWindows = [create = startup.createToolWindows] {
    if (create) create();
    CreateCoachReport();
    CreateCoachPanel();
  };
  startup.destroyToolWindows = [destroy = startup.destroyToolWindows] {
    if (destroy) destroy();
    DestroyCoachReport();
    DestroyCoachPanel();
  };
}

}  // namespace qv
