#include "mentor/coach/install_coach.h"

namespace qv {

void InstallCoach() {}

}  // namespace qv
