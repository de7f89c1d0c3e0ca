#include "mentor/postgame/ui/install_postgame.h"

namespace qv {

void InstallPostGame() {}

}  // namespace qv
