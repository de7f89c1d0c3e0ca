#include "gui/data/bitmap_file.h"

#include <cstdint>
#include <cstdlib>

#include "platform/native_path.h"

namespace qv {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;  // the old header with 16-bit sizes
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr int kMaxSide = 32767;  // what a QImage row can hold at three bytes a pixel

std::uint32_t Le16(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8);
}

std::uint32_t Le32(std::string_view b, std::size_t at) {
  return Le16(b, at) | (Le16(b, at + 2) << 16);
}

bool KnownBitCount(std::uint32_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

}  // namespace

BitmapFile ReadBitmapBytes(std::string_view bytes) {
  BitmapFile out;
  if (bytes.size() < kFileHeaderSize + 4 || bytes[0] != 'B' || bytes[1] != 'M') return out;
  const std::uint32_t pixelOffset = Le32(bytes, 10);
  const std::uint32_t headerSize = Le32(bytes, kFileHeaderSize);
  if (headerSize != kCoreHeaderSize && headerSize < kInfoHeaderSize) return out;
  if (headerSize > bytes.size() - kFileHeaderSize) return out;

  long long width = 0, height = 0;
  std::uint32_t bits = 0, compression = 0;
  const std::size_t h = kFileHeaderSize;
  if (headerSize == kCoreHeaderSize) {
    width = Le16(bytes, h + 4);
    height = Le16(bytes, h + 6);
    bits = Le16(bytes, h + 10);
  } else {
    width = static_cast<std::int32_t>(Le32(bytes, h + 4));
    height = static_cast<std::int32_t>(Le32(bytes, h + 8));
    bits = Le16(bytes, h + 14);
    compression = Le32(bytes, h + 16);
  }
  // A negative height stands for rows stored top row first.
  const bool topDown = height < 0;
  height = std::llabs(height);
  if (!KnownBitCount(bits) || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
      width * height > kMaxBitmapPixels)
    return out;
  out.bitCount = static_cast<int>(bits);
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  if (bits != 24) {
    out.status = BitmapStatus::kOtherDepth;
    return out;
  }
  // Pictures of 24 bits are never compressed; anything else is damage.
  if (compression != 0) return out;

  const long long rowBytes = width * 3;
  const long long stride = (rowBytes + 3) / 4 * 4;
  // The last row may come without its padding.
  const long long needed = static_cast<long long>(pixelOffset) + stride * (height - 1) + rowBytes;
  if (pixelOffset < kFileHeaderSize + headerSize || needed > static_cast<long long>(bytes.size()))
    return out;

  QImage image(out.width, out.height, QImage::Format_RGB888);
  if (image.isNull()) return out;
  for (long long row = 0; row < height; ++row) {
    const std::size_t from = static_cast<std::size_t>(pixelOffset + stride * row);
    const int target = static_cast<int>(topDown ? row : height - 1 - row);
    uchar* line = image.scanLine(target);
    for (long long x = 0; x < width; ++x) {
      const std::size_t at = from + static_cast<std::size_t>(x * 3);
      line[x * 3] = static_cast<uchar>(bytes[at + 2]);      // red
      line[x * 3 + 1] = static_cast<uchar>(bytes[at + 1]);  // green
      line[x * 3 + 2] = static_cast<uchar>(bytes[at]);      // blue
    }
  }
  out.image = std::move(image);
  out.status = BitmapStatus::kOk;
  return out;
}

BitmapFile ReadBitmapFile(const std::string& path) {
  std::string bytes;
  if (path.empty() || !ReadWholeFile(ResolvePathCase(path), bytes)) {
    BitmapFile out;
    out.status = BitmapStatus::kUnreadable;
    return out;
  }
  return ReadBitmapBytes(bytes);
}

}  // namespace qv
