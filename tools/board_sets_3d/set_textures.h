// The pictures of the generated 3D sets, all computed here: wood and stone
// from value noise, the square markers, shadows and the arrows of DAT/ARW.
// Pictures are RGBA rows, top row first (TgaImage); the same seed always gives
// the same picture.
#pragma once

#include <cstdint>
#include <string>

#include "render3d/tga_image.h"

namespace qv::sets3d {

struct Surface {
  enum Kind { kWood, kMarble } kind = kWood;
  std::uint32_t base = 0;   // 0xRRGGBBAA
  std::uint32_t grain = 0;  // rings or veins
  std::uint32_t seed = 1;
  float scale = 1.0f;  // rings or veins across the picture
};

// A size x size picture of the surface; with `window` the part (x0, y0, side)
// of the surface's own 1 x 1 plane, so crops of one surface fit together.
TgaImage SurfacePicture(const Surface& surface, int size, float x0 = 0, float y0 = 0,
                        float side = 1);

// The 14 marker pictures of the "Cursors" object by material index.
TgaImage CursorPicture(int material);
// The six soft round shadows of the "Shadow" object, widest last.
TgaImage ShadowPicture(int index);
// The soft shadow the board casts on the table under it.
TgaImage TableShadowPicture();
// The file letters and rank digits "abcdefgh12345678" in one row of cells.
inline constexpr int kLetterCell = 32;

// The 19 arrow styles of DAT/ARW by style number, and their three pictures:
// part 0 head (tip at the top row), 1 body, 2 tail (joining the body at the
// top row).
inline constexpr int kArrowStyles = 19;
const char* ArrowStyleName(int style);
TgaImage ArrowPicture(int style, int part);

}  // namespace qv::sets3d
