#include "menu_page_art.h"

#include "menu_glyphs.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QTextStream>

#include <algorithm>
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

  // A round button's four states (greyed, normal, focused, pressed) with
  // its picture; answers its keys. A lit button shows its focused face while
  // it is only selectable (the blinking half of a pair).
  void CircleButton(Section& s, const QString& name, double x, double y, int size, MenuGlyph glyph,
                    const QString& desc, int align, bool lit = false) {
    const char* states[4] = {"NotSelectable-", "Selectable-", "Selected-", "Pressed-"};
    for (int state = 0; state < 4; ++state) {
      // Buttons that look alike share their pictures.
      const int face = lit && state == 1 ? 2 : state;
      const QString picture =
          QString("Round%1_%2_%3").arg(size).arg(static_cast<int>(glyph)).arg(face);
      Picture(Disc(size, face, glyph), picture);
      s.second.push_back({states[state] + name, picture});
    }
    Rect(s, name, x, y, size, size);
    s.second.push_back({"r-" + name, QString::number(size / 2)});
    if (!desc.isEmpty()) {
      s.second.push_back({"Desc-" + name, desc});
      s.second.push_back({"DescAlign-" + name, QString::number(align)});
    }
  }

  void PushButton(Section& s, const QString& name, double x, double y, int w, int h,
                  MenuGlyph glyph) {
    const char* states[4] = {"NotSelectable-", "Selectable-", "Selected-", "Pressed-"};
    for (int state = 0; state < 4; ++state) {
      const QString picture =
          QString("Plate%1x%2_%3_%4").arg(w).arg(h).arg(static_cast<int>(glyph)).arg(state);
      Picture(Plate(w, h, state, glyph), picture);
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
        return Greyed(c_.face);
      case 2:
        return c_.accent.lighter(120);
      case 3:
        return c_.accent.darker(130);
      default:
        return c_.face;
    }
  }

  // A colour without most of its hue, a little towards the middle grey.
  static QColor Greyed(const QColor& c) {
    const int grey = (c.red() * 30 + c.green() * 59 + c.blue() * 11) / 100;
    const int g = (grey * 3 + 128) / 4;
    return QColor((c.red() + 3 * g) / 4, (c.green() + 3 * g) / 4, (c.blue() + 3 * g) / 4);
  }

  // The picture's colour on a face: the skin's text colour when it stands
  // out, else the lightest or darkest that does. Greyed faces get a faint
  // ink.
  QColor InkOn(const QColor& face, int state) const {
    const auto luma = [](const QColor& c) {
      return (c.red() * 299 + c.green() * 587 + c.blue() * 114) / 1000;
    };
    QColor ink = c_.text;
    if (std::abs(luma(ink) - luma(face)) < 110)
      ink = luma(face) > 128 ? QColor(0x14, 0x18, 0x1C) : QColor(0xFA, 0xF6, 0xEC);
    if (state == 0) {
      ink = QColor((ink.red() + face.red()) / 2, (ink.green() + face.green()) / 2,
                   (ink.blue() + face.blue()) / 2);
    }
    return ink;
  }

  // A round button: a face with a soft highlight and a rim; the focused
  // state glows with a light ring, the pressed one sinks (a shadow along its
  // top edge, the picture moved down a pixel).
  QImage Disc(int size, int state, MenuGlyph glyph) const {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor face = StateColour(state);
    const QRectF disc(1, 1, size - 2, size - 2);
    QRadialGradient shade(disc.center() - QPointF(0, size * 0.2), size * 0.7);
    shade.setColorAt(0, state == 3 ? face : face.lighter(118));
    shade.setColorAt(1, state == 3 ? face.lighter(112) : face.darker(112));
    p.setBrush(shade);
    p.setPen(QPen(state == 2 ? c_.accent.lighter(170) : c_.accent.darker(150),
                  state == 2 ? std::max(1.5, size / 24.0) : 1.0));
    p.drawEllipse(disc);
    if (state == 3) {
      // The inner shadow of a button pushed in.
      p.setPen(QPen(face.darker(160), std::max(1.0, size / 32.0)));
      p.setBrush(Qt::NoBrush);
      p.drawArc(disc.adjusted(2, 2, -2, -2), 30 * 16, 120 * 16);
    }
    // Small buttons give their picture more of the face.
    const double inset = size * (size >= 64 ? 0.2 : 0.15);
    const double shift = state == 3 ? std::max(1.0, size / 48.0) : 0;
    DrawMenuGlyph(p, glyph, disc.adjusted(inset, inset + shift, -inset, -inset + shift),
                  InkOn(face, state), face);
    return image;
  }

  QImage Plate(int w, int h, int state, MenuGlyph glyph) const {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor face = StateColour(state);
    QLinearGradient shade(0, 0, 0, h);
    shade.setColorAt(0, state == 3 ? face.darker(110) : face.lighter(115));
    shade.setColorAt(1, state == 3 ? face.lighter(105) : face.darker(110));
    p.setBrush(shade);
    p.setPen(QPen(state == 2 ? c_.accent.lighter(170) : c_.accent.darker(150), 1));
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), h / 4.0, h / 4.0);
    const double side = std::min(w, h) * 0.72;
    const double shift = state == 3 ? 1 : 0;
    DrawMenuGlyph(p, glyph, QRectF((w - side) / 2, (h - side) / 2 + shift, side, side),
                  InkOn(face, state), face);
    return image;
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

struct Choice {
  const char* desc;
  MenuGlyph glyph;
};

// The start choices of the three groups, in the order of their buttons.
const Choice kPlay[6] = {{"Play a training game", MenuGlyph::kKnight},
                         {"Play an expert game", MenuGlyph::kKing},
                         {"Set up a position", MenuGlyph::kSetUpBoard},
                         {"Play a tournament", MenuGlyph::kTrophy},
                         {"Play online", MenuGlyph::kGlobe},
                         {"Play on the local network", MenuGlyph::kNetwork}};
const Choice kLearn[4] = {{"Lessons of the academy", MenuGlyph::kMortarboard},
                          {"Famous games", MenuGlyph::kStar},
                          {"The game database", MenuGlyph::kDatabase},
                          {"The library", MenuGlyph::kBookShelf}};
const Choice kKids[4] = {{"The kids room", MenuGlyph::kSmilingPawn},
                         {"Puzzles", MenuGlyph::kPuzzlePiece},
                         {"Mini-games", MenuGlyph::kDice},
                         {"Kids academy", MenuGlyph::kApple}};

// The rooms' shortcut sets: section and buttons. Pairs of one command show
// the same picture, or the picture of the state they stand for (a 2D or 3D
// board, alert on or off, analysis on or off); a button that does nothing
// (it stands in while a variant or an online game is played) shows a dash.
struct ShortcutSet {
  const char* section;
  std::vector<Choice> buttons;
  // The buttons (numbered from 1) that stand where the button before them
  // stands: the looks of one command the bar's state rules show one at a
  // time (a pair, the stand-in of a variant or an online game), which would
  // otherwise leave a gap that moves as they take turns.
  std::vector<int> sharedPlaces = {};
};

const Choice kNewGame{"New Game", MenuGlyph::kNewGame};
const Choice kCreateGame{"Create Game", MenuGlyph::kNewGame};
const Choice kCreateCcGame{"Create CC Game", MenuGlyph::kEnvelope};
const Choice kOfferDraw{"Offer Draw", MenuGlyph::kOfferDraw};
const Choice kResign{"Resign", MenuGlyph::kResign};
const Choice kQuickHint{"Quick Hint", MenuGlyph::kHint};
const Choice kAdvice{"Advice", MenuGlyph::kAdvice};
const Choice kAlertOn{"Blunder Alert", MenuGlyph::kAlertOn};
const Choice kAlertOff{"Blunder Alert", MenuGlyph::kAlertOff};
const Choice kTakeBack{"Take Back Move", MenuGlyph::kTakeBack};
const Choice kQuitAnalysis{"Quit Analysis", MenuGlyph::kQuitAnalysis};
const Choice kAnalyse{"Analyze", MenuGlyph::kAnalyse};
const Choice kNothing{"", MenuGlyph::kDash};
const Choice kTo2D{"2D/3D Switch", MenuGlyph::kFlatBoard};
const Choice kTo3D{"2D/3D Switch", MenuGlyph::kCube};
const Choice kCompetitions{"Competition List", MenuGlyph::kList};
const Choice kPlayerList{"Player List", MenuGlyph::kPlayers};
const Choice kLobbyChat{"Lobby Chat", MenuGlyph::kChat};
const Choice kGetGame{"Get Game", MenuGlyph::kBoardAndPieces};
const Choice kCoach{"Chess Coach", MenuGlyph::kMortarboard};
const Choice kSubmitMove{"Submit Move", MenuGlyph::kSubmitMove};
const Choice kAcademy{"Academy", MenuGlyph::kMortarboard};
const Choice kBack{"Back", MenuGlyph::kPrevious};
const Choice kNextPage{"Next", MenuGlyph::kNext};

const std::vector<ShortcutSet>& ShortcutSets() {
  static const std::vector<ShortcutSet> sets = {
      {"Shortcuts-Training",
       {kNewGame, kOfferDraw, kResign, kQuickHint, kAdvice, kAlertOn, kAlertOff, kTakeBack},
       {7}},
      {"Shortcuts-Expert",
       {{"Play Rated Game", MenuGlyph::kRatedGame}, kOfferDraw, kResign, kQuitAnalysis, kAnalyse},
       {5}},
      {"Shortcuts-SetupBoard",
       {{"Set Up Position", MenuGlyph::kSetUpBoard},
        kOfferDraw,
        kResign,
        kQuickHint,
        kAdvice,
        kAlertOn,
        kAlertOff,
        kTakeBack},
       {7}},
      {"Shortcuts-Tournament", {kOfferDraw, kResign, kQuitAnalysis, kAnalyse}, {4}},
      {"Shortcuts-NetLobby",
       {kGetGame, kCreateGame, kCreateCcGame, kCompetitions, kCompetitions, kPlayerList,
        kPlayerList, kLobbyChat, kLobbyChat},
       {5, 7, 9}},
      {"Shortcuts-NetLobbyLan",
       {kGetGame, kCreateGame, kCompetitions, kCompetitions, kPlayerList, kPlayerList, kLobbyChat,
        kLobbyChat},
       {4, 6, 8}},
      {"Shortcuts-Academy", {kAcademy, kBack, kNextPage}},
      {"Shortcuts-Famous",
       {{"Load Famous Game", MenuGlyph::kStar},
        {"Previous Move", MenuGlyph::kPrevious},
        {"Next Move", MenuGlyph::kNext}}},
      {"Shortcuts-Kids",
       {kNewGame, {"Help Me Play", MenuGlyph::kHint}, kTakeBack, kTo2D, kTo3D},
       {5}},
      {"Shortcuts-Puzzle",
       {{"New Random Puzzle", MenuGlyph::kPuzzlePiece}, {"Another Puzzle", MenuGlyph::kRefresh}}},
      {"Shortcuts-KidsMiniGames", {{"Create Mini Game", MenuGlyph::kDice}}},
      {"Shortcuts-KidsAcademy", {kAcademy, kBack, kNextPage, kTo2D, kTo3D}, {5}},
      {"Shortcuts-NetTraining",
       {kCreateGame, kCreateCcGame, kOfferDraw, kResign, kCoach, kCoach, kTakeBack, kNothing,
        kSubmitMove, kSubmitMove, kQuitAnalysis, kAnalyse, kNothing},
       {6, 8, 10, 12, 13}},
      {"Shortcuts-NetTrainingLan",
       {kCreateGame, kOfferDraw, kResign, kCoach, kCoach, kTakeBack, kNothing, kQuitAnalysis,
        kAnalyse, kNothing},
       {5, 7, 9, 10}},
      {"Shortcuts-NetExpert",
       {kCreateGame, kOfferDraw, kResign, kQuitAnalysis, kAnalyse, kNothing},
       {5, 6}},
  };
  return sets;
}

// Submit Move's second look: the button the bar blinks with.
bool LitShortcut(const QString& section, int button) {
  return section == "Shortcuts-NetTraining" && button == 10;
}

void Group(PageWriter& out, Section& s, const QString& base, int count, const Choice* choices,
           double x0, double y0, double step, int size, int align) {
  for (int i = 0; i < count; ++i)
    out.CircleButton(s, base + QString::number(i), x0 + step * i, y0, size, choices[i].glyph,
                     choices[i].desc, align);
}

Section Navigation(PageWriter& out, const QString& name) {
  Section s{name, {}};
  const MenuPageColours& c = out.Colours();
  const MenuGlyph icons[3] = {MenuGlyph::kBoardAndPieces, MenuGlyph::kOpenBook,
                              MenuGlyph::kKidsPawn};
  for (int i = 0; i < 3; ++i)
    out.PushButton(s, "Icon" + QString::number(i), 4, 44, 40, 40, icons[i]);
  s.second.push_back({"Desc-Icon0", "Play"});
  s.second.push_back({"Desc-Icon1", "Learn"});
  s.second.push_back({"Desc-Icon2", "Kids"});
  out.PushButton(s, "ArrowUp", 46, 46, 16, 16, MenuGlyph::kArrowUp);
  out.PushButton(s, "ArrowLeft", 46, 28, 16, 16, MenuGlyph::kArrowLeft);
  out.PushButton(s, "ArrowRight", 46, 28, 16, 16, MenuGlyph::kArrowRight);
  Group(out, s, "Play", 6, kPlay, 66, 42, 38, 34, 5);
  Group(out, s, "Learn", 4, kLearn, 66, 42, 38, 34, 5);
  Group(out, s, "Kids", 4, kKids, 66, 42, 38, 34, 5);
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
  out.PushButton(global, "Join", 410, 22, 60, 18, MenuGlyph::kLink);
  sections.push_back(global);

  Section start{"startroom", {}};
  out.Bitmap(start, "BackGround", out.Fill(64, 64, c.back.lighter(130), c.back), 0, 512, 512, 512);
  out.CircleButton(start, "MainPlay", 76, 300, 96, MenuGlyph::kBoardAndPieces, "Play", 5);
  out.CircleButton(start, "MainLearn", 208, 300, 96, MenuGlyph::kOpenBook, "Learn", 5);
  out.CircleButton(start, "MainKids", 340, 300, 96, MenuGlyph::kKidsPawn, "Kids", 5);
  Group(out, start, "Play", 6, kPlay, 60, 180, 66, 48, 5);
  Group(out, start, "Learn", 4, kLearn, 60, 180, 66, 48, 5);
  Group(out, start, "Kids", 4, kKids, 60, 180, 66, 48, 5);
  // The large window lists the open group's choices in the middle of the
  // circles, below the big buttons' row: the texts stand relative to the
  // room centre.
  for (const char* base : {"PlayTxt", "LearnTxt", "KidsTxt"})
    for (int i = 0; i < (base[0] == 'P' ? 6 : 4); ++i)
      out.Text(start, base + QString::number(i), -110, 12 - 16 * i, 220, 16, Rgba(c.text));
  start.second.push_back({"DescriptionColor", Rgba(c.text)});
  start.second.push_back({"DescriptionColorHighlight", Rgba(c.accent.lighter(130))});
  // The 3D scene's tiles, group N and its choices N1, N2, ..., say where they
  // lead, below the tile: the choices stand in a row along the top.
  const struct {
    int number;
    const char* name;
    int count;
    const Choice* choices;
  } sceneGroups[] = {{1, "Learn", 4, kLearn}, {2, "Play", 6, kPlay}, {3, "Kids", 4, kKids}};
  for (const auto& g : sceneGroups) {
    const QString group = QString::number(g.number);
    start.second.push_back({"Desc-menu3D" + group, g.name});
    start.second.push_back({"DescAlign-menu3D" + group, "4"});
    for (int i = 0; i < g.count; ++i) {
      const QString tile = QString::number(g.number * 10 + i + 1);
      start.second.push_back({"Desc-menu3D" + tile, g.choices[i].desc});
      start.second.push_back({"DescAlign-menu3D" + tile, "4"});
    }
  }
  out.CircleButton(start, "In0", 10, 42, 32, MenuGlyph::kPerson, "Log in", 5);
  out.Text(start, "UserName", 45, 34, 200, 22, Rgba(c.text));
  out.CircleButton(start, "Min", 438, 490, 20, MenuGlyph::kMinimise, QString(), 0);
  out.CircleButton(start, "Max", 462, 490, 20, MenuGlyph::kMaximise, QString(), 0);
  out.CircleButton(start, "Out", 486, 490, 20, MenuGlyph::kClose, QString(), 0);
  out.Bitmap(start, "top", out.Fill(8, 24, c.accent.lighter(120), c.accent), 0, 512, 512, 24);
  out.Bitmap(start, "topsmall", out.Fill(8, 16, c.accent.lighter(120), c.accent), 0, 512, 512, 16);
  out.Bitmap(start, "bottom", out.Fill(8, 8, c.accent, c.accent.darker(130)), 0, 8, 512, 8);
  out.Bitmap(start, "left", out.Fill(8, 8, c.accent, c.accent), 0, 512, 6, 512);
  out.Bitmap(start, "right", out.Fill(8, 8, c.accent, c.accent), 506, 512, 6, 512);
  out.Bitmap(start, "TitleSmall", out.Fill(64, 16, c.face.lighter(130), c.face), 150, 508, 212, 16);
  out.Bitmap(start, "TitleBig", out.Fill(64, 32, c.face.lighter(130), c.face), 100, 500, 312, 32);
  // The big buttons on the inner circle, the small ones on the outer: both
  // fit the board's window inside the 512-pixel lobby with its title, menu
  // and status bars.
  start.second.push_back({"BigButtonRadius", "100"});
  start.second.push_back({"SmallButtonRadius", "165"});
  start.second.push_back({"AngleIncrement", "8"});
  start.second.push_back({"RoomCenterX", "248"});
  start.second.push_back({"RoomCenterY", "218"});
  sections.push_back(start);

  sections.push_back(Navigation(out, "Navigation"));
  sections.push_back(Navigation(out, "Navigation-Kids"));

  for (const ShortcutSet& set : ShortcutSets()) {
    Section s{set.section, {}};
    const int count = static_cast<int>(set.buttons.size());
    // At the right edge of the view: the bar is as wide as its Back.
    int place = -1;
    for (int i = 0; i < count; ++i) {
      const bool shared = std::find(set.sharedPlaces.begin(), set.sharedPlaces.end(), i + 1) !=
                          set.sharedPlaces.end();
      if (!shared || place < 0) ++place;
      out.CircleButton(s, "Play" + QString::number(i), 14 + 32 * place, 40, 30,
                       set.buttons[i].glyph, set.buttons[i].desc, 5, LitShortcut(s.first, i + 1));
    }
    out.Bitmap(s, "Back", out.StripLeft(64, 40), 0, 44, 32 * (place + 1) + 20, 40);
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
  out.PushButton(kids, "Out", 178, 238, 24, 18, MenuGlyph::kClose);
  out.Bitmap(kids, "GameStatusBack", out.Fill(32, 32, c.back.lighter(150), c.back.lighter(110)),
             -200, 64, 192, 64);
  out.Bitmap(kids, "GameStatusFace", out.Disc(48, 1, MenuGlyph::kPerson), -194, 56, 48, 48);
  // The clock font's cells are about 32 pixels high and a line taller than
  // its rectangle is not drawn at all; "hh:mm:ss" needs some 120 pixels.
  out.Text(kids, "ClockText", -140, 64, 130, 36, Rgba(c.text));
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
