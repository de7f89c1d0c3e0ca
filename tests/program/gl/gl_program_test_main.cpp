// The tests of this folder run inside the program as main puts it together,
// on an X server of their own (Xvfb) where Mesa's software renderer draws the
// 3D board in the calling thread: one application, every subsystem
// installed, a user folder of its own. Without Xvfb the application runs
// offscreen and the tests that need OpenGL skip.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "program/install_subsystems.h"

namespace {

// Starts Xvfb on the first free display from QV_TEST_DISPLAY_FIRST (else one
// picked by the process id) and points the application at it; the server's
// process id, or -1 when none started.
pid_t StartXvfb() {
  if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) return -1;
  const char* first = std::getenv("QV_TEST_DISPLAY_FIRST");
  const int start = first != nullptr ? std::atoi(first) : 40 + ::getpid() % 200;
  for (int display = start; display < start + 50; ++display) {
    if (std::filesystem::exists("/tmp/.X" + std::to_string(display) + "-lock")) continue;
    const std::string name = ":" + std::to_string(display);
    const pid_t pid = ::fork();
    if (pid == 0) {
      // The server ends with the tests, even when they abort, and keeps no
      // hold on their output or on any other file or pipe of the runner's.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      const int null = ::open("/dev/null", O_RDWR);
      if (null >= 0) {
        ::dup2(null, 1);
        ::dup2(null, 2);
      }
      ::close_range(3, ~0U, 0);
      ::execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
    for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!std::filesystem::exists(socket)) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
      continue;
    }
    ::setenv("DISPLAY", name.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    ::setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    ::setenv("LP_NUM_THREADS", "0", 1);
    return pid;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const fs::path home =
      fs::temp_directory_path() / ("qv_program_gl_home_" + std::to_string(getpid()));
  fs::remove_all(home);
  fs::create_directories(home / ".config");
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const pid_t xvfb = StartXvfb();
  int result = 0;
  {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    qv::InstallSubsystems();
    testing::InitGoogleTest(&argc, argv);
    result = RUN_ALL_TESTS();
  }
  if (xvfb > 0) {
    ::kill(xvfb, SIGTERM);
    ::waitpid(xvfb, nullptr, 0);
  }
  std::error_code error;
  fs::remove_all(home, error);
  return result;
}
