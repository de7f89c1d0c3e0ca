// Small bitmap fonts made on the spot for the font tests: each glyph a cell of
// its own size in a row-packed picture, its pixels white with an alpha
// pattern that differs from cell to cell, so a wrong cell or a shifted one
// shows in a comparison. The bottom-right corner stays clear for the space.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "anim3d/font.h"
#include "platform/native_path.h"
#include "render3d/tga_image.h"

namespace qv::test {

struct TestGlyph {
  unsigned char code;
  int width;
  int height;
};

struct TestFont {
  TgaImage image;
  GlyphTable table;
  std::string Picture() const { return WriteTga(image); }
  std::string Table() const { return GlyphTableBytes(table); }
};

inline TestFont MakeTestFont(const std::vector<TestGlyph>& glyphs, int spacing, int lineGap,
                             int width = 128, int height = 64) {
  TestFont font;
  font.image = MakeTgaImage(width, height, 0xFFFFFF00u);
  font.table.spacing = spacing;
  font.table.lineGap = lineGap;
  int x = 1, y = 1, rowHeight = 0;
  for (const TestGlyph& g : glyphs) {
    if (x + g.width + 1 > width) {
      x = 1;
      y += rowHeight + 1;
      rowHeight = 0;
    }
    for (int py = 0; py < g.height; ++py)
      for (int px = 0; px < g.width; ++px) {
        const unsigned alpha = 64 + (px * 37 + py * 23 + g.code * 11) % 192;
        font.image.SetPixel(x + px, y + py, 0xFFFFFF00u | alpha);
      }
    font.table.records.push_back({g.code, {g.width, g.height, x, y}});
    x += g.width + 1;
    rowHeight = std::max(rowHeight, g.height);
  }
  return font;
}

// Writes <folder>/<stem>.tga and .off; answers the picture's path.
inline std::string WriteTestFont(const std::filesystem::path& folder, const std::string& stem,
                                 const TestFont& font) {
  std::filesystem::create_directories(folder);
  const std::string picture = (folder / (stem + ".tga")).string();
  WriteFileAtomic(picture, font.Picture());
  WriteFileAtomic((folder / (stem + ".off")).string(), font.Table());
  return picture;
}

}  // namespace qv::test
