/*
 * Loads a bitmap font from a picture and a binary table of glyph cells, breaks text into lines and
 * draws it as textured quads, on the view or on a plane in space. Loading fills the glyph cells,
 * the spacing and the material that measuring and drawing later read; until it has succeeded both
 * draw calls return 0. Each draw call has BreakLines fill an array with the index of every line's
 * last character, then walks those ranges, collects quads in a shared batch and sends them to the
 * device in one call. Text is handled as single bytes, one glyph per byte, so UTF-8 has to pass
 * through FontText first.
 */
#include "anim3d/font.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/app_state.h"
#include "platform/native_path.h"
#include "platform/text_encoding.h"
#include "render3d/tga_image.h"

namespace qv {

namespace {

constexpr std::size_t kTableHeader = 12;
constexpr std::size_t kRecordSize = 17;

// Puts a little-endian value together byte by byte, so the result depends on neither the host's
// byte order nor the alignment of p. The caller guarantees four readable bytes.
std::int32_t ReadInt32(const char* p) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(p[i]);
  return static_cast<std::int32_t>(v);
}

void AppendInt32(std::string& out, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i)
    out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Truncation toward zero that stays an int whatever the scale made of it.
int TruncInt(double v) {
  // The negated comparison is also true for NaN, which then becomes 0; casting a NaN or an
  // out-of-range double to int would be undefined.
  if (!(v > -1e9)) return v != v ? 0 : -1000000000;
  if (v > 1e9) return 1000000000;
  return static_cast<int>(v);
}

// The textures of the fonts by name, shared by fonts of the same picture.
r3d::TextureManager& FontTextures() {
  static r3d::TextureManager textures;
  return textures;
}

// A font file's path: absolute names stay, others lie below the program
// folder; either way found without regard to letter case.
std::string FontFilePath(const std::string& name) {
  const std::string native = NativePath(name);
  if (!native.empty() && native.front() == '/') return ResolvePathCase(native);
  return ResolveDataPath(ProgramFolder(), name);
}

// A tab is no word end here, although Glyph shows it as a space.
bool EndsWord(unsigned char c) {
  return c == ' ' || c == '\n' || c == ',';
}

struct Rgba {
  float r = 1, g = 1, b = 1, a = 1;
};

// The alpha comes from the lowest byte of the colour, not from the converted vector: a low byte of
// 128 gives about 0.5.
Rgba ColourOf(std::uint32_t colour) {
  float v[4];
  r3d::ColorToVector4(colour, v, true);
  return {v[0], v[1], v[2], static_cast<float>(colour & 255) / 255.0f};
}

r3d::QuadVertex Corner(const r3d::Vec3& at, const Rgba& c, float u, float v) {
  r3d::QuadVertex q;
  q.position = at;
  q.colour = {c.r, c.g, c.b, c.a};
  q.u = u;
  q.v = v;
  return q;
}

}  // namespace

// The layout is a 12-byte header (count, spacing, line gap) followed by 17-byte records (one code
// byte, four integers), so two records need 46 bytes. On a false return out may already hold the
// header values and the records read before the end of the data.
bool ReadGlyphTable(std::string_view bytes, GlyphTable& out) {
  out = {};
  if (bytes.size() < kTableHeader) return false;
  const std::int32_t count = ReadInt32(bytes.data());
  out.spacing = ReadInt32(bytes.data() + 4);
  out.lineGap = ReadInt32(bytes.data() + 8);
  if (count < 0) return false;
  std::size_t at = kTableHeader;
  for (std::int32_t i = 0; i < count; ++i) {
    // A record is read only when all of it lies in the file.
    if (bytes.size() < kRecordSize || at > bytes.size() - kRecordSize) return false;
    const char* p = bytes.data() + at;
    at += kRecordSize;
    GlyphRecord record;
    record.code = static_cast<std::uint8_t>(p[0]);
    record.cell.texX = ReadInt32(p + 1);
    record.cell.texY = ReadInt32(p + 5);
    record.cell.width = ReadInt32(p + 9);
    record.cell.height = ReadInt32(p + 13);
    // The font indexes its glyphs by code minus 32 in unsigned arithmetic, so a lower code would
    // wrap to a huge index.
    if (record.code < 32) continue;  // no place in the table
    // A cell of unusable size is skipped alone; the read position has already moved past it, so
    // the following records stay aligned.
    if (record.cell.width < 0 || record.cell.height < 0 || record.cell.width > kFontMaxGlyphSide ||
        record.cell.height > kFontMaxGlyphSide)
      continue;
    out.records.push_back(record);
  }
  return true;
}

// The inverse of ReadGlyphTable, field for field. Records are written unchecked, so one with a
// code below 32 or an oversized cell is written but dropped again on reading.
std::string GlyphTableBytes(const GlyphTable& table) {
  std::string out;
  AppendInt32(out, static_cast<std::int32_t>(table.records.size()));
  AppendInt32(out, table.spacing);
  AppendInt32(out, table.lineGap);
  for (const GlyphRecord& r : table.records) {
    out += static_cast<char>(r.code);
    AppendInt32(out, r.cell.texX);
    AppendInt32(out, r.cell.texY);
    AppendInt32(out, r.cell.width);
    AppendInt32(out, r.cell.height);
  }
  return out;
}

// Swaps the last three characters for "off", as in "text.tga" to "text.off". A name of three
// characters or fewer yields just "off".
std::string GlyphTableName(std::string_view pictureName) {
  std::string name(
      pictureName.substr(0, pictureName.size() - std::min<std::size_t>(3, pictureName.size())));
  return name + "off";
}

std::string FontText(std::string_view utf8) {
  std::string out;
  for (std::size_t at = 0; at < utf8.size();) {
    const TextCharacter c = CharacterAt(utf8, at);
    // Moves on by at least one byte, so that a reported size of 0 cannot stall the loop.
    at += std::max<std::size_t>(c.size, 1);
    // A malformed sequence passes its code on as the byte itself. Results that are negative, zero
    // or above 255 are left out of the text.
    const int byte = c.wellFormed ? Cp1252ByteOf(c.code) : static_cast<int>(c.code);
    if (byte > 0 && byte < 256) out += static_cast<char>(byte);
  }
  return out;
}

// Null means that the byte has no glyph; measuring and drawing then skip it without any advance.
// Code 32 maps to index 0 and code 255 to index 223.
const CLetter* CFont::Glyph(unsigned char code) const {
  if (code == '\t') code = ' ';
  if (code < 32) return nullptr;
  return glyphs_[code - 32U].get();
}

void CFont::Clear() {
  for (auto& glyph : glyphs_)
    glyph.reset();
  maxHeight_ = 0;
  spacing_ = 0;
  lineGap_ = 0;
  material_.reset();
  textureWidth_ = 0;
  textureHeight_ = 0;
  loaded_ = false;
}

CFontTGA::CFontTGA(const std::string& name) {
  loaded_ = Load(name);
}

bool CFontTGA::Reload(const std::string& name) {
  // Load returns before LoadBytes gets to clear anything when the picture cannot be read, so
  // without this call the old glyphs would survive a failed reload.
  Clear();
  loaded_ = Load(name);
  return loaded_;
}

bool CFontTGA::Load(const std::string& name) {
  const std::string path = FontFilePath(name);
  std::string picture, table;
  if (!ReadWholeFile(path, picture)) return false;
  // Without its table the font keeps its texture and material, unloaded.
  if (!ReadWholeFile(FontFilePath(GlyphTableName(name)), table)) table.clear();
  return LoadBytes(path, picture, table);
}

bool CFontTGA::LoadBytes(const std::string& name, std::string_view picture,
                         std::string_view table) {
  Clear();
  // The name is the cache key: when a texture is already stored under it, the picture bytes passed
  // in are not decoded at all.
  std::shared_ptr<r3d::Texture> texture = FontTextures().Find(name);
  if (!texture) {
    TgaImage image;
    if (!ReadTga(picture, image)) return false;
    texture = FontTextures().AddTexture(name, image.width, image.height, std::move(image.rgba));
  }
  material_ = std::make_shared<r3d::Material>();
  material_->name = name;
  material_->texture = texture;
  textureWidth_ = texture->width;
  textureHeight_ = texture->height;

  GlyphTable glyphs;
  // On failure the material and the texture size set above stay, while the glyphs are empty and
  // loaded_ is still false from Clear.
  if (!ReadGlyphTable(table, glyphs)) return false;
  spacing_ = glyphs.spacing;
  lineGap_ = glyphs.lineGap;
  int widest = 0, highest = 0;
  for (const GlyphRecord& r : glyphs.records) {
    // When a code occurs twice in the table, the later record replaces the earlier one.
    glyphs_[r.code - 32U] = std::make_unique<CLetter>(r.cell);
    maxHeight_ = static_cast<std::int16_t>(std::max<int>(maxHeight_, r.cell.height));
    widest = std::max(widest, r.cell.width);
    highest = std::max(highest, r.cell.height);
  }
  // The width of the space is chosen in rising priority: half the widest glyph, then the width of
  // '0', then that of code 127. With a widest glyph of 20 and neither of the other two, it is 10.
  int blank = widest / 2;
  if (const CLetter* zero = glyphs_['0' - 32].get()) blank = zero->width;
  if (const CLetter* del = glyphs_[127 - 32].get()) blank = del->width;
  // This replaces any record the table had for code 32. The cell is the bottom right corner of the
  // picture: a blank of 10 by 24 in a 256 by 256 texture starts at 246, 232. Spaces are drawn as
  // quads like other glyphs, so whatever the picture holds in that corner shows.
  glyphs_[0] = std::make_unique<CLetter>(
      CLetter{blank, highest, textureWidth_ - blank, textureHeight_ - highest});
  loaded_ = true;
  return true;
}

// The spacing is added unscaled and the sum is truncated per glyph: width 11 at scale 1.5 with
// spacing 1 gives 17.5, so 17.
int CFontTGA::Advance(const CLetter& glyph, float scale) const {
  return TruncInt(static_cast<double>(glyph.width) * scale + spacing_);
}

// Newlines have no glyph and add nothing, so text of several lines is measured as if it stood on
// one. The spacing after the last glyph is included.
int CFontTGA::MeasureText(std::string_view text, float scale) const {
  double sum = 0;
  for (const char c : text)
    if (const CLetter* g = Glyph(static_cast<unsigned char>(c))) sum += Advance(*g, scale);
  return TruncInt(sum);
}

// Measures up to, but not including, the first space, newline or comma; text that begins with one
// of these measures 0.
int CFontTGA::MeasureWord(std::string_view text, float scale) const {
  double sum = 0;
  for (const char c : text) {
    if (EndsWord(static_cast<unsigned char>(c))) break;
    if (const CLetter* g = Glyph(static_cast<unsigned char>(c))) sum += Advance(*g, scale);
  }
  return TruncInt(sum);
}

// Both ends are inclusive, and last below first gives 0, which is how empty lines come out.
// Callers that align a line subtract the one trailing spacing.
int CFontTGA::LineAdvance(std::string_view text, int first, int last, float scale) const {
  double sum = 0;
  for (int i = first; i <= last; ++i)
    if (const CLetter* g = Glyph(static_cast<unsigned char>(text[static_cast<std::size_t>(i)])))
      sum += Advance(*g, scale);
  return TruncInt(sum);
}

// Stores in ends the inclusive index of each line's last character and returns the number of
// lines, which is at least 1: empty text gives one line ending at -1. Line k starts right after
// ends[k - 1], so a newline character belongs to the line it opens, where it draws nothing.
int CFontTGA::BreakLines(std::string_view text, float x, float width, float scaleX,
                         std::uint16_t flags, std::array<int, kFontMaxLines>& ends) const {
  const int n = static_cast<int>(std::min<std::size_t>(text.size(), 1u << 30));
  if ((flags & kTextOneLine) != 0) {
    ends[0] = n - 1;
    return 1;
  }
  const bool wrap = (flags & kTextWordWrap) != 0, noClip = (flags & kTextNoClip) != 0;
  const double right = static_cast<double>(x) + width;
  double p = x;
  int count = 0;
  // A character that starts its line stays there: moving it to a new line
  // would meet the same edge again.
  bool lineEmpty = true;
  const auto endLine = [&](int last) {
    ends[static_cast<std::size_t>(count++)] = last;
    p = x;
    lineEmpty = true;
  };
  for (int i = 0; i < n;) {
    const auto c = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
    const CLetter* g = Glyph(c);
    // The table keeps its last line for the rest of the text.
    const bool full = count == kFontMaxLines - 1;
    if (g == nullptr) {
      // Once the table is down to its last slot, newlines no longer break. That slot is kept for
      // the entry written after the loop, so count cannot pass the array's size.
      if (c == '\n' && !full) endLine(i - 1);
      ++i;
      continue;
    }
    const double a = static_cast<double>(g->width) * scaleX;
    bool place;
    if (p + a <= right || wrap) {
      const int word = MeasureWord(text.substr(static_cast<std::size_t>(i)), scaleX);
      const bool afterBreak =
          i > 0 && EndsWord(static_cast<unsigned char>(text[static_cast<std::size_t>(i - 1)]));
      // With wrapping on, a character moves to a new line only if it starts a word that does not
      // fit the rest of this line but would fit a whole one. For width 100 and position 70, a word
      // of 40 moves down, while one of 120 stays, since no line could hold it. A word exactly as
      // long as the remaining room moves too.
      place =
          right - p > word || width < static_cast<float>(word) || !wrap || noClip || !afterBreak;
    } else {
      // Without wrapping, the line breaks at the very character that crosses the right edge, even
      // inside a word.
      place = noClip;
    }
    if (place || lineEmpty || full) {
      p += a + spacing_;
      lineEmpty = false;
      ++i;
    } else {
      // The index does not advance, so the same character is tried again on the new line, where
      // lineEmpty makes sure it is placed.
      endLine(i - 1);
    }
  }
  ends[static_cast<std::size_t>(count++)] = n - 1;
  return count;
}

// Here y points up and (x, y) is the top left corner of the box, so lines go down by subtracting
// from c. The result is the advance of the text's first line, even if startLine skips it, and
// includes the trailing spacing. The early return leaves lineCount and drawnLines untouched.
int CFontTGA::DrawText(r3d::RenderDevice& device, const r3d::Camera& camera, float x, float y,
                       float width, float height, std::string_view text, std::uint16_t flags,
                       std::uint32_t colour, float scaleX, float scaleY, bool additive,
                       int* lineCount, int* drawnLines, int startLine) const {
  if (!loaded_ || textureWidth_ <= 0 || textureHeight_ <= 0) return 0;
  const float us = 1.0f / static_cast<float>(textureWidth_);
  const float vs = 1.0f / static_cast<float>(textureHeight_);
  const Rgba tint = ColourOf(colour), white{1, 1, 1, tint.a};
  const float sx = std::fabs(scaleX), sy = std::fabs(scaleY);
  const float bx = std::trunc(x), by = std::trunc(y), w = std::trunc(width), h = std::trunc(height);
  std::array<int, kFontMaxLines> ends;
  // Only the first "lines" entries of ends are set; the others hold no defined value.
  const int lines = BreakLines(text, bx, w, sx, flags, ends);
  if (lineCount != nullptr) *lineCount = lines;

  const float pitch = static_cast<float>(maxHeight_ + lineGap_) * sy;
  float c = by;
  // Text taller than the box stays at the top. A single line is centred without its line gap. For
  // a height of 100 and two lines of pitch 20, the text starts 30 below the top, or 60 below it
  // with kTextBottom, which overrides this result.
  if ((flags & kTextMiddle) != 0) {
    float total = pitch * static_cast<float>(lines);
    if (lines == 1) total -= static_cast<float>(lineGap_) * sy;
    if (total <= h) c = by - std::trunc((h - total) * 0.5f);
  }
  if ((flags & kTextBottom) != 0) {
    const float total = pitch * static_cast<float>(lines);
    if (total <= h) c = by - (h - total);
  }

  // The batch is a member that both draw methods refill although they are const, so two draws on
  // the same font must not overlap.
  batch_.clear();
  const float viewHeight = static_cast<float>(camera.viewHeight);
  const bool noClip = (flags & kTextNoClip) != 0;
  int drawn = 0;
  // Skipped lines leave no gap: the line at startLine is drawn where the first would have been,
  // because c moves only for drawn lines.
  for (int line = std::max(startLine, 0); line < lines; ++line) {
    // Stops at the first line whose full glyph height would pass the bottom of the box, even with
    // kTextNoClip. In a box 50 high with glyphs of 20 and a pitch of 22, two lines fit, as the
    // third would reach 64.
    if (c - std::trunc(static_cast<float>(maxHeight_) * sy) < by - h) break;
    const int first = line == 0 ? 0 : ends[static_cast<std::size_t>(line - 1)] + 1;
    const int last = ends[static_cast<std::size_t>(line)];
    const float length = static_cast<float>(LineAdvance(text, first, last, sx) - spacing_);
    float p = bx;
    if ((flags & kTextCentre) != 0 && length <= w) p = bx + std::trunc((w - length) * 0.5f);
    if ((flags & kTextRight) != 0 && length <= w) p = bx + (w - length);
    for (int i = first; i <= last; ++i) {
      const auto code = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
      const CLetter* g = Glyph(code);
      if (g == nullptr) continue;
      // Moving the pen to the edge drops the rest of the line as well; otherwise a narrower letter
      // further on could still fit and appear after a gap.
      if (!noClip && p + static_cast<float>(TruncInt(g->width * sx) + spacing_) > bx + w) {
        p = bx + w;
        continue;
      }
      // Code 91 is drawn in white instead of the tint, but keeps the alpha of the requested
      // colour.
      const Rgba& rgba = code == 91 ? white : tint;
      const float gw = static_cast<float>(g->width) * sx, gh = static_cast<float>(g->height) * sy;
      const float u = static_cast<float>(g->texX) * us, v = static_cast<float>(g->texY) * vs;
      const float du = static_cast<float>(g->width) * us, dv = static_cast<float>(g->height) * vs;
      // View pixels with y upwards to the device's, y downwards.
      const float top = viewHeight - c, bottom = top + gh;
      batch_.push_back({Corner({p, top, 0}, rgba, u, v), Corner({p, bottom, 0}, rgba, u, v + dv),
                        Corner({p + gw, bottom, 0}, rgba, u + du, v + dv),
                        Corner({p + gw, top, 0}, rgba, u + du, v)});
      p += static_cast<float>(Advance(*g, sx));
    }
    c -= std::trunc(pitch);
    ++drawn;
  }
  if (drawnLines != nullptr) *drawnLines = drawn;
  // The blend mode is device state that outlasts this call, so it is switched off again for
  // whatever is drawn next.
  if (additive) device.SetAdditiveBlend(true);
  if (!batch_.empty()) device.DrawQuads(*material_, batch_, true);
  if (additive) device.SetAdditiveBlend(false);
  return LineAdvance(text, 0, ends[0], sx);
}

// Lays the text out in a plane: origin is the top left corner of the box, px runs along axisX and
// py along axisY, with lines going to negative py. The world scales turn layout units into lengths
// in space, so line breaks do not depend on them.
int CFontTGA::DrawText3D(r3d::RenderDevice& device, const r3d::Vec3& origin, const r3d::Vec3& axisX,
                         const r3d::Vec3& axisY, float width, float height, float worldScaleX,
                         float worldScaleY, std::string_view text, std::uint16_t flags,
                         std::uint32_t colour, float scaleX, float scaleY, bool additive,
                         int* lineCount, int* drawnLines, int startLine) const {
  if (!loaded_ || textureWidth_ <= 0 || textureHeight_ <= 0) return 0;
  const float us = 1.0f / static_cast<float>(textureWidth_);
  const float vs = 1.0f / static_cast<float>(textureHeight_);
  const Rgba tint = ColourOf(colour), white{1, 1, 1, tint.a};
  const float sx = std::fabs(scaleX), sy = std::fabs(scaleY);
  const float w = std::trunc(width), h = std::trunc(height);
  std::array<int, kFontMaxLines> ends;
  const int lines = BreakLines(text, 0, w, sx, flags, ends);
  if (lineCount != nullptr) *lineCount = lines;

  const float pitch = static_cast<float>(maxHeight_ + lineGap_) * sy;
  float c = 0;
  if ((flags & kTextMiddle) != 0) {
    float total = pitch * static_cast<float>(lines);
    if (lines == 1) total -= static_cast<float>(lineGap_) * sy;
    // Unlike in DrawText, text taller than the box is centred too, which makes c positive: a
    // height of 30 and a total of 50 start at 10 above the top edge.
    c = -std::trunc((h - total) * 0.5f);
  }
  if ((flags & kTextBottom) != 0) c = -(h - pitch * static_cast<float>(lines));

  const auto at = [&](float px, float py) {
    return r3d::Vec3{origin.x + axisX.x * px * worldScaleX + axisY.x * py * worldScaleY,
                     origin.y + axisX.y * px * worldScaleX + axisY.y * py * worldScaleY,
                     origin.z + axisX.z * px * worldScaleX + axisY.z * py * worldScaleY};
  };
  batch_.clear();
  const bool noClip = (flags & kTextNoClip) != 0;
  const int from = std::max(startLine, 0);
  for (int line = from; line < lines; ++line) {
    const int first = line == 0 ? 0 : ends[static_cast<std::size_t>(line - 1)] + 1;
    const int last = ends[static_cast<std::size_t>(line)];
    const float length = static_cast<float>(LineAdvance(text, first, last, sx) - spacing_);
    float p = 0;
    if ((flags & kTextCentre) != 0) p = std::trunc((w - length) * 0.5f);
    if ((flags & kTextRight) != 0) p = w - length;
    // A line counts as outside unless its whole pitch, gap included, lies between 0 and -h. Its
    // quads are then left out unless kTextNoClip is set, but the loop goes on, since lines further
    // down may lie inside.
    const bool outside = c > 0 || c - std::trunc(pitch) < -h;
    for (int i = first; i <= last; ++i) {
      const auto code = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
      const CLetter* g = Glyph(code);
      if (g == nullptr) continue;
      const float advance = static_cast<float>(Advance(*g, sx));
      if (!noClip && p + advance > w) {
        p = w;
        continue;
      }
      if (noClip || !outside) {
        const Rgba& rgba = code == 91 ? white : tint;
        const float gw = static_cast<float>(g->width) * sx, gh = static_cast<float>(g->height) * sy;
        const float u = static_cast<float>(g->texX) * us, v = static_cast<float>(g->texY) * vs;
        const float du = static_cast<float>(g->width) * us, dv = static_cast<float>(g->height) * vs;
        batch_.push_back({Corner(at(p, c), rgba, u, v), Corner(at(p, c - gh), rgba, u, v + dv),
                          Corner(at(p + gw, c - gh), rgba, u + du, v + dv),
                          Corner(at(p + gw, c), rgba, u + du, v)});
      }
      p += advance;
    }
    c -= std::trunc(pitch);
  }
  // Counts the lines from startLine to the end, including those left out for lying outside the
  // box.
  if (drawnLines != nullptr) *drawnLines = std::max(lines - from, 0);
  if (additive) device.SetAdditiveBlend(true);
  if (!batch_.empty()) device.DrawQuads(*material_, batch_, false);
  if (additive) device.SetAdditiveBlend(false);
  return LineAdvance(text, 0, ends[0], sx);
}

}  // namespace qv
