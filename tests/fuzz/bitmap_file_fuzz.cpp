// A wallpaper bitmap as a layout file, the Wallpaper dialog, the file browser
// or a board set's wallpaper names it: the whole file handed to the reader.
#include "fuzz_entry.h"
#include "gui/data/bitmap_file.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const qv::BitmapFile file = qv::ReadBitmapBytes(FuzzText(data, size));
  FuzzCheck((file.status == qv::BitmapStatus::kOk) == !file.image.isNull());
  if (file.status == qv::BitmapStatus::kOk) {
    FuzzCheck(file.bitCount == 24 && file.image.width() == file.width &&
              file.image.height() == file.height);
    // Three bytes a pixel came from the file itself.
    FuzzCheck(static_cast<long long>(file.width) * file.height * 3 <= static_cast<long long>(size));
  }
  return 0;
}
