#include "board/tga_file.h"

#include <cstdint>

#include "platform/native_path.h"
#include "render3d/tga_image.h"

namespace qv {

QImage ReadTgaBytes(std::string_view bytes) {
  TgaImage picture;
  if (!ReadTga(bytes, picture)) return {};
  if (picture.width > kMaxTgaSide || picture.height > kMaxTgaSide) return {};
  QImage image(picture.width, picture.height, QImage::Format_ARGB32);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const std::uint32_t p = picture.Pixel(x, y);  // 0xRRGGBBAA
      image.setPixel(x, y,
                     qRgba(static_cast<int>(p >> 24), static_cast<int>((p >> 16) & 0xFF),
                           static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)));
    }
  return image;
}

QImage ReadTgaFile(const std::string& path) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return {};
  return ReadTgaBytes(bytes);
}

std::string TgaBytes(const QImage& picture) {
  const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
  if (image.isNull() || image.width() > kMaxTgaSide || image.height() > kMaxTgaSide) return {};
  TgaImage out = MakeTgaImage(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      out.SetPixel(x, y,
                   (static_cast<std::uint32_t>(qRed(p)) << 24) |
                       (static_cast<std::uint32_t>(qGreen(p)) << 16) |
                       (static_cast<std::uint32_t>(qBlue(p)) << 8) |
                       static_cast<std::uint32_t>(qAlpha(p)));
    }
  return WriteTga(out);
}

bool WriteTgaFile(const std::string& path, const QImage& image) {
  const std::string bytes = TgaBytes(image);
  return !bytes.empty() && WriteFileAtomic(path, bytes);
}

}  // namespace qv
