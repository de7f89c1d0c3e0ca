#include "mentor/windows/install_mentor_windows.h"

namespace qv {

void InstallMentorWindows() {}

}  // namespace qv
