// make_vendor_logo <data folder>
// Draws the logo the set chooser shows beside the featured vendor's sets and
// writes it as <data>/DAT/BMP/LOGO_HOS.bmp (24 bits). Shapes only, so the
// picture is the same on every machine.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cstdio>
#include <filesystem>

namespace {

constexpr int kWidth = 120;
constexpr int kHeight = 100;

// A rook standing on the point (x, bottom), h high.
QPainterPath Rook(double x, double bottom, double h) {
  const double u = h / 10.0;
  QPolygonF outline;
  outline << QPointF(x - 3.0 * u, bottom) << QPointF(x + 3.0 * u, bottom)
          << QPointF(x + 3.0 * u, bottom - 1.2 * u) << QPointF(x + 2.2 * u, bottom - 1.6 * u)
          << QPointF(x + 1.6 * u, bottom - 6.6 * u) << QPointF(x + 2.4 * u, bottom - 7.2 * u)
          << QPointF(x + 2.4 * u, bottom - 10.0 * u) << QPointF(x + 1.5 * u, bottom - 10.0 * u)
          << QPointF(x + 1.5 * u, bottom - 9.0 * u) << QPointF(x + 0.5 * u, bottom - 9.0 * u)
          << QPointF(x + 0.5 * u, bottom - 10.0 * u) << QPointF(x - 0.5 * u, bottom - 10.0 * u)
          << QPointF(x - 0.5 * u, bottom - 9.0 * u) << QPointF(x - 1.5 * u, bottom - 9.0 * u)
          << QPointF(x - 1.5 * u, bottom - 10.0 * u) << QPointF(x - 2.4 * u, bottom - 10.0 * u)
          << QPointF(x - 2.4 * u, bottom - 7.2 * u) << QPointF(x - 1.6 * u, bottom - 6.6 * u)
          << QPointF(x - 2.2 * u, bottom - 1.6 * u) << QPointF(x - 3.0 * u, bottom - 1.2 * u);
  QPainterPath path;
  path.addPolygon(outline);
  path.closeSubpath();
  return path;
}

QImage Logo() {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(QColor(0xF4, 0xEE, 0xE0));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor green(0x1F, 0x4D, 0x3A);
  const QColor gold(0xC9, 0xA2, 0x4D);
  // The plaque with a double gold rim.
  p.setPen(QPen(gold, 3));
  p.setBrush(green);
  p.drawRoundedRect(QRectF(4.5, 4.5, kWidth - 9, kHeight - 9), 12, 12);
  p.setPen(QPen(gold, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(10.5, 10.5, kWidth - 21, kHeight - 21), 8, 8);
  // A small board of four squares behind the rook.
  const double side = 18;
  const QPointF corner(kWidth / 2.0 - side, kHeight / 2.0 - side + 4);
  for (int i = 0; i < 4; ++i) {
    const QRectF square(corner.x() + (i % 2) * side, corner.y() + (i / 2) * side, side, side);
    p.fillRect(square, (i % 3 == 0) ? QColor(0xE8, 0xD9, 0xB0) : QColor(0x8A, 0x6A, 0x3C));
  }
  p.setPen(QPen(gold, 1));
  p.drawRect(QRectF(corner, QSizeF(2 * side, 2 * side)));
  // The rook, ivory with a dark outline.
  p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1.5));
  p.setBrush(QColor(0xFA, 0xF6, 0xEC));
  p.drawPath(Rook(kWidth / 2.0, kHeight / 2.0 + side + 2, 40));
  // Two laurel sprays of leaves either side.
  p.setPen(Qt::NoPen);
  p.setBrush(gold);
  for (int sideSign : {-1, 1})
    for (int leaf = 0; leaf < 5; ++leaf) {
      p.save();
      p.translate(kWidth / 2.0 + sideSign * 38, kHeight / 2.0 + 22 - leaf * 10);
      p.rotate(sideSign * (20 + leaf * 8));
      p.drawEllipse(QRectF(-3, -6, 6, 12));
      p.restore();
    }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_vendor_logo <data folder>\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const std::filesystem::path folder = std::filesystem::path(argv[1]) / "DAT" / "BMP";
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "LOGO_HOS.bmp";
  if (!Logo().save(QString::fromStdString(file.string()), "BMP")) {
    std::fprintf(stderr, "cannot write %s\n", file.string().c_str());
    return 1;
  }
  return 0;
}
