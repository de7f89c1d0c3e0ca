// A small gauge per weight class: an outlined bar filled to the class's share
// of preference (0, 25, 50, 100), its colour warming from grey to green as the
// weight grows, so that a glance down the tree tells the main lines.
#include "book_weight_art.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

constexpr int kWidth = 16;
constexpr int kHeight = 15;

struct Weight {
  const char* name;  // the resource name without "!OBK_WEIGHT_"
  int percent;
  QColor fill;
};
const Weight kWeights[] = {
    {"0", 0, QColor(150, 150, 150)},
    {"25", 25, QColor(196, 170, 60)},
    {"50", 50, QColor(120, 170, 60)},
    {"100", 100, QColor(40, 160, 70)},
};

QImage Gauge(const Weight& w, const QColor& ground, const QColor& outline) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(ground);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  const QRect bar(1, 4, kWidth - 3, kHeight - 9);
  p.fillRect(bar.adjusted(1, 1, 0, 0), ground.lighter(115));
  const int inner = bar.width() - 1;
  const int filled = w.percent == 0 ? 0 : std::max(1, inner * w.percent / 100);
  if (filled > 0) {
    p.fillRect(QRect(bar.left() + 1, bar.top() + 1, filled, bar.height() - 1), w.fill);
    p.fillRect(QRect(bar.left() + 1, bar.top() + 1, filled, 1), w.fill.lighter(140));
  }
  p.setPen(outline);
  p.drawRect(bar);
  // A class of 0 is crossed: the book never plays it by choice.
  if (w.percent == 0)
    p.drawLine(bar.left() + 3, bar.center().y(), bar.right() - 3, bar.center().y());
  return image;
}

void Save(const QString& folder, const QImage& image, const QString& file) {
  const QString path = folder + "/" + file;
  if (!image.convertToFormat(QImage::Format_RGB888).save(path, "BMP"))
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

}  // namespace

void WriteBookWeightArt(const QString& skinFolder, const BookWeightColours& colours) {
  QDir().mkpath(skinFolder);
  QString index = "; the book editor's weight icons\r\n";
  for (int selected = 0; selected < 2; ++selected)
    for (const Weight& w : kWeights) {
      const QString name = QString("!OBK_WEIGHT_%1%2").arg(w.name).arg(selected ? "_SEL" : "");
      const QString file = QString("obk_weight_%1%2.bmp").arg(w.name).arg(selected ? "_sel" : "");
      const QColor ground = selected ? colours.accent : colours.window;
      const QColor outline = selected ? colours.window : colours.text;
      Save(skinFolder, Gauge(w, ground, outline), file);
      index += name + "=" + file + "\r\n";
    }
  QFile gui(skinFolder + "/gui.idx");
  if (!gui.open(QIODevice::WriteOnly | QIODevice::Append)) {
    std::fprintf(stderr, "cannot append to %s\n", qPrintable(skinFolder + "/gui.idx"));
    return;
  }
  gui.write(index.toLatin1());
}
