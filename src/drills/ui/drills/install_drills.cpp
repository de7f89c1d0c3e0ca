#include "drills/ui/drills/install_drills.h"

namespace qv {

void InstallDrills() {}

}  // namespace qv
