// The teaching board editor's pictures: the thin and thick arrow buttons in
// the eight arrow colours, the twelve piece buttons and their twelve ghost
// forms, each released ("_U") and pressed ("_D").
#include "teach_editor_art.h"

#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTextStream>

#include <cstdio>

namespace {

constexpr int kArrowWidth = 40, kArrowHeight = 22;
constexpr int kPieceSize = 38;

// The colour words of the colour buttons, with the colour the board paints
// their arrows in (the flat board's arrow paints of the thin and thick codes).
struct ColourWord {
  const char* word;
  QColor colour;
};
const ColourWord kColourWords[] = {
    {"WHITE", QColor(245, 245, 240)}, {"BLACK", QColor(40, 40, 40)},
    {"RED", QColor(210, 50, 40)},     {"VIO", QColor(235, 130, 20)},
    {"GREEN", QColor(30, 170, 190)},  {"BLUE", QColor(60, 170, 80)},
    {"MOV", QColor(150, 70, 190)},    {"YELL", QColor(240, 210, 40)},
};

const char* const kPieceNames[] = {"WP", "WN", "WB", "WR", "WQ", "WK",
                                   "BP", "BN", "BB", "BR", "BQ", "BK"};
// The glyph kinds (0 king .. 5 pawn) of the names above.
const int kPieceKinds[] = {5, 4, 3, 2, 1, 0};

// A button face: released, a gradient of the face colour; pressed, the accent,
// sunk by a darker top edge.
QImage Face(int w, int h, const TeachArtLook& look, bool down) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(look.window);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor top = down ? look.accent.darker(130) : look.face.lighter(125);
  const QColor bottom = down ? look.accent : look.face.darker(112);
  QLinearGradient g(0, 0, 0, h);
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.setBrush(g);
  p.setPen(QPen(down ? look.accent.darker(170) : look.border, down ? 2.0 : 1.0));
  p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), look.radius, look.radius);
  return image;
}

// The contrasting edge that keeps an arrow plain on any face.
QColor Edge(const QColor& colour) {
  return colour.lightness() > 140 ? QColor(20, 20, 20) : QColor(250, 250, 250);
}

QImage ArrowButton(const TeachArtLook& look, const QColor& colour, bool thick, bool down) {
  QImage image = Face(kArrowWidth, kArrowHeight, look, down);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  if (down) p.translate(1, 1);
  const double mid = kArrowHeight / 2.0;
  const double shaft = thick ? 6.0 : 2.5;
  const double head = thick ? 8.0 : 5.5;
  const double tip = kArrowWidth - 6.0, back = tip - (thick ? 11.0 : 9.0);
  QPainterPath arrow;
  arrow.addRect(QRectF(6, mid - shaft / 2, back - 6, shaft));
  QPainterPath point;
  point.moveTo(back, mid - head);
  point.lineTo(tip, mid);
  point.lineTo(back, mid + head);
  point.closeSubpath();
  arrow = arrow.united(point);
  p.setPen(QPen(Edge(colour), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(colour);
  p.drawPath(arrow);
  return image;
}

// A piece on its button; a ghost is the same piece faded into the face with
// a dashed frame around it, as the board shows ghosts translucent.
QImage PieceButton(const TeachArtLook& look, const PieceGlyphDraw& glyph, int index, bool ghost,
                   bool down) {
  // A flat face, the glyph's own background, so that the glyph (and a
  // ghost's fading) blends without a seam.
  const QColor back = down ? look.accent : look.face.lighter(115);
  QImage image(kPieceSize, kPieceSize, QImage::Format_RGB32);
  image.fill(look.window);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(back);
  p.setPen(QPen(down ? look.accent.darker(170) : look.border, down ? 2.0 : 1.0));
  p.drawRoundedRect(QRectF(0.5, 0.5, kPieceSize - 1, kPieceSize - 1), look.radius, look.radius);
  const bool black = index >= 6;
  const int kind = kPieceKinds[index % 6];
  const QImage piece =
      black ? glyph(28, back, QColor(220, 220, 214), QColor(34, 34, 38), kind, true)
            : glyph(28, back, QColor(246, 242, 230), QColor(30, 30, 30), kind, false);
  const int offset = (kPieceSize - 28) / 2 + (down ? 1 : 0);
  p.setOpacity(ghost ? 0.4 : 1.0);
  p.drawImage(offset, offset, piece);
  p.setOpacity(1.0);
  if (ghost) {
    QPen dash(down ? QColor(250, 250, 250) : look.border.darker(130), 1.4, Qt::DashLine);
    dash.setDashPattern({2.5, 2.0});
    p.setPen(dash);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(3.5, 3.5, kPieceSize - 7, kPieceSize - 7), 4, 4);
  }
  return image;
}

}  // namespace

void WriteTeachEditorArt(const QString& folder, const TeachArtLook& look,
                         const PieceGlyphDraw& pieceGlyph) {
  QString index;
  auto save = [&](const QImage& image, const QString& name) {
    // The library names plain files of its own folder.
    const QString file = "teach_" + name.toLower().remove("idb_").remove("teachsetup_") + ".bmp";
    if (!image.convertToFormat(QImage::Format_RGB888).save(folder + "/" + file, "BMP"))
      std::fprintf(stderr, "cannot write %s\n", qPrintable(folder + "/" + file));
    index += name + "=" + file + "\r\n";
  };
  for (const ColourWord& c : kColourWords)
    for (bool thick : {false, true})
      for (bool down : {false, true})
        save(ArrowButton(look, c.colour, thick, down),
             QString("IDB_TEACHSETUP_%1ARROW_%2_%3")
                 .arg(thick ? "THICK" : "THIN", c.word, down ? "D" : "U"));
  for (int i = 0; i < 12; ++i)
    for (bool ghost : {false, true})
      for (bool down : {false, true})
        save(PieceButton(look, pieceGlyph, i, ghost, down),
             QString("IDB_%1%2_%3").arg(ghost ? "G" : "", kPieceNames[i], down ? "D" : "U"));
  QFile file(folder + "/qv256.idx");
  if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
    QTextStream out(&file);
    out << "; the teaching board editor's buttons\r\n" << index;
  }
}
