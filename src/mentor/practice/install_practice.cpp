#include "mentor/practice/install_practice.h"

namespace qv {

void InstallPractice() {}

}  // namespace qv
