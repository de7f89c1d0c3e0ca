/*
 * Computes small pictures in memory from formulas alone and keeps no state between calls. Cursor
 * marks, shadows and arrow parts hand Paint a function of position, which it runs at each pixel
 * centre before packing the colour. Those functions mostly measure a distance to a shape, turn it
 * into coverage with Band or Smooth, and let Inked colour it. Board surfaces go another way:
 * SurfacePicture samples noise at positions set by its caller, so neighbouring patches can
 * continue one pattern.
 */
#include "set_textures.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace qv::sets3d {

namespace {

constexpr float kPi = 3.14159265f;

// Works below zero too: -0.25 gives 0.75, where dropping the whole part would leave -0.25.
float Frac(float v) {
  return v - std::floor(v);
}

// Gives 0 up to e0 and 1 from e1 on, level at both ends; e0 and e1 must differ. A quarter of the
// way yields 0.156, halfway 0.5.
float Smooth(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// A repeatable pseudo-random value in 0..1 for a lattice point.
float Hash(int x, int y, std::uint32_t seed) {
  // Unsigned arithmetic wraps round, so negative lattice points work as well.
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                    static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  // 24 bits fit a float exactly, so the result stays below 1.
  return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0x1000000);
}

float ValueNoise(float x, float y, std::uint32_t seed) {
  // A plain cast would send -0.5 and 0.5 to the same cell; floor gives -1 and 0. Neighbouring
  // cells share their corner values, so the noise meets at the border without a step.
  const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  const float fx = Smooth(0, 1, x - static_cast<float>(ix));
  const float fy = Smooth(0, 1, y - static_cast<float>(iy));
  const float a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed);
  const float c = Hash(ix, iy + 1, seed), d = Hash(ix + 1, iy + 1, seed);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Noise summed over four octaves, 0..1.
float Fbm(float x, float y, std::uint32_t seed) {
  float sum = 0, weight = 0.5f, total = 0;
  for (int octave = 0; octave < 4; ++octave) {
    sum += weight * ValueNoise(x, y, seed + static_cast<std::uint32_t>(octave) * 101u);
    total += weight;
    x *= 2.03f;
    y *= 2.03f;
    weight *= 0.5f;
  }
  // The weights 0.5, 0.25, 0.125 and 0.0625 add up to 0.9375; dividing by that brings the range
  // back to 0..1.
  return sum / total;
}

struct Colour {
  float r, g, b, a;
};

// Red sits in the top byte and alpha in the lowest, the order Pack writes.
Colour Unpack(std::uint32_t c) {
  return {static_cast<float>(c >> 24) / 255, static_cast<float>((c >> 16) & 0xFF) / 255,
          static_cast<float>((c >> 8) & 0xFF) / 255, static_cast<float>(c & 0xFF) / 255};
}

std::uint32_t Pack(const Colour& c) {
  // Clamped first, as a value above 1 would spill into the next channel. 0.5 becomes 127.5 and
  // rounds to 128.
  auto byte = [](float v) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
  };
  return (byte(c.r) << 24) | (byte(c.g) << 16) | (byte(c.b) << 8) | byte(c.a);
}

// Alpha is blended as well. t is not clamped here, so callers have to keep it in 0..1.
Colour Mix(const Colour& a, const Colour& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

// A picture from a function of the pixel centre in -1..1 (y down).
TgaImage Paint(int width, int height, const std::function<Colour(float, float)>& at) {
  TgaImage image = MakeTgaImage(width, height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The half pixel makes the range symmetric: 64 pixels run from -0.984 to 0.984. Both axes
      // span -1..1 whatever the size, so a picture that is not square stretches its shapes.
      const float nx = (static_cast<float>(x) + 0.5f) / static_cast<float>(width) * 2 - 1;
      const float ny = (static_cast<float>(y) + 0.5f) / static_cast<float>(height) * 2 - 1;
      image.SetPixel(x, y, Pack(at(nx, ny)));
    }
  return image;
}

// Coverage of a band |d| < half with a soft edge a pixel or two wide.
float Band(float d, float half, float soft = 0.06f) {
  // Coverage is one half at |d| = half. When half is smaller than soft, even the middle stays
  // below 1: a half of 0.14 / 3 reaches about 0.97.
  return 1 - Smooth(half - soft, half + soft, std::fabs(d));
}

// A colour over transparency with coverage `c`, with a darker rim.
Colour Inked(const Colour& colour, float coverage, float inner) {
  const Colour rim{colour.r * 0.35f, colour.g * 0.35f, colour.b * 0.35f, 1};
  Colour c = Mix(rim, colour, inner);
  // Replaces the alpha that Mix blended, so the rim is as opaque as the fill.
  c.a = coverage * colour.a;
  return c;
}

}  // namespace

TgaImage SurfacePicture(const Surface& s, int size, float x0, float y0, float side) {
  const Colour base = Unpack(s.base), grain = Unpack(s.grain);
  TgaImage image = MakeTgaImage(size, size, 0);
  for (int py = 0; py < size; ++py)
    for (int px = 0; px < size; ++px) {
      // A patch that starts at x0 + side goes on where this one stops.
      const float x = x0 + side * (static_cast<float>(px) + 0.5f) / static_cast<float>(size);
      const float y = y0 + side * (static_cast<float>(py) + 0.5f) / static_cast<float>(size);
      Colour c{};
      if (s.kind == Surface::kWood) {
        // Rings along x, bent by slow noise; fine streaks across them.
        const float bend = Fbm(x * 1.5f, y * 6.0f, s.seed) * 2.2f;
        const float ring = Frac(y * s.scale * 6 + bend + 0.15f * std::sin(x * 5.0f));
        // Rises up to 0.9 and is back at 0 by 1, where Frac jumps, so the jump leaves no hard
        // line.
        const float late = Smooth(0.55f, 0.9f, ring) * (1 - Smooth(0.9f, 1.0f, ring));
        // y is scaled 30 times more than x, which draws the noise out into thin lines along x; the
        // shifted seed makes it differ from the bend.
        const float streak = Fbm(x * 3.0f, y * 90.0f, s.seed + 7) - 0.5f;
        c = Mix(base, grain, std::clamp(late * 0.8f + streak * 0.35f, 0.0f, 1.0f));
      } else {
        // Veins where a turbulent sine wave crosses zero.
        const float turbulence = Fbm(x * 4.0f, y * 4.0f, s.seed) * 2 - 1;
        const float wave = std::sin((x * 0.8f + y * 0.45f) * s.scale * 2 * kPi + turbulence * 4.5f);
        // The power narrows the veins: a wave of 0 gives 1, 0.1 gives 0.48 and 0.5 less than 0.01.
        const float vein = std::pow(1 - std::fabs(wave), 7.0f);
        const float cloud = Fbm(x * 9.0f, y * 9.0f, s.seed + 3) - 0.5f;
        c = Mix(base, grain, std::clamp(vein + cloud * 0.25f, 0.0f, 1.0f));
      }
      c.a = 1;
      image.SetPixel(px, py, Pack(c));
    }
  return image;
}

TgaImage CursorPicture(int material) {
  constexpr int kSide = 64;
  const Colour green{0.25f, 0.9f, 0.3f, 0.85f}, yellow{1.0f, 0.9f, 0.2f, 0.85f};
  const Colour blue{0.25f, 0.5f, 1.0f, 0.85f}, red{1.0f, 0.25f, 0.2f, 0.85f};
  const Colour white{1, 1, 1, 0.7f}, orange{1.0f, 0.55f, 0.1f, 0.85f};
  const Colour cyan{0.2f, 0.85f, 0.95f, 0.45f};
  // A square frame just inside the square's edge.
  auto frame = [](const Colour& colour, float width) {
    return [colour, width](float x, float y) {
      // The larger of the two distances is constant along a square. For a width of 0.14 the band
      // is centred at 0.85, with half coverage at 0.78 and 0.92.
      const float edge = std::max(std::fabs(x), std::fabs(y));
      return Inked(colour, Band(edge - (0.92f - width / 2), width / 2),
                   Band(edge - 0.92f + width / 2, width / 3));
    };
  };
  // Here width counts to each side of the radius, so the red ring covers about 0.61 to 0.79.
  auto ring = [](const Colour& colour, float radius, float width) {
    return [=](float x, float y) {
      const float d = std::hypot(x, y);
      return Inked(colour, Band(d - radius, width), Band(d - radius, width * 0.6f));
    };
  };
  // A radius of 0.3 is solid up to 0.24 and gone at 0.34; the fill starts to darken towards the
  // rim at half the radius.
  auto dot = [](const Colour& colour, float radius) {
    return [=](float x, float y) {
      const float d = std::hypot(x, y);
      return Inked(colour, 1 - Smooth(radius - 0.06f, radius + 0.04f, d),
                   1 - Smooth(radius * 0.5f, radius, d));
    };
  };
  // Corner brackets, `corners` of them (1..4) from the top left clockwise.
  auto brackets = [](const Colour& colour, int corners) {
    return [=](float x, float y) {
      float cover = 0;
      const float sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};
      for (int i = 0; i < corners; ++i) {
        // Mirroring brings each corner to the top left, so one test serves all four.
        const float cx = x * sx[i], cy = y * sy[i];  // the corner at (-0.85, -0.85)
        const bool inCorner = cx < -0.45f && cy < -0.45f;
        if (!inCorner) continue;
        // The nearer of two lines at -0.82 makes the bracket's two arms; the limit of -0.45 cuts
        // them off.
        const float edge = std::min(std::fabs(cx + 0.82f), std::fabs(cy + 0.82f));
        cover = std::max(cover, Band(edge, 0.08f));
      }
      return Inked(colour, cover, cover);
    };
  };
  switch (material) {
    case 0:
      return Paint(kSide, kSide, dot(green, 0.3f));
    case 1:
      return Paint(kSide, kSide, frame(yellow, 0.14f));
    case 2:
      return Paint(kSide, kSide, frame(blue, 0.14f));
    case 3:
      return Paint(kSide, kSide, frame(Colour{1, 1, 1, 0.55f}, 0.12f));
    case 4:
      return Paint(kSide, kSide, frame(white, 0.12f));
    case 5:
      return Paint(kSide, kSide, ring(red, 0.7f, 0.09f));
    case 6: {
      // 16 frames of 32 x 32 in four rows: a bright arc turning once round.
      TgaImage sheet = MakeTgaImage(128, 128, 0);
      for (int frameIndex = 0; frameIndex < 16; ++frameIndex) {
        const float turn = static_cast<float>(frameIndex) / 16 * 2 * kPi;
        // turn is held by reference, which works because Paint has finished with the function when
        // it returns.
        const TgaImage cell = Paint(32, 32, [&](float x, float y) {
          const float d = std::hypot(x, y);
          float a = std::atan2(y, x) - turn;
          // Brings the angle into 0..2 pi. The arc is brightest where it is 0 and fades over the
          // full circle to a quarter of that.
          a = a - 2 * kPi * std::floor(a / (2 * kPi));
          const float tail = 1 - a / (2 * kPi);
          return Inked(yellow, Band(d - 0.72f, 0.12f) * (0.25f + 0.75f * tail * tail), 1);
        });
        // Frame 5 lands in column 1 of row 1, with its first pixel at (32, 32).
        for (int y = 0; y < 32; ++y)
          for (int x = 0; x < 32; ++x)
            sheet.SetPixel((frameIndex % 4) * 32 + x, (frameIndex / 4) * 32 + y, cell.Pixel(x, y));
      }
      return sheet;
    }
    case 7:
      return Paint(kSide, kSide, brackets(green, 4));
    case 8:
      return Paint(kSide, kSide, brackets(red, 4));
    case 9:
      return Paint(kSide, kSide, brackets(blue, 4));
    case 10:
      return Paint(kSide, kSide, brackets(yellow, 4));
    case 11:
      return Paint(kSide, kSide, frame(orange, 0.14f));
    case 12:
      return Paint(kSide, kSide, [cyan](float x, float y) {
        const float edge = std::max(std::fabs(x), std::fabs(y));
        Colour c = cyan;
        c.a *= 1 - Smooth(0.9f, 0.98f, edge);
        return c;
      });
    default:  // 13, the target mark: a cross hair
      return Paint(kSide, kSide, [red](float x, float y) {
        const float d = std::hypot(x, y);
        // The cross shows only between about 0.2 and 0.8 from the centre, leaving the middle open.
        // Taking the larger of ring and cross keeps their crossings from adding up.
        const float cover = std::max(Band(d - 0.5f, 0.07f),
                                     std::min(Band(x, 0.06f) + Band(y, 0.06f), 1.0f) *
                                         (1 - Smooth(0.75f, 0.8f, d)) * Smooth(0.2f, 0.25f, d));
        return Inked(red, cover, cover);
      });
  }
}

TgaImage ShadowPicture(int index) {
  // Index 0 gives 0.55 and index 5 gives 0.95, still inside the picture; index 6 would reach 1.03,
  // past its edge.
  const float radius = 0.55f + 0.08f * static_cast<float>(index);
  return Paint(64, 64, [radius](float x, float y) {
    const float d = std::hypot(x, y) / radius;
    return Colour{0, 0, 0, 0.6f * (1 - Smooth(0.3f, 1.0f, d))};
  });
}

TgaImage TableShadowPicture() {
  return Paint(64, 64, [](float x, float y) {
    // Measures distance as a square, and the shadow fades to nothing by the border.
    const float edge = std::max(std::fabs(x), std::fabs(y));
    return Colour{0, 0, 0, 0.55f * (1 - Smooth(0.6f, 1.0f, edge))};
  });
}

// ArrowPicture reads colour and thickness from these names, so a changed name or order changes the
// pictures too.
const char* ArrowStyleName(int style) {
  static const char* const kNames[kArrowStyles] = {
      "White",        "Black",       "Legal",       "Capture",      "Capture_Thick",
      "Pin",          "Check",       "Check_Thick", "Black_Thick",  "Legal_Thick",
      "Pin_Thick",    "White_Thick", "Yellow",      "Yellow_Thick", "Skewer",
      "Skewer_Thick", "Erase",       "Defense",     "Defense_Thick"};
  return style >= 0 && style < kArrowStyles ? kNames[style] : "";
}

TgaImage ArrowPicture(int style, int part) {
  const std::string name = ArrowStyleName(style);
  const bool thick = name.find("_Thick") != std::string::npos;
  // The suffix has six characters: Capture_Thick becomes Capture and shares its colour.
  const std::string family = thick ? name.substr(0, name.size() - 6) : name;
  // White has no line of its own below and keeps this colour.
  Colour colour{0.9f, 0.9f, 0.9f, 0.85f};
  if (family == "Black") colour = {0.15f, 0.15f, 0.15f, 0.85f};
  if (family == "Legal") colour = {0.2f, 0.8f, 0.3f, 0.8f};
  if (family == "Capture") colour = {0.9f, 0.2f, 0.15f, 0.85f};
  if (family == "Pin") colour = {1.0f, 0.55f, 0.1f, 0.85f};
  if (family == "Check") colour = {0.85f, 0.2f, 0.85f, 0.85f};
  if (family == "Yellow") colour = {1.0f, 0.9f, 0.2f, 0.85f};
  if (family == "Skewer") colour = {0.15f, 0.8f, 0.9f, 0.85f};
  if (family == "Erase") colour = {0.55f, 0.55f, 0.55f, 0.55f};
  if (family == "Defense") colour = {0.25f, 0.45f, 1.0f, 0.85f};
  const float half = thick ? 0.62f : 0.4f;  // the body's half width, of the picture's half width
  // Affects the body alone; head and tail of a pin arrow stay solid.
  const bool dashed = family == "Pin";
  switch (part) {
    case 0:  // head: the tip at the top row, the full width at the bottom
      return Paint(64, 64, [=](float x, float y) {
        const float v = (y + 1) / 2;  // 0 at the tip
        const float width = 0.96f * v;
        // At the tip a band of no width would still give half coverage, so the Smooth factor fades
        // it in over the first 0.06.
        const float cover = Band(x, width, 0.05f) * Smooth(0.0f, 0.06f, v);
        return Inked(colour, cover, Band(x, width - 0.12f, 0.05f));
      });
    case 1:  // body: a stripe along v; the pin styles dash it
      return Paint(64, 64, [=](float x, float y) {
        float cover = Band(x, half, 0.05f);
        // Leaves one dash between about v = 0.2 and 0.8, with a gap at both ends.
        if (dashed) cover *= Band((y + 1) / 2 - 0.5f, 0.3f, 0.08f);
        return Inked(colour, cover, Band(x, half - 0.12f, 0.05f));
      });
    default:  // tail: the stripe rounded off at the bottom row
      return Paint(64, 32, [=](float x, float y) {
        const float v = (y + 1) / 2;
        // Down to v = 0.4 the tail is a plain stripe as wide as the body. Below that the distance
        // grows, to half of `half` at v = 0.7 and all of it at the bottom, so hypot narrows the
        // stripe into a round end.
        const float along = v < 0.4f ? 0 : (v - 0.4f) / 0.6f * half;
        const float d = std::hypot(x, along);
        return Inked(colour, Band(d, half, 0.05f), Band(d, half - 0.12f, 0.05f));
      });
  }
}

}  // namespace qv::sets3d
