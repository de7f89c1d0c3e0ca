#include "shell/install_movies.h"

#include "app/app_state.h"
#include "gui/about/about_box.h"
#include "gui/movie/movie_player.h"
#include "platform/profile_ini.h"
#include "platform/qt/modality.h"
#include "shell/main_frame.h"
#include "shell/room_commands.h"
#include "shell/startup.h"

namespace qv {

void InstallMoviesAndAbout() {
  TheStartupServices().playIntroMovie = [] {
    PlayIntroMovie(TheMainFrame(), GetProfileInt(GlobalIniPath(), "settings", "IntroMovie", 1));
  };
  TheRoomCommandServices().creditBox = [](QWidget* owner) {
    AboutBox box(owner, LoadAboutSlidesFromSlot(), ProgramVersionText());
    RunModalDialog(&box, true);
  };
}

}  // namespace qv
