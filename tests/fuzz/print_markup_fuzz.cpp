// A print job's text as the print layer renders it: its markup commands, the
// chess font's codes and whatever a game's comments bring into a printed
// score (they are printed as written). The bytes are the job text; it is
// drawn into an in-memory PDF of an offscreen application.
#include <QBuffer>
#include <QGuiApplication>
#include <QPdfWriter>

#include <string>

#include "fuzz_entry.h"
#include "gui/print/print_job.h"

namespace {

void FuzzApplication() {
  static int argc = 1;
  static char name[] = "fuzz_print_markup";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
}

}  // namespace

// The font lookups fill fontconfig's caches, which it keeps until the process
// ends; the application is never destroyed here (Qt cannot be torn down from
// the exit handlers), so those caches are not ours to report. The replay
// program has its own list for every entry (replay_main.cpp).
#ifndef FuzzOne
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
#endif

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  FuzzApplication();
  qv::PrintJob job;
  job.kind = qv::kPrintTextJob;
  job.text.assign(reinterpret_cast<const char*>(data), size);
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  // A low resolution keeps each run short; the layout is the same.
  writer.setResolution(72);
  FuzzCheck(qv::RenderPrintJob(job, writer));
  return 0;
}
