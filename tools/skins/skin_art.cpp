// Writes the program's two skins into a skin folder: the main inis, their
// control files and every bitmap they name, drawn here with gradients and
// bevels. Usage: skin_art <skin folder>   (the repository's data/Skin).
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>
#include <QTransform>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "academy_art.h"
#include "book_weight_art.h"
#include "coach_art.h"
#include "competition_art.h"
#include "database_art.h"
#include "game_chart_art.h"
#include "menu_page_art.h"
#include "pieceset_art.h"
#include "query_level_art.h"
#include "teach_editor_art.h"
#include "tool_window_art.h"

namespace {

// Both themes are filled in main by position, not by field name. A new field therefore needs a
// value at the same place in both lists; neighbouring fields often share a type, so a shifted
// value can still compile.
struct Theme {
  const char* file;  // main ini
  const char* name;  // display name and folder
  QColor window;     // dialog and panel background
  QColor face;       // buttons, headers
  QColor accent;     // selection, pressed parts
  QColor text;       // text on the background
  QColor buttonText;
  QColor editBack;
  QColor editText;
  QColor selectText;
  QColor menuBack;
  QColor dim;       // disabled texts
  bool bitmapEdit;  // edit borders from bitmaps rather than colours
  bool textured;    // textured dialog background
  // In pixels. Buttons and tabs use it whole, scroll bar parts and menu items use half of it. The
  // end pieces cut from buttons (7) and tabs (6) must stay wider than this, or the rounding runs
  // into the centre piece.
  double radius;    // corner rounding of buttons and tabs
  // Window frames.
  QColor captionTop, captionBottom;  // caption gradient
  // Also sets the icon's size, which is this height less 10, and the vertical place of the buttons
  // when placedButtons is set.
  int captionHeight;
  int edge;            // left, right and bottom edge width
  int topEdge;         // edge above the caption (0: the caption is the top)
  // The signs on the buttons are drawn in proportion to this, from 30 to 70 percent of the side.
  int buttonSize;      // caption buttons, square
  bool placedButtons;  // buttons at fixed offsets (else the frame lays them out)
  bool centerCaption;
  bool icon;  // a window icon left of the caption text
};

// Six upper-case digits without a prefix, red first: QColor(0x1E, 0x34, 0x40) becomes "1E3440".
// Alpha is dropped, so only opaque colours survive the trip into an ini.
QString Hex(const QColor& c) {
  return QString::asprintf("%02X%02X%02X", c.red(), c.green(), c.blue());
}

// Ties one theme to its folder <root>/<name>, under which Save and Ini put their files. It keeps
// its own copies of the root path and the theme.
class SkinWriter {
 public:
  SkinWriter(const QString& root, const Theme& theme) : root_(root), t_(theme) {
    // Neither QImage::save nor QFile creates missing folders, so both subfolders have to exist
    // before the first picture is written. mkpath also makes the skin's own folder on the way and
    // accepts folders that are already there.
    QDir(root).mkpath(QString(t_.name) + "/bmp");
    QDir(root).mkpath(QString(t_.name) + "/MenuData");
  }

  // relative is a path below the skin's folder without its extension, such as "bmp/check_up". The
  // picture is stored with 24 bits per pixel and no alpha. A failure is reported and the run goes
  // on with the next picture.
  void Save(const QImage& image, const QString& relative) {
    const QString path = root_ + "/" + t_.name + "/" + relative + ".bmp";
    if (!image.convertToFormat(QImage::Format_RGB888).save(path, "BMP"))
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  }
  // A control file: section -> key -> value, in order.
  void Ini(
      const QString& file,
      const std::vector<std::pair<QString, std::vector<std::pair<QString, QString>>>>& sections) {
    // The file is opened without text translation, so the explicit \r\n reaches the disk unchanged
    // on each platform. Truncating removes what an earlier run left behind.
    QFile out(root_ + "/" + t_.name + "/" + file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    QTextStream s(&out);
    for (const auto& [section, keys] : sections) {
      s << "[" << section << "]\r\n";
      for (const auto& [key, value] : keys)
        s << key << "=" << value << "\r\n";
      s << "\r\n";
    }
  }

  const Theme& theme() const { return t_; }
  const QString& root() const { return root_; }

 private:
  QString root_;
  Theme t_;
};

QImage Blank(int w, int h, const QColor& fill) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(fill);
  return image;
}

// A bevelled, rounded panel with a vertical gradient over the background colour.
QImage Panel(int w, int h, const QColor& back, const QColor& top, const QColor& bottom,
             const QColor& border, double radius, bool sunken) {
  // The whole picture starts in the background colour because the rounded corners leave some
  // pixels uncovered, and these must match the surface the control lies on.
  QImage image = Blank(w, h, back);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, h);
  // Swapping the two ends of the gradient is what makes a panel look pressed in; callers pass
  // their colours in the same order for both looks.
  g.setColorAt(0, sunken ? bottom : top);
  g.setColorAt(1, sunken ? top : bottom);
  p.setBrush(g);
  p.setPen(QPen(border, 1));
  // The half-pixel inset puts the centre of the 1-pixel pen on pixel centres, so the border fills
  // the outermost pixels sharply instead of smearing over two.
  p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), radius, radius);
  // A second line one pixel further in gives the bevel: lighter than the top colour when raised,
  // darker than the border when sunken. The brush is switched off first so that this line does not
  // paint over the gradient.
  p.setPen(QPen(sunken ? border.darker(130) : top.lighter(140), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(1.5, 1.5, w - 3, h - 3), radius - 1, radius - 1);
  return image;
}

// Cuts a picture into left, centre and right pieces of the given end width.
void SaveSlices(SkinWriter& out, const QImage& whole, int end, const QString& left,
                const QString& center, const QString& right) {
  // A 30-pixel button with ends of 7 gives pieces of 7, 16 and 7 pixels. The picture must be wider
  // than twice the end width for a centre to remain.
  out.Save(whole.copy(0, 0, end, whole.height()), left);
  out.Save(whole.copy(end, 0, whole.width() - 2 * end, whole.height()), center);
  out.Save(whole.copy(whole.width() - end, 0, end, whole.height()), right);
}
void SaveStack(SkinWriter& out, const QImage& whole, int end, const QString& top,
               const QString& center, const QString& bottom) {
  // The same cut from top to bottom: a thumb 24 pixels high with ends of 5 gives 5, 14 and 5 rows.
  out.Save(whole.copy(0, 0, whole.width(), end), top);
  out.Save(whole.copy(0, end, whole.width(), whole.height() - 2 * end), center);
  out.Save(whole.copy(0, whole.height() - end, whole.width(), end), bottom);
}

// Draws the panel and then one triangle that points up, turned into place by the painter. Scroll
// bars, spin buttons and the combo box arrow all come from here.
QImage Arrow(int size, const QColor& back, const QColor& top, const QColor& bottom,
             const QColor& border, const QColor& ink, int direction, bool down, double radius) {
  QImage image = Panel(size, size, back, top, bottom, border, radius, down);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The origin moves to the middle before the turn, so the triangle rotates about the button's
  // centre. A pressed arrow sits half a pixel lower and further right, which follows the sunken
  // panel.
  p.translate(size / 2.0 + (down ? 0.5 : 0), size / 2.0 + (down ? 0.5 : 0));
  p.rotate(90.0 * direction);  // 0 up, 1 right, 2 down, 3 left
  QPainterPath tri;
  // The tip lies 0.22 of the size above the centre and the base 0.16 below. At 16 pixels that is
  // 3.5 up, 2.6 down and 4 to each side.
  tri.moveTo(0, -size * 0.22);
  tri.lineTo(size * 0.25, size * 0.16);
  tri.lineTo(-size * 0.25, size * 0.16);
  tri.closeSubpath();
  p.fillPath(tri, ink);
  return image;
}

// One routine serves check boxes and radio buttons in each mix of on and enabled. The corners
// outside the shape keep the window colour, so the picture suits controls lying on the plain
// window.
QImage Indicator(int size, const Theme& t, bool radio, bool on, bool enabled) {
  QImage image = Blank(size, size, t.window);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, size);
  // darker(100) returns the colour unchanged, so a disabled box is flat, while an enabled one is
  // shaded at its top and looks recessed.
  g.setColorAt(0, t.editBack.darker(enabled ? 110 : 100));
  g.setColorAt(1, t.editBack);
  p.setBrush(g);
  p.setPen(QPen(enabled ? t.face.darker(160) : t.dim, 1));
  const QRectF box(0.5, 0.5, size - 1, size - 1);
  radio ? p.drawEllipse(box) : p.drawRoundedRect(box, 2, 2);
  if (on) {
    const QColor ink = enabled ? t.accent : t.dim;
    if (radio) {
      p.setBrush(ink);
      p.setPen(Qt::NoPen);
      // The dot is 0.4 of the size and centred: in a 14-pixel picture it runs from 4.2 to 9.8. The
      // pen is off, otherwise its outline would enlarge the dot.
      p.drawEllipse(QRectF(size * 0.3, size * 0.3, size * 0.4, size * 0.4));
    } else {
      p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      QPainterPath tick;
      tick.moveTo(size * 0.22, size * 0.52);
      tick.lineTo(size * 0.42, size * 0.72);
      tick.lineTo(size * 0.78, size * 0.28);
      // The brush still holds the box's gradient here. Filling the area between the tick's arms
      // repaints the same tones, so only the stroke is seen.
      p.drawPath(tick);
    }
  }
  return image;
}

QImage Disc(int size, const QColor& back, const QColor& colour, const QColor& rim) {
  QImage image = Blank(size, size, back);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The highlight sits up and to the left of the middle. For a 100-pixel disc the gradient starts
  // at (35, 35) and reaches 70 pixels, which is about the distance to the lower right rim, so the
  // plain colour is reached just there.
  QRadialGradient g(size * 0.35, size * 0.35, size * 0.7);
  g.setColorAt(0, colour.lighter(150));
  g.setColorAt(1, colour);
  p.setBrush(g);
  p.setPen(QPen(rim, 1));
  p.drawEllipse(QRectF(1.5, 1.5, size - 3, size - 3));
  return image;
}

// A chess piece drawn from the chess glyphs of DejaVu Sans: the outline glyph
// (U+2654 king .. U+2659 pawn) for a light piece, the solid one (U+265A ..)
// for a dark piece. The glyph is drawn four times larger, everything it
// encloses is found by flooding the outside, and the picture is made down to
// size: glyph strokes in the rim colour, enclosed parts in the piece colour.
QImage PieceGlyph(int size, const QColor& back, const QColor& colour, const QColor& rim, int piece,
                  bool solid) {
  // All the work below happens on this enlarged grid, so 4 pixels here make one pixel of the
  // result. The flood and the edge search both rely on that ratio.
  const int big = size * 4;
  QImage glyph(big, big, QImage::Format_ARGB32);
  glyph.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the code below starts reading the glyph's pixels.
    QPainter p(&glyph);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font("DejaVu Sans");
    font.setPixelSize(big);
    QPainterPath path;
    // The twelve signs follow each other in Unicode in the order king, queen, rook, bishop,
    // knight, pawn, outlines first. Piece 4 gives U+2658 as an outline and U+265E as a solid
    // knight, so piece must stay within 0 to 5.
    path.addText(0, 0, font, QString(QChar((solid ? 0x265A : 0x2654) + piece)));
    const QRectF box = path.boundingRect();
    // The longer side of the glyph's box is fitted to the grid less 4 pixels on each side. A
    // 20-pixel piece has a grid of 80 and a glyph of 72. The free margin lets the flood run right
    // round the glyph, and it leaves room for the light edge of a dark piece.
    const double scale = (big - 8) / std::max(box.width(), box.height());
    QTransform place;
    // A QTransform applies the step added last first: the glyph's centre goes to the origin, is
    // scaled there, and is then moved to the middle of the grid. Another order would push it off
    // centre.
    place.translate(big / 2.0, big / 2.0);
    place.scale(scale, scale);
    place.translate(-box.center().x(), -box.center().y());
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPath(place.map(path));
  }
  // Flood the outside through the pixels the glyph leaves clear.
  std::vector<char> outside(static_cast<size_t>(big * big), 0);
  // Pixels still to be looked at, each packed as y * big + x. An explicit stack is used because
  // recursion over the whole grid could go very deep.
  std::vector<int> stack;
  // Half coverage is the limit between stroke and gap, so the faint outer half of a smoothed
  // stroke counts as clear and the flood comes close up to the line.
  auto clear = [&](int x, int y) { return qAlpha(glyph.pixel(x, y)) < 128; };
  // The flood starts from all four borders, which belong to the outside thanks to the margin. The
  // corners are pushed twice, which does no harm because visited pixels are skipped below.
  for (int i = 0; i < big; ++i)
    for (int e : {0, big - 1}) {
      stack.push_back(e * big + i);
      stack.push_back(i * big + e);
    }
  while (!stack.empty()) {
    const int at = stack.back();
    stack.pop_back();
    const int x = at % big, y = at / big;
    // A pixel can be pushed by several neighbours, so it is tested when it is taken off. Marking
    // it only once is also what ends the loop.
    if (outside[static_cast<size_t>(at)] || !clear(x, y)) continue;
    outside[static_cast<size_t>(at)] = 1;
    // The border tests matter because the index is flat: without them, at - 1 in column 0 would be
    // the last pixel of the row above. Only the four direct neighbours are followed, so the flood
    // cannot slip diagonally between two touching stroke pixels.
    if (x > 0) stack.push_back(at - 1);
    if (x + 1 < big) stack.push_back(at + 1);
    if (y > 0) stack.push_back(at - big);
    if (y + 1 < big) stack.push_back(at + big);
  }
  // Tells whether a stroke pixel lies within a circle of radius 4 around the point, which is one
  // pixel in the finished picture. Positions outside the grid are skipped before they are read.
  auto near = [&](int x, int y) {
    for (int dy = -4; dy <= 4; ++dy)
      for (int dx = -4; dx <= 4; ++dx) {
        const int nx = x + dx, ny = y + dy;
        if (dx * dx + dy * dy <= 16 && nx >= 0 && ny >= 0 && nx < big && ny < big &&
            qAlpha(glyph.pixel(nx, ny)) >= 128)
          return true;
      }
    return false;
  };
  QImage layered(big, big, QImage::Format_ARGB32);
  for (int y = 0; y < big; ++y)
    for (int x = 0; x < big; ++x) {
      // Three cases follow from this coverage and the flood: strokes become the rim colour,
      // enclosed gaps the opaque piece colour, and the outside stays as transparent as the glyph
      // left it.
      const int a = qAlpha(glyph.pixel(x, y));
      const bool out = outside[static_cast<size_t>(y * big + x)] != 0;
      // Strokes in the rim colour, blended over the enclosed piece colour.
      QColor under = out ? QColor(0, 0, 0, 0) : colour;
      // Enclosed pixels are opaque whatever their coverage, since the piece's body lies below the
      // stroke there. Outside, the glyph's own alpha is kept so that its smoothed edge can blend
      // with the background.
      int alpha = out ? a : 255;
      // A dark piece gets a thin light edge so that it stands out on dark grounds.
      if (out && solid && near(x, y)) {
        // Overrides the outside case: the ring around a solid glyph becomes opaque piece colour,
        // and the stroke is blended over it like over an enclosed part.
        under = colour;
        alpha = 255;
      }
      // The share of the rim colour: coverage 255 gives pure rim, 0 gives pure under colour, and
      // 128 about half of each.
      const double t = a / 255.0;
      layered.setPixel(x, y,
                       qRgba(static_cast<int>(rim.red() * t + under.red() * (1 - t)),
                             static_cast<int>(rim.green() * t + under.green() * (1 - t)),
                             static_cast<int>(rim.blue() * t + under.blue() * (1 - t)), alpha));
    }
  // Pixels the piece does not touch must keep exactly the given background. PieceCell compares
  // against that colour to find the pixels it turns transparent.
  QImage image = Blank(size, size, back);
  QPainter p(&image);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRect(0, 0, size, size),
              layered.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  return image;
}

using Keys = std::vector<std::pair<QString, QString>>;

// A caption button: a bevelled square with its sign.
QImage CaptionButton(const Theme& t, int sign, bool down) {
  // The sign numbers match the order of the names in FrameArt, where the files are named; both
  // have to change together.
  const int n = t.buttonSize;
  const QColor top = down ? t.accent.darker(130) : t.captionTop.lighter(135);
  const QColor bottom = down ? t.accent : t.captionBottom.lighter(115);
  QImage image = Panel(n, n, t.captionBottom, top, bottom, t.captionBottom.darker(160), 3, down);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Only a pressed close button gets a white cross. The other signs keep the theme's text colour
  // in both states.
  const QColor ink = sign == 0 && down ? QColor(255, 255, 255) : t.text;
  p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap));
  // At 18 pixels the sign spans 5.4 to 12.6 in both directions.
  const double a = n * 0.3, b = n * 0.7;
  switch (sign) {
    case 0:  // close
      p.drawLine(QPointF(a, a), QPointF(b, b));
      p.drawLine(QPointF(b, a), QPointF(a, b));
      break;
    case 1:  // maximise
      p.drawRect(QRectF(a, a, b - a, b - a));
      break;
    case 2:  // minimise
      p.drawLine(QPointF(a, b), QPointF(b, b));
      break;
    default:  // restore
      // Two overlapping windows: a full square in front, moved down by 2, and only the top and
      // right edges of the one behind it, which stop where the front square begins.
      p.drawRect(QRectF(a, a + 2, b - a - 2, b - a - 2));
      p.drawLine(QPointF(a + 2, a), QPointF(b, a));
      p.drawLine(QPointF(b, a), QPointF(b, b - 2));
      break;
  }
  return image;
}

// The frame pictures: caption, edges, corners, buttons, icon.
Keys FrameArt(SkinWriter& out, const Theme& t) {
  // Paths written into the inis use backslashes, while the paths handed to Save use forward
  // slashes. Both name the same bmp folder.
  const QString b = "bmp\\";
  // The function saves each picture and records its key in the same pass. WriteSkin puts the
  // returned keys into frame.ini, so pictures that a theme leaves out are not named there.
  const int h = t.captionHeight, e = t.edge;
  const QColor edgeDark = t.captionBottom.darker(150);
  // Caption: a gradient band with a light line on top and a dark one below.
  QImage caption = Blank(64, h, t.captionBottom);
  {
    QPainter p(&caption);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, t.captionTop);
    g.setColorAt(1, t.captionBottom);
    p.fillRect(caption.rect(), g);
    // Without an edge above it, the caption is the window's outermost line and gets the stronger
    // highlight.
    p.setPen(t.topEdge > 0 ? t.captionTop.lighter(110) : t.captionTop.lighter(140));
    p.drawLine(0, 0, 63, 0);
    p.setPen(edgeDark);
    p.drawLine(0, h - 1, 63, h - 1);
    // Here the caption reaches the window's top corners, so it has to carry the dark outer line at
    // both sides itself. Columns 0 and 63 end up in the left and right slices.
    if (t.topEdge == 0) {
      p.setPen(edgeDark);
      p.drawLine(0, 0, 0, h - 1);
      p.drawLine(63, 0, 63, h - 1);
    }
  }
  // The 64 pixels split into 8, 48 and 8, so the centre piece contains neither of the side lines.
  SaveSlices(out, caption, 8, "bmp/caption_left_frame", "bmp/caption_center_frame",
             "bmp/caption_right_frame");
  // Side edges: dark outside, caption colour inside; the bottom the same way.
  auto edgeBand = [&](bool vertical, bool outsideFirst) {
    QImage band = vertical ? Blank(e, 16, t.captionBottom) : Blank(16, e, t.captionBottom);
    QPainter p(&band);
    for (int i = 0; i < e; ++i) {
      // Depth counts from the window's outside inwards. On the left the outside comes first; on
      // the right and at the bottom it is the last column or row, hence the reversed count.
      const int depth = outsideFirst ? i : e - 1 - i;
      // The outermost line is dark, and the rest fades towards the caption colour. With an edge of
      // 5, integer division gives lighter(109) at depth 1 and lighter(102) at depth 4.
      const QColor c = depth == 0 ? edgeDark : t.captionBottom.lighter(100 + 12 * (e - depth) / e);
      p.setPen(c);
      vertical ? p.drawLine(i, 0, i, 15) : p.drawLine(0, i, 15, i);
    }
    return band;
  };
  out.Save(edgeBand(true, true), "bmp/left_center_frame");
  out.Save(edgeBand(true, false), "bmp/right_center_frame");
  out.Save(edgeBand(false, false), "bmp/bottom_center_frame");
  // The keys equal the file names without the extension. These six are written for both themes;
  // the top edge, corners and icon are added below when the theme has them.
  Keys keys = {{"caption_left_frame", b + "caption_left_frame"},
               {"caption_center_frame", b + "caption_center_frame"},
               {"caption_right_frame", b + "caption_right_frame"},
               {"left_center_frame", b + "left_center_frame"},
               {"right_center_frame", b + "right_center_frame"},
               {"bottom_center_frame", b + "bottom_center_frame"}};
  if (t.topEdge > 0) {
    QImage top = Blank(16, t.topEdge, edgeDark);
    // With a top edge of 2, row 0 stays dark and row 1 becomes the light line. An edge of a single
    // pixel has only the dark row.
    if (t.topEdge > 1) {
      QPainter p(&top);
      p.setPen(t.captionTop.lighter(115));
      p.drawLine(0, t.topEdge - 1, 15, t.topEdge - 1);
    }
    out.Save(top, "bmp/top_center_frame");
    keys.push_back({"top_center_frame", b + "top_center_frame"});
  }
  // Rounded top corners over the caption ends (the outside in the room's black).
  if (t.topEdge == 0) {
    const int r = 6;
    for (bool right : {false, true}) {
      // The corner starts as a copy of the caption's own end, so that its gradient continues
      // without a step in the part inside the curve.
      QImage corner = caption.copy(right ? 64 - r : 0, 0, r, r);
      QPainter p(&corner);
      p.setRenderHint(QPainter::Antialiasing);
      QPainterPath outside;
      outside.addRect(0, 0, r, r);
      QPainterPath round;
      // A circle of radius 6 whose centre lies on the corner's inner side, at (6, 6) on the left
      // and (0, 6) on the right. Only one quarter of it falls inside the 6 x 6 picture.
      round.addEllipse(QRectF(right ? -r : 0, 0, 2 * r, 2 * r));
      p.fillPath(outside.subtracted(round), Qt::black);
      p.setPen(QPen(edgeDark, 1));
      // Qt measures arcs in sixteenths of a degree, counter-clockwise from three o'clock. The
      // right corner therefore starts at 0 and the left one at 90 degrees, and both span a quarter
      // turn.
      p.drawArc(QRectF(right ? -r : 0.5, 0.5, 2 * r - 1, 2 * r - 1), right ? 0 : 90 * 16, 90 * 16);
      p.end();
      const char* key = right ? "top_right_corner" : "top_left_corner";
      out.Save(corner, QString("bmp/") + key);
      keys.push_back({key, b + key});
    }
  }
  const char* names[4] = {"close", "maximize", "minimize", "restore"};
  for (int sign = 0; sign < 4; ++sign) {
    for (bool down : {false, true}) {
      // Gives keys such as "close_up" and "restore_down", which also serve as file names.
      const QString key = QString("%1_%2").arg(names[sign], down ? "down" : "up");
      out.Save(CaptionButton(t, sign, down), "bmp/" + key);
      keys.push_back({key, b + key});
    }
  }
  if (t.icon) {
    // The Default caption of 26 gives a 16-pixel icon. A theme with an icon needs a caption well
    // above 10 pixels high.
    const int n = h - 10;
    out.Save(Disc(n, t.captionBottom, t.accent, t.captionTop.lighter(150)), "bmp/sysmenu_up");
    keys.push_back({"sysmenu_up", b + "sysmenu_up"});
  }
  return keys;
}

// Writes one complete skin. The order matters: the writer creates the folders, the pictures and
// index files follow, then the other art writers are called on the same folder, and finally the
// control files and the main ini name what was drawn.
void WriteSkin(const QString& root, const Theme& t) {
  SkinWriter out(root, t);
  const QString b = "bmp\\";
  // The raised look shared by buttons, scroll arrows and thumbs: the face colour 25 percent
  // brighter at the top and darkened by a factor of 1.15 at the bottom.
  const QColor faceTop = t.face.lighter(125), faceBottom = t.face.darker(115);
  const QColor border = t.face.darker(170);

  // Buttons: one 30 x 24 picture per state, cut in three.
  const struct {
    const char* state;
    bool sunken;
    bool enabled;
  } states[] = {{"up", false, true}, {"down", true, true}, {"disabled", false, false}};
  for (const auto& s : states) {
    // A pressed button changes to the accent colour, while a disabled one has the plain face
    // colour at both ends and so shows no gradient.
    const QColor top = s.enabled ? (s.sunken ? t.accent : faceTop) : t.face;
    const QColor bottom = s.enabled ? (s.sunken ? t.accent.darker(140) : faceBottom) : t.face;
    QImage whole =
        Panel(30, 24, t.window, top, bottom, s.enabled ? border : t.dim, t.radius, s.sunken);
    SaveSlices(out, whole, 7, QString("bmp/button_left_%1").arg(s.state),
               QString("bmp/button_center_%1").arg(s.state),
               QString("bmp/button_right_%1").arg(s.state));
    // The selected tab runs out into the window colour, so it merges with the page below it. Tabs
    // are not drawn sunken, and a disabled tab gets the same picture as an unselected one.
    QImage tab = Panel(30, 22, t.window, s.sunken ? t.window.lighter(130) : faceBottom,
                       s.sunken ? t.window : t.face.darker(135), border, t.radius, false);
    SaveSlices(out, tab, 6, QString("bmp/tab_left_%1").arg(s.state),
               QString("bmp/tab_center_%1").arg(s.state), QString("bmp/tab_right_%1").arg(s.state));
  }
  out.Save(Indicator(14, t, false, false, true), "bmp/check_up");
  // The three flags are radio, on and enabled, in this order; the file name has to agree with
  // them.
  out.Save(Indicator(14, t, false, true, true), "bmp/check_down");
  out.Save(Indicator(14, t, false, false, false), "bmp/check_up_disabled");
  out.Save(Indicator(14, t, false, true, false), "bmp/check_down_disabled");
  out.Save(Indicator(14, t, true, false, true), "bmp/radio_up");
  out.Save(Indicator(14, t, true, true, true), "bmp/radio_down");
  out.Save(Indicator(14, t, true, false, false), "bmp/radio_up_disabled");
  out.Save(Indicator(14, t, true, true, false), "bmp/radio_down_disabled");

  // Scroll bars: 16-pixel arrows, thumbs cut from one bevelled bar, plain tracks.
  const int n = 16;
  // The rows follow Arrow's direction numbers, 0 up, 1 right, 2 down and 3 left, so the loop index
  // serves both as the name's row and as the angle.
  const char* arrows[4][2] = {{"v_top_button", nullptr},
                              {"h_right_button", nullptr},
                              {"v_bottom_button", nullptr},
                              {"h_left_button", nullptr}};
  for (int d = 0; d < 4; ++d) {
    out.Save(Arrow(n, t.window, faceTop, faceBottom, border, t.buttonText, d, false, t.radius / 2),
             QString("bmp/%1_up").arg(arrows[d][0]));
    out.Save(Arrow(n, t.window, t.accent, t.accent.darker(140), border, t.selectText, d, true,
                   t.radius / 2),
             QString("bmp/%1_down").arg(arrows[d][0]));
  }
  for (bool down : {false, true}) {
    const QColor top = down ? t.accent.lighter(110) : faceTop;
    const QColor bottom = down ? t.accent.darker(130) : faceBottom;
    const QString suffix = down ? "_down" : "_up";
    // Thumbs are 24 long and 16 across. The ends of 5 hold the whole rounding, which is at most
    // 2.5 here, so the centre piece has straight sides.
    QImage vertical = Panel(n, 24, t.window, top, bottom, border, t.radius / 2, false);
    SaveStack(out, vertical, 5, "bmp/v_thumb_top" + suffix, "bmp/v_thumb_center" + suffix,
              "bmp/v_thumb_bottom" + suffix);
    QImage horizontal = Panel(24, n, t.window, top, bottom, border, t.radius / 2, false);
    SaveSlices(out, horizontal, 5, "bmp/h_thumb_left" + suffix, "bmp/h_thumb_center" + suffix,
               "bmp/h_thumb_right" + suffix);
  }
  QImage track = Blank(n, n, t.window.darker(118));
  {
    QPainter p(&track);
    p.setPen(t.window.darker(140));
    p.drawLine(0, 0, 0, n - 1);
    p.drawLine(n - 1, 0, n - 1, n - 1);
  }
  out.Save(track, "bmp/v_track_up");
  // Turning the vertical track by a quarter moves its two dark side lines to the top and bottom,
  // where a horizontal track needs them.
  out.Save(track.transformed(QTransform().rotate(90)), "bmp/h_track_up");
  QImage pressed = track.transformed(QTransform().rotate(90));
  {
    QPainter p(&pressed);
    // Black with alpha 40 of 255 darkens the track by about 16 percent while its lines stay
    // visible.
    p.fillRect(pressed.rect(), QColor(0, 0, 0, 40));
  }
  out.Save(pressed, "bmp/h_track_down");

  // Edit borders (one of the two skins draws them from bitmaps).
  if (t.bitmapEdit) {
    QImage frame = Panel(12, 12, t.window, t.face.darker(150), t.face.lighter(130),
                         t.accent.darker(120), 2, true);
    // The 12 x 12 frame is cut into four 3 x 3 corners and four sides 6 long and 3 thick. The 6 x
    // 6 middle is not saved, since only the border is wanted.
    const int e = 3;
    out.Save(frame.copy(0, 0, e, e), "bmp/edit_tl");
    out.Save(frame.copy(e, 0, 12 - 2 * e, e), "bmp/edit_t");
    out.Save(frame.copy(12 - e, 0, e, e), "bmp/edit_tr");
    out.Save(frame.copy(12 - e, e, e, 12 - 2 * e), "bmp/edit_r");
    out.Save(frame.copy(12 - e, 12 - e, e, e), "bmp/edit_br");
    out.Save(frame.copy(e, 12 - e, 12 - 2 * e, e), "bmp/edit_b");
    out.Save(frame.copy(0, 12 - e, e, e), "bmp/edit_bl");
    out.Save(frame.copy(0, e, e, 12 - 2 * e), "bmp/edit_l");
  }

  // Menu bar and items, status divider, dialog background.
  QImage bar = Panel(40, 22, t.menuBack, t.menuBack.lighter(115), t.menuBack.darker(110),
                     t.menuBack.darker(130), 0, false);
  // The bar picture is used again further down as the title strip of the preview.
  SaveSlices(out, bar, 4, "bmp/menu_bar_left", "bmp/menu_bar_center", "bmp/menu_bar_right");
  QImage itemUp = Panel(30, 22, t.menuBack, t.accent.lighter(120), t.accent, t.accent.darker(130),
                        t.radius / 2, false);
  SaveSlices(out, itemUp, 5, "bmp/menubar_item_left_up", "bmp/menubar_item_center_up",
             "bmp/menubar_item_right_up");
  QImage itemDown = Panel(30, 22, t.menuBack, t.accent.darker(120), t.accent, t.accent.darker(150),
                          t.radius / 2, true);
  SaveSlices(out, itemDown, 5, "bmp/menubar_item_left_down", "bmp/menubar_item_center_down",
             "bmp/menubar_item_right_down");
  // A dark column beside a light one reads as a groove cut into the status bar.
  QImage divider = Blank(2, 16, t.window);
  {
    QPainter p(&divider);
    p.setPen(t.window.darker(150));
    p.drawLine(0, 0, 0, 15);
    p.setPen(t.window.lighter(150));
    p.drawLine(1, 0, 1, 15);
  }
  out.Save(divider, "bmp/statusbar_divider");
  if (t.textured) {
    QImage tile = Blank(32, 32, t.window);
    QPainter p(&tile);
    // Even rows are lighter and darker in turn, odd rows keep the window colour. The pattern
    // repeats after 4 rows and 32 is a multiple of that, so stacked tiles join without a visible
    // seam.
    for (int y = 0; y < 32; y += 2) {
      p.setPen(y % 4 == 0 ? t.window.lighter(106) : t.window.darker(104));
      p.drawLine(0, y, 31, y);
    }
    p.end();
    out.Save(tile, "bmp/dialog_background");
  }

  // Captured pieces and the MenuData pictures.
  const char* pieces[6] = {"king", "queen", "rook", "bishop", "knight", "pawn"};
  for (int i = 0; i < 6; ++i) {
    // One size for all, so that a row of captured pieces lines up.
    const int size = 20;
    // A light piece: dark strokes around a light body; a dark piece: a dark
    // body with light inner strokes.
    out.Save(PieceGlyph(size, t.window, QColor(246, 242, 230), QColor(30, 30, 30), i, false),
             QString("bmp/%1_white").arg(pieces[i]));
    out.Save(PieceGlyph(size, t.window, QColor(220, 220, 214), QColor(34, 34, 38), i, true),
             QString("bmp/%1_black").arg(pieces[i]));
  }
  // The start page's background is a darker shade of the window, and its texts use the button text
  // colour. The values go in by position: back, face, accent, text.
  WriteMenuPage(root + "/" + t.name, {t.window.darker(140), t.face, t.accent, t.buttonText});
  out.Save(Disc(12, t.window, t.window.darker(160), border), "MenuData/led_off");
  out.Save(Disc(12, t.window, QColor(80, 220, 90), border), "MenuData/led_on");
  // The discs with "w" in their names are light, those with "b" dark. The versions ending in "d"
  // have a darker body and rim than those ending in "u".
  out.Save(Disc(100, t.window, QColor(236, 232, 220), t.accent), "MenuData/wnu");
  out.Save(Disc(100, t.window, QColor(40, 40, 44), t.accent), "MenuData/bnu");
  out.Save(Disc(100, t.window, QColor(236, 232, 220).darker(115), t.accent.darker(150)),
           "MenuData/wnd");
  out.Save(Disc(100, t.window, QColor(40, 40, 44).darker(115), t.accent.darker(150)),
           "MenuData/bnd");

  // The resource libraries: an image folder with an index.
  out.Save(Arrow(12, t.face, faceTop, faceBottom, border, t.buttonText, 0, false, 2), "spin_up");
  out.Save(Arrow(12, t.face, faceTop, faceBottom, border, t.buttonText, 2, false, 2), "spin_down");
  // Top, bottom and border are all the edit background, so no button face stands out and the arrow
  // seems to lie directly in the edit field. The pressed version does the same with the accent.
  out.Save(Arrow(13, t.editBack, t.editBack, t.editBack, t.editBack, t.editText, 2, false, 0),
           "lbcmbup");
  out.Save(Arrow(13, t.editBack, t.accent, t.accent, t.accent, t.selectText, 2, true, 0),
           "lbcmbdn");
  {
    // The scope closes both files, which writes out their contents before other writers open an
    // index again.
    QFile gui(root + "/" + t.name + "/gui.idx");
    if (gui.open(QIODevice::WriteOnly | QIODevice::Truncate))
      gui.write("; the GUI resource library\r\n30390=spin_up.bmp\r\n30395=spin_down.bmp\r\n");
    // This starts the index afresh, so it must run before WritePieceSetArt and WriteQueryLevelArt,
    // which append to it. Run later, it would wipe their entries; without truncating, a second run
    // would list the names twice.
    QFile data(root + "/" + t.name + "/qv256.idx");
    if (data.open(QIODevice::WriteOnly | QIODevice::Truncate))
      data.write(
          "; the 256-colour resource library\r\nLBCMBUP=lbcmbup.bmp\r\nLBCMBDN=lbcmbdn.bmp\r\n");
  }
  // The frames blended around the players' pictures (76 x 97): an overlay in
  // 24-bit colour and an 8-bit mask that says how much of it covers the
  // picture, for the normal look (0) and the selected one (1).
  for (int style = 0; style < 2; ++style) {
    const int w = 76, h = 97;
    const int edge = style == 0 ? 3 : 5;
    const QColor outer = style == 0 ? border : t.accent;
    const QColor inner = style == 0 ? t.face : t.accent.lighter(150);
    QImage overlay(w, h, QImage::Format_RGB888);
    QImage mask(w, h, QImage::Format_Indexed8);
    QList<QRgb> greys;
    // Entry g of the table is the grey with value g, so the index stored in the mask is at the
    // same time the amount of cover.
    for (int g = 0; g < 256; ++g)
      greys.append(qRgb(g, g, g));
    mask.setColorTable(greys);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // The distance to the nearest side, 0 on the outermost pixels. It makes the frame equally
        // wide all round, with square corners.
        const int d = std::min(std::min(x, y), std::min(w - 1 - x, h - 1 - y));
        overlay.setPixelColor(x, y, d == 0 ? outer : inner);
        // Solid on the edge, fading over the last pixel inwards, clear inside.
        const int cover = d < edge - 1 ? 255 : (d == edge - 1 ? 128 : 0);
        // The normal frame has an edge of 3: distances 0 and 1 cover fully, 2 covers half, and
        // from 3 inwards the picture is free. The selected frame covers fully up to distance 3 and
        // half at 4.
        mask.setPixel(x, y, static_cast<uint>(cover));
      }
    }
    // These two are saved directly because Save converts to 24 bits, which would lose the mask's
    // 8-bit format.
    const QString base = root + "/" + t.name + "/";
    if (!overlay.save(base + QString("avatar_frame%1.bmp").arg(style), "BMP") ||
        !mask.save(base + QString("avatar_mask%1.bmp").arg(style), "BMP"))
      std::fprintf(stderr, "cannot write the avatar frames of %s\n", t.name);
  }
  // PieceGlyph is handed over as a function, so the teach editor and the small piece set draw the
  // same figures as the captured pieces, in their own sizes and colours.
  WriteTeachEditorArt(root + "/" + t.name, {t.window, t.face, t.accent, border, t.radius},
                      PieceGlyph);
  WriteCoachArt(root + "/" + t.name, border);
  WritePieceSetArt(root + "/" + t.name, t.accent, PieceGlyph);
  WriteQueryLevelArt(root + "/" + t.name, t.window, t.accent);
  WriteDatabaseArt(root + "/" + t.name);
  WriteCompetitionArt(root + "/" + t.name, t.accent);
  WriteAcademyArt(root + "/" + t.name, {t.window, t.face, t.accent, t.text});

  // The preview: a small dialog in the skin's colours.
  {
    // The preview is put together from the colours and routines used for the real controls, so a
    // change to the theme shows up here too.
    QImage preview = Blank(136, 96, t.window);
    QPainter p(&preview);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawImage(QRect(0, 0, 136, 14), bar);
    p.fillRect(QRect(10, 24, 116, 16), t.editBack);
    p.setPen(t.face.darker(150));
    // A 1-pixel outline reaches one pixel beyond the rectangle's width and height, so 115 x 15
    // frames the 116 x 16 field filled above.
    p.drawRect(QRect(10, 24, 115, 15));
    p.fillRect(QRect(10, 46, 80, 12), t.accent);
    p.drawImage(QRect(10, 70, 52, 20),
                Panel(52, 20, t.window, faceTop, faceBottom, border, t.radius, false));
    p.drawImage(QRect(74, 70, 52, 20),
                Panel(52, 20, t.window, faceTop, faceBottom, border, t.radius, false));
    p.end();
    out.Save(preview, "preview");
  }

  // Builds entries whose key is also the file name: "v_track_up" becomes
  // v_track_up=bmp\v_track_up. It does not check that the picture exists, so each name listed must
  // match one saved above.
  auto bmps = [&](std::initializer_list<const char*> keys) {
    Keys k;
    for (const char* key : keys)
      k.push_back({key, b + key});
    return k;
  };
  // Expands a prefix into its up, down and disabled entries. The suffixes have to stay equal to
  // the state names in the button loop.
  auto three = [&](const QString& prefix) {
    Keys k;
    for (const char* s : {"up", "down", "disabled"})
      k.push_back({prefix + "_" + s, b + prefix + "_" + s});
    return k;
  };
  // Puts the lists together in the order given, so the entries of a section keep the order in
  // which they are written here.
  auto join = [](std::initializer_list<Keys> parts) {
    Keys all;
    for (const Keys& part : parts)
      all.insert(all.end(), part.begin(), part.end());
    return all;
  };

  // Saves the frame's pictures as well as returning their keys, so this call is needed for more
  // than its result.
  Keys frameRes = FrameArt(out, t);
  // The same flag decided whether the tile was drawn, so the key appears only when its bitmap
  // does.
  if (t.textured) frameRes.push_back({"background", b + "dialog_background"});
  Keys frameDims = {{"caption_offset_x", "6"}, {"caption_offset_y", "3"}};
  if (t.centerCaption) frameDims.push_back({"center_caption", "1"});
  if (t.placedButtons) {
    // Close, maximise, minimise from the right edge, centred in the caption.
    const int y = t.topEdge + (t.captionHeight - t.buttonSize) / 2;
    // Worked through for Default: the first offset is 5 + 3 + 18 = 26, the step 21, so the buttons
    // get x offsets of 26, 47 and 68. The caption of 26 puts them at y = 4. The button's own width
    // is part of each offset, so it measures to the button's left side.
    const int step = t.buttonSize + 3;
    const int first = t.edge + 3 + t.buttonSize;
    const char* prefixes[3] = {"close", "max", "min"};
    for (int i = 0; i < 3; ++i) {
      frameDims.push_back(
          {QString("%1_button_offset_x").arg(prefixes[i]), QString::number(first + i * step)});
      frameDims.push_back({QString("%1_button_offset_y").arg(prefixes[i]), QString::number(y)});
    }
  }
  // One file describes the frame of each window kind; the main ini points its six frame keys here.
  out.Ini(
      "frame.ini",
      {{"resources", frameRes},
       {"colors",
        {{"active_caption_text_color", Hex(t.text)}, {"inactive_caption_text_color", Hex(t.dim)}}},
       {"dimensions", frameDims}});
  // The menu bar's active item and a selected menu line share the selection text colour, which has
  // to read on the accent they are drawn with.
  out.Ini(
      "menu.ini",
      {{"resources",
        join({bmps({"menu_bar_left", "menu_bar_center", "menu_bar_right", "menubar_item_left_up",
                    "menubar_item_center_up", "menubar_item_right_up", "menubar_item_left_down",
                    "menubar_item_center_down", "menubar_item_right_down"}),
              Keys{{"menu_font_name", "Arial"},
                   {"menu_font_size", "13"},
                   {"menu_font_style", "bold"},
                   {"popupmenu_font_name", "Arial"},
                   {"popupmenu_font_size", "13"},
                   {"popupmenu_font_style", "normal"}}})},
       {"colors",
        {{"menubar_text_color_active", Hex(t.selectText)},
         {"menubar_text_color_inactive", Hex(t.text)},
         {"menu_text_color_up", Hex(t.text)},
         {"menu_text_color_down", Hex(t.selectText)},
         {"menu_background_color_up", Hex(t.menuBack)},
         {"menu_background_color_down", Hex(t.accent)},
         {"menu_grayed_color_up", Hex(t.dim)},
         {"menu_grayed_color_down", Hex(t.dim)},
         {"border_color", Hex(border)}}},
       {"dimensions",
        {{"menubar_item_spacing", "2"},
         {"menubar_item_inset_x_active", "1"},
         {"menubar_item_inset_y_active", "1"}}}});
  out.Ini("status.ini",
          {{"resources", bmps({"statusbar_divider"})},
           {"colors",
            {{"statusbar_text_color", Hex(t.text)}, {"statusbar_progress_color", Hex(t.accent)}}}});
  // Twelve entries, from king_white to pawn_black, matching the files saved in the piece loop.
  Keys pieceKeys;
  for (const char* piece : pieces)
    for (const char* side : {"white", "black"})
      pieceKeys.push_back({QString("%1_%2").arg(piece, side), b + piece + "_" + side});
  out.Ini("captured.ini",
          {{"resources", pieceKeys},
           {"colors", {{"text_color_white", Hex(t.text)}, {"text_color_black", Hex(t.text)}}},
           {"dimensions",
            {{"dist_x_from_frame", "6"},
             {"dist_y_from_frame", "4"},
             {"font_space", "16"},
             {"width", "220"},
             {"height", "130"}}}});
  // The running clock's text is also the compact form's text of the side to
  // move, drawn on the window itself: it is the window's text colour, and the
  // running clock's ground a shade of the accent that this text reads on.
  const QColor clockGround =
      t.text.lightness() > 128 ? t.accent.darker(160) : t.accent.lighter(160);
  // The chart's four colours are not part of the theme but worked out from the edit background and
  // the accent.
  const GameChartColours chart = ChartColoursOf(t.editBack, t.accent);
  // White and black get the same colours throughout, apart from the chart. The win, draw and loss
  // colours and those for move signs and comments are fixed values shared by both skins, so a new
  // theme has to be checked against them.
  out.Ini("global.ini", {{"colors",
                          {{"border_color1", Hex(t.face.lighter(140))},
                           {"border_color2", Hex(t.face.darker(160))},
                           {"white_name_color", Hex(t.text)},
                           {"black_name_color", Hex(t.text)},
                           {"white_rating_color", Hex(t.dim)},
                           {"black_rating_color", Hex(t.dim)},
                           {"white_tc_color", Hex(t.text)},
                           {"black_tc_color", Hex(t.text)},
                           {"white_last_move_color", Hex(t.accent)},
                           {"black_last_move_color", Hex(t.accent)},
                           {"white_clock_on_color", Hex(t.text)},
                           {"white_clock_on_bkcolor", Hex(clockGround)},
                           {"black_clock_on_color", Hex(t.text)},
                           {"black_clock_on_bkcolor", Hex(clockGround)},
                           {"white_clock_off_color", Hex(t.dim)},
                           {"white_clock_off_bkcolor", Hex(t.window)},
                           {"black_clock_off_color", Hex(t.dim)},
                           {"black_clock_off_bkcolor", Hex(t.window)},
                           {"move_list_sel_color", Hex(t.accent)},
                           {"move_list_dis_color", Hex(t.dim)},
                           {"player_stats_text_color_1", Hex(t.text)},
                           {"player_stats_text_color_2", Hex(t.dim)},
                           {"player_stats_bar_border_color", Hex(border)},
                           {"player_stats_bk_color", Hex(t.window)},
                           {"player_stats_win_color", "4A9A5A"},
                           {"player_stats_draw_color", "A08850"},
                           {"player_stats_loss_color", "A04A4A"},
                           {"game_chart_white_color", Hex(chart.white)},
                           {"game_chart_black_color", Hex(chart.black)},
                           {"game_chart_bkcolor", Hex(chart.back)},
                           {"game_chart_axis_color", Hex(chart.axis)},
                           {"color_nag", "B04040"},
                           {"color_comment", "3C7A3C"},
                           {"color_movenumber", Hex(t.editText)}}}});
  // The check and radio pictures are named one by one because they come from single files, while
  // the button has three pieces in three states. Check box, radio and group texts lie on the
  // window and so use the window's text colour, not the button's.
  out.Ini("button.ini",
          {{"resources",
            join({bmps({"check_up", "check_down", "check_up_disabled", "check_down_disabled",
                        "radio_up", "radio_down", "radio_up_disabled", "radio_down_disabled"}),
                  three("button_left"), three("button_center"), three("button_right")})},
           {"colors",
            {{"text_color_up", Hex(t.buttonText)},
             {"text_color_down", Hex(t.selectText)},
             {"text_color_disabled", Hex(t.dim)},
             {"chkbox_text_color_up", Hex(t.text)},
             {"chkbox_text_color_down", Hex(t.text)},
             {"chkbox_text_color_disabled", Hex(t.dim)},
             {"radio_text_color_up", Hex(t.text)},
             {"radio_text_color_down", Hex(t.text)},
             {"radio_text_color_disabled", Hex(t.dim)},
             {"group_text_color_up", Hex(t.text)},
             {"group_text_color_down", Hex(t.text)},
             {"group_text_color_disabled", Hex(t.dim)},
             {"group_border_color", Hex(border)}}},
           {"dimensions", {{"text_offset_x_down", "1"}, {"text_offset_y_down", "1"}}}});
  // A pressed track is drawn for the horizontal bar only, so the list has no vertical counterpart.
  out.Ini("scroll.ini",
          {{"resources", bmps({"v_top_button_up",      "v_top_button_down",   "v_bottom_button_up",
                               "v_bottom_button_down", "h_left_button_up",    "h_left_button_down",
                               "h_right_button_up",    "h_right_button_down", "v_thumb_top_up",
                               "v_thumb_top_down",     "v_thumb_center_up",   "v_thumb_center_down",
                               "v_thumb_bottom_up",    "v_thumb_bottom_down", "h_thumb_left_up",
                               "h_thumb_left_down",    "h_thumb_center_up",   "h_thumb_center_down",
                               "h_thumb_right_up",     "h_thumb_right_down",  "v_track_up",
                               "h_track_up",           "h_track_down"})}});
  // Stays empty for a theme without bitmap borders; edit.ini then has a resources section with no
  // entries. The border colours are written in either case.
  Keys editRes;
  if (t.bitmapEdit)
    editRes = {{"border_top_left", b + "edit_tl"},     {"border_top_center", b + "edit_t"},
               {"border_top_right", b + "edit_tr"},    {"border_right", b + "edit_r"},
               {"border_bottom_right", b + "edit_br"}, {"border_bottom_center", b + "edit_b"},
               {"border_bottom_left", b + "edit_bl"},  {"border_left", b + "edit_l"}};
  out.Ini("edit.ini", {{"resources", editRes},
                       {"colors",
                        {{"background_color", Hex(t.editBack)},
                         {"focused_background_color", Hex(t.editBack.lighter(104))},
                         {"selected_background_color", Hex(t.accent)},
                         {"disabled_background_color", Hex(t.window)},
                         {"text_color", Hex(t.editText)},
                         {"disabled_text_color", Hex(t.dim)},
                         {"selected_text_color", Hex(t.selectText)},
                         {"top_left_border_color", Hex(t.face.darker(170))},
                         {"bottom_right_border_color", Hex(t.face.lighter(130))},
                         {"top_left_border_color_disabled", Hex(t.dim)},
                         {"bottom_right_border_color_disabled", Hex(t.dim)}}},
                       {"dimensions", {{"border_width", "1"}}}});
  // The selected tab takes the window's text colour because its picture fades into the window; the
  // others keep the button text colour. The selected text is also given an offset of one pixel
  // down.
  out.Ini("tab.ini",
          {{"resources", join({three("tab_left"), three("tab_center"), three("tab_right")})},
           {"colors",
            {{"text_color_up", Hex(t.buttonText)},
             {"text_color_down", Hex(t.text)},
             {"text_color_disabled", Hex(t.dim)},
             {"top_left_border_color", Hex(t.face.lighter(130))},
             {"bottom_right_border_color", Hex(t.face.darker(170))}}},
           {"dimensions", {{"border_width", "1"}, {"down_offset_y", "1"}}}});
  out.Ini("static.ini", {{"colors",
                          {{"text_color", Hex(t.text)},
                           {"text_highlite_color", Hex(t.selectText)},
                           {"alt_text_color", Hex(t.accent.lighter(130))},
                           {"alt_text_highlite_color", Hex(t.accent)},
                           {"tooltip_text_color", Hex(t.text)}}}});
  // Shared by list boxes and list views, so that both change together. Tree views have their own
  // key names and get theirs separately.
  const Keys listColours = {{"background_color", Hex(t.editBack)},
                            {"selected_background_color", Hex(t.accent)},
                            {"focused_background_color", Hex(t.accent.lighter(115))},
                            {"text_color", Hex(t.editText)},
                            {"selected_text_color", Hex(t.selectText)},
                            {"disabled_background_color", Hex(t.window)},
                            {"disabled_text_color", Hex(t.dim)}};
  out.Ini("list_box.ini", {{"colors", listColours}});
  out.Ini("list_view.ini", {{"colors", listColours}});
  out.Ini("tree_view.ini", {{"colors",
                             {{"tree_text_color", Hex(t.editText)},
                              {"tree_line_color", Hex(t.dim)},
                              {"tree_background_color", Hex(t.editBack)}}}});
  out.Ini("header.ini", {{"colors",
                          {{"header_btnface_color", Hex(t.face)},
                           {"header_btnhighlight_color", Hex(t.face.lighter(130))},
                           {"header_btnshadow_color", Hex(t.face.darker(140))},
                           {"header_btndarkshadow_color", Hex(t.face.darker(200))},
                           {"header_background_color", Hex(t.window)},
                           {"header_text_color", Hex(t.buttonText)}}}});
  out.Ini("track_bar.ini", {{"colors",
                             {{"trackbar_background_color", Hex(t.window)},
                              {"trackbar_thumb_color", Hex(t.face)},
                              {"trackbar_channel_color", Hex(t.accent)},
                              {"trackbar_ticks_color", Hex(t.text)},
                              {"trackbar_thumb_bordercolor", Hex(border)},
                              {"trackbar_channel_bordercolor", Hex(border)}}}});
  out.Ini("combo_box.ini", {{"colors", {{"combo_text_color", Hex(t.editText)}}}});
  out.Ini("splitter.ini", {{"colors",
                            {{"spliter_background_color", Hex(t.window)},
                             {"spliter_top_left_border_color", Hex(t.face.lighter(130))},
                             {"spliter_bottom_right_border_color", Hex(t.face.darker(150))}}}});

  // The main ini.
  const QString f = QString(t.name) + "\\";
  // The main ini lies in the root beside the skin's folder, not inside it, so the paths written
  // into it begin with the folder's name, as in Default\frame.ini.
  QFile main(root + "/" + t.file);
  if (!main.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  QTextStream s(&main);
  s << "[properties]\r\nname=" << t.name << "\r\npreviewbmp=" << f << "preview.bmp\r\n\r\n";
  s << "[configuration files]\r\n";
  // Six kinds of window frame, all described by the same frame.ini.
  for (const char* key :
       {"thick_frame", "thin_frame", "dialog_frame", "anno_frame", "tooltip_frame", "app_frame"})
    s << key << "=" << f << "frame.ini\r\n";
  // Maps the main ini's keys to the names in the skin's folder. A new control file needs its call
  // to Ini above and a row here. MenuData names a folder, and the two .idx entries name index
  // files, not inis.
  const std::pair<const char*, const char*> files[] = {{"menu", "menu.ini"},
                                                       {"status_bar", "status.ini"},
                                                       {"captured_pieces", "captured.ini"},
                                                       {"global", "global.ini"},
                                                       {"MenuData", "MenuData"},
                                                       {"GUIResources", "gui.idx"},
                                                       {"QV256Data", "qv256.idx"},
                                                       {"button", "button.ini"},
                                                       {"combo_box", "combo_box.ini"},
                                                       {"scroll", "scroll.ini"},
                                                       {"track_bar", "track_bar.ini"},
                                                       {"splitter", "splitter.ini"},
                                                       {"list_box", "list_box.ini"},
                                                       {"list_view", "list_view.ini"},
                                                       {"tree_view", "tree_view.ini"},
                                                       {"control_header", "header.ini"},
                                                       {"edit", "edit.ini"},
                                                       {"tab", "tab.ini"},
                                                       {"static", "static.ini"}};
  for (const auto& [key, file] : files)
    s << key << "=" << f << file << "\r\n";
}

}  // namespace

int main(int argc, char** argv) {
  // Exactly one argument is accepted. The check comes before Qt starts, so a wrong call leaves no
  // files behind.
  if (argc != 2) {
    std::fprintf(stderr, "usage: skin_art <skin folder>\n");
    return 2;
  }
  // The piece glyphs need a font database; no display is needed for it.
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt is told of the program name only, so the folder argument cannot be taken for one of Qt's
  // own options. QGuiApplication keeps a reference to this variable, which must therefore live as
  // long as app.
  int qtArgc = 1;
  // The platform name is read while this object is built, so the environment variable has to be
  // set before it. Fonts and text paths need the object, so it must exist before the first glyph
  // is drawn.
  QGuiApplication app(qtArgc, argv);
  // The argument arrives in the system's local encoding; decoding it that way keeps folder names
  // with accented letters intact.
  const QString root = QString::fromLocal8Bit(argv[1]);
  // The values stand in the order of Theme's fields. The sizes near the end of Default, for
  // instance, read caption height 26, edge 5, top edge 0 and button size 18.
  const Theme themes[] = {
      // Default: deep blue-green panels, brass accents.
      {"Default_skin.ini",
       "Default",
       QColor(0x1E, 0x34, 0x40),
       QColor(0x3A, 0x5A, 0x6A),
       QColor(0xB0, 0x8A, 0x3C),
       QColor(0xEC, 0xE2, 0xC8),
       QColor(0xF4, 0xEE, 0xDC),
       QColor(0x0E, 0x1C, 0x24),
       QColor(0xEC, 0xE2, 0xC8),
       QColor(0x10, 0x10, 0x10),
       QColor(0x14, 0x28, 0x32),
       QColor(0x7A, 0x8A, 0x90),
       false,
       false,
       5.0,
       QColor(0x2C, 0x4C, 0x5C),
       QColor(0x10, 0x22, 0x2C),
       26,
       5,
       0,
       18,
       true,
       false,
       true},
      // Slate: light grey stone, blue accents, bitmap edit borders.
      {"Slate_skin.ini",
       "Slate",
       QColor(0xD8, 0xDB, 0xDE),
       QColor(0xC4, 0xC9, 0xCF),
       QColor(0x3C, 0x6E, 0xB4),
       QColor(0x1C, 0x22, 0x2A),
       QColor(0x1C, 0x22, 0x2A),
       QColor(0xFA, 0xFB, 0xFC),
       QColor(0x10, 0x14, 0x18),
       QColor(0xFF, 0xFF, 0xFF),
       QColor(0xE8, 0xEA, 0xEC),
       QColor(0x90, 0x96, 0x9C),
       true,
       true,
       3.0,
       QColor(0xF2, 0xF4, 0xF6),
       QColor(0xB8, 0xC0, 0xC8),
       22,
       3,
       2,
       16,
       false,
       true,
       false},
  };
  // WriteSkin comes first because it creates the folder that the two calls after it are given. The
  // names of the two themes differ, so their folders and main inis do not overwrite each other.
  for (const Theme& theme : themes) {
    WriteSkin(root, theme);
    WriteToolWindowArt(root + "/" + theme.name,
                       {theme.window, theme.face, theme.accent, theme.text});
    WriteBookWeightArt(root + "/" + theme.name, {theme.editBack, theme.accent, theme.text});
  }
  return 0;
}
