// Truevision TGA pictures as the 3D board's content uses them: the arrow
// textures of DAT/ARW, the marks of DAT/MG, the piece icons of DAT/ICO, the
// fonts and any texture a set's scene file carries. Headless: the reader turns
// the bytes into RGBA rows, top row first, whatever the file's origin; the
// writer makes the files the content tools ship.
//
// Read: image types 2 (true colour), 3 (grey), 10 and 11 (their run-length
// forms), at 15, 16, 24 or 32 bits per pixel (8 for grey), any origin; the
// image ID and a colour map stored with a true-colour picture are skipped.
// Colour-mapped pictures are refused. Every length is checked against the
// bytes given before anything is allocated or read; a run that overruns the
// picture or the file makes the file damaged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Pictures of more pixels than this, or wider or higher than 16384, are
// refused as damaged.
inline constexpr std::int64_t kTgaPixelMax = 64LL * 1024 * 1024;
inline constexpr int kTgaSideMax = 16384;

struct TgaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width x height x 4 bytes, top row first
  // 0xRRGGBBAA of a pixel; (x, y) must lie in the picture.
  std::uint32_t Pixel(int x, int y) const;
  void SetPixel(int x, int y, std::uint32_t rgba);
  bool operator==(const TgaImage&) const = default;
};

// A width x height picture, every pixel `fill` (0xRRGGBBAA); empty for sizes
// outside 1..kTgaSideMax or over kTgaPixelMax.
TgaImage MakeTgaImage(int width, int height, std::uint32_t fill = 0);

// False (and an error text) for a damaged, foreign or unsupported file; `out`
// is then left as it was.
bool ReadTga(std::string_view bytes, TgaImage& out, std::string* error = nullptr);

// A 32-bit file with its origin at the top left, run-length coded when `rle`;
// empty for a picture whose size and bytes do not agree.
std::string WriteTga(const TgaImage& image, bool rle = false);

// The texture coordinates of one cell of a sprite sheet of cellWidth x
// cellHeight cells laid out in rows over a textureWidth x textureHeight
// texture: frame f sits in column f mod (textureWidth / cellWidth) and row
// f div that. False, and nothing to draw, when the texture is narrower or lower
// than one cell, a size is not positive, the frame is negative or its row
// lies below the texture.
struct SpriteCellUv {
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};
bool SpriteCell(int textureWidth, int textureHeight, int cellWidth, int cellHeight, int frame,
                SpriteCellUv& out);

}  // namespace qv
