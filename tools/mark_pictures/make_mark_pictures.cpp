// Draws the square marks of the mini-games as 64 x 64 targa pictures with
// alpha: seven fruit, fifteen point steps (five colours in three sizes), a
// block, a crater, a mine and the veil of a square not yet explored. Shapes
// only, no text, so the pictures do not depend on the fonts of the machine.
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "board/tga_file.h"

namespace {

// Side of every picture in pixels. The shapes below use fixed coordinates laid out for 64, so a
// change here resizes the canvas, the block's shading and the veil but leaves the other drawings
// where they are.
constexpr int kSide = 64;

QImage Blank() {
  QImage image(kSide, kSide, QImage::Format_ARGB32);
  // A QImage made from a size starts with undefined pixels; the fill gives alpha 0 wherever a
  // drawing does not paint.
  image.fill(Qt::transparent);
  return image;
}

// A ball with a light spot, the body of most fruit.
void Ball(QPainter& p, QPointF centre, double radius, QColor colour) {
  // The light spot sits up and left of the centre. For the apple, centre (32, 36) and radius 20,
  // it is at (25, 29) and the shading runs out 26 pixels from there; the rim beyond that keeps the
  // darkest colour.
  QRadialGradient shade(centre - QPointF(radius * 0.35, radius * 0.35), radius * 1.3);
  shade.setColorAt(0, colour.lighter(160));
  shade.setColorAt(0.5, colour);
  shade.setColorAt(1, colour.darker(170));
  // This pen and the brush stay set on the painter afterwards, so a caller that goes on drawing
  // has to choose its own.
  p.setPen(QPen(colour.darker(220), 1.2));
  p.setBrush(shade);
  p.drawEllipse(centre, radius, radius);
}

// The leaf is drawn from the origin along positive x, 16 long, then moved to base and turned.
// Positive angles turn clockwise because y points down: -20 rises to the right, 200 points left
// and slightly up. Save and restore keep the turned axes from reaching later shapes.
void Leaf(QPainter& p, QPointF base, double angle) {
  p.save();
  p.translate(base);
  p.rotate(angle);
  QPainterPath leaf;
  leaf.moveTo(0, 0);
  leaf.cubicTo(6, -6, 14, -4, 16, 0);
  leaf.cubicTo(12, 5, 5, 5, 0, 0);
  p.setPen(QPen(QColor(30, 90, 20), 1));
  p.setBrush(QColor(70, 160, 50));
  p.drawPath(leaf);
  p.restore();
}

void Stem(QPainter& p, QPointF from, QPointF to) {
  p.setPen(QPen(QColor(95, 60, 25), 2.4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(from, to);
}

QImage Apple() {
  QImage image = Blank();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  Ball(p, {32, 36}, 20, QColor(200, 30, 30));
  // Starts at y 18, just inside the ball whose top is at y 16, so no gap shows between fruit and
  // stem.
  Stem(p, {32, 18}, {35, 8});
  Leaf(p, {35, 12}, -20);
  return image;
}

QImage Banana() {
  QImage image = Blank();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath banana;
  banana.moveTo(10, 18);
  // The outer edge runs down to the tip at (56, 40), the next curve comes back along the inner
  // edge, and closing the path joins the two upper ends.
  banana.cubicTo(14, 50, 44, 58, 56, 40);
  banana.cubicTo(40, 48, 22, 40, 16, 16);
  banana.closeSubpath();
  QLinearGradient shade(10, 20, 50, 50);
  shade.setColorAt(0, QColor(255, 235, 90));
  shade.setColorAt(1, QColor(220, 180, 20));
  p.setPen(QPen(QColor(140, 110, 10), 1.4));
  p.setBrush(shade);
  p.drawPath(banana);
  // A dark dot over the short closing edge between (10, 18) and (16, 16) makes the stalk end.
  p.setBrush(QColor(90, 60, 20));
  p.drawEllipse(QPointF(13, 16), 3, 3);
  return image;
}

QImage Orange() {
  QImage image = Blank();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  Ball(p, {32, 34}, 21, QColor(245, 140, 20));
  // Without this each pore would get the outline pen that Ball left behind.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(200, 100, 10, 120));
  // Nine pores 0.7 radians apart end at 5.6, short of a full turn (about 6.28), so the last does
  // not fall on the first.
  for (int i = 0; i < 9; ++i) {
    const double a = i * 0.7;
    p.drawEllipse(QPointF(32 + 12 * std::cos(a), 36 + 12 * std::sin(a)), 1.2, 1.2);
  }
  Leaf(p, {32, 14}, -40);
  return image;
}

QImage Lemon() {
  QImage image = Blank();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath lemon;
  lemon.moveTo(6, 32);
  // The two curves mirror each other about y 32 and meet in a point at either end.
  lemon.cubicTo(14, 10, 50, 10, 58, 32);
  lemon.cubicTo(50, 54, 14, 54, 6, 32);
  QRadialGradient shade(QPointF(26, 24), 34);
  shade.setColorAt(0, QColor(255, 250, 150));
  shade.setColorAt(1, QColor(225, 200, 20));
  p.setPen(QPen(QColor(150, 130, 10), 1.4));
  p.setBrush(shade);
  p.drawPath(lemon);
  return image;
}

QImage Grapes() {
  QImage image = Blank();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // List order is drawing order: a later berry covers part of an earlier one. In the top row
  // centres are 12 apart with radius 7, so neighbours overlap by 2.
  const QPointF berries[] = {{22, 22}, {34, 22}, {46, 22}, {28, 33}, {40, 33}, {34, 44},
                             {22, 33}, {46, 33}, {28, 44}, {40, 44}, {34, 54}};
  for (const QPointF& b : berries)
    Ball(p, b, 7, QColor(110, 40, 140));
  Stem(p, {34, 14}, {34, 5});
  Leaf(p, {34, 9}, 200);
  return image;
}

QImage Pear() {
  QImage image = Blank();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath pear;
  pear.moveTo(32, 12);
  // Right side downwards, then left side upwards. Each left point is the right one with x replaced
  // by 64 - x, so a change to one half needs the same change in the other.
  pear.cubicTo(42, 12, 40, 28, 48, 38);
  pear.cubicTo(56, 50, 46, 60, 32, 60);
  pear.cubicTo(18, 60, 8, 50, 16, 38);
  pear.cubicTo(24, 28, 22, 12, 32, 12);
  QRadialGradient shade(QPointF(26, 36), 30);
  shade.setColorAt(0, QColor(200, 230, 110));
  shade.setColorAt(1, QColor(120, 160, 40));
  p.setPen(QPen(QColor(80, 110, 20), 1.4));
  p.setBrush(shade);
  p.drawPath(pear);
  Stem(p, {32, 13}, {34, 4});
  return image;
}

QImage Cherries() {
  QImage image = Blank();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Stems come first so that the balls cover their lower ends; both meet at (36, 8), where the
  // leaf is attached.
  Stem(p, {20, 42}, {36, 8});
  Stem(p, {44, 44}, {36, 8});
  Ball(p, {20, 44}, 12, QColor(180, 10, 30));
  Ball(p, {44, 46}, 12, QColor(180, 10, 30));
  Leaf(p, {36, 9}, 10);
  return image;
}

// A point step: a badge with a star in the step's colour; the steps of one
// colour shrink from full to medium to small.
QImage PointStep(QColor colour, double scale) {
  QImage image = Blank();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Tip and notch radius: 28 and 12.6 at scale 1, about 15.7 and 7.1 at scale 0.56.
  const double outer = 28 * scale, inner = outer * 0.45;
  QPainterPath star;
  for (int i = 0; i < 10; ++i) {
    // Ten corners 36 degrees apart, even ones tips and odd ones notches. Starting at -90 degrees
    // puts the first tip straight up, at (32, 5) for scale 1.
    const double a = -M_PI / 2 + i * M_PI / 5;
    const double r = i % 2 == 0 ? outer : inner;
    const QPointF point(32 + r * std::cos(a), 33 + r * std::sin(a));
    if (i == 0)
      star.moveTo(point);
    else
      star.lineTo(point);
  }
  star.closeSubpath();
  QRadialGradient shade(QPointF(28, 28), outer);
  shade.setColorAt(0, colour.lighter(150));
  shade.setColorAt(1, colour);
  p.setPen(QPen(colour.darker(200), 1.6));
  p.setBrush(shade);
  p.drawPath(star);
  return image;
}

QImage Block() {
  QImage image = Blank();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient shade(0, 0, kSide, kSide);
  shade.setColorAt(0, QColor(150, 145, 140));
  shade.setColorAt(1, QColor(80, 76, 72));
  p.setPen(QPen(QColor(50, 48, 45), 2));
  p.setBrush(shade);
  p.drawRoundedRect(QRectF(6, 6, 52, 52), 5, 5);
  p.setPen(QPen(QColor(60, 58, 55), 1.5));
  // Two level joints make three courses; the upright joints at x 30, then 20 and 42, then 32 are
  // staggered so that none continues the one above.
  p.drawLine(QPointF(6, 24), QPointF(58, 24));
  p.drawLine(QPointF(6, 42), QPointF(58, 42));
  p.drawLine(QPointF(30, 6), QPointF(30, 24));
  p.drawLine(QPointF(20, 24), QPointF(20, 42));
  p.drawLine(QPointF(42, 24), QPointF(42, 42));
  p.drawLine(QPointF(32, 42), QPointF(32, 58));
  return image;
}

QImage Crater() {
  QImage image = Blank();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QRadialGradient hole(QPointF(32, 32), 28);
  hole.setColorAt(0, QColor(20, 12, 5, 240));
  hole.setColorAt(0.55, QColor(60, 40, 20, 230));
  hole.setColorAt(0.8, QColor(120, 90, 55, 220));
  // Same colour as the stop before with alpha 0, so the rim fades out instead of changing hue.
  hole.setColorAt(1, QColor(120, 90, 55, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(hole);
  p.drawEllipse(QPointF(32, 32), 28, 26);
  return image;
}

QImage Mine() {
  QImage image = Blank();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(30, 30, 30), 4, Qt::SolidLine, Qt::RoundCap));
  // Eight spikes 45 degrees apart, from 12 to 24 pixels out. The ball of radius 16 drawn
  // afterwards hides their inner ends.
  for (int i = 0; i < 8; ++i) {
    const double a = i * M_PI / 4;
    p.drawLine(QPointF(32 + 12 * std::cos(a), 32 + 12 * std::sin(a)),
               QPointF(32 + 24 * std::cos(a), 32 + 24 * std::sin(a)));
  }
  Ball(p, {32, 32}, 16, QColor(50, 50, 55));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(220, 30, 20));
  p.drawEllipse(QPointF(32, 32), 4, 4);
  return image;
}

// A square not yet explored: a light veil with diagonal hatching.
QImage Unsafe() {
  QImage image = Blank();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Alpha 90 of 255 lets whatever lies under the picture show through.
  p.fillRect(image.rect(), QColor(90, 90, 100, 90));
  p.setPen(QPen(QColor(40, 40, 50, 110), 2));
  // Each line climbs from the bottom edge to the top, 64 to the right. Starting at x 0 would leave
  // the upper-left half without hatching, hence the start at -64.
  for (int x = -kSide; x < kSide; x += 10)
    p.drawLine(QPointF(x, kSide), QPointF(x + kSide, 0));
  return image;
}

bool Write(const std::filesystem::path& path, const QImage& image) {
  std::error_code error;
  // With an error_code this does not throw on a file system error. The code is not looked at; the
  // result rests on WriteTgaFile alone.
  std::filesystem::create_directories(path.parent_path(), error);
  if (!qv::WriteTgaFile(path.string(), image)) {
    std::fprintf(stderr, "make_mark_pictures: cannot write %s\n", path.string().c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_mark_pictures <Data/DAT/MG folder>\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  const std::filesystem::path fruit = root / "Vezu De Zavor";
  const std::filesystem::path mines = root / "VazoRedid Iraza";
  bool ok = Write(root / "Block.tga", Block());
  // The name becomes the file name and draw is the function that paints it, so a new fruit needs
  // one entry here.
  const struct {
    const char* name;
    QImage (*draw)();
  } fruits[] = {{"Apple", Apple},   {"Banana", Banana}, {"Orange", Orange},    {"Lemon", Lemon},
                {"Grapes", Grapes}, {"Pear", Pear},     {"Cherries", Cherries}};
  // Write stands before "&& ok" here and below, so one failed picture does not stop the others
  // from being written, yet ok stays false.
  for (const auto& f : fruits)
    ok = Write(fruit / (std::string(f.name) + ".tga"), f.draw()) && ok;
  const struct {
    const char* name;
    QColor colour;
  } steps[] = {{"citron", QColor(215, 230, 60)},
               {"yellow", QColor(250, 210, 30)},
               {"orange", QColor(245, 140, 25)},
               {"pink", QColor(240, 110, 170)},
               {"red", QColor(215, 35, 35)}};
  // Every colour is combined with every size, for example "citron_med.tga" with a star of outer
  // radius 28 * 0.78 = 21.84.
  const struct {
    const char* suffix;
    double scale;
  } sizes[] = {{"", 1.0}, {"_med", 0.78}, {"_small", 0.56}};
  for (const auto& step : steps)
    for (const auto& size : sizes)
      ok = Write(fruit / "Points" / (std::string(step.name) + size.suffix + ".tga"),
                 PointStep(step.colour, size.scale)) &&
           ok;
  ok = Write(mines / "Crater.tga", Crater()) && ok;
  ok = Write(mines / "Mine.tga", Mine()) && ok;
  ok = Write(mines / "Unsafe.tga", Unsafe()) && ok;
  return ok ? 0 : 1;
}
