// Draws the ten bitmap fonts of the 3D menus and the board's square labels
// from the DejaVu faces: for each font a TGA picture with one cell per
// character of code page 1252 (codes 33..255 the face can draw, and a blank
// cell for 127 that sets the width of the space) and the glyph table beside
// it. Every cell is the line's full height with the baseline at the same row,
// so a line of cells reads as a line of text; cells keep two pixels apart
// and the blank sits in the bottom-right corner, where the fonts build their
// space. The pixels are white, the glyph's coverage in the alpha channel.
//
//   make_menu_fonts <output folder> <folder of the DejaVu .ttf files>
//
// The same faces give the same bytes: nothing depends on the time or on the
// machine's font settings.
#include <QGlyphRun>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "anim3d/font.h"
#include "platform/native_path.h"
#include "platform/text_encoding.h"
#include "render3d/tga_image.h"

namespace {

struct FontRecipe {
  const char* file;  // without ".tga"
  const char* face;
  int pixelSize;
  int spacing;
  int lineGap;
};

constexpr FontRecipe kFonts[] = {
    {"chess16", "DejaVuSans.ttf", 16, 0, 2},
    {"chess21", "DejaVuSans-Bold.ttf", 21, 0, 2},
    {"chess14", "DejaVuSans.ttf", 14, 0, 1},
    {"battle", "DejaVuSerif-Bold.ttf", 20, 0, 2},
    {"chessb", "DejaVuSans-Bold.ttf", 16, 0, 2},
    {"battle2", "DejaVuSerif-Bold.ttf", 28, 1, 3},
    {"chess18", "DejaVuSans.ttf", 18, 0, 2},
    {"Font_Clock", "DejaVuSansMono-Bold.ttf", 24, 0, 2},
    {"Font_Name", "DejaVuSans-Bold.ttf", 15, 0, 2},
    {"Font_MainFrame", "DejaVuSans.ttf", 12, 0, 1},
};

constexpr int kPad = 2;
constexpr int kBlank = 127;

struct Cell {
  int code = 0;
  quint32 glyph = 0;
  int width = 0;
  int x = 0, y = 0;
};

// The character of a code-page byte; 0 for the bytes the code page leaves
// undefined and for control characters.
char32_t CharacterOfByte(int byte) {
  const std::string text = qv::FromFileText(std::string(1, static_cast<char>(byte)));
  const qv::TextCharacter c = qv::CharacterAt(text, 0);
  if (!c.wellFormed || c.code < 0x20 || (c.code >= 0x7F && c.code < 0xA0)) return 0;
  return c.code;
}

int PowerOfTwoAtLeast(int n) {
  int p = 1;
  while (p < n)
    p <<= 1;
  return p;
}

bool MakeFont(const FontRecipe& recipe, const std::string& faces, const std::string& out) {
  const QString facePath = QString::fromStdString(faces + "/" + recipe.face);
  QRawFont raw(facePath, recipe.pixelSize, QFont::PreferFullHinting);
  if (!raw.isValid()) {
    std::fprintf(stderr, "make_menu_fonts: cannot read %s\n", facePath.toUtf8().constData());
    return false;
  }
  const int ascent = static_cast<int>(std::ceil(raw.ascent()));
  const int height = ascent + static_cast<int>(std::ceil(raw.descent()));

  // The characters the face draws, with their advances as cell widths.
  std::vector<Cell> cells;
  int spaceWidth = recipe.pixelSize / 3;
  for (int code = 32; code < 256; ++code) {
    const char32_t ch = code == kBlank ? U' ' : CharacterOfByte(code);
    if (ch == 0) continue;
    const QList<quint32> glyphs = raw.glyphIndexesForString(QString::fromUcs4(&ch, 1));
    if (glyphs.size() != 1 || (glyphs[0] == 0 && ch != U' ')) continue;
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
    const int width = std::max(1, static_cast<int>(std::lround(advances[0].x())));
    if (code == 32) {
      spaceWidth = width;  // the space itself is built by the font
      continue;
    }
    cells.push_back({code, glyphs[0], code == kBlank ? spaceWidth : width, 0, 0});
  }

  // Rows of cells from the top-left; the blank goes to the bottom-right corner.
  const int textureWidth = recipe.pixelSize < 18 ? 256 : 512;
  int x = kPad, y = kPad;
  Cell* blank = nullptr;
  for (Cell& cell : cells) {
    if (cell.code == kBlank) {
      blank = &cell;
      continue;
    }
    if (x + cell.width + kPad > textureWidth) {
      x = kPad;
      y += height + kPad;
    }
    cell.x = x;
    cell.y = y;
    x += cell.width + kPad;
  }
  if (blank == nullptr) return false;
  const int lastRowBottom = y + height + kPad;
  int textureHeight = PowerOfTwoAtLeast(lastRowBottom);
  // The blank must clear the last row: beside it or below it.
  const bool besideLastRow = x <= textureWidth - blank->width;
  const bool belowLastRow = lastRowBottom <= textureHeight - height;
  if (!besideLastRow && !belowLastRow) textureHeight *= 2;
  blank->x = textureWidth - blank->width;
  blank->y = textureHeight - height;

  QImage picture(textureWidth, textureHeight, QImage::Format_ARGB32);
  picture.fill(QColor(255, 255, 255, 0));
  QImage ink(textureWidth, textureHeight, QImage::Format_ARGB32_Premultiplied);
  ink.fill(Qt::transparent);
  {
    QPainter painter(&ink);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const Cell& cell : cells) {
      if (cell.code == kBlank) continue;
      // Each glyph drawn inside its own cell only.
      painter.setClipRect(cell.x, cell.y, cell.width, height);
      QGlyphRun run;
      run.setRawFont(raw);
      run.setGlyphIndexes({cell.glyph});
      run.setPositions({QPointF(0, 0)});
      painter.setPen(Qt::white);
      painter.drawGlyphRun(QPointF(cell.x, cell.y + ascent), run);
    }
  }
  for (int py = 0; py < textureHeight; ++py)
    for (int px = 0; px < textureWidth; ++px)
      picture.setPixel(px, py, qRgba(255, 255, 255, qAlpha(ink.pixel(px, py))));

  qv::TgaImage tga = qv::MakeTgaImage(textureWidth, textureHeight);
  for (int py = 0; py < textureHeight; ++py)
    for (int px = 0; px < textureWidth; ++px)
      tga.SetPixel(px, py, 0xFFFFFF00u | static_cast<std::uint32_t>(qAlpha(picture.pixel(px, py))));

  qv::GlyphTable table;
  table.spacing = recipe.spacing;
  table.lineGap = recipe.lineGap;
  for (const Cell& cell : cells)
    table.records.push_back(
        {static_cast<std::uint8_t>(cell.code), {cell.width, height, cell.x, cell.y}});

  const std::string stem = out + "/" + recipe.file;
  if (!qv::WriteFileAtomic(stem + ".tga", qv::WriteTga(tga, true)) ||
      !qv::WriteFileAtomic(stem + ".off", qv::GlyphTableBytes(table))) {
    std::fprintf(stderr, "make_menu_fonts: cannot write %s\n", stem.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_menu_fonts <output folder> <DejaVu folder>\n");
    return 2;
  }
  // Glyphs need a font engine, not a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  const std::string out = argv[1];
  std::error_code error;
  std::filesystem::create_directories(out, error);
  for (const FontRecipe& recipe : kFonts)
    if (!MakeFont(recipe, argv[2], out)) return 1;
  return 0;
}
