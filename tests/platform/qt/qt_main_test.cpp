// The tests run inside one application object (offscreen), with the one
// test font (qt_test_font.h).
#include <gtest/gtest.h>
#include <QApplication>

#include "../../qt_test_font.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (!qv::UseTestFont()) return 1;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
