// A menu font as the 3D menus and the board's labels load one: its glyph
// table (".off") and its TGA picture. The input is the table's length (four
// bytes, little-endian), the table, then the picture. A font that loads is
// measured and drawn with every flag on the recording device.
#include "anim3d/font.h"
#include "fuzz_entry.h"
#include "render3d/render_device.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::size_t length =
      data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<std::size_t>(data[3]) << 24);
  const std::string_view rest = FuzzText(data + 4, size - 4);
  const std::string_view table = rest.substr(0, std::min(length, rest.size()));
  const std::string_view picture = rest.substr(table.size());
  qv::GlyphTable glyphs;
  if (qv::ReadGlyphTable(table, glyphs)) {
    for (const qv::GlyphRecord& r : glyphs.records) {
      FuzzCheck(r.code >= 32);
      FuzzCheck(r.cell.width >= 0 && r.cell.width <= qv::kFontMaxGlyphSide);
      FuzzCheck(r.cell.height >= 0 && r.cell.height <= qv::kFontMaxGlyphSide);
    }
  }
  qv::CFontTGA font{""};
  if (!font.LoadBytes("fuzz font", picture, table)) return 0;
  qv::r3d::RecordingDevice device;
  qv::r3d::Camera camera;
  camera.viewWidth = 640;
  camera.viewHeight = 480;
  // The table's own bytes make a text with every code in it.
  const std::string_view text = table.substr(0, 300);
  for (const std::uint16_t flags : {0x00, 0x05, 0x0A, 0x10, 0x20, 0x100, 0x11F}) {
    for (const float width : {0.0f, 3.0f, 200.0f}) {
      int lines = 0, drawn = 0;
      font.DrawText(device, camera, 10, 400, width, 300, text, flags, 0x80FF40C0, 1.5f, 0.75f,
                    flags == 0x05, &lines, &drawn, 0);
      FuzzCheck(lines >= 1 && lines <= qv::kFontMaxLines);
      FuzzCheck(drawn >= 0 && drawn <= lines);
      font.DrawText3D(device, {}, {1, 0, 0}, {0, 0, 1}, width, 100, 0.1f, 0.1f, text, flags, 0xFF,
                      1, 1, false, &lines, &drawn, 2);
      FuzzCheck(lines >= 1 && lines <= qv::kFontMaxLines);
    }
  }
  FuzzCheck(device.quads.size() <= 42 * text.size());
  font.MeasureText(text, 2.5f);
  font.MeasureWord(text, -1);
  return 0;
}
