#include "mentor/windows/install_mentor_windows.h"

#include "mentor/windows/analysis_sandbox.h"
#include "mentor/windows/annotation_window.h"

namespace qv {

void InstallMentorWindows() {
  InstallAnnotationWindow();
  InstallAnalysisSandbox();
}

}  // namespace qv
