/*
 * Draws a menu glyph as vector shapes in two colours, ink and paper, at whatever size the caller's
 * box has. DrawMenuGlyph maps the drawing grid onto the box and hands a Pen to Draw, which picks
 * the shapes by glyph; small builders return paths in grid units and the Pen paints them. Openings
 * such as eyes and text lines are mostly not holes but paper painted over ink. The order of calls
 * within a glyph therefore matters, and paper should be the colour behind the glyph.
 */
#include "menu_glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <initializer_list>

namespace {

// Every glyph is drawn on a 100 x 100 grid, y downwards.
class Pen {
 public:
  // The painter is held by reference and must outlive the Pen; the two colours are copies.
  Pen(QPainter& p, const QColor& ink, const QColor& paper) : p_(p), ink_(ink), paper_(paper) {}

  void Fill(const QPainterPath& path) const { Fill(path, ink_); }
  void Fill(const QPainterPath& path, const QColor& colour) const {
    // Without an outline a fill keeps exactly to its path. Fill and Stroke each set both pen and
    // brush, so no shape depends on what was drawn before it.
    p_.setPen(Qt::NoPen);
    p_.setBrush(colour);
    p_.drawPath(path);
  }
  // Paints over what is already there, so it must follow the ink it is meant to open.
  void Cut(const QPainterPath& path) const { Fill(path, paper_); }
  void Stroke(const QPainterPath& path, double width) const { Stroke(path, width, ink_); }
  void Stroke(const QPainterPath& path, double width, const QColor& colour) const {
    // A brush left from an earlier Fill would fill the area an open curve encloses.
    p_.setBrush(Qt::NoBrush);
    // The width is in grid units and shrinks with the glyph: 10 becomes 1.6 pixels in a 16 pixel
    // box. Round caps add half the width at each end, so a line from 22 to 78 of width 14 covers
    // 15 to 85.
    p_.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p_.drawPath(path);
  }
  void Line(double x1, double y1, double x2, double y2, double width) const {
    QPainterPath path;
    path.moveTo(x1, y1);
    path.lineTo(x2, y2);
    Stroke(path, width);
  }
  void CutLine(double x1, double y1, double x2, double y2, double width) const {
    QPainterPath path;
    path.moveTo(x1, y1);
    path.lineTo(x2, y2);
    Stroke(path, width, paper_);
  }
  const QColor& Ink() const { return ink_; }
  const QColor& Paper() const { return paper_; }

 private:
  QPainter& p_;
  QColor ink_, paper_;
};

QPainterPath Polygon(std::initializer_list<QPointF> points) {
  QPainterPath path;
  path.addPolygon(QPolygonF(QList<QPointF>(points)));
  // addPolygon does not join the last point to the first; closing matters when the shape is
  // stroked, as the last side would be absent.
  path.closeSubpath();
  return path;
}

QPainterPath Circle(double cx, double cy, double r) {
  QPainterPath path;
  path.addEllipse(QPointF(cx, cy), r, r);
  return path;
}

QPainterPath Box(double x, double y, double w, double h, double round = 0) {
  QPainterPath path;
  // A rounding of 0 gives sharp corners; otherwise it is the corner radius in grid units.
  if (round > 0)
    path.addRoundedRect(QRectF(x, y, w, h), round, round);
  else
    path.addRect(QRectF(x, y, w, h));
  return path;
}

// A pawn standing on (cx, base), `h` high.
QPainterPath Pawn(double cx, double base, double h) {
  // The proportions are laid out for a height of 100 and scaled. The head's top is at 78 + 16 =
  // 94, so the pawn fills slightly less than the height asked for.
  const double s = h / 100.0;
  QPainterPath path;
  path.addEllipse(QPointF(cx, base - 78 * s), 16 * s, 16 * s);
  path.addPolygon(QPolygonF(QList<QPointF>{{cx - 12 * s, base - 62 * s},
                                           {cx + 12 * s, base - 62 * s},
                                           {cx + 24 * s, base - 14 * s},
                                           {cx - 24 * s, base - 14 * s}}));
  path.addRoundedRect(QRectF(cx - 34 * s, base - 16 * s, 68 * s, 16 * s), 4 * s, 4 * s);
  // Foot and body overlap by two units. A path's default odd-even filling would leave that overlap
  // clear as a stripe, so the parts are merged into one outline.
  return path.simplified();
}

// A knight facing left standing on (cx, base), `h` high.
QPainterPath Knight(double cx, double base, double h) {
  const double s = h / 100.0;
  // Maps a 100 x 100 design onto the piece, with (50, 100) landing on (cx, base). For Knight(52,
  // 94, 86) the design's (50, 0) comes to (52, 8).
  const auto at = [&](double x, double y) {
    return QPointF(cx + (x - 50) * s, base + (y - 100) * s);
  };
  QPainterPath path;
  path.moveTo(at(24, 100));
  path.lineTo(at(80, 100));
  path.lineTo(at(78, 86));
  path.cubicTo(at(84, 56), at(80, 20), at(50, 6));
  // The ear: up to the highest point of the design and down again to where the face begins.
  path.lineTo(at(46, 0));
  path.lineTo(at(40, 10));
  path.cubicTo(at(28, 20), at(14, 40), at(10, 56));
  path.lineTo(at(18, 64));
  path.lineTo(at(30, 58));
  path.lineTo(at(42, 54));
  path.cubicTo(at(36, 66), at(24, 74), at(26, 86));
  path.closeSubpath();
  return path;
}

// Takes the same cx, base and h as the Knight it belongs to and must follow that knight's Fill, or
// the eye misses the head or is covered.
void KnightEye(const Pen& pen, double cx, double base, double h) {
  const double s = h / 100.0;
  pen.Cut(Circle(cx + (44 - 50) * s, base + (28 - 100) * s, 5 * s));
}

// A king standing on (cx, base), `h` high.
QPainterPath King(double cx, double base, double h) {
  const double s = h / 100.0;
  const auto at = [&](double x, double y) {
    return QPointF(cx + (x - 50) * s, base + (y - 100) * s);
  };
  QPainterPath path;
  // The cross on top, as one outline of upright and arms, so that no overlap arises where they
  // meet.
  path.addPolygon(QPolygonF(QList<QPointF>{at(44, 0), at(56, 0), at(56, 8), at(64, 8), at(64, 18),
                                           at(56, 18), at(56, 26), at(44, 26), at(44, 18),
                                           at(36, 18), at(36, 8), at(44, 8)}));
  path.moveTo(at(20, 44));
  path.cubicTo(at(30, 22), at(70, 22), at(80, 44));
  path.lineTo(at(68, 84));
  path.lineTo(at(32, 84));
  path.closeSubpath();
  // The foot is given by two opposite corners; its lower edge at 100 lands on base.
  path.addRoundedRect(QRectF(at(18, 84), at(82, 100)), 4 * s, 4 * s);
  return path.simplified();
}

// A board of n x n squares in (x, y, w, h), its light squares left clear.
void Board(const Pen& pen, double x, double y, double w, double h, int n) {
  // The frame's line straddles the edge, so it reaches 2 units beyond the given rectangle.
  pen.Stroke(Box(x, y, w, h), 4);
  for (int r = 0; r < n; ++r)
    for (int f = 0; f < n; ++f)
      if ((r + f) % 2 == 1) pen.Fill(Box(x + w * f / n, y + h * r / n, w / n, h / n));
}

// A board seen slanting away: n x n squares between a wide near edge and a
// narrower far edge.
void SlantedBoard(const Pen& pen, double nearY, double farY, double nearHalf, double farHalf,
                  int n) {
  const auto point = [&](double u, double v) {
    // u across 0..1, v from near (0) to far (1).
    const double half = nearHalf + (farHalf - nearHalf) * v;
    return QPointF(50 - half + 2 * half * u, nearY + (farY - nearY) * v);
  };
  for (int r = 0; r < n; ++r)
    for (int f = 0; f < n; ++f)
      if ((r + f) % 2 == 0) {
        // The casts keep the division from being done in whole numbers, which would give 0 for
        // every step but the last.
        const double u0 = static_cast<double>(f) / n, u1 = static_cast<double>(f + 1) / n;
        const double v0 = static_cast<double>(r) / n, v1 = static_cast<double>(r + 1) / n;
        pen.Fill(Polygon({point(u0, v0), point(u1, v0), point(u1, v1), point(u0, v1)}));
      }
  // Drawn last, so the frame covers the outer edges of the filled squares.
  pen.Stroke(Polygon({point(0, 0), point(1, 0), point(1, 1), point(0, 1)}), 3.5);
}

QPainterPath StarPath(double cx, double cy, double outer, double inner, int points = 5) {
  QPolygonF star;
  for (int i = 0; i < points * 2; ++i) {
    // Starts straight up and steps by half a point's angle, 36 degrees for five points,
    // alternating between tip and notch.
    const double a = -M_PI / 2 + M_PI * i / points;
    const double r = i % 2 == 0 ? outer : inner;
    star << QPointF(cx + r * std::cos(a), cy + r * std::sin(a));
  }
  QPainterPath path;
  path.addPolygon(star);
  path.closeSubpath();
  return path;
}

QPainterPath ArrowHead(double tipX, double tipY, double dx, double dy, double size) {
  // A triangle pointing along (dx, dy).
  const double len = std::hypot(dx, dy);
  // Only the direction of (dx, dy) counts, as it is scaled to length 1; a zero vector would divide
  // by zero. For tip (98, 50), direction (1, 0) and size 18, the back corners are (80, 64.4) and
  // (80, 35.6).
  const double ux = dx / len, uy = dy / len;
  return Polygon({{tipX, tipY},
                  {tipX - ux * size - uy * size * 0.8, tipY - uy * size + ux * size * 0.8},
                  {tipX - ux * size + uy * size * 0.8, tipY - uy * size - ux * size * 0.8}});
}

void Envelope(const Pen& pen, double x, double y, double w, double h) {
  pen.Fill(Box(x, y, w, h, 4));
  QPainterPath flap;
  flap.moveTo(x + 4, y + 6);
  flap.lineTo(x + w / 2, y + h * 0.6);
  flap.lineTo(x + w - 4, y + 6);
  // The flap is only a V in paper colour on the filled body, its point at 60 % of the height.
  pen.Stroke(flap, 5, pen.Paper());
}

void Magnifier(const Pen& pen) {
  pen.Stroke(Circle(42, 42, 24), 10);
  // The handle starts inside the ring's band, whose outer edge crosses the diagonal at about 62.5,
  // so no gap shows between them.
  pen.Line(60, 60, 84, 84, 14);
}

void AlertTriangle(const Pen& pen) {
  QPainterPath t;
  t.moveTo(50, 10);
  t.lineTo(92, 86);
  t.lineTo(8, 86);
  t.closeSubpath();
  // Only outlined, so the middle stays clear for the mark the caller adds in ink.
  pen.Stroke(t, 9);
}

void Person(const Pen& pen, double cx, double top, double s) {
  // All sizes scale from top: the head starts at 2 * s and the shoulders end at 86 * s. At top 8
  // and scale 1 the figure spans 10 to 94.
  pen.Fill(Circle(cx, top + 18 * s, 16 * s));
  QPainterPath body;
  body.moveTo(cx - 32 * s, top + 86 * s);
  body.cubicTo(cx - 32 * s, top + 44 * s, cx + 32 * s, top + 44 * s, cx + 32 * s, top + 86 * s);
  body.closeSubpath();
  pen.Fill(body);
}

void Draw(const Pen& pen, MenuGlyph glyph) {
  // There is no default case, so a value without a case of its own draws nothing and compilers can
  // warn of it.
  switch (glyph) {
    case MenuGlyph::kNone:
      return;
    case MenuGlyph::kBoardAndPieces:
      // The board comes first because the pieces stand on it and must cover its squares.
      SlantedBoard(pen, 92, 62, 44, 30, 4);
      pen.Fill(Knight(36, 72, 58));
      KnightEye(pen, 36, 72, 58);
      pen.Fill(Pawn(68, 74, 44));
      return;
    case MenuGlyph::kOpenBook: {
      QPainterPath left, right;
      left.moveTo(50, 28);
      left.cubicTo(38, 18, 20, 18, 6, 24);
      left.lineTo(6, 82);
      left.cubicTo(20, 76, 38, 76, 50, 86);
      left.closeSubpath();
      right.moveTo(50, 28);
      right.cubicTo(62, 18, 80, 18, 94, 24);
      right.lineTo(94, 82);
      right.cubicTo(80, 76, 62, 76, 50, 86);
      right.closeSubpath();
      pen.Fill(left);
      pen.Fill(right);
      // The pages share the edge at 50 and would run together without this cut for the spine.
      pen.CutLine(50, 30, 50, 84, 3);
      for (int i = 0; i < 4; ++i) {
        const double y = 36 + i * 11;
        // The text lines slope by 2 towards the spine on both pages, in mirror image, to follow
        // the curve of the paper.
        pen.CutLine(14, y, 42, y + 2, 3);
        pen.CutLine(58, y + 2, 86, y, 3);
      }
      return;
    }
    case MenuGlyph::kKidsPawn: {
      // A pawn with a balloon on a string.
      pen.Fill(Pawn(40, 94, 66));
      // The face must fit the head, which for this pawn is centred near (40, 42.5) with a radius
      // of about 10.6. Moving or resizing the pawn means moving eyes and smile as well.
      pen.Cut(Circle(35, 38, 2.6));
      pen.Cut(Circle(45, 38, 2.6));
      QPainterPath smile;
      smile.moveTo(34, 44);
      smile.quadTo(40, 50, 46, 44);
      pen.Stroke(smile, 2.6, pen.Paper());
      QPainterPath string;
      string.moveTo(60, 70);
      string.cubicTo(70, 60, 62, 48, 72, 38);
      pen.Stroke(string, 2.5);
      QPainterPath balloon;
      balloon.addEllipse(QPointF(76, 22), 14, 17);
      pen.Fill(balloon);
      pen.Fill(Polygon({{72, 38}, {80, 38}, {76, 34}}));
      return;
    }
    case MenuGlyph::kKnight:
      pen.Fill(Knight(52, 94, 86));
      KnightEye(pen, 52, 94, 86);
      return;
    case MenuGlyph::kKing:
      pen.Fill(King(50, 94, 88));
      return;
    case MenuGlyph::kSetUpBoard:
      Board(pen, 10, 44, 50, 50, 4);
      pen.Fill(Pawn(74, 58, 48));
      pen.Fill(ArrowHead(54, 76, -1, 1, 12));
      // The shaft stops short of the tip, so its round end is hidden within the head.
      pen.Line(72, 62, 58, 72, 5);
      return;
    case MenuGlyph::kTrophy: {
      QPainterPath cup;
      cup.moveTo(26, 10);
      cup.lineTo(74, 10);
      cup.cubicTo(74, 44, 64, 56, 50, 58);
      cup.cubicTo(36, 56, 26, 44, 26, 10);
      cup.closeSubpath();
      pen.Fill(cup);
      QPainterPath handles;
      handles.moveTo(26, 18);
      handles.cubicTo(6, 18, 8, 44, 32, 44);
      // A second moveTo starts the other handle as a separate curve, so one stroke draws both with
      // no line across the cup.
      handles.moveTo(74, 18);
      handles.cubicTo(94, 18, 92, 44, 68, 44);
      pen.Stroke(handles, 6);
      pen.Fill(Box(45, 56, 10, 18));
      pen.Fill(Box(30, 74, 40, 8, 2));
      pen.Fill(Box(24, 82, 52, 10, 2));
      pen.Cut(StarPath(50, 28, 10, 4.5));
      return;
    }
    case MenuGlyph::kGlobe: {
      pen.Stroke(Circle(50, 50, 40), 6);
      QPainterPath meridian;
      meridian.addEllipse(QPointF(50, 50), 18, 40);
      pen.Stroke(meridian, 5);
      pen.Line(50, 10, 50, 90, 5);
      pen.Line(10, 50, 90, 50, 5);
      // The two parallels bow towards the equator. Their ends lie about 38.6 from the centre,
      // within the ring's band of 37 to 43, so they join it without poking out.
      QPainterPath north, south;
      north.moveTo(17, 30);
      north.quadTo(50, 40, 83, 30);
      south.moveTo(17, 70);
      south.quadTo(50, 60, 83, 70);
      pen.Stroke(north, 4);
      pen.Stroke(south, 4);
      return;
    }
    case MenuGlyph::kNetwork:
      for (const double x : {6.0, 56.0}) {
        pen.Fill(Box(x, 14, 38, 28, 3));
        pen.Cut(Box(x + 5, 19, 28, 18));
        pen.Fill(Box(x + 15, 42, 8, 8));
        pen.Fill(Box(x + 8, 50, 22, 5, 2));
      }
      // The cables leave at 25 and 75, the middles of the two screens (x + 19).
      pen.Line(25, 56, 25, 76, 5);
      pen.Line(75, 56, 75, 76, 5);
      pen.Line(25, 76, 75, 76, 5);
      pen.Fill(Box(40, 70, 20, 14, 3));
      return;
    case MenuGlyph::kMortarboard:
      pen.Fill(Polygon({{50, 14}, {96, 34}, {50, 54}, {4, 34}}));
      // The cap's upper edge keeps a few units below the board's lower edge, and that clear gap is
      // what separates the two in a single colour.
      pen.Fill(Polygon({{24, 46}, {50, 58}, {76, 46}, {76, 72}, {50, 80}, {24, 72}}));
      pen.Line(88, 38, 88, 70, 4);
      pen.Fill(Circle(88, 74, 6));
      return;
    case MenuGlyph::kStar:
      pen.Fill(StarPath(50, 46, 42, 18));
      pen.Fill(Polygon({{34, 72}, {26, 96}, {38, 90}, {44, 98}, {48, 76}}));
      pen.Fill(Polygon({{66, 72}, {74, 96}, {62, 90}, {56, 98}, {52, 76}}));
      return;
    case MenuGlyph::kDatabase: {
      // A drum of records: a lid and two bands.
      QPainterPath drum;
      drum.addEllipse(QPointF(50, 80), 38, 13);
      drum.addRect(QRectF(12, 20, 76, 60));
      drum.addEllipse(QPointF(50, 20), 38, 13);
      // The lids overlap the drum's body, so without merging their inner halves would come out
      // clear.
      pen.Fill(drum.simplified());
      QPainterPath lid;
      lid.addEllipse(QPointF(50, 20), 30, 7);
      pen.Stroke(lid, 4, pen.Paper());
      for (const double y : {42.0, 62.0}) {
        QPainterPath band;
        band.moveTo(12, y);
        // A quadratic curve reaches half way to its control point: 26 gives a sag of 13, the same
        // as the curve of the drum's bottom.
        band.quadTo(50, y + 26, 88, y);
        pen.Stroke(band, 5, pen.Paper());
      }
      return;
    }
    case MenuGlyph::kBookShelf:
      pen.Fill(Box(6, 86, 88, 8));
      pen.Fill(Box(12, 24, 16, 62, 2));
      pen.Fill(Box(31, 14, 18, 72, 2));
      pen.Fill(Box(52, 30, 14, 56, 2));
      pen.Fill(Polygon({{70, 84}, {84, 84}, {96, 32}, {82, 30}}));
      // One title mark for each upright book, at its middle: 12 + 8, 31 + 9 and 52 + 7.
      for (const double x : {20.0, 40.0, 59.0})
        pen.CutLine(x - 4, 34, x + 4, 34, 3);
      return;
    case MenuGlyph::kSmilingPawn: {
      pen.Fill(Pawn(50, 96, 92));
      // Set for this pawn's head, centred near (50, 24); the face does not follow if the pawn is
      // moved.
      pen.Cut(Circle(44, 24, 3.4));
      pen.Cut(Circle(56, 24, 3.4));
      QPainterPath smile;
      smile.moveTo(42, 32);
      smile.quadTo(50, 40, 58, 32);
      pen.Stroke(smile, 3.4, pen.Paper());
      return;
    }
    case MenuGlyph::kPuzzlePiece: {
      QPainterPath piece;
      piece.addRect(QRectF(16, 30, 56, 56));
      piece.addEllipse(QPointF(44, 24), 11, 11);
      piece.addEllipse(QPointF(78, 58), 11, 11);
      QPainterPath hole;
      hole.addEllipse(QPointF(18, 58), 10, 10);
      // The notch is a real hole here, taken out of the path, so what lies behind the glyph shows
      // through. Its circle crosses the piece's left edge at 16 and so opens outwards.
      pen.Fill(piece.simplified().subtracted(hole));
      return;
    }
    case MenuGlyph::kDice:
      pen.Fill(Box(12, 12, 76, 76, 14));
      // Only the first pair names its type; the other pips take it from there.
      for (const auto& [x, y] :
           {std::pair{30.0, 30.0}, {70.0, 30.0}, {50.0, 50.0}, {30.0, 70.0}, {70.0, 70.0}})
        pen.Cut(Circle(x, y, 8));
      return;
    case MenuGlyph::kApple: {
      QPainterPath apple;
      apple.moveTo(50, 32);
      apple.cubicTo(30, 18, 6, 30, 10, 56);
      apple.cubicTo(14, 84, 36, 96, 50, 88);
      apple.cubicTo(64, 96, 86, 84, 90, 56);
      apple.cubicTo(94, 30, 70, 18, 50, 32);
      apple.closeSubpath();
      pen.Fill(apple);
      pen.Line(50, 30, 54, 10, 5);
      QPainterPath leaf;
      leaf.moveTo(56, 20);
      leaf.quadTo(70, 4, 84, 12);
      leaf.quadTo(72, 26, 56, 20);
      pen.Fill(leaf);
      pen.Cut(Circle(32, 50, 5));
      return;
    }
    case MenuGlyph::kPerson:
      Person(pen, 50, 8, 1.0);
      return;
    case MenuGlyph::kMinimise:
      pen.Line(22, 70, 78, 70, 14);
      return;
    case MenuGlyph::kMaximise:
      pen.Stroke(Box(20, 20, 60, 60), 10);
      pen.Line(20, 26, 80, 26, 14);
      return;
    case MenuGlyph::kClose:
      pen.Line(24, 24, 76, 76, 14);
      pen.Line(76, 24, 24, 76, 14);
      return;
    case MenuGlyph::kArrowUp:
      pen.Fill(Polygon({{50, 14}, {90, 80}, {10, 80}}));
      return;
    case MenuGlyph::kArrowLeft:
      pen.Fill(Polygon({{14, 50}, {80, 10}, {80, 90}}));
      return;
    case MenuGlyph::kArrowRight:
      pen.Fill(Polygon({{86, 50}, {20, 10}, {20, 90}}));
      return;
    case MenuGlyph::kLink:
      // The rounding of 16 is half the height, which makes each link a capsule. The two overlap
      // from 44 to 56 and read as joined.
      pen.Stroke(Box(8, 34, 48, 32, 16), 10);
      pen.Stroke(Box(44, 34, 48, 32, 16), 10);
      return;
    case MenuGlyph::kNewGame:
      Board(pen, 8, 22, 64, 64, 4);
      // The disc covers the board's upper right corner, and the plus is cut out of it afterwards.
      pen.Fill(Circle(76, 24, 20));
      pen.CutLine(76, 12, 76, 36, 7);
      pen.CutLine(64, 24, 88, 24, 7);
      return;
    case MenuGlyph::kOfferDraw:
      // An equals sign in a ring: the game shared.
      pen.Stroke(Circle(50, 50, 40), 8);
      pen.Line(30, 40, 70, 40, 10);
      pen.Line(30, 62, 70, 62, 10);
      return;
    case MenuGlyph::kResign: {
      pen.Line(22, 8, 22, 94, 8);
      QPainterPath flag;
      flag.moveTo(26, 12);
      flag.cubicTo(44, 4, 60, 22, 84, 14);
      flag.lineTo(84, 54);
      flag.cubicTo(60, 62, 44, 44, 26, 52);
      flag.closeSubpath();
      // Outlined and not filled, so that the flag stays the colour of the paper.
      pen.Stroke(flag, 6);
      return;
    }
    case MenuGlyph::kHint: {
      QPainterPath bulb;
      bulb.moveTo(36, 66);
      bulb.cubicTo(36, 54, 18, 48, 18, 34);
      bulb.cubicTo(18, 4, 82, 4, 82, 34);
      bulb.cubicTo(82, 48, 64, 54, 64, 66);
      bulb.closeSubpath();
      pen.Fill(bulb);
      pen.Fill(Box(36, 70, 28, 8, 3));
      pen.Fill(Box(40, 82, 20, 8, 3));
      pen.CutLine(50, 62, 50, 40, 4);
      return;
    }
    case MenuGlyph::kAdvice: {
      QPainterPath bubble;
      bubble.addRoundedRect(QRectF(8, 10, 84, 60), 18, 18);
      bubble.addPolygon(QPolygonF(QList<QPointF>{{24, 64}, {20, 92}, {46, 66}}));
      // The tail reaches into the bubble, and merging keeps that overlap from turning clear.
      pen.Fill(bubble.simplified());
      pen.CutLine(50, 22, 50, 46, 9);
      pen.Cut(Circle(50, 58, 5));
      return;
    }
    case MenuGlyph::kAlertOn:
      AlertTriangle(pen);
      pen.Line(50, 38, 50, 62, 9);
      pen.Fill(Circle(50, 74, 5));
      return;
    case MenuGlyph::kAlertOff:
      AlertTriangle(pen);
      pen.Line(50, 38, 50, 62, 9);
      pen.Fill(Circle(50, 74, 5));
      // A wide paper line first, then a narrower one in ink: 14 against 7 leaves 3.5 clear on each
      // side, so the slash stands apart from the triangle and mark it crosses.
      pen.CutLine(14, 18, 88, 92, 14);
      pen.Line(14, 18, 88, 92, 7);
      return;
    case MenuGlyph::kTakeBack: {
      QPainterPath curve;
      // The curve begins at 34, just inside the arrow head that ends at 36, so the two join.
      curve.moveTo(34, 32);
      curve.lineTo(60, 32);
      curve.cubicTo(94, 32, 94, 84, 60, 84);
      curve.lineTo(30, 84);
      pen.Stroke(curve, 10);
      pen.Fill(Polygon({{8, 32}, {36, 10}, {36, 54}}));
      return;
    }
    case MenuGlyph::kRatedGame:
      pen.Fill(King(38, 94, 76));
      pen.Fill(StarPath(74, 28, 22, 9));
      return;
    case MenuGlyph::kAnalyse:
      Magnifier(pen);
      pen.Fill(Pawn(42, 58, 34));
      return;
    case MenuGlyph::kQuitAnalysis:
      Magnifier(pen);
      // The cross reaches about 17.6 from the lens's centre, caps included, and so stays clear of
      // the ring's inner edge at 19.
      pen.Line(32, 32, 52, 52, 7);
      pen.Line(52, 32, 32, 52, 7);
      return;
    case MenuGlyph::kFlatBoard:
      Board(pen, 14, 14, 72, 72, 4);
      return;
    case MenuGlyph::kCube: {
      const QPointF top[] = {{50, 8}, {88, 28}, {50, 48}, {12, 28}};
      pen.Fill(Polygon({top[0], top[1], top[2], top[3]}));
      // The left face is outlined while the other two are filled, which gives the cube a light
      // side.
      pen.Stroke(Polygon({{12, 28}, {50, 48}, {50, 92}, {12, 72}}), 6);
      pen.Fill(Polygon({{50, 48}, {88, 28}, {88, 72}, {50, 92}}));
      return;
    }
    case MenuGlyph::kEnvelope:
      Envelope(pen, 6, 22, 70, 50);
      // The badge goes over the envelope's corner, so it has to be drawn after it and before its
      // plus is cut.
      pen.Fill(Circle(78, 72, 18));
      pen.CutLine(78, 62, 78, 82, 6);
      pen.CutLine(68, 72, 88, 72, 6);
      return;
    case MenuGlyph::kSubmitMove:
      Envelope(pen, 4, 26, 62, 48);
      // The shaft ends at 86, inside the head that runs from 80 to 98.
      pen.Line(62, 50, 86, 50, 9);
      pen.Fill(ArrowHead(98, 50, 1, 0, 18));
      return;
    case MenuGlyph::kList:
      for (int i = 0; i < 4; ++i) {
        const double y = 18 + i * 21;
        pen.Fill(Circle(16, y, 6));
        pen.Line(32, y, 88, y, 9);
      }
      return;
    case MenuGlyph::kPlayers:
      // Both figures are plain ink, so their shoulders merge into one shape; the heads, 32 apart
      // sideways, stay separate.
      Person(pen, 34, 16, 0.8);
      Person(pen, 66, 6, 0.9);
      return;
    case MenuGlyph::kChat: {
      QPainterPath back;
      back.addRoundedRect(QRectF(34, 8, 60, 40), 14, 14);
      back.addPolygon(QPolygonF(QList<QPointF>{{78, 44}, {86, 60}, {66, 46}}));
      pen.Fill(back.simplified());
      QPainterPath front;
      front.addRoundedRect(QRectF(6, 34, 62, 42), 14, 14);
      front.addPolygon(QPolygonF(QList<QPointF>{{18, 72}, {14, 94}, {36, 74}}));
      // The stroke clears a rim of 6 around the front bubble where it overlaps the back one. Its
      // inner half is covered by the fill that follows, so the order must stay.
      pen.Stroke(front.simplified(), 12, pen.Paper());
      pen.Fill(front.simplified());
      for (const double x : {22.0, 37.0, 52.0})
        pen.Cut(Circle(x, 55, 4.5));
      return;
    }
    case MenuGlyph::kPrevious:
      pen.Fill(Box(12, 16, 12, 68));
      // The tip stops 2 units short of the bar, leaving a thin gap between them.
      pen.Fill(Polygon({{26, 50}, {86, 14}, {86, 86}}));
      return;
    case MenuGlyph::kNext:
      pen.Fill(Box(76, 16, 12, 68));
      pen.Fill(Polygon({{74, 50}, {14, 14}, {14, 86}}));
      return;
    case MenuGlyph::kRefresh: {
      QPainterPath arc;
      // Places the start on the circle; otherwise arcTo would first draw a line from the origin.
      // Angles run anticlockwise from three o'clock, so 270 from 60 ends at 330 and leaves a
      // quarter open on the right.
      arc.arcMoveTo(QRectF(16, 16, 68, 68), 60);
      arc.arcTo(QRectF(16, 16, 68, 68), 60, 270);
      pen.Stroke(arc, 10);
      pen.Fill(ArrowHead(80, 18, 0.2, -1, 18));
      return;
    }
    case MenuGlyph::kDash:
      pen.Line(28, 50, 72, 50, 10);
      return;
  }
}

}  // namespace

void DrawMenuGlyph(QPainter& p, MenuGlyph glyph, const QRectF& box, const QColor& ink,
                   const QColor& paper) {
  // Save and restore give the caller back its own pen, brush, transform and smoothing.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The move must precede the scaling, or the box's position would be scaled too. For a 16 x 16
  // box at (20, 10) the grid's centre (50, 50) lands on (28, 18).
  p.translate(box.topLeft());
  // The axes scale separately, so a box that is not square stretches the glyph.
  p.scale(box.width() / 100.0, box.height() / 100.0);
  Draw(Pen(p, ink, paper), glyph);
  p.restore();
}
