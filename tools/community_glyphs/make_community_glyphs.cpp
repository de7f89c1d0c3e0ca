// Draws the community windows' glyphs into one skin folder: the cells of the
// player lists' status icons (reward colour, relation and activity, plain
// and for selected rows), the star masks that cut one to five stars out of
// the reward colour, the Online Stats window's reward stars, the two blink
// phases of the chat and friend announcements and the voice button's four
// faces (off and on, each up and pressed). Every picture starts from
// magenta, the skins' transparent colour; masks are black where the icon
// shows and white where it does not. community.idx names them all.
//
//   make_community_glyphs <skin folder>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTextStream>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kCell = 15;
const QColor kMagenta(255, 0, 255);
const QColor kGrey(140, 140, 140);

QImage Blank(int w, int h, const QColor& fill = kMagenta) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(fill);
  return image;
}

// A five-pointed star centred on (cx, cy) with outer radius r.
QPolygonF Star(double cx, double cy, double r) {
  QPolygonF star;
  for (int i = 0; i < 10; ++i) {
    const double angle = -M_PI / 2 + i * M_PI / 5;
    const double radius = (i % 2 == 0) ? r : r * 0.45;
    star << QPointF(cx + radius * std::cos(angle), cy + radius * std::sin(angle));
  }
  return star;
}

// Where the stars of a level stand in a 15-pixel cell, and their radius.
std::vector<QPointF> StarPlaces(int level, double& radius) {
  switch (level) {
    case 1:
      radius = 7.0;
      return {{7.5, 7.8}};
    case 2:
      radius = 4.2;
      return {{3.9, 7.5}, {11.1, 7.5}};
    case 3:
      radius = 3.9;
      return {{7.5, 3.9}, {3.7, 11.0}, {11.3, 11.0}};
    case 4:
      radius = 3.7;
      return {{3.8, 3.8}, {11.2, 3.8}, {3.8, 11.2}, {11.2, 11.2}};
    default:
      radius = 3.2;
      return {{3.4, 3.4}, {11.6, 3.4}, {7.5, 7.5}, {3.4, 11.6}, {11.6, 11.6}};
  }
}

// The mask of an icon of width cells: the first cell shows the level's
// stars, the others show whole.
QImage StarMask(int level, int cells) {
  QImage mask = Blank(cells * kCell, kCell, Qt::white);
  QPainter p(&mask);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillRect(kCell, 0, (cells - 1) * kCell, kCell, Qt::black);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  double radius = 0;
  for (const QPointF& at : StarPlaces(level, radius))
    p.drawPolygon(Star(at.x(), at.y(), radius));
  return mask;
}

QImage Fill(const QColor& colour) {
  return Blank(kCell, kCell, colour);
}

// A cell's background: transparent, so that a selected row's highlight
// shows through; on it the selected faces draw their outlines light.
QImage Cell(bool) {
  return Blank(kCell, kCell);
}

QColor Outline(const QColor& normal, bool selected) {
  return selected ? QColor(245, 245, 245) : normal;
}

// A small hollow ring: nothing going on, or offline.
QImage Ring(bool selected) {
  QImage image = Cell(selected);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(selected ? kGrey.lighter(150) : kGrey, 1));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(4, 4, 6, 6);
  return image;
}

// A person's head and shoulders: a friend.
QImage Friend(bool selected) {
  QImage image = Cell(selected);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  const QColor green(60, 190, 80);
  p.setPen(Outline(green.darker(160), selected));
  p.setBrush(green);
  p.drawEllipse(5, 1, 5, 5);
  p.drawChord(2, 7, 11, 12, 0, 180 * 16);
  return image;
}

// A barred circle: ignored.
QImage Ignore(bool selected) {
  QImage image = Cell(selected);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  const QColor red = selected ? QColor(255, 90, 90) : QColor(210, 40, 40);
  p.setPen(QPen(red, 2));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(2, 2, 10, 10);
  p.drawLine(4, 11, 11, 4);
  return image;
}

// An eye: watching a game.
QImage Watch(bool selected, bool dim) {
  QImage image = Cell(selected);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  const QColor blue = dim ? kGrey : QColor(70, 150, 230);
  p.setPen(QPen(Outline(blue.darker(150), selected), 1));
  p.setBrush(QColor(235, 235, 235));
  p.drawEllipse(1, 4, 12, 6);
  p.setPen(Qt::NoPen);
  p.setBrush(blue);
  p.drawEllipse(5, 5, 4, 4);
  return image;
}

// A pawn: playing a game.
QImage Play(bool selected, bool dim) {
  QImage image = Cell(selected);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  const QColor body = dim ? kGrey : QColor(230, 190, 70);
  p.setPen(Outline(body.darker(170), selected));
  p.setBrush(body);
  p.drawEllipse(5, 1, 4, 4);
  QPolygon base;
  base << QPoint(6, 5) << QPoint(8, 5) << QPoint(10, 11) << QPoint(4, 11);
  p.drawPolygon(base);
  p.drawRect(2, 11, 10, 2);
  return image;
}

// A row of stars in one colour: the Online Stats window's reward.
QImage RewardStars(int level, const QColor& colour) {
  QImage image = Blank(5 * kCell, kCell);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(colour.darker(170));
  p.setBrush(colour);
  for (int i = 0; i < level; ++i)
    p.drawPolygon(Star(i * kCell + 7.5, 7.8, 7.0));
  return image;
}

// A speech bubble, lit or dimmed: a private chat wants attention.
QImage ChatBubble(bool lit) {
  QImage image = Blank(kCell, kCell);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  const QColor fill = lit ? QColor(250, 235, 120) : QColor(150, 140, 90);
  p.setPen(fill.darker(180));
  p.setBrush(fill);
  p.drawRoundedRect(1, 1, 12, 9, 3, 3);
  QPolygon tail;
  tail << QPoint(4, 10) << QPoint(8, 10) << QPoint(3, 13);
  p.drawPolygon(tail);
  return image;
}

QImage FriendBlink(bool lit) {
  QImage image = Friend(false);
  if (lit) return image;
  // The second phase: the same figure, dimmed.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c != kMagenta) image.setPixelColor(x, y, c.darker(170));
    }
  return image;
}

// The voice button: a microphone on a small key, crossed when off, drawn
// one pixel lower when pressed.
QImage Voice(bool on, bool pressed) {
  QImage image = Blank(20, 16);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  const QColor face = pressed ? QColor(90, 90, 96) : QColor(120, 120, 128);
  p.setPen(face.darker(170));
  p.setBrush(face);
  p.drawRect(0, 0, 19, 15);
  const int dy = pressed ? 1 : 0;
  const QColor mic = on ? QColor(90, 220, 110) : QColor(200, 200, 200);
  p.setPen(mic.darker(150));
  p.setBrush(mic);
  p.drawRoundedRect(8, 2 + dy, 4, 7, 2, 2);
  p.setBrush(Qt::NoBrush);
  p.drawArc(6, 4 + dy, 8, 7, 180 * 16, 180 * 16);
  p.drawLine(10, 11 + dy, 10, 13 + dy);
  if (!on) {
    p.setPen(QPen(QColor(210, 40, 40), 2));
    p.drawLine(4, 13 + dy, 15, 2 + dy);
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_community_glyphs <skin folder>\n");
    return 2;
  }
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(folder);
  struct Picture {
    QString name;
    QImage image;
  };
  std::vector<Picture> pictures = {
      {"IDB_ICO_EMPTY", Cell(false)},
      {"IDB_ICO_IGN_EMPTY", Ring(false)},
      {"IDB_ICO_YELLOW", Fill(QColor(240, 210, 40))},
      {"IDB_ICO_ORANGE", Fill(QColor(245, 140, 30))},
      {"IDB_ICO_RED", Fill(QColor(220, 40, 40))},
      {"IDB_ICO_FRIEND", Friend(false)},
      {"IDB_ICO_IGNORE", Ignore(false)},
      {"IDB_ICO_WATCH", Watch(false, false)},
      {"IDB_ICO_PLAY", Play(false, false)},
      {"IDB_ICO_IGN_WATCH", Watch(false, true)},
      {"IDB_ICO_IGN_PLAY", Play(false, true)},
      {"IDB_ICO_EMPTY_SEL", Cell(true)},
      {"IDB_ICO_IGN_EMPTY_SEL", Ring(true)},
      {"IDB_ICO_FRIEND_SEL", Friend(true)},
      {"IDB_ICO_IGNORE_SEL", Ignore(true)},
      {"IDB_ICO_WATCH_SEL", Watch(true, false)},
      {"IDB_ICO_PLAY_SEL", Play(true, false)},
      {"IDB_ICO_IGN_WATCH_SEL", Watch(true, true)},
      {"IDB_ICO_IGN_PLAY_SEL", Play(true, true)},
      {"IDB_ANNOUNCE_CHAT", ChatBubble(true)},
      {"IDB_ANNOUNCE_CHAT2", ChatBubble(false)},
      {"IDB_ANNOUNCE_FRIEND", FriendBlink(true)},
      {"IDB_ANNOUNCE_FRIEND2", FriendBlink(false)},
      {"120", Voice(false, false)},
      {"121", Voice(false, true)},
      {"122", Voice(true, false)},
      {"123", Voice(true, true)},
  };
  for (int level = 1; level <= 5; ++level) {
    pictures.push_back({QString("IDB_ICO_STAR%1_MASK").arg(level), StarMask(level, 3)});
    pictures.push_back({QString("IDB_ICO_STAR%1_MASK_SMALL").arg(level), StarMask(level, 2)});
    const std::pair<const char*, QColor> colours[] = {{"YELLOW", QColor(240, 210, 40)},
                                                      {"ORANGE", QColor(245, 140, 30)},
                                                      {"RED", QColor(220, 40, 40)}};
    for (const auto& [name, colour] : colours)
      pictures.push_back(
          {QString("IDB_REW_STAR%1_%2").arg(level).arg(name), RewardStars(level, colour)});
  }
  QFile index(folder + "/community.idx");
  if (!index.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(index.fileName()));
    return 1;
  }
  QTextStream out(&index);
  out << "; the community windows' glyphs\r\n";
  int failed = 0;
  for (const Picture& picture : pictures) {
    const QString file = "community_" + picture.name.toLower() + ".bmp";
    if (!picture.image.convertToFormat(QImage::Format_RGB888).save(folder + "/" + file, "BMP")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
      ++failed;
    }
    out << picture.name << "=" << file << "\r\n";
  }
  return failed == 0 ? 0 : 1;
}
