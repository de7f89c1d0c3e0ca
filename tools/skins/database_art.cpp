// The status images of the database's game list, in the order the list
// picks them: 0 and 1 a closed and an open folder, 2 a game, 3 a game with a
// comment, 4 and 5 a key line closed and open, 6 a deleted game, 7 a game
// with a start position, 8 an annotated game, 9 a game marked "P", 10 and 11
// a selected game and a game being loaded.
#include "database_art.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cstdio>

namespace {

constexpr int kCell = 16;
constexpr int kImages = 12;
const QColor kMagenta(255, 0, 255);

// A sheet of paper with a folded corner: the game.
void Sheet(QPainter& p, const QColor& paper, const QColor& edge) {
  QPainterPath path;
  path.moveTo(3, 1);
  path.lineTo(10, 1);
  path.lineTo(13, 4);
  path.lineTo(13, 14);
  path.lineTo(3, 14);
  path.closeSubpath();
  p.setPen(edge);
  p.setBrush(paper);
  p.drawPath(path);
  p.drawLine(10, 1, 10, 4);
  p.drawLine(10, 4, 13, 4);
}

void Lines(QPainter& p, const QColor& ink) {
  p.setPen(ink);
  for (int y = 6; y <= 12; y += 2)
    p.drawLine(5, y, 11, y);
}

void Folder(QPainter& p, bool open) {
  p.setPen(QColor(120, 90, 20));
  p.setBrush(QColor(230, 190, 80));
  p.drawRect(1, 4, 13, 9);
  p.drawRect(1, 3, 5, 1);
  if (open) {
    p.setBrush(QColor(250, 215, 110));
    QPolygon front;
    front << QPoint(3, 7) << QPoint(15, 7) << QPoint(13, 13) << QPoint(1, 13);
    p.drawPolygon(front);
  }
}

void Key(QPainter& p, bool open) {
  p.setPen(QColor(40, 70, 120));
  p.setBrush(QColor(120, 160, 220));
  p.drawEllipse(1, 5, 6, 6);
  p.drawLine(7, 8, 14, 8);
  p.drawLine(12, 8, 12, 11);
  if (open) p.drawLine(14, 8, 14, 11);
}

void Letter(QPainter& p, const QString& letter, const QColor& colour) {
  QFont font = p.font();
  font.setPixelSize(9);
  font.setBold(true);
  p.setFont(font);
  p.setPen(colour);
  p.drawText(QRect(5, 5, 9, 10), Qt::AlignCenter, letter);
}

QImage Draw(int index) {
  QImage image(kCell, kCell, QImage::Format_RGB32);
  image.fill(kMagenta);
  QPainter p(&image);
  const QColor paper(250, 250, 244);
  const QColor edge(90, 90, 90);
  const QColor ink(150, 150, 150);
  switch (index) {
    case 0:
    case 1:
      Folder(p, index == 1);
      break;
    case 4:
    case 5:
      Key(p, index == 5);
      break;
    case 6:
      Sheet(p, QColor(236, 230, 230), QColor(130, 110, 110));
      Lines(p, QColor(190, 170, 170));
      p.setPen(QPen(QColor(200, 30, 30), 2));
      p.drawLine(4, 4, 12, 12);
      p.drawLine(12, 4, 4, 12);
      break;
    case 7:
      Sheet(p, paper, edge);
      Letter(p, "S", QColor(30, 110, 50));
      break;
    case 8:
      Sheet(p, paper, edge);
      Lines(p, QColor(40, 80, 170));
      p.setPen(QPen(QColor(210, 150, 30), 2));
      p.drawLine(6, 13, 13, 6);
      break;
    case 9:
      Sheet(p, paper, edge);
      Letter(p, "P", QColor(140, 40, 140));
      break;
    case 10:
      Sheet(p, QColor(200, 220, 250), QColor(40, 70, 130));
      Lines(p, QColor(80, 110, 170));
      break;
    case 11:
      Sheet(p, paper, edge);
      p.setPen(QColor(60, 120, 60));
      p.setBrush(QColor(120, 200, 120));
      p.drawEllipse(6, 7, 5, 5);
      break;
    default:  // 2 and 3: a game, 3 with its comment mark
      Sheet(p, paper, edge);
      Lines(p, ink);
      if (index == 3) {
        p.setPen(QColor(30, 90, 160));
        p.setBrush(QColor(110, 170, 230));
        p.drawRect(8, 9, 5, 4);
      }
      break;
  }
  return image;
}

}  // namespace

void WriteDatabaseArt(const QString& folder) {
  QImage strip(kCell * kImages, kCell, QImage::Format_RGB32);
  strip.fill(kMagenta);
  {
    QPainter p(&strip);
    for (int i = 0; i < kImages; ++i)
      p.drawImage(i * kCell, 0, Draw(i));
  }
  const QString path = folder + "/imglist.bmp";
  if (!strip.convertToFormat(QImage::Format_RGB888).save(path, "BMP"))
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  QFile file(folder + "/qv256.idx");
  if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
    QTextStream out(&file);
    out << "; the database game list's status images\r\nimglist=imglist.bmp\r\n";
  }
}
