#include "menu_page_art.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using Section = std::pair<QString, std::vector<std::pair<QString, QString>>>;

// A 32-bit TGA, origin top left, run-length coded (runs of one pixel
// repeated, or of up to 128 pixels as they stand).
void SaveTga(const QImage& source, const QString& path) {
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  QByteArray bytes(18, 0);
  bytes[2] = 10;
  bytes[12] = static_cast<char>(image.width() & 0xFF);
  bytes[13] = static_cast<char>(image.width() >> 8);
  bytes[14] = static_cast<char>(image.height() & 0xFF);
  bytes[15] = static_cast<char>(image.height() >> 8);
  bytes[16] = 32;
  bytes[17] = 0x28;
  const auto put = [&bytes](QRgb p) {
    bytes.append(static_cast<char>(qBlue(p)));
    bytes.append(static_cast<char>(qGreen(p)));
    bytes.append(static_cast<char>(qRed(p)));
    bytes.append(static_cast<char>(qAlpha(p)));
  };
  for (int y = 0; y < image.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    int x = 0;
    while (x < image.width()) {
      int run = 1;
      while (x + run < image.width() && run < 128 && row[x + run] == row[x])
        ++run;
      if (run > 1) {
        bytes.append(static_cast<char>(0x80 | (run - 1)));
        put(row[x]);
        x += run;
        continue;
      }
      int raw = 1;
      while (x + raw < image.width() && raw < 128 &&
             (x + raw + 1 >= image.width() || row[x + raw] != row[x + raw + 1]))
        ++raw;
      bytes.append(static_cast<char>(raw - 1));
      for (int i = 0; i < raw; ++i)
        put(row[x + i]);
      x += raw;
    }
  }
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

class PageWriter {
 public:
  PageWriter(const QString& folder, const MenuPageColours& c) : folder_(folder), c_(c) {
    QDir().mkpath(folder);
  }

  void Picture(const QImage& image, const QString& name) {
    SaveTga(image, folder_ + "/" + name + ".tga");
  }

  // A round button's four states (greyed, normal, focused, pressed) with a
  // mark of `dots` dots; answers its keys.
  void CircleButton(Section& s, const QString& name, double x, double y, int size, int dots,
                    const QString& desc, int align) {
    const char* states[4] = {"NotSelectable-", "Selectable-", "Selected-", "Pressed-"};
    for (int state = 0; state < 4; ++state) {
      // Buttons that look alike share their pictures.
      const QString picture = QString("Round%1_%2_%3").arg(size).arg(dots).arg(state);
      Picture(Disc(size, state, dots), picture);
      s.second.push_back({states[state] + name, picture});
    }
    Rect(s, name, x, y, size, size);
    s.second.push_back({"r-" + name, QString::number(size / 2)});
    if (!desc.isEmpty()) {
      s.second.push_back({"Desc-" + name, desc});
      s.second.push_back({"DescAlign-" + name, QString::number(align)});
    }
  }

  void PushButton(Section& s, const QString& name, double x, double y, int w, int h, int dots) {
    const char* states[4] = {"NotSelectable-", "Selectable-", "Selected-", "Pressed-"};
    for (int state = 0; state < 4; ++state) {
      const QString picture = QString("Plate%1x%2_%3_%4").arg(w).arg(h).arg(dots).arg(state);
      Picture(Plate(w, h, state, dots), picture);
      s.second.push_back({states[state] + name, picture});
    }
    Rect(s, name, x, y, w, h);
  }

  void Bitmap(Section& s, const QString& name, const QImage& image, double x, double y, int w,
              int h) {
    const QString picture = s.first + "_" + name;
    Picture(image, picture);
    s.second.push_back({"Img-" + name, picture});
    Rect(s, name, x, y, w, h);
  }

  void Text(Section& s, const QString& name, double x, double y, int w, int h,
            const QString& colour) {
    Rect(s, name, x, y, w, h);
    s.second.push_back({"color-" + name, colour});
  }

  static void Rect(Section& s, const QString& name, double x, double y, double w, double h) {
    s.second.push_back({"x-" + name, QString::number(x)});
    s.second.push_back({"y-" + name, QString::number(y)});
    s.second.push_back({"dx-" + name, QString::number(w)});
    s.second.push_back({"dy-" + name, QString::number(h)});
  }

  QColor StateColour(int state) const {
    switch (state) {
      case 0:
        return c_.face.darker(160);
      case 2:
        return c_.accent.lighter(120);
      case 3:
        return c_.accent.darker(130);
      default:
        return c_.face;
    }
  }

  QImage Disc(int size, int state, int dots) const {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Flat colours with a highlight: the pictures run-length code well.
    p.setBrush(StateColour(state));
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    p.setPen(Qt::NoPen);
    p.setBrush(StateColour(state).lighter(125));
    p.drawEllipse(QRectF(size * 0.22, size * 0.1, size * 0.56, size * 0.3));
    Dots(p, size, size, dots, state);
    return image;
  }

  QImage Plate(int w, int h, int state, int dots) const {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(StateColour(state));
    p.setPen(QPen(c_.accent.darker(150), 1));
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), h / 4.0, h / 4.0);
    Dots(p, w, h, dots, state);
    return image;
  }

  // The mark that tells buttons apart: dots on a ring.
  void Dots(QPainter& p, int w, int h, int dots, int state) const {
    p.setPen(Qt::NoPen);
    p.setBrush(state == 0 ? c_.text.lighter(160) : c_.text);
    const double r = std::min(w, h) / 10.0, ring = std::min(w, h) / 4.5;
    for (int i = 0; i < dots; ++i) {
      const double a = 2 * M_PI * i / std::max(1, dots) - M_PI / 2;
      const double cx = w / 2.0 + (dots > 1 ? ring * std::cos(a) : 0);
      const double cy = h / 2.0 + (dots > 1 ? ring * std::sin(a) : 0);
      p.drawEllipse(QPointF(cx, cy), r, r);
    }
  }

  QImage Fill(int w, int h, const QColor& top, const QColor& bottom) const {
    QImage image(w, h, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(image.rect(), g);
    return image;
  }

  // A strip for the bars: rounded at its right end (drawn with fill mode 7).
  QImage Strip(int w, int h) const {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(c_.back.lighter(115));
    p.setPen(QPen(c_.accent, 1));
    p.drawRoundedRect(QRectF(-h, 0.5, w + h - 0.5, h - 1), h / 2.0, h / 2.0);
    return image;
  }

  // A strip for the shortcut bars at the right edge: rounded at its left
  // end (drawn with fill modes 6 and 3).
  QImage StripLeft(int w, int h) const {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(c_.back.lighter(115));
    p.setPen(QPen(c_.accent, 1));
    p.drawRoundedRect(QRectF(0.5, 0.5, w + h, h - 1), h / 2.0, h / 2.0);
    return image;
  }

  const MenuPageColours& Colours() const { return c_; }

 private:
  QString folder_;
  MenuPageColours c_;
};

QString Rgba(const QColor& c, int alpha = 255) {
  return QString::asprintf("0x%02X%02X%02X%02X", c.red(), c.green(), c.blue(), alpha);
}

// A 0xRRGGBBAA colour as the signed integer the profile reader takes.
QString RgbaInt(const QColor& c, int alpha = 255) {
  const std::uint32_t v =
      static_cast<std::uint32_t>(c.red()) << 24 | static_cast<std::uint32_t>(c.green()) << 16 |
      static_cast<std::uint32_t>(c.blue()) << 8 | static_cast<std::uint32_t>(alpha);
  return QString::number(static_cast<std::int32_t>(v));
}

const char* const kPlayDesc[6] = {"Play a training game", "Play an expert game",
                                  "Set up a position",    "Play a tournament",
                                  "Play online",          "Play on the local network"};
const char* const kLearnDesc[4] = {"Lessons of the academy", "Famous games", "The library",
                                   "The game database"};
const char* const kKidsDesc[4] = {"The kids room", "Puzzles", "Mini-games", "Kids academy"};

// The rooms' shortcut sets: section and number of buttons.
const std::pair<const char*, int> kShortcutSets[15] = {
    {"Shortcuts-Training", 8},     {"Shortcuts-Expert", 5},          {"Shortcuts-SetupBoard", 8},
    {"Shortcuts-Tournament", 4},   {"Shortcuts-NetLobby", 9},        {"Shortcuts-NetLobbyLan", 8},
    {"Shortcuts-Academy", 3},      {"Shortcuts-Famous", 3},          {"Shortcuts-Kids", 5},
    {"Shortcuts-Puzzle", 2},       {"Shortcuts-KidsMiniGames", 1},   {"Shortcuts-KidsAcademy", 5},
    {"Shortcuts-NetTraining", 13}, {"Shortcuts-NetTrainingLan", 10}, {"Shortcuts-NetExpert", 6}};

void Group(PageWriter& out, Section& s, const QString& base, int count, const char* const* desc,
           double x0, double y0, double step, int size, int align) {
  for (int i = 0; i < count; ++i)
    out.CircleButton(s, base + QString::number(i), x0 + step * i, y0, size, i + 1,
                     desc != nullptr ? desc[i] : QString(), align);
}

Section Navigation(PageWriter& out, const QString& name) {
  Section s{name, {}};
  const MenuPageColours& c = out.Colours();
  for (int i = 0; i < 3; ++i)
    out.PushButton(s, "Icon" + QString::number(i), 4, 44, 40, 40, i + 1);
  s.second.push_back({"Desc-Icon0", "Play"});
  s.second.push_back({"Desc-Icon1", "Learn"});
  s.second.push_back({"Desc-Icon2", "Kids"});
  out.PushButton(s, "ArrowUp", 46, 46, 16, 16, 1);
  out.PushButton(s, "ArrowLeft", 46, 28, 16, 16, 2);
  out.PushButton(s, "ArrowRight", 46, 28, 16, 16, 3);
  Group(out, s, "Play", 6, kPlayDesc, 66, 42, 38, 34, 5);
  Group(out, s, "Learn", 4, kLearnDesc, 66, 42, 38, 34, 5);
  Group(out, s, "Kids", 4, kKidsDesc, 66, 42, 38, 34, 5);
  // The page stretches "Back" to end its width (less DeltaButtonX) past the
  // x of the last button shown: just past that button's right edge.
  out.Bitmap(s, "Back", out.Strip(64, 48), 0, 48, 58, 48);
  s.second.push_back({"DeltaButtonX", "-12"});
  (void)c;
  return s;
}

}  // namespace

void WriteMenuPage(const QString& skinFolder, const MenuPageColours& c) {
  const QString folder = skinFolder + "/MenuData";
  PageWriter out(folder, c);
  std::vector<Section> sections;

  Section global{"global", {}};
  for (int i = 1; i <= 4; ++i) {
    global.second.push_back({"AlignX" + QString::number(i), QString::number(i % 2 ? 8 : -8)});
    global.second.push_back({"AlignY" + QString::number(i), QString::number(i <= 2 ? 8 : -8)});
  }
  global.second.push_back({"DescriptionTextColor", RgbaInt(c.text)});
  global.second.push_back({"DescriptionBorderColor", RgbaInt(c.accent)});
  global.second.push_back({"DescriptionBkColor", RgbaInt(c.back.lighter(160), 224)});
  global.second.push_back({"WinMoveX1", "0"});
  global.second.push_back({"WinMoveY1", "0"});
  global.second.push_back({"WinMoveX2", "512"});
  global.second.push_back({"WinMoveY2", "24"});
  out.Text(global, "OnlineText", 100, 20, 300, 16, Rgba(c.text));
  out.Text(global, "OnlineText2", 100, 36, 300, 16, Rgba(c.text, 192));
  out.PushButton(global, "Join", 410, 22, 60, 18, 1);
  sections.push_back(global);

  Section start{"startroom", {}};
  out.Bitmap(start, "BackGround", out.Fill(64, 64, c.back.lighter(130), c.back), 0, 512, 512, 512);
  out.CircleButton(start, "MainPlay", 76, 300, 96, 1, "Play", 5);
  out.CircleButton(start, "MainLearn", 208, 300, 96, 2, "Learn", 5);
  out.CircleButton(start, "MainKids", 340, 300, 96, 3, "Kids", 5);
  Group(out, start, "Play", 6, kPlayDesc, 60, 180, 66, 48, 5);
  Group(out, start, "Learn", 4, kLearnDesc, 60, 180, 66, 48, 5);
  Group(out, start, "Kids", 4, kKidsDesc, 60, 180, 66, 48, 5);
  for (const char* base : {"PlayTxt", "LearnTxt", "KidsTxt"})
    for (int i = 0; i < (base[0] == 'P' ? 6 : 4); ++i)
      out.Text(start, base + QString::number(i), 60 + 66 * i, 120, 64, 32, Rgba(c.text));
  start.second.push_back({"DescriptionColor", Rgba(c.text)});
  start.second.push_back({"DescriptionColorHighlight", Rgba(c.accent.lighter(130))});
  out.CircleButton(start, "In0", 10, 42, 32, 1, "Log in", 5);
  out.Text(start, "UserName", 45, 34, 200, 16, Rgba(c.text));
  out.CircleButton(start, "Min", 438, 506, 20, 1, QString(), 0);
  out.CircleButton(start, "Max", 462, 506, 20, 2, QString(), 0);
  out.CircleButton(start, "Out", 486, 506, 20, 3, QString(), 0);
  out.Bitmap(start, "top", out.Fill(8, 24, c.accent.lighter(120), c.accent), 0, 512, 512, 24);
  out.Bitmap(start, "topsmall", out.Fill(8, 16, c.accent.lighter(120), c.accent), 0, 512, 512, 16);
  out.Bitmap(start, "bottom", out.Fill(8, 8, c.accent, c.accent.darker(130)), 0, 8, 512, 8);
  out.Bitmap(start, "left", out.Fill(8, 8, c.accent, c.accent), 0, 512, 6, 512);
  out.Bitmap(start, "right", out.Fill(8, 8, c.accent, c.accent), 506, 512, 6, 512);
  out.Bitmap(start, "TitleSmall", out.Fill(64, 16, c.face.lighter(130), c.face), 150, 508, 212, 16);
  out.Bitmap(start, "TitleBig", out.Fill(64, 32, c.face.lighter(130), c.face), 100, 500, 312, 32);
  start.second.push_back({"BigButtonRadius", "130"});
  start.second.push_back({"SmallButtonRadius", "24"});
  start.second.push_back({"AngleIncrement", "8"});
  start.second.push_back({"RoomCenterX", "256"});
  start.second.push_back({"RoomCenterY", "256"});
  sections.push_back(start);

  sections.push_back(Navigation(out, "Navigation"));
  sections.push_back(Navigation(out, "Navigation-Kids"));

  for (const auto& [name, count] : kShortcutSets) {
    Section s{name, {}};
    // At the right edge of the view: the bar is as wide as its Back.
    Group(out, s, "Play", count, nullptr, 14, 40, 32, 30, 5);
    out.Bitmap(s, "Back", out.StripLeft(64, 40), 0, 44, 32 * count + 20, 40);
    s.second.push_back({"DeltaButtonX", "0"});
    sections.push_back(s);
  }

  // The coach panel hangs from the top left corner of the view (the group's
  // origin is the panel's height below the top), the game status from the
  // top right corner (its origin is the right edge, the panel's height
  // below the top).
  Section kids{"kidsroom", {}};
  // The boxes carry no words: the panel names them beside each box.
  const char* coachLabels[] = {"Capture moves",   "Check moves", "Pin moves",
                               "Board marks off", "Legal moves", "Danger zones",
                               "Safe zones",      "For White",   "For Black"};
  QImage coachBack = out.Fill(200, 246, c.back.lighter(150), c.back.lighter(120));
  {
    QPainter p(&coachBack);
    p.setPen(c.text);
    QFont font = p.font();
    font.setPixelSize(13);
    p.setFont(font);
    p.drawText(QRect(8, 2, 150, 16), Qt::AlignLeft | Qt::AlignVCenter, "Coach");
    for (int i = 0; i < 9; ++i)
      p.drawText(QRect(34, 20 + 24 * i, 160, 20), Qt::AlignLeft | Qt::AlignVCenter, coachLabels[i]);
  }
  out.Bitmap(kids, "CoachBack", coachBack, 8, 242, 200, 246);
  const char* coach[] = {"CoachCapture",        "CoachCheck",           "CoachPin",
                         "CoachBoardOff",       "CoachBoardLegalMoves", "CoachBoardDangerZones",
                         "CoachBoardSafeZones", "CoachForWhite",        "CoachForBlack"};
  for (int i = 0; i < 9; ++i) {
    const bool radio = i >= 3;
    PageWriter::Rect(kids, coach[i], 16, 222 - 24 * i, 20, 20);
    // One picture for the four states of a box: the value names the file
    // without its ".tga".
    kids.second.push_back(
        {QString("Unchecked-") + coach[i], radio ? "CoachRadioOff" : "CoachBoxOff"});
    kids.second.push_back({QString("Checked-") + coach[i], radio ? "CoachRadioOn" : "CoachBoxOn"});
  }
  for (const bool radio : {false, true})
    for (const bool checked : {false, true}) {
      QImage box(20, 20, QImage::Format_ARGB32);
      box.fill(Qt::transparent);
      QPainter p(&box);
      p.setRenderHint(QPainter::Antialiasing);
      p.setBrush(out.StateColour(1));
      p.setPen(QPen(c.accent.darker(150), 1.5));
      if (radio)
        p.drawEllipse(QRectF(2, 2, 16, 16));
      else
        p.drawRoundedRect(QRectF(2, 2, 16, 16), 3, 3);
      if (checked) {
        p.setBrush(c.text);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(6, 6, 8, 8));
      }
      out.Picture(box, QString(radio ? "CoachRadio" : "CoachBox") + (checked ? "On" : "Off"));
    }
  out.PushButton(kids, "Out", 178, 238, 24, 18, 3);
  out.Bitmap(kids, "GameStatusBack", out.Fill(32, 32, c.back.lighter(150), c.back.lighter(110)),
             -200, 64, 192, 64);
  out.Bitmap(kids, "GameStatusFace", out.Disc(48, 1, 0), -194, 56, 48, 48);
  out.Text(kids, "ClockText", -138, 56, 110, 24, Rgba(c.text));
  out.Text(kids, "PlayerNameText", -138, 28, 110, 20, Rgba(c.text));
  sections.push_back(kids);

  QFile file(folder + "/MainPage.ini");
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
    return;
  }
  QTextStream stream(&file);
  for (const Section& s : sections) {
    stream << "[" << s.first << "]\r\n";
    for (const auto& [key, value] : s.second)
      stream << key << "=" << value << "\r\n";
    stream << "\r\n";
  }
}
