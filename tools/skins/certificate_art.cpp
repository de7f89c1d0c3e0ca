// Draws the certificate backgrounds the print layer puts under a printed
// certificate: Cert404.png for a test not passed, Cert501.png to Cert504.png
// for a pass, one more star per score band. Portrait pages; the print layer
// writes the name at 44 %, the date at 60 % and the score at 66 % of the
// height, so those bands stay plain.
//
//   make_certificates <program folder>/Data/Print
#include <QColor>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kWidth = 850;
constexpr int kHeight = 1100;

// A file that fails to load gives id -1 and an empty family list, and the plain family name is
// then left to Qt's own font matching. The font database needs a running QGuiApplication, so main
// calls this after making one.
QString FontFamily() {
  const int id = QFontDatabase::addApplicationFont(
      QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  return families.isEmpty() ? QStringLiteral("DejaVu Sans") : families.first();
}

void Star(QPainter& painter, QPointF centre, double radius, const QColor& colour) {
  QPainterPath path;
  for (int k = 0; k < 10; ++k) {
    // Even steps are the five tips, odd steps the notches at 0.45 of the radius. Steps are 36
    // degrees apart from -90, which is straight up because y grows downwards.
    const double r = k % 2 == 0 ? radius : radius * 0.45;
    const double angle = -M_PI / 2 + k * M_PI / 5;
    const QPointF point(centre.x() + r * std::cos(angle), centre.y() + r * std::sin(angle));
    if (k == 0)
      path.moveTo(point);
    else
      path.lineTo(point);
  }
  path.closeSubpath();
  painter.fillPath(path, colour);
  painter.setPen(QPen(colour.darker(150), 1.5));
  painter.drawPath(path);
}

void Text(QPainter& painter, const QString& family, const QString& text, int pixels, bool bold,
          int y, const QColor& colour) {
  QFont font(family);
  font.setPixelSize(pixels);
  font.setBold(bold);
  painter.setFont(font);
  painter.setPen(colour);
  // y is the top of the line, not its baseline; the box spans the page's width so that the
  // centring is on the page.
  painter.drawText(QRect(0, y, kWidth, pixels * 2), Qt::AlignHCenter | Qt::AlignTop, text);
}

// stars 0: the certificate of a test not passed.
QImage Certificate(const QString& family, int stars) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient paper(0, 0, kWidth, kHeight);
  paper.setColorAt(0, QColor(0xFB, 0xF6, 0xE8));
  paper.setColorAt(1, QColor(0xF1, 0xE6, 0xCC));
  // A new QImage holds undefined pixels, so the paper has to cover the whole page before anything
  // else is drawn.
  painter.fillRect(image.rect(), paper);

  const QColor ink(0x2A, 0x3C, 0x48);
  const QColor brass(0xB0, 0x8A, 0x3C);
  // A pen straddles its line: the 10 wide brass border covers 25 to 35 from the edge, clear of the
  // ink line at 52.
  painter.setPen(QPen(brass, 10));
  painter.drawRect(QRectF(30, 30, kWidth - 60, kHeight - 60));
  painter.setPen(QPen(ink, 2));
  painter.drawRect(QRectF(52, 52, kWidth - 104, kHeight - 104));
  // A chequered band under the heading, as on a board's edge.
  for (int k = 0; k < 16; ++k) {
    // Sixteen squares of 22 make 352, so the band runs from 249 to 601 on the 850 wide page.
    const QRectF square(kWidth / 2.0 - 8 * 22 + k * 22, 300, 22, 22);
    painter.fillRect(square, k % 2 == 0 ? ink : QColor(0xE8, 0xDC, 0xBC));
  }

  Text(painter, family, QStringLiteral("Certificate"), 64, true, 110, ink);
  Text(painter, family,
       stars == 0 ? QStringLiteral("of Participation") : QStringLiteral("of Achievement"), 34,
       false, 200, ink);
  Text(painter, family, QStringLiteral("presented to"), 22, false, 400, ink);
  painter.setPen(QPen(brass, 2));
  // The rule for the name lies at 484 + 62 = 546, below the name's band and above the next text at
  // 570.
  painter.drawLine(QPointF(170, 0.44 * kHeight + 62), QPointF(kWidth - 170, 0.44 * kHeight + 62));
  Text(painter, family,
       stars == 0 ? QStringLiteral("for taking the test") : QStringLiteral("for passing the test"),
       22, false, 570, ink);

  // The seal: one star per score band.
  const QPointF seal(kWidth / 2.0, 900);
  painter.setBrush(stars == 0 ? QColor(0xC8, 0xC8, 0xC0) : brass);
  painter.setPen(QPen(brass.darker(140), 3));
  painter.drawEllipse(seal, 80, 80);
  // Star's drawPath also fills with the current brush; with the seal's brush left set, it would
  // paint brass over the star's own colour.
  painter.setBrush(Qt::NoBrush);
  for (int k = 0; k < stars; ++k) {
    // Centres the row on the seal: four stars sit at -51, -17, 17 and 51, so the outer tips reach
    // 67 of the seal's 80. With no stars the loop draws nothing.
    const double x = seal.x() + (k - (stars - 1) / 2.0) * 34;
    Star(painter, QPointF(x, seal.y()), 16, QColor(0xFF, 0xF4, 0xC8));
  }
  if (stars == 0) {
    QFont font(family);
    font.setPixelSize(60);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRectF(seal.x() - 80, seal.y() - 80, 160, 160), Qt::AlignCenter,
                     QString(QChar(0x265E)));
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_certificates <folder>\n");
    return 2;
  }
  // The platform is chosen when QGuiApplication is constructed, so this has to come first. It lets
  // the tool run without a display, while a value set by the caller is kept.
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt is shown the program name alone, so the folder is not read as one of its options. Qt keeps
  // a reference to this count, so it must live as long as app.
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "make_certificates: cannot make %s\n", argv[1]);
    return 1;
  }
  const QString family = FontFamily();
  const struct {
    int id;
    int stars;
  } pages[] = {{404, 0}, {501, 1}, {502, 2}, {503, 3}, {504, 4}};
  for (const auto& page : pages) {
    const QString path = folder + QStringLiteral("/Cert%1.png").arg(page.id);
    // The .png ending selects the format. The first failure ends the run with 1, leaving the pages
    // already written; a wrong argument count gives 2.
    if (!Certificate(family, page.stars).save(path)) {
      std::fprintf(stderr, "make_certificates: cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
