// The program: the shell with every built subsystem plugged in.
#include <QApplication>

#include "gui/sound/qt_sound_output.h"
#include "platform/gui_thread.h"
#include "program/install_subsystems.h"
#ifdef QV_JOURNEY
#include "program/journey_hook.h"
#endif
#include "shell/startup.h"

int main(int argc, char** argv) {
  qv::MarkGuiThread();
  // Before the application object: Qt Multimedia reads it once.
  qv::ChooseMediaBackend();
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  qv::InstallSubsystems();
#ifdef QV_JOURNEY
  qv::StartJourneyHook();
#endif
  return qv::RunProgram(argc, argv, qv::ProgramOptions{});
}
