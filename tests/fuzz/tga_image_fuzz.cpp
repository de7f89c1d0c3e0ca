// A TGA picture as the 3D board loads one from DAT/ARW, DAT/MG, DAT/ICO or a
// set's scene file: the whole file handed to the reader.
#include "fuzz_entry.h"
#include "render3d/tga_image.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  qv::TgaImage image;
  if (qv::ReadTga(FuzzText(data, size), image)) {
    FuzzCheck(image.width >= 1 && image.height >= 1);
    FuzzCheck(image.rgba.size() ==
              static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4);
    // What reads writes and reads back as the same pixels, in both forms.
    qv::TgaImage back;
    FuzzCheck(qv::ReadTga(qv::WriteTga(image, true), back) && back == image);
    FuzzCheck(qv::ReadTga(qv::WriteTga(image, false), back) && back == image);
  }
  return 0;
}
