/*
 * Turns small integer codes and picture sizes into what the 3D board draws with: file names, arrow
 * corners, a slot order, and a background texture with its coordinates. Nothing is kept between
 * calls. MakeBackgroundTexture takes its sides from BackgroundTextureSize, and it is those sides,
 * not the picture's own, by which BackgroundQuadUv chooses between stretching and repeating.
 */
#include "render3d/board_pictures.h"

#include <algorithm>
#include <cmath>

namespace qv::r3d {

namespace {

// The style of each colour code 0..22 (-1: the plain default colour).
constexpr int kStyleOfCode[] = {5, 2, -1, 2,  -1, 2,  1,  0,  4,  3,  6, 7,
                                8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 17};

constexpr const char* kFigureNames[] = {"Pawn", "Rook", "Knight", "Bishop", "Queen", "King"};

// The largest power of two not above n (n >= 1).
int PowerOfTwoAtMost(int n) {
  int p = 1;
  // Comparing with n / 2 keeps the shift from passing n, so it cannot overflow: for n = 300, p
  // stops at 256, which is above 150.
  while (p <= n / 2)
    p <<= 1;
  return p;
}

bool IsPowerOfTwo(int n) {
  return n > 0 && (n & (n - 1)) == 0;
}

}  // namespace

const char* ArrowStyleName(int style) {
  static const char* const kNames[kArrowStyleCount] = {
      "White",        "Black",       "Legal",       "Capture",      "Capture_Thick",
      "Pin",          "Check",       "Check_Thick", "Black_Thick",  "Legal_Thick",
      "Pin_Thick",    "White_Thick", "Yellow",      "Yellow_Thick", "Skewer",
      "Skewer_Thick", "Erase",       "Defense",     "Defense_Thick"};
  return style >= 0 && style < kArrowStyleCount ? kNames[style] : "";
}

int ArrowStyleOfCode(int code) {
  if (code < 0 || code >= static_cast<int>(std::size(kStyleOfCode))) return -1;
  return kStyleOfCode[code];
}

bool ArrowBodyRepeats(int code) {
  return code == 0 || code == 14;
}

ArrowQuads MakeArrowQuads(const Vec3& from, const Vec3& to, float gapFrom, float gapTo,
                          bool bodyRepeats) {
  ArrowQuads q;
  Vec3 dir;
  Vec3Sub(dir, to, from);
  const float length = std::sqrt(Dot(dir, dir));
  Normalize(dir);
  const float w = kArrowWidth, head = kArrowHeadLength, tail = kArrowTailLength;
  // From x = 0 to x = 4 without gaps the body takes 4 - 1.5 - 0.1875 = 2.3125, and a repeating
  // picture runs v to 9.25. When the clamp holds the body at 0, head and tail keep their lengths,
  // so the tail reaches back past the start gap.
  q.bodyLength = std::max(0.0f, length - head - tail - gapFrom - gapTo);
  q.bodyV = bodyRepeats ? q.bodyLength / kArrowBodyRepeat : 1;
  // The direction turned a quarter in the x-z plane; for a level arrow it is a unit vector across
  // it, so w is the true width.
  const Vec3 side{dir.z, dir.y, -dir.x};
  const auto along = [](const Vec3& p, const Vec3& v, float k) {
    return Vec3{p.x + v.x * k, p.y + v.y * k, p.z + v.z * k};
  };
  // The head's tip edge lies at the end point, the tail's end at the start.
  q.head[0] = along(along(to, dir, -gapTo), side, -w / 2);
  q.head[1] = along(q.head[0], dir, -head);
  q.head[2] = along(q.head[1], side, w);
  q.head[3] = along(q.head[2], dir, head);
  q.body[0] = q.head[1];
  q.body[1] = along(q.body[0], dir, -q.bodyLength);
  q.body[2] = along(q.body[1], side, w);
  q.body[3] = q.head[2];
  q.tail[0] = q.body[1];
  q.tail[1] = along(q.tail[0], dir, -tail);
  q.tail[2] = along(q.tail[1], side, w);
  q.tail[3] = q.body[2];
  return q;
}

std::vector<int> ArrowDrawOrder(const std::vector<int>& colours) {
  std::vector<int> order;
  int eraser = -1;
  // Colours {3, 20, -1, 20, 5} give slots 4, 0, 1: slot 2 is unused and slot 3 is an eraser above
  // the lowest one.
  for (int i = static_cast<int>(colours.size()) - 1; i >= 0; --i) {
    const int colour = colours[static_cast<std::size_t>(i)];
    if (colour < 0) continue;
    if (colour == kArrowErase)
      eraser = i;  // the walk goes down, so the last one met is the lowest
    else
      order.push_back(i);
  }
  if (eraser >= 0) order.push_back(eraser);
  return order;
}

std::string PieceIconFile(int set, int figureIndex) {
  if (set < 0 || set > 1 || figureIndex < 0 || figureIndex > 11) return {};
  const int kind = figureIndex / 2;
  std::string name = std::string(kFigureNames[kind]) + ((figureIndex & 1) != 0 ? "_W" : "_B");
  // The second set has its own rook, knight, bishop and queen.
  if (set == 1 && kind >= 1 && kind <= 4) name += "_p";
  return name + ".tga";
}

void BackgroundTextureSize(int width, int height, int maxSide, int& outWidth, int& outHeight) {
  outWidth = width;
  outHeight = height;
  if (width <= 0 || height <= 0 || (IsPowerOfTwo(width) && IsPowerOfTwo(height))) return;
  // Both sides go one power of two past the largest one they hold, so a side
  // that was a power of two already doubles with the other.
  outWidth = std::min(PowerOfTwoAtMost(width) * 2, maxSide);
  outHeight = std::min(PowerOfTwoAtMost(height) * 2, maxSide);
}

BackgroundTexture MakeBackgroundTexture(const std::uint8_t* bgr, std::size_t size, int width,
                                        int height, int stride, int maxSide) {
  BackgroundTexture out;
  if (bgr == nullptr || width <= 0 || height <= 0 || maxSide <= 0 ||
      static_cast<std::int64_t>(stride) < static_cast<std::int64_t>(width) * 3)
    return out;
  // The last row needs only its pixels, not the padding up to a full stride. The sum runs in 64
  // bits so that large sides cannot wrap round and pass the test.
  if (static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(height - 1) +
          static_cast<std::uint64_t>(width) * 3 >
      size)
    return out;
  int w = 0, h = 0;
  BackgroundTextureSize(width, height, maxSide, w, h);
  out.width = w;
  out.height = h;
  out.rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  for (int y = 0; y < h; ++y) {
    // Takes the source row at or just before the scaled position: with 300 rows stretched to 512,
    // y = 511 reads row 299, so the index stays below height.
    const int sy = static_cast<int>(static_cast<std::int64_t>(y) * height / h);
    const std::uint8_t* row = bgr + static_cast<std::size_t>(sy) * static_cast<std::size_t>(stride);
    std::uint8_t* dst =
        out.rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 4;
    for (int x = 0; x < w; ++x) {
      const int sx = static_cast<int>(static_cast<std::int64_t>(x) * width / w);
      const std::uint8_t* p = row + static_cast<std::size_t>(sx) * 3;
      dst[0] = p[2];
      dst[1] = p[1];
      dst[2] = p[0];
      dst[3] = 255;
      dst += 4;
    }
  }
  return out;
}

BackgroundUv BackgroundQuadUv(int pictureWidth, int pictureHeight, int textureWidth,
                              int textureHeight, int viewWidth, int viewHeight, int menuHeight) {
  BackgroundUv uv;
  if (pictureWidth <= 0 || pictureHeight <= 0 || viewWidth <= 0 || viewHeight <= 0) return uv;
  const float m = static_cast<float>(menuHeight);
  // The texture decides, not the picture: a 400 x 400 picture in a 512 x 512 texture is stretched.
  if (textureWidth >= 512 && textureHeight >= 512) {
    uv.u1 = 1;
    uv.vBottom = -m / static_cast<float>(viewHeight);
    uv.vTop = -1;
    return uv;
  }
  const float sv = static_cast<float>(viewHeight) / static_cast<float>(pictureHeight);
  uv.u1 = static_cast<float>(viewWidth) / static_cast<float>(pictureWidth);
  // For a picture 256 pixels high, a view of 600 and a menu of 20, sv is 2.34375, vBottom is 3 -
  // 0.078125 = 2.921875 and vTop is 0.578125. The span is sv whatever the menu, so one picture row
  // covers one view pixel.
  uv.vBottom = std::ceil(sv) - m / static_cast<float>(pictureHeight);
  uv.vTop = uv.vBottom - sv;
  return uv;
}

}  // namespace qv::r3d
