#include "mentor/windows/install_mentor_windows.h"

#include "mentor/windows/advice_window.h"
#include "mentor/windows/mentor_lines_window.h"

namespace qv {

void InstallMentorWindows() {
  InstallAdviceWindow();
  InstallMentorLinesWindow();
}

}  // namespace qv
