// Bitmap files (".bmp") as the room wallpapers use them: the header is read
// for any bitmap, so that a picture of another colour depth can be told from
// a file that is no bitmap at all, and only uncompressed 24-bit pictures are
// decoded. Every size and offset is checked against the bytes given before
// anything is read or allocated: a damaged file is refused, never read past
// its end, and the picture never needs more memory than the file's own size
// suggests.
#pragma once

#include <QImage>
#include <string>
#include <string_view>

namespace qv {

enum class BitmapStatus {
  kOk,          // a 24-bit picture, decoded
  kUnreadable,  // the file does not open or cannot be read
  kNotBitmap,   // no bitmap header, or a damaged or truncated one
  kOtherDepth,  // a sound bitmap header of another bit count (or compression)
};

struct BitmapFile {
  BitmapStatus status = BitmapStatus::kNotBitmap;
  int bitCount = 0;  // from the header, whenever the header could be read
  int width = 0;
  int height = 0;
  QImage image;  // Format_RGB888, top row first; null unless kOk
};

// Pictures of more pixels than this are refused as damaged.
inline constexpr long long kMaxBitmapPixels = 64LL * 1024 * 1024;

BitmapFile ReadBitmapBytes(std::string_view bytes);
BitmapFile ReadBitmapFile(const std::string& path);

}  // namespace qv
