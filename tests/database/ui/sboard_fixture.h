// A small piece set the board tests can read pixels from, and mouse input
// sent straight to a widget.
#pragma once

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <functional>

#include "../../gui/qt_test_app.h"
#include "database/ui/sboard.h"
#include "platform/qt/app_event.h"

namespace qv::db::testing {

inline const QRgb kKey = qRgb(255, 0, 255);
inline const QRgb kLight = qRgb(240, 230, 200);
inline const QRgb kDark = qRgb(120, 90, 50);

// The colour a test piece is drawn in: one per code, never a square colour.
inline QRgb PieceColour(int piece) {
  return qRgb(10 * (piece & 7), (piece & 8) != 0 ? 200 : 20, 100);
}

// 6 rows of 9 cells with 1-pixel gaps: rows 0 and 1 the white and black
// pieces (a centred block of the piece's colour on the transparent colour)
// and the empty light and dark squares in column 6. extraWidth widens the
// picture for a border strip.
inline QImage TestPieceSource(int cell, int extraWidth = 0) {
  const int pitch = cell + 2;
  QImage image(9 * pitch + extraWidth, 6 * pitch, QImage::Format_RGB32);
  image.fill(QColor(0, 0, 0));
  QPainter p(&image);
  for (int row = 0; row < 6; ++row) {
    const bool white = row % 2 == 0;
    for (int column = 0; column < 9; ++column)
      p.fillRect(column * pitch + 1, row * pitch + 1, cell, cell, QColor(kKey));
    for (int kind = 1; kind <= 6; ++kind) {
      const int piece = kind | (white ? 8 : 0);
      p.fillRect((kind - 1) * pitch + 1 + cell / 4, row * pitch + 1 + cell / 4, cell / 2, cell / 2,
                 QColor(PieceColour(piece)));
    }
    p.fillRect(6 * pitch + 1, row * pitch + 1, cell, cell, QColor(white ? kLight : kDark));
  }
  return image;
}

inline void SendMouse(QWidget* widget, QEvent::Type type, QPoint at,
                      Qt::MouseButton button = Qt::LeftButton) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
  QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)),
                    type == QEvent::MouseMove ? Qt::NoButton : button,
                    type == QEvent::MouseMove ? Qt::MouseButtons(button) : held, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// A parent that answers the board's drop question with a function of the
// drop word (nothing when the function is empty) and records the words.
class DropParent : public QWidget {
 public:
  std::function<std::uint16_t(std::uintptr_t)> answer;
  std::vector<std::uintptr_t> asked;

 protected:
  bool event(QEvent* event) override {
    if (event->type() == AppMessageEvent::EventType()) {
      auto* message = static_cast<AppMessageEvent*>(event);
      if (message->id() == SBN_DROP) {
        asked.push_back(message->wParam());
        DropAnswer* reply = DropAnswerOf(*message);
        if (answer && reply != nullptr) reply->landing = answer(message->wParam());
        message->setResult(1);
        return true;
      }
    }
    return QWidget::event(event);
  }
};

// Lands every piece where it is dropped, as the Position Search page does.
inline std::uint16_t LandWhereDropped(std::uintptr_t word) {
  return static_cast<std::uint16_t>((((word >> 8) & 0xFF) << 8) | ((word >> 16) & 0xFF));
}

}  // namespace qv::db::testing
