// Draws the player portraits of the faces archive: one 76 x 97 24-bit bitmap
// for every "picture:" line of the personality descriptions, plus the three
// pictures the game panels and the personality picker fall back on (a hidden
// opponent, the famous-games masters, a player made without a personality and
// an imported engine). Each face is drawn from
// its file name alone, so the same name always gives the same picture.
// Usage: make_portraits <personality descriptions folder> <output folder>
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

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 76;
constexpr int kHeight = 97;

// A small deterministic generator seeded from the picture's name.
class Dice {
 public:
  explicit Dice(const QString& seed) {
    for (QChar c : seed)
      state_ = (state_ ^ c.unicode()) * 1099511628211ull;
  }
  int Roll(int n) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<int>(state_ % static_cast<std::uint64_t>(n));
  }

 private:
  std::uint64_t state_ = 1469598103934665603ull;
};

struct Look {
  QColor backTop, backBottom, skin, hair, coat, collar;
  int hairStyle = 0;  // 0 short, 1 long, 2 bald with a fringe, 3 curly, 4 bun
  bool glasses = false;
  bool beard = false;
  double headScale = 1.0;  // younger faces are rounder and smaller
};

Look LookFor(const QString& name) {
  Dice d(name);
  static const QColor kSkins[] = {{241, 206, 178}, {224, 179, 141}, {198, 144, 104},
                                  {160, 110, 76},  {118, 80, 56},   {250, 222, 196}};
  static const QColor kHair[] = {{40, 30, 24},  {92, 60, 36},    {160, 112, 60}, {208, 170, 110},
                                 {140, 60, 36}, {170, 170, 170}, {230, 228, 220}};
  static const QColor kCoats[] = {{44, 62, 96},  {96, 40, 44},  {46, 84, 60}, {70, 70, 78},
                                  {110, 86, 52}, {64, 48, 100}, {30, 30, 34}};
  static const QColor kBacks[] = {{74, 110, 140}, {120, 96, 70},  {70, 110, 96},
                                  {110, 80, 110}, {140, 120, 90}, {80, 90, 120}};
  Look l;
  l.backTop = kBacks[d.Roll(6)].lighter(130);
  l.backBottom = kBacks[d.Roll(6)].darker(140);
  l.skin = kSkins[d.Roll(6)];
  l.hair = kHair[d.Roll(7)];
  l.coat = kCoats[d.Roll(7)];
  l.collar = d.Roll(2) == 0 ? QColor(236, 232, 220) : l.coat.lighter(150);
  l.hairStyle = d.Roll(5);
  l.glasses = d.Roll(4) == 0;
  l.beard = d.Roll(5) == 0;
  return l;
}

void Background(QPainter& p, const QColor& top, const QColor& bottom) {
  QLinearGradient g(0, 0, 0, kHeight);
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.fillRect(0, 0, kWidth, kHeight, g);
}

// Head and shoulders; the head centred at (38, hy) with radii rx, ry.
void Face(QPainter& p, const Look& l) {
  const double rx = 15 * l.headScale, ry = 19 * l.headScale;
  const double cx = 38, hy = 40 + (1.0 - l.headScale) * 12;
  p.setRenderHint(QPainter::Antialiasing);
  // Long hair falls behind the shoulders.
  if (l.hairStyle == 1) {
    p.setPen(Qt::NoPen);
    p.setBrush(l.hair.darker(110));
    p.drawRoundedRect(QRectF(cx - rx - 4, hy - ry + 2, 2 * rx + 8, 2 * ry + 18), 10, 10);
  }
  // Shoulders and coat.
  QPainterPath coat;
  coat.moveTo(4, kHeight);
  coat.cubicTo(6, hy + ry + 8, 20, hy + ry + 2, cx, hy + ry + 2);
  coat.cubicTo(56, hy + ry + 2, 70, hy + ry + 8, 72, kHeight);
  coat.closeSubpath();
  QLinearGradient cg(0, hy + ry, 0, kHeight);
  cg.setColorAt(0, l.coat.lighter(125));
  cg.setColorAt(1, l.coat.darker(130));
  p.setPen(QPen(l.coat.darker(160), 1));
  p.setBrush(cg);
  p.drawPath(coat);
  // Collar.
  QPainterPath collar;
  collar.moveTo(cx - 9, hy + ry);
  collar.lineTo(cx, hy + ry + 14);
  collar.lineTo(cx + 9, hy + ry);
  collar.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(l.collar);
  p.drawPath(collar);
  // Neck.
  p.setBrush(l.skin.darker(112));
  p.drawRect(QRectF(cx - 5, hy + ry - 6, 10, 9));
  // Head.
  QRadialGradient hg(cx - 4, hy - 6, ry * 1.4);
  hg.setColorAt(0, l.skin.lighter(108));
  hg.setColorAt(1, l.skin.darker(118));
  p.setPen(QPen(l.skin.darker(150), 1));
  p.setBrush(hg);
  p.drawEllipse(QPointF(cx, hy), rx, ry);
  // Ears.
  p.setBrush(l.skin.darker(108));
  p.drawEllipse(QPointF(cx - rx, hy + 2), 2.5, 4);
  p.drawEllipse(QPointF(cx + rx, hy + 2), 2.5, 4);
  // Hair on top.
  p.setPen(Qt::NoPen);
  p.setBrush(l.hair);
  switch (l.hairStyle) {
    case 0:
    case 1: {
      QPainterPath hair;
      hair.moveTo(cx - rx - 1, hy - 2);
      hair.cubicTo(cx - rx - 2, hy - ry - 6, cx + rx + 2, hy - ry - 6, cx + rx + 1, hy - 2);
      hair.cubicTo(cx + rx - 4, hy - ry + 6, cx - 2, hy - ry + 4, cx - rx - 1, hy - 2);
      p.drawPath(hair);
      break;
    }
    case 2:
      p.drawEllipse(QPointF(cx - rx + 2, hy - 4), 3, 7);
      p.drawEllipse(QPointF(cx + rx - 2, hy - 4), 3, 7);
      break;
    case 3:
      for (int i = 0; i < 9; ++i) {
        const double a = 3.14159 * (0.05 + 0.9 * i / 8.0);
        p.drawEllipse(QPointF(cx - std::cos(a) * rx, hy - 6 - std::sin(a) * (ry - 2)), 5, 5);
      }
      break;
    default: {
      QPainterPath hair;
      hair.moveTo(cx - rx - 1, hy - 2);
      hair.cubicTo(cx - rx - 2, hy - ry - 5, cx + rx + 2, hy - ry - 5, cx + rx + 1, hy - 2);
      hair.cubicTo(cx + rx - 6, hy - ry + 5, cx - rx + 6, hy - ry + 5, cx - rx - 1, hy - 2);
      p.drawPath(hair);
      p.drawEllipse(QPointF(cx, hy - ry - 4), 7, 6);
      break;
    }
  }
  // Eyes, brows, nose and mouth.
  const double ey = hy - 1;
  p.setBrush(QColor(250, 250, 246));
  p.drawEllipse(QPointF(cx - 6, ey), 3, 2);
  p.drawEllipse(QPointF(cx + 6, ey), 3, 2);
  p.setBrush(QColor(40, 36, 40));
  p.drawEllipse(QPointF(cx - 6, ey), 1.3, 1.5);
  p.drawEllipse(QPointF(cx + 6, ey), 1.3, 1.5);
  p.setPen(QPen(l.hair.darker(120), 1.4));
  p.drawLine(QPointF(cx - 9, ey - 4), QPointF(cx - 3, ey - 5));
  p.drawLine(QPointF(cx + 3, ey - 5), QPointF(cx + 9, ey - 4));
  p.setPen(QPen(l.skin.darker(140), 1));
  p.drawLine(QPointF(cx, ey + 2), QPointF(cx - 1.5, ey + 7));
  p.drawLine(QPointF(cx - 1.5, ey + 7), QPointF(cx + 1, ey + 7.5));
  if (l.beard) {
    QPainterPath beard;
    beard.moveTo(cx - rx + 1, hy + 2);
    beard.cubicTo(cx - rx + 2, hy + ry + 4, cx + rx - 2, hy + ry + 4, cx + rx - 1, hy + 2);
    beard.cubicTo(cx + 6, hy + 8, cx - 6, hy + 8, cx - rx + 1, hy + 2);
    p.setPen(Qt::NoPen);
    p.setBrush(l.hair);
    p.drawPath(beard);
  }
  p.setPen(QPen(QColor(150, 70, 70), 1.4));
  p.setBrush(Qt::NoBrush);
  QPainterPath mouth;
  mouth.moveTo(cx - 5, ey + 11);
  mouth.quadTo(cx, ey + 14, cx + 5, ey + 11);
  p.drawPath(mouth);
  if (l.glasses) {
    p.setPen(QPen(QColor(30, 30, 30), 1.2));
    p.drawEllipse(QPointF(cx - 6, ey), 5, 4);
    p.drawEllipse(QPointF(cx + 6, ey), 5, 4);
    p.drawLine(QPointF(cx - 1, ey), QPointF(cx + 1, ey));
  }
}

// A plain silhouette with a sign over it: the hidden opponent ("?") and the
// player made without a personality ("+").
QImage Silhouette(const QColor& back, const QColor& figure, const QString& sign) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  QPainter p(&image);
  Background(p, back.lighter(120), back.darker(130));
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(figure);
  p.drawEllipse(QPointF(38, 38), 16, 20);
  QPainterPath body;
  body.moveTo(4, kHeight);
  body.cubicTo(6, 66, 20, 60, 38, 60);
  body.cubicTo(56, 60, 70, 66, 72, kHeight);
  body.closeSubpath();
  p.drawPath(body);
  QFont font("DejaVu Sans", 20, QFont::Bold);
  p.setFont(font);
  p.setPen(back.lighter(170));
  p.drawText(QRect(22, 20, 32, 36), Qt::AlignCenter, sign);
  return image;
}

// The famous-games masters: a bust in bronze with a laurel of leaves.
QImage Master() {
  Look l;
  l.backTop = QColor(60, 46, 30);
  l.backBottom = QColor(24, 18, 12);
  l.skin = QColor(176, 128, 72);
  l.hair = QColor(120, 82, 40);
  l.coat = QColor(140, 100, 56);
  l.collar = QColor(176, 128, 72);
  l.hairStyle = 3;
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  QPainter p(&image);
  Background(p, l.backTop, l.backBottom);
  Face(p, l);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(90, 140, 70));
  for (int i = 0; i < 7; ++i) {
    p.drawEllipse(QPointF(22 + i * 2.5, 30 - i * 2.2), 3, 1.6);
    p.drawEllipse(QPointF(54 - i * 2.5, 30 - i * 2.2), 3, 1.6);
  }
  return image;
}

QImage Portrait(const QString& name) {
  Look l = LookFor(name);
  // Younger players (a name with an age of 12 or 17) get smaller, rounder heads.
  if (name.contains("12")) l.headScale = 0.86;
  if (name.contains("17")) l.headScale = 0.93;
  if (name.contains("12") || name.contains("17")) l.beard = false;
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  QPainter p(&image);
  Background(p, l.backTop, l.backBottom);
  Face(p, l);
  return image;
}

bool Save(const QImage& image, const QString& folder, const QString& file) {
  const QString path = folder + "/" + file;
  if (!image.convertToFormat(QImage::Format_RGB888).save(path, "BMP")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

// The picture file names of the personality descriptions ("picture: X.BMP").
std::vector<QString> PictureNames(const QString& folder) {
  std::vector<QString> names;
  const QStringList files = QDir(folder).entryList({"*.txt"}, QDir::Files, QDir::Name);
  for (const QString& file : files) {
    QFile in(folder + "/" + file);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
    QTextStream text(&in);
    while (!text.atEnd()) {
      const QString line = text.readLine();
      if (line.startsWith("picture:")) names.push_back(line.mid(8).trimmed());
    }
  }
  return names;
}

// The avatars a new player chooses from: "AvatarNN.bmp" and the "Avatars.ini"
// that numbers them.
bool WriteAvatars(const QString& out, int count) {
  bool ok = true;
  QString ini = "[Avatars]\r\n";
  for (int key = 1; key <= count; ++key) {
    const QString name = QString("Avatar%1").arg(key, 2, 10, QChar('0'));
    ok = Save(Portrait(name + ".bmp"), out, name + ".bmp") && ok;
    ini += QString("%1=%2\r\n").arg(key).arg(name);
  }
  QFile file(out + "/Avatars.ini");
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return file.write(ini.toLatin1()) == ini.size() && ok;
}

}  // namespace

int main(int argc, char** argv) {
  const bool avatars = argc == 4 && std::string(argv[1]) == "--avatars";
  if (argc != 3 && !avatars) {
    std::fprintf(stderr,
                 "usage: %s <personality descriptions folder> <output folder>\n"
                 "       %s --avatars <output folder> <count>\n",
                 argv[0], argv[0]);
    return 2;
  }
  // Text needs a font database; "-platform offscreen" works without a display.
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  if (avatars) {
    const QString folder = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(folder);
    const int count = std::atoi(argv[3]);
    return count >= 1 && count <= 127 && WriteAvatars(folder, count) ? 0 : 1;
  }
  const QString out = QString::fromLocal8Bit(argv[2]);
  QDir().mkpath(out);
  bool ok = true;
  for (const QString& name : PictureNames(QString::fromLocal8Bit(argv[1])))
    ok = Save(Portrait(name), out, name) && ok;
  ok = Save(Silhouette(QColor(70, 74, 84), QColor(34, 36, 42), "?"), out, "Hidden.bmp") && ok;
  ok = Save(Silhouette(QColor(66, 100, 120), QColor(30, 52, 64), "+"), out, "User_created.BMP") &&
       ok;
  // Imported engines have no face of their own.
  ok = Save(Silhouette(QColor(96, 104, 72), QColor(44, 48, 30), "#"), out, "Winboard.BMP") && ok;
  ok = Save(Master(), out, "master.bmp") && ok;
  return ok ? 0 : 1;
}
