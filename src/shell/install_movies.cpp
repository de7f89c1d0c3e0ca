#include "shell/install_movies.h"

namespace qv {

void InstallMoviesAndAbout() {}

}  // namespace qv
