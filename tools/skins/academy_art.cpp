// Drawn, not painted by hand: every picture is a few shapes in the skin's
// colours, so that each skin's academy matches its windows.
#include "academy_art.h"

#include <QFile>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QTextStream>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// The colour the Master Class star keeps transparent.
const QColor kTransparentKey(255, 0, 255);

// The fill is needed, since a new QImage holds whatever was in memory. RGB32 has no transparency,
// so every picture starts as an opaque sheet.
QImage Blank(int width, int height, const QColor& colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// Ten corners, 36 degrees apart, alternate between the outer and the inner radius. The angle
// starts at minus 90 degrees, which is up because y grows downwards. With the centre (20, 15) and
// the radii 9 and 4, corner 0 is the tip at (20, 6) and corner 5 the lower notch at (20, 19).
QPolygonF StarShape(QPointF centre, double outer, double inner) {
  QPolygonF star;
  for (int i = 0; i < 10; ++i) {
    const double radius = i % 2 == 0 ? outer : inner;
    const double angle = -M_PI / 2 + i * M_PI / 5;
    star << QPointF(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
  }
  return star;
}

// The box is drawn before smoothing is switched on, which keeps its edge sharp. A one-pixel
// outline of a 10 by 10 rectangle reaches pixel 10, so it just fills the 11 by 11 picture.
QImage Mark(bool checked, const AcademyColours& c) {
  QImage image = Blank(11, 11, Qt::white);
  QPainter p(&image);
  p.setPen(c.face.darker(140));
  p.drawRect(0, 0, 10, 10);
  if (checked) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 130, 50), 2));
    p.drawLine(QPointF(2.5, 5.5), QPointF(4.5, 8));
    p.drawLine(QPointF(4.5, 8), QPointF(8.5, 2.5));
  }
  return image;
}

// Odd rows start 16 pixels in, so light squares fall at x 0 and 32 in the first row and at 16 and
// 48 in the second. Four squares each way is an even number, so the pattern runs on without a seam
// when the tile is repeated.
QImage Tile(const AcademyColours& c) {
  QImage image = Blank(64, 64, c.window);
  QPainter p(&image);
  // A faint lattice of squares, as a board seen from far away.
  for (int y = 0; y < 64; y += 16)
    for (int x = (y / 16) % 2 * 16; x < 64; x += 32)
      p.fillRect(x, y, 16, 16, c.window.lighter(108));
  return image;
}

// A list button's picture: a face-coloured plate with a small glyph.
QImage ListPicture(const AcademyColours& c, const std::function<void(QPainter&)>& glyph) {
  QImage image = Blank(40, 30, c.face);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient shade(0, 0, 0, 30);
  shade.setColorAt(0, c.face.lighter(125));
  shade.setColorAt(1, c.face.darker(115));
  p.fillRect(image.rect(), shade);
  // Every glyph relies on this state: an accent pen, a text-coloured brush and a 40 by 30 area
  // centred on (20, 15). Glyphs may change pen and brush freely, because nothing is drawn after
  // them with this painter.
  p.setPen(c.accent);
  p.setBrush(c.text);
  glyph(p);
  return image;
}

void Book(QPainter& p) {
  p.drawRect(QRectF(11, 7, 8, 16));
  p.drawRect(QRectF(21, 7, 8, 16));
}
void Target(QPainter& p) {
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(20, 15), 9, 9);
  p.drawEllipse(QPointF(20, 15), 4, 4);
}
void Question(QPainter& p) {
  QFont font("DejaVu Sans", 15, QFont::Bold);
  p.setFont(font);
  // Text is drawn with the pen and not the brush, so the brush's colour is moved over to give the
  // mark the same colour as the other glyphs' fill.
  p.setPen(p.brush().color());
  p.drawText(QRectF(0, 0, 40, 30), Qt::AlignCenter, "?");
}
void Crown(QPainter& p) {
  p.drawPolygon(QPolygonF({QPointF(10, 22), QPointF(10, 10), QPointF(15, 16), QPointF(20, 7),
                           QPointF(25, 16), QPointF(30, 10), QPointF(30, 22)}));
}
void Board(QPainter& p) {
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      if ((x + y) % 2 == 0) p.fillRect(QRectF(12 + x * 4, 7 + y * 4, 4, 4), p.brush());
  // The brush is cleared before the frame is drawn, or the rectangle would be filled and hide the
  // squares.
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(12, 7, 16, 16));
}
void Pawn(QPainter& p) {
  p.drawEllipse(QPointF(20, 10), 3.5, 3.5);
  p.drawPolygon(QPolygonF({QPointF(16, 23), QPointF(18, 14), QPointF(22, 14), QPointF(24, 23)}));
}
void Arrow(QPainter& p) {
  p.drawPolygon(QPolygonF({QPointF(10, 13), QPointF(22, 13), QPointF(22, 8), QPointF(31, 15),
                           QPointF(22, 22), QPointF(22, 17), QPointF(10, 17)}));
}
void Star(QPainter& p) {
  p.drawPolygon(StarShape(QPointF(20, 15), 9, 4));
}
void Lines(QPainter& p) {
  // The bars are 18 and 13 wide in turn, which gives them the uneven right edge of written text.
  for (int i = 0; i < 4; ++i)
    p.drawRect(QRectF(11, 8 + i * 4, 18 - (i % 2) * 5, 1.5));
}
void King(QPainter& p) {
  p.drawRect(QRectF(19, 5, 2, 6));
  p.drawRect(QRectF(17, 7, 6, 2));
  p.drawPolygon(QPolygonF({QPointF(14, 24), QPointF(16, 12), QPointF(24, 12), QPointF(26, 24)}));
}
void Head(QPainter& p) {
  p.drawEllipse(QPointF(20, 15), 7, 8);
  // The eyes take the pen's accent colour; with the brush left as it was they would be filled in
  // the same colour as the face.
  p.setBrush(p.pen().color());
  p.drawEllipse(QPointF(17.5, 13), 1.2, 1.2);
  p.drawEllipse(QPointF(22.5, 13), 1.2, 1.2);
}
void Pen(QPainter& p) {
  p.drawPolygon(QPolygonF(
      {QPointF(11, 23), QPointF(13, 18), QPointF(27, 6), QPointF(30, 9), QPointF(16, 21)}));
}

// The name serves twice in WriteAcademyArt, as the bitmap's file name and, in capitals, as its key
// in the index.
struct ListArt {
  const char* name;
  void (*glyph)(QPainter&);
};
const ListArt kLists[] = {
    {"curriculum_list_tutorials", Book},     {"curriculum_list_drills", Target},
    {"curriculum_list_endgamequiz", King},   {"curriculum_list_diagnostic", Question},
    {"curriculum_list_masters", Crown},      {"curriculum_list_puzzles", Board},
    {"curriculum_list_varekgames", Pawn},    {"curriculum_list_famousgames", Star},
    {"curriculum_list_tobranvsqv", Arrow},   {"curriculum_list_introduction", Book},
    {"curriculum_list_arsenal", Target},     {"curriculum_list_strategy", Board},
    {"curriculum_list_craftofstudy", Lines}, {"curriculum_list_endgames", King},
    {"curriculum_list_psych", Head},         {"curriculum_list_annotations", Pen},
};

// The size is given in pixels, so the lettering does not change with the screen's resolution. The
// text is centred in the area above the accent rule: at a height of 56 the rule lies at y 50 and
// the text gets the 50 rows over it.
QImage Title(const AcademyColours& c, const QString& text, int width, int height, int pixels) {
  QImage image = Blank(width, height, c.window);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient shade(0, 0, 0, height);
  shade.setColorAt(0, c.window.lighter(120));
  shade.setColorAt(1, c.window.darker(110));
  p.fillRect(image.rect(), shade);
  p.setPen(QPen(c.accent, 2));
  p.drawLine(12, height - 6, width - 12, height - 6);
  QFont font("DejaVu Serif");
  font.setPixelSize(pixels);
  font.setBold(true);
  p.setFont(font);
  p.setPen(c.text);
  p.drawText(image.rect().adjusted(0, 0, 0, -6), Qt::AlignCenter, text);
  return image;
}

// A course button: an emblem over the course's colour.
QImage Course(const AcademyColours& c, const QColor& base, void (*glyph)(QPainter&)) {
  QImage image = Blank(96, 64, base);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QRadialGradient glow(48, 28, 48);
  glow.setColorAt(0, base.lighter(140));
  glow.setColorAt(1, base.darker(120));
  p.fillRect(image.rect(), glow);
  p.setPen(QPen(c.accent, 2));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(2, 2, 92, 60), 6, 6);
  // Glyphs are drawn for a 40 by 30 plate, so they are moved and stretched to suit the 96 by 64
  // button. Their centre (20, 15) lands at 28 + 20 = 48 and 12 + 15 * 1.3 = 31.5, almost the
  // middle. The frame is drawn before this, or it would be shifted too.
  p.translate(28, 12);
  p.scale(1.0, 1.3);
  p.setPen(c.accent.darker(130));
  p.setBrush(c.text);
  glyph(p);
  return image;
}

QImage KidsTile(const AcademyColours& c) {
  QImage image = Blank(200, 120, QColor(0x4A, 0x8C, 0xC8));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor colours[] = {QColor(240, 90, 80), QColor(250, 200, 60), QColor(110, 200, 110),
                            QColor(170, 120, 220)};
  // The circles are 36 wide and 46 apart, which leaves gaps of 10. They run from x 12 to 186 in a
  // picture 200 wide, and their tops at y 78 stay clear of the heading's box, which ends at 60.
  for (int i = 0; i < 4; ++i) {
    p.setBrush(colours[i]);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(30 + i * 46, 96), 18, 18);
  }
  QFont font("DejaVu Sans");
  font.setPixelSize(26);
  font.setBold(true);
  p.setFont(font);
  p.setPen(c.text.lighter(110));
  p.drawText(QRect(0, 10, 200, 50), Qt::AlignCenter, "Kids");
  return image;
}

QImage MasterClassBackground(const AcademyColours& c) {
  QImage image = Blank(578, 433, QColor(0xF6, 0xEE, 0xD8));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // A certificate's frame and its heading; the stars and texts go on the plain rows.
  p.setPen(QPen(c.accent, 6));
  p.drawRect(QRectF(8, 8, 562, 417));
  p.setPen(QPen(c.accent.darker(130), 1.5));
  p.drawRect(QRectF(18, 18, 542, 397));
  QFont font("DejaVu Serif");
  font.setPixelSize(30);
  font.setBold(true);
  p.setFont(font);
  p.setPen(QColor(0x50, 0x38, 0x18));
  p.drawText(QRect(0, 20, 578, 40), Qt::AlignCenter, "Master Class");
  // The painter keeps its own copy of the font, so changing the size and weight here has no effect
  // until setFont is called again.
  font.setPixelSize(13);
  font.setBold(false);
  p.setFont(font);
  const struct {
    int y;
    const char* text;
  } rows[] = {{150, "Games"}, {222, "Lessons"}, {280, "Drills"}};
  // The labels are right-aligned to x 122, leaving the space beyond them free. Each box starts 4
  // above its row and is 24 high, so "Games" at 150 is centred on y 158.
  for (const auto& row : rows)
    p.drawText(QRect(30, row.y - 4, 92, 24), Qt::AlignRight | Qt::AlignVCenter, row.text);
  p.drawText(QRect(30, 60, 92, 24), Qt::AlignRight | Qt::AlignVCenter, "Student");
  p.drawText(QRect(30, 96, 92, 24), Qt::AlignRight | Qt::AlignVCenter, "Stars");
  p.drawText(QRect(30, 350, 110, 28), Qt::AlignRight | Qt::AlignVCenter, "Certificate");
  return image;
}

// The tutorial proposal panel's blink: a lamp, dim (0) and lit with its rays (1).
QImage PanelLamp(const AcademyColours& c, bool lit) {
  QImage image = Blank(32, 40, c.window);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor glass = lit ? QColor(0xFF, 0xD8, 0x40) : c.face.lighter(115);
  if (lit) {
    p.setPen(QPen(QColor(0xFF, 0xC0, 0x20), 2));
    // Seven rays, 30 degrees apart, sweep from the left over the top to the right. The first runs
    // from (5, 14) to (1, 14). They start 11 from their centre, clear of the bulb's radius of 8.
    // The bulb below is drawn alike in both states, so it does not jump when the lamp blinks.
    for (int i = 0; i < 7; ++i) {
      const double angle = M_PI + i * M_PI / 6;
      p.drawLine(QPointF(16 + 11 * std::cos(angle), 14 + 11 * std::sin(angle)),
                 QPointF(16 + 15 * std::cos(angle), 14 + 15 * std::sin(angle)));
    }
  }
  p.setPen(QPen(c.text, 1.2));
  p.setBrush(glass);
  p.drawEllipse(QPointF(16, 15), 8, 8);
  p.drawRect(QRectF(12, 22, 8, 4));
  p.setBrush(c.face.darker(130));
  p.drawRect(QRectF(12.5, 27, 7, 6));
  p.drawLine(QPointF(12.5, 29), QPointF(19.5, 29));
  p.drawLine(QPointF(12.5, 31), QPointF(19.5, 31));
  return image;
}

// The Craft of Study list button as it blinks: plain, and with a "new" star.
QImage CraftOfStudy(const AcademyColours& c, bool marked) {
  // Both states begin with the same list picture, so only the star in the upper right corner
  // changes as the button blinks.
  QImage image = ListPicture(c, Lines);
  if (!marked) return image;
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x80, 0x40, 0x00), 1));
  p.setBrush(QColor(0xFF, 0xC8, 0x30));
  p.drawPolygon(StarShape(QPointF(32, 8), 7, 3));
  return image;
}

QImage MasterClassStar() {
  // The key colour has to reach the file exactly. RGB32 and the 24-bit format used for saving both
  // hold eight bits per channel, so it passes through unchanged.
  QImage image = Blank(30, 30, kTransparentKey);
  QPainter p(&image);
  // No smoothing: a blended edge would leave a magenta fringe on the background.
  p.setPen(QColor(0xB0, 0x70, 0x10));
  p.setBrush(QColor(0xF8, 0xC8, 0x30));
  p.drawPolygon(StarShape(QPointF(15, 15.5), 13.5, 6));
  return image;
}

}  // namespace

// Saves each picture as a bitmap in the folder and gathers one index line for it, then adds all
// the lines to the index in one go. The folder must exist already, as neither the image nor the
// file calls create it.
void WriteAcademyArt(const QString& folder, const AcademyColours& colours) {
  QString index;
  // The file keeps the name as given while the index key is in capitals: "kids_tile" gives
  // "KIDS_TILE=kids_tile.bmp".
  auto save = [&](const QImage& image, const QString& name) {
    const QString file = name + ".bmp";
    // The conversion to 24 bits fixes the kind of bitmap written, whatever format a picture was
    // drawn in.
    if (!image.convertToFormat(QImage::Format_RGB888).save(folder + "/" + file, "BMP"))
      std::fprintf(stderr, "cannot write %s\n", qPrintable(folder + "/" + file));
    index += name.toUpper() + "=" + file + "\r\n";
  };
  save(Mark(true, colours), "!curriculum_check");
  save(PanelLamp(colours, false), "tutorial_panel_0");
  save(PanelLamp(colours, true), "tutorial_panel_1");
  save(CraftOfStudy(colours, false), "cur_varek_craftofstudy_up");
  save(CraftOfStudy(colours, true), "cur_varek_craftofstudy_up_new");
  save(Mark(false, colours), "!curriculum_blank");
  save(Tile(colours), "curriculum_tile");
  for (const ListArt& list : kLists)
    save(ListPicture(colours, list.glyph), list.name);
  save(Title(colours, "Quorvane Academy", 360, 56, 30), "academy_launcher_title");
  save(Course(colours, QColor(0x5A, 0x3A, 0x28), Head), "academy_course_varek");
  save(Course(colours, QColor(0x6A, 0x20, 0x20), Arrow), "academy_course_tobran");
  save(Course(colours, QColor(0x1E, 0x44, 0x5A), Crown), "academy_course_quorvane");
  save(KidsTile(colours), "kids_tile");
  save(MasterClassBackground(colours), "master_class_background");
  save(MasterClassStar(), "master_class_star");
  QFile file(folder + "/qv256.idx");
  // Append keeps the entries already in the index and puts these after them, so running twice over
  // the same index lists the pictures twice. Text mode is left off, so the line ends are written
  // exactly as given.
  if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
    QTextStream out(&file);
    out << "; the academy's pictures\r\n" << index;
  }
}
