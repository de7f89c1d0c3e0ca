#include "lessons/ui/rooms/install_academy.h"

namespace qv {

void InstallAcademy() {}

}  // namespace qv
