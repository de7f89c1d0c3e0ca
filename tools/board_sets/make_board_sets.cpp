// make_board_sets <data folder> [font file]
// Renders the flat board sets offscreen and writes <data>/DAT/B<d>_<name>.dat
// with <data>/DAT/BMP/<name>.bmp previews.
#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QRawFont>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "board/scene_file.h"

namespace {

namespace fs = std::filesystem;
using qv::SceneFile;
using qv::SceneMaterial;
using qv::SceneObject;

// Side of a figure's picture in pixels. GlyphPath scales to it, but the pen widths and the
// shadow's offset in Figure are fixed pixels and do not follow a change.
constexpr int kFigureSide = 128;
constexpr int kSquareSide = 96;

// The look of one set. Without woodGrain the squares and frame carry only their colours. The line
// colours draw the details inside a figure, and whiteLine also the white figure's outline.
struct SetStyle {
  const char* fileName;  // pack file name
  const char* display;
  QColor light, dark, frame, letters;
  bool woodGrain;
  QColor whiteFill, whiteLine, blackFill, blackLine;
};

// Packs red into the highest byte and alpha into the lowest, the order MaterialColour unpacks: E8,
// CF, A4 at full opacity become 0xE8CFA4FF. The casts come before the shifts because a red of 128
// or more would not fit a signed int when shifted by 24.
std::uint32_t Rgba(const QColor& c) {
  return (static_cast<std::uint32_t>(c.red()) << 24) |
         (static_cast<std::uint32_t>(c.green()) << 16) |
         (static_cast<std::uint32_t>(c.blue()) << 8) | static_cast<std::uint32_t>(c.alpha());
}

// Encodes in memory, since the pictures are embedded in the pack. PNG keeps the alpha that the
// figures need around their outlines.
std::string Png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// A glyph outline of the font, scaled and centred into the figure square.
QPainterPath GlyphPath(const QRawFont& font, char32_t code) {
  const QList<quint32> indexes = font.glyphIndexesForString(QString::fromUcs4(&code, 1));
  if (indexes.isEmpty()) return {};
  QPainterPath path = font.pathForGlyph(indexes.first());
  const QRectF box = path.boundingRect();
  // The longer side of the glyph becomes 84% of the square, 107.52 pixels, which leaves a margin
  // for the outline and the shadow. A box of 150 x 200 is scaled by 0.5376, and both sides by the
  // same factor, so the shape is kept.
  const double scale = (kFigureSide * 0.84) / std::max(box.width(), box.height());
  QTransform t;
  // Qt applies the step added last first: the glyph's centre goes to the origin, is scaled there,
  // and then moves to the middle of the square.
  t.translate(kFigureSide / 2.0, kFigureSide / 2.0);
  t.scale(scale, scale);
  t.translate(-box.center().x(), -box.center().y());
  return t.map(path);
}

// The glyph's outline with every inner hole filled.
QPainterPath Silhouette(const QPainterPath& glyph) {
  QPainterPath silhouette;
  // Each contour is made a filled shape of its own and united with the rest, so a hole's contour
  // vanishes into the outer one. Put together into a single path, the contours would still cut
  // holes.
  for (const QPolygonF& polygon : glyph.toSubpathPolygons()) {
    QPainterPath part;
    part.addPolygon(polygon);
    part.closeSubpath();
    silhouette = silhouette.united(part);
  }
  return silhouette;
}

// Draws one figure on transparency in layers: shadow, body, then inner details. Both sides use the
// same solid glyph and differ only in colours and in how the details are drawn.
QImage Figure(const QRawFont& font, int kindIndex, bool white, const SetStyle& style) {
  // The solid glyphs from the king: king, queen, rook, bishop, knight, pawn.
  const QPainterPath glyph = GlyphPath(font, 0x265A + kindIndex);
  const QPainterPath body = Silhouette(glyph);
  // What the filled silhouette has beyond the glyph is exactly the holes, which thus become shapes
  // that can be drawn in a colour of their own.
  const QPainterPath details = body.subtracted(glyph);
  QImage image(kFigureSide, kFigureSide, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 60));  // soft shadow
  // Drawn first, a little to the right and down, so the body covers all but the shadow's edge.
  p.drawPath(body.translated(2.5, 3.5));
  const QColor fill = white ? style.whiteFill : style.blackFill;
  const QColor line = white ? style.whiteLine : style.blackLine;
  p.setBrush(fill);
  // White gets an outline in its line colour to stand out on light squares. Black is outlined in
  // its own fill, which only widens the body by half the pen.
  p.setPen(QPen(white ? style.whiteLine : style.blackFill, 3.0, Qt::SolidLine, Qt::RoundCap,
                Qt::RoundJoin));
  p.drawPath(body);
  // White's details are traced as lines over the fill, while black's are filled with the line
  // colour; a thin trace alone would leave their insides as dark as the body.
  if (white) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(line, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  } else {
    p.setBrush(line);
    p.setPen(Qt::NoPen);
  }
  p.drawPath(details);
  return image;
}

// Makes a wood square by varying the base colour's brightness. The generator is seeded, so the
// same seed gives the same picture on every run; quarter swaps the axes and so turns the grain by
// 90 degrees.
QImage Wood(const QColor& base, quint32 seed, bool quarter) {
  QImage image(kSquareSide, kSquareSide, QImage::Format_RGB32);
  QRandomGenerator random(seed);
  const double phase = random.bounded(100.0);
  for (int y = 0; y < kSquareSide; ++y)
    for (int x = 0; x < kSquareSide; ++x) {
      const double u = quarter ? y : x;
      const double v = quarter ? x : y;
      // The outer sine repeats about every 30 pixels across the grain; the inner one bends the
      // lines slowly along their length.
      const double grain = std::sin((u * 0.21 + std::sin(v * 0.045 + phase) * 3.2) + phase);
      const double fine = std::sin(u * 1.3 + v * 0.05 + phase * 2) * 0.25;
      // The two waves change the brightness by at most 6% and 1%, so shade stays within
      // 0.93..1.07. A channel of 250 could still reach 267, hence the clamps below.
      const double shade = 1.0 + (grain * 0.06) + fine * 0.04;
      image.setPixel(x, y,
                     qRgb(std::clamp(static_cast<int>(base.red() * shade), 0, 255),
                          std::clamp(static_cast<int>(base.green() * shade), 0, 255),
                          std::clamp(static_cast<int>(base.blue() * shade), 0, 255)));
    }
  return image;
}

SceneObject Object(const std::string& name, std::vector<SceneMaterial> materials) {
  SceneObject o;
  o.name = name;
  o.materials = std::move(materials);
  return o;
}

QImage Preview(const SetStyle& style, const std::array<QImage, 12>& figures) {
  const int side = 128;
  QImage image(side, side, QImage::Format_RGB888);
  QPainter p(&image);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.fillRect(image.rect(), style.frame);
  // A rim of 4 pixels on each side leaves 120 for the board, 15 for each square.
  const double sq = (side - 8) / 8.0;
  for (int r = 0; r < 8; ++r)
    for (int f = 0; f < 8; ++f)
      p.fillRect(QRectF(4 + f * sq, 4 + r * sq, sq, sq),
                 (r + f) % 2 == 0 ? style.light : style.dark);
  // Back rank and pawns of both sides (figure index: pawn 0/1, rook 2/3, knight 4/5,
  // bishop 6/7, queen 8/9, king 10/11; black even).
  static constexpr int kBack[8] = {2, 4, 6, 8, 10, 6, 4, 2};
  // Row 0 is Black's back rank at the top. kBack holds the even, black indexes, so adding 1 gives
  // White's figure of the same kind: on the fourth file 8 is Black's queen and 9 White's.
  for (int f = 0; f < 8; ++f) {
    p.drawImage(QRectF(4 + f * sq, 4, sq, sq), figures[kBack[f]]);
    p.drawImage(QRectF(4 + f * sq, 4 + sq, sq, sq), figures[0]);
    p.drawImage(QRectF(4 + f * sq, 4 + 6 * sq, sq, sq), figures[1]);
    p.drawImage(QRectF(4 + f * sq, 4 + 7 * sq, sq, sq), figures[kBack[f] + 1]);
  }
  return image;
}

// Replaces a file that is already there. The folder must exist, which main sees to before the
// first set.
bool WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_board_sets <data folder> [font file]\n");
    return 2;
  }
  // Must be set before the application object is made, which is when Qt chooses its platform.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString fontFile = argc > 2
                               ? QString::fromLocal8Bit(argv[2])
                               : QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  // The size of 200 does not show in the result, as GlyphPath fits each outline to the figure
  // square.
  QRawFont font(fontFile, 200);
  // Refuses a readable font that has no chess king before anything is written.
  if (!font.isValid() || !font.supportsCharacter(QChar(0x265A))) {
    std::fprintf(stderr, "make_board_sets: no chess glyphs in %s\n", qPrintable(fontFile));
    return 1;
  }
  // The colours follow SetStyle's order: light, dark, frame and letters before the wood flag, then
  // fill and line for White and for Black. Only Walnut has wood grain.
  const SetStyle styles[] = {
      {"B0_Walnut.dat", "Walnut", QColor(0xE8, 0xCF, 0xA4), QColor(0xA8, 0x74, 0x48),
       QColor(0x4B, 0x2E, 0x1B), QColor(0xEE, 0xDC, 0xB8), true, QColor(0xFB, 0xF6, 0xEA),
       QColor(0x2A, 0x22, 0x1C), QColor(0x2B, 0x24, 0x20), QColor(0xD8, 0xCC, 0xB8)},
      {"B0_Harbor.dat", "Harbor", QColor(0xE6, 0xE9, 0xE2), QColor(0x6F, 0x8F, 0xA3),
       QColor(0x2C, 0x3E, 0x4C), QColor(0xDD, 0xE8, 0xEE), false, QColor(0xFF, 0xFF, 0xFF),
       QColor(0x1E, 0x26, 0x2E), QColor(0x1F, 0x2A, 0x33), QColor(0xC8, 0xD6, 0xE0)},
      // The two reward sets: locked until the player has won enough rated games.
      {"B0_Neon.dat", "Neon", QColor(0x3B, 0x3F, 0x7A), QColor(0x1B, 0x1C, 0x3A),
       QColor(0x0B, 0x0B, 0x18), QColor(0x3C, 0xF0, 0xFF), false, QColor(0xE8, 0xFF, 0xFF),
       QColor(0x00, 0x9E, 0xC4), QColor(0xFF, 0x3C, 0xAC), QColor(0x4A, 0x05, 0x35)},
      {"B0_Steel.dat", "Steel", QColor(0xD5, 0xD9, 0xDD), QColor(0x86, 0x8F, 0x98),
       QColor(0x3A, 0x40, 0x47), QColor(0xE6, 0xEA, 0xEE), false, QColor(0xFA, 0xFB, 0xFC),
       QColor(0x24, 0x28, 0x2D), QColor(0x2B, 0x30, 0x36), QColor(0xB9, 0xC2, 0xCA)},
  };
  const fs::path dat = fs::path(argv[1]) / "DAT";
  // Creates DAT on the way to BMP, so one call serves the packs and the previews.
  fs::create_directories(dat / "BMP");
  for (const SetStyle& style : styles) {
    SceneFile scene;
    std::array<QImage, 12> figures;
    // Scene figure order: pawn, rook, knight, bishop, queen, king; black first.
    static constexpr int kGlyphOfFigure[6] = {5, 2, 4, 3, 1, 0};
    // Even indexes are black, odd ones white, and i / 2 is the kind. For i = 9 the kind is 4,
    // which kGlyphOfFigure turns into glyph 1: the white queen.
    for (int i = 0; i < 12; ++i) {
      figures[static_cast<std::size_t>(i)] = Figure(font, kGlyphOfFigure[i / 2], i % 2 == 1, style);
      SceneObject o =
          Object(qv::kSceneObjectNames[i],
                 {SceneMaterial{0xFFFFFFFF, Png(figures[static_cast<std::size_t>(i)])}});
      // The figure is a flat picture 0.9 units wide on a square of 1 unit.
      o.boundsMin = {-0.45f, 0.0f, -0.45f};
      o.boundsMax = {0.45f, 0.01f, 0.45f};
      scene.objects.push_back(std::move(o));
    }
    // Material 0 is the light squares and material 1 the dark ones; LoadSetPictures relies on that
    // order. An empty picture means plain colour. Different seeds and turned grain keep the two
    // woods from looking alike.
    SceneObject field = Object(
        "Field",
        {SceneMaterial{Rgba(style.light), style.woodGrain ? Png(Wood(style.light, 7, false)) : ""},
         SceneMaterial{Rgba(style.dark), style.woodGrain ? Png(Wood(style.dark, 11, true)) : ""}});
    field.boundsMin = {-4.0f, 0.0f, -4.0f};
    field.boundsMax = {4.0f, 0.0f, 4.0f};
    scene.objects.push_back(std::move(field));
    SceneObject frame =
        Object("Frame", {SceneMaterial{Rgba(style.frame),
                                       style.woodGrain ? Png(Wood(style.frame, 3, false)) : ""}});
    // The frame reaches 0.4 units beyond the board's 4 on each side and lies at or below its
    // surface.
    frame.boundsMin = {-4.4f, -0.05f, -4.4f};
    frame.boundsMax = {4.4f, 0.0f, 4.4f};
    scene.objects.push_back(std::move(frame));
    scene.objects.push_back(Object("LettersW", {SceneMaterial{Rgba(style.letters), ""}}));
    scene.objects.push_back(Object("LettersB", {SceneMaterial{Rgba(style.letters), ""}}));
    // One colour for each cursor material, the fourth number being its alpha. The position in the
    // list is the material's index, so entries must not be reordered, and the list has to grow
    // along with kCursorMaterialsMin.
    const QColor cursors[qv::kCursorMaterialsMin] = {
        QColor(255, 214, 0, 95),    QColor(220, 40, 40, 90),    QColor(40, 200, 80, 90),
        QColor(255, 140, 0, 230),   QColor(90, 160, 255, 220),  QColor(120, 200, 120, 220),
        QColor(230, 200, 60, 220),  QColor(200, 100, 200, 220), QColor(60, 140, 255, 230),
        QColor(255, 255, 255, 150), QColor(20, 20, 20, 90),     QColor(255, 255, 255, 255),
        QColor(80, 80, 80, 180),    QColor(0, 0, 0, 0)};
    std::vector<SceneMaterial> cursorMaterials;
    for (const QColor& c : cursors)
      cursorMaterials.push_back(SceneMaterial{Rgba(c), ""});
    scene.objects.push_back(Object("Cursors", std::move(cursorMaterials)));
    // The numbers run up each file in turn: 1 is a1, 2 is a2, 8 is a8 and 9 is b1.
    for (int i = 1; i <= 64; ++i) {
      const int file = (i - 1) / 8;
      const int rank = (i - 1) % 8;
      char name[24];
      std::snprintf(name, sizeof name, "SField%02d", i);
      // a1 gives 0 + 0, which is even and so dark, as on a real board.
      const bool light = (file + rank) % 2 == 1;
      SceneObject square =
          Object(name, {SceneMaterial{Rgba(light ? style.light : style.dark), ""}});
      // Puts the square's centre on the board around the origin, White's side towards +z: a1 lies
      // at (-3.5, 3.5) and h8 at (3.5, -3.5).
      square.position = {file - 3.5f, 0.0f, 3.5f - rank};
      square.boundsMin = {-0.5f, 0.0f, -0.5f};
      square.boundsMax = {0.5f, 0.0f, 0.5f};
      scene.objects.push_back(std::move(square));
    }
    const std::string bytes = qv::WriteSceneFile(scene);
    // Empty bytes are taken as a failure to build the scene, and nothing is written for that set.
    // The first failure ends the run and leaves the sets already written in place.
    if (bytes.empty() || !WriteFile(dat / style.fileName, bytes)) {
      std::fprintf(stderr, "make_board_sets: cannot write %s\n", style.fileName);
      return 1;
    }
    const fs::path preview = dat / "BMP" / (std::string(style.display) + ".bmp");
    if (!Preview(style, figures).save(QString::fromStdString(preview.string()), "BMP")) {
      std::fprintf(stderr, "make_board_sets: cannot write %s\n", preview.c_str());
      return 1;
    }
    // The variable's value is a prefix for the file name: "sheet_" gives "sheet_Walnut.png", with
    // the twelve figures side by side in scene order on the set's light square colour.
    if (std::getenv("QV_FIGURE_SHEET") != nullptr) {
      QImage sheet(12 * kFigureSide, kFigureSide, QImage::Format_ARGB32);
      sheet.fill(style.light);
      QPainter p(&sheet);
      for (int i = 0; i < 12; ++i)
        p.drawImage(i * kFigureSide, 0, figures[static_cast<std::size_t>(i)]);
      sheet.save(QString::fromLocal8Bit(std::getenv("QV_FIGURE_SHEET")) + style.display + ".png");
    }
    std::printf("%s: %zu bytes\n", style.fileName, bytes.size());
  }
  return 0;
}
