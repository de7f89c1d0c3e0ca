// For the entries whose readers hand what they read to widgets: the one
// QApplication of the process, on the offscreen platform.
#pragma once

#include <QApplication>

namespace qv::fuzz {

inline void EnsureWidgetApplication() {
  static QApplication* const app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "qv_fuzz";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  (void)app;
}

}  // namespace qv::fuzz

// Fonts looked up for the widgets fill fontconfig's caches, which it keeps
// until the process ends; the application is never destroyed (Qt cannot be
// torn down from the exit handlers), so those caches are not ours to report.
// The replay program, which links every entry together, takes the same rule
// from print_markup_fuzz.cpp; a second definition there would clash.
#ifndef FuzzOne
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
#endif
