// make_about_slides <DAT folder> <output folder>
// Draws the About box's slides from the flat board sets: one for each set, the
// figures, the program's title, the box ("box9000.bmp", with the four marks
// its hidden credits are clicked on) and the five portraits the hidden
// credits show. 186 x 392 24-bit bitmaps, packed by pack_data afterwards.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>
#include <string>

#include "about_slides/set_pictures.h"

namespace {

using qv::tools::DrawBoard;
using qv::tools::FigureOf;
using qv::tools::LoadSetPictures;
using qv::tools::SetPictures;

// The slides are laid out in absolute pixels for this size, so a change here means moving the
// boards, captions and marks below as well.
constexpr int kWidth = 186;
constexpr int kHeight = 392;

struct SetSlide {
  const char* pack;
  const char* display;
  const char* placement;  // the position shown
  const char* file;
};

// main picks sets by their index here (0 Walnut, 1 Harbor, 2 Neon, 3 Steel) for the title, box and
// portraits, and its array and loops count four; reordering or adding entries must be followed
// there.
const SetSlide kSets[] = {
    {"B0_Walnut.dat", "Walnut", "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R",
     "walnut.bmp"},
    {"B0_Harbor.dat", "Harbor", "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R", "harbor.bmp"},
    {"B0_Neon.dat", "Neon", "rnbqk2r/pppp1ppp/5n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R", "neon.bmp"},
    {"B0_Steel.dat", "Steel", "rnbqkbnr/ppp2ppp/4p3/3p4/3PP3/8/PPP2PPP/RNBQKBNR", "steel.bmp"},
};

// Fills the whole image with a vertical gradient, so the callers draw on defined pixels. The
// format has no alpha: translucent shapes drawn later blend into an opaque picture.
QImage NewSlide(const QColor& top, const QColor& bottom) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient gradient(0, 0, 0, kHeight);
  gradient.setColorAt(0, top);
  gradient.setColorAt(1, bottom);
  p.fillRect(image.rect(), gradient);
  return image;
}

// The size is in pixels, which keeps the text the same whatever the screen's resolution. The font
// and pen stay set on the painter afterwards, so a caller that draws outlines after a caption must
// set its own pen.
void Caption(QPainter& p, const QRect& box, const QString& text, int size, bool bold,
             const QColor& colour) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(size);
  font.setBold(bold);
  p.setFont(font);
  p.setPen(colour);
  p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, text);
}

// Gentle waves across the slide's foot: the program's "tidewater".
void Waves(QPainter& p, double top, const QColor& colour) {
  p.setRenderHint(QPainter::Antialiasing);
  // Each band starts 14 pixels lower than the one before and is shifted by 1.3 in phase, so the
  // crests do not line up. With top at 330 the bands rest at 330, 344, 358 and 372.
  for (int band = 0; band < 4; ++band) {
    QPainterPath path;
    const double y0 = top + band * 14;
    // The outline starts and ends at the bottom corners, so the fill reaches from the wave down to
    // the slide's foot.
    path.moveTo(0, kHeight);
    path.lineTo(0, y0);
    for (int x = 0; x <= kWidth; x += 4)
      path.lineTo(x, y0 + 5 * std::sin(x / 18.0 + band * 1.3));
    path.lineTo(kWidth, kHeight);
    path.closeSubpath();
    QColor c = colour;
    // The alpha grows from 70 through 105 and 140 to 175, so the lower bands in front look denser.
    c.setAlpha(70 + band * 35);
    p.fillPath(path, c);
  }
}

QImage SetSlideImage(const SetPictures& set, const SetSlide& slide) {
  QImage image = NewSlide(set.frame.lighter(140), set.frame.darker(180));
  QPainter p(&image);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  Caption(p, QRect(0, 10, kWidth, 30), QString::fromUtf8(slide.display), 20, true, Qt::white);
  Caption(p, QRect(0, 38, kWidth, 18), QStringLiteral("board set"), 12, false,
          QColor(230, 230, 230));
  // 13 + 160 + 13 is the slide's width, so the board is centred; its 5-pixel frame reaches from 8
  // to 178.
  DrawBoard(p, QRectF(13, 70, 160, 160), set, slide.placement, 5);
  // The figures of both sides under the board.
  static constexpr char kRow[] = "KQRBNP";
  // The strip in the light square colour sets both rows of figures off from the gradient. Six
  // cells of 29 pixels from x = 6 end at 180, inside the strip's right edge at 182.
  p.fillRect(QRectF(4, 246, kWidth - 8, 72), set.light);
  for (int i = 0; i < 6; ++i) {
    p.drawImage(QRectF(6 + i * 29.0, 250, 29, 29), FigureOf(set, kRow[i]));
    // Turns the letter into lower case, by which FigureOf picks the black figure: 'K' gives 'k'.
    p.drawImage(QRectF(6 + i * 29.0, 284, 29, 29), FigureOf(set, kRow[i] - 'A' + 'a'));
  }
  Waves(p, 330, set.light);
  return image;
}

QImage FiguresSlide(const SetPictures& set) {
  QImage image = NewSlide(QColor(0x2A, 0x33, 0x44), QColor(0x10, 0x14, 0x1C));
  QPainter p(&image);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  Caption(p, QRect(0, 8, kWidth, 28), QStringLiteral("The figures"), 18, true, Qt::white);
  static constexpr char kRow[] = "KQRBNP";
  // Six rows, 56 pixels apart and 52 high, run from 44 to 376. Each holds the white figure on the
  // left and the black one on the right, over the light and dark square colours in turn.
  for (int i = 0; i < 6; ++i) {
    const double y = 44 + i * 56.0;
    p.fillRect(QRectF(14, y, 158, 52), i % 2 == 0 ? set.light : set.dark);
    p.drawImage(QRectF(30, y, 52, 52), FigureOf(set, kRow[i]));
    p.drawImage(QRectF(104, y, 52, 52), FigureOf(set, kRow[i] - 'A' + 'a'));
  }
  return image;
}

QImage TitleSlide(const SetPictures& set) {
  QImage image = NewSlide(QColor(0x0D, 0x3B, 0x5C), QColor(0x04, 0x16, 0x26));
  QPainter p(&image);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRectF(33, 40, 120, 120), FigureOf(set, 'K'));
  Caption(p, QRect(0, 176, kWidth, 36), QStringLiteral("Quorvane"), 28, true, Qt::white);
  Caption(p, QRect(0, 212, kWidth, 28), QStringLiteral("Tidewater"), 20, false,
          QColor(0x9F, 0xD8, 0xF0));
  Caption(p, QRect(0, 244, kWidth, 20), QStringLiteral("Edition"), 13, false,
          QColor(0x9F, 0xD8, 0xF0));
  Waves(p, 300, QColor(0x4F, 0xA8, 0xD8));
  return image;
}

// The box, with a small mark on each place of the hidden credits' clicks
// (the About box's places less the slide's 4-pixel drop).
QImage BoxSlide(const SetPictures& set) {
  QImage image = NewSlide(QColor(0x1B, 0x2A, 0x3A), QColor(0x0A, 0x10, 0x18));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setPen(QPen(QColor(0xC8, 0xA8, 0x60), 2));
  p.drawRect(QRectF(4, 4, kWidth - 8, kHeight - 8));
  // Clockwise from the top left. The right-hand marks mirror the left ones (134 + 44 = 178 = 186 -
  // 8). These places must move together with those the About box tests for clicks.
  const QRect marks[4] = {QRect(8, 8, 44, 44), QRect(134, 8, 44, 44), QRect(134, 336, 44, 44),
                          QRect(8, 336, 44, 44)};
  for (const QRect& mark : marks) {
    // Going through QRectF gives the true middle: the first mark's centre is (30, 30), where the
    // integer QRect would round to (29, 29).
    const QPointF c = QRectF(mark).center();
    QPainterPath diamond;
    diamond.moveTo(c.x(), c.y() - 7);
    diamond.lineTo(c.x() + 7, c.y());
    diamond.lineTo(c.x(), c.y() + 7);
    diamond.lineTo(c.x() - 7, c.y());
    diamond.closeSubpath();
    p.fillPath(diamond, QColor(0xC8, 0xA8, 0x60));
  }
  Caption(p, QRect(0, 56, kWidth, 34), QStringLiteral("Quorvane"), 26, true, Qt::white);
  Caption(p, QRect(0, 88, kWidth, 24), QStringLiteral("Tidewater Edition"), 14, false,
          QColor(0xE8, 0xD8, 0xA8));
  DrawBoard(p, QRectF(23, 126, 140, 140), set,
            "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R", 4);
  Caption(p, QRect(0, 280, kWidth, 40), QStringLiteral("Chess for the desktop"), 13, false,
          Qt::white);
  return image;
}

// The case of the figure letter chooses the side, as in FEN: 'K' is the white king, 'q' the black
// queen.
QImage PortraitSlide(const SetPictures& set, char figure, const QString& title) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // The glow is centred behind the figure. The lower corners lie about 259 pixels away, beyond the
  // radius of 190, and take the outermost colour.
  QRadialGradient glow(kWidth / 2.0, 150, 190);
  glow.setColorAt(0, set.light);
  glow.setColorAt(1, set.frame.darker(160));
  p.fillRect(image.rect(), glow);
  // A pen of 6 centred 3 pixels inside the edge covers exactly the outer 6 pixels.
  p.setPen(QPen(set.frame, 6));
  p.drawRect(QRectF(3, 3, kWidth - 6, kHeight - 6));
  p.drawImage(QRectF(13, 50, 160, 160), FigureOf(set, figure));
  p.fillRect(QRectF(20, 250, kWidth - 40, 44), set.frame);
  Caption(p, QRect(20, 250, kWidth - 40, 44), title, 18, true, set.light);
  return image;
}

// Writes 24 bits a pixel, without alpha. The output folder must already exist, since saving does
// not create it. A failure is reported here and returned, so that the caller can go on with the
// other slides.
bool Save(const QImage& image, const std::string& folder, const char* name) {
  const std::string path = folder + "/" + name;
  if (image.convertToFormat(QImage::Format_RGB888).save(QString::fromStdString(path), "BMP"))
    return true;
  std::fprintf(stderr, "make_about_slides: cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_about_slides <DAT folder> <output folder>\n");
    return 2;
  }
  // Qt reads the platform when the application object is made, so this must come first; it lets
  // the tool run without a display. The application object in turn is needed before any text is
  // drawn.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const std::string dat = argv[1];
  const std::string out = argv[2];
  // All four packs are loaded before the first slide is written, so an unreadable pack ends the
  // run with no slide replaced.
  SetPictures sets[4];
  for (int i = 0; i < 4; ++i) {
    sets[i] = LoadSetPictures(dat + "/" + kSets[i].pack);
    if (!sets[i].ok) {
      std::fprintf(stderr, "make_about_slides: cannot read %s/%s\n", dat.c_str(), kSets[i].pack);
      return 1;
    }
  }
  bool ok = true;
  // Save stands to the left of && so that it runs even after an earlier failure; the other way
  // round, the first failure would skip the remaining slides.
  for (int i = 0; i < 4; ++i)
    ok = Save(SetSlideImage(sets[i], kSets[i]), out, kSets[i].file) && ok;
  ok = Save(FiguresSlide(sets[0]), out, "figures.bmp") && ok;
  ok = Save(TitleSlide(sets[1]), out, "tidewater.bmp") && ok;
  ok = Save(BoxSlide(sets[1]), out, "box9000.bmp") && ok;
  ok =
      Save(PortraitSlide(sets[0], 'K', QStringLiteral("The King")), out, "portrait_king.bmp") && ok;
  ok = Save(PortraitSlide(sets[3], 'q', QStringLiteral("The Queen")), out, "portrait_queen.bmp") &&
       ok;
  ok =
      Save(PortraitSlide(sets[1], 'R', QStringLiteral("The Rook")), out, "portrait_rook.bmp") && ok;
  ok =
      Save(PortraitSlide(sets[2], 'B', QStringLiteral("The Bishop")), out, "portrait_bishop.bmp") &&
      ok;
  ok =
      Save(PortraitSlide(sets[0], 'n', QStringLiteral("The Knight")), out, "portrait_knight.bmp") &&
      ok;
  // One failed slide is enough for exit status 1, though the others have been written.
  return ok ? 0 : 1;
}
