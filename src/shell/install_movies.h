// The intro movie, the About box and the navigation bar's switch.
#pragma once

namespace qv {

void InstallMoviesAndAbout();

}  // namespace qv
