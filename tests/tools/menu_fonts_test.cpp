// The menu fonts the build draws into the program folder: every character of
// the code page the faces can draw has a cell, the cells stay apart and
// inside the picture, 127 and the built space are blank, the pictures read
// the same through ImageMagick, Qt's TGA reader (when the plugin is there)
// and ours, and drawing them again gives the same bytes.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "anim3d/font.h"
#include "anim3d/font_list.h"
#include "platform/native_path.h"
#include "render3d/tga_image.h"

namespace qv {
namespace {

// Checks pairs of menu font files, a .tga picture and an .off glyph table, that must already lie
// in the program folder when the tests start. Stems takes the font names from the same list the
// program's code declares, and Slurp loads the bytes that the readers and comparisons work on. One
// test examines the cells, one compares decoded pixels with other programs' results, and one runs
// the drawing tool again into a temporary folder. The file has its own main because Qt needs an
// application object set up before the tests run.
const std::filesystem::path kFonts = std::filesystem::path(QV_PROGRAM_DIR) / "Data" / "Fonts";

std::string Slurp(const std::filesystem::path& path) {
  std::string bytes;
  ReadWholeFile(path.string(), bytes);
  return bytes;
}

std::vector<std::string> Stems() {
  std::vector<std::string> stems;
  for (const char* file : kMenuFontFiles) {
    // stem() drops the folder and the extension, so the tests can put .tga or .off after the same
    // name.
    std::string name = std::filesystem::path(NativePath(file)).stem().string();
    stems.push_back(name);
  }
  return stems;
}

// Cells are half-open rectangles, so touching edges do not count: a cell at texX 0 with width 8
// and one at texX 8 are apart, because 8 < 8 is false.
bool Overlap(const CLetter& a, const CLetter& b) {
  return a.texX < b.texX + b.width && b.texX < a.texX + a.width && a.texY < b.texY + b.height &&
         b.texY < a.texY + a.height;
}

TEST(MenuFonts, EveryCodePageCharacterHasACellOfItsOwn) {
  for (const std::string& stem : Stems()) {
    SCOPED_TRACE(stem);
    TgaImage picture;
    ASSERT_TRUE(ReadTga(Slurp(kFonts / (stem + ".tga")), picture));
    GlyphTable table;
    ASSERT_TRUE(ReadGlyphTable(Slurp(kFonts / (stem + ".off")), table));
    // 224 codes less the space and the five the code page leaves undefined.
    EXPECT_EQ(table.records.size(), 218u);
    std::vector<CLetter> cells;
    for (const GlyphRecord& r : table.records) {
      const CLetter& c = r.cell;
      EXPECT_GT(r.code, 32);
      EXPECT_TRUE(c.texX >= 0 && c.texY >= 0 && c.width > 0 && c.texX + c.width <= picture.width &&
                  c.texY + c.height <= picture.height)
          << int(r.code);
      EXPECT_EQ(c.height, table.records[0].cell.height) << int(r.code);
      // Comparing with the earlier cells only is enough to meet each pair once.
      for (const CLetter& other : cells)
        EXPECT_FALSE(Overlap(c, other)) << int(r.code);
      cells.push_back(c);
      // Letters and digits have ink; the blank 127 has none.
      int ink = 0;
      // Adds up the low byte of the cell's pixels, so the sum is 0 only when that byte is 0 in all
      // of them.
      for (int y = c.texY; y < c.texY + c.height; ++y)
        for (int x = c.texX; x < c.texX + c.width; ++x)
          ink += static_cast<int>(picture.Pixel(x, y) & 0xFF);
      // Punctuation and other codes that are not alphanumeric get no ink check.
      if (r.code == 127) {
        EXPECT_EQ(ink, 0);
      } else if (std::isalnum(r.code) != 0) {
        EXPECT_GT(ink, 0) << int(r.code);
      }
    }
    // The font builds its space on the blank cell in the bottom-right corner.
    CFontTGA font{""};
    ASSERT_TRUE(
        font.LoadBytes(stem, Slurp(kFonts / (stem + ".tga")), Slurp(kFonts / (stem + ".off"))));
    // The table holds no record for the space, as its codes are all expected above 32, so this
    // glyph has to come from the font itself.
    const CLetter* space = font.Glyph(' ');
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->width, font.Glyph(127)->width);
    EXPECT_EQ(space->texX, font.Glyph(127)->texX);
    EXPECT_EQ(space->texY, font.Glyph(127)->texY);
  }
}

TEST(MenuFonts, ThePicturesReadAlikeElsewhere) {
  const bool magick = std::system("command -v convert >/dev/null 2>&1") == 0;
  const bool qtTga = QImageReader::supportedImageFormats().contains("tga");
  // One other reader is enough to run the test; it is skipped only when both are absent.
  if (!magick && !qtTga) GTEST_SKIP() << "neither ImageMagick nor Qt's TGA plugin";
  const auto raw = std::filesystem::temp_directory_path() /
                   ("qv_menu_font_" + std::to_string(::getpid()) + ".rgba");
  for (const std::string& stem : Stems()) {
    SCOPED_TRACE(stem);
    const auto path = kFonts / (stem + ".tga");
    TgaImage ours;
    ASSERT_TRUE(ReadTga(Slurp(path), ours));
    if (magick) {
      // The RGBA: output is bare samples without a header, and -depth 8 makes them one byte each,
      // the layout of ours.rgba.
      const std::string command =
          "convert '" + path.string() + "' -depth 8 'RGBA:" + raw.string() + "' 2>/dev/null";
      ASSERT_EQ(std::system(command.c_str()), 0);
      const std::string theirs = Slurp(raw);
      // std::equal below takes no end for the second range, so unequal sizes must stop the test
      // first.
      ASSERT_EQ(theirs.size(), ours.rgba.size());
      EXPECT_TRUE(
          std::equal(theirs.begin(), theirs.end(), ours.rgba.begin(),
                     [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
    }
    if (qtTga) {
      const QImage qt = QImage(QString::fromStdString(path.string()), "TGA")
                            .convertToFormat(QImage::Format_RGBA8888);
      ASSERT_EQ(qt.width(), ours.width);
      ASSERT_EQ(qt.height(), ours.height);
      // Our pixels are one packed block: at width 256, row 3 starts at byte 3 * 256 * 4 = 3072.
      // Qt's rows are fetched one by one through constScanLine.
      for (int y = 0; y < qt.height(); ++y)
        EXPECT_EQ(std::memcmp(qt.constScanLine(y), ours.rgba.data() + y * ours.width * 4,
                              static_cast<std::size_t>(ours.width) * 4),
                  0)
            << y;
    }
  }
  // If only Qt's reader ran, this file was never written; remove then returns false and does not
  // throw.
  std::filesystem::remove(raw);
}

TEST(MenuFonts, DrawingThemAgainGivesTheSameBytes) {
  const auto again = std::filesystem::temp_directory_path() /
                     ("qv_menu_fonts_again_" + std::to_string(::getpid()));
  const std::string command = std::string("'") + QV_MENU_FONTS_TOOL + "' '" + again.string() +
                              "' '" + QV_MENU_FONT_FACES + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing whole binary files; the font's
  // name and extension are shown instead.
  for (const std::string& stem : Stems())
    for (const char* ext : {".tga", ".off"})
      EXPECT_TRUE(Slurp(again / (stem + ext)) == Slurp(kFonts / (stem + ext))) << stem << ext;
  std::filesystem::remove_all(again);
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Must come before the application object, which picks its platform plugin when constructed. The
  // offscreen one needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt sees the program name alone. QGuiApplication keeps a reference to this variable, so it must
  // outlive app.
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  return RUN_ALL_TESTS();
}
