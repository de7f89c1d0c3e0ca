#include "gui/dialogs/cursor_manager.h"

#include "app/app_state.h"
#include "platform/gui_thread.h"
#include "platform/native_path.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace qv {

namespace {

const char* const kKindProperty = "qvCursorKind";

// Kinds, their pictures as tools/cursors draws them and their standard stand-ins.
const CursorKindInfo kTable[kCursorKindCount] = {
    {"busy.png", 15, 15, Qt::WaitCursor},
    {"", 0, 0, Qt::BlankCursor},  // intentionally invisible
    {"", 0, 0, Qt::ArrowCursor},
    {"hand_small.png", 2, 1, Qt::OpenHandCursor},
    {"grab_small.png", 8, 7, Qt::ClosedHandCursor},
    {"hand_medium.png", 3, 1, Qt::OpenHandCursor},
    {"grab_medium.png", 10, 9, Qt::ClosedHandCursor},
    {"hand_large.png", 5, 1, Qt::OpenHandCursor},
    {"grab_large.png", 16, 12, Qt::ClosedHandCursor},
    {"MoveBoard.png", 15, 15, Qt::SizeAllCursor},
    {"SizeBoard.png", 15, 15, Qt::SizeFDiagCursor},
    {"RotateBoard_LR.png", 15, 15, Qt::SizeHorCursor},
    {"RotateBoard_UD.png", 15, 15, Qt::SizeVerCursor},
    {"PerspectiveBoard.png", 15, 15, Qt::SizeVerCursor},
    {"", 0, 0, Qt::BusyCursor},
    {"pipette.png", 4, 28, Qt::CrossCursor},
    {"red_cross.png", 17, 15, Qt::ForbiddenCursor},
    {"piece_wp.png", 0, 0, Qt::ClosedHandCursor},
    {"piece_wn.png", 0, 0, Qt::ClosedHandCursor},
    {"piece_wb.png", 0, 0, Qt::ClosedHandCursor},
    {"piece_wr.png", 0, 0, Qt::ClosedHandCursor},
    {"piece_wq.png", 15, 2, Qt::ClosedHandCursor},
    {"piece_wk.png", 0, 0, Qt::ClosedHandCursor},
    {"piece_bp.png", 0, 0, Qt::ClosedHandCursor},
    {"piece_bn.png", 0, 0, Qt::ClosedHandCursor},
    {"piece_bb.png", 0, 0, Qt::ClosedHandCursor},
    {"piece_br.png", 0, 0, Qt::ClosedHandCursor},
    {"piece_bq.png", 16, 2, Qt::ClosedHandCursor},
    {"piece_bk.png", 0, 0, Qt::ClosedHandCursor},
    {"", 0, 0, Qt::SizeVerCursor},
};

struct CursorManager {
  std::array<QCursor, kCursorKindCount> cursors;
  std::array<bool, kCursorKindCount> loaded{};
};

// The GUI thread's alone (checked in the check build).
std::unique_ptr<CursorManager>& TheCursorManager() {
  QV_ASSERT_GUI_THREAD();
  static std::unique_ptr<CursorManager> manager;
  return manager;
}
// The GUI thread's alone (checked in the check build).
CursorHandHooks*& HandHooks() {
  QV_ASSERT_GUI_THREAD();
  static CursorHandHooks* hand = nullptr;
  return hand;
}
// The GUI thread's alone (checked in the check build).
int& ShowCounter() {
  QV_ASSERT_GUI_THREAD();
  static int showCounter = 0;
  return showCounter;
}

// A picture with its hot spot from the file's text keys (the table's spot
// when the keys are missing or outside the picture, moved onto a picture
// smaller than the one drawn: X makes no cursor with its spot off the
// picture).
// A cursor larger than this is no cursor: the size in the picture's header is
// checked before anything is decoded, so a small file claiming a huge picture
// costs nothing.
constexpr int kLargestCursorSide = 256;

// A PNG file whose chunks do not each lie inside the file is damaged: the
// picture decoder would first make room for what a chunk's length claims.
// Other formats are left to the decoder.
bool PngChunksInsideFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.read(64 * 1024 + 1);
  static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
  if (!bytes.startsWith(QByteArray(kSignature, 8))) return true;
  if (bytes.size() > 64 * 1024) return false;  // no cursor is that large
  qsizetype at = 8;
  while (at + 12 <= bytes.size()) {
    const auto byte = [&](qsizetype i) {
      return static_cast<quint32>(static_cast<quint8>(bytes[i]));
    };
    const quint32 length = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
    if (length > static_cast<quint32>(bytes.size() - at - 12)) return false;
    if (bytes.mid(at + 4, 4) == "IEND") return true;
    at += 12 + static_cast<qsizetype>(length);
  }
  return false;
}

std::optional<QCursor> LoadCursorFile(const QString& path, const CursorKindInfo& info) {
  if (!PngChunksInsideFile(path)) return std::nullopt;
  QImageReader reader(path);
  reader.setAllocationLimit(1);  // megabytes: four times the largest cursor
  const QSize claimed = reader.size();
  if (!claimed.isValid() || claimed.width() > kLargestCursorSide ||
      claimed.height() > kLargestCursorSide)
    return std::nullopt;
  QImage image;
  if (!reader.read(&image) || image.isNull() || image.width() > kLargestCursorSide ||
      image.height() > kLargestCursorSide)
    return std::nullopt;
  bool okX = false;
  bool okY = false;
  int x = image.text(QStringLiteral("HotSpotX")).toInt(&okX);
  int y = image.text(QStringLiteral("HotSpotY")).toInt(&okY);
  if (!okX || !okY || x < 0 || y < 0 || x >= image.width() || y >= image.height()) {
    x = std::min(info.hotX, image.width() - 1);
    y = std::min(info.hotY, image.height() - 1);
  }
  return QCursor(QPixmap::fromImage(image), x, y);
}

void TellHand(int kind) {
  if (HandHooks() == nullptr || !HandHooks()->HasBoardView()) return;
  switch (kind) {
    case kCursorBusy:
      HandHooks()->AnimateHand(11, 5, 255);
      break;
    case kCursorMoveBoard:
      HandHooks()->AnimateHand(8, 5, 255);
      break;
    case kCursorSizeBoard:
      HandHooks()->AnimateHand(10, 5, 255);
      break;
    case kCursorRotateBoardLR:
      HandHooks()->AnimateHand(9, 5, 255);
      break;
    default:
      if (HandHooks()->DisplayRunning() && HandHooks()->HandAction() != 0)
        HandHooks()->AnimateHand(0, 5, 255);
      break;
  }
}

bool SameCursor(const QCursor& a, const QCursor& b) {
  if (a.shape() != b.shape()) return false;
  if (a.shape() != Qt::BitmapCursor) return true;
  return a.pixmap().cacheKey() == b.pixmap().cacheKey() && a.hotSpot() == b.hotSpot();
}

}  // namespace

const CursorKindInfo& CursorKindTable(int kind) {
  return kTable[kind >= 0 && kind < kCursorKindCount ? kind : kCursorArrow];
}

void SetCursorHandHooks(CursorHandHooks* hooks) {
  HandHooks() = hooks;
}

bool CreateCursorManager(const QString& folder) {
  if (TheCursorManager()) return true;
  auto manager = std::make_unique<CursorManager>();
  const QDir dir(folder.isEmpty() ? QString::fromStdString(ResolveDataPath(DataFolder(), "Ani"))
                                  : folder);
  for (int kind = 0; kind < kCursorKindCount; ++kind) {
    const CursorKindInfo& info = kTable[kind];
    manager->cursors[static_cast<size_t>(kind)] = QCursor(info.fallback);
    if (info.file[0] == '\0') continue;
    if (auto cursor = LoadCursorFile(dir.filePath(QString::fromUtf8(info.file)), info)) {
      manager->cursors[static_cast<size_t>(kind)] = *cursor;
      manager->loaded[static_cast<size_t>(kind)] = true;
    }
  }
  TheCursorManager() = std::move(manager);
  return true;
}

bool DestroyCursorManager() {
  if (!TheCursorManager()) return false;
  TheCursorManager().reset();
  return true;
}

bool CursorManagerExists() {
  return TheCursorManager() != nullptr;
}

QCursor CursorOfKind(int kind) {
  if (!TheCursorManager() || kind < 0 || kind >= kCursorKindCount) return QCursor(Qt::ArrowCursor);
  return TheCursorManager()->cursors[static_cast<size_t>(kind)];
}

bool CursorKindLoaded(int kind) {
  return TheCursorManager() && kind >= 0 && kind < kCursorKindCount &&
         TheCursorManager()->loaded[static_cast<size_t>(kind)];
}

void SetCursorKind(QWidget* window, int kind) {
  if (window != nullptr && TheCursorManager() && kind >= 0 && kind < kCursorKindCount) {
    window->setCursor(TheCursorManager()->cursors[static_cast<size_t>(kind)]);
    window->setProperty(kKindProperty, kind);
  }
  TellHand(kind);
}

void SetBoardHandCursor(QWidget* window, int handSize, bool grabbing) {
  int kind = handSize == 0   ? kCursorSmallHand
             : handSize == 2 ? kCursorLargeHand
                             : kCursorMediumHand;
  if (grabbing) ++kind;
  if (window != nullptr && TheCursorManager()) {
    window->setCursor(TheCursorManager()->cursors[static_cast<size_t>(kind)]);
    window->setProperty(kKindProperty, kind);
  }
  if (!grabbing && HandHooks() != nullptr && HandHooks()->HasBoardView())
    HandHooks()->AnimateHand(7, 5, 255);
}

int CursorKindOfWindow(QWidget* window) {
  if (window == nullptr || !TheCursorManager()) return -1;
  const QVariant value = window->property(kKindProperty);
  if (!value.isValid()) return -1;
  const int kind = value.toInt();
  if (kind < 0 || kind >= kCursorKindCount) return -1;
  // The cursor may have been changed behind the manager's back since.
  if (!window->testAttribute(Qt::WA_SetCursor) ||
      !SameCursor(window->cursor(), TheCursorManager()->cursors[static_cast<size_t>(kind)])) {
    return -1;
  }
  return kind;
}

int ShowCursorManaged(bool show) {
  const bool wasShown = ShowCounter() >= 0;
  ShowCounter() += show ? 1 : -1;
  const bool shown = ShowCounter() >= 0;
  if (wasShown && !shown) QApplication::setOverrideCursor(Qt::BlankCursor);
  if (!wasShown && shown) QApplication::restoreOverrideCursor();
  return ShowCounter();
}

}  // namespace qv
