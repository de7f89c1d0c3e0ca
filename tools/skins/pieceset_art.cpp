// "PIECESET25": 6 rows of 9 cells of 25 pixels, each cell framed by a 1-pixel
// gap. Row 0 holds the white pieces pawn to king and then the empty light
// square, row 1 the black pieces and the empty dark square; rows 2-5 repeat
// them. The top-left pixel of each row's first cell is the row's transparent
// colour, so every pixel around a piece has exactly that colour; the glyph's
// smoothed edge is blended toward the middle of the two square colours, which
// sits well on either.
#include "pieceset_art.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <cstdio>

namespace {

constexpr int kCell = 25;
constexpr int kPitch = kCell + 2;
constexpr int kColumns = 9;
constexpr int kRows = 6;
// Never used by a piece or a square.
const QColor kTransparent(255, 0, 255);

QColor Mix(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(static_cast<float>(a.redF() * (1 - t) + b.redF() * t),
                          static_cast<float>(a.greenF() * (1 - t) + b.greenF() * t),
                          static_cast<float>(a.blueF() * (1 - t) + b.blueF() * t));
}

// A piece on the transparent colour: drawn over the middle tone, whose exact
// pixels are the outside.
QImage PieceCell(const PieceGlyphDraw& glyph, const QColor& middle, int kind, bool white) {
  const QImage piece =
      white ? glyph(kCell, middle, QColor(246, 242, 230), QColor(30, 30, 30), kind, false)
            : glyph(kCell, middle, QColor(220, 220, 214), QColor(34, 34, 38), kind, true);
  QImage cell = piece.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < kCell; ++y)
    for (int x = 0; x < kCell; ++x)
      if ((cell.pixel(x, y) & 0xFFFFFF) == (middle.rgb() & 0xFFFFFF))
        cell.setPixel(x, y, kTransparent.rgb());
  return cell;
}

}  // namespace

void WritePieceSetArt(const QString& folder, const QColor& accent,
                      const PieceGlyphDraw& pieceGlyph) {
  const QColor light(0xEE, 0xE6, 0xD2);
  const QColor dark = Mix(accent, light, 0.35);
  // Nudged off any pixel a glyph draws, so that only the outside matches it.
  const QColor middle = QColor(Mix(light, dark, 0.5).rgb() ^ 0x010001);
  QImage image(kColumns * kPitch, kRows * kPitch, QImage::Format_RGB32);
  image.fill(kTransparent);
  QPainter p(&image);
  // The glyph kinds (0 king .. 5 pawn) of pawn to king.
  const int kinds[6] = {5, 4, 3, 2, 1, 0};
  for (int row = 0; row < kRows; ++row) {
    const bool white = row % 2 == 0;
    const int y = row * kPitch + 1;
    for (int column = 0; column < 6; ++column)
      p.drawImage(column * kPitch + 1, y, PieceCell(pieceGlyph, middle, kinds[column], white));
    p.fillRect(QRect(6 * kPitch + 1, y, kCell, kCell), white ? light : dark);
  }
  p.end();
  const QString path = folder + "/pieceset25.bmp";
  if (!image.convertToFormat(QImage::Format_RGB888).save(path, "BMP"))
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  QFile file(folder + "/qv256.idx");
  if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
    QTextStream out(&file);
    out << "; the database boards' piece set\r\nPIECESET25=pieceset25.bmp\r\n";
  }
}
