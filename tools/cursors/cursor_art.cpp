// Draws the program's cursor pictures: 32 x 32 PNG files with their hot spot
// stored as the text keys "HotSpotX" and "HotSpotY".
// Usage: cursor_art <output folder>   (the program's Data/Ani folder)
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

constexpr int kSize = 32;

// Runs `draw` on a clear picture, then saves it under `name`. The hot spot is only recorded, not
// drawn, so the caller must pass coordinates that match its drawing.
bool Save(const QDir& dir, const char* name, int hotX, int hotY,
          const std::function<void(QPainter&)>& draw) {
  QImage image(kSize, kSize, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so it must be cleared before anything is drawn.
  image.fill(Qt::transparent);
  {
    // The inner block ends the painter before the image is given its text keys and saved, so all
    // drawing is finished by then.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
  }
  image.setText(QStringLiteral("HotSpotX"), QString::number(hotX));
  image.setText(QStringLiteral("HotSpotY"), QString::number(hotY));
  const QString path = dir.filePath(QString::fromUtf8(name));
  if (!image.save(path, "PNG")) {
    std::fprintf(stderr, "cursor_art: cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

// Round caps and joins keep corners soft. Callers that scale the painter divide the width by their
// scale.
QPen Outline(qreal width = 1.5) {
  return QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// An open hand pointing up, the index fingertip at the hot spot; size 0..2.
void OpenHand(QPainter& p, int size) {
  // Scales of 0.6, 0.8 and 1.0 for sizes 0, 1 and 2.
  const qreal s = 0.6 + 0.2 * size;
  // Puts the local point (1.5, 0), at the top of the index finger, at x = 2 + size and y = 1. For
  // size 0 the origin is at 1.1, and 1.1 + 1.5 * 0.6 = 2. The hot spots are written separately in
  // main, so a change here calls for a look at them.
  p.translate(2 + size - 1.5 * s, 1);
  p.scale(s, s);
  // The scale also applies to the pen, so dividing by s keeps the outline 1.5 pixels wide at each
  // size.
  p.setPen(Outline(1.5 / s));
  p.setBrush(QColor(0xF6, 0xD7, 0xB0));
  p.drawRoundedRect(QRectF(-9, 18, 14, 7), 3.5, 3.5);  // thumb
  p.drawRoundedRect(QRectF(0, 0, 6, 22), 3, 3);        // index finger
  p.drawRoundedRect(QRectF(6, 2, 6, 20), 3, 3);        // middle finger
  p.drawRoundedRect(QRectF(12, 4, 6, 18), 3, 3);       // ring finger
  p.drawRoundedRect(QRectF(18, 8, 5, 14), 2.5, 2.5);   // little finger
  p.setPen(Qt::NoPen);
  // A patch without an outline hides the lower edges of the fingers, which would otherwise run
  // across the palm. It is inset by 0.8 on the left and right to spare the outer strokes.
  p.drawRoundedRect(QRectF(0.8, 15, 21.4, 12), 4, 4);
  p.setPen(Outline(1.5 / s));
  // The path is left open at the top: filling closes it, but stroking does not, so no line
  // separates the palm from the fingers.
  QPainterPath palm;
  palm.moveTo(0, 16);
  palm.lineTo(0, 26);
  palm.quadTo(0, 36, 10, 36);
  palm.lineTo(14, 36);
  palm.quadTo(23, 36, 23, 26);
  palm.lineTo(23, 16);
  p.drawPath(palm);
}

// A closed, grabbing hand centred on the palm.
void GrabHand(QPainter& p, int size) {
  const qreal s = 0.6 + 0.2 * size;
  // Where the palm's centre falls for each size, which must be 0 to 2. The same points stand in
  // main as the hot spots, and both must change together.
  const QPointF palm[] = {{8, 7}, {10, 9}, {16, 12}};
  // Brings the local point (13, 12) onto the palm point: for size 0 the origin moves to (0.2,
  // -0.2).
  p.translate(palm[size] - QPointF(13 * s, 12 * s));
  p.scale(s, s);
  QPainterPath fist;
  for (int i = 0; i < 4; ++i)
    fist.addEllipse(QRectF(1 + 6.5 * i, 2, 7, 8));
  fist.addRoundedRect(QRectF(0, 6, 28, 20), 8, 8);
  fist.addRoundedRect(QRectF(-4, 12, 9, 7), 3, 3);
  p.setPen(Outline(1.5 / s));
  p.setBrush(QColor(0xF6, 0xD7, 0xB0));
  // Merges knuckles, palm and thumb into one shape, so only the outer contour is stroked and not
  // the edges where they overlap.
  p.drawPath(fist.simplified());
}

// Draws the shaft and two wings that meet at `to`. The two points must differ, as the wings take
// their direction from the line between them.
void Arrow(QPainter& p, QPointF from, QPointF to) {
  p.drawLine(from, to);
  // Runs from the tip back to the tail, so both wings start at the tip. For an arrow straight up
  // this line has angle 270, and the wings lie at 305 and 235.
  const QLineF line(to, from);
  QLineF wing1 = line;
  wing1.setLength(6);
  wing1.setAngle(line.angle() + 35);
  QLineF wing2 = line;
  wing2.setLength(6);
  wing2.setAngle(line.angle() - 35);
  p.drawLine(wing1);
  p.drawLine(wing2);
}

// Arrows drawn twice: a white halo under black strokes, visible on any board.
void HaloArrows(QPainter& p, const std::function<void(QPainter&)>& arrows) {
  // Without a brush, rectangles and polygons among the arrows stay hollow.
  p.setBrush(Qt::NoBrush);
  // `arrows` runs once for each pen and must not set its own. White at 5 under black at 2 leaves
  // 1.5 pixels of halo on each side, and drawing all the white first keeps it off the black
  // strokes.
  p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  arrows(p);
  p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  arrows(p);
}

// A piece glyph as the font draws it: a white piece is the solid glyph in
// white under the outlined glyph in black; a black piece the solid glyph in
// black with a white halo. `solid` is the solid glyph (U+265A..U+265F).
void Piece(QPainter& p, char16_t solid, bool white) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(28);
  p.setFont(font);
  const QRect box(0, 0, kSize, kSize);
  const QString solidText(QChar{solid});
  // The outlined chess glyphs lie six code points before the solid ones: the king U+265A becomes
  // U+2654.
  const QString outlineText(QChar{static_cast<char16_t>(solid - 6)});
  if (white) {
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, solidText);
    p.setPen(Qt::black);
    p.drawText(box, Qt::AlignCenter, outlineText);
  } else {
    p.setPen(Qt::white);
    // Nine white copies, shifted by up to one pixel each way, leave a rim once the black glyph
    // covers the middle.
    for (int dx = -1; dx <= 1; ++dx) {
      for (int dy = -1; dy <= 1; ++dy)
        p.drawText(box.translated(dx, dy), Qt::AlignCenter, solidText);
    }
    p.setPen(Qt::black);
    p.drawText(box, Qt::AlignCenter, solidText);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: cursor_art <output folder>\n");
    return 2;
  }
  // Must come before the application object, which picks its platform when it is built. Offscreen
  // lets the tool run without a display; a value already set is respected.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  QDir dir(QString::fromLocal8Bit(argv[1]));
  // Makes the folder with any missing parents, and succeeds if it is already there.
  if (!dir.mkpath(QStringLiteral("."))) {
    std::fprintf(stderr, "cursor_art: cannot make %s\n", argv[1]);
    return 1;
  }
  bool ok = true;
  // With &= the call is made even after an earlier failure, so the remaining pictures are still
  // written and the exit code reports the failure at the end.
  ok &= Save(dir, "busy.png", 15, 15, [](QPainter& p) {
    QPolygonF glass({{8, 3}, {24, 3}, {17, 16}, {24, 29}, {8, 29}, {15, 16}});
    p.setPen(Outline());
    p.setBrush(QColor(0xE8, 0xF0, 0xFF));
    p.drawPolygon(glass);
    p.setBrush(QColor(0xD0, 0xA0, 0x40));
    p.drawPolygon(QPolygonF({{11, 7}, {21, 7}, {16, 15}}));
    p.drawPolygon(QPolygonF({{16, 21}, {22, 28}, {10, 28}}));
    // The bars come last, so that they cover the ends of the glass.
    p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(6, 2, 26, 2);
    p.drawLine(6, 30, 26, 30);
  });
  const char* hands[] = {"hand_small.png", "hand_medium.png", "hand_large.png"};
  const char* grabs[] = {"grab_small.png", "grab_medium.png", "grab_large.png"};
  const int handHot[][2] = {{2, 1}, {3, 1}, {5, 1}};
  const int grabHot[][2] = {{8, 7}, {10, 9}, {16, 12}};
  for (int size = 0; size < 3; ++size) {
    ok &= Save(dir, hands[size], handHot[size][0], handHot[size][1],
               [size](QPainter& p) { OpenHand(p, size); });
    ok &= Save(dir, grabs[size], grabHot[size][0], grabHot[size][1],
               [size](QPainter& p) { GrabHand(p, size); });
  }
  ok &= Save(dir, "MoveBoard.png", 15, 15, [](QPainter& p) {
    HaloArrows(p, [](QPainter& q) {
      Arrow(q, {15, 15}, {15, 2});
      Arrow(q, {15, 15}, {15, 28});
      Arrow(q, {15, 15}, {2, 15});
      Arrow(q, {15, 15}, {28, 15});
    });
  });
  ok &= Save(dir, "SizeBoard.png", 15, 15, [](QPainter& p) {
    HaloArrows(p, [](QPainter& q) {
      Arrow(q, {15, 15}, {4, 4});
      Arrow(q, {15, 15}, {27, 27});
      q.drawRect(QRectF(10, 10, 10, 10));
    });
  });
  ok &= Save(dir, "RotateBoard_LR.png", 15, 15, [](QPainter& p) {
    HaloArrows(p, [](QPainter& q) {
      // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: 200 to
      // 340 degrees is the lower part of the ellipse.
      q.drawArc(QRectF(4, 8, 24, 14), 200 * 16, 140 * 16);
      Arrow(q, {8, 19}, {3, 15});
      Arrow(q, {24, 19}, {29, 15});
    });
  });
  ok &= Save(dir, "RotateBoard_UD.png", 15, 15, [](QPainter& p) {
    HaloArrows(p, [](QPainter& q) {
      // From 110 to 250 degrees, the left side of the ellipse.
      q.drawArc(QRectF(8, 4, 14, 24), 110 * 16, 140 * 16);
      Arrow(q, {11, 8}, {15, 3});
      Arrow(q, {11, 24}, {15, 29});
    });
  });
  ok &= Save(dir, "PerspectiveBoard.png", 15, 15, [](QPainter& p) {
    HaloArrows(p, [](QPainter& q) {
      // Narrower at the top, 12 wide against 22, so it looks like a board leaning away.
      q.drawPolygon(QPolygonF({{9, 11}, {21, 11}, {26, 21}, {4, 21}}));
      Arrow(q, {15, 9}, {15, 2});
      Arrow(q, {15, 23}, {15, 30});
    });
  });
  // The database boards' drag cursor: a small grabbing hand over a corner of
  // a chequered board.
  ok &= Save(dir, "piece_drag.png", 8, 7, [](QPainter& p) {
    p.save();
    p.setPen(QPen(Qt::black, 1));
    for (int row = 0; row < 2; ++row)
      for (int col = 0; col < 2; ++col) {
        p.setBrush((row + col) % 2 == 0 ? QColor(0xEE, 0xE6, 0xD2) : QColor(0x9C, 0x7E, 0x52));
        // The half-pixel offset centres the one-pixel lines on pixels, so they stay sharp. The
        // last edge falls at 19.5 + 12 = 31.5, still inside the picture.
        p.drawRect(QRectF(19.5 + 6 * col, 19.5 + 6 * row, 6, 6));
      }
    p.restore();
    // Drawn after the board so that the hand lies on top; the hot spot (8, 7) is its palm point
    // for size 0.
    GrabHand(p, 0);
  });
  ok &= Save(dir, "pipette.png", 4, 28, [](QPainter& p) {
    p.setPen(Outline());
    p.setBrush(QColor(0xC0, 0xE0, 0xFF));
    // The first point is the tip of the tube and also the hot spot.
    QPolygonF tube({{4, 28}, {6, 22}, {20, 8}, {24, 12}, {10, 26}});
    p.drawPolygon(tube);
    p.setBrush(QColor(0x40, 0x40, 0x40));
    p.drawEllipse(QRectF(20, 3, 9, 9));
  });
  ok &= Save(dir, "red_cross.png", 17, 15, [](QPainter& p) {
    // A wider white cross below leaves a light edge around the red one. Both strokes cross at (17,
    // 15), the hot spot.
    p.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(9, 7, 25, 23);
    p.drawLine(25, 7, 9, 23);
    p.setPen(QPen(QColor(0xD0, 0x10, 0x10), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(9, 7, 25, 23);
    p.drawLine(25, 7, 9, 23);
  });
  // Piece glyphs: king U+265A, queen, rook, bishop, knight, pawn U+265F.
  const struct {
    const char* name;
    char16_t glyph;
    bool white;
    int hotX;
    int hotY;
  } pieces[] = {
      {"piece_wp.png", 0x265F, true, 0, 0},   {"piece_wn.png", 0x265E, true, 0, 0},
      {"piece_wb.png", 0x265D, true, 0, 0},   {"piece_wr.png", 0x265C, true, 0, 0},
      {"piece_wq.png", 0x265B, true, 15, 2},  {"piece_wk.png", 0x265A, true, 0, 0},
      {"piece_bp.png", 0x265F, false, 0, 0},  {"piece_bn.png", 0x265E, false, 0, 0},
      {"piece_bb.png", 0x265D, false, 0, 0},  {"piece_br.png", 0x265C, false, 0, 0},
      {"piece_bq.png", 0x265B, false, 16, 2}, {"piece_bk.png", 0x265A, false, 0, 0},
  };
  for (const auto& piece : pieces) {
    // Capturing by reference is enough, as Save runs the drawing before it returns.
    ok &= Save(dir, piece.name, piece.hotX, piece.hotY,
               [&piece](QPainter& p) { Piece(p, piece.glyph, piece.white); });
  }
  return ok ? 0 : 1;
}
