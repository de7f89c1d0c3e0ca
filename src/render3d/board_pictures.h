// The pictures the 3D board lays on its squares and behind its scene, and the
// arithmetic that places them: the arrow styles and their three-part arrows
// (head, body, tail as flat quads on the board), the piece icon files, and the
// room background turned into a texture (stretched to power-of-two sides,
// its 24-bit rows turned from BGR into RGBA) with the texture coordinates of
// the view quad that shows it. Standard library only; the 3D board display
// loads the files and draws the quads.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "render3d/math3d.h"

namespace qv::r3d {

// --- arrows ---

inline constexpr int kArrowStyleCount = 19;
inline constexpr int kArrowErase = 20;  // the colour code of the eraser arrows

// The file stem of a style in DAT/ARW ("Pin" gives Pin_H.tga, Pin_B.tga and
// Pin_T.tga); "" outside 0..18.
const char* ArrowStyleName(int style);
// The style of an arrow's colour code; -1 for the codes drawn in the plain
// default colour (2, 4 and everything above 22).
int ArrowStyleOfCode(int code);
// Codes whose body picture repeats along the arrow instead of stretching.
bool ArrowBodyRepeats(int code);

inline constexpr float kArrowWidth = 0.75f;
inline constexpr float kArrowHeadLength = 2 * kArrowWidth;
inline constexpr float kArrowTailLength = kArrowWidth * 0.25f;
inline constexpr float kArrowBodyRepeat = 0.25f;

// One arrow as three quads lying in the plane of its two end points; each
// quad's corners in order with texture coordinates (0,0) (0,1) (1,1) (1,0),
// except that the body's v runs to `bodyV` at its far end.
struct ArrowQuads {
  std::array<Vec3, 4> head;
  std::array<Vec3, 4> body;
  std::array<Vec3, 4> tail;
  float bodyLength = 0;
  float bodyV = 1;
};
// The arrow from one square centre to another, kept `gapFrom` short of the
// start and `gapTo` short of the end (the room a figure takes there); the
// body shrinks to nothing before the head or tail do.
ArrowQuads MakeArrowQuads(const Vec3& from, const Vec3& to, float gapFrom, float gapTo,
                          bool bodyRepeats);

// The slots of an arrow table in drawing order: from the last slot to the
// first, every slot in use; of the eraser arrows only the lowest slot, drawn
// after all others. `colours[i]` < 0 marks slot i as unused.
std::vector<int> ArrowDrawOrder(const std::vector<int>& colours);

// --- piece icons ---

// The icon file of a figure index (0..11: pawn, rook, knight, bishop, queen,
// king, black before white) in icon set 0 or 1 ("Rook_W.tga", "Rook_W_p.tga");
// "" outside the tables.
std::string PieceIconFile(int set, int figureIndex);

// --- the room background ---

// The side a background texture takes: a power-of-two side stays, any other
// becomes the next power of two; both sides grow when either must, and each
// stays within maxSide.
void BackgroundTextureSize(int width, int height, int maxSide, int& outWidth, int& outHeight);

struct BackgroundTexture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // top row first, alpha 255
};
// A picture given as 24-bit BGR rows (top row first, each `stride` bytes)
// stretched onto the texture size above; empty for a picture of no extent, a
// stride too short for its rows or fewer bytes than its rows need.
BackgroundTexture MakeBackgroundTexture(const std::uint8_t* bgr, std::size_t size, int width,
                                        int height, int stride, int maxSide);

// The texture coordinates of the view quad (corners top left, top right,
// bottom right, bottom left in view pixels): u runs 0..u1 left to right, v
// from vTop to vBottom. A texture of at least 512 x 512 is stretched over the
// view; a smaller picture repeats at its own pixel size. A menu bar of
// menuHeight pixels over the view moves the picture up by that much.
struct BackgroundUv {
  float u1 = 1;
  float vTop = 0;
  float vBottom = 1;
};
BackgroundUv BackgroundQuadUv(int pictureWidth, int pictureHeight, int textureWidth,
                              int textureHeight, int viewWidth, int viewHeight, int menuHeight);

}  // namespace qv::r3d
