// The tests run inside one application object (offscreen), with the one
// test font (qt_test_font.h). Started with
// QV_INSTANCE_CHILD=<name>, the program is instead the second copy of the
// single-instance test: its exit code says what the check answered; with
// QV_INSTANCE_CHILD_END=crash or vanish it ends without releasing.
#include <gtest/gtest.h>
#include <QApplication>
#include <csignal>
#include <cstdlib>

#include "../qt_test_font.h"

#include "shell/single_instance.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QByteArray child = qgetenv("QV_INSTANCE_CHILD");
  if (!child.isEmpty()) {
    const QByteArray end = qgetenv("QV_INSTANCE_CHILD_END");
    if (end == "crash") qv::SetCrashFilter("shell_tests");
    const qv::InstanceCheck check = qv::CheckSingleInstance(QString::fromUtf8(child), {});
    if (end == "crash") std::raise(SIGABRT);
    if (end == "vanish") std::_Exit(3);
    qv::ReleaseSingleInstance();
    return static_cast<int>(check) + 10;
  }
  if (!qv::UseTestFont()) return 1;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
