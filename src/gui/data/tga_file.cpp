/*
 * Converts between targa bytes and QImage. Reading checks the header and the amount of data before
 * the image is allocated, then fills pixels through one running counter, whether they come plain
 * or in runs. Writing always produces plain 32-bit pixels. The file functions only add disk access
 * around the byte functions.
 */
#include "gui/data/tga_file.h"

#include <cstdint>

#include "platform/native_path.h"

namespace qv {
namespace {

constexpr std::size_t kHeaderSize = 18;
constexpr int kTypeTrueColour = 2;
constexpr int kTypeTrueColourRle = 10;
constexpr int kTopOrigin = 0x20;

// The cast keeps bytes from 0x80 up positive where char is signed.
int Byte(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]);
}

int Word(std::string_view bytes, std::size_t at) {
  return Byte(bytes, at) | (Byte(bytes, at + 1) << 8);
}

// Pixels are stored blue first, and 24-bit ones become opaque. The caller must have checked that
// depth bytes are there.
QRgb PixelAt(std::string_view bytes, std::size_t at, int depth) {
  const int b = Byte(bytes, at), g = Byte(bytes, at + 1), r = Byte(bytes, at + 2);
  const int a = depth == 4 ? Byte(bytes, at + 3) : 255;
  return qRgba(r, g, b, a);
}

}  // namespace

QImage ReadTgaBytes(std::string_view bytes) {
  if (bytes.size() < kHeaderSize) return {};
  const std::size_t idLength = static_cast<std::size_t>(Byte(bytes, 0));
  const int colourMapType = Byte(bytes, 1);
  const int type = Byte(bytes, 2);
  const int width = Word(bytes, 12);
  const int height = Word(bytes, 14);
  const int bits = Byte(bytes, 16);
  const int descriptor = Byte(bytes, 17);
  if (colourMapType != 0 || (type != kTypeTrueColour && type != kTypeTrueColourRle)) return {};
  if (bits != 24 && bits != 32) return {};
  if (width <= 0 || height <= 0 || width > kMaxTgaSide || height > kMaxTgaSide) return {};
  const int depth = bits / 8;
  // The image id lies between header and pixels. The check below also keeps the later subtractions
  // from wrapping.
  std::size_t at = kHeaderSize + idLength;
  if (at > bytes.size()) return {};
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // A plain picture must be all there before anything is allocated; a coded
  // one cannot hold more than 128 pixels per byte of its runs.
  if (type == kTypeTrueColour && (bytes.size() - at) / static_cast<std::size_t>(depth) < pixels)
    return {};
  if (type == kTypeTrueColourRle && (bytes.size() - at) * 128 < pixels) return {};
  QImage image(width, height, QImage::Format_ARGB32);
  if (image.isNull()) return {};
  const bool topFirst = (descriptor & kTopOrigin) != 0;
  std::size_t done = 0;
  // Position comes from the count alone, so a run may cross the end of a row. With the bottom row
  // first and a height of 100, the first row read lands on y 99.
  auto put = [&](QRgb pixel) {
    const int x = static_cast<int>(done % static_cast<std::size_t>(width));
    const int y = static_cast<int>(done / static_cast<std::size_t>(width));
    image.setPixel(x, topFirst ? y : height - 1 - y, pixel);
    ++done;
  };
  const std::size_t d = static_cast<std::size_t>(depth);
  while (done < pixels) {
    // No bounds check is needed here, as the size test above covers all plain pixels.
    if (type == kTypeTrueColour) {
      put(PixelAt(bytes, at, depth));
      at += d;
      continue;
    }
    if (at >= bytes.size()) return {};
    const int head = Byte(bytes, at++);
    // The low seven bits hold the count less one, the top bit the kind: 0x83 repeats one pixel
    // four times, 0x03 is followed by four separate pixels.
    const std::size_t count = static_cast<std::size_t>(head & 0x7F) + 1;
    // A run past the last pixel would make put write outside the image.
    if (count > pixels - done) return {};
    if ((head & 0x80) != 0) {
      if (bytes.size() - at < d) return {};
      const QRgb pixel = PixelAt(bytes, at, depth);
      at += d;
      for (std::size_t i = 0; i < count; ++i)
        put(pixel);
    } else {
      if ((bytes.size() - at) / d < count) return {};
      for (std::size_t i = 0; i < count; ++i, at += d)
        put(PixelAt(bytes, at, depth));
    }
  }
  return image;
}

QImage ReadTgaFile(const std::string& path) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return {};
  return ReadTgaBytes(bytes);
}

// Gives an empty string for a null or oversized picture, which WriteTgaFile takes as failure and
// so writes nothing.
std::string TgaBytes(const QImage& picture) {
  const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
  if (image.isNull() || image.width() > kMaxTgaSide || image.height() > kMaxTgaSide) return {};
  std::string out(kHeaderSize, '\0');
  out[2] = static_cast<char>(kTypeTrueColour);
  // Sizes are stored low byte first: a width of 300 becomes 44 and 1.
  out[12] = static_cast<char>(image.width() & 0xFF);
  out[13] = static_cast<char>(image.width() >> 8);
  out[14] = static_cast<char>(image.height() & 0xFF);
  out[15] = static_cast<char>(image.height() >> 8);
  out[16] = 32;
  out[17] = static_cast<char>(kTopOrigin | 8);  // eight alpha bits
  out.reserve(out.size() + static_cast<std::size_t>(image.width()) * image.height() * 4);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      out += static_cast<char>(qBlue(p));
      out += static_cast<char>(qGreen(p));
      out += static_cast<char>(qRed(p));
      out += static_cast<char>(qAlpha(p));
    }
  return out;
}

bool WriteTgaFile(const std::string& path, const QImage& image) {
  const std::string bytes = TgaBytes(image);
  return !bytes.empty() && WriteFileAtomic(path, bytes);
}

}  // namespace qv
