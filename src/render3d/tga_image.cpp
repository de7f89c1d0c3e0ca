/*
 * Reads and writes TGA pictures held in memory, and works out where a sprite's cell lies in a
 * texture. ReadTga checks the header and sizes before it allocates, then turns each stored pixel
 * into 0xRRGGBBAA and places it so that row 0 is the top. WriteTga goes the other way, with 32-bit
 * pixels, raw or run-length packed. Pixel and SetPixel do no range checks, so callers keep x and y
 * inside the picture.
 */
#include "render3d/tga_image.h"

#include <cstddef>

namespace qv {

namespace {

constexpr std::size_t kHeaderSize = 18;

bool Fail(std::string* error, const char* text) {
  if (error != nullptr) *error = text;
  return false;
}

// The cast matters where char is signed: byte 0x80 would otherwise widen to a negative number. The
// position isn't checked, so ReadTga tests the header length before its first call.
unsigned U8(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]);
}

unsigned U16(std::string_view bytes, std::size_t at) {
  return U8(bytes, at) | (U8(bytes, at + 1) << 8);
}

void PutU16(std::string& out, unsigned v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

bool SizeFits(int width, int height) {
  return width >= 1 && height >= 1 && width <= kTgaSideMax && height <= kTgaSideMax &&
         static_cast<std::int64_t>(width) * height <= kTgaPixelMax;
}

// One stored pixel as 0xRRGGBBAA; `alphaBits` from the descriptor says whether
// the spare bits are alpha at all.
std::uint32_t DecodePixel(const unsigned char* p, unsigned depth, unsigned alphaBits) {
  auto rgba = [](unsigned r, unsigned g, unsigned b, unsigned a) {
    return (static_cast<std::uint32_t>(r) << 24) | (static_cast<std::uint32_t>(g) << 16) |
           (static_cast<std::uint32_t>(b) << 8) | a;
  };
  switch (depth) {
    case 8:
      return rgba(p[0], p[0], p[0], 255);
    case 15:
    case 16: {
      // From the top: one spare bit, then five each of red, green and blue. 0x7C00 gives red 255
      // and the others 0.
      const unsigned v = p[0] | (p[1] << 8);
      // Five bits widened so that 31 gives 255.
      auto wide = [](unsigned five) { return (five << 3) | (five >> 2); };
      // The top bit counts as alpha only in 16-bit pixels whose descriptor claims alpha bits;
      // otherwise the pixel is opaque.
      const unsigned alpha = depth == 16 && alphaBits > 0 ? ((v & 0x8000) ? 255 : 0) : 255;
      return rgba(wide((v >> 10) & 31), wide((v >> 5) & 31), wide(v & 31), alpha);
    }
    case 24:
      return rgba(p[2], p[1], p[0], 255);
    default:  // 32
      return rgba(p[2], p[1], p[0], alphaBits > 0 ? p[3] : 255);
  }
}

}  // namespace

std::uint32_t TgaImage::Pixel(int x, int y) const {
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                          static_cast<std::size_t>(x)) *
                         4;
  return (static_cast<std::uint32_t>(rgba[at]) << 24) |
         (static_cast<std::uint32_t>(rgba[at + 1]) << 16) |
         (static_cast<std::uint32_t>(rgba[at + 2]) << 8) | rgba[at + 3];
}

void TgaImage::SetPixel(int x, int y, std::uint32_t value) {
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                          static_cast<std::size_t>(x)) *
                         4;
  rgba[at] = static_cast<std::uint8_t>(value >> 24);
  rgba[at + 1] = static_cast<std::uint8_t>(value >> 16);
  rgba[at + 2] = static_cast<std::uint8_t>(value >> 8);
  rgba[at + 3] = static_cast<std::uint8_t>(value);
}

TgaImage MakeTgaImage(int width, int height, std::uint32_t fill) {
  TgaImage image;
  // A bad size gives back a default-made image, with no pixels allocated.
  if (!SizeFits(width, height)) return image;
  image.width = width;
  image.height = height;
  image.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.SetPixel(x, y, fill);
  return image;
}

bool ReadTga(std::string_view bytes, TgaImage& out, std::string* error) {
  if (bytes.size() < kHeaderSize) return Fail(error, "truncated header");
  const unsigned idLength = U8(bytes, 0);
  const unsigned mapType = U8(bytes, 1);
  const unsigned type = U8(bytes, 2);
  const unsigned mapLength = U16(bytes, 5);
  const unsigned mapEntryBits = U8(bytes, 7);
  const int width = static_cast<int>(U16(bytes, 12));
  const int height = static_cast<int>(U16(bytes, 14));
  const unsigned depth = U8(bytes, 16);
  const unsigned descriptor = U8(bytes, 17);
  if (mapType > 1) return Fail(error, "not a TGA picture");
  if (type == 1 || type == 9) return Fail(error, "colour-mapped pictures are not supported");
  const bool grey = type == 3 || type == 11;
  const bool rle = type == 10 || type == 11;
  if (type != 2 && type != 3 && type != 10 && type != 11) return Fail(error, "unknown image type");
  if (grey ? depth != 8 : (depth != 15 && depth != 16 && depth != 24 && depth != 32))
    return Fail(error, "unsupported pixel depth");
  if (!SizeFits(width, height)) return Fail(error, "bad picture size");

  std::size_t pos = kHeaderSize + idLength;
  // A picture that doesn't use a colour map may still carry one, which is skipped. Entries round
  // up to whole bytes: 15 bits take (15 + 7) / 8 = 2.
  if (mapType == 1) pos += static_cast<std::size_t>(mapLength) * ((mapEntryBits + 7) / 8);
  if (pos > bytes.size()) return Fail(error, "truncated colour map");
  const std::size_t pixelBytes = (depth + 7) / 8;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // Compared before the pixels are allocated, so a short file claiming a huge size fails early.
  // For raw pixels this also covers the reads in the loop below. For runs it is only a lower
  // bound: 1280 pixels need at least 10 bytes.
  const std::size_t remaining = bytes.size() - pos;
  // A run packet gives at most 128 pixels, so a file can never describe more.
  if (rle ? count / 128 > remaining : count > remaining / pixelBytes)
    return Fail(error, "truncated pixels");

  const unsigned alphaBits = descriptor & 0x0F;
  const bool rightToLeft = (descriptor & 0x10) != 0;
  const bool topDown = (descriptor & 0x20) != 0;
  TgaImage image;
  image.width = width;
  image.height = height;
  image.rgba.resize(count * 4);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t done = 0;
  // done counts pixels in file order. In a 4 x 3 picture, done = 1 is row 0, column 1: it lands at
  // y = 2 when stored bottom-up, and at x = 2 when stored right to left.
  auto place = [&](std::uint32_t value) {
    const int row = static_cast<int>(done / static_cast<std::size_t>(width));
    const int column = static_cast<int>(done % static_cast<std::size_t>(width));
    image.SetPixel(rightToLeft ? width - 1 - column : column, topDown ? row : height - 1 - row,
                   value);
    ++done;
  };
  if (!rle) {
    for (std::size_t i = 0; i < count; ++i, pos += pixelBytes)
      place(DecodePixel(data + pos, depth, alphaBits));
  } else {
    while (done < count) {
      if (pos >= bytes.size()) return Fail(error, "truncated pixels");
      const unsigned packet = data[pos++];
      // The low seven bits hold the length less one, so 0x83 repeats one pixel 4 times and 0x03
      // brings 4 separate pixels.
      const std::size_t run = (packet & 0x7F) + 1;
      // Must come before the pixels are placed, or SetPixel would write past rgba. A run may cross
      // the end of a row, since place works from the running count.
      if (run > count - done) return Fail(error, "run past the picture");
      if (packet & 0x80) {
        if (bytes.size() - pos < pixelBytes) return Fail(error, "truncated pixels");
        const std::uint32_t value = DecodePixel(data + pos, depth, alphaBits);
        pos += pixelBytes;
        for (std::size_t i = 0; i < run; ++i)
          place(value);
      } else {
        if ((bytes.size() - pos) / pixelBytes < run) return Fail(error, "truncated pixels");
        for (std::size_t i = 0; i < run; ++i, pos += pixelBytes)
          place(DecodePixel(data + pos, depth, alphaBits));
      }
    }
  }
  // Only a fully decoded picture gets here, so after a failure the caller's image is unchanged.
  out = std::move(image);
  return true;
}

// Answers an empty string when the size is out of bounds or rgba doesn't match it.
std::string WriteTga(const TgaImage& image, bool rle) {
  if (!SizeFits(image.width, image.height) ||
      image.rgba.size() !=
          static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
    return {};
  std::string out(kHeaderSize, '\0');
  out[2] = static_cast<char>(rle ? 10 : 2);
  // Drops the last six zero bytes so that size, depth and descriptor can be appended in their
  // place: 12 + 2 + 2 + 1 + 1 = 18.
  out.resize(12);
  PutU16(out, static_cast<unsigned>(image.width));
  PutU16(out, static_cast<unsigned>(image.height));
  out.push_back(32);
  out.push_back(0x28);  // eight alpha bits, top row first
  auto put = [&out, &image](int x, int y) {
    const std::uint32_t v = image.Pixel(x, y);
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
    out.push_back(static_cast<char>((v >> 16) & 0xFF));
    out.push_back(static_cast<char>((v >> 24) & 0xFF));
    out.push_back(static_cast<char>(v & 0xFF));
  };
  for (int y = 0; y < image.height; ++y) {
    if (!rle) {
      for (int x = 0; x < image.width; ++x)
        put(x, y);
      continue;
    }
    // Packets never cross a row: equal neighbours form runs, the rest raw
    // packets, each at most 128 pixels.
    int x = 0;
    while (x < image.width) {
      int same = 1;
      while (x + same < image.width && same < 128 && image.Pixel(x + same, y) == image.Pixel(x, y))
        ++same;
      if (same > 1) {
        out.push_back(static_cast<char>(0x80 | (same - 1)));
        put(x, y);
        x += same;
        continue;
      }
      // A raw packet ends before a pixel that equals its right neighbour, leaving that pair for a
      // run. The row A B B C becomes 0x00 A, 0x81 B, 0x00 C.
      int raw = 1;
      while (x + raw < image.width && raw < 128 &&
             !(x + raw + 1 < image.width && image.Pixel(x + raw, y) == image.Pixel(x + raw + 1, y)))
        ++raw;
      out.push_back(static_cast<char>(raw - 1));
      for (int i = 0; i < raw; ++i)
        put(x + i, y);
      x += raw;
    }
  }
  return out;
}

bool SpriteCell(int textureWidth, int textureHeight, int cellWidth, int cellHeight, int frame,
                SpriteCellUv& out) {
  if (cellWidth <= 0 || cellHeight <= 0 || frame < 0) return false;
  // Also keeps columns at 1 or more, so the divisions by it below can't be by zero.
  if (textureWidth < cellWidth || textureHeight < cellHeight) return false;
  // Frames count left to right, then down, and leftover width too narrow for a cell is ignored. In
  // a 256 x 128 texture with 64 x 64 cells, frame 5 is column 1, row 1: u from 0.25 to 0.5, v from
  // 0.5 to 1.
  const int columns = textureWidth / cellWidth;
  const int column = frame % columns;
  const int row = frame / columns;
  // Frame 8 of that texture would be in row 2 and need a height of 3 * 64 = 192, more than 128, so
  // it fails and out stays as it was.
  if (static_cast<std::int64_t>(row + 1) * cellHeight > textureHeight) return false;
  const float w = static_cast<float>(textureWidth);
  const float h = static_cast<float>(textureHeight);
  out.u0 = static_cast<float>(column * cellWidth) / w;
  out.u1 = static_cast<float>((column + 1) * cellWidth) / w;
  out.v0 = static_cast<float>(row * cellHeight) / h;
  out.v1 = static_cast<float>((row + 1) * cellHeight) / h;
  return true;
}

}  // namespace qv
