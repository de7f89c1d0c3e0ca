// qvlaunch: see launcher/launcher.h. Started with the probe argument it only
// answers whether OpenGL works (exit status 0).
#include <cstring>
#include <string>

#include "launcher/launcher.h"
#include "launcher/ui/opengl_probe.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], qv::kOpenGLProbeArgument) == 0)
    return qv::OpenGLContextWorks(argc, argv) ? 0 : 1;
  const std::string self = qv::LauncherExecutable();
  const std::string folder = qv::LauncherFolder();
  if (self.empty() || folder.empty()) return qv::kLaunchFailed;
  return qv::LauncherMain(folder, [&self] { return qv::IsOpenGLUsable(self.c_str()); });
}
