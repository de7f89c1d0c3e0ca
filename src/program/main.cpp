// The program: the shell with every built subsystem plugged in.
#include <QApplication>

#include "program/install_subsystems.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  qv::InstallSubsystems();
  return qv::RunProgram(argc, argv, qv::ProgramOptions{});
}
