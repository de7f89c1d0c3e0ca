// A square mark's picture as the board reads it from the data folder: the
// whole file handed to the targa reader.
#include "fuzz_entry.h"
#include "gui/data/tga_file.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const QImage image = qv::ReadTgaBytes(FuzzText(data, size));
  if (!image.isNull()) {
    FuzzCheck(image.width() <= qv::kMaxTgaSide && image.height() <= qv::kMaxTgaSide);
    // What is read back writes and reads again unchanged.
    const QImage again = qv::ReadTgaBytes(qv::TgaBytes(image));
    FuzzCheck(again.size() == image.size());
  }
  return 0;
}
