// The tool windows' pictures of a skin: the Captured Pieces window's style
// button (ids 100 to 107 of the GUI resource library: style 0 to 3, up and
// pressed) and the Visual Thinking window's small board, its twelve pieces
// and four turn lights (by name, in the 256-colour library of data slot 9).
#include "tool_window_art.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>

namespace {

// The colour the Visual Thinking window leaves out of a piece's picture.
const QColor kKey(255, 0, 255);

void Save(const QString& folder, const QImage& image, const QString& name) {
  const QString path = folder + "/" + name + ".bmp";
  if (!image.convertToFormat(QImage::Format_RGB888).save(path, "BMP"))
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

void AppendIndex(const QString& path, const QString& lines) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
    std::fprintf(stderr, "cannot append to %s\n", qPrintable(path));
    return;
  }
  file.write(lines.toLatin1());
}

// The style button: a bevelled key with a small picture of what the style shows.
QImage StyleButton(const ToolWindowColours& c, int style, bool pressed) {
  const int w = 22, h = 16;
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(c.window);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, h);
  g.setColorAt(0, pressed ? c.accent.darker(130) : c.face.lighter(125));
  g.setColorAt(1, pressed ? c.accent : c.face.darker(115));
  p.setBrush(g);
  p.setPen(QPen(c.face.darker(170), 1));
  p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 3, 3);
  const QColor ink = pressed ? c.window.lighter(180) : c.text;
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  const double off = pressed ? 1 : 0;
  switch (style) {
    case 0:  // a row of five pieces with their counts
      for (int i = 0; i < 5; ++i) {
        p.drawEllipse(QRectF(3 + i * 3.4 + off, 4 + off, 2.6, 2.6));
        p.drawRect(QRectF(3.4 + i * 3.4 + off, 9 + off, 1.6, 3));
      }
      break;
    case 1:  // pieces in the order taken: one long row
      for (int i = 0; i < 6; ++i)
        p.drawRect(QRectF(3 + i * 2.8 + off, 6 + off, 2, 4));
      break;
    case 2:  // grouped by kind: rising columns
      for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(4 + i * 3.8 + off, 12 - 2 * i + off, 2.8, 1 + 2 * i));
      break;
    default:  // the material balance: plus and minus
      p.drawRect(QRectF(4 + off, 7 + off, 6, 1.6));
      p.drawRect(QRectF(6.2 + off, 4.8 + off, 1.6, 6));
      p.drawRect(QRectF(12 + off, 7 + off, 6, 1.6));
      break;
  }
  return image;
}

// The small board: 8 x 19-pixel squares inside a 2-pixel frame.
QImage BestLineBoard(const ToolWindowColours& c) {
  const int step = 19, size = 8 * step + 4;
  QImage image(size, size, QImage::Format_RGB32);
  image.fill(c.face.darker(160));
  QPainter p(&image);
  const QColor light = QColor(236, 222, 190), dark = QColor(170, 128, 88);
  for (int r = 0; r < 8; ++r)
    for (int f = 0; f < 8; ++f)
      p.fillRect(2 + f * step, 2 + r * step, step, step, (r + f) % 2 == 0 ? light : dark);
  return image;
}

// A 16-pixel piece from the solid chess glyphs of DejaVu Sans (U+265A king to
// U+265F pawn), filled in the piece's colour and outlined; the background is
// the key colour, and every pixel is either the piece's or the key's.
QImage SmallPiece(int kind, bool black) {
  const int size = 16, big = size * 4;
  QImage glyph(big, big, QImage::Format_ARGB32);
  glyph.fill(Qt::transparent);
  {
    QPainter p(&glyph);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font("DejaVu Sans");
    font.setPixelSize(big);
    QPainterPath path;
    path.addText(0, 0, font, QString(QChar(0x265A + kind)));
    const QRectF box = path.boundingRect();
    const double scale = (big - 6) / std::max(box.width(), box.height());
    QTransform place;
    place.translate(big / 2.0, big / 2.0);
    place.scale(scale, scale);
    place.translate(-box.center().x(), -box.center().y());
    const QPainterPath shape = place.map(path);
    // At 16 pixels the glyph's inner lines and a thick outline would swallow
    // the fill and the piece would read as the other colour: the solid
    // silhouette with a thin edge, so that the fill decides the colour.
    QPainterPath solid;
    for (const QPolygonF& contour : shape.toSubpathPolygons()) {
      QPainterPath part;
      part.addPolygon(contour);
      part.closeSubpath();
      solid = solid.united(part);
    }
    // The fill is widened a little so that thin parts (the queen's crown)
    // keep their colour; the edge is a narrow band outside it.
    const QColor edge = black ? QColor(170, 170, 166) : QColor(10, 10, 10);
    const QColor fill = black ? QColor(24, 24, 28) : QColor(252, 250, 242);
    p.strokePath(solid, QPen(edge, 7.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setPen(QPen(fill, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(solid);
  }
  const QImage small = glyph.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QImage image(size, size, QImage::Format_RGB32);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const QRgb px = small.pixel(x, y);
      const int a = qAlpha(px);
      if (a < 110) {
        image.setPixel(x, y, kKey.rgb());
      } else {
        // Undo the premultiplied blend of the edge.
        auto un = [a](int v) { return std::min(255, v * 255 / a); };
        image.setPixel(x, y, qRgb(un(qRed(px)), un(qGreen(px)), un(qBlue(px))));
      }
    }
  return image;
}

// A turn light: a column with a lamp at the end of the side to move; the
// flipped lights have the lamps the other way round, as the board shows them.
QImage TurnLight(const ToolWindowColours& c, bool white, bool flipped) {
  const int w = 12, h = 40;
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(c.window);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(c.face.darker(170), 1));
  p.setBrush(c.face.darker(130));
  p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 4, 4);
  // White's lamp sits at White's end of the board.
  const bool atBottom = white != flipped;
  const QRectF lamp(2, atBottom ? h - 12 : 2, 8, 10);
  QRadialGradient glow(lamp.center(), 6);
  glow.setColorAt(0, white ? QColor(255, 255, 250) : QColor(90, 90, 96));
  glow.setColorAt(1, white ? QColor(220, 214, 190) : QColor(16, 16, 18));
  p.setBrush(glow);
  p.setPen(QPen(c.accent, 1));
  p.drawEllipse(lamp);
  return image;
}

}  // namespace

void WriteToolWindowArt(const QString& skinFolder, const ToolWindowColours& colours) {
  QDir().mkpath(skinFolder);
  QString gui;
  for (int style = 0; style < 4; ++style)
    for (int pressed = 0; pressed < 2; ++pressed) {
      const QString name = QString("captured_style%1_%2").arg(style).arg(pressed ? "down" : "up");
      Save(skinFolder, StyleButton(colours, style, pressed != 0), name);
      gui += QString("%1=%2.bmp\r\n").arg(100 + 2 * style + pressed).arg(name);
    }
  AppendIndex(skinFolder + "/gui.idx", gui);

  QString data;
  Save(skinFolder, BestLineBoard(colours), "bestlineboard");
  data += "bestlineboard=bestlineboard.bmp\r\n";
  const char* const letters = "kqrbnp";
  for (int side = 0; side < 2; ++side)
    for (int kind = 0; kind < 6; ++kind) {
      const QString name = QString("%1%2").arg(side == 0 ? 'w' : 'b').arg(letters[kind]);
      Save(skinFolder, SmallPiece(kind, side == 1), name);
      data += QString("%1=%1.bmp\r\n").arg(name);
    }
  const struct {
    const char* name;
    bool white, flipped;
  } lights[] = {{"vt_turnlight_white", true, false},
                {"vt_turnlight_black", false, false},
                {"vt_flip_turnlight_white", true, true},
                {"vt_flip_turnlight_black", false, true}};
  for (const auto& light : lights) {
    Save(skinFolder, TurnLight(colours, light.white, light.flipped), light.name);
    data += QString("%1=%1.bmp\r\n").arg(light.name);
  }
  AppendIndex(skinFolder + "/qv256.idx", data);
}
