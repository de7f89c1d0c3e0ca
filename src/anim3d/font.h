// The bitmap fonts of the 3D menus and of the 3D board's square labels. A
// font is two files: a TGA picture holding every glyph in a cell of its own,
// and beside it a glyph table (".off") naming each cell. `CFontTGA` loads
// both, measures texts and draws them laid out in a box (alignment, word
// wrap, clipping), either as screen-aligned bitmaps in view pixels
// (`DrawText`) or as quads on a plane of the 3D scene (`DrawText3D`). Every
// drawing call hands the device one batch of quads with the font's material.
//
// The glyph table, little-endian and packed: count, spacing and line gap
// (signed 32-bit each), then `count` records of 17 bytes: the character code
// (one byte, code page 1252), then texX, texY, width and height (signed
// 32-bit each: the cell's top-left corner and size in pixels, rows counted
// from the top of the picture). The space is not read: it is a blank cell
// built in the picture's bottom-right corner, as wide as the glyph of 127
// (else "0", else half the widest glyph). A tab draws as the space; other
// codes below 32 have no glyph. Code 91 ("[") is always drawn white.
//
// Texts are bytes of the table's code page. Standard library only; main
// thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "render3d/camera.h"
#include "render3d/render_device.h"
#include "render3d/scene.h"

namespace qv {

// Drawing flags.
inline constexpr std::uint16_t kTextCentre = 0x01;    // each line centred
inline constexpr std::uint16_t kTextRight = 0x02;     // each line to the right (after 0x01)
inline constexpr std::uint16_t kTextMiddle = 0x04;    // the block centred vertically
inline constexpr std::uint16_t kTextBottom = 0x08;    // the block at the bottom (after 0x04)
inline constexpr std::uint16_t kTextWordWrap = 0x10;  // lines break only before words
inline constexpr std::uint16_t kTextOneLine = 0x20;   // no breaking at all
inline constexpr std::uint16_t kTextNoClip = 0x100;   // no breaking or clipping at the edges

inline constexpr int kFontGlyphCount = 224;  // codes 32..255
inline constexpr int kFontMaxLines = 1024;
// Cells wider or higher than this are taken for damage and left out.
inline constexpr int kFontMaxGlyphSide = 4096;

// One glyph: its cell in the font picture, in pixels.
struct CLetter {
  int width = 0;
  int height = 0;
  int texX = 0;
  int texY = 0;
};

struct GlyphRecord {
  std::uint8_t code = 0;
  CLetter cell;
};
struct GlyphTable {
  int spacing = 0;
  int lineGap = 0;
  std::vector<GlyphRecord> records;
};
// Reads a glyph table: false for one shorter than its header, with a negative
// count, or with fewer whole records than its count says. Records of codes
// below 32 and cells of a negative or absurd size are passed over.
bool ReadGlyphTable(std::string_view bytes, GlyphTable& out);
// The bytes of a table, every record written as it stands.
std::string GlyphTableBytes(const GlyphTable& table);
// The glyph table beside a font picture: the name's last three characters
// replaced by "off".
std::string GlyphTableName(std::string_view pictureName);

class CFont {
 public:
  CFont() = default;
  CFont(const CFont&) = delete;
  CFont& operator=(const CFont&) = delete;
  virtual ~CFont() = default;
  // Forgets the font and loads it again from the named files.
  virtual bool Reload(const std::string& name) = 0;

  bool Loaded() const { return loaded_; }
  // The glyph of a character code; null for codes without one (the tab
  // answers the space).
  const CLetter* Glyph(unsigned char code) const;
  int TextureWidth() const { return textureWidth_; }
  int TextureHeight() const { return textureHeight_; }
  const std::shared_ptr<r3d::Material>& Material() const { return material_; }
  int LineGap() const { return lineGap_; }
  int MaxHeight() const { return maxHeight_; }
  int Spacing() const { return spacing_; }

 protected:
  void Clear();

  std::array<std::unique_ptr<CLetter>, kFontGlyphCount> glyphs_;
  bool loaded_ = false;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  std::shared_ptr<r3d::Material> material_;
  int lineGap_ = 0;
  std::int16_t maxHeight_ = 0;
  int spacing_ = 0;
};

class CFontTGA : public CFont {
 public:
  // Loads the picture of that name (relative names below the program folder,
  // in the program's spelling: "Data\Fonts\chess16.tga") and its table.
  explicit CFontTGA(const std::string& name);
  bool Reload(const std::string& name) override;
  // The same from the files' bytes; `name` names the texture.
  bool LoadBytes(const std::string& name, std::string_view picture, std::string_view table);

  // The width of a text in pixels at a horizontal scale.
  int MeasureText(std::string_view text, float scale) const;
  // The width of the word that starts the text: up to a blank, line feed,
  // comma or the end; a tab counts a blank's width without ending the word.
  int MeasureWord(std::string_view text, float scale) const;

  // Draws the text in the box whose top-left corner is (x, y) in view pixels
  // of the camera with y upwards, reaching down to y - height. Answers the
  // width of the first line; the number of lines and of lines drawn from
  // startLine on go to the outs when given.
  int DrawText(r3d::RenderDevice& device, const r3d::Camera& camera, float x, float y, float width,
               float height, std::string_view text, std::uint16_t flags, std::uint32_t colour,
               float scaleX, float scaleY, bool additive, int* lineCount, int* drawnLines,
               int startLine) const;
  // The same on a plane of the scene: box point (px, py), py from 0
  // downwards, lies at origin + axisX px worldScaleX + axisY py worldScaleY.
  int DrawText3D(r3d::RenderDevice& device, const r3d::Vec3& origin, const r3d::Vec3& axisX,
                 const r3d::Vec3& axisY, float width, float height, float worldScaleX,
                 float worldScaleY, std::string_view text, std::uint16_t flags,
                 std::uint32_t colour, float scaleX, float scaleY, bool additive, int* lineCount,
                 int* drawnLines, int startLine) const;

 private:
  bool Load(const std::string& name);
  // The advance of a glyph at a horizontal scale.
  int Advance(const CLetter& glyph, float scale) const;
  // Breaks the text into lines for a box at x of the given width; the index
  // of each line's last character goes to ends. Answers the number of lines.
  int BreakLines(std::string_view text, float x, float width, float scaleX, std::uint16_t flags,
                 std::array<int, kFontMaxLines>& ends) const;
  // Sum of the advances of the characters first..last.
  int LineAdvance(std::string_view text, int first, int last, float scale) const;

  // The quads of one call, kept between calls so drawing does not allocate
  // once it has drawn its longest text.
  mutable std::vector<std::array<r3d::QuadVertex, 4>> batch_;
};

// A text of the program (UTF-8) in the fonts' code page: characters the code
// page lacks are left out.
std::string FontText(std::string_view utf8);

}  // namespace qv
