#include "lessons/ui/tutorials/install_tutorials.h"

namespace qv {

void InstallTutorials() {}

}  // namespace qv
