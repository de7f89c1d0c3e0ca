#include "launcher/ui/opengl_probe.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <cstdlib>
#include <memory>

#include "launcher/launcher.h"

namespace qv {
namespace {

// Without any display the window system would stop the process; there is
// no OpenGL to find then anyway.
bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace

bool OpenGLContextWorks(int argc, char** argv) {
  if (!HasDisplay()) return false;
  std::unique_ptr<QGuiApplication> app;
  if (QGuiApplication::instance() == nullptr) app = std::make_unique<QGuiApplication>(argc, argv);
  QOpenGLContext context;
  if (!context.create()) return false;
  QOffscreenSurface surface;
  surface.setFormat(context.format());
  surface.create();
  if (!surface.isValid()) return false;
  const bool current = context.makeCurrent(&surface);
  if (current) context.doneCurrent();
  return current;
}

bool IsOpenGLUsable(const char* launcherPath) {
  if (launcherPath == nullptr) return false;
  return RunAndWait(launcherPath, {kOpenGLProbeArgument}) == 0;
}

}  // namespace qv
