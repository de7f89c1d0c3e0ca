#include "shell/install_printing.h"

namespace qv {

void InstallPrinting() {}

}  // namespace qv
