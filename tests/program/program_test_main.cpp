// The tests of this folder run inside the program as main puts it together:
// one offscreen application, every subsystem installed, and a user folder of
// its own (HOME and the settings store in a temporary folder), so that the
// start-up never touches the settings of whoever runs the tests. The
// application is offscreen: OpenGL counts as missing whatever the machine
// has, so every board is flat (the 3D board's program tests are in gl/).
#include <gtest/gtest.h>
#include <unistd.h>
#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "program/install_subsystems.h"
#include "render3d/ui/board3d_services.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const fs::path home = fs::temp_directory_path() / ("qv_program_home_" + std::to_string(getpid()));
  fs::remove_all(home);
  fs::create_directories(home / ".config");
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int result = 0;
  {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    qv::InstallSubsystems();
    qv::SetOpenGLProbe([](std::string* error) {
      if (error != nullptr) *error = "the tests run offscreen";
      return false;
    });
    testing::InitGoogleTest(&argc, argv);
    result = RUN_ALL_TESTS();
  }
  std::error_code error;
  fs::remove_all(home, error);
  return result;
}
