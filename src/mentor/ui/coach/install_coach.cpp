#include "mentor/ui/coach/install_coach.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "board/room_wallpaper.h"
#include "database/engine/position_move_stats.h"
#include "mentor/ui/coach/coach_panel.h"
#include "mentor/ui/coach/coach_report.h"
#include "mentor/ui/coach/colour_picker.h"
#include "shell/startup.h"

namespace qv {

void InstallCoach() {
  TheWallpaperHooks().pickColor = [](QWidget* owner, std::uint32_t& colour) {
    return ChooseColour(owner, colour) == 1;
  };
  // The database's move statistics finish on their search thread; the
  // report hears of it on the main thread.
  SetMoveStatsPoster([](std::function<void()> call) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(call), Qt::QueuedConnection);
  });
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
