// The cursor pictures of the Data folder's "Ani" folder as the program loads
// them at start: any picture Qt reads, its hot spot from the text keys
// "HotSpotX" and "HotSpotY". The input is the busy cursor's file and, after
// each part separator line "@@@@", the pipette's and the white queen's
// (pictures with hot spots of their own in the table). A loaded cursor is a
// picture cursor whose hot spot lies on its picture; one that does not load
// is its standard stand-in.
#include <QApplication>
#include <QWidget>

#include <string>

#include "fuzz_entry.h"
#include "fuzz_widget_app.h"
#include "gui/dialogs/cursor_manager.h"
#include "gui_fuzz_support.h"

namespace {

constexpr int kKinds[] = {qv::kCursorBusy, qv::kCursorPipette, qv::kCursorWhitePawn + 4};

QWidget& Window() {
  static QWidget* const window = [] {
    qv::fuzz::EnsureWidgetApplication();
    return new QWidget;
  }();
  return *window;
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  QWidget& window = Window();
  static const std::string folder = qv::fuzz::ScratchFolder("cursor_file");
  const std::vector<std::string_view> parts =
      qv::fuzz::SplitParts(FuzzText(data, size), std::size(kKinds));
  for (std::size_t i = 0; i < std::size(kKinds); ++i)
    qv::fuzz::WritePart(folder + "/" + qv::CursorKindTable(kKinds[i]).file, parts, i);

  qv::DestroyCursorManager();
  FuzzCheck(qv::CreateCursorManager(QString::fromStdString(folder)));
  for (int kind : kKinds) {
    const QCursor cursor = qv::CursorOfKind(kind);
    if (!qv::CursorKindLoaded(kind)) {
      FuzzCheck(cursor.shape() == qv::CursorKindTable(kind).fallback);
      continue;
    }
    FuzzCheck(cursor.shape() == Qt::BitmapCursor);
    const QPixmap picture = cursor.pixmap();
    FuzzCheck(!picture.isNull());
    FuzzCheck(QRect(QPoint(0, 0), picture.size()).contains(cursor.hotSpot()));
    qv::SetCursorKind(&window, kind);
    FuzzCheck(qv::CursorKindOfWindow(&window) == kind);
  }
  return 0;
}
