#include "drills/install_tablebases.h"

namespace qv {

void InstallTablebases() {}

}  // namespace qv
