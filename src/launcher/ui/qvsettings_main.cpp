// qvsettings: the graphics settings program (see graphics_settings_dialog.h).
#include <QApplication>
#include <string>

#include "launcher/launcher.h"
#include "launcher/ui/graphics_settings_dialog.h"
#include "launcher/ui/opengl_probe.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const std::string folder = qv::LauncherFolder();
  if (folder.empty()) return 1;
  qv::GraphicsSettingsDialog dialog(folder + "/qv.ini", qv::OpenGLContextWorks(argc, argv));
  return dialog.exec() == QDialog::Accepted ? 0 : 1;
}
