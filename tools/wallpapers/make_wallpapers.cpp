// make_wallpapers <wallpaper folder> <pack folder>
// Draws the rooms' default wallpapers as 24-bit bitmaps: seamless tiles of
// 256 x 256 pixels (the room background tiles anything below 512), and the
// online room's night sky at 1024 x 768 (stretched). For each set pack of the
// pack folder (the repository's data/DAT) it draws the set's own wallpaper
// in the colours of the set's preview, for "Use board's wallpaper".
#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace {

constexpr int kTile = 256;
constexpr double kPi = 3.14159265358979323846;

// Value noise on a lattice that wraps every `period` cells, so that a tile of
// period * cell pixels joins seamlessly with its neighbours.
class TileNoise {
 public:
  explicit TileNoise(quint32 seed) : seed_(seed) {}

  double Lattice(int x, int y, int period) const {
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    quint32 h =
        seed_ ^ (static_cast<quint32>(x) * 73856093u) ^ (static_cast<quint32>(y) * 19349663u);
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return (h & 0xFFFF) / 65535.0;
  }

  // One octave: cells of `cell` pixels over a tile of `size` pixels.
  double Octave(double x, double y, int cell, int size) const {
    const int period = size / cell;
    const double fx = x / cell, fy = y / cell;
    const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    const double tx = Smooth(fx - ix), ty = Smooth(fy - iy);
    const double a = Lattice(ix, iy, period), b = Lattice(ix + 1, iy, period);
    const double c = Lattice(ix, iy + 1, period), d = Lattice(ix + 1, iy + 1, period);
    return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
  }

  // Octaves from cells of `cell` pixels down to 4, each half as strong: 0..1.
  double Fractal(double x, double y, int cell, int size = kTile) const {
    double sum = 0, weight = 0, w = 1;
    for (int c = cell; c >= 4; c /= 2, w *= 0.5) {
      sum += Octave(x, y, c, size) * w;
      weight += w;
    }
    return sum / weight;
  }

 private:
  static double Smooth(double t) { return t * t * (3 - 2 * t); }
  quint32 seed_;
};

QColor Mix(const QColor& a, const QColor& b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                          static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                          static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

QImage Field(int width, int height, const std::function<QColor(int x, int y)>& colour) {
  QImage image(width, height, QImage::Format_RGB888);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixelColor(x, y, colour(x, y));
  return image;
}

// Draws the shape at the point and, where it crosses an edge, again on the
// far side, so that the tile stays seamless.
void DrawWrapped(QPainter& p, const QPainterPath& shape, QPointF at) {
  for (int dy = -kTile; dy <= kTile; dy += kTile)
    for (int dx = -kTile; dx <= kTile; dx += kTile)
      p.drawPath(shape.translated(at.x() + dx, at.y() + dy));
}

// A pawn of about 40 pixels, standing on (0, 0).
QPainterPath PawnShape() {
  QPainterPath path;
  path.addEllipse(QPointF(0, -31), 7.5, 7.5);
  QPainterPath body;
  body.moveTo(-6, -24);
  body.lineTo(6, -24);
  body.cubicTo(7, -14, 12, -8, 13, -4);
  body.lineTo(-13, -4);
  body.cubicTo(-12, -8, -7, -14, -6, -24);
  path = path.united(body);
  QPainterPath base;
  base.addRoundedRect(QRectF(-16, -5, 32, 7), 3, 3);
  return path.united(base);
}

// A king of about 48 pixels, standing on (0, 0).
QPainterPath KingShape() {
  QPainterPath path;
  path.addRect(QRectF(-2, -48, 4, 12));
  path.addRect(QRectF(-6, -45, 12, 4));
  QPainterPath crown;
  crown.moveTo(-12, -34);
  crown.cubicTo(-14, -40, -4, -40, 0, -35);
  crown.cubicTo(4, -40, 14, -40, 12, -34);
  crown.lineTo(9, -8);
  crown.lineTo(-9, -8);
  crown.closeSubpath();
  path = path.united(crown);
  QPainterPath base;
  base.addRoundedRect(QRectF(-15, -9, 30, 9), 3, 3);
  return path.united(base);
}

QImage Pawns() {
  const TileNoise noise(11);
  QImage image = Field(kTile, kTile, [&](int x, int y) {
    return Mix(QColor(0x1D, 0x33, 0x3D), QColor(0x2C, 0x4B, 0x57), noise.Fractal(x, y, 64));
  });
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x16, 0x28, 0x30), 1.5));
  p.setBrush(QColor(0x3A, 0x5E, 0x6B));
  const QPainterPath pawn = PawnShape();
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col)
      DrawWrapped(p, pawn, QPointF(col * 64 + (row % 2) * 32 + 16, row * 64 + 52));
  return image;
}

QImage Kings() {
  const TileNoise noise(23);
  QImage image = Field(kTile, kTile, [&](int x, int y) {
    return Mix(QColor(0x5C, 0x9F, 0xD6), QColor(0x86, 0xBE, 0xE8), noise.Fractal(x, y, 64));
  });
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QPainterPath king = KingShape();
  const QColor fills[4] = {QColor(0xFF, 0xD1, 0x4A), QColor(0xF2, 0x6D, 0x5B),
                           QColor(0x7E, 0xD3, 0x7A), QColor(0xFF, 0xFF, 0xFF)};
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      p.setPen(QPen(QColor(0x2A, 0x4A, 0x6E), 2));
      p.setBrush(fills[(row + col * 3) % 4]);
      DrawWrapped(p, king, QPointF(col * 64 + (row % 2) * 32 + 16, row * 64 + 58));
    }
  return image;
}

QImage Marble() {
  const TileNoise noise(37);
  return Field(kTile, kTile, [&](int x, int y) {
    const double turbulence = noise.Fractal(x, y, 64) * 6.0;
    // Two whole periods across the tile keep the veins seamless.
    const double vein = std::sin((x + y) * 2 * kPi * 2 / kTile + turbulence);
    const double v = std::pow(std::abs(vein), 0.35);
    const QColor base =
        Mix(QColor(0xE4, 0xD2, 0xB6), QColor(0xD2, 0xBA, 0x98), noise.Fractal(x + 50, y, 32));
    return Mix(QColor(0x9C, 0x7A, 0x55), base, v);
  });
}

// Grain along x: rings bent by noise; period chosen to repeat across the tile.
QColor Grain(const TileNoise& noise, double x, double y, int rings, const QColor& light,
             const QColor& dark) {
  const double bend = noise.Fractal(x, y, 64) * 5.0;
  const double ring = std::sin(y * 2 * kPi * rings / kTile + bend);
  // The fine streaks' lattice wraps over the 64 units that a quarter of the
  // tile's width makes, so they join at the edge as well.
  const double fine = noise.Octave(x * 0.25, y * 4.0, 8, 64) * 0.25;
  return Mix(dark, light, 0.55 + ring * 0.3 + fine);
}

QImage Wood() {
  const TileNoise noise(41);
  return Field(kTile, kTile, [&](int x, int y) {
    return Grain(noise, x, y, 9, QColor(0xC0, 0x87, 0x51), QColor(0x7A, 0x4A, 0x24));
  });
}

QImage WoodTile() {
  const TileNoise noise(43);
  return Field(kTile, kTile, [&](int x, int y) {
    const int bx = x / 64, by = y / 64;
    const int lx = x % 64, ly = y % 64;
    // Neighbouring blocks lie crosswise; each block has its own tone.
    const bool across = (bx + by) % 2 == 0;
    const double u = across ? x : y, v = across ? y : x;
    const double tone = noise.Lattice(bx, by, 4) * 0.25;
    QColor c =
        Grain(noise, u, v, 16, QColor(0xC9, 0x96, 0x5E).darker(100 + static_cast<int>(tone * 60)),
              QColor(0x86, 0x55, 0x2C));
    if (lx == 0 || ly == 0)
      c = QColor(0x3E, 0x24, 0x10);
    else if (lx == 1 || ly == 1)
      c = c.darker(125);
    return c;
  });
}

QImage Burl() {
  const TileNoise noise(53);
  return Field(kTile, kTile, [&](int x, int y) {
    const double a = noise.Fractal(x, y, 32);
    const double b = noise.Fractal(x + 97, y + 31, 64);
    const double swirl = std::sin((a * 3.0 + b * 2.0) * 2 * kPi * 2.5);
    const double eye = std::pow(noise.Octave(x, y, 16, kTile), 6.0);
    QColor c = Mix(QColor(0x6E, 0x2F, 0x18), QColor(0xB5, 0x65, 0x33), 0.5 + swirl * 0.35);
    return Mix(c, QColor(0x2A, 0x10, 0x06), eye * 1.2);
  });
}

QImage Space() {
  const int width = 1024, height = 768;
  const TileNoise noise(61);
  QImage image = Field(width, height, [&](int x, int y) {
    const double cloud = noise.Fractal(x, y, 256, 1024);
    const double band =
        std::exp(-std::pow((y - height * 0.45 - (x - width / 2) * 0.25) / 170.0, 2));
    const double glow = std::pow(cloud, 2.2) * band;
    QColor c =
        Mix(QColor(0x03, 0x05, 0x10), QColor(0x0B, 0x12, 0x2C), y / static_cast<double>(height));
    c = Mix(c, QColor(0x5A, 0x2C, 0x7A), glow * 1.4);
    return Mix(c, QColor(0x2E, 0x6E, 0xA8), glow * glow * 1.2);
  });
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  QRandomGenerator random(7);
  for (int i = 0; i < 900; ++i) {
    const double x = random.bounded(static_cast<double>(width));
    const double y = random.bounded(static_cast<double>(height));
    const double size =
        random.bounded(1.0) < 0.92 ? 0.6 + random.bounded(0.6) : 1.3 + random.bounded(1.0);
    const int shade = 150 + random.bounded(106);
    p.setBrush(QColor(shade, shade, std::min(255, shade + 20)));
    p.drawEllipse(QPointF(x, y), size, size);
  }
  return image;
}

// The academy's tutor wallpaper: a quiet parchment with a faint diagonal check.
QImage Varek() {
  const TileNoise noise(71);
  return Field(kTile, kTile, [&](int x, int y) {
    const bool check = (((x + y) / 32) + ((x - y + kTile) / 32)) % 2 == 0;
    const QColor base =
        Mix(QColor(0xE9, 0xE1, 0xC8), QColor(0xD9, 0xCD, 0xAC), noise.Fractal(x, y, 64));
    return check ? base : base.darker(106);
  });
}

// A set's own wallpaper: the frame colour clouded with the square colours.
QImage SetWallpaper(const QImage& preview, quint32 seed) {
  const QColor frame = preview.pixelColor(1, 1);
  const QColor light = preview.pixelColor(11, 41);
  const QColor dark = preview.pixelColor(26, 41);
  const TileNoise noise(seed);
  return Field(kTile, kTile, [&](int x, int y) {
    const double n = noise.Fractal(x, y, 64);
    const bool diamond = (std::abs((x % 64) - 32) + std::abs((y % 64) - 32)) < 30;
    const QColor tone = Mix(frame, diamond ? dark : light, 0.18 + n * 0.2);
    return Mix(tone, frame.darker(140), noise.Fractal(x + 131, y + 7, 16) * 0.35);
  });
}

bool Save(const QImage& image, const QString& folder, const QString& name) {
  const QString path = QDir(folder).filePath(name + ".bmp");
  // RGB888 pictures are written as 24-bit bitmaps.
  if (!image.convertToFormat(QImage::Format_RGB888).save(path, "BMP")) {
    std::fprintf(stderr, "make_wallpapers: cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_wallpapers <wallpaper folder> <pack folder>\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const QDir packs(QString::fromLocal8Bit(argv[2]));
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "make_wallpapers: cannot make %s\n", argv[1]);
    return 1;
  }
  struct Room {
    const char* name;
    QImage (*draw)();
  };
  const Room rooms[] = {{"Pawns", Pawns}, {"Kings", Kings},       {"MarbleLightBrown", Marble},
                        {"Wood", Wood},   {"WoodTile", WoodTile}, {"Burl", Burl},
                        {"Space", Space}, {"Varek", Varek}};
  for (const Room& room : rooms)
    if (!Save(room.draw(), folder, room.name)) return 1;
  // Pack names are <L><d>[R]_<display name>.dat; the preview is BMP/<display name>.bmp.
  quint32 seed = 100;
  for (const QString& pack : packs.entryList({"*.dat"}, QDir::Files, QDir::Name)) {
    const int mark = pack.indexOf('_');
    if (mark < 0) continue;
    const QString name = pack.mid(mark + 1, pack.size() - mark - 1 - 4);
    const QImage preview(packs.filePath("BMP/" + name + ".bmp"));
    if (preview.width() < 32 || preview.height() < 48) {
      std::fprintf(stderr, "make_wallpapers: no preview for %s\n", qPrintable(name));
      return 1;
    }
    if (!Save(SetWallpaper(preview, seed++), folder, name)) return 1;
  }
  return 0;
}
