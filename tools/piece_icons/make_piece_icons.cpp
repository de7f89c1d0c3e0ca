// Draws the piece icons of the 3D board as 64 x 64 targa pictures with alpha:
// a silhouette of each kind in the side's colours on a round plate. The
// second set marks rook, knight, bishop and queen (the pieces a pawn may
// become) with a ring around the plate. Shapes only, no text, so the pictures
// do not depend on the fonts of the machine.
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "board/tga_file.h"

namespace {

constexpr int kSide = 64;

// The base every figure stands on.
void Base(QPainterPath& path) {
  path.addRoundedRect(QRectF(16, 50, 32, 6), 2, 2);
}

QPainterPath Pawn() {
  QPainterPath path;
  Base(path);
  path.moveTo(22, 50);
  path.cubicTo(24, 40, 28, 36, 29, 30);
  path.lineTo(35, 30);
  path.cubicTo(36, 36, 40, 40, 42, 50);
  path.closeSubpath();
  path.addEllipse(QPointF(32, 24), 8, 8);
  return path;
}

QPainterPath Rook() {
  QPainterPath path;
  Base(path);
  path.addRect(QRectF(22, 26, 20, 24));
  // The battlements: three merlons over a ledge.
  path.addRect(QRectF(19, 20, 26, 7));
  for (int i = 0; i < 3; ++i)
    path.addRect(QRectF(19 + i * 10, 12, 6, 9));
  return path;
}

QPainterPath Knight() {
  QPainterPath path;
  Base(path);
  path.moveTo(20, 50);
  path.cubicTo(20, 40, 26, 34, 28, 28);
  path.lineTo(16, 32);
  path.lineTo(14, 26);
  path.cubicTo(20, 18, 26, 12, 32, 10);
  path.lineTo(34, 6);
  path.lineTo(37, 11);
  path.cubicTo(46, 14, 48, 30, 46, 50);
  path.closeSubpath();
  return path;
}

QPainterPath Bishop() {
  QPainterPath path;
  Base(path);
  path.moveTo(24, 50);
  path.cubicTo(26, 44, 28, 40, 28, 36);
  path.lineTo(36, 36);
  path.cubicTo(36, 40, 38, 44, 40, 50);
  path.closeSubpath();
  // The mitre with its slit.
  QPainterPath mitre;
  mitre.moveTo(32, 10);
  mitre.cubicTo(42, 18, 42, 30, 38, 36);
  mitre.lineTo(26, 36);
  mitre.cubicTo(22, 30, 22, 18, 32, 10);
  QPainterPath slit;
  slit.moveTo(31, 26);
  slit.lineTo(37, 17);
  slit.lineTo(38, 19);
  slit.lineTo(33, 27);
  slit.closeSubpath();
  path.addPath(mitre.subtracted(slit));
  path.addEllipse(QPointF(32, 9), 3, 3);
  return path;
}

QPainterPath Crown(bool cross) {
  QPainterPath path;
  Base(path);
  path.moveTo(20, 50);
  path.lineTo(22, 38);
  path.lineTo(42, 38);
  path.lineTo(44, 50);
  path.closeSubpath();
  if (cross) {
    path.addRect(QRectF(20, 22, 24, 17));
    path.addRect(QRectF(30, 6, 4, 16));
    path.addRect(QRectF(25, 10, 14, 4));
  } else {
    // Five points, each with a ball.
    path.moveTo(18, 38);
    const double tips[5][2] = {{16, 16}, {24, 20}, {32, 12}, {40, 20}, {48, 16}};
    for (const auto& t : tips) {
      path.lineTo(t[0], t[1]);
      path.lineTo(t[0] + (t[0] < 32 ? 4 : t[0] > 32 ? -4 : 0), 30);
    }
    path.lineTo(46, 38);
    path.closeSubpath();
    for (const auto& t : tips)
      path.addEllipse(QPointF(t[0], t[1]), 2.5, 2.5);
  }
  return path;
}

QImage Icon(const QPainterPath& figure, bool white, bool ringed) {
  QImage image(kSide, kSide, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor plate = white ? QColor(40, 40, 48, 170) : QColor(235, 230, 215, 170);
  p.setPen(Qt::NoPen);
  p.setBrush(plate);
  p.drawEllipse(QPointF(32, 32), 30, 30);
  if (ringed) {
    p.setPen(QPen(QColor(230, 180, 30), 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(32, 32), 29, 29);
  }
  QPainterPath solid = figure.simplified();
  p.setPen(QPen(white ? QColor(30, 30, 30) : QColor(240, 240, 240), 1.6));
  p.setBrush(white ? QColor(250, 248, 240) : QColor(25, 25, 30));
  p.drawPath(solid);
  return image;
}

bool Write(const std::filesystem::path& path, const QImage& image) {
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (!qv::WriteTgaFile(path.string(), image)) {
    std::fprintf(stderr, "make_piece_icons: cannot write %s\n", path.string().c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_piece_icons <Data/DAT/ICO folder>\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  const struct {
    const char* name;
    QPainterPath shape;
    bool promoted;  // has a second-set picture of its own
  } kinds[] = {{"Pawn", Pawn(), false},       {"Rook", Rook(), true},
               {"Knight", Knight(), true},    {"Bishop", Bishop(), true},
               {"Queen", Crown(false), true}, {"King", Crown(true), false}};
  bool ok = true;
  for (const auto& k : kinds)
    for (const bool white : {false, true}) {
      const std::string stem = std::string(k.name) + (white ? "_W" : "_B");
      ok = Write(root / (stem + ".tga"), Icon(k.shape, white, false)) && ok;
      if (k.promoted) ok = Write(root / (stem + "_p.tga"), Icon(k.shape, white, true)) && ok;
    }
  return ok ? 0 : 1;
}
